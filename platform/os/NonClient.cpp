// The non-client area in the classic look: frame sizes by style, painting of borders, caption
// and caption buttons, hit testing, the pressed caption buttons, moving and sizing with the mouse,
// the system commands and the tracking limits of a window.
#include "os/Windowing.h"

#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/LastError.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/gdi/Gdi.h"

#include <algorithm>

namespace os {

namespace {

TWindowState& Windows() { return Ctx().Windows; }

// Where the parts of a frame lie, in window coordinates.
struct TFrame {
    int Border = 0;     // outer border on every side
    bool Thick = false; // sizing border
    // Thick, Dialog and Thin exclude each other. A sizing border wins, then a dialog frame, then a
    // thin border.
    bool Dialog = false;
    bool Thin = false;
    int Caption = 0;    // caption height, its separator line included
    bool Tool = false;
    int Edge = 0;       // client edge inside the border
    // A static edge is one pixel and applies only when there is no client edge.
    bool StaticEdge = false;
    RECT CaptionBar;    // the coloured bar
    // Each rectangle is set only when its Has flag is true.
    RECT Close, Maximize, Minimize, Help, Icon;
    bool HasClose = false, HasMaximize = false, HasMinimize = false, HasHelp = false, HasIcon = false;
};

// `width` is the window width and only places the caption bar and buttons. Callers that need only
// sizes pass 0.
TFrame FrameOf(TWindowState& windows, DWORD style, DWORD exStyle, int width, bool hasIcon) {
    TFrame f;
    f.Thick = (style & WS_THICKFRAME) != 0;
    f.Dialog = !f.Thick && ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME));
    f.Thin = !f.Thick && !f.Dialog && (style & WS_BORDER);
    f.Border = f.Thick ? MetricLocked(windows, SM_CXFRAME)
               : f.Dialog ? MetricLocked(windows, SM_CXDLGFRAME)
               : f.Thin ? MetricLocked(windows, SM_CXBORDER)
                        : 0;
    f.Tool = (exStyle & WS_EX_TOOLWINDOW) != 0;
    if ((style & WS_CAPTION) == WS_CAPTION)
        f.Caption = MetricLocked(windows, f.Tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    f.Edge = (exStyle & WS_EX_CLIENTEDGE) ? MetricLocked(windows, SM_CXEDGE) : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    f.StaticEdge = !(exStyle & WS_EX_CLIENTEDGE) && (exStyle & WS_EX_STATICEDGE);
    if (!f.Caption)
        return f;
    // The bar stops one row short of the caption height, and that row is the separator DrawCaption
    // draws. With Border 4 and Caption 19, the bar covers rows 4..21, the separator is row 22, and
    // the client starts at 23.
    f.CaptionBar = RECT{f.Border, f.Border, width - f.Border, f.Border + f.Caption - 1};
    // Buttons go right to left from 2 pixels inside the bar, each `place` moving `right` to the
    // new button's left. With bar right 396 and a button width of 18 - 2 = 16, Close is 378..394.
    // A 2-pixel gap follows, then Maximize 360..376 and Minimize 344..360.
    const int buttonWidth = MetricLocked(windows, f.Tool ? SM_CXSMSIZE : SM_CXSIZE) - 2;
    const int buttonHeight = MetricLocked(windows, f.Tool ? SM_CYSMSIZE : SM_CYSIZE) - 4;
    const int top = f.CaptionBar.top + 2;
    int right = f.CaptionBar.right - 2;
    auto place = [&](RECT& r) {
        r = RECT{right - buttonWidth, top, right, top + buttonHeight};
        right = r.left;
    };
    f.HasClose = (style & WS_SYSMENU) != 0;
    // Maximize and Minimize come as a pair whenever either box style is set. DrawButton greys the
    // one whose style is missing. Help shows only without the pair.
    f.HasMaximize = f.HasClose && !f.Tool && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    f.HasMinimize = f.HasMaximize;
    f.HasHelp = f.HasClose && !f.HasMaximize && (exStyle & WS_EX_CONTEXTHELP);
    if (f.HasClose) {
        place(f.Close);
        right -= 2;
    }
    if (f.HasMaximize) {
        place(f.Maximize);
        place(f.Minimize);
    }
    if (f.HasHelp)
        place(f.Help);
    f.HasIcon = f.HasClose && !f.Tool && !(exStyle & WS_EX_DLGMODALFRAME) && hasIcon;
    if (f.HasIcon)
        f.Icon = RECT{f.CaptionBar.left + 2, f.CaptionBar.top + 1, f.CaptionBar.left + 18, f.CaptionBar.top + 17};
    return f;
}

// The frame of an existing window with its facts (lock held).
struct TWindowFrame {
    bool Valid = false;
    TFrame Frame;
    RECT Window; // screen
    RECT Client; // window coordinates
    DWORD Style = 0;
    DWORD ExStyle = 0;
    bool Active = false;
    bool NoClose = false;
    int Corner = 0; // reach of the corners of a sizing border
};

// The facts are copied under the lock, so callers use them after it is released. An unknown handle
// gives Valid false and default fields.
TWindowFrame WindowFrame(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TWindowFrame out;
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return out;
    out.Valid = true;
    out.Window = ScreenWindowRect(windows, *record);
    out.Client = record->Client;
    out.Style = record->Style;
    out.ExStyle = record->ExStyle;
    out.Active = record->NcActive;
    bool icon = false;
    if (auto it = windows.Classes.find(record->ClassKey); it != windows.Classes.end()) {
        icon = it->second.Info.hIcon != nullptr;
        out.NoClose = (it->second.Info.style & CS_NOCLOSE) != 0;
    }
    out.Frame = FrameOf(windows, record->Style, record->ExStyle, out.Window.right - out.Window.left, icon);
    out.Corner = MetricLocked(windows, SM_CYCAPTION);
    return out;
}

// Right and bottom are exclusive.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The caption button at a point in window coordinates (HTNOWHERE when none).
LRESULT ButtonAt(const TFrame& f, POINT p) {
    if (f.HasHelp && Inside(f.Help, p))
        return HTHELP;
    if (f.HasMaximize && Inside(f.Maximize, p))
        return HTMAXBUTTON;
    if (f.HasMinimize && Inside(f.Minimize, p))
        return HTMINBUTTON;
    if (f.HasClose && Inside(f.Close, p))
        return HTCLOSE;
    return HTNOWHERE;
}

// Draws one caption button, pressed or not.
void DrawButton(HDC hdc, const TWindowFrame& w, LRESULT button, bool pushed) {
    const TFrame& f = w.Frame;
    RECT r;
    UINT kind = 0;
    bool inactive = false;
    switch (button) {
    case HTCLOSE:
        r = f.Close;
        kind = DFCS_CAPTIONCLOSE;
        inactive = w.NoClose;
        break;
    case HTMAXBUTTON:
        r = f.Maximize;
        kind = (w.Style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
        inactive = !(w.Style & WS_MAXIMIZEBOX);
        break;
    case HTMINBUTTON:
        r = f.Minimize;
        kind = (w.Style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN;
        inactive = !(w.Style & WS_MINIMIZEBOX);
        break;
    case HTHELP:
        r = f.Help;
        kind = DFCS_CAPTIONHELP;
        break;
    default: return;
    }
    DrawFrameControl(hdc, &r, DFC_CAPTION, kind | (pushed ? DFCS_PUSHED : 0u) | (inactive ? DFCS_INACTIVE : 0u));
}

// Draws `width` nested one-pixel frames moving inward, which fills a band. A width of 0 or less
// draws nothing.
void FillBand(HDC hdc, RECT outer, int width, HBRUSH brush) {
    for (int i = 0; i < width; ++i) {
        FrameRect(hdc, &outer, brush);
        InflateRect(&outer, -1, -1);
    }
}

// Draws the caption bar, its buttons and (when fonts can draw) its text.
void DrawCaption(HWND window, HDC hdc, const TWindowFrame& w, bool active, LRESULT pushed) {
    const TFrame& f = w.Frame;
    RECT bar = f.CaptionBar;
    const int first = active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION;
    const int second = active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION;
    int gradient = 0;
    SystemParametersInfoW(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    if (gradient) {
        const COLORREF a = GetSysColor(first), b = GetSysColor(second);
        TRIVERTEX v[2];
        // TRIVERTEX channels are 16-bit, so each 8-bit component is shifted up: 0x80 becomes
        // 0x8000. The fill runs horizontally from the first colour at the left to the second at
        // the right.
        v[0] = TRIVERTEX{bar.left, bar.top, static_cast<COLOR16>(GetRValue(a) << 8), static_cast<COLOR16>(GetGValue(a) << 8),
                         static_cast<COLOR16>(GetBValue(a) << 8), 0};
        v[1] = TRIVERTEX{bar.right, bar.bottom, static_cast<COLOR16>(GetRValue(b) << 8), static_cast<COLOR16>(GetGValue(b) << 8),
                         static_cast<COLOR16>(GetBValue(b) << 8), 0};
        GRADIENT_RECT mesh{0, 1};
        GradientFill(hdc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    } else {
        FillRect(hdc, &bar, GetSysColorBrush(first));
    }
    RECT line{bar.left, bar.bottom, bar.right, bar.bottom + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_3DFACE));
    RECT text = bar;
    // Text starts past the 16-pixel icon, or 3 pixels in, and ends 2 pixels before the leftmost
    // button: Help, else Minimize, else Close.
    text.left += f.HasIcon ? 20 : 3;
    text.right = f.HasHelp ? f.Help.left : f.HasMinimize ? f.Minimize.left : f.HasClose ? f.Close.left : bar.right;
    text.right -= 2;
    DrawCaptionText(window, hdc, text, active, f.Tool);
    if (f.HasClose)
        DrawButton(hdc, w, HTCLOSE, pushed == HTCLOSE);
    if (f.HasMaximize)
        DrawButton(hdc, w, HTMAXBUTTON, pushed == HTMAXBUTTON);
    if (f.HasMinimize)
        DrawButton(hdc, w, HTMINBUTTON, pushed == HTMINBUTTON);
    if (f.HasHelp)
        DrawButton(hdc, w, HTHELP, pushed == HTHELP);
}

void PaintWithButton(HWND window, HDC hdc, bool active, LRESULT pushed) {
    const TWindowFrame w = WindowFrame(window);
    if (!w.Valid)
        return;
    const TFrame& f = w.Frame;
    // Drawing is in window-DC coordinates, with (0, 0) at the window's top-left corner.
    RECT r{0, 0, w.Window.right - w.Window.left, w.Window.bottom - w.Window.top};
    if (f.Thick || f.Dialog) {
        // The raised edge takes 2 pixels and BF_ADJUST shrinks `r` past it. The band fills the
        // rest of the border: with Border 4, 2 pixels of band.
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int rest = f.Border - 2;
        FillBand(hdc, r, rest, GetSysColorBrush(f.Thick ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE));
    } else if (f.Thin) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    }
    if (f.Caption)
        DrawCaption(window, hdc, w, active, pushed);
    if (f.Edge) {
        RECT edge = w.Client;
        // The client edge is drawn just outside the client rectangle, inside the border.
        InflateRect(&edge, f.Edge, f.Edge);
        if (f.StaticEdge)
            DrawEdge(hdc, &edge, BDR_SUNKENOUTER, BF_RECT);
        else
            DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    }
}

// Follows the mouse on a pressed caption button until it is released; true when released over it.
bool TrackButton(HWND window, LRESULT button) {
    // Mouse moves and the button-up are consumed here and never dispatched, while other messages
    // are dispatched. The frame is re-read for each message so a window that changes still hits
    // correctly.
    SetCapture(window);
    bool over = true;
    auto redraw = [&](bool pushed) {
        bool active = false;
        {
            TWindowState& windows = Windows();
            std::lock_guard lock(windows.Lock);
            if (const TWindowRecord* record = FindRecord(windows, window))
                active = record->NcActive;
        }
        HDC hdc = GetWindowDC(window);
        PaintWithButton(window, hdc, active, pushed ? button : HTNOWHERE);
        ReleaseDC(window, hdc);
    };
    redraw(true);
    MSG msg;
    bool released = false;
    while (GetCapture() == window) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A WM_QUIT is posted again so the outer message loop still ends.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            POINT p = msg.pt;
            const TWindowFrame w = WindowFrame(window);
            const bool now = ButtonAt(w.Frame, POINT{p.x - w.Window.left, p.y - w.Window.top}) == button;
            if (msg.message == WM_LBUTTONUP) {
                released = now;
                break;
            }
            // Redraws only when the pointer crosses the button's edge.
            if (now != over) {
                over = now;
                redraw(over);
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    if (IsWindow(window))
        redraw(false);
    return released;
}

void Help(HWND window);

// Moves or sizes the window with the mouse until the button is released (Escape puts it back).
void MoveSizeLoop(HWND window, WPARAM command, LPARAM lParam) {
    // The low four bits of an SC_SIZE command carry the WMSZ edge set by DefNcLButtonDown. SC_MOVE
    // gives 0, a plain move.
    const WPARAM edge = (command & 0xFFF0) == SC_SIZE ? (command & 0x000F) : 0;
    POINT start{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // An lParam of 0, as from a command sent without a point, starts from the cursor.
    if (!lParam)
        GetCursorPos(&start);
    RECT original;
    HWND parent = nullptr;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return;
        original = record->Bounds;
        // A child's Bounds are relative to its parent's client area. `parent` converts them to
        // screen coordinates for WM_MOVING and WM_SIZING.
        parent = (record->Style & WS_CHILD) ? record->TreeParent : nullptr;
    }
    MINMAXINFO info;
    DefGetMinMaxInfo(window, &info);
    // The defaults are filled first, so the window procedure only changes what it wants in
    // WM_GETMINMAXINFO.
    SendInternal(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    SendInternal(window, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(window);
    // Each step starts from `original` and `start`, so clamping never accumulates. The moving edge
    // keeps the size within the track limits. With right 500, min 120 and max 800, dragging the
    // left edge to 450 clamps it to 500 - 120 = 380.
    auto place = [&](POINT p) {
        const LONG dx = p.x - start.x, dy = p.y - start.y;
        RECT r = original;
        if (!edge) {
            OffsetRect(&r, dx, dy);
        } else {
            if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
                r.left = std::clamp<LONG>(r.left + dx, r.right - info.ptMaxTrackSize.x, r.right - info.ptMinTrackSize.x);
            if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
                r.right = std::clamp<LONG>(r.right + dx, r.left + info.ptMinTrackSize.x, r.left + info.ptMaxTrackSize.x);
            if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
                r.top = std::clamp<LONG>(r.top + dy, r.bottom - info.ptMaxTrackSize.y, r.bottom - info.ptMinTrackSize.y);
            if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
                r.bottom = std::clamp<LONG>(r.bottom + dy, r.top + info.ptMinTrackSize.y, r.top + info.ptMaxTrackSize.y);
        }
        // The window procedure sees (and may change) the rectangle in screen coordinates.
        POINT offset{0, 0};
        if (parent)
            ClientToScreen(parent, &offset);
        OffsetRect(&r, offset.x, offset.y);
        SendInternal(window, edge ? WM_SIZING : WM_MOVING, edge, reinterpret_cast<LPARAM>(&r));
        OffsetRect(&r, -offset.x, -offset.y);
        // A move passes SWP_NOSIZE so only the position changes.
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (edge ? 0u : SWP_NOSIZE));
    };
    MSG msg;
    while (GetCapture() == window) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_MOUSEMOVE && msg.hwnd == window) {
            place(msg.pt);
            continue;
        }
        if (msg.message == WM_LBUTTONUP && msg.hwnd == window)
            break;
        // Escape puts the window back where it started, while Return keeps the current place.
        // Other keys are dispatched.
        if (msg.message == WM_KEYDOWN && (msg.wParam == static_cast<WPARAM>(VK_ESCAPE) || msg.wParam == static_cast<WPARAM>(VK_RETURN))) {
            if (msg.wParam == static_cast<WPARAM>(VK_ESCAPE))
                SetWindowPos(window, nullptr, original.left, original.top, original.right - original.left,
                             original.bottom - original.top, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    if (IsWindow(window))
        SendInternal(window, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace

// ---- Internal --------------------------------------------------------------------------------------

RECT DefaultClientRect(TWindowState& windows, DWORD style, DWORD exStyle, const RECT& window) {
    // The window rectangle is shrunk by border and edge on each side plus the caption on top. With
    // window 0,0,400,300, Border 4, Caption 19 and Edge 2, the client is 6,25,394,294. Too small a
    // window gives an empty rectangle, not a negative one.
    const TFrame f = FrameOf(windows, style, exStyle, window.right - window.left, false);
    RECT client{window.left + f.Border + f.Edge, window.top + f.Border + f.Caption + f.Edge,
                window.right - f.Border - f.Edge, window.bottom - f.Border - f.Edge};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

LRESULT DefNcCalcSize(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!lParam)
        return 0;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return 0;
    // A non-zero wParam means lParam is NCCALCSIZE_PARAMS, of which only the first rectangle is
    // replaced. Otherwise lParam is one RECT.
    RECT* target = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    *target = DefaultClientRect(windows, record->Style, record->ExStyle, *target);
    return 0;
}

LRESULT DefNcHitTest(HWND window, LPARAM lParam) {
    const TWindowFrame w = WindowFrame(window);
    if (!w.Valid)
        return HTNOWHERE;
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // lParam holds a screen point, which is converted to window coordinates below.
    if (!Inside(w.Window, screen))
        return HTNOWHERE;
    const POINT p{screen.x - w.Window.left, screen.y - w.Window.top};
    // A minimized window is caption everywhere.
    if (w.Style & WS_MINIMIZE)
        return HTCAPTION;
    if (Inside(w.Client, p))
        return HTCLIENT;
    const TFrame& f = w.Frame;
    const int width = w.Window.right - w.Window.left, height = w.Window.bottom - w.Window.top;
    // A maximized window has no sizing hits.
    if (f.Thick && !(w.Style & WS_MAXIMIZE)) {
        const int corner = w.Corner;
        const bool left = p.x < f.Border, right = p.x >= width - f.Border;
        const bool top = p.y < f.Border, bottom = p.y >= height - f.Border;
        if (left || right || top || bottom) {
            // Along the sizing border, a point within Corner (the caption height) of a corner hits
            // that corner. With width 400, Border 4 and Corner 19, point (397, 10) is on the right
            // border near the top, giving HTTOPRIGHT.
            const bool nearLeft = p.x < corner, nearRight = p.x >= width - corner;
            const bool nearTop = p.y < corner, nearBottom = p.y >= height - corner;
            if ((top && nearLeft) || (left && nearTop))
                return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop))
                return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom))
                return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom))
                return HTBOTTOMRIGHT;
            return left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM;
        }
    }
    // The caption hit includes the separator row below the bar. What remains of the frame, the
    // client edge included, is HTBORDER.
    if (f.Caption && p.y >= f.CaptionBar.top && p.y < f.CaptionBar.bottom + 1 && p.x >= f.CaptionBar.left &&
        p.x < f.CaptionBar.right) {
        if (const LRESULT button = ButtonAt(f, p); button != HTNOWHERE)
            return button;
        if (f.HasIcon && Inside(f.Icon, p))
            return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

void PaintFrame(HWND window, HDC hdc, bool active) { PaintWithButton(window, hdc, active, HTNOWHERE); }

void DefNcPaint(HWND window, HRGN region) {
    bool active = false;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        if (!record || !IsShowing(windows, *record))
            return;
        active = record->NcActive;
    }
    // A region of 1 stands for the whole frame, as does none. A real region clips the drawing.
    const bool whole = !region || region == reinterpret_cast<HRGN>(intptr_t{1});
    HDC hdc = GetDCEx(window, whole ? nullptr : region, DCX_WINDOW | DCX_USESTYLE | (whole ? 0u : DCX_INTERSECTRGN));
    PaintFrame(window, hdc, active);
    ReleaseDC(window, hdc);
}

LRESULT DefNcLButtonDown(HWND window, WPARAM hit, LPARAM lParam) {
    switch (static_cast<LRESULT>(hit)) {
    case HTCAPTION: return SendInternal(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        // This relies on the sizing hit codes running in the same order as the WMSZ codes. With
        // the Win32 values, HTTOPLEFT 13 gives 13 - 10 + 1 = 4, which is WMSZ_TOPLEFT.
        return SendInternal(window, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTHELP: {
        const TWindowFrame w = WindowFrame(window);
        // Presses on disabled buttons do nothing. The command is chosen from the style read at the
        // press.
        if ((hit == HTCLOSE && w.NoClose) || (hit == HTMAXBUTTON && !(w.Style & WS_MAXIMIZEBOX)) ||
            (hit == HTMINBUTTON && !(w.Style & WS_MINIMIZEBOX)))
            return 0;
        if (!TrackButton(window, static_cast<LRESULT>(hit)))
            return 0;
        WPARAM command = SC_CLOSE;
        if (hit == HTMINBUTTON)
            command = (w.Style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
        else if (hit == HTMAXBUTTON)
            command = (w.Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
        else if (hit == HTHELP)
            command = SC_CONTEXTHELP;
        return SendInternal(window, WM_SYSCOMMAND, command, lParam);
    }
    default: return 0;
    }
}

LRESULT DefSysCommand(HWND window, WPARAM command, LPARAM lParam) {
    // The low four bits are masked off because they carry the sizing edge.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        if (!WindowFrame(window).NoClose)
            SendInternal(window, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
    case SC_MOVE:
    case SC_SIZE:
        // A maximized window can be moved but not sized.
        if (!IsZoomed(window) || (command & 0xFFF0) == SC_MOVE)
            MoveSizeLoop(window, command, lParam);
        return 0;
    case SC_CONTEXTHELP: Help(window); return 0;
    default: return 0;
    }
}

void DefGetMinMaxInfo(HWND window, MINMAXINFO* info) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    *info = MINMAXINFO{};
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return;
    info->ptMinTrackSize = POINT{MetricLocked(windows, SM_CXMINTRACK), MetricLocked(windows, SM_CYMINTRACK)};
    info->ptMaxTrackSize = POINT{MetricLocked(windows, SM_CXMAXTRACK), MetricLocked(windows, SM_CYMAXTRACK)};
    // A window with neither a sizing border nor a caption has no minimum track size.
    if (!(record->Style & (WS_THICKFRAME | WS_CAPTION)))
        info->ptMinTrackSize = POINT{0, 0};
    // Only the border is needed, so the width passed is 0.
    const int border = FrameOf(windows, record->Style, record->ExStyle, 0, false).Border;
    if (!IsTopLevel(windows, *record)) {
        const TWindowRecord* parent = FindRecord(windows, record->TreeParent);
        const LONG w = parent ? parent->Client.right - parent->Client.left : 0;
        const LONG h = parent ? parent->Client.bottom - parent->Client.top : 0;
        info->ptMaxSize = POINT{w + 2 * border, h + 2 * border};
        info->ptMaxPosition = POINT{-border, -border};
        return;
    }
    const RECT work = WorkAreaNearest(windows, ScreenWindowRect(windows, *record));
    // The maximized window overhangs its work area, or its parent's client area, by the border on
    // each side. A work area of 0,0,1920,1040 with Border 4 gives size 1928x1048 at (-4, -4).
    info->ptMaxSize = POINT{work.right - work.left + 2 * border, work.bottom - work.top + 2 * border};
    info->ptMaxPosition = POINT{work.left - border, work.top - border};
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
    if (!rect)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // This is the inverse of DefaultClientRect. The menu argument is not used.
    const TFrame f = FrameOf(windows, style, exStyle, 0, false);
    rect->left -= f.Border + f.Edge;
    rect->right += f.Border + f.Edge;
    rect->top -= f.Border + f.Edge + f.Caption;
    rect->bottom += f.Border + f.Edge;
    return TRUE;
}

namespace {

// Context help: the next click names the window it falls on, which receives WM_HELP.
void Help(HWND window) {
    // Until the next click, mouse messages other than button presses are swallowed, so nothing
    // under the help cursor reacts. A right click or Escape ends without help. The previous cursor
    // is restored at the end.
    SetCapture(window);
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_HELP));
    MSG msg;
    while (GetCapture() == window) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
            ReleaseCapture();
            if (msg.message == WM_LBUTTONDOWN) {
                HWND target = WindowFromPoint(msg.pt);
                if (target) {
                    HELPINFO help;
                    // The target learns its control id from GWLP_ID and the click point in screen
                    // coordinates.
                    help.iCtrlId = static_cast<int>(GetWindowLongPtr(target, GWLP_ID));
                    help.hItemHandle = reinterpret_cast<HANDLE>(target);
                    help.MousePos = msg.pt;
                    SendInternal(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                }
            }
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE))
            break;
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == window)
        ReleaseCapture();
    SetCursor(previous);
}

} // namespace

} // namespace os
