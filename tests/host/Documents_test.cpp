// The host's documents: kinds by extension, opening through the kind's server, the current view
// placed in the host's frame, the host's own documents, and closing.
#include "HostTestSupport.h"

#include "host/Documents.h"
#include "host/Projects.h"
#include "host/Workspace.h"

namespace hosttest {
namespace {

using ::testing::ElementsAre;

// Each test here gets a host that knows a FAKEDOC kind for .fk and .fake files, served by the
// module registered as "Fake". That module is a recording module, so every create, load, destroy
// and notification it sees lands in FTrace.
class Documents : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The kind is registered before its server module is added. "Fake" in the kind's record is
        // the same name AddServerModule uses below, which is how opening a FAKEDOC reaches
        // FModule.
        Host().Documents().RegisterKind({"FAKEDOC", "Fake", {".fk", ".fake"}, false});
        FModule = new TRecordingModule(FTrace);
        Host().AddServerModule("Fake", FModule.get());
    }
    void TearDown() override {
        // The fixture drops its own reference to the module first; the base class then destroys
        // the host, which still holds the pointer it was given.
        FModule.reset();
        HostTest::TearDown();
    }

    // A document the module makes for the file, with one view.
    ComPtr<TRecordingDocument> Prepare(const std::string& fileName, const std::u16string& viewName) {
        // The module hands this document out only when the host asks for exactly this file name
        // (see TRecordingModule::CreateDocument). Any other name makes the server return nothing.
        ComPtr<TRecordingDocument> document(rtl::MakeCounted<TRecordingDocument>(fileName, FTrace));
        // An empty view name leaves the document without views, which is enough for tests that
        // never show it.
        if (!viewName.empty())
            document->Views.emplace_back(new TRecordingView(viewName, FTrace));
        // Kept in the module's list so that a later Open with the same path finds it; the returned
        // pointer lets a test tweak it, e.g. its LoadResult.
        FModule->Documents.push_back(document);
        return document;
    }

    ComPtr<gorvik::IServerDocument> Open(const std::u16string& kind, const std::string& fileName) {
        ComPtr<gorvik::IServerDocument> document;
        // OpenDocument must answer S_OK even when nothing opens; a failure only shows as a null
        // document. That is how DocumentsThatCannotBeOpenedGiveNothing can test Open's result with
        // EXPECT_FALSE.
        EXPECT_EQ(Client()->OpenDocument(kind, rtl::Utf8ToUtf16(fileName), document.put()), rtl::S_OK);
        return document;
    }

    // One trace is shared by the module, its launcher and every document and view Prepare makes,
    // so the test sees their calls interleaved in the order the host made them.
    TTrace FTrace = MakeTrace();
    ComPtr<TRecordingModule> FModule;
};

TEST_F(Documents, KindsComeFromTheFileExtensionIgnoringCase) {
    // The description lists ".oth" with a dot and " odx" without one and after a space. The .odx
    // and .oth cases below show both forms map to OTHERDOC.
    WriteFile(Path("install/Plugins/Other.server"), "[DocumentKinds]\r\nOTHERDOC=.oth; odx\r\n");
    Host().Documents().ReadServerDescription(Path("install/Plugins/Other.server"), "Other");
    struct Case {
        const char16_t* file;
        const char16_t* kind;
    };
    // Extensions match in any letter case (PrjFpg and prjfpg, .C, .FK) and under a backslash path.
    // A file with no extension, or an extension no kind claims, yields an empty kind rather than
    // an error.
    const Case cases[] = {
        {u"/designs/Board.PrjFpg", u"FPGAPROJECT"},
        {u"/designs/board.prjfpg", u"FPGAPROJECT"},
        {u"/designs/Cpu.PrjEmb", u"EMBEDDEDPROJECT"},
        {u"/designs/Top.SchDoc", u"SCH"},
        {u"/designs/Top.vhd", u"VHDL"},
        {u"C:\\designs\\main.C", u"C"},
        {u"/designs/Notes.FK", u"FAKEDOC"},
        {u"/designs/Notes.odx", u"OTHERDOC"},
        {u"/designs/Notes.oth", u"OTHERDOC"},
        {u"/designs/Makefile", u""},
        {u"/designs/Archive.zip", u""},
    };
    for (const Case& c : cases) {
        // Starts non-empty so the empty-kind cases prove the call overwrites it instead of leaving
        // it alone.
        std::u16string kind = u"stale";
        ASSERT_EQ(Client()->GetDocumentKindOfFile(c.file, kind), rtl::S_OK);
        EXPECT_EQ(kind, c.kind) << rtl::Utf16ToUtf8(c.file);
    }
}

