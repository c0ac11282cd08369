// Forms: frame styles, placement when shown, activation, the focus among the form's controls,
// modal showing with its nested loop, closing and deferred release; frames.
#include "vcl/Forms.h"

#include "vcl/Controls_Internal.h"
#include "vcl/TypInfo.h"

#include "rtl/Scope.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Screen.h"

#include <algorithm>

namespace vcl {

// ---- TCustomFrame ---------------------------------------------------------------------------------------

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
    // A frame gets the same control style as a form, but it stays visible and keeps its default
    // parent colour and font; it starts at 320 by 240.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 320, 240);
}

// ---- TCustomForm -----------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner)
    : TScrollingWinControl(owner), FIcon(std::make_unique<TIcon>()), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // A form starts hidden and shows only through Show, ShowModal or SetVisible, so
    // CMShowingChanged decides its placement the first time it appears.
    SetVisible(false);
    SetParentColor(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    // Registering with the screen is undone both in BeforeDestruction and in the destructor, so
    // the screen's form lists never keep a destroyed form.
    Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
    if (TScreen* screen = &Screen())
        screen->RemoveForm(this);
    FCanvas.reset();
}

// OnDestroy runs here unless destruction is already under way. If this form is the application's
// main form, that link is cleared so the application never refers to a freed form.
void TCustomForm::BeforeDestruction() {
    if (!GetComponentState().Contains(csDestroying))
        DoDestroy();
    Screen().RemoveForm(this);
    if (TApplication* application = ApplicationIfAny(); application && application->GetMainForm() == this)
        application->SetMainForm(nullptr);
    TScrollingWinControl::BeforeDestruction();
}

void TCustomForm::GetPublishedProperties(TPropertyList& list) const {
    TScrollingWinControl::GetPublishedProperties(list);
    static const std::vector<TPropInfo> table = {
        StrProp<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption),
        ObjProp<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont),
        BoolProp<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint),
    };
    list.Append(table);
}

// FActiveControl and FFocusedControl are plain pointers. SetActiveControl and SetFocusedControl
// call FreeNotification so that this removal notice reaches the form and clears them before the
// control is gone.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TScrollingWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FActiveControl)
        FActiveControl = nullptr;
    if (component == FFocusedControl)
        FFocusedControl = nullptr;
}

TCanvas* TCustomForm::GetCanvas() const { return FCanvas.get(); }

