// The tree list itself: its settings, updates and layout, the focused node and column, the
// selection, and the events its descendants hook.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "os/Painting.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// Holds the tree list's state and keeps its screen in step with it. Setters that change geometry
// call LayoutChanged, which defers to EndUpdate while an update is open or else invalidates and
// posts a single WM_DXLAYOUT message; DoLayout, which clears that posted flag, rebuilds indexes
// and scroll bars and clamps the scroll position, while paint-only setters just invalidate. The
// selection is a vector mirrored by each node's FSelected flag, kept to the focused node when
// multi-select is off, with its change events batched by BeginSelection and EndSelection. Do*
// methods forward to On* callbacks.
TCustomdxTreeList::TCustomdxTreeList(TComponent* owner)
    : TCustomControl(owner), FBands(std::make_unique<TdxTreeListBands>(this)),
      FHeaderFont(std::make_unique<TFont>()), FBandFont(std::make_unique<TFont>()) {
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(GetLeft(), GetTop(), 250, 150);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    // Both fonts start as copies of the control font; the copies are made before the OnChange
    // handlers exist, so they do not count as fonts set by the user.
    FHeaderFont->Assign(GetFont());
    FBandFont->Assign(GetFont());
    // A change made outside CMFontChanged marks the header font as chosen, after which control
    // font changes no longer overwrite it; either way cached font heights and layout are
    // refreshed.
    FHeaderFont->OnChange = [this](TObject*) {
        if (!FAssigningFonts)
            FHeaderFontSet = true;
        FontsChanged();
    };
    FBandFont->OnChange = [this](TObject*) {
        if (!FAssigningFonts)
            FBandFontSet = true;
        FontsChanged();
    };
}

TCustomdxTreeList::~TCustomdxTreeList() {
    // Nothing is announced any more: descendants are gone already.
    FDestroying = true;
    FClearing = true;
    FEditor = nullptr;
    FParkedEditors.clear();
    FSelection.clear();
    FFocusedNode = nullptr;
    FRoots.clear();
    DetachColumns();
}

void TCustomdxTreeList::BeforeDestruction() {
    // The columns are told before the owned ones among them are freed.
    FDestroying = true;
    DetachColumns();
    TCustomControl::BeforeDestruction();
}

void TCustomdxTreeList::DetachColumns() {
    for (TdxTreeListColumn* column : FColumns) {
        column->FTreeList = nullptr;
        RemoveFreeNotification(column);
    }
    // Every column list and column pointer is emptied so nothing is left pointing at columns the
    // list no longer tracks.
    FColumns.clear();
    FDisplayOrder.clear();
    FSortColumns.clear();
    FVisibleColumns.clear();
    FFocusedColumn = nullptr;
    FPressedColumn = nullptr;
    FEditingColumn = nullptr;
}

// ---- Settings -------------------------------------------------------------------------------------------------

void TCustomdxTreeList::SetOptions(TdxTreeListOptions options) {
    if (options == FOptions)
        return;
    const bool wasMulti = FOptions.Contains(aoMultiSelect);
    FOptions = options;
    // Leaving multi-select shrinks the selection to the focused node alone; the change is reported
    // only if the count differs, e.g. three selected with a focused node gives 3 versus 1 and
    // fires.
    if (wasMulti && !options.Contains(aoMultiSelect)) {
        // One selected node remains: the focused one.
        for (TdxTreeListNode* node : FSelection)
            node->FSelected = false;
        const bool changed = FSelection.size() != (FFocusedNode ? 1u : 0u);
        FSelection.clear();
        if (FFocusedNode) {
            FFocusedNode->FSelected = true;
            FSelection.push_back(FFocusedNode);
        }
        if (changed)
            SelectionChanged(true);
    }
    FColumnLayoutStale = true;
    LayoutChanged();
}

void TCustomdxTreeList::SetOptionsEx(TdxTreeListOptionsEx options) {
    if (options == FOptionsEx)
        return;
    FOptionsEx = options;
    LayoutChanged();
}

void TCustomdxTreeList::SetLookAndFeel(TdxLookAndFeel look) {
    if (look == FLookAndFeel)
        return;
    FLookAndFeel = look;
    // With a window, SWP_FRAMECHANGED makes the system recalculate the non-client frame without
    // moving or resizing, so the new look shows at once.
    if (HandleAllocated())
        os::SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE | os::SWP_FRAMECHANGED);
    LayoutChanged();
}

void TCustomdxTreeList::SetBorderStyle(TBorderStyle style) {
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    if (HandleAllocated())
        os::SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE | os::SWP_FRAMECHANGED);
    LayoutChanged();
}

void TCustomdxTreeList::SetScrollBars(TdxScrollBars bars) {
    if (bars == FScrollBars)
        return;
    FScrollBars = bars;
    LayoutChanged();
}

