// Where the tree list's parts lie, scrolling by rows, columns and pages, and the border and
// scroll bars it draws in its frame.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// ---- Measures -----------------------------------------------------------------------------------------------------

int TCustomdxTreeList::FontHeight(TFont* font) {
    // Heights are cached per font pointer, so each font object is measured once; the search is
    // linear over the fonts seen so far.
    for (const auto& [known, height] : FFontHeights)
        if (known == font)
            return height;
    // A memory DC compatible with the screen measures the font without touching any window, and is
    // deleted before the height is cached.
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    os::SelectObject(dc, font->GetHandle());
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    os::DeleteDC(dc);
    FFontHeights.emplace_back(font, metrics.tmHeight);
    return metrics.tmHeight;
}

int TCustomdxTreeList::BandHeight() {
    // The band strip takes no space when bands are hidden or when there are none.
    if (!FShowBands || FBands->GetCount() == 0)
        return 0;
    // One band row is the font height plus 6 pixels, e.g. a 13-pixel font gives 19.
    return FontHeight(FBandFont.get()) + 6;
}

int TCustomdxTreeList::HeaderHeight() {
    if (!FShowHeader)
        return 0;
    // Each header panel row is the header font height plus 6, e.g. 2 rows of a 13-pixel font give
    // 38.
    return FHeaderPanelRowCount * (FontHeight(FHeaderFont.get()) + 6);
}

int TCustomdxTreeList::GetRowHeightInPixels() { return GetCellHeightInPixels() + PreviewHeight(); }

int TCustomdxTreeList::PreviewHeight() {
    const int lines = GetPreviewLineCount();
    // Preview lines in the control font plus 2 pixels, e.g. 3 lines of 13 pixels give 41; no lines
    // means no preview strip at all.
    return lines > 0 ? lines * FontHeight(GetFont()) + 2 : 0;
}

std::u16string TCustomdxTreeList::PreviewText(TdxTreeListNode* node) const {
    return rtl::Utf8ToUtf16(node->GetStrings(FPreviewColumn));
}

// From the columns' left edge: the node's tree indent and a margin.
int TCustomdxTreeList::PreviewTextLeft(TdxTreeListNode* node) const { return NodeIndent(node) + 4; }

// No preview column means no preview; without the auto option the fixed count is used; an auto
// count is reused until FPreviewLinesStale is set again.
int TCustomdxTreeList::GetPreviewLineCount() {
    if (FPreviewColumn < 0)
        return 0;
    if (!FOptionsEx.Contains(aoAutoCalcPreviewLines))
        return FPreviewLines;
    if (!FPreviewLinesStale)
        return FAutoPreviewLines;
    // FRows and the column widths are read below, so the indexes and the layout must be current
    // first.
    EnsureIndexes();
    EnsureColumnLayout();
    // At least 1, so the division below never divides by zero.
    const int lineHeight = std::max(1, FontHeight(GetFont()));
    const int columnsWidth = TotalColumnsWidth();
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    os::SelectObject(dc, GetFont()->GetHandle());
    // Starts at 1, so the preview keeps one line even when every text is empty.
    int lines = 1;
    for (TdxTreeListNode* node : FRows) {
        const std::u16string text = PreviewText(node);
        if (text.empty())
            continue;
        // Wrap width is the columns' width less the node's indent and margin and a 4-pixel right
        // margin, kept at least 1; DT_CALCRECT only measures, setting the rectangle's bottom.
        os::RECT r = Rect(0, 0, std::max(1, columnsWidth - PreviewTextLeft(node) - 4), 0);
        os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
                      os::DT_CALCRECT | os::DT_WORDBREAK | os::DT_NOPREFIX);
        // Rounds the text height up to whole lines, e.g. 40 pixels with 13-pixel lines gives (40 +
        // 12) / 13 = 4.
        lines = std::max(lines, (RectHeight(r) + lineHeight - 1) / lineHeight);
    }
    os::DeleteDC(dc);
    FAutoPreviewLines = lines;
    FPreviewLinesStale = false;
    return lines;
}

