// Scrolling containers: ranges from the children, scroll bars drawn in the frame and worked by the
// mouse and the wheel, content moved by the scroll position; the scroll box.
#include "vcl/Forms.h"

#include "vcl/Controls_Internal.h"

#include "os/Painting.h"
#include "os/Screen.h"

#include <algorithm>

namespace vcl {

namespace {

// Scroll requests (the low word of WM_HSCROLL and WM_VSCROLL).
constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
              SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;

} // namespace

// ---- Moving the content ----------------------------------------------------------------------------------

void TWinControl::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0)
        return;
    // DisableAlign is paired with the FAlignLevel decrement further down, so the shifts made in
    // between run inside one alignment lock.
    DisableAlign();
    // Graphic children have no window of their own, so only their stored coordinates change; they
    // show up at the new place when the client is repainted at the end.
    for (TControl* control : FControls) {
        control->FLeft += dx;
        control->FTop += dy;
    }
    // A windowed child with a handle is moved by the OS to its current FLeft/FTop plus the shift,
    // keeping its size, z-order and activation. A child without a handle only has its stored
    // coordinates shifted, so it is created at the new place later.
    for (TWinControl* control : FWinControls) {
        if (control->FHandle)
            os::SetWindowPos(control->FHandle, nullptr, control->FLeft + dx, control->FTop + dy, 0, 0,
                             os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE);
        else
            control->FLeft += dx, control->FTop += dy;
    }
    // Any alignment request recorded while the children were being shifted is dropped before the
    // level goes back down, because these moves are meant as they are.
    FControlState.Exclude(csAlignmentNeeded);
    FAlignLevel--;
    // The whole client area is invalidated with erase so graphic children are painted at their
    // shifted places.
    if (FHandle)
        os::InvalidateRect(FHandle, nullptr, os::TRUE);
}

// ---- TControlScrollBar ----------------------------------------------------------------------------------

void TControlScrollBar::Assign(TPersistent* source) {
    // Range is assigned before position so SetPosition clamps against the copied range. Both
    // setters return early when the value is unchanged, so content moves and bars refresh only on
    // a real change.
    if (auto* other = dynamic_cast<TControlScrollBar*>(source)) {
        FIncrement = other->FIncrement;
        FVisible = other->FVisible;
        FTracking = other->FTracking;
        FSize = other->FSize;
        SetRange(other->FRange);
        SetPosition(other->FPosition);
        return;
    }
    // A source that is not a scroll bar goes to the base Assign.
    TPersistent::Assign(source);
}

// A positive FSize overrides the system metric. Zero or less uses the system width of a vertical
// bar or height of a horizontal one.
int TControlScrollBar::GetThickness() const {
    if (FSize > 0)
        return FSize;
    return os::GetSystemMetrics(FKind == TScrollBarKind::sbVertical ? os::SM_CXVSCROLL : os::SM_CYHSCROLL);
}

// The largest position is the range minus the visible page on this axis, and never below zero.
// Range 500 with a client height of 200 gives 300; a range of 150 gives 0.
int TControlScrollBar::GetMaxPosition() const {
    const TRect client = FControl->GetClientRect();
    const int page = FKind == TScrollBarKind::sbHorizontal ? RectWidth(client) : RectHeight(client);
    return std::max(0, FRange - page);
}