// A kind's image is named after the kind; asked for a document by its file name, the host names
// the image of the file's kind.
TEST_F(Documents, AKindsImageIsNamedAfterTheKindAlsoWhenAskedForAFile) {
    // The asked value is either a kind name, matched ignoring case ("fpgaproject"), or a file path
    // whose extension picks the kind. An unknown kind and a file of no kind both give an empty
    // image name.
    const struct {
        const char16_t* asked;
        const char16_t* image;
    } cases[] = {
        {u"fpgaproject", u"FPGAPROJECT"},
        {u"/designs/Soft/Soft.PrjEmb", u"EMBEDDEDPROJECT"},
        {u"/designs/Bench.prjfpg", u"FPGAPROJECT"},
        {u"/designs/Makefile", u""},
        {u"NOSUCHKIND", u""},
    };
    for (const auto& c : cases) {
        std::u16string image = u"stale";
        ASSERT_EQ(Client()->GetDocumentKindImageName(c.asked, 1, image), rtl::S_OK);
        EXPECT_EQ(image, c.image) << rtl::Utf16ToUtf8(c.asked);
    }
}

// The first open goes create, load, then one notification. The repeat with the upper-cased path
// returns the same object and leaves the trace empty, so paths compare ignoring case and the
// server is not asked again.
TEST_F(Documents, ADocumentOpensThroughItsKindsServerOnceAndIsFoundByPath) {
    Prepare(Path("Notes.fk"), u"");
    ComPtr<gorvik::IServerDocument> document = Open(u"FAKEDOC", Path("Notes.fk"));
    ASSERT_TRUE(document);
    EXPECT_THAT(*FTrace, ElementsAre("CreateDocument FAKEDOC Notes.fk", "LoadDocument Notes.fk",
                                     "Notification Document 1"));

    FTrace->clear();
    const std::string otherCase = rtl::UpperCase(Path("Notes.fk"));
    EXPECT_EQ(Open(u"FAKEDOC", otherCase), document);
    ComPtr<gorvik::IServerDocument> found;
    ASSERT_EQ(Client()->GetDocumentByPath(rtl::Utf8ToUtf16(otherCase), found.put()), rtl::S_OK);
    EXPECT_EQ(found, document);
    // Same file name in another folder finds nothing: the lookup is by whole path, not by name
    // alone.
    ASSERT_EQ(Client()->GetDocumentByPath(u"/elsewhere/Notes.fk", found.put()), rtl::S_OK);
    EXPECT_FALSE(found);
    EXPECT_TRUE(FTrace->empty());
}

TEST_F(Documents, ShowingADocumentMakesItsFirstViewTheCurrentOnePlacedInAFrame) {
    Prepare(Path("A.fk"), u"ViewA");
    Prepare(Path("B.fk"), u"ViewB");
    // An empty kind makes the host pick the kind from the file's extension, here FAKEDOC.
    ComPtr<gorvik::IServerDocument> a = Open(u"", Path("A.fk"));
    ComPtr<gorvik::IServerDocument> b = Open(u"FAKEDOC", Path("B.fk"));
    ComPtr<gorvik::IServerView> current;
    ASSERT_EQ(Client()->GetCurrentView(current.put()), rtl::S_OK);
    // Opening alone places nothing, so there is no current view until a document is shown.
    EXPECT_FALSE(current);

    FTrace->clear();
    ASSERT_EQ(Client()->ShowDocument(a.get()), rtl::S_OK);
    ASSERT_EQ(Client()->GetCurrentView(current.put()), rtl::S_OK);
    std::u16string name;
    ASSERT_TRUE(current);
    current->GetViewName(name);
    EXPECT_EQ(name, u"ViewA");
    ASSERT_EQ(Client()->ShowDocument(b.get()), rtl::S_OK);
    ASSERT_EQ(Client()->ShowDocument(a.get()), rtl::S_OK);
    // Showing B first hides A (ViewA.HideForm) before placing B. Showing A again hides B, then
    // only ShowInParent and SetBounds follow with no second SetHolder, because A stays in its
    // frame. Each view is given the host frame's 800 by 600 bounds.
    EXPECT_THAT(*FTrace,
                ElementsAre("ViewA.SetHolder(frame)", "ViewA.ShowInParent", "ViewA.SetBounds(0, 0, 800, 600)",
                            "ViewA.HideForm", "ViewB.SetHolder(frame)", "ViewB.ShowInParent",
                            "ViewB.SetBounds(0, 0, 800, 600)", "ViewB.HideForm", "ViewA.ShowInParent",
                            "ViewA.SetBounds(0, 0, 800, 600)"));

    // The host closes the documents when it goes: announced, views taken down, destroyed.
    FTrace->clear();
    // The test's own references go first, so Shutdown is left to close the documents. The trace
    // shows B closed before A, the reverse of opening. Each document is announced first, then its
    // view is hidden, released and detached, and then the server destroys it.
    a.reset();
    b.reset();
    Host().Shutdown();
    EXPECT_THAT(*FTrace, ElementsAre("Notification HostSystem 7", "Notification Document 8", "ViewB.HideForm",
                                     "ViewB.ReleaseWindow", "ViewB.SetHolder(nil)", "DestroyDocument B.fk",
                                     "Notification Document 8", "ViewA.HideForm", "ViewA.ReleaseWindow",
                                     "ViewA.SetHolder(nil)", "DestroyDocument A.fk"));
}

