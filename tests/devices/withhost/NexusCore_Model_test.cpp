// The base core: the factory, loading and saving parameter texts, identity, projects and files,
// program state from file dates, child cores and cross-probing.
#include "NexusCore_TestSupport.h"

#include <gmock/gmock.h>

namespace devicestest {
namespace {

using gorvik::INexusCore;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The implementation class a factory call produced, or None when it produced no core.
enum class TClass { None, Plain, SinglePort, DualPort, ClockManager, Processor, LogicAnalyser, CustomInstrument };

// Tries each known class in turn and answers Plain for a core of none of them, or None for a null
// pointer.
TClass ClassOf(INexusCore* core) {
    if (!core)
        return TClass::None;
    if (dynamic_cast<gorvik::TNexusCore_SinglePortMemory*>(core))
        return TClass::SinglePort;
    if (dynamic_cast<gorvik::TNexusCore_DualPortMemory*>(core))
        return TClass::DualPort;
    if (dynamic_cast<gorvik::TNexusCore_ClockManager*>(core))
        return TClass::ClockManager;
    if (dynamic_cast<gorvik::TNexusCore_Processor*>(core))
        return TClass::Processor;
    if (dynamic_cast<gorvik::TNexusCore_LogicAnalyser*>(core))
        return TClass::LogicAnalyser;
    if (dynamic_cast<gorvik::TNexusCore_CustomInstrument*>(core))
        return TClass::CustomInstrument;
    return TClass::Plain;
}

using CoreModel = NexusCoreTest;

// The class follows Memory_Type, matched without regard to case, and otherwise NEXUS_CORE together
// with ConfiguratorName. The kind follows NEXUS_CORE alone.
TEST_F(CoreModel, TheFactoryPicksTheClassFromTheParameters) {
    struct TCase {
        const char* Text;
        TClass Class;
        uint8_t Kind;
    };
    // Memory_Data is kind 5, Memory_Program 4, ClockManager 7, both processor values 2, Instrument
    // 6, and an unknown or missing value 0. The parameter name matches in any case, but
    // "processor_normal" gives a plain core that is still kind 2. A Fifo memory type yields no
    // core even beside a clock manager. A processor keeps its class whatever ConfiguratorName
    // says.
    const TCase cases[] = {
        {"Memory_Type=RAM_DualPortBlock|NEXUS_CORE=Memory_Data", TClass::DualPort, 5},
        {"Memory_Type=rom_dualportblock", TClass::DualPort, 0},
        {"Memory_Type=RAM_SinglePortBlock|NEXUS_CORE=Memory_Program", TClass::SinglePort, 4},
        {"Memory_Type=ROM_SinglePortBlock", TClass::SinglePort, 0},
        {"Memory_Type=Fifo|NEXUS_CORE=ClockManager", TClass::None, 0},
        {"NEXUS_CORE=ClockManager", TClass::ClockManager, 7},
        {"Nexus_Core=Processor_Normal|ConfiguratorName=LogicAnalyser", TClass::Processor, 2},
        {"NEXUS_CORE=processor_normal", TClass::Plain, 2},
        {"NEXUS_CORE=Processor_Standard", TClass::Processor, 2},
        {"NEXUS_CORE=Instrument|ConfiguratorName=LogicAnalyser", TClass::LogicAnalyser, 6},
        {"NEXUS_CORE=Instrument|ConfiguratorName=Custom_Instrument", TClass::CustomInstrument, 6},
        {"NEXUS_CORE=Instrument", TClass::Plain, 6},
        {"NEXUS_CORE=Gadget", TClass::Plain, 0},
        {"", TClass::Plain, 0},
    };
    for (const TCase& c : cases) {
        rtl::ComPtr<INexusCore> core;
        // The result is not checked. A failed creation shows as a null core, which ClassOf maps to
        // None.
        gorvik::CreateNexusCore(c.Text, core);
        EXPECT_EQ(ClassOf(core.get()), c.Class) << c.Text;
        if (!core)
            continue;
        // 99 is a value no case expects, so an untouched kind fails the check.
        uint8_t kind = 99;
        EXPECT_EQ(core->GetKind(kind), rtl::S_OK);
        EXPECT_EQ(kind, c.Kind) << c.Text;
        EXPECT_TRUE(core.As<gorvik::INexusCore_Internal>()) << "every core answers its internal face";
    }
}

// CreateInstrumentCore gives a plain core of kind 6 that carries the given library reference.
TEST_F(CoreModel, AnInstrumentCoreIsAPlainCoreOfKindInstrument) {
    rtl::ComPtr<INexusCore> core;
    gorvik::CreateInstrumentCore("LAX8", core);
    EXPECT_EQ(ClassOf(core.get()), TClass::Plain);
    uint8_t kind = 0;
    core->GetKind(kind);
    EXPECT_EQ(kind, 6);
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetLibraryReference(t); }), "LAX8");

    // The reference travels in a parameter text; a separator in it would add parameters.
    rtl::ComPtr<INexusCore> injected;
    // A reference containing the separator throws instead of making a core, and injected stays
    // empty.
    EXPECT_THROW(gorvik::CreateInstrumentCore("LAX|NEXUS_CORE=ClockManager", injected), rtl::Exception);
    EXPECT_FALSE(injected);
}