void TControlScrollBar::SetPosition(int position) {
    // The limit is computed from the current client rect, so a position past the end is cut back
    // to what the page leaves.
    position = std::clamp(position, 0, GetMaxPosition());
    if (position == FPosition)
        return;
    // Content moves opposite to the position. Going from 100 to 40 gives delta 60, so the children
    // are shifted 60 pixels down or right.
    const int delta = FPosition - position;
    FPosition = position;
    if (FKind == TScrollBarKind::sbHorizontal)
        FControl->ScrollBy(delta, 0);
    else
        FControl->ScrollBy(0, delta);
    // The bars are painted in the non-client frame, so the frame is redrawn as well as invalidated
    // to show the thumb at its new place.
    if (FControl->HandleAllocated())
        os::RedrawWindow(FControl->GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

void TControlScrollBar::SetRange(int range) {
    // Negative ranges become 0.
    range = std::max(range, 0);
    if (range == FRange)
        return;
    FRange = range;
    // A new range may show or hide a bar; UpdateScrollBars decides that and clamps the positions.
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    // Showing a bar still depends on the range exceeding the page; FVisible only permits it.
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetSize(int size) {
    if (size == FSize)
        return;
    FSize = size;
    FControl->UpdateScrollBars();
}

// ---- TScrollingWinControl ------------------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner), FHorzScrollBar(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbVertical)) {
    // This replaces the control style set by the base constructor rather than adding to it.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool autoScroll) {
    if (autoScroll == FAutoScroll)
        return;
    FAutoScroll = autoScroll;
    // Switching auto scroll off writes zero ranges directly. UpdateScrollBars then hides both bars
    // and pulls their positions back to 0, which moves the content home.
    if (!autoScroll) {
        FHorzScrollBar->FRange = 0;
        FVertScrollBar->FRange = 0;
    }
    Realign();
    UpdateScrollBars();
}

void TScrollingWinControl::CalcAutoRange() {
    // Locking with FAutoRangeLocked makes a call return immediately, leaving the ranges as they
    // are.
    if (!FAutoScroll || FAutoRangeLocked)
        return;
    // right and bottom hold the farthest edge of controls bound to the left or top, in content
    // coordinates. alignRight and alignBottom sum the sizes of controls docked to the far side.
    int right = 0, bottom = 0, alignRight = 0, alignBottom = 0;
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* control = GetControl(i);
        if (!control->GetVisible())
            continue;
        const TAlign align = control->GetAlign();
        const TAnchors anchors = control->GetAnchors();
        // A control widens the content only if it is aligned left, or is unaligned and anchored
        // left but not right. The set product keeps only the horizontal anchors. Adding the scroll
        // position undoes the scroll shift: position 50, left 10 and width 100 give 160.
        if (align == alLeft || (align == alNone && (anchors * TAnchors{akLeft, akRight}) == TAnchors{akLeft}))
            right = std::max(right, FHorzScrollBar->FPosition + control->GetLeft() + control->GetWidth());
        else if (align == alRight)
            alignRight += control->GetWidth();
        // The vertical extent uses the same rule with top and bottom anchors.
        if (align == alTop || (align == alNone && (anchors * TAnchors{akTop, akBottom}) == TAnchors{akTop}))
            bottom = std::max(bottom, FVertScrollBar->FPosition + control->GetTop() + control->GetHeight());
        else if (align == alBottom)
            alignBottom += control->GetHeight();
    }
    // Ranges are written straight to FRange, bypassing SetRange, so no bar update starts from
    // here; callers run UpdateScrollBars themselves.
    FHorzScrollBar->FRange = right + alignRight;
    FVertScrollBar->FRange = bottom + alignBottom;
}

void TScrollingWinControl::UpdateScrollBars() {
    // The flag blocks a nested call while the frame is being changed below. Without a handle there
    // is no client rect or frame to measure.
    if (FUpdatingScrollBars || !HandleAllocated())
        return;
    FUpdatingScrollBars = true;
    // The client area without any bar, then which bars the content needs.
    TRect client = GetClientRect();
    // GetClientRect already excludes shown bars, so their thickness is added back to get the area
    // with no bars at all.
    int width = RectWidth(client) + (FVertScrollBar->FShown ? FVertScrollBar->GetThickness() : 0);
    int height = RectHeight(client) + (FHorzScrollBar->FShown ? FHorzScrollBar->GetThickness() : 0);
    // The vertical bar is first judged without a horizontal bar. The horizontal bar is then judged
    // knowing the vertical one takes width, and the vertical one is judged again since the
    // horizontal one takes height. Example with full area 200x200, bar thickness 17, ranges 210
    // wide and 190 high: V is not needed at first, H is (210 > 200), then V is (190 > 183).
    bool showV = FVertScrollBar->FVisible && FVertScrollBar->FRange > height;
    const bool showH = FHorzScrollBar->FVisible &&
                       FHorzScrollBar->FRange > width - (showV ? FVertScrollBar->GetThickness() : 0);
    showV = FVertScrollBar->FVisible && FVertScrollBar->FRange > height - (showH ? FHorzScrollBar->GetThickness() : 0);
    // The frame is rebuilt only when the set of shown bars changes. SWP_FRAMECHANGED makes the
    // window recompute its non-client area, which WMNCCalcSize reduces by the shown bars.
    if (showV != FVertScrollBar->FShown || showH != FHorzScrollBar->FShown) {
        FVertScrollBar->FShown = showV;
        FHorzScrollBar->FShown = showH;
        os::SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE | os::SWP_FRAMECHANGED);
    }
    FUpdatingScrollBars = false;
    // Keep the positions within the new ranges.
    for (TControlScrollBar* bar : {FHorzScrollBar.get(), FVertScrollBar.get()}) {
        // A hidden bar's position is forced back to 0, and a shown bar's position is clamped to
        // its new maximum; SetPosition moves the content to match.
        const int limit = bar->FShown ? bar->GetMaxPosition() : 0;
        if (bar->FPosition > limit)
            bar->SetPosition(limit);
    }
    // The frame is redrawn so the thumbs reflect the new ranges and page sizes.
    os::RedrawWindow(GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

void TScrollingWinControl::AdjustClientRect(TRect& rect) {
    const TRect client = GetClientRect();
    // Alignment gets a rect the size of the content, at least the client size, placed at minus the
    // scroll position. Position 30, range 400 and client height 200 give top -30 and height 400,
    // so children are laid out in content coordinates already shifted by the scroll.
    rect = Bounds(-FHorzScrollBar->FPosition, -FVertScrollBar->FPosition,
                  std::max(FHorzScrollBar->FRange, RectWidth(client)), std::max(FVertScrollBar->FRange, RectHeight(client)));
    // Without auto scroll, alignment uses the plain client rect.
    if (!FAutoScroll)
        rect = client;
}

void TScrollingWinControl::AlignControls(TControl* control, TRect& rect) {
    // Ranges are computed before the base alignment so they are current while it lays out the
    // children. They are computed again after it so they match where the children ended up. The
    // call made while FAutoRangeLocked is set returns at its guard.
    CalcAutoRange();
    TWinControl::AlignControls(control, rect);
    FAutoRangeLocked = true;
    CalcAutoRange();
    FAutoRangeLocked = false;
    CalcAutoRange();
    UpdateScrollBars();
}

void TScrollingWinControl::ScrollInView(TControl* control) {
    // Nothing happens for a null control, one outside this container, the container itself, or a
    // control without a window.
    if (!control || !ContainsControl(control) || control == this || !HandleAllocated())
        return;
    // The control's position is mapped from its own parent through screen coordinates into this
    // control's client area, so deeper descendants work too.
    TPoint origin = control->GetParent()->ClientToScreen(Point(control->GetLeft(), control->GetTop()));
    origin = ScreenToClient(origin);
    const TRect client = GetClientRect();
    // An axis is scrolled only when its bar is shown. Overflow on the leading side scrolls back by
    // that amount. Overflow on the trailing side scrolls forward by the overflow, but never more
    // than origin.x, so a control wider than the client keeps its left edge in view. With client
    // right 200 and origin 150: width 100 scrolls 50, width 300 scrolls 150.
    if (FHorzScrollBar->FShown) {
        if (origin.x < 0)
            FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + origin.x);
        else if (origin.x + control->GetWidth() > client.right)
            FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition +
                                        std::min(origin.x, origin.x + control->GetWidth() - client.right));
    }
    if (FVertScrollBar->FShown) {
        if (origin.y < 0)
            FVertScrollBar->SetPosition(FVertScrollBar->FPosition + origin.y);
        else if (origin.y + control->GetHeight() > client.bottom)
            FVertScrollBar->SetPosition(FVertScrollBar->FPosition +
                                        std::min(origin.y, origin.y + control->GetHeight() - client.bottom));
    }
}

