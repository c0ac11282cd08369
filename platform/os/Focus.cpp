// The keyboard focus, the active window and the mouse capture, and what becomes of them when a
// window hides or goes away or the application loses the user to another one.
#include "os/Input.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/TestInput.h"
#include "os/Windowing.h"

#include <algorithm>

namespace os {

namespace {

// Every function here reads and changes the context's one window state, always under its Lock.
TWindowState& Windows() { return Ctx().Windows; }

// The low word carries the WA_ state and bit 16 is set for a minimized window, so state 1 for a
// minimized window gives 0x10001.
WPARAM ActivateParam(WORD state, DWORD style) {
    return static_cast<WPARAM>(state) | (static_cast<WPARAM>((style & WS_MINIMIZE) ? 1 : 0) << 16);
}

// Needs the lock held. It returns a copy of the desktop's children, so callers can walk it after
// releasing the lock. IsOnTop reads this order as highest first.
std::vector<HWND> TopLevelWindows(TWindowState& windows) {
    const TWindowRecord* desktop = FindRecord(windows, DesktopLocked(windows));
    return desktop->Children;
}

// The window that takes over the activation from `leaving` (lock held): its owner when that can be
// active, else the first visible, enabled top-level window.
HWND Successor(TWindowState& windows, HWND leaving) {
    // A candidate must be able to take activation: it is not the leaving window or anything inside
    // it, and it is visible, enabled, not minimized, not WS_EX_NOACTIVATE, not being destroyed and
    // not a child.
    auto usable = [&](const TWindowRecord* r) {
        return r && r->Handle != leaving && (r->Style & WS_VISIBLE) && !(r->Style & WS_DISABLED) &&
               !(r->Style & WS_MINIMIZE) && !(r->ExStyle & WS_EX_NOACTIVATE) && !r->Destroying &&
               !(r->Style & WS_CHILD) && !IsDescendant(windows, leaving, r->Handle);
    };
    // The record is missing when `leaving` is already forgotten; then only the top-level scan
    // below applies.
    const TWindowRecord* record = FindRecord(windows, leaving);
    if (record) {
        const TWindowRecord* owner = FindRecord(windows, record->Owner);
        if (usable(owner))
            return owner->Handle;
    }
    // Windows owned directly by `leaving` are passed over, so activation does not land on one of
    // its own popups.
    for (HWND top : TopLevelWindows(windows)) {
        const TWindowRecord* r = FindRecord(windows, top);
        if (usable(r) && (!r->Owner || r->Owner != leaving))
            return top;
    }
    // No candidate: ForgetWindowInput then deactivates everything instead.
    return nullptr;
}

// Whether the top-level window is already the highest of its group (top-most or not).
bool IsOnTop(HWND window) {
    // This takes the lock itself, so it must be called with the lock released, as ActivateWindow
    // does.
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    // An unknown window counts as on top, so nothing gets reordered.
    if (!record)
        return true;
    const bool topmost = (record->ExStyle & WS_EX_TOPMOST) != 0;
    // The first window in the same top-most group decides. With a top-most T ahead of normal
    // windows A and B, IsOnTop(A) is true because T is in the other group.
    for (HWND top : TopLevelWindows(windows)) {
        const TWindowRecord* r = FindRecord(windows, top);
        if (r && ((r->ExStyle & WS_EX_TOPMOST) != 0) == topmost)
            return top == window;
    }
    return true;
}

void SendActivateApp(BOOL active) {
    // The list is copied under the lock and the messages are sent without it, so handlers can call
    // back into these functions. IsWindow skips windows that an earlier handler destroyed.
    std::vector<HWND> tops;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        tops = TopLevelWindows(windows);
    }
    for (HWND top : tops)
        if (IsWindow(top))
            SendInternal(top, WM_ACTIVATEAPP, active, 0);
}

// Deactivates the active window without activating another.
void DeactivateAll(bool application) {
    // Active and Focus are cleared under the lock before any message goes out, so handlers already
    // see no active window. The messages then follow in order: the old active window, the
    // application's windows, and finally the lost focus.
    TWindowState& windows = Windows();
    HWND old = nullptr;
    HWND focus = nullptr;
    DWORD style = 0;
    {
        std::lock_guard lock(windows.Lock);
        old = windows.Active;
        windows.Active = nullptr;
        focus = windows.Focus;
        windows.Focus = nullptr;
        if (const TWindowRecord* r = FindRecord(windows, old))
            style = r->Style;
        // With `application` false, ApplicationActive stays set, so the next ActivateWindow does
        // not announce WM_ACTIVATEAPP TRUE again.
        if (application)
            windows.ApplicationActive = false;
    }
    if (old && IsWindow(old)) {
        SendInternal(old, WM_NCACTIVATE, FALSE, 0);
        SendInternal(old, WM_ACTIVATE, ActivateParam(WA_INACTIVE, style), 0);
    }
    if (application)
        SendActivateApp(FALSE);
    if (focus && IsWindow(focus))
        SendInternal(focus, WM_KILLFOCUS, 0, 0);
}

} // namespace

