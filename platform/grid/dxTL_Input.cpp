// The tree list's input: what lies under a point, the mouse on rows (focus, selection, expand
// buttons, opening editors) and on headers (sorting, sizing and moving columns), the keyboard
// (moving the focus, extending the selection, expanding, copying, searching by typing) and the
// messages of its frame.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "os/Input.h"
#include "os/Clock.h"
#include "os/Painting.h"
#include "os/Screen.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// ---- Geometry -----------------------------------------------------------------------------------------------------

TRect TCustomdxTreeList::CellRect(TdxTreeListNode* node, int column) {
    // Empty for a node of another tree list, a bad position, or a node with no visible row.
    const TdxTreeListColumn* item = GetVisibleColumn(column);
    if (!node || node->FOwner != this || !item)
        return TRect{};
    const int row = node->GetVisibleIndex();
    if (row < 0)
        return TRect{};
    // Rows are counted from FTopRow, so rows above it lie above the rows area: rows top 40, row
    // 12, FTopRow 10 and row height 20 give a top of 80. The height is the cell height, which
    // leaves out the preview part of the row.
    const int top = GetRowsRect().top + (row - FTopRow) * GetRowHeightInPixels();
    const int left = item->FDisplayLeft - FLeftCoord;
    return Rect(left, top, left + item->FDisplayWidth, top + GetCellHeightInPixels());
}

TdxHitInfo TCustomdxTreeList::GetHitInfo(TPoint point) {
    TdxHitInfo hit;
    // Visible rows and column positions are brought up to date before they are read.
    EnsureIndexes();
    EnsureColumnLayout();
    const TRect client = GetClientRect();
    if (!PointInRect(client, point))
        return hit;
    // Column positions are in content coordinates, so the horizontal scroll is added.
    const int x = point.x + FLeftCoord;
    int position = -1;
    // There is no break, so the last column containing x wins; the result is -1 when none does.
    for (size_t i = 0; i < FVisibleColumns.size(); ++i) {
        const TdxTreeListColumn* column = FVisibleColumns[i];
        if (x >= column->FDisplayLeft && x < column->FDisplayLeft + column->FDisplayWidth)
            position = static_cast<int>(i);
    }
    hit.Column = position;
    const int bandHeight = BandHeight();
    const int rowsTop = bandHeight + HeaderHeight();
    // In the band strip, a grip of kEdgeGrip on either side of a band's right edge is checked
    // before the band's body. Runs with no band have no edge.
    if (point.y < bandHeight) {
        for (const TBandRun& run : BandRuns()) {
            const int edge = run.Left + run.Width;
            if (x >= edge - kEdgeGrip && x < edge + kEdgeGrip && run.Band >= 0) {
                hit.Kind = TdxHitTest::htBandEdge;
                hit.Band = run.Band;
                return hit;
            }
            if (x >= run.Left && x < edge) {
                hit.Kind = TdxHitTest::htBand;
                hit.Band = run.Band;
            }
        }
        return hit;
    }
    if (point.y < rowsTop) {
        // The edge grip of a header reaches a little into the next one.
        for (size_t i = 0; i < FVisibleColumns.size(); ++i) {
            const TdxTreeListColumn* column = FVisibleColumns[i];
            const int edge = column->FDisplayLeft + column->FDisplayWidth;
            if (x >= edge - kEdgeGrip && x < edge + kEdgeGrip) {
                hit.Kind = TdxHitTest::htColumnEdge;
                hit.Column = static_cast<int>(i);
                return hit;
            }
        }
        // In the header area, a point outside every column hits nowhere.
        hit.Kind = position >= 0 ? TdxHitTest::htColumn : TdxHitTest::htNowhere;
        return hit;
    }
    const int rowHeight = GetRowHeightInPixels();
    // With the rows area 40 from the top, row height 20, FTopRow 5 and y 85, this gives row 7.
    const int row = FTopRow + (point.y - rowsTop) / rowHeight;
    if (row >= static_cast<int>(FRows.size())) {
        hit.Kind = TdxHitTest::htBelow;
        return hit;
    }
    TdxTreeListNode* node = FRows[static_cast<size_t>(row)];
    hit.Node = node;
    // The part of a row below its cell is the preview, but only to the left of the columns' end.
    if ((point.y - rowsTop) % rowHeight >= GetCellHeightInPixels() && x < TotalColumnsWidth()) {
        hit.Kind = TdxHitTest::htPreview;
        return hit;
    }
    if (position < 0) {
        hit.Kind = TdxHitTest::htRight;
        return hit;
    }
    hit.Kind = TdxHitTest::htCell;
    if (!IsFirstColumn(position))
        return hit;
    const int cellLeft = FVisibleColumns[static_cast<size_t>(position)]->FDisplayLeft;
    const int indent = NodeIndent(node);
    const int within = x - cellLeft;
    if (within < indent) {
        // The button sits in the last indent level. A level-2 node with the root shown and FIndent
        // 16 has three levels, so its button starts at 32. Nodes without children, or with buttons
        // off, give only indent.
        const int levels = node->GetLevel() + (FShowRoot ? 1 : 0);
        const int buttonLeft = (levels - 1) * FIndent;
        const bool onButton = FShowButtons && levels > 0 && node->HasChildren() && within >= buttonLeft;
        hit.Kind = onButton ? TdxHitTest::htButton : TdxHitTest::htIndent;
    } else if (within < TreePartWidth(node)) {
        hit.Kind = TdxHitTest::htIcon;
    }
    return hit;
}

