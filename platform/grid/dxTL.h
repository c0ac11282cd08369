// The tree list: a grid of nodes in a tree, each with one text per column, under a header of
// column captions grouped in bands. Nodes carry data, an interface (one node class), images and
// an expanded state; the user focuses a node and a column, selects one node or many, sorts and
// sizes and moves columns and bands by their headers, scrolls by lines and pages, searches by
// typing, copies the selection as tab-separated text and edits cells with in-place editors of the
// kind each column names. A node text may show as a preview under each row; objects dragged over
// the rows scroll them and expand nodes; the list may let its parent show through. Owners change
// how cells look through the custom draw event and the virtual hooks.
//
// Rows are the nodes whose parents are all expanded, in tree order; a node's absolute index counts
// every node in tree order (children of collapsed nodes included), its visible index only rows.
#pragma once

#include "grid/Forward.h"
#include "grid/dxInplaceEdit.h"

#include "rtl/Interfaces.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace grid {

// A value the column's validation refused, raised when the user ends an edit with it; the editor
// stays open with the value.
VCL_EXCEPTION_CLASS(EdxEditError, rtl::Exception);

// ---- Settings ----------------------------------------------------------------------------------------

enum TdxTreeListOption : uint8_t {
    aoColumnSizing,     // header edges size their columns
    aoColumnMoving,     // headers are dragged to another place
    aoEditing,          // cells are edited in place
    aoMultiSelect,      // many nodes are selected (Shift, Ctrl and the mouse)
    aoImmediateEditor,  // a click on a cell opens its editor at once
    aoAutoWidth,        // the columns share the width of the control
    aoAutoSort,         // a click on a header sorts by its column
    aoRowSelect,        // the whole row is selected and focused, not one cell
    aoTabThrough,       // Tab moves through the cells instead of leaving the control
    aoDblClkExpanding,  // a double click expands or collapses a node
};
using TdxTreeListOptions = vcl::TSet<TdxTreeListOption>;

// Further options. Bands always take the widths of their columns here (as aoBandHeaderWidth asks).
enum TdxTreeListOptionEx : uint8_t {
    aoUseBitmap,                    // painted off-screen first, so nothing flickers
    aoBandHeaderWidth,
    aoAutoCalcPreviewLines,         // previews get the lines the longest of them needs
    aoBandSizing,                   // a band header's edge sizes the band's columns together
    aoBandMoving,                   // band headers are dragged to another place with their columns
    aoDragScroll,                   // dragging an object near the top or bottom row scrolls
    aoDragExpand,                   // dragging an object onto a collapsed node for a while expands it
    aoShowHourGlass,                // the hourglass cursor shows while nodes are sorted
    aoMultiSort,                    // Shift+click on a header adds a sort column
    aoAutoSortRefresh,              // a changed value sorts its node into place at once
    aoAutoSearch,                   // typing focuses the next row whose text starts with the typed text
    aoAutoCopySelectedToClipboard,  // Ctrl+C and Ctrl+Insert copy the selection
};
using TdxTreeListOptionsEx = vcl::TSet<TdxTreeListOptionEx>;

// The look of headers and border: raised 3-D, flat (thin edges) or ultra-flat (single lines).
enum TdxLookAndFeel : uint8_t { lfStandard, lfFlat, lfUltraFlat };

enum class TdxScrollBars : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TdxSortOrder : uint8_t { soNone, soAscending, soDescending };
// Where MoveTo puts a node: before the destination, as the destination's last sibling, or as its
// last child.
enum class TdxNodeAttachMode : uint8_t { naInsert, naAdd, naAddChild };

// What lies under a point of the control.
enum class TdxHitTest : uint8_t {
    htNowhere,
    htCell,       // the text part of a cell
    htIcon,       // the node's image
    htButton,     // the expand button
    htIndent,     // the tree indent left of a node
    htColumn,     // a column header
    htColumnEdge, // the right edge of a column header (sizing)
    htBand,       // a band header
    htBandEdge,   // the right edge of a band header (sizing)
    htRight,      // right of the last column, on a row
    htPreview,    // the preview under a row's cells
    htBelow,      // below the last row
};

struct TdxHitInfo {
    TdxHitTest Kind = TdxHitTest::htNowhere;
    TdxTreeListNode* Node = nullptr;
    int Column = -1; // visible position of the column
    int Band = -1;
};

// ---- Nodes -----------------------------------------------------------------------------------------------

// One node: its texts by column index, data, images, expanded and selected state and children.
// Nodes belong to their tree list; Delete frees one with its children.
class TdxTreeListNode {
public:
    explicit TdxTreeListNode(TCustomdxTreeList* owner);
    virtual ~TdxTreeListNode();
    TdxTreeListNode(const TdxTreeListNode&) = delete;
    TdxTreeListNode& operator=(const TdxTreeListNode&) = delete;

