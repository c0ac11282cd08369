// The combo box and its floating list: dropping down and closing with their three hooks, text and
// list in step, keys, typed completion and the buttons' looks.
#include "RTL/COMPONENTS/XP/XPCombo.h"

#include "os/Clock.h"
#include "os/Input.h"
#include "os/Screen.h"
#include "os/Sync.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"

#include "rtl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <algorithm>

namespace gorvik {

namespace {

// The open combo list and its thread mouse hook.
TXPPopupState& PopupState() {
    // A function-local static shared by every list built with the one-argument constructor; a list
    // given its own state through the other constructor does not touch it.
    static TXPPopupState state;
    return state;
}

// Raised for the life of a scope.
class TLockScope {
public:
    // The counter is held by reference, so it must outlive the scope. Nested scopes stack, and the
    // count returns to its earlier value on every exit path, exceptions included.
    explicit TLockScope(int& count) : FCount(count) { ++FCount; }
    ~TLockScope() { --FCount; }
    TLockScope(const TLockScope&) = delete;
    TLockScope& operator=(const TLockScope&) = delete;

private:
    int& FCount;
};

os::RECT WindowRectOf(os::HWND window) {
    // Zero-initialised, so a failed GetWindowRect yields an empty rectangle that contains no
    // point.
    os::RECT r{};
    os::GetWindowRect(window, &r);
    return r;
}

// Presses and releases of the left button, in client and non-client areas alike, count as clicks
// outside the list.
bool IsLeftButtonMessage(os::WPARAM message) {
    return message == os::WM_LBUTTONDOWN || message == os::WM_LBUTTONUP || message == os::WM_NCLBUTTONDOWN ||
           message == os::WM_NCLBUTTONUP;
}

os::LRESULT PopupMouseHookProc(int code, os::WPARAM wParam, os::LPARAM lParam) {
    return PopupMouseHookFor(PopupState(), code, wParam, lParam);
}

std::u16string ItemText(TCustomXPListBox* list, int index) {
    // Any index outside the items, including -1 for no selection, gives empty text.
    if (index < 0 || index >= list->GetItems()->GetCount())
        return {};
    return rtl::Utf8ToUtf16(list->GetItems()->Get(index));
}

} // namespace

os::LRESULT PopupMouseHookFor(TXPPopupState& state, int code, os::WPARAM wParam, os::LPARAM lParam) {
    // The hook handle is read first because CloseUp below clears state.MouseHook, and the final
    // CallNextHookEx still needs it.
    const os::HHOOK hook = state.MouseHook;
    TXPPopupListBox* list = state.List;
    // Peeked messages (HC_NOREMOVE) pass through untouched, and so does every message while no
    // open list has a window.
    if (code == os::HC_NOREMOVE || !list || !list->HandleAllocated())
        return os::CallNextHookEx(hook, code, wParam, lParam);
    const auto* info = reinterpret_cast<const os::MOUSEHOOKSTRUCT*>(lParam);
    const os::POINT pt = info->pt;
    const os::RECT listRect = WindowRectOf(list->GetHandle());
    const bool insideList = os::PtInRect(&listRect, pt) != 0;
    // A left-button message outside the list closes it without accepting. Whether the press landed
    // on the combo is worked out before closing and passed to ClosedByPress, so the same press
    // does not reopen the list through Click or DoButtonClick.
    if (!insideList && IsLeftButtonMessage(wParam)) {
        auto* combo = dynamic_cast<TXPCustomComboBox*>(list->GetParent());
        const bool onCombo = combo && combo->HandleAllocated() && [&] {
            const os::RECT r = WindowRectOf(combo->GetHandle());
            return os::PtInRect(&r, pt) != 0;
        }();
        list->CloseUp(false);
        if (combo)
            combo->ClosedByPress(onCombo);
    } else if (insideList && wParam == os::WM_LBUTTONDOWN) {
        // A press inside the list is converted to list client coordinates and fed to the list.
        list->HookedButtonDown(list->ScreenToClient(vcl::Point(pt.x, pt.y)));
    }
    // Mouse moves outside the list return 0 without calling the rest of the hook chain.
    if (!insideList && wParam == os::WM_MOUSEMOVE)
        return 0;
    return os::CallNextHookEx(hook, code, wParam, lParam);
}

TXPPopupListBox* PopupList() {
    return PopupState().List;
}
os::HHOOK PopupMouseHook() {
    return PopupState().MouseHook;
}

// ---- TXPPopupListBox ------------------------------------------------------------------------

TXPPopupListBox::TXPPopupListBox(vcl::TComponent* owner)
    : TXPPopupListBox(owner, PopupState(), &PopupMouseHookProc) {}

TXPPopupListBox::TXPPopupListBox(vcl::TComponent* owner, TXPPopupState& state, os::HOOKPROC hookProc)
    : TCustomXPListBox(owner), FState(&state), FHookProc(hookProc) {
    // Hidden, out of the tab order and not shown at design time until Popup.
    SetVisible(false);
    SetTabStop(false);
    FControlStyle.Include(vcl::csNoDesignVisible);
    SetBorderColor(vcl::clWindowFrame);
}

TXPPopupListBox::~TXPPopupListBox() {
    // A destroyed list leaves no mouse hook, main-window hook or rerouted combo procedure pointing
    // at it.
    UnhookAll();
}

TXPCustomComboBox* TXPPopupListBox::Combo() const {
    return dynamic_cast<TXPCustomComboBox*>(GetParent());
}

void TXPPopupListBox::CreateParams(vcl::TCreateParams& params) {
    TCustomXPListBox::CreateParams(params);
    // Replaces the base styles. As a child of the desktop window the list may reach past the form,
    // and CS_SAVEBITS asks the system to keep the pixels beneath it.
    params.Style = os::WS_CHILD | os::WS_CLIPCHILDREN | os::WS_BORDER;
    params.ExStyle = os::WS_EX_TOOLWINDOW;
    params.WindowClass.style |= os::CS_SAVEBITS;
    params.WndParent = os::GetDesktopWindow();
}

void TXPPopupListBox::Popup(int x, int y) {
    TXPCustomComboBox* combo = Combo();
    // Without a combo as parent nothing opens.
    if (!combo)
        return;
    // One list is open at a time: a list still open gives up its hooks first.
    if (TXPPopupListBox* other = State().List; other && other != this)
        other->CloseUp(false);
    // Hints are saved and turned off while the list is open, and CloseUp restores them.
    if (SilencesComboHints()) {
        combo->FSavedShowHint = combo->GetShowHint();
        combo->FSavedParentShowHint = combo->GetParentShowHint();
        combo->SetShowHint(false);
        combo->SetParentShowHint(false);
    }
    SetFont(combo->GetFont());
    // With hot tracking, underline is removed from the list's copy of the combo font.
    if (combo->GetHotTrack()) {
        vcl::TFontStyles styles = GetFont()->GetStyle();
        styles.Exclude(vcl::fsUnderline);
        GetFont()->SetStyle(styles);
    }
    // The window and row height must exist before sizing, since DropHeight uses RowHeight.
    HandleNeeded();
    UpdateRowHeight();

    const int count = GetItems()->GetCount();
    const int width = DropWidth(combo, count);
    const int height = DropHeight(combo, count);

    os::MONITORINFO monitor{};
    os::GetMonitorInfo(os::MonitorFromPoint(os::POINT{x, y}, os::MONITOR_DEFAULTTONEAREST), &monitor);
    // Only the right and bottom edges are pulled back. Example: monitor right 1920, x 1800, width
    // 300 gives x = 1800 - 180 = 1620. The left and top edges are not checked.
    if (x + width > monitor.rcMonitor.right)
        x -= x + width - monitor.rcMonitor.right;
    if (y + height > monitor.rcMonitor.bottom)
        y -= y + height - monitor.rcMonitor.bottom;

    // Topmost without activation, so the combo keeps focus and the keyboard.
    os::SetWindowPos(GetHandle(), os::HWND_TOPMOST, x, y, width, height,
                     os::SWP_NOACTIVATE | os::SWP_SHOWWINDOW);
    SetVisible(true);
    // Scrolls the selected item to the top, then gives the list the combo's text as its window
    // text.
    SetTopIndex(GetItemIndex());
    const std::string text = combo->GetText();
    Perform(os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>(text.c_str()));

    TXPPopupState& state = State();
    // The list is recorded before the hook is installed, so the hook's first message finds it. An
    // earlier hook is removed first, leaving one per state.
    state.List = this;
    if (state.MouseHook)
        os::UnhookWindowsHookEx(state.MouseHook);
    state.MouseHook = os::SetWindowsHookEx(os::WH_MOUSE, FHookProc, nullptr, os::GetCurrentThreadId());
    // Closes without accepting on any activation change of the application; returning false lets
    // the message go on as usual.
    FMainWindowHook = vcl::Application().HookMainWindow([this](vcl::TMessage& message) {
        if (message.Msg == os::WM_ACTIVATEAPP)
            CloseUp(false);
        return false;
    });
    // The combo's window procedure is saved and replaced, and UnhookAll puts it back;
    // FParentHooked marks that the swap is in place.
    FParentWndProc = combo->WindowProc;
    combo->WindowProc = [this](vcl::TMessage& message) { ComboWindowProc(message); };
    FParentHooked = true;
}

int TXPPopupListBox::DropWidth(TXPCustomComboBox* combo, int count) {
    const uint8_t mode = GetXPThemeMode();
    int width = combo->GetWidth();
    // Widest item, plus the scrollbar width when there are more items than rows, plus 2*(border +
    // 2, + 1 when not classic), capped at 400 and never narrower than the combo. Example: widest
    // 180, border 1, themed, no scrollbar gives 180 + 8 = 188. Without AutoDropWidth the combo's
    // width is used.
    if (combo->GetAutoDropWidth()) {
        int w = 0;
        for (int i = 0; i < count; ++i)
            w = std::max(w, combo->GetItemWidth(i));
        if (count > combo->GetDropDownCount())
            w += XPScrollBarSize();
        w += 2 * (os::GetSystemMetrics(os::SM_CXBORDER) + 2 + (mode != xtmClassic ? 1 : 0));
        width = std::max(width, std::min(w, 400));
    }
    return width;
}

int TXPPopupListBox::DropHeight(TXPCustomComboBox* combo, int count) {
    const uint8_t mode = GetXPThemeMode();
    // Rows = min(DropDownCount, items), at least 1. Example: DropDownCount 8 with 3 items gives 3
    // rows, and an empty list gives 1. Height is the rows times RowHeight, plus both borders (1
    // more each when not classic), plus the horizontal scrollbar if shown.
    const int rows = std::max(1, std::min(combo->GetDropDownCount(), count));
    int height =
        2 * (os::GetSystemMetrics(os::SM_CYBORDER) + (mode != xtmClassic ? 1 : 0)) + RowHeight() * rows;
    if (GetHorzScrollBar()->GetVisible())
        height += GetHorzScrollBar()->GetHeight();
    return height;
}

void TXPPopupListBox::ComboWindowProc(vcl::TMessage& message) {
    // Keys aimed at the combo while the list is open go to the list instead; Perform's result is
    // returned and the combo's own procedure does not run.
    if (message.Msg >= os::WM_KEYFIRST && message.Msg <= os::WM_KEYLAST) {
        message.Result = Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    // Copied: closing the list inside the call puts the saved procedure back.
    const std::function<void(vcl::TMessage&)> next = FParentWndProc;
    if (next)
        next(message);
}

void TXPPopupListBox::UnhookAll() {
    TXPPopupState& state = State();
    // The list counts as open if the combo is rerouted, the main window is hooked or the state
    // points at this list. If none holds, the call stops after the first two checks, so repeated
    // calls do nothing more.
    const bool open = FParentHooked || FMainWindowHook != 0 || state.List == this;
    if (FParentHooked) {
        if (TXPCustomComboBox* combo = Combo())
            combo->WindowProc = FParentWndProc;
        FParentWndProc = {};
        FParentHooked = false;
    }
    if (FMainWindowHook != 0) {
        // During shutdown the application may already be gone, and then the hook id is simply
        // dropped.
        if (vcl::TApplication* application = vcl::ApplicationIfAny())
            application->UnhookMainWindow(FMainWindowHook);
        FMainWindowHook = 0;
    }
    if (!open)
        return;
    // Whatever window holds the mouse capture is told to cancel its mode, ending press tracking
    // begun in the list.
    if (const os::HWND capture = os::GetCapture())
        os::SendMessage(capture, os::WM_CANCELMODE, 0, 0);
    // Only the list that owns the state removes the shared hook; a list opened since then keeps
    // its own.
    if (state.List != this)
        return;
    if (state.MouseHook)
        os::UnhookWindowsHookEx(state.MouseHook);
    state.MouseHook = nullptr;
    state.List = nullptr;
}

void TXPPopupListBox::CloseUp(bool accept) {
    // Closing the combo closes its list once more: that inner call finds nothing left to do.
    if (FClosing)
        return;
    TXPCustomComboBox* combo = Combo();
    FClosing = true;
    // The local's destructor clears FClosing on every return path.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FClosing};
    UnhookAll();
    if (HandleAllocated())
        os::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                         os::SWP_NOSIZE | os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE |
                             os::SWP_HIDEWINDOW);
    SetVisible(false);
    if (!combo)
        return;
    // From here the combo clears its dropped-down flag, takes focus back and fires OnCloseUp.
    combo->SetDroppedDown(false);
    if (accept) {
        // Accepting with nothing selected leaves the text as it is; csDropDown then gets its caret
        // back with the whole text selected.
        if (GetItemIndex() >= 0) {
            combo->SetWideText(ItemText(this, GetItemIndex()));
            if (combo->GetStyle() == TXPComboBoxStyle::csDropDown) {
                combo->CreateEditCaret();
                combo->SelectAll();
            }
        }
    } else {
        // Cancelling puts the list index back on the combo's text, -1 when that text is not an
        // item, under the change lock that WMSetText checks.
        TLockScope lock(combo->ChangeLock());
        SetItemIndex(combo->IndexOfText(combo->GetWideText()));
    }
    if (SilencesComboHints()) {
        combo->SetShowHint(combo->FSavedShowHint);
        combo->SetParentShowHint(combo->FSavedParentShowHint);
    }
}

void TXPPopupListBox::HookedButtonDown(vcl::TPoint client) {
    // The press is relayed as WM_LBUTTONDOWN in client coordinates, as if it had come to the list
    // directly.
    Perform(os::WM_LBUTTONDOWN, 0, os::MAKELPARAM(client.x, client.y));
}

void TXPPopupListBox::Click() {
    TCustomXPListBox::Click();
    TXPCustomComboBox* combo = Combo();
    if (!combo)
        return;
    // While the combo's own window text moves the list, the text stays as it was written.
    if (combo->FTextSyncLock == 0) {
        TLockScope lock(combo->ChangeLock());
        combo->SetWideText(ItemText(this, GetItemIndex()));
    }
    // Change and OnSelect fire on every click, also when the text was left alone.
    combo->Change();
    combo->DoSelect();
}

void TXPPopupListBox::Dispatch(vcl::TMessage& message) {
    if (message.Msg == vcl::CM_WANTSPECIALKEY) {
        // Enter and Escape are claimed, so they reach KeyDown instead of being handled as dialog
        // keys.
        message.Result = message.WParam == os::VK_RETURN || message.WParam == os::VK_ESCAPE ? 1 : 0;
        return;
    }
    TCustomXPListBox::Dispatch(message);
}

void TXPPopupListBox::WMMouseMove(vcl::TMessage& message) {
    TCustomXPListBox::WMMouseMove(message);
    const vcl::TPoint p = vcl::Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    // Hovering selects only over the item area, never over the scrollbars, and the current index
    // is skipped so it is not selected again.
    if (!vcl::PointInRect(GetListRect(), p) || IsOverScrollBars(p))
        return;
    const int index = ItemAtPos(p, false);
    if (index < 0 || index >= GetItems()->GetCount() || index == GetItemIndex())
        return;
    FMouseSelecting = true;
    SetItemIndex(index);
}

void TXPPopupListBox::WMLButtonUp(vcl::TMessage& message) {
    TCustomXPListBox::WMLButtonUp(message);
    // A release closes and accepts only while the list is still visible; after the hook has closed
    // it, a release does nothing more.
    if (GetVisible())
        CloseUp(true);
}

void TXPPopupListBox::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    TXPCustomComboBox* combo = Combo();
    // Only Shift, Alt and Ctrl are looked at, so mouse-button flags in shift do not block these
    // keys.
    const vcl::TShiftState mods = shift * vcl::TShiftState{vcl::ssShift, vcl::ssAlt, vcl::ssCtrl};
    // Enter accepts and Escape cancels; zeroing key keeps any other handler from acting on it.
    if ((key == os::VK_RETURN || key == os::VK_ESCAPE) && mods.Empty()) {
        CloseUp(key == os::VK_RETURN);
        key = 0;
        return;
    }
    // Alt+Up or Alt+Down closes the list and accepts the selection.
    if ((key == os::VK_UP || key == os::VK_DOWN) && mods.Contains(vcl::ssAlt)) {
        CloseUp(true);
        key = 0;
        return;
    }
    // Navigation keys move the list's selection, and every other key goes to the combo's KeyDown
    // as if typed there.
    switch (key) {
    case os::VK_PRIOR:
    case os::VK_NEXT:
    case os::VK_END:
    case os::VK_HOME:
    case os::VK_UP:
    case os::VK_DOWN:
        TCustomXPListBox::KeyDown(key, shift);
        return;
    default:
        if (combo)
            combo->KeyDown(key, shift);
    }
}

