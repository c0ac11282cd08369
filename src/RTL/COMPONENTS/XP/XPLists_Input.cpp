// The list box's mouse, wheel, keys, typed search and drag auto-scroll.
#include "RTL/COMPONENTS/XP/XPLists.h"

#include "os/Clock.h"
#include "os/Input.h"
#include "os/Messages.h"

#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"

#include <algorithm>

namespace gorvik {

namespace {

// Turns the packed client coordinates of a mouse message into a point; the signed macros keep
// negative values, so a captured mouse above or left of the list gives negative x or y.
vcl::TPoint MessagePoint(const vcl::TMessage& message) {
    return vcl::Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

// Folds only A to Z, so other letters, including every UTF-8 byte, must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// An empty text matches every item, and an item shorter than the text never matches; "Apple" with
// "aP" gives true.
bool StartsWithIgnoringAsciiCase(const std::string& item, const std::string& text) {
    if (item.size() < text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerAscii(item[i]) != LowerAscii(text[i]))
            return false;
    return true;
}

// Drops the last character of UTF-8 text, its continuation bytes with it.
void DropLastCharacter(std::string& text) {
    // Pops bytes until it removes one that is not of the form 10xxxxxx, so a two-byte "é" goes in
    // one call; an empty string stays empty.
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80)
            return;
    }
}

} // namespace

// The order of the search is startIndex + 1 to the end, then 0 to startIndex, so the start item is
// tried last: count 5, startIndex 2 gives 3, 4, 0, 1, 2. With startIndex -1 the first pass covers
// every item and the wrap is skipped. An empty text returns -1 at once.
int TCustomXPListBox::FindItem(const std::string& text, bool allowShorter, int startIndex) const {
    const int count = FItems->GetCount();
    std::string wanted = text;
    while (!wanted.empty()) {
        for (int i = startIndex + 1; i < count; ++i)
            if (StartsWithIgnoringAsciiCase(FItems->Get(i), wanted))
                return i;
        if (startIndex >= 0)
            for (int i = 0; i <= std::min(startIndex, count - 1); ++i)
                if (StartsWithIgnoringAsciiCase(FItems->Get(i), wanted))
                    return i;
        if (!allowShorter)
            return -1;
        // Each shortening repeats the whole wrapped search; once the text is empty the loop ends
        // with -1.
        DropLastCharacter(wanted);
    }
    return -1;
}

// ---- Mouse ----------------------------------------------------------------------------------

void TCustomXPListBox::WMLButtonDown(vcl::TMessage& message) {
    TXPCustomControl::WMLButtonDown(message);
    FMouseHeld = true;
    // Focus is taken before selecting, so the keyboard then works on the clicked list.
    if (CanFocus())
        SetFocus();
    const vcl::TPoint p = MessagePoint(message);
    if (IsOverScrollBars(p))
        return;
    // A press in the check column only marks that row's box as pressed for drawing; the state
    // itself changes on release.
    if (InCheckArea(p.x)) {
        const int index = ItemAtPos(p, false);
        FPressedCheckIndex = index >= 0 && index < FItems->GetCount() ? index : -1;
        RepaintCheckBox(FPressedCheckIndex);
        return;
    }
    vcl::TShiftState shift = vcl::KeysToShiftState(message.WParam);
    // With Shift and Ctrl both held the click extends a range rather than toggling.
    if (shift.Contains(vcl::ssShift) && shift.Contains(vcl::ssCtrl))
        shift.Exclude(vcl::ssCtrl);
    // FMouseSelecting is true only around this SetItemIndex; KeyDown skips its Click while it is
    // set.
    FMouseSelecting = true;
    const int index = ItemAtPos(p, false);
    if (index >= 0 && index < FItems->GetCount())
        SetItemIndex(index);
    FMouseSelecting = false;
    // A Shift-click in a multi-select list keeps the old anchor so the range starts there; any
    // other click anchors at the clicked item.
    if (!(FMultiSelect && shift.Contains(vcl::ssShift)))
        FAnchorIndex = FItemIndex;
    FLastIndex = FItemIndex;
    // Ctrl, or any click in a multi-select list without extended selection, toggles the item
    // (single mode always selects it) and leaves the other items alone.
    if (shift.Contains(vcl::ssCtrl) || (FMultiSelect && !FExtendedSelect)) {
        FSelectValue = FMultiSelect ? !FItems->GetSelected(FItemIndex) : true;
        SetSelected(FItemIndex, FSelectValue);
        return;
    }
    // A plain click selects only the current item; with Shift the anchor range is added, so anchor
    // 2 and a click on 5 select 2 to 5.
    SelectOnly();
    FSelectValue = true;
    if (shift.Contains(vcl::ssShift))
        for (int i = std::min(FAnchorIndex, FItemIndex); i <= std::max(FAnchorIndex, FItemIndex); ++i)
            SetSelected(i, true);
}

