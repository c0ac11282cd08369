/*
 * Tests for opening PDF help. The viewer command is read from the registry with its placeholders
 * removed, and the viewer version is judged from registered class keys or else from the program
 * itself. OpenPdfAtPage starts the program either plainly or at a page, followed by a DDE jump.
 * The PdfHelp fixture replaces program starts, the DDE service and message boxes with recorders,
 * and creates a reader program and a document under Temp. Each test registers the reader command
 * and class keys it needs before calling.
 */
#include "RTL/RT_OsServices.h"
#include "RTL/RT_WorkspaceAccess.h"

#include "common/FrameworkTestSupport.h"
#include "os/MessageBox.h"
#include "rtl/Registry.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using TArguments = std::vector<std::string>;

class PdfHelp : public FrameworkTest {
protected:
    // Every started program is recorded and reports StartSucceeds, and DDE executes sent to the
    // reader's service and topic are recorded. Message boxes get no scripted answers until
    // AnswerWarning sets one.
    PdfHelp() {
        SetProgramStarter([this](const TArguments& arguments) {
            Started.push_back(arguments);
            return StartSucceeds;
        });
        RegisterDdeService("ACROVIEW", "Control", [this](const TDdeExecute& execute) { Executed.push_back(execute); });
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({}));
        Reader = Temp / "Reader Folder/reader";
        // Both files must exist, because a missing program or document makes the open fail.
        frameworktest::WriteWholeFile(Reader, "#!");
        Document = Temp / "Docs/Guide.pdf";
        frameworktest::WriteWholeFile(Document, "%PDF");
    }

    void RegisterReader(const std::string& command) {
        // Writes the default value of the reader's open command key, the first place the command
        // is looked for.
        frameworktest::SetRegistryText(os::HKEY_CLASSES_ROOT, "acrobat\\Shell\\Open\\Command", "", command);
    }
    void RegisterClass(const std::string& name) {
        frameworktest::CreateRegistryKey(os::HKEY_CLASSES_ROOT, name);
    }
    void AnswerWarning(bool dontShowAgain) {
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK, dontShowAgain}}));
    }
    std::vector<os::TMessageBoxRequest> Warnings() const { return os::GetMessageBoxLog(); }

    std::string Reader;
    std::string Document;
    bool StartSucceeds = true;
    std::vector<TArguments> Started;
    std::vector<TDdeExecute> Executed;
};

// Each expected string shows what survives: every %1, quoted or not, and every /u are removed,
// while the spaces around them stay. With nothing registered, or with a class that has no command,
// the result is empty.
TEST_F(PdfHelp, TheReaderCommandLosesItsPlaceholders) {
    struct Case {
        const char* name;
        std::string acrobatCommand; // empty: not registered
        std::string pdfClass;       // empty: ".PDF" not registered
        std::string classCommand;
        std::string expected;
    };
    const Case cases[] = {
        {"own key", "\"/opt/reader\" /s /u \"%1\"", "", "", "\"/opt/reader\" /s  "},
        {"bare placeholder", "/opt/reader %1 /u/u", "", "", "/opt/reader  "},
        {"through the file class", "", "Reader.Document", "\"/opt/viewer\" \"%1\"", "\"/opt/viewer\" "},
        {"class without command", "", "Reader.Document", "", ""},
        {"nothing registered", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the whole classes root keeps keys from the previous case out of this one.
        os::RegDeleteTree(os::HKEY_CLASSES_ROOT, nullptr);
        if (!c.acrobatCommand.empty())
            RegisterReader(c.acrobatCommand);
        if (!c.pdfClass.empty())
            frameworktest::SetRegistryText(os::HKEY_CLASSES_ROOT, ".PDF", "", c.pdfClass);
        if (!c.classCommand.empty())
            frameworktest::SetRegistryText(os::HKEY_CLASSES_ROOT, c.pdfClass + "\\Shell\\Open\\Command", "",
                                           c.classCommand);
        EXPECT_EQ(GetPdfViewerCommand(), c.expected);
    }
}

// With no class keys, a program without a version resource counts as 4, and a missing program
// throws EOSError. Keys then accumulate over the loop, so each expectation holds with all earlier
// keys still registered.
TEST_F(PdfHelp, TheReaderVersionComesFromItsClassesElseFromItsProgram) {
    const std::string command = "\"" + Reader + "\" /s";
    EXPECT_EQ(GetPdfViewerVersion(command), 4) << "a program without version";
    EXPECT_THROW(GetPdfViewerVersion("\"" + Temp / "gone" + "\" /s"), rtl::EOSError);
    const struct {
        const char* key;
        int32_t version;
    } cases[] = {{"PDF.PdfCtrl.10", 10}, {"PDF.PdfCtrl.5", 5}, {"PDF.PdfCtrl.1", 4}, {"AcroPDF.PDF.1", 7}};
    for (const auto& c : cases) {
        RegisterClass(c.key);
        EXPECT_EQ(GetPdfViewerVersion(command), c.version) << c.key;
    }
}

// Answering the warning without its check box leaves it enabled; answering with the box ticked
// stores false in the registry value read back below, and after that the warning is not shown at
// all.
TEST_F(PdfHelp, TheWarningCanBeSwitchedOff) {
    EXPECT_TRUE(IsAcrobatWarningEnabled());
    AnswerWarning(false);
    ShowAcrobatWarning();
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0].Caption, "Warning");
    EXPECT_EQ(Warnings()[0].Text, std::string(kAcrobatWarningText) + "\n\n" + kAcrobatWarningHint);
    EXPECT_EQ(Warnings()[0].CheckBoxText, "&Don't show this again");
    EXPECT_TRUE(IsAcrobatWarningEnabled());

    AnswerWarning(true);
    ShowAcrobatWarning();
    EXPECT_FALSE(IsAcrobatWarningEnabled());
    rtl::TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\Veltrane2004\\Quellmark\\Forms"));
    EXPECT_FALSE(registry.ReadBool("EnableAcrobatVersionPopup"));

    // The log is cleared first, so an empty log proves the third call showed nothing.
    os::ClearMessageBoxLog();
    ShowAcrobatWarning();
    EXPECT_TRUE(Warnings().empty()) << "switched off, nothing is shown";
}

