/*
 * Tests the dialog routines that sit on the message-box layer and the small helpers next to them.
 * The tests cover how dialog type and button set map onto a box type, default captions, and the
 * check box state written back. They also cover the test-mode path that prints a line and exits
 * instead of showing a box, HaltWithExitCode, the paint-only message pump, modifier keys, Ctrl
 * shortcuts and OS version checks. The fixture installs an empty script so that any unexpected box
 * goes unanswered. Death tests run each statement in a child process with standard output sent to
 * a file, which the parent reads afterwards.
 */
#include "RTL/RT_Dialogs.h"

#include "common/FrameworkTestSupport.h"
#include "os/MessageBox.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/TestInput.h"
#include "os/Windowing.h"

#include <fcntl.h>
#include <unistd.h>

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;

class Dialogs : public FrameworkTest {
protected:
    // FAnswers is empty, so until a test calls Answer every box is logged but gets 0.
    Dialogs() { os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers(FAnswers)); }

    // The answers the user gives, in order.
    void Answer(std::deque<os::TMessageBoxAnswer> answers) {
        // Each call installs a new provider, dropping any answers the previous script had not
        // used.
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers(std::move(answers)));
    }
    void SwitchTestModeOn() {
        // Test mode is decided by the mere existence of this key under the machine hive; no value
        // is written.
        frameworktest::CreateRegistryKey(os::HKEY_LOCAL_MACHINE, "Software\\Veltrane\\TestMode");
    }

    // Runs the statement in a child process whose standard output goes to a file; what it wrote.
    std::string OutputFile() const { return Temp / "stdout.txt"; }
    // Runs inside EXPECT_EXIT, so only the child's descriptor 1 points at the file. The original
    // descriptor is closed because STDOUT_FILENO, after dup2, refers to the same open file on its
    // own.
    static void SendStandardOutputTo(const std::string& fileName) {
        const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }

private:
    // Empty script copied into the provider the constructor installs.
    std::deque<os::TMessageBoxAnswer> FAnswers;
};

TEST_F(Dialogs, ADialogIsTheMessageBoxWithItsCaptionIconAndButtons) {
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        os::UINT boxType;
    };
    // Each case pairs a dialog type and button set with the box type expected. mtCustom adds no
    // icon, and mbHelp adds MB_HELP on top of the button group.
    const Case cases[] = {
        {TMsgDlgType::mtWarning, mbOKOnly, os::MB_OK | os::MB_ICONWARNING},
        {TMsgDlgType::mtError, mbOKOnly, os::MB_OK | os::MB_ICONERROR},
        {TMsgDlgType::mtInformation, mbOK | mbCancel, os::MB_OKCANCEL | os::MB_ICONINFORMATION},
        {TMsgDlgType::mtConfirmation, mbYesNo, os::MB_YESNO | os::MB_ICONQUESTION},
        {TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, os::MB_YESNOCANCEL | os::MB_ICONQUESTION},
        {TMsgDlgType::mtCustom, mbAbort | mbRetry | mbIgnore, os::MB_ABORTRETRYIGNORE},
        {TMsgDlgType::mtError, mbRetry | mbCancel | mbHelp, os::MB_RETRYCANCEL | os::MB_HELP | os::MB_ICONERROR},
    };
    for (const Case& c : cases) {
        os::ClearMessageBoxLog();
        // The answer is IDRETRY whatever the buttons are, so every case must map it to mrRetry.
        // This checks the answer mapping apart from the button mapping.
        Answer({{os::IDRETRY, false}});
        EXPECT_EQ(ShowDialogWithCaption("Programming", "Board not found", c.type, c.buttons), mrRetry);
        const auto log = os::GetMessageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].Caption, "Programming");
        EXPECT_EQ(log[0].Text, "Board not found");
        EXPECT_EQ(log[0].Type, c.boxType);
        // The plain form asks for no check box, so the logged check box text is empty.
        EXPECT_EQ(log[0].CheckBoxText, "");
    }
}

