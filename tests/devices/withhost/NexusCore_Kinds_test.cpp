// The core kinds: the parameters each reads, writes, answers and compares, the generator texts of
// memories and clock managers, and the processor's program files, state, configurator and download.
#include "NexusCore_TestSupport.h"

#include <gmock/gmock.h>

namespace devicestest {
namespace {

using gorvik::INexusCore;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using CoreKinds = NexusCoreTest;

// Reads a parameter's answered value as UTF-8. A failing call marks the test failed through
// EXPECT, but the text is still returned so the case loops go on.
std::string Value(INexusCore* core, const std::u16string& name) {
    std::u16string value;
    EXPECT_EQ(core->GetParameterValue(name, value), rtl::S_OK);
    return Utf8(value);
}

// True when the core announces the parameter. A core can answer a value for a name it does not
// announce, so the tests check both.
bool Has(INexusCore* core, const std::u16string& name) {
    rtl::BOOL32 has = 0;
    EXPECT_EQ(core->HasParameter(name, has), rtl::S_OK);
    return rtl::FromBool32(has);
}

// The core's generator text, converted to UTF-8.
std::string Generator(INexusCore* core) {
    std::u16string text;
    EXPECT_EQ(core->GetGeneratorParameters(text), rtl::S_OK);
    return Utf8(text);
}

// ---- Memories ----------------------------------------------------------------------------------------

TEST_F(CoreKinds, AMemoryReadsItsParametersAndWritesThemBack) {
    // These values show how the memory reads them. "true" reads True and "Yes" reads False,
    // "falling" is stored as Falling, and "32bits" is no number so it reads 0. Of ContentFile and
    // ProgramFile, the later name sets both.
    auto memory = Core("Memory_Type=RAM_SinglePortBlock|Memory_ContentFile=/a/first.hex|Memory_ProgramFile=/a/second.hex|"
                       "Memory_EnablePin=true|Memory_ResetPin=Yes|Memory_ClockEdge=falling|Memory_Use=Program|"
                       "Memory_Depth=2048|Memory_Width=32bits");
    EXPECT_EQ(Text([&](std::u16string& t) { return memory->GetProgramFileName(t); }), "/a/second.hex")
        << "the later of the two names";
    // The saved text writes the empty byte and half indexes as a single space. It also fills in
    // ByteWrites and PreloadDone, which the input lacked, as False.
    const std::string saved = Saved(memory.get());
    EXPECT_THAT(saved, HasSubstr("|Memory_Type=RAM_SinglePortBlock|Memory_Use=Program|Memory_ByteIndex= |"
                                 "Memory_HalfIndex= |Memory_ContentFile=/a/second.hex|Memory_ProgramFile=/a/second.hex|"
                                 "Memory_EnablePin=True|Memory_ResetPin=False|Memory_ByteWrites=False|"
                                 "Memory_PreloadDone=False|Memory_ClockEdge=Falling|Memory_Depth=2048|Memory_Width=0"));

    // One query: the name asked, whether HasParameter should report it, and the value it should
    // answer.
    struct TCase {
        std::u16string Name;
        bool Announced;
        std::string Value;
    };
    // Names are matched without regard to case. ByteWrites, PreloadDone and ProgramDownloadAddress
    // answer a value without being announced. The dual-port DepthA is neither announced nor
    // answered on a single-port memory.
    const TCase cases[] = {
        {u"memory_type", true, "RAM_SinglePortBlock"}, {u"Memory_ContentFile", true, "/a/second.hex"},
        {u"Memory_ProgramFile", true, "/a/second.hex"}, {u"Memory_EnablePin", true, "True"},
        {u"Memory_ClockEdge", true, "Falling"},        {u"Memory_ByteWrites", false, "False"},
        {u"Memory_PreloadDone", false, "False"},       {u"Memory_Depth", true, "2048"},
        {u"Memory_Width", true, "0"},                  {u"Memory_DepthA", false, ""},
        {u"ProgramDownloadAddress", false, "0"},
    };
    // Each name is checked with both calls, with the name streamed so a failing case can be
    // identified.
    for (const TCase& c : cases) {
        EXPECT_EQ(Has(memory.get(), c.Name), c.Announced) << Utf8(c.Name);
        EXPECT_EQ(Value(memory.get(), c.Name), c.Value) << Utf8(c.Name);
    }
}

TEST_F(CoreKinds, AContentFileBesideTheProjectGetsItsFullPath) {
    OpenBoard();
    WriteWholeFile(Designs + "/Board/rom.hex", ":00000001FF\n");
    auto memory = Core(BoardCore("Memory_Type=ROM_SinglePortBlock|Memory_ContentFile=rom.hex"));
    EXPECT_EQ(Text([&](std::u16string& t) { return memory->GetProgramFileName(t); }), Designs + "/Board/rom.hex");
    auto absent = Core(BoardCore("Memory_Type=ROM_SinglePortBlock|Memory_ContentFile=gone.hex"));
    EXPECT_EQ(Text([&](std::u16string& t) { return absent->GetProgramFileName(t); }), "gone.hex");
}

// A core made with Rising reads Rising. Once a core was made Falling, however, a later load naming
// Rising does not change it.
TEST_F(CoreKinds, AFallingClockEdgeStaysUntilTheCoreIsMadeAgain) {
    auto rising = Core("Memory_Type=RAM_SinglePortBlock|Memory_ClockEdge=Rising");
    EXPECT_EQ(Value(rising.get(), u"Memory_ClockEdge"), "Rising");
    auto memory = Core("Memory_Type=RAM_SinglePortBlock|Memory_ClockEdge=Falling");
    ASSERT_EQ(memory->LoadFromParameters("Memory_Type=RAM_SinglePortBlock|Memory_ClockEdge=Rising"), rtl::S_OK);
    EXPECT_EQ(Value(memory.get(), u"Memory_ClockEdge"), "Falling");
}

// Single-port texts carry Depth, Width and ClockEdgeIsRising=True for the default edge. Dual-port
// texts add ByteIndex and HalfIndex and carry DepthA, WidthA, DepthB and WidthB. A plain
// instrument has no generator text at all.
TEST_F(CoreKinds, MemoryGeneratorTextsStartWithASeparator) {
    auto single = Core("Memory_Type=RAM_SinglePortBlock|Memory_Depth=1024|Memory_Width=8|Memory_ByteWrites=True");
    EXPECT_EQ(Generator(single.get()),
              "|BusFormat=BusFormatParen|ModuleType=RAM_SinglePortBlock|EnablePin=False|ResetPin=False|"
              "ByteWrites=True|PreloadDonePin=False|ClockEdgeIsRising=True|Depth=1024|Width=8");
    auto dual = Core("Memory_Type=ROM_DualPortBlock|Memory_ByteIndex=2|Memory_HalfIndex=1|Memory_ClockEdge=Falling|"
                     "Memory_DepthA=512|Memory_WidthA=32|Memory_DepthB=2048|Memory_WidthB=8");
    EXPECT_EQ(Generator(dual.get()),
              "|BusFormat=BusFormatParen|ModuleType=ROM_DualPortBlock|ByteIndex=2|HalfIndex=1|EnablePin=False|"
              "ResetPin=False|ByteWrites=False|PreloadDonePin=False|ClockEdgeIsRising=False|DepthA=512|WidthA=32|"
              "DepthB=2048|WidthB=8");
    EXPECT_EQ(Generator(Core("NEXUS_CORE=Instrument").get()), "");

    // The buffer form tells a buffer that is too small instead of writing past it.
    char small[20] = "untouched";
    // The single-port text is far longer than 20 characters, so the call fails and leaves an empty
    // string where "untouched" was.
    EXPECT_NE(single->GetGeneratorParametersBuffer(small, sizeof small), rtl::S_OK);
    EXPECT_EQ(std::string(small), "");
    // 512 characters hold the dual-port text, which must match the string form exactly.
    std::vector<char> room(512);
    ASSERT_EQ(dual->GetGeneratorParametersBuffer(room.data(), static_cast<int32_t>(room.size())), rtl::S_OK);
    EXPECT_EQ(std::string(room.data()), Generator(dual.get()));
}

// Each case appends one parameter to base. In text order the later value replaces the earlier one,
// so only that field differs from own.
TEST_F(CoreKinds, MemoriesAreTheSameOnlyWithEqualBlockParameters) {
    const std::string base = "Memory_Type=RAM_DualPortBlock|Memory_DepthA=512|Memory_WidthA=32|Memory_DepthB=512|"
                             "Memory_WidthB=32|Memory_ContentFile=/p/rom.hex";
    auto own = Core(base);
    struct TCase {
        std::string Other;
        bool Same;
    };
    // Memory_Type in lower case still matches because the type compares without case. The B width,
    // enable pin, clock edge and use each make a difference.
    const TCase cases[] = {
        {base, true},
        {base + "|Memory_Type=ram_dualportblock", true},
        {base + "|Memory_WidthB=16", false},
        {base + "|Memory_EnablePin=True", false},
        {base + "|Memory_ClockEdge=Falling", false},
        {base + "|Memory_Use=Data", false},
    };
    // A new core is made for each case, with the text streamed on failure.
    for (const TCase& c : cases)
        EXPECT_EQ(Same(own.get(), Core(c.Other).get()), c.Same) << c.Other;
}

// Repeated and second names of a parameter, numbers that are none, and the names of the dual-port
// memory and the clock manager.
TEST_F(CoreKinds, EachParameterReadsInTextOrderAndAnswersUnderItsNames) {
    // A load text, the name asked, whether it is announced and the value answered.
    struct TCase {
        std::string Text;
        std::u16string Name;
        bool Announced;
        std::string Value;
    };
    // The base text already sets DepthA to 16, so a case that adds DepthA tests that the later one
    // wins.
    const std::string dual = "Memory_Type=RAM_DualPortBlock|Memory_DepthA=16|Memory_WidthB=4|";
    // Worked cases. DepthA 16 then 32 answers 32 under a lower-case name, and "deep" answers 0.
    // HalfIndex answers 1 but is not announced on a dual-port memory. The clock manager's two
    // frequency names share one value, set by whichever comes last: 33 then 40 gives 40, and 40
    // then 33 gives 33. Neither name is announced. "four" answers 0, and a custom instrument does
    // not answer its ConfigurationParameters.
    const TCase cases[] = {
        {dual + "Memory_DepthA=32", u"memory_deptha", true, "32"},
        {dual + "Memory_DepthA=deep", u"Memory_DepthA", true, "0"},
        {dual + "Memory_HalfIndex=1", u"Memory_WidthB", true, "4"},
        {dual + "Memory_HalfIndex=1", u"Memory_HalfIndex", false, "1"},
        {dual + "Memory_ProgramFile=/a/b.hex|Memory_ContentFile=/a/c.hex", u"Memory_ProgramFile", true, "/a/c.hex"},
        {dual, u"Memory_Depth", false, ""},
        {"NEXUS_CORE=ClockManager|Clk_InputFreq_MHz=33|CLK_FREQ_MHZ=40", u"Clk_InputFreq_MHz", false, "40"},
        {"NEXUS_CORE=ClockManager|CLK_FREQ_MHZ=40|Clk_InputFreq_MHz=33", u"clk_freq_mhz", false, "33"},
        {"NEXUS_CORE=ClockManager|Clk_Count=four", u"Clk_Count", false, "0"},
        {"NEXUS_CORE=ClockManager|ClkC_Operation=*3", u"ClkC_Operation", true, "*3"},
        {"NEXUS_CORE=Instrument|ConfiguratorName=Custom_Instrument|ConfigurationParameters=Width[8",
         u"ConfigurationParameters", false, ""},
    };
    for (const TCase& c : cases) {
        // A fresh core per case, so no earlier load carries into the next.
        auto core = Core(c.Text);
        EXPECT_EQ(Has(core.get(), c.Name), c.Announced) << c.Text << " " << Utf8(c.Name);
        EXPECT_EQ(Value(core.get(), c.Name), c.Value) << c.Text << " " << Utf8(c.Name);
    }
}

// ---- Clock manager ---------------------------------------------------------------------------------------

TEST_F(CoreKinds, AClockManagerComparesTheClocksItUses) {
    // A clock count of 2, with the input of 33 MHz given under CLK_FREQ_MHZ. C is set and D is
    // left to its default.
    auto own = Core("NEXUS_CORE=ClockManager|Clk_Count=2|CLK_FREQ_MHZ=33|ClkA_Operation=*2|ClkB_Operation=/2|"
                    "ClkC_Operation=*4");
    // The frequency answers under its other name. D answers its default ">>0" and is announced,
    // while the count answers 2 without being announced.
    EXPECT_EQ(Value(own.get(), u"Clk_InputFreq_MHz"), "33");
    EXPECT_EQ(Value(own.get(), u"ClkD_Operation"), ">>0");
    EXPECT_TRUE(Has(own.get(), u"ClkD_Operation"));
    EXPECT_FALSE(Has(own.get(), u"Clk_Count"));
    EXPECT_EQ(Value(own.get(), u"Clk_Count"), "2");
    // With a count of 2 only clocks A and B are compared, so differing C and D and the other
    // frequency name still match.
    EXPECT_TRUE(Same(own.get(), Core("NEXUS_CORE=ClockManager|Clk_Count=2|Clk_InputFreq_MHz=33|ClkA_Operation=*2|"
                                     "ClkB_Operation=/2|ClkC_Operation=/8|ClkD_Operation=*3")
                                    .get()))
        << "clocks C and D are not used";
    // B as /4 against /2 makes the difference.
    EXPECT_FALSE(Same(own.get(), Core("NEXUS_CORE=ClockManager|Clk_Count=2|CLK_FREQ_MHZ=33|ClkA_Operation=*2|"
                                      "ClkB_Operation=/4")
                                     .get()));
    // 50 MHz against 33 makes the difference.
    EXPECT_FALSE(Same(own.get(), Core("NEXUS_CORE=ClockManager|Clk_Count=2|CLK_FREQ_MHZ=50|ClkA_Operation=*2|"
                                      "ClkB_Operation=/2")
                                     .get()));
    // The generator and saved texts list all four clocks whatever the count, and the saved text
    // writes the frequency under both names.
    EXPECT_EQ(Generator(own.get()), "|ModuleType=ClockManager|Clock_Count=2|Clock_InputFrequency=33|"
                                    "ClockA_Operation=*2|ClockB_Operation=/2|ClockC_Operation=*4|ClockD_Operation=>>0");
    EXPECT_THAT(Saved(own.get()), HasSubstr("|Clk_Count=2|Clk_InputFreq_MHz=33|CLK_FREQ_MHZ=33|ClkA_Operation=*2|"
                                            "ClkB_Operation=/2|ClkC_Operation=*4|ClkD_Operation=>>0"));
    // With no frequency given it answers 50.
    EXPECT_EQ(Value(Core("NEXUS_CORE=ClockManager").get(), u"CLK_FREQ_MHZ"), "50");

    // Every clock counts once the count reaches four; none with a count of 0.
    const std::string four = "NEXUS_CORE=ClockManager|Clk_Count=4|ClkD_Operation=";
    // With a count of 4 clock D is compared, so *2 against /2 differs.
    EXPECT_FALSE(Same(Core(four + "*2").get(), Core(four + "/2").get()));
    // Without Clk_Count the count is 0 and no clock is compared, so even clock A may differ.
    EXPECT_TRUE(Same(Core("NEXUS_CORE=ClockManager|ClkA_Operation=*2").get(),
                     Core("NEXUS_CORE=ClockManager|ClkA_Operation=/2").get()));
}

// ---- Logic analyser and custom instrument ------------------------------------------------------------------

TEST_F(CoreKinds, ALogicAnalyserNamesItselfByItsCaptureWidth) {
    // ConfigurationParameters lists name[value entries separated by "{}". The LibraryReference
    // given here is overridden, because the reference comes from the capture width.
    const std::string base = "NEXUS_CORE=Instrument|ConfiguratorName=LogicAnalyser|LibraryReference=Ignored|";
    auto wide = Core(base + "ConfigurationParameters=CaptureWidth[16{}MemorySize[ExternalMemory{}ExtAddrWidth[12{}"
                            "Set0[Bus{}Set0_Signal0[D(0){}Style_Set0_Signal0[Hex");
    // A CaptureWidth of 16 gives LAX16.
    EXPECT_EQ(Text([&](std::u16string& t) { return wide->GetLibraryReference(t); }), "LAX16");
    EXPECT_EQ(Value(wide.get(), u"MemorySize"), "ExternalMemory");
    EXPECT_EQ(Value(wide.get(), u"Set0"), "Bus");
    // Lookup ignores case, and "D(0)" answers with brackets as "D[0]".
    EXPECT_EQ(Value(wide.get(), u"set0_signal0"), "D[0]");
    EXPECT_EQ(Value(wide.get(), u"Style_Set0_Signal0"), "Hex");
    EXPECT_TRUE(Has(wide.get(), u"Style_Set0_Signal0"));
    // Set1 is not in the configuration, so it is not announced.
    EXPECT_FALSE(Has(wide.get(), u"Set1"));

    // The external address width counts only with external memory.
    auto external13 = Core(base + "ConfigurationParameters=CaptureWidth[16{}MemorySize[ExternalMemory{}ExtAddrWidth[13{}"
                                  "Set0[Bus{}Set0_Signal0[D(0){}Style_Set0_Signal0[Hex");
    // With external memory, an address width of 12 against 13 differs.
    EXPECT_FALSE(Same(wide.get(), external13.get()));
    auto small = Core(base + "ConfigurationParameters=CaptureWidth[8{}MemorySize[1K{}ExtAddrWidth[12");
    auto small13 = Core(base + "ConfigurationParameters=CaptureWidth[8{}MemorySize[1K{}ExtAddrWidth[13");
    // With 1K memory, the address widths 12 and 13 do not count.
    EXPECT_TRUE(Same(small.get(), small13.get()));
    // A plain core with the same base fields offers no configuration to compare.
    auto plain = Core("NEXUS_CORE=Instrument|LibraryReference=LAX8");
    // small's capture width of 8 names it LAX8, which matches the plain core's reference.
    EXPECT_TRUE(Same(small.get(), plain.get()));
    EXPECT_FALSE(Same(plain.get(), wide.get())) << "the library references differ";
}

TEST_F(CoreKinds, ACustomInstrumentComparesItsConfigurationExactly) {
    const std::string base = "NEXUS_CORE=Instrument|ConfiguratorName=Custom_Instrument|";
    // A single configuration entry, Width 8, which is saved back verbatim.
    auto own = Core(base + "ConfigurationParameters=Width[8");
    EXPECT_THAT(Saved(own.get()), HasSubstr("|ConfigurationParameters=Width[8"));
    EXPECT_TRUE(Same(own.get(), Core(base + "ConfigurationParameters=Width[8").get()));
    // The comparison is exact, so "width" in lower case differs from "Width".
    EXPECT_FALSE(Same(own.get(), Core(base + "ConfigurationParameters=width[8").get()));
    EXPECT_TRUE(Same(own.get(), Core("NEXUS_CORE=Instrument").get())) << "a plain core saves no configuration";
}

// The text names ConfigurationParameters twice and the first one, Width[8, is kept. For other
// parameters the last in text order wins.
TEST_F(CoreKinds, ACustomInstrumentKeepsTheFirstConfigurationOfEachLoad) {
    const std::string base = "NEXUS_CORE=Instrument|ConfiguratorName=Custom_Instrument";
    auto own = Core(base + "|ConfigurationParameters=Width[8|ConfigurationParameters=Width[16");
    EXPECT_THAT(Saved(own.get()), HasSubstr("|ConfigurationParameters=Width[8"));
    // Unlike the other parameters, one that a later text lacks is emptied.
    ASSERT_EQ(own->LoadFromParameters(base.c_str()), rtl::S_OK);
    // After reloading a text that has no configuration, the core saves exactly like a fresh core
    // made from base.
    EXPECT_EQ(Saved(own.get()), Saved(Core(base).get()));
}

// ---- Processor -------------------------------------------------------------------------------------------

class ProcessorCore : public NexusCoreTest {
protected:
    // A processor U1 in the board project, whose sub project is the embedded Soft project.
    std::string ProcessorText() const {
        return BoardCore("NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|SubProjectPath=" + SoftPath());
    }
    // Where the tests expect the tool chain's hex output of the Soft project.
    std::string Program() const { return Designs + "/Soft/Out/Soft.hex"; }
};

// The hex exists from the start, but the core only searches the tool chain's outputs once the Soft
// project is open.
TEST_F(ProcessorCore, ProgramFilesComeFromTheToolChainWhileTheProjectIsOpen) {
    WriteWholeFile(Program(), ":00000001FF\n");
    auto cpu = Core(ProcessorText());
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetProgramFilePath(t); }), "") << "not open: not searched";
    EXPECT_EQ(State(cpu.get()), gorvik::cpsFileMissing);

    OpenSoft();
    // State is kept once computed, so it is reset after opening the project, before it is asked
    // again.
    cpu->ResetState();
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetProgramFilePath(t); }), Program())
        << "only outputs that exist";
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetProgramFileName(t); }), Program());
    // The embedded tool is told of the project exactly once, with these arguments.
    EXPECT_THAT(HostCalls("EmbeddedTool", "SetProject"), ElementsAre("EmbeddedTool.SetProject(3, \"" + SoftPath() + "\", 1)"));
    EXPECT_EQ(State(cpu.get()), gorvik::cpsUpToDate);
}

