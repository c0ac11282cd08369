// The application object with its message loop, idle work, hints and exception handling; the
// screen with its forms, monitors and cursor; the hint window.
#include "vcl/Forms.h"

#include "vcl/ActnList.h"
#include "vcl/Controls_Internal.h"
#include "vcl/Menus.h"
#include "vcl/Themes.h"

#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Modules.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"
#include "rtl/ErrorInfo.h"

#include <algorithm>

namespace vcl {

// ---- The module's application and screen ---------------------------------------------------------------

namespace {

// Holds the module's application and screen; Application() and Screen() each make theirs on first
// use, and DestroyToolkitGlobals drops both together.
struct TToolkit {
    TOwned<TApplication> Application;
    TOwned<TScreen> Screen;
};

// Made once per module and kept for its lifetime, so that nothing depends on the order in
// which the process tears down its static objects.
TToolkit& Toolkit() {
    // Allocated once with new and never deleted, so the holder outlives every static destructor;
    // the objects inside go only when DestroyToolkitGlobals resets them.
    static TToolkit* toolkit = new TToolkit;
    return *toolkit;
}

} // namespace

TApplication& Application() {
    TToolkit& toolkit = Toolkit();
    if (!toolkit.Application)
        toolkit.Application = CreateOwned<TApplication>();
    return *toolkit.Application;
}

// Unlike Application(), this never creates anything: it answers null before the first
// Application() call and after DestroyToolkitGlobals. Window procedures and timer callbacks use it
// so they do nothing once the application has gone.
TApplication* ApplicationIfAny() { return Toolkit().Application.get(); }

TScreen& Screen() {
    TToolkit& toolkit = Toolkit();
    if (!toolkit.Screen)
        toolkit.Screen = CreateOwned<TScreen>();
    return *toolkit.Screen;
}

// The teardown order is: any drag cancelled, the screen's forms freed, the application, the
// screen, then the control globals and the theme services.
void DestroyToolkitGlobals() {
    TToolkit& toolkit = Toolkit();
    CancelDrag();
    // Forms nobody owns go too, the last made first.
    if (toolkit.Screen)
        while (toolkit.Screen->GetCustomFormCount() > 0) {
            // Always takes the last listed form; the loop depends on each freed form leaving the
            // screen's list, so that the count drops by one on each pass.
            TCustomForm* form = toolkit.Screen->GetCustomForm(toolkit.Screen->GetCustomFormCount() - 1);
            form->Free();
        }
    toolkit.Application.reset();
    toolkit.Screen.reset();
    ResetControlGlobals();
    FreeThemeServices();
}

// ---- TMonitor -------------------------------------------------------------------------------------------

TRect TMonitor::GetBoundsRect() const {
    // Each getter queries the system again and caches nothing, so a changed display arrangement
    // shows on the next call.
    os::MONITORINFO info;
    os::GetMonitorInfo(FHandle, &info);
    return info.rcMonitor;
}

TRect TMonitor::GetWorkareaRect() const {
    os::MONITORINFO info;
    os::GetMonitorInfo(FHandle, &info);
    return info.rcWork;
}

bool TMonitor::GetPrimary() const {
    os::MONITORINFO info;
    os::GetMonitorInfo(FHandle, &info);
    return (info.dwFlags & os::MONITORINFOF_PRIMARY) != 0;
}

// ---- TScreen ------------------------------------------------------------------------------------------------

namespace {

// Builds a TFont from a system logical font by handing it a newly created font handle, then gives
// it the colour the text should use.
std::unique_ptr<TFont> FontOf(const os::LOGFONTW& log, TColor color) {
    auto font = std::make_unique<TFont>();
    font->SetHandle(os::CreateFontIndirectW(&log));
    font->SetColor(color);
    return font;
}

} // namespace

// The hint font comes from the status-bar font and the menu font from the menu font. The icon font
// starts as the message font and is then overwritten by the icon-title font query.
TScreen::TScreen(TComponent* owner) : TComponent(owner) {
    os::NONCLIENTMETRICSW metrics;
    os::SystemParametersInfoW(os::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    FHintFont = FontOf(metrics.lfStatusFont, clInfoText);
    FMenuFont = FontOf(metrics.lfMenuFont, clMenuText);
    os::LOGFONTW icon = metrics.lfMessageFont;
    os::SystemParametersInfoW(os::SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0);
    FIconFont = FontOf(icon, clWindowText);
}

TScreen::~TScreen() = default;

// Every form goes into the custom-form list; only TForm descendants also go into FForms, so
// GetFormCount never exceeds GetCustomFormCount.
void TScreen::AddForm(TCustomForm* form) {
    FCustomForms.push_back(form);
    if (auto* plain = dynamic_cast<TForm*>(form))
        FForms.push_back(plain);
}

// Removes the form from all three lists and clears every pointer that names it. The active control
// is also cleared when its parent form is the form being removed, even if that form was not the
// active one.
void TScreen::RemoveForm(TCustomForm* form) {
    FCustomForms.erase(std::remove(FCustomForms.begin(), FCustomForms.end(), form), FCustomForms.end());
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    FSaveFocusedList.erase(std::remove(FSaveFocusedList.begin(), FSaveFocusedList.end(), form),
                           FSaveFocusedList.end());
    if (FActiveCustomForm == form) {
        FActiveCustomForm = nullptr;
        FActiveControl = nullptr;
    }
    if (FActiveForm == form)
        FActiveForm = nullptr;
    if (FFocusedForm == form)
        FFocusedForm = nullptr;
    if (FLastActiveCustomForm == form)
        FLastActiveCustomForm = nullptr;
    if (FActiveControl && GetParentForm(FActiveControl) == form)
        FActiveControl = nullptr;
}

void TScreen::UpdateLastActive() {
    if (FLastActiveCustomForm != FActiveCustomForm)
        FLastActiveCustomForm = FActiveCustomForm;
}

// Going back to crDefault sends WM_SETCURSOR (HTCLIENT, WM_MOUSEMOVE) to the window under the
// pointer, so that window sets its own cursor again. Any other cursor is set at once. The counter
// goes up on every call, including calls that change nothing.
void TScreen::SetCursor(TCursor cursor) {
    if (cursor != FCursor) {
        FCursor = cursor;
        if (cursor == crDefault) {
            TPoint pos;
            os::GetCursorPos(&pos);
            if (os::HWND window = os::WindowFromPoint(pos))
                os::SendMessage(window, os::WM_SETCURSOR, reinterpret_cast<os::WPARAM>(window),
                                os::MAKELPARAM(static_cast<os::WORD>(os::HTCLIENT), static_cast<os::WORD>(os::WM_MOUSEMOVE)));
        } else {
            os::SetCursor(CursorHandle(cursor));
        }
    }
    ++FCursorCount;
}

namespace {

// EnumDisplayMonitors callback: appends each monitor handle to the vector passed through param;
// returning TRUE lets the enumeration go on to the next monitor.
os::BOOL CollectMonitor(os::HMONITOR monitor, os::HDC, os::RECT*, os::LPARAM param) {
    reinterpret_cast<std::vector<os::HMONITOR>*>(param)->push_back(monitor);
    return os::TRUE;
}

} // namespace

// Counts by enumerating now, not from FMonitors, so the count can differ from the objects kept by
// the last FindMonitor.
int TScreen::GetMonitorCount() const {
    std::vector<os::HMONITOR> handles;
    os::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<os::LPARAM>(&handles));
    return static_cast<int>(handles.size());
}

// Rebuilds FMonitors from the system's current list, then looks for the handle in it. Null in
// gives null out; a handle that is not enumerated also gives null.
TMonitor* TScreen::FindMonitor(os::HMONITOR handle) {
    if (!handle)
        return nullptr;
    std::vector<os::HMONITOR> handles;
    os::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<os::LPARAM>(&handles));
    // Keep the objects of monitors that are still there, in the system's order.
    std::vector<std::unique_ptr<TMonitor>> monitors;
    for (size_t i = 0; i < handles.size(); ++i) {
        auto it = std::find_if(FMonitors.begin(), FMonitors.end(),
                               [&](const std::unique_ptr<TMonitor>& m) { return m && m->GetHandle() == handles[i]; });
        // An object is reused only when both its handle and its index still match. Example: before
        // [A as 0, B as 1], now only [B]: B's old number 1 is not 0, so a new TMonitor(B, 0) is
        // made and old pointers to B go stale.
        if (it != FMonitors.end() && (*it)->GetMonitorNum() == static_cast<int>(i))
            monitors.push_back(std::move(*it));
        else
            monitors.push_back(std::make_unique<TMonitor>(handles[i], static_cast<int>(i)));
    }
    // Assigning drops every old object not carried over, together with the moved-from empty slots;
    // this is why the search above checks m for null.
    FMonitors = std::move(monitors);
    for (const auto& monitor : FMonitors)
        if (monitor->GetHandle() == handle)
            return monitor.get();
    return nullptr;
}

