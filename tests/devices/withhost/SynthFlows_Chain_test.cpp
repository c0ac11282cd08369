// Project links over compiled structure files, and the compile -> cores -> synthesize -> download
// chain over real project files on the host stand-in and the synthesizer and core-generator
// stand-ins: the states the file dates give before and after each run, and the failure paths.
#include "FaskGMKT/TestApi.h"
#include "PeskWandomir/TestApi.h"
#include "devices/Manage_DownloadFlows.h"
#include "devices/Manage_PCBProjectLinks.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/Manage_SynthFlows.h"
#include "RTL/Rt_CompanionLibraries.h"
#include "NexusCore_TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace s2test {
namespace {

using gorvik::TProcessFlowState;

gorvik::IProject* AsProject(host::THostProject& project) { return static_cast<gorvik::IFPGAProject*>(&project); }

// Parts of the chain bench: one of the vendor whose synthesis is stamped.
constexpr const char* kChainBench = R"({
  "parts": [
    { "name": "KL3S400", "jtagId": "0x0141436B", "vendor": "Lumetra", "family": "Lumis-3", "coreFileSuffix": ".EDN" },
    { "name": "QF600", "jtagId": "0x0241436B", "vendor": "Actel", "family": "Quarn", "coreFileSuffix": ".edn" }
  ],
  "ports": []
})";

// The FPGA project: sources, a constraint file per configuration, outputs in "Out/".
constexpr const char* kChainProject = "[Project]\r\n"
                                      "OutputFolder=Out/\r\n"
                                      "[Documents]\r\n"
                                      "Document1=Top.vhd\r\n"
                                      "Document2=Bench.Constraint\r\n"
                                      "Document3=Field.Constraint\r\n"
                                      "Document4=notes.txt\r\n"
                                      "[Configuration1]\r\n"
                                      "Name=Bench\r\n"
                                      "Device=KL3S400\r\n"
                                      "ConstraintFile1=Bench.Constraint\r\n"
                                      "[Configuration2]\r\n"
                                      "Name=Field\r\n"
                                      "Device=KL3S400\r\n"
                                      "ConstraintFile1=Field.Constraint\r\n";

class SynthFlowsTest : public NexusCoreTest {
protected:
    SynthFlowsTest() {
        Workspace->Preferences->IgnoreMemoryCoreDates = false;
        Chain = Designs + "/Chain/";
        WriteWholeFile(Chain + "Chain.PrjFpg", kChainProject);
        for (const char* file : {"Top.vhd", "Bench.Constraint", "Field.Constraint", "notes.txt"}) {
            WriteWholeFile(Chain + file, "text");
            SetDate(Chain + file, 40000);
        }
    }

    host::THostProject& OpenChain() { return Host->Workspace().OpenProject(Chain + "Chain.PrjFpg"); }
    void InstallSynthesizer() {
        Synthesizer = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
        TestExport<faskgmkt::TReset>(Synthesizer, "FaskGMKTTest_Reset")();
    }
    void InstallGenerator() {
        Generator = InstallCompanion(gorvik::test::TestPath("GORVIK_PESKWANDOMIR"), "PeskWandomir.so");
        TestExport<peskwandomir::TReset>(Generator, "PeskWandomirTest_Reset")();
    }
    ComPtr<gorvik::INexusDevice> Device(const char* name) {
        InstallJTagLibrary(kChainBench);
        ComPtr<gorvik::IDeviceManager> manager;
        EXPECT_EQ(gorvik::GetDeviceManager(manager.put()), rtl::S_OK);
        ComPtr<gorvik::INexusDevice> device;
        if (manager)
            EXPECT_EQ(manager->GetDevice(Wide(name), device.put()), rtl::S_OK);
        EXPECT_TRUE(device) << name;
        return device;
    }
    static std::string Log(os::HMODULE module, const char* name) {
        char buffer[8192] = {};
        TestExport<int32_t (*)(char*, int32_t)>(module, name)(buffer, sizeof buffer);
        return buffer;
    }
    static int32_t StateOf(gorvik::TAbstractProcessFlow& flow) {
        BOOL32 changed = 0;
        EXPECT_EQ(flow.AsFlow()->UpdateState(changed), rtl::S_OK);
        int32_t state = -1;
        EXPECT_EQ(flow.AsFlow()->GetState(state), rtl::S_OK);
        return state;
    }
    static int32_t Run(gorvik::TAbstractProcessFlow& flow) {
        // A run that ends with an error answers no result; the stage keeps its own.
        int32_t result = -1;
        flow.AsFlow()->RunForced(nullptr, result);
        return flow.Result;
    }