// The JTAG index is -1 when absent or not a number. The address is read as hex with or without 0x,
// answered in decimal, and never announced.
TEST_F(CoreModel, NumbersAndAddressesAreReadFromTheText) {
    struct TCase {
        std::string Text;
        int32_t JTagIndex;
        std::string Address;
    };
    // Worked cases. "1000" and "0x1000" give 4096, and "12G4" is no hex number so it gives 0. With
    // LibraryReference PPC405_Core, "100" (256) answers 64, a quarter, while "ppc405" keeps 256.
    const TCase cases[] = {
        {"NEXUS_JTAG_INDEX=3", 3, "0"},
        {"NEXUS_JTAG_INDEX=three", -1, "0"},
        {"ProgramDownloadAddress=0x1000", -1, "4096"},
        {"ProgramDownloadAddress=1000", -1, "4096"},
        // Eight hex digits are an address above 2 GiB, not -1.
        {"ProgramDownloadAddress=FFFFFFFF", -1, "4294967295"},
        {"ProgramDownloadAddress=80000000", -1, "2147483648"},
        {"ProgramDownloadAddress=12G4", -1, "0"},
        {"LibraryReference=PPC405_Core|ProgramDownloadAddress=100", -1, "64"},
        {"LibraryReference=ppc405|ProgramDownloadAddress=100", -1, "256"},
    };
    for (const TCase& c : cases) {
        auto core = Core(c.Text);
        int32_t index = 0;
        // The return value is ignored. The index starts at 0, so a -1 can only come from the core.
        core->GetJTagIndex(index);
        EXPECT_EQ(index, c.JTagIndex) << c.Text;
        EXPECT_EQ(Text([&](std::u16string& t) { return core->GetParameterValue(u"programdownloadaddress", t); }),
                  c.Address)
            << c.Text;
        // has starts at -1, so a call that writes nothing would not pass as false.
        rtl::BOOL32 has = -1;
        EXPECT_EQ(core->HasParameter(u"ProgramDownloadAddress", has), rtl::S_OK);
        EXPECT_FALSE(rtl::FromBool32(has));
    }
}

// With PPC405, the address FFFFFFFF is saved as 3FFFFFFF, a quarter in hex. NEXUS_CORE and
// SubProjectPath are left out of the saved text, and the empty ProjectPath and DocumentName are
// written as a space. The children are renumbered from 0 in sorted order.
TEST_F(CoreModel, SavingWritesTheFieldsInTheirOrder) {
    auto core = Core("NEXUS_CORE=Processor_Hard|NEXUS_JTAG_INDEX=2|ComponentDesignator=U3|ComponentUniqueID=ABCD|"
                     "AspComponentDesignator=A3|BaseComponentDesignator=U3B|LibraryReference=PPC405|"
                     "Description=Hard core|ProgramDownloadAddress=FFFFFFFF|ChildCore1=U2|ChildCore0=U1|"
                     "ChildCore7=u1|ChildCore9=|SubProjectPath=/nowhere/Soft.PrjEmb");
    EXPECT_EQ(Saved(core.get()),
              "NEXUS_JTAG_INDEX=2|ProjectPath= |ComponentDesignator=U3|ComponentUniqueID=ABCD|"
              "AspComponentDesignator=A3|BaseComponentDesignator=U3B|LibraryReference=PPC405|"
              "Description=Hard core|DocumentName= |ProgramDownloadAddress=3FFFFFFF|ChildCore0=U1|ChildCore1=U2");
    int32_t count = 0;
    // ChildCore1, 0, 7 and 9 give U2, U1, u1 and an empty value. u1 repeats U1 in another case and
    // the empty one is dropped, which leaves U1 and U2.
    core->GetChildCoreCount(count);
    EXPECT_EQ(count, 2) << "sorted, the duplicate in other letter case and the empty value dropped";
    std::u16string name;
    // Index 2 is past the two children, so the call fails and empties the name.
    EXPECT_NE(core->GetChildCoreName(2, name), rtl::S_OK);
    EXPECT_EQ(name, u"");

    char buffer[512];
    // A 512-character buffer receives the same text as the string form.
    ASSERT_EQ(core->SaveToParametersBuffer(buffer, sizeof buffer), rtl::S_OK);
    EXPECT_EQ(std::string(buffer), Saved(core.get()));
    // A buffer too small for the text gets nothing and the caller is told.
    char small[16] = "untouched";
    EXPECT_NE(core->SaveToParametersBuffer(small, sizeof small), rtl::S_OK);
    EXPECT_EQ(std::string(small), "");
    EXPECT_THAT(LastError(), HasSubstr("does not fit a buffer of 16 characters"));
}

