// The list box's item records and string list, geometry, scroll bars, current item and selection,
// and how the list follows its items as they change.
#include "RTL/COMPONENTS/XP/XPLists.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPCombo.h"

#include "os/Clock.h"
#include "os/Input.h"
#include "os/Painting.h"
#include "os/Windowing.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "os/gdi/Gdi.h"

#include "rtl/SysUtils.h"
#include "vcl/TypInfo.h"
#include "vcl/ExtCtrls.h"

#include <algorithm>

namespace gorvik {

namespace {

// Raised for the life of a scope: no click while the list moves its current item by itself.
class TCountLock {
public:
    // The lock counts instead of setting a flag, so nested locks hold until the outermost one
    // ends. SetItemIndex fires Click only while FClickLock is 0.
    explicit TCountLock(int& count) : FCount(count) { ++FCount; }
    ~TCountLock() { --FCount; }
    TCountLock(const TCountLock&) = delete;
    TCountLock& operator=(const TCountLock&) = delete;

private:
    int& FCount;
};

// The item records are kept in the object slots of the base list.
TXPListItem* RecordOf(rtl::TObject* object) { return static_cast<TXPListItem*>(object); }

} // namespace

// ---- TXPListItem ----------------------------------------------------------------------------

TXPListItem::~TXPListItem() { delete FStdObject; }

// Hands back the caller's object and leaves the record without one, so deleting the record
// afterwards, which deletes whatever it still holds, spares that object.
rtl::TObject* TXPListItem::TakeStdObject() { return std::exchange(FStdObject, nullptr); }

// A real change tells the owning string list, whose change event the list box passes on as
// OnSelectionChanged.
void TXPListItem::SetSelected(bool value) {
    if (value == FSelected)
        return;
    FSelected = value;
    if (FOwner)
        FOwner->SelectionNotice();
}

// ---- TXPListBoxStrings ----------------------------------------------------------------------

TXPListBoxStrings::TXPListBoxStrings(TCustomXPListBox* listBox) : FListBox(listBox) {
    // Duplicates are accepted. IndexOf then finds the first item with equal text, and this is how
    // the current item is found again after an add or an insert.
    SetDuplicates(rtl::TDuplicates::dupAccept);
}

// Each record gives up the caller's object before it is deleted, so only the records go with the
// list.
TXPListBoxStrings::~TXPListBoxStrings() {
    for (int i = 0; i < GetCount(); ++i) {
        TXPListItem* item = Item(i);
        if (!item)
            continue;
        item->TakeStdObject();
        delete item;
    }
}

// Null for an index outside the list and for a slot that holds no record; the base slot is read
// directly.
TXPListItem* TXPListBoxStrings::Item(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return RecordOf(rtl::TStringList::GetObject(index));
}

// Callers get the object they stored, not the record. An out-of-range index goes to the base so it
// reports the error, and an in-range slot with no record gives null.
rtl::TObject* TXPListBoxStrings::GetObject(int index) const {
    TXPListItem* item = Item(index);
    if (!item)
        return index < 0 || index >= GetCount() ? rtl::TStringList::GetObject(index) : nullptr;
    return item->GetStdObject();
}

// A slot with no record gets a fresh record carrying the object; otherwise only the record's
// object is replaced.
void TXPListBoxStrings::PutObject(int index, rtl::TObject* object) {
    TXPListItem* item = Item(index);
    if (!item) {
        if (index < 0 || index >= GetCount())
            rtl::TStringList::PutObject(index, object); // the base list reports the bad index
        auto fresh = std::make_unique<TXPListItem>(this);
        fresh->SetStdObject(object);
        rtl::TStringList::PutObject(index, fresh.release());
        return;
    }
    item->SetStdObject(object);
}

int TXPListBoxStrings::Add(std::string_view text) { return AddObject(text, nullptr); }

int TXPListBoxStrings::AddObject(std::string_view text, rtl::TObject* object) {
    // The current item's text is remembered before adding because sorting may move the item, and
    // ItemsAdded looks it up again by that text.
    const bool hadCurrent = FListBox->GetItemIndex() >= 0;
    const std::string remembered = hadCurrent ? Get(FListBox->GetItemIndex()) : std::string();
    auto record = std::make_unique<TXPListItem>(this);
    record->SetStdObject(object);
    // The base list gets the record while the unique_ptr still owns it, so if the add throws, the
    // record is still freed; ownership is released only after the base list holds it.
    const int index = rtl::TStringList::AddObject(text, record.get());
    static_cast<void>(record.release());
    if (!Quiet())
        FListBox->ItemsAdded(index, remembered, hadCurrent);
    return index;
}

void TXPListBoxStrings::Insert(int index, std::string_view text) { InsertObject(index, text, nullptr); }

void TXPListBoxStrings::InsertObject(int index, std::string_view text, rtl::TObject* object) {
    // Same scheme as AddObject, except that ItemsInserted leaves a list with no current item
    // without one.
    const bool hadCurrent = FListBox->GetItemIndex() >= 0;
    const std::string remembered = hadCurrent ? Get(FListBox->GetItemIndex()) : std::string();
    auto record = std::make_unique<TXPListItem>(this);
    record->SetStdObject(object);
    rtl::TStringList::InsertObject(index, text, record.get());
    static_cast<void>(record.release());
    if (!Quiet())
        FListBox->ItemsInserted(index, remembered, hadCurrent);
}

void TXPListBoxStrings::Put(int index, std::string_view text) {
    // Only the text changes; the record, with its check and selection, stays on the slot.
    rtl::TStringList::Put(index, text);
    if (!Quiet())
        FListBox->ItemChanged(index);
}

void TXPListBoxStrings::Delete(int index) {
    // The record is read before the base delete, because afterwards the index names the next item.
    TXPListItem* item = Item(index);
    rtl::TStringList::Delete(index);
    if (item) {
        item->TakeStdObject(); // the caller's object stays the caller's
        delete item;
    }
    if (!Quiet())
        FListBox->ItemDeleted(index);
}

void TXPListBoxStrings::Clear() {
    // The records are collected first, because the base Clear empties the slots that point to
    // them.
    std::vector<TXPListItem*> records;
    for (int i = 0; i < GetCount(); ++i)
        records.push_back(Item(i));
    rtl::TStringList::Clear();
    for (TXPListItem* item : records) {
        if (!item)
            continue;
        item->TakeStdObject();
        delete item;
    }
    if (!Quiet())
        FListBox->ItemsCleared();
}

void TXPListBoxStrings::Exchange(int index1, int index2) {
    // The records move with their strings, so the check and selection states are exchanged too.
    rtl::TStringList::Exchange(index1, index2);
    if (!Quiet())
        FListBox->ItemsExchanged(index1, index2);
}

void TXPListBoxStrings::Move(int curIndex, int newIndex) {
    // Example: moving 0 to 2 in A,B,C deletes A (leaving B,C) and inserts it at 2 (B,C,A). The
    // object is taken from the old record before that record is deleted, so the caller's object
    // survives the move.
    if (curIndex == newIndex)
        return;
    const std::string text = Get(curIndex);
    TXPListItem* old = Item(curIndex);
    rtl::TObject* object = old ? old->TakeStdObject() : nullptr;
    rtl::TStringList::Delete(curIndex);
    delete old;
    // The moved item starts afresh: unchecked and unselected.
    auto record = std::make_unique<TXPListItem>(this);
    record->SetStdObject(object);
    rtl::TStringList::InsertObject(newIndex, text, record.get());
    static_cast<void>(record.release());
    if (!Quiet())
        FListBox->ItemMoved(curIndex, newIndex);
}

int TXPListBoxStrings::CompareStrings(std::string_view s1, std::string_view s2) const {
    // Sorting and IndexOf on a sorted list both go through this comparison, so switching
    // AlphaNumericSorting changes both. FListBox is tested before it is used.
    if (FListBox && FListBox->GetAlphaNumericSorting())
        return NaturalCompare(s1, s2, GetCaseSensitive());
    return rtl::TStringList::CompareStrings(s1, s2);
}

// An index that is out of range or has no record reads as unchecked and unselected, and writes to
// it are ignored.
bool TXPListBoxStrings::GetChecked(int index) const {
    const TXPListItem* item = Item(index);
    return item && item->GetChecked();
}

void TXPListBoxStrings::SetChecked(int index, bool value) {
    if (TXPListItem* item = Item(index))
        item->SetChecked(value);
}

bool TXPListBoxStrings::GetSelected(int index) const {
    const TXPListItem* item = Item(index);
    return item && item->GetSelected();
}

void TXPListBoxStrings::SetSelected(int index, bool value) {
    if (TXPListItem* item = Item(index))
        item->SetSelected(value);
}

// An index without a record reports cbUnchecked.
TCheckBoxState TXPListBoxStrings::GetState(int index) const {
    const TXPListItem* item = Item(index);
    return item ? item->GetState() : TCheckBoxState::cbUnchecked;
}

void TXPListBoxStrings::SetState(int index, TCheckBoxState state) {
    if (TXPListItem* item = Item(index))
        item->SetState(state);
}

// Changed raises OnChange, which the list box sends on to SelectionChanged; during a batch update
// the string list holds this back.
void TXPListBoxStrings::SelectionNotice() { Changed(); }

void TXPListBoxStrings::SetUpdateState(bool updating) {
    rtl::TStringList::SetUpdateState(updating);
    FUpdating = updating;
    // Ending a batch update lets the list box refresh everything once in ItemsUpdated.
    if (!updating)
        FListBox->ItemsUpdated();
}

// ---- TCustomXPListBox: construction ---------------------------------------------------------

TCustomXPListBox::TCustomXPListBox(vcl::TComponent* owner) : TXPCustomControl(owner) {
    // The scroll bars are child controls, not window scroll bars: a horizontal bar on a panel
    // along the bottom with a corner box at its right end, and a vertical bar along the right. All
    // start hidden, and UpdateScrollBars shows them.
    FControlStyle.Include(vcl::csClickEvents);
    FControlStyle.Include(vcl::csDoubleClicks);
    SetDoubleBuffered(true);
    SetBounds(GetLeft(), GetTop(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    FItems = std::make_unique<TXPListBoxStrings>(this);
    // Every selection change in the records arrives here through the string list's OnChange.
    FItems->OnChange = [this](vcl::TObject*) { SelectionChanged(); };

    const TXPScrollBarClass makeBar = GetScrollBarClass();
    FHorzBarPanel = vcl::Create<TXPCustomControl>(this);
    FHorzBarPanel->SetVisible(false);
    FHorzBarPanel->SetParent(this);
    FHorzBarPanel->SetAlign(vcl::alBottom);
    FHorzBarPanel->SetHeight(XPScrollBarSize());

    // The corner box fills the square under the vertical bar at the end of the horizontal bar, and
    // it is shown and hidden together with the vertical bar.
    FCornerBox = vcl::Create<vcl::TCustomControl>(this);
    FCornerBox->SetColor(vcl::clBtnFace);
    FCornerBox->SetWidth(XPScrollBarSize());
    FCornerBox->SetVisible(false);
    FCornerBox->SetParent(FHorzBarPanel);
    FCornerBox->SetAlign(vcl::alRight);

    FHorzScrollBar = makeBar(this);
    FHorzScrollBar->SetVisible(false);
    FHorzScrollBar->SetKind(TXPScrollBarKind::sbHorizontal);
    FHorzScrollBar->SetEmbedded(true);
    FHorzScrollBar->SetTabStop(false);
    // In list mode the horizontal position counts pixels; in column mode it counts columns, and
    // UpdateScrollBars then sets the large change from the page size.
    FHorzScrollBar->SetSmallChange(4);
    FHorzScrollBar->SetLargeChange(40);
    FHorzScrollBar->SetParent(FHorzBarPanel);
    FHorzScrollBar->SetAlign(vcl::alClient);
    FHorzScrollBar->SetOnScroll([this](vcl::TObject* s, TScrollCode c, int& p) { HorzScrolled(s, c, p); });

    FVertScrollBar = makeBar(this);
    FVertScrollBar->SetVisible(false);
    FVertScrollBar->SetEmbedded(true);
    FVertScrollBar->SetTabStop(false);
    FVertScrollBar->SetParent(this);
    FVertScrollBar->SetAlign(vcl::alRight);
    FVertScrollBar->SetKind(TXPScrollBarKind::sbVertical);
    FVertScrollBar->SetSmallChange(1);
    FVertScrollBar->SetWidth(XPScrollBarSize());
    FVertScrollBar->SetOnScroll([this](vcl::TObject* s, TScrollCode c, int& p) { VertScrolled(s, c, p); });

    // The timer has no component owner, so only the unique_ptr frees it. The destructor frees it
    // first, so no tick reaches a list being torn down.
    FAutoScrollTimer = std::make_unique<vcl::TTimer>(nullptr);
    FAutoScrollTimer->SetEnabled(false);
    FAutoScrollTimer->SetOnTimer([this](vcl::TObject* sender) { AutoScrollTick(sender); });
}

TCustomXPListBox::~TCustomXPListBox() {
    FAutoScrollTimer.reset();
    // The records go with the list; nothing may be told about it any more.
    FItems->OnChange = {};
    FItems.reset();
}

TXPScrollBarClass TCustomXPListBox::GetScrollBarClass() {
    // The constructor calls the returned function once for each bar, with the list box as owner.
    return [](vcl::TComponent* owner) -> TCustomXPScrollBar* { return vcl::Create<TCustomXPScrollBar>(owner); };
}

void TCustomXPListBox::SetItems(const rtl::TStrings& strings) {
    FItems->Assign(strings);
    UpdateScrollBars();
}

// ---- Geometry -------------------------------------------------------------------------------

int TCustomXPListBox::PageRows() const { return FColumns > 0 ? FRowsPerColumn : FVisibleCount; }

// In column mode each item gets an equal share of the list width: 200 px over 3 columns gives 66.
// Otherwise rows are as wide as the wider of list and content, so they fill the view and scroll
// together.
int TCustomXPListBox::ItemWidth() {
    if (FColumns > 0)
        return FListWidth / static_cast<int>(FColumns);
    return std::max(FListWidth, FContentWidth);
}

// The number of columns the items fill: 10 items at 4 rows per column give (10 - 1) / 4 + 1 = 3.
// An empty list gives 1, since -1 / 4 truncates to 0.
int TCustomXPListBox::ColumnsNeeded() const { return (FItems->GetCount() - 1) / std::max(1, FRowsPerColumn) + 1; }

// Column mode fills top to bottom, then left to right, starting from FTopIndex: with 4 rows,
// FTopIndex + 6 is in column 1, row 2. List mode shifts every row left by the horizontal offset.
vcl::TPoint TCustomXPListBox::ItemPosition(int index) {
    if (FColumns > 0) {
        const int rows = std::max(1, FRowsPerColumn);
        return vcl::Point(((index - FTopIndex) / rows) * ItemWidth(), ((index - FTopIndex) % rows) * FRowHeight);
    }
    return vcl::Point(-FHorzOffset, (index - FTopIndex) * FRowHeight);
}

vcl::TRect TCustomXPListBox::ItemRect(int index) {
    if (index < 0 || index >= FItems->GetCount())
        return vcl::Rect(0, 0, 0, 0);
    const vcl::TPoint p = ItemPosition(index);
    // The item rectangle starts after the check-box area and ends at the item width.
    return vcl::Rect(p.x + GetCheckAreaWidth(), p.y, p.x + ItemWidth(), p.y + FRowHeight);
}

vcl::TRect TCustomXPListBox::GetListRect() { return GetClientRect(); }

vcl::TSize TCustomXPListBox::ClassicCheckSize() {
    // The system's cell, or the usual 13 x 13 when its bitmap could not be read.
    const vcl::TSize size = XPPalette().CheckBoxSize;
    return size.cx > 0 && size.cy > 0 ? size : vcl::TSize{13, 13};
}

void TCustomXPListBox::UpdateListSize() {
    if (!PartsAlive())
        return;
    const vcl::TRect client = GetClientRect();
    // The list area is the client minus whichever bars are visible: a 121 px wide client with a 17
    // px vertical bar leaves 104.
    FListWidth = vcl::RectWidth(client) - (FVertScrollBar->GetVisible() ? FVertScrollBar->GetWidth() : 0);
    FListHeight = vcl::RectHeight(client) - (FHorzBarPanel->GetVisible() ? FHorzBarPanel->GetHeight() : 0);
}

void TCustomXPListBox::UpdateVisibleCount() {
    // At least one row, even when the list is shorter than a row. Example: 80 px at 16 px rows
    // gives 5 rows, and with 3 columns 15 visible items.
    const int rows = std::max(1, FListHeight / std::max(1, FRowHeight));
    if (FColumns > 0) {
        FRowsPerColumn = rows;
        FVisibleCount = static_cast<int>(FColumns) * rows;
    } else {
        FRowsPerColumn = 0;
        FVisibleCount = rows;
    }
}

void TCustomXPListBox::GetCheckSize(const vcl::TRect& rect, int themedState, vcl::TSize& size) {
    // 13 x 13 unless the control is themed and has a window; then it is the theme's check-box part
    // size for that state.
    size = {13, 13};
    if (GetXPThemeMode() != xtmThemed || !HandleAllocated())
        return;
    const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"BUTTON");
    os::SIZE s{13, 13};
    const os::RECT r = rect;
    os::GetThemePartSize(theme, GetCanvas()->GetHandle(), os::BP_CHECKBOX, themedState, &r, os::TS_TRUE, &s);
    os::CloseThemeData(theme);
    size = {s.cx, s.cy};
}

int TCustomXPListBox::GetCheckAreaWidth() {
    if (!FUseCheckBoxes)
        return 0;
    vcl::TSize size;
    GetCheckSize(GetClientRect(), 1, size);
    // The check size plus 2 px of gap. Without check boxes it is 0, so ItemRect and the content
    // width need no separate case.
    return size.cx + 2;
}

// Does nothing here; the row height passes through it unchanged before the text-height minimum is
// applied.
void TCustomXPListBox::AdjustRowHeight(int& /*height*/) {}

int TCustomXPListBox::GetTextHeight() {
    GetCanvas()->SetFont(GetFont());
    os::TEXTMETRICW metrics{};
    os::GetTextMetricsW(GetCanvas()->GetHandle(), &metrics);
    return metrics.tmHeight;
}

void TCustomXPListBox::UpdateRowHeight() {
    // Owner-draw fixed uses ItemHeight, and check boxes use the check height (plus 3 outside
    // classic mode). The standard style with a window then takes the font height as a minimum.
    // Example: a themed 13 px check and a 15 px font give max(16, 15) = 16.
    int height = 1;
    if (FStyle == TXPListBoxStyle::lbOwnerDrawFixed) {
        height = FItemHeight;
    } else if (FUseCheckBoxes) {
        if (GetXPThemeMode() == xtmClassic) {
            height = ClassicCheckSize().cy;
        } else {
            vcl::TSize size;
            GetCheckSize(GetClientRect(), 1, size);
            height = size.cy + 3;
        }
    }
    AdjustRowHeight(height);
    if (HandleAllocated() && FStyle == TXPListBoxStyle::lbStandard)
        height = std::max(height, GetTextHeight());
    // Never below 1, so later divisions by FRowHeight have a nonzero divisor.
    FRowHeight = std::max(1, height);
    if (HandleAllocated()) {
        UpdateListSize();
        UpdateVisibleCount();
    }
}

int TCustomXPListBox::GetItemTextWidth(int index) {
    const std::u16string text = rtl::Utf8ToUtf16(FItems->Get(index));
    GetCanvas()->SetFont(GetFont());
    os::RECT r{0, 0, 0, 0};
    // One line with no prefix handling, so an ampersand counts as a character.
    os::DrawTextW(GetCanvas()->GetHandle(), text.c_str(), static_cast<int>(text.size()), &r,
                  os::DT_CALCRECT | os::DT_SINGLELINE | os::DT_NOPREFIX);
    return r.right - r.left;
}

void TCustomXPListBox::UpdateContentWidth() {
    // Text widths need the window's canvas, so nothing is measured before the window exists.
    if (!HandleAllocated())
        return;
    if (FColumns > 0) {
        FContentWidth = ItemWidth();
    } else {
        int widest = 0;
        for (int i = 0; i < FItems->GetCount(); ++i)
            if (!FItems->Get(i).empty())
                widest = std::max(widest, GetItemTextWidth(i));
        // Empty items are skipped. Example: widest text 80, check area 15: 80 + 4 + 15 = 99.
        FContentWidth = widest + 4 + GetCheckAreaWidth();
    }
    UpdateScrollBars();
}

int TCustomXPListBox::ItemAtPos(vcl::TPoint point, bool allowOutside) {
    const int x = point.x;
    const int y = point.y;
    if (FColumns > 0) {
        // A point above the list gives FTopIndex - 1 and one below the page in column mode gives
        // the first index past the page; results may lie outside the item range.
        if (y < 0)
            return FTopIndex - 1;
        if (!allowOutside && y >= FRowsPerColumn * FRowHeight)
            return FTopIndex + FRowsPerColumn * static_cast<int>(FColumns);
        return (x / std::max(1, ItemWidth())) * FRowsPerColumn + y / FRowHeight + FTopIndex;
    }
    if (!allowOutside) {
        if (y < 0)
            return FTopIndex - 1;
        // The filled rows are at most FVisibleCount + 1, counting a partly shown last row, and no
        // more than the items from FTopIndex on. Example: 5 visible, 3 items left, 16 px rows: y
        // at or below 48 gives -1.
        if (y >= std::min(FVisibleCount + 1, FItems->GetCount() - FTopIndex) * FRowHeight)
            return -1;
    }
    // With allowOutside, y is divided as it stands, so points above and below the list give
    // indexes past the shown rows.
    return y / FRowHeight + FTopIndex;
}

bool TCustomXPListBox::IsOverScrollBars(vcl::TPoint point) {
    if (!PartsAlive())
        return false;
    if (FVertScrollBar->GetVisible() && vcl::PointInRect(FVertScrollBar->GetBoundsRect(), point))
        return true;
    return FHorzBarPanel->GetVisible() && vcl::PointInRect(FHorzBarPanel->GetBoundsRect(), point);
}

bool TCustomXPListBox::InCheckArea(int x) {
    if (!FUseCheckBoxes)
        return false;
    const int area = GetCheckAreaWidth();
    // Column mode measures x inside its own column; list mode adds the horizontal offset, so a
    // list scrolled far enough has its check boxes off to the left.
    if (FColumns > 0)
        return x % std::max(1, ItemWidth()) < area;
    return x + FHorzOffset < area;
}

bool TCustomXPListBox::ItemVisible(int index) const { return index >= FTopIndex && index < FTopIndex + FVisibleCount; }

// ---- Scroll bars ----------------------------------------------------------------------------

void TCustomXPListBox::UpdateScrollBars() {
    if (!PartsAlive())
        return;
    const int count = FItems->GetCount();
    const bool column = FColumns > 0;
    // The bars take room from each other: two passes settle both.
    for (int pass = 0; pass < 2; ++pass) {
        bool vertical = false;
        // Column mode never shows the vertical bar; it scrolls sideways by columns.
        if (!column) {
            vertical = FScrollBars == TXPScrollStyle::pssVertical || FScrollBars == TXPScrollStyle::pssBoth ||
                       ((FScrollBars == TXPScrollStyle::pssAuto || FScrollBars == TXPScrollStyle::pssAutoVertical) &&
                        count > FVisibleCount);
        }
        if (vertical != FVertScrollBar->GetVisible()) {
            FVertScrollBar->SetVisible(vertical);
            FCornerBox->SetVisible(vertical);
            UpdateListSize();
        }
        bool horizontal = FScrollBars == TXPScrollStyle::pssHorizontal || FScrollBars == TXPScrollStyle::pssBoth;
        // Automatic horizontal bar: in column mode when more columns are needed than are shown, in
        // list mode when the content is wider than the list.
        if (FScrollBars == TXPScrollStyle::pssAuto || FScrollBars == TXPScrollStyle::pssAutoHorizontal)
            horizontal = column ? ColumnsNeeded() > static_cast<int>(FColumns) : FListWidth < FContentWidth;
        if (horizontal != FHorzBarPanel->GetVisible()) {
            FHorzBarPanel->SetVisible(horizontal);
            FHorzScrollBar->SetVisible(horizontal);
            // Hiding the horizontal bar resets the offset, so rows are not left scrolled out of
            // view with no bar to bring them back.
            if (!horizontal)
                FHorzOffset = 0;
            UpdateListSize();
            UpdateVisibleCount();
        }
    }
    // A page of one row still moves by a row: the large change never drops to 0.
    if (!column && count > 0) {
        // The range is 0..count-1, with a page of up to the visible count: 20 items with 5 visible
        // give page 5 and a large change of 4.
        FVertScrollBar->SetParams(FTopIndex, 0, count - 1);
        FVertScrollBar->SetPageSize(std::min(FVisibleCount, count - 1));
        FVertScrollBar->SetLargeChange(static_cast<int16_t>(std::max(1, FVertScrollBar->GetPageSize() - 1)));
    }
    // No horizontal range until the content width has been measured, which needs a window.
    if (FContentWidth == 0)
        return;
    if (!column) {
        FHorzScrollBar->SetParams(FHorzOffset, 0, FContentWidth - 1);
        FHorzScrollBar->SetPageSize(std::min(FListWidth, FContentWidth - 1));
    } else if (count > 0) {
        // In column mode the position is FTopIndex's column: top 8 with 4 rows is column 2.
        FHorzScrollBar->SetParams(FTopIndex / std::max(1, FRowsPerColumn), 0, ColumnsNeeded() - 1);
        FHorzScrollBar->SetPageSize(std::min(static_cast<int>(FColumns), count - 1));
        FHorzScrollBar->SetLargeChange(static_cast<int16_t>(std::max(1, FHorzScrollBar->GetPageSize() - 1)));
    }
}

// The bar's position becomes the top index as it is, and SetTopIndex clamps it.
void TCustomXPListBox::VertScrolled(vcl::TObject*, TScrollCode, int& position) { SetTopIndex(position); }

void TCustomXPListBox::HorzScrolled(vcl::TObject*, TScrollCode, int& position) {
    // In column mode the position is a column, so it is turned into the first index of that
    // column: column 2 with 4 rows gives top 8.
    if (FColumns > 0)
        SetTopIndex(position * FRowsPerColumn);
    else
        SetHorzOffset(position);
}

void TCustomXPListBox::SetHorzOffset(int value) {
    if (!PartsAlive())
        return;
    // Column mode keeps the pixel offset at 0. Example: content 300 and list 200 clamp the offset
    // to 0..100.
    value = FColumns > 0 ? 0 : std::clamp(value, 0, std::max(0, FContentWidth - FListWidth));
    if (value == FHorzOffset)
        return;
    FHorzOffset = value;
    FHorzScrollBar->SetPosition(value);
    Invalidate();
}

void TCustomXPListBox::SetTopIndex(int value) {
    if (!PartsAlive())
        return;
    const int count = FItems->GetCount();
    if (FColumns > 0) {
        // Column mode rounds the top down to a column start. Example: 4 rows, 3 columns shown, 5
        // needed: the limit is 5 * 4 - 12 = 8, and 7 becomes 4.
        value = std::min(value, std::max(0, ColumnsNeeded() * FRowsPerColumn - FVisibleCount));
        value -= value % std::max(1, FRowsPerColumn);
    } else {
        // List mode stops at count - visible, so the last page is full; a list shorter than a page
        // drops to 0 below.
        value = std::min(value, count - FVisibleCount);
    }
    value = std::max(value, 0);
    if (value == FTopIndex)
        return;
    FTopIndex = value;
    if (FColumns > 0)
        FHorzScrollBar->SetPosition(FTopIndex / std::max(1, FRowsPerColumn));
    else
        FVertScrollBar->SetPosition(FTopIndex);
    Invalidate();
}

// ---- Current item and selection -------------------------------------------------------------

void TCustomXPListBox::SetItemIndex(int value) {
    // A negative index means no current item, except while the mouse is held; then it means the
    // first item. The result is clamped to count - 1, so an empty list always gives -1.
    if (value < 0)
        value = FMouseHeld ? 0 : -1;
    value = std::min(value, FItems->GetCount() - 1);
    if (value != FItemIndex) {
        const int old = FItemIndex;
        FItemIndex = value;
        // With single selection the selection mark follows the current item; an old index of -1
        // has no record and is skipped.
        if (!FMultiSelect) {
            FItems->SetSelected(old, false);
            FItems->SetSelected(value, true);
        }
        if (value < 0) {
            RepaintRows(old, old);
            UpdateScrollBars();
        } else if (ItemVisible(value)) {
            RepaintRows(old, value);
        } else if (FMouseSelecting) {
            RepaintFrom(old < 0 ? value : std::min(old, value));
        } else if (FColumns == 0 && value >= FTopIndex + FVisibleCount) {
            // Below the page the item becomes the last visible row: with 5 visible and the top at
            // 0, index 7 moves the top to 3. Above the page it becomes the top row.
            SetTopIndex(value - FVisibleCount + 1);
        } else {
            SetTopIndex(value);
        }
        // Click fires only for a real item, outside every TCountLock and not during mouse
        // selection.
        if (value >= 0 && FClickLock == 0 && !FMouseSelecting)
            Click();
    }
    // FMouseSelecting lasts for one call: it is cleared after every call, whether or not the index
    // changed.
    FMouseSelecting = false;
}

void TCustomXPListBox::SetSelected(int index, bool value) {
    // Ignored for an index without a record or an unchanged state; only multi-select repaints
    // here, since a single selection is repainted through SetItemIndex.
    if (!FItems->Item(index) || FItems->GetSelected(index) == value)
        return;
    FItems->SetSelected(index, value);
    if (FMultiSelect)
        RepaintRows(index, index);
}

void TCustomXPListBox::SetChecked(int index, bool value) {
    SetState(index, value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

void TCustomXPListBox::SetState(int index, TCheckBoxState state) {
    // Repaints the box, and fires OnClickCheck when check boxes are shown, for changes made in
    // code as well as by the user.
    if (!FItems->Item(index) || FItems->GetState(index) == state)
        return;
    FItems->SetState(index, state);
    RepaintCheckBox(index);
    if (FUseCheckBoxes)
        DoClickCheck();
}

void TCustomXPListBox::DoClickCheck() {
    if (OnClickCheck)
        OnClickCheck(this);
}

void TCustomXPListBox::SelectionChanged() {
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TCustomXPListBox::ClearSelection() {
    // Single selection is cleared by dropping the current item; multi-select unmarks each item,
    // with a repaint for each one that changes.
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (int i = 0; i < FItems->GetCount(); ++i)
        SetSelected(i, false);
}

void TCustomXPListBox::SelectOnly() {
    // Only the current item stays marked. With no current item, index -1 has no record, so nothing
    // stays selected.
    for (int i = 0; i < FItems->GetCount(); ++i)
        FItems->SetSelected(i, false);
    FItems->SetSelected(FItemIndex, true);
    Invalidate();
}

void TCustomXPListBox::SelectTo(int index) {
    FMouseIndex = index;
    if (index < 0)
        return;
    // Extended selection first toggles the run from the last index to this one, then sets the run
    // from the anchor to this one to FSelectValue. Example: anchor 2, last 5, now 3 with true:
    // 3..5 are toggled, then 2..3 are set.
    if (index != FLastIndex) {
        if (!FMultiSelect) {
            SelectOnly();
        } else if (FExtendedSelect) {
            for (int i = std::min(FLastIndex, index); i <= std::max(FLastIndex, index); ++i)
                if (i >= 0)
                    SetSelected(i, !FItems->GetSelected(i));
            for (int i = std::min(FAnchorIndex, index); i <= std::max(FAnchorIndex, index); ++i)
                if (i >= 0)
                    SetSelected(i, FSelectValue);
        }
        FLastIndex = index;
    }
    SetItemIndex(index);
}

void TCustomXPListBox::Clear() { FItems->Clear(); }

// ---- Items told by the string list ----------------------------------------------------------

void TCustomXPListBox::ItemsAdded(int index, const std::string& remembered, bool hadCurrent) {
    UpdateContentWidth();
    UpdateScrollBars();
    RepaintFrom(index);
    // With no current item before the add, the first item becomes current without a Click, and an
    // owning combo box takes the list's text. Otherwise the remembered text is found again, so the
    // current item follows its text wherever sorting put it.
    if (!hadCurrent) {
        {
            TCountLock lock(FClickLock);
            SetItemIndex(0);
        }
        if (auto* combo = dynamic_cast<TXPCustomComboBox*>(GetOwner()))
            combo->TakeListText();
        return;
    }
    SetItemIndex(FItems->IndexOf(remembered));
}

void TCustomXPListBox::ItemsInserted(int index, const std::string& remembered, bool hadCurrent) {
    UpdateContentWidth();
    UpdateScrollBars();
    RepaintFrom(index);
    // Unlike an add, an insert into a list with no current item leaves it without one.
    if (hadCurrent)
        SetItemIndex(FItems->IndexOf(remembered));
}

void TCustomXPListBox::ItemChanged(int index) {
    RepaintRows(index, index);
    UpdateContentWidth();
}

void TCustomXPListBox::ItemDeleted(int index) {
    {
        // Top and current index go through their clamps again inside the lock, so both stay inside
        // the shorter list and no Click fires.
        TCountLock lock(FClickLock);
        SetTopIndex(FTopIndex);
        SetItemIndex(FItemIndex);
    }
    UpdateContentWidth();
    UpdateScrollBars();
    RepaintFrom(index);
}

void TCustomXPListBox::ItemsExchanged(int index1, int index2) { RepaintRows(index1, index2); }

void TCustomXPListBox::ItemMoved(int curIndex, int newIndex) { RepaintFrom(std::min(curIndex, newIndex)); }

void TCustomXPListBox::ItemsCleared() {
    // Every index into the old items is reset, so none points past the empty list.
    FItemIndex = -1;
    FTopIndex = 0;
    FHotIndex = -1;
    FMouseIndex = -1;
    FPressedCheckIndex = -1;
    UpdateContentWidth();
    UpdateScrollBars();
    Invalidate();
}

void TCustomXPListBox::ItemsUpdated() {
    // After a batch update, an empty list drops the current, hot and mouse indexes.
    if (FItems->GetCount() == 0) {
        FItemIndex = -1;
        FHotIndex = -1;
        FMouseIndex = -1;
    }
    SetTopIndex(FTopIndex);
    {
        TCountLock lock(FClickLock);
        // Gives a list that had no current item its first item, without a Click. For an empty list
        // the clamp turns 0 back into -1, so nothing changes.
        if (FItemIndex < 0)
            SetItemIndex(0);
        SetItemIndex(FItemIndex);
    }
    UpdateContentWidth();
    UpdateScrollBars();
    Invalidate();
}

// ---- Setters --------------------------------------------------------------------------------

void TCustomXPListBox::SetScrollBars(TXPScrollStyle value) {
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    UpdateScrollBars();
    if (FColumns > 0)
        Invalidate();
}

void TCustomXPListBox::SetItemHeight(int value) {
    if (value == FItemHeight)
        return;
    // The value is used only by the owner-draw fixed style, but the row height is worked out again
    // in any case.
    FItemHeight = value;
    UpdateRowHeight();
    Invalidate();
}

void TCustomXPListBox::SetStyle(TXPListBoxStyle value) {
    if (value == FStyle)
        return;
    FStyle = value;
    UpdateRowHeight();
    Invalidate();
}

void TCustomXPListBox::SetColumns(unsigned value) {
    if (value == FColumns)
        return;
    FColumns = value;
    // Switching to columns resets the pixel offset, because column mode scrolls by columns.
    if (value != 0)
        FHorzOffset = 0;
    UpdateRowHeight();
    UpdateScrollBars();
    Invalidate();
}

void TCustomXPListBox::SetUseCheckBoxes(bool value) {
    if (value == FUseCheckBoxes)
        return;
    FUseCheckBoxes = value;
    UpdateRowHeight();
    UpdateScrollBars();
    Invalidate();
}

void TCustomXPListBox::SetMultiSelect(bool value) {
    if (value == FMultiSelect)
        return;
    FMultiSelect = value;
    // Turning multi-select off keeps only the current item selected.
    if (!value)
        SelectOnly();
}

void TCustomXPListBox::SetSorted(bool value) {
    FItems->SetSorted(value);
    Invalidate();
}

void TCustomXPListBox::SetAlphaNumericSorting(bool value) {
    if (value == FAlphaNumericSorting)
        return;
    FAlphaNumericSorting = value;
    // Turning sorting off and on again sorts the items anew with the new comparison.
    if (FItems->GetSorted()) {
        FItems->SetSorted(false);
        FItems->SetSorted(true);
    }
    Invalidate();
}

void TCustomXPListBox::SetBorderStyle(vcl::TBorderStyle value) {
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // The border is part of the window styles, so the window is created again.
    RecreateWnd();
}

// ---- Window ---------------------------------------------------------------------------------

void TCustomXPListBox::CreateParams(vcl::TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    // Clipping the children keeps the list's painting off the scroll bars. Classic mode uses the
    // sunken client edge; the other modes use a 1 px border that WMNCPaint draws over.
    params.Style |= os::WS_CLIPCHILDREN;
    if (FBorderStyle != vcl::TBorderStyle::bsSingle)
        return;
    if (GetXPThemeMode() == xtmClassic)
        params.ExStyle |= os::WS_EX_CLIENTEDGE;
    else
        params.Style |= os::WS_BORDER;
}

void TCustomXPListBox::CreateWnd() {
    // Sizes that need a device context are worked out once the window exists.
    TXPCustomControl::CreateWnd();
    UpdateRowHeight();
    UpdateContentWidth();
    UpdateScrollBars();
}

void TCustomXPListBox::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TXPCustomControl::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove)
        return;
    // The parts go before the list itself when it is freed.
    if (component == FHorzScrollBar)
        FHorzScrollBar = nullptr;
    if (component == FVertScrollBar)
        FVertScrollBar = nullptr;
    if (component == FHorzBarPanel)
        FHorzBarPanel = nullptr;
    if (component == FCornerBox)
        FCornerBox = nullptr;
}

void TCustomXPListBox::AdjustBorder(vcl::TMessage& message) {
    // Both forms of the message start with the rectangle that becomes the client area.
    if (GetXPThemeMode() != xtmClassic && message.LParam != 0)
        os::InflateRect(reinterpret_cast<os::RECT*>(message.LParam), -1, -1);
    DefaultHandler(message);
}

bool TCustomXPListBox::PaintBorder() {
    const uint8_t mode = GetXPThemeMode();
    if (mode == xtmClassic || !HandleAllocated())
        return false;
    // The outer ring takes the border colour and the inner ring the window colour; themed mode
    // takes both from the theme's edit colours. Returns false when nothing was drawn.
    vcl::TColor outer = FBorderColor;
    vcl::TColor inner = XPColorWindow();
    if (mode == xtmThemed)
        GetThemedEditColors(GetEnabled(), false, inner, outer);
    // A window DC lets the drawing reach the non-client border; the rectangle is shifted so the
    // window's corner is 0,0.
    const os::HDC dc = XPGetWindowDC()(GetHandle());
    os::RECT r;
    os::GetWindowRect(GetHandle(), &r);
    os::OffsetRect(&r, -r.left, -r.top);
    for (vcl::TColor color : {outer, inner}) {
        const os::HBRUSH brush = os::CreateSolidBrush(vcl::ColorToRGB(color));
        os::FrameRect(dc, &r, brush);
        os::DeleteObject(brush);
        os::InflateRect(&r, -1, -1);
    }
    os::ReleaseDC(GetHandle(), dc);
    return true;
}

void TCustomXPListBox::WMNCPaint(vcl::TMessage& message) {
    if (GetXPThemeMode() == xtmClassic) {
        DefaultHandler(message);
        return;
    }
    PaintBorder();
    message.Result = 0;
}

void TCustomXPListBox::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case os::WM_NCCALCSIZE:
        AdjustBorder(message);
        return;
    case os::WM_NCPAINT:
        WMNCPaint(message);
        return;
    case os::WM_GETTEXTLENGTH:
        // The text is the current item's. It is cached in FText, and WM_GETTEXT copies from that
        // cache.
        FText = FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
        message.Result = static_cast<os::LRESULT>(FText.size());
        return;
    case os::WM_GETTEXT: {
        const auto size = static_cast<size_t>(message.WParam);
        auto* buffer = reinterpret_cast<char*>(message.LParam);
        message.Result = 0;
        if (size == 0 || !buffer)
            return;
        // Copies at most size - 1 bytes and always ends with a terminator: a 4-byte buffer and
        // text "abcdef" give "abc" and a result of 3.
        const size_t n = std::min(size - 1, FText.size());
        std::copy_n(FText.data(), n, buffer);
        buffer[n] = '\0';
        message.Result = static_cast<os::LRESULT>(n);
        return;
    }
    case os::WM_SETTEXT: {
        // A null pointer counts as empty text. The first item with equal text becomes current; no
        // match gives -1, which clears the current item unless the mouse is held.
        const char* text = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
        SetItemIndex(FItems->IndexOf(text));
        message.Result = 1;
        return;
    }
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONDBLCLK:
        if (GetDragMode() == vcl::TDragMode::dmAutomatic) {
            // The drag starts from the moves while the button is held, not from the press.
            SetDragMode(vcl::TDragMode::dmManual);
            TXPCustomControl::Dispatch(message);
            SetDragMode(vcl::TDragMode::dmAutomatic);
            return;
        }
        break;
    default:
        break;
    }
    TXPCustomControl::Dispatch(message);
}

void TCustomXPListBox::WMGetDlgCode(vcl::TMessage& message) {
    TXPCustomControl::WMGetDlgCode(message);
    // Arrow keys and typed characters go to the list instead of the dialog's own navigation.
    message.Result |= vcl::DLGC_WANTARROWS | vcl::DLGC_WANTCHARS;
}

// The background is reported as erased without drawing anything.
void TCustomXPListBox::WMEraseBkgnd(vcl::TMessage& message) { message.Result = 1; }

void TCustomXPListBox::WMSize(vcl::TMessage& message) {
    // A resize changes the rows, the visible count and whether bars are needed, so each is worked
    // out again in that order.
    TXPCustomControl::WMSize(message);
    UpdateRowHeight();
    UpdateListSize();
    UpdateContentWidth();
    UpdateVisibleCount();
    UpdateScrollBars();
}

void TCustomXPListBox::WMSetFocus(vcl::TMessage& message) {
    TXPCustomControl::WMSetFocus(message);
    // Only the current row is repainted, since its focused look is what changes.
    RepaintRows(FItemIndex, FItemIndex);
}

void TCustomXPListBox::WMKillFocus(vcl::TMessage& message) {
    TXPCustomControl::WMKillFocus(message);
    RepaintRows(FItemIndex, FItemIndex);
}

void TCustomXPListBox::CMFontChanged(vcl::TMessage& message) {
    TXPCustomControl::CMFontChanged(message);
    // The font sets the text height, which feeds the row height in the standard style.
    UpdateRowHeight();
    Invalidate();
}

void TCustomXPListBox::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
    if (!PartsAlive())
        return;
    // The bars follow the list's enabled state, once the parts are still present.
    FHorzScrollBar->SetEnabled(GetEnabled());
    FVertScrollBar->SetEnabled(GetEnabled());
}