void TCustomForm::DoCreate() {
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy)
        RunHandlingExceptions(this, [this] { OnDestroy(this); });
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // A form with neither a parent control nor a parent window is top-level. It is owned by the
    // application's window when one exists and loses the child and tab-stop styles.
    const bool topLevel = !GetParent() && !GetParentWindow();
    if (topLevel) {
        params.WndParent = ApplicationIfAny() ? Application().GetHandle() : nullptr;
        params.Style &= ~(os::WS_CHILD | os::WS_GROUP | os::WS_TABSTOP);
    }
    params.WindowClass.style = os::CS_DBLCLKS;
    // The default positions are left to the system through CW_USEDEFAULT. PlaceOnShow computes
    // only the centred positions.
    if (FPosition == TPosition::poDefault || FPosition == TPosition::poDefaultPosOnly) {
        params.X = os::CW_USEDEFAULT;
        params.Y = os::CW_USEDEFAULT;
    }
    // Border icons are worked on a copy, so the style can narrow them without changing
    // FBorderIcons. For example, a dialog with {biSystemMenu, biMinimize, biHelp} keeps
    // {biSystemMenu, biHelp}, which gives WS_SYSMENU and the context-help button but no minimize
    // box.
    TBorderIcons icons = FBorderIcons;
    switch (FBorderStyle) {
    case TBorderStyle::bsNone:
        if (topLevel)
            params.Style |= os::WS_POPUP;
        icons = {};
        break;
    case TBorderStyle::bsSingle:
    case TBorderStyle::bsToolWindow:
        params.Style |= os::WS_CAPTION | os::WS_BORDER;
        break;
    case TBorderStyle::bsSizeable:
    case TBorderStyle::bsSizeToolWin:
        params.Style |= os::WS_CAPTION | os::WS_THICKFRAME;
        break;
    case TBorderStyle::bsDialog:
        params.Style |= os::WS_POPUP | os::WS_CAPTION;
        params.ExStyle |= os::WS_EX_DLGMODALFRAME | os::WS_EX_WINDOWEDGE;
        // The `*` operator intersects the icon sets, so a dialog can show only the system menu and
        // help button.
        icons = icons * TBorderIcons{biSystemMenu, biHelp};
        params.WindowClass.style |= os::CS_SAVEBITS;
        break;
    }
    if (FBorderStyle == TBorderStyle::bsToolWindow || FBorderStyle == TBorderStyle::bsSizeToolWin) {
        params.ExStyle |= os::WS_EX_TOOLWINDOW;
        icons = icons * TBorderIcons{biSystemMenu};
    }
    // Minimize and maximize boxes, and a minimized or maximized start, apply only to these three
    // styles; dialogs and tool windows never get them.
    if (FBorderStyle == TBorderStyle::bsSingle || FBorderStyle == TBorderStyle::bsSizeable ||
        FBorderStyle == TBorderStyle::bsNone) {
        if (icons.Contains(biMinimize))
            params.Style |= os::WS_MINIMIZEBOX;
        if (icons.Contains(biMaximize))
            params.Style |= os::WS_MAXIMIZEBOX;
        if (FWindowState == TWindowState::wsMinimized)
            params.Style |= os::WS_MINIMIZE;
        else if (FWindowState == TWindowState::wsMaximized)
            params.Style |= os::WS_MAXIMIZE;
    }
    if (icons.Contains(biSystemMenu))
        params.Style |= os::WS_SYSMENU;
    // The help button appears only on dialogs, or when neither a minimize nor a maximize box is
    // shown, because the caption cannot hold both.
    if (icons.Contains(biHelp) &&
        (FBorderStyle == TBorderStyle::bsDialog || (!icons.Contains(biMinimize) && !icons.Contains(biMaximize))))
        params.ExStyle |= os::WS_EX_CONTEXTHELP;
    if (FFormStyle == TFormStyle::fsStayOnTop)
        params.ExStyle |= os::WS_EX_TOPMOST;
}

void TCustomForm::CreateWnd() { TScrollingWinControl::CreateWnd(); }

// Before the window exists, the outer size is derived from the styles CreateParams would use. For
// example, a 300 by 200 client area with a frame that adds 16 across and 39 down gives bounds of
// 316 by 239.
void TCustomForm::SetClientSize(int width, int height) {
    if (HandleAllocated()) {
        TScrollingWinControl::SetClientSize(width, height);
        return;
    }
    TCreateParams params;
    CreateParams(params);
    os::RECT rect{0, 0, width, height};
    os::AdjustWindowRectEx(&rect, params.Style, os::FALSE, params.ExStyle);
    SetBounds(GetLeft(), GetTop(), RectWidth(rect), RectHeight(rect));
}

// This is the inverse of SetClientSize without a handle: the frame that AdjustWindowRectEx reports
// for an empty rectangle is subtracted from the bounds, and each side is clamped at zero.
TRect TCustomForm::GetClientRect() {
    if (HandleAllocated())
        return TScrollingWinControl::GetClientRect();
    TCreateParams params;
    CreateParams(params);
    os::RECT frame{0, 0, 0, 0};
    os::AdjustWindowRectEx(&frame, params.Style, os::FALSE, params.ExStyle);
    return Rect(0, 0, std::max(0, GetWidth() - RectWidth(frame)), std::max(0, GetHeight() - RectHeight(frame)));
}

// Border style and icons are fixed in the window's styles at creation, so a change recreates the
// window.
void TCustomForm::SetBorderStyle(TBorderStyle style) {
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
    if (icons == FBorderIcons)
        return;
    FBorderIcons = icons;
    RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == FWindowState)
        return;
    FWindowState = state;
    if (HandleAllocated() && GetShowing()) {
        // The table is indexed by the state's ordinal value: normal, minimized, maximized. The
        // enum's order must match it. The command is sent only while the form is actually showing.
        static constexpr int kCommands[] = {os::SW_SHOWNORMAL, os::SW_MINIMIZE, os::SW_SHOWMAXIMIZED};
        os::ShowWindow(GetWindowHandle(), kCommands[static_cast<int>(state)]);
    }
}

