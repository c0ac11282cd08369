// The control's mouse messages, clicks, context menus and the CM_ notifications parents send it.
#include "vcl/Controls.h"

#include "vcl/ActnList.h"
#include "vcl/Controls_Internal.h"
#include "vcl/Menus.h"

namespace vcl {

// Mouse messages -------------------------------------------------------------------------------------

void TControl::DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift) {
    // csNoStdEvents only silences the mouse events. Capture and click tracking still happen in the
    // callers. Key state from WParam is merged with extra flags such as ssDouble.
    if (FControlStyle.Contains(csNoStdEvents))
        return;
    MouseDown(button, KeysToShiftState(message.WParam) + shift, os::GET_X_LPARAM(message.LParam),
              os::GET_Y_LPARAM(message.LParam));
}

void TControl::DoMouseUp(TMessage& message, TMouseButton button) {
    if (FControlStyle.Contains(csNoStdEvents))
        return;
    MouseUp(button, KeysToShiftState(message.WParam), os::GET_X_LPARAM(message.LParam),
            os::GET_Y_LPARAM(message.LParam));
}

void TControl::WMLButtonDown(TMessage& message) {
    SendCancelMode(this);
    DefaultHandler(message);
    // Capture keeps the release reaching this control even if the mouse leaves it.
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    // csClicked marks the press so that the matching release can raise Click.
    if (FControlStyle.Contains(csClickEvents))
        FControlState.Include(csClicked);
    DoMouseDown(message, mbLeft, {});
}

void TControl::WMLButtonUp(TMessage& message) {
    DefaultHandler(message);
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    // Capture is released before the hit test. Click fires only when the release lands inside the
    // client area, so releasing at x = -5 gives no Click.
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PointInRect(GetClientRect(), Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam))))
            Click();
    }
    DoMouseUp(message, mbLeft);
}

// A double-click raises DblClick and sets no csClicked, so the release that follows raises no
// Click.
void TControl::WMLButtonDblClk(TMessage& message) {
    SendCancelMode(this);
    DefaultHandler(message);
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents))
        DblClick();
    DoMouseDown(message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDown(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {});
}

void TControl::WMRButtonUp(TMessage& message) {
    TControlGlobals& g = ControlGlobals();
    // Counts context-menu requests so that a request made by the default handling can be detected.
    const unsigned long long menusBefore = g.ContextMenus;
    DefaultHandler(message);
    DoMouseUp(message, mbRight);
    // The context menu follows the release of the right button; unless the window's default
    // handling asked for it already, the control asks with the point in screen coordinates.
    if (!dynamic_cast<TWinControl*>(this) || g.ContextMenus != menusBefore)
        return;
    TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    screen = ClientToScreen(screen);
    // Screen coordinates are packed as 16-bit words. GET_X_LPARAM sign-extends them back, so
    // negative positions on other monitors survive.
    TMessage menu{WM_CONTEXTMENU, 0, os::MAKELPARAM(static_cast<os::WORD>(screen.x), static_cast<os::WORD>(screen.y)), 0};
    WindowProc(menu);
}

void TControl::WMRButtonDblClk(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {ssDouble});
}