    TCustomdxTreeList* GetOwner() const { return FOwner; }
    TdxTreeListNode* GetParent() const { return FParent; }
    int GetCount() const { return static_cast<int>(FChildren.size()); }
    // EListError for an index out of range.
    TdxTreeListNode* GetItem(int index) const;
    bool HasChildren() const { return !FChildren.empty(); }
    // The place among its siblings.
    int GetIndex() const;
    // 0 for a top-level node.
    int GetLevel() const;
    // The place among every node in tree order, collapsed ones included.
    int GetAbsoluteIndex() const;
    // The row of the node; -1 while a parent is collapsed.
    int GetVisibleIndex() const;
    bool IsVisible() const { return GetVisibleIndex() >= 0; }

    // Texts by column index (a column's value index); "" beyond the ones set.
    std::string GetStrings(int index) const;
    void SetStrings(int index, const std::string& text);
    std::u16string GetTextW(int index) const;
    void SetTextW(int index, const std::u16string& text);
    int GetValueCount() const { return static_cast<int>(FValues.size()); }

    intptr_t GetData() const { return FData; }
    void SetData(intptr_t data) { FData = data; }
    // Images of the tree list's image list (-1: none), when not selected and when selected.
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    int GetSelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int index);

    bool GetExpanded() const { return FExpanded; }
    void SetExpanded(bool expanded);
    // Expands the node (and with `recurse` every node below it).
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool GetSelected() const { return FSelected; }
    // Without multi-selection, selecting focuses the node and unselecting has no effect.
    void SetSelected(bool selected);
    bool GetFocused() const;
    void SetFocused(bool focused);

    // A new last child.
    TdxTreeListNode* AddChild();
    // A new child at the place given (EListError outside 0..count).
    TdxTreeListNode* InsertChild(int index);
    // Moves the node with its children; EInvalidOperation when the destination lies below the node
    // or belongs to another tree list.
    void MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode);
    // Frees the node and its children.
    void Delete();
    void DeleteChildren();

    TdxTreeListNode* GetFirstChild() const;
    TdxTreeListNode* GetLastChild() const;
    TdxTreeListNode* GetNextSibling() const;
    TdxTreeListNode* GetPrevSibling() const;
    // The next and previous node in tree order, collapsed ones included.
    TdxTreeListNode* GetNext() const;
    TdxTreeListNode* GetPrev() const;
    // Expands the parents and scrolls the node into view.
    void MakeVisible();

private:
    friend class TCustomdxTreeList;
    TCustomdxTreeList* FOwner;
    TdxTreeListNode* FParent = nullptr;
    std::vector<std::unique_ptr<TdxTreeListNode>> FChildren;
    std::vector<std::string> FValues;
    intptr_t FData = 0;
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    int FIndex = 0;
    int FAbsoluteIndex = 0;
    int FVisibleIndex = -1;
    bool FExpanded = false;
    bool FSelected = false;
};

// A text node that keeps one counted interface: the model object the row stands for.
class TdxTreeListNodeWithInterface : public TdxTreeListNode {
public:
    using TdxTreeListNode::TdxTreeListNode;
    ~TdxTreeListNodeWithInterface() override;
    const rtl::ComPtr<rtl::IInterface>& GetInterface() const { return FInterface; }
    void SetInterface(const rtl::ComPtr<rtl::IInterface>& value) { FInterface = value; }

private:
    rtl::ComPtr<rtl::IInterface> FInterface;
};

// ---- Bands and columns ----------------------------------------------------------------------------------

// A band: a caption over a group of columns; as wide as its visible columns.
class TdxTreeListBand {
public:
    explicit TdxTreeListBand(TdxTreeListBands* bands) : FBands(bands) {}
    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    vcl::TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TAlignment alignment);
    int GetIndex() const;
    // Moves the band with its columns to another place among the bands.
    void SetIndex(int index);
    // The width its visible columns take now.
    int GetWidth() const;
    // Sizes the visible columns of the band in proportion to their widths, each to at least its
    // minimum width; nothing for a band without visible columns.
    void SetWidth(int width);

private:
    TdxTreeListBands* FBands;
    std::string FCaption;
    bool FVisible = true;
    vcl::TAlignment FAlignment = vcl::taCenter;
};

class TdxTreeListBands {
public:
    explicit TdxTreeListBands(TCustomdxTreeList* treeList) : FTreeList(treeList) {}
    TCustomdxTreeList* GetTreeList() const { return FTreeList; }
    TdxTreeListBand* Add();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // EListError for an index out of range.
    TdxTreeListBand* GetItem(int index) const;
    void Delete(int index);
    void Clear();
    int IndexOf(const TdxTreeListBand* band) const;
    // Moves a band to another place; its columns go with it. EListError for an index out of range.
    void Move(int from, int to);
    // The bands changed what columns show or where: the tree list lays them out again.
    void Changed();

private:

    TCustomdxTreeList* FTreeList;
    std::vector<std::unique_ptr<TdxTreeListBand>> FItems;
};