TEST_F(Dialogs, WithoutHostABoxHasNoOwnerButStillStandsOnTheMonitorOfTheActiveWindow) {
    const os::RECT workMonitor{1024, 0, 2304, 1024};
    // The primary monitor is 1024x768 and the second lies to its right, from x 1024 to 2304. The
    // window at x 1200 is on the second monitor, so the box must be centred there, not on the
    // primary.
    os::screen::SetMonitors({{os::RECT{0, 0, 1024, 768}, os::RECT{0, 0, 1024, 728}}, {workMonitor, workMonitor}});
    os::WNDCLASS windowClass;
    windowClass.lpfnWndProc = os::DefWindowProc;
    windowClass.lpszClassName = "TBenchWindow";
    ASSERT_NE(os::RegisterClass(&windowClass), 0);
    const os::HWND window = os::CreateWindowEx(0, "TBenchWindow", "Bench", os::WS_POPUP | os::WS_CAPTION | os::WS_VISIBLE,
                                               1200, 100, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(os::GetActiveWindow(), window);
    // The scripted answers are removed, so the box is closed by the simulated Return key queued
    // below.
    os::SetMessageBoxProvider(nullptr);
    os::TTestInput user;
    os::HWND owner = window;
    os::RECT bounds{};
    bool windowEnabled = true;
    // Runs while the box is up and active: it records the box's owner, its bounds and whether the
    // bench window is disabled, then queues Return to dismiss it.
    user.WhenIdle([&] {
        const os::HWND box = os::GetActiveWindow();
        owner = os::GetWindow(box, os::GW_OWNER);
        os::GetWindowRect(box, &bounds);
        windowEnabled = os::IsWindowEnabled(window) != os::FALSE;
        user.QueueKey(os::VK_RETURN);
    });
    ShowInformationMessage("Scan done");
    ASSERT_FALSE(user.RanDry());
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(windowEnabled);
    // The box is centred on the second monitor's work area. For a box 300 wide, left = (1024 +
    // 2304 - 300) / 2 = 1514.
    EXPECT_EQ(bounds.left, (workMonitor.left + workMonitor.right - (bounds.right - bounds.left)) / 2);
    EXPECT_EQ(bounds.top, (workMonitor.top + workMonitor.bottom - (bounds.bottom - bounds.top)) / 2);
    // Once the box closes, the window it disabled is enabled again and gets activation back.
    EXPECT_TRUE(os::IsWindowEnabled(window));
    EXPECT_EQ(os::GetActiveWindow(), window);
    os::DestroyWindow(window);
}

TEST_F(Dialogs, ButtonSetsWithoutABoxAreRefused) {
    // Neither mbYesToAll|mbNo nor an empty set matches a box button group. Both throw before any
    // box is asked for, which is why the log stays empty.
    EXPECT_THROW(ShowDialogWithCaption("c", "m", TMsgDlgType::mtWarning, mbYesToAll | mbNo), rtl::EArgumentException);
    EXPECT_THROW(ShowDialogWithCaption("c", "m", TMsgDlgType::mtWarning, 0), rtl::EArgumentException);
    EXPECT_TRUE(os::GetMessageBoxLog().empty());
}

TEST_F(Dialogs, ADialogNobodyCanAnswerGivesNoResult) {
    os::SetMessageBoxProvider(nullptr);
    // An unanswered box returns 0, which comes back as mrNone.
    EXPECT_EQ(ShowDialogWithCaption("c", "m", TMsgDlgType::mtError, mbOKOnly), mrNone);
    EXPECT_EQ(os::GetMessageBoxLog().size(), 1u) << "it was asked for";
}

TEST_F(Dialogs, TheShortFormsFillInTheirCaptions) {
    struct Case {
        void (*show)(std::string_view, std::string_view);
        std::string_view caption;
        std::string expectedCaption;
        os::UINT icon;
    };
    // An empty caption is replaced by the default for the routine's dialog type, while a given
    // caption passes through unchanged.
    const Case cases[] = {
        {ShowErrorMessage, "", "Error", os::MB_ICONERROR},
        {ShowInformationMessage, "", "Information", os::MB_ICONINFORMATION},
        {ShowWarningMessage, "", "Warning", os::MB_ICONWARNING},
        {ShowWarningMessage, "Firmware", "Firmware", os::MB_ICONWARNING},
        {ShowErrorMessage, "Flow", "Flow", os::MB_ICONERROR},
    };
    for (const Case& c : cases) {
        os::ClearMessageBoxLog();
        Answer({{os::IDOK, false}});
        c.show("Done.", c.caption);
        const auto log = os::GetMessageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].Caption, c.expectedCaption);
        EXPECT_EQ(log[0].Type, os::MB_OK | c.icon);
    }
}