// Enumerates first to check the index, calling ListIndexError for anything outside 0..count-1,
// then resolves the handle through FindMonitor, which refreshes the kept objects.
TMonitor* TScreen::GetMonitor(int index) {
    std::vector<os::HMONITOR> handles;
    os::EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<os::LPARAM>(&handles));
    if (index < 0 || index >= static_cast<int>(handles.size()))
        rtl::detail::ListIndexError(index);
    return FindMonitor(handles[static_cast<size_t>(index)]);
}

namespace {

// mdNearest and any other value fall to the nearest monitor; only mdNull can make the system
// answer no monitor, which FindMonitor turns into null.
os::DWORD MonitorFlags(TMonitorDefaultTo defaultTo) {
    switch (defaultTo) {
    case TMonitorDefaultTo::mdNull:
        return os::MONITOR_DEFAULTTONULL;
    case TMonitorDefaultTo::mdPrimary:
        return os::MONITOR_DEFAULTTOPRIMARY;
    default:
        return os::MONITOR_DEFAULTTONEAREST;
    }
}

} // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint point, TMonitorDefaultTo defaultTo) {
    return FindMonitor(os::MonitorFromPoint(point, MonitorFlags(defaultTo)));
}

TMonitor* TScreen::MonitorFromRect(TRect rect, TMonitorDefaultTo defaultTo) {
    return FindMonitor(os::MonitorFromRect(&rect, MonitorFlags(defaultTo)));
}