void TCustomdxTreeList::SetTransparent(bool transparent) {
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    // csOpaque marks the control as painting its whole area; a transparent list drops it.
    if (transparent)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomdxTreeList::SetShowGrid(bool show) {
    if (show == FShowGrid)
        return;
    // Grid lines only change painting, so a repaint suffices; setters that change row sizes or
    // shown parts call LayoutChanged instead.
    FShowGrid = show;
    Invalidate();
}

void TCustomdxTreeList::SetGridLineColor(TColor color) {
    if (color == FGridLineColor)
        return;
    FGridLineColor = color;
    Invalidate();
}

void TCustomdxTreeList::SetShowLines(bool show) {
    if (show == FShowLines)
        return;
    FShowLines = show;
    Invalidate();
}

void TCustomdxTreeList::SetTreeLineColor(TColor color) {
    if (color == FTreeLineColor)
        return;
    FTreeLineColor = color;
    Invalidate();
}

void TCustomdxTreeList::SetShowRoot(bool show) {
    if (show == FShowRoot)
        return;
    FShowRoot = show;
    LayoutChanged();
}

void TCustomdxTreeList::SetShowButtons(bool show) {
    if (show == FShowButtons)
        return;
    FShowButtons = show;
    Invalidate();
}

void TCustomdxTreeList::SetShowHeader(bool show) {
    if (show == FShowHeader)
        return;
    FShowHeader = show;
    LayoutChanged();
}

void TCustomdxTreeList::SetShowBands(bool show) {
    if (show == FShowBands)
        return;
    FShowBands = show;
    LayoutChanged();
}

void TCustomdxTreeList::SetRowHeight(int height) {
    height = std::max(height, 0);
    if (height == FRowHeight)
        return;
    FRowHeight = height;
    LayoutChanged();
}

void TCustomdxTreeList::SetPreviewColumn(int valueIndex) {
    valueIndex = std::max(valueIndex, -1);
    if (valueIndex == FPreviewColumn)
        return;
    FPreviewColumn = valueIndex;
    LayoutChanged();
}

void TCustomdxTreeList::SetPreviewLines(int lines) {
    // At least one line is kept; 0 or a negative count becomes 1.
    lines = std::max(lines, 1);
    if (lines == FPreviewLines)
        return;
    FPreviewLines = lines;
    LayoutChanged();
}

void TCustomdxTreeList::SetHeaderPanelRowCount(int count) {
    count = std::max(count, 1);
    if (count == FHeaderPanelRowCount)
        return;
    FHeaderPanelRowCount = count;
    LayoutChanged();
}

void TCustomdxTreeList::SetIndent(int indent) {
    indent = std::max(indent, 0);
    if (indent == FIndent)
        return;
    FIndent = indent;
    LayoutChanged();
}

// Assign raises the header font's OnChange, which marks it set so later control font changes leave
// it alone.
void TCustomdxTreeList::SetHeaderFont(TFont* font) { FHeaderFont->Assign(font); }

void TCustomdxTreeList::SetBandFont(TFont* font) { FBandFont->Assign(font); }

void TCustomdxTreeList::SetImages(TCustomImageList* images) {
    if (images == FImages)
        return;
    // The free notification moves from the old image list to the new one so Notification can drop
    // the pointer when the image list is freed.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = images;
    if (FImages)
        FImages->FreeNotification(this);
    LayoutChanged();
}

void TCustomdxTreeList::FontsChanged() {
    // Cached font heights depend on the fonts, so they are dropped.
    FFontHeights.clear();
    LayoutChanged();
}

void TCustomdxTreeList::CMFontChanged(TMessage& message) {
    TCustomControl::CMFontChanged(message);
    {
        // FAssigningFonts is set for this block only, so copying the control font into fonts the
        // user never set does not flip their set flags.
        const rtl::TTemporaryChange assigning(FAssigningFonts, true);
        if (!FHeaderFontSet)
            FHeaderFont->Assign(GetFont());
        if (!FBandFontSet)
            FBandFont->Assign(GetFont());
    }
    FontsChanged();
}

void TCustomdxTreeList::CMColorChanged(TMessage& message) {
    TCustomControl::CMColorChanged(message);
    Invalidate();
}

void TCustomdxTreeList::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // Only removals matter: a freed image list, active editor or parked editor is forgotten here.
    if (operation != TOperation::opRemove)
        return;
    if (component == FImages) {
        FImages = nullptr;
        LayoutChanged();
    }
    // A freed active editor ends the edit state without calling it.
    if (component == FEditor) {
        FEditor = nullptr;
        FEditingNode = nullptr;
        FEditingColumn = nullptr;
    }
    FParkedEditors.erase(std::remove(FParkedEditors.begin(), FParkedEditors.end(), component), FParkedEditors.end());
}