TEST_F(Documents, DocumentsThatCannotBeOpenedGiveNothing) {
    // A server that makes no document, a document that does not load, an unknown kind.
    ComPtr<TRecordingDocument> broken = Prepare(Path("Broken.fk"), u"");
    // The default LoadResult of -1 loads; 0 makes loading fail, so the host destroys the document
    // it was given.
    broken->LoadResult = 0;
    // Nobody.fk was never prepared, so CreateDocument returns nothing and no load follows. The
    // unknown kind and the kindless .xyz file never reach the module, as the trace shows.
    EXPECT_FALSE(Open(u"FAKEDOC", Path("Nobody.fk")));
    EXPECT_FALSE(Open(u"FAKEDOC", Path("Broken.fk")));
    EXPECT_FALSE(Open(u"NOSUCHKIND", Path("Notes.xyz")));
    EXPECT_FALSE(Open(u"", Path("Notes.xyz")));
    EXPECT_THAT(*FTrace, ElementsAre("CreateDocument FAKEDOC Nobody.fk", "CreateDocument FAKEDOC Broken.fk",
                                     "LoadDocument Broken.fk", "DestroyDocument Broken.fk"));
    EXPECT_TRUE(Host().Documents().OpenDocuments().empty());
    // None of the failed opens left a document, so showing the one the server made but the host
    // dropped answers E_UNEXPECTED.
    EXPECT_EQ(Client()->ShowDocument(broken.get()), rtl::E_UNEXPECTED);
}

TEST_F(Documents, TheHostOpensKindsOfServersThatDoNotRunAsItsOwnDocuments) {
    // The text is twelve bytes long, which GetFileSize reports below as 12.0.
    WriteFile(Path("Report.txt"), "twelve bytes");
    WriteFile(Path("Top.SchDoc"), "sheet");
    // TEXT and SCH have no server module here, so the host opens these itself. The empty kind for
    // the sheet is resolved from .SchDoc.
    ComPtr<gorvik::IServerDocument> report = Open(u"TEXT", Path("Report.txt"));
    ComPtr<gorvik::IServerDocument> sheet = Open(u"", Path("Top.SchDoc"));
    ASSERT_TRUE(report);
    ASSERT_TRUE(sheet);
    std::u16string kind;
    ASSERT_EQ(sheet->GetKind(kind), rtl::S_OK);
    EXPECT_EQ(kind, u"SCH");
    double size = 0;
    ASSERT_EQ(report->GetFileSize(size), rtl::S_OK);
    EXPECT_EQ(size, 12.0);
    rtl::BOOL32 ofKind = rtl::kFalse32;
    // A .LOG file in another folder still counts as this document's kind, so the check goes by
    // extension, ignoring case.
    ASSERT_EQ(report->IsFileOfKind(u"/other/Log.LOG", ofKind), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(ofKind));
    // Documents outside every project are listed by the free-documents project.
    EXPECT_TRUE(Host().Workspace().FreeDocuments().HasDocument(Path("Report.txt")));
    // The recording module still hears one notification per opened document, although neither
    // document came from it.
    EXPECT_THAT(*FTrace, ElementsAre("Notification Document 1", "Notification Document 1"));
    // Only the SCH sheet is logged as having no server; opening the TEXT file logs nothing of that
    // kind.
    EXPECT_THAT(Calls("Host", "NoServer"), ElementsAre("Host.NoServer(\"SCH\")"));
}

TEST_F(Documents, OpeningAProjectFileOpensTheProjectInTheWorkspace) {
    // A project file listing one member document; opening it as a document also adds the project
    // to the workspace.
    WriteFile(Path("designs/Board.PrjFpg"), "[Documents]\r\nDocument1=Top.vhd\r\n");
    ComPtr<gorvik::IServerDocument> document = Open(u"FPGAPROJECT", Path("designs/Board.PrjFpg"));
    ASSERT_TRUE(document);
    ComPtr<gorvik::IWorkspace> workspace(&Host().Workspace());
    ComPtr<gorvik::IProject> project;
    ASSERT_EQ(workspace->GetProjectByPath(rtl::Utf8ToUtf16(Path("designs/Board.PrjFpg")), project.put()),
              rtl::S_OK);
    ASSERT_TRUE(project);
    // A document that belongs to an opened project is not listed among the free documents, unlike
    // Report.txt above.
    EXPECT_FALSE(Host().Workspace().FreeDocuments().HasDocument(Path("designs/Board.PrjFpg")));
}

} // namespace
} // namespace hosttest