void TCustomForm::SetFormStyle(TFormStyle style) {
    if (style == FFormStyle)
        return;
    FFormStyle = style;
    if (HandleAllocated())
        os::SetWindowPos(GetWindowHandle(), style == TFormStyle::fsStayOnTop ? os::HWND_TOPMOST : os::HWND_NOTOPMOST, 0,
                         0, 0, 0, os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
}

// Showing and hiding -------------------------------------------------------------------------------------

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::DoShow() {
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide)
        OnHide(this);
}

// The position is computed from the current size. For example, poScreenCenter with a 1920 by 1080
// screen and a 400 by 300 form gives x = 760 and y = 390. The result is then clamped to the
// desktop's top-left, so a form larger than the screen keeps its caption reachable.
void TCustomForm::PlaceOnShow() {
    TScreen& screen = Screen();
    int x = GetLeft();
    int y = GetTop();
    bool place = true;
    switch (FPosition) {
    case TPosition::poScreenCenter:
        x = (screen.GetWidth() - GetWidth()) / 2;
        y = (screen.GetHeight() - GetHeight()) / 2;
        break;
    case TPosition::poDesktopCenter: {
        const TRect desktop = screen.GetDesktopRect();
        x = desktop.left + (RectWidth(desktop) - GetWidth()) / 2;
        y = desktop.top + (RectHeight(desktop) - GetHeight()) / 2;
        break;
    }
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        TCustomForm* center = ApplicationIfAny() ? Application().GetMainForm() : nullptr;
        if (FPosition == TPosition::poOwnerFormCenter)
            if (auto* owner = dynamic_cast<TCustomForm*>(GetOwner()))
                center = owner;
        // A form centred on itself, or with no main or owner form, falls back to the screen
        // centre.
        if (center && center != this) {
            x = (center->GetWidth() - GetWidth()) / 2 + center->GetLeft();
            y = (center->GetHeight() - GetHeight()) / 2 + center->GetTop();
        } else {
            x = (screen.GetWidth() - GetWidth()) / 2;
            y = (screen.GetHeight() - GetHeight()) / 2;
        }
        break;
    }
    default:
        place = false;
        break;
    }
    if (place) {
        const TRect desktop = screen.GetDesktopRect();
        x = std::max<int>(x, desktop.left);
        y = std::max<int>(y, desktop.top);
        SetBounds(x, y, GetWidth(), GetHeight());
    }
    // Resetting to poDesigned makes the placement happen only on the first show. Later shows keep
    // wherever the user moved the form.
    FPosition = TPosition::poDesigned;
}

namespace {
// A function-local static is built on first use, so SetFormShowingHook works whenever it is
// called.
TFormShowingHook& FormShowingHook() {
    static TFormShowingHook hook;
    return hook;
}
} // namespace

void SetFormShowingHook(TFormShowingHook hook) { FormShowingHook() = std::move(hook); }

void TCustomForm::CMShowingChanged(TMessage& message) {
    // fsShowing is set for the whole change, so hiding or showing the form from OnShow or OnHide
    // is rejected instead of nesting.
    if (FFormState.Contains(fsShowing))
        throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    // For top-level forms an installed hook can take over showing or hiding; returning true skips
    // all the handling below, including OnShow and OnHide.
    if (FormShowingHook() && !GetParent() && !GetParentWindow() && FormShowingHook()(this, GetShowing()))
        return;
    FFormState.Include(fsShowing);
    rtl::TScopeExit showing([this] { FFormState.Exclude(fsShowing); });
    const bool child = GetParent() || GetParentWindow();
    if (GetShowing()) {
        // An exception from OnShow goes to the application's handling, so the window is still
        // placed and shown.
        try {
            DoShow();
        } catch (...) {
            Application().HandleException(this);
        }
        if (!child)
            PlaceOnShow();
        if (child) {
            TScrollingWinControl::CMShowingChanged(message);
        } else {
            // Indexed by the window state. A minimized form is shown without activation, unlike
            // SetWindowState, which uses SW_MINIMIZE.
            static constexpr int kCommands[] = {os::SW_SHOWNORMAL, os::SW_SHOWMINNOACTIVE, os::SW_SHOWMAXIMIZED};
            os::ShowWindow(GetWindowHandle(), kCommands[static_cast<int>(FWindowState)]);
        }
    } else {
        try {
            DoHide();
        } catch (...) {
            Application().HandleException(this);
        }
        if (child)
            TScrollingWinControl::CMShowingChanged(message);
        else
            os::ShowWindow(GetWindowHandle(), os::SW_HIDE);
    }
}

