// Message boxes and common dialogs centred on the monitor of the active window, and the test-mode
// line of a message box.
#include "ToolkitTestSupport.h"

#include "common/MessageDialogUser.h"

#include "RTL/RT_Dialogs.h"
#include "os/Registry.h"
#include "vcl/Dialogs.h"

#include <fcntl.h>
#include <unistd.h>

namespace gorvik {
namespace {

using toolkittest::ToolkitTest;

// Every test in this fixture starts with two monitors and an empty file-dialog log.
class CentredDialogs : public ToolkitTest {
protected:
    CentredDialogs() {
        UseTwoMonitors();
        // Cleared so a test that expects no file dialog does not see entries from earlier tests.
        os::ClearFileDialogLog();
    }

    // A form on the second monitor, shown and active.
    vcl::TOwned<vcl::TForm> ActiveFormOnSecondMonitor() {
        auto form = vcl::CreateOwned<vcl::TForm>();
        // A left edge of 1500 places the form on the second monitor, since a window on the primary
        // stays left of 1024.
        form->SetBounds(1500, 300, 400, 300);
        form->Show();
        os::TTestInput::PumpUntilIdle();
        // The dialog tests depend on this form being the active window.
        EXPECT_EQ(os::GetActiveWindow(), form->GetWindowHandle());
        return form;
    }

