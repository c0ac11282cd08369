// Objects dragged over the tree list: the rows scroll while the object is held near their top or
// bottom edge, and a collapsed node expands when the object rests on it, so that a drop can reach
// rows out of view and children of collapsed nodes.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "os/Painting.h"

namespace grid {

using namespace vcl;

void TCustomdxTreeList::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    if (state == TDragState::dsDragLeave) {
        StopDragTracking();
    } else {
        TrackDragScroll(Point(x, y));
        TrackDragExpand(Point(x, y));
    }
    TCustomControl::DragOver(source, x, y, state, accept);
}

void TCustomdxTreeList::TrackDragScroll(TPoint point) {
    int direction = 0;
    if (FOptionsEx.Contains(aoDragScroll)) {
        // The edge zones are a cell high; above the rows (on the headers) counts as the top zone.
        const TRect rows = GetRowsRect();
        const int zone = GetCellHeightInPixels();
        if (point.y < rows.top + zone && FTopRow > 0)
            direction = -1;
        else if (point.y >= rows.bottom - zone && FTopRow < MaxTopRow())
            direction = 1;
    }
    if (direction == FDragScrollDirection)
        return;
    FDragScrollDirection = direction;
    if (!HandleAllocated())
        return;
    if (direction == 0)
        os::KillTimer(GetWindowHandle(), kDragScrollTimer);
    else
        os::SetTimer(GetWindowHandle(), kDragScrollTimer, kDragScrollInterval, nullptr);
}

void TCustomdxTreeList::TrackDragExpand(TPoint point) {
    TdxTreeListNode* node = nullptr;
    if (FOptionsEx.Contains(aoDragExpand)) {
        const TdxHitInfo hit = GetHitInfo(point);
        if (hit.Node && hit.Node->HasChildren() && !hit.Node->FExpanded)
            node = hit.Node;
    }
    if (node == FDragExpandNode)
        return;
    // The delay starts again on every other node.
    FDragExpandNode = node;
    if (!HandleAllocated())
        return;
    if (node)
        os::SetTimer(GetWindowHandle(), kDragExpandTimer, kDragExpandDelay, nullptr);
    else
        os::KillTimer(GetWindowHandle(), kDragExpandTimer);
}

void TCustomdxTreeList::StopDragTracking() {
    FDragScrollDirection = 0;
    FDragExpandNode = nullptr;
    if (!HandleAllocated())
        return;
    os::KillTimer(GetWindowHandle(), kDragScrollTimer);
    os::KillTimer(GetWindowHandle(), kDragExpandTimer);
}

void TCustomdxTreeList::DragTimer(os::UINT_PTR id) {
    if (id == kDragExpandTimer) {
        os::KillTimer(GetWindowHandle(), kDragExpandTimer);
        TdxTreeListNode* node = FDragExpandNode;
        FDragExpandNode = nullptr;
        if (node)
            node->Expand(false);
        return;
    }
    if (FDragScrollDirection == 0) {
        os::KillTimer(GetWindowHandle(), kDragScrollTimer);
        return;
    }
    SetTopRow(FTopRow + FDragScrollDirection);
    // At the first or last row there is nothing more to scroll.
    if (FTopRow == 0 || FTopRow == MaxTopRow()) {
        FDragScrollDirection = 0;
        os::KillTimer(GetWindowHandle(), kDragScrollTimer);
    }
}

} // namespace grid
