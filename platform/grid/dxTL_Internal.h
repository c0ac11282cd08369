// What the tree list's units share: scope guards, the private messages the tree list posts to
// itself, and the measures of its parts.
#pragma once

#include "grid/dxTL.h"

#include "rtl/Scope.h"
#include "vcl/Forms.h"

namespace grid {

// The tree list works out its layout and scroll bars once the current message is handled.
constexpr os::UINT WM_DXLAYOUT = os::WM_USER + 0x5A0;
// An editor lost the focus: the edit ends unless the focus stayed with the tree list.
constexpr os::UINT WM_DXEDITOREXIT = os::WM_USER + 0x5A1;

// Timers of an object dragged over the rows: scrolling by a line each tick near an edge, and
// expanding the collapsed node it has rested on for the delay.
constexpr os::UINT_PTR kDragScrollTimer = 0x5A2;
constexpr os::UINT_PTR kDragExpandTimer = 0x5A3;
constexpr os::UINT kDragScrollInterval = 100;
constexpr os::UINT kDragExpandDelay = 800;

// Scroll requests (the low word of WM_HSCROLL and WM_VSCROLL).
constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
              SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr int SB_LINELEFT = SB_LINEUP, SB_LINERIGHT = SB_LINEDOWN;

// Width of the expand button's box and the distance a header edge takes the mouse from.
constexpr int kButtonSize = 9;
constexpr int kEdgeGrip = 3;
// The automatic search forgets what was typed after this pause.
constexpr uint32_t kSearchPause = 1500;

// A press on a header and what it becomes: a click, the sizing of a column or its move.
struct TCustomdxTreeList::TDrag {
    enum class EKind : uint8_t { Press, Size, Move, BandPress, BandSize, BandMove };
    EKind Kind = EKind::Press;
    TdxTreeListColumn* Column = nullptr;
    vcl::TPoint Start;
    vcl::TShiftState Shift;
    int StartWidth = 0;
    // With aoAutoWidth the next column gives or takes what the sized one takes or gives.
    TdxTreeListColumn* Next = nullptr;
    int NextStartWidth = 0;
    // Where a moved header would go: the x of the marker and the display position.
    int DropX = -1;
    int DropPosition = -1;
    int DropBand = -1;
    // A band's header: the band pressed, and with aoAutoWidth the next band, which gives or takes
    // what the sized one takes or gives.
    int Band = -1;
    int NextBand = -1;
};

// An update of a tree list for the length of a scope. The end of the update lays the list out and
// sorts it, which may raise: it ends by the scope rule (the first error wins).
class TUpdateGuard {
public:
    explicit TUpdateGuard(TCustomdxTreeList* treeList) : FEnd(Begin(treeList)) {}

private:
    struct TEndUpdate {
        TCustomdxTreeList* TreeList;
        void operator()() const { TreeList->EndUpdate(); }
    };
    // Begins the update before the guard is armed: an update that did not begin does not end.
    static TEndUpdate Begin(TCustomdxTreeList* treeList) {
        treeList->BeginUpdate();
        return {treeList};
    }

    rtl::TScopeExit<TEndUpdate> FEnd;
};

// The application's cursor for the length of a scope.
class TCursorScope {
public:
    explicit TCursorScope(vcl::TCursor cursor) : FSaved(vcl::Screen().GetCursor()) { vcl::Screen().SetCursor(cursor); }
    ~TCursorScope() { vcl::Screen().SetCursor(FSaved); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;

private:
    vcl::TCursor FSaved;
};

} // namespace grid