    std::string Chain;
    os::HMODULE Synthesizer = nullptr;
    os::HMODULE Generator = nullptr;
};

TEST_F(SynthFlowsTest, A_SynthesisWithoutSynthesizerOrWithAFailingOneFails) {
    host::THostProject& project = OpenChain();
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(project), nullptr, "Bench");
    synth->SetOutputFolder((Chain + "Out/Bench/Chain.PrjFpg"));
    // Loaded libraries stay for the life of the process, so the case without synthesizer holds
    // only while no test before this one loaded it.
    if (!os::GetModuleHandle("FaskGMKT.DLL")) {
        EXPECT_EQ(Run(*synth), gorvik::prFailed);
        EXPECT_EQ(StateOf(*synth), gorvik::psNoOutput);
        EXPECT_NE(LastError().find("HDL synthesizer is not available"), std::string::npos);
    }

    InstallSynthesizer();
    TestExport<faskgmkt::TConfigure>(Synthesizer, "FaskGMKTTest_Configure")(0, 1, nullptr);
    EXPECT_EQ(Run(*synth), gorvik::prFailed);
    EXPECT_FALSE(rtl::FileExists(Chain + "Out/Bench/Chain.edf"));
    // Cancel reaches the synthesizer only.
    EXPECT_EQ(synth->AsFlow()->Cancel(), rtl::S_OK);
    EXPECT_FALSE(synth->Cancelled);
    EXPECT_NE(Log(Synthesizer, "FaskGMKTTest_GetLog").find("Cancel"), std::string::npos);
}

// ---- Project links ------------------------------------------------------------------------------------

TEST_F(SynthFlowsTest, ReloadKeepsCoresThatStayTheSameAndOrdersProcessorsByJTagIndex) {
    OpenBoard();
    const std::string structure = gorvik::StructureFileName(BoardPath());
    EXPECT_EQ(structure, BoardPath() + "Structure");
    const std::string cpu = "Record=NEXUS_CORE|NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|NEXUS_JTAG_INDEX=3";
    const std::string probe = "Record=nexus_core|NEXUS_CORE=Instrument|ComponentDesignator=U2|NEXUS_JTAG_INDEX=1";
    const std::string same = "Record=NEXUS_CORE|NEXUS_CORE=Processor_OCDS|ComponentDesignator=U3|NEXUS_JTAG_INDEX=3";
    WriteWholeFile(structure, cpu + "\r\nRecord=OTHER|ComponentDesignator=X\r\n" + probe + "\r\n" + same + "\r\n");

    auto link = gorvik::TProjectLink::Create(BoardPath());
    EXPECT_TRUE(link->ReloadCores());
    int32_t count = 0;
    link->GetCoreCount(count);
    ASSERT_EQ(count, 3);
    auto designatorAt = [&](bool processor, int32_t index) {
        ComPtr<gorvik::INexusCore> core;
        EXPECT_EQ(processor ? link->GetProcessor(index, core.put()) : link->GetCore(index, core.put()), rtl::S_OK);
        return core ? Text([&](std::u16string& t) { return core->GetComponentDesignator(t); }) : std::string();
    };
    // Index 1 first; of the two with index 3 the normal processor goes in front of the OCDS one.
    EXPECT_EQ(designatorAt(true, 0), "U2");
    EXPECT_EQ(designatorAt(true, 1), "U1");
    EXPECT_EQ(designatorAt(true, 2), "U3");
    ComPtr<gorvik::INexusCore> before;
    EXPECT_EQ(link->FindCore(u"u1", before.put()), rtl::S_OK);
    ASSERT_TRUE(before);

    EXPECT_FALSE(link->ReloadCores());
    ComPtr<gorvik::INexusCore> after;
    link->FindCore(u"U1", after.put());
    EXPECT_EQ(before.get(), after.get());

    // A core that left the file is a change although nothing new came.
    WriteWholeFile(structure, cpu + "\r\n" + probe + "\r\n");
    EXPECT_TRUE(link->ReloadCores());
    link->GetCoreCount(count);
    EXPECT_EQ(count, 2);
    ComPtr<gorvik::INexusCore> none;
    EXPECT_NE(link->GetCore(5, none.put()), rtl::S_OK);

    // A closed project gives no structure file: every core retires.
    auto closed = gorvik::TProjectLink::Create(Designs + "/Nowhere/None.PrjFpg");
    EXPECT_FALSE(closed->ReloadCores());
}

