// The library's grid: the block the user clicks, drags and extends with keys, automatic scrolling
// on the test clock, the clipboard keys kept from the grid, copying the block, the colours of the
// selection styles, the changed-edit event, and keeping the selected, focused and top rows of a
// tree list across a rebuild.
#include "RTL/COMPONENTS/XP/XPTreeList.h"

#include "XPControlTestSupport.h"

#include "os/Input.h"
#include "os/resources/Clipboard.h"
#include "os/Screen.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using grid::TdxTreeListNode;
using vcltest::TLog;

class XPTreeList : public xptest::XPControlTest {
protected:
    // Row i holds devi, then Tasko for even i and Rivel for odd i, then QFP100 + i; row 5 reads
    // dev5, Rivel, QFP105.
    void SetUp() override {
        MakeForm(330, 200, vcl::clBtnFace);
        Grid = vcl::Create<TXPTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        for (const char* caption : {"Device", "Family", "Package"})
            Grid->CreateColumn()->SetCaption(caption);
        Grid->BeginUpdate();
        for (int i = 0; i < 30; ++i)
            AddRow({"dev" + std::to_string(i), i % 2 ? "Rivel" : "Tasko", "QFP" + std::to_string(100 + i)});
        Grid->EndUpdate();
    }
    ~XPTreeList() override { FinalizeXPTreeList(); }