void TXPPopupListBox::KeyPress(char16_t& key) {
    // Characters go to the combo, so typed completion goes on while the list is open.
    if (TXPCustomComboBox* combo = Combo())
        combo->KeyPress(key);
}

void TXPPopupListBox::CMFontChanged(vcl::TMessage& message) {
    TCustomXPListBox::CMFontChanged(message);
    UpdateRowHeight();
    // The window is recreated only while hidden, so an open list keeps its window and hooks.
    if (HandleAllocated() && !GetVisible())
        RecreateWnd();
}

// ---- TXPCustomComboBox ----------------------------------------------------------------------

TXPCustomComboBox::TXPCustomComboBox(vcl::TComponent* owner)
    : TXPCustomComboBox(owner, [](TXPCustomComboBox* combo) { return combo->GetListBoxClass(); }) {}

// The factory builds the popup list; the one-argument constructor gets it from GetListBoxClass.
TXPCustomComboBox::TXPCustomComboBox(vcl::TComponent* owner, const TListFactory& makeList)
    : TXPCustomButtonEdit(owner) {
    // The second button stays hidden until UpdateButtonVisible finds it should show, and it is
    // aligned to the right.
    FButton2 = vcl::Create<TXPEditButton>(this);
    FButton2->SetVisible(false);
    FButton2->SetParent(this);
    FButton2->SetLeft(GetWidth());
    FButton2->SetAlign(vcl::alRight);
    // OnButton2Click, when set, takes the place of DoButton2Click.
    FButton2->OnClick = [this](vcl::TObject* sender) {
        if (OnButton2Click)
            OnButton2Click(sender);
        else
            DoButton2Click();
    };
    UpdateButtonVisible();
    FPopupList = makeList(this);
    FPopupList->SetParent(this);
    // The list starts with no selection.
    FPopupList->SetItemIndex(-1);
}

