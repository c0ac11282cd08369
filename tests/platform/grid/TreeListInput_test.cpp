// The tree list worked by a user: moving the focus and selecting with keys and mouse, expanding
// nodes, sorting, sizing and moving columns by their headers, and searching by typing.
#include "GridTestSupport.h"

#include "vcl/ExtCtrls.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

class TreeListInput : public GridTest {
protected:
    void SetUp() override {
        MakeForm(360, 240);
        MakeGrid({{"Device", 120}, {"Family", 110}, {"Package", 100}});
        Grid->SetShowGrid(true);
        Grid->BeginUpdate();
        for (int i = 0; i < 200; ++i)
            AddRow({"dev" + std::to_string(i), i % 2 ? "Spartan" : "Cyclone", "QFP" + std::to_string(100 + i)});
        Grid->EndUpdate();
    }

    void MultiSelect() { Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoMultiSelect}); }

    TdxTreeListNode* Row(int i) { return Grid->GetRow(i); }

    void ClickWith(int modifier, TdxTreeListNode* node, int column = 0) {
        User.KeyDown(modifier);
        User.Click(CellPoint(node, column));
        User.KeyUp(modifier);
    }
};

TEST_F(TreeListInput, KeysMoveTheFocusAndTheViewFollows) {
    ShowAndPump();
    TLog log;
    Grid->OnChangeNode = [&](vcl::TObject*, TdxTreeListNode*, TdxTreeListNode* node) { log.Add(node->GetStrings(0)); };
    User.Click(CellPoint(Row(0), 0));
    struct TCase {
        int Key;
        int Row;
    };
    const int page = Grid->GetPageRowCount();
    const TCase cases[] = {
        {os::VK_DOWN, 1}, {os::VK_DOWN, 2}, {os::VK_UP, 1}, {os::VK_NEXT, 1 + page},
        {os::VK_END, 199}, {os::VK_UP, 198}, {os::VK_HOME, 0}, {os::VK_UP, 0},
    };
    for (const TCase& c : cases) {
        User.Key(c.Key);
        ASSERT_EQ(Grid->GetFocusedNode(), Row(c.Row)) << c.Key;
        EXPECT_GE(c.Row, Grid->GetTopRow());
        EXPECT_LT(c.Row, Grid->GetTopRow() + page);
        EXPECT_TRUE(Row(c.Row)->GetSelected());
    }
    EXPECT_EQ(Grid->GetSelectedCount(), 1);
    // Up on the first row changes nothing, so the last entry is the Home.
    EXPECT_EQ(log.Lines.back(), "dev0");
    EXPECT_EQ(log.Lines.size(), 8u);
}

TEST_F(TreeListInput, LeftAndRightMoveBetweenColumnsAndOpenOrCloseNodes) {
    TdxTreeListNode* parent = Row(0);
    AddRow({"child"}, parent);
    ShowAndPump();
    TLog log;
    Grid->OnChangeColumn = [&](vcl::TObject*, TdxTreeListNode*, int column) { log.Add(std::to_string(column)); };
    User.Click(CellPoint(parent, 0));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"0"}));
    log.Clear();
    User.Key(os::VK_RIGHT);
    EXPECT_TRUE(parent->GetExpanded());
    User.Key(os::VK_RIGHT);
    User.Key(os::VK_RIGHT);
    User.Key(os::VK_RIGHT);
    EXPECT_EQ(Grid->GetFocusedColumn(), 2);
    User.Key(os::VK_LEFT);
    User.Key(os::VK_LEFT);
    User.Key(os::VK_LEFT);
    EXPECT_EQ(Grid->GetFocusedColumn(), 0);
    EXPECT_FALSE(parent->GetExpanded());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"1", "2", "1", "0"}));
    // On a child, Left goes to the parent.
    parent->Expand(false);
    Grid->SetFocusedNode(parent->GetItem(0));
    User.Key(os::VK_LEFT);
    EXPECT_EQ(Grid->GetFocusedNode(), parent);
}