// Resolves the window to its top-level window and records it as active under the lock. It then
// notifies the old window (its lParam is the new one), raises the new window, sends WM_ACTIVATEAPP
// when the application was inactive, and finally activates the new window (its lParam is the old
// one). Focus is not touched here.
void ActivateWindow(HWND window, bool click) {
    TWindowState& windows = Windows();
    HWND old = nullptr;
    bool appWasActive = true;
    DWORD oldStyle = 0, newStyle = 0;
    {
        std::lock_guard lock(windows.Lock);
        // Activating the window that is already active returns without sending any message.
        TWindowRecord* top = TopLevelOf(windows, FindRecord(windows, window));
        // A child of the desktop (a drop-down list) is never active.
        if (!top || top->Handle == windows.Active || (top->Style & WS_CHILD))
            return;
        window = top->Handle;
        old = windows.Active;
        appWasActive = windows.ApplicationActive;
        windows.Active = window;
        windows.ApplicationActive = true;
        newStyle = top->Style;
        if (const TWindowRecord* r = FindRecord(windows, old))
            oldStyle = r->Style;
        // Every owner up the chain records this window as its last active popup.
        for (TWindowRecord* owner = FindRecord(windows, top->Owner); owner; owner = FindRecord(windows, owner->Owner))
            SetLastActivePopup(windows, *owner, window);
    }
    if (old && IsWindow(old)) {
        SendInternal(old, WM_NCACTIVATE, FALSE, 0);
        SendInternal(old, WM_ACTIVATE, ActivateParam(WA_INACTIVE, oldStyle), reinterpret_cast<LPARAM>(window));
    }
    // A handler of the old window may have destroyed the new one.
    if (!IsWindow(window))
        return;
    if (!IsOnTop(window))
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!appWasActive)
        SendActivateApp(TRUE);
    SendInternal(window, WM_NCACTIVATE, TRUE, 0);
    SendInternal(window, WM_ACTIVATE, ActivateParam(click ? WA_CLICKACTIVE : WA_ACTIVE, newStyle),
                 reinterpret_cast<LPARAM>(old));
}

// Capture is dropped when it lies inside the window. Focus and caret are dropped only when
// `destroying`. Activation moves only when the window itself is active. Tracking, the mouse window
// and the last click are forgotten for the window and its descendants.
void ForgetWindowInput(HWND window, bool destroying) {
    TWindowState& windows = Windows();
    bool capture = false, focus = false, active = false, caret = false;
    {
        std::lock_guard lock(windows.Lock);
        auto inside = [&](HWND h) { return h && (h == window || IsDescendant(windows, window, h)); };
        capture = inside(windows.Capture);
        focus = destroying && inside(windows.Focus);
        active = windows.Active == window;
        caret = destroying && inside(windows.Input.Caret.Window);
        if (inside(windows.Input.Tracking.Window))
            windows.Input.Tracking = TTracking{};
        if (inside(windows.Input.MouseWindow))
            windows.Input.MouseWindow = nullptr;
        if (inside(windows.Input.LastClick.Window))
            windows.Input.LastClick.Valid = false;
    }
    if (capture)
        ReleaseCapture();
    // Successor runs under its own lock scope because ActivateWindow and DeactivateAll take the
    // lock themselves.
    if (active) {
        HWND next = nullptr;
        {
            std::lock_guard lock(windows.Lock);
            next = Successor(windows, window);
        }
        if (next)
            ActivateWindow(next, false);
        else
            DeactivateAll(false);
    }
    {
        std::lock_guard lock(windows.Lock);
        // Checked again because DeactivateAll clears Focus and activation handlers may move it.
        // Without this check, SetFocus(nullptr) would send a second WM_KILLFOCUS.
        focus = focus && windows.Focus && (windows.Focus == window || IsDescendant(windows, window, windows.Focus));
    }
    if (focus)
        SetFocus(nullptr);
    if (caret) {
        std::lock_guard lock(windows.Lock);
        // The caret is drawn off before its record is reset; otherwise its image would stay on
        // screen.
        DrawCaretLocked(windows, false);
        windows.Input.Caret = TCaret{};
    }
}

