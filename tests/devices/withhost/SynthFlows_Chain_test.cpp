// Project links over compiled structure files, and the compile -> cores -> synthesize -> download
// chain over real project files on the host stand-in and the synthesizer and core-generator
// stand-ins: the states the file dates give before and after each run, and the failure paths.
#include "FaskGMKT/TestApi.h"
#include "NexusCore_TestSupport.h"
#include "PeskWandomir/TestApi.h"
#include "common/HostFakes.h"
#include "devices/Manage_DownloadFlows.h"
#include "devices/Manage_PCBProjectLinks.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/Manage_SynthFlows.h"
#include "devices/RTL/Rt_CompanionLibraries.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace devicestest {
namespace {

using gorvik::TProcessFlowState;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Converts through IFPGAProject, so the IProject pointer returned is the one that interface
// carries; every stage below takes its project this way, embedded and script projects included.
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

// The chain project's four documents are all dated 40000, so any later date set from rtl::Now() +
// 1 is always newer. IgnoreMemoryCoreDates starts false so file dates count unless a test turns
// them off.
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
    // Loaded libraries stay for the life of the process, so each install calls the test reset
    // export to clear what earlier tests configured or logged.
    void InstallSynthesizer() {
        Synthesizer = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
        TestExport<faskgmkt::TReset>(Synthesizer, "FaskGMKTTest_Reset")();
    }
    void InstallGenerator() {
        Generator = InstallCompanion(gorvik::test::TestPath("GORVIK_PESKWANDOMIR"), "PeskWandomir.so");
        TestExport<peskwandomir::TReset>(Generator, "PeskWandomirTest_Reset")();
    }
    // Installs the chain bench on each call and then looks the part up. Failures are reported with
    // EXPECT rather than ASSERT, so the caller gets a null device instead of the test stopping
    // here.
    ComPtr<gorvik::INexusDevice> Device(const char* name) {
        InstallJTagLibrary(kChainBench);
        ComPtr<gorvik::IDeviceManager> manager;
        EXPECT_EQ(gorvik::GetDeviceManager(manager.put()), rtl::S_OK);
        ComPtr<gorvik::INexusDevice> device;
        if (manager) {
            EXPECT_EQ(manager->GetDevice(Wide(name), device.put()), rtl::S_OK);
        }
        EXPECT_TRUE(device) << name;
        return device;
    }
    // The export fills a zeroed 8192-byte buffer; building a std::string from it reads up to the
    // first NUL.
    static std::string Log(os::HMODULE module, const char* name) {
        char buffer[8192] = {};
        TestExport<int32_t (*)(char*, int32_t)>(module, name)(buffer, sizeof buffer);
        return buffer;
    }
    // UpdateState recomputes the state from file dates before GetState reads it; -1 stays when
    // GetState does not set it.
    static int32_t StateOf(gorvik::TAbstractProcessFlow& flow) {
        BOOL32 changed = 0;
        EXPECT_EQ(flow.AsFlow()->UpdateState(changed), rtl::S_OK);
        int32_t state = -1;
        EXPECT_EQ(flow.AsFlow()->GetState(state), rtl::S_OK);
        return state;
    }
    // RunForced's own result is not used, since a run that ends with an error answers none; the
    // stage's Result field is returned instead.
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
    // The synthesis stage is made with no device here.
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(project), nullptr, "Bench");
    synth->SetOutputFolder((Chain + "Out/Bench/Chain.PrjFpg"));
    // Loaded libraries stay for the life of the process, so the case without synthesizer holds
    // only while no test before this one loaded it.
    if (!os::GetModuleHandle("FaskGMKT.DLL")) {
        // A stage that cannot run is a failed stage with its message, not a run that breaks.
        int32_t result = -1;
        // Without the synthesizer RunForced still returns S_OK, and the failure shows as prFailed
        // in both the out value and Result, with psNoOutput and a host message.
        EXPECT_EQ(synth->AsFlow()->RunForced(nullptr, result), rtl::S_OK) << LastError();
        EXPECT_EQ(result, gorvik::prFailed);
        EXPECT_EQ(synth->Result, gorvik::prFailed);
        EXPECT_EQ(StateOf(*synth), gorvik::psNoOutput);
        const std::vector<std::string> messages = HostCalls("MessageList", "AddMessage");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().find("HDL synthesizer is not available"), std::string::npos) << messages.back();
    }

    InstallSynthesizer();
    // The configuration set here makes the next run fail, and no EDIF file appears in the output
    // folder.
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
    // The structure file name is the project path with "Structure" appended.
    OpenBoard();
    const std::string structure = gorvik::StructureFileName(BoardPath());
    EXPECT_EQ(structure, BoardPath() + "Structure");
    const std::string cpu = "Record=NEXUS_CORE|NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|NEXUS_JTAG_INDEX=3";
    const std::string probe = "Record=nexus_core|NEXUS_CORE=Instrument|ComponentDesignator=U2|NEXUS_JTAG_INDEX=1";
    const std::string same = "Record=NEXUS_CORE|NEXUS_CORE=Processor_OCDS|ComponentDesignator=U3|NEXUS_JTAG_INDEX=3";
    // Four records are written: the OTHER record is skipped, and "nexus_core" in lower case still
    // counts, which gives three cores.
    WriteWholeFile(structure, cpu + "\r\nRecord=OTHER|ComponentDesignator=X\r\n" + probe + "\r\n" + same + "\r\n");

    auto link = gorvik::TProjectLink::Create(BoardPath());
    EXPECT_TRUE(link->ReloadCores());
    int32_t count = 0;
    link->GetCoreCount(count);
    ASSERT_EQ(count, 3);
    // Reads a designator from the processor list or the core list; a failed fetch gives an empty
    // string.
    auto designatorAt = [&](bool processor, int32_t index) {
        ComPtr<gorvik::INexusCore> core;
        EXPECT_EQ(processor ? link->GetProcessor(index, core.put()) : link->GetCore(index, core.put()), rtl::S_OK);
        return core ? Text([&](std::u16string& t) { return core->GetComponentDesignator(t); }) : std::string();
    };
    // Index 1 first; of the two with index 3 the normal processor goes in front of the OCDS one.
    EXPECT_EQ(designatorAt(true, 0), "U2");
    // Processors sort by JTAG index: U2 with index 1 first, then U1 and U3, which share index 3,
    // with Processor_Normal ahead of Processor_OCDS.
    EXPECT_EQ(designatorAt(true, 1), "U1");
    EXPECT_EQ(designatorAt(true, 2), "U3");
    ComPtr<gorvik::INexusCore> before;
    // FindCore matches designators ignoring case, so "u1" finds U1.
    EXPECT_EQ(link->FindCore(u"u1", before.put()), rtl::S_OK);
    ASSERT_TRUE(before);

    // An unchanged file reloads as no change and keeps the very same core objects, which the
    // pointer equality checks.
    EXPECT_FALSE(link->ReloadCores());
    ComPtr<gorvik::INexusCore> after;
    link->FindCore(u"U1", after.put());
    EXPECT_EQ(before.get(), after.get());

    // A core that left the file is a change although nothing new came.
    WriteWholeFile(structure, cpu + "\r\n" + probe + "\r\n");
    // Dropping U3 reports a change although no core was added; the count falls to 2.
    EXPECT_TRUE(link->ReloadCores());
    link->GetCoreCount(count);
    EXPECT_EQ(count, 2);
    ComPtr<gorvik::INexusCore> none;
    // An index past the end answers a failure code rather than a core.
    EXPECT_NE(link->GetCore(5, none.put()), rtl::S_OK);

    // A closed project gives no structure file: every core retires.
    auto closed = gorvik::TProjectLink::Create(Designs + "/Nowhere/None.PrjFpg");
    // The project at this path is not open, so there is no structure file, and the reload reports
    // no change.
    EXPECT_FALSE(closed->ReloadCores());
}