void TCustomForm::CMVisibleChanged(TMessage& message) { TScrollingWinControl::CMVisibleChanged(message); }

void TCustomForm::CMTextChanged(TMessage& message) { TScrollingWinControl::CMTextChanged(message); }

namespace {

// These are the windows that ShowModal disables. Keep is the modal form itself, and Windows
// records exactly those that were disabled, so only they are re-enabled afterwards.
struct TDisabledWindows {
    os::HWND Keep = nullptr;
    std::vector<os::HWND> Windows;
};

// The EnumWindows callback skips hidden and already disabled windows, so windows that were
// disabled before are left disabled afterwards. It returns TRUE to continue the enumeration.
os::BOOL DisableWindowProc(os::HWND window, os::LPARAM param) {
    auto* list = reinterpret_cast<TDisabledWindows*>(param);
    if (window != list->Keep && os::IsWindowVisible(window) && os::IsWindowEnabled(window)) {
        list->Windows.push_back(window);
        os::EnableWindow(window, os::FALSE);
    }
    return os::TRUE;
}

} // namespace

int TCustomForm::ShowModal() {
    // A modal form must start hidden, enabled, not already modal and not an MDI child.
    if (GetVisible() || !GetEnabled() || FFormState.Contains(fsModal) || FFormStyle == TFormStyle::fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    CancelDrag();
    // The mouse capture is cancelled so that no other window keeps receiving mouse input while the
    // modal loop runs.
    if (os::HWND capture = os::GetCapture())
        os::SendMessage(capture, os::WM_CANCELMODE, 0, 0);
    os::ReleaseCapture();
    FFormState.Include(fsModal);
    os::HWND activeWindow = os::GetActiveWindow();
    TControlGlobals& g = ControlGlobals();
    // FocusCount is restored on exit so that focus changes inside the modal loop do not look like
    // interruptions to a SendFocusMessage call pending outside it.
    const int saveFocusCount = g.FocusCount;
    TScreen& screen = Screen();
    // FSaveFocusedList is used as a stack whose front is the top. Nested modal forms push and pop
    // the previously focused form in order.
    screen.FSaveFocusedList.insert(screen.FSaveFocusedList.begin(), screen.FFocusedForm);
    screen.FFocusedForm = this;
    const TCursor saveCursor = screen.GetCursor();
    screen.SetCursor(crDefault);
    const int saveCount = screen.FCursorCount;
    TDisabledWindows disabled;
    disabled.Keep = GetHandle();
    os::EnumWindows(&DisableWindowProc, reinterpret_cast<os::LPARAM>(&disabled));
    int result = mrNone;
    // The scope exits run in reverse order: the form is hidden first, then the cursor, disabled
    // windows, focused form and active window are restored, even when an exception leaves the
    // loop.
    auto restore = [&] {
        // The saved cursor comes back only when the cursor count is unchanged; otherwise the
        // cursor is reset to crDefault.
        if (screen.FCursorCount == saveCount)
            screen.SetCursor(saveCursor);
        else
            screen.SetCursor(crDefault);
        for (os::HWND window : disabled.Windows)
            if (os::IsWindow(window))
                os::EnableWindow(window, os::TRUE);
        if (!screen.FSaveFocusedList.empty()) {
            screen.FFocusedForm = screen.FSaveFocusedList.front();
            screen.FSaveFocusedList.erase(screen.FSaveFocusedList.begin());
        } else {
            screen.FFocusedForm = nullptr;
        }
        if (activeWindow && os::IsWindow(activeWindow))
            os::SetActiveWindow(activeWindow);
        g.FocusCount = saveFocusCount;
        FFormState.Exclude(fsModal);
    };
    rtl::TScopeExit restored(restore);
    Show();
    {
        rtl::TScopeExit hidden([this] { Hide(); });
        os::SendMessage(GetHandle(), CM_ACTIVATE, 0, 0);
        FModalResult = mrNone;
        // Messages are pumped one at a time. Termination of the application forces mrCancel. Any
        // other non-none result goes through CloseModal, which may set it back to mrNone to keep
        // the form open.
        do {
            Application().HandleMessage();
            if (Application().GetTerminated())
                FModalResult = mrCancel;
            else if (FModalResult != mrNone)
                CloseModal();
        } while (FModalResult == mrNone);
        result = FModalResult;
        os::SendMessage(GetHandle(), CM_DEACTIVATE, 0, 0);
        // If another window became active during the loop, the window active before is not
        // reactivated over it.
        if (os::GetActiveWindow() != GetHandle())
            activeWindow = nullptr;
    }
    return result;
}

// The default action is caHide. When OnCloseQuery refuses, the action stays caNone and the result
// is reset, so the modal loop continues. caFree defers the freeing through Release. An exception
// also keeps the form open.
void TCustomForm::CloseModal() {
    try {
        TCloseAction action = TCloseAction::caNone;
        if (CloseQuery()) {
            action = TCloseAction::caHide;
            DoClose(action);
        }
        if (action == TCloseAction::caNone)
            FModalResult = mrNone;
        else if (action == TCloseAction::caFree)
            Release();
    } catch (...) {
        FModalResult = mrNone;
        Application().HandleException(this);
    }
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose)
        OnClose(this, action);
}

