// The host with nobody at the screen: notifications recorded with their kind and code, message
// boxes and file dialogs printed and answered as scripted, and screenshots of the screen, a panel
// or the current document view.
#include "HostTestSupport.h"

#include "contracts/RTL/Rt_NexusWorkspace_Notification.h"
#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/Unattended.h"
#include "host/Windows.h"
#include "os/CommonDialogs.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "os/gdi/GdiPng.h"

#include <sstream>

namespace hosttest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A notification of the devices plug-in's workspace.
class TNexusNotification : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusNotification> {
public:
    // Carries a code that GetCode returns. The host describes it as "Nexus" followed by that code.
    explicit TNexusNotification(int32_t code) : FCode(code) {}
    rtl::HRESULT GetCode(int32_t& code) override {
        code = FCode;
        return rtl::S_OK;
    }

private:
    int32_t FCode;
};

// A notification of no kind the host knows.
class TPlainNotification : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotification> {};

using Unattended = HostTest;

// Each case pairs a notification with the description the host logs for it. A notification of a
// kind the host does not know is described only as "Notification".
TEST_F(Unattended, ABroadcastNotificationIsRecordedWithItsKindAndCode) {
    struct TCase {
        ComPtr<rtl::IInterface> Notification;
        const char* Described;
    };
    const TCase cases[] = {
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<TNexusNotification>(5)), "Nexus 5"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<TNexusNotification>(10)), "Nexus 10"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<host::THostSystemNotification>(6)), "HostSystem 6"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<host::THostPreferencesNotification>(15)), "System 15"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<host::THostDocumentNotification>(11, nullptr)),
         "Document 11"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<host::THostMessageNotification>(1)), "HostMessage 1"},
        {ComPtr<rtl::IInterface>(rtl::MakeCounted<TPlainNotification>()), "Notification"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Described);
        // The log is cleared per case, so each call list holds exactly the one entry for that
        // notification.
        Host().Log().Clear();
        // One SendNotification is logged twice with the same description: once as the client's
        // call and once as the host's delivery.
        ASSERT_EQ(Client()->SendNotification(c.Notification.get()), rtl::S_OK);
        EXPECT_THAT(Calls("Client", "SendNotification"),
                    ElementsAre(std::string("Client.SendNotification(") + c.Described + ")"));
        EXPECT_THAT(Calls("Host", "Deliver"), ElementsAre(std::string("Host.Deliver(") + c.Described + ")"));
    }
}

TEST_F(Unattended, MessageBoxesArePrintedAndAnsweredInOrderThenByTheirDefault) {
    std::ostringstream out;
    // The scripted answers are used in order, and IDRETRY goes to the first box. Once they run
    // out, each box takes its default button. MB_DEFBUTTON3 on YES/NO/CANCEL gives IDCANCEL, and a
    // plain MB_OK gives IDOK. Every box is printed with its caption, its text and the answer in
    // brackets.
    host::AnswerMessageBoxes({os::IDRETRY}, out);
    EXPECT_EQ(os::MessageBox(nullptr, "Try again?", "Flow", os::MB_RETRYCANCEL), os::IDRETRY);
    EXPECT_EQ(os::MessageBox(nullptr, "Keep it?", "Flow", os::MB_YESNOCANCEL | os::MB_DEFBUTTON3), os::IDCANCEL);
    EXPECT_EQ(os::MessageBox(nullptr, "Done.", "Flow", os::MB_OK), os::IDOK);
    EXPECT_EQ(out.str(), "Message box \"Flow\": Try again? [retry]\n"
                         "Message box \"Flow\": Keep it? [cancel]\n"
                         "Message box \"Flow\": Done. [ok]\n");
}

