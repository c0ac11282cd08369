#include "RTL/RT_Dialogs.h"

#include "RTL/RT_ServerImplementation.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "RTL/RT_ClientAPI.h"
#include "os/Hooks.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Registry.h"
#include "os/Screen.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"
#include "os/Windowing.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

namespace gorvik {

namespace {

// The message box type of a dialog: its buttons and its icon.
os::UINT MessageBoxType(TMsgDlgType dialogType, TMsgDlgButtons buttons) {
    os::UINT type = 0;
    switch (buttons & ~mbHelp) {
    case mbOK: type = os::MB_OK; break;
    case mbOK | mbCancel: type = os::MB_OKCANCEL; break;
    case mbAbort | mbRetry | mbIgnore: type = os::MB_ABORTRETRYIGNORE; break;
    case mbYes | mbNo | mbCancel: type = os::MB_YESNOCANCEL; break;
    case mbYes | mbNo: type = os::MB_YESNO; break;
    case mbRetry | mbCancel: type = os::MB_RETRYCANCEL; break;
    default:
        throw rtl::EArgumentException("A message dialog cannot show the buttons " +
                                      rtl::IntToHex(static_cast<uint32_t>(buttons), 4));
    }
    if (buttons & mbHelp)
        type |= os::MB_HELP;
    switch (dialogType) {
    case TMsgDlgType::mtWarning: type |= os::MB_ICONWARNING; break;
    case TMsgDlgType::mtError: type |= os::MB_ICONERROR; break;
    case TMsgDlgType::mtInformation: type |= os::MB_ICONINFORMATION; break;
    case TMsgDlgType::mtConfirmation: type |= os::MB_ICONQUESTION; break;
    case TMsgDlgType::mtCustom: break;
    }
    return type;
}

// In test mode a dialog never reaches a user: its line goes to standard output and the run ends.
void StopWhenTestMode(std::string_view caption, std::string_view message) {
    if (!IsTestMode())
        return;
    std::string line = "ShowDialogWithCaption with";
    line.append(caption);
    line += ' ';
    line.append(message);
    line += '\n';
    std::cout.flush();
    std::fwrite(line.data(), 1, line.size(), stdout);
    HaltWithExitCode(1);
}

// A box of the framework asks as a modal form of the plug-in does: it belongs to the host's
// application window, the thread's windows wait while it is up (the window that was active and
// the control that had the focus get them back afterwards), and it stands in the middle of the
// monitor of the window that was active, not of the primary monitor.
class TModalBox {
public:
    TModalBox()
        : FActiveWindow(os::GetActiveWindow()),
          FFocus(os::GetFocus()),
          FMonitor(os::MonitorFromWindow(FActiveWindow, os::MONITOR_DEFAULTTONEAREST)),
          FOuter(std::exchange(Placing().Box, this)) {
        os::EnumWindows(&DisableWindow, reinterpret_cast<os::LPARAM>(&FDisabled));
        // One hook serves a box asked for while another one is up too.
        if (!FOuter)
            Placing().Hook = os::SetWindowsHookEx(os::WH_CALLWNDPROC, &PlaceBox, nullptr, 0);
    }
    ~TModalBox() {
        TPlacing& placing = Placing();
        placing.Box = FOuter;
        if (!FOuter && placing.Hook)
            os::UnhookWindowsHookEx(std::exchange(placing.Hook, nullptr));
        for (os::HWND window : FDisabled)
            if (os::IsWindow(window))
                os::EnableWindow(window, os::TRUE);
        if (FActiveWindow && os::IsWindow(FActiveWindow) && os::GetActiveWindow() != FActiveWindow)
            os::SetActiveWindow(FActiveWindow);
        if (FFocus && os::IsWindow(FFocus) && os::IsWindowEnabled(FFocus) && os::GetFocus() != FFocus)
            os::SetFocus(FFocus);
    }
    TModalBox(const TModalBox&) = delete;
    TModalBox& operator=(const TModalBox&) = delete;

    // The window the box belongs to: the host's application window, none without host.
    static os::HWND Owner() {
        const os::HWND application = PluginApplication().Handle;
        return application && os::IsWindow(application) ? application : nullptr;
    }

private:
    // The hook procedure has no place for data of its own: the box being asked for and the hook
    // live here while a box is up, and are empty otherwise.
    struct TPlacing {
        TModalBox* Box = nullptr;
        os::HHOOK Hook = nullptr;
    };
    static TPlacing& Placing() {
        static TPlacing placing;
        return placing;
    }

    static os::BOOL DisableWindow(os::HWND window, os::LPARAM param) {
        if (os::IsWindowVisible(window) && os::IsWindowEnabled(window)) {
            reinterpret_cast<std::vector<os::HWND>*>(param)->push_back(window);
            os::EnableWindow(window, os::FALSE);
        }
        return os::TRUE;
    }

    // The first top-level window made while a box is asked for is the box: it is moved before it
    // is ever shown.
    static os::LRESULT PlaceBox(int code, os::WPARAM wParam, os::LPARAM lParam) {
        const TPlacing& placing = Placing();
        TModalBox* box = placing.Box;
        if (code == os::HC_ACTION && box && !box->FPlaced) {
            const auto* sent = reinterpret_cast<const os::CWPSTRUCT*>(lParam);
            if (sent->message == os::WM_CREATE &&
                !(reinterpret_cast<const os::CREATESTRUCT*>(sent->lParam)->style & os::WS_CHILD)) {
                box->FPlaced = true;
                CenterWindowOnMonitor(sent->hwnd, box->FMonitor);
            }
        }
        return os::CallNextHookEx(placing.Hook, code, wParam, lParam);
    }