TEST_F(SynthFlowsTest, AReloadThatFailsKeepsTheCoresOfTheLastOne) {
    OpenBoard();
    const std::string cores = "Record=NEXUS_CORE|NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|NEXUS_JTAG_INDEX=3\r\n"
                              "Record=NEXUS_CORE|NEXUS_CORE=Instrument|ComponentDesignator=U2|NEXUS_JTAG_INDEX=1\r\n";
    WriteWholeFile(gorvik::StructureFileName(BoardPath()), cores);
    auto link = gorvik::TProjectLink::Create(BoardPath());
    // The first load gives U1 and U2; both are counted as processors later on.
    ASSERT_TRUE(link->ReloadCores());
    ComPtr<gorvik::INexusCore> before;
    ASSERT_EQ(link->FindCore(u"U1", before.put()), rtl::S_OK);

    // The project moved into a folder whose name holds the parameter separator: no core line can
    // take its path, so the reload fails with its first core.
    const std::string moved = Designs + "/Odd|Name/Board.PrjFpg";
    WriteWholeFile(moved, kBoardProject);
    WriteWholeFile(gorvik::StructureFileName(moved), cores);
    Host->Workspace().OpenProject(moved);
    link->SetProjectPath(rtl::Utf8ToUtf16(moved));
    // The failing reload throws rtl::Exception, and the link keeps its last good lists: two cores,
    // two processors, and the same U1 object.
    EXPECT_THROW(link->ReloadCores(), rtl::Exception);

    int32_t count = 0;
    link->GetCoreCount(count);
    EXPECT_EQ(count, 2);
    link->GetProcessorCount(count);
    EXPECT_EQ(count, 2) << "the processor list is not left empty";
    ComPtr<gorvik::INexusCore> after;
    link->FindCore(u"U1", after.put());
    EXPECT_EQ(after.get(), before.get());
}

// A PCB project link that has not been opened reports an empty project path.
TEST_F(SynthFlowsTest, PCBLinkReadsItsFPGAComponentsAndTheirParts) {
    const std::string pcb = Designs + "/Pcb/Main.PrjPcb";
    WriteWholeFile(pcb, "[Project]\r\n[Documents]\r\nDocument1=Sheet.SchDoc\r\n");
    auto link = gorvik::TPCBProjectLink::Create(pcb);
    std::u16string path;
    EXPECT_EQ(link->GetProjectPath(path), rtl::S_OK);
    EXPECT_TRUE(path.empty()) << "a closed project has no path";

    Host->Workspace().OpenProject(pcb);
    // One FPGA device record and one core record; only the device becomes a component. Its parts
    // are numbered from 1: part 2 is absent, so part 3 (CCC) is never read.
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
    // The relative sub-project path "../Board/Board.PrjFpg" is resolved against the PCB project's
    // folder and expands to the board project.
    EXPECT_EQ(rtl::ExpandFileName(impl->SubProjectPath), rtl::ExpandFileName(BoardPath()));
    ASSERT_EQ(impl->Parts.size(), 1u) << "the parts end at the first missing number";
    EXPECT_EQ(impl->Parts[0]->UniqueId, "AAA");

    // A designator that would add parameters to the cross-probe text is refused.
    impl->Designator = "FPGA1|Kind=Net";
    WriteWholeFile(impl->DocumentPath, "sheet");
    EXPECT_NE(component->CrossProbe(), rtl::S_OK);
    EXPECT_NE(LastError().find("|"), std::string::npos);
}