TXPCustomComboBox::~TXPCustomComboBox() = default;

void TXPCustomComboBox::BeforeDestruction() {
    // The list goes with the combo's other parts: it is closed while both are whole.
    if (auto* list = dynamic_cast<TXPPopupListBox*>(FPopupList); list && FDroppedDown)
        list->CloseUp(false);
    TXPCustomButtonEdit::BeforeDestruction();
}

void TXPCustomComboBox::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TXPCustomButtonEdit::Notification(component, operation);
    // Once the list is freed the pointer is cleared, and SetDroppedDown and WMSetText check for
    // null.
    if (operation == vcl::TOperation::opRemove && component == FPopupList)
        FPopupList = nullptr;
}

TCustomXPListBox* TXPCustomComboBox::GetListBoxClass() {
    return vcl::Create<TXPPopupListBox>(this);
}

int TXPCustomComboBox::IndexOfText(const std::u16string& text) const {
    // Looks the text up in the list's items after conversion to UTF-8; case handling follows
    // SetCaseSensitive.
    return FPopupList->GetItems()->IndexOf(rtl::Utf16ToUtf8(text));
}

void TXPCustomComboBox::SetItemIndex(int value) {
    // The text follows whatever index the list holds after the call, and is empty when it holds
    // none.
    FPopupList->SetItemIndex(value);
    SetWideText(ItemText(FPopupList, FPopupList->GetItemIndex()));
}