TEST_F(SynthFlowsTest, PCBLinkReadsItsFPGAComponentsAndTheirParts) {
    const std::string pcb = Designs + "/Pcb/Main.PrjPcb";
    WriteWholeFile(pcb, "[Project]\r\n[Documents]\r\nDocument1=Sheet.SchDoc\r\n");
    auto link = gorvik::TPCBProjectLink::Create(pcb);
    std::u16string path;
    EXPECT_EQ(link->GetProjectPath(path), rtl::S_OK);
    EXPECT_TRUE(path.empty()) << "a closed project has no path";

    Host->Workspace().OpenProject(pcb);
    WriteWholeFile(gorvik::StructureFileName(pcb),
                   "Record=NEXUS_FPGA_DEVICE|BaseComponentDesignator=FPGA1|LibraryReference=Lib|DocumentPath=" +
                       Designs + "/Pcb/Sheet.SchDoc|SubProjectPath=../Board/Board.PrjFpg|SubPartUniqueId1=AAA|"
                       "SubPartDocPath1=one.SchDoc|SubPartUniqueId3=CCC\r\nRecord=NEXUS_CORE|ComponentDesignator=U1\r\n");
    link->ReloadComponents();
    int32_t count = 0;
    link->GetComponentCount(count);
    ASSERT_EQ(count, 1);
    ComPtr<gorvik::ISchComponentLink> component;
    ASSERT_EQ(link->GetComponent(0, component.put()), rtl::S_OK);
    auto* impl = static_cast<gorvik::TSchComponentLink*>(component.get());
    EXPECT_EQ(impl->Designator, "FPGA1");
    EXPECT_EQ(impl->ProjectPath, pcb);
    EXPECT_EQ(rtl::ExpandFileName(impl->SubProjectPath), rtl::ExpandFileName(BoardPath()));
    ASSERT_EQ(impl->Parts.size(), 1u) << "the parts end at the first missing number";
    EXPECT_EQ(impl->Parts[0]->UniqueId, "AAA");

    // A designator that would add parameters to the cross-probe text is refused.
    impl->Designator = "FPGA1|Kind=Net";
    WriteWholeFile(impl->DocumentPath, "sheet");
    EXPECT_NE(component->CrossProbe(), rtl::S_OK);
    EXPECT_NE(LastError().find("|"), std::string::npos);
}

// ---- The chain -----------------------------------------------------------------------------------------