TEST_F(CoreModel, ASavedTextLoadsIntoTheSameCore) {
    OpenBoard();
    // The saved text names no kind, so the core of this round trip has none either.
    auto core = Core(BoardCore("ComponentDesignator=U9|Description=Probe|ChildCore0=U1|NEXUS_JTAG_INDEX=4|"
                               "ProgramDownloadAddress=ABCD1234"));
    // The saved text is loaded into a fresh core; both compare as Same and save identically.
    auto again = Core(Saved(core.get()));
    EXPECT_TRUE(Same(core.get(), again.get()));
    EXPECT_EQ(Saved(again.get()), Saved(core.get()));

    // The document is found in the project by its file name; the saved text holds its full path.
    auto placed = Core(BoardCore("DocumentName=top.schdoc"));
    // "top.schdoc" matches the project's Top.SchDoc without regard to case.
    EXPECT_EQ(Text([&](std::u16string& t) { return placed->GetDocumentPath(t); }), Designs + "/Board/Top.SchDoc");
    EXPECT_THAT(Saved(placed.get()), HasSubstr("|DocumentName=" + Designs + "/Board/Top.SchDoc|"));
}

TEST_F(CoreModel, AValueHoldingTheSeparatorIsNotWritten) {
    // A document whose folder holds "|" would add parameters to the saved text.
    const std::string odd = Temp / "odd|folder";
    WriteWholeFile(odd + "/Top.SchDoc", "sheet");
    // The project lists one document, in a folder whose name holds "|".
    WriteWholeFile(Designs + "/Odd/Odd.PrjFpg", "[Documents]\r\nDocument1=" + odd + "/Top.SchDoc\r\n");
    Host->Workspace().OpenProject(Designs + "/Odd/Odd.PrjFpg");
    auto core = Core("ProjectPath=" + Designs + "/Odd/Odd.PrjFpg|DocumentName=Top.SchDoc");
    // The path resolves with the separator in it; only saving refuses it.
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetDocumentPath(t); }), odd + "/Top.SchDoc");
    std::u16string text = u"stale";
    // Saving fails and empties the text that held "stale", and the error names the parameter.
    EXPECT_NE(core->SaveToParameters(text), rtl::S_OK);
    EXPECT_EQ(text, u"");
    EXPECT_THAT(LastError(), HasSubstr("\"DocumentName\""));
}

TEST_F(CoreModel, ALaterLoadKeepsAbsentFieldsAndRebuildsTheChildren) {
    auto core = Core("Description=First|ChildCore0=U1|ComponentDesignator=U5|NEXUS_CORE=Instrument");
    ASSERT_EQ(core->LoadFromParameterText(u"ComponentDesignator=U6|ChildCore0=U2"), rtl::S_OK);
    // Description keeps First because the second text lacks it. ComponentDesignator takes U6, and
    // the child list is replaced, so U1 is gone and U2 is the only child.
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetDescription(t); }), "First");
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetComponentDesignator(t); }), "U6");
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetChildCoreName(0, t); }), "U2");
    int32_t count = 0;
    core->GetChildCoreCount(count);
    EXPECT_EQ(count, 1);
    uint8_t kind = 9;
    core->GetKind(kind);
    EXPECT_EQ(kind, 0) << "a text with parameters but without NEXUS_CORE names no kind";
    // An empty text then leaves the kind at 0.
    ASSERT_EQ(core->LoadFromParameters(""), rtl::S_OK);
    core->GetKind(kind);
    EXPECT_EQ(kind, 0);
}

