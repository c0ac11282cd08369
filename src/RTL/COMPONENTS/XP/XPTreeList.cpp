// The library's grid on the tree list: the block selection the user drags, types and copies, the
// colours of selected cells, and the tree-list state kept across a rebuild of the nodes.
#include "RTL/COMPONENTS/XP/XPTreeList.h"

#include "RTL/COMPONENTS/XP/XPControls.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Windowing.h"
#include "rtl/Scope.h"
#include "vcl/Clipbrd.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>

namespace gorvik {

using grid::TdxTreeListColumn;
using grid::TdxTreeListNode;
using vcl::TColor;
using vcl::TRect;

namespace {

// Background of a cell that is only in a selected row or only in a selected column.
constexpr TColor kRowColumnShade = 0xE8E8E8;
// How far a side of the outlined block lies beyond the visible edge when it is scrolled out.
constexpr int kOutlineOverhang = 3;
constexpr int kOutlineWidth = 2;
// Scroll requests of WM_HSCROLL and WM_VSCROLL: one line (column) back or on.
constexpr int SB_LINEBACK = 0, SB_LINEON = 1;

// GetKeyState sets the high bit, so the value is negative, while the key is down. It reads the
// state at the time of the current message, which is the only shift information DoChangeNode and
// DoChangeColumn get.
bool ShiftKeyDown() { return os::GetKeyState(os::VK_SHIFT) < 0; }

// Whether the key code is the letter, in either case, with Control held.
bool CtrlLetter(char letter, os::WORD key, vcl::TShiftState shift) {
    // Without Control held no key counts as a letter shortcut.
    if (!shift.Contains(vcl::ssCtrl))
        return false;
    // Only the low byte of the key code is compared, against both the upper-case and the
    // lower-case letter; for 'C' that means 'C' or 'c'.
    const char code = static_cast<char>(key & 0xFF);
    return code == letter || code == letter - 'A' + 'a';
}

// 30 % of the first colour and 70 % of the second, channel by channel.
TColor BlendTwoColors(TColor first, TColor second) {
    // ColorToRGB turns system colour constants into concrete RGB values before the channels are
    // split.
    const os::COLORREF a = vcl::ColorToRGB(first);
    const os::COLORREF b = vcl::ColorToRGB(second);
    // The weights 76 and 179 add up to 255, so the result stays within 0..255. For example, x = 0
    // and y = 255 gives 179.
    auto mix = [](int x, int y) { return static_cast<os::BYTE>(rtl::Round((x * 76.0 + y * 179.0) / 255.0)); };
    return static_cast<TColor>(os::RGB(mix(os::GetRValue(a), os::GetRValue(b)), mix(os::GetGValue(a), os::GetGValue(b)),
                                       mix(os::GetBValue(a), os::GetBValue(b))));
}

} // namespace

// ---- The row list ------------------------------------------------------------------------------------

void TRowList::Rebuild(const grid::TCustomdxTreeList& treeList) {
    // Collects the currently selected nodes and sorts them by absolute index. Item 0 is then the
    // topmost selected row and the last item the bottom-most, whatever order they were selected
    // in.
    FRows.clear();
    for (int i = 0; i < treeList.GetSelectedCount(); ++i)
        FRows.push_back(treeList.GetSelectedItem(i));
    std::sort(FRows.begin(), FRows.end(), [](const TdxTreeListNode* a, const TdxTreeListNode* b) {
        return a->GetAbsoluteIndex() < b->GetAbsoluteIndex();
    });
}

// Gives null for any index out of range, including GetItem(0) or GetItem(-1) on an empty list;
// PaintBlockOutline relies on this.
TdxTreeListNode* TRowList::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? FRows[static_cast<size_t>(index)] : nullptr;
}

// ---- Construction and settings --------------------------------------------------------------------------

TXPTreeList::TXPTreeList(vcl::TComponent* owner) : grid::TdxTreeList(owner) {
    using namespace grid;
    // Sets the defaults: one header row, no border, flat look, and aoMultiSelect. SelectFromPoint
    // and RestoreTreeListState check that option before batching or restoring a multi-row
    // selection.
    SetHeaderPanelRowCount(1);
    SetBorderStyle(vcl::TBorderStyle::bsNone);
    SetLookAndFeel(lfFlat);
    SetOptions({aoColumnSizing, aoEditing, aoMultiSelect, aoImmediateEditor, aoAutoWidth, aoAutoSort});
    SetOptionsEx({aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing, aoBandMoving, aoDragScroll,
                  aoDragExpand, aoShowHourGlass, aoMultiSort, aoAutoSortRefresh, aoAutoSearch});
    SetTreeLineColor(vcl::clGrayText);
    SetShowGrid(true);
    SetShowRoot(false);
    SetShowLines(false);
    SetGridLineColor(vcl::clBtnFace);
    SetDoubleBuffered(true);
}

TXPTreeList::~TXPTreeList() = default;

