// Re-pointing a component to another sub-project on its schematic sheets, through the host's
// schematic editor: from a design core, and from a PCB project's FPGA component over its sub-parts.
#include "NexusCore_TestSupport.h"

#include "devices/Manage_PCBProjectLinks.h"
#include "devices/Manage_ProjectLinks.h"
#include "host/Schematics.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace devicestest {
namespace {

using ::testing::ElementsAre;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sheet with a wire and two components, the second placed for the board's processor.
std::string SheetText(const std::string& firstId, const std::string& secondId) {
    return "Record=Wire|Location=10,10\r\n"
           "Record=Component|UniqueId=" + firstId + "|Designator=U2\r\n"
           "Record=Component|UniqueId=" + secondId + "|Designator=U1|SubProjectPath=../Soft/Soft.PrjEmb\r\n";
}

class SubProjectPath : public NexusCoreTest {
protected:
    // Sch is bound in the member initialiser, which runs only after the NexusCoreTest base has
    // created Host. The fixture keeps a reference to the server that Host returns.
    SubProjectPath() : Sch(Host->StartSchematicServer()) {
        OpenBoard();
        SheetPath = Designs + "/Board/Top.SchDoc";
        WriteWholeFile(SheetPath, SheetText("ZZZZ", "ABCD"));
        // The sheet is open in the host before the schematic server is asked for it.
        Document = Host->Documents().Open("SCH", SheetPath);
    }
    // The core starts out pointing at Soft. Setting the same path again is then a no-op, and
    // setting any other path has to reach the sheet.
    rtl::ComPtr<gorvik::INexusCore> ComponentCore(const std::string& id) {
        return Core(BoardCore("DocumentName=Top.SchDoc|ComponentUniqueID=" + id + "|SubProjectPath=" + SoftPath()));
    }
    // Reads the modified flag of the sheet opened in the constructor. The flag comes back through
    // an out-parameter as a BOOL32 and is converted to bool.
    bool Modified() {
        BOOL32 modified = 0;
        rtl::CheckResult(Document->GetModified(modified));
        return rtl::FromBool32(modified);
    }
    // The sub-project the open sheet holds for the component.
    std::string SubProjectOf(const std::string& sheet, const std::string& id) {
        rtl::ComPtr<host::THostSheet> open = Sch.FindDocument(sheet);
        const host::THostSheetObject* component = open ? open->FindComponent(id) : nullptr;
        return component ? component->Value("SubProjectPath") : "<none>";
    }
    // SetModified and SetSubProjectPath entries are dropped from the log. The expected list then
    // holds only the document lookup and the iterator calls, in the order they were made.
    std::vector<std::string> SheetCalls() const {
        std::vector<std::string> calls;
        for (const std::string& call : HostCalls("SCH"))
            if (call.find("SetModified") == std::string::npos && call.find("SetSubProjectPath") == std::string::npos)
                calls.push_back(call);
        return calls;
    }
    std::string Quoted(const std::string& text) const { return "\"" + text + "\""; }

