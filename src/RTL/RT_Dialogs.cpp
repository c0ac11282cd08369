#include "RTL/RT_Dialogs.h"

#include "RTL/RT_ClientAPI.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Registry.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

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
    return os::MessageBox(nullptr, text.c_str(), title.c_str(), type);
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
    const int result = os::MessageBoxWithCheckBox(nullptr, text.c_str(), title.c_str(), type,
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
    // The standard confirmation box keeps its standard caption; in test mode it stops the run like
    // every other dialog.
    return ShowDialogWithCaption("Confirm", message, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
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
