// What the plug-in changes in its own copy of the window toolkit for the whole library, so that
// its forms look and behave like the host's: message boxes and common dialogs centred on the
// monitor of the active window, the host's font on controls made at run time, form texts
// translated by the host's translation manager, exceptions reported to the host with a full
// report, hints feeding the host's dynamic help and a hint window without shadow. The unit's
// start-up installs all of it and its shut-down takes it away again.
#pragma once

#include "os/CommonDialogs.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/TypInfo.h"

#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>

namespace gorvik {

// ---- Library-wide state ------------------------------------------------------------------------------

// The interceptions were set up at start-up.
bool& HooksInstalled();
// The host's translation manager reported at start-up that translation is active.
bool& TranslationActive();
// The name under which texts read from form resources are translated now.
std::string& TranslationContext();
// How deep component reading from form resources is nested.
int32_t& LoadingDepth();
// The object whose properties are being read from a form resource.
vcl::TPersistent*& CurrentInstance();
// The class of the toolkit's message dialogs (found once at start-up by making one).
const std::type_info*& MessageDialogClass();
// The monitor of the common dialog being shown (systems before Windows Vista).
os::HMONITOR& DialogMonitor();

// The executable of the form designer's development environment, in which the interceptions
// stay off (compared ignoring letter case).
inline constexpr const char* kDevelopmentEnvironmentFileName = "gorvik-designer";
// The user-interface library and its switch for the "not responding" ghost windows.
inline constexpr const char* kUser32LibraryName = "user32.dll";
inline constexpr const char* kDisableGhostingName = "DisableProcessWindowsGhosting";
using TDisableProcessWindowsGhosting = void (*)();
// The default font character set that the toolkit takes over on Japanese systems (Shift-JIS).
inline constexpr uint8_t kShiftJisCharset = 128;
// The notification a file dialog sends once its initialisation is done.
inline constexpr os::UINT kDialogInitDoneCode = os::CDN_INITDONE;

// ---- Helper classes ------------------------------------------------------------------------------------

// An open-file dialog that is never shown: running it only records the hook procedure the toolkit
// put into the dialog record.
class TFakeDialog : public vcl::TOpenDialog {
public:
    explicit TFakeDialog(vcl::TComponent* owner);
    os::LPOFNHOOKPROC HookProc = nullptr;

protected:
    bool RunSystemDialog(os::OPENFILENAME& dialog) override;
};

// The invisible parent a common dialog is run under (Windows Vista and later): it covers the
// active form and, on the messages it receives while the dialog starts, finds the dialog (the
// first window above it in z-order that it owns) and centres it on its own monitor.
class TRedirectorWindow : public vcl::TWinControl {
public:
    // ownerWindow: the active form's window, which owns the redirector.
    TRedirectorWindow(vcl::TComponent* owner, os::HWND ownerWindow);
    bool Done = false;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void WndProc(vcl::TMessage& message) override;

private:
    void CenterOwnedDialog();
    os::HWND FOwnerWindow;
};

// ---- Routines ------------------------------------------------------------------------------------------

// The name of a system exception code ("Access Violation"), or "Error (" + the code as eight
// hexadecimal digits + ")" for a code without one.
std::string ExceptionCodeText(uint32_t code);

// Moves the window, without activating it, changing its z-order or its size, to the middle of the
// monitor's full rectangle. Nothing without monitor.
void CenterWindowOnMonitor(os::HWND window, os::HMONITOR monitor);

// Describes an exception that crosses an interface of the plug-in to the host (message, crash
// report and address through ClientAPI_SetErrorInfo). object: the exception object beside the
// record, nullptr for a system fault.
void ReportException(const rtl::TExceptionRecord& record, const std::exception* object);

// Whether the exception is one the host handles as an internal error: a system fault, a memory or
// operating-system error, a missing resource, a list or string-list error, an invalid operation,
// a thread error, or a class named (or derived from one named) "EOleError" or "EZrStgException".
bool IsInternalException(const std::exception& error);
// The application's exception event: internal errors go to the host's exception handling with
// their crash report, any other error is shown in an error box.
void HandleApplicationException(rtl::TObject* sender, const std::exception& error);

// With host translation active, the host using the system locale language and no host font: every
// published font of the component and, recursively, of the components it owns is made anew from
// its logical font as ClientAPI_UpdateFont adjusts it (only where that answers non-zero).
void ApplyLocaleFontsTo(vcl::TComponent* component);

// A text read from a form resource for the property: translated through the host's translation
// manager under TranslationContext when dialogs are localized; otherwise unchanged, and a
// "Caption" then offers its translation as the hint of the object being read.
std::string TranslateResourceText(vcl::TReader& reader, const std::string& propertyName, const std::string& text);
// When the object has a "Hint" and the translation manager knows `name.'text'`, the object's hint
// becomes the translation and its ShowHint (when it has one) true.
void TranslateHint(vcl::TPersistent* object, const std::string& name, const std::string& text);

// The grid pack's registry roots: FormsRegistryKey.
std::string GridRegistryRoot();

// ---- Start-up and shut-down of the base-forms unit -------------------------------------------------------

// Once per library: ghosting off, the interceptions (unless in the development environment), the
// XP look from the host, the hint window, the forms registry key and the grid roots, the
// application's exception event, the Japanese default font character set and the host's
// translation state.
void InitializeFormsUnit();
// Removes every interception that was set up, frees the HTML help library and clears the
// translation context.
void FinalizeFormsUnit();

} // namespace gorvik