// What the custom draw event may change of a cell before it is drawn: its text, colours, font and
// alignment; or it draws the cell itself on the canvas and sets Done.
struct TdxCellDrawParams {
    vcl::TCanvas* Canvas = nullptr;
    TRect Rect;                      // the cell's text part (indent, button and image excluded)
    TdxTreeListNode* Node = nullptr;
    TdxTreeListColumn* Column = nullptr;
    bool Selected = false;           // the node is selected
    bool Focused = false;            // the cell has the focus (the row with aoRowSelect)
    std::string Text;
    TColor Color = vcl::clWindow;    // background
    vcl::TFont* Font = nullptr;      // a copy for this cell only
    vcl::TAlignment Alignment = vcl::taLeftJustify;
    bool Done = false;
};

using TdxCustomDrawCellEvent = std::function<void(vcl::TObject* sender, TdxCellDrawParams& params)>;
using TdxChangeNodeEvent = std::function<void(vcl::TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node)>;
using TdxChangeColumnEvent = std::function<void(vcl::TObject* sender, TdxTreeListNode* node, int column)>;
using TdxNodeEvent = std::function<void(vcl::TObject* sender, TdxTreeListNode* node)>;
using TdxEditingEvent = std::function<void(vcl::TObject* sender, TdxTreeListNode* node, bool& allow)>;
using TdxAfterPaintEvent = std::function<void(vcl::TObject* sender, vcl::TCanvas* canvas)>;

// The editor kinds that take wide text, registered by the library that supplies them. While a
// kind is missing the pack's own editor is taken.
struct TdxWideEditorClasses {
    TdxInplaceEditClass TreeListTextEdit = nullptr;
    TdxInplaceEditClass TreeListDropDownEdit = nullptr;
    TdxInplaceEditClass TreeListPickEdit = nullptr;
    TdxInplaceEditClass InspectorMaskEdit = nullptr;
    TdxInplaceEditClass InspectorButtonEdit = nullptr;
};
void SetWideEditorClasses(const TdxWideEditorClasses& classes);
const TdxWideEditorClasses& GetWideEditorClasses();

// A column: caption, width, visibility, sort order, alignment, its band, the settings it hands to
// its editor and the events its editors raise. Columns are components; a column is shown by the
// tree list it is given (SetTreeList), and leaves it when freed.
class TdxTreeListColumn : public vcl::TComponent {
public:
    explicit TdxTreeListColumn(vcl::TComponent* owner);
    ~TdxTreeListColumn() override;

    // The tree list the column belongs to (nullptr: none).
    TCustomdxTreeList* GetTreeList() const { return FTreeList; }
    void SetTreeList(TCustomdxTreeList* treeList);
    // The tree list of the column's editors: its own, else its owner when that is a tree-list control.
    TCustomdxTreeList* FindTreeList() const;
    // The place among the tree list's columns; the index of its texts in the nodes.
    int GetIndex() const;
    int GetValueIndex() const { return GetIndex(); }
    // The place in the display order of all columns; setting it moves the column.
    int GetColIndex() const;
    void SetColIndex(int index);
    // The place among the visible columns; -1 when hidden.
    int GetVisibleIndex() const;

    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    // The width asked for; with aoAutoWidth the columns share the control's width in proportion.
    int GetWidth() const { return FWidth; }
    void SetWidth(int width);
    // The width shown now.
    int GetDisplayWidth() const;
    int GetMinWidth() const { return FMinWidth; }
    void SetMinWidth(int width);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    // Whether the user may size the column (with aoColumnSizing).
    bool GetSizing() const { return FSizing; }
    void SetSizing(bool sizing) { FSizing = sizing; }
    TdxSortOrder GetSorted() const { return FSorted; }
    // Sorting by this column alone (other columns lose their order unless aoMultiSort keeps them).
    void SetSorted(TdxSortOrder order);
    vcl::TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TAlignment alignment);
    vcl::TAlignment GetHeaderAlignment() const { return FHeaderAlignment; }
    void SetHeaderAlignment(vcl::TAlignment alignment);
    int GetBandIndex() const { return FBandIndex; }
    void SetBandIndex(int index);
    // Background of the column's cells; clNone takes the tree list's colour.
    TColor GetColor() const { return FColor; }
    void SetColor(TColor color);
    // A read-only column's editor refuses changes; a column without editor opens none.
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    bool GetDisableEditor() const { return FDisableEditor; }
    void SetDisableEditor(bool disable) { FDisableEditor = disable; }
    vcl::TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(vcl::TEditCharCase charCase);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int maxLength) { FMaxLength = maxLength; }
    bool GetOEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool convert) { FOEMConvert = convert; }
    char16_t GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t passwordChar);

    // Whether the column's editors take wide text: it has a tree list whose EnableUnicodeSupport
    // is on.
    bool IsWide() const;
    // The kind of editor the column's cells take (nullptr: none).
    virtual TdxInplaceEditClass GetEditorClass() const;
    // Sets up an editor for the column: read-only state, change and validate events, the text
    // settings of editors that take them. Nothing for nullptr.
    virtual void InitEditor(TdxInplaceEdit* editor);
    // Stores an editor's value into the node's text of the column; `value` receives the node's
    // value afterwards.
    virtual void StoreEditorValue(TdxTreeListNode* node, TdxInplaceEdit* editor, std::string& value);
    // Gives an editor the node's text of the column; `value` receives what the editor took.
    virtual void LoadEditorValue(TdxTreeListNode* node, TdxInplaceEdit* editor, std::string& value);
    // Fills what the column adds to a draw record (the case and masking of its text).
    virtual void PrepareDrawRecord(TdxTreeListNode* node, TdxEditDrawRecord& record) const;
    // Paints a cell that is not being edited through the column's editor kind; false when nothing
    // was painted.
    virtual bool DrawCell(os::HDC dc, const TRect& rect, TdxTreeListNode* node, bool editing, TdxEditDrawRecord& record);

    vcl::TNotifyEvent OnChange;
    TdxEditValidateEvent OnValidate;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    // The handlers the column gives its editors: they tell the tree list, then the column's events.
    void EditorChange(vcl::TObject* sender);
    void EditorValidate(vcl::TObject* sender, std::string& errorText, bool& accept);
    void Changed(bool layout);

