// Copying from the tree list: the selected rows as tab-separated text with a picture of them, and
// every node with the column captions as a first line.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include "vcl/Clipbrd.h"

#include <algorithm>

namespace grid {

using namespace vcl;

namespace {

// The picture of a copied selection stops at this height, so that a copy of thousands of rows
// does not ask for a picture of hundreds of megabytes; the text holds every row.
constexpr int kMaxPictureHeight = 4096;

// The clipboard opened for the length of a scope.
class TClipboardScope {
public:
    TClipboardScope() { Clipboard().Open(); }
    ~TClipboardScope() { Clipboard().Close(); }
    TClipboardScope(const TClipboardScope&) = delete;
    TClipboardScope& operator=(const TClipboardScope&) = delete;
};

// Joins the cells of one node with tabs and ends the line with CR LF, so two columns holding "a"
// and "b" give "a\tb\r\n" and no columns gives "\r\n". Each cell is read by the column's GetIndex,
// its place among all columns, not by its visible position.
std::string RowText(TdxTreeListNode* node, const std::vector<TdxTreeListColumn*>& columns) {
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += node->GetStrings(columns[i]->GetIndex());
    }
    return line + "\r\n";
}

} // namespace

// The visible columns in display order, after the layout has been brought up to date, so hidden
// columns and columns of hidden bands are left out of every copy.
std::vector<TdxTreeListColumn*> TCustomdxTreeList::GetCopyColumns() {
    EnsureColumnLayout();
    return FVisibleColumns;
}

// The selected nodes in tree order.
static std::vector<TdxTreeListNode*> SelectedInTreeOrder(const TCustomdxTreeList* treeList) {
    // Sorting by absolute index puts the rows in the order they have in the tree, whatever order
    // GetSelectedItem returns them in.
    std::vector<TdxTreeListNode*> nodes;
    for (int i = 0; i < treeList->GetSelectedCount(); ++i)
        nodes.push_back(treeList->GetSelectedItem(i));
    std::sort(nodes.begin(), nodes.end(), [](const TdxTreeListNode* a, const TdxTreeListNode* b) {
        return a->GetAbsoluteIndex() < b->GetAbsoluteIndex();
    });
    return nodes;
}

// With nothing selected this gives an empty string.
std::string TCustomdxTreeList::GetSelectionText() {
    const std::vector<TdxTreeListColumn*> columns = GetCopyColumns();
    std::string text;
    for (TdxTreeListNode* node : SelectedInTreeOrder(this))
        text += RowText(node, columns);
    return text;
}

std::string TCustomdxTreeList::GetAllText(bool withHeader) {
    const std::vector<TdxTreeListColumn*> columns = GetCopyColumns();
    std::string text;
    // The caption line uses the same tab and CR LF layout as the rows, so each caption sits above
    // its column.
    if (withHeader) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += columns[i]->GetCaption();
        }
        text += "\r\n";
    }
    EnsureIndexes();
    for (TdxTreeListNode* node : FAllNodes)
        text += RowText(node, columns);
    return text;
}

void TCustomdxTreeList::CopySelectedToClipboard() {
    // Returning before the scope opens the clipboard leaves its contents untouched when nothing is
    // selected.
    if (GetSelectedCount() == 0)
        return;
    // The text and the picture are both placed while this one scope holds the clipboard open.
    TClipboardScope open;
    Clipboard().SetAsText(GetSelectionText());
    CopySelectionPicture();
}

void TCustomdxTreeList::CopyAllToClipboard() {
    // Only text is placed here; no picture is made of all nodes.
    TClipboardScope open;
    Clipboard().SetAsText(GetAllText(true));
}

void TCustomdxTreeList::CopySelectionPicture() {
    const std::vector<TdxTreeListColumn*> columns = GetCopyColumns();
    const std::vector<TdxTreeListNode*> nodes = SelectedInTreeOrder(this);
    if (columns.empty() || nodes.empty())
        return;
    // Cells only: a picture of the copied columns has no previews.
    const int rowHeight = GetCellHeightInPixels();
    // A column's width comes from its display width when that is positive, else from its own
    // width.
    std::vector<int> widths;
    int width = 0;
    for (const TdxTreeListColumn* column : columns) {
        widths.push_back(column->GetDisplayWidth() > 0 ? column->GetDisplayWidth() : column->GetWidth());
        width += widths.back();
    }
    // Rows are cut to what fits in kMaxPictureHeight: with 20-pixel rows, 4096 / 20 = 204 rows. A
    // cell taller than the limit still gives one row.
    const int rows = std::min<int>(static_cast<int>(nodes.size()), std::max(1, kMaxPictureHeight / rowHeight));
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    // A width of at least 1 keeps the bitmap from having no size.
    picture.SetSize(std::max(width, 1), rows * rowHeight);
    TCanvas* canvas = picture.GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    // The whole bitmap gets the control's colour first, so any pixels no cell covers match the
    // background.
    canvas->FillRect(Rect(0, 0, picture.GetWidth(), picture.GetHeight()));
    for (int r = 0; r < rows; ++r) {
        int x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            TRect cell = Rect(x, r * rowHeight, x + widths[c], (r + 1) * rowHeight);
            x = cell.right;
            // Grid lines take the bottom and right pixel of each cell; the cell then shrinks by
            // one so its content does not paint over them.
            if (FShowGrid) {
                canvas->GetBrush()->SetColor(FGridLineColor);
                canvas->FillRect(Rect(cell.left, cell.bottom - 1, cell.right, cell.bottom));
                canvas->FillRect(Rect(cell.right - 1, cell.top, cell.right, cell.bottom));
                cell.right -= 1;
                cell.bottom -= 1;
            }
            TdxCellDrawParams params;
            params.Canvas = canvas;
            params.Rect = cell;
            params.Node = nodes[static_cast<size_t>(r)];
            params.Column = columns[c];
            params.Text = params.Node->GetStrings(columns[c]->GetIndex());
            params.Color = columns[c]->GetColor() != clNone ? columns[c]->GetColor() : GetColor();
            params.Alignment = columns[c]->GetAlignment();
            params.Font = ResetCellFont(GetFont()->GetColor());
            DoCustomDrawCell(params);
            // Done means the custom-draw handler painted the cell itself, so the column's own
            // drawing is skipped.
            if (params.Done)
                continue;
            TdxEditDrawRecord record;
            record.Value = params.Text;
            record.Font = params.Font;
            record.TextColor = params.Font->GetColor();
            record.BackColor = params.Color;
            record.Alignment = params.Alignment;
            record.LeftOffset = 1;
            // The column adds its character case and password character to the record before
            // drawing it as not being edited.
            columns[c]->PrepareDrawRecord(params.Node, record);
            columns[c]->DrawCell(canvas->GetHandle(), cell, params.Node, false, record);
        }
    }
    Clipboard().Assign(&picture);
}

} // namespace grid