void TXPCustomComboBox::SetStyle(TXPComboBoxStyle value) {
    // csSimple is taken as csDropDown, so asking for csSimple on a csDropDown combo changes
    // nothing.
    if (value == TXPComboBoxStyle::csSimple)
        value = TXPComboBoxStyle::csDropDown;
    if (value == FStyle)
        return;
    FStyle = value;
    FPopupList->SetStyle(value == TXPComboBoxStyle::csOwnerDrawFixed ? TXPListBoxStyle::lbOwnerDrawFixed
                                                                     : TXPListBoxStyle::lbStandard);
    // When ListStyle() holds the text must be an item: unmatched text is cleared with index -1,
    // and a focused combo loses its caret.
    if (ListStyle()) {
        const int index = IndexOfText(GetWideText());
        SetItemIndex(index);
        if (index < 0)
            SetWideText(u"");
        if (Focused())
            DestroyEditCaret();
    }
    Invalidate();
}

void TXPCustomComboBox::SetCaseSensitive(bool value) {
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    // Passed on to the items, whose comparisons then follow it.
    GetItems()->SetCaseSensitive(value);
}

void TXPCustomComboBox::SetShowButton2(bool value) {
    if (value == FShowButton2)
        return;
    FShowButton2 = value;
    UpdateButtonVisible();
    Invalidate();
}

void TXPCustomComboBox::SetText(const std::string& text) {
    // A drop-down list selects the matching item; unknown text gives index -1 and empty text.
    if (FStyle == TXPComboBoxStyle::csDropDownList) {
        SetItemIndex(GetItems()->IndexOf(text));
        return;
    }
    // As the window text, so that the list follows.
    Perform(os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>(text.c_str()));
}

void TXPCustomComboBox::Clear() {
    TXPCustomButtonEdit::Clear();
    GetItems()->Clear();
}

void TXPCustomComboBox::Paste() {
    // The selection is cleared before pasting, since pasted text need not be an item.
    FPopupList->SetItemIndex(-1);
    TXPCustomButtonEdit::Paste();
}

void TXPCustomComboBox::TakeListText() {
    // The change lock keeps WMSetText from moving the list while its own text is being taken.
    TLockScope lock(FChangeLock);
    SetWideText(ItemText(FPopupList, FPopupList->GetItemIndex()));
}

void TXPCustomComboBox::ClosedByPress(bool inside) {
    // Records where the closing press landed and clears any pending suppression, so only the next
    // click is affected.
    FCloseClickOnSelf = inside;
    FSuppressDropDown = false;
}

