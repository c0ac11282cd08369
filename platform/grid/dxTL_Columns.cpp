// Tree-list columns and bands: membership, display order, the widths shown (shared out with
// aoAutoWidth), sorting by columns, and what a column hands to its editors.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include <algorithm>
#include <numeric>

namespace grid {

using namespace vcl;

namespace {

// A function-local static gives one set of wide editor classes, shared by every column and created
// on first use.
TdxWideEditorClasses& WideEditorClasses() {
    static TdxWideEditorClasses classes;
    return classes;
}

} // namespace

// Replaces the whole set; GetEditorClass reads its TreeListTextEdit entry.
void SetWideEditorClasses(const TdxWideEditorClasses& classes) { WideEditorClasses() = classes; }

const TdxWideEditorClasses& GetWideEditorClasses() { return WideEditorClasses(); }

// ---- Bands ------------------------------------------------------------------------------------------------------

void TdxTreeListBand::SetCaption(const std::string& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    FBands->GetTreeList()->LayoutChanged();
}

void TdxTreeListBand::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    // Unlike caption and alignment, visibility goes through Changed, which marks the column layout
    // stale, because which columns show depends on which bands show.
    FBands->Changed();
}

void TdxTreeListBand::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    FBands->GetTreeList()->LayoutChanged();
}

int TdxTreeListBand::GetIndex() const { return FBands->IndexOf(this); }

// Move checks both indexes and keeps each column tied to this band.
void TdxTreeListBand::SetIndex(int index) { FBands->Move(GetIndex(), index); }

// Shares the new width among this band's visible columns in proportion to their shown widths.
// Shown 100 and 50 (old 150) set to 300 gives 100 * 300 / 150 = 200 and the last takes 300 − 200 =
// 100. A minimum width can raise a share, so the total may exceed the width asked for.
void TdxTreeListBand::SetWidth(int width) {
    TCustomdxTreeList* treeList = FBands->GetTreeList();
    const int index = GetIndex();
    std::vector<TdxTreeListColumn*> columns;
    for (int i = 0; i < treeList->GetVisibleColumnCount(); ++i)
        if (treeList->GetVisibleColumn(i)->GetBandIndex() == index)
            columns.push_back(treeList->GetVisibleColumn(i));
    const int old = GetWidth();
    // With no visible columns, or a band showing no width, there is nothing to divide, and old is
    // never zero in the division below.
    if (columns.empty() || old <= 0)
        return;
    // Shares of the widths shown before any of them changes; the last column takes what rounding
    // left over.
    std::vector<int> shown;
    for (const TdxTreeListColumn* column : columns)
        shown.push_back(column->GetDisplayWidth());
    int left = width;
    for (size_t i = 0; i < columns.size(); ++i) {
        TdxTreeListColumn* column = columns[i];
        // The 64-bit product keeps width times shown width from overflowing int.
        int share = i + 1 == columns.size() ? left : static_cast<int>(static_cast<int64_t>(shown[i]) * width / old);
        share = std::max(share, column->GetMinWidth());
        column->SetWidth(share);
        left -= share;
    }
}

// A hidden band has no visible columns, so its width is 0.
int TdxTreeListBand::GetWidth() const {
    TCustomdxTreeList* treeList = FBands->GetTreeList();
    int width = 0;
    for (int i = 0; i < treeList->GetVisibleColumnCount(); ++i) {
        TdxTreeListColumn* column = treeList->GetVisibleColumn(i);
        if (column->GetBandIndex() == GetIndex())
            width += column->GetDisplayWidth();
    }
    return width;
}

void TdxTreeListBands::Changed() {
    // Which columns show, and in which order, follows the bands.
    FTreeList->FColumnLayoutStale = true;
    FTreeList->LayoutChanged();
}

// The new band goes last, so its index is the old count.
TdxTreeListBand* TdxTreeListBands::Add() {
    FItems.push_back(std::make_unique<TdxTreeListBand>(this));
    Changed();
    return FItems.back().get();
}