TEST_F(TreeListInput, ShiftAndCtrlKeysBuildAMultiSelection) {
    MultiSelect();
    ShowAndPump();
    User.Click(CellPoint(Row(2), 0));
    User.Key(os::VK_DOWN, {os::VK_SHIFT});
    User.Key(os::VK_DOWN, {os::VK_SHIFT});
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev2", "dev3", "dev4"}));
    // Ctrl moves the focus alone; Ctrl+Space adds the focused row.
    User.Key(os::VK_DOWN, {os::VK_CONTROL});
    User.Key(os::VK_DOWN, {os::VK_CONTROL});
    User.Key(os::VK_SPACE, {os::VK_CONTROL});
    EXPECT_EQ(Grid->GetFocusedNode(), Row(6));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev2", "dev3", "dev4", "dev6"}));
    // Shift back up from the new anchor: the range replaces the rest.
    User.Key(os::VK_UP, {os::VK_SHIFT});
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev5", "dev6"}));
    ExpectLooksLike(Form->GetHandle(), "keyboard_selection.png");
    User.Key('A', {os::VK_CONTROL});
    EXPECT_EQ(Grid->GetSelectedCount(), 200);
}

TEST_F(TreeListInput, TheMouseSelectsOneRowAddsRowsWithCtrlAndRangesWithShift) {
    MultiSelect();
    ShowAndPump();
    User.Click(CellPoint(Row(1), 1));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1"}));
    EXPECT_EQ(Grid->GetFocusedColumn(), 1);
    ClickWith(os::VK_CONTROL, Row(3));
    ClickWith(os::VK_CONTROL, Row(5));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1", "dev3", "dev5"}));
    ClickWith(os::VK_CONTROL, Row(3));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1", "dev5"}));
    ClickWith(os::VK_SHIFT, Row(8));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev3", "dev4", "dev5", "dev6", "dev7", "dev8"}));
    ExpectLooksLike(Form->GetHandle(), "mouse_selection.png");

    // A right click inside the selection keeps it for the context menu.
    User.Click(CellPoint(Row(4), 0), nullptr, os::input::EButton::Right);
    EXPECT_EQ(Grid->GetSelectedCount(), 6);
    EXPECT_EQ(Grid->GetFocusedNode(), Row(4));
    // A press inside keeps it until the release, which leaves the pressed row alone.
    User.MoveTo(CellPoint(Row(6), 0));
    User.Press();
    EXPECT_EQ(Grid->GetSelectedCount(), 6);
    User.Release();
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev6"}));
}

// A descendant that keeps a larger selection when the press starts a drag, as block selections do.
class TDragSelectingList : public TdxTreeList {
public:
    using TdxTreeList::TdxTreeList;

protected:
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override {
        TdxTreeList::MouseDown(button, shift, x, y);
        CancelPendingSelectionClear();
    }
};

TEST_F(TreeListInput, ADescendantMayCancelTheClearingAtTheRelease) {
    Grid->Free();
    Grid = vcl::Create<TDragSelectingList>(Form);
    Grid->SetParent(Form);
    Grid->SetAlign(vcl::alClient);
    Grid->CreateColumn()->SetCaption("Device");
    for (int i = 0; i < 5; ++i)
        AddRow({"dev" + std::to_string(i)});
    MultiSelect();
    ShowAndPump();
    Grid->GetItem(1)->SetSelected(true);
    Grid->GetItem(2)->SetSelected(true);
    User.Click(CellPoint(Grid->GetItem(2), 0));
    EXPECT_EQ(SelectedTexts(), (std::vector<std::string>{"dev1", "dev2"}));
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(2));
}

TEST_F(TreeListInput, ButtonsAndDoubleClicksOpenAndCloseNodes) {
    Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoEditing});
    TdxTreeListNode* parent = Row(0);
    AddRow({"child"}, parent);
    ShowAndPump();
    const vcl::TRect cell = Grid->CellRect(parent, 0);
    const vcl::TPoint button = Grid->ClientToScreen(vcl::Point(cell.left + Grid->GetIndent() / 2, (cell.top + cell.bottom) / 2));
    User.Click(button);
    EXPECT_TRUE(parent->GetExpanded());
    EXPECT_EQ(Grid->GetFocusedNode(), nullptr);
    User.Click(button);
    EXPECT_FALSE(parent->GetExpanded());
    User.DoubleClick(CellPoint(parent, 1));
    EXPECT_TRUE(parent->GetExpanded());
    Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoDblClkExpanding});
    User.DoubleClick(CellPoint(parent, 1));
    EXPECT_TRUE(parent->GetExpanded());
    User.Key(os::VK_SUBTRACT);
    EXPECT_FALSE(parent->GetExpanded());
}

