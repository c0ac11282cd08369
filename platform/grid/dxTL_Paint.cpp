// Painting the tree list: band and column headers, the rows with their tree part (indent, lines,
// expand button, image) and cells (custom draw first, then the column's editor kind), grid lines,
// the focus frame, and the hook that runs once everything is painted.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "vcl/Themes.h"

#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace grid {

using namespace vcl;

namespace {

// A brush of one colour for the length of a scope.
class TSolidBrush {
public:
    // Creates the GDI brush on construction and deletes it on destruction. Copying is deleted, so
    // no two objects delete one handle.
    explicit TSolidBrush(TColor color) : FBrush(os::CreateSolidBrush(ColorToRGB(color))) {}
    ~TSolidBrush() { os::DeleteObject(FBrush); }
    TSolidBrush(const TSolidBrush&) = delete;
    TSolidBrush& operator=(const TSolidBrush&) = delete;
    os::HBRUSH Get() const { return FBrush; }

private:
    os::HBRUSH FBrush;
};

// An empty rectangle returns before any brush is made.
void Fill(os::HDC dc, const TRect& rect, TColor color) {
    if (RectIsEmpty(rect))
        return;
    TSolidBrush brush(color);
    os::FillRect(dc, &rect, brush.Get());
}

// One pixel thick, from left up to but not including right; VerticalLine is the same downward.
void HorizontalLine(os::HDC dc, int left, int right, int y, TColor color) { Fill(dc, Rect(left, y, right, y + 1), color); }

void VerticalLine(os::HDC dc, int x, int top, int bottom, TColor color) { Fill(dc, Rect(x, top, x + 1, bottom), color); }

// Every other pixel of a line, as tree lines are drawn.
void DottedLine(os::HDC dc, int x1, int y1, int x2, int y2, TColor color) {
    // Draws only horizontal (y1 == y2) or vertical lines from x1, with exclusive ends. A pixel is
    // set where x + y is even, so the dots of touching lines all fall on one checkerboard.
    const os::COLORREF rgb = ColorToRGB(color);
    if (y1 == y2) {
        for (int x = x1; x < x2; ++x)
            if (((x + y1) & 1) == 0)
                os::SetPixel(dc, x, y1, rgb);
        return;
    }
    for (int y = y1; y < y2; ++y)
        if (((x1 + y) & 1) == 0)
            os::SetPixel(dc, x1, y, rgb);
}

// Four rows 1, 3, 5 and 7 pixels wide, centred 8 pixels in from the right. Ascending puts the tip
// at cy-2 and widens down to cy+1; descending puts the tip at cy+1 and widens up. Example: cy 10
// ascending: y 8 has only cx, y 11 spans cx-3..cx+3.
void DrawSortMark(os::HDC dc, const TRect& rect, TdxSortOrder order) {
    const int cx = rect.right - 8;
    const int cy = rect.top + RectHeight(rect) / 2;
    const os::COLORREF color = ColorToRGB(clBtnShadow);
    // A small triangle: pointing up for ascending, down for descending.
    for (int i = 0; i < 4; ++i) {
        const int y = order == TdxSortOrder::soAscending ? cy - 2 + i : cy + 1 - i;
        for (int x = cx - i; x <= cx + i; ++x)
            os::SetPixel(dc, x, y, color);
    }
}

} // namespace

// The column at display position 0 carries the tree part.
bool TCustomdxTreeList::IsFirstColumn(int position) const { return position == 0; }

TFont* TCustomdxTreeList::ResetCellFont(TColor color) {
    // The cell's copy of the font is made anew only when a handler changed more than its colour,
    // so that painting a screen does not make a font per cell.
    const TFont* font = GetFont();
    TFont* cell = FCellFont.get();
    if (cell->GetName() != font->GetName() || cell->GetHeight() != font->GetHeight() ||
        cell->GetStyle() != font->GetStyle() || cell->GetCharset() != font->GetCharset() ||
        cell->GetPitch() != font->GetPitch())
        cell->Assign(const_cast<TFont*>(font));
    // The colour is set on every call, as selected and plain cells differ. The one font is reused
    // by the next cell, so a caller must not keep it past its cell.
    cell->SetColor(color);
    return cell;
}