void TCustomXPListBox::WMMouseMove(vcl::TMessage& message) {
    TXPCustomControl::WMMouseMove(message);
    const vcl::TPoint p = MessagePoint(message);
    int hot = vcl::PointInRect(GetClientRect(), p) ? ItemAtPos(p, false) : -1;
    // A point below the last item gives an index past the end, which counts as no hot item.
    if (hot >= FItems->GetCount())
        hot = -1;
    if (hot != FHotIndex) {
        const int old = FHotIndex;
        FHotIndex = hot;
        RepaintCheckBox(old);
        RepaintCheckBox(hot);
    }
    if (!FMouseHeld)
        return;
    if (GetDragMode() == vcl::TDragMode::dmAutomatic)
        BeginDrag(false);
    if (IsOverScrollBars(p) || FPressedCheckIndex >= 0)
        return;
    // The distance outside the list vertically: height 200 and y 260 give 60, y -30 gives 30, a
    // point inside gives 0 and stops the timer.
    const int distance = p.y < 0 ? -p.y : p.y > FListHeight ? p.y - FListHeight : 0;
    StartAutoScroll(distance);
    SelectTo(ItemAtPos(p, false));
}

void TCustomXPListBox::StartAutoScroll(int distance) {
    if (distance <= 0) {
        FAutoScrollTimer->SetEnabled(false);
        return;
    }
    // More than 100 pixels ticks every 25 ms, more than 50 every 75 ms, otherwise every 300 ms; a
    // distance of 60 gives 75.
    const unsigned interval = distance > 100 ? 25 : distance > 50 ? 75 : 300;
    if (FAutoScrollTimer->GetInterval() != interval)
        FAutoScrollTimer->SetInterval(interval);
    FAutoScrollTimer->SetEnabled(true);
}

void TCustomXPListBox::AutoScrollTick(vcl::TObject*) {
    // The tick reads the cursor itself, so the selection keeps growing while the mouse rests
    // outside the list.
    SelectTo(ItemAtPos(ScreenToClient(vcl::Mouse().GetCursorPos()), true));
}