void TScrollingWinControl::CMFocusChanged(TMessage& message) {
    TWinControl::CMFocusChanged(message);
    // LParam is taken as the control that now has focus, so moving focus by keyboard scrolls it
    // into view.
    ScrollInView(reinterpret_cast<TControl*>(message.LParam));
}

void TScrollingWinControl::Dispatch(TMessage& message) {
    // Non-client painting, hit testing, clicks and scroll messages are handled here; everything
    // else goes to the base class.
    switch (message.Msg) {
    case os::WM_NCCALCSIZE:
        WMNCCalcSize(message);
        return;
    case os::WM_NCPAINT:
        WMNCPaint(message);
        return;
    case os::WM_PRINT:
        WMPrint(message);
        return;
    case os::WM_NCHITTEST:
        WMNCHitTest(message);
        return;
    case os::WM_NCLBUTTONDOWN:
        WMNCLButtonDown(message);
        return;
    case os::WM_HSCROLL:
        WMHScroll(message);
        return;
    case os::WM_VSCROLL:
        WMVScroll(message);
        return;
    default:
        TWinControl::Dispatch(message);
    }
}

void TScrollingWinControl::WMNCCalcSize(TMessage& message) {
    // The default handler first reduces the rect by the border. The shown bars are then cut from
    // the right and bottom edges, never past the left or top, so the client width and height stay
    // at zero or more.
    DefaultHandler(message);
    auto* rect = reinterpret_cast<os::RECT*>(message.LParam);
    if (!rect)
        return;
    if (FVertScrollBar->FShown)
        rect->right = std::max(rect->left, rect->right - FVertScrollBar->GetThickness());
    if (FHorzScrollBar->FShown)
        rect->bottom = std::max(rect->top, rect->bottom - FHorzScrollBar->GetThickness());
}

