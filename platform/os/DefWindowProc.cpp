// The default handling of messages that a window procedure leaves alone.
#include "os/Messages.h"

#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/Painting.h"
#include "os/Windowing.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

// Every helper here reaches the window table through the current context, so each call works on
// the windows of whichever context is current.
TWindowState& Windows() { return Ctx().Windows; }

// A null text is stored as an empty string. A handle with no record is ignored.
void SetText(HWND window, const char* text) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    if (TWindowRecord* record = FindRecord(windows, window))
        record->Text = text ? text : "";
}

// Returns a copy taken under the lock, so callers can measure or copy it after the lock is
// released; an unknown handle gives an empty string.
std::string TextOf(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    return record ? record->Text : std::string();
}

// What of the record the default handling needs, read at once.
struct TFacts {
    bool Valid = false;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent = nullptr; // the parent of a child window
    bool SizeMoveSent = true;
    RECT Bounds;
    RECT Client;
    HBRUSH Background = nullptr;
    HCURSOR Cursor = nullptr;
};

// Takes a snapshot under the lock so callers can send messages afterwards with the lock released;
// on an unknown handle only Valid stays false. Parent is set only for a WS_CHILD window whose tree
// parent is not the desktop, so top-level windows and children of the desktop pass nothing upward.
TFacts FactsOf(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TFacts facts;
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return facts;
    facts.Valid = true;
    facts.Style = record->Style;
    facts.ExStyle = record->ExStyle;
    facts.Parent = (record->Style & WS_CHILD) && record->TreeParent != windows.Desktop ? record->TreeParent : nullptr;
    facts.SizeMoveSent = record->SizeMoveSent;
    facts.Bounds = record->Bounds;
    facts.Client = record->Client;
    // Background and Cursor come from the window's class; if the class key is not found both stay
    // null.
    if (auto it = windows.Classes.find(record->ClassKey); it != windows.Classes.end()) {
        facts.Background = it->second.Info.hbrBackground;
        facts.Cursor = it->second.Info.hCursor;
    }
    return facts;
}

// SizeMoveSent is read into facts before the record is marked, so the first WM_WINDOWPOSCHANGED of
// a window sends WM_SIZE and WM_MOVE even when the flags say nothing changed; later ones send them
// only for a real size or move.
LRESULT WindowPosChanged(HWND window, const WINDOWPOS* pos) {
    const TFacts facts = FactsOf(window);
    if (!facts.Valid || !pos)
        return 0;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window))
            record->SizeMoveSent = true;
    }
    // The size kind follows the style: WS_MINIMIZE wins over WS_MAXIMIZE. The values are client
    // width and height; e.g. a client of {8, 30, 208, 130} gives 200 by 100.
    if (!(pos->flags & SWP_NOSIZE) || !facts.SizeMoveSent) {
        const WPARAM kind = (facts.Style & WS_MINIMIZE) ? SIZE_MINIMIZED
                            : (facts.Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                          : SIZE_RESTORED;
        SendInternal(window, WM_SIZE, kind,
                     MAKELPARAM(static_cast<WORD>(facts.Client.right - facts.Client.left),
                                static_cast<WORD>(facts.Client.bottom - facts.Client.top)));
    }
    // The position is the client origin, the window's left and top plus the client offset. The
    // WORD casts keep only the low 16 bits, so -5 travels as 0xFFFB and reads back as a signed
    // short.
    if (!(pos->flags & SWP_NOMOVE) || !facts.SizeMoveSent)
        SendInternal(window, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(facts.Bounds.left + facts.Client.left),
                                static_cast<WORD>(facts.Bounds.top + facts.Client.top)));
    return 0;
}