TEST_F(TreeListInput, HeaderClicksSortAndTheirEdgesSizeColumns) {
    Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoAutoSort});
    ShowAndPump();
    TdxTreeListColumn* family = Grid->GetColumn(1);
    const vcl::TRect header = Grid->GetHeaderRect();
    const vcl::TPoint familyHeader = Grid->ClientToScreen(vcl::Point(160, header.top + 5));
    User.Click(familyHeader);
    EXPECT_EQ(family->GetSorted(), TdxSortOrder::soAscending);
    EXPECT_EQ(Row(0)->GetStrings(1), "Cyclone");
    EXPECT_EQ(Row(0)->GetStrings(0), "dev0");
    User.Click(familyHeader);
    EXPECT_EQ(family->GetSorted(), TdxSortOrder::soDescending);
    EXPECT_EQ(Row(0)->GetStrings(1), "Spartan");
    // Without aoMultiSort a click on another header sorts by that column alone.
    User.Click(Grid->ClientToScreen(vcl::Point(20, header.top + 5)));
    EXPECT_EQ(family->GetSorted(), TdxSortOrder::soNone);
    EXPECT_EQ(Row(0)->GetStrings(0), "dev0");
    EXPECT_EQ(Row(1)->GetStrings(0), "dev1");

    // Dragging the right edge of the first header makes its column 40 pixels wider.
    const vcl::TPoint edge = Grid->ClientToScreen(vcl::Point(119, header.top + 5));
    User.Drag(edge, vcl::Point(edge.x + 40, edge.y));
    EXPECT_EQ(Grid->GetColumn(0)->GetWidth(), 160);
    Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoColumnSizing});
    User.Drag(Grid->ClientToScreen(vcl::Point(159, header.top + 5)), vcl::Point(edge.x + 90, edge.y));
    EXPECT_EQ(Grid->GetColumn(0)->GetWidth(), 160);
}

TEST_F(TreeListInput, AHeaderDraggedOntoAnotherMovesItsColumn) {
    ShowAndPump();
    const vcl::TRect header = Grid->GetHeaderRect();
    // The Package header goes to the left half of the Device header.
    User.Drag(Grid->ClientToScreen(vcl::Point(280, header.top + 5)), Grid->ClientToScreen(vcl::Point(10, header.top + 5)));
    EXPECT_EQ(Grid->GetVisibleColumn(0)->GetCaption(), "Package");
    EXPECT_EQ(Grid->GetVisibleColumn(1)->GetCaption(), "Device");
    // The texts stay with their columns.
    EXPECT_EQ(Grid->GetColumn(2)->GetColIndex(), 0);
    EXPECT_EQ(Row(0)->GetStrings(Grid->GetVisibleColumn(0)->GetIndex()), "QFP100");
    Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoColumnMoving});
    User.Drag(Grid->ClientToScreen(vcl::Point(10, header.top + 5)), Grid->ClientToScreen(vcl::Point(300, header.top + 5)));
    EXPECT_EQ(Grid->GetVisibleColumn(0)->GetCaption(), "Package");
}

TEST_F(TreeListInput, TypingSearchesTheFocusedColumnFromTheFocusedRow) {
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoAutoSearch});
    ShowAndPump();
    User.Click(CellPoint(Row(0), 0));
    User.Type("dev1");
    EXPECT_EQ(Grid->GetFocusedNode()->GetStrings(0), "dev1");
    User.Type("5");
    EXPECT_EQ(Grid->GetFocusedNode()->GetStrings(0), "dev15");
    EXPECT_EQ(Grid->GetSearchText(), "dev15");
    // A letter that matches nothing is dropped; Backspace takes the last one back.
    User.Type("x");
    EXPECT_EQ(Grid->GetSearchText(), "dev15");
    User.Key(os::VK_BACK);
    EXPECT_EQ(Grid->GetSearchText(), "dev1");
    // After a pause the typing starts a new search.
    Context().AdvanceTestClock(2000);
    User.Type("dev19");
    EXPECT_EQ(Grid->GetFocusedNode()->GetStrings(0), "dev19");
    User.Key(os::VK_DOWN);
    EXPECT_EQ(Grid->GetSearchText(), "");
    // The Family column searches the family texts.
    User.Key(os::VK_RIGHT);
    User.Type("s");
    EXPECT_EQ(Grid->GetFocusedNode()->GetStrings(1), "Spartan");
}

// An object dragged from a panel beside the tree list, its pointer held at points of the grid.
class TreeListDragOver : public TreeListInput {
protected:
    void SetUp() override {
        TreeListInput::SetUp();
        Source = vcl::Create<vcl::TPanel>(Form);
        Source->SetParent(Form);
        Source->SetAlign(vcl::alLeft);
        Source->SetWidth(60);
        for (int i = 0; i < 200; i += 20)
            AddRow({"dev" + std::to_string(i) + ".child"}, Row(i));
        ShowAndPump();
    }