// Bar rects are in window coordinates, the system used by non-client drawing and hit testing. A
// hidden bar yields an empty rect.
TRect TScrollingWinControl::BarRect(TScrollBarKind kind) {
    // The client area in window coordinates; the bars lie along its right and bottom edges.
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    os::RECT client;
    os::GetClientRect(GetWindowHandle(), &client);
    // Both corners of the client rect go to the screen, then the window origin is subtracted.
    os::MapWindowPoints(GetWindowHandle(), nullptr, reinterpret_cast<os::POINT*>(&client), 2);
    client = OffsetRectBy(client, -window.left, -window.top);
    // The vertical bar spans only the client height and the horizontal bar only the client width,
    // which leaves the bottom-right corner square to DrawFrameScrollBarCorner.
    if (kind == TScrollBarKind::sbVertical) {
        if (!FVertScrollBar->FShown)
            return TRect{};
        return Rect(client.right, client.top, client.right + FVertScrollBar->GetThickness(), client.bottom);
    }
    if (!FHorzScrollBar->FShown)
        return TRect{};
    return Rect(client.left, client.bottom, client.right, client.bottom + FHorzScrollBar->GetThickness());
}

// ---- Frame scroll bars ---------------------------------------------------------------------------------

TFrameScrollBarParts FrameScrollBarParts(const TRect& bar, bool vertical, int range, int page, int position) {
    TFrameScrollBarParts parts;
    // thickness is measured across the bar and length along it.
    const int thickness = vertical ? RectWidth(bar) : RectHeight(bar);
    const int length = vertical ? RectHeight(bar) : RectWidth(bar);
    // The arrows are square, and share a bar too short for two.
    const int arrow = std::min(thickness, length / 2);
    const int track = std::max(0, length - 2 * arrow);
    // The thumb's share of the track equals the page's share of the range, computed in 64 bits so
    // the product cannot overflow. It is at least 8 pixels, or the whole track if that is shorter,
    // and at most the track. Track 166, page 200 and range 800 give 41. A zero range fills the
    // track.
    const int thumb = range > 0 ? std::clamp(static_cast<int>(static_cast<int64_t>(track) * page / std::max(range, 1)),
                                             std::min(8, track), track)
                                : track;
    // maxPos is at least 1 so the division cannot be by zero. The offset maps the position onto
    // the free track length: arrow 17, track 166, thumb 41, maxPos 600 and position 300 give 17 +
    // 125*300/600 = 79.
    const int maxPos = std::max(1, range - page);
    const int offset =
        arrow + static_cast<int>(static_cast<int64_t>(track - thumb) * std::clamp(position, 0, maxPos) / maxPos);
    if (vertical) {
        parts.First = Rect(bar.left, bar.top, bar.right, bar.top + arrow);
        parts.Second = Rect(bar.left, bar.bottom - arrow, bar.right, bar.bottom);
        parts.Track = Rect(bar.left, bar.top + arrow, bar.right, bar.bottom - arrow);
        parts.Thumb = Rect(bar.left, bar.top + offset, bar.right, bar.top + offset + thumb);
    } else {
        parts.First = Rect(bar.left, bar.top, bar.left + arrow, bar.bottom);
        parts.Second = Rect(bar.right - arrow, bar.top, bar.right, bar.bottom);
        parts.Track = Rect(bar.left + arrow, bar.top, bar.right - arrow, bar.bottom);
        parts.Thumb = Rect(bar.left + offset, bar.top, bar.left + offset + thumb, bar.bottom);
    }
    return parts;
}

