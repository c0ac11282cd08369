// The windowed control's message flow: dispatch, window messages, and the settings its children
// take from it.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"

namespace vcl {

// Message flow --------------------------------------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& message) {
    // When this window holds the capture, only a captured direct child gets the message. Otherwise
    // the enabled child under the point does.
    TControl* control = nullptr;
    if (FHandle && os::GetCapture() == FHandle) {
        TControl* capture = ControlGlobals().CaptureControl;
        if (capture && capture->GetParent() == this)
            control = capture;
    } else {
        control = ControlAtPos(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)), false);
    }
    if (!control)
        return false;
    // The coordinates are made child-relative. lParam (50,20) with a child at (40,10) becomes
    // (10,10). The child's Result is kept, and true tells WndProc the message was routed.
    const TPoint p = Point(os::GET_X_LPARAM(message.LParam) - control->GetLeft(),
                           os::GET_Y_LPARAM(message.LParam) - control->GetTop());
    message.Result = control->Perform(message.Msg, message.WParam,
                                      os::MAKELPARAM(static_cast<os::WORD>(p.x), static_cast<os::WORD>(p.y)));
    return true;
}

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case os::WM_SETFOCUS: {
        TCustomForm* form = GetParentForm(this);
        // The focus message is dropped when the form refuses this control as its focused one.
        if (form && !form->SetFocusedControl(this))
            return;
        break;
    }
    case os::WM_KILLFOCUS:
        // Losing focus is ignored while csFocusing is set.
        if (FControlState.Contains(csFocusing))
            return;
        break;
    case os::WM_NCHITTEST: {
        TControl::WndProc(message);
        // A transparent spot over a graphic child is claimed as client area, so the child still
        // gets mouse input.
        if (message.Result == os::HTTRANSPARENT) {
            const TPoint p = ScreenToClient(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
            if (ControlAtPos(p, false))
                message.Result = os::HTCLIENT;
        }
        return;
    }
    case os::WM_CANCELMODE: {
        TControl* capture = ControlGlobals().CaptureControl;
        if (FHandle && os::GetCapture() == FHandle && capture && capture->GetParent() == this)
            capture->Perform(os::WM_CANCELMODE, 0, 0);
        break;
    }
    default:
        // Mouse messages, except the wheel, go to the graphic child under them.
        if (message.Msg >= os::WM_MOUSEFIRST && message.Msg <= os::WM_MOUSELAST && message.Msg != os::WM_MOUSEWHEEL &&
            IsControlMouseMsg(message)) {
            // When the child left Result at 0, the window's own procedure still runs.
            if (message.Result == 0 && FHandle) {
                os::CallWindowProc(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam);
                // A graphic child has no window to raise a context menu, so a right-button release
                // asks this window at the pointer's screen position.
                if (message.Msg == os::WM_RBUTTONUP) {
                    // The menu of a graphic child: asked of this window at the pointer.
                    TPoint screen = ClientToScreen(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
                    Perform(WM_CONTEXTMENU, reinterpret_cast<os::WPARAM>(FHandle),
                            os::MAKELPARAM(static_cast<os::WORD>(screen.x), static_cast<os::WORD>(screen.y)));
                }
            }
            return;
        }
        break;
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& message) {
    // Each listed message goes straight to its handler; the rest fall to TControl::Dispatch.
    switch (message.Msg) {
    case os::WM_PAINT:
        WMPaint(message);
        return;
    case os::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case os::WM_SETFOCUS:
        WMSetFocus(message);
        return;
    case os::WM_KILLFOCUS:
        WMKillFocus(message);
        return;
    case os::WM_KEYDOWN:
        WMKeyDown(message);
        return;
    case os::WM_SYSKEYDOWN:
        WMSysKeyDown(message);
        return;
    case os::WM_KEYUP:
        WMKeyUp(message);
        return;
    case os::WM_SYSKEYUP:
        WMSysKeyUp(message);
        return;
    case os::WM_CHAR:
        WMChar(message);
        return;
    case os::WM_SIZE:
        WMSize(message);
        return;
    case os::WM_MOVE:
        WMMove(message);
        return;
    case os::WM_NCDESTROY:
        WMNCDestroy(message);
        return;
    case os::WM_MOUSEACTIVATE:
        WMMouseActivate(message);
        return;
    case os::WM_SETCURSOR:
        WMSetCursor(message);
        return;
    case os::WM_COMMAND:
        WMCommand(message);
        return;
    case os::WM_NOTIFY:
        WMNotify(message);
        return;
    case os::WM_GETDLGCODE:
        WMGetDlgCode(message);
        return;
    case CN_KEYDOWN:
        CNKeyDown(message);
        return;
    case CN_KEYUP:
        CNKeyUp(message);
        return;
    case CN_CHAR:
        CNChar(message);
        return;
    case CN_SYSKEYDOWN:
        CNSysKeyDown(message);
        return;
    case CN_SYSCHAR:
        CNSysChar(message);
        return;
    case CM_CHILDKEY:
        CMChildKey(message);
        return;
    case CM_DIALOGKEY:
        CMDialogKey(message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(message);
        return;
    case CM_FOCUSCHANGED:
        CMFocusChanged(message);
        return;
    case CM_INVALIDATE:
        CMInvalidate(message);
        return;
    case CM_SHOWINGCHANGED:
        CMShowingChanged(message);
        return;
    case CM_CTL3DCHANGED:
        CMCtl3DChanged(message);
        return;
    case CM_PARENTCTL3DCHANGED:
        CMParentCtl3DChanged(message);
        return;
    case CM_ENTER:
        CMEnter(message);
        return;
    case CM_EXIT:
        CMExit(message);
        return;
    case CM_SYSCOLORCHANGE:
        CMSysColorChange(message);
        return;
    case CM_RECREATEWND:
        CMRecreateWnd(message);
        return;
    case CM_SHOWHINTCHANGED:
        CMShowHintChanged(message);
        return;
    case CM_TABSTOPCHANGED:
        CMTabStopChanged(message);
        return;
    default:
        TControl::Dispatch(message);
    }
}

void TWinControl::DefaultHandler(TMessage& message) {
    // Without a window, TControl's default handling applies.
    if (!FHandle) {
        TControl::DefaultHandler(message);
        return;
    }
    // The parent is asked first about a context menu, and a nonzero answer ends it there.
    if (message.Msg == WM_CONTEXTMENU && FParent) {
        message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        if (message.Result != 0)
            return;
    }
    // Messages from CM_BASE up to CN_BASE+0x400 are not passed to the window procedure, and Result
    // stays as it was.
    if (message.Msg >= CM_BASE && message.Msg < CN_BASE + 0x400)
        return; // the toolkit's own messages mean nothing to the window
    message.Result = os::CallWindowProc(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMSetFocus(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMKillFocus(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMSize(TMessage& message) {
    // Bounds are read from the window before Realign, so children are laid out in the new size.
    // The Resize event is suppressed while loading.
    UpdateBounds();
    DefaultHandler(message);
    Realign();
    if (!GetComponentState().Contains(csLoading))
        Resize();
}

void TWinControl::WMMove(TMessage& message) {
    DefaultHandler(message);
    UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    // A zero lParam has no position data, so the message is ignored entirely.
    if (message.LParam == 0)
        return;
    // While the handle is being destroyed, the stored bounds are left as they were.
    if (!FControlState.Contains(csDestroyingHandle))
        UpdateBounds();
    DefaultHandler(message);
}

void TWinControl::WMNCDestroy(TMessage& message) {
    // After default destruction, the handle's entry in the window map is dropped and the control
    // counts as neither having a window nor showing.
    DefaultHandler(message);
    ControlGlobals().Windows.erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::WMMouseActivate(TMessage& message) {
    // The high word is the triggering mouse message. The low word is the hit-test code, read as
    // signed because hit-test codes can be negative.
    const os::UINT mouseMsg = os::HIWORD(static_cast<uintptr_t>(message.LParam));
    const int hitTest = static_cast<int16_t>(os::LOWORD(static_cast<uintptr_t>(message.LParam)));
    TMouseButton button = mbLeft;
    TShiftState shift = KeyDataToShiftState(0);
    // Right and middle presses are set apart; any other message counts as the left button.
    switch (mouseMsg) {
    case os::WM_RBUTTONDOWN:
    case os::WM_NCRBUTTONDOWN:
        button = mbRight;
        shift.Include(ssRight);
        break;
    case os::WM_MBUTTONDOWN:
    case os::WM_NCMBUTTONDOWN:
        button = mbMiddle;
        shift.Include(ssMiddle);
        break;
    default:
        shift.Include(ssLeft);
        break;
    }
    // The graphic child under the pointer answers first, then this control; the parent windows
    // after them through the default handling.
    const TPoint pos = ScreenToClient(Mouse().GetCursorPos());
    TMouseActivate answer = TMouseActivate::maDefault;
    // Only a click in the client area asks a child, and windowed children are skipped here. The
    // child gets the point in its own coordinates.
    TControl* child = hitTest == os::HTCLIENT ? ControlAtPos(pos, false) : nullptr;
    if (child && !dynamic_cast<TWinControl*>(child))
        answer = child->MouseActivate(button, shift, pos.x - child->GetLeft(), pos.y - child->GetTop(), hitTest);
    if (answer == TMouseActivate::maDefault)
        answer = MouseActivate(button, shift, pos.x, pos.y, hitTest);
    // maDefault, or any other answer, leaves the decision to the default handling.
    switch (answer) {
    case TMouseActivate::maActivate:
        message.Result = os::MA_ACTIVATE;
        break;
    case TMouseActivate::maActivateAndEat:
        message.Result = os::MA_ACTIVATEANDEAT;
        break;
    case TMouseActivate::maNoActivate:
        message.Result = os::MA_NOACTIVATE;
        break;
    case TMouseActivate::maNoActivateAndEat:
        message.Result = os::MA_NOACTIVATEANDEAT;
        break;
    default:
        DefaultHandler(message);
        break;
    }
}

void TWinControl::WMSetCursor(TMessage& message) {
    // Handled here only for this window's own client area.
    if (reinterpret_cast<os::HWND>(message.WParam) == FHandle &&
        static_cast<int16_t>(os::LOWORD(static_cast<uintptr_t>(message.LParam))) == os::HTCLIENT) {
        // A screen-wide cursor wins. Otherwise the graphic child under the pointer decides, then
        // this control. Result 1 reports that the cursor was set.
        TCursor cursor = Screen().GetCursor();
        if (cursor == crDefault) {
            TPoint pos;
            os::GetCursorPos(&pos);
            if (TControl* control = ControlAtPos(ScreenToClient(pos), false))
                cursor = control->GetCursor();
            if (cursor == crDefault)
                cursor = GetCursor();
        }
        if (cursor != crDefault) {
            os::SetCursor(CursorHandle(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

void TWinControl::WMContextMenu(TMessage& message) {
    if (message.Result != 0)
        return;
    const TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    // A position of (-1,-1) means the menu came from the keyboard, so no child is asked.
    if (!(screen.x == -1 && screen.y == -1)) {
        if (TControl* control = ControlAtPos(ScreenToClient(screen), false)) {
            message.Result = control->Perform(WM_CONTEXTMENU, 0, message.LParam);
            if (message.Result != 0)
                return;
        }
    }
    // Unanswered, the menu falls to TControl's handling and then to the window procedure.
    TControl::WMContextMenu(message);
    if (message.Result == 0)
        DefaultHandler(message);
}

void TWinControl::WMCommand(TMessage& message) {
    // lParam holds the child window that sent the command. Its control gets the command back as
    // CN_COMMAND.
    if (TWinControl* control = FindControl(reinterpret_cast<os::HWND>(message.LParam))) {
        message.Result = control->Perform(CN_COMMAND, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMNotify(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMGetDlgCode(TMessage& message) { DefaultHandler(message); }

// Shared settings ------------------------------------------------------------------------------------------

void TWinControl::CMEnabledChanged(TMessage& /*message*/) {
    // A control being disabled or hidden gives up focus, and the window's enabled state follows
    // GetEnabled.
    if (!GetEnabled() && FParent)
        RemoveFocus(false);
    if (FHandle)
        os::EnableWindow(FHandle, GetEnabled() ? os::TRUE : os::FALSE);
}

void TWinControl::CMVisibleChanged(TMessage& /*message*/) {
    if (!GetVisible() && FParent)
        RemoveFocus(false);
    UpdateControlState();
}

void TWinControl::CMColorChanged(TMessage& message) {
    TControl::CMColorChanged(message);
    // Children that take their parent's colour are told after the brush is updated.
    FBrush->SetColor(GetColor());
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& message) {
    TControl::CMFontChanged(message);
    // The window gets the new font handle before the children are notified.
    if (FHandle)
        Perform(WM_SETFONT, reinterpret_cast<os::WPARAM>(GetFont()->GetHandle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::SetCtl3D(bool ctl3D) {
    // Setting the same value still clears an inherited state, so the setting stops following the
    // parent. CM_CTL3DCHANGED goes out only when the value changes.
    if (ctl3D == FCtl3D && !FParentCtl3D)
        return;
    const bool changed = ctl3D != FCtl3D;
    FCtl3D = ctl3D;
    FParentCtl3D = false;
    if (changed)
        Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool parentCtl3D) {
    if (parentCtl3D == FParentCtl3D)
        return;
    FParentCtl3D = parentCtl3D;
    // Only turning inheritance on pulls the parent's value at once.
    if (FParent && parentCtl3D)
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMCtl3DChanged(TMessage& /*message*/) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMParentCtl3DChanged(TMessage& /*message*/) {
    if (!FParentCtl3D || !FParent)
        return;
    // SetCtl3D clears FParentCtl3D, so the flag is restored after taking the parent's value.
    SetCtl3D(FParent->FCtl3D);
    FParentCtl3D = true;
}

void TWinControl::SetParentBackground(bool parentBackground) {
    if (parentBackground == GetParentBackground())
        return;
    if (parentBackground)
        FControlStyle.Include(csParentBackground);
    else
        FControlStyle.Exclude(csParentBackground);
    Invalidate();
}

void TWinControl::CMCursorChanged(TMessage& /*message*/) {
    // Skipped while any window holds the capture or this control has no window. Otherwise, when
    // the pointer is over this control, a WM_SETCURSOR is sent so the new cursor shows at once.
    if (os::GetCapture() || !FHandle)
        return;
    TPoint pos;
    os::GetCursorPos(&pos);
    if (FindDragTarget(pos, false) == this)
        Perform(os::WM_SETCURSOR, reinterpret_cast<os::WPARAM>(FHandle), os::HTCLIENT);
}

// Every child gets the system colour change until one returns nonzero.
void TWinControl::CMSysColorChange(TMessage& message) { Broadcast(message); }

void TWinControl::CMShowHintChanged(TMessage& /*message*/) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

} // namespace vcl