// ---- Updates and layout ---------------------------------------------------------------------------------------------

void TCustomdxTreeList::BeginUpdate() { ++FUpdateCount; }

void TCustomdxTreeList::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored; only the outermost call, e.g. the second of
    // two nested ones, sorts and runs a layout deferred meanwhile.
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    SortIfNeeded();
    if (FLayoutPending) {
        FLayoutPending = false;
        DoLayout();
    }
}

void TCustomdxTreeList::LayoutChanged() {
    // Preview lines go stale at once even when the layout itself is deferred.
    FPreviewLinesStale = true;
    if (FUpdateCount > 0) {
        FLayoutPending = true;
        return;
    }
    // Without a window nothing is drawn yet; CreateWnd lays out when the window appears.
    if (!HandleAllocated() || GetComponentState().Contains(csDestroying))
        return;
    os::InvalidateRect(GetWindowHandle(), nullptr, os::FALSE);
    // FLayoutPosted coalesces changes: any number of them post one message until DoLayout clears
    // the flag.
    if (!FLayoutPosted) {
        FLayoutPosted = true;
        os::PostMessage(GetWindowHandle(), WM_DXLAYOUT, 0, 0);
    }
}

void TCustomdxTreeList::DoLayout() {
    FLayoutPosted = false;
    if (!HandleAllocated())
        return;
    EnsureIndexes();
    UpdateScrollBars();
    // Scroll positions are clamped only after the indexes and scroll bars are rebuilt, so a shrunk
    // tree does not leave the top row or left edge beyond the new maximum.
    FTopRow = std::clamp(FTopRow, 0, MaxTopRow());
    FLeftCoord = std::clamp(FLeftCoord, 0, MaxLeftCoord());
    os::InvalidateRect(GetWindowHandle(), nullptr, os::FALSE);
}

void TCustomdxTreeList::InvalidateNode(TdxTreeListNode* node) {
    if (!node || FUpdateCount > 0 || !HandleAllocated())
        return;
    // Only a row inside the visible area is invalidated; e.g. top row 5, row 7, rows rect top 24
    // and row height 20 give the band from 64 to 84.
    const int row = node->GetVisibleIndex();
    if (row < FTopRow)
        return;
    const TRect rows = GetRowsRect();
    const int height = GetRowHeightInPixels();
    const int top = rows.top + (row - FTopRow) * height;
    if (top >= rows.bottom)
        return;
    const TRect r = Rect(0, top, GetClientWidth(), top + height);
    os::InvalidateRect(GetWindowHandle(), &r, os::FALSE);
}

void TCustomdxTreeList::Resize() {
    TCustomControl::Resize();
    FColumnLayoutStale = true;
    LayoutChanged();
}

void TCustomdxTreeList::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style |= os::WS_CLIPCHILDREN;
}

void TCustomdxTreeList::CreateWnd() {
    TCustomControl::CreateWnd();
    // A new window has no layout message pending, so the flag is reset and layout runs directly.
    FLayoutPosted = false;
    DoLayout();
}

// ---- Focus ------------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::SetFocusedNode(TdxTreeListNode* node) {
    if (node == FFocusedNode || (node && node->FOwner != this))
        return;
    // An open edit is closed first; if HideEditor refuses, the edit is cancelled.
    if (GetEditing() && !HideEditor())
        CancelEditor();
    TdxTreeListNode* old = FFocusedNode;
    FFocusedNode = node;
    // Without multi-select the selection follows focus; the count changes only when moving between
    // no node and some node.
    if (!FOptions.Contains(aoMultiSelect)) {
        const bool countChanged = (old != nullptr) != (node != nullptr);
        for (TdxTreeListNode* selected : FSelection)
            selected->FSelected = false;
        FSelection.clear();
        if (node) {
            node->FSelected = true;
            FSelection.push_back(node);
        }
        SelectionChanged(countChanged);
    }
    InvalidateNode(old);
    if (node) {
        // Ancestors are expanded so the node has a row before it is scrolled into view.
        for (TdxTreeListNode* p = node->FParent; p; p = p->FParent)
            p->SetExpanded(true);
        MakeNodeVisible(node);
        InvalidateNode(node);
    }
    // OnChangeNode fires last, with selection, expansion and scrolling already done.
    DoChangeNode(old, node);
}

void TCustomdxTreeList::SetFocusedColumn(int position) {
    // When GetVisibleColumn gives no column for `position`, the focused column is cleared and -1
    // is reported.
    TdxTreeListColumn* column = GetVisibleColumn(position);
    if (column == FFocusedColumn)
        return;
    if (GetEditing() && !HideEditor())
        CancelEditor();
    FFocusedColumn = column;
    InvalidateNode(FFocusedNode);
    if (column)
        MakeColumnVisible(position);
    DoChangeColumn(FFocusedNode, column ? position : -1);
}