    // Adds a top-level row, or a child of parent, and sets one column per text; columns beyond the
    // texts stay unset.
    TdxTreeListNode* AddRow(const std::vector<std::string>& texts, TdxTreeListNode* parent = nullptr) {
        TdxTreeListNode* node = parent ? parent->AddChild() : Grid->Add();
        for (size_t i = 0; i < texts.size(); ++i)
            node->SetStrings(static_cast<int>(i), texts[i]);
        return node;
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // Index among top-level rows. A child of an expanded row is not counted, which is why the copy
    // test reaches the child through its parent.
    TdxTreeListNode* Row(int i) { return Grid->GetItem(i); }

    // A click focuses the cell without opening its editor.
    void NoEditorOnClick() { Grid->SetOptions(Grid->GetOptions() - grid::TdxTreeListOptions{grid::aoImmediateEditor}); }

    // The middle of a cell on the screen.
    vcl::TPoint CellPoint(TdxTreeListNode* node, int column) {
        // CellRect is in grid client coordinates, while the input helpers take screen points.
        const vcl::TRect r = Grid->CellRect(node, column);
        return Grid->ClientToScreen(vcl::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    // A screen pixel of a cell away from its text and grid lines.
    os::COLORREF CellPixel(TdxTreeListNode* node, int column) {
        const vcl::TRect r = Grid->CellRect(node, column);
        return ClientPixel(Grid, r.right - 4, r.top + 2);
    }

    // first, last and anchor column; anchor, end and focus row.
    std::vector<int> Block() const {
        // Tests that compare five values drop the last one, the focus row, with pop_back.
        return {Grid->GetFirstSelectedColumn(), Grid->GetLastSelectedColumn(), Grid->GetAnchorColumn(),
                Grid->GetAnchorRow(), Grid->GetEndRow(), Grid->GetFocusRow()};
    }

    std::vector<std::string> SelectedTexts() const {
        std::vector<std::string> texts;
        // Walks every node, children included, in absolute order, and collects column 0 of the
        // selected ones.
        for (int i = 0; i < Grid->GetAbsoluteCount(); ++i)
            if (Grid->GetAbsoluteItem(i)->GetSelected())
                texts.push_back(Grid->GetAbsoluteItem(i)->GetStrings(0));
        return texts;
    }

    void Wait(unsigned milliseconds) {
        // The clock moves by the whole amount in one step before a single pump.
        Context().AdvanceTestClock(milliseconds);
        Pump();
    }

    void ExpectLooksLikeControls(const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(Form->GetHandle());
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    // Resolves system colours such as clWindow to the RGB value a screen pixel is compared with.
    static os::COLORREF Rgb(vcl::TColor color) { return vcl::ColorToRGB(color); }

    TXPTreeList* Grid = nullptr;
};

TEST_F(XPTreeList, TheConstructorSetsTheLibrarysLook) {
    EXPECT_EQ(Grid->GetSelectionDrawStyle(), TSelectionDrawStyle::sdsRowColumn);
    EXPECT_TRUE(Grid->GetRectangularSelection());
    EXPECT_EQ(Grid->GetBorderColor(), vcl::clWindowFrame);
    EXPECT_EQ(Grid->GetOddRowColor(), 0xFAFAFAu);
    EXPECT_FALSE(Grid->GetShowOddRowColor());
    EXPECT_EQ(Grid->GetOptions(), (grid::TdxTreeListOptions{grid::aoColumnSizing, grid::aoEditing, grid::aoMultiSelect,
                                                            grid::aoImmediateEditor, grid::aoAutoWidth, grid::aoAutoSort}));
    EXPECT_TRUE(Grid->GetOptionsEx().Contains(grid::aoAutoSortRefresh));
    EXPECT_FALSE(Grid->GetOptionsEx().Contains(grid::aoAutoCopySelectedToClipboard));
    EXPECT_EQ(Grid->GetBorderStyle(), vcl::TBorderStyle::bsNone);
    EXPECT_EQ(Grid->GetLookAndFeel(), grid::lfFlat);
    EXPECT_TRUE(Grid->GetShowGrid());
    EXPECT_FALSE(Grid->GetShowRoot());
    EXPECT_FALSE(Grid->GetShowLines());
    EXPECT_EQ(Grid->GetGridLineColor(), vcl::clBtnFace);
    EXPECT_EQ(Grid->GetSelectedColumnCount(), 0);
}

TEST_F(XPTreeList, AClickSelectsOneCellAndADragTheBlockBetweenTwoCells) {
    ShowAndPump();
    User.Click(CellPoint(Row(2), 1));
    // A click on row 2, column 1 makes a one-cell block, so MultiCell stays false.
    EXPECT_EQ(Block(), (std::vector<int>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev2"}));
    EXPECT_FALSE(Grid->GetMultiCell());

    struct TCase {
        int FromRow, FromColumn, ToRow, ToColumn;
        std::vector<int> Block; // first, last, anchor column; anchor, end row
        std::vector<std::string> Rows;
    };
    // A drag within one row (case three: row 5, columns 1 to 2) still counts as multi-cell.
    const TCase cases[] = {
        {1, 0, 3, 2, {0, 2, 0, 1, 3}, {"dev1", "dev2", "dev3"}},
        // Dragged up and left: rows and columns come out ordered, the corners follow the drag.
        {4, 2, 2, 1, {1, 2, 2, 2, 4}, {"dev2", "dev3", "dev4"}},
        {5, 1, 5, 2, {1, 2, 1, 5, 5}, {"dev5"}},
    };
    for (const TCase& c : cases) {
        User.Drag(CellPoint(Row(c.FromRow), c.FromColumn), CellPoint(Row(c.ToRow), c.ToColumn));
        std::vector<int> block = Block();
        block.pop_back();
        EXPECT_EQ(block, c.Block) << c.FromRow << "," << c.FromColumn;
        EXPECT_EQ(SelectedTexts(), c.Rows);
        EXPECT_TRUE(Grid->GetMultiCell());
        EXPECT_FALSE(Grid->GetDragSelecting());
        // The focus ends on the row where the drag was released.
        EXPECT_EQ(Grid->GetFocusedNode(), Row(c.ToRow));
        EXPECT_FALSE(Grid->GetEditing()) << "a drag over several cells opens no editor";
    }
    // A click inside the block selects only that cell again.
    User.Click(CellPoint(Row(4), 2));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev4"}));
    EXPECT_EQ(Grid->GetSelectedColumnCount(), 1);
}

TEST_F(XPTreeList, ARightClickInsideTheBlockKeepsItAndOutsideMovesTheFocus) {
    ShowAndPump();
    User.Drag(CellPoint(Row(1), 0), CellPoint(Row(3), 1));
    // The right click lands inside the block of rows 1 to 3, columns 0 to 1, so the rows, the
    // focus on row 3 and both columns remain.
    User.Click(CellPoint(Row(2), 1), nullptr, os::input::EButton::Right);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1", "dev2", "dev3"}));
    EXPECT_EQ(Grid->GetFocusedNode(), Row(3));
    EXPECT_EQ(Grid->GetSelectedColumnCount(), 2);

    // Outside the block, the right click moves the focus to row 6 and the selection to column 2.
    User.Click(CellPoint(Row(6), 2), nullptr, os::input::EButton::Right);
    EXPECT_EQ(Grid->GetFocusedNode(), Row(6));
    EXPECT_EQ(Grid->GetFirstSelectedColumn(), 2);
}

TEST_F(XPTreeList, ShiftWithKeysExtendsTheBlockFromTheAnchorCell) {
    // With no editor opened by the click, the arrow keys reach the grid's block handling.
    NoEditorOnClick();
    ShowAndPump();
    User.Click(CellPoint(Row(2), 1));
    struct TCase {
        int Key;
        std::vector<int> Block; // first, last, anchor column; anchor, end, focus row
    };
    const TCase cases[] = {
        // On the first selected column the anchor row follows, elsewhere the end row.
        {os::VK_DOWN, {1, 1, 1, 3, 2, 2}},
        {os::VK_RIGHT, {1, 2, 1, 2, 3, 2}},
        {os::VK_DOWN, {1, 2, 1, 2, 4, 2}},
    };
    for (const TCase& c : cases) {
        // Shift+Right widens the columns to 1..2; the last Shift+Down moves the end row to 4, so
        // rows 2 to 4 end up selected.
        User.Key(c.Key, {os::VK_SHIFT});
        EXPECT_EQ(Block(), c.Block) << c.Key;
    }
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev2", "dev3", "dev4"}));
    // Without Shift the block collapses onto the focused cell.
    User.Key(os::VK_LEFT);
    User.Key(os::VK_UP);
    EXPECT_EQ(Block(), (std::vector<int>{1, 1, 1, 3, 3, 3}));

    User.Key('A', {os::VK_CONTROL});
    EXPECT_EQ(Grid->GetFirstSelectedColumn(), 0);
    EXPECT_EQ(Grid->GetLastSelectedColumn(), 2);
    EXPECT_EQ(Grid->GetSelectedCount(), 30);
}

TEST_F(XPTreeList, DraggingBeyondAnEdgeScrollsAtASpeedByTheDistance) {
    // Auto width off and three 200-pixel columns make 600 pixels of content in a 330-wide grid,
    // which leaves room to scroll sideways.
    Grid->SetOptions(Grid->GetOptions() - grid::TdxTreeListOptions{grid::aoAutoWidth});
    for (int i = 0; i < Grid->GetColumnCount(); ++i)
        Grid->GetColumn(i)->SetWidth(200);
    ShowAndPump();
    os::RECT bounds{};
    os::GetWindowRect(Grid->GetHandle(), &bounds);

    // Below the bottom: one line down at once, again every 150 ms at 10 pixels.
    User.MoveTo(CellPoint(Row(0), 0));
    User.Press();
    User.MoveTo(vcl::Point(bounds.left + 50, bounds.bottom + 10));
    // The move 10 pixels below the grid scrolls one row at once; the next row comes at 150 ms, not
    // at 149.
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Wait(149);
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Wait(1);
    EXPECT_EQ(Grid->GetTopRow(), 2);
    // 40 pixels or more: the shortest interval.
    User.MoveTo(vcl::Point(bounds.left + 50, bounds.bottom + 40));
    // Moving to 40 pixels below scrolls again at once; after that, USER_TIMER_MINIMUM ms is enough
    // for the next row.
    EXPECT_EQ(Grid->GetTopRow(), 3);
    Wait(os::USER_TIMER_MINIMUM);
    EXPECT_EQ(Grid->GetTopRow(), 4);
    // Back inside: the scrolling stops.
    User.MoveTo(CellPoint(Grid->GetTopNode(), 0));
    const int top = Grid->GetTopRow();
    Wait(400);
    EXPECT_EQ(Grid->GetTopRow(), top);
    User.Release();

    // Left of the control: one column to the left.
    Grid->SetLeftCoord(300);
    const int left = Grid->GetLeftCoord();
    User.MoveTo(CellPoint(Row(5), 1));
    User.Press();
    User.MoveTo(vcl::Point(bounds.left - 10, bounds.top + 60));
    EXPECT_LT(Grid->GetLeftCoord(), left);
    User.Release();
    const int stopped = Grid->GetLeftCoord();
    Wait(400);
    EXPECT_EQ(Grid->GetLeftCoord(), stopped) << "the release stops the timer";
}

TEST_F(XPTreeList, ClipboardKeysReachTheFormButNotTheGridWhileNoCellIsEdited) {
    // Automatic copying of the selection is switched on; even so, none of the keys below may
    // change the clipboard or the cell.
    Grid->SetOptionsEx(Grid->GetOptionsEx() + grid::TdxTreeListOptionsEx{grid::aoAutoCopySelectedToClipboard});
    NoEditorOnClick();
    ShowAndPump();
    TLog log;
    Grid->OnKeyDown = [&](vcl::TObject*, os::WORD& key, vcl::TShiftState) { log.Add(std::to_string(key)); };
    User.Click(CellPoint(Row(1), 0));
    vcl::Clipboard().SetAsText("untouched");
    struct TCase {
        int Key;
        int Modifier;
    };
    // Delete, Ctrl+C, Ctrl+X, Ctrl+V, Shift+Insert and Ctrl+Insert. Each still reaches OnKeyDown,
    // while the clipboard stays untouched, dev1 keeps its text and no editor opens.
    const TCase cases[] = {{os::VK_DELETE, 0},        {'C', os::VK_CONTROL},        {'X', os::VK_CONTROL},
                           {'V', os::VK_CONTROL},     {os::VK_INSERT, os::VK_SHIFT}, {os::VK_INSERT, os::VK_CONTROL}};
    for (const TCase& c : cases) {
        log.Clear();
        if (c.Modifier)
            User.Key(c.Key, {c.Modifier});
        else
            User.Key(c.Key);
        EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), std::to_string(c.Key)), log.Lines.end()) << c.Key;
        EXPECT_EQ(vcl::Clipboard().GetAsText(), "untouched") << c.Key;
        EXPECT_EQ(Row(1)->GetStrings(0), "dev1") << c.Key;
        EXPECT_FALSE(Grid->GetEditing()) << c.Key;
    }
    // During an edit the editor takes them.
    User.Key(os::VK_F2);
    ASSERT_TRUE(Grid->GetEditing());
    // In the editor opened by F2, Ctrl+C copies the cell text dev1.
    User.Key('C', {os::VK_CONTROL});
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "dev1");
}

TEST_F(XPTreeList, TheClipboardCharactersAreClearedUnlessACellIsEdited) {
    NoEditorOnClick();
    ShowAndPump();
    TLog log;
    Grid->OnKeyPress = [&](vcl::TObject*, char16_t& key) { log.Add(std::to_string(int(key))); };
    User.Click(CellPoint(Row(1), 0));
    // Character codes 3, 22 and 24 are Ctrl+C, Ctrl+V and Ctrl+X. OnKeyPress sees them as 0, while
    // Enter (13) passes unchanged.
    for (char16_t key : {char16_t(3), char16_t(22), char16_t(24), u'\r'})
        Grid->Perform(os::WM_CHAR, key, 0);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"0", "0", "0", "13"})) << "cleared before any handling";
    // In an edit they reach the editor: Ctrl+V there pastes.
    vcl::Clipboard().SetAsText("pasted");
    User.Key(os::VK_F2);
    ASSERT_TRUE(Grid->GetEditing());
    // With the editor open, Ctrl+V pastes into it and Enter stores the pasted text in the cell.
    User.Key('V', {os::VK_CONTROL});
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Row(1)->GetStrings(0), "pasted");
}