TEST_F(SynthFlowsTest, CompileSynthesizeAndCoresFollowTheFileDates) {
    host::THostProject& project = OpenChain();
    InstallSynthesizer();
    InstallGenerator();
    auto device = Device("KL3S400");
    const std::string output = Chain + "Out/Bench/Chain.PrjFpg";

    auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(project), device.get(), "Bench");
    const std::string memoryText = BoardCore("NEXUS_CORE=Memory_Program|BaseComponentDesignator=RAM_A|"
                                             "Memory_Type=ROM_SinglePortBlock");
    auto memory = gorvik::TFlowStage_SynthesizeMemory::CreateForComponent("", Core(memoryText).get(), device.get());
    auto clocks = gorvik::TFlowStage_SynthesizeClocks::Create(
        Core(BoardCore("NEXUS_CORE=ClockManager|BaseComponentDesignator=CLK1")).get(), device.get());
    synth->AsFlow()->AddDependency(compile->AsFlow());
    gorvik::TAbstractProcessFlow* stages[] = {compile.get(), synth.get(), memory.get(), clocks.get()};
    for (gorvik::TAbstractProcessFlow* stage : stages)
        stage->SetOutputFolder(output);

    EXPECT_EQ(StateOf(*compile), gorvik::psNoOutput);
    EXPECT_EQ(StateOf(*synth), gorvik::psNoOutput);

    ASSERT_EQ(Run(*compile), gorvik::prDone) << LastError();
    const std::string marker = Chain + "Out/Bench/Chain.FlwCmp";
    ASSERT_TRUE(rtl::FileExists(marker));
    std::string line;
    std::ifstream in(marker);
    std::getline(in, line);
    EXPECT_EQ(line.rfind(project.FullPath() + " was compiled at ", 0), 0u) << line;
    EXPECT_EQ(line.size(), project.FullPath().size() + 17 + 23 + 1) << "number then the line end's CR";
    EXPECT_EQ(StateOf(*compile), gorvik::psUpToDate);

    ASSERT_EQ(Run(*synth), gorvik::prDone) << LastError();
    EXPECT_TRUE(rtl::FileExists(Chain + "Out/Bench/Chain.edf"));
    EXPECT_EQ(Utf8([&] { std::u16string t; synth->AsFlow()->GetOutputFileName(t); return t; }()), "Chain.edf");
    EXPECT_EQ(StateOf(*synth), gorvik::psUpToDate);

    ASSERT_EQ(Run(*memory), gorvik::prDone) << LastError();
    ASSERT_EQ(Run(*clocks), gorvik::prDone) << LastError();
    // Folders keep their letter case; the file names are lower case, the suffix as the part has it.
    EXPECT_TRUE(rtl::FileExists(Chain + "Out/Bench/memory_ram_a.EDN"));
    EXPECT_TRUE(rtl::FileExists(Chain + "Out/Bench/clock_clk1.EDN"));
    const std::string generated = Log(Generator, "PeskWandomirTest_GetLog");
    EXPECT_NE(generated.find("ComponentName=memory_ram_a|Filename=" + Chain + "Out/Bench/memory_ram_a.EDN"),
              std::string::npos) << generated;
    EXPECT_NE(generated.find("|Vendor=Lumetra|DeviceFamily=Lumis-3"), std::string::npos) << generated;

    // A touched source makes the compile out of date, and with it the synthesis that depends on
    // it; the memory core does not depend on the sources.
    SetDate(Chain + "Top.vhd", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*compile), gorvik::psOutOfDate);
    EXPECT_EQ(StateOf(*synth), gorvik::psOutOfDate);
    EXPECT_EQ(StateOf(*memory), gorvik::psUpToDate);

    // With project sources ignored only the configuration's constraint files count; another
    // configuration's constraint file never does.
    Workspace->Preferences->IgnoreProjectSources = true;
    EXPECT_EQ(StateOf(*compile), gorvik::psUpToDate);
    SetDate(Chain + "Field.Constraint", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*compile), gorvik::psUpToDate);
    SetDate(Chain + "Bench.Constraint", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*compile), gorvik::psOutOfDate);
}

TEST_F(SynthFlowsTest, StampedVendorKeepsAnExistingLogAndOnlyDatesIt) {
    host::THostProject& project = OpenChain();
    InstallSynthesizer();
    TestExport<faskgmkt::TConfigure>(Synthesizer, "FaskGMKTTest_Configure")(1, 0, nullptr);
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(project), Device("QF600").get(), "Bench");
    synth->SetOutputFolder((Chain + "Out/Bench/Chain.PrjFpg"));
    const std::string stamp = Chain + "Out/Bench/Chain_synthesis.out";
    EXPECT_EQ(synth->GetSynthesisOutputPath(), stamp);
    EXPECT_EQ(StateOf(*synth), gorvik::psNoOutput);

    ASSERT_EQ(Run(*synth), gorvik::prDone) << LastError();
    std::ifstream written(stamp);
    std::string first;
    std::getline(written, first);
    EXPECT_EQ(rtl::Trim(first), std::string(57, '*'));

    WriteWholeFile(stamp, "vendor log");
    SetDate(stamp, 40000);
    ASSERT_EQ(Run(*synth), gorvik::prDone) << LastError();
    std::ifstream kept(stamp);
    std::getline(kept, first);
    EXPECT_EQ(first, "vendor log");
    EXPECT_GT(gorvik::GetFileDate(stamp), 40001);
}