void TCustomdxTreeList::WMSetFocus(TMessage& message) {
    TCustomControl::WMSetFocus(message);
    InvalidateNode(FFocusedNode);
}

void TCustomdxTreeList::WMKillFocus(TMessage& message) {
    TCustomControl::WMKillFocus(message);
    InvalidateNode(FFocusedNode);
}

// ---- Selection ------------------------------------------------------------------------------------------------------

TdxTreeListNode* TCustomdxTreeList::GetSelectedItem(int index) const {
    // Out-of-range indexes raise the list index error.
    if (index < 0 || index >= GetSelectedCount())
        rtl::detail::ListIndexError(index);
    return FSelection[static_cast<size_t>(index)];
}

void TCustomdxTreeList::SelectNode(TdxTreeListNode* node, bool selected) {
    // In single select, selecting a node focuses it and deselecting is ignored, so the focused
    // node stays selected.
    if (!FOptions.Contains(aoMultiSelect)) {
        if (selected)
            SetFocusedNode(node);
        return;
    }
    // Repeats are skipped, so FSelection holds each node at most once.
    if (node->FSelected == selected)
        return;
    node->FSelected = selected;
    if (selected)
        FSelection.push_back(node);
    else
        FSelection.erase(std::remove(FSelection.begin(), FSelection.end(), node), FSelection.end());
    InvalidateNode(node);
    SelectionChanged(true);
}

void TCustomdxTreeList::ClearSelection() {
    if (!FOptions.Contains(aoMultiSelect) || FSelection.empty())
        return;
    for (TdxTreeListNode* node : FSelection) {
        node->FSelected = false;
        InvalidateNode(node);
    }
    FSelection.clear();
    SelectionChanged(true);
}

void TCustomdxTreeList::SelectAll() {
    if (!FOptions.Contains(aoMultiSelect))
        return;
    // The lock gathers every per-node change into one event at EndSelection.
    BeginSelection();
    for (int i = 0; i < GetRowCount(); ++i)
        GetRow(i)->SetSelected(true);
    EndSelection();
}

void TCustomdxTreeList::BeginSelection() { ++FSelectionLock; }

void TCustomdxTreeList::EndSelection() {
    // Unbalanced calls are ignored and only the outermost call reports; the flags are reset before
    // the event so a handler starting a new batch starts clean.
    if (FSelectionLock == 0 || --FSelectionLock > 0)
        return;
    if (!FSelectionChangedInLock)
        return;
    const bool countChanged = FSelectionCountChangedInLock;
    FSelectionChangedInLock = false;
    FSelectionCountChangedInLock = false;
    DoSelectionChanged(countChanged);
}

void TCustomdxTreeList::SelectionChanged(bool countChanged) {
    if (FDestroying)
        return;
    if (FSelectionLock > 0) {
        FSelectionChangedInLock = true;
        // A count change anywhere in the batch is kept, so the final event reports it even if
        // later changes left the count alone.
        FSelectionCountChangedInLock = FSelectionCountChangedInLock || countChanged;
        return;
    }
    DoSelectionChanged(countChanged);
}

// ---- Hooks ---------------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
    if (OnChangeNode)
        OnChangeNode(this, oldNode, node);
}

void TCustomdxTreeList::DoChangeColumn(TdxTreeListNode* node, int column) {
    if (OnChangeColumn)
        OnChangeColumn(this, node, column);
}

void TCustomdxTreeList::DoCustomDrawCell(TdxCellDrawParams& params) {
    if (OnCustomDrawCell)
        OnCustomDrawCell(this, params);
}

void TCustomdxTreeList::AfterPaint(TCanvas* canvas) {
    if (OnAfterPaint)
        OnAfterPaint(this, canvas);
}

void TCustomdxTreeList::DoSelectionChanged(bool countChanged) {
    if (countChanged && OnSelectedCountChange)
        OnSelectedCountChange(this);
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TCustomdxTreeList::DoDeletion(TdxTreeListNode* node) {
    if (OnDeletion && !FDestroying)
        OnDeletion(this, node);
}

void TCustomdxTreeList::ColumnRemoved(TdxTreeListColumn*) {}

void TCustomdxTreeList::DoExpanded(TdxTreeListNode* node, bool expanded) {
    if (expanded && OnExpanded)
        OnExpanded(this, node);
    else if (!expanded && OnCollapsed)
        OnCollapsed(this, node);
}

void TCustomdxTreeList::DoEdited(TdxTreeListNode* node) {
    if (OnEdited)
        OnEdited(this, node);
}

} // namespace grid