void DrawFrameScrollBar(os::HDC dc, const TFrameScrollBarParts& parts, bool vertical) {
    os::FillRect(dc, &parts.Track, os::GetSysColorBrush(os::COLOR_SCROLLBAR));
    os::RECT first = parts.First;
    os::RECT second = parts.Second;
    os::DrawFrameControl(dc, &first, os::DFC_SCROLL, vertical ? os::DFCS_SCROLLUP : os::DFCS_SCROLLLEFT);
    os::DrawFrameControl(dc, &second, os::DFC_SCROLL, vertical ? os::DFCS_SCROLLDOWN : os::DFCS_SCROLLRIGHT);
    os::RECT thumb = parts.Thumb;
    // A thumb with no area is not drawn, leaving just the track.
    if (!RectIsEmpty(thumb))
        os::DrawFrameControl(dc, &thumb, os::DFC_BUTTON, os::DFCS_BUTTONPUSH);
}

void DrawFrameScrollBarCorner(os::HDC dc, const TRect& vertical, const TRect& horizontal) {
    // The corner takes its x-span from the vertical bar and its y-span from the horizontal bar.
    const TRect corner = Rect(vertical.left, horizontal.top, vertical.right, horizontal.bottom);
    os::FillRect(dc, &corner, os::GetSysColorBrush(os::COLOR_BTNFACE));
}

TFrameScrollBarHit HitFrameScrollBar(const TFrameScrollBarParts& parts, bool vertical, TPoint point) {
    // Arrows are tested before the thumb. Any other point is paged by which side of the thumb's
    // leading edge it falls on, so a point past the thumb counts as PageDown.
    if (PointInRect(parts.First, point))
        return TFrameScrollBarHit::LineUp;
    if (PointInRect(parts.Second, point))
        return TFrameScrollBarHit::LineDown;
    if (PointInRect(parts.Thumb, point))
        return TFrameScrollBarHit::Thumb;
    const int along = vertical ? point.y : point.x;
    return along < (vertical ? parts.Thumb.top : parts.Thumb.left) ? TFrameScrollBarHit::PageUp
                                                                    : TFrameScrollBarHit::PageDown;
}

void TrackFrameScrollThumb(os::HWND window, const TFrameScrollBarParts& parts, bool vertical, TPoint start,
                           int startPos, int maxPos, const std::function<void(int position, bool released)>& moved) {
    // Movement is measured from the press point along the bar's axis in screen pixels. room is the
    // free track length, at least 1.
    const int from = vertical ? start.y : start.x;
    const int room = std::max(1, vertical ? RectHeight(parts.Track) - RectHeight(parts.Thumb)
                                          : RectWidth(parts.Track) - RectWidth(parts.Thumb));
    // Capture keeps mouse messages coming to this window while the pointer is outside it.
    os::SetCapture(window);
    for (;;) {
        os::MSG m;
        // When the queue is empty the loop blocks in WaitMessage, and ends if that fails.
        if (!os::PeekMessage(&m, nullptr, 0, 0, os::PM_REMOVE)) {
            if (!os::WaitMessage())
                break;
            continue;
        }
        // WM_QUIT is posted again so the outer message loop still sees it after the drag ends.
        if (m.message == os::WM_QUIT) {
            os::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == os::WM_MOUSEMOVE || m.message == os::WM_LBUTTONUP) {
            TPoint now;
            os::GetCursorPos(&now);
            // The current cursor position is read instead of the message coordinates, so it is in
            // screen pixels like the start point. Example: room 125, maxPos 600 and a 25-pixel
            // drag add 120 to the start position.
            const int way = (vertical ? now.y : now.x) - from;
            const int position =
                std::clamp(startPos + static_cast<int>(static_cast<int64_t>(way) * maxPos / room), 0, maxPos);
            const bool released = m.message == os::WM_LBUTTONUP;
            moved(position, released);
            if (released)
                break;
            continue;
        }
        // Escape ends the drag without a released call, so the content stays wherever the last
        // callback left it.
        if (m.message == os::WM_KEYDOWN && m.wParam == os::VK_ESCAPE)
            break;
        // Other messages are dispatched normally so painting goes on during the drag. Losing
        // capture to anyone else ends the loop.
        os::TranslateMessage(&m);
        os::DispatchMessage(&m);
        if (os::GetCapture() != window)
            break;
    }
    // Capture is released only if this window still holds it.
    if (os::GetCapture() == window)
        os::ReleaseCapture();
}

// ---- The bars of a scrolling container -------------------------------------------------------------------