int TCustomdxTreeList::NodeIndent(TdxTreeListNode* node) const {
    // Each level takes FIndent pixels, plus one more when FShowRoot gives roots their lines and
    // buttons. Example: level 2, FShowRoot, FIndent 19 gives 57.
    return (node->GetLevel() + (FShowRoot ? 1 : 0)) * FIndent;
}

// Adds an image slot of FImages width plus 2 when an image list is set and the state's image or
// the plain image is non-negative.
int TCustomdxTreeList::TreePartWidth(TdxTreeListNode* node) const {
    int width = NodeIndent(node);
    const int image = node->FSelected || node == FFocusedNode ? node->FSelectedIndex : node->FImageIndex;
    if (FImages && (image >= 0 || node->FImageIndex >= 0))
        width += FImages->GetWidth() + 2;
    return width;
}

// Leaves the area alone when ShowsParentThrough says the colour lets the parent show, so the
// background PaintTo drew stays.
void TCustomdxTreeList::FillBackground(os::HDC dc, const TRect& rect, TColor color) {
    if (!ShowsParentThrough(color))
        Fill(dc, rect, color);
}

// ---- The whole control ---------------------------------------------------------------------------------------------

void TCustomdxTreeList::Paint() {
    // Without aoUseBitmap it paints straight to the canvas. With it, it paints into a 32-bit
    // bitmap the size of the client area (at least 1x1) and copies only the clip rectangle across.
    TCanvas* canvas = GetCanvas();
    const TRect clip = canvas->GetClipRect();
    if (!FOptionsEx.Contains(aoUseBitmap)) {
        PaintTo(canvas, clip);
        return;
    }
    const TRect client = GetClientRect();
    TBitmap buffer;
    buffer.SetPixelFormat(TPixelFormat::pf32bit);
    buffer.SetSize(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
    PaintTo(buffer.GetCanvas(), clip);
    os::BitBlt(canvas->GetHandle(), clip.left, clip.top, RectWidth(clip), RectHeight(clip),
               buffer.GetCanvas()->GetHandle(), clip.left, clip.top, os::SRCCOPY);
}

// Indexes and column layout are made current first, as painting reads FRows and the column widths
// directly. Order: parent background when transparent, band headers, column headers, rows from
// FTopRow while they fit, the area below them, then AfterPaint. Rows outside the clip are skipped.
void TCustomdxTreeList::PaintTo(TCanvas* canvas, const TRect& clip) {
    EnsureIndexes();
    EnsureColumnLayout();
    if (FTransparent && HandleAllocated())
        ThemeServices().DrawParentBackground(GetWindowHandle(), canvas->GetHandle(), nullptr, false, &clip);
    if (BandHeight() > 0)
        PaintBands(canvas);
    if (HeaderHeight() > 0)
        PaintHeaders(canvas);
    const TRect rows = GetRowsRect();
    const int height = GetRowHeightInPixels();
    int top = rows.top;
    for (int row = FTopRow; row < static_cast<int>(FRows.size()) && top < rows.bottom; ++row, top += height) {
        const TRect rowRect = Rect(rows.left, top, rows.right, top + height);
        if (!RectIsEmpty(IntersectRects(rowRect, clip)))
            PaintRow(canvas, FRows[static_cast<size_t>(row)], rowRect);
    }
    // Fills from below the last row painted to the bottom of the rows area. When the rows fill it,
    // the rectangle is empty and nothing is drawn.
    FillBackground(canvas->GetHandle(), Rect(rows.left, std::max<int>(top, rows.top), rows.right, rows.bottom), GetColor());
    AfterPaint(canvas);
}

// ---- Headers ------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::PaintHeaderCell(TCanvas* canvas, const TRect& rect, const std::string& caption,
                                        TAlignment alignment, TdxSortOrder sorted, TFont* font) {
    // Paints the face, then the edge of FLookAndFeel: lfStandard a double raised edge, lfFlat a
    // single one, lfUltraFlat only shadow lines at the bottom and right. The text is inset 3
    // pixels at the sides and 1 at the top and bottom, and 12 more on the right for a sort mark.
    // The DC state is saved and restored around the font and colours.
    os::HDC dc = canvas->GetHandle();
    Fill(dc, rect, clBtnFace);
    os::RECT edge = rect;
    switch (FLookAndFeel) {
    case lfStandard:
        os::DrawEdge(dc, &edge, os::BDR_RAISEDINNER | os::BDR_RAISEDOUTER, os::BF_RECT);
        break;
    case lfFlat:
        os::DrawEdge(dc, &edge, os::BDR_RAISEDINNER, os::BF_RECT);
        break;
    case lfUltraFlat:
        HorizontalLine(dc, rect.left, rect.right, rect.bottom - 1, clBtnShadow);
        VerticalLine(dc, rect.right - 1, rect.top, rect.bottom, clBtnShadow);
        break;
    }
    os::RECT text = Rect(rect.left + 3, rect.top + 1, rect.right - 3, rect.bottom - 1);
    if (sorted != TdxSortOrder::soNone) {
        DrawSortMark(dc, rect, sorted);
        text.right -= 12;
    }
    const int saved = os::SaveDC(dc);
    os::SelectObject(dc, font->GetHandle());
    // A font left at the window text colour draws in the button text colour instead, to suit the
    // button face.
    os::SetTextColor(dc, ColorToRGB(font->GetColor() == clWindowText ? clBtnText : font->GetColor()));
    os::SetBkMode(dc, os::TRANSPARENT);
    os::UINT flags = os::DT_END_ELLIPSIS | os::DT_NOPREFIX;
    if (alignment == taRightJustify)
        flags |= os::DT_RIGHT;
    else if (alignment == taCenter)
        flags |= os::DT_CENTER;
    const std::u16string wide = rtl::Utf8ToUtf16(caption);
    const int lineHeight = FontHeight(font);
    // A header row is a line of text and its margins.
    const int rows = RectHeight(rect) / std::max(lineHeight + 6, 1);
    if (rows < 2) {
        os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, flags | os::DT_SINGLELINE | os::DT_VCENTER);
    } else {
        // A header of several rows wraps its caption at words onto them, the block centred.
        os::RECT measured = text;
        os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &measured, flags | os::DT_WORDBREAK | os::DT_CALCRECT);
        const int lines = std::min(rows, std::max(1, RectHeight(measured) / std::max(lineHeight, 1)));
        text.top += (RectHeight(text) - lines * lineHeight) / 2;
        text.bottom = text.top + lines * lineHeight;
        os::IntersectClipRect(dc, text.left, text.top, text.right, text.bottom);
        os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text, flags | os::DT_WORDBREAK);
    }
    os::RestoreDC(dc, saved);
}