// Both indexes must name existing bands. Moving band 1 to 3 of four makes columns of band 1 point
// at 3 and those of bands 2 and 3 at 1 and 2; moving 3 to 1 makes 3 become 1 and 1 and 2 become 2
// and 3.
void TdxTreeListBands::Move(int from, int to) {
    if (from < 0 || from >= GetCount())
        rtl::detail::ListIndexError(from);
    if (to < 0 || to >= GetCount())
        rtl::detail::ListIndexError(to);
    if (from == to)
        return;
    // The band is moved out of its slot before the erase, so erasing the slot does not destroy it.
    std::unique_ptr<TdxTreeListBand> band = std::move(FItems[static_cast<size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(band));
    // The columns keep their band: the indexes between the two places shift by one.
    for (TdxTreeListColumn* column : FTreeList->FColumns) {
        int& index = column->FBandIndex;
        if (index == from)
            index = to;
        else if (from < to && index > from && index <= to)
            --index;
        else if (to < from && index >= to && index < from)
            ++index;
    }
    Changed();
}

TdxTreeListBand* TdxTreeListBands::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    return FItems[static_cast<size_t>(index)].get();
}

void TdxTreeListBands::Delete(int index) {
    if (index < 0 || index >= GetCount())
        rtl::detail::ListIndexError(index);
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TdxTreeListBands::Clear() {
    FItems.clear();
    Changed();
}

// Linear search by pointer; -1 when the band is not in this collection.
int TdxTreeListBands::IndexOf(const TdxTreeListBand* band) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == band)
            return static_cast<int>(i);
    return -1;
}

// ---- TdxTreeListColumn -------------------------------------------------------------------------------------------

TdxTreeListColumn::TdxTreeListColumn(TComponent* owner) : TComponent(owner) {}

// Leaving the tree list here keeps it from holding a pointer to a destroyed column.
TdxTreeListColumn::~TdxTreeListColumn() {
    if (FTreeList)
        FTreeList->RemoveColumn(this);
}

// Clearing FTreeList when the tree list goes away stops later calls, including the destructor,
// from reaching it.
void TdxTreeListColumn::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FTreeList)
        FTreeList = nullptr;
}

// The old tree list is released, both its free notification and its column entry, before the new
// one is taken; nullptr only detaches.
void TdxTreeListColumn::SetTreeList(TCustomdxTreeList* treeList) {
    if (treeList == FTreeList)
        return;
    if (FTreeList) {
        FTreeList->RemoveFreeNotification(this);
        FTreeList->RemoveColumn(this);
    }
    FTreeList = treeList;
    if (FTreeList) {
        FTreeList->FreeNotification(this);
        FTreeList->AddColumn(this);
    }
}

// Without a tree list, an owner that is a TCustomdxTreeListControl stands in, so IsWide and the
// editor events still find one.
TCustomdxTreeList* TdxTreeListColumn::FindTreeList() const {
    if (FTreeList)
        return FTreeList;
    return dynamic_cast<TCustomdxTreeListControl*>(GetOwner());
}

// The position among all columns, which is also the slot of this column's text in each node's
// values; -1 when detached.
int TdxTreeListColumn::GetIndex() const {
    if (!FTreeList)
        return -1;
    const auto& columns = FTreeList->FColumns;
    return static_cast<int>(std::find(columns.begin(), columns.end(), this) - columns.begin());
}

// The position in display order, counting hidden columns, so it can differ from GetVisibleIndex.
int TdxTreeListColumn::GetColIndex() const {
    if (!FTreeList)
        return -1;
    const auto& order = FTreeList->FDisplayOrder;
    return static_cast<int>(std::find(order.begin(), order.end(), this) - order.begin());
}

void TdxTreeListColumn::SetColIndex(int index) {
    if (FTreeList)
        FTreeList->MoveColumn(this, index);
}