TMonitor* TScreen::MonitorFromWindow(os::HWND window, TMonitorDefaultTo defaultTo) {
    return FindMonitor(os::MonitorFromWindow(window, MonitorFlags(defaultTo)));
}

// Size of the primary monitor only; GetDesktopRect covers the virtual screen spanning all
// monitors, whose left and top may be negative.
int TScreen::GetWidth() const { return os::GetSystemMetrics(os::SM_CXSCREEN); }

int TScreen::GetHeight() const { return os::GetSystemMetrics(os::SM_CYSCREEN); }

TRect TScreen::GetDesktopRect() const {
    const int left = os::GetSystemMetrics(os::SM_XVIRTUALSCREEN);
    const int top = os::GetSystemMetrics(os::SM_YVIRTUALSCREEN);
    return Bounds(left, top, os::GetSystemMetrics(os::SM_CXVIRTUALSCREEN), os::GetSystemMetrics(os::SM_CYVIRTUALSCREEN));
}

// Work area of the primary monitor, excluding the taskbar and docked bars.
TRect TScreen::GetWorkAreaRect() const {
    os::RECT work;
    os::SystemParametersInfoW(os::SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// ---- THintWindow ------------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    // Uses the info background colour and a copy of the screen's hint font. The clear brush makes
    // text draw without a background of its own, leaving the window's colour behind it.
    SetColor(clInfoBk);
    GetFont()->Assign(Screen().GetHintFont());
    GetCanvas()->SetFont(GetFont());
    GetCanvas()->GetBrush()->SetStyle(TBrushStyle::bsClear);
}

void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A borderless-caption popup with no parent. As a tool window it stays off the taskbar; it is
    // topmost and never activated. Save-bits and drop shadow are added to the class style.
    params.Style = os::WS_POPUP | os::WS_BORDER;
    params.WndParent = nullptr;
    params.WindowClass.style |= os::CS_SAVEBITS | os::CS_DROPSHADOW;
    params.ExStyle = os::WS_EX_TOOLWINDOW | os::WS_EX_TOPMOST | os::WS_EX_NOACTIVATE;
}

// DT_CALCRECT with DT_WORDBREAK wraps the text at maxWidth and sets the rectangle's bottom and
// right to the text's extent. Six pixels of width and two of height are then added. Example: text
// measuring 100x15 gives (0,0,106,17).
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
    TRect rect = Rect(0, 0, maxWidth, 0);
    GetCanvas()->SetFont(GetFont());
    os::DrawTextA(GetCanvas()->GetHandle(), hint.c_str(), -1, &rect,
                  os::DT_CALCRECT | os::DT_LEFT | os::DT_WORDBREAK | os::DT_NOPREFIX);
    rect.right += 6;
    rect.bottom += 2;
    return rect;
}