// Each run of BandRuns is painted at its Left less the horizontal scroll; a run with Band -1 gets
// an empty header. The width right of the last run gets an empty header cell.
void TCustomdxTreeList::PaintBands(TCanvas* canvas) {
    const int height = BandHeight();
    const int width = GetClientWidth();
    int x = -FLeftCoord;
    for (const TBandRun& run : BandRuns()) {
        const TdxTreeListBand* band = run.Band >= 0 ? FBands->GetItem(run.Band) : nullptr;
        x = run.Left - FLeftCoord;
        PaintHeaderCell(canvas, Rect(x, 0, x + run.Width, height), band ? band->GetCaption() : std::string(),
                        band ? band->GetAlignment() : taCenter, TdxSortOrder::soNone, FBandFont.get());
        x += run.Width;
    }
    if (x < width)
        PaintHeaderCell(canvas, Rect(x, 0, width, height), {}, taLeftJustify, TdxSortOrder::soNone, FBandFont.get());
    // While a band header is dragged to another place, a bar marks where it would go.
    if (FDrag && FDrag->Kind == TDrag::EKind::BandMove && FDrag->DropX >= 0)
        Fill(canvas->GetHandle(), Rect(FDrag->DropX - 1, 0, FDrag->DropX + 1, height), clHighlight);
}