// Dates are day numbers. The program at 45000 is newer than main.c at 44000 and Soft.abs at 44500,
// so it is up to date.
TEST_F(ProcessorCore, SourcesAndTheLinkOutputMakeTheProgramOutOfDate) {
    OpenSoft();
    WriteWholeFile(Program(), ":00000001FF\n");
    WriteWholeFile(Designs + "/Soft/main.c", "int main;");
    WriteWholeFile(Designs + "/Soft/Out/Soft.abs", "linked");
    SetDate(Program(), 45000.0);
    SetDate(Designs + "/Soft/main.c", 44000.0);
    SetDate(Designs + "/Soft/Out/Soft.abs", 44500.0);
    auto cpu = Core(ProcessorText());
    EXPECT_EQ(State(cpu.get()), gorvik::cpsUpToDate);

    // Soft.abs at 45001 is now newer than the program at 45000.
    SetDate(Designs + "/Soft/Out/Soft.abs", 45001.0);
    // The state is reset so it is computed again from the new dates, and the same is done after
    // each later change.
    cpu->ResetState();
    EXPECT_EQ(State(cpu.get()), gorvik::cpsOutOfDate) << "linked after the program was made";

    // Soft.abs is put back to 44500, so only the source at 45002 can make the program out of date.
    SetDate(Designs + "/Soft/Out/Soft.abs", 44500.0);
    SetDate(Designs + "/Soft/main.c", 45002.0);
    cpu->ResetState();
    EXPECT_EQ(State(cpu.get()), gorvik::cpsOutOfDate) << "a source newer than the program";
}