TEST_F(XPTreeList, ATransparentGridErasesToItsParentsBackground) {
    ShowAndPump();
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    // A 32-bit memory bitmap the size of the grid. Pixel 5,5 is set to 0x123456 before each case,
    // so any erase shows.
    os::HBITMAP bitmap = os::CreateBitmap(Grid->GetWidth(), Grid->GetHeight(), 1, 32, nullptr);
    os::SelectObject(dc, bitmap);
    struct TCase {
        bool Transparent;
        os::COLORREF Pixel;
    };
    // Both cases answer WM_ERASEBKGND with 1. The opaque grid leaves the pixel alone; the
    // transparent one paints the parent's clBtnFace over it.
    for (const TCase& c : {TCase{false, 0x123456}, TCase{true, Rgb(vcl::clBtnFace)}}) {
        os::SetPixel(dc, 5, 5, 0x123456);
        Grid->SetTransparent(c.Transparent);
        EXPECT_EQ(Grid->Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc), 0), 1);
        EXPECT_EQ(os::GetPixel(dc, 5, 5), c.Pixel) << c.Transparent;
    }
    os::DeleteDC(dc);
    os::DeleteObject(bitmap);
}

TEST_F(XPTreeList, CopyingPutsTheBlockAsTabSeparatedLinesWithAPictureOfItsColumns) {
    // Three top-level rows, the middle one expanded with the child chip. Row(2) is dev2 because
    // the child is not a top-level row.
    Grid->ClearNodes();
    AddRow({"dev0", "Rivel", "QFP100"});
    TdxTreeListNode* parent = AddRow({"board", "Tasko", "BGA"});
    AddRow({"chip", "Tasko", "QFN"}, parent);
    parent->Expand(false);
    AddRow({"dev2", "Tasko", "QFP102"});
    ShowAndPump();
    User.Drag(CellPoint(Row(0), 0), CellPoint(Row(2), 2));
    // One line per row, with cells joined by tabs and each line ended by CR LF.
    Grid->CopySelectedToClipboard();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "dev0\tRivel\tQFP100\r\nboard\t\r\ndev2\tTasko\tQFP102\r\n")
        << "a parent row gives its first cell only";

    // The block's rows are top-level rows by their index among siblings: the child (index 0)
    // with dev0 (index 0) is the block of the first row alone.
    User.Drag(CellPoint(Row(0), 1), CellPoint(parent->GetItem(0), 2));
    EXPECT_EQ(Grid->GetFocusedNode(), parent->GetItem(0));
    Grid->CopySelectedToClipboard();
    // Only dev0's columns 1 and 2 are copied. The picture is as wide as those two columns' display
    // widths and one cell high.
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "Rivel\tQFP100\r\n");
    ASSERT_TRUE(vcl::Clipboard().HasFormat(os::CF_BITMAP));
    vcl::TBitmap picture;
    picture.Assign(&vcl::Clipboard());
    EXPECT_EQ(picture.GetWidth(), Grid->GetColumn(1)->GetDisplayWidth() + Grid->GetColumn(2)->GetDisplayWidth());
    EXPECT_EQ(picture.GetHeight(), Grid->GetCellHeightInPixels());
    EXPECT_EQ(Grid->GetFocusedNode(), parent->GetItem(0)) << "the focus is put back";

    // Without a selected row nothing is copied.
    Grid->ClearSelection();
    vcl::Clipboard().SetAsText("kept");
    Grid->CopySelectedToClipboard();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "kept");
}