    // The file dialog being shown now: the active window.
    static os::HWND ShownDialog() { return os::GetActiveWindow(); }
};

TEST_F(CentredDialogs, AMessageBoxIsCentredOnTheMonitorOfTheActiveWindow) {
    InitializeFormsUnit();
    auto form = ActiveFormOnSecondMonitor();
    os::RECT shown{};
    vcl::TCustomForm* dialog = nullptr;
    // WhenIdle runs while the modal dialog waits for input: it records the dialog's rectangle and
    // then queues Enter to close it with OK.
    User.WhenIdle([&] {
        dialog = vcl::Screen().GetActiveCustomForm();
        shown = WindowRect(dialog->GetWindowHandle());
        User.QueueKey(os::VK_RETURN);
    });
    EXPECT_EQ(vcl::MessageDlg("Scan done.", vcl::TMsgDlgType::mtInformation, {vcl::mbOK}), vcl::mrOk);
    ASSERT_NE(dialog, nullptr);
    // RanDry being false shows the queued key answered the dialog, rather than the input running
    // out.
    EXPECT_FALSE(User.RanDry());
    // The expected position is computed from the dialog's own size, so the test does not depend on
    // how large the dialog is.
    const os::POINT expected = CentredOn(kSecondMonitor, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x);
    EXPECT_EQ(shown.top, expected.y);
}

TEST_F(CentredDialogs, WithoutTheUnitAMessageBoxStaysOnThePrimaryMonitor) {
    auto form = ActiveFormOnSecondMonitor();
    os::RECT shown{};
    User.WhenIdle([&] {
        shown = WindowRect(vcl::Screen().GetActiveCustomForm()->GetWindowHandle());
        User.QueueKey(os::VK_RETURN);
    });
    vcl::MessageDlg("Scan done.", vcl::TMsgDlgType::mtInformation, {vcl::mbOK});
    // Without InitializeFormsUnit the dialog's right edge stays below 1024, the primary monitor's
    // width.
    EXPECT_LT(shown.right, 1024);
}

// The plain confirmation asks through the toolkit's message dialog, not through a message box.
TEST_F(CentredDialogs, APlainConfirmationIsTheToolkitsMessageDialogAndTrueOnlyForYes) {
    InitializeFormsUnit();
    struct TCase {
        const char* Name;
        int Key;
        bool Confirmed;
    };
    // Enter takes the default button Yes and gives true; Escape takes No and gives false.
    for (const TCase& c : {TCase{"Enter takes Yes", os::VK_RETURN, true}, TCase{"Escape takes No", os::VK_ESCAPE, false}}) {
        SCOPED_TRACE(c.Name);
        os::ClearMessageBoxLog();
        // The helper fills shown with the class name, caption, message and button captions of the
        // next dialog and answers it with c.Key.
        test::TShownDialog shown;
        test::AnswerNextDialog(User, shown, c.Key);
        EXPECT_EQ(ConfirmYesNo("Remove the port?"), c.Confirmed);
        EXPECT_FALSE(User.RanDry());
        EXPECT_EQ(shown.ClassName, "TMessageForm");
        EXPECT_EQ(shown.Caption, "Confirmation");
        EXPECT_EQ(shown.Message, "Remove the port?");
        EXPECT_EQ(shown.Buttons, "Yes No");
        EXPECT_TRUE(os::GetMessageBoxLog().empty()) << "no message box was asked for";
    }
}

TEST_F(CentredDialogs, AConfirmationNobodyAnswersIsNo) {
    InitializeFormsUnit();
    // Nothing is queued, so the input runs dry and the unanswered confirmation gives false.
    EXPECT_FALSE(ConfirmYesNo("Delete?"));
    EXPECT_TRUE(User.RanDry()) << "the dialog waited for an answer";
}

TEST_F(CentredDialogs, OtherFormsKeepTheToolkitsPlacing) {
    InitializeFormsUnit();
    auto active = ActiveFormOnSecondMonitor();
    auto other = vcl::CreateOwned<vcl::TForm>();
    other->SetBounds(40, 50, 200, 100);
    other->Show();
    // The other form keeps exactly the 40 by 50 position it was given, so the unit's centring
    // touches only dialogs.
    EXPECT_EQ(WindowRect(other->GetWindowHandle()).left, 40);
    EXPECT_EQ(WindowRect(other->GetWindowHandle()).top, 50);
}

TEST_F(CentredDialogs, FromVistaOnAnOpenDialogIsCentredOnTheMonitorOfTheActiveForm) {
    // Major version 6 selects the Vista path, where the dialog runs under a redirector window.
    SetSystemVersion(6);
    InitializeFormsUnit();
    auto form = ActiveFormOnSecondMonitor();
    os::RECT shown{};
    os::HWND owner = nullptr;
    os::HWND ownersOwner = nullptr;
    User.WhenIdle([&] {
        os::HWND dialog = ShownDialog();
        shown = WindowRect(dialog);
        // The dialog's owner is the redirector, and the redirector's owner is the active form.
        owner = os::GetWindow(dialog, os::GW_OWNER);
        ownersOwner = os::GetWindow(owner, os::GW_OWNER);
        User.QueueKey(os::VK_ESCAPE);
    });
    auto open = vcl::CreateOwned<vcl::TOpenDialog>();
    EXPECT_FALSE(open->Execute());
    EXPECT_FALSE(User.RanDry());
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(owner, form->GetWindowHandle()) << "the dialog runs under the redirector";
    EXPECT_EQ(ownersOwner, form->GetWindowHandle());
    // Checked after Execute returns: the redirector window has been destroyed.
    EXPECT_FALSE(os::IsWindow(owner)) << "the redirector is gone afterwards";
    const os::POINT expected = CentredOn(kSecondMonitor, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x);
    EXPECT_EQ(shown.top, expected.y);
}

TEST_F(CentredDialogs, BeforeVistaAnOpenDialogIsCentredOnTheActiveMonitorOnceInitialised) {
    // Major version 5 selects the older path: no redirector, and the dialog is placed through the
    // unit's dialog hook.
    SetSystemVersion(5);
    InitializeFormsUnit();
    auto form = ActiveFormOnSecondMonitor();
    os::RECT shown{};
    os::HWND owner = nullptr;
    User.WhenIdle([&] {
        os::HWND dialog = ShownDialog();
        shown = WindowRect(dialog);
        owner = os::GetWindow(dialog, os::GW_OWNER);
        User.QueueKey(os::VK_ESCAPE);
    });
    auto open = vcl::CreateOwned<vcl::TOpenDialog>();
    EXPECT_FALSE(open->Execute());
    EXPECT_EQ(owner, form->GetWindowHandle()) << "no redirector before Vista";
    // The unit records the active form's monitor, and this is the monitor the dialog is centred
    // on.
    EXPECT_EQ(DialogMonitor(), os::MonitorFromWindow(form->GetWindowHandle(), os::MONITOR_DEFAULTTONEAREST));
    const os::POINT expected = CentredOn(kSecondMonitor, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x) << "the monitor's full rectangle, not its work area";
    EXPECT_EQ(shown.top, expected.y);

    // Without the unit the toolkit's own hook centres the dialog on the primary screen.
    FinalizeFormsUnit();
    // The same dialog object is run again after shut-down to show that the placing came from the
    // unit.
    User.WhenIdle([&] {
        shown = WindowRect(ShownDialog());
        User.QueueKey(os::VK_ESCAPE);
    });
    EXPECT_FALSE(open->Execute());
    EXPECT_LT(shown.right, 1024);
}

TEST_F(CentredDialogs, BeforeVistaTheFontDialogIsCentredOnTheActiveMonitorWhenInitialised) {
    SetSystemVersion(5);
    InitializeFormsUnit();
    auto form = ActiveFormOnSecondMonitor();
    auto fontDialog = vcl::CreateOwned<vcl::TFontDialog>();
    // Starting at Tahoma 8 gives a known point for the size list.
    fontDialog->GetFont()->SetName("Tahoma");
    fontDialog->GetFont()->SetSize(8);
    os::RECT shown{};
    User.WhenIdle([&] {
        shown = WindowRect(fontDialog->GetHandle());
        // Up moves the size from 8 to 9 and Enter accepts, so Execute returns true with size 9.
        User.QueueKey(os::VK_UP);
        User.QueueKey(os::VK_RETURN);
    });
    EXPECT_TRUE(fontDialog->Execute());
    EXPECT_EQ(fontDialog->GetFont()->GetSize(), 9);
    const os::POINT expected = CentredOn(kSecondMonitor, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x);
    EXPECT_EQ(shown.top, expected.y);

    FinalizeFormsUnit();
    User.WhenIdle([&] {
        shown = WindowRect(fontDialog->GetHandle());
        User.QueueKey(os::VK_ESCAPE);
    });
    EXPECT_FALSE(fontDialog->Execute());
    // Escape cancels, so the size stays at the 9 chosen in the first run.
    EXPECT_EQ(fontDialog->GetFont()->GetSize(), 9);
    EXPECT_LT(shown.right, 1024) << "the toolkit centres it on the primary screen";
}

TEST_F(CentredDialogs, FromVistaOnWithoutAnActiveFormTheDialogsKeepTheToolkitsCentring) {
    // The active window is no form: no redirector, and the dialog hooks of older systems stay out.
    SetSystemVersion(6);
    InitializeFormsUnit();
    // A bare window on the second monitor is made active; it is no form, so GetActiveCustomForm
    // gives null.
    os::HWND stray = MakeWindow(os::RECT{1500, 300, 1900, 600});
    os::SetActiveWindow(stray);
    ASSERT_EQ(vcl::Screen().GetActiveCustomForm(), nullptr);
    // The expected centre uses the whole screen rectangle, not any monitor.
    const os::RECT screen{0, 0, vcl::Screen().GetWidth(), vcl::Screen().GetHeight()};

    os::RECT shown{};
    User.WhenIdle([&] {
        shown = WindowRect(ShownDialog());
        User.QueueKey(os::VK_ESCAPE);
    });
    auto open = vcl::CreateOwned<vcl::TOpenDialog>();
    EXPECT_FALSE(open->Execute());
    os::POINT expected = CentredOn(screen, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x) << "open dialog";
    EXPECT_EQ(shown.top, expected.y) << "open dialog: the toolkit's hook centres it on the whole screen";

    // Activating the stray window again gives the font dialog the same starting point as the open
    // dialog.
    os::SetActiveWindow(stray);
    auto fontDialog = vcl::CreateOwned<vcl::TFontDialog>();
    User.WhenIdle([&] {
        shown = WindowRect(fontDialog->GetHandle());
        User.QueueKey(os::VK_ESCAPE);
    });
    EXPECT_FALSE(fontDialog->Execute());
    expected = CentredOn(screen, shown.right - shown.left, shown.bottom - shown.top);
    EXPECT_EQ(shown.left, expected.x) << "font dialog";
    EXPECT_EQ(shown.top, expected.y) << "font dialog";
    os::DestroyWindow(stray);
}

TEST_F(CentredDialogs, TheFakeDialogFindsTheToolkitsHookWithoutShowingAnything) {
    auto fake = vcl::CreateOwned<TFakeDialog>();
    // Execute with a null parent returns false; it leaves the toolkit's standard hook in HookProc,
    // and the empty file-dialog log shows no dialog was shown.
    EXPECT_FALSE(fake->Execute(nullptr));
    EXPECT_EQ(fake->HookProc, &vcl::StandardDialogHook);
    EXPECT_TRUE(os::GetFileDialogLog().empty());
}

// ---- Test mode ----------------------------------------------------------------------------------------

using CentredDialogsDeathTest = CentredDialogs;

// The plain confirmation writes no line of its own: the toolkit's interception ends the run.
TEST_F(CentredDialogsDeathTest, InTestModeAMessageBoxPrintsItsLineAndEndsTheRun) {
    // The presence of this key puts the unit into test mode when it starts.
    frameworktest::CreateRegistryKey(os::HKEY_LOCAL_MACHINE, "Software\\Veltrane\\TestMode");
    InitializeFormsUnit();
    // EXPECT_EXIT runs the body in a child process, so the child's stdout goes to a file that the
    // parent reads afterwards.
    const std::string output = Temp / "stdout.txt";
    struct TCase {
        const char* Name;
        void (*Ask)();
    };
    const TCase cases[] = {
        {"message dialog", [] { vcl::MessageDlg("Go on?", vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo); }},
        {"plain confirmation", [] { ConfirmYesNo("Remove the port?"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The child redirects its stdout to the file and then asks; the run must end with exit
        // code 1.
        EXPECT_EXIT(
            {
                const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, STDOUT_FILENO);
                close(fd);
                c.Ask();
            },
            ::testing::ExitedWithCode(1), "");
        // O_TRUNC empties the file at each child's open, so the text read belongs to the current
        // case.
        EXPECT_EQ(frameworktest::ReadWholeFile(output), "Running modal dialog TMessageForm Confirmation\n");
    }
}

} // namespace
} // namespace gorvik