// Both links show the options of their project, focused first, while it is open; nothing while
// it is not.
TEST_F(SynthFlowsTest, ProjectLinksShowTheirProjectsOptions) {
    const std::string pcb = Designs + "/Pcb/Main.PrjPcb";
    WriteWholeFile(pcb, "[Project]\r\n");
    auto fpgaLink = gorvik::TProjectLink::Create(BoardPath());
    auto pcbLink = gorvik::TPCBProjectLink::Create(pcb);
    // ShowOptions succeeds on a closed project but calls nothing on the host.
    EXPECT_EQ(fpgaLink->ShowOptions(), rtl::S_OK);
    EXPECT_EQ(pcbLink->ShowOptions(), rtl::S_OK);
    EXPECT_TRUE(HostCalls("Project", "MakeFocused").empty()) << "neither project is open";
    EXPECT_TRUE(HostCalls("ProcessLauncher").empty());

    OpenBoard();
    Host->Workspace().OpenProject(pcb);
    EXPECT_EQ(fpgaLink->ShowOptions(), rtl::S_OK);
    EXPECT_EQ(pcbLink->ShowOptions(), rtl::S_OK);
    // Once both projects are open, each link focuses its project, board first then PCB, and then
    // launches the document options.
    EXPECT_THAT(HostCalls("Project", "MakeFocused"), ElementsAre(HasSubstr("Board.PrjFpg"), HasSubstr("Main.PrjPcb")));
    EXPECT_THAT(HostCalls("ProcessLauncher"),
                ElementsAre(HasSubstr("TorvalBeskin:DocumentOptions"), HasSubstr("TorvalBeskin:DocumentOptions")));
}

// The embedded-software server's module hands out its tools.
class TEmbeddedToolsServer
    : public rtl::Implements<gorvik::hostfakes::TFakeServerModule, gorvik::IEmbeddedToolsProvider> {
public:
    // A temporary ComPtr copy is detached, so the caller receives its own reference and Tools
    // keeps the one it holds.
    rtl::HRESULT GetEmbeddedTools(rtl::IInterface** tools) override {
        *tools = ComPtr<rtl::IInterface>(Tools).detach();
        return rtl::S_OK;
    }
    ComPtr<rtl::IInterface> Tools;
};

TEST_F(SynthFlowsTest, EmbeddedToolsComeFromTheEmbeddedSoftwareServer) {
    ComPtr<rtl::IInterface> tools;
    gorvik::GetEmbeddedToolsInterface(tools);
    // With no server module registered the query leaves tools null.
    EXPECT_FALSE(tools) << "the server does not run";

    ComPtr<TEmbeddedToolsServer> server(new TEmbeddedToolsServer);
    server->Tools = ComPtr<gorvik::IServerModule>(rtl::MakeCounted<gorvik::hostfakes::TFakeServerModule>());
    // The server is registered under the name the embedded-tools lookup asks for; the tools
    // returned must be the same object as server->Tools.
    Host->AddServerModule("KribOstremal", server.get());
    gorvik::GetEmbeddedToolsInterface(tools);
    EXPECT_TRUE(tools && rtl::SameObject(tools.get(), server->Tools.get()));
    // Tools is cleared so the server drops its reference before the test ends.
    server->Tools = nullptr;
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
    // The memory stage gets an empty file name, and its input comes from the core.
    auto memory = gorvik::TFlowStage_SynthesizeMemory::CreateForComponent("", Core(memoryText).get(), device.get());
    auto clocks = gorvik::TFlowStage_SynthesizeClocks::Create(
        Core(BoardCore("NEXUS_CORE=ClockManager|BaseComponentDesignator=CLK1")).get(), device.get());
    // The synthesis depends on the compile, which is why a touched source later puts both out of
    // date.
    synth->AsFlow()->AddDependency(compile->AsFlow());
    gorvik::TAbstractProcessFlow* stages[] = {compile.get(), synth.get(), memory.get(), clocks.get()};
    // The output folder is given as a project-file path inside Out/Bench; the stages name their
    // outputs after it, as in Chain.FlwCmp and Chain.edf.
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
    // " was compiled at " has 17 characters and the number 23. std::getline strips only '\n', so
    // the line's '\r' is still there and adds the final 1.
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
    // The generator receives the part's vendor and family from the bench.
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
    // This configuration lets the synthesis succeed for the QF600, whose vendor writes a stamp
    // file next to the outputs.
    TestExport<faskgmkt::TConfigure>(Synthesizer, "FaskGMKTTest_Configure")(1, 0, nullptr);
    auto synth = gorvik::TFlowStage_SynthFPGAProject::Create(AsProject(project), Device("QF600").get(), "Bench");
    synth->SetOutputFolder((Chain + "Out/Bench/Chain.PrjFpg"));
    const std::string stamp = Chain + "Out/Bench/Chain_synthesis.out";
    // The stamp path is the output base name with "_synthesis.out" appended.
    EXPECT_EQ(synth->GetSynthesisOutputPath(), stamp);
    EXPECT_EQ(StateOf(*synth), gorvik::psNoOutput);

    ASSERT_EQ(Run(*synth), gorvik::prDone) << LastError();
    std::ifstream written(stamp);
    std::string first;
    std::getline(written, first);
    // On a first run the stamp file is created, and its first line, trimmed, is 57 asterisks.
    EXPECT_EQ(rtl::Trim(first), std::string(57, '*'));

    // An existing stamp dated 40000 keeps its text through the next run; only its date moves past
    // 40001.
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
    // Working in Temp makes the folderless output path "Chain.PrjFpg" resolve there, next to the
    // stale marker.
    ASSERT_EQ(::chdir(Temp.Path().c_str()), 0);
    WriteWholeFile(Temp / "Chain.FlwCmp", "stale");
    gorvik::TAbstractProcessFlow* stages[] = {compile.get(), memory.get()};
    for (gorvik::TAbstractProcessFlow* stage : stages) {
        stage->SetOutputFolder(std::string("Chain.PrjFpg"));
        // Both stages report psNoOutput and fail to run, even with a stale Chain.FlwCmp in the
        // current folder.
        EXPECT_EQ(StateOf(*stage), gorvik::psNoOutput);
        EXPECT_EQ(Run(*stage), gorvik::prFailed);
    }
    // No host compile is made and no memory file is written.
    EXPECT_TRUE(HostCalls("Project", "Compile").empty()) << "nothing compiled";
    EXPECT_FALSE(rtl::FileExists("memory_ram_a"));
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

// Name is both the project file's base name and the trace label; CompileResult is written as the
// project's [Compile] Result; Expected is the stage result it must map to.
struct TFailureCase {
    const char* Name;
    const char* CompileResult;
    int32_t Expected;
};

TEST_F(SynthFlowsTest, CompileThatDoesNotSucceedLeavesTheMarker) {
    const TFailureCase cases[] = {{"failed", "Failed", gorvik::prFailed}, {"cancelled", "Cancelled", gorvik::prCancelled}};
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The [Compile] Result entry sets what the host's compile answers for this project.
        WriteWholeFile(Chain + c.Name + ".PrjFpg", std::string(kChainProject) + "[Compile]\r\nResult=" + c.CompileResult + "\r\n");
        host::THostProject& project = Host->Workspace().OpenProject(Chain + c.Name + ".PrjFpg");
        auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
        compile->SetOutputFolder((Chain + "Out/Bench/" + c.Name + ".PrjFpg"));
        EXPECT_EQ(Run(*compile), c.Expected);
        // Neither a failed nor a cancelled compile writes a marker.
        EXPECT_FALSE(rtl::FileExists(Chain + "Out/Bench/" + c.Name + ".FlwCmp"));
    }
}