TEST_F(XPTreeList, TheBlockCellsAreReadAndWrittenByTheirPlaceInTheSelection) {
    ShowAndPump();
    // The block is rows 3 to 4 and columns 1 to 2. Selection-relative access takes the column
    // place first, then the row place: (1, 1) is column 2 of row 4, QFP104.
    User.Drag(CellPoint(Row(3), 1), CellPoint(Row(4), 2));
    EXPECT_EQ(Grid->GetSelectedColumn(0), Grid->GetColumn(1));
    EXPECT_EQ(Grid->GetSelectedColumn(2), nullptr);
    EXPECT_EQ(Grid->GetSelectionCellText(1, 1), "QFP104");
    // A column place or row place of 2 is past this two-by-two block and reads empty.
    EXPECT_EQ(Grid->GetSelectionCellText(2, 0), "");
    EXPECT_EQ(Grid->GetSelectionCellText(0, 2), "");
    // Place (0, 1) is column 1 of row 4; the write with row place 5 lies outside the block and is
    // not checked.
    Grid->SetSelectionCellText(0, 1, "Vento");
    Grid->SetSelectionCellText(0, 5, "lost");
    EXPECT_EQ(Row(4)->GetStrings(1), "Vento");
    // GetCellText takes the absolute column and row; column 3 and row 30 are one past the last and
    // read empty.
    EXPECT_EQ(Grid->GetCellText(0, 7), "dev7");
    EXPECT_EQ(Grid->GetCellText(3, 7), "");
    EXPECT_EQ(Grid->GetCellText(0, 30), "");
    Grid->SetCellText(2, 0, "TSOP");
    Grid->SetCellText(2, -1, "lost");
    EXPECT_EQ(Row(0)->GetStrings(2), "TSOP");
}