// -1 when the column is hidden or sits in a hidden band.
int TdxTreeListColumn::GetVisibleIndex() const {
    if (!FTreeList)
        return -1;
    FTreeList->EnsureColumnLayout();
    const auto& visible = FTreeList->FVisibleColumns;
    const auto it = std::find(visible.begin(), visible.end(), this);
    return it == visible.end() ? -1 : static_cast<int>(it - visible.begin());
}

// layout true marks the column layout stale so it is rebuilt; false only calls LayoutChanged.
void TdxTreeListColumn::Changed(bool layout) {
    if (FTreeList)
        FTreeList->ColumnChanged(this, layout);
}

void TdxTreeListColumn::SetCaption(const std::string& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    Changed(false);
}

// Clamping before the comparison means asking for less than the minimum while already at it
// changes nothing.
void TdxTreeListColumn::SetWidth(int width) {
    width = std::max(width, FMinWidth);
    if (width == FWidth)
        return;
    FWidth = width;
    Changed(true);
}

// Detached, this is the width asked for; attached and hidden it is 0, and with aoAutoWidth it is
// the shared width.
int TdxTreeListColumn::GetDisplayWidth() const {
    if (!FTreeList)
        return FWidth;
    FTreeList->EnsureColumnLayout();
    return GetVisibleIndex() >= 0 ? FDisplayWidth : 0;
}

// A negative minimum becomes 0; a minimum above the current width widens the column.
void TdxTreeListColumn::SetMinWidth(int width) {
    FMinWidth = std::max(width, 0);
    if (FWidth < FMinWidth)
        SetWidth(FMinWidth);
}

void TdxTreeListColumn::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    Changed(true);
}

// Detached, only the order is stored. Attached, the column leaves the sort keys and, if sorted,
// comes back as the last key; without aoMultiSort the other keys are cleared first. Keys [A, B]
// with C set ascending give [C] without multi-sort and [A, B, C] with it.
void TdxTreeListColumn::SetSorted(TdxSortOrder order) {
    if (order == FSorted)
        return;
    if (!FTreeList) {
        FSorted = order;
        return;
    }
    auto& keys = FTreeList->FSortColumns;
    keys.erase(std::remove(keys.begin(), keys.end(), this), keys.end());
    if (order != TdxSortOrder::soNone && !FTreeList->GetOptionsEx().Contains(aoMultiSort)) {
        for (TdxTreeListColumn* other : keys)
            other->FSorted = TdxSortOrder::soNone;
        keys.clear();
    }
    FSorted = order;
    if (order != TdxSortOrder::soNone)
        keys.push_back(this);
    // The sort itself is only marked pending here; SortIfNeeded carries it out.
    FTreeList->FSortPending = true;
    FTreeList->FIndexesStale = true;
    Changed(true);
}

void TdxTreeListColumn::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Changed(false);
}

void TdxTreeListColumn::SetHeaderAlignment(TAlignment alignment) {
    if (alignment == FHeaderAlignment)
        return;
    FHeaderAlignment = alignment;
    Changed(false);
}

void TdxTreeListColumn::SetBandIndex(int index) {
    if (index == FBandIndex)
        return;
    FBandIndex = index;
    Changed(true);
}

void TdxTreeListColumn::SetColor(TColor color) {
    if (color == FColor)
        return;
    FColor = color;
    Changed(false);
}

void TdxTreeListColumn::SetCharCase(TEditCharCase charCase) {
    if (charCase == FCharCase)
        return;
    FCharCase = charCase;
    Changed(false);
}

void TdxTreeListColumn::SetPasswordChar(char16_t passwordChar) {
    if (passwordChar == FPasswordChar)
        return;
    FPasswordChar = passwordChar;
    Changed(false);
}

bool TdxTreeListColumn::IsWide() const {
    TCustomdxTreeList* treeList = FindTreeList();
    return treeList && treeList->GetEnableUnicodeSupport();
}