// A marker that cannot take the new compile's place leaves the compile undone.
TEST_F(SynthFlowsTest, CompileWhoseMarkerCannotBeReplacedFails) {
    host::THostProject& project = OpenChain();
    auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
    compile->SetOutputFolder(Chain + "Out/Bench/Chain.PrjFpg");
    // A folder in the marker's place cannot be replaced by a file.
    ASSERT_TRUE(rtl::ForceDirectories(Chain + "Out/Bench/Chain.FlwCmp/held"));
    EXPECT_EQ(Run(*compile), gorvik::prFailed);
    // The host compile runs once; only the marker step fails, and the directory is left untouched.
    EXPECT_EQ(HostCalls("Project", "Compile").size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(Chain + "Out/Bench/Chain.FlwCmp/held"));
    // The temporary folder is empty afterwards, so the marker written before the replace has been
    // removed.
    EXPECT_TRUE(std::filesystem::is_empty(Temp / "temp")) << "no temporary marker is left behind";
}

// A script project's syntax check leaves a ".Data" marker in the project's own output folder.
TEST_F(SynthFlowsTest, ScriptCheckWritesItsMarkerAndFollowsItsScripts) {
    const std::string folder = Designs + "/Tools/";
    WriteWholeFile(folder + "Tools.PrjScr", "[Project]\r\nOutputFolder=Out/\r\n[Documents]\r\n"
                                            "Document1=run.gds\r\nDocument2=notes.txt\r\n");
    for (const char* file : {"run.gds", "notes.txt"}) {
        WriteWholeFile(folder + file, "text");
        SetDate(folder + file, 40000);
    }
    host::THostProject& project = Host->Workspace().OpenProject(folder + "Tools.PrjScr");
    auto script = gorvik::TFlowStage_CompileScript::Create(AsProject(project));
    // The name uses the project's base name and the description its file name; the marker is
    // "<name>.Data" in the project's own Out/ folder.
    EXPECT_EQ(script->Name, "Compile Tools");
    EXPECT_EQ(script->Description, "Check syntax for Tools.PrjScr");
    const std::string marker = rtl::ExpandFileName(folder + "Out/Tools.Data");
    EXPECT_EQ(rtl::ExpandFileName(script->MarkerFileName()), marker);
    EXPECT_EQ(StateOf(*script), gorvik::psNoOutput);

    ASSERT_EQ(Run(*script), gorvik::prDone) << LastError();
    EXPECT_TRUE(rtl::FileExists(marker));
    EXPECT_EQ(StateOf(*script), gorvik::psUpToDate);
    // notes.txt is not a script source; touching run.gds puts the check out of date.
    SetDate(folder + "notes.txt", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*script), gorvik::psUpToDate);
    SetDate(folder + "run.gds", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*script), gorvik::psOutOfDate);
}

// A deep run builds the embedded project whole; cancel goes to the project's build only.
TEST_F(SynthFlowsTest, EmbeddedBuildIsWholeOnADeepRunAndCancelStopsTheProjectsBuild) {
    host::THostProject& soft = OpenSoft();
    auto build = gorvik::TFlowStage_CompileEmbedded::Create(AsProject(soft));
    // LastRunTime is zeroed so the check after each run shows that the run stored its time.
    build->LastRunTime = 0;
    for (const BOOL32 deep : {rtl::kFalse32, rtl::kTrue32}) {
        int32_t result = -1;
        // The first two flags stay fixed and only the deep flag changes: first false, then true.
        ASSERT_EQ(build->AsFlow()->Run(rtl::kTrue32, rtl::kFalse32, deep, nullptr, result), rtl::S_OK) << LastError();
        EXPECT_EQ(result, gorvik::prDone);
        EXPECT_GT(build->LastRunTime, 0) << "the run's time is kept";
    }
    // The host's compile calls record the deep flag in run order: false, then true.
    EXPECT_THAT(HostCalls("Project", "Compile"), ElementsAre(HasSubstr(", false,"), HasSubstr(", true,")));

    // Cancel reaches the host as one CancelBuild on the project, and the stage's Cancelled flag
    // stays false.
    EXPECT_EQ(build->AsFlow()->Cancel(), rtl::S_OK);
    EXPECT_FALSE(build->Cancelled);
    EXPECT_EQ(HostCalls("Project", "CancelBuild").size(), 1u);
}