    void StartDrag() {
        User.MoveTo(Source->ClientToScreen(vcl::Point(20, 20)));
        Source->BeginDrag(false, 5);
    }

    void HoldAt(int y) { User.MoveTo(Grid->ClientToScreen(vcl::Point(50, y))); }

    // Time passes in steps of the scrolling's tick: a timer that is late fires once, as on a
    // busy screen.
    void Advance(unsigned ms) {
        for (unsigned passed = 0; passed < ms; passed += 100) {
            Context().AdvanceTestClock(std::min(100u, ms - passed));
            vcl::Application().ProcessMessages();
        }
    }

    vcl::TPanel* Source = nullptr;
};

TEST_F(TreeListDragOver, AnObjectHeldNearTheTopOrBottomRowScrollsTheRowsByALineATick) {
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoDragScroll});
    const vcl::TRect rows = Grid->GetRowsRect();
    const int cell = Grid->GetCellHeightInPixels();
    StartDrag();
    HoldAt(rows.bottom - cell / 2);
    EXPECT_EQ(Grid->GetTopRow(), 0);
    Advance(100);
    EXPECT_EQ(Grid->GetTopRow(), 1);
    Advance(300);
    EXPECT_EQ(Grid->GetTopRow(), 4);
    // In the middle the rows stay; on the headers or the top row they scroll back.
    HoldAt((rows.top + rows.bottom) / 2);
    Advance(500);
    EXPECT_EQ(Grid->GetTopRow(), 4);
    HoldAt(rows.top - 3);
    Advance(200);
    EXPECT_EQ(Grid->GetTopRow(), 2);
    HoldAt(rows.top + 2);
    Advance(1000);
    EXPECT_EQ(Grid->GetTopRow(), 0);
    // The drag's end stops the scrolling.
    HoldAt(rows.bottom - 2);
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(Source->Dragging());
    Advance(1000);
    EXPECT_EQ(Grid->GetTopRow(), 0);
}

TEST_F(TreeListDragOver, AnObjectRestingOnACollapsedNodeExpandsIt) {
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoDragExpand});
    TdxTreeListNode* first = Row(0);
    TdxTreeListNode* second = Row(2);
    ASSERT_TRUE(first->HasChildren());
    ASSERT_EQ(second->GetStrings(0), "dev2");
    auto middleOf = [&](TdxTreeListNode* node) {
        const vcl::TRect r = Grid->CellRect(node, 1);
        return (r.top + r.bottom) / 2;
    };
    StartDrag();
    HoldAt(middleOf(first));
    Advance(700);
    EXPECT_FALSE(first->GetExpanded());
    // Another node in between starts the wait anew.
    HoldAt(middleOf(second));
    HoldAt(middleOf(first));
    Advance(700);
    EXPECT_FALSE(first->GetExpanded());
    Advance(100);
    EXPECT_TRUE(first->GetExpanded());
    EXPECT_EQ(Row(1)->GetStrings(0), "dev0.child");
    // A node without children stays as it is; a drop ends the drag.
    HoldAt(middleOf(Row(1)));
    Advance(2000);
    User.Release();
    EXPECT_FALSE(Source->Dragging());
}

TEST_F(TreeListDragOver, WithoutTheOptionsDraggingNeitherScrollsNorExpands) {
    const vcl::TRect rows = Grid->GetRowsRect();
    StartDrag();
    HoldAt(Grid->CellRect(Row(0), 1).top + 3);
    Advance(2000);
    HoldAt(rows.bottom - 2);
    Advance(2000);
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(Row(0)->GetExpanded());
    EXPECT_EQ(Grid->GetTopRow(), 0);
}

// Two bands over four columns: the ports and the devices found on them.
class TreeListBands : public GridTest {
protected:
    void SetUp() override {
        MakeForm(420, 160);
        MakeGrid({{"Port", 60}, {"Kind", 90}, {"Device", 80}, {"Package", 100}});
        Grid->GetBands()->Add()->SetCaption("Ports");
        Grid->GetBands()->Add()->SetCaption("Devices");
        Grid->SetShowBands(true);
        Grid->SetShowGrid(true);
        for (int i = 2; i < 4; ++i)
            Grid->GetColumn(i)->SetBandIndex(1);
        AddRow({"USB0", "Hard", "FPGA0", "QFP208"});
        AddRow({"LPT1", "Soft", "CPU1", "BGA256"});
        ShowAndPump();
    }