// The plain confirmation is the toolkit's message dialog: see the toolkit's dialog tests.
TEST_F(Dialogs, ConfirmationsWithACaptionAreTrueOnlyForYes) {
    // The answers are used one per call: IDYES makes the first confirmation true and IDNO makes
    // the second false.
    Answer({{os::IDYES, false}, {os::IDNO, false}});
    EXPECT_TRUE(ConfirmYesNoWithCaption("Reset", "Reset all flows?"));
    EXPECT_FALSE(ConfirmYesNoWithCaption("Reset", "Reset all flows?"));
    const auto log = os::GetMessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Caption, "Reset");
    EXPECT_EQ(log[0].Text, "Reset all flows?");
    EXPECT_EQ(log[0].Type, os::MB_YESNO | os::MB_ICONQUESTION);
}

TEST_F(Dialogs, TheCheckBoxStateComesBack) {
    // Each call writes the box's check box state into checked, so the second answer clears the
    // true left by the first.
    Answer({{os::IDOK, true}, {os::IDOK, false}});
    bool checked = false;
    EXPECT_EQ(ShowDialogWithCaptionAndCheckBox("Warning", "Old reader", TMsgDlgType::mtWarning, mbOKOnly,
                                               "&Don't show this again", checked),
              mrOk);
    EXPECT_TRUE(checked);
    ShowDialogWithCaptionAndCheckBox("Warning", "Old reader", TMsgDlgType::mtWarning, mbOKOnly, "Again", checked);
    EXPECT_FALSE(checked);
    // The check box text reaches the box unchanged, including its & marker.
    EXPECT_EQ(os::GetMessageBoxLog().at(0).CheckBoxText, "&Don't show this again");
}

TEST_F(Dialogs, TestModeIsTheKeyAloneAndIsReadOnEveryCall) {
    // The key is looked up on each call, so creating and deleting it between calls shows at once.
    EXPECT_FALSE(IsTestMode());
    SwitchTestModeOn();
    EXPECT_TRUE(IsTestMode()) << "no value needed";
    os::RegDeleteTree(os::HKEY_LOCAL_MACHINE, "Software\\Veltrane\\TestMode");
    EXPECT_FALSE(IsTestMode());
    frameworktest::CreateRegistryKey(os::HKEY_CURRENT_USER, "Software\\Veltrane\\TestMode");
    EXPECT_FALSE(IsTestMode()) << "only the machine's key counts";
}

using DialogsDeathTest = Dialogs;