void TCustomForm::Close() {
    // A modal form only sets mrCancel here; the modal loop then runs CloseModal, which asks
    // OnCloseQuery and OnClose.
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    switch (action) {
    case TCloseAction::caNone:
        return;
    case TCloseAction::caHide:
        // Hiding or freeing the main form ends the application instead.
        if (ApplicationIfAny() && Application().GetMainForm() == this)
            Application().Terminate();
        else
            Hide();
        return;
    case TCloseAction::caMinimize:
        SetWindowState(TWindowState::wsMinimized);
        return;
    case TCloseAction::caFree:
        if (ApplicationIfAny() && Application().GetMainForm() == this)
            Application().Terminate();
        else
            Release();
        return;
    }
}

// The free is posted as CM_RELEASE, so the form is destroyed only after the current message and
// its handlers have returned.
void TCustomForm::Release() { os::PostMessage(GetHandle(), CM_RELEASE, 0, 0); }

void TCustomForm::CMRelease(TMessage& /*message*/) { Free(); }

// Activation and focus ----------------------------------------------------------------------------------

void TCustomForm::SetActive(bool active) {
    // On activation the first control the search finds becomes the active control when there is
    // none, and the focus goes to it.
    FActive = active;
    if (!active)
        return;
    if (!FActiveControl)
        if (TWinControl* first = FindNextControl(nullptr, true, true, false))
            SetActiveControl(first);
    SetWindowFocus();
}

// CM_UIACTIVATE is sent only when the focus actually landed on the control's window, because
// SetFocus can be refused.
void TCustomForm::SetWindowFocus() {
    TWinControl* control = FActiveControl ? FActiveControl : this;
    os::SetFocus(control->GetHandle());
    if (os::GetFocus() == control->GetWindowHandle())
        control->Perform(CM_UIACTIVATE, 0, 0);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == FActiveControl)
        return;
    // The control must be another control on this form, and focusable unless the form is still
    // loading. While loading, the control is only stored, with no focus and no event.
    if (control && !(control != this && GetParentForm(control) == this &&
                     (GetComponentState().Contains(csLoading) || control->CanFocus())))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = control;
    if (control)
        control->FreeNotification(this);
    if (GetComponentState().Contains(csLoading))
        return;
    if (FActive)
        SetWindowFocus();
    if (Screen().GetActiveCustomForm() == this && Screen().OnActiveControlChange)
        Screen().OnActiveControlChange(&Screen());
}

void TCustomForm::FocusControl(TWinControl* control) {
    const bool wasActive = FActive;
    SetActiveControl(control);
    // An inactive form is activated afterwards, and activation focuses the control just chosen.
    if (!wasActive)
        SetFocus();
}