// ---- Dropping down and closing --------------------------------------------------------------

void TXPCustomComboBox::SetDroppedDown(bool value) {
    if (!FPopupList)
        return; // going
    // Runs while FDroppedDown still holds its old value, so it takes effect when opening and is
    // skipped by UpdateHotTrack's own check when closing.
    UpdateHotTrack(false);
    // One-shot. Trace: a press on the combo while open makes the hook close the list and call
    // ClosedByPress(true). The click then reaches DoButtonClick or Click, ConsumeCloseClick sets
    // this flag, and the open request here becomes false and returns because the combo is already
    // closed.
    if (FSuppressDropDown) {
        FSuppressDropDown = false;
        value = false;
    }
    if (value == FDroppedDown)
        return;
    auto* list = dynamic_cast<TXPPopupListBox*>(FPopupList);
    if (!value) {
        // The flag is cleared before the list closes, so calls that arrive during CloseUp see a
        // closed combo.
        FDroppedDown = false;
        if (list)
            list->CloseUp(false);
        FPopupList->SetTabStop(false);
        if (CanFocus())
            SetFocus();
        Invalidate();
        DoCloseUp();
        return;
    }
    FDroppedDown = true;
    // A stale close-click mark is cleared, and OnDropDown runs before the list is sized, so its
    // handler may still fill the items.
    FCloseClickOnSelf = false;
    DoDropDown();
    if (CanFocus())
        SetFocus();
    const vcl::TPoint at = DropPoint();
    if (list)
        list->Popup(at.x, at.y);
    Invalidate();
}

vcl::TPoint TXPCustomComboBox::DropPoint() {
    const os::RECT r = WindowRectOf(GetHandle());
    int x = r.left;
    int y = r.bottom;
    // In classic mode the drop point moves up and left by the size of the 3-D edge.
    if (GetXPThemeMode() == xtmClassic) {
        x -= os::GetSystemMetrics(os::SM_CXEDGE);
        y -= os::GetSystemMetrics(os::SM_CYEDGE);
    }
    return vcl::Point(x, y);
}

// A press that closed the list on the combo box itself is not a request to open it again.
static bool ConsumeCloseClick(bool& closeClickOnSelf, bool& suppress) {
    // Returns true only once for each recorded press.
    if (!closeClickOnSelf)
        return false;
    closeClickOnSelf = false;
    suppress = true;
    return true;
}

void TXPCustomComboBox::DoButtonClick() {
    // Nothing opens while loading or read-only.
    if (GetComponentState().Contains(vcl::csLoading) || GetReadOnly())
        return;
    ConsumeCloseClick(FCloseClickOnSelf, FSuppressDropDown);
    SetDroppedDown(true);
}

void TXPCustomComboBox::Click() {
    TXPCustomButtonEdit::Click();
    // A click on the text area opens the list only when ListStyle() holds and the combo is not
    // read-only.
    if (!ListStyle() || GetReadOnly())
        return;
    ConsumeCloseClick(FCloseClickOnSelf, FSuppressDropDown);
    SetDroppedDown(true);
}

void TXPCustomComboBox::DoDropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TXPCustomComboBox::DoCloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TXPCustomComboBox::DoSelect() {
    if (OnSelect)
        OnSelect(this);
}

int TXPCustomComboBox::GetItemWidth(int index) {
    const std::u16string text = ItemText(FPopupList, index);
    // Gives 0 for an empty item or before the combo has a window, and auto width then rests on the
    // other items and the combo's width.
    if (text.empty() || !HandleAllocated())
        return 0;
    GetCanvas()->SetFont(GetFont());
    os::RECT r{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing; the text is kept on one line and & is shown as is.
    os::DrawTextW(GetCanvas()->GetHandle(), text.c_str(), static_cast<int>(text.size()), &r,
                  os::DT_CALCRECT | os::DT_SINGLELINE | os::DT_NOPREFIX);
    return r.right - r.left;
}

// ---- Text and list in step ------------------------------------------------------------------

void TXPCustomComboBox::WMSetText(vcl::TMessage& message) {
    // While the sync lock is held the whole message is ignored and the text stays as it was, so
    // moving the list for the combo cannot write text back. The same holds once the list is gone.
    if (FTextSyncLock > 0 || !FPopupList)
        return;
    const std::string text = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
    // Any text is accepted while loading, in csDropDown, or when it is empty; otherwise it must be
    // an item. Refused text still reports Result 1.
    const bool free = GetComponentState().Contains(vcl::csLoading) ||
                      FStyle == TXPComboBoxStyle::csDropDown || text.empty();
    if (!free && GetItems()->IndexOf(text) < 0) {
        message.Result = 1; // not an item: refused
        return;
    }
    TXPCustomButtonEdit::SetText(text);
    message.Result = 1;
    // Under the change lock the text is set but the list is not moved.
    if (FChangeLock > 0)
        return;
    // The sync lock makes the list's Click, set off by this index change, leave the text alone.
    TLockScope lock(FTextSyncLock);
    FPopupList->SetItemIndex(IndexOfText(GetWideText()));
}

void TXPCustomComboBox::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    // WM_SETTEXT never reaches the base dispatch, only WMSetText.
    case os::WM_SETTEXT:
        WMSetText(message);
        return;
    case vcl::CM_WANTSPECIALKEY:
        TXPCustomButtonEdit::Dispatch(message);
        // While open, the combo claims Enter and Escape as well.
        if (FDroppedDown && (message.WParam == os::VK_RETURN || message.WParam == os::VK_ESCAPE))
            message.Result = 1;
        return;
    default:
        break;
    }
    TXPCustomButtonEdit::Dispatch(message);
}

// ---- Keys -----------------------------------------------------------------------------------