    os::HWND FActiveWindow;
    os::HWND FFocus;
    os::HMONITOR FMonitor;
    TModalBox* FOuter;
    std::vector<os::HWND> FDisabled;
    bool FPlaced = false;
};

std::string_view CaptionOr(std::string_view caption, std::string_view fallback) {
    return caption.empty() ? fallback : caption;
}

} // namespace

// ---- Message dialogs ---------------------------------------------------------------------------------

int32_t ShowDialogWithCaption(std::string_view caption, std::string_view message, TMsgDlgType dialogType,
                              TMsgDlgButtons buttons) {
    StopWhenTestMode(caption, message);
    const os::UINT type = MessageBoxType(dialogType, buttons);
    const std::string text(message);
    const std::string title(caption);
    TModalBox modal;
    return os::MessageBox(TModalBox::Owner(), text.c_str(), title.c_str(), type);
}

int32_t ShowDialogWithCaptionAndCheckBox(std::string_view caption, std::string_view message,
                                         TMsgDlgType dialogType, TMsgDlgButtons buttons,
                                         std::string_view checkBoxText, bool& checked) {
    checked = false;
    StopWhenTestMode(caption, message);
    const os::UINT type = MessageBoxType(dialogType, buttons);
    const std::string text(message);
    const std::string title(caption);
    const std::string check(checkBoxText);
    os::BOOL state = os::FALSE;
    TModalBox modal;
    const int result = os::MessageBoxWithCheckBox(TModalBox::Owner(), text.c_str(), title.c_str(), type,
                                                  check.c_str(), &state);
    checked = state != os::FALSE;
    return result;
}

void ShowErrorMessage(std::string_view message, std::string_view caption) {
    ShowDialogWithCaption(CaptionOr(caption, "Error"), message, TMsgDlgType::mtError, mbOKOnly);
}

void ShowInformationMessage(std::string_view message, std::string_view caption) {
    ShowDialogWithCaption(CaptionOr(caption, "Information"), message, TMsgDlgType::mtInformation, mbOKOnly);
}

void ShowWarningMessage(std::string_view message, std::string_view caption) {
    ShowDialogWithCaption(CaptionOr(caption, "Warning"), message, TMsgDlgType::mtWarning, mbOKOnly);
}

bool ConfirmYesNoWithCaption(std::string_view caption, std::string_view message) {
    return ShowDialogWithCaption(caption, message, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

bool ConfirmYesNo(std::string_view message) {
    // The toolkit's own message dialog, with the caption of its kind; in test mode the forms unit's
    // watch on message dialogs ends the run before it shows.
    return vcl::MessageDlg(std::string(message), vcl::TMsgDlgType::mtConfirmation, vcl::mbYesNo, -1) == vcl::mrYes;
}

// ---- Test mode -----------------------------------------------------------------------------------------

bool IsTestMode() {
    try {
        rtl::TRegistry registry;
        registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
        return registry.OpenKey(kTestModeKey, false);
    } catch (const std::exception&) {
        return false;
    }
}

void HaltWithExitCode(int exitCode) {
    try {
        std::cout.flush();
        std::fflush(stdout);
    } catch (...) {
        // The run ends whatever happened to the output.
    }
    os::TerminateProcess(os::GetCurrentProcess(), static_cast<os::UINT>(exitCode));
    std::_Exit(exitCode);
}

// ---- Host helpers ----------------------------------------------------------------------------------------

void AddStartupMessage(std::string_view text) {
    HostAddStartupMessage(std::string(text));
}

THostCursorGuard::THostCursorGuard() {
    BeginHostCursor(crHourGlass);
}

THostCursorGuard::~THostCursorGuard() {
    EndHostCursor();
}

void ProcessPaintMessages() {
    os::MSG msg;
    while (os::PeekMessage(&msg, nullptr, os::WM_PAINT, os::WM_PAINT, os::PM_NOREMOVE)) {
        const os::BOOL got = os::GetMessage(&msg, nullptr, os::WM_PAINT, os::WM_PAINT);
        if (got == -1)
            return;
        if (got == os::FALSE) {
            os::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        os::DispatchMessage(&msg);
    }
}

// ---- Keys and system version ---------------------------------------------------------------------------

bool IsCtrlKeyDown() {
    return os::GetKeyState(os::VK_CONTROL) < 0;
}

bool IsShiftKeyDown() {
    return os::GetKeyState(os::VK_SHIFT) < 0;
}

bool IsAltKeyDown() {
    return os::GetKeyState(os::VK_MENU) < 0;
}

bool IsCtrlShortcutKey(char letter, uint16_t keyCode, TShiftState shift) {
    if (!(shift & ssCtrl))
        return false;
    const char key = static_cast<char>(keyCode & 0xFF);
    const char upper = rtl::UpCase(letter);
    const char lower = (upper >= 'A' && upper <= 'Z') ? static_cast<char>(upper - 'A' + 'a') : letter;
    return key == upper || key == lower;
}

bool IsWindows2000() {
    os::OSVERSIONINFO info;
    return os::GetVersionEx(&info) && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

bool IsWindowsVistaOrLater() {
    os::OSVERSIONINFO info;
    return os::GetVersionEx(&info) && info.dwMajorVersion > 5;
}

} // namespace gorvik