// Without the synthesizer's output folder the stages have no output and refuse to run; a stale
// marker in the current folder counts for nothing.
TEST_F(SynthFlowsTest, NoOutputFolderFailsAndWritesNothing) {
    host::THostProject& project = OpenChain();
    InstallGenerator();
    auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
    auto memory = gorvik::TFlowStage_SynthesizeMemory::CreateForComponent(
        "", Core(BoardCore("NEXUS_CORE=Memory_Program|BaseComponentDesignator=RAM_A|Memory_Type=ROM_SinglePortBlock")).get(),
        nullptr);
    const std::string cwd = rtl::GetCurrentDir();
    ASSERT_EQ(::chdir(Temp.Path().c_str()), 0);
    WriteWholeFile(Temp / "Chain.FlwCmp", "stale");
    gorvik::TAbstractProcessFlow* stages[] = {compile.get(), memory.get()};
    for (gorvik::TAbstractProcessFlow* stage : stages) {
        stage->SetOutputFolder(std::string("Chain.PrjFpg"));
        EXPECT_EQ(StateOf(*stage), gorvik::psNoOutput);
        EXPECT_EQ(Run(*stage), gorvik::prFailed);
    }
    EXPECT_TRUE(HostCalls("Project", "Compile").empty()) << "nothing compiled";
    EXPECT_FALSE(rtl::FileExists("memory_ram_a"));
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

struct TFailureCase {
    const char* Name;
    const char* CompileResult;
    int32_t Expected;
};

TEST_F(SynthFlowsTest, CompileThatDoesNotSucceedLeavesTheMarker) {
    const TFailureCase cases[] = {{"failed", "Failed", gorvik::prFailed}, {"cancelled", "Cancelled", gorvik::prCancelled}};
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(Chain + c.Name + ".PrjFpg", std::string(kChainProject) + "[Compile]\r\nResult=" + c.CompileResult + "\r\n");
        host::THostProject& project = Host->Workspace().OpenProject(Chain + c.Name + ".PrjFpg");
        auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
        compile->SetOutputFolder((Chain + "Out/Bench/" + c.Name + ".PrjFpg"));
        EXPECT_EQ(Run(*compile), c.Expected);
        EXPECT_FALSE(rtl::FileExists(Chain + "Out/Bench/" + c.Name + ".FlwCmp"));
    }
}

// ---- The example projects --------------------------------------------------------------------------------