// An explicit row height wins; otherwise the font height plus 4, raised to fit an image plus 2,
// e.g. font 13 and images 16 give max(17, 18) = 18.
int TCustomdxTreeList::GetCellHeightInPixels() {
    if (FRowHeight > 0)
        return FRowHeight;
    int height = FontHeight(GetFont()) + 4;
    if (FImages)
        height = std::max(height, FImages->GetHeight() + 2);
    return height;
}

TRect TCustomdxTreeList::GetHeaderRect() {
    const int top = BandHeight();
    return Rect(0, top, GetClientWidth(), top + HeaderHeight());
}

TRect TCustomdxTreeList::GetRowsRect() {
    const TRect client = GetClientRect();
    // Rows start under bands and header; the top is clamped to the client bottom so the rectangle
    // is never inverted in a short control.
    return Rect(0, std::min<int>(client.bottom, BandHeight() + HeaderHeight()), client.right, client.bottom);
}

int TCustomdxTreeList::GetPageRowCount() {
    // Only whole rows count, at least 1 so a page step always moves, e.g. 100 pixels of 18-pixel
    // rows give 5.
    return std::max(1, RectHeight(GetRowsRect()) / GetRowHeightInPixels());
}

// ---- Scrolling ----------------------------------------------------------------------------------------------------

int TCustomdxTreeList::MaxTopRow() { return std::max(0, GetRowCount() - GetPageRowCount()); }

int TCustomdxTreeList::MaxLeftCoord() {
    // With auto width the columns are fitted to the client, so there is nothing to scroll
    // horizontally.
    if (FOptions.Contains(aoAutoWidth))
        return 0;
    return std::max(0, TotalColumnsWidth() - GetClientWidth());
}

int TCustomdxTreeList::GetTopIndex() const {
    const TdxTreeListNode* top = GetTopNode();
    // -1 when there is no row at the top.
    return top ? top->GetAbsoluteIndex() : -1;
}

TdxTreeListNode* TCustomdxTreeList::GetTopNode() const { return GetRow(FTopRow); }

void TCustomdxTreeList::SetTopIndex(int absoluteIndex) {
    // The index counts all nodes, shown or not; an index with no node is ignored.
    TdxTreeListNode* node = GetAbsoluteItem(absoluteIndex);
    if (!node)
        return;
    // A hidden node puts its nearest shown parent at the top.
    while (node && node->GetVisibleIndex() < 0)
        node = node->GetParent();
    if (node)
        SetTopRow(node->GetVisibleIndex());
}