// ---- ASP compile and HDL generation ------------------------------------------------------------------

TEST_F(SynthFlowsTest, AspCompileWritesTheProjectsVhdlAndFollowsItsSources) {
    // Sources and a note are dated 40000, older than anything the compile writes.
    for (const char* file : {"main.c", "util.h", "notes.txt"}) {
        WriteWholeFile(Designs + "/Soft/" + file, "text");
        SetDate(Designs + "/Soft/" + file, 40000);
    }
    host::THostProject& soft = OpenSoft();
    auto asp = gorvik::TFlowStage_CompileAsp::Create(AsProject(soft), "U1", "Bench");
    // Name and caption differ only by the blank before "ASP"; the output is the project's base
    // name with ".VHD" in its Out/ folder.
    EXPECT_EQ(asp->Name, "Compile Configurable_U1ASP");
    EXPECT_EQ(asp->Caption, "Compile Configurable_U1 ASP");
    EXPECT_EQ(asp->Description, "Compile ASP for Soft.PrjEmb");
    const std::string vhdl = rtl::ExpandFileName(Designs + "/Soft/Out/Soft.VHD");
    EXPECT_EQ(rtl::ExpandFileName(asp->GetAspOutputPath()), vhdl);
    EXPECT_EQ(StateOf(*asp), gorvik::psNoOutput);

    ASSERT_EQ(Run(*asp), gorvik::prDone) << LastError();
    // The configuration goes to the host quoted, as "Configuration=Bench".
    EXPECT_THAT(HostCalls("Project", "CompileAsp"), ElementsAre(HasSubstr("\"Configuration=Bench\"")));
    EXPECT_TRUE(rtl::FileExists(vhdl));
    EXPECT_EQ(Utf8([&] { std::u16string t; asp->AsFlow()->GetOutputFileName(t); return t; }()), "Soft.VHD");
    EXPECT_EQ(StateOf(*asp), gorvik::psUpToDate);

    // A text document is no source; a header is.
    SetDate(Designs + "/Soft/notes.txt", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*asp), gorvik::psUpToDate);
    SetDate(Designs + "/Soft/util.h", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*asp), gorvik::psOutOfDate);
}

TEST_F(SynthFlowsTest, AspCompileFailures) {
    // Project empty means a null project; Error empty means only prFailed is checked; AspCalls is
    // the number of host CompileAsp calls the case may make.
    struct TCase {
        const char* Name;
        const char* Project;       // file under Soft/; empty: no project
        const char* Configuration;
        const char* Error;         // part of the run's error; empty when the run just fails
        size_t AspCalls;
    };
    const TCase cases[] = {
        {"not an embedded project", "Fpga.PrjFpg", "Bench", "", 0},
        {"the host's compile fails", "Failing.PrjEmb", "Bench", "", 1},
        {"a configuration that adds parameters", "Soft.PrjEmb", "Bench|Kind=All", "|", 0},
        {"no project", "", "Bench", "", 0},
    };
    WriteWholeFile(Designs + "/Soft/Fpga.PrjFpg", "[Project]\r\nOutputFolder=Out/\r\n");
    WriteWholeFile(Designs + "/Soft/Failing.PrjEmb", std::string(kSoftProject) + "[Compile]\r\nResult=Failed\r\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The host log is cleared for each case, so the CompileAsp count is per case.
        Host->Log().Clear();
        // Only a non-empty project name opens a project; the "no project" case passes nullptr to
        // Create.
        gorvik::IProject* project =
            *c.Project ? AsProject(Host->Workspace().OpenProject(Designs + "/Soft/" + c.Project)) : nullptr;
        auto asp = gorvik::TFlowStage_CompileAsp::Create(project, "U1", c.Configuration);
        EXPECT_EQ(Run(*asp), gorvik::prFailed);
        if (*c.Error) {
            EXPECT_NE(LastError().find(c.Error), std::string::npos);
        }
        EXPECT_EQ(HostCalls("Project", "CompileAsp").size(), c.AspCalls);
        // No case leaves output, and with no project the output path is empty.
        EXPECT_FALSE(asp->HasOutput());
        if (!project) {
            EXPECT_EQ(asp->GetAspOutputPath(), "");
        }
    }
}

// An FPGA project whose C code becomes HDL: two generated files, one with a blank in its name.
constexpr const char* kGeneratorProject = "[Project]\r\n"
                                          "OutputFolder=Out/\r\n"
                                          "[Documents]\r\n"
                                          "Document1=Top.SchDoc\r\n"
                                          "Document2=filter.c\r\n"
                                          "Document3=Top.vhd\r\n"
                                          "[Configuration1]\r\n"
                                          "Name=Bench\r\n"
                                          "Device=KL3S400\r\n"
                                          "[HDL]\r\n"
                                          "Generation=True\r\n"
                                          "GeneratedFile1=Out/Gen/filter.vhd\r\n"
                                          "GeneratedFile2=Out/Gen/filter pkg.vhd\r\n";