// This setter and the ones below it return early on an unchanged value, so setting the same value
// causes no repaint.
void TXPTreeList::SetSelectionDrawStyle(TSelectionDrawStyle style) {
    if (style == FSelectionDrawStyle)
        return;
    FSelectionDrawStyle = style;
    Invalidate();
}

void TXPTreeList::SetRectangularSelection(bool value) {
    if (value == FRectangularSelection)
        return;
    FRectangularSelection = value;
    Invalidate();
}

void TXPTreeList::SetBorderColor(TColor color) {
    if (color == FBorderColor)
        return;
    FBorderColor = color;
    // The border lies in the non-client frame, which Invalidate does not reach; RDW_FRAME redraws
    // it as well. DrawBorder uses this colour only in ultra-flat look with a border style.
    if (HandleAllocated())
        os::RedrawWindow(GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

void TXPTreeList::SetOddRowColor(TColor color) {
    if (color == FOddRowColor)
        return;
    FOddRowColor = color;
    Invalidate();
}

void TXPTreeList::SetShowOddRowColor(bool value) {
    if (value == FShowOddRowColor)
        return;
    FShowOddRowColor = value;
    Invalidate();
}

// ---- The block selection ------------------------------------------------------------------------------------

int TXPTreeList::GetSelectedColumnCount() const {
    // A value of -1 in either bound means no column is in the block. For example, first 2 and last
    // 4 gives 3 columns.
    return FFirstColumn < 0 || FLastColumn < 0 ? 0 : FLastColumn - FFirstColumn + 1;
}

TdxTreeListColumn* TXPTreeList::GetSelectedColumn(int i) const {
    // i counts from the block's first column, and the result is taken from the visible columns. So
    // i = 0 with FFirstColumn = 2 gives visible column 2.
    if (i < 0 || i >= GetSelectedColumnCount())
        return nullptr;
    return GetVisibleColumn(FFirstColumn + i);
}

std::string TXPTreeList::GetSelectionCellText(int i, int j) {
    // i is an offset into the block's columns and j an index into the selected rows, sorted
    // top-down. The result is empty when either index is out of range.
    TdxTreeListColumn* column = GetSelectedColumn(i);
    // The row list is rebuilt on each call, so reading many cells costs one rebuild per cell.
    FRowList.Rebuild(*this);
    TdxTreeListNode* node = FRowList.GetItem(j);
    return column && node ? node->GetStrings(column->GetIndex()) : std::string();
}

void TXPTreeList::SetSelectionCellText(int i, int j, const std::string& text) {
    TdxTreeListColumn* column = GetSelectedColumn(i);
    FRowList.Rebuild(*this);
    if (TdxTreeListNode* node = FRowList.GetItem(j); column && node)
        node->SetStrings(column->GetIndex(), text);
}

std::string TXPTreeList::GetCellText(int column, int row) const {
    // Unlike the selection accessors, column and row here index all columns and all items.
    // Out-of-range indices give an empty string.
    if (column < 0 || column >= GetColumnCount() || row < 0 || row >= GetCount())
        return {};
    return GetItem(row)->GetStrings(GetColumn(column)->GetIndex());
}

void TXPTreeList::SetCellText(int column, int row, const std::string& text) {
    // Indices out of range are ignored without error.
    if (column < 0 || column >= GetColumnCount() || row < 0 || row >= GetCount())
        return;
    GetItem(row)->SetStrings(GetColumn(column)->GetIndex(), text);
}

bool TXPTreeList::IsCellSelected(TdxTreeListNode* node, int position) const {
    // Cells outside a selected row, and every cell while no block column is set, are never
    // selected.
    if (!node->GetSelected() || FFirstColumn < 0)
        return false;
    // In rectangular mode a cell is selected when its row is selected and its visible column lies
    // in the block.
    if (FRectangularSelection)
        return IsColumnSelected(position);
    // Like text: from the corner cell that comes first in reading order to the other one.
    std::pair<int, int> start{FAnchorRow, FFirstColumn};
    std::pair<int, int> end{FEndRow, FLastColumn};
    // Pairs compare row first and then column. If the block was dragged upwards, the end corner
    // comes first and the corners are swapped.
    if (end < start)
        std::swap(start, end);
    // Example: anchor (2,1) and end (4,3) select (3,0) and (4,2), but not (2,0) or (4,4).
    const std::pair<int, int> cell{node->GetIndex(), position};
    return start <= cell && cell <= end;
}

void TXPTreeList::SelectAll() {
    // The base class selects every row; the block is then widened to every visible column.
    grid::TdxTreeList::SelectAll();
    FFirstColumn = 0;
    FLastColumn = GetVisibleColumnCount() - 1;
    // With the anchor at column 0, a following Shift+column move extends the block from the first
    // column.
    FAnchorColumn = 0;
    Invalidate();
}

void TXPTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
    // FChangingSelection is set while SelectFromPoint moves the focus, so a focus change caused by
    // a drag leaves the block's rows alone.
    if (!FChangingSelection) {
        if (!node) {
            FAnchorRow = FEndRow = FFocusRow = -1;
        } else if (!ShiftKeyDown()) {
            // Without Shift the block collapses to the focused row, and that row becomes
            // FFocusRow, the fixed row for later Shift+column moves.
            FAnchorRow = FEndRow = FFocusRow = node->GetIndex();
        } else if (GetFocusedColumn() == FFirstColumn) {
            FAnchorRow = node->GetIndex();
        } else {
            FEndRow = node->GetIndex();
        }
        Invalidate();
    }
    // The base handler always runs after the block rows are updated, including during drags.
    grid::TdxTreeList::DoChangeNode(oldNode, node);
}

void TXPTreeList::DoChangeColumn(TdxTreeListNode* node, int column) {
    // Gives -1 when no node has focus.
    const int focusedRow = GetFocusedNode() ? GetFocusedNode()->GetIndex() : -1;
    if (column >= 0 && ShiftKeyDown()) {
        // The block runs from the anchor column to the new column. The row endpoints are ordered
        // so that FAnchorRow belongs to FFirstColumn, which is the pairing IsCellSelected expects.
        if (FAnchorColumn < column) {
            FFirstColumn = FAnchorColumn;
            FLastColumn = column;
            FAnchorRow = FFocusRow;
            FEndRow = focusedRow;
        } else {
            FFirstColumn = column;
            FLastColumn = FAnchorColumn;
            FAnchorRow = focusedRow;
            FEndRow = FFocusRow;
        }
    } else {
        // Without Shift, or with column -1, the block shrinks to that one column. -1 empties it,
        // and GetSelectedColumnCount then gives 0.
        FFirstColumn = FLastColumn = FAnchorColumn = column;
    }
    Invalidate();
    grid::TdxTreeList::DoChangeColumn(node, column);
}

void TXPTreeList::ColumnRemoved(TdxTreeListColumn* column) {
    // Visible positions can shift when a column goes, so the column range of the block is dropped.
    FFirstColumn = FLastColumn = FAnchorColumn = -1;
    grid::TdxTreeList::ColumnRemoved(column);
}

void TXPTreeList::DoDeletion(TdxTreeListNode* node) {
    // A drag whose start node is deleted ends here, so SelectFromPoint never reads the index of a
    // freed node.
    if (node == FDragStartNode)
        EndDragSelect();
    grid::TdxTreeList::DoDeletion(node);
}

// ---- Keyboard ------------------------------------------------------------------------------------------------

void TXPTreeList::ProcessGridKey(os::WORD& key, vcl::TShiftState shift) {
    // The clipboard keys belong to the form's own handling while no cell is edited.
    const bool withheld = key == os::VK_DELETE ||
                          (key == os::VK_INSERT && (shift.Contains(vcl::ssShift) || shift.Contains(vcl::ssCtrl))) ||
                          CtrlLetter('C', key, shift) || CtrlLetter('X', key, shift) || CtrlLetter('V', key, shift);
    // While a cell is being edited, these keys pass through to the base handler. Otherwise the key
    // is zeroed so the grid does nothing with it.
    if (withheld && !GetEditing()) {
        key = 0;
        return;
    }
    grid::TdxTreeList::ProcessGridKey(key, shift);
}

void TXPTreeList::KeyPress(char16_t& key) {
    // Character codes 3, 22 and 24 are the control characters of Ctrl+C, Ctrl+V and Ctrl+X.
    // Outside editing they are zeroed before the base KeyPress sees them.
    if (!GetEditing() && (key == 3 || key == 22 || key == 24))
        key = 0;
    grid::TdxTreeList::KeyPress(key);
}

// ---- Mouse ------------------------------------------------------------------------------------------------------

void TXPTreeList::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    using grid::TdxHitTest;
    const grid::TdxHitInfo hit = GetHitInfo(vcl::Point(x, y));
    // Clicks on a node's icon or indent count as clicks on the cell.
    const bool onCell = hit.Node && hit.Column >= 0 &&
                        (hit.Kind == TdxHitTest::htCell || hit.Kind == TdxHitTest::htIcon || hit.Kind == TdxHitTest::htIndent);
    // A right click inside the block skips the grid's MouseDown, which could change the selection.
    // TCustomControl's handler still runs, and focus is taken here because the grid's handler is
    // skipped.
    if (onCell && button == vcl::mbRight && hit.Node->GetSelected() && IsColumnSelected(hit.Column)) {
        // The block stays for the context menu.
        if (CanFocus() && !Focused())
            SetFocus();
        vcl::TCustomControl::MouseDown(button, shift, x, y);
        return;
    }
    const bool plain = !shift.Contains(vcl::ssShift) && !shift.Contains(vcl::ssCtrl) && !shift.Contains(vcl::ssDouble);
    // Only a plain left click starts a block drag. Shift, Ctrl and double clicks go to the grid's
    // own handling unchanged.
    if (onCell && button == vcl::mbLeft && plain) {
        FDragStartColumn = hit.Column;
        FDragStartNode = hit.Node;
        FDragSelecting = true;
        SetSelectionAnchor(hit.Node);
        // Capturing the mouse keeps moves outside the window arriving during the drag, which
        // CheckAutoScroll needs.
        SetMouseCapture(true);
    }
    grid::TdxTreeList::MouseDown(button, shift, x, y);
    if (FDragSelecting)
        CancelPendingSelectionClear();
}