// A modal window of its own, shown while a loop waits for it to go, as a toolkit's modal form is
// shown while the host's window stays hidden. It goes on WM_CLOSE unless it refuses to.
struct TModalProbe {
    // The flags are shared by Procedure, Run and the tests. Refuses makes WM_CLOSE do nothing,
    // Gone is set on WM_DESTROY, and Style picks whether the window has a caption bar.
    static inline bool Refuses = false;
    static inline bool Gone = false;
    static inline os::DWORD Style = os::WS_POPUPWINDOW;
    static os::LRESULT Procedure(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
        // WM_CLOSE returns 0 without reaching DefWindowProc. So the window goes only when it
        // destroys itself here, which lets a case refuse to close.
        if (message == os::WM_CLOSE) {
            if (!Refuses)
                os::DestroyWindow(window);
            return 0;
        }
        if (message == os::WM_DESTROY)
            Gone = true;
        return os::DefWindowProc(window, message, wParam, lParam);
    }
    // Runs the loop; false when it ended with WM_QUIT instead of the window's going.
    static bool Run(const char* caption) {
        // Gone is reset so a second run does not end at once because of the first run's window.
        Gone = false;
        os::WNDCLASS windowClass;
        windowClass.lpfnWndProc = &Procedure;
        windowClass.lpszClassName = "TModalProbe";
        // The class is registered on every run. The result is not checked, so a repeat
        // registration does not stop the run.
        os::RegisterClass(&windowClass);
        // A visible 200 x 100 pop-up at the origin. The pictures of forms are checked against this
        // size.
        const os::HWND window = os::CreateWindowEx(0, "TModalProbe", caption, Style | os::WS_VISIBLE, 0, 0, 200, 100,
                                                   nullptr, nullptr, nullptr, nullptr);
        os::SetActiveWindow(window);
        os::MSG msg;
        bool quit = false;
        while (!Gone) {
            // GetMessage gives 0 for WM_QUIT and -1 on error. Either one ends the loop and marks
            // the run as quit.
            if (os::GetMessage(&msg, nullptr, 0, 0) <= 0) {
                quit = true;
                break;
            }
            os::DispatchMessage(&msg);
        }
        // A window still alive after a quit is destroyed here, so the next run starts without it.
        if (!Gone)
            os::DestroyWindow(window);
        return !quit;
    }
};

TEST_F(Unattended, AModalWindowNobodyAnswersIsPrintedAndClosed) {
    std::ostringstream out;
    {
        // The closer is scoped to this block, so everything it prints is in out before the
        // comparison below.
        const host::TModalWindowCloser closer(Host().Windows().MainWindow(), out);
        TModalProbe::Refuses = false;
        EXPECT_TRUE(TModalProbe::Run("Results Summary"));
        TModalProbe::Refuses = true;
        // The refusing form is printed as closed once and then as still open. Its loop ends by
        // WM_QUIT, which makes Run return false instead of waiting forever.
        EXPECT_FALSE(TModalProbe::Run("Stubborn")) << "the loop ends instead of hanging";
    }
    EXPECT_EQ(out.str(), "Form \"Results Summary\" [closed]\n"
                         "Form \"Stubborn\" [closed]\n"
                         "Form \"Stubborn\" [still open]\n");
}

TEST_F(Unattended, EachFormIsPicturedWhenItAppearsNamedAfterItsCaption) {
    const std::string folder = Path("forms");
    std::ostringstream out;
    struct TCase {
        const char* Caption;
        os::DWORD Style;
        const char* Picture; // nullptr: none is written
    };
    // The caption becomes the file name. The same caption shown a second time gets "-2", so the
    // first picture is not overwritten.
    const TCase cases[] = {
        {"Results Summary", os::WS_POPUPWINDOW | os::WS_CAPTION, "Results-Summary.png"},
        {"Update: Firmware/1.2 (TR2)", os::WS_POPUPWINDOW | os::WS_CAPTION, "Update-Firmware-1.2-TR2.png"},
        // Shown again: pictured again under a name of its own.
        {"Results Summary", os::WS_POPUPWINDOW | os::WS_CAPTION, "Results-Summary-2.png"},
        // A pop-up without a caption bar is no form (a hint, a drop-down list).
        {"Hint", os::WS_POPUPWINDOW, nullptr},
    };
    {
        // Both helpers watch the main window. The picture is taken before the closer closes the
        // form, as the order check at the end confirms.
        const host::TFormPictures pictures(Host().Windows().MainWindow(), folder, out);
        const host::TModalWindowCloser closer(Host().Windows().MainWindow(), out);
        TModalProbe::Refuses = false;
        for (const TCase& c : cases) {
            TModalProbe::Style = c.Style;
            // Every run ends because its form goes, since no case refuses.
            EXPECT_TRUE(TModalProbe::Run(c.Caption)) << c.Caption;
        }
        TModalProbe::Style = os::WS_POPUPWINDOW;
        // The message streamed after the assertion is built only when the expectation fails, so
        // front() is never called on an empty list.
        EXPECT_TRUE(pictures.Errors().empty()) << pictures.Errors().front();
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        if (!c.Picture)
            continue;
        const std::string file = folder + "/" + c.Picture;
        std::string error;
        const auto picture = os::gdi::ReadPng(file, &error);
        ASSERT_NE(picture, nullptr) << error;
        // Each picture is the probe window's 200 x 100.
        EXPECT_EQ(picture->Width(), 200);
        EXPECT_EQ(picture->Height(), 100);
        EXPECT_THAT(out.str(), HasSubstr("Picture \"" + std::string(c.Caption) + "\": " + file + "\n"));
    }
    // Three pictures for four forms, because the caption-less hint writes none.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    // Each picture is taken before the closer closes its form.
    EXPECT_LT(out.str().find("Picture \"Results Summary\""), out.str().find("Form \"Results Summary\" [closed]"));
}