// Each way of loading nothing leaves the kind at 6, as set by the creating text.
TEST_F(CoreModel, AnEmptyParameterTextKeepsTheKind) {
    struct TCase {
        const char* Name;
        // The load call for each case, taking the core and returning the load's result.
        std::function<rtl::HRESULT(INexusCore*)> Load;
    };
    const TCase cases[] = {
        {"empty 8-bit text", [](INexusCore* core) { return core->LoadFromParameters(""); }},
        {"nil 8-bit text", [](INexusCore* core) { return core->LoadFromParameters(nullptr); }},
        {"empty wide text", [](INexusCore* core) { return core->LoadFromParameterText(u""); }},
    };
    for (const TCase& c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.Name);
        auto core = Core("NEXUS_CORE=Instrument|LibraryReference=PROBE_X");
        ASSERT_TRUE(core);
        ASSERT_EQ(c.Load(core.get()), rtl::S_OK);
        uint8_t kind = 0;
        core->GetKind(kind);
        EXPECT_EQ(kind, 6);
    }
}

// Same compares the JTAG index, designator, child names, NEXUS_CORE value, library reference, Asp
// designator and sub project path. It ignores the base designator, description, unique ID and
// download address.
TEST_F(CoreModel, IdentityComparesTheDesignFieldsOnly) {
    const std::string base = "NEXUS_JTAG_INDEX=1|ComponentDesignator=U1|BaseComponentDesignator=U1|Description=One|"
                             "ChildCore0=M1";
    const std::string own = base + "|NEXUS_CORE=Processor_Hard|ChildCore1=M2";
    struct TCase {
        std::string Other;
        bool Same;
    };
    // "m2" against "M2" and "u1" against "U1" differ, so these names compare with case. An extra
    // child also makes a difference.
    const TCase cases[] = {
        {own, true},
        {own + "|BaseComponentDesignator=U1X|Description=Other|ComponentUniqueID=Q|ProgramDownloadAddress=10", true},
        {base + "|NEXUS_CORE=Processor_Hard|ChildCore1=m2", false},
        {own + "|ChildCore2=M3", false},
        {own + "|NEXUS_JTAG_INDEX=2", false},
        {own + "|ComponentDesignator=u1", false},
        {base + "|NEXUS_CORE=Processor_OCDS|ChildCore1=M2", false},
        {own + "|LibraryReference=X", false},
        {own + "|AspComponentDesignator=A", false},
        {own + "|SubProjectPath=/elsewhere/Soft.PrjEmb", false},
    };
    // The own core is built once and compared against a fresh core for each case.
    auto ownCore = Core(own);
    for (const TCase& c : cases)
        EXPECT_EQ(Same(ownCore.get(), Core(c.Other).get()), c.Same) << c.Other;
    EXPECT_FALSE(Same(ownCore.get(), nullptr));
}

// The relative SubProjectPath resolves against the board project's folder. Loading opened the
// board project, but finding the sub project or the embedded project never opens one.
TEST_F(CoreModel, ProjectsAreOpenedOnlyWhereTheCoreMayOpenThem) {
    auto core = Core(BoardCore("SubProjectPath=../Soft/Soft.PrjEmb"));
    EXPECT_EQ(core.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), Designs + "/Soft/Soft.PrjEmb")
        << "resolved against the board project, which loading opened";
    EXPECT_TRUE(Host->Workspace().FindProject(BoardPath()));
    EXPECT_FALSE(core.As<gorvik::INexusCore_Internal>()->FindSubProject()) << "finding never opens";
    EXPECT_FALSE(core.As<gorvik::INexusCore_Internal>()->FindEmbeddedProject());
    // The embedded project path is known before that project is open.
    EXPECT_EQ(Text([&](std::u16string& t) { return core->GetEmbeddedProjectPath(t); }), SoftPath());

    rtl::ComPtr<gorvik::IProject> embedded;
    // Getting the embedded project opens it, so FindEmbeddedProject now finds it.
    ASSERT_EQ(core->GetEmbeddedProject(embedded.put()), rtl::S_OK);
    ASSERT_TRUE(embedded);
    EXPECT_TRUE(core.As<gorvik::INexusCore_Internal>()->FindEmbeddedProject());

    // A relative path that resolves nowhere becomes empty; a project path that is no embedded
    // project gives no embedded project path.
    auto lost = Core(BoardCore("SubProjectPath=../Gone/Gone.PrjEmb"));
    // lost's path resolves nowhere, so its sub project path is empty.
    EXPECT_EQ(lost.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), "");
    auto fpga = Core(BoardCore("SubProjectPath=" + BoardPath()));
    // The board project is not an embedded project, so there is no embedded project path.
    EXPECT_EQ(Text([&](std::u16string& t) { return fpga->GetEmbeddedProjectPath(t); }), "");
    // The ProjectPath names a file that does not exist, so GetProject succeeds and returns no
    // project.
    auto missing = Core("ProjectPath=" + Designs + "/None.PrjFpg");
    rtl::ComPtr<gorvik::IProject> none;
    EXPECT_EQ(missing->GetProject(none.put()), rtl::S_OK);
    EXPECT_FALSE(none);
}