void TXPCustomComboBox::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    const bool alt = shift.Contains(vcl::ssAlt);
    const int index = GetItemIndex();
    // When read-only, csDropDown keeps caret movement and Insert through the base handler, and
    // every other key is zeroed.
    if (GetReadOnly()) {
        if (FStyle == TXPComboBoxStyle::csDropDown &&
            (key == os::VK_END || key == os::VK_HOME || key == os::VK_LEFT || key == os::VK_RIGHT ||
             key == os::VK_INSERT))
            TXPCustomButtonEdit::KeyDown(key, shift);
        else
            key = 0;
        return;
    }
    if (FStyle == TXPComboBoxStyle::csDropDown) {
        // The edit's own handling runs first; then Up and Down step the index, or with Alt open or
        // close through the button. Example: index 0 with Up stays 0, and index -1 with Down gives
        // 0.
        TXPCustomButtonEdit::KeyDown(key, shift);
        if (key != os::VK_UP && key != os::VK_DOWN)
            return;
        if (alt) {
            GetButton()->Click();
        } else {
            SetItemIndex(key == os::VK_UP ? std::max(0, index - 1) : index + 1);
            SelectAll();
        }
        key = 0;
        return;
    }
    // In the list styles, End on an empty list asks for index -1. Keys not listed return unchanged
    // for others to handle.
    switch (key) {
    case os::VK_END:
        SetItemIndex(GetItems()->GetCount() - 1);
        break;
    case os::VK_HOME:
        SetItemIndex(0);
        break;
    case os::VK_LEFT:
    case os::VK_UP:
        if (alt && key == os::VK_UP)
            GetButton()->Click();
        else
            SetItemIndex(std::max(0, index - 1));
        break;
    case os::VK_RIGHT:
    case os::VK_DOWN:
        if (alt && key == os::VK_DOWN)
            GetButton()->Click();
        else
            SetItemIndex(index + 1);
        break;
    default:
        return;
    }
    key = 0;
}

