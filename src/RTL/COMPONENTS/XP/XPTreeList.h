// The library's grid: a tree list with a block selection of cells across rows and columns, its
// selection colouring styles, an odd-row colour, a plain border colour, drag selection with
// automatic scrolling, copying of the selected block as text and an event for edits that really
// changed a cell; and the keeping of a tree list's selected, focused and top rows across a rebuild
// of its nodes.
#pragma once

#include "grid/dxTL.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gorvik {

// How selected cells are coloured: as the grid does, only the cells of the block, the block with
// its rows and columns shaded, or outlined like a spreadsheet.
enum class TSelectionDrawStyle : uint8_t { sdsDefault, sdsCellsOnly, sdsRowColumn, sdsSpreadsheet };

using TXPTreeListEditedAndChanged = std::function<void(vcl::TObject* sender, grid::TdxTreeListNode* node)>;

// The selected rows of a tree list in tree order, worked out again whenever asked for.
class TRowList {
public:
    void Rebuild(const grid::TCustomdxTreeList& treeList);
    int GetCount() const { return static_cast<int>(FRows.size()); }
    // nullptr out of range.
    grid::TdxTreeListNode* GetItem(int index) const;

private:
    std::vector<grid::TdxTreeListNode*> FRows;
};

class TXPTreeList : public grid::TdxTreeList {
public:
    // Timer of the automatic scrolling while a drag selects cells outside the control.
    static constexpr os::UINT_PTR kAutoScrollTimer = 99;

    explicit TXPTreeList(vcl::TComponent* owner);
    ~TXPTreeList() override;

    TSelectionDrawStyle GetSelectionDrawStyle() const { return FSelectionDrawStyle; }
    void SetSelectionDrawStyle(TSelectionDrawStyle style);
    bool GetRectangularSelection() const { return FRectangularSelection; }
    void SetRectangularSelection(bool value);
    vcl::TColor GetBorderColor() const { return FBorderColor; }
    // Redraws the frame when changed.
    void SetBorderColor(vcl::TColor color);
    vcl::TColor GetOddRowColor() const { return FOddRowColor; }
    void SetOddRowColor(vcl::TColor color);
    bool GetShowOddRowColor() const { return FShowOddRowColor; }
    void SetShowOddRowColor(bool value);

    // Raised after an edit that changed the focused cell's text.
    TXPTreeListEditedAndChanged OnEditedAndChanged;

    // ---- The block selection
    // Visible column positions of the selected columns (first <= last) and the anchor column; -1: none.
    int GetFirstSelectedColumn() const { return FFirstColumn; }
    int GetLastSelectedColumn() const { return FLastColumn; }
    int GetAnchorColumn() const { return FAnchorColumn; }
    // Row indices (a node's index among its siblings) of the two corner cells and of the row
    // where the last move without Shift happened; -1: none.
    int GetAnchorRow() const { return FAnchorRow; }
    int GetEndRow() const { return FEndRow; }
    int GetFocusRow() const { return FFocusRow; }
    bool GetDragSelecting() const { return FDragSelecting; }
    // Whether the last drag covered more than one cell.
    bool GetMultiCell() const { return FMultiCell; }

    // last - first + 1, or 0 while either is -1.
    virtual int GetSelectedColumnCount() const;
    // The column at visible position first + i; nullptr outside the selection.
    virtual grid::TdxTreeListColumn* GetSelectedColumn(int i) const;
    // The text of the cell in the i-th selected column and the j-th selected row (tree order);
    // "" out of range.
    virtual std::string GetSelectionCellText(int i, int j);
    // Sets that cell's text; nothing out of range.
    virtual void SetSelectionCellText(int i, int j, const std::string& text);
    // The text of the cell of a column (by index among the columns) in a top-level row; "" out of range.
    virtual std::string GetCellText(int column, int row) const;
    virtual void SetCellText(int column, int row, const std::string& text);

    void SelectAll() override;
    // The selected block as tab-separated lines (a parent row gives only its first cell), with a
    // picture of the selected columns; nothing without a selected row.
    void CopySelectedToClipboard() override;
    // The text CopySelectedToClipboard puts on the clipboard.
    std::string GetBlockText();
    bool CanEdit(grid::TdxTreeListNode* node, int column) override;

protected:
    void DoChangeNode(grid::TdxTreeListNode* oldNode, grid::TdxTreeListNode* node) override;
    void DoChangeColumn(grid::TdxTreeListNode* node, int column) override;
    void DoCustomDrawCell(grid::TdxCellDrawParams& params) override;
    void AfterPaint(vcl::TCanvas* canvas) override;
    void DoDeletion(grid::TdxTreeListNode* node) override;
    void ColumnRemoved(grid::TdxTreeListColumn* column) override;
    void UpdateNodeFromEditor(grid::TdxTreeListNode* node, grid::TdxTreeListColumn* column) override;
    void DoEdited(grid::TdxTreeListNode* node) override;
    std::vector<grid::TdxTreeListColumn*> GetCopyColumns() override;
    void ProcessGridKey(os::WORD& key, vcl::TShiftState shift) override;
    void DrawBorder(os::HDC dc, const vcl::TRect& rect) override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    // Whether a cell of a node at a visible column position is inside the selected block.
    bool IsCellSelected(grid::TdxTreeListNode* node, int position) const;
    bool IsColumnSelected(int position) const { return FFirstColumn >= 0 && position >= FFirstColumn && position <= FLastColumn; }
    void SelectFromPoint(int x, int y);
    void CheckAutoScroll();
    void StopAutoScroll();
    void EndDragSelect();
    void PaintBlockOutline(vcl::TCanvas* canvas);
    std::string FocusedCellText() const;

    TSelectionDrawStyle FSelectionDrawStyle = TSelectionDrawStyle::sdsRowColumn;
    bool FRectangularSelection = true;
    vcl::TColor FBorderColor = vcl::clWindowFrame;
    vcl::TColor FOddRowColor = 0xFAFAFA;
    bool FShowOddRowColor = false;

    int FFirstColumn = -1;
    int FLastColumn = -1;
    int FAnchorColumn = -1;
    int FAnchorRow = -1;
    int FEndRow = -1;
    int FFocusRow = -1;
    int FDragStartColumn = -1;
    grid::TdxTreeListNode* FDragStartNode = nullptr;
    bool FDragSelecting = false;
    bool FMultiCell = false;
    bool FChangingSelection = false;
    bool FCopyMode = false;
    os::UINT_PTR FAutoScrollTimer = 0;
    std::string FTextBeforeEdit;
    std::string FTextAfterEdit;
    int FEditNesting = 0;
    bool FAutoSortRefreshWasOn = false;
    TRowList FRowList;
};

// Keeps the keys of the tree list's selected, focused and top nodes, so that the same rows can be
// found again after its nodes are rebuilt; nothing while a state of that tree list is kept. A
// node's key is "#" and its text, for every column in turn; "#" alone gives way to the node's data.
void SaveTreeListState(grid::TCustomdxTreeList* treeList);
// Selects (ignoring letter case, with multi-selection only), focuses and scrolls to the top the
// nodes whose keys match the kept ones, then drops the kept state; nothing without one.
void RestoreTreeListState(grid::TCustomdxTreeList* treeList);
// Whether a state of the tree list is kept.
bool TreeListStateKept(const grid::TCustomdxTreeList* treeList);
// Drops every kept state (the library's unloading).
void FinalizeXPTreeList();

} // namespace gorvik