// Version 5 gets the plain command with the document as its last argument. Page 1 needs no
// warning, page 12 shows one, and no DDE jump is ever sent.
TEST_F(PdfHelp, AnOldReaderOpensTheFileAndWarnsForPagesOtherThanTheFirst) {
    RegisterReader("\"" + Reader + "\" /s \"%1\"");
    RegisterClass("PDF.PdfCtrl.5");
    EXPECT_TRUE(OpenPdfAtPage(Document, 1));
    EXPECT_TRUE(Warnings().empty());
    AnswerWarning(false);
    EXPECT_TRUE(OpenPdfAtPage(Document, 12));
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Started, (std::vector<TArguments>{{Reader, "/s", Document}, {Reader, "/s", Document}}));
    EXPECT_TRUE(Executed.empty());
}

// The newer version gets /a with the page, then a DocGoTo whose page is zero-based: page 12 is
// sent as 11, asynchronously, in the ANSI code page.
TEST_F(PdfHelp, ANewReaderOpensAtThePageAndIsToldWhereToGo) {
    RegisterReader("\"" + Reader + "\" \"%1\"");
    RegisterClass("AcroPDF.PDF.1");
    EXPECT_TRUE(OpenPdfAtPage(Document, 12));
    EXPECT_EQ(Started, (std::vector<TArguments>{{Reader, "/a", "pagemode=bookmarks&page=12", Document}}));
    ASSERT_EQ(Executed.size(), 1u);
    EXPECT_EQ(Executed[0].Command, "[DocGoTo(NULL, 11)]");
    EXPECT_EQ(Executed[0].CodePage, CP_WINANSI);
    EXPECT_TRUE(Executed[0].Asynchronous);
    EXPECT_TRUE(Warnings().empty());
}

// A document missing at its given path is retried under InstallFolder/Help by its file name; while
// no file is there, the call fails and nothing starts.
TEST_F(PdfHelp, AMissingFileIsLookedForInTheHelpFolder) {
    RegisterReader("\"" + Reader + "\"");
    RegisterClass("AcroPDF.PDF.1");
    EXPECT_FALSE(OpenPdfAtPage(Temp / "elsewhere/Manual.pdf", 1));
    frameworktest::WriteWholeFile(InstallFolder + "Help/Manual.pdf", "%PDF");
    EXPECT_TRUE(OpenPdfAtPage(Temp / "elsewhere/Manual.pdf", 1));
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].back(), InstallFolder + "Help/Manual.pdf");
}

// Every case fails before any program starts, including a command whose unquoted program path is
// followed by arguments.
TEST_F(PdfHelp, WithoutAReaderNothingOpens) {
    const struct {
        const char* name;
        std::string command;
    } cases[] = {
        {"none registered", ""},
        {"its program is missing", "\"" + Temp / "gone/reader" + "\" \"%1\""},
        {"an unquoted program with arguments cannot be examined", Reader + " /s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        os::RegDeleteTree(os::HKEY_CLASSES_ROOT, nullptr);
        if (!c.command.empty())
            RegisterReader(c.command);
        EXPECT_FALSE(OpenPdfAtPage(Document, 3));
    }
    EXPECT_TRUE(Started.empty());
}

// The failed start ends the call before the page jump.
TEST_F(PdfHelp, AStartThatFailsOpensNothing) {
    RegisterReader("\"" + Reader + "\"");
    RegisterClass("AcroPDF.PDF.1");
    StartSucceeds = false;
    EXPECT_FALSE(OpenPdfAtPage(Document, 2));
    EXPECT_TRUE(Executed.empty()) << "nobody to tell where to go";
}

// The names differ in case from the fixture's registration; after unregistering the lower-case
// pair nothing arrives, and a service under another topic receives nothing either.
TEST_F(PdfHelp, ConversationsGoOnlyToARegisteredService) {
    UnregisterDdeService("acroview", "control");
    DdeExecute("[DocGoTo(NULL, 0)]");
    EXPECT_TRUE(Executed.empty());
    RegisterDdeService("acroview", "other", [this](const TDdeExecute& execute) { Executed.push_back(execute); });
    DdeExecute("[DocGoTo(NULL, 0)]");
    EXPECT_TRUE(Executed.empty()) << "another topic";
}

} // namespace
} // namespace gorvik