void TCustomdxTreeList::SetTopRow(int row) {
    // The row is clamped, so callers may overshoot either end.
    row = std::clamp(row, 0, MaxTopRow());
    if (row == FTopRow)
        return;
    // An open editor must close first; if it refuses, the list does not scroll.
    if (GetEditing() && !HideEditor())
        return;
    FTopRow = row;
    // Without a window the new row is only stored.
    if (!HandleAllocated())
        return;
    // RDW_FRAME repaints the non-client area too, so the scroll bars drawn in the frame follow the
    // new position.
    os::RedrawWindow(GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

void TCustomdxTreeList::SetLeftCoord(int x) {
    // Horizontal position is in pixels and, like the top row, clamped, kept when the editor
    // refuses to close, and repainted with the frame.
    x = std::clamp(x, 0, MaxLeftCoord());
    if (x == FLeftCoord)
        return;
    if (GetEditing() && !HideEditor())
        return;
    FLeftCoord = x;
    if (!HandleAllocated())
        return;
    os::RedrawWindow(GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

void TCustomdxTreeList::MakeNodeVisible(TdxTreeListNode* node) {
    // Nodes of another list and nodes without a shown row are ignored.
    if (!node || node->FOwner != this)
        return;
    const int row = node->GetVisibleIndex();
    if (row < 0)
        return;
    // Scrolls the least needed: a row above the page becomes the top, one below becomes the last,
    // e.g. top 10, page 5, row 17 gives top 13.
    if (row < FTopRow)
        SetTopRow(row);
    else if (row >= FTopRow + GetPageRowCount())
        SetTopRow(row - GetPageRowCount() + 1);
}

void TCustomdxTreeList::MakeColumnVisible(int position) {
    const TdxTreeListColumn* column = GetVisibleColumn(position);
    if (!column)
        return;
    const int left = column->FDisplayLeft;
    const int right = left + column->FDisplayWidth;
    const int width = GetClientWidth();
    // If the column is wider than the client its left edge wins, e.g. left 300, right 450, width
    // 200, from 0 gives min(300, 250) = 250.
    if (left < FLeftCoord)
        SetLeftCoord(left);
    else if (right > FLeftCoord + width)
        SetLeftCoord(std::min(left, right - width));
}

void TCustomdxTreeList::ScrollColumns(int delta) {
    EnsureColumnLayout();
    // Only the sign of delta counts: forward goes to the first column starting right of the
    // current position, or to the end if none does.
    if (delta > 0) {
        for (const TdxTreeListColumn* column : FVisibleColumns)
            if (column->FDisplayLeft > FLeftCoord) {
                SetLeftCoord(column->FDisplayLeft);
                return;
            }
        SetLeftCoord(MaxLeftCoord());
        return;
    }
    // Backward goes to the last column starting left of the current position, or to 0.
    int target = 0;
    for (const TdxTreeListColumn* column : FVisibleColumns)
        if (column->FDisplayLeft < FLeftCoord)
            target = column->FDisplayLeft;
    SetLeftCoord(target);
}

// Vertically a line is one row and a page is one page of rows; horizontally a line is one column
// step and a page is the client width in pixels. Unknown codes are ignored.
void TCustomdxTreeList::ScrollCommand(bool vertical, int code, int thumb) {
    if (vertical) {
        const int page = GetPageRowCount();
        switch (code) {
        case SB_LINEUP: SetTopRow(FTopRow - 1); break;
        case SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
        case SB_PAGEUP: SetTopRow(FTopRow - page); break;
        case SB_PAGEDOWN: SetTopRow(FTopRow + page); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetTopRow(thumb); break;
        case SB_TOP: SetTopRow(0); break;
        case SB_BOTTOM: SetTopRow(MaxTopRow()); break;
        default: break;
        }
        return;
    }
    switch (code) {
    case SB_LINELEFT: ScrollColumns(-1); break;
    case SB_LINERIGHT: ScrollColumns(1); break;
    case SB_PAGEUP: SetLeftCoord(FLeftCoord - GetClientWidth()); break;
    case SB_PAGEDOWN: SetLeftCoord(FLeftCoord + GetClientWidth()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetLeftCoord(thumb); break;
    case SB_TOP: SetLeftCoord(0); break;
    case SB_BOTTOM: SetLeftCoord(MaxLeftCoord()); break;
    default: break;
    }
}

void TCustomdxTreeList::WMHScroll(TMessage& message) {
    // The low word of WParam is the scroll code and the high word the thumb position.
    ScrollCommand(false, os::LOWORD(message.WParam), os::HIWORD(message.WParam));
}

void TCustomdxTreeList::WMVScroll(TMessage& message) {
    ScrollCommand(true, os::LOWORD(message.WParam), os::HIWORD(message.WParam));
}

bool TCustomdxTreeList::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    // Used only when the base handler declines; one WHEEL_DELTA notch moves the wheel-lines
    // setting in rows, e.g. +120 with 3 lines moves 3 rows up. The wheel is always reported
    // handled.
    SetTopRow(FTopRow - wheelDelta * Mouse().GetWheelScrollLines() / os::WHEEL_DELTA);
    return true;
}

// ---- Border --------------------------------------------------------------------------------------------------------

int TCustomdxTreeList::GetBorderWidth() const {
    if (FBorderStyle == TBorderStyle::bsNone)
        return 0;
    // Standard look uses a two-pixel sunken edge; flat and ultra flat use one pixel.
    return FLookAndFeel == lfStandard ? 2 : 1;
}

void TCustomdxTreeList::DrawBorder(os::HDC dc, const TRect& rect) {
    if (FBorderStyle == TBorderStyle::bsNone)
        return;
    os::RECT r = rect;
    // Standard draws the full sunken edge, flat only its outer half, ultra flat a single line in
    // the button shadow colour.
    switch (FLookAndFeel) {
    case lfStandard:
        os::DrawEdge(dc, &r, os::EDGE_SUNKEN, os::BF_RECT);
        break;
    case lfFlat:
        os::DrawEdge(dc, &r, os::BDR_SUNKENOUTER, os::BF_RECT);
        break;
    case lfUltraFlat:
        os::FrameRect(dc, &r, os::GetSysColorBrush(os::COLOR_BTNSHADOW));
        break;
    }
}

// ---- Scroll bars -------------------------------------------------------------------------------------------------------

namespace {

// Vertical bars use the system's width, horizontal bars its height.
int BarThickness(bool vertical) { return os::GetSystemMetrics(vertical ? os::SM_CXVSCROLL : os::SM_CYHSCROLL); }

} // namespace

void TCustomdxTreeList::UpdateScrollBars() {
    // The flag stops nested updates while this one runs; TTemporaryChange restores it on every
    // exit.
    if (FUpdatingBars || !HandleAllocated())
        return;
    const rtl::TTemporaryChange updating(FUpdatingBars, true);
    EnsureColumnLayout();
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    // Space is measured from the window rectangle less the border on both sides, because the bars
    // themselves take space from the client area.
    const int border = GetBorderWidth();
    const int width = RectWidth(window) - 2 * border;
    const int height = RectHeight(window) - 2 * border;
    const int rowsTop = BandHeight() + HeaderHeight();
    const int rowHeight = GetRowHeightInPixels();
    const int rows = GetRowCount();
    const bool allowV = FScrollBars == TdxScrollBars::ssVertical || FScrollBars == TdxScrollBars::ssBoth;
    const bool allowH = (FScrollBars == TdxScrollBars::ssHorizontal || FScrollBars == TdxScrollBars::ssBoth) &&
                        !FOptions.Contains(aoAutoWidth);
    const int thicknessV = BarThickness(true);
    const int thicknessH = BarThickness(false);
    // Columns as wide as they are asked for when the bar is not shown: the content's width.
    int columnsWidth = 0;
    // Requested widths, not display widths, so columns narrowed to fit still count as the
    // content's full width.
    for (const TdxTreeListColumn* column : FVisibleColumns)
        columnsWidth += std::max(column->FWidth, column->FMinWidth);
    bool showV = false;
    bool showH = false;
    // Each bar takes space from the other: a vertical bar may narrow the rows enough to need a
    // horizontal one, which shortens the rows, so the second pass settles the vertical bar with
    // the horizontal known.
    for (int pass = 0; pass < 2; ++pass) {
        const int rowsHeight = height - rowsTop - (showH ? thicknessH : 0);
        showV = allowV && rows * rowHeight > rowsHeight;
        showH = allowH && columnsWidth > width - (showV ? thicknessV : 0);
    }
    // Only a change asks the system to recompute the frame, and the client width then changes, so
    // the column layout is marked stale.
    if (showV != FVertBarShown || showH != FHorzBarShown) {
        FVertBarShown = showV;
        FHorzBarShown = showH;
        os::SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOZORDER | os::SWP_NOACTIVATE | os::SWP_FRAMECHANGED);
        FColumnLayoutStale = true;
    }
    // Repainted every time so thumbs reflect the current range and position.
    os::RedrawWindow(GetWindowHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
}

TRect TCustomdxTreeList::ScrollBarRect(bool vertical) {
    // Empty when that bar is hidden; coordinates are window-relative.
    if (vertical ? !FVertBarShown : !FHorzBarShown)
        return TRect{};
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    const int border = GetBorderWidth();
    const int right = RectWidth(window) - border;
    const int bottom = RectHeight(window) - border;
    const int thicknessV = FVertBarShown ? BarThickness(true) : 0;
    const int thicknessH = FHorzBarShown ? BarThickness(false) : 0;
    // Each bar stops short of the other, leaving the corner square free when both show.
    if (vertical)
        return Rect(right - thicknessV, border, right, bottom - thicknessH);
    return Rect(border, bottom - thicknessH, right - thicknessV, bottom);
}

void TCustomdxTreeList::PaintNonClient() {
    // Through the toolkit's entry: while a control library prints, that is its print context.
    os::HDC dc = ToolkitWindowDC()(GetWindowHandle());
    if (!dc)
        return;
    PaintNonClientTo(dc);
    os::ReleaseDC(GetWindowHandle(), dc);
}

void TCustomdxTreeList::PaintNonClientTo(os::HDC dc) {
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    // The border covers the whole window from its own origin.
    DrawBorder(dc, Rect(0, 0, RectWidth(window), RectHeight(window)));
    for (const bool vertical : {true, false}) {
        const TRect bar = ScrollBarRect(vertical);
        if (RectIsEmpty(bar))
            continue;
        // Vertical bars count rows, with a page of rows at the top row; horizontal bars count
        // pixels, with the client width at the left coordinate.
        DrawFrameScrollBar(dc,
                           vertical ? FrameScrollBarParts(bar, true, GetRowCount(), GetPageRowCount(), FTopRow)
                                    : FrameScrollBarParts(bar, false, TotalColumnsWidth(), GetClientWidth(), FLeftCoord),
                           vertical);
    }
    // With both bars the square between them is filled separately.
    if (FVertBarShown && FHorzBarShown)
        DrawFrameScrollBarCorner(dc, ScrollBarRect(true), ScrollBarRect(false));
}

void TCustomdxTreeList::TrackScrollBar(bool vertical, TPoint screen) {
    os::RECT window;
    os::GetWindowRect(GetWindowHandle(), &window);
    // Screen point made window-relative to match ScrollBarRect.
    const TPoint p = Point(screen.x - window.left, screen.y - window.top);
    // Range and page use the same units as painting, so the hit test sees the parts as drawn.
    const int range = vertical ? GetRowCount() : TotalColumnsWidth();
    const int page = vertical ? GetPageRowCount() : GetClientWidth();
    const TFrameScrollBarParts parts =
        FrameScrollBarParts(ScrollBarRect(vertical), vertical, range, page, vertical ? FTopRow : FLeftCoord);
    switch (HitFrameScrollBar(parts, vertical, p)) {
    // Line and page hits become scroll commands; SB_LINEUP and SB_PAGEUP share values with their
    // left-hand counterparts in Win32, so the same codes serve horizontal bars.
    case TFrameScrollBarHit::LineUp: ScrollCommand(vertical, SB_LINEUP, 0); break;
    case TFrameScrollBarHit::LineDown: ScrollCommand(vertical, SB_LINEDOWN, 0); break;
    case TFrameScrollBarHit::PageUp: ScrollCommand(vertical, SB_PAGEUP, 0); break;
    case TFrameScrollBarHit::PageDown: ScrollCommand(vertical, SB_PAGEDOWN, 0); break;
    case TFrameScrollBarHit::Thumb:
        // The rows and columns follow the thumb until the button is released.
        TrackFrameScrollThumb(GetWindowHandle(), parts, vertical, screen, vertical ? FTopRow : FLeftCoord,
                              vertical ? MaxTopRow() : MaxLeftCoord(), [&](int position, bool) {
                                  if (vertical)
                                      SetTopRow(position);
                                  else
                                      SetLeftCoord(position);
                              });
        break;
    }
}

} // namespace grid