// Columns lie side by side from -FLeftCoord in FVisibleColumns order. Only cells that overlap the
// header are painted, but x always advances.
void TCustomdxTreeList::PaintHeaders(TCanvas* canvas) {
    const TRect header = GetHeaderRect();
    int x = -FLeftCoord;
    for (const TdxTreeListColumn* column : FVisibleColumns) {
        const TRect cell = Rect(x, header.top, x + column->FDisplayWidth, header.bottom);
        if (cell.right > 0 && cell.left < header.right)
            PaintHeaderCell(canvas, cell, column->FCaption, column->FHeaderAlignment, column->FSorted, FHeaderFont.get());
        x += column->FDisplayWidth;
    }
    if (x < header.right)
        PaintHeaderCell(canvas, Rect(x, header.top, header.right, header.bottom), {}, taLeftJustify,
                        TdxSortOrder::soNone, FHeaderFont.get());
    // While a header is dragged to another place, a bar marks where it would go.
    if (FDrag && FDrag->Kind == TDrag::EKind::Move && FDrag->DropX >= 0)
        Fill(canvas->GetHandle(), Rect(FDrag->DropX - 1, header.top, FDrag->DropX + 1, header.bottom), clHighlight);
}

// ---- Rows ------------------------------------------------------------------------------------------------------------

void TCustomdxTreeList::PaintRow(TCanvas* canvas, TdxTreeListNode* node, const TRect& rowRect) {
    // Cells take the top GetCellHeightInPixels of the row, and any height below goes to the
    // preview across the columns. The background is filled right of the last column. The focus
    // frame is drawn only when the control has the focus, the node is focused and no editor is
    // open. It goes round all cells with aoRowSelect or no focused column, else round the focused
    // cell, and is kept off the grid line.
    os::HDC dc = canvas->GetHandle();
    const int cellsBottom = rowRect.top + GetCellHeightInPixels();
    int x = -FLeftCoord;
    for (size_t i = 0; i < FVisibleColumns.size(); ++i) {
        const TRect cell = Rect(x, rowRect.top, x + FVisibleColumns[i]->FDisplayWidth, cellsBottom);
        x = cell.right;
        // x was advanced first, so skipping a cell off either side still leaves later cells in
        // place.
        if (cell.right <= 0 || cell.left >= rowRect.right)
            continue;
        PaintCell(canvas, node, static_cast<int>(i), cell);
    }
    if (cellsBottom < rowRect.bottom)
        PaintPreview(canvas, node, Rect(-FLeftCoord, cellsBottom, x, rowRect.bottom));
    if (x < rowRect.right)
        FillBackground(dc, Rect(std::max(x, 0), rowRect.top, rowRect.right, rowRect.bottom), GetColor());
    if (!Focused() || node != FFocusedNode || GetEditing())
        return;
    os::RECT frame;
    if (FOptions.Contains(aoRowSelect) || GetFocusedColumn() < 0)
        frame = Rect(-FLeftCoord, rowRect.top, std::min<int>(x, rowRect.right), cellsBottom);
    else
        frame = CellRect(node, GetFocusedColumn());
    if (FShowGrid) {
        frame.right -= 1;
        frame.bottom -= 1;
    }
    if (!RectIsEmpty(frame)) {
        // DrawFocusRect draws by XOR, and its look depends on the DC's text and background
        // colours, so both are set first.
        os::SetTextColor(dc, ColorToRGB(clBlack));
        os::SetBkColor(dc, ColorToRGB(clWhite));
        os::DrawFocusRect(dc, &frame);
    }
}