void TXPCustomComboBox::WMMouseWheel(vcl::TMessage& message) {
    if (GetReadOnly()) {
        TXPCustomButtonEdit::WMMouseWheel(message);
        return;
    }
    if (FDroppedDown) {
        // While open, the wheel scrolls the list instead.
        message.Result = FPopupList->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    const int index = GetItemIndex();
    // A positive delta selects the previous item, never below 0; a negative one selects the next.
    SetItemIndex(os::GET_WHEEL_DELTA_WPARAM(message.WParam) > 0 ? std::max(0, index - 1) : index + 1);
    if (FStyle == TXPComboBoxStyle::csDropDown)
        SelectAll();
    message.Result = 1;
}

void TXPCustomComboBox::DeleteBeforeCaret() {
    std::u16string text = GetWideText();
    int caret = GetCaretPos();
    if (caret <= 0)
        return;
    int n = 1;
    // A low surrogate preceded by a high one is removed as a pair. Example: "a" then an emoji,
    // caret at 3, removes 2 units and leaves the caret at 1.
    if (caret >= 2 && text[caret - 1] >= 0xDC00 && text[caret - 1] <= 0xDFFF && text[caret - 2] >= 0xD800 &&
        text[caret - 2] <= 0xDBFF)
        n = 2;
    text.erase(caret - n, n);
    SetWideText(text);
    SetSelStart(caret - n);
}

void TXPCustomComboBox::KeyPress(char16_t& key) {
    if (GetReadOnly()) {
        key = 0;
        return;
    }
    if (!FAutoComplete) {
        TXPCustomButtonEdit::KeyPress(key);
        return;
    }
    {
        // The base KeyPress runs with FKeyLock raised.
        TLockScope lock(FKeyLock);
        TXPCustomButtonEdit::KeyPress(key);
    }
    // A key zeroed by the base handler was consumed there.
    if (key == 0)
        return;
    if (ListStyle()) {
        const os::DWORD now = os::GetTickCount();
        // DWORD subtraction still gives the elapsed time across a wrap of the tick count. Example
        // with a delay of 500: 'a' at 0 and 'b' at 300 search "ab", and 'c' at 1000 starts over
        // with "c".
        if (now - FLastKeyTime >= FAutoCompleteDelay)
            FSearchText.clear();
        FLastKeyTime = now;
    } else {
        // Editable styles search from the whole current text.
        FSearchText = GetWideText();
    }
    const int selStart = GetSelStart();
    const int selLength = GetSelLength();
    const int textLength = static_cast<int>(GetWideText().size());
    // In the editable styles, a selection that stops short of the end gets plain character
    // handling with no completion.
    if (FStyle != TXPComboBoxStyle::csDropDownList && selStart + selLength < textLength) {
        ProcessChar(key);
        return;
    }
    // Backspace (8): delete the selection; in a list style or on empty text trim the search text
    // by one character, a surrogate pair counting as one; otherwise delete before the caret and
    // fire Change.
    if (key == 8) {
        if (selLength > 0) {
            std::u16string text = GetWideText();
            text.erase(selStart, selLength);
            FPopupList->SetItemIndex(-1);
            SetWideText(text);
            SetSelStart(selStart);
        } else if (ListStyle() || GetWideText().empty()) {
            if (!FSearchText.empty()) {
                const bool pair =
                    FSearchText.size() >= 2 && FSearchText.back() >= 0xDC00 && FSearchText.back() <= 0xDFFF;
                FSearchText.resize(FSearchText.size() - (pair ? 2 : 1));
            }
        } else {
            {
                TLockScope lock(FChangeLock);
                FPopupList->SetItemIndex(-1);
                DeleteBeforeCaret();
            }
            FSearchText = GetWideText();
            Change();
        }
        key = 0;
        return;
    }
    // The tab character closes a list opened by AutoDropDown and is passed on.
    if (key == 9) {
        if (FAutoDropDown && FDroppedDown)
            SetDroppedDown(false);
        return;
    }
    // The escape character is left for other handlers.
    if (key == 27)
        return;
    if (FAutoDropDown && !FDroppedDown)
        SetDroppedDown(true);
    std::u16string typed(1, key);
    os::MSG next{};
    const bool lead = key >= 0xD800 && key <= 0xDBFF;
    // For a high surrogate the low surrogate waiting in the queue is peeked, not removed; it is
    // taken off only after completion used the pair.
    if (lead && HandleAllocated() &&
        os::PeekMessage(&next, GetHandle(), os::WM_CHAR, os::WM_CHAR, os::PM_NOREMOVE))
        typed.push_back(static_cast<char16_t>(next.wParam));
    // The selected tail is the earlier completion, so the search uses only the text before it.
    // Example: "ap" typed with "ple" selected, then 'r', searches "apr".
    const std::u16string search = (selLength > 0 ? FSearchText.substr(0, selStart) : FSearchText) + typed;
    if (FindAndComplete(search)) {
        if (typed.size() == 2)
            os::PeekMessage(&next, GetHandle(), os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE);
        key = 0;
        return;
    }
    // With no match, csDropDown inserts the character normally, except a lone high surrogate.
    if (FStyle == TXPComboBoxStyle::csDropDown && !lead)
        ProcessChar(key);
}

bool TXPCustomComboBox::FindAndComplete(const std::u16string& text) {
    // An empty search deselects and fires Change.
    if (text.empty()) {
        SetItemIndex(-1);
        Change();
        return false;
    }
    int start = GetItemIndex();
    // Index 0 whose text differs from item 0 is not a real selection, so the search starts from
    // -1.
    if (start == 0 && GetWideText() != ItemText(FPopupList, 0))
        start = -1;
    const int found = FPopupList->FindItem(rtl::Utf16ToUtf8(text), false, start);
    if (found < 0)
        return false;
    const int old = GetItemIndex();
    if (ListStyle()) {
        SetItemIndex(found);
        FSearchText = text;
    } else {
        const std::u16string item = ItemText(FPopupList, found);
        {
            TLockScope lock(FChangeLock);
            SetItemIndex(found);
            // Typed text plus the rest of the item, with the completed part selected. Example:
            // typed "ap" and item "Apple" give "apple", selection start 2, length 3; the typed
            // part keeps its case.
            SetWideText(text + item.substr(std::min(text.size(), item.size())));
        }
        SetSelStart(static_cast<int>(text.size()));
        SetSelLength(static_cast<int>(GetWideText().size() - text.size()));
    }
    // Click fires only when the index really changed.
    if (found != old)
        Click();
    return true;
}

// ---- Looks and the edit's behaviour in the list styles --------------------------------------

vcl::TBitmap* TXPCustomComboBox::GetGlyph(TXPEditButton* button) {
    // The second button shows the ellipsis glyph, and every other button the combo glyph.
    return button == FButton2 ? GetEllipsisGlyph() : GetComboGlyph();
}

void TXPCustomComboBox::UpdateButtonVisible() {
    TXPCustomButtonEdit::UpdateButtonVisible();
    if (!FButton2)
        return;
    // Left is reset only when visibility changes.
    const bool visible = IsButtonVisible(FButton2, FShowButton2);
    if (visible != FButton2->GetVisible()) {
        FButton2->SetLeft(GetWidth()); // aligned at the right edge, outside the main button
        FButton2->SetVisible(visible);
    }
}

void TXPCustomComboBox::GetButtonRect(vcl::TRect& rect) {
    TXPCustomButtonEdit::GetButtonRect(rect);
    if (!FButton2 || !FButton2->GetVisible())
        return;
    const vcl::TRect second = FButton2->GetBoundsRect();
    // When the main button has no width the second button's rectangle is used alone; otherwise
    // both are joined horizontally.
    if (vcl::RectWidth(rect) == 0) {
        rect = second;
        return;
    }
    rect.left = std::min(rect.left, second.left);
    rect.right = std::max(rect.right, second.right);
}

void TXPCustomComboBox::GetTextRect(vcl::TRect& rect) {
    TXPCustomButtonEdit::GetTextRect(rect);
    // The text area gives up the second button's width.
    if (FButton2 && FButton2->GetVisible())
        rect.right -= FButton2->GetWidth();
}

void TXPCustomComboBox::CreateWnd() {
    TXPCustomButtonEdit::CreateWnd();
    // Without a theme, or if the theme call leaves the size unchanged, XPScrollBarSize is kept;
    // both buttons get the same width.
    int width = XPScrollBarSize();
    if (GetXPThemeMode() == xtmThemed) {
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"SCROLLBAR");
        os::SIZE size{width, width};
        os::GetThemePartSize(theme, GetCanvas()->GetHandle(), os::SBP_ARROWBTN, 1, nullptr, os::TS_TRUE,
                             &size);
        os::CloseThemeData(theme);
        width = size.cx;
    }
    GetButton()->SetWidth(width);
    FButton2->SetWidth(width);
}

void TXPCustomComboBox::DrawButton(TXPEditButton* button) {
    if (GetXPThemeMode() != xtmThemed || button != GetButton()) {
        TXPCustomButtonEdit::DrawButton(button);
        return;
    }
    // A transparent combo that is not focused, not under the mouse and not being designed draws no
    // themed button.
    if (GetTransparent() && !Focused() && !FMouseInside && !button->GetMouseOver() &&
        !GetComponentState().Contains(vcl::csDesigning))
        return;
    const int state = button->GetButtonState();
    const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"COMBOBOX");
    const os::HDC dc = button->GetCanvas()->GetHandle();
    const os::RECT r = button->GetClientRect();
    // A partly transparent part gets the parent's background painted under it first.
    if (os::IsThemeBackgroundPartiallyTransparent(theme, os::CP_DROPDOWNBUTTON, state))
        os::DrawThemeParentBackground(GetHandle(), dc, &r);
    os::DrawThemeBackground(theme, dc, os::CP_DROPDOWNBUTTON, state, &r, nullptr);
    os::CloseThemeData(theme);
}