void TXPTreeList::MouseMove(vcl::TShiftState shift, int x, int y) {
    // Outside a drag the grid's own move handling runs. During a drag it is bypassed in favour of
    // TCustomControl's.
    if (!FDragSelecting) {
        grid::TdxTreeList::MouseMove(shift, x, y);
        return;
    }
    SelectFromPoint(x, y);
    CheckAutoScroll();
    vcl::TCustomControl::MouseMove(shift, x, y);
}

void TXPTreeList::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    if (!FDragSelecting) {
        grid::TdxTreeList::MouseUp(button, shift, x, y);
        return;
    }
    // Auto-scroll and capture end before the last extension, so no timer fires after the drag is
    // over.
    StopAutoScroll();
    SetMouseCapture(false);
    SelectFromPoint(x, y);
    FDragSelecting = false;
    // A block larger than one cell skips the grid's MouseUp, which would otherwise treat the
    // release as a click. A drag that stayed on one cell ends as an ordinary click.
    if (FMultiCell) {
        vcl::TCustomControl::MouseUp(button, shift, x, y);
        return;
    }
    grid::TdxTreeList::MouseUp(button, shift, x, y);
}

void TXPTreeList::SelectFromPoint(int x, int y) {
    using grid::TdxHitTest;
    const grid::TdxHitInfo hit = GetHitInfo(vcl::Point(x, y));
    TdxTreeListNode* node = hit.Node;
    // Points off any cell, and calls with no drag start node, change nothing.
    if (!node || hit.Column < 0 || !FDragStartNode ||
        !(hit.Kind == TdxHitTest::htCell || hit.Kind == TdxHitTest::htIcon || hit.Kind == TdxHitTest::htIndent))
        return;
    const int column = hit.Column;
    const bool multi = GetOptions().Contains(grid::aoMultiSelect);
    bool& changing = FChangingSelection;
    // The marker is cleared by the scope guard even if an exception leaves early.
    changing = true;
    rtl::TScopeExit clearMark([&changing] { changing = false; });
    if (multi)
        BeginSelection();
    // This guard is declared after clearMark, so it runs first: EndSelection happens while
    // FChangingSelection is still true.
    rtl::TScopeExit closeBatch([this, multi] {
        if (multi)
            EndSelection();
    });
    const int startRow = FDragStartNode->GetIndex();
    const int row = node->GetIndex();
    const int low = std::min(startRow, row);
    const int high = std::max(startRow, row);
    // Rows from low to high are selected and all others deselected. Rows already in the wanted
    // state are skipped, so unchanged rows are not set again.
    for (int i = 0; i < GetCount(); ++i) {
        TdxTreeListNode* item = GetItem(i);
        const bool wanted = i >= low && i <= high;
        if (item->GetSelected() == wanted)
            continue;
        item->SetSelected(wanted);
        if (item->GetSelected() != wanted)
            item->SetSelected(wanted);
    }
    FFirstColumn = std::min(column, FDragStartColumn);
    FLastColumn = std::max(column, FDragStartColumn);
    FAnchorColumn = FDragStartColumn;
    // The anchor row is the row at the lower column, to match the corner pairing in
    // IsCellSelected. Example: start at row 5, column 3 and pointer at row 2, column 1 gives
    // columns 1..3, anchor row 2 and end row 5.
    if (column < FDragStartColumn) {
        FAnchorRow = row;
        FEndRow = startRow;
    } else {
        FAnchorRow = startRow;
        FEndRow = row;
    }
    // Set when the block spans more than one cell; MouseUp reads it.
    FMultiCell = FLastColumn > FFirstColumn || high > low;
    Invalidate();
    // Focus follows the pointer last, after the block is set. The DoChangeNode it triggers sees
    // FChangingSelection and keeps the rows.
    SetFocusedNode(node);
}