void TScrollingWinControl::DrawBar(os::HDC dc, TScrollBarKind kind) {
    const TRect bar = BarRect(kind);
    if (RectIsEmpty(bar))
        return;
    const bool vertical = kind == TScrollBarKind::sbVertical;
    TControlScrollBar* scroll = vertical ? FVertScrollBar.get() : FHorzScrollBar.get();
    const TRect client = GetClientRect();
    // The page passed here is the current client extent, the same input TrackBar uses, so clicks
    // are tested against the thumb as drawn.
    DrawFrameScrollBar(dc,
                       FrameScrollBarParts(bar, vertical, scroll->FRange,
                                           vertical ? RectHeight(client) : RectWidth(client), scroll->FPosition),
                       vertical);
}

void TScrollingWinControl::DrawBars(os::HDC dc) {
    DrawBar(dc, TScrollBarKind::sbVertical);
    DrawBar(dc, TScrollBarKind::sbHorizontal);
    // The corner square exists only when both bars are shown.
    if (FHorzScrollBar->FShown && FVertScrollBar->FShown)
        DrawFrameScrollBarCorner(dc, BarRect(TScrollBarKind::sbVertical), BarRect(TScrollBarKind::sbHorizontal));
}

void TScrollingWinControl::WMNCPaint(TMessage& message) {
    // The default handler paints the border first, and the bars are drawn over the frame after it.
    DefaultHandler(message);
    if (!FHorzScrollBar->FShown && !FVertScrollBar->FShown)
        return;
    // Through the toolkit's entry: while a control library prints, that is its print context.
    os::HDC dc = ToolkitWindowDC()(GetWindowHandle());
    if (!dc)
        return;
    DrawBars(dc);
    // The window DC obtained above is released here.
    os::ReleaseDC(GetWindowHandle(), dc);
}

void TScrollingWinControl::WMPrint(TMessage& message) {
    DefaultHandler(message);
    // WParam carries the target DC. Bars are drawn only when the non-client area is requested, and
    // not when PRF_CHECKVISIBLE is set and the window is hidden.
    const auto dc = reinterpret_cast<os::HDC>(message.WParam);
    if (!dc || !(message.LParam & os::PRF_NONCLIENT) || (!FHorzScrollBar->FShown && !FVertScrollBar->FShown))
        return;
    if ((message.LParam & os::PRF_CHECKVISIBLE) && !os::IsWindowVisible(GetWindowHandle()))
        return;
    DrawBars(dc);
}

void TScrollingWinControl::WMNCHitTest(TMessage& message) {
    // The default result stands unless the point lies on a bar.
    DefaultHandler(message);
    if (!HandleAllocated())
        return;
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    // The screen point in LParam is made window-relative to compare with BarRect.
    const TPoint p = Point(os::GET_X_LPARAM(message.LParam) - window.left, os::GET_Y_LPARAM(message.LParam) - window.top);
    if (PointInRect(BarRect(TScrollBarKind::sbVertical), p))
        message.Result = os::HTVSCROLL;
    else if (PointInRect(BarRect(TScrollBarKind::sbHorizontal), p))
        message.Result = os::HTHSCROLL;
}