// The registered wide text editor is used only with Unicode support on and a class registered;
// otherwise the default text editor class.
TdxInplaceEditClass TdxTreeListColumn::GetEditorClass() const {
    if (IsWide() && GetWideEditorClasses().TreeListTextEdit)
        return GetWideEditorClasses().TreeListTextEdit;
    return EditClassOf<TdxInplaceTreeListTextEdit>();
}

// The handlers capture this column, which is why RemoveColumn clears them on parked editors. Text
// settings reach only editors that are TdxTextSettingsEditor.
void TdxTreeListColumn::InitEditor(TdxInplaceEdit* editor) {
    if (!editor)
        return;
    editor->SetReadOnly(FReadOnly);
    editor->OnChange = [this](TObject* sender) { EditorChange(sender); };
    editor->OnValidate = [this](TObject* sender, std::string& errorText, bool& accept) {
        EditorValidate(sender, errorText, accept);
    };
    if (auto* text = dynamic_cast<TdxTextSettingsEditor*>(editor))
        text->TakeTextSettings({FCharCase, FMaxLength, FOEMConvert, FPasswordChar});
}

// The editor's text is written into the node first, then value is read back from the node, so it
// holds what the node keeps. Without an editor, value is just the node's current text.
void TdxTreeListColumn::StoreEditorValue(TdxTreeListNode* node, TdxInplaceEdit* editor, std::string& value) {
    const int index = GetValueIndex();
    if (index < 0 || !node)
        return;
    if (editor)
        node->SetTextW(index, editor->GetEditingTextW());
    value = node->GetStrings(index);
}

// value is the UTF-8 form of the editor's text after loading, not of the node's raw text.
void TdxTreeListColumn::LoadEditorValue(TdxTreeListNode* node, TdxInplaceEdit* editor, std::string& value) {
    const int index = GetValueIndex();
    if (index < 0 || !node || !editor)
        return;
    editor->SetEditingTextW(node->GetTextW(index));
    value = rtl::Utf16ToUtf8(editor->GetEditingTextW());
}

void TdxTreeListColumn::PrepareDrawRecord(TdxTreeListNode*, TdxEditDrawRecord& record) const {
    record.CharCase = FCharCase;
    record.PasswordChar = FPasswordChar;
}

// A missing editor class, or one with no DrawCell, falls back to the default text editor's
// drawing.
bool TdxTreeListColumn::DrawCell(os::HDC dc, const TRect& rect, TdxTreeListNode*, bool editing,
                                 TdxEditDrawRecord& record) {
    TdxInplaceEditClass kind = GetEditorClass();
    if (!kind || !kind->DrawCell)
        kind = EditClassOf<TdxInplaceTreeListTextEdit>();
    return kind->DrawCell(dc, rect, editing, record);
}

// The tree list hears of the change before the column's own OnChange handler.
void TdxTreeListColumn::EditorChange(TObject* sender) {
    if (TCustomdxTreeList* treeList = FindTreeList())
        treeList->EditorChanged(dynamic_cast<TdxInplaceEdit*>(sender));
    if (OnChange)
        OnChange(sender);
}

void TdxTreeListColumn::EditorValidate(TObject* sender, std::string& errorText, bool& accept) {
    if (OnValidate)
        OnValidate(sender, errorText, accept);
}

// ---- The tree list's columns -------------------------------------------------------------------------------------

TdxTreeListColumn* TCustomdxTreeList::GetColumn(int index) const {
    if (index < 0 || index >= GetColumnCount())
        rtl::detail::ListIndexError(index);
    return FColumns[static_cast<size_t>(index)];
}

int TCustomdxTreeList::GetVisibleColumnCount() const {
    EnsureColumnLayout();
    return static_cast<int>(FVisibleColumns.size());
}

// Out of range gives nullptr rather than a list index error.
TdxTreeListColumn* TCustomdxTreeList::GetVisibleColumn(int position) const {
    EnsureColumnLayout();
    return position >= 0 && position < static_cast<int>(FVisibleColumns.size())
               ? FVisibleColumns[static_cast<size_t>(position)]
               : nullptr;
}

