// Every message box of the plug-in but the plain confirmation goes through ShowDialogWithCaption,
// so that an automated test run stops at the first message instead of waiting for a user: with the
// test-mode key present the message is written to standard output and the process ends with exit
// code 1. The plain confirmation is the toolkit's message dialog, which the forms unit stops the
// same way. Beside them, the
// small user-interaction helpers: the host's busy cursor and start-up screen, a paint-only message
// pump, keyboard-state tests and operating-system version tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// The kind of a message dialog, as the standard message dialog numbers it.
enum class TMsgDlgType : uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// A set of dialog buttons, one bit each.
using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons mbYes = 1 << 0;
inline constexpr TMsgDlgButtons mbNo = 1 << 1;
inline constexpr TMsgDlgButtons mbOK = 1 << 2;
inline constexpr TMsgDlgButtons mbCancel = 1 << 3;
inline constexpr TMsgDlgButtons mbAbort = 1 << 4;
inline constexpr TMsgDlgButtons mbRetry = 1 << 5;
inline constexpr TMsgDlgButtons mbIgnore = 1 << 6;
inline constexpr TMsgDlgButtons mbAll = 1 << 7;
inline constexpr TMsgDlgButtons mbNoToAll = 1 << 8;
inline constexpr TMsgDlgButtons mbYesToAll = 1 << 9;
inline constexpr TMsgDlgButtons mbHelp = 1 << 10;
inline constexpr TMsgDlgButtons mbOKOnly = mbOK;         // value 4
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;  // value 3

// Modal results.
inline constexpr int32_t mrNone = 0;
inline constexpr int32_t mrOk = 1;
inline constexpr int32_t mrCancel = 2;
inline constexpr int32_t mrAbort = 3;
inline constexpr int32_t mrRetry = 4;
inline constexpr int32_t mrIgnore = 5;
inline constexpr int32_t mrYes = 6;
inline constexpr int32_t mrNo = 7;

// The key whose presence under HKEY_LOCAL_MACHINE switches test mode on.
inline constexpr const char* kTestModeKey = "\\Software\\Veltrane\\TestMode";

// ---- Message dialogs ---------------------------------------------------------------------------------

// Shows the standard message dialog with the caption and returns its modal result (mrNone when it
// could not be shown). The dialog belongs to the host's application window, stands in the middle
// of the monitor of the active window, and the thread's windows wait while it is up, as they do
// for a modal form. In test mode writes "ShowDialogWithCaption with",
// the caption, a blank and the message as one line to standard output and ends the process with
// exit code 1 instead. Raises rtl::EArgumentException for a button set the dialog cannot show.
int32_t ShowDialogWithCaption(std::string_view caption, std::string_view message, TMsgDlgType dialogType,
                              TMsgDlgButtons buttons);
// The same dialog with a check box under the message; `checked` receives its state when the dialog
// closed. Test mode as ShowDialogWithCaption.
int32_t ShowDialogWithCaptionAndCheckBox(std::string_view caption, std::string_view message,
                                         TMsgDlgType dialogType, TMsgDlgButtons buttons,
                                         std::string_view checkBoxText, bool& checked);

// OK dialogs of the three kinds; an empty caption becomes "Error", "Information" or "Warning".
void ShowErrorMessage(std::string_view message, std::string_view caption = {});
void ShowInformationMessage(std::string_view message, std::string_view caption = {});
void ShowWarningMessage(std::string_view message, std::string_view caption = {});

// A Yes/No confirmation; true when answered Yes.
bool ConfirmYesNoWithCaption(std::string_view caption, std::string_view message);
// A Yes/No confirmation in the toolkit's message dialog, with the caption of a confirmation; true
// when answered Yes. It writes no "ShowDialogWithCaption with" line: in test mode the forms unit
// prints the dialog's class and caption and ends the process as the dialog is about to show.
bool ConfirmYesNo(std::string_view message);

// ---- Test mode -----------------------------------------------------------------------------------------

// True when the test-mode key can be opened; looked up anew on every call, never raises.
bool IsTestMode();
// Flushes standard output, then ends the process at once with the exit code (no shut-down of any
// kind); it ends also when the flush fails.
[[noreturn]] void HaltWithExitCode(int exitCode);

// ---- Host helpers ----------------------------------------------------------------------------------------

// A line on the host's start-up screen.
void AddStartupMessage(std::string_view text);

// The host's hourglass cursor for the lifetime of the guard (BeginHostCursor / EndHostCursor).
class THostCursorGuard {
public:
    THostCursorGuard();
    ~THostCursorGuard();
    THostCursorGuard(const THostCursorGuard&) = delete;
    THostCursorGuard& operator=(const THostCursorGuard&) = delete;
};

// Handles the calling thread's pending paint messages and nothing else; a quit message met on the
// way is posted again and ends the pump.
void ProcessPaintMessages();

// ---- Keys and system version ---------------------------------------------------------------------------

// The modifier keys in a shift state, one bit each.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1 << 0;
inline constexpr TShiftState ssAlt = 1 << 1;
inline constexpr TShiftState ssCtrl = 1 << 2;

bool IsCtrlKeyDown();
bool IsShiftKeyDown();
bool IsAltKeyDown();
// True when the shift state holds Control and the key code's character is the letter in either case.
bool IsCtrlShortcutKey(char letter, uint16_t keyCode, TShiftState shift);

bool IsWindows2000();
bool IsWindowsVistaOrLater();

} // namespace gorvik