TEST_F(SynthFlowsTest, HDLGenerationWritesTheGeneratedFilesAndFollowsItsSources) {
    const std::string folder = Designs + "/Gen/";
    WriteWholeFile(folder + "Gen.PrjFpg", kGeneratorProject);
    for (const char* file : {"Top.SchDoc", "filter.c", "Top.vhd"}) {
        WriteWholeFile(folder + file, "text");
        SetDate(folder + file, 40000);
    }
    host::THostProject& project = Host->Workspace().OpenProject(folder + "Gen.PrjFpg");
    auto generate = gorvik::TFlowStage_GenerateHDL::Create(AsProject(project), "Bench");
    // The name and description come from the project's base name and file name.
    EXPECT_EQ(generate->Name, "Generate HDL for Gen");
    EXPECT_EQ(generate->Description, "Generate HDL for Gen.PrjFpg");
    // The two GeneratedFile entries become the stage's file list.
    ASSERT_EQ(generate->GeneratedFiles->GetCount(), 2);
    // The output names are joined with a comma, and the name with a blank is quoted.
    EXPECT_EQ(Utf8([&] { std::u16string t; generate->AsFlow()->GetOutputFileName(t); return t; }()),
              "filter.vhd,\"filter pkg.vhd\"");
    EXPECT_EQ(StateOf(*generate), gorvik::psNoOutput);

    ASSERT_EQ(Run(*generate), gorvik::prDone) << LastError();
    EXPECT_THAT(HostCalls("Project", "GenerateHDL"), ElementsAre(HasSubstr("\"Configuration=Bench\"")));
    EXPECT_EQ(StateOf(*generate), gorvik::psUpToDate);

    // Schematics and C code are sources, HDL is not; with project sources ignored none is.
    SetDate(folder + "Top.vhd", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*generate), gorvik::psUpToDate);
    SetDate(folder + "filter.c", rtl::Now() + 1);
    EXPECT_EQ(StateOf(*generate), gorvik::psOutOfDate);
    Workspace->Preferences->IgnoreProjectSources = true;
    EXPECT_EQ(StateOf(*generate), gorvik::psUpToDate);

    // One generated file missing is no output.
    ASSERT_TRUE(rtl::DeleteFile(folder + "Out/Gen/filter pkg.vhd"));
    EXPECT_EQ(StateOf(*generate), gorvik::psNoOutput);
}

TEST_F(SynthFlowsTest, HDLGenerationFailures) {
    WriteWholeFile(Designs + "/Gen/Failing.PrjFpg", std::string(kGeneratorProject) + "[Compile]\r\nResult=Failed\r\n");
    host::THostProject& failing = Host->Workspace().OpenProject(Designs + "/Gen/Failing.PrjFpg");
    auto generate = gorvik::TFlowStage_GenerateHDL::Create(AsProject(failing), "Bench");
    // The host's generation runs once and fails, and no generated file is written.
    EXPECT_EQ(Run(*generate), gorvik::prFailed);
    EXPECT_EQ(HostCalls("Project", "GenerateHDL").size(), 1u);
    EXPECT_FALSE(rtl::FileExists(Designs + "/Gen/Out/Gen/filter.vhd"));

    // An embedded project generates no HDL: nothing is called and there is nothing to wait for.
    host::THostProject& soft = OpenSoft();
    // The embedded project lists no generated files. Its run fails without calling the host, yet
    // HasOutput is true with output date 0.
    auto embedded = gorvik::TFlowStage_GenerateHDL::Create(AsProject(soft), "Bench");
    EXPECT_EQ(embedded->GeneratedFiles->GetCount(), 0);
    EXPECT_EQ(Run(*embedded), gorvik::prFailed);
    EXPECT_EQ(HostCalls("Project", "GenerateHDL").size(), 1u);
    EXPECT_TRUE(embedded->HasOutput());
    EXPECT_EQ(embedded->GetOutputDate(), 0);

    // A configuration text never adds parameters to the generator's text.
    auto odd = gorvik::TFlowStage_GenerateHDL::Create(AsProject(failing), "Bench|Kind=All");
    EXPECT_EQ(Run(*odd), gorvik::prFailed);
    EXPECT_EQ(HostCalls("Project", "GenerateHDL").size(), 1u);
}

// ---- The compile category ------------------------------------------------------------------------------

// While the memory-core dates are ignored the embedded compiles leave the category's output date.
TEST_F(SynthFlowsTest, CompileCategoryLeavesEmbeddedCompilesOutWhileMemoryDatesAreIgnored) {
    host::THostProject& project = OpenChain();
    host::THostProject& soft = OpenSoft();
    // Soft.hex and the compile marker are both dated 41000; the embedded build's LastRunTime of
    // 42000 is the latest date of all.
    WriteWholeFile(Designs + "/Soft/Out/Soft.hex", "program");
    SetDate(Designs + "/Soft/Out/Soft.hex", 41000);
    auto compile = gorvik::TFlowStage_CompileFPGAProject::Create(AsProject(project), "Bench");
    compile->SetOutputFolder(Chain + "Out/Bench/Chain.PrjFpg");
    WriteWholeFile(Chain + "Out/Bench/Chain.FlwCmp", "marker");
    SetDate(Chain + "Out/Bench/Chain.FlwCmp", 41000);
    auto build = gorvik::TFlowStage_CompileEmbedded::Create(AsProject(soft));
    build->LastRunTime = 42000;

    auto category = gorvik::TFlowCategory_Compile::Create("Compile", "Compile", "Compile the projects");
    auto embeddedOnly = gorvik::TFlowCategory_Compile::Create("Compile", "Compile", "Compile the programs");
    // The build is a child of both categories.
    ASSERT_EQ(category->AsFlow()->AddChild(compile->AsFlow()), rtl::S_OK);
    ASSERT_EQ(category->AsFlow()->AddChild(build->AsFlow()), rtl::S_OK);
    ASSERT_EQ(embeddedOnly->AsFlow()->AddChild(build->AsFlow()), rtl::S_OK);

    struct TCase {
        bool Ignore;
        double Category;
        double EmbeddedOnly;
    };
    // When counted, both categories take 42000 from the build. When ignored, the full category
    // falls back to the compile marker's 41000 and the embedded-only one has 0.
    for (const TCase& c : {TCase{false, 42000, 42000}, TCase{true, 41000, 0}}) {
        SCOPED_TRACE(c.Ignore ? "ignored" : "counted");
        Workspace->Preferences->IgnoreMemoryCoreDates = c.Ignore;
        EXPECT_NEAR(category->GetOutputDate(), c.Category, 1e-6);
        EXPECT_NEAR(embeddedOnly->GetOutputDate(), c.EmbeddedOnly, 1e-6);
    }
    // Children are cleared so neither category still links to the stages when the test ends.
    category->AsFlow()->ClearChildren();
    embeddedOnly->AsFlow()->ClearChildren();
}