void TXPCustomComboBox::DrawEditText(const vcl::TRect& rect, vcl::TColor background, vcl::TColor border,
                                     vcl::TColor selectedText, vcl::TColor selection, vcl::TColor text) {
    // The highlighted look applies only when ListStyle() holds, the combo is focused and the list
    // is closed.
    if (!ListStyle() || !Focused() || FDroppedDown) {
        TXPCustomButtonEdit::DrawEditText(rect, background, border, selectedText, selection, text);
        return;
    }
    vcl::TRect r = rect;
    r.top -= 1;
    r.bottom += 1;
    // Highlight colours are used unless the combo is transparent, and the area grows by 1 pixel up
    // and down.
    if (!GetTransparent()) {
        background = XPColorHighlight();
        text = XPColorHighlightText();
    }
    TXPCustomButtonEdit::DrawEditText(r, background, border, selectedText, selection, text);
    // The focus rectangle is drawn 1 pixel outside the text area.
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    GetCanvas()->DrawFocusRect(r);
}

void TXPCustomComboBox::SelectAll() {
    // When ListStyle() holds the text cannot be edited, so nothing is selected.
    if (!ListStyle())
        TXPCustomButtonEdit::SelectAll();
}

void TXPCustomComboBox::MoveCaret(int p) {
    // In a drop-down list the caret is always placed at 0.
    TXPCustomButtonEdit::MoveCaret(FStyle == TXPComboBoxStyle::csDropDownList ? 0 : p);
}

void TXPCustomComboBox::CreateEditCaret() {
    if (!ListStyle())
        TXPCustomButtonEdit::CreateEditCaret();
}

void TXPCustomComboBox::UpdateCursor() {
    if (ListStyle()) {
        // When ListStyle() holds the cursor is always the arrow.
        os::SetCursor(vcl::CursorHandle(vcl::crArrow));
        return;
    }
    TXPCustomButtonEdit::UpdateCursor();
}

void TXPCustomComboBox::DblClick() {
    if (ListStyle()) {
        // When ListStyle() holds a double click skips TXPCustomButtonEdit's handling.
        vcl::TControl::DblClick();
        return;
    }
    TXPCustomButtonEdit::DblClick();
}

vcl::TPopupMenu* TXPCustomComboBox::GetPopupMenu() const {
    // TControl's version is used, skipping TXPCustomButtonEdit's.
    return vcl::TControl::GetPopupMenu();
}

void TXPCustomComboBox::UpdateHotTrack(bool hot) {
    // Hot tracking stays frozen while the list is open.
    if (!FDroppedDown)
        TXPCustomButtonEdit::UpdateHotTrack(hot);
}

void TXPCustomComboBox::Invalidate() {
    TXPCustomButtonEdit::Invalidate();
    // A transparent combo works out again on every invalidate whether its buttons should show.
    if (GetTransparent() && FButton2)
        UpdateButtonVisible();
}

void TXPCustomComboBox::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomButtonEdit::CMMouseEnter(message);
    // The repaint is posted, so it comes after the enter or leave has been fully handled.
    if (GetTransparent() && HandleAllocated())
        os::PostMessage(GetHandle(), vcl::CM_INVALIDATE, 0, 0);
}

void TXPCustomComboBox::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomButtonEdit::CMMouseLeave(message);
    if (GetTransparent() && HandleAllocated())
        os::PostMessage(GetHandle(), vcl::CM_INVALIDATE, 0, 0);
}

void TXPCustomComboBox::WMKillFocus(vcl::TMessage& message) {
    TXPCustomButtonEdit::WMKillFocus(message);
    // Losing focus always closes the list.
    SetDroppedDown(false);
    if (ListStyle())
        Invalidate();
}

void TXPCustomComboBox::WMSetFocus(vcl::TMessage& message) {
    TXPCustomButtonEdit::WMSetFocus(message);
    if (ListStyle())
        Invalidate();
}

void TXPCustomComboBox::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomButtonEdit::CMEnabledChanged(message);
    // The second button follows the combo's enabled state, and the list is closed.
    if (FButton2)
        FButton2->SetEnabled(GetEnabled());
    SetDroppedDown(false);
}

void TXPComboBox::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPCustomComboBox;
    // Built once on the first call and added after the base properties.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::BoolProp<T>("AlphaNumericSorting", &T::GetAlphaNumericSorting, &T::SetAlphaNumericSorting),
        vcl::BoolProp<T>("AutoComplete", &T::GetAutoComplete, &T::SetAutoComplete),
        vcl::OrdProp<T, unsigned>("AutoCompleteDelay", &T::GetAutoCompleteDelay, &T::SetAutoCompleteDelay),
        vcl::BoolProp<T>("AutoDropDown", &T::GetAutoDropDown, &T::SetAutoDropDown),
        vcl::BoolProp<T>("AutoDropWidth", &T::GetAutoDropWidth, &T::SetAutoDropWidth),
        vcl::BoolProp<T>("CaseSensitive", &T::GetCaseSensitive, &T::SetCaseSensitive),
        vcl::OrdProp<T, int>("DropDownCount", &T::GetDropDownCount, &T::SetDropDownCount),
        vcl::OrdProp<T, int>("ItemHeight", &T::GetItemHeight, &T::SetItemHeight),
        vcl::OrdProp<T, int>("ItemIndex", &T::GetItemIndex, &T::SetItemIndex),
        vcl::BoolProp<TXPCustomButtonEdit>("ShowButton", &TXPCustomButtonEdit::GetShowButton,
                                           &TXPCustomButtonEdit::SetShowButton),
        vcl::BoolProp<T>("ShowButton2", &T::GetShowButton2, &T::SetShowButton2),
        vcl::BoolProp<T>("Sorted", &T::GetSorted, &T::SetSorted),
        vcl::OrdProp<T, TXPComboBoxStyle>("Style", &T::GetStyle, &T::SetStyle, vcl::TTypeKind::tkEnumeration),
    };
    TXPCustomComboBox::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