private:
    friend class TdxTreeListBands;
    friend class TCustomdxTreeList;
    TCustomdxTreeList* FTreeList = nullptr;
    std::string FCaption;
    int FWidth = 100;
    int FMinWidth = 4;
    bool FVisible = true;
    bool FSizing = true;
    TdxSortOrder FSorted = TdxSortOrder::soNone;
    vcl::TAlignment FAlignment = vcl::taLeftJustify;
    vcl::TAlignment FHeaderAlignment = vcl::taLeftJustify;
    int FBandIndex = 0;
    TColor FColor = vcl::clNone;
    bool FReadOnly = false;
    bool FDisableEditor = false;
    vcl::TEditCharCase FCharCase = vcl::TEditCharCase::ecNormal;
    int FMaxLength = 0;
    bool FOEMConvert = false;
    char16_t FPasswordChar = 0;
    int FDisplayWidth = 0;
    int FDisplayLeft = 0;
};

// The pack's text editor of tree-list cells.
class TdxInplaceTreeListTextEdit : public TdxInplaceTextEdit {
public:
    using TdxInplaceTextEdit::TdxInplaceTextEdit;
};

// ---- The tree list -------------------------------------------------------------------------------------------

class TCustomdxTreeList : public vcl::TCustomControl, public TdxInplaceEditContainer {
public:
    explicit TCustomdxTreeList(vcl::TComponent* owner);
    ~TCustomdxTreeList() override;

    // ---- Nodes
    // A new last top-level node.
    TdxTreeListNode* Add();
    // A new node before `before` (among its siblings); a new last top-level node for nullptr.
    TdxTreeListNode* Insert(TdxTreeListNode* before);
    // Removes every node.
    void ClearNodes();
    int GetCount() const { return static_cast<int>(FRoots.size()); }
    // The top-level node at the index; EListError out of range.
    TdxTreeListNode* GetItem(int index) const;
    int GetAbsoluteCount() const;
    // The node of that absolute index; nullptr out of range.
    TdxTreeListNode* GetAbsoluteItem(int index) const;
    // Rows: the nodes shown when scrolled to, in order.
    int GetRowCount() const;
    TdxTreeListNode* GetRow(int index) const;
    void FullExpand();
    void FullCollapse();
    // The class of new nodes (TdxTreeListNode unless set).
    template <class T>
    void SetNodeClass() {
        FNodeFactory = [](TCustomdxTreeList* owner) { return std::unique_ptr<TdxTreeListNode>(new T(owner)); };
    }

    // ---- Columns and bands
    template <class T = TdxTreeListColumn>
    T* CreateColumn() {
        T* column = vcl::Create<T>(this);
        column->SetTreeList(this);
        return column;
    }
    int GetColumnCount() const { return static_cast<int>(FColumns.size()); }
    // EListError out of range.
    TdxTreeListColumn* GetColumn(int index) const;
    int GetVisibleColumnCount() const;
    // The column at a visible position; nullptr out of range.
    TdxTreeListColumn* GetVisibleColumn(int position) const;
    TdxTreeListBands* GetBands() const { return FBands.get(); }

    // ---- Updates
    // Between BeginUpdate and the outermost EndUpdate nothing is painted or sorted.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdateCount > 0; }

    // ---- Focus and selection
    TdxTreeListNode* GetFocusedNode() const { return FFocusedNode; }
    void SetFocusedNode(TdxTreeListNode* node);
    // The focused column's visible position; -1 when none.
    int GetFocusedColumn() const;
    void SetFocusedColumn(int position);
    int GetSelectedCount() const { return static_cast<int>(FSelection.size()); }
    // The selected nodes in the order they were selected; EListError out of range.
    TdxTreeListNode* GetSelectedItem(int index) const;
    void ClearSelection();
    // Selects every row (with aoMultiSelect).
    virtual void SelectAll();
    // Selection changes between the two calls are announced once at the outermost EndSelection.
    void BeginSelection();
    void EndSelection();
    // The node that Shift extends the selection from.
    TdxTreeListNode* GetSelectionAnchor() const { return FSelectionAnchor; }
    void SetSelectionAnchor(TdxTreeListNode* node) { FSelectionAnchor = node; }
    // A press on a node of a larger selection keeps it until the release, which then leaves only
    // that node selected; this cancels the clearing still to come.
    void CancelPendingSelectionClear() { FPendingClear = nullptr; }