// Four more pixels of height are added. The right and bottom edges are pulled back onto the
// desktop first and the left and top edges after, so a hint larger than the desktop keeps its
// top-left corner visible. Example: desktop right 1920, left 1850, width 106 gives left 1814.
void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
    SetCaption(hint);
    rect.bottom += 4;
    SetBoundsRect(rect);
    const TRect desktop = Screen().GetDesktopRect();
    int left = rect.left;
    int top = rect.top;
    if (top + GetHeight() > desktop.bottom)
        top = desktop.bottom - GetHeight();
    if (left + GetWidth() > desktop.right)
        left = desktop.right - GetWidth();
    left = std::max<int>(left, desktop.left);
    top = std::max<int>(top, desktop.top);
    // Shows the window topmost without activating it, so the focused window keeps the focus while
    // the hint is up.
    os::SetWindowPos(GetHandle(), os::HWND_TOPMOST, left, top, GetWidth(), GetHeight(),
                     os::SWP_SHOWWINDOW | os::SWP_NOACTIVATE);
    Invalidate();
}

// Checks HandleAllocated first, so asking never creates the window.
bool THintWindow::IsHintShowing() const { return HandleAllocated() && os::IsWindowVisible(GetWindowHandle()); }

// Destroys only the window; the object stays, and the next ActivateHint makes a new window through
// GetHandle.
void THintWindow::ReleaseHandle() { DestroyHandle(); }

// Text is inset by 2 pixels from the border, and its colour is taken again from the screen's hint
// font on each paint.
void THintWindow::Paint() {
    TRect rect = GetClientRect();
    rect.left += 2;
    rect.top += 2;
    GetCanvas()->SetFont(GetFont());
    GetCanvas()->GetFont()->SetColor(Screen().GetHintFont()->GetColor());
    os::DrawTextA(GetCanvas()->GetHandle(), GetCaption().c_str(), -1, &rect,
                  os::DT_LEFT | os::DT_NOPREFIX | os::DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& message) {
    if (message.Msg == os::WM_NCHITTEST) {
        // Transparent to hit-testing, so the mouse goes to the window beneath; the hint never
        // takes clicks, and moving over it still reaches the hinted control.
        message.Result = os::HTTRANSPARENT;
        return;
    }
    TCustomControl::Dispatch(message);
}

// ---- TApplication ---------------------------------------------------------------------------------------

namespace {

constexpr const char* kApplicationClass = "TApplication";

// The hooks see the application's messages first; one that handles a message ends it there.
bool HookedApplicationMessage(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam,
                              os::LRESULT& result) {
    // Hooks run only for the window the application currently holds; for any other window this
    // returns false and leaves result untouched.
    TApplication* application = ApplicationIfAny();
    if (!application || application->GetHandle() != window)
        return false;
    TMessage message{msg, wParam, lParam, 0};
    if (!application->RunMainWindowHooks(message))
        return false;
    result = message.Result;
    return true;
}

// Procedure of the toolkit's own application window. Hooks come first. WM_ACTIVATEAPP calls
// OnActivate when wParam is nonzero and OnDeactivate otherwise, and every message still reaches
// DefWindowProc afterwards.
os::LRESULT ApplicationWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    os::LRESULT result = 0;
    if (HookedApplicationMessage(window, msg, wParam, lParam, result))
        return result;
    if (msg == os::WM_ACTIVATEAPP)
        if (TApplication* application = ApplicationIfAny(); application && application->GetHandle() == window) {
            TNotifyEvent& handler = wParam ? application->OnActivate : application->OnDeactivate;
            if (handler)
                handler(application);
        }
    return os::DefWindowProc(window, msg, wParam, lParam);
}

// Thread timer callback; it does nothing once the application is gone.
void HintTimerProc(os::HWND, os::UINT, os::UINT_PTR, os::DWORD) {
    if (TApplication* application = ApplicationIfAny())
        application->HintTimerExpired();
}

// The hint of a control, or of its nearest parent that has one.
std::string HintOf(TControl* control) {
    // Walks up the parents. Example: a button with no hint on a panel whose hint is set gives the
    // panel's hint.
    for (; control; control = control->GetParent())
        if (!control->GetHint().empty())
            return control->GetHint();
    return {};
}

// The nearest control, starting at the given one, whose ShowHint is on; null when no parent has
// it.
TControl* HintControlOf(TControl* control) {
    while (control && !control->GetShowHint())
        control = control->GetParent();
    return control;
}

// The control the idle work asks for its hint: the capture control or the one under the pointer.
TControl* MouseIdleControl() {
    // UpdateMouseControl refreshes MouseControl before it is read; a control holding the mouse
    // capture wins over the one under the pointer.
    UpdateMouseControl();
    TControl* capture = GetCaptureControl();
    return capture ? capture : ControlGlobals().MouseControl;
}

// The actions of the controls and menu items that visible forms own.
void UpdateActionsOfVisibleForms() {
    // Only forms visible now are passed as owners, so action clients owned by hidden forms are not
    // updated on this idle pass.
    std::vector<TComponent*> visible;
    for (int i = 0; i < Screen().GetCustomFormCount(); ++i)
        if (TCustomForm* form = Screen().GetCustomForm(i); form->GetVisible())
            visible.push_back(form);
    ActionClients().UpdateOwnedBy(visible);
}

} // namespace