// ---- Focus ------------------------------------------------------------------------------------

HWND SetFocus(HWND window) {
    // A null window removes the focus without touching activation. An unknown handle or the
    // desktop fails with ERROR_INVALID_WINDOW_HANDLE. A window in an inactive top-level window
    // activates that window first.
    TWindowState& windows = Windows();
    HWND top = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        if (window) {
            TWindowRecord* record = FindRecord(windows, window);
            if (!record || window == windows.Desktop) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            TWindowRecord* topRecord = TopLevelOf(windows, record);
            if (topRecord && topRecord->Handle != windows.Active && !(topRecord->Style & WS_CHILD))
                top = topRecord->Handle;
        }
    }
    if (top)
        ActivateWindow(top, false);
    HWND old = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        old = windows.Focus;
        // Setting the current focus again sends no messages.
        if (old == window)
            return old;
    }
    if (old && IsWindow(old))
        SendInternal(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    {
        std::lock_guard lock(windows.Lock);
        if (windows.Focus != old)
            return old; // the old focus moved it elsewhere meanwhile
        // If the window was destroyed during WM_KILLFOCUS, the focus becomes nullptr and no
        // WM_SETFOCUS follows.
        windows.Focus = window && FindRecord(windows, window) ? window : nullptr;
    }
    if (window && IsWindow(window))
        SendInternal(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Focus;
}

HWND SetActiveWindow(HWND window) {
    // The previous window is read before validation, but nullptr is what comes back for an invalid
    // or disabled window. A desktop child passes this check yet stays inactive.
    HWND previous = GetActiveWindow();
    if (!IsWindow(window) || !IsWindowEnabled(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    ActivateWindow(window, false);
    return previous;
}

HWND GetActiveWindow() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Active;
}

BOOL SetForegroundWindow(HWND window) {
    if (!IsWindow(window))
        return FALSE;
    // Returns TRUE even when ActivateWindow ignores the window, for example a child of the
    // desktop.
    ActivateWindow(window, false);
    return TRUE;
}

HWND GetForegroundWindow() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // nullptr whenever the application itself is not active, whatever Active holds.
    return windows.ApplicationActive ? windows.Active : nullptr;
}

// ---- Capture ----------------------------------------------------------------------------------

HWND SetCapture(HWND window) {
    TWindowState& windows = Windows();
    HWND old = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        // An unknown window fails without changing the capture.
        if (!FindRecord(windows, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = windows.Capture;
        windows.Capture = window;
    }
    // Capturing again with the same window sends nothing; otherwise the old window learns the new
    // one through lParam.
    if (old && old != window && IsWindow(old))
        SendInternal(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

BOOL ReleaseCapture() {
    TWindowState& windows = Windows();
    HWND old = nullptr;
    POINT pointer;
    {
        std::lock_guard lock(windows.Lock);
        old = windows.Capture;
        windows.Capture = nullptr;
        // The pointer is copied under the lock because the injected move below runs without it.
        pointer = windows.Input.Pointer;
    }
    if (old && IsWindow(old)) {
        SendInternal(old, WM_CAPTURECHANGED, 0, 0);
        // The window under the pointer hears of it as from a movement.
        input::InjectMouseMove(pointer);
    }
    // Always TRUE, even when nothing was captured.
    return TRUE;
}

HWND GetCapture() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Capture;
}

} // namespace os

namespace os::input {

void DeactivateApplication() {
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        // Already inactive with no active window: returning here keeps repeated calls from sending
        // WM_ACTIVATEAPP FALSE again.
        if (!windows.ApplicationActive && !windows.Active)
            return;
    }
    DeactivateAll(true);
}

} // namespace os::input