// The preview spans the columns under the cells, in the grey of secondary text, its words wrapped.
void TCustomdxTreeList::PaintPreview(TCanvas* canvas, TdxTreeListNode* node, const TRect& rect) {
    // With grid lines the bottom line is drawn and kept out of the text. The text starts
    // PreviewTextLeft pixels in, stops 4 short of the right, and is clipped to the content, so
    // wrapped lines past the bottom are cut.
    if (RectIsEmpty(rect))
        return;
    os::HDC dc = canvas->GetHandle();
    const TColor background = node->FSelected ? clHighlight : GetColor();
    FillBackground(dc, rect, background);
    TRect content = rect;
    if (FShowGrid) {
        content.bottom -= 1;
        HorizontalLine(dc, rect.left, rect.right, rect.bottom - 1, FGridLineColor);
    }
    const std::u16string text = PreviewText(node);
    if (text.empty())
        return;
    os::RECT textRect = Rect(rect.left + PreviewTextLeft(node), content.top + 1, rect.right - 4, content.bottom);
    const int saved = os::SaveDC(dc);
    os::IntersectClipRect(dc, content.left, content.top, content.right, content.bottom);
    os::SelectObject(dc, GetFont()->GetHandle());
    os::SetTextColor(dc, ColorToRGB(node->FSelected ? clHighlightText : clGrayText));
    os::SetBkMode(dc, os::TRANSPARENT);
    os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                  os::DT_WORDBREAK | os::DT_NOPREFIX | os::DT_END_ELLIPSIS);
    os::RestoreDC(dc, saved);
}

// Paints the indent, tree lines, expand button and image at the cell's left and returns the x
// where the text starts, clamped to the cell. Each level takes FIndent pixels, and the node's own
// branch sits in slot levels-1.
int TCustomdxTreeList::PaintTreePart(TCanvas* canvas, TdxTreeListNode* node, const TRect& cell, TColor background) {
    os::HDC dc = canvas->GetHandle();
    const int levels = node->GetLevel() + (FShowRoot ? 1 : 0);
    const int indentEnd = cell.left + levels * FIndent;
    FillBackground(dc, Rect(cell.left, cell.top, std::min<int>(indentEnd, cell.right), cell.bottom), background);
    const int midY = cell.top + RectHeight(cell) / 2;
    if (FShowLines && levels > 0) {
        // Lines of the parents that have siblings below, then the node's own branch.
        int slot = levels - 2;
        for (const TdxTreeListNode* p = node->FParent; p && slot >= 0; p = p->FParent, --slot)
            if (p->GetNextSibling()) {
                const int lineX = cell.left + slot * FIndent + FIndent / 2;
                DottedLine(dc, lineX, cell.top, lineX, cell.bottom, FTreeLineColor);
            }
        // The branch starts at the top when a line comes from above (a parent or an earlier
        // sibling), else at the middle. It runs to the bottom only when a later sibling follows. A
        // stub then goes right toward the text; midY + 1 keeps the pixel at midY, as ends are
        // exclusive.
        const int lineX = cell.left + (levels - 1) * FIndent + FIndent / 2;
        const bool hasAbove = node->FParent || node->FIndex > 0;
        DottedLine(dc, lineX, hasAbove ? cell.top : midY, lineX, node->GetNextSibling() ? cell.bottom : midY + 1,
                   FTreeLineColor);
        DottedLine(dc, lineX, midY, lineX + FIndent / 2 + 1, midY, FTreeLineColor);
    }
    // A kButtonSize square centred on the branch line, with a minus always and the vertical bar of
    // a plus while collapsed.
    if (FShowButtons && levels > 0 && node->HasChildren()) {
        const int cx = cell.left + (levels - 1) * FIndent + FIndent / 2;
        const TRect box = Rect(cx - kButtonSize / 2, midY - kButtonSize / 2, cx - kButtonSize / 2 + kButtonSize,
                               midY - kButtonSize / 2 + kButtonSize);
        Fill(dc, box, clWindow);
        TSolidBrush frame(clBtnShadow);
        os::FrameRect(dc, &box, frame.Get());
        HorizontalLine(dc, box.left + 2, box.right - 2, midY, clWindowText);
        if (!node->FExpanded)
            VerticalLine(dc, cx, box.top + 2, box.bottom - 2, clWindowText);
    }
    int textLeft = indentEnd;
    const bool selectedLook = node->FSelected || node == FFocusedNode;
    // A selected or focused node shows FSelectedIndex when set, otherwise FImageIndex. The slot is
    // FImages width plus 2, and the image is drawn 1 pixel in and centred vertically.
    const int image = selectedLook && node->FSelectedIndex >= 0 ? node->FSelectedIndex : node->FImageIndex;
    if (FImages && (image >= 0 || node->FImageIndex >= 0)) {
        const int width = FImages->GetWidth() + 2;
        FillBackground(dc, Rect(textLeft, cell.top, std::min<int>(textLeft + width, cell.right), cell.bottom), background);
        if (image >= 0)
            FImages->Draw(canvas, textLeft + 1, cell.top + (RectHeight(cell) - FImages->GetHeight()) / 2, image,
                          GetEnabled());
        textLeft += width;
    }
    return std::min<int>(textLeft, cell.right);
}