    // ---- Geometry (client coordinates)
    TdxHitInfo GetHitInfo(vcl::TPoint point);
    TdxTreeListNode* GetNodeAt(int x, int y);
    // The rectangle of a cell, also when it is scrolled out of view; empty for a hidden node or a
    // position without column.
    TRect CellRect(TdxTreeListNode* node, int column);
    // The area the rows are shown in, below the headers.
    TRect GetRowsRect();
    TRect GetHeaderRect();
    // A row's height: its cells and its preview.
    int GetRowHeightInPixels();
    // The height of a row's cells.
    int GetCellHeightInPixels();
    // How many rows fit wholly into the rows area.
    int GetPageRowCount();

    // ---- Scrolling
    // The absolute index of the top row; setting it scrolls that node (or its shown parent) to the top.
    int GetTopIndex() const;
    void SetTopIndex(int absoluteIndex);
    TdxTreeListNode* GetTopNode() const;
    // The row shown at the top.
    int GetTopRow() const { return FTopRow; }
    void SetTopRow(int row);
    int GetLeftCoord() const { return FLeftCoord; }
    void SetLeftCoord(int x);
    void MakeNodeVisible(TdxTreeListNode* node);
    void MakeColumnVisible(int position);

    // ---- Editing
    // Opens the focused cell's editor; false when the cell may not be edited.
    bool ShowEditor();
    // Ends the edit, storing a changed value; false (editor kept open) when the value is refused.
    bool HideEditor();
    // Ends the edit without storing.
    void CancelEditor();
    bool GetEditing() const;
    TdxInplaceEdit* GetInplaceEditor() const { return FEditor; }
    // Whether a cell may be edited: aoEditing, a column with an editor, and OnEditing.
    virtual bool CanEdit(TdxTreeListNode* node, int column);

    // ---- Clipboard and search
    // Puts the selected rows on the clipboard as tab-separated text of the copied columns, one
    // line per row ending in CR LF, and a picture of them; nothing without a selection.
    virtual void CopySelectedToClipboard();
    // Puts every node with a first line of column captions on the clipboard as text.
    virtual void CopyAllToClipboard();
    std::string GetSelectionText();
    std::string GetAllText(bool withHeader);
    // The text typed so far by the automatic search.
    std::string GetSearchText() const { return rtl::Utf16ToUtf8(FSearchText); }

    // ---- Settings
    TdxTreeListOptions GetOptions() const { return FOptions; }
    void SetOptions(TdxTreeListOptions options);
    TdxTreeListOptionsEx GetOptionsEx() const { return FOptionsEx; }
    void SetOptionsEx(TdxTreeListOptionsEx options);
    TdxLookAndFeel GetLookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TdxLookAndFeel look);
    vcl::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(vcl::TBorderStyle style);
    TdxScrollBars GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TdxScrollBars bars);
    bool GetShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool show);
    TColor GetGridLineColor() const { return FGridLineColor; }
    void SetGridLineColor(TColor color);
    bool GetShowLines() const { return FShowLines; }
    void SetShowLines(bool show);
    TColor GetTreeLineColor() const { return FTreeLineColor; }
    void SetTreeLineColor(TColor color);
    // Top-level nodes get the indent and button of a tree.
    bool GetShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool show);
    bool GetShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool show);
    bool GetShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool show);
    bool GetShowBands() const { return FShowBands; }
    void SetShowBands(bool show);
    // Height of a row's cells in pixels; 0 takes the font's height.
    int GetRowHeight() const { return FRowHeight; }
    void SetRowHeight(int height);
    // The node text (by column index) shown as a preview under each row's cells, word-wrapped
    // across the columns; -1 (the default) shows none.
    int GetPreviewColumn() const { return FPreviewColumn; }
    void SetPreviewColumn(int valueIndex);
    // The lines each preview takes (at least 1); with aoAutoCalcPreviewLines the previews take
    // the lines the longest of the rows' previews needs instead.
    int GetPreviewLines() const { return FPreviewLines; }
    void SetPreviewLines(int lines);
    // The lines the previews take now (0 without preview).
    int GetPreviewLineCount();
    // The text rows of the column headers (at least 1); captions wrap at words onto them.
    int GetHeaderPanelRowCount() const { return FHeaderPanelRowCount; }
    void SetHeaderPanelRowCount(int count);
    int GetIndent() const { return FIndent; }
    void SetIndent(int indent);
    // The header and band fonts follow the control's font until set themselves.
    vcl::TFont* GetHeaderFont() const { return FHeaderFont.get(); }
    void SetHeaderFont(vcl::TFont* font);
    vcl::TFont* GetBandFont() const { return FBandFont.get(); }
    void SetBandFont(vcl::TFont* font);
    vcl::TCustomImageList* GetImages() const { return FImages; }
    void SetImages(vcl::TCustomImageList* images);
    // The parent shows through wherever the tree list would draw its own colour: behind the rows'
    // cells and tree parts of that colour and beyond the last row and column.
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    // Whether editors take wide text (the kinds registered by SetWideEditorClasses).
    bool GetEnableUnicodeSupport() const { return FEnableUnicodeSupport; }
    void SetEnableUnicodeSupport(bool enable) { FEnableUnicodeSupport = enable; }

    // ---- Events
    TdxChangeNodeEvent OnChangeNode;
    TdxChangeColumnEvent OnChangeColumn;
    TdxCustomDrawCellEvent OnCustomDrawCell;
    TdxAfterPaintEvent OnAfterPaint;
    vcl::TNotifyEvent OnSelectedCountChange;
    vcl::TNotifyEvent OnSelectionChanged;
    TdxEditingEvent OnEditing;
    TdxNodeEvent OnEdited;
    TdxNodeEvent OnDeletion;
    TdxNodeEvent OnExpanded;
    TdxNodeEvent OnCollapsed;

    // What columns and nodes tell their tree list.
    void ColumnChanged(TdxTreeListColumn* column, bool layout);
    void NodeChanged(TdxTreeListNode* node);
    void EditorChanged(TdxInplaceEdit* editor);