// Limits are applied only to size changes, and popup or child windows without a sizing frame are
// left unclamped. Overlapped windows get limits even without a frame.
LRESULT WindowPosChanging(HWND window, WINDOWPOS* pos) {
    const TFacts facts = FactsOf(window);
    if (!facts.Valid || !pos || (pos->flags & SWP_NOSIZE))
        return 0;
    if (!(facts.Style & WS_THICKFRAME) && (facts.Style & (WS_POPUP | WS_CHILD)))
        return 0;
    MINMAXINFO info;
    // The defaults are filled first, so the window procedure only has to change the fields it
    // cares about in WM_GETMINMAXINFO.
    DefGetMinMaxInfo(window, &info);
    SendInternal(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The upper bound is raised to the minimum when the maximum is smaller, keeping std::clamp's
    // bounds in order. With min 100 and max 50, a cx of 30 or 300 becomes 100.
    pos->cx = std::clamp<int>(pos->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
    pos->cy = std::clamp<int>(pos->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    return 0;
}

// Returns 1, meaning erased, only when the class has a background brush and a context was given.
// The rectangle is in client coordinates starting at 0,0.
LRESULT EraseBackground(HWND window, HDC hdc) {
    const TFacts facts = FactsOf(window);
    if (!facts.Background || !hdc)
        return 0;
    RECT client{0, 0, facts.Client.right - facts.Client.left, facts.Client.bottom - facts.Client.top};
    FillRect(hdc, &client, facts.Background);
    return 1;
}

LRESULT SetCursorDefault(HWND window, HWND over, LPARAM lParam) {
    const TFacts facts = FactsOf(window);
    // A child first offers the message to its parent, and a TRUE answer there ends the handling.
    if (facts.Parent && SendInternal(facts.Parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(over), lParam))
        return TRUE;
    // The hit-test code is read as a signed SHORT because HTERROR is negative. The high word
    // carries the mouse message that caused the query.
    const auto hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
    const UINT mouse = HIWORD(static_cast<uintptr_t>(lParam));
    switch (hit) {
    case HTERROR:
        // A click on a window that a modal window has disabled brings that window forward.
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
            // Only when the root's last active popup is a different window is it activated; the
            // message still returns FALSE.
            HWND top = GetAncestor(window, GA_ROOT);
            HWND popup = top ? GetLastActivePopup(top) : nullptr;
            if (popup && popup != top)
                SetActiveWindow(popup);
        }
        return FALSE;
    case HTCLIENT:
        // Without a class cursor it returns FALSE, leaving the cursor as it is.
        if (facts.Cursor) {
            SetCursor(facts.Cursor);
            return TRUE;
        }
        return FALSE;
    case HTLEFT:
    case HTRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZEWE)); return TRUE;
    case HTTOP:
    case HTBOTTOM: SetCursor(LoadCursor(nullptr, IDC_SIZENS)); return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: SetCursor(LoadCursor(nullptr, IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: SetCursor(LoadCursor(nullptr, IDC_SIZENESW)); return TRUE;
    default: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return TRUE;
    }
}

// WM_PRINT: the frame, the background, the client area and the children into the given context.
LRESULT Print(HWND window, HDC hdc, LPARAM flags) {
    // The flags are handled in this order: frame, then background, then client, then children.
    // Each step draws into the same context with its own offset.
    const TFacts facts = FactsOf(window);
    if (!facts.Valid || !hdc)
        return 0;
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(window))
        return 0;
    if (flags & PRF_NONCLIENT) {
        bool active = false;
        {
            TWindowState& windows = Windows();
            std::lock_guard lock(windows.Lock);
            if (const TWindowRecord* record = FindRecord(windows, window))
                active = record->NcActive;
        }
        PaintFrame(window, hdc, active);
    }
    // With PRF_NONCLIENT the origin moves from the frame's corner to the client's corner. The clip
    // limits background, client and children to the client size. RestoreDC at the end undoes both
    // for the caller.
    const int saved = SaveDC(hdc);
    OffsetViewportOrgEx(hdc, (flags & PRF_NONCLIENT) ? facts.Client.left : 0,
                        (flags & PRF_NONCLIENT) ? facts.Client.top : 0, nullptr);
    IntersectClipRect(hdc, 0, 0, facts.Client.right - facts.Client.left, facts.Client.bottom - facts.Client.top);
    if (flags & PRF_ERASEBKGND)
        SendInternal(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    if (flags & PRF_CLIENT)
        SendInternal(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), flags);
    if (flags & PRF_CHILDREN) {
        // The child list is copied under the lock so each child's WM_PRINT runs with the lock
        // released.
        std::vector<HWND> children;
        {
            TWindowState& windows = Windows();
            std::lock_guard lock(windows.Lock);
            if (const TWindowRecord* record = FindRecord(windows, window))
                children = record->Children;
        }
        // Bottom of the z-order first, so that the upper windows end on top.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const TFacts child = FactsOf(*it);
            if (!child.Valid || !(child.Style & WS_VISIBLE))
                continue;
            const int inner = SaveDC(hdc);
            OffsetViewportOrgEx(hdc, child.Bounds.left, child.Bounds.top, nullptr);
            // A visible child always prints its frame, and PRF_CHECKVISIBLE is dropped because its
            // WS_VISIBLE bit has already been checked. Its origin is its Bounds corner inside this
            // window's client area.
            SendInternal(*it, WM_PRINT, reinterpret_cast<WPARAM>(hdc), (flags & ~PRF_CHECKVISIBLE) | PRF_NONCLIENT);
            RestoreDC(hdc, inner);
        }
    }
    RestoreDC(hdc, saved);
    return 0;
}