// Grid lines take the cell's right and bottom pixel. DoCustomDrawCell may change the params or set
// Done to draw the cell itself. Otherwise they fill a draw record the column can adjust, and the
// column draws it. When DrawCell reports nothing drawn, the background is filled.
void TCustomdxTreeList::PaintCell(TCanvas* canvas, TdxTreeListNode* node, int position, const TRect& cell) {
    os::HDC dc = canvas->GetHandle();
    TdxTreeListColumn* column = FVisibleColumns[static_cast<size_t>(position)];
    TRect content = cell;
    if (FShowGrid) {
        content.right -= 1;
        content.bottom -= 1;
        HorizontalLine(dc, cell.left, cell.right, cell.bottom - 1, FGridLineColor);
        VerticalLine(dc, cell.right - 1, cell.top, cell.bottom, FGridLineColor);
    }
    const TColor plain = column->FColor != clNone ? column->FColor : GetColor();
    TdxCellDrawParams params;
    params.Canvas = canvas;
    params.Node = node;
    params.Column = column;
    params.Selected = node->FSelected;
    // A cell of the focused node counts as focused in every column with aoRowSelect, otherwise
    // only in the focused column.
    params.Focused = node == FFocusedNode && (FOptions.Contains(aoRowSelect) || position == GetFocusedColumn());
    params.Text = node->GetStrings(column->GetIndex());
    params.Color = params.Selected ? clHighlight : plain;
    params.Alignment = column->FAlignment;
    params.Font = ResetCellFont(params.Selected ? clHighlightText : GetFont()->GetColor());
    params.Rect = content;
    if (IsFirstColumn(position))
        params.Rect.left = PaintTreePart(canvas, node, content, GetColor());
    if (RectIsEmpty(params.Rect))
        return;
    DoCustomDrawCell(params);
    if (params.Done)
        return;
    TdxEditDrawRecord record;
    record.Value = params.Text;
    record.Font = params.Font;
    record.TextColor = params.Font->GetColor();
    record.BackColor = params.Color;
    record.Alignment = params.Alignment;
    record.Layout = tlCenter;
    record.LeftOffset = 1;
    // NoFill tells the column to leave the background when the colour lets the parent show
    // through.
    record.NoFill = ShowsParentThrough(params.Color);
    column->PrepareDrawRecord(node, record);
    const bool editing = GetEditing() && node == FEditingNode && column == FEditingColumn;
    if (!column->DrawCell(dc, params.Rect, node, editing, record))
        FillBackground(dc, params.Rect, params.Color);
}

} // namespace grid