// In test mode no box is shown. The routine prints "ShowDialogWithCaption with", the caption, a
// space and the text, then exits with code 1. For example, ShowErrorMessage("Port is busy") takes
// the default caption "Error" and prints "ShowDialogWithCaption withError Port is busy".
TEST_F(DialogsDeathTest, InTestModeEveryDialogPrintsItsLineAndEndsTheRun) {
    SwitchTestModeOn();
    struct Case {
        const char* name;
        void (*show)();
        std::string line;
    };
    const Case cases[] = {
        {"error without caption", [] { ShowErrorMessage("Port is busy"); },
         "ShowDialogWithCaption withError Port is busy\n"},
        {"information", [] { ShowInformationMessage("Scan done", "Devices"); },
         "ShowDialogWithCaption withDevices Scan done\n"},
        {"confirmation with caption", [] { ConfirmYesNoWithCaption("Flow", "Run again?"); },
         "ShowDialogWithCaption withFlow Run again?\n"},
        {"dialog with check box", [] {
             bool checked = false;
             ShowDialogWithCaptionAndCheckBox("Warning", "Old reader", TMsgDlgType::mtWarning, mbOKOnly, "x",
                                              checked);
         },
         "ShowDialogWithCaption withWarning Old reader\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in a child process; the empty pattern accepts whatever the child writes
        // to standard error.
        EXPECT_EXIT(
            {
                SendStandardOutputTo(OutputFile());
                c.show();
            },
            ::testing::ExitedWithCode(1), "");
        // Each case's child reopens and truncates the file, so it holds only that case's line.
        EXPECT_EQ(frameworktest::ReadWholeFile(OutputFile()), c.line);
    }
    EXPECT_TRUE(os::GetMessageBoxLog().empty()) << "no box was asked for";
}

TEST_F(DialogsDeathTest, HaltFlushesWhatWasWrittenAndEndsWithTheCode) {
    // "pending line" has no newline and goes to a regular file, so it sits in the stdio buffer. It
    // reaches the file only if HaltWithExitCode flushes before the process ends.
    EXPECT_EXIT(
        {
            SendStandardOutputTo(OutputFile());
            std::fputs("pending line", stdout);
            HaltWithExitCode(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(frameworktest::ReadWholeFile(OutputFile()), "pending line");
}

// ---- Paint pump --------------------------------------------------------------------------------------

std::vector<os::UINT> gPainted;

// Records each message the window procedure receives, in order, so the test can tell which ones
// the pump dispatched.
os::LRESULT PaintRecorder(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    gPainted.push_back(message);
    return os::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(Dialogs, ThePaintPumpHandlesPaintOnlyAndPostsAQuitAgain) {
    os::WNDCLASS windowClass;
    windowClass.lpfnWndProc = PaintRecorder;
    windowClass.lpszClassName = "TPaintRecorder";
    ASSERT_NE(os::RegisterClass(&windowClass), 0);
    const os::HWND window =
        os::CreateWindowEx(0, "TPaintRecorder", "", os::WS_VISIBLE, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    gPainted.clear();
    // WM_USER is queued ahead of the paint request; the pump must leave it queued and still paint.
    os::PostMessage(window, os::WM_USER, 0, 0);
    os::InvalidateRect(window, nullptr, os::TRUE);
    ProcessPaintMessages();
    // Painting erases the background from within WM_PAINT; the posted message is not dispatched.
    EXPECT_EQ(gPainted, (std::vector<os::UINT>{os::WM_PAINT, os::WM_ERASEBKGND}));

    os::InvalidateRect(window, nullptr, os::TRUE);
    // The quit comes after the window is invalidated again. The pump stops at the quit without
    // painting and posts it again with the same code, leaving WM_USER first in the queue and
    // WM_QUIT after it.
    os::PostQuitMessage(4);
    gPainted.clear();
    ProcessPaintMessages();
    EXPECT_TRUE(gPainted.empty()) << "stopped at the quit message";
    os::MSG msg;
    ASSERT_TRUE(os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE));
    EXPECT_EQ(msg.message, os::WM_USER) << "other input stays queued";
    ASSERT_TRUE(os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE));
    EXPECT_EQ(msg.message, os::WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
    os::DestroyWindow(window);
}

// ---- Keys and versions ---------------------------------------------------------------------------------

TEST_F(Dialogs, ModifierKeysFollowTheKeyState) {
    // Context() sets the simulated key state each helper reads; VK_MENU is the Alt key.
    Context().SetKeyDown(os::VK_CONTROL, true);
    EXPECT_TRUE(IsCtrlKeyDown());
    EXPECT_FALSE(IsShiftKeyDown());
    EXPECT_FALSE(IsAltKeyDown());
    Context().SetKeyDown(os::VK_CONTROL, false);
    Context().SetKeyDown(os::VK_SHIFT, true);
    Context().SetKeyDown(os::VK_MENU, true);
    EXPECT_FALSE(IsCtrlKeyDown());
    EXPECT_TRUE(IsShiftKeyDown());
    EXPECT_TRUE(IsAltKeyDown());
}

// The letter matches the key code in either case, but only when ssCtrl is in the shift state;
// extra Shift does not prevent a match.
TEST_F(Dialogs, ControlShortcutsMatchTheLetterInEitherCase) {
    const struct {
        char letter;
        uint16_t key;
        TShiftState shift;
        bool expected;
    } cases[] = {
        {'a', 'A', ssCtrl, true},
        {'A', 'A', ssCtrl | ssShift, true},
        {'a', 'A', ssShift, false},
        {'a', 'A', 0, false},
        {'a', 'B', ssCtrl, false},
        {'s', 's', ssCtrl, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCtrlShortcutKey(c.letter, c.key, c.shift), c.expected) << c.letter << " " << c.key;
}

// Only version 5.0 counts as Windows 2000, and any major version from 6 upward counts as Vista or
// later.
TEST_F(Dialogs, OperatingSystemVersions) {
    const struct {
        os::DWORD major, minor;
        bool windows2000, vistaOrLater;
    } cases[] = {{5, 0, true, false}, {5, 1, false, false}, {6, 0, false, true}, {10, 0, false, true}};
    for (const auto& c : cases) {
        // The facts are read, changed and written back so that fields other than the version keep
        // their values.
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = c.major;
        facts.MinorVersion = c.minor;
        Context().SetFacts(facts);
        EXPECT_EQ(IsWindows2000(), c.windows2000) << c.major << "." << c.minor;
        EXPECT_EQ(IsWindowsVistaOrLater(), c.vistaOrLater) << c.major << "." << c.minor;
    }
}

} // namespace
} // namespace gorvik