TEST_F(XPTreeList, ARemovedColumnClearsTheColumnsAndADeletedStartNodeEndsTheDrag) {
    ShowAndPump();
    User.Click(CellPoint(Row(1), 1));
    // Freeing a column clears the selected columns and sets the anchor column to -1.
    vcl::FreeObject(Grid->GetColumn(2));
    EXPECT_EQ(Grid->GetSelectedColumnCount(), 0);
    EXPECT_EQ(Grid->GetAnchorColumn(), -1);

    User.MoveTo(CellPoint(Row(2), 0));
    User.Press();
    ASSERT_TRUE(Grid->GetDragSelecting());
    // Deleting the row the drag started on ends the drag; the move and release after it find no
    // drag running.
    Row(2)->Delete();
    EXPECT_FALSE(Grid->GetDragSelecting());
    User.MoveTo(CellPoint(Row(4), 1));
    User.Release();
}

TEST_F(XPTreeList, AnEditRaisesTheChangedEventOnlyWhenTheTextChanged) {
    ShowAndPump();
    TLog log;
    Grid->OnEditedAndChanged = [&](vcl::TObject*, TdxTreeListNode* node) { log.Add(node->GetStrings(0)); };
    int edited = 0;
    Grid->OnEdited = [&](vcl::TObject*, TdxTreeListNode*) { ++edited; };
    // The click opens the editor at once, since aoImmediateEditor is on by default. Typing the
    // same text, dev2, raises OnEdited but not OnEditedAndChanged.
    User.Click(CellPoint(Row(2), 0));
    ASSERT_TRUE(Grid->GetEditing());
    User.Type("dev2");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(edited, 1);
    EXPECT_TRUE(log.Lines.empty()) << "the same text again";

    User.Key(os::VK_F2);
    // A new text raises the changed event, which logs the row's new first cell, dev2b.
    User.Type("dev2b");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"dev2b"}));
    EXPECT_TRUE(Grid->GetOptionsEx().Contains(grid::aoAutoSortRefresh)) << "switched on again";
}