void TXPTreeList::CheckAutoScroll() {
    // Cursor and window rectangle are both in screen coordinates.
    os::POINT cursor{};
    os::GetCursorPos(&cursor);
    os::RECT bounds{};
    os::GetWindowRect(GetWindowHandle(), &bounds);
    int distance = 0;
    os::UINT message = os::WM_HSCROLL;
    int code = SB_LINEBACK;
    // Only one direction scrolls per call, in this order: left, right, up, down. So a pointer
    // beyond both the left edge and the top edge scrolls horizontally only.
    if (cursor.x < bounds.left) {
        distance = bounds.left - cursor.x;
    } else if (cursor.x >= bounds.right) {
        distance = cursor.x - bounds.right;
        code = SB_LINEON;
    } else if (cursor.y < bounds.top) {
        distance = bounds.top - cursor.y;
        message = os::WM_VSCROLL;
        code = SB_LINEBACK;
    } else if (cursor.y >= bounds.bottom) {
        distance = cursor.y - bounds.bottom;
        message = os::WM_VSCROLL;
        code = SB_LINEON;
    } else {
        StopAutoScroll();
        return;
    }
    // Sends the scroll request to the control itself, one line or column per call.
    Perform(message, static_cast<os::WPARAM>(code), 0);
    const int speed = std::max(distance, 1);
    // The further the pointer is outside, the shorter the wait. For example, 10 px outside gives
    // 200 - 50 = 150 ms, and 40 px or more gives 0 ms.
    const int interval = 200 - std::min(5 * speed, 200);
    // SetTimer with the same ID replaces an existing timer of that ID.
    FAutoScrollTimer = os::SetTimer(GetWindowHandle(), kAutoScrollTimer, static_cast<os::UINT>(interval), nullptr);
}