// -1 when no column is focused or the focused column is hidden.
int TCustomdxTreeList::GetFocusedColumn() const { return FFocusedColumn ? FFocusedColumn->GetVisibleIndex() : -1; }

// A new column goes last in both lists; one already sorted becomes the last sort key.
void TCustomdxTreeList::AddColumn(TdxTreeListColumn* column) {
    FColumns.push_back(column);
    FDisplayOrder.push_back(column);
    if (column->FSorted != TdxSortOrder::soNone) {
        FSortColumns.push_back(column);
        FSortPending = true;
    }
    FColumnLayoutStale = true;
    LayoutChanged();
}

// An unknown column returns at once, so the destructor's call after SetTreeList(nullptr) does
// nothing.
void TCustomdxTreeList::RemoveColumn(TdxTreeListColumn* column) {
    const auto at = std::find(FColumns.begin(), FColumns.end(), column);
    if (at == FColumns.end())
        return;
    if (FEditingColumn == column)
        CancelEditor();
    // Every parked editor loses its handlers, since they may capture this column.
    for (TdxInplaceEdit* editor : FParkedEditors) {
        editor->OnChange = nullptr;
        editor->OnValidate = nullptr;
    }
    const size_t index = static_cast<size_t>(at - FColumns.begin());
    FColumns.erase(at);
    FDisplayOrder.erase(std::remove(FDisplayOrder.begin(), FDisplayOrder.end(), column), FDisplayOrder.end());
    FSortColumns.erase(std::remove(FSortColumns.begin(), FSortColumns.end(), column), FSortColumns.end());
    // The texts of later columns move down with their columns.
    EnsureIndexes();
    for (TdxTreeListNode* node : FAllNodes)
        if (node->FValues.size() > index)
            node->FValues.erase(node->FValues.begin() + static_cast<std::ptrdiff_t>(index));
    if (FFocusedColumn == column)
        FFocusedColumn = nullptr;
    if (FPressedColumn == column)
        FPressedColumn = nullptr;
    // Detaching here stops the column's later calls from reaching this list.
    column->FTreeList = nullptr;
    FColumnLayoutStale = true;
    if (!GetComponentState().Contains(csDestroying))
        ColumnRemoved(column);
    LayoutChanged();
}

// The position counts hidden columns and is clamped after the erase: moving the first of three
// columns to 10 puts it last, at 2.
void TCustomdxTreeList::MoveColumn(TdxTreeListColumn* column, int position) {
    auto& order = FDisplayOrder;
    const auto at = std::find(order.begin(), order.end(), column);
    if (at == order.end())
        return;
    order.erase(at);
    position = std::clamp(position, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + position, column);
    FColumnLayoutStale = true;
    LayoutChanged();
}

void TCustomdxTreeList::ColumnChanged(TdxTreeListColumn*, bool layout) {
    if (layout)
        FColumnLayoutStale = true;
    LayoutChanged();
}

// A negative or out-of-range band index gives nullptr, which the layout treats as no band.
TdxTreeListBand* TCustomdxTreeList::BandOf(const TdxTreeListColumn* column) const {
    const int index = column->FBandIndex;
    return index >= 0 && index < FBands->GetCount() ? FBands->GetItem(index) : nullptr;
}

// Neighbouring visible columns of one band merge into one run starting at the first one's left
// edge. Band 0 widths 50 and 70, then an unbanded 30, give runs {0, 0, 120} and {−1, 120, 30}.
std::vector<TCustomdxTreeList::TBandRun> TCustomdxTreeList::BandRuns() const {
    EnsureColumnLayout();
    std::vector<TBandRun> runs;
    for (const TdxTreeListColumn* column : FVisibleColumns) {
        const int band = BandOf(column) ? column->FBandIndex : -1;
        if (runs.empty() || runs.back().Band != band)
            runs.push_back({band, column->FDisplayLeft, 0});
        runs.back().Width += column->FDisplayWidth;
    }
    return runs;
}