TEST_F(SynthFlowsTest, TheExampleProjectsGoThroughTheWholeChain) {
    namespace fs = std::filesystem;
    const std::string designs = Temp / "examples";
    const std::string examples = gorvik::test::TestPath("GORVIK_EXAMPLES");
    fs::copy(examples + "/designs", designs, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(designs))
        if (entry.is_regular_file())
            SetDate(entry.path().string(), 40000);
    std::ifstream benchFile(examples + "/bench/hardware.json");
    InstallJTagLibrary(std::string(std::istreambuf_iterator<char>(benchFile), std::istreambuf_iterator<char>()));
    InstallSynthesizer();
    InstallGenerator();
    ComPtr<gorvik::IDeviceManager> manager;
    ASSERT_EQ(gorvik::GetDeviceManager(manager.put()), rtl::S_OK);
    ComPtr<gorvik::INexusDevice> device;
    ASSERT_EQ(manager->GetDevice(u"KL3S400-4FG320C", device.put()), rtl::S_OK);
    ASSERT_TRUE(device);

    const std::string fpgaPath = designs + "/Bench/Bench.PrjFpg";
    host::THostProject& fpga = Host->Workspace().OpenProject(fpgaPath);
    host::THostProject& soft = Host->Workspace().OpenProject(designs + "/Soft/Soft.PrjEmb");
    auto link = gorvik::TProjectLink::Create(fpgaPath);
    EXPECT_TRUE(link->ReloadCores());
    int32_t cores = 0, processors = 0;
    link->GetCoreCount(cores);
    link->GetProcessorCount(processors);
    ASSERT_EQ(cores, 5);
    ASSERT_EQ(processors, 1);
    ComPtr<gorvik::INexusCore> cpu;
    ASSERT_EQ(link->GetProcessor(0, cpu.put()), rtl::S_OK);
    auto coreOf = [&](const char* designator) {
        ComPtr<gorvik::INexusCore> core;
        EXPECT_EQ(link->FindCore(Wide(designator), core.put()), rtl::S_OK);
        EXPECT_TRUE(core) << designator;
        return core;
    };

    const std::string output = designs + "/Bench/Out/Bench/Bench.PrjFpg";
    auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(fpga), "Bench");
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(fpga), device.get(), "Bench");
    auto romA = gorvik::TFlowStage_SynthesizeMemory::Create(cpu.get(), coreOf("ROM_A").get(), device.get());
    auto romB = gorvik::TFlowStage_SynthesizeMemory::Create(cpu.get(), coreOf("ROM_B").get(), device.get());
    auto ram = gorvik::TFlowStage_SynthesizeMemory::Create(cpu.get(), coreOf("RAM_D").get(), device.get());
    auto clocks = gorvik::TFlowStage_SynthesizeClocks::Create(coreOf("CLK1").get(), device.get());
    auto build = gorvik::TFlowStage_CompileEmbedded::Create(AsProject(soft));
    synth->AsFlow()->AddDependency(compile->AsFlow());
    gorvik::TAbstractProcessFlow* fpgaStages[] = {compile.get(), romA.get(), romB.get(), ram.get(), clocks.get(),
                                                  synth.get()};
    for (gorvik::TAbstractProcessFlow* stage : fpgaStages)
        stage->SetOutputFolder(output);

    gorvik::TAbstractProcessFlow* chain[] = {compile.get(), romA.get(), romB.get(), ram.get(), clocks.get(),
                                             synth.get(), build.get()};
    for (gorvik::TAbstractProcessFlow* stage : chain) {
        SCOPED_TRACE(stage->Name);
        EXPECT_NE(StateOf(*stage), gorvik::psUpToDate) << "nothing built yet";
        ASSERT_EQ(Run(*stage), gorvik::prDone) << LastError();
        EXPECT_EQ(StateOf(*stage), gorvik::psUpToDate);
    }
    for (const char* file : {"Bench.edf", "memory_rom_a.kcf", "memory_rom_b.kcf", "memory_ram_d.kcf", "clock_clk1.kcf"})
        EXPECT_TRUE(rtl::FileExists(designs + "/Bench/Out/Bench/" + file)) << file;

    // A touched HDL source makes the compile and the synthesis out of date, nothing else.
    SetDate(designs + "/Bench/Blinker.vhd", rtl::Now() + 1);
    for (gorvik::TAbstractProcessFlow* stage : chain) {
        SCOPED_TRACE(stage->Name);
        const bool dependent = stage == compile.get() || stage == synth.get();
        EXPECT_EQ(StateOf(*stage), dependent ? gorvik::psOutOfDate : gorvik::psUpToDate);
    }
}

// ---- The embedded build's outputs --------------------------------------------------------------------