// Null where no row is hit.
TdxTreeListNode* TCustomdxTreeList::GetNodeAt(int x, int y) { return GetHitInfo(Point(x, y)).Node; }

// ---- Messages ---------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_DXLAYOUT:
        DoLayout();
        return;
    case WM_DXEDITOREXIT: {
        // The focus left the editor: the edit ends unless the focus went to the tree list itself,
        // whose own handling of the click or key ends it.
        const os::HWND focus = os::GetFocus();
        if (GetEditing() && focus != GetWindowHandle() && focus != FEditor->GetWindowHandle() &&
            !os::IsChild(FEditor->GetWindowHandle(), focus))
            HideEditor();
        return;
    }
    case os::WM_ERASEBKGND:
        message.Result = 1;
        return;
    case os::WM_NCCALCSIZE: {
        // The system's sizes come first. Then the border on every side and each shown scroll bar
        // are taken from the client area, never below zero width or height.
        DefaultHandler(message);
        auto* rect = reinterpret_cast<os::RECT*>(message.LParam);
        if (!rect)
            return;
        const int border = GetBorderWidth();
        *rect = InflateRectBy(*rect, -border, -border);
        if (FVertBarShown)
            rect->right = std::max(rect->left, rect->right - os::GetSystemMetrics(os::SM_CXVSCROLL));
        if (FHorzBarShown)
            rect->bottom = std::max(rect->top, rect->bottom - os::GetSystemMetrics(os::SM_CYHSCROLL));
        return;
    }
    case os::WM_NCPAINT:
        // The frame is drawn by the tree list itself.
        PaintNonClient();
        message.Result = 0;
        return;
    case os::WM_PRINT: {
        // Printing into another surface: the system's printing, then the frame into its context.
        DefaultHandler(message);
        const auto dc = reinterpret_cast<os::HDC>(message.WParam);
        // With PRF_CHECKVISIBLE, a hidden window prints no frame.
        const bool shown = !(message.LParam & os::PRF_CHECKVISIBLE) || os::IsWindowVisible(GetWindowHandle());
        if (dc && (message.LParam & os::PRF_NONCLIENT) && shown)
            PaintNonClientTo(dc);
        return;
    }
    case os::WM_NCHITTEST: {
        DefaultHandler(message);
        os::RECT window;
        os::GetWindowRect(GetWindowHandle(), &window);
        // The point arrives in screen coordinates, while scroll bar rectangles are relative to the
        // window.
        const TPoint p = Point(os::GET_X_LPARAM(message.LParam) - window.left, os::GET_Y_LPARAM(message.LParam) - window.top);
        // Reporting the scroll bars' hit codes makes clicks on them arrive as the non-client
        // button messages below.
        if (PointInRect(ScrollBarRect(true), p))
            message.Result = os::HTVSCROLL;
        else if (PointInRect(ScrollBarRect(false), p))
            message.Result = os::HTHSCROLL;
        return;
    }
    case os::WM_NCLBUTTONDOWN:
    case os::WM_NCLBUTTONDBLCLK:
        if (message.WParam == static_cast<os::WPARAM>(os::HTVSCROLL) ||
            message.WParam == static_cast<os::WPARAM>(os::HTHSCROLL)) {
            // An open edit is committed before scrolling; a failed commit throws.
            if (GetEditing() && !CommitFromUser())
                return;
            TrackScrollBar(message.WParam == static_cast<os::WPARAM>(os::HTVSCROLL),
                           Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
            return;
        }
        DefaultHandler(message);
        return;
    case os::WM_HSCROLL:
        WMHScroll(message);
        return;
    case os::WM_VSCROLL:
        WMVScroll(message);
        return;
    case os::WM_TIMER:
        if (message.WParam == kDragScrollTimer || message.WParam == kDragExpandTimer) {
            DragTimer(message.WParam);
            return;
        }
        TCustomControl::Dispatch(message);
        return;
    case os::WM_CANCELMODE:
        // A cancelled capture drops any header drag and the pressed row, so the release neither
        // finishes the drag nor opens an editor.
        FDrag.reset();
        FPressedNode = nullptr;
        TCustomControl::Dispatch(message);
        return;
    default:
        TCustomControl::Dispatch(message);
    }
}