void TControl::WMMButtonDown(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& message) {
    DefaultHandler(message);
    DoMouseUp(message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& message) {
    DefaultHandler(message);
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(message.WParam), os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

void TControl::WMMouseWheel(TMessage& message) {
    const TPoint pos = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    // A handled wheel sets Result to 1. Otherwise it bubbles to the parent. The base DoMouseWheel
    // never handles it, so it always bubbles.
    if (DoMouseWheel(KeysToShiftState(os::LOWORD(message.WParam)), os::GET_WHEEL_DELTA_WPARAM(message.WParam), pos)) {
        message.Result = 1;
        return;
    }
    if (FParent) {
        message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

bool TControl::DoMouseWheel(TShiftState /*shift*/, int /*wheelDelta*/, TPoint /*mousePos*/) { return false; }

void TControl::WMContextMenu(TMessage& message) {
    // A nonzero Result means someone already handled the menu request.
    if (message.Result != 0)
        return;
    const TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    // (-1,-1) is the keyboard-invoked form, which has no mouse position. The handler then gets
    // (-1,-1), and the menu opens at the control's top-left corner.
    const bool invalid = screen.x == -1 && screen.y == -1;
    const TPoint local = invalid ? Point(-1, -1) : ScreenToClient(screen);
    bool handled = false;
    DoContextPopup(local, handled);
    message.Result = handled ? 1 : 0;
    if (handled)
        return;
    TPopupMenu* menu = GetPopupMenu();
    if (menu && menu->GetAutoPopup()) {
        SendCancelMode(nullptr);
        menu->SetPopupComponent(this);
        const TPoint at = invalid ? ClientToScreen(Point(0, 0)) : screen;
        menu->Popup(at.x, at.y);
        message.Result = 1;
    }
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

// When the control held capture with the left button down, a release at (0x7FFF, 0x7FFF) is sent.
// That point lies outside any smaller client area, so no Click fires.
void TControl::WMCancelMode(TMessage& message) {
    DefaultHandler(message);
    if (GetMouseCapture()) {
        SetMouseCapture(false);
        if (FControlState.Contains(csLButtonDown))
            Perform(os::WM_LBUTTONUP, 0, os::MAKELPARAM(0x7FFF, 0x7FFF));
    }
    FControlState.Exclude(csLButtonDown);
}

void TControl::WMWindowPosChanged(TMessage& message) { DefaultHandler(message); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

// The action runs when there is no OnClick or when designing. Otherwise OnClick runs.
void TControl::Click() {
    if (FAction && (!OnClick || GetComponentState().Contains(csDesigning))) {
        FAction->Execute();
        return;
    }
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

// CM_ notifications ---------------------------------------------------------------------------------

void TControl::CMEnabledChanged(TMessage& /*message*/) { Invalidate(); }

// Visibility is passed as true, so hiding still invalidates the old area. The area is opaque only
// when the control is now visible.
void TControl::CMVisibleChanged(TMessage& /*message*/) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }

void TControl::CMFontChanged(TMessage& /*message*/) {
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

void TControl::CMColorChanged(TMessage& /*message*/) { Invalidate(); }

// A nonzero WParam means LParam points to the font to copy. Assign goes through FontChanged, which
// clears FParentFont, so the flag is set back afterwards.
void TControl::CMParentFontChanged(TMessage& message) {
    if (!FParentFont)
        return;
    if (message.WParam != 0)
        FFont->Assign(reinterpret_cast<TFont*>(message.LParam));
    else if (FParent)
        FFont->Assign(FParent->FFont.get());
    FParentFont = true;
}

// SetColor clears FParentColor, so the flag is restored after the copy.
void TControl::CMParentColorChanged(TMessage& message) {
    if (!FParentColor)
        return;
    if (message.WParam != 0)
        SetColor(static_cast<TColor>(message.LParam));
    else if (FParent)
        SetColor(FParent->FColor);
    FParentColor = true;
}

// SetShowHint clears FParentShowHint, so the flag is restored after the copy.
void TControl::CMParentShowHintChanged(TMessage& /*message*/) {
    if (!FParentShowHint || !FParent)
        return;
    SetShowHint(FParent->FShowHint);
    FParentShowHint = true;
}

// The whole control counts as client area for hit tests.
void TControl::CMHitTest(TMessage& message) { message.Result = os::HTCLIENT; }

// The notice goes up the parent chain with the original control in LParam. Only the control where
// it started (LParam 0) fires OnMouseEnter, and ancestors do not.
void TControl::CMMouseEnter(TMessage& message) {
    if (FParent)
        FParent->Perform(CM_MOUSEENTER, 0, reinterpret_cast<os::LPARAM>(message.LParam ? reinterpret_cast<TControl*>(message.LParam) : this));
    if (message.LParam == 0 && OnMouseEnter)
        OnMouseEnter(this);
}

// Same forwarding as CMMouseEnter, but for leaving.
void TControl::CMMouseLeave(TMessage& message) {
    if (FParent)
        FParent->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<os::LPARAM>(message.LParam ? reinterpret_cast<TControl*>(message.LParam) : this));
    if (message.LParam == 0 && OnMouseLeave)
        OnMouseLeave(this);
}

void TControl::CMHintShow(TMessage& /*message*/) {}

void TControl::CMCursorChanged(TMessage& message) { DefaultHandler(message); }

void TControl::CMTextChanged(TMessage& /*message*/) {
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

} // namespace vcl