// Posts one WM_IME_CHAR per unit of the input method's result.
void PostImeResult(HWND window) {
    // The result is copied under the lock and posted afterwards. One message per UTF-16 unit means
    // a surrogate pair arrives as two WM_IME_CHAR messages; lParam 1 is the repeat count.
    std::u16string result;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        result = windows.Input.Ime.Result;
    }
    for (char16_t c : result)
        PostMessage(window, WM_IME_CHAR, c, 1);
}

} // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Stores the creation name as the window text and returns TRUE, so creation goes on.
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName)
            SetText(window, create->lpszName);
        return TRUE;
    }
    case WM_NCCALCSIZE: return DefNcCalcSize(window, wParam, lParam);
    case WM_NCHITTEST: return DefNcHitTest(window, lParam);
    case WM_NCPAINT: DefNcPaint(window, reinterpret_cast<HRGN>(wParam)); return 0;
    // Records the new frame state whatever wParam is. The frame is repainted only for a full
    // caption on a showing window; region 1 asks for the whole frame.
    case WM_NCACTIVATE: {
        bool captioned = false;
        {
            TWindowState& windows = Windows();
            std::lock_guard lock(windows.Lock);
            if (TWindowRecord* record = FindRecord(windows, window)) {
                record->NcActive = wParam != 0;
                captioned = (record->Style & WS_CAPTION) == WS_CAPTION && IsShowing(windows, *record);
            }
        }
        if (captioned)
            DefNcPaint(window, reinterpret_cast<HRGN>(intptr_t{1}));
        return TRUE;
    }
    case WM_NCLBUTTONDOWN: return DefNcLButtonDown(window, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // A caption double click toggles maximize only when the window has a maximize box. A
        // double click on the system menu closes the window.
        if (wParam == HTCAPTION && (FactsOf(window).Style & WS_MAXIMIZEBOX))
            return SendInternal(window, WM_SYSCOMMAND, IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        if (wParam == HTSYSMENU)
            return SendInternal(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    case WM_SYSCOMMAND: return DefSysCommand(window, wParam, lParam);
    case WM_WINDOWPOSCHANGING: return WindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_WINDOWPOSCHANGED: return WindowPosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_ERASEBKGND: return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    // BeginPaint and EndPaint validate the update region, so an unhandled WM_PAINT is not
    // generated again, though nothing is drawn.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINT: return Print(window, reinterpret_cast<HDC>(wParam), lParam);
    case WM_SETCURSOR: return SetCursorDefault(window, reinterpret_cast<HWND>(wParam), lParam);
    case WM_MOUSEACTIVATE: {
        const TFacts facts = FactsOf(window);
        // A parent's nonzero answer wins; otherwise, or for windows without a parent, the window
        // is activated.
        if (facts.Parent)
            if (const LRESULT answer = SendInternal(facts.Parent, WM_MOUSEACTIVATE, wParam, lParam))
                return answer;
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        // Focus moves to the window only when it is being activated and is not minimized; the high
        // word is the minimized flag.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(window);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_SETREDRAW: {
        // Drawing off hides the window from painting without hiding it from the screen.
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window)) {
            if (wParam) {
                record->Style |= WS_VISIBLE;
                NotePaintChange(windows);
            } else {
                record->Style &= ~WS_VISIBLE;
            }
            RebindWindowDCs(windows);
        }
        return 0;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SETTEXT: {
        SetText(window, reinterpret_cast<const char*>(lParam));
        const TFacts facts = FactsOf(window);
        // The new text shows at once on a visible window with a full caption; the frame is redrawn
        // whole.
        if ((facts.Style & WS_CAPTION) == WS_CAPTION && IsWindowVisible(window))
            DefNcPaint(window, reinterpret_cast<HRGN>(intptr_t{1}));
        return TRUE;
    }
    // The length is in chars and excludes the terminator.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(TextOf(window).size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const std::string text = TextOf(window);
        // At most wParam - 1 chars are copied, leaving room for the terminator. "Hello" into a
        // buffer of 4 gives "Hel" and returns 3, and a zero size returns 0 with the buffer
        // untouched.
        const size_t count = std::min<size_t>(text.size(), wParam - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is the context code, set while Alt is held, so only Alt+F4 closes. The
        // close goes to the root window, so a child that has the focus closes its top-level
        // window.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (LPARAM{1} << 29))) {
            HWND top = GetAncestor(window, GA_ROOT);
            SendInternal(top ? top : window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
    // These bubble up the parent chain until a procedure answers; a window without a parent
    // returns 0.
    case WM_HELP: {
        const TFacts facts = FactsOf(window);
        return facts.Parent ? SendInternal(facts.Parent, message, wParam, lParam) : 0;
    }
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR)
            PostImeResult(window);
        return 0;
    // Posting turns each input-method unit into ordinary WM_CHAR input with the same parameters.
    case WM_IME_CHAR: PostMessage(window, WM_CHAR, wParam, lParam); return 0;
    default: return 0;
    }
}

} // namespace os
