// Copying from the tree list: the selection as tab-separated text in tree order with a picture of
// the rows, every node with a header line, and the columns a descendant copies.
#include "GridTestSupport.h"

#include "os/resources/Clipboard.h"
#include "vcl/Clipbrd.h"

namespace {

using namespace grid;
using gridtest::GridTest;

// Fixture with three columns of 80, 100 and 90 pixels (270 in all), eight rows, multi-select and
// auto-copy. The clipboard is preset to "before", so a test can tell when nothing was copied.
class TreeListClipboard : public GridTest {
protected:
    void SetUp() override {
        MakeForm(360, 200);
        MakeGrid({{"Vendor", 80}, {"Device", 100}, {"ID Code", 90}});
        Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoMultiSelect});
        Grid->SetOptionsEx(Grid->GetOptionsEx() + TdxTreeListOptionsEx{aoAutoCopySelectedToClipboard});
        for (int i = 0; i < 8; ++i)
            AddRow({"Vendor" + std::to_string(i), "Part" + std::to_string(i), "$0000000" + std::to_string(i)});
        vcl::Clipboard().SetAsText("before");
    }

    // Holds Ctrl around a click on column 0 of the given row, which adds that row to the
    // selection.
    void CtrlClick(int row) {
        User.KeyDown(os::VK_CONTROL);
        User.Click(CellPoint(Grid->GetItem(row), 0));
        User.KeyUp(os::VK_CONTROL);
    }
};

// Rows are selected in the order 5, 2, 3 but copied in tree order 2, 3, 5. Cells are separated by
// tabs and each line ends with CRLF.
TEST_F(TreeListClipboard, CtrlCCopiesTheSelectedRowsInTreeOrderWithAPicture) {
    ShowAndPump();
    User.Click(CellPoint(Grid->GetItem(5), 0));
    CtrlClick(2);
    CtrlClick(3);
    User.Key('C', {os::VK_CONTROL});
    EXPECT_EQ(vcl::Clipboard().GetAsText(),
              "Vendor2\tPart2\t$00000002\r\nVendor3\tPart3\t$00000003\r\nVendor5\tPart5\t$00000005\r\n");
    ASSERT_TRUE(vcl::Clipboard().HasFormat(os::CF_BITMAP));
    vcl::TBitmap picture;
    picture.Assign(&vcl::Clipboard());
    // The picture is as tall as three rows and as wide as the three visible columns, 80 + 100 + 90
    // = 270.
    EXPECT_EQ(picture.GetHeight(), 3 * Grid->GetRowHeightInPixels());
    EXPECT_EQ(picture.GetWidth(), 270);

    // Ctrl+Insert copies as well; a hidden column is left out and the display order is kept.
    Grid->GetColumn(1)->SetVisible(false);
    // With column 1 hidden and column 2 moved to display position 0, each line becomes ID code
    // then vendor.
    Grid->GetColumn(2)->SetColIndex(0);
    User.Key(os::VK_INSERT, {os::VK_CONTROL});
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "$00000002\tVendor2\r\n$00000003\tVendor3\r\n$00000005\tVendor5\r\n");
}

TEST_F(TreeListClipboard, NothingIsCopiedWithoutTheOptionOrASelection) {
    ShowAndPump();
    Grid->SetFocus();
    // With no selected row, Ctrl+C leaves "before" on the clipboard. With the auto-copy option off
    // it does too, yet an explicit CopySelectedToClipboard still copies.
    User.Key('C', {os::VK_CONTROL});
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "before");
    User.Click(CellPoint(Grid->GetItem(1), 0));
    Grid->SetOptionsEx(Grid->GetOptionsEx() - TdxTreeListOptionsEx{aoAutoCopySelectedToClipboard});
    User.Key('C', {os::VK_CONTROL});
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "before");
    Grid->CopySelectedToClipboard();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "Vendor1\tPart1\t$00000001\r\n");
}

TEST_F(TreeListClipboard, CopyingEverythingPutsTheCaptionsFirstAndTakesCollapsedNodes) {
    Grid->ClearNodes();
    TdxTreeListNode* chain = AddRow({"Chain 1"});
    AddRow({"Vendor", "FPGA", "$0A001093"}, chain);
    AddRow({"Chain 2"});
    // The first line holds the column captions. Each node follows, the child of "Chain 1"
    // included. Cells with no text give empty fields between the tabs.
    Grid->CopyAllToClipboard();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "Vendor\tDevice\tID Code\r\n"
                                            "Chain 1\t\t\r\n"
                                            "Vendor\tFPGA\t$0A001093\r\n"
                                            "Chain 2\t\t\r\n");
}

// A descendant that copies only the columns of its block selection.
class TBlockCopyList : public TdxTreeList {
public:
    using TdxTreeList::TdxTreeList;
    // First and Last are inclusive indexes of visible columns. The defaults 1 and 2 pick the
    // second and third columns.
    int First = 1;
    int Last = 2;

protected:
    // Both the copied text and the picture follow this list: the picture is as wide as the two
    // chosen columns together.
    std::vector<TdxTreeListColumn*> GetCopyColumns() override {
        std::vector<TdxTreeListColumn*> columns;
        for (int i = First; i <= Last; ++i)
            columns.push_back(GetVisibleColumn(i));
        return columns;
    }
};

TEST_F(TreeListClipboard, ADescendantChoosesTheColumnsCopied) {
    // The grid is built by hand because the fixture's MakeGrid makes the plain tree list, not this
    // descendant.
    auto* grid = vcl::Create<TBlockCopyList>(Form);
    grid->SetParent(Form);
    grid->SetBounds(0, 0, 300, 150);
    grid->SetOptions(grid->GetOptions() + TdxTreeListOptions{aoMultiSelect});
    for (const char* caption : {"Key", "Value", "Unit"})
        grid->CreateColumn()->SetCaption(caption);
    for (int i = 0; i < 2; ++i) {
        TdxTreeListNode* node = grid->Add();
        node->SetStrings(0, "key" + std::to_string(i));
        node->SetStrings(1, std::to_string(i * 10));
        node->SetStrings(2, "MHz");
        node->SetSelected(true);
    }
    ShowAndPump();
    grid->CopySelectedToClipboard();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "0\tMHz\r\n10\tMHz\r\n");
    vcl::TBitmap picture;
    picture.Assign(&vcl::Clipboard());
    EXPECT_EQ(picture.GetWidth(), grid->GetVisibleColumn(1)->GetDisplayWidth() + grid->GetVisibleColumn(2)->GetDisplayWidth());
}

} // namespace
