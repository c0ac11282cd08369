// The library-wide behaviour of the plug-in's window toolkit: the interceptions set up at the
// start of the base-forms unit and removed at its end, and the routines they run.
#include "RTL/Rt_forms_Behaviour.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Help.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms.h"
#include "RTL/Rt_forms_Internal.h"
#include "RTL/RT_ClientAPI.h"
#include "grid/RegistryRoot.h"
#include "os/Modules.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "rtl/CrashReport.h"
#include "rtl/ErrorInfo.h"
#include "rtl/SysUtils.h"
#include "rtl/Threads.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <array>
#include <iostream>
#include <new>
#include <utility>

namespace gorvik {

namespace {

// The one record shared by the interceptions, the start-up and shut-down routines and the accessor
// functions further down; it is reached only through State().
struct TFormsUnitState {
    // Set by InitializeFormsUnit so that a second call does nothing; FinalizeFormsUnit clears it,
    // so the unit can be started again.
    bool Started = false;
    // True only when InstallInterceptions ran, which is not the case inside the development
    // environment; FinalizeFormsUnit removes the interceptions only then.
    bool HooksInstalled = false;
    // Read from the host's translation manager at start-up; while it is false, ApplyLocaleFontsTo
    // leaves every component alone.
    bool TranslationActive = false;
    // The context Translate passes to the manager with every key: the class name minus its first
    // character for a form or frame, or the name of another named component.
    std::string TranslationContext;
    // Raised by each intercepted read and lowered when it ends, never below 0; at 1 the read in
    // progress is the outermost one.
    int32_t LoadingDepth = 0;
    // The object whose string property is being read, so that a Caption's text can also translate
    // that object's Hint; cleared when the loading depth returns to 0.
    vcl::TPersistent* CurrentInstance = nullptr;
    // The dynamic type of the toolkit's message dialog, recorded by FindMessageDialogClass; only
    // forms of exactly this type are shown by MessageDialogShowing.
    const std::type_info* MessageDialogClass = nullptr;
    // The monitor of the active window, recorded when a common dialog runs before Vista;
    // FormsDialogHook centres the dialog there.
    os::HMONITOR DialogMonitor = nullptr;
    // The toolkit's dialog hook procedure, found with a TFakeDialog; nullptr when it was not found.
    os::LPOFNHOOKPROC ToolkitDialogHook = nullptr;
    // The dialog hook was replaced (systems before Windows Vista).
    bool DialogHookReplaced = false;
    // The component whose reading is intercepted now; nested reads are left alone.
    vcl::TComponent* InterceptedComponent = nullptr;
    // The application's hint event before the hint interception.
    vcl::TShowHintEvent PreviousShowHint;
};

// A function-local static, built on the first call, so every routine and accessor works on the
// same instance.
TFormsUnitState& State() {
    static TFormsUnitState state;
    return state;
}

// One code and its display name, as ExceptionCodeText looks it up.
struct TExceptionCodeName {
    uint32_t Code;
    const char* Text;
};

// Searched in order by ExceptionCodeText; a code that is not listed gets a generic text with its
// hexadecimal value instead.
constexpr std::array<TExceptionCodeName, 19> kExceptionCodeNames = {{
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000008, "Invalid Handle"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Float Divide By Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide By Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
}};

// The crash-report pack shows its own dialog only in test mode.
rtl::TCrashReportDialog CrashReportDialog() {
    // Passed to every CrashReportText call in this file.
    return IsTestMode() ? rtl::TCrashReportDialog::Show : rtl::TCrashReportDialog::Suppress;
}

// Empty when the host supplies no manager; each caller tests the pointer before using it.
rtl::ComPtr<ITranslationManager> TranslationManager() {
    rtl::ComPtr<ITranslationManager> manager;
    HostGetTranslationManager(manager);
    return manager;
}

// The text in single quotes, quotes inside doubled.
std::string Quoted(const std::string& text) {
    // For example, it's becomes 'it''s', which keeps a quote inside the text apart from the quotes
    // around it.
    return '\'' + rtl::StringReplace(text, "'", "''", rtl::TReplaceFlag::ReplaceAll) + '\'';
}

// The translation of the key under the current context; false when there is none.
bool Translate(ITranslationManager* manager, const std::string& key, std::string& translation) {
    // A failed call or a key that is not found returns false and leaves translation unchanged.
    std::u16string text;
    rtl::BOOL32 found = 0;
    if (!rtl::Succeeded(manager->Translate(rtl::Utf8ToUtf16(State().TranslationContext), rtl::Utf8ToUtf16(key), text,
                                           found)) ||
        !found)
        return false;
    translation = rtl::Utf16ToUtf8(text);
    return true;
}

bool IsFormOrFrameComponent(const vcl::TComponent* component) {
    return dynamic_cast<const vcl::TCustomForm*>(component) || dynamic_cast<const vcl::TCustomFrame*>(component);
}

// The form of the base forms that holds the control (the control itself included).
TFormWithHelp* BaseFormOf(vcl::TControl* control) {
    // Starts with the control itself and climbs through its parents; nullptr for a null control or
    // when no parent is a TFormWithHelp.
    for (vcl::TControl* c = control; c; c = c->GetParent())
        if (auto* form = dynamic_cast<TFormWithHelp*>(c))
            return form;
    return nullptr;
}

// ---- Message boxes ------------------------------------------------------------------------------------

bool MessageDialogShowing(vcl::TCustomForm* form, bool showing) {
    // Any other form, or a form being hidden, returns false so that the toolkit shows it its own
    // way; the form is dereferenced only once a dialog class is known.
    const std::type_info* dialogClass = State().MessageDialogClass;
    if (!showing || !dialogClass || typeid(*form) != *dialogClass)
        return false;
    // A modal message box would wait for a user, so test mode reports it and ends the process
    // instead.
    if (IsTestMode()) {
        std::cout << "Running modal dialog " << form->ClassName() << " " << form->GetCaption() << std::endl;
        HaltWithExitCode(1);
    }
    // Centred before the direct show, so the window first appears already in its place.
    CenterFormOnActiveMonitor(form);
    ShowFormWindowDirect(form);
    return true;
}

// ---- Common dialogs ------------------------------------------------------------------------------------

// From Vista on the redirector places the dialog and the toolkit's hook keeps every message.
os::UINT_PTR FormsDialogHook(os::HWND childDialog, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    // Before Vista, the dialog-initialised notification centres the hook's parent dialog on
    // DialogMonitor, and that message is not passed on to the toolkit's hook.
    if (!IsWindowsVistaOrLater() && message == os::WM_NOTIFY && lParam &&
        reinterpret_cast<const os::NMHDR*>(lParam)->code == kDialogInitDoneCode) {
        CenterWindowOnMonitor(os::GetParent(childDialog), State().DialogMonitor);
        return 0;
    }
    // Every other message goes to the toolkit's hook, or returns 0 when none was found.
    const os::LPOFNHOOKPROC toolkitHook = State().ToolkitDialogHook;
    return toolkitHook ? toolkitHook(childDialog, message, wParam, lParam) : 0;
}

void FontDialogMessage(vcl::TFontDialog* dialog, vcl::TMessage& message) {
    // Only before Vista, and only at WM_INITDIALOG: the font dialog is centred on the monitor
    // nearest to the active window.
    if (message.Msg == os::WM_INITDIALOG && !IsWindowsVistaOrLater())
        CenterWindowOnMonitor(dialog->GetHandle(),
                              os::MonitorFromWindow(os::GetActiveWindow(), os::MONITOR_DEFAULTTONEAREST));
}

// Before Vista the dialog runs with the given parent, and the monitor is recorded only when
// FormsDialogHook is in place to read it; from Vista on, a redirector window becomes the parent.
bool ExecuteCommonDialog(vcl::TCommonDialog*, os::HWND parentWindow, const std::function<bool(os::HWND)>& run) {
    if (!IsWindowsVistaOrLater()) {
        if (State().DialogHookReplaced)
            State().DialogMonitor = os::MonitorFromWindow(os::GetActiveWindow(), os::MONITOR_DEFAULTTONEAREST);
        return run(parentWindow);
    }
    os::HWND activeWindow = nullptr;
    if (vcl::TCustomForm* active = vcl::Screen().GetActiveCustomForm(); active && active->HandleAllocated())
        activeWindow = active->GetWindowHandle();
    os::RECT bounds;
    // Without an active form that has a window, or without its rectangle, the dialog runs with the
    // original parent.
    if (!activeWindow || !os::GetWindowRect(activeWindow, &bounds))
        return run(parentWindow);
    // Owned by the active form's window; its handle becomes the dialog's parent, so the dialog is
    // an owned window that CenterOwnedDialog can find.
    auto redirector = vcl::CreateOwned<TRedirectorWindow>(activeWindow);
    // The redirector covers the active window, so its nearest monitor is that window's monitor.
    redirector->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return run(redirector->GetHandle());
}

// The toolkit's dialog hook procedure, as it puts it into the dialog record.
os::LPOFNHOOKPROC FindToolkitDialogHook() {
    // TFakeDialog's RunSystemDialog records the hook from the dialog record and returns false, so
    // no dialog appears on the screen.
    auto fake = vcl::CreateOwned<TFakeDialog>();
    fake->Execute(nullptr);
    return fake->HookProc;
}

// ---- Controls and components ------------------------------------------------------------------------------

void ControlInserted(vcl::TWinControl*, vcl::TControl* control) {
    // Only controls inside a TFormWithHelp are handled; ApplyFontTree itself checks UseHostFont.
    if (TFormWithHelp* form = BaseFormOf(control))
        form->ApplyFontTree(control);
}

// ApplyLocaleFontsTo checks the translation, locale and host-font conditions itself.
void ComponentInserted(vcl::TComponent*, vcl::TComponent* component) { ApplyLocaleFontsTo(component); }

// ---- Reading form resources ----------------------------------------------------------------------------

void BeforeReadComponent(vcl::TReader&, vcl::TComponent* component) {
    TFormsUnitState& state = State();
    // Reads nested inside an intercepted one (a form's child controls) keep the outer component's
    // context and depth.
    if (state.InterceptedComponent)
        return;
    state.InterceptedComponent = component;
    ++state.LoadingDepth;
    if (IsFormOrFrameComponent(component)) {
        // The class name loses its first character, so TMyDialog gives the context MyDialog, which
        // the manager also receives as its form context.
        state.TranslationContext = component->ClassName().substr(1);
        if (const rtl::ComPtr<ITranslationManager> manager = TranslationManager())
            manager->SetFormContext(rtl::Utf8ToUtf16(state.TranslationContext));
    } else if (!component->GetName().empty()) {
        state.TranslationContext = component->GetName();
    }
    // Each panel that is read paints its own background instead of its parent's.
    if (auto* panel = dynamic_cast<vcl::TCustomPanel*>(component))
        panel->SetParentBackground(false);
}

// The intercepted read is over: nested reads are intercepted again from here on.
void EndInterceptedRead() {
    TFormsUnitState& state = State();
    state.InterceptedComponent = nullptr;
    // The depth is clamped at 0 so that an extra end cannot leave it negative.
    if (--state.LoadingDepth <= 0) {
        state.LoadingDepth = 0;
        state.CurrentInstance = nullptr;
    }
}

void AfterReadComponent(vcl::TReader&, vcl::TComponent* component) {
    TFormsUnitState& state = State();
    // Only the end of the intercepted component's own read counts; nested reads end here
    // unnoticed.
    if (state.InterceptedComponent != component)
        return;
    if (!component->GetName().empty()) {
        // With empty text the key is Hint.'', so a named component's hint is looked up under its
        // own context before that context is cleared.
        TranslateHint(component, "Hint", std::string());
        state.TranslationContext.clear();
    }
    if (IsFormOrFrameComponent(component))
        if (const rtl::ComPtr<ITranslationManager> manager = TranslationManager())
            manager->SetFormContext(std::u16string());
    // Taken before EndInterceptedRead lowers the depth, so the locale fonts are applied once, to
    // the whole tree, after the outermost read.
    const bool outermost = state.LoadingDepth == 1;
    EndInterceptedRead();
    if (outermost)
        ApplyLocaleFontsTo(component);
}

// A failed read leaves the interception as it found it, so that later reads are translated again.
void ReadComponentFailed(vcl::TReader&, vcl::TComponent* component) {
    // Same check as AfterReadComponent, but nothing is translated and no fonts are applied.
    TFormsUnitState& state = State();
    if (state.InterceptedComponent != component)
        return;
    if (IsFormOrFrameComponent(component))
        if (const rtl::ComPtr<ITranslationManager> manager = TranslationManager())
            manager->SetFormContext(std::u16string());
    state.TranslationContext.clear();
    EndInterceptedRead();
}

std::string ReadResourceString(vcl::TReader& reader, vcl::TPersistent* instance, const vcl::TPropInfo& prop,
                               const std::string& value) {
    // Recorded before translating, so TranslateResourceText can give a Caption's translation to
    // this object's Hint.
    State().CurrentInstance = instance;
    return TranslateResourceText(reader, prop.Name, value);
}

// ---- Colours, exceptions, links and hints -------------------------------------------------------------------

// A system colour in its 0x80 form is named like its 0xFF form.
vcl::TColor SystemColorForm(vcl::TColor color) {
    // For example, 0x8000000F becomes 0xFF00000F; a value whose top byte is not 0x80 comes back
    // unchanged.
    const auto value = static_cast<uint32_t>(color);
    return (value >> 24) == 0x80 ? static_cast<vcl::TColor>(value | 0xFF000000u) : color;
}

// Exceptions reaching the interface boundary take the same path as ReportException.
void ReportSafeCallException(const rtl::TExceptionRecord& record, const std::exception* object) {
    ReportException(record, object);
}

// Runs when exception handling ends, so the host's error information is cleared again.
void ExceptionHandled() { HostClearErrorInfo(); }

void NavigateToAddress(const std::string& address) { OpenReference(address); }

void NavigateInNewWindow(const std::string& address) { OpenThroughAddressHandler(address); }

void ShowHintHelp(std::string& hintStr, bool& canShow, vcl::THintInfo& hintInfo) {
    // The earlier handler runs first and may still change the hint or cancel it.
    if (State().PreviousShowHint)
        State().PreviousShowHint(hintStr, canShow, hintInfo);
    vcl::TControl* control = hintInfo.HintControl;
    // A control without a window of its own is looked up through its parent.
    if (control && !dynamic_cast<vcl::TWinControl*>(control))
        control = control->GetParent();
    if (!control)
        return;
    if (TFormWithHelp* form = BaseFormOf(control))
        ShowDynamicHelpForControl(form, control);
}

std::string GridRegistryRootCallback() { return GridRegistryRoot(); }

// ---- Setting up and removing the interceptions -------------------------------------------------------------

bool IsDevelopmentEnvironment() {
    // The path of the process's executable; only its file name is compared, case-insensitively.
    char fileName[1024] = {};
    os::GetModuleFileName(nullptr, fileName, sizeof fileName);
    return rtl::SameText(rtl::ExtractFileName(fileName), kDevelopmentEnvironmentFileName);
}

void FindMessageDialogClass() {
    // A dialog is made only to learn its dynamic type, then freed at once.
    vcl::TMessageForm* dialog = vcl::CreateMessageDialog(std::string(), vcl::TMsgDlgType::mtInformation, {vcl::mbOK});
    State().MessageDialogClass = &typeid(*dialog);
    dialog->Free();
}

void InstallInterceptions() {
    TFormsUnitState& state = State();
    // 1. message boxes
    FindMessageDialogClass();
    vcl::SetFormShowingHook(MessageDialogShowing);
    // 2. and 3. common dialogs; 4. the font dialog, when the toolkit's dialog hook was found
    vcl::SetCommonDialogHook(ExecuteCommonDialog);
    state.ToolkitDialogHook = FindToolkitDialogHook();
    // FormsDialogHook forwards messages to the toolkit's hook, so it and the font-dialog hook are
    // installed only when that hook was found.
    if (state.ToolkitDialogHook) {
        vcl::SetDialogHookProc(FormsDialogHook);
        state.DialogHookReplaced = true;
        vcl::SetFontDialogMessageHook(FontDialogMessage);
    }
    // 5. and 6. inserted controls and components
    vcl::SetControlInsertHook(ControlInserted);
    vcl::SetComponentInsertHook(ComponentInserted);
    // 7. form resources
    vcl::TReader::SetHooks({BeforeReadComponent, AfterReadComponent, ReadResourceString, ReadComponentFailed});
    // 8. colour names
    vcl::SetColorToIdentFilter(SystemColorForm);
    // 9. and 10. the interface boundary and the end of exception handling
    rtl::SetSafeCallReportHook(ReportSafeCallException);
    rtl::SetExceptionHandledHook(ExceptionHandled);
    // 11. link labels
    XPNavigateHook() = NavigateToAddress;
    XPNavigateInNewWindowHook() = NavigateInNewWindow;
    // 12. hints
    vcl::TApplication& application = vcl::Application();
    // Kept so that ShowHintHelp can call it first and RemoveInterceptions can put it back.
    state.PreviousShowHint = application.OnShowHint;
    application.OnShowHint = ShowHintHelp;
}

// Undoes InstallInterceptions; the dialog-hook pair is removed only when it was installed.
void RemoveInterceptions() {
    TFormsUnitState& state = State();
    vcl::SetFormShowingHook({});
    vcl::SetCommonDialogHook({});
    if (state.DialogHookReplaced) {
        vcl::SetDialogHookProc(nullptr);
        vcl::SetFontDialogMessageHook({});
        state.DialogHookReplaced = false;
    }
    state.ToolkitDialogHook = nullptr;
    vcl::SetControlInsertHook({});
    vcl::SetComponentInsertHook({});
    vcl::TReader::SetHooks({});
    vcl::SetColorToIdentFilter({});
    rtl::SetSafeCallReportHook(nullptr);
    rtl::SetExceptionHandledHook(nullptr);
    XPNavigateHook() = nullptr;
    XPNavigateInNewWindowHook() = nullptr;
    // At unload the application may already be gone, so the hint event is restored only when one
    // still exists.
    if (vcl::TApplication* application = vcl::ApplicationIfAny())
        application->OnShowHint = state.PreviousShowHint;
    state.PreviousShowHint = nullptr;
    state.MessageDialogClass = nullptr;
    state.InterceptedComponent = nullptr;
}

} // namespace

// ---- Library-wide state ------------------------------------------------------------------------------

bool& HooksInstalled() { return State().HooksInstalled; }
// References into the shared state, for the other units of the base forms to read and change.
bool& TranslationActive() { return State().TranslationActive; }
std::string& TranslationContext() { return State().TranslationContext; }
int32_t& LoadingDepth() { return State().LoadingDepth; }
vcl::TPersistent*& CurrentInstance() { return State().CurrentInstance; }
const std::type_info*& MessageDialogClass() { return State().MessageDialogClass; }
os::HMONITOR& DialogMonitor() { return State().DialogMonitor; }

// ---- Helper classes ------------------------------------------------------------------------------------

TFakeDialog::TFakeDialog(vcl::TComponent* owner) : vcl::TOpenDialog(owner) {}

// Reached instead of the system dialog: records the hook the toolkit put into the record and
// reports the dialog as cancelled.
bool TFakeDialog::RunSystemDialog(os::OPENFILENAME& dialog) {
    HookProc = dialog.lpfnHook;
    return false;
}

TRedirectorWindow::TRedirectorWindow(vcl::TComponent* owner, os::HWND ownerWindow)
    : vcl::TWinControl(owner), FOwnerWindow(ownerWindow) {}

// A plain popup owned by the given window, so a dialog parented to the redirector sits above the
// active window.
void TRedirectorWindow::CreateParams(vcl::TCreateParams& params) {
    vcl::TWinControl::CreateParams(params);
    params.Style = os::WS_POPUP;
    params.ExStyle = 0;
    params.WndParent = FOwnerWindow;
}

void TRedirectorWindow::WndProc(vcl::TMessage& message) {
    // Every message is checked until one owned dialog has been centred; Done then ends the search.
    if (!Done && HandleAllocated())
        CenterOwnedDialog();
    vcl::TWinControl::WndProc(message);
}

void TRedirectorWindow::CenterOwnedDialog() {
    os::HWND self = GetWindowHandle();
    // Walks the windows above the redirector in z-order and takes the first one it owns.
    for (os::HWND window = os::GetWindow(self, os::GW_HWNDPREV); window; window = os::GetWindow(window, os::GW_HWNDPREV)) {
        if (os::GetWindow(window, os::GW_OWNER) != self)
            continue;
        CenterWindowOnMonitor(window, os::MonitorFromWindow(self, os::MONITOR_DEFAULTTONEAREST));
        Done = true;
        return;
    }
}

// ---- Routines ------------------------------------------------------------------------------------------

std::string ExceptionCodeText(uint32_t code) {
    // A linear search; the first matching entry wins.
    for (const TExceptionCodeName& entry : kExceptionCodeNames)
        if (entry.Code == code)
            return entry.Text;
    // For example, code 1 gives "Error (00000001)".
    return "Error (" + rtl::IntToHex(code, 8) + ")";
}

void CenterWindowOnMonitor(os::HWND window, os::HMONITOR monitor) {
    os::MONITORINFO info;
    os::RECT bounds;
    // Nothing moves without a monitor, its information or the window's rectangle.
    if (!monitor || !os::GetMonitorInfo(monitor, &info) || !os::GetWindowRect(window, &bounds))
        return;
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    const os::RECT& area = info.rcMonitor;
    // Centred on the whole monitor rectangle: on a 1920-pixel-wide monitor starting at 0, an
    // 800-pixel window gets left (0 + 1920 - 800) / 2 = 560.
    os::SetWindowPos(window, nullptr, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0, 0,
                     os::SWP_NOACTIVATE | os::SWP_NOZORDER | os::SWP_NOSIZE);
}

void ReportException(const rtl::TExceptionRecord& record, const std::exception* object) {
    std::string message, details;
    const void* address = record.ExceptionAddress;
    // Three cases: a program exception with its object uses that object, otherwise a system fault
    // is made into an exception object, and failing that the code's name is used.
    if (record.ExceptionCode == rtl::kProgramExceptionCode && object) {
        message = object->what();
        details = rtl::CrashReportText(*object, address, CrashReportDialog());
    } else if (const std::unique_ptr<rtl::Exception> made =
                   rtl::MakeExceptObject(rtl::TSystemFault{record.ExceptionCode, record.ExceptionAddress})) {
        message = made->Message;
        details = rtl::CrashReportText(*made, address, CrashReportDialog());
    } else {
        message = ExceptionCodeText(record.ExceptionCode);
        details = rtl::CrashReportText(record.ExceptionCode, address, CrashReportDialog());
    }
    // Text and details go to the host as UTF-16, with the fault address.
    HostSetErrorInfo(rtl::Utf8ToUtf16(message), rtl::Utf8ToUtf16(details), address);
}

// True for the run time's system, memory, operating-system, interface, resource, list, operation
// and thread errors; HandleApplicationException sends these to the host.
bool IsInternalException(const std::exception& error) {
    // Our run time's classes for the system's, memory, operating-system and interface errors;
    // an interface error is an OLE error of the run time.
    if (dynamic_cast<const rtl::EExternal*>(&error) || dynamic_cast<const std::bad_alloc*>(&error) ||
        dynamic_cast<const rtl::EOSError*>(&error) || dynamic_cast<const rtl::EOleSysError*>(&error) ||
        dynamic_cast<const vcl::EResNotFound*>(&error) || dynamic_cast<const rtl::EListError*>(&error) ||
        dynamic_cast<const rtl::EStringListError*>(&error) || dynamic_cast<const rtl::EInvalidOperation*>(&error) ||
        dynamic_cast<const rtl::EThread*>(&error))
        return true;
    // Classes that are known only by name are matched case-insensitively against every class name
    // in the error's chain.
    for (const std::string& name : rtl::ClassNameChain(typeid(error)))
        if (rtl::SameText(name, "EOleError") || rtl::SameText(name, "EZrStgException"))
            return true;
    return false;
}

void HandleApplicationException(rtl::TObject*, const std::exception& error) {
    // Any other error is shown to the user as a message with its text.
    if (!IsInternalException(error)) {
        ShowErrorMessage(error.what());
        return;
    }
    const auto* external = dynamic_cast<const rtl::EExternal*>(&error);
    const void* address = external ? external->ExceptionAddress : nullptr;
    HostSetErrorInfo(rtl::Utf8ToUtf16(error.what()),
                     rtl::Utf8ToUtf16(rtl::CrashReportText(error, address, CrashReportDialog())), address);
    // Internal errors go to the host with a crash report, then the host handles them.
    HostHandleException(0);
}

void ApplyLocaleFontsTo(vcl::TComponent* component) {
    // Applies only while the translation is active, the host wants the system locale language and
    // it supplies no user-interface font.
    if (!component || !State().TranslationActive || !HostGetUseSystemLocaleLanguage() || HostFontAvailable())
        return;
    RecreateLocaleFonts(component);
}

std::string TranslateResourceText(vcl::TReader& reader, const std::string& propertyName, const std::string& text) {
    // Text read outside a root component is returned untranslated.
    if (!reader.GetRoot())
        return text;
    const rtl::ComPtr<ITranslationManager> manager = TranslationManager();
    if (HostGetUseLocalizedDialogs() && manager) {
        std::string translation;
        // With localized dialogs, for example, the Caption text OK is looked up under
        // Caption.'OK'; when it is not found, the text is kept.
        return Translate(manager.get(), propertyName + "." + Quoted(text), translation) ? translation : text;
    }
    // Otherwise the text stays as read, but a Caption can still translate the current instance's
    // Hint.
    if (propertyName == "Caption")
        TranslateHint(State().CurrentInstance, "Caption", text);
    return text;
}

void TranslateHint(vcl::TPersistent* object, const std::string& name, const std::string& text) {
    // Only objects that publish a Hint property are handled.
    if (!object || !vcl::IsPublishedProp(object, "Hint"))
        return;
    const rtl::ComPtr<ITranslationManager> manager = TranslationManager();
    if (!manager)
        return;
    std::string translation;
    if (!Translate(manager.get(), name + "." + Quoted(text), translation))
        return;
    vcl::SetStrProp(object, "Hint", translation);
    // A translated hint is also switched on when the object publishes ShowHint.
    if (vcl::IsPublishedProp(object, "ShowHint"))
        vcl::SetOrdProp(object, "ShowHint", 1);
}

std::string GridRegistryRoot() { return FormsRegistryKey(); }

// ---- Start-up and shut-down ------------------------------------------------------------------------------

void InitializeFormsUnit() {
    TFormsUnitState& state = State();
    // A second start does nothing until FinalizeFormsUnit has run.
    if (state.Started)
        return;
    state.Started = true;
    // 1. no ghost windows in place of a busy form
    if (os::HMODULE user32 = os::GetModuleHandle(kUser32LibraryName))
        if (auto disable = reinterpret_cast<TDisableProcessWindowsGhosting>(os::GetProcAddress(user32, kDisableGhostingName)))
            disable();
    // 2. the interceptions
    const bool designing = IsDevelopmentEnvironment();
    // Inside the development environment, neither the interceptions nor the host's XP setting
    // apply.
    if (!designing) {
        InstallInterceptions();
        state.HooksInstalled = true;
    }
    // 3. the XP look as the host has it, unless the library runs as its own program
    if (!designing && os::GetModuleHandle(nullptr) != vcl::HInstance())
        XPLookEnabled() = HostGetPrefUseLuna();
    // 4. hints without shadow
    vcl::Application().SetHintWindowClass(vcl::HintWindowClassOf<TNoShadowHintWindow>());
    // 5. where dialogs and grids keep their layout
    FormsRegistryKey() = GetPlatformRegistryKey() + "\\Forms";
    grid::SetRegistryRootCallbacks(GridRegistryRootCallback, GridRegistryRootCallback);
    // 6. errors that reach the message loop
    vcl::Application().OnException = HandleApplicationException;
    // 7. Japanese systems keep their default character set in the toolkit's fonts
    if (IsWindowsVistaOrLater() && vcl::GetDefFontCharSet() == kShiftJisCharset)
        vcl::DefFontData().Charset = kShiftJisCharset;
    // 8. the host's translation (a library loaded afresh starts without it)
    state.TranslationActive = false;
    if (const rtl::ComPtr<ITranslationManager> manager = TranslationManager()) {
        rtl::BOOL32 active = 0;
        if (rtl::Succeeded(manager->IsActive(active)))
            state.TranslationActive = active != 0;
    }
}

void FinalizeFormsUnit() {
    TFormsUnitState& state = State();
    // Interceptions are removed only when this unit installed them.
    if (state.HooksInstalled) {
        RemoveInterceptions();
        state.HooksInstalled = false;
    }
    FreeHtmlHelpLibrary();
    state.TranslationContext.clear();
    FormsRegistryKey().clear();
    // Cleared last, so that InitializeFormsUnit can run the whole start-up again.
    state.Started = false;
}

} // namespace gorvik
