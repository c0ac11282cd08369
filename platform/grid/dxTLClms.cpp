// Drop-down, pick and image columns with the drop-down and pick editors.
#include "grid/dxTLClms.h"

#include "os/Clock.h"
#include "os/Painting.h"
#include "os/Screen.h"

#include <algorithm>

namespace grid {

using namespace vcl;

namespace {

// Typing in a list-only pick editor starts a new search after this pause.
constexpr uint32_t kPickSearchPause = 500;

// Without case sensitivity the comparison goes through rtl::SameText, so items that differ only in
// letter case count as the same item.
bool SameItem(const std::string& a, const std::string& b, bool caseSensitive) {
    return caseSensitive ? a == b : rtl::SameText(a, b);
}

// The prefix comes first here, so the result tells whether the item begins with the typed prefix.
bool StartsItem(const std::string& prefix, const std::string& item, bool caseSensitive) {
    return caseSensitive ? rtl::StartsStr(prefix, item) : rtl::StartsText(prefix, item);
}

} // namespace

// ---- TdxInplaceDropDownEdit -----------------------------------------------------------------------------------

TdxInplaceDropDownEdit::TdxInplaceDropDownEdit(TComponent* owner) : TdxInplaceTextEdit(owner) {
    // A list that closes by itself is routed through CloseUp, so OnCloseUp and the text update run
    // the same way as for a close from the keyboard or the button.
    FList.OnClose = [this](bool picked) { CloseUp(picked); };
}

// The handler captures this, so it is cleared before the member list outlives the editor's body
// during destruction.
TdxInplaceDropDownEdit::~TdxInplaceDropDownEdit() { FList.OnClose = nullptr; }

void TdxInplaceDropDownEdit::TakeDropDownSettings(const TdxDropDownSettings& settings) {
    FSettings = settings;
    OnCloseUp = settings.OnCloseUp;
    OnEditButtonClick = settings.OnEditButtonClick;
    FList.SetBorder(settings.PopupBorder);
    Invalidate();
}

// Each new editing text re-arms the drop on the next focus, so with ImmediateDropDown the list
// opens once per started edit.
void TdxInplaceDropDownEdit::SetEditingText(const std::string& text) {
    TdxInplaceTextEdit::SetEditingText(text);
    FDropOnFocus = FSettings.ImmediateDropDown;
}

// The width is the vertical scroll bar's width, capped at the client width; with a 12-pixel client
// and a 17-pixel metric, the button takes all 12 pixels.
TRect TdxInplaceDropDownEdit::GetButtonRect() {
    const TRect client = GetClientRect();
    const int width = std::min<int>(os::GetSystemMetrics(os::SM_CXVSCROLL), RectWidth(client));
    return Rect(client.right - width, client.top, client.right, client.bottom);
}

// The text area ends where the button starts, so text never runs under the button.
TRect TdxInplaceDropDownEdit::GetTextRect() {
    TRect r = GetClientRect();
    r.right = GetButtonRect().left;
    return r;
}

// A null or empty glyph gives the combo-box arrow. A glyph gives a push button with the glyph
// centred, shifted one pixel right and down while pressed. For example, a 17-wide button and a
// 9-wide glyph give x = left + 4, or left + 5 when pressed.
void TdxInplaceDropDownEdit::Paint() {
    TdxInplaceTextEdit::Paint();
    os::HDC dc = GetCanvas()->GetHandle();
    os::RECT button = GetButtonRect();
    if (!FSettings.ButtonGlyph || FSettings.ButtonGlyph->GetEmpty()) {
        os::DrawFrameControl(dc, &button, os::DFC_SCROLL,
                             os::DFCS_SCROLLCOMBOBOX | (FButtonPressed ? os::DFCS_PUSHED : 0));
        return;
    }
    os::DrawFrameControl(dc, &button, os::DFC_BUTTON, os::DFCS_BUTTONPUSH | (FButtonPressed ? os::DFCS_PUSHED : 0));
    TBitmap* glyph = FSettings.ButtonGlyph;
    const int x = button.left + (RectWidth(button) - glyph->GetWidth()) / 2 + (FButtonPressed ? 1 : 0);
    const int y = button.top + (RectHeight(button) - glyph->GetHeight()) / 2 + (FButtonPressed ? 1 : 0);
    GetCanvas()->Draw(x, y, glyph);
}

void TdxInplaceDropDownEdit::PrepareList(TdxPopupList&) {}

void TdxInplaceDropDownEdit::EditButtonClick() {
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

// Kinds without a list raise the edit button event instead. When DropDownWidth is 0, the list
// takes the editor's width. It opens just below the editor. With right justification its left edge
// sits at GetWidth() - width: a 100-wide editor and a 150-wide list give x = -50, so the right
// edges line up.
void TdxInplaceDropDownEdit::DropDown() {
    if (GetDroppedDown())
        return;
    if (!HasList()) {
        EditButtonClick();
        return;
    }
    FList.GetFont()->Assign(GetFont());
    PrepareList(FList);
    const int width = FSettings.DropDownWidth > 0 ? FSettings.DropDownWidth : GetWidth();
    const TPoint corner = ClientToScreen(Point(FSettings.PopupAlignment == taRightJustify ? GetWidth() - width : 0, GetHeight()));
    FList.Show(corner, width, FSettings.DropDownRows);
}

void TdxInplaceDropDownEdit::CloseUp(bool accept) {
    // The item index is read before the list hides.
    const int index = FList.GetItemIndex();
    FList.Hide();
    // An index outside the items falls back to the current text, and a negative index turns the
    // close into a refusal. OnCloseUp may still change both value and accept.
    std::string value = index >= 0 && index < static_cast<int>(FList.Items().size())
                            ? FList.Items()[static_cast<size_t>(index)]
                            : GetEditingText();
    if (index < 0)
        accept = false;
    if (OnCloseUp)
        OnCloseUp(this, value, accept);
    // The text changes only for an accepted, different value in a modifiable editor. Selecting all
    // before InsertText replaces the whole text, not just a part of it.
    if (!accept || !CanModify() || GetReadOnly() || value == GetEditingText())
        return;
    SelectAll();
    InsertText(rtl::Utf8ToUtf16(value));
    SelectAll();
}

void TdxInplaceDropDownEdit::KeyDown(os::WORD& key, TShiftState shift) {
    // F4 and Alt+Up/Down toggle the list, and closing this way accepts the item. Zeroing the key
    // keeps the text editor from acting on it.
    const bool toggle = key == os::VK_F4 || ((key == os::VK_DOWN || key == os::VK_UP) && shift.Contains(ssAlt));
    if (toggle) {
        if (GetDroppedDown())
            CloseUp(true);
        else
            DropDown();
        key = 0;
        return;
    }
    if (GetDroppedDown()) {
        // While the list is open, the arrows and Page keys move its selection, PgUp and PgDn by
        // DropDownRows items. Enter accepts and Escape cancels. Any other key reaches the text
        // editor unchanged.
        switch (key) {
        case os::VK_UP: FList.MoveBy(-1); break;
        case os::VK_DOWN: FList.MoveBy(1); break;
        case os::VK_PRIOR: FList.MoveBy(-FSettings.DropDownRows); break;
        case os::VK_NEXT: FList.MoveBy(FSettings.DropDownRows); break;
        case os::VK_RETURN: CloseUp(true); break;
        case os::VK_ESCAPE: CloseUp(false); break;
        default: TdxInplaceTextEdit::KeyDown(key, shift); return;
        }
        key = 0;
        return;
    }
    TdxInplaceTextEdit::KeyDown(key, shift);
}

void TdxInplaceDropDownEdit::KeyPress(char16_t& key) {
    // While the list is open, Enter and Escape characters are dropped so the text editor does not
    // act on them.
    if (GetDroppedDown() && (key == u'\r' || key == u'\x1b')) {
        key = 0;
        return;
    }
    TdxInplaceTextEdit::KeyPress(key);
    // This check runs after the base handler, which may have zeroed the key. Only printable
    // characters drop the list.
    if (key >= u' ' && FSettings.ImmediatePopup && !GetDroppedDown())
        DropDown();
}

void TdxInplaceDropDownEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A click on the button takes the focus first and shows the pressed state. A click that closes
    // the list cancels, unlike F4, which accepts. Returning skips the text editor's click
    // handling.
    if (button == mbLeft && PointInRect(GetButtonRect(), Point(x, y))) {
        if (CanFocus() && !Focused())
            SetFocus();
        FButtonPressed = true;
        Invalidate();
        if (GetDroppedDown())
            CloseUp(false);
        else
            DropDown();
        return;
    }
    TdxInplaceTextEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceDropDownEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Any button release clears the pressed look, wherever it happens.
    if (FButtonPressed) {
        FButtonPressed = false;
        Invalidate();
    }
    TdxInplaceTextEdit::MouseUp(button, shift, x, y);
}

void TdxInplaceDropDownEdit::WMSetFocus(TMessage& message) {
    TdxInplaceTextEdit::WMSetFocus(message);
    // The flag is cleared before dropping, so later focus changes do not reopen the list.
    if (FDropOnFocus) {
        FDropOnFocus = false;
        DropDown();
    }
}

void TdxInplaceDropDownEdit::WMKillFocus(TMessage& message) {
    // Losing focus closes the list without taking its item.
    if (GetDroppedDown())
        CloseUp(false);
    TdxInplaceTextEdit::WMKillFocus(message);
}

// ---- TdxInplacePickEdit -----------------------------------------------------------------------------------------

void TdxInplacePickEdit::TakePickSettings(const TdxPickSettings& settings) { FPick = settings; }

void TdxInplacePickEdit::SetEditingText(const std::string& text) {
    TdxInplaceDropDownEdit::SetEditingText(text);
    // The start value is what Escape restores, and the typed search starts over for each new text.
    FStartValue = text;
    FTyped.clear();
}

// This returns a copy. Sorting is case-insensitive and stable, so items that are equal apart from
// case keep their given order. Indices from IndexOfItem and the list refer to this order, not to
// FPick.Items.
std::vector<std::string> TdxInplacePickEdit::ShownItems() const {
    std::vector<std::string> items = FPick.Items;
    if (FPick.ItemsSorted)
        std::stable_sort(items.begin(), items.end(),
                         [](const std::string& a, const std::string& b) { return rtl::AnsiCompareText(a, b) < 0; });
    return items;
}

int TdxInplacePickEdit::IndexOfItem(const std::string& text) const {
    const std::vector<std::string> items = ShownItems();
    // The search is linear, and with duplicates the first match wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (SameItem(items[i], text, FPick.CaseSensitive))
            return static_cast<int>(i);
    return -1;
}

void TdxInplacePickEdit::PrepareList(TdxPopupList& list) {
    list.Items() = ShownItems();
    // When no item matches the text, the list gets -1.
    list.SetItemIndex(IndexOfItem(GetEditingText()));
}

void TdxInplacePickEdit::KeyDown(os::WORD& key, TShiftState shift) {
    // The first Escape with a changed text restores the start value and is consumed. Once the text
    // equals it, Escape passes on to the base handler.
    if (key == os::VK_ESCAPE && !GetDroppedDown() && FPick.Revertable && GetEditingText() != FStartValue) {
        // The first Escape brings the starting value back; the next one ends the edit.
        SelectAll();
        InsertText(rtl::Utf8ToUtf16(FStartValue));
        SelectAll();
        key = 0;
        return;
    }
    // In list style Delete and Backspace never remove single characters. They clear the whole text
    // when allowed, and the key is consumed either way.
    if (FPick.DropDownListStyle && (key == os::VK_DELETE || key == os::VK_BACK)) {
        if (FPick.CanDeleteText && CanModify() && !GetReadOnly()) {
            SelectAll();
            ClearSelection();
        }
        key = 0;
        return;
    }
    TdxInplaceDropDownEdit::KeyDown(key, shift);
}

void TdxInplacePickEdit::KeyPress(char16_t& key) {
    if (!FPick.DropDownListStyle || key < u' ') {
        TdxInplaceDropDownEdit::KeyPress(key);
        return;
    }
    // Only items are taken: the typed letters pick the first item they start.
    TdxInplaceEdit::KeyPress(key);
    if (key == 0)
        return;
    const uint32_t now = os::GetTickCount();
    // The unsigned subtraction survives wraparound of the tick count. Typing "b" then "e" within
    // 500 ms searches "be", while a longer pause before "e" searches "e" alone.
    if (now - FLastTyped > kPickSearchPause)
        FTyped.clear();
    FLastTyped = now;
    const std::u16string wanted = FTyped + key;
    // The key is consumed even without a match. The buffer then stays as it was: with no item
    // starting "bx", it stays "b".
    key = 0;
    const std::string prefix = rtl::Utf16ToUtf8(wanted);
    for (const std::string& item : ShownItems())
        if (StartsItem(prefix, item, FPick.CaseSensitive)) {
            FTyped = wanted;
            if (item != GetEditingText() && !GetReadOnly()) {
                SelectAll();
                InsertText(rtl::Utf8ToUtf16(item));
            }
            SelectAll();
            // An open list follows the picked item. Otherwise ImmediatePopup opens the list, and
            // PrepareList selects the item.
            if (GetDroppedDown())
                GetList().SetItemIndex(IndexOfItem(item));
            else if (Settings().ImmediatePopup)
                DropDown();
            return;
        }
}

// ---- Columns ---------------------------------------------------------------------------------------------------------

TdxTreeListDropDownColumn::TdxTreeListDropDownColumn(TComponent* owner) : TdxTreeListColumn(owner) {}

TdxTreeListDropDownColumn::~TdxTreeListDropDownColumn() = default;

void TdxTreeListDropDownColumn::SetButtonGlyph(TBitmap* glyph) {
    // A null or empty glyph drops the column's copy so editors draw the arrow. Otherwise the
    // bitmap's contents are copied into a column-owned bitmap.
    if (!glyph || glyph->GetEmpty()) {
        FButtonGlyph.reset();
        return;
    }
    if (!FButtonGlyph)
        FButtonGlyph = std::make_unique<TBitmap>();
    FButtonGlyph->Assign(glyph);
}

TdxInplaceEditClass TdxTreeListDropDownColumn::GetEditorClass() const {
    if (IsWide() && GetWideEditorClasses().TreeListDropDownEdit)
        return GetWideEditorClasses().TreeListDropDownEdit;
    return EditClassOf<TdxInplaceTreeListDropDownEdit>();
}

TdxDropDownSettings TdxTreeListDropDownColumn::DropDownSettings() {
    TdxDropDownSettings settings;
    // Editors only borrow this pointer, which stays valid until SetButtonGlyph replaces or resets
    // the column's bitmap.
    settings.ButtonGlyph = FButtonGlyph.get();
    settings.DropDownRows = FDropDownRows;
    settings.DropDownWidth = FDropDownWidth;
    settings.ImmediateDropDown = FImmediateDropDown;
    settings.ImmediatePopup = FImmediatePopup;
    settings.PopupAlignment = FPopupAlignment;
    settings.PopupBorder = FPopupBorder;
    // The handlers read the column's events when they are called, so events assigned after the
    // editor is set up still fire.
    settings.OnCloseUp = [this](TObject* sender, std::string& value, bool& accept) {
        if (OnCloseUp)
            OnCloseUp(sender, value, accept);
    };
    settings.OnEditButtonClick = [this](TObject* sender) {
        if (OnEditButtonClick)
            OnEditButtonClick(sender);
    };
    return settings;
}

void TdxTreeListDropDownColumn::InitEditor(TdxInplaceEdit* editor) {
    TdxTreeListColumn::InitEditor(editor);
    // Editors that do not take drop-down settings keep only the text column's setup.
    if (auto* dropDown = dynamic_cast<TdxDropDownSettingsEditor*>(editor))
        dropDown->TakeDropDownSettings(DropDownSettings());
}

TdxInplaceEditClass TdxTreeListPickColumn::GetEditorClass() const {
    if (IsWide() && GetWideEditorClasses().TreeListPickEdit)
        return GetWideEditorClasses().TreeListPickEdit;
    return EditClassOf<TdxInplaceTreeListPickEdit>();
}

void TdxTreeListPickColumn::InitEditor(TdxInplaceEdit* editor) {
    TdxTreeListDropDownColumn::InitEditor(editor);
    if (auto* pick = dynamic_cast<TdxPickSettingsEditor*>(editor))
        pick->TakePickSettings(FPick);
}

void TdxTreeListImageColumn::SetShowDescription(bool show) {
    // Changed fires only on a real change.
    if (show == FShowDescription)
        return;
    FShowDescription = show;
    Changed(false);
}

int TdxTreeListImageColumn::IndexOfValue(const std::string& value) const {
    // Without Values the value is read as a place: "3" gives 3, while "-1" or "abc" give -1. With
    // Values, the first exact, case-sensitive match gives the place.
    if (FValues.empty()) {
        int index = -1;
        return rtl::TryStrToInt(value, index) && index >= 0 ? index : -1;
    }
    for (size_t i = 0; i < FValues.size(); ++i)
        if (FValues[i] == value)
            return static_cast<int>(i);
    return -1;
}

bool TdxTreeListImageColumn::DrawCell(os::HDC dc, const TRect& rect, TdxTreeListNode*, bool editing,
                                      TdxEditDrawRecord& record) {
    // An editing cell with SkipEditing is left undrawn, and the call returns false.
    if (editing && record.SkipEditing)
        return false;
    const int place = IndexOfValue(record.Value);
    // A place beyond ImageIndexes uses the place itself as the image. With Values {a,b,c} and
    // ImageIndexes {4,2}, "a" gives 4, "b" gives 2, and "c" gives place 2 and image 2.
    const int image = place < 0 ? -1 : place < static_cast<int>(FImageIndexes.size()) ? FImageIndexes[static_cast<size_t>(place)] : place;
    if (!record.NoFill) {
        os::HBRUSH brush = os::CreateSolidBrush(ColorToRGB(record.BackColor));
        os::FillRect(dc, &rect, brush);
        os::DeleteObject(brush);
    }
    TCustomdxTreeList* treeList = GetTreeList();
    TCustomImageList* images = treeList ? treeList->GetImages() : nullptr;
    int textLeft = rect.left;
    if (images && image >= 0) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        // Without a description the image is centred in the cell. With one, it sits 2 pixels from
        // the left and the text starts 2 pixels after it. The temporary canvas lets go of the
        // handle before it is destroyed.
        const int x = FShowDescription ? rect.left + 2 : rect.left + (RectWidth(rect) - images->GetWidth()) / 2;
        images->Draw(&canvas, x, rect.top + (RectHeight(rect) - images->GetHeight()) / 2, image);
        canvas.SetHandle(nullptr);
        textLeft = x + images->GetWidth() + 2;
    }
    // The description is drawn on a copy of the record with NoFill set, because the background is
    // already filled.
    if (FShowDescription && place >= 0 && place < static_cast<int>(FDescriptions.size())) {
        TdxEditDrawRecord text = record;
        text.Value = FDescriptions[static_cast<size_t>(place)];
        text.NoFill = true;
        text.TextLength = 0;
        TdxInplaceTextEdit::DrawCell(dc, Rect(textLeft, rect.top, rect.right, rect.bottom), false, text);
    }
    return true;
}

} // namespace grid