TEST_F(XPTreeList, TheStylesColourTheBlockItsRowsAndItsColumns) {
    ShowAndPump();
    // The block is rows 1 to 2 of column 1. Row 2, column 0 shares only the row; row 5, column 1
    // only the column; row 5, column 2 neither.
    User.Drag(CellPoint(Row(1), 1), CellPoint(Row(2), 1));
    const os::COLORREF window = Rgb(vcl::clWindow);
    const os::COLORREF shade = 0xE8E8E8;
    struct TCase {
        TSelectionDrawStyle Style;
        os::COLORREF InBlock, RowOnly, ColumnOnly, Outside;
    };
    const TCase cases[] = {
        {TSelectionDrawStyle::sdsRowColumn, Rgb(vcl::clHotLight), shade, shade, window},
        {TSelectionDrawStyle::sdsCellsOnly, Rgb(vcl::clHighlight), window, window, window},
        {TSelectionDrawStyle::sdsDefault, Rgb(vcl::clHighlight), Rgb(vcl::clHighlight), window, window},
    };
    for (const TCase& c : cases) {
        Grid->SetSelectionDrawStyle(c.Style);
        // The pump lets the repaint run before the pixels are read.
        Pump();
        const int style = static_cast<int>(c.Style);
        EXPECT_EQ(CellPixel(Row(1), 1), c.InBlock) << style;
        EXPECT_EQ(CellPixel(Row(2), 0), c.RowOnly) << style;
        EXPECT_EQ(CellPixel(Row(5), 1), c.ColumnOnly) << style;
        EXPECT_EQ(CellPixel(Row(5), 2), c.Outside) << style;
    }

    // The odd rows by their absolute index.
    Grid->SetSelectionDrawStyle(TSelectionDrawStyle::sdsRowColumn);
    // Row 5, outside the block, takes the odd row colour; row 6 keeps clWindow.
    Grid->SetShowOddRowColor(true);
    Grid->SetOddRowColor(0xD0F0F0);
    Pump();
    EXPECT_EQ(CellPixel(Row(5), 2), 0xD0F0F0u);
    EXPECT_EQ(CellPixel(Row(6), 2), window);
}

TEST_F(XPTreeList, WithoutRectangularSelectionTheBlockRunsLikeText) {
    ShowAndPump();
    Grid->SetRectangularSelection(false);
    User.Drag(CellPoint(Row(1), 1), CellPoint(Row(3), 2));
    // From (row 1, column 1) to (row 3, column 2) in reading order.
    struct TCase {
        int Row, Column;
        bool Selected;
    };
    const TCase cases[] = {{1, 0, false}, {1, 1, true}, {1, 2, true}, {2, 0, true},
                           {2, 2, true},  {3, 0, true}, {3, 2, true}, {4, 1, false}};
    // Row 1 is selected from column 1, row 2 wholly, and row 3 up to column 2, its last column;
    // row 1, column 0 and row 4 stay out.
    for (const TCase& c : cases)
        EXPECT_EQ(CellPixel(Row(c.Row), c.Column) == Rgb(vcl::clHotLight), c.Selected) << c.Row << "," << c.Column;
}