void TCustomForm::SetFocus() {
    if (FActive)
        return;
    if (!GetVisible() || !GetEnabled())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

bool TCustomForm::CanFocus() { return TScrollingWinControl::CanFocus(); }

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    // When a subtree is removed, the focus chain is cut back to the removed control's parent, so
    // FFocusedControl never points into the departing subtree.
    if (removing && FFocusedControl && control->ContainsControl(FFocusedControl))
        FFocusedControl = control->GetParent();
    if (FActiveControl && control->ContainsControl(FActiveControl))
        SetActiveControl(nullptr);
}

namespace {

// Sends a focus notification; false when the handler moved the focus meanwhile.
bool SendFocusMessage(os::HWND window, os::UINT msg) {
    // Each SetFocusedControl increments FocusCount, so a changed count means the message handler
    // started another focus change.
    const int count = ControlGlobals().FocusCount;
    os::SendMessage(window, msg, 0, 0);
    return ControlGlobals().FocusCount == count;
}

} // namespace

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    TControlGlobals& g = ControlGlobals();
    // The increment marks this change, so any SendFocusMessage still pending in an outer call sees
    // a different count and gives up.
    ++g.FocusCount;
    FActiveControl = control != this ? control : nullptr;
    if (FActiveControl)
        FActiveControl->FreeNotification(this);
    TScreen& screen = Screen();
    const bool formChanged = screen.FActiveCustomForm != this;
    screen.FActiveControl = control;
    screen.FActiveCustomForm = this;
    // The form moves to the front of the screen's form lists, so those lists are kept in order of
    // most recent activation.
    auto& customForms = screen.FCustomForms;
    customForms.erase(std::remove(customForms.begin(), customForms.end(), this), customForms.end());
    customForms.insert(customForms.begin(), this);
    if (auto* form = dynamic_cast<TForm*>(this)) {
        screen.FActiveForm = form;
        auto& forms = screen.FForms;
        forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
        forms.insert(forms.begin(), form);
    } else {
        screen.FActiveForm = nullptr;
    }
    // A second focus request for a control that is already being focused returns false instead of
    // recursing.
    if (control->GetControlState().Contains(csFocusing))
        return false;
    control->SetControlState(control->GetControlState() + TControlState{csFocusing});
    {
        rtl::TScopeExit focused(
            [&] { control->SetControlState(control->GetControlState() - TControlState{csFocusing}); });
        if (screen.FFocusedForm != this) {
            if (screen.FFocusedForm) {
                os::HWND old = screen.FFocusedForm->GetHandle();
                // FFocusedForm is cleared before CM_DEACTIVATE, so its handler sees no focused
                // form.
                screen.FFocusedForm = nullptr;
                if (!SendFocusMessage(old, CM_DEACTIVATE))
                    return false;
            }
            screen.FFocusedForm = this;
            if (!SendFocusMessage(GetHandle(), CM_ACTIVATE))
                return false;
        }
        // The focus chain runs from the form down to the focused control. CM_EXIT goes up to the
        // nearest common ancestor, then CM_ENTER goes down to the target. For example, moving from
        // Edit1 in Panel1 to Edit2 in Panel2 sends CM_EXIT to Edit1 and Panel1, then CM_ENTER to
        // Panel2 and Edit2.
        if (!FFocusedControl)
            FFocusedControl = this;
        if (FFocusedControl != control) {
            while (FFocusedControl && !FFocusedControl->ContainsControl(control)) {
                os::HWND old = FFocusedControl->GetHandle();
                FFocusedControl = FFocusedControl->GetParent();
                if (!SendFocusMessage(old, CM_EXIT))
                    return false;
            }
            while (FFocusedControl != control) {
                TWinControl* next = control;
                // This walks up from the target to the child of the current chain end, so each
                // pass descends one level.
                while (next->GetParent() != FFocusedControl)
                    next = next->GetParent();
                FFocusedControl = next;
                if (!SendFocusMessage(next->GetHandle(), CM_ENTER))
                    return false;
            }
            // Each scrolling ancestor scrolls so that the newly focused control is in view.
            for (TWinControl* parent = control->GetParent(); parent; parent = parent->GetParent())
                if (auto* scrolling = dynamic_cast<TScrollingWinControl*>(parent))
                    scrolling->ScrollInView(control);
            Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<os::LPARAM>(control));
        }
    }
    // The screen events fire only after a focus change that ran to completion; an interrupted
    // change returns false before them.
    screen.UpdateLastActive();
    if (screen.OnActiveControlChange)
        screen.OnActiveControlChange(&screen);
    if (formChanged && screen.OnActiveFormChange)
        screen.OnActiveFormChange(&screen);
    return true;
}