void TXPTreeList::StopAutoScroll() {
    // A value of 0 means no timer is running; KillTimer is only called while a window handle
    // exists.
    if (FAutoScrollTimer == 0)
        return;
    if (HandleAllocated())
        os::KillTimer(GetWindowHandle(), kAutoScrollTimer);
    FAutoScrollTimer = 0;
}

void TXPTreeList::EndDragSelect() {
    // Can be called when no drag is running; it then only clears the state.
    StopAutoScroll();
    if (FDragSelecting && GetMouseCapture())
        SetMouseCapture(false);
    FDragSelecting = false;
    FDragStartNode = nullptr;
}

void TXPTreeList::Dispatch(vcl::TMessage& message) {
    // Each tick stops the timer and checks the pointer again, which re-arms the timer with a new
    // interval. Once the drag has ended, the timer stays off.
    if (message.Msg == os::WM_TIMER && message.WParam == kAutoScrollTimer) {
        StopAutoScroll();
        if (FDragSelecting)
            CheckAutoScroll();
        return;
    }
    if (message.Msg == os::WM_ERASEBKGND) {
        // Only a transparent control at run time paints anything here; the parent's background is
        // then drawn behind it.
        if (GetTransparent() && !GetComponentState().Contains(vcl::csDesigning))
            DrawParentBackground(this, reinterpret_cast<os::HDC>(message.WParam), nullptr);
        // Reporting the background as erased stops the default erase in every case.
        message.Result = 1;
        return;
    }
    grid::TdxTreeList::Dispatch(message);
}

// ---- Painting -------------------------------------------------------------------------------------------------------

void TXPTreeList::DoCustomDrawCell(grid::TdxCellDrawParams& params) {
    // Every style except the default starts cells from the window colour rather than the grid's
    // own selection colour.
    if (FSelectionDrawStyle != TSelectionDrawStyle::sdsDefault)
        params.Color = vcl::clWindow;
    // Rows with an odd absolute index (1, 3, 5 and so on) get the odd-row colour. This is applied
    // before the selection colours below, so those take precedence.
    if (FShowOddRowColor && params.Node && params.Node->GetAbsoluteIndex() % 2 == 1)
        params.Color = FOddRowColor;
    // While the selection picture is being copied, selection colours are left out.
    if (!FCopyMode && params.Node && params.Column && params.Font) {
        const int position = params.Column->GetVisibleIndex();
        const bool rowSelected = params.Node->GetSelected();
        const bool columnSelected = IsColumnSelected(position);
        switch (FSelectionDrawStyle) {
        case TSelectionDrawStyle::sdsDefault:
            break;
        case TSelectionDrawStyle::sdsCellsOnly:
            params.Font->SetColor(vcl::clWindowText);
            // Only cells whose row and column are both selected are highlighted.
            if (rowSelected && columnSelected) {
                params.Font->SetColor(vcl::clHighlightText);
                params.Color = vcl::clHighlight;
            }
            break;
        case TSelectionDrawStyle::sdsRowColumn:
            params.Font->SetColor(vcl::clWindowText);
            if (IsCellSelected(params.Node, position)) {
                params.Font->SetColor(vcl::clHighlightText);
                params.Color = vcl::clHotLight;
            } else if (rowSelected != columnSelected) {
                params.Color = kRowColumnShade;
            }
            break;
        case TSelectionDrawStyle::sdsSpreadsheet:
            // The spreadsheet style marks the block only with the outline drawn in AfterPaint.
            params.Font->SetColor(vcl::clWindowText);
            break;
        }
    }
    grid::TdxTreeList::DoCustomDrawCell(params);
}

void TXPTreeList::AfterPaint(vcl::TCanvas* canvas) {
    // The outline needs at least one selected row and one block column.
    if (FSelectionDrawStyle == TSelectionDrawStyle::sdsSpreadsheet && GetSelectedCount() > 0 &&
        GetSelectedColumnCount() > 0)
        PaintBlockOutline(canvas);
    grid::TdxTreeList::AfterPaint(canvas);
}