TApplication::TApplication(TComponent* owner)
    : TComponent(owner), FIcon(std::make_unique<TIcon>()), FHintWindowClass(HintWindowClassOf<THintWindow>()) {
    // Makes HandleException the toolkit's global exception handler; the destructor clears it
    // again.
    SetApplicationHandleException([this](TObject* sender) { HandleException(sender); });
}

// Hooks go first so that the handed window gets its own procedure back. A window the toolkit
// created is destroyed; a window handed in by the program is left alive.
TApplication::~TApplication() {
    FWindowHooks.clear();
    SubclassHandedWindow(false);
    StopHintTimer();
    FHintControl = nullptr;
    SetApplicationHandleException({});
    if (FHandleCreated && os::IsWindow(FHandle))
        os::DestroyWindow(FHandle);
}

// Gives the old handed window its procedure back and destroys the toolkit's own window if there
// was one. The new handle is always treated as handed in, and it is subclassed only while hooks
// exist.
void TApplication::SetHandle(os::HWND handle) {
    if (handle == FHandle)
        return;
    SubclassHandedWindow(false);
    if (FHandleCreated && FHandle)
        os::DestroyWindow(FHandle);
    FHandleCreated = false;
    FHandle = handle;
    SubclassHandedWindow(!FWindowHooks.empty());
}

// ---- Main-window hooks ---------------------------------------------------------------------------------

THookId TApplication::HookMainWindow(TWindowHook hook) {
    // Hooking with no window makes the toolkit's own window; for that window the subclass call
    // below does nothing, since its procedure already runs the hooks.
    if (!FHandle)
        CreateHandle();
    // Ids come from a counter starting at 1, so 0 is never given out and removed ids are not
    // reused.
    const THookId id = FNextHookId++;
    FWindowHooks.push_back({id, std::move(hook)});
    SubclassHandedWindow(true);
    return id;
}

void TApplication::UnhookMainWindow(THookId id) {
    // Removes the entry with this id; an unknown id removes nothing. Once the last hook is gone, a
    // handed window gets its own procedure back.
    std::erase_if(FWindowHooks, [id](const THookEntry& entry) { return entry.Id == id; });
    if (FWindowHooks.empty())
        SubclassHandedWindow(false);
}

bool TApplication::IsMainWindowHooked(THookId id) const {
    return std::any_of(FWindowHooks.begin(), FWindowHooks.end(),
                       [id](const THookEntry& entry) { return entry.Id == id; });
}

// Runs in hook order; the first hook to answer true stops the rest.
bool TApplication::RunMainWindowHooks(TMessage& message) {
    // A hook may add or remove hooks while it runs: the ones present at the start run, unless
    // removed before their turn.
    std::vector<THookId> ids;
    for (const THookEntry& entry : FWindowHooks)
        ids.push_back(entry.Id);
    for (THookId id : ids) {
        auto it = std::find_if(FWindowHooks.begin(), FWindowHooks.end(),
                               [id](const THookEntry& entry) { return entry.Id == id; });
        if (it == FWindowHooks.end())
            continue;
        const TWindowHook hook = it->Hook; // the entry may go while the hook runs
        if (hook(message))
            return true;
    }
    return false;
}

// The procedure in front of a window handed in by the program while hooks are there.
os::LRESULT TApplication::HandedWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    // Static procedure placed in front of a handed window. Hooks run first; otherwise the message
    // goes to the saved procedure, or to DefWindowProc when the window is no longer the
    // application's.
    os::LRESULT result = 0;
    if (HookedApplicationMessage(window, msg, wParam, lParam, result))
        return result;
    TApplication* application = ApplicationIfAny();
    const os::WNDPROC next = application && application->FHandle == window ? application->FHandedWindowProc : nullptr;
    return next ? os::CallWindowProc(next, window, msg, wParam, lParam) : os::DefWindowProc(window, msg, wParam, lParam);
}