TEST_F(XPTreeList, TheSpreadsheetStyleOutlinesAndTintsTheBlock) {
    Grid->SetSelectionDrawStyle(TSelectionDrawStyle::sdsSpreadsheet);
    ShowAndPump();
    User.Drag(CellPoint(Row(1), 1), CellPoint(Row(2), 2));
    Pump();
    const vcl::TRect first = Grid->CellRect(Row(1), 1);
    const vcl::TRect last = Grid->CellRect(Row(2), 2);
    const os::COLORREF frame = Rgb(vcl::cl3DDkShadow);
    // The cl3DDkShadow frame covers the block's top-left corner, a pixel one in and five down on
    // its left side, and its bottom-right corner.
    EXPECT_EQ(ClientPixel(Grid, first.left, first.top), frame);
    EXPECT_EQ(ClientPixel(Grid, first.left + 1, first.top + 5), frame);
    EXPECT_EQ(ClientPixel(Grid, last.right - 1, last.bottom - 2), frame);
    // White AND the tint is the tint: 30 % highlight, 70 % white.
    const os::COLORREF highlight = Rgb(vcl::clHighlight);
    // mix gives round((76x + 179 * 255) / 255) per channel: 0 becomes 179, 255 stays 255, and 51
    // becomes round(194.2) = 194.
    auto mix = [](int x) { return static_cast<int>(std::lround((x * 76.0 + 255 * 179.0) / 255.0)); };
    const os::COLORREF tint = os::RGB(mix(os::GetRValue(highlight)), mix(os::GetGValue(highlight)), mix(os::GetBValue(highlight)));
    EXPECT_EQ(ClientPixel(Grid, last.right - 4, last.top + 3), tint);
    EXPECT_EQ(CellPixel(Row(5), 2), Rgb(vcl::clWindow));
    ExpectLooksLikeControls("xp_tree_list_spreadsheet.png");
}

TEST_F(XPTreeList, TheUltraFlatBorderTakesTheBorderColour) {
    Grid->SetBorderStyle(vcl::TBorderStyle::bsSingle);
    Grid->SetLookAndFeel(grid::lfUltraFlat);
    ShowAndPump();
    // The grid fills the client, so client point 0,0 is its top-left border pixel, drawn first in
    // the default clWindowFrame.
    const vcl::TPoint corner = Form->ClientToScreen(vcl::Point(0, 0));
    EXPECT_EQ(ScreenPixel(corner.x, corner.y), Rgb(vcl::clWindowFrame));
    Grid->SetBorderColor(0x2040C0);
    Pump();
    EXPECT_EQ(ScreenPixel(corner.x, corner.y), 0x2040C0u);
    // A point on the bottom border line takes the new colour as well.
    EXPECT_EQ(ScreenPixel(corner.x + 100, corner.y + 199), 0x2040C0u);
}

TEST_F(XPTreeList, TheRowColumnLookOfABlock) {
    ShowAndPump();
    User.Drag(CellPoint(Row(1), 0), CellPoint(Row(3), 1));
    Pump();
    ExpectLooksLikeControls("xp_tree_list_row_column.png");
}

// ---- Keeping the state across a rebuild ------------------------------------------------------------

class XPTreeListState : public XPTreeList {
protected:
    // The same rows again, new nodes.
    void Rebuild(int count = 30) {
        // Same texts as in SetUp but new node objects, so the selection is gone until a restore
        // brings it back.
        Grid->BeginUpdate();
        Grid->ClearNodes();
        for (int i = 0; i < count; ++i)
            AddRow({"dev" + std::to_string(i), i % 2 ? "Rivel" : "Tasko", "QFP" + std::to_string(100 + i)});
        Grid->EndUpdate();
    }
};

TEST_F(XPTreeListState, SelectedFocusedAndTopRowsComeBackAfterARebuild) {
    ShowAndPump();
    Row(3)->SetSelected(true);
    Row(7)->SetSelected(true);
    Grid->SetFocusedNode(Row(7));
    Grid->SetTopRow(5);
    // The saved state holds rows 3 and 7 selected, row 7 focused and 5 at the top;
    // TreeListStateKept reports it until the restore uses it.
    SaveTreeListState(Grid);
    EXPECT_TRUE(TreeListStateKept(Grid));
    Rebuild();
    EXPECT_EQ(Grid->GetSelectedCount(), 0);
    RestoreTreeListState(Grid);
    EXPECT_FALSE(TreeListStateKept(Grid));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev3", "dev7"}));
    EXPECT_EQ(Grid->GetFocusedNode(), Row(7));
    EXPECT_EQ(Grid->GetTopIndex(), 5);

    // Rows that are gone stay gone; letter case does not matter for the selection.
    Row(12)->SetSelected(true);
    SaveTreeListState(Grid);
    // Only 10 rows come back, so row 12 cannot be restored, while dev3 renamed to DEV3 still
    // matches.
    Rebuild(10);
    Row(3)->SetStrings(0, "DEV3");
    RestoreTreeListState(Grid);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"DEV3", "dev7"}));
}

