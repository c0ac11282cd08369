// The framework's message boxes in a host: each belongs to the host's application window, the
// host's windows wait while it is up and get their activation and focus back afterwards, and it
// stands in the middle of the monitor the user works on.
#include "RTL/RT_Dialogs.h"

#include "RTL/Rt_forms_Behaviour.h"

#include "HostFixture.h"
#include "host/Windows.h"
#include "os/Input.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "vcl/Forms.h"

#include <functional>

namespace servermoduletest {
namespace {

// The primary monitor, and a larger one left of it where the user works.
const os::RECT kPrimary{0, 0, 1024, 768};
const os::RECT kWorkMonitor{-1600, -200, 0, 1000};

class HostDialogs : public HostTest {
protected:
    HostDialogs() {
        os::SetMessageBoxProvider(nullptr);
        os::screen::SetMonitors({{kPrimary, os::RECT{0, 0, 1024, 728}}, {kWorkMonitor, os::RECT{-1600, -200, 0, 960}}});
        MainWindow = Host->Windows().MainWindow();
        os::SetWindowPos(MainWindow, nullptr, -1500, 0, 800, 600, os::SWP_NOZORDER);
        os::ShowWindow(MainWindow, os::SW_SHOW);
        os::SetActiveWindow(MainWindow);
        os::WNDCLASS editClass;
        editClass.lpfnWndProc = os::DefWindowProc;
        editClass.lpszClassName = "TPortNameEdit";
        os::RegisterClass(&editClass);
        Edit = os::CreateWindowEx(0, "TPortNameEdit", "USB0", os::WS_CHILD | os::WS_VISIBLE, 10, 10, 120, 20,
                                  MainWindow, nullptr, nullptr, nullptr);
        os::SetFocus(Edit);
    }

    os::HWND MainWindow = nullptr;
    os::HWND Edit = nullptr;
};

// What was seen while the box was up.
struct TBoxSeen {
    os::HWND Box = nullptr;
    os::HWND Owner = nullptr;
    os::RECT Bounds{};
    bool ApplicationEnabled = true;
    bool MainWindowEnabled = true;
};

TEST_F(HostDialogs, ABoxBelongsToTheHostAndStandsOnTheMonitorOfTheActiveWindow) {
    struct TCase {
        const char* Name;
        std::function<void()> Ask;
    };
    const TCase cases[] = {
        {"error message", [] { gorvik::ShowErrorMessage("Port is busy"); }},
        {"confirmation with caption", [] { EXPECT_TRUE(gorvik::ConfirmYesNoWithCaption("Flow", "Run again?")); }},
        {"dialog with check box", [] {
             bool checked = true;
             gorvik::ShowDialogWithCaptionAndCheckBox("Warning", "Old reader", gorvik::TMsgDlgType::mtWarning,
                                                      gorvik::mbOKOnly, "Do not show this again", checked);
             EXPECT_FALSE(checked);
         }},
    };
    const os::HWND application = Host->Windows().Application();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        os::TTestInput user;
        TBoxSeen seen;
        user.WhenIdle([&] {
            seen.Box = os::GetActiveWindow();
            seen.Owner = os::GetWindow(seen.Box, os::GW_OWNER);
            os::GetWindowRect(seen.Box, &seen.Bounds);
            seen.ApplicationEnabled = os::IsWindowEnabled(application) != os::FALSE;
            seen.MainWindowEnabled = os::IsWindowEnabled(MainWindow) != os::FALSE;
            user.QueueKey(os::VK_RETURN);
        });
        c.Ask();
        ASSERT_FALSE(user.RanDry());
        ASSERT_NE(seen.Box, MainWindow);
        EXPECT_EQ(seen.Owner, application);
        EXPECT_FALSE(seen.ApplicationEnabled);
        EXPECT_FALSE(seen.MainWindowEnabled) << "the host's window waits for the answer";
        const int width = seen.Bounds.right - seen.Bounds.left, height = seen.Bounds.bottom - seen.Bounds.top;
        EXPECT_EQ(seen.Bounds.left, (kWorkMonitor.left + kWorkMonitor.right - width) / 2);
        EXPECT_EQ(seen.Bounds.top, (kWorkMonitor.top + kWorkMonitor.bottom - height) / 2);

        EXPECT_TRUE(os::IsWindowEnabled(application));
        EXPECT_TRUE(os::IsWindowEnabled(MainWindow));
        EXPECT_EQ(os::GetActiveWindow(), MainWindow);
        EXPECT_EQ(os::GetFocus(), Edit);
    }
}

// The plain confirmation is the toolkit's message dialog: with the forms unit started, as in the
// plug-in, it stands in the middle of the monitor the user works on, the host's window waits for
// the answer and is the active window again afterwards.
TEST_F(HostDialogs, APlainConfirmationIsTheToolkitsDialogOnTheMonitorOfTheActiveWindow) {
    struct TFormsUnit {
        TFormsUnit() { gorvik::InitializeFormsUnit(); }
        ~TFormsUnit() {
            gorvik::FinalizeFormsUnit();
            vcl::DestroyToolkitGlobals();
        }
    } formsUnit;
    os::TTestInput user;
    TBoxSeen seen;
    std::string dialogClass;
    user.WhenIdle([&] {
        seen.Box = os::GetActiveWindow();
        os::GetWindowRect(seen.Box, &seen.Bounds);
        seen.MainWindowEnabled = os::IsWindowEnabled(MainWindow) != os::FALSE;
        if (vcl::TCustomForm* form = vcl::Screen().GetActiveCustomForm())
            dialogClass = form->ClassName();
        user.QueueKey(os::VK_RETURN);
    });
    EXPECT_TRUE(gorvik::ConfirmYesNo("Remove the port?"));
    ASSERT_FALSE(user.RanDry());
    EXPECT_EQ(dialogClass, "TMessageForm");
    ASSERT_NE(seen.Box, MainWindow);
    EXPECT_FALSE(seen.MainWindowEnabled) << "the host's window waits for the answer";
    const int width = seen.Bounds.right - seen.Bounds.left, height = seen.Bounds.bottom - seen.Bounds.top;
    EXPECT_EQ(seen.Bounds.left, (kWorkMonitor.left + kWorkMonitor.right - width) / 2);
    EXPECT_EQ(seen.Bounds.top, (kWorkMonitor.top + kWorkMonitor.bottom - height) / 2);
    EXPECT_TRUE(os::IsWindowEnabled(MainWindow));
    EXPECT_EQ(os::GetActiveWindow(), MainWindow);
    EXPECT_TRUE(os::GetMessageBoxLog().empty()) << "no message box was asked for";
}

} // namespace
} // namespace servermoduletest