    vcl::TPoint BandPoint(int x) { return Grid->ClientToScreen(vcl::Point(x, 4)); }
    std::vector<std::string> ShownCaptions() {
        std::vector<std::string> captions;
        for (int i = 0; i < Grid->GetVisibleColumnCount(); ++i)
            captions.push_back(Grid->GetVisibleColumn(i)->GetCaption());
        return captions;
    }
};

TEST_F(TreeListBands, ABandHeaderEdgeSizesTheBandsColumnsInProportion) {
    const TdxHitInfo edge = Grid->GetHitInfo(vcl::Point(149, 4));
    EXPECT_EQ(edge.Kind, TdxHitTest::htBandEdge);
    EXPECT_EQ(edge.Band, 0);
    // Without aoBandSizing the edge is only a band header.
    User.Drag(BandPoint(149), BandPoint(209));
    EXPECT_EQ(Grid->GetBands()->GetItem(0)->GetWidth(), 150);
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoBandSizing});
    User.Drag(BandPoint(149), BandPoint(209));
    EXPECT_EQ(Grid->GetBands()->GetItem(0)->GetWidth(), 210);
    EXPECT_EQ(Grid->GetColumn(0)->GetWidth(), 84); // 60 * 210 / 150
    EXPECT_EQ(Grid->GetColumn(1)->GetWidth(), 126);
    EXPECT_EQ(Grid->GetBands()->GetItem(1)->GetWidth(), 180);
    // Narrower than its columns' minimum widths the band does not go.
    User.Drag(BandPoint(209), BandPoint(0));
    EXPECT_EQ(Grid->GetColumn(0)->GetWidth(), Grid->GetColumn(0)->GetMinWidth());
    EXPECT_EQ(Grid->GetColumn(1)->GetWidth(), Grid->GetColumn(1)->GetMinWidth());
}

TEST_F(TreeListBands, WithAutoWidthASizedBandTakesItsShareFromTheOthers) {
    Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoAutoWidth});
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoBandSizing});
    Pump();
    const int width = Grid->GetClientWidth();
    const int first = Grid->GetBands()->GetItem(0)->GetWidth();
    User.Drag(BandPoint(first - 1), BandPoint(first + 29));
    EXPECT_EQ(Grid->GetBands()->GetItem(0)->GetWidth(), first + 30);
    EXPECT_EQ(Grid->GetBands()->GetItem(0)->GetWidth() + Grid->GetBands()->GetItem(1)->GetWidth(), width);
}

TEST_F(TreeListBands, ABandHeaderDraggedOntoAnotherMovesTheBandWithItsColumns) {
    const std::vector<std::string> before = {"Port", "Kind", "Device", "Package"};
    // Without aoBandMoving nothing moves.
    User.Drag(BandPoint(300), BandPoint(10));
    EXPECT_EQ(ShownCaptions(), before);
    Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoBandMoving});
    // A drop on the band's own place changes nothing.
    User.Drag(BandPoint(300), BandPoint(200));
    EXPECT_EQ(ShownCaptions(), before);
    User.Drag(BandPoint(300), BandPoint(10));
    EXPECT_EQ(Grid->GetBands()->GetItem(0)->GetCaption(), "Devices");
    EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"Device", "Package", "Port", "Kind"}));
    EXPECT_EQ(Grid->GetColumn(2)->GetBandIndex(), 0);
    EXPECT_EQ(Grid->GetColumn(0)->GetBandIndex(), 1);
    ExpectLooksLike(Form->GetHandle(), "bands_moved.png");
    // Dropped on the right half of the last band it goes last again.
    User.Drag(BandPoint(10), BandPoint(Grid->GetBands()->GetItem(1)->GetWidth() + 170));
    EXPECT_EQ(ShownCaptions(), before);
}

TEST_F(TreeListBands, BandsMoveAndHideByCodeWithTheirColumns) {
    Grid->GetBands()->GetItem(0)->SetIndex(1);
    EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"Device", "Package", "Port", "Kind"}));
    Grid->GetBands()->GetItem(1)->SetVisible(false);
    EXPECT_EQ(ShownCaptions(), (std::vector<std::string>{"Device", "Package"}));
    EXPECT_THROW(Grid->GetBands()->Move(0, 2), rtl::EListError);
    Grid->GetBands()->GetItem(0)->SetWidth(360);
    EXPECT_EQ(Grid->GetColumn(2)->GetWidth(), 160);
    EXPECT_EQ(Grid->GetColumn(3)->GetWidth(), 200);
}

} // namespace