    host::THostSchematicServer& Sch;
    std::string SheetPath;
    ComPtr<gorvik::IServerDocument> Document;
};

// The core is asked for "abcd" while the sheet holds "ABCD". The test still expects ABCD to
// change, so the unique ids must match without regard to case.
TEST_F(SubProjectPath, TheComponentGetsThePathRelativeToTheProject) {
    WriteWholeFile(Designs + "/Soft2/Soft2.PrjEmb", kSoftProject);
    auto core = ComponentCore("abcd");
    ASSERT_TRUE(Sch.FindDocument(SheetPath)) << "the sheet is the schematic editor's document";
    // Clearing the log here means only the calls made by SetSubProjectPath are checked below.
    Host->Log().Clear();
    ASSERT_EQ(core->SetSubProjectPath(u"../Soft2/Soft2.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_EQ(SubProjectOf(SheetPath, "ABCD"), "../Soft2/Soft2.PrjEmb");
    EXPECT_EQ(SubProjectOf(SheetPath, "ZZZZ"), "");
    EXPECT_TRUE(Modified());
    // The expected order is: fetch the document, create an iterator over it, set scope and filter,
    // then destroy the iterator. No per-object calls appear because those are filtered out by
    // SheetCalls.
    EXPECT_THAT(SheetCalls(), ElementsAre("SCH.GetSchematicDocument(" + Quoted(SheetPath) + ")",
                                          "SCH.CreateIterator(" + Quoted(SheetPath) + ")", "SCH.SetScope(0)",
                                          "SCH.SetFilter(16777216)", "SCH.DestroyIterator(" + Quoted(SheetPath) + ")"));
    // No iterator may stay alive on the document after the call returns.
    EXPECT_EQ(Sch.FindDocument(SheetPath)->LiveIteratorCount(), 0u);
    EXPECT_THAT(HostCalls("Project", "Refresh"), ElementsAre("Project.Refresh(\"" + BoardPath() + "\")"));
    // The new path lands on the sheet and the board project is refreshed. The core object itself
    // still reports SoftPath.
    EXPECT_EQ(core.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), SoftPath())
        << "the core follows only after the next compile";

    // Saving the sheet keeps the new path and every other object.
    int32_t saved = 0;
    // Saving writes the sheet text back and clears the modified flag. The file must keep the wire
    // record and ZZZZ unchanged, and only ABCD's SubProjectPath differs.
    ASSERT_EQ(Document->Save(0, saved), rtl::S_OK);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(FileText(SheetPath),
              "Record=Wire|Location=10,10\r\n"
              "Record=Component|UniqueId=ZZZZ|Designator=U2\r\n"
              "Record=Component|UniqueId=ABCD|Designator=U1|SubProjectPath=../Soft2/Soft2.PrjEmb\r\n");
}

TEST_F(SubProjectPath, TheSamePathOrAnUnknownComponentChangesNothing) {
    auto core = ComponentCore("ABCD");
    // SoftPath in upper case counts as the same path. So not even the document lookup is logged.
    ASSERT_EQ(core->SetSubProjectPath(Wide(rtl::UpperCase(SoftPath()))), rtl::S_OK);
    EXPECT_TRUE(HostCalls("SCH").empty()) << "the same path in other letter case";

    WriteWholeFile(Designs + "/Soft2/Soft2.PrjEmb", kSoftProject);
    // An id absent from the sheet still walks the sheet once. The iterator is destroyed, nothing
    // is marked modified and no project refresh happens.
    auto stranger = ComponentCore("NONE");
    ASSERT_EQ(stranger->SetSubProjectPath(Wide(Designs + "/Soft2/Soft2.PrjEmb")), rtl::S_OK);
    EXPECT_EQ(SubProjectOf(SheetPath, "ABCD"), "../Soft/Soft.PrjEmb");
    EXPECT_FALSE(Modified());
    EXPECT_TRUE(HostCalls("Project", "Refresh").empty());
    EXPECT_EQ(HostCalls("SCH", "DestroyIterator").size(), 1u) << "the iterator goes back also when nothing matched";
}

TEST_F(SubProjectPath, ARelativePathFoundNowhereClearsTheComponentsSubProject) {
    auto core = ComponentCore("ABCD");
    // "../Gone/Gone.PrjEmb" names no existing project. The component's sub-project is emptied
    // rather than left as Soft, and the change still marks the sheet and refreshes the board.
    ASSERT_EQ(core->SetSubProjectPath(u"../Gone/Gone.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_EQ(SubProjectOf(SheetPath, "ABCD"), "");
    EXPECT_TRUE(Modified());
    EXPECT_THAT(HostCalls("Project", "Refresh"), ElementsAre("Project.Refresh(\"" + BoardPath() + "\")"));
    EXPECT_EQ(core.As<gorvik::INexusCore_Internal>()->GetSubProjectPath(), SoftPath());

    // A core without a sub-project has nothing to clear.
    Host->Log().Clear();
    // Without a SubProjectPath parameter the core has no current sub-project. Setting one then
    // touches no sheet at all.
    auto bare = Core(BoardCore("DocumentName=Top.SchDoc|ComponentUniqueID=ABCD"));
    ASSERT_EQ(bare->SetSubProjectPath(u"../Gone/Gone.PrjEmb"), rtl::S_OK) << LastError();
    EXPECT_TRUE(HostCalls("SCH").empty());
}

TEST_F(SubProjectPath, CrossProbingReachesTheSchematicEditor) {
    // The core finds its part by designator. CrossProbe passes that designator, U1, together with
    // the kind "Part", to the schematic editor.
    auto core = Core(BoardCore("DocumentName=Top.SchDoc|BaseComponentDesignator=U1"));
    ASSERT_EQ(core->CrossProbe(), rtl::S_OK) << LastError();
    EXPECT_THAT(HostCalls("SCH", "CrossProbeNotify"), ElementsAre("SCH.CrossProbeNotify(\"U1\", \"Part\")"));
}

// ---- A PCB project's FPGA component over its sub-parts ---------------------------------------------

class PCBSubProjectPath : public SubProjectPath {
protected:
    PCBSubProjectPath() {
        Pcb = Designs + "/Pcb/Main.PrjPcb";
        // Only One.SchDoc and Three.SchDoc are project documents. The middle sub-part's sheet,
        // chosen per test, is outside the project list.
        WriteWholeFile(Pcb, "[Project]\r\n[Documents]\r\nDocument1=One.SchDoc\r\nDocument2=Three.SchDoc\r\n");
        Host->Workspace().OpenProject(Pcb);
    }
    std::string Sheet(const std::string& name) const { return Designs + "/Pcb/" + name; }
    // The link's one component: three sub-parts, the middle one on the sheet named.
    ComPtr<gorvik::ISchComponentLink> Component(const std::string& middleSheet) {
        // The structure file beside the PCB project describes one FPGA device with three
        // sub-parts, P1 to P3, each tied to its own sheet path. Its own SubProjectPath is Soft, so
        // Soft is the link's starting value.
        WriteWholeFile(gorvik::StructureFileName(Pcb),
                       "Record=NEXUS_FPGA_DEVICE|BaseComponentDesignator=FPGA1|DocumentPath=" + Sheet("One.SchDoc") +
                           "|SubProjectPath=../Soft/Soft.PrjEmb|SubPartUniqueId1=P1|SubPartDocPath1=" +
                           Sheet("One.SchDoc") + "|SubPartUniqueId2=P2|SubPartDocPath2=" + Sheet(middleSheet) +
                           "|SubPartUniqueId3=P3|SubPartDocPath3=" + Sheet("Three.SchDoc") + "\r\n");
        // ReloadComponents must run after Create and before GetComponent(0), or the structure file
        // just written would not be read. EXPECT rather than ASSERT is used because the helper
        // returns a value; callers assert the result is non-null.
        Link = gorvik::TPCBProjectLink::Create(Pcb);
        Link->ReloadComponents();
        ComPtr<gorvik::ISchComponentLink> component;
        EXPECT_EQ(Link->GetComponent(0, component.put()), rtl::S_OK);
        return component;
    }
    std::string SubProjectPathOf(gorvik::ISchComponentLink* component) {
        std::u16string path;
        EXPECT_EQ(component->GetSubProjectPath(path), rtl::S_OK);
        return Utf8(path);
    }

    std::string Pcb;
    ComPtr<gorvik::TPCBProjectLink> Link;
};

TEST_F(PCBSubProjectPath, EverySubPartSheetIsSearchedUntilOneCannotBeOpened) {
    struct Case {
        const char* Name;
        const char* MiddleSheet;
        const char* MiddleText; // nullptr: the file does not exist
        bool GoesOn;            // the sheets after the middle one are handled and the project refreshed
    };
    // The sub-part sheets are handled in order One, middle, Three. Each case decides whether a
    // problem with the middle sheet lets the walk reach Three.
    for (const Case& c : {
             Case{"a schematic sheet", "Two.SchDoc", "Record=Component|UniqueId=p2\r\n", true},
             Case{"a missing sheet is skipped", "Gone.SchDoc", nullptr, true},
             Case{"a sheet that cannot be read ends it", "Bad.SchDoc", "not a sheet\r\n", false},
             Case{"a document that is no schematic ends it", "Notes.txt", "text\r\n", false},
         }) {
        SCOPED_TRACE(c.Name);
        Host->Documents().CloseAll();
        Host->Log().Clear();
        // P9 sits on the same sheet as P1 but is no sub-part. It must keep its empty sub-project.
        WriteWholeFile(Sheet("One.SchDoc"), "Record=Component|UniqueId=P1\r\nRecord=Component|UniqueId=P9\r\n");
        WriteWholeFile(Sheet("Three.SchDoc"), "Record=Component|UniqueId=P3\r\n");
        if (c.MiddleText)
            WriteWholeFile(Sheet(c.MiddleSheet), c.MiddleText);
        auto component = Component(c.MiddleSheet);
        ASSERT_TRUE(component);

        // BoardPath is absolute: Designs/Board/Board.PrjFpg. Written relative to the PCB project's
        // folder, Designs/Pcb, it becomes "../Board/Board.PrjFpg", the value expected on every
        // reached sheet.
        ASSERT_EQ(component->SetSubProjectPath(Wide(BoardPath())), rtl::S_OK) << LastError();
        EXPECT_EQ(SubProjectOf(Sheet("One.SchDoc"), "P1"), "../Board/Board.PrjFpg");
        EXPECT_EQ(SubProjectOf(Sheet("One.SchDoc"), "P9"), "") << "another component of the sheet";
        if (c.MiddleText && c.GoesOn) {
            EXPECT_EQ(SubProjectOf(Sheet(c.MiddleSheet), "P2"), "../Board/Board.PrjFpg");
        }
        // When the middle sheet ends the walk, Three.SchDoc is never opened. It is therefore
        // absent from the schematic server rather than unchanged.
        EXPECT_EQ(SubProjectOf(Sheet("Three.SchDoc"), "P3"), c.GoesOn ? "../Board/Board.PrjFpg" : "<none>");
        EXPECT_EQ(HostCalls("Project", "Refresh").size(), c.GoesOn ? 1u : 0u);
        // Each opened iterator is destroyed even when the walk stops early.
        EXPECT_EQ(HostCalls("SCH", "CreateIterator").size(), HostCalls("SCH", "DestroyIterator").size());
        EXPECT_EQ(SubProjectPathOf(component.get()), SoftPath()) << "the link follows only after the next compile";
    }
}

TEST_F(PCBSubProjectPath, TheSamePathChangesNothingAndARelativeOneIsTakenFromThePCBProject) {
    WriteWholeFile(Sheet("One.SchDoc"), "Record=Component|UniqueId=P1\r\n");
    WriteWholeFile(Sheet("Three.SchDoc"), "Record=Component|UniqueId=P3\r\n");
    auto component = Component("Gone.SchDoc");
    // Matching case-insensitively against the current Soft path means the call does nothing. There
    // are no sheet calls and no refresh.
    ASSERT_EQ(component->SetSubProjectPath(Wide(rtl::UpperCase(SoftPath()))), rtl::S_OK);
    EXPECT_TRUE(HostCalls("SCH").empty());
    EXPECT_TRUE(HostCalls("Project", "Refresh").empty());

    // A relative path is resolved from the PCB project's folder. It reaches both existing sheets
    // unchanged, and the PCB project, not the board, is refreshed.
    ASSERT_EQ(component->SetSubProjectPath(u"../Board/Board.PrjFpg"), rtl::S_OK) << LastError();
    EXPECT_EQ(SubProjectOf(Sheet("One.SchDoc"), "P1"), "../Board/Board.PrjFpg");
    EXPECT_EQ(SubProjectOf(Sheet("Three.SchDoc"), "P3"), "../Board/Board.PrjFpg");
    EXPECT_THAT(HostCalls("Project", "Refresh"), ElementsAre("Project.Refresh(\"" + Pcb + "\")"));

    // A sheet whose component is not among the sub-parts is searched and left as it was.
    Host->Log().Clear();
    // Neither sheet now holds P1 or P3. The missing Gone.SchDoc is skipped, so exactly two sheets
    // are iterated, none is changed and nothing is refreshed.
    WriteWholeFile(Sheet("One.SchDoc"), "Record=Component|UniqueId=Q1\r\n");
    WriteWholeFile(Sheet("Three.SchDoc"), "Record=Component|UniqueId=Q3\r\n");
    Host->Documents().CloseAll();
    ASSERT_EQ(component->SetSubProjectPath(Wide(BoardPath())), rtl::S_OK) << LastError();
    EXPECT_EQ(HostCalls("SCH", "DestroyIterator").size(), 2u);
    EXPECT_TRUE(HostCalls("SCH", "SetSubProjectPath").empty());
    EXPECT_TRUE(HostCalls("Project", "Refresh").empty());
}

// Without the schematic editor the sheets open as plain files and nothing can change.
class PCBWithoutSchematicEditor : public NexusCoreTest {};

// This fixture never calls StartSchematicServer. The sheet is opened as a document, yet no
// schematic call is logged and the project is not refreshed.
TEST_F(PCBWithoutSchematicEditor, ReSettingStopsAtTheFirstSheet) {
    const std::string pcb = Designs + "/Pcb/Main.PrjPcb";
    WriteWholeFile(pcb, "[Project]\r\n");
    WriteWholeFile(Designs + "/Pcb/One.SchDoc", "Record=Component|UniqueId=P1\r\n");
    Host->Workspace().OpenProject(pcb);
    WriteWholeFile(gorvik::StructureFileName(pcb), "Record=NEXUS_FPGA_DEVICE|SubPartUniqueId1=P1|SubPartDocPath1=" +
                                                       Designs + "/Pcb/One.SchDoc\r\n");
    auto link = gorvik::TPCBProjectLink::Create(pcb);
    link->ReloadComponents();
    ComPtr<gorvik::ISchComponentLink> component;
    ASSERT_EQ(link->GetComponent(0, component.put()), rtl::S_OK);
    ASSERT_EQ(component->SetSubProjectPath(Wide(BoardPath())), rtl::S_OK) << LastError();
    EXPECT_TRUE(Host->Documents().FindByPath(Designs + "/Pcb/One.SchDoc")) << "the sheet was opened";
    EXPECT_TRUE(HostCalls("SCH").empty());
    EXPECT_TRUE(HostCalls("Project", "Refresh").empty());
}

} // namespace
} // namespace devicestest