// The test configurator library logs each call, which shows which loads reach it.
TEST_F(ProcessorCore, TheConfiguratorNamesTheProcessorsDevice) {
    const os::HMODULE library = InstallConfigurator();
    auto install = TestExport<harnovelskettrimvaloq::TInstall>(library, "HarnovelSkettrimValoqTest_Install");
    ASSERT_EQ(install("Nexus_Processor", 1), 0);
    ASSERT_EQ(install("Inert", 0), 0);
    // The configuration text is the Device entry of the ConfigurationParameters, VRX4100A.
    const std::string configured = "NEXUS_CORE=Processor_Normal|ConfiguratorName=Nexus_Processor|"
                                   "ConfigurationParameters=Device[VRX4100A{}Memory[32K";
    auto cpu = Core(configured);
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetConfigurationText(t); }), "VRX4100A");

    // A configurator that is not installed, or offers no configurator, leaves the text as it was.
    ASSERT_EQ(cpu->LoadFromParameters("NEXUS_CORE=Processor_Normal|ConfiguratorName=Unknown|ConfigurationParameters=X"),
              rtl::S_OK);
    // Unknown is asked for its configurator but yields none, so the text stays.
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetConfigurationText(t); }), "VRX4100A");
    ASSERT_EQ(cpu->LoadFromParameters("NEXUS_CORE=Processor_Normal|ConfiguratorName=Inert|ConfigurationParameters=X"),
              rtl::S_OK);
    // Inert is asked for its configurator too, but as the log below shows, it is never asked for a
    // configuration text.
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetConfigurationText(t); }), "VRX4100A");
    // Without ConfigurationParameters the configurator is not called at all, so the log holds no
    // fourth GetConfigurator.
    ASSERT_EQ(cpu->LoadFromParameters("NEXUS_CORE=Processor_Normal|ConfiguratorName=Nexus_Processor"), rtl::S_OK);
    EXPECT_EQ(Text([&](std::u16string& t) { return cpu->GetConfigurationText(t); }), "VRX4100A");

    // The log is first asked with no buffer to learn its length, then with a buffer of that size.
    // The comparison uses c_str, so it stops at the first NUL whatever the size includes.
    std::string log(static_cast<size_t>(
                        TestExport<harnovelskettrimvaloq::TGetLog>(library, "HarnovelSkettrimValoqTest_GetLog")(nullptr, 0)),
                    '\0');
    TestExport<harnovelskettrimvaloq::TGetLog>(library, "HarnovelSkettrimValoqTest_GetLog")(
        log.data(), static_cast<int32_t>(log.size()));
    // The log holds one GetConfigurator per named configurator, and one GetConfigurationText, only
    // for Nexus_Processor on the first load.
    EXPECT_EQ(log.c_str(), std::string("GetConfigurator Nexus_Processor\n"
                                       "GetConfigurationText Nexus_Processor ConfigurationParameters=Device[VRX4100A{}Memory[32K\n"
                                       "GetConfigurator Unknown\nGetConfigurator Inert\n"));

    // A failing configurator fails the load, and the factory with it.
    ASSERT_EQ(TestExport<harnovelskettrimvaloq::TInjectFault>(library, "HarnovelSkettrimValoqTest_InjectFault")(
                  "GetConfigurator", 1),
              0);
    rtl::ComPtr<INexusCore> failed;
    // The fault makes GetConfigurator fail, so CreateNexusCore throws and leaves failed empty.
    EXPECT_THROW(gorvik::CreateNexusCore(configured.c_str(), failed), rtl::Exception);
    EXPECT_FALSE(failed);
}

// With a null device, the processor's download goes through the embedded downloader for its Soft
// project. The outcome follows the project's [Download] result.
TEST_F(ProcessorCore, TheDownloaderDownloadsAndItsFailureIsReported) {
    OpenSoft();
    auto cpu = Core(ProcessorText());
    ASSERT_EQ(cpu->DownloadProgram(nullptr), rtl::S_OK);
    EXPECT_THAT(HostCalls("EmbeddedDownloader", "DownloadProject"),
                ElementsAre("EmbeddedDownloader.DownloadProject(\"" + SoftPath() + "\", nil, Succeeded)"));

    // The project is rewritten with a failing result and reloaded, so the downloader sees it.
    WriteWholeFile(SoftPath(), std::string(kSoftProject) + "[Download]\r\nResult=Failed\r\n");
    Host->Workspace().FindProject(SoftPath())->Reload();
    EXPECT_NE(cpu->DownloadProgram(nullptr), rtl::S_OK);
    // The message names the processor by its designator, U1.
    EXPECT_EQ(LastError(), "Downloading the program of the processor U1 failed");
}

} // namespace
} // namespace devicestest