// A change of client width also forces a rebuild, since aoAutoWidth shares that width.
void TCustomdxTreeList::EnsureColumnLayout() const {
    const int width = const_cast<TCustomdxTreeList*>(this)->GetClientWidth();
    if (FColumnLayoutStale || width != FColumnLayoutWidth)
        LayoutColumns();
}

// Without bands, visible columns follow display order. With bands, they go band by band in band
// order, each band's columns in display order; hidden bands are skipped.
void TCustomdxTreeList::LayoutColumns() const {
    FColumnLayoutStale = false;
    FColumnLayoutWidth = const_cast<TCustomdxTreeList*>(this)->GetClientWidth();
    FVisibleColumns.clear();
    if (FBands->GetCount() == 0) {
        for (TdxTreeListColumn* column : FDisplayOrder)
            if (column->FVisible)
                FVisibleColumns.push_back(column);
    } else {
        // Band by band; columns of a band that does not exist come last.
        for (int b = 0; b < FBands->GetCount(); ++b) {
            if (!FBands->GetItem(b)->GetVisible())
                continue;
            for (TdxTreeListColumn* column : FDisplayOrder)
                if (column->FVisible && column->FBandIndex == b)
                    FVisibleColumns.push_back(column);
        }
        for (TdxTreeListColumn* column : FDisplayOrder)
            if (column->FVisible && !BandOf(column))
                FVisibleColumns.push_back(column);
    }
    int asked = 0;
    for (TdxTreeListColumn* column : FVisibleColumns)
        asked += column->FWidth;
    const int room = FColumnLayoutWidth;
    int left = 0;
    for (size_t i = 0; i < FVisibleColumns.size(); ++i) {
        TdxTreeListColumn* column = FVisibleColumns[i];
        int width = column->FWidth;
        // Room 300 and widths 100, 200, 100 (asked 400) give 75, 150 and 300 − 225 = 75. A minimum
        // width can push the total past the room. Without aoAutoWidth each column shows its own
        // width.
        if (FOptions.Contains(aoAutoWidth) && asked > 0 && room > 0) {
            // Shared in proportion; the last column takes what rounding left over.
            width = i + 1 == FVisibleColumns.size() ? room - left
                                                    : static_cast<int>(static_cast<int64_t>(column->FWidth) * room / asked);
            width = std::max(width, column->FMinWidth);
        }
        column->FDisplayLeft = left;
        column->FDisplayWidth = width;
        left += width;
    }
}

int TCustomdxTreeList::TotalColumnsWidth() const {
    EnsureColumnLayout();
    int width = 0;
    for (const TdxTreeListColumn* column : FVisibleColumns)
        width += column->FDisplayWidth;
    return width;
}

// Ascending turns to descending; none or descending turns to ascending. Without add, the other
// keys are cleared here. aoMultiSort is set for the call so SetSorted keeps the remaining keys,
// and restored afterwards. The sort then runs at once and the focused node is scrolled into view.
void TCustomdxTreeList::SortByColumn(TdxTreeListColumn* column, bool add) {
    const TdxSortOrder next =
        column->FSorted == TdxSortOrder::soAscending ? TdxSortOrder::soDescending : TdxSortOrder::soAscending;
    if (!add) {
        for (TdxTreeListColumn* other : FSortColumns)
            if (other != column)
                other->FSorted = TdxSortOrder::soNone;
        FSortColumns.clear();
        if (column->FSorted != TdxSortOrder::soNone)
            FSortColumns.push_back(column);
    }
    const TdxTreeListOptionsEx saved = FOptionsEx;
    FOptionsEx.Include(aoMultiSort);
    column->SetSorted(next);
    FOptionsEx = saved;
    SortIfNeeded();
    if (FFocusedNode)
        MakeNodeVisible(FFocusedNode);
}

} // namespace grid