TEST_F(Unattended, AFormsPictureThatCannotBeWrittenIsKeptAsAnError) {
    // A file stands where the pictures folder would be, so the picture cannot be written.
    WriteFile(Path("taken"), "a file where the folder would be");
    std::ostringstream out;
    const host::TFormPictures pictures(Host().Windows().MainWindow(), Path("taken"), out);
    const host::TModalWindowCloser closer(Host().Windows().MainWindow(), out);
    TModalProbe::Refuses = false;
    TModalProbe::Style = os::WS_POPUPWINDOW | os::WS_CAPTION;
    EXPECT_TRUE(TModalProbe::Run("Results Summary"));
    TModalProbe::Style = os::WS_POPUPWINDOW;
    // The failure is kept as exactly one error naming the file and the caption, and the form is
    // still closed.
    ASSERT_EQ(pictures.Errors().size(), 1u);
    EXPECT_THAT(pictures.Errors()[0], HasSubstr("Results-Summary.png\" of the form \"Results Summary\" cannot be written"));
    EXPECT_THAT(out.str(), HasSubstr("Form \"Results Summary\" [closed]")) << "the form is closed all the same";
}

TEST(PictureFileName, TheCaptionMadeSafeForAFileName) {
    struct TCase {
        const char* Caption;
        const char* Name;
    };
    // Letters, digits, '.' and '_' are kept. Other characters become '-', and a run of them
    // becomes a single '-': ": " gives one dash, and the two UTF-8 bytes of "ä" give one. A '-' in
    // the caption is kept, so " - " gives "---". Leading and trailing dots, separators and spaces
    // are dropped, so "../../etc/passwd" gives "etc-passwd" and cannot leave the folder. When
    // nothing is left, the name is "form.png".
    const TCase cases[] = {
        {"Results Summary", "Results-Summary.png"},
        {"  Firmware Update Wizard - TR2  ", "Firmware-Update-Wizard---TR2.png"},
        {"../../etc/passwd", "etc-passwd.png"},
        {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i.png"},
        {"Gerät \xC3\xBC", "Ger-t.png"},
        {".hidden", "hidden.png"},
        {"", "form.png"},
        {"***", "form.png"},
        {"v1.2_final", "v1.2_final.png"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(host::PictureFileName(c.Caption), c.Name) << c.Caption;
}

// One open dialog as the toolkit asks it; the chosen path, or nothing when it was not accepted.
struct TDialogResult {
    // Accepted is true only when the dialog call returned non-FALSE. Error is
    // CommDlgExtendedError's value read right after the call, and it is 0 for a plain cancel.
    bool Accepted = false;
    std::string File;
    os::DWORD Error = 0;
};

TDialogResult AskFile(bool save, os::DWORD flags = 0) {
    // A zeroed 512-byte buffer receives the chosen path, and nMaxFile gives its full size. The
    // filter is a list of pairs ended by a double NUL.
    char file[512] = {};
    os::OPENFILENAME dialog;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrTitle = save ? "Save Program" : "Open Program";
    dialog.lpstrFilter = "Programs\0*.hex\0\0";
    dialog.Flags = flags;
    TDialogResult result;
    // The save flag picks the save dialog over the open dialog. The title tells the two apart in
    // the printed output.
    result.Accepted = (save ? os::GetSaveFileName(&dialog) : os::GetOpenFileName(&dialog)) != os::FALSE;
    result.Error = os::CommDlgExtendedError();
    if (result.Accepted)
        result.File = file;
    return result;
}

TEST_F(Unattended, OpenDialogsTakeTheScriptedFilesInOrderAndAreCancelledAfterwards) {
    const std::string existing = Path("programs/boot.hex");
    WriteFile(existing, "program");
    std::ostringstream out;
    // The answers are taken by open dialogs in order: the existing file, a relative name, a cancel
    // ({true, ""}, as the third open call shows), then a missing file.
    host::AnswerFileDialogs({{false, existing},
                             {false, "relative.hex"},
                             {true, ""},
                             {false, Path("programs/missing.hex")}},
                            out);
    // A relative answer comes back expanded to a full path from the current directory.
    const std::string relative = rtl::ExpandFileName("relative.hex");

    TDialogResult first = AskFile(false, os::OFN_FILEMUSTEXIST);
    EXPECT_TRUE(first.Accepted);
    EXPECT_EQ(first.File, existing);
    // A save dialog is never scripted: it is cancelled and takes no answer of the open dialogs.
    EXPECT_FALSE(AskFile(true).Accepted);
    TDialogResult second = AskFile(false);
    EXPECT_TRUE(second.Accepted);
    EXPECT_EQ(second.File, relative);
    TDialogResult cancelled = AskFile(false);
    EXPECT_FALSE(cancelled.Accepted);
    EXPECT_EQ(cancelled.Error, 0u);
    // With OFN_FILEMUSTEXIST, the missing file is refused with FNERR_INVALIDFILENAME. Its path is
    // still printed, because the answer was given.
    TDialogResult missing = AskFile(false, os::OFN_FILEMUSTEXIST);
    EXPECT_FALSE(missing.Accepted);
    EXPECT_EQ(missing.Error, os::FNERR_INVALIDFILENAME);
    EXPECT_FALSE(AskFile(false).Accepted) << "the answers are used up";

    // Every dialog is printed with its kind and title, followed by either the path it got or
    // [cancel].
    EXPECT_EQ(out.str(), "Open dialog \"Open Program\": " + existing + "\n"
                         "Save dialog \"Save Program\": [cancel]\n"
                         "Open dialog \"Open Program\": " + relative + "\n"
                         "Open dialog \"Open Program\": [cancel]\n"
                         "Open dialog \"Open Program\": " + Path("programs/missing.hex") + "\n"
                         "Open dialog \"Open Program\": [cancel]\n");
}

// ---- Screenshots -----------------------------------------------------------------------------------

class Screenshots : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Registers a document kind FAKEDOC for ".fk" files. The recording module, added as server
        // "Fake", serves those documents and records their calls in FTrace.
        Host().Documents().RegisterKind({"FAKEDOC", "Fake", {".fk"}, false});
        FModule = new TRecordingModule(FTrace);
        Host().AddServerModule("Fake", FModule.get());
    }
    void TearDown() override {
        // The module is released before the host is torn down.
        FModule.reset();
        HostTest::TearDown();
    }

    void ShowPanel(const char16_t* name, int width, int height) {
        // The panel is added, sized and made visible, in that order. Its size is the size of its
        // screenshot.
        ComPtr<gorvik::IServerView> view(rtl::MakeCounted<TRecordingView>(name, FTrace));
        ASSERT_EQ(Client()->AddPanelView(view.get()), rtl::S_OK);
        ASSERT_EQ(Host().GUI().SetPanelSize(name, width, height), rtl::S_OK);
        ASSERT_EQ(Host().GUI().SetPanelVisible(name, rtl::kTrue32), rtl::S_OK);
    }
    // Opens the document with one view and brings it to the front.
    void ShowDocument(const std::string& fileName, const std::u16string& viewName) {
        // The document, with its one view, goes into the module's Documents before the client
        // opens it by kind and file name. ShowDocument then brings it to the front.
        ComPtr<TRecordingDocument> made(rtl::MakeCounted<TRecordingDocument>(fileName, FTrace));
        made->Views.emplace_back(new TRecordingView(viewName, FTrace));
        FModule->Documents.push_back(made);
        ComPtr<gorvik::IServerDocument> document;
        ASSERT_EQ(Client()->OpenDocument(u"FAKEDOC", rtl::Utf8ToUtf16(fileName), document.put()), rtl::S_OK);
        ASSERT_EQ(Client()->ShowDocument(document.get()), rtl::S_OK);
    }
    // The size of the picture written; 0 x 0 when none was.
    static std::pair<int, int> PictureSize(const std::string& file) {
        std::string error;
        const auto picture = os::gdi::ReadPng(file, &error);
        // ReadPng's error is ignored here. A missing or unreadable picture shows up as 0 x 0 in
        // the comparison.
        return picture ? std::pair{picture->Width(), picture->Height()} : std::pair{0, 0};
    }

    // Shared by the module, its documents and its views, so all their calls end up in one trace.
    TTrace FTrace = MakeTrace();
    ComPtr<TRecordingModule> FModule;
};

TEST_F(Screenshots, TheScreenAPanelOrTheCurrentViewIsWrittenAndTheMainWindowHiddenAgain) {
    ShowPanel(u"InstrumentPanel", 300, 200);
    ShowDocument(Path("A.fk"), u"ViewA");
    ShowDocument(Path("B.fk"), u"ViewB");
    const os::RECT screen = os::screen::VirtualScreen();
    struct TCase {
        const char* Name;
        int Width;
        int Height;
    };
    // An empty name gives the whole virtual screen. A panel is found whatever its name's case. The
    // current view (B's, shown last) is found by its view name or by its document's file name, and
    // comes out 800 x 600.
    const TCase cases[] = {
        {"", screen.right - screen.left, screen.bottom - screen.top},
        {"instrumentpanel", 300, 200},
        {"ViewB", 800, 600},
        {"B.fk", 800, 600},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Path("shot" + std::to_string(index++) + ".png");
        std::string error;
        ASSERT_TRUE(host::WriteScreenshot(Host(), file, c.Name, error)) << error;
        EXPECT_EQ(PictureSize(file), (std::pair{c.Width, c.Height}));
        // Each screenshot shows the main window only for the shot and hides it again afterwards.
        EXPECT_FALSE(os::IsWindowVisible(Host().Windows().MainWindow()));
    }
    std::string error;
    // The document also by its full path.
    ASSERT_TRUE(host::WriteScreenshot(Host(), Path("fullpath.png"), Path("B.fk"), error)) << error;
    EXPECT_EQ(PictureSize(Path("fullpath.png")), (std::pair{800, 600}));

    // The panel is brought in front of the document frame that covers it.
    const host::THostPanel* panel = Host().GUI().FindPanel("InstrumentPanel");
    ASSERT_TRUE(panel && panel->Frame);
    // back() is B's frame. Bringing it to the top makes it the main window's first child, so the
    // panel is covered before the shot.
    const os::HWND documentFrame = Host().Documents().OpenDocuments().back().Frame->Window();
    ASSERT_TRUE(os::BringWindowToTop(documentFrame));
    ASSERT_EQ(os::GetWindow(Host().Windows().MainWindow(), os::GW_CHILD), documentFrame);
    ASSERT_TRUE(host::WriteScreenshot(Host(), Path("panel.png"), "InstrumentPanel", error)) << error;
    // Shooting the panel raises its frame above the document frame.
    EXPECT_EQ(os::GetWindow(Host().Windows().MainWindow(), os::GW_CHILD), panel->Frame->Window());
}

TEST_F(Screenshots, NothingIsWrittenForANameNotShownOrAFileThatCannotBeWritten) {
    ShowPanel(u"InstrumentPanel", 300, 200);
    ShowDocument(Path("A.fk"), u"ViewA");
    ShowDocument(Path("B.fk"), u"ViewB");
    // The panel is hidden, so it no longer counts as shown.
    ASSERT_EQ(Host().GUI().SetPanelVisible(u"InstrumentPanel", rtl::kFalse32), rtl::S_OK);
    struct TCase {
        const char* Name;
        std::string File;
        const char* Error;
    };
    // The error for an unknown name lists what is shown, which here is only B's view. ViewA is not
    // current, and a hidden panel is not shown. A path in a missing folder cannot be written.
    const TCase cases[] = {
        {"Nowhere", Path("none.png"), "no panel or view \"Nowhere\" is shown; shown: \"ViewB\""},
        {"ViewA", Path("back.png"), "no panel or view \"ViewA\" is shown"},
        {"InstrumentPanel", Path("hidden.png"), "no panel or view \"InstrumentPanel\" is shown"},
        {"", Path("no/such/folder/screen.png"), "cannot be written"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        EXPECT_FALSE(host::WriteScreenshot(Host(), c.File, c.Name, error));
        EXPECT_THAT(error, HasSubstr(c.Error));
        // No file is left behind on failure, and the main window is hidden again.
        EXPECT_FALSE(fs::exists(c.File));
        EXPECT_FALSE(os::IsWindowVisible(Host().Windows().MainWindow()));
    }
}

} // namespace
} // namespace hosttest