void TCustomForm::Activate() {
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TCustomForm::IsShortCut(TMessage& message) {
    bool handled = false;
    if (OnShortCut)
        OnShortCut(message, handled);
    return handled;
}

// Messages --------------------------------------------------------------------------------------------------

void TCustomForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case os::WM_CLOSE:
        WMClose(message);
        return;
    case os::WM_ACTIVATE:
        WMActivate(message);
        return;
    case os::WM_SYSCOMMAND:
        WMSysCommand(message);
        return;
    case CM_ACTIVATE:
        CMActivate(message);
        return;
    case CM_DEACTIVATE:
        CMDeactivate(message);
        return;
    case CM_RELEASE:
        CMRelease(message);
        return;
    default:
        TScrollingWinControl::Dispatch(message);
    }
}

// Closing through the window goes through Close, so OnCloseQuery and OnClose apply and closing the
// main form terminates the application.
void TCustomForm::WMClose(TMessage& /*message*/) { Close(); }

// The form puts the focus itself (on its active control), so the window's default handling,
// which would focus the form's own window, is not asked.
void TCustomForm::WMActivate(TMessage& message) { SetActive(os::LOWORD(message.WParam) != os::WA_INACTIVE); }

// WM_SYSCOMMAND is handed straight to the default handling.
void TCustomForm::WMSysCommand(TMessage& message) { DefaultHandler(message); }

void TCustomForm::CMActivate(TMessage& /*message*/) { Activate(); }

void TCustomForm::CMDeactivate(TMessage& /*message*/) { Deactivate(); }

void TCustomForm::CMDialogKey(TMessage& message) {
    // A non-negative key state means Alt is up. Tab without Ctrl moves to the next control, or to
    // the previous one with Shift. The arrow keys move among the active control's siblings.
    if (os::GetKeyState(os::VK_MENU) >= 0) {
        switch (message.WParam) {
        case os::VK_TAB:
            if (os::GetKeyState(os::VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, os::GetKeyState(os::VK_SHIFT) >= 0, true);
                message.Result = 1;
                return;
            }
            break;
        case os::VK_LEFT:
        case os::VK_RIGHT:
        case os::VK_UP:
        case os::VK_DOWN:
            if (FActiveControl && FActiveControl->GetParent()) {
                FActiveControl->GetParent()->SelectNext(
                    FActiveControl, message.WParam == os::VK_RIGHT || message.WParam == os::VK_DOWN, false);
                message.Result = 1;
            }
            // An arrow key with no active control returns unhandled and is not passed to the base
            // handling.
            return;
        default:
            break;
        }
    }
    TScrollingWinControl::CMDialogKey(message);
}

void TCustomForm::WMPaint(TMessage& message) {
    // csCustomPaint is set only for the duration of the base paint handling.
    FControlState.Include(csCustomPaint);
    rtl::TScopeExit painted([this] { FControlState.Exclude(csCustomPaint); });
    TScrollingWinControl::WMPaint(message);
}

// The canvas wraps the given device context only while Paint runs. The scope exits detach the
// handle before unlocking, so the canvas never keeps a device context after painting ends.
void TCustomForm::PaintWindow(os::HDC dc) {
    FCanvas->FreeHandle();
    FCanvas->Lock();
    rtl::TScopeExit unlocked([this] { FCanvas->Unlock(); });
    FCanvas->SetHandle(dc);
    rtl::TScopeExit released([this] { FCanvas->SetHandle(nullptr); });
    Paint();
}

void TCustomForm::Paint() {
    if (OnPaint)
        OnPaint(this);
}

} // namespace vcl
