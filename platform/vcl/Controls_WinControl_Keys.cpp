// The windowed control's keys, focus and tab order.
#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <algorithm>

namespace vcl {

// Keys -----------------------------------------------------------------------------------------------------

bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    // With key preview on, the parent form handles the key first, and a key it uses stops here.
    // The check form != this keeps a form from previewing its own keys.
    if (form && form != this && form->GetKeyPreview() && form->DoKeyDown(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        os::WORD key = static_cast<os::WORD>(message.WParam);
        // The handler may change the key, which is written back so DefaultHandler sees the new
        // value. Setting it to 0 swallows the message.
        KeyDown(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && form->DoKeyUp(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        os::WORD key = static_cast<os::WORD>(message.WParam);
        KeyUp(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && form->DoKeyPress(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        // WParam is cut to one UTF-16 unit for OnKeyPress.
        char16_t key = static_cast<char16_t>(message.WParam);
        KeyPress(key);
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

void TWinControl::KeyDown(os::WORD& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(os::WORD& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& message) {
    // DefaultHandler runs only when the key was not swallowed.
    if (!DoKeyDown(message))
        DefaultHandler(message);
}

void TWinControl::WMSysKeyDown(TMessage& message) {
    if (!DoKeyDown(message))
        DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
    if (!DoKeyUp(message))
        DefaultHandler(message);
}

void TWinControl::WMSysKeyUp(TMessage& message) {
    if (!DoKeyUp(message))
        DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message) {
    if (!DoKeyPress(message))
        DefaultHandler(message);
}

bool TWinControl::IsMenuKey(TMessage& message) {
    // Popup menus of this control and then each parent are asked first, the parent form's
    // shortcuts last.
    for (TControl* control = this; control; control = control->GetParent()) {
        TPopupMenu* menu = control->GetPopupMenu();
        if (menu && menu->IsShortCut(message))
            return true;
    }
    TCustomForm* form = GetParentForm(this);
    return form && form->IsShortCut(message);
}

void TWinControl::CNKeyDown(TMessage& message) {
    // Result stays 1, meaning the key was used, when a shortcut, CM_CHILDKEY or the dialog takes
    // the key. It is set back to 0 at the end otherwise.
    message.Result = 1;
    if (IsMenuKey(message))
        return;
    // CMChildKey passes the key up, parent by parent, with this control in lParam.
    if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<os::LPARAM>(this)) != 0)
        return;
    // The mask is the dialog code that would tell this control wants the navigation key itself;
    // keys with no mask never reach CM_DIALOGKEY.
    os::LRESULT mask = 0;
    switch (message.WParam) {
    case os::VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case os::VK_LEFT:
    case os::VK_RIGHT:
    case os::VK_UP:
    case os::VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    case os::VK_RETURN:
    case os::VK_ESCAPE:
    case os::VK_CANCEL:
        mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    // The form gets CM_DIALOGKEY only when the control claims the key neither by CM_WANTSPECIALKEY
    // nor by WM_GETDLGCODE. Tab in a control without DLGC_WANTTAB goes to the form.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, message.WParam, 0) == 0 &&
        (Perform(os::WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& message) {
    switch (message.WParam) {
    case os::VK_TAB:
    case os::VK_LEFT:
    case os::VK_RIGHT:
    case os::VK_UP:
    case os::VK_DOWN:
    case os::VK_RETURN:
    case os::VK_ESCAPE:
    case os::VK_CANCEL:
        // For the navigation keys, the result is whether the control wants them; other keys leave
        // Result untouched.
        message.Result = Perform(CM_WANTSPECIALKEY, message.WParam, 0);
        break;
    default:
        break;
    }
}

void TWinControl::CNChar(TMessage& message) {
    message.Result = 1;
    // Characters go to the form's dialog handling unless the control asks for DLGC_WANTCHARS.
    if ((Perform(os::WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

void TWinControl::CNSysKeyDown(TMessage& message) {
    message.Result = 1;
    if (IsMenuKey(message))
        return;
    if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<os::LPARAM>(this)) != 0)
        return;
    // System keys go to the dialog without the dialog-code check.
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
        return;
    message.Result = 0;
}

void TWinControl::CNSysChar(TMessage& message) {
    // Space is never offered to the form here.
    if (message.WParam == os::VK_SPACE)
        return;
    TCustomForm* form = GetParentForm(this);
    if (form)
        message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
}

void TWinControl::CMChildKey(TMessage& message) {
    // A control without a parent leaves Result as it was.
    if (FParent)
        message.Result = FParent->Perform(CM_CHILDKEY, message.WParam, message.LParam);
}

void TWinControl::CMDialogKey(TMessage& message) { Broadcast(message); }

void TWinControl::CMDialogChar(TMessage& message) { Broadcast(message); }

void TWinControl::CMFocusChanged(TMessage& message) { Broadcast(message); }

// Focus and tab order --------------------------------------------------------------------------------------

bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    // Each control from this one up to the form, the form excluded, must be visible and enabled;
    // the form itself always passes.
    for (TWinControl* control = this; control != form; control = control->FParent)
        if (!control->GetVisible() || !control->GetEnabled())
            return false;
    return true;
}

bool TWinControl::Focused() const { return FHandle && os::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    // Focus goes through the parent form when there is one, and straight to the window for a
    // control with a parent window. Any other case goes to ValidParentForm.
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
        return;
    }
    if (FParentWindow) {
        os::SetFocus(GetHandle());
        return;
    }
    ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this))
        form->DefocusControl(this, removing);
}

int TWinControl::GetTabOrder() const {
    if (!FParent)
        return -1;
    const auto& list = FParent->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    // The tab order is the index in the parent's tab list, or -1 when there is no parent or no
    // entry.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    // Ignored while the component is being read.
    if (GetComponentState().Contains(csReading))
        return;
    UpdateTabOrder(order);
}

void TWinControl::UpdateTabOrder(int order) {
    const int current = GetTabOrder();
    if (current < 0)
        return;
    auto& list = FParent->FTabList;
    const int count = static_cast<int>(list.size());
    // Out-of-range orders clamp to the list: with 5 controls, 9 becomes 4. Erasing before
    // inserting moves B from 1 to 3 in A B C D E, giving A C D B E.
    order = std::clamp(order, 0, count - 1);
    if (order == current)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop == FTabStop)
        return;
    FTabStop = tabStop;
    // A live window gets its style bit changed in place; the flag alone serves later windows.
    if (FHandle) {
        os::LONG_PTR style = os::GetWindowLongPtr(FHandle, os::GWL_STYLE);
        style = tabStop ? (style | os::WS_TABSTOP) : (style & ~static_cast<os::LONG_PTR>(os::WS_TABSTOP));
        os::SetWindowLongPtr(FHandle, os::GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::CMTabStopChanged(TMessage& message) { DefaultHandler(message); }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    // Depth-first: each control is followed by its own tab list.
    for (TWinControl* control : FTabList) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    // An unknown current starts the search so the first step lands on the first control going
    // forward, or on the last going back. With 4 entries forward, start 3 steps to 0.
    if (start == count)
        start = goForward ? count - 1 : 0;
    // The loop goes once around and tests current itself last, so a lone focusable current is
    // returned.
    int i = start;
    do {
        if (goForward) {
            if (++i == count)
                i = 0;
        } else {
            if (i == 0)
                i = count;
            --i;
        }
        TWinControl* candidate = list[static_cast<size_t>(i)];
        if (candidate->CanFocus() && (!checkTabStop || candidate->FTabStop) && (!checkParent || candidate->FParent == this))
            return candidate;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    // When tab stops are not checked, only direct children are candidates.
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

void TWinControl::SelectFirst() {
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return;
    // A tab stop is preferred; any focusable control is the fallback.
    TWinControl* control = FindNextControl(nullptr, true, true, false);
    if (!control)
        control = FindNextControl(nullptr, true, false, false);
    if (control)
        form->SetActiveControl(control);
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::CMEnter(TMessage& /*message*/) { DoEnter(); }

void TWinControl::CMExit(TMessage& /*message*/) { DoExit(); }

} // namespace vcl