void TXPTreeList::PaintBlockOutline(vcl::TCanvas* canvas) {
    FRowList.Rebuild(*this);
    // As the row list is sorted, these are the top and bottom selected rows.
    TdxTreeListNode* first = FRowList.GetItem(0);
    TdxTreeListNode* last = FRowList.GetItem(FRowList.GetCount() - 1);
    if (!first || !last || !first->IsVisible() || !last->IsVisible())
        return;
    const TRect a = CellRect(first, FFirstColumn);
    const TRect b = CellRect(last, FLastColumn);
    // An empty corner rectangle leaves the outline undrawn.
    if (vcl::RectIsEmpty(a) || vcl::RectIsEmpty(b))
        return;
    TRect visible = GetRowsRect();
    // The visible area is the rows rectangle, cut at the client width.
    visible.right = std::min<int>(visible.right, GetClientWidth());
    TRect block = vcl::Rect(a.left, a.top, b.right, b.bottom);
    // A block entirely outside the visible area is not outlined.
    if (block.right <= visible.left || block.left >= visible.right || block.bottom <= visible.top ||
        block.top >= visible.bottom)
        return;
    // A side that lies outside is pushed kOutlineOverhang pixels beyond the edge, so the clip cuts
    // it away and the outline stays open there. Example: a block left edge of -50 with
    // visible.left 0 becomes -3, and its strip at -3..-1 is clipped.
    if (block.left < visible.left)
        block.left = visible.left - kOutlineOverhang;
    if (block.top < visible.top)
        block.top = visible.top - kOutlineOverhang;
    if (block.right > visible.right)
        block.right = visible.right + kOutlineOverhang;
    if (block.bottom > visible.bottom)
        block.bottom = visible.bottom + kOutlineOverhang;

    os::HDC dc = canvas->GetHandle();
    const int saved = os::SaveDC(dc);
    // RestoreDC undoes the clip region and the selected objects on every way out.
    rtl::TScopeExit restore([dc, saved] { os::RestoreDC(dc, saved); });
    os::IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    os::HBRUSH frame = os::CreateSolidBrush(vcl::ColorToRGB(vcl::cl3DDkShadow));
    // Four strips kOutlineWidth thick, lying inside the block's edges.
    const TRect sides[] = {
        vcl::Rect(block.left, block.top, block.right, block.top + kOutlineWidth),
        vcl::Rect(block.left, block.bottom - kOutlineWidth, block.right, block.bottom),
        vcl::Rect(block.left, block.top, block.left + kOutlineWidth, block.bottom),
        vcl::Rect(block.right - kOutlineWidth, block.top, block.right, block.bottom),
    };
    for (const TRect& side : sides)
        os::FillRect(dc, &side, frame);
    os::DeleteObject(frame);

    // The inside is masked with the tint: pen AND screen.
    const TRect inner = vcl::InflateRectBy(block, -kOutlineWidth, -kOutlineWidth);
    if (vcl::RectIsEmpty(inner))
        return;
    // The tint is 30 % highlight colour and 70 % control colour.
    const os::COLORREF tint = vcl::ColorToRGB(BlendTwoColors(vcl::clHighlight, GetColor()));
    os::HBRUSH brush = os::CreateSolidBrush(tint);
    os::HGDIOBJ oldBrush = os::SelectObject(dc, brush);
    os::HGDIOBJ oldPen = os::SelectObject(dc, os::GetStockObject(os::NULL_PEN));
    const int oldRop = os::SetROP2(dc, os::R2_MASKPEN);
    // A rectangle without pen fills one pixel less to the right and below.
    os::Rectangle(dc, inner.left, inner.top, inner.right + 1, inner.bottom + 1);
    // The raster mode, pen and brush are put back before the brush is deleted, so no deleted
    // object is still selected into the DC.
    os::SetROP2(dc, oldRop);
    os::SelectObject(dc, oldPen);
    os::SelectObject(dc, oldBrush);
    os::DeleteObject(brush);
}

void TXPTreeList::DrawBorder(os::HDC dc, const TRect& rect) {
    // Only the ultra-flat look with a border is drawn here, as a one-pixel frame in FBorderColor;
    // every other case uses the grid's border.
    if (GetLookAndFeel() != grid::lfUltraFlat || GetBorderStyle() == vcl::TBorderStyle::bsNone) {
        grid::TdxTreeList::DrawBorder(dc, rect);
        return;
    }
    os::HBRUSH brush = os::CreateSolidBrush(vcl::ColorToRGB(FBorderColor));
    os::RECT r = rect;
    os::FrameRect(dc, &r, brush);
    os::DeleteObject(brush);
}

// ---- Copying -----------------------------------------------------------------------------------------------------------