TEST_F(XPTreeListState, ASecondSaveKeepsTheFirstAndARestoreWithoutSaveDoesNothing) {
    Row(1)->SetSelected(true);
    SaveTreeListState(Grid);
    Grid->ClearSelection();
    Row(2)->SetSelected(true);
    // A save while a state is kept leaves the first one: the restore brings back dev1 and drops
    // row 2.
    SaveTreeListState(Grid);
    RestoreTreeListState(Grid);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1"}));

    Row(4)->SetSelected(true);
    // Nothing is kept now, so this restore leaves dev1 and dev4 as they are.
    RestoreTreeListState(Grid);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1", "dev4"}));
}

TEST_F(XPTreeListState, NodesWithTheSameTextsShareAKeyAndTheLastTakesTheFocus) {
    Grid->ClearNodes();
    // The rows read single0, twin, single2, twin, each followed by x and y, so rows 1 and 3 have
    // identical texts.
    for (int i = 0; i < 4; ++i)
        AddRow({i % 2 ? "twin" : "single" + std::to_string(i), "x", "y"});
    Grid->GetItem(1)->SetSelected(true);
    Grid->SetFocusedNode(Grid->GetItem(1));
    SaveTreeListState(Grid);
    // Row 1's key selects both rows that share it, and the focus goes to the last match, row 3.
    RestoreTreeListState(Grid);
    EXPECT_TRUE(Grid->GetItem(1)->GetSelected());
    EXPECT_TRUE(Grid->GetItem(3)->GetSelected());
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(3));
}

TEST_F(XPTreeListState, AOneColumnListWithEmptyTextsKeysItsNodesByTheirData) {
    vcl::FreeObject(Grid->GetColumn(2));
    vcl::FreeObject(Grid->GetColumn(1));
    Grid->ClearNodes();
    // With one column and no texts, the rows differ only by their data, 100 to 104.
    for (int i = 0; i < 5; ++i)
        Grid->Add()->SetData(100 + i);
    Grid->GetItem(2)->SetSelected(true);
    Grid->GetItem(3)->SetSelected(true);
    SaveTreeListState(Grid);
    Grid->ClearNodes();
    // Rebuilt in reverse, data 103 and 102 now sit at indexes 1 and 2.
    for (int i = 4; i >= 0; --i)
        Grid->Add()->SetData(100 + i);
    RestoreTreeListState(Grid);
    EXPECT_TRUE(Grid->GetItem(1)->GetSelected()) << "data 103";
    EXPECT_TRUE(Grid->GetItem(2)->GetSelected()) << "data 102";
    EXPECT_EQ(Grid->GetSelectedCount(), 2);
}

TEST_F(XPTreeListState, EachGridKeepsItsOwnState) {
    // A second grid with one column and five rows, port0 to port4, restored in the opposite order
    // to Grid.
    auto* other = vcl::Create<TXPTreeList>(Form);
    other->SetParent(Form);
    other->CreateColumn();
    for (int i = 0; i < 5; ++i)
        other->Add()->SetStrings(0, "port" + std::to_string(i));
    Row(6)->SetSelected(true);
    other->GetItem(2)->SetSelected(true);
    SaveTreeListState(Grid);
    SaveTreeListState(other);
    Rebuild();
    other->ClearSelection();
    RestoreTreeListState(other);
    RestoreTreeListState(Grid);
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev6"}));
    EXPECT_TRUE(other->GetItem(2)->GetSelected());
    EXPECT_EQ(other->GetSelectedCount(), 1);

    // A freed grid takes its kept state with it.
    SaveTreeListState(other);
    EXPECT_TRUE(TreeListStateKept(other));
    // other is freed while it still holds a kept state; Grid can still save and restore its own
    // afterwards.
    vcl::FreeObject(other);
    SaveTreeListState(Grid);
    EXPECT_TRUE(TreeListStateKept(Grid));
    RestoreTreeListState(Grid);
    EXPECT_FALSE(TreeListStateKept(Grid));
}

TEST_F(XPTreeListState, WithoutMultiSelectionOnlyFocusAndTopComeBack) {
    Grid->SetOptions(Grid->GetOptions() - grid::TdxTreeListOptions{grid::aoMultiSelect});
    // With multi-selection off, only the focused row 4 is set. After the rebuild it is focused
    // again and is also the one selected row.
    Grid->SetFocusedNode(Row(4));
    SaveTreeListState(Grid);
    Rebuild();
    RestoreTreeListState(Grid);
    EXPECT_EQ(Grid->GetFocusedNode(), Row(4));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev4"}));
}

} // namespace
} // namespace gorvik