// Names resolve first among the embedded project's outputs, then in the board project's Out
// folder, then in the board folder. A name found nowhere and an absolute path come back unchanged.
TEST_F(CoreModel, FileNamesResolveInTheSubProjectThenInTheProject) {
    OpenBoard();
    OpenSoft();
    WriteWholeFile(Designs + "/Soft/Out/app.hex", ":00000001FF\n");
    WriteWholeFile(Designs + "/Board/Out/board.hex", ":00000001FF\n");
    WriteWholeFile(Designs + "/Board/local.hex", ":00000001FF\n");
    auto core = Core(BoardCore("SubProjectPath=" + SoftPath()));
    auto resolve = [&](const std::string& name) {
        return Text([&](std::u16string& t) { return core->ResolveFilePath(Wide(name), t); });
    };
    EXPECT_EQ(resolve("app.hex"), Designs + "/Soft/Out/app.hex");
    EXPECT_EQ(resolve("board.hex"), Designs + "/Board/Out/board.hex");
    EXPECT_EQ(resolve("local.hex"), Designs + "/Board/local.hex");
    EXPECT_EQ(resolve("nowhere.hex"), "nowhere.hex");
    EXPECT_EQ(resolve("/abs/nowhere.hex"), "/abs/nowhere.hex");
}

TEST_F(CoreModel, ProgramStateFollowsTheFileUntilReset) {
    OpenBoard();
    auto plain = Core(BoardCore("NEXUS_CORE=Instrument"));
    // A core without a program file stays NotComputed however often it is asked.
    EXPECT_EQ(State(plain.get()), gorvik::cpsNotComputed) << "no program file";
    EXPECT_EQ(State(plain.get()), gorvik::cpsNotComputed);

    const std::string program = Designs + "/Board/Out/rom.hex";
    auto memory = Core(BoardCore("Memory_Type=ROM_SinglePortBlock|Memory_ContentFile=" + program));
    // The file is missing at first, and the state is cached, so writing the file changes nothing
    // until ResetState.
    EXPECT_EQ(State(memory.get()), gorvik::cpsFileMissing);
    WriteWholeFile(program, ":00000001FF\n");
    EXPECT_EQ(State(memory.get()), gorvik::cpsFileMissing) << "kept until reset";
    ASSERT_EQ(memory->ResetState(), rtl::S_OK);
    EXPECT_EQ(State(memory.get()), gorvik::cpsUpToDate);
}

TEST_F(CoreModel, WatchedSourcesOfTheOpenEmbeddedProjectMakeTheProgramOutOfDate) {
    OpenBoard();
    const std::string program = Designs + "/Board/Out/rom.hex";
    WriteWholeFile(program, ":00000001FF\n");
    WriteWholeFile(Designs + "/Soft/main.c", "int main;");
    WriteWholeFile(Designs + "/Soft/notes.txt", "later");
    // Dates are day numbers: the program is at 45000, main.c at 44000 and notes.txt at 46000.
    SetDate(program, 45000.0);
    SetDate(Designs + "/Soft/main.c", 44000.0);
    SetDate(Designs + "/Soft/notes.txt", 46000.0);
    const std::string text = BoardCore("Memory_Type=ROM_SinglePortBlock|Memory_ContentFile=" + program +
                                       "|SubProjectPath=" + SoftPath());
    auto memory = Core(text);
    EXPECT_EQ(State(memory.get()), gorvik::cpsUpToDate) << "the embedded project is not open; a text file is no source";
    OpenSoft();
    memory->ResetState();
    EXPECT_EQ(State(memory.get()), gorvik::cpsUpToDate) << "notes.txt is not watched";
    // main.c at 45000.5 is half a day newer than the program.
    SetDate(Designs + "/Soft/main.c", 45000.5);
    memory->ResetState();
    EXPECT_EQ(State(memory.get()), gorvik::cpsOutOfDate);
}