// The toolkit's own window runs the hooks from its procedure; a window handed in by the program
// gets a procedure in front of its own while hooked.
void TApplication::SubclassHandedWindow(bool subclass) {
    // Returns early for the toolkit's own window, for no window or a destroyed one, and when the
    // window is already in the wanted state, so repeated calls are harmless.
    if (FHandleCreated || !FHandle || !os::IsWindow(FHandle) || subclass == (FHandedWindowProc != nullptr))
        return;
    if (subclass) {
        // Saves the window's current procedure so messages can be passed on to it and the
        // procedure restored later.
        FHandedWindowProc = reinterpret_cast<os::WNDPROC>(os::GetWindowLongPtr(FHandle, os::GWLP_WNDPROC));
        os::SetWindowLongPtr(FHandle, os::GWLP_WNDPROC, reinterpret_cast<os::LONG_PTR>(&HandedWindowProc));
        return;
    }
    os::SetWindowLongPtr(FHandle, os::GWLP_WNDPROC, reinterpret_cast<os::LONG_PTR>(FHandedWindowProc));
    FHandedWindowProc = nullptr;
}

// Does nothing when any window is held, own or handed in. The class is registered only if the
// instance lacks it. The window is a zero-sized hidden tool popup, and FHandleCreated is set only
// if creation succeeded.
void TApplication::CreateHandle() {
    if (FHandle)
        return;
    os::WNDCLASS existing;
    if (!os::GetClassInfo(HInstance(), kApplicationClass, &existing)) {
        os::WNDCLASS windowClass;
        windowClass.lpfnWndProc = &ApplicationWindowProc;
        windowClass.hInstance = HInstance();
        windowClass.lpszClassName = kApplicationClass;
        os::RegisterClass(&windowClass);
    }
    FHandle = os::CreateWindowEx(os::WS_EX_TOOLWINDOW, kApplicationClass, GetTitle().c_str(),
                                 os::WS_POPUP | os::WS_CAPTION | os::WS_CLIPSIBLINGS | os::WS_SYSMENU, 0, 0, 0, 0,
                                 nullptr, nullptr, HInstance(), nullptr);
    FHandleCreated = FHandle != nullptr;
}

// With no title set, the executable's file name without its extension is used; for example a
// module at "apps\Editor.exe" gives "Editor".
std::string TApplication::GetTitle() const {
    if (!FTitle.empty())
        return FTitle;
    char path[os::MAX_PATH] = {};
    os::GetModuleFileName(nullptr, path, sizeof path);
    return rtl::ChangeFileExt(rtl::ExtractFileName(path), "");
}

// Reads without waiting. WM_QUIT sets FTerminated and is not dispatched; the answer is still true
// because a message was read.
bool TApplication::ProcessMessage(os::MSG& msg) {
    if (!os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE))
        return false;
    if (msg.message == os::WM_QUIT) {
        FTerminated = true;
        return true;
    }
    bool handled = false;
    if (OnMessage)
        OnMessage(msg, handled);
    if (handled) {
        // OnMessage handled the message: the pending-key flag is cleared and nothing is translated
        // or dispatched.
        ControlGlobals().HasPendingKey = false;
        return true;
    }
    // The module's own controls take their keys through the toolkit's dialog keys; only the
    // hosted foreign windows go to the dialog manager.
    if (FDialogHandle && os::IsWindow(FDialogHandle) && !TWinControl::FindControl(msg.hwnd) &&
        os::IsDialogMessage(FDialogHandle, &msg))
        return true;
    // TranslateMessage must come before dispatch so that key messages produce their character
    // messages.
    os::TranslateMessage(&msg);
    os::DispatchMessage(&msg);
    return true;
}

// Empties the queue without doing idle work or waiting.
void TApplication::ProcessMessages() {
    os::MSG msg;
    while (ProcessMessage(msg)) {
    }
}

// Idle work runs, and the call waits, only when the queue was empty.
void TApplication::HandleMessage() {
    os::MSG msg;
    if (!ProcessMessage(msg))
        Idle(true);
}