// ---- Memory input files ---------------------------------------------------------------------------------

// The embedded project's outputs: a processor memory takes the "rom" output at its download
// address, else the one named after it; the last match wins.
constexpr const char* kMemoryOutputsProject = "[Project]\r\n"
                                              "OutputFolder=Out/\r\n"
                                              "[Embedded]\r\n"
                                              "Device=VRX4100A\r\n"
                                              "[Output1]\r\n"
                                              "File=Out/boot.hex\r\n"
                                              "Kind=rom\r\n"
                                              "StartAddress=0\r\n"
                                              "Memory=BOOT\r\n"
                                              "[Output2]\r\n"
                                              "File=Out/data.hex\r\n"
                                              "Kind=ram\r\n"
                                              "StartAddress=4096\r\n"
                                              "Memory=ROM_D\r\n"
                                              "[Output3]\r\n"
                                              "File=Out/prog.hex\r\n"
                                              "Kind=ROM\r\n"
                                              "StartAddress=65536\r\n"
                                              "Memory=PROG\r\n"
                                              "[Output4]\r\n"
                                              "File=Out/late.hex\r\n"
                                              "Kind=rom\r\n"
                                              "StartAddress=131072\r\n"
                                              "Memory=rom_b\r\n";

// The memories come from the board and the processor U1 points to the embedded project.
TEST_F(SynthFlowsTest, ProcessorMemoryTakesTheRomOutputAtItsAddressOrOfItsName) {
    WriteWholeFile(SoftPath(), kMemoryOutputsProject);
    OpenBoard();
    OpenSoft();
    auto cpu = Core(BoardCore("NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|BaseComponentDesignator=U1|"
                              "SubProjectPath=../Soft/Soft.PrjEmb"));
    struct TCase {
        const char* Name;
        const char* Designator;
        const char* Address; // empty: no download address
        const char* Input;   // file under Soft/Out/; empty for none
    };
    // 0x10000 is 65536, Output3's address, whose Kind "ROM" counts in any case. "12345" matches no
    // address, so the name rom_b picks Output4. BOOT matches Output1 by name and Output3 by
    // address, and the later Output3 wins. ROM_D's match is a ram output, so nothing is picked. No
    // address reads as 0, which is Output1.
    const TCase cases[] = {
        {"by address, kind in other letter case", "ROM_X", "0x10000", "prog.hex"},
        {"by name, ignoring case", "ROM_B", "12345", "late.hex"},
        {"a name and an address match: the later output wins", "BOOT", "0x10000", "prog.hex"},
        {"a ram output never counts", "ROM_D", "4096", ""},
        {"no address reads as 0", "ROM_Y", "", "boot.hex"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = "NEXUS_CORE=Memory_Program|ComponentDesignator=" + std::string(c.Designator) +
                           "|BaseComponentDesignator=" + c.Designator + "|Memory_Type=ROM_SinglePortBlock";
        if (*c.Address)
            text += std::string("|ProgramDownloadAddress=") + c.Address;
        auto memory = Core(BoardCore(text));
        auto stage = gorvik::TFlowStage_SynthesizeMemory::Create(cpu.get(), memory.get(), nullptr);
        // The stage name comes from the processor's designator and its sub-project's file name.
        EXPECT_EQ(stage->Name, "Synthesize U1 (Soft.PrjEmb)");
        const std::string expected = *c.Input ? rtl::ExpandFileName(Designs + "/Soft/Out/" + c.Input) : "";
        const std::string input = stage->GetInputFileName();
        // Only a non-empty input is expanded before comparing; an empty one must stay empty.
        EXPECT_EQ(input.empty() ? input : rtl::ExpandFileName(input), expected);
    }

    // Without processor the memory's own program file counts, without memory the stage's.
    auto own = Core(BoardCore("NEXUS_CORE=Memory_Program|ComponentDesignator=ROM_C|BaseComponentDesignator=ROM_C|"
                              "Memory_ContentFile=Out/rom_c.hex"));
    // With a memory core and no processor, the core's own program file wins over the given name;
    // with no core the given name is used.
    auto component = gorvik::TFlowStage_SynthesizeMemory::CreateForComponent("given.hex", own.get(), nullptr);
    EXPECT_EQ(component->GetInputFileName(),
              Text([&](std::u16string& t) { return own->GetProgramFilePath(t); }));
    EXPECT_NE(component->GetInputFileName(), "given.hex");
    auto bare = gorvik::TFlowStage_SynthesizeMemory::CreateForComponent("given.hex", nullptr, nullptr);
    EXPECT_EQ(bare->GetInputFileName(), "given.hex");
}

// ---- The example projects --------------------------------------------------------------------------------

TEST_F(SynthFlowsTest, TheExampleProjectsGoThroughTheWholeChain) {
    namespace fs = std::filesystem;
    // The examples are copied into the temporary folder and every file is dated 40000, so the
    // run's outputs are newer.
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
    // The processor, its three memories, the clock manager and the soft chain's four instruments;
    // the soft chain's five (the processor first) count as its processors.
    ASSERT_EQ(cores, 9);
    ASSERT_EQ(processors, 5);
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
    // Every FPGA stage writes under one output folder; the embedded build keeps its project's own.
    gorvik::TAbstractProcessFlow* fpgaStages[] = {compile.get(), romA.get(), romB.get(), ram.get(), clocks.get(),
                                                  synth.get()};
    for (gorvik::TAbstractProcessFlow* stage : fpgaStages)
        stage->SetOutputFolder(output);

    gorvik::TAbstractProcessFlow* chain[] = {compile.get(), romA.get(), romB.get(), ram.get(), clocks.get(),
                                             synth.get(), build.get()};
    // Stages run in this order; before its run no stage may be up to date, and after it each must
    // be.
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
        // Only the compile and the synthesis that depends on it read Blinker.vhd.
        const bool dependent = stage == compile.get() || stage == synth.get();
        EXPECT_EQ(StateOf(*stage), dependent ? gorvik::psOutOfDate : gorvik::psUpToDate);
    }
}