std::string TXPTreeList::GetBlockText() {
    FRowList.Rebuild(*this);
    std::string text;
    // Rows come out top-down, each ending in CRLF. A parent row gives only its first visible
    // column's text plus a tab. A leaf row gives the block's columns joined by tabs, so columns
    // 1..2 of a leaf give "a1\ta2\r\n".
    for (int j = 0; j < FRowList.GetCount(); ++j) {
        TdxTreeListNode* node = FRowList.GetItem(j);
        if (node->HasChildren()) {
            const TdxTreeListColumn* firstColumn = GetVisibleColumn(0);
            text += node->GetStrings(firstColumn ? firstColumn->GetIndex() : 0) + "\t";
        } else {
            // With no block column, FFirstColumn is -1 and the loop stops at once, so each leaf
            // row contributes only the CRLF.
            for (int position = FFirstColumn; position >= 0 && position <= FLastColumn; ++position) {
                const TdxTreeListColumn* column = GetVisibleColumn(position);
                if (!column)
                    continue;
                text += node->GetStrings(column->GetIndex());
                if (position != FLastColumn)
                    text += '\t';
            }
        }
        text += "\r\n";
    }
    return text;
}

void TXPTreeList::CopySelectedToClipboard() {
    const std::string text = GetBlockText();
    // GetBlockText has just rebuilt the row list; with no selected row, the clipboard is left
    // untouched.
    if (FRowList.GetCount() == 0)
        return;
    vcl::TClipboard& clipboard = vcl::Clipboard();
    clipboard.Open();
    rtl::TScopeExit close([&clipboard] { clipboard.Close(); });
    clipboard.SetAsText(text);
    // The focused node and column, taken before the copy, are put back after it.
    TdxTreeListNode* focusedNode = GetFocusedNode();
    const int focusedColumn = GetFocusedColumn();
    {
        // Copy mode is on only while CopySelectionPicture runs. During that time GetCopyColumns
        // gives the block's columns and DoCustomDrawCell leaves out the selection colours.
        bool& copying = FCopyMode;
        copying = true;
        rtl::TScopeExit copied([&copying] { copying = false; });
        CopySelectionPicture();
    }
    SetFocusedNode(focusedNode);
    SetFocusedColumn(focusedColumn);
    Invalidate();
}

std::vector<TdxTreeListColumn*> TXPTreeList::GetCopyColumns() {
    // Outside copy mode the grid's own column choice applies. Inside it, the block's columns are
    // given in visible order.
    if (!FCopyMode)
        return grid::TdxTreeList::GetCopyColumns();
    std::vector<TdxTreeListColumn*> columns;
    for (int i = 0; i < GetSelectedColumnCount(); ++i)
        if (TdxTreeListColumn* column = GetSelectedColumn(i))
            columns.push_back(column);
    return columns;
}

// ---- Editing --------------------------------------------------------------------------------------------------------------

std::string TXPTreeList::FocusedCellText() const {
    const TdxTreeListNode* node = GetFocusedNode();
    // GetFocusedColumn is a visible position; with no focused node or column, the result is empty.
    const TdxTreeListColumn* column = GetVisibleColumn(GetFocusedColumn());
    return node && column ? node->GetStrings(column->GetIndex()) : std::string();
}

bool TXPTreeList::CanEdit(TdxTreeListNode* node, int column) {
    const bool allowed = grid::TdxTreeList::CanEdit(node, column);
    // The text is captured whether or not editing is allowed; DoEdited compares against it.
    FTextBeforeEdit = FocusedCellText();
    return allowed;
}

void TXPTreeList::UpdateNodeFromEditor(TdxTreeListNode* node, TdxTreeListColumn* column) {
    // The stored value must not sort its row away while the edit ends.
    if (FEditNesting++ == 0) {
        BeginSelection();
        FAutoSortRefreshWasOn = GetOptionsEx().Contains(grid::aoAutoSortRefresh);
        SetOptionsEx(GetOptionsEx() - grid::TdxTreeListOptionsEx{grid::aoAutoSortRefresh});
    }
    rtl::TScopeExit done([this] {
        if (--FEditNesting > 0)
            return;
        EndSelection();
        if (FAutoSortRefreshWasOn)
            SetOptionsEx(GetOptionsEx() + grid::TdxTreeListOptionsEx{grid::aoAutoSortRefresh});
    });
    grid::TdxTreeList::UpdateNodeFromEditor(node, column);
}

void TXPTreeList::DoEdited(TdxTreeListNode* node) {
    // The base handler runs first, so the text read afterwards is the stored result of the edit.
    grid::TdxTreeList::DoEdited(node);
    FTextAfterEdit = FocusedCellText();
    const bool changed = FTextAfterEdit != FTextBeforeEdit;
    // Both texts are cleared, so the next edit starts without a leftover value.
    FTextBeforeEdit.clear();
    FTextAfterEdit.clear();
    // The event fires only when the focused cell's text differs from the text before the edit.
    if (changed && OnEditedAndChanged)
        OnEditedAndChanged(this, node);
}

// ---- Keeping the state across a rebuild ---------------------------------------------------------------------------------

namespace {

struct TKeptTreeState {
    // Selected keys are stored in lower case, so selection is matched case-insensitively. The
    // focused and top keys are matched exactly.
    std::unordered_set<std::string> SelectedKeys; // lower case
    std::string FocusedKey;
    std::string TopKey;
};

// The kept states by tree list; a tree list that is freed takes its state with it.
class TTreeListStates : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;