// The order is unchecked, grayed (only with AllowGrayed), checked, unchecked.
void TCustomXPListBox::CycleCheck(int index) {
    switch (FItems->GetState(index)) {
    case TCheckBoxState::cbUnchecked:
        SetState(index, FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked:
        SetState(index, TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed:
        SetState(index, TCheckBoxState::cbChecked);
        break;
    }
}

void TCustomXPListBox::WMLButtonUp(vcl::TMessage& message) {
    FMouseHeld = false;
    // The pressed mark is cleared before the repaint, so the box is redrawn released.
    const int pressed = std::exchange(FPressedCheckIndex, -1);
    RepaintCheckBox(pressed);
    const vcl::TPoint p = MessagePoint(message);
    // The check toggles for the row under the pointer at release, which need not be the row that
    // was pressed.
    if (InCheckArea(p.x) && !IsOverScrollBars(p)) {
        const int index = ItemAtPos(p, false);
        if (index >= 0 && index < FItems->GetCount())
            CycleCheck(index);
    }
    FAutoScrollTimer->SetEnabled(false);
    TXPCustomControl::WMLButtonUp(message);
}

void TCustomXPListBox::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomControl::CMMouseLeave(message);
    const int old = FHotIndex;
    FHotIndex = -1;
    FMouseIndex = -1;
    RepaintCheckBox(old);
}

void TCustomXPListBox::WMMouseWheel(vcl::TMessage& message) {
    message.Result = 1;
    // One step per 120 units of delta; a smaller delta such as 60 truncates to 0 and is ignored.
    const int steps = os::GET_WHEEL_DELTA_WPARAM(message.WParam) / 120;
    if (steps == 0)
        return;
    const vcl::TShiftState keys = vcl::KeysToShiftState(os::LOWORD(message.WParam));
    int lines = 0;
    // Ctrl alone pages by the visible count less one; a multi-column list moves one column per
    // step. With 3 wheel lines, a delta of +240 moves the top index up by 6.
    if (keys == vcl::TShiftState{vcl::ssCtrl})
        lines = FVisibleCount - 1;
    else if (FColumns > 0)
        lines = 1;
    else
        lines = vcl::Mouse().GetWheelScrollLines();
    if (FColumns > 0)
        lines *= FRowsPerColumn;
    SetTopIndex(FTopIndex - steps * lines);
    // Wheel coordinates are in screen space, hence the conversion before the hot row is refreshed.
    const int index = ItemAtPos(ScreenToClient(MessagePoint(message)), false);
    FMouseIndex = index;
    FHotIndex = index < FItems->GetCount() ? index : -1;
}

// ---- Keys -----------------------------------------------------------------------------------

void TCustomXPListBox::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    TXPCustomControl::KeyDown(key, shift);
    if (key == 0)
        return;
    const bool multi = FMultiSelect;
    // FClickLock counts nesting in multi-select mode; Click fires only when it drops back to zero,
    // and unhandled keys undo the increment.
    if (multi)
        ++FClickLock;
    int index = FItemIndex;
    switch (key) {
    case os::VK_SPACE:
        if (FUseCheckBoxes)
            SetChecked(FItemIndex, !FItems->GetChecked(FItemIndex));
        if (!FExtendedSelect)
            SetSelected(FItemIndex, !FItems->GetSelected(FItemIndex));
        break;
    case os::VK_PRIOR:
        // Page keys move by the visible count less one: with 10 rows visible, index 25 goes to 16
        // or 34.
        index = std::max(0, FItemIndex - FVisibleCount + 1);
        break;
    case os::VK_NEXT:
        index = FItemIndex + FVisibleCount - 1;
        break;
    case os::VK_END:
        index = FItems->GetCount() - 1;
        break;
    case os::VK_HOME:
        index = 0;
        break;
    case os::VK_LEFT:
        // Left and Right jump a whole column of FRowsPerColumn items.
        index = std::max(0, FItemIndex - FRowsPerColumn);
        break;
    case os::VK_UP:
        index = std::max(0, FItemIndex - 1);
        break;
    case os::VK_RIGHT:
        index = FItemIndex + FRowsPerColumn;
        break;
    case os::VK_DOWN:
        index = FItemIndex + 1;
        break;
    default:
        if (multi)
            --FClickLock;
        return;
    }
    SetItemIndex(index);
    if (!multi || !shift.Contains(vcl::ssShift)) {
        if (FExtendedSelect)
            SelectOnly();
        FAnchorIndex = FItemIndex;
    } else if (FExtendedSelect) {
        for (int i = std::min(FLastIndex, FItemIndex); i <= std::max(FLastIndex, FItemIndex); ++i)
            SetSelected(i, false);
        for (int i = std::min(FAnchorIndex, FItemIndex); i <= std::max(FAnchorIndex, FItemIndex); ++i)
            SetSelected(i, true);
    }
    FLastIndex = FItemIndex;
    if (multi && --FClickLock == 0 && FItemIndex >= 0 && !FMouseSelecting)
        Click();
}

void TCustomXPListBox::KeyPress(char16_t& key) {
    TXPCustomControl::KeyPress(key);
    if (!FAutoComplete || key == 0)
        return;
    const os::DWORD now = os::GetTickCount();
    // A pause of at least AutoCompleteDelay milliseconds starts a new search; the unsigned
    // subtraction stays right when the tick count wraps.
    if (now - FLastKeyTime >= FAutoCompleteDelay)
        FSearchText.clear();
    FLastKeyTime = now;
    const char16_t typed = key;
    // Backspace (8) removes the last character of the search text.
    if (typed == 8) {
        DropLastCharacter(FSearchText);
    } else if (typed >= 0xD800 && typed <= 0xDBFF) {
        // The first half of a pair: the second half waits in the queue.
        os::MSG next{};
        // The pair is converted as one character, and the key is consumed so the high half is not
        // handled alone.
        std::u16string pair(1, typed);
        if (HandleAllocated() && os::PeekMessage(&next, GetHandle(), os::WM_CHAR, os::WM_CHAR, os::PM_REMOVE))
            pair.push_back(static_cast<char16_t>(next.wParam));
        FSearchText += rtl::Utf16ToUtf8(pair);
        key = 0;
    } else {
        FSearchText += rtl::Utf16ToUtf8(std::u16string(1, typed));
    }
    // Backspacing the whole search text returns to the first item.
    if (FSearchText.empty()) {
        SetItemIndex(0);
        Click();
        return;
    }
    // Retyping a letter cycles through its items: with Apple, Avocado, Banana and Apple current,
    // "aa" matches nothing, is cut to "a", and Avocado is found after the current item.
    const int found = FindItem(FSearchText, true, FItemIndex);
    if (found >= 0) {
        if (FMultiSelect)
            ClearSelection();
        SetItemIndex(found);
        FAnchorIndex = found;
        if (FMultiSelect)
            SetSelected(found, true);
        Click();
    }
    // Backspace, Enter and Escape pass on; other typed characters are consumed.
    if (typed != 8 && typed != 13 && typed != 27)
        key = 0;
}

} // namespace gorvik