protected:
    // ---- Hooks for descendants
    virtual void DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node);
    virtual void DoChangeColumn(TdxTreeListNode* node, int column);
    // Asks the colours, font, text and alignment of a cell, or lets the handler draw it.
    virtual void DoCustomDrawCell(TdxCellDrawParams& params);
    // Runs once everything is painted, on the canvas painted on.
    virtual void AfterPaint(vcl::TCanvas* canvas);
    virtual void DoSelectionChanged(bool countChanged);
    // A node (and then each of its children) is about to be freed.
    virtual void DoDeletion(TdxTreeListNode* node);
    // A column left the tree list.
    virtual void ColumnRemoved(TdxTreeListColumn* column);
    virtual void DoExpanded(TdxTreeListNode* node, bool expanded);
    // Stores the open editor's value into the focused node (and sorts it into place with
    // aoAutoSortRefresh), then DoEdited.
    virtual void UpdateNodeFromEditor(TdxTreeListNode* node, TdxTreeListColumn* column);
    virtual void DoEdited(TdxTreeListNode* node);
    // The kind of editor a column's cells get here: the default text editor of this base (the wide
    // one with EnableUnicodeSupport).
    virtual TdxInplaceEditClass EditorClassOf(TdxTreeListColumn* column);
    // A new editor of that kind, owned by the tree list.
    virtual TdxInplaceEdit* CreateEditor(TdxTreeListColumn* column);
    // The columns copied to the clipboard (the visible ones unless a descendant says otherwise).
    virtual std::vector<TdxTreeListColumn*> GetCopyColumns();
    // Puts a picture of the selected rows (copied columns only) on the open clipboard.
    void CopySelectionPicture();
    // The grid's own keys, after the key-down event.
    virtual void ProcessGridKey(os::WORD& key, vcl::TShiftState shift);
    // Draws the border in the non-client area (rect: the window in window coordinates).
    virtual void DrawBorder(os::HDC dc, const TRect& rect);
    // The border's width on every side.
    virtual int GetBorderWidth() const;

    void Paint() override;
    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    bool DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) override;
    void DblClick() override;
    // With aoDragScroll and aoDragExpand an object dragged over the rows scrolls them near the top
    // and bottom edges and expands the collapsed node it rests on; then the drag-over event.
    void DragOver(vcl::TObject* source, int x, int y, vcl::TDragState state, bool& accept) override;
    void Resize() override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void WMSetCursor(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;
    void CMColorChanged(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void BeforeDestruction() override;
    virtual void WMHScroll(vcl::TMessage& message);
    virtual void WMVScroll(vcl::TMessage& message);

    // TdxInplaceEditContainer
    void EditorKeyDown(TdxInplaceEdit* editor, os::WORD& key, vcl::TShiftState shift) override;
    void EditorKeyPress(TdxInplaceEdit* editor, char16_t& key) override;
    bool EditorCanModify(TdxInplaceEdit* editor) override;
    void EditorExit(TdxInplaceEdit* editor) override;

    // Repaints a node's row (nothing while updating).
    void InvalidateNode(TdxTreeListNode* node);
    // Columns, rows and scroll bars are worked out anew, then everything is repainted.
    void LayoutChanged();

private:
    friend class TdxTreeListNode;
    friend class TdxTreeListColumn;
    friend class TdxTreeListBand;
    friend class TdxTreeListBands;
    struct TDrag;

    // Nodes (dxTL_Nodes.cpp)
    std::unique_ptr<TdxTreeListNode> MakeNode();
    TdxTreeListNode* InsertNode(TdxTreeListNode* parent, int index);
    std::vector<std::unique_ptr<TdxTreeListNode>>& SiblingsOf(TdxTreeListNode* node);
    std::unique_ptr<TdxTreeListNode> Detach(TdxTreeListNode* node);
    void Attach(std::unique_ptr<TdxTreeListNode> node, TdxTreeListNode* parent, int index);
    void DeleteNode(TdxTreeListNode* node);
    void ForgetNode(TdxTreeListNode* node);
    void StructureChanged();
    void EnsureIndexes() const;
    void RebuildIndexes() const;
    void SortNodes();
    void SortIfNeeded();
    bool HasSortColumns() const;
    void NodeExpandedChanged(TdxTreeListNode* node);
    void SelectNode(TdxTreeListNode* node, bool selected);

    // Columns (dxTL_Columns.cpp)
    void AddColumn(TdxTreeListColumn* column);
    void RemoveColumn(TdxTreeListColumn* column);
    void EnsureColumnLayout() const;
    void LayoutColumns() const;
    int TotalColumnsWidth() const;
    TdxTreeListBand* BandOf(const TdxTreeListColumn* column) const;
    // The band headers as shown: each run of visible columns of one band, in content coordinates.
    struct TBandRun {
        int Band = -1; // -1: columns without a band
        int Left = 0;
        int Width = 0;
    };
    std::vector<TBandRun> BandRuns() const;
    void SortByColumn(TdxTreeListColumn* column, bool add);
    void MoveColumn(TdxTreeListColumn* column, int position);

    // Painting (dxTL_Paint.cpp)
    void PaintTo(vcl::TCanvas* canvas, const TRect& clip);
    void PaintBands(vcl::TCanvas* canvas);
    void PaintHeaders(vcl::TCanvas* canvas);
    void PaintHeaderCell(vcl::TCanvas* canvas, const TRect& rect, const std::string& caption,
                         vcl::TAlignment alignment, TdxSortOrder sorted, vcl::TFont* font);
    void PaintRow(vcl::TCanvas* canvas, TdxTreeListNode* node, const TRect& rowRect);
    void PaintCell(vcl::TCanvas* canvas, TdxTreeListNode* node, int position, const TRect& cell);
    void PaintPreview(vcl::TCanvas* canvas, TdxTreeListNode* node, const TRect& rect);
    std::u16string PreviewText(TdxTreeListNode* node) const;
    int PreviewTextLeft(TdxTreeListNode* node) const;
    int PreviewHeight();
    int PaintTreePart(vcl::TCanvas* canvas, TdxTreeListNode* node, const TRect& cell, TColor background);
    int TreePartWidth(TdxTreeListNode* node) const;
    int NodeIndent(TdxTreeListNode* node) const;
    bool IsFirstColumn(int position) const;
    int HeaderHeight();
    int BandHeight();
    int FontHeight(vcl::TFont* font);
    vcl::TFont* ResetCellFont(TColor color);
    // Fills with a colour; the tree list's own colour is left to the parent's background when
    // transparent.
    void FillBackground(os::HDC dc, const TRect& rect, TColor color);
    bool ShowsParentThrough(TColor color) const { return FTransparent && color == GetColor(); }

    // Scroll bars and border (dxTL_Scroll.cpp)
    void UpdateScrollBars();
    TRect ScrollBarRect(bool vertical); // window coordinates
    void PaintNonClient();
    // The border and the scroll bars into the context, in window coordinates.
    void PaintNonClientTo(os::HDC dc);
    void TrackScrollBar(bool vertical, vcl::TPoint screen);
    void ScrollCommand(bool vertical, int code, int thumb);
    int MaxTopRow();
    int MaxLeftCoord();
    void ScrollColumns(int delta);

    // Input (dxTL_Input.cpp)
    void MoveFocus(TdxTreeListNode* node, vcl::TShiftState shift);
    void SelectRange(TdxTreeListNode* from, TdxTreeListNode* to, bool keepOthers);
    void RowsMouseDown(vcl::TMouseButton button, vcl::TShiftState shift, const TdxHitInfo& hit);
    void HeaderMouseDown(vcl::TShiftState shift, const TdxHitInfo& hit, vcl::TPoint point);
    void BandMouseDown(const TdxHitInfo& hit, vcl::TPoint point);
    void DragBand(int x);
    void FinishBandDrag(const TDrag& drag);
    void FinishHeaderDrag(vcl::TPoint point);
    bool SearchText(const std::u16string& text, bool fromNext);
    void ResetSearch() { FSearchText.clear(); }
    void ProcessSearchKey(char16_t& key);

    // Dragging objects over the rows (dxTL_Drag.cpp)
    void TrackDragScroll(vcl::TPoint point);
    void TrackDragExpand(vcl::TPoint point);
    void StopDragTracking();
    void DragTimer(os::UINT_PTR id);

    // Editing (dxTL_Edit.cpp)
    void ParkEditor();
    bool CommitFromUser();
    TRect EditorRect(TdxTreeListNode* node, int position);
    void MoveEditorColumn(bool forward, bool edit);

    void SelectionChanged(bool countChanged);
    void FontsChanged();
    void DoLayout();
    void DetachColumns();

    // Nodes and their indexes; the indexes and rows are worked out again when marked stale.
    std::vector<std::unique_ptr<TdxTreeListNode>> FRoots;
    std::function<std::unique_ptr<TdxTreeListNode>(TCustomdxTreeList*)> FNodeFactory;
    mutable std::vector<TdxTreeListNode*> FRows;
    mutable std::vector<TdxTreeListNode*> FAllNodes;
    mutable bool FIndexesStale = false;
    bool FSortPending = false;
    bool FClearing = false;
    bool FDestroying = false;

    // Columns, display order and bands.
    std::vector<TdxTreeListColumn*> FColumns;
    std::vector<TdxTreeListColumn*> FDisplayOrder;
    // The sort columns, first key first.
    std::vector<TdxTreeListColumn*> FSortColumns;
    mutable std::vector<TdxTreeListColumn*> FVisibleColumns;
    mutable bool FColumnLayoutStale = true;
    mutable int FColumnLayoutWidth = -1;
    std::unique_ptr<TdxTreeListBands> FBands;

    // Focus, selection and scrolling.
    TdxTreeListNode* FFocusedNode = nullptr;
    TdxTreeListColumn* FFocusedColumn = nullptr;
    std::vector<TdxTreeListNode*> FSelection;
    TdxTreeListNode* FSelectionAnchor = nullptr;
    TdxTreeListNode* FPendingClear = nullptr;
    int FSelectionLock = 0;
    bool FSelectionChangedInLock = false;
    bool FSelectionCountChangedInLock = false;
    int FTopRow = 0;
    int FLeftCoord = 0;
    int FUpdateCount = 0;
    bool FVertBarShown = false;
    bool FHorzBarShown = false;
    bool FUpdatingBars = false;
    bool FLayoutPending = false;
    bool FLayoutPosted = false;
    // Text heights of the fonts drawn with, worked out when first needed.
    std::vector<std::pair<const vcl::TFont*, int>> FFontHeights;
    std::unique_ptr<vcl::TFont> FCellFont = std::make_unique<vcl::TFont>();

    // Mouse: header dragging, the cell pressed and whether a click may open the editor.
    std::unique_ptr<TDrag> FDrag;
    TdxTreeListNode* FPressedNode = nullptr;
    TdxTreeListColumn* FPressedColumn = nullptr;
    bool FPressedOnFocusedCell = false;

    // An object dragged over the rows: the way they scroll (-1 up, 1 down, 0 not) and the
    // collapsed node that expands if the object stays on it.
    int FDragScrollDirection = 0;
    TdxTreeListNode* FDragExpandNode = nullptr;

    // Editing.
    TdxInplaceEdit* FEditor = nullptr;
    TdxTreeListNode* FEditingNode = nullptr;
    TdxTreeListColumn* FEditingColumn = nullptr;
    // Editors of finished edits, hidden, for the next edit of their kind.
    std::vector<TdxInplaceEdit*> FParkedEditors;
    bool FHidingEditor = false;
    std::string FLastEditError;

    std::u16string FSearchText;
    uint32_t FLastSearchTime = 0;

    TdxTreeListOptions FOptions{aoColumnSizing, aoColumnMoving, aoEditing, aoDblClkExpanding};
    TdxTreeListOptionsEx FOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoSortRefresh};
    TdxLookAndFeel FLookAndFeel = lfStandard;
    vcl::TBorderStyle FBorderStyle = vcl::TBorderStyle::bsSingle;
    TdxScrollBars FScrollBars = TdxScrollBars::ssBoth;
    bool FShowGrid = false;
    TColor FGridLineColor = vcl::clBtnFace;
    bool FShowLines = true;
    TColor FTreeLineColor = vcl::clGrayText;
    bool FShowRoot = true;
    bool FShowButtons = true;
    bool FShowHeader = true;
    bool FShowBands = false;
    int FRowHeight = 0;
    int FPreviewColumn = -1;
    int FPreviewLines = 1;
    int FAutoPreviewLines = 1;
    bool FPreviewLinesStale = true;
    int FHeaderPanelRowCount = 1;
    int FIndent = 16;
    std::unique_ptr<vcl::TFont> FHeaderFont;
    std::unique_ptr<vcl::TFont> FBandFont;
    bool FHeaderFontSet = false;
    bool FBandFontSet = false;
    bool FAssigningFonts = false;
    vcl::TCustomImageList* FImages = nullptr;
    bool FEnableUnicodeSupport = false;
    bool FTransparent = false;
};

// A tree list that makes the editor of each column's own kind.
class TCustomdxTreeListControl : public TCustomdxTreeList {
public:
    using TCustomdxTreeList::TCustomdxTreeList;

protected:
    TdxInplaceEditClass EditorClassOf(TdxTreeListColumn* column) override;
};

class TdxTreeList : public TCustomdxTreeListControl {
public:
    using TCustomdxTreeListControl::TCustomdxTreeListControl;
};

} // namespace grid