void TApplication::Idle(bool wait) {
    TControl* control = MouseIdleControl();
    // When the pointer is over no toolkit control, any pending or shown hint is cancelled.
    if (FShowHint && !ControlGlobals().MouseControl)
        CancelHint();
    // The long part of the hint is published; SetHint calls OnHint only when the text changes.
    SetHint(GetLongHint(HintOf(control)));
    // done starts true; an OnIdle handler that sets it false skips the action update and the wait,
    // so idle runs again as soon as the queue is empty. Exceptions from either step go to
    // HandleException.
    bool done = true;
    try {
        if (OnIdle)
            OnIdle(this, done);
        if (done)
            UpdateActionsOfVisibleForms();
    } catch (...) {
        HandleException(this);
    }
    if (done && wait)
        os::WaitMessage();
}

// Shows the main form if one is set, then loops until a WM_QUIT read by ProcessMessage sets
// FTerminated.
void TApplication::Run() {
    if (FMainForm)
        FMainForm->SetVisible(true);
    while (!FTerminated)
        HandleMessage();
}

// Only posts the quit message; the loop ends when it is read, after the messages queued ahead of
// it.
void TApplication::Terminate() { os::PostQuitMessage(0); }

// Must run inside a catch block; without a current exception it returns. Any window holding the
// mouse capture gets WM_CANCELMODE so a press or drag ends before a message box can appear.
void TApplication::HandleException(TObject* sender) {
    if (!std::current_exception())
        return;
    if (os::HWND capture = os::GetCapture())
        os::SendMessage(capture, os::WM_CANCELMODE, 0, 0);
    try {
        // Rethrows so the handlers below sort the exception by type. EAbort is matched before the
        // general std::exception handler and so stays silent.
        throw;
    } catch (const rtl::EAbort&) {
    } catch (const std::exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (const rtl::TSystemFault& fault) {
        // A fault arrives as the run time's exception object for it, else as a plain external one.
        const std::unique_ptr<rtl::Exception> made = rtl::MakeExceptObject(fault);
        // The code goes in 8 hex digits; for example code 0x1234 reads "External exception
        // 00001234".
        const rtl::EExternal plain("External exception " + rtl::IntToHex(fault.ExceptionCode, 8),
                                   fault.ExceptionCode, fault.ExceptionAddress);
        const std::exception& e = made ? static_cast<const std::exception&>(*made) : plain;
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    } catch (...) {
        const rtl::Exception e("Unknown exception");
        if (OnException)
            OnException(sender, e);
        else
            ShowException(e);
    }
    // Reached after every non-silent branch and after EAbort too.
    rtl::NotifyExceptionHandled();
}

void TApplication::ShowException(const std::exception& e) {
    std::string text = e.what();
    // A period is added only when the last character sorts above '.'. Example: "File not found"
    // gets one, while text ending in '.', '!' or ')' is left as it is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    MessageBox(text, GetTitle(), os::MB_OK | os::MB_ICONHAND);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, os::UINT flags) {
    // The active window owns the box so it is modal to it; with none active, the application's
    // window is the owner.
    os::HWND owner = os::GetActiveWindow();
    if (!owner)
        owner = FHandle;
    return os::MessageBox(owner, text.c_str(), caption.c_str(), flags);
}

// Hints -----------------------------------------------------------------------------------------------------

void TApplication::SetHint(const std::string& hint) {
    if (hint == FHint)
        return;
    FHint = hint;
    if (OnHint)
        OnHint(this);
}

// Turning hints off cancels any hint and frees the window; turning them back on makes a new one at
// the next ActivateHint.
void TApplication::SetShowHint(bool showHint) {
    if (showHint == FShowHint)
        return;
    FShowHint = showHint;
    if (!showHint) {
        CancelHint();
        if (FHintWindow)
            FreeAndNil(FHintWindow);
    }
}

// The current window is freed so the next hint window is made by the new factory.
void TApplication::SetHintWindowClass(THintWindowClass hintWindowClass) {
    FHintWindowClass = std::move(hintWindowClass);
    CancelHint();
    if (FHintWindow)
        FreeAndNil(FHintWindow);
}

void TApplication::StartHintTimer(int pause, bool show) {
    StopHintTimer();
    // The delay is at least 10 ms. show decides whether expiry shows the hint or takes it down. If
    // the timer cannot be made, the hint is cancelled.
    FHintTimer = os::SetTimer(nullptr, 0, static_cast<os::UINT>(std::max(pause, 10)), &HintTimerProc);
    FHintTimerShows = show;
    if (!FHintTimer)
        CancelHint();
}

void TApplication::StopHintTimer() {
    if (FHintTimer)
        os::KillTimer(nullptr, FHintTimer);
    FHintTimer = 0;
}

// Used as a one-shot timer: it is stopped first, then either shows the hint at the current pointer
// position or ends a hint whose hide timeout ran out.
void TApplication::HintTimerExpired() {
    TPoint pos;
    os::GetCursorPos(&pos);
    StopHintTimer();
    if (FHintTimerShows)
        ActivateHint(pos);
    else
        CancelHint();
}

// The arguments are ignored; the control is found again from the pointer position. Staying inside
// the current hint's cursor rectangle leaves the hint and its timer alone.
void TApplication::HintMouseMessage(TControl* /*control*/, TMessage& /*message*/) {
    TPoint pos;
    os::GetCursorPos(&pos);
    TControl* hintControl = HintControlOf(FindDragTarget(pos, true));
    if (!hintControl || !FShowHint) {
        CancelHint();
        return;
    }
    if (hintControl == FHintControl && PointInRect(FHintCursorRect, pos))
        return;
    const bool wasActive = FHintActive;
    CancelHint();
    FHintControl = hintControl;
    // Moving on from a hint that was active uses the short pause (50 ms by default); otherwise the
    // full pause (500 ms) is used.
    StartHintTimer(wasActive ? FHintShortPause : FHintPause, true);
}

void TApplication::ActivateHint(TPoint cursorPos) {
    if (!FHintControl)
        return;
    THintInfo info;
    info.HintControl = FHintControl;
    // The hint sits half a cursor height plus 4 pixels below the pointer and may be as wide as the
    // primary screen.
    info.HintPos = Point(cursorPos.x, cursorPos.y + os::GetSystemMetrics(os::SM_CYCURSOR) / 2 + 4);
    info.HintMaxWidth = Screen().GetWidth();
    info.HintColor = FHintColor;
    info.CursorRect = FHintControl->GetClientRect();
    info.CursorPos = FHintControl->ScreenToClient(cursorPos);
    info.HintStr = GetShortHint(HintOf(FHintControl));
    info.HideTimeout = FHintHidePause;
    // A nonzero answer to CM_HINTSHOW vetoes the hint. Otherwise OnShowHint may edit the text,
    // position, colour and timeouts, or veto it in turn.
    bool canShow = FHintControl->Perform(CM_HINTSHOW, 0, reinterpret_cast<os::LPARAM>(&info)) == 0;
    if (canShow && OnShowHint)
        OnShowHint(info.HintStr, canShow, info);
    FHintActive = canShow && FHintControl;
    // A veto or empty text shows nothing, but an empty text still leaves FHintActive set.
    if (!FHintActive || info.HintStr.empty())
        return;
    if (!FHintWindow) {
        FHintWindow = FHintWindowClass(this);
        // Asks to be told when the hint window is freed; Notification then clears the pointer.
        FHintWindow->FreeNotification(this);
    }
    FHintWindow->SetColor(info.HintColor);
    TRect rect = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
    // CalcHintRect answers at the origin; the rectangle is moved to the hint position in screen
    // coordinates.
    rect = OffsetRectBy(rect, info.HintPos.x, info.HintPos.y);
    FHintWindow->ActivateHint(rect, info.HintStr);
    const TPoint topLeft = FHintControl->ClientToScreen(Point(info.CursorRect.left, info.CursorRect.top));
    // The cursor rectangle is kept in screen coordinates so HintMouseMessage can compare it with
    // the pointer position directly.
    FHintCursorRect = Bounds(topLeft.x, topLeft.y, RectWidth(info.CursorRect), RectHeight(info.CursorRect));
    // A positive timeout starts a timer that hides the hint; zero or less keeps it until it is
    // cancelled.
    if (info.HideTimeout > 0)
        StartHintTimer(info.HideTimeout, false);
}

// Clears the hint only when the control going away is the hint control.
void TApplication::ControlDestroyed(TControl* control) {
    if (control == FHintControl)
        CancelHint();
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FHintWindow)
        FHintWindow = nullptr;
}

// Destroys only the window's handle; the object is kept for the next hint.
void TApplication::HideHint() {
    if (FHintWindow && FHintWindow->IsHintShowing())
        FHintWindow->ReleaseHandle();
}

// Does nothing while no hint control is set. Otherwise it hides the window and resets the control,
// the active flag, the cursor rectangle and the timer.
void TApplication::CancelHint() {
    if (!FHintControl)
        return;
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    FHintCursorRect = TRect{};
    StopHintTimer();
}

} // namespace vcl