void TXPListBox::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TCustomXPListBox;
    // Built once and shared; these properties are published on top of the base class's.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::BoolProp<T>("AllowGrayed", &T::GetAllowGrayed, &T::SetAllowGrayed),
        vcl::BoolProp<T>("AlphaNumericSorting", &T::GetAlphaNumericSorting, &T::SetAlphaNumericSorting),
        vcl::BoolProp<T>("AutoComplete", &T::GetAutoComplete, &T::SetAutoComplete),
        vcl::OrdProp<T, unsigned>("AutoCompleteDelay", &T::GetAutoCompleteDelay, &T::SetAutoCompleteDelay),
        vcl::OrdProp<T, vcl::TBorderStyle>("BorderStyle", &T::GetBorderStyle, &T::SetBorderStyle,
                                           vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, unsigned>("Columns", &T::GetColumns, &T::SetColumns),
        vcl::BoolProp<T>("ExtendedSelect", &T::GetExtendedSelect, &T::SetExtendedSelect),
        vcl::OrdProp<T, int>("ItemHeight", &T::GetItemHeight, &T::SetItemHeight),
        vcl::BoolProp<T>("MultiSelect", &T::GetMultiSelect, &T::SetMultiSelect),
        vcl::OrdProp<T, TXPScrollStyle>("ScrollBars", &T::GetScrollBars, &T::SetScrollBars,
                                        vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<T>("Sorted", &T::GetSorted, &T::SetSorted),
        vcl::OrdProp<T, TXPListBoxStyle>("Style", &T::GetStyle, &T::SetStyle, vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<T>("UseCheckBoxes", &T::GetUseCheckBoxes, &T::SetUseCheckBoxes),
    };
    TCustomXPListBox::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