    TKeptTreeState* Find(const grid::TCustomdxTreeList* treeList) {
        const auto it = FStates.find(treeList);
        // Gives null when no state is kept for that tree list.
        return it == FStates.end() ? nullptr : &it->second;
    }
    TKeptTreeState& Add(grid::TCustomdxTreeList* treeList) {
        // The free notification makes the destruction of the tree list erase its entry. operator[]
        // creates an empty entry on first use.
        FreeNotification(treeList);
        return FStates[treeList];
    }
    bool IsEmpty() const { return FStates.empty(); }
    // The notification is removed only when an entry existed, so dropping an unknown tree list
    // does nothing.
    void Drop(grid::TCustomdxTreeList* treeList) {
        if (FStates.erase(treeList) > 0)
            RemoveFreeNotification(treeList);
    }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
        vcl::TComponent::Notification(component, operation);
        // The component pointer is the key, so freeing a tree list erases its entry.
        if (operation == vcl::TOperation::opRemove)
            FStates.erase(component);
    }

private:
    std::map<const vcl::TComponent*, TKeptTreeState> FStates;
};

vcl::TOwned<TTreeListStates>& KeptStates() {
    // Created lazily by SaveTreeListState; freed when the last state is restored, or by
    // FinalizeXPTreeList.
    static vcl::TOwned<TTreeListStates> states;
    return states;
}

std::string NodeKey(const grid::TCustomdxTreeList& treeList, const TdxTreeListNode& node) {
    std::string key;
    // The key is '#' followed by each column's text in column order, so "a" and "b" give "#a#b".
    // Nodes with the same texts share a key.
    for (int i = 0; i < treeList.GetColumnCount(); ++i)
        key += '#' + node.GetStrings(treeList.GetColumn(i)->GetIndex());
    // Only a single column with empty text gives "#"; the node's data number is then used instead.
    // Two empty columns give "##" and keep the text key.
    if (key == "#")
        return std::to_string(node.GetData());
    return key;
}

} // namespace

void SaveTreeListState(grid::TCustomdxTreeList* treeList) {
    // A state that is already kept is not overwritten: the first save stands until a restore.
    if (!treeList || TreeListStateKept(treeList))
        return;
    TKeptTreeState state;
    for (int i = 0; i < treeList->GetSelectedCount(); ++i)
        state.SelectedKeys.insert(rtl::LowerCase(NodeKey(*treeList, *treeList->GetSelectedItem(i))));
    if (const TdxTreeListNode* focused = treeList->GetFocusedNode())
        state.FocusedKey = NodeKey(*treeList, *focused);
    if (const TdxTreeListNode* top = treeList->GetTopNode())
        state.TopKey = NodeKey(*treeList, *top);
    // The store is created on the first save.
    if (!KeptStates())
        KeptStates() = vcl::CreateOwned<TTreeListStates>();
    KeptStates()->Add(treeList) = std::move(state);
}

void RestoreTreeListState(grid::TCustomdxTreeList* treeList) {
    TKeptTreeState* kept = KeptStates() && treeList ? KeptStates()->Find(treeList) : nullptr;
    if (!kept)
        return;
    // The state is moved out and its entry dropped before the nodes are touched, so a second
    // restore does nothing.
    const TKeptTreeState state = std::move(*kept);
    KeptStates()->Drop(treeList);
    // The store is freed once it holds no state.
    if (KeptStates()->IsEmpty())
        KeptStates().reset();
    // Rows are selected again only when multi-select is on; focus and top row are restored either
    // way.
    const bool multi = treeList->GetOptions().Contains(grid::aoMultiSelect);
    // BeginUpdate and EndUpdate bracket the restore; the scope guard runs EndUpdate on every way
    // out.
    treeList->BeginUpdate();
    rtl::TScopeExit endUpdate([treeList] { treeList->EndUpdate(); });
    treeList->ClearSelection();
    for (TdxTreeListNode* node = treeList->GetCount() > 0 ? treeList->GetItem(0) : nullptr; node; node = node->GetNext()) {
        const std::string key = NodeKey(*treeList, *node);
        if (multi && state.SelectedKeys.count(rtl::LowerCase(key)) > 0)
            node->SetSelected(true);
        // If several nodes share the focused or top key, the last match in walk order wins.
        if (!state.FocusedKey.empty() && key == state.FocusedKey)
            treeList->SetFocusedNode(node);
        if (!state.TopKey.empty() && key == state.TopKey)
            treeList->SetTopIndex(node->GetAbsoluteIndex());
    }
}

bool TreeListStateKept(const grid::TCustomdxTreeList* treeList) {
    // False when no store exists or treeList is null.
    return KeptStates() && treeList && KeptStates()->Find(treeList) != nullptr;
}

// Frees the store, and with it every kept state.
void FinalizeXPTreeList() { KeptStates().reset(); }

} // namespace gorvik