TEST_F(CoreModel, ChildCoresAreFoundThroughTheWorkspace) {
    OpenBoard();
    auto program = Core("NEXUS_CORE=Memory_Program|ComponentDesignator=M1");
    auto data = Core("NEXUS_CORE=Memory_Data|ComponentDesignator=M2");
    auto program2 = Core("NEXUS_CORE=Memory_Program|ComponentDesignator=M4");
    // The workspace fake maps designators to cores; M3 has none.
    Workspace->ProjectCores = {{"M1", program}, {"M2", data}, {"M4", program2}};
    // The children are listed out of order and sorted as M1 M2 M3 M4.
    auto cpu = Core(BoardCore("NEXUS_CORE=Processor_Hard|ChildCore0=M4|ChildCore1=M2|ChildCore2=M3|ChildCore3=M1"));

    rtl::ComPtr<INexusCore> child;
    // Index 1 is M2, and the workspace is asked for that one only, together with the board
    // project.
    ASSERT_EQ(cpu->GetChildCore(1, child.put()), rtl::S_OK);
    EXPECT_EQ(child.get(), data.get()) << "sorted names: M1 M2 M3 M4";
    EXPECT_THAT(Workspace->Calls, ElementsAre("FindProjectCore M2 " + BoardPath()));
    // Index 4 is past the four children, so the call fails and clears child.
    EXPECT_NE(cpu->GetChildCore(4, child.put()), rtl::S_OK);
    EXPECT_FALSE(child);

    int32_t count = 0;
    // Only children that are program memories count, which here are M1 and M4.
    ASSERT_EQ(cpu->GetProgramMemoryCount(count), rtl::S_OK);
    EXPECT_EQ(count, 2) << "M3 has no core, M2 holds data";
    // Index 1 among the program memories is M4.
    ASSERT_EQ(cpu->GetProgramMemory(1, child.put()), rtl::S_OK);
    EXPECT_EQ(child.get(), program2.get());
    // Index 2 is past them, yet the call succeeds and returns no core.
    ASSERT_EQ(cpu->GetProgramMemory(2, child.put()), rtl::S_OK);
    EXPECT_FALSE(child);

    rtl::ComPtr<gorvik::INexusWorkspace> workspace;
    // The core hands out the workspace the test installed.
    ASSERT_EQ(cpu->GetWorkspace(workspace.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(workspace.get(), Workspace.get()));
}

TEST_F(CoreModel, CrossProbingShowsTheSheetAndNotifiesTheSchematicServer) {
    OpenBoard();
    std::vector<host::THostProcessCall> seen;
    // Records each call to the process so the test can inspect its parameters and buffer size.
    Host->RegisterProcess("SCH:CrossProbeNotify", [&](const host::THostProcessCall& call) {
        seen.push_back(call);
        return rtl::S_OK;
    });
    auto core = Core(BoardCore("DocumentName=Cpu.SchDoc|BaseComponentDesignator=U7"));
    // Cross-probing opens the sheet and sends the base designator as Id, with Kind=Part and a
    // buffer size of 255.
    ASSERT_EQ(core->CrossProbe(), rtl::S_OK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Parameters, "Id=U7|Kind=Part");
    EXPECT_EQ(seen[0].BufferSize, 255);
    EXPECT_TRUE(Host->Documents().FindByPath(Designs + "/Board/Cpu.SchDoc")) << "the sheet was opened";

    // Without a ProjectPath the document cannot be found, so CrossProbe still succeeds but
    // notifies nobody.
    auto nowhere = Core("BaseComponentDesignator=U8|DocumentName=Cpu.SchDoc");
    ASSERT_EQ(nowhere->CrossProbe(), rtl::S_OK);
    EXPECT_EQ(seen.size(), 1u) << "without a document nothing happens";
}

} // namespace
} // namespace devicestest