// ---- The embedded build's outputs --------------------------------------------------------------------

// The toolchain's output counts when it exists, else the ".abs" file of the build folder; with
// memory-core dates ignored only the last run decides, else a source newer than every output does.
TEST_F(SynthFlowsTest, EmbeddedBuildOutputsFollowTheToolchainThenTheAbsFile) {
    // Outputs are dated 41000 and the last run 41500. Source is main.c's date. OutputName is the
    // output name the stage reports. State is the state expected.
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
             // Traces: a toolchain output is up to date; without it Soft.abs is named; with
             // neither there is no output; main.c at 42000 is newer than 41000 and 41500, so it is
             // out of date; with dates ignored the last run decides and the build is up to date.
             Case{"toolchain output", true, true, false, 40000, "Missing.hex", gorvik::psUpToDate},
             Case{"abs fallback", false, true, false, 40000, "Soft.abs", gorvik::psUpToDate},
             Case{"no output at all", false, false, false, 40000, "Missing.hex", gorvik::psNoOutput},
             Case{"a newer source", true, false, false, 42000, "Missing.hex", gorvik::psOutOfDate},
             Case{"a newer source, dates ignored", true, false, true, 42000, "Missing.hex",
                  gorvik::psUpToDate},
         }) {
        SCOPED_TRACE(c.Name);
        // The output folder is emptied for each case, so only the files this case asks for exist.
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
    // A project that was never downloaded shows psNoOutput.
    EXPECT_EQ(StateOf(*download), gorvik::psNoOutput) << "never downloaded";

    ASSERT_EQ(Run(*download), gorvik::prDone) << LastError();
    // The run copies the project's LastDownload time into the stage.
    EXPECT_EQ(download->LastDownloadTime, soft.LastDownload);
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);

    // The same path in other letter case keeps the last download.
    download->SetProjectText(rtl::UpperCase(SoftPath()));
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);
    download->SetProjectText(SoftPath());

    // A program of the same date does not count as new; a later one does.
    EXPECT_EQ(StateOf(*download), gorvik::psUpToDate);
    // Only a program dated later than the last download counts as new; one unit later gives
    // psNoOutput.
    soft.LastDownload += 1;
    EXPECT_EQ(StateOf(*download), gorvik::psNoOutput);

    // Another project forgets the download and takes its name.
    download->SetProjectText(BoardPath());
    EXPECT_EQ(download->LastDownloadTime, 0);
    EXPECT_EQ(download->Name, "Download Board");

    // Without target the stage fails at once.
    auto targetless = gorvik::TFlowStage_DownloadEmbeddedProject::Create(AsProject(soft), nullptr);
    // With a null target the run fails at once.
    EXPECT_EQ(Run(*targetless), gorvik::prFailed);
}

// ---- Memory sizes --------------------------------------------------------------------------------------

TEST(MemorySizeTest, ReadsSuffixesHexAndSigns) {
    struct TCase {
        const char* Text;
        bool Ok;
        int64_t Value;
    };
    // k multiplies by 1024 and M by 1048576, and '_' separates hex digits: 0x8000k is 32768 * 1024
    // = 33554432. "16km" is refused, while "16mk" reads as 16 * 1048576. Empty text reads as 0,
    // and a sign is kept.
    const TCase cases[] = {
        {"16k", true, 16384},          {"1M", true, 1048576},   {"0x1_0000", true, 65536},
        {"0x8000k", true, 33554432},   {"16km", false, 0},      {"16mk", true, 16 * 1048576LL},
        {"", true, 0},                 {"0xFFFFFFFF", true, 4294967295LL}, {"-1", true, -1},
        {"twelve", false, 0},
    };
    for (const TCase& c : cases) {
        // The value starts at 99, so the checks show that every call writes it, and a failed parse
        // writes 0.
        int64_t value = 99;
        EXPECT_EQ(gorvik::ParseMemorySize(c.Text, value), c.Ok) << c.Text;
        EXPECT_EQ(value, c.Value) << c.Text;
        // ParseMemorySizeValue gives the same number, 0 where the parse fails.
        EXPECT_EQ(gorvik::ParseMemorySizeValue(c.Text), c.Value) << c.Text;
    }
}

} // namespace
} // namespace devicestest