void TScrollingWinControl::WMNCLButtonDown(TMessage& message) {
    // A press on a bar, by the hit codes from WMNCHitTest, is handled here and not passed to the
    // default handler. LParam holds the press point in screen coordinates.
    if (message.WParam == static_cast<os::WPARAM>(os::HTVSCROLL) || message.WParam == static_cast<os::WPARAM>(os::HTHSCROLL)) {
        TrackBar(message.WParam == static_cast<os::WPARAM>(os::HTVSCROLL) ? TScrollBarKind::sbVertical
                                                                          : TScrollBarKind::sbHorizontal,
                 Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
        return;
    }
    DefaultHandler(message);
}

void TScrollingWinControl::TrackBar(TScrollBarKind kind, TPoint screen) {
    const bool vertical = kind == TScrollBarKind::sbVertical;
    TControlScrollBar* scroll = vertical ? FVertScrollBar.get() : FHorzScrollBar.get();
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    const TPoint p = Point(screen.x - window.left, screen.y - window.top);
    const TRect client = GetClientRect();
    const int page = vertical ? RectHeight(client) : RectWidth(client);
    // The parts are rebuilt from the same inputs used for drawing, so the hit matches what is on
    // screen.
    const TFrameScrollBarParts parts = FrameScrollBarParts(BarRect(kind), vertical, scroll->FRange, page, scroll->FPosition);
    const os::UINT msg = vertical ? os::WM_VSCROLL : os::WM_HSCROLL;
    // The request code goes in the low word and the thumb position in the high word, the layout
    // WMHScroll and WMVScroll unpack.
    auto send = [&](int code, int thumb) {
        Perform(msg, os::MAKELPARAM(static_cast<os::WORD>(code), static_cast<os::WORD>(thumb)), 0);
    };
    switch (HitFrameScrollBar(parts, vertical, p)) {
    case TFrameScrollBarHit::LineUp: send(SB_LINEUP, 0); break;
    case TFrameScrollBarHit::LineDown: send(SB_LINEDOWN, 0); break;
    case TFrameScrollBarHit::PageUp: send(SB_PAGEUP, 0); break;
    case TFrameScrollBarHit::PageDown: send(SB_PAGEDOWN, 0); break;
    case TFrameScrollBarHit::Thumb:
        // Without tracking the content moves only where the thumb is let go.
        TrackFrameScrollThumb(GetWindowHandle(), parts, vertical, screen, scroll->FPosition,
                              std::max(0, scroll->FRange - page), [&](int position, bool released) {
                                  // Without FTracking only the release is sent, so the content
                                  // jumps once when the thumb is let go.
                                  if (scroll->FTracking || released)
                                      send(released ? SB_THUMBPOSITION : SB_THUMBTRACK, position);
                              });
        break;
    }
    // SB_ENDSCROLL follows every hit; ScrollCommand ignores it.
    send(SB_ENDSCROLL, 0);
}

void TScrollingWinControl::ScrollCommand(TControlScrollBar* bar, int code, int thumb) {
    const TRect client = GetClientRect();
    // A page is the client extent on the bar's axis.
    const int page = bar->FKind == TScrollBarKind::sbHorizontal ? RectWidth(client) : RectHeight(client);
    int position = bar->FPosition;
    switch (code) {
    case SB_LINEUP:
        position -= bar->FIncrement;
        break;
    case SB_LINEDOWN:
        position += bar->FIncrement;
        break;
    case SB_PAGEUP:
        position -= page;
        break;
    case SB_PAGEDOWN:
        position += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = thumb;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        // SB_BOTTOM asks for the full range; SetPosition clamps that to the maximum, so range 500
        // with a page of 200 ends at 300.
        position = bar->FRange;
        break;
    default:
        // Unknown requests, SB_ENDSCROLL included, change nothing.
        return;
    }
    // All results pass through SetPosition, which clamps them and moves the content.
    bar->SetPosition(position);
}

void TScrollingWinControl::WMHScroll(TMessage& message) {
    // The high word is read as a signed 16-bit value.
    ScrollCommand(FHorzScrollBar.get(), os::LOWORD(message.WParam), static_cast<int16_t>(os::HIWORD(message.WParam)));
}

void TScrollingWinControl::WMVScroll(TMessage& message) {
    ScrollCommand(FVertScrollBar.get(), os::LOWORD(message.WParam), static_cast<int16_t>(os::HIWORD(message.WParam)));
}

void TScrollingWinControl::WMMouseWheel(TMessage& message) {
    // Without a shown vertical bar the wheel goes to the base class.
    if (!FVertScrollBar->FShown) {
        TWinControl::WMMouseWheel(message);
        return;
    }
    // A positive delta, rolled away from the user, lowers the position and scrolls up. Delta 120
    // with 3 wheel lines and increment 8 moves 24 pixels.
    const int delta = os::GET_WHEEL_DELTA_WPARAM(message.WParam);
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition -
                                delta * Mouse().GetWheelScrollLines() * FVertScrollBar->FIncrement / os::WHEEL_DELTA);
    // Result 1 is set when the wheel scrolled this container.
    message.Result = 1;
}

// ---- TScrollBox -------------------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    // The style set is given again here, and the box starts at 185 by 41 pixels.
    FControlStyle = {csCaptureMouse, csClickEvents, csAcceptsControls, csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    // Border style reaches the window only through CreateParams at creation, so the window is
    // recreated.
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // A single border becomes a sunken client edge with Ctl3D and a flat border without it; other
    // styles add nothing.
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D())
            params.ExStyle |= os::WS_EX_CLIENTEDGE;
        else
            params.Style |= os::WS_BORDER;
    }
}

} // namespace vcl