void TCustomdxTreeList::WMGetDlgCode(TMessage& message) {
    // Arrows and characters always reach the tree list and Tab only with aoTabThrough. With
    // aoEditing all keys do, so a dialog does not take Enter or Escape.
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FOptions.Contains(aoTabThrough))
        message.Result |= DLGC_WANTTAB;
    if (FOptions.Contains(aoEditing))
        message.Result |= DLGC_WANTALLKEYS;
}

void TCustomdxTreeList::WMSetCursor(TMessage& message) {
    TPoint pos;
    os::GetCursorPos(&pos);
    const TdxHitInfo hit = GetHitInfo(ScreenToClient(pos));
    const bool sizes = (hit.Kind == TdxHitTest::htColumnEdge && FOptions.Contains(aoColumnSizing)) ||
                       (hit.Kind == TdxHitTest::htBandEdge && FOptionsEx.Contains(aoBandSizing));
    // The split cursor shows only over an edge whose sizing is allowed, and only when the hit code
    // is the client area.
    if (sizes && os::LOWORD(message.LParam) == static_cast<os::WORD>(os::HTCLIENT)) {
        os::SetCursor(CursorHandle(crHSplit));
        message.Result = 1;
        return;
    }
    TCustomControl::WMSetCursor(message);
}

// ---- Mouse -----------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // The tree list takes the focus unless its editor holds it, so the editor's value is still
    // there to commit.
    if (CanFocus() && !Focused() && !(GetEditing() && FEditor->HasFocus()))
        SetFocus();
    const TdxHitInfo hit = GetHitInfo(Point(x, y));
    // Header and band clicks act only with the left button. A click where there is no row only
    // commits an open edit.
    if (hit.Kind == TdxHitTest::htColumn || hit.Kind == TdxHitTest::htColumnEdge) {
        if (button == mbLeft)
            HeaderMouseDown(shift, hit, Point(x, y));
    } else if (hit.Kind == TdxHitTest::htBand || hit.Kind == TdxHitTest::htBandEdge) {
        if (button == mbLeft)
            BandMouseDown(hit, Point(x, y));
    } else if (hit.Node) {
        RowsMouseDown(button, shift, hit);
    } else if (GetEditing()) {
        CommitFromUser();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomdxTreeList::RowsMouseDown(TMouseButton button, TShiftState shift, const TdxHitInfo& hit) {
    // Typing search starts over with any click on the rows.
    ResetSearch();
    if (GetEditing() && !CommitFromUser())
        return;
    TdxTreeListNode* node = hit.Node;
    if (hit.Kind == TdxHitTest::htButton && button == mbLeft) {
        // The expand button toggles the node without moving the focus or the selection.
        node->SetExpanded(!node->FExpanded);
        return;
    }
    if (button == mbMiddle)
        return;
    // Taken before the focus moves: MouseUp opens the editor on a second click into an already
    // focused cell.
    const bool onFocusedCell = node == FFocusedNode && hit.Column >= 0 && hit.Column == GetFocusedColumn();
    const bool multi = FOptions.Contains(aoMultiSelect);
    // Only a single left press is remembered for opening an editor on release.
    FPressedNode = button == mbLeft && !shift.Contains(ssDouble) ? node : nullptr;
    FPressedColumn = GetVisibleColumn(hit.Column);
    FPressedOnFocusedCell = onFocusedCell;
    if (button == mbRight && node->FSelected) {
        // The selection stays for the context menu; only the focus moves.
        SetFocusedNode(node);
    } else if (!multi) {
        SetFocusedNode(node);
    } else if (shift.Contains(ssCtrl) && button == mbLeft) {
        node->SetSelected(!node->FSelected);
        FSelectionAnchor = node;
        SetFocusedNode(node);
    } else if (shift.Contains(ssShift) && button == mbLeft) {
        // The range runs from the anchor, else the focused node, else the clicked one, and drops
        // any selection outside it.
        SelectRange(FSelectionAnchor ? FSelectionAnchor : (FFocusedNode ? FFocusedNode : node), node, false);
        SetFocusedNode(node);
    } else if (node->FSelected && FSelection.size() > 1) {
        // The selection stays until the release, which may still be the end of a drag.
        FPendingClear = node;
        FSelectionAnchor = node;
        SetFocusedNode(node);
    } else {
        BeginSelection();
        ClearSelection();
        node->SetSelected(true);
        EndSelection();
        FSelectionAnchor = node;
        SetFocusedNode(node);
    }
    if (hit.Column >= 0)
        SetFocusedColumn(hit.Column);
}

void TCustomdxTreeList::HeaderMouseDown(TShiftState shift, const TdxHitInfo& hit, TPoint point) {
    if (GetEditing() && !CommitFromUser())
        return;
    TdxTreeListColumn* column = GetVisibleColumn(hit.Column);
    if (!column)
        return;
    FDrag = std::make_unique<TDrag>();
    FDrag->Column = column;
    FDrag->Start = point;
    FDrag->Shift = shift;
    if (hit.Kind == TdxHitTest::htColumnEdge) {
        if (!FOptions.Contains(aoColumnSizing) || !column->FSizing) {
            FDrag.reset();
            return;
        }
        FDrag->Kind = TDrag::EKind::Size;
        FDrag->StartWidth = column->FDisplayWidth;
        // With aoAutoWidth, the next visible column is the partner that gives or takes the pixels.
        if (FOptions.Contains(aoAutoWidth)) {
            FDrag->Next = GetVisibleColumn(hit.Column + 1);
            if (FDrag->Next)
                FDrag->NextStartWidth = FDrag->Next->FDisplayWidth;
        }
    }
}

void TCustomdxTreeList::BandMouseDown(const TdxHitInfo& hit, TPoint point) {
    // Runs with no band can't be dragged.
    if (hit.Band < 0 || (GetEditing() && !CommitFromUser()))
        return;
    const bool edge = hit.Kind == TdxHitTest::htBandEdge;
    if (edge ? !FOptionsEx.Contains(aoBandSizing) : !FOptionsEx.Contains(aoBandMoving))
        return;
    FDrag = std::make_unique<TDrag>();
    FDrag->Kind = edge ? TDrag::EKind::BandSize : TDrag::EKind::BandPress;
    FDrag->Band = hit.Band;
    FDrag->Start = point;
    FDrag->StartWidth = FBands->GetItem(hit.Band)->GetWidth();
    if (edge && FOptions.Contains(aoAutoWidth)) {
        // With aoAutoWidth, the partner is the band of the run after this one, if that run has a
        // band.
        const std::vector<TBandRun> runs = BandRuns();
        for (size_t i = 0; i + 1 < runs.size(); ++i)
            if (runs[i].Band == hit.Band && runs[i + 1].Band >= 0) {
                FDrag->NextBand = runs[i + 1].Band;
                FDrag->NextStartWidth = runs[i + 1].Width;
            }
    }
}

void TCustomdxTreeList::DragBand(int x) {
    if (FDrag->Kind == TDrag::EKind::BandSize) {
        if (FOptions.Contains(aoAutoWidth)) {
            // The shares are set in shown pixels, so the other bands give what this one takes.
            EnsureColumnLayout();
            for (TdxTreeListColumn* column : FVisibleColumns)
                column->FWidth = column->FDisplayWidth;
        }
        // The band stays at least one pixel wide.
        int width = std::max(FDrag->StartWidth + x - FDrag->Start.x, 1);
        if (FDrag->NextBand < 0) {
            FBands->GetItem(FDrag->Band)->SetWidth(width);
            return;
        }
        // The two bands keep their sum, so the others keep their shares.
        const int sum = FDrag->StartWidth + FDrag->NextStartWidth;
        // The partner keeps at least one pixel: widths 100 and 60 and a drag of +80 give 159 and
        // 1.
        width = std::min(width, sum - 1);
        FBands->GetItem(FDrag->Band)->SetWidth(width);
        FBands->GetItem(FDrag->NextBand)->SetWidth(sum - width);
        return;
    }
    if (FDrag->Kind == TDrag::EKind::BandPress) {
        // The band moves only after the pointer has gone 4 pixels.
        if (std::abs(x - FDrag->Start.x) < 4)
            return;
        FDrag->Kind = TDrag::EKind::BandMove;
    }
    // Before or after the band under the pointer, by the half it is in.
    FDrag->DropPosition = -1;
    FDrag->DropX = -1;
    const int content = std::clamp(x, 0, std::max(GetClientWidth() - 1, 0)) + FLeftCoord;
    for (const TBandRun& run : BandRuns()) {
        if (run.Band < 0 || content < run.Left || content >= run.Left + run.Width)
            continue;
        // For a run from 200 to 300, content x 260 is past the middle at 250. The drop therefore
        // goes after the band, at 300 less the scroll.
        const bool after = content > run.Left + run.Width / 2;
        FDrag->DropPosition = run.Band + (after ? 1 : 0);
        FDrag->DropX = (after ? run.Left + run.Width : run.Left) - FLeftCoord;
    }
    os::RECT bands = Rect(0, 0, GetClientWidth(), BandHeight());
    // Repainting the band strip shows the drop marker.
    os::InvalidateRect(GetWindowHandle(), &bands, os::FALSE);
}

void TCustomdxTreeList::FinishBandDrag(const TDrag& drag) {
    os::RECT bands = Rect(0, 0, GetClientWidth(), BandHeight());
    // The repaint clears the marker whatever the outcome.
    os::InvalidateRect(GetWindowHandle(), &bands, os::FALSE);
    if (drag.Kind != TDrag::EKind::BandMove || drag.DropPosition < 0)
        return;
    // The place among the bands once the band has left its own.
    const int to = drag.DropPosition > drag.Band ? drag.DropPosition - 1 : drag.DropPosition;
    // Band 1 dropped at 3 moves to 2, since the bands after it shift down once it leaves.
    FBands->Move(drag.Band, std::clamp(to, 0, FBands->GetCount() - 1));
}

void TCustomdxTreeList::MouseMove(TShiftState shift, int x, int y) {
    // A drag with a band index belongs to the band headers.
    if (FDrag && FDrag->Band >= 0) {
        DragBand(x);
    } else if (FDrag) {
        switch (FDrag->Kind) {
        case TDrag::EKind::Size: {
            const int delta = x - FDrag->Start.x;
            // Start 100, partner 80 with minimum 20, and a drag of +70: 170 is capped at 160 and
            // the partner gets 20.
            int width = std::max(FDrag->StartWidth + delta, FDrag->Column->FMinWidth);
            if (FDrag->Next) {
                // The two columns keep their sum, so the others keep their shares.
                const int sum = FDrag->StartWidth + FDrag->NextStartWidth;
                width = std::min(width, sum - FDrag->Next->FMinWidth);
                FDrag->Next->FWidth = sum - width;
            }
            FDrag->Column->FWidth = width;
            if (FOptions.Contains(aoAutoWidth)) {
                // The shares are set in shown pixels; the widths asked for follow them.
                EnsureColumnLayout();
                for (TdxTreeListColumn* column : FVisibleColumns)
                    if (column != FDrag->Column && column != FDrag->Next)
                        column->FWidth = column->FDisplayWidth;
            }
            // The layout is marked stale so the widths are recomputed before the repaint.
            FColumnLayoutStale = true;
            LayoutChanged();
            break;
        }
        case TDrag::EKind::Press:
            // A header press becomes a move only with aoColumnMoving and after 4 pixels. The
            // fall-through then places the drop at once.
            if (!FOptions.Contains(aoColumnMoving) || std::abs(x - FDrag->Start.x) < 4)
                break;
            FDrag->Kind = TDrag::EKind::Move;
            [[fallthrough]];
        case TDrag::EKind::Move: {
            // Hit-tested at the header's top, so the pointer's height doesn't matter, with x
            // clamped into the client width.
            const TdxHitInfo hit = GetHitInfo(Point(std::clamp(x, 0, GetClientWidth() - 1), GetHeaderRect().top));
            const TdxTreeListColumn* target = GetVisibleColumn(hit.Column);
            // Past the columns, the drop goes after the last one.
            int dropX = TotalColumnsWidth() - FLeftCoord;
            int position = GetVisibleColumnCount();
            if (target) {
                const int left = target->FDisplayLeft - FLeftCoord;
                const bool after = x > left + target->FDisplayWidth / 2;
                position = hit.Column + (after ? 1 : 0);
                dropX = after ? left + target->FDisplayWidth : left;
                // The dragged column also takes the band of the column it lands next to.
                FDrag->DropBand = target->FBandIndex;
            }
            FDrag->DropPosition = position;
            FDrag->DropX = dropX;
            os::RECT header = GetHeaderRect();
            os::InvalidateRect(GetWindowHandle(), &header, os::FALSE);
            break;
        }
        case TDrag::EKind::BandPress: // band headers are dragged in DragBand
        case TDrag::EKind::BandSize:
        case TDrag::EKind::BandMove:
            break;
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TCustomdxTreeList::FinishHeaderDrag(TPoint point) {
    // FDrag is emptied before any sort or move runs.
    std::unique_ptr<TDrag> drag = std::move(FDrag);
    if (drag->Band >= 0) {
        FinishBandDrag(*drag);
        return;
    }
    os::RECT header = GetHeaderRect();
    os::InvalidateRect(GetWindowHandle(), &header, os::FALSE);
    switch (drag->Kind) {
    case TDrag::EKind::Press:
        // Sorts only when released over the same column; Shift with aoMultiSort adds to the sort.
        if (FOptions.Contains(aoAutoSort) && GetHitInfo(point).Column == drag->Column->GetVisibleIndex())
            SortByColumn(drag->Column, drag->Shift.Contains(ssShift) && FOptionsEx.Contains(aoMultiSort));
        break;
    case TDrag::EKind::Size:
    case TDrag::EKind::BandPress: // band headers end in FinishBandDrag
    case TDrag::EKind::BandSize:
    case TDrag::EKind::BandMove:
        break;
    case TDrag::EKind::Move: {
        if (drag->DropPosition < 0)
            break;
        // The display position of the visible column the header is dropped before.
        const TdxTreeListColumn* before = GetVisibleColumn(drag->DropPosition);
        int order = before ? before->GetColIndex() : static_cast<int>(FDisplayOrder.size());
        // The column leaving its place shifts the later ones: a column at order 1 dropped before
        // order 4 ends at 3.
        if (drag->Column->GetColIndex() < order)
            --order;
        if (drag->DropBand >= 0)
            drag->Column->FBandIndex = drag->DropBand;
        MoveColumn(drag->Column, order);
        break;
    }
    }
}

void TCustomdxTreeList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (FDrag && button == mbLeft)
        FinishHeaderDrag(Point(x, y));
    // Ends the clearing deferred in RowsMouseDown: only the pressed node stays selected.
    if (button == mbLeft && FPendingClear) {
        TdxTreeListNode* keep = FPendingClear;
        FPendingClear = nullptr;
        BeginSelection();
        ClearSelection();
        keep->SetSelected(true);
        EndSelection();
    }
    TdxTreeListNode* pressed = FPressedNode;
    // Cleared for any button, so the next release starts fresh.
    FPressedNode = nullptr;
    if (button == mbLeft && pressed && FOptions.Contains(aoEditing) && !shift.Contains(ssShift) &&
        !shift.Contains(ssCtrl)) {
        const TdxHitInfo hit = GetHitInfo(Point(x, y));
        // The editor opens only on release over the same cell of the still-focused row. It then
        // also needs aoImmediateEditor, or a second click into the focused cell.
        const bool sameCell = hit.Node == pressed && hit.Kind == TdxHitTest::htCell &&
                              GetVisibleColumn(hit.Column) == FPressedColumn && pressed == FFocusedNode;
        if (sameCell && (FOptions.Contains(aoImmediateEditor) || FPressedOnFocusedCell))
            ShowEditor();
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomdxTreeList::DblClick() {
    if (FOptions.Contains(aoDblClkExpanding) && FFocusedNode && FFocusedNode->HasChildren()) {
        TPoint pos;
        os::GetCursorPos(&pos);
        // Toggles only if the pointer is still over the focused node.
        if (GetHitInfo(ScreenToClient(pos)).Node == FFocusedNode)
            FFocusedNode->SetExpanded(!FFocusedNode->FExpanded);
    }
    TCustomControl::DblClick();
}

// ---- Keyboard ---------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::SelectRange(TdxTreeListNode* from, TdxTreeListNode* to, bool keepOthers) {
    const int a = from->GetVisibleIndex();
    const int b = to->GetVisibleIndex();
    // Both ends need a visible row.
    if (a < 0 || b < 0)
        return;
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    BeginSelection();
    if (!keepOthers)
        for (TdxTreeListNode* node : std::vector<TdxTreeListNode*>(FSelection)) {
            const int row = node->GetVisibleIndex();
            if (row < low || row > high)
                node->SetSelected(false);
        }
    for (int row = low; row <= high; ++row)
        GetRow(row)->SetSelected(true);
    EndSelection();
}

void TCustomdxTreeList::MoveFocus(TdxTreeListNode* node, TShiftState shift) {
    if (!node)
        return;
    // With single selection, only the focus moves.
    if (!FOptions.Contains(aoMultiSelect)) {
        SetFocusedNode(node);
        return;
    }
    if (shift.Contains(ssShift)) {
        // Shift extends from the anchor, which starts at the focused node; with Ctrl too, the rest
        // of the selection stays.
        if (!FSelectionAnchor)
            FSelectionAnchor = FFocusedNode ? FFocusedNode : node;
        SelectRange(FSelectionAnchor, node, shift.Contains(ssCtrl));
    } else if (!shift.Contains(ssCtrl)) {
        BeginSelection();
        ClearSelection();
        node->SetSelected(true);
        EndSelection();
        FSelectionAnchor = node;
    }
    SetFocusedNode(node);
}

void TCustomdxTreeList::KeyDown(os::WORD& key, TShiftState shift) {
    // The base handler runs first and may consume the key by zeroing it.
    TCustomControl::KeyDown(key, shift);
    if (key != 0)
        ProcessGridKey(key, shift);
}

void TCustomdxTreeList::ProcessGridKey(os::WORD& key, TShiftState shift) {
    const int rows = GetRowCount();
    const int current = FFocusedNode ? FFocusedNode->GetVisibleIndex() : -1;
    const bool ctrl = shift.Contains(ssCtrl);
    const bool rowSelect = FOptions.Contains(aoRowSelect);
    // Targets are clamped into the rows: with 50 rows, row 45 and a page of 10, Page Down gives
    // 55, clamped to 49.
    auto moveTo = [&](int row) {
        ResetSearch();
        if (rows > 0)
            MoveFocus(GetRow(std::clamp(row, 0, rows - 1)), shift);
    };
    switch (key) {
    // With no focused row, Up and Page Down go to the first row, and so does Down, from -1 + 1.
    case os::VK_UP: moveTo(current < 0 ? 0 : current - 1); break;
    case os::VK_DOWN: moveTo(current + 1); break;
    case os::VK_PRIOR: moveTo(current - GetPageRowCount()); break;
    case os::VK_NEXT: moveTo(current < 0 ? 0 : current + GetPageRowCount()); break;
    case os::VK_HOME: moveTo(0); break;
    case os::VK_END: moveTo(rows - 1); break;
    case os::VK_ESCAPE:
        // Escape is consumed only when it clears a search.
        if (FSearchText.empty())
            return;
        ResetSearch();
        break;
    case os::VK_LEFT: {
        ResetSearch();
        const int column = GetFocusedColumn();
        // On the tree column or with row select, Left collapses an expanded node. Otherwise it
        // moves one column left. From the first column, or with row select, it goes to the parent.
        const bool treeKey = rowSelect || column <= 0;
        if (treeKey && FFocusedNode && FFocusedNode->HasChildren() && FFocusedNode->FExpanded)
            FFocusedNode->SetExpanded(false);
        else if (!rowSelect && column > 0)
            SetFocusedColumn(column - 1);
        else if (FFocusedNode && FFocusedNode->FParent)
            MoveFocus(FFocusedNode->FParent, shift);
        break;
    }
    case os::VK_RIGHT: {
        ResetSearch();
        const int column = GetFocusedColumn();
        const bool treeKey = rowSelect || column <= 0;
        // Right expands a collapsed node on the tree column or with row select; otherwise it moves
        // one column right, stopping at the last.
        if (treeKey && FFocusedNode && FFocusedNode->HasChildren() && !FFocusedNode->FExpanded)
            FFocusedNode->SetExpanded(true);
        else if (!rowSelect && column + 1 < GetVisibleColumnCount())
            SetFocusedColumn(column + 1);
        break;
    }
    case os::VK_ADD:
        if (FFocusedNode)
            FFocusedNode->SetExpanded(true);
        break;
    case os::VK_SUBTRACT:
        if (FFocusedNode)
            FFocusedNode->SetExpanded(false);
        break;
    case os::VK_MULTIPLY:
        if (FFocusedNode)
            FFocusedNode->Expand(true);
        break;
    case os::VK_SPACE:
        // Ctrl+Space toggles the focused node's selection and makes it the anchor.
        if (!ctrl || !FOptions.Contains(aoMultiSelect) || !FFocusedNode)
            return;
        FFocusedNode->SetSelected(!FFocusedNode->FSelected);
        FSelectionAnchor = FFocusedNode;
        break;
    case 'A':
        if (!ctrl || !FOptions.Contains(aoMultiSelect))
            return;
        SelectAll();
        break;
    case 'C':
    case os::VK_INSERT:
        // Copying needs aoAutoCopySelectedToClipboard; otherwise the key goes on.
        if (!ctrl || !FOptionsEx.Contains(aoAutoCopySelectedToClipboard))
            return;
        CopySelectedToClipboard();
        break;
    case os::VK_F2:
    case os::VK_RETURN:
        // The key goes on when no editor can open.
        if (!ShowEditor())
            return;
        break;
    case os::VK_TAB:
        if (!FOptions.Contains(aoTabThrough) || GetVisibleColumnCount() == 0)
            return;
        // Tab moves across cells without editing.
        MoveEditorColumn(!shift.Contains(ssShift), false);
        break;
    default:
        return;
    }
    // Only handled keys get here and are consumed.
    key = 0;
}

void TCustomdxTreeList::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Characters typed with Ctrl held belong to shortcuts, not to the search or an edit.
    if (key == 0 || GetEditing() || os::GetKeyState(os::VK_CONTROL) < 0)
        return;
    // With aoAutoSearch, printable characters and Backspace go to the search and never open an
    // editor.
    if (FOptionsEx.Contains(aoAutoSearch) && (key >= u' ' || key == u'\b')) {
        ProcessSearchKey(key);
        return;
    }
    if (key < u' ' || !FOptions.Contains(aoEditing) || !ShowEditor())
        return;
    // The character starts the edit: it replaces the selected text of the editor.
    const char16_t typed = key;
    key = 0;
    FEditor->Perform(os::WM_CHAR, typed, 0);
}

// ---- Automatic search ------------------------------------------------------------------------------------------------

void TCustomdxTreeList::ProcessSearchKey(char16_t& key) {
    const uint32_t now = os::GetTickCount();
    // Unsigned subtraction keeps the pause right when the tick count wraps.
    if (now - FLastSearchTime > kSearchPause)
        FSearchText.clear();
    FLastSearchTime = now;
    // Backspace shortens the text without searching again.
    if (key == u'\b') {
        if (!FSearchText.empty())
            FSearchText.pop_back();
        key = 0;
        return;
    }
    std::u16string text = FSearchText + key;
    // The text grows only while it still matches a row; otherwise the character is dropped and the
    // focus stays.
    if (SearchText(text, false))
        FSearchText = text;
    key = 0;
}

bool TCustomdxTreeList::SearchText(const std::u16string& text, bool fromNext) {
    const int rows = GetRowCount();
    if (rows == 0 || text.empty())
        return false;
    // Searches the focused column, else the first visible one.
    TdxTreeListColumn* column = FFocusedColumn ? FFocusedColumn : GetVisibleColumn(0);
    if (!column)
        return false;
    const std::string wanted = rtl::Utf16ToUtf8(text);
    // Starts at the focused row, or row 0 when there is none or it is hidden, and wraps: with 10
    // rows and a start of 8 it tries 8, 9, 0 and on up to 7.
    const int start = std::max(0, FFocusedNode ? FFocusedNode->GetVisibleIndex() : 0) + (fromNext ? 1 : 0);
    for (int n = 0; n < rows; ++n) {
        TdxTreeListNode* node = GetRow((start + n) % rows);
        if (rtl::StartsText(wanted, node->GetStrings(column->GetIndex()))) {
            // Whatever moving the focus does to the search text is undone.
            const std::u16string kept = FSearchText;
            MoveFocus(node, {});
            FSearchText = kept;
            return true;
        }
    }
    return false;
}

} // namespace grid