// The toolchain's output counts when it exists, else the ".abs" file of the build folder; with
// memory-core dates ignored only the last run decides, else a source newer than every output does.
TEST_F(SynthFlowsTest, EmbeddedBuildOutputsFollowTheToolchainThenTheAbsFile) {
    struct Case {
        const char* Name;
        bool Hex;      // the toolchain's output exists
        bool Abs;      // the build folder holds Soft.abs
        bool Ignore;   // memory-core dates ignored
        double Source; // date of main.c, against outputs dated 41000
        const char* OutputName; // the last output's name only
        int32_t State;
    };
    const std::string out = Designs + "/Soft/Out/";
    for (const Case& c : {
             Case{"toolchain output", true, true, false, 40000, "Missing.hex", gorvik::psUpToDate},
             Case{"abs fallback", false, true, false, 40000, "Soft.abs", gorvik::psUpToDate},
             Case{"no output at all", false, false, false, 40000, "Missing.hex", gorvik::psNoOutput},
             Case{"a newer source", true, false, false, 42000, "Missing.hex", gorvik::psOutOfDate},
             Case{"a newer source, dates ignored", true, false, true, 42000, "Missing.hex",
                  gorvik::psUpToDate},
         }) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(out);
        for (const auto& [file, wanted] : {std::pair{out + "Soft.hex", c.Hex}, std::pair{out + "Soft.abs", c.Abs}})
            if (wanted) {
                WriteWholeFile(file, "program");
                SetDate(file, 41000);
            }
        WriteWholeFile(Designs + "/Soft/main.c", "int main(void) { return 0; }");
        SetDate(Designs + "/Soft/main.c", c.Source);
        Workspace->Preferences->IgnoreMemoryCoreDates = c.Ignore;
        host::THostProject& soft = OpenSoft();
        auto build = gorvik::TFlowStage_CompileEmbedded::Create(AsProject(soft));
        build->LastRunTime = 41500;
        std::u16string name;
        ASSERT_EQ(build->AsFlow()->GetOutputFileName(name), rtl::S_OK);
        EXPECT_EQ(Utf8(name), c.OutputName);
        EXPECT_EQ(StateOf(*build), c.State);
    }
}

// ---- Embedded download --------------------------------------------------------------------------------

TEST_F(SynthFlowsTest, DownloadCountsUntilTheProgramGetsALaterDate) {
    host::THostProject& soft = OpenSoft();
    auto download = gorvik::TFlowStage_DownloadEmbeddedProject::Create(AsProject(soft), Device("KL3S400").get());
    EXPECT_EQ(download->Caption, "Download Soft");
    EXPECT_EQ(download->Description, "Download hex file for Soft");
    EXPECT_EQ(StateOf(*download), gorvik::psNoOutput) << "never downloaded";

    ASSERT_EQ(Run(*download), gorvik::prDone) << LastError();
    EXPECT_EQ(download->LastDownloadTime, soft.LastDownload);
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);

    // The same path in other letter case keeps the last download.
    download->SetProjectText(rtl::UpperCase(SoftPath()));
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);
    download->SetProjectText(SoftPath());

    // A program of the same date does not count as new; a later one does.
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);
    soft.LastDownload += 1;
    EXPECT_EQ(StateOf(*download), gorvik::psNoOutput);

    // Another project forgets the download and takes its name.
    download->SetProjectText(BoardPath());
    EXPECT_EQ(download->LastDownloadTime, 0);
    EXPECT_EQ(download->Name, "Download Board");

    // Without target the stage fails at once.
    auto targetless = gorvik::TFlowStage_DownloadEmbeddedProject::Create(AsProject(soft), nullptr);
    EXPECT_EQ(Run(*targetless), gorvik::prFailed);
}

// ---- Memory sizes --------------------------------------------------------------------------------------

TEST(MemorySizeTest, ReadsSuffixesHexAndSigns) {
    struct TCase {
        const char* Text;
        bool Ok;
        int64_t Value;
    };
    const TCase cases[] = {
        {"16k", true, 16384},          {"1M", true, 1048576},   {"0x1_0000", true, 65536},
        {"0x8000k", true, 33554432},   {"16km", false, 0},      {"16mk", true, 16 * 1048576LL},
        {"", true, 0},                 {"0xFFFFFFFF", true, 4294967295LL}, {"-1", true, -1},
        {"twelve", false, 0},
    };
    for (const TCase& c : cases) {
        int64_t value = 99;
        EXPECT_EQ(gorvik::ParseMemorySize(c.Text, value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
        EXPECT_EQ(gorvik::ParseMemorySizeValue(c.Text), c.Value) << c.Text;
    }
}

} // namespace
} // namespace s2test
