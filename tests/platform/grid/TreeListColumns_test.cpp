// Drop-down, pick and image columns: the list below a pick editor worked by keys and mouse, the
// list-only style, the settings a column hands to its editor, the button event of a plain
// drop-down column, and images shown for values.
#include "GridTestSupport.h"

#include "grid/dxTLClms.h"

#include "vcl/ImgList.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

// Fixture with a 120-pixel Device column and the 140-pixel pick column Speed. Its items at indexes
// 0 to 8 are "-7" to "-1", then "-10" and "-12". Rows 0 to 3 hold speeds "-4", "-5", "-6" and
// "-7".
class TreeListColumns : public GridTest {
protected:
    void SetUp() override {
        MakeForm(360, 200);
        MakeGrid({{"Device", 120}});
        Speed = Grid->CreateColumn<TdxTreeListPickColumn>();
        Speed->SetCaption("Speed Grade");
        Speed->SetWidth(140);
        Speed->SetItems({"-7", "-6", "-5", "-4", "-3", "-2", "-1", "-10", "-12"});
        for (int i = 0; i < 4; ++i)
            AddRow({"dev" + std::to_string(i), "-" + std::to_string(i + 4)});
    }

    // Opens the editor of the speed cell of row `row` by keys.
    TdxInplacePickEdit* EditSpeed(int row) {
        // Shows the grid, focuses the row's speed cell and presses F2. The cast yields null if the
        // open editor is not a pick editor.
        ShowAndPump();
        Grid->SetFocusedNode(Grid->GetItem(row));
        Grid->SetFocusedColumn(1);
        Grid->SetFocus();
        User.Key(os::VK_F2);
        return dynamic_cast<TdxInplacePickEdit*>(Grid->GetInplaceEditor());
    }

    TdxTreeListPickColumn* Speed = nullptr;
    TLog Log;
};

TEST_F(TreeListColumns, APickCellDropsItsListAndKeysChooseAnItem) {
    // Row 1 holds "-5", which is item 2. Alt+Down opens the list with that item current, and two
    // Downs move to item 4, "-3".
    Speed->SetDropDownRows(5);
    TdxInplacePickEdit* editor = EditSpeed(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetEditingText(), "-5");
    User.Key(os::VK_DOWN, {os::VK_MENU});
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetList().GetItemIndex(), 2);
    // Five rows and the borders; below the editor, as wide as it.
    os::RECT list;
    // The list is five item rows high plus 2 pixels of border, as wide as the editor, and starts
    // at the editor's bottom edge in screen coordinates.
    os::GetWindowRect(editor->GetList().GetWindow(), &list);
    EXPECT_EQ(list.bottom - list.top, 5 * editor->GetList().GetItemHeight() + 2);
    EXPECT_EQ(list.right - list.left, editor->GetWidth());
    EXPECT_EQ(list.top, editor->ClientToScreen(vcl::Point(0, editor->GetHeight())).y);
    User.Key(os::VK_DOWN);
    User.Key(os::VK_DOWN);
    ExpectLooksLike(editor->GetList().GetWindow(), "pick_list.png");
    // The first Enter only closes the list and takes "-3" into the editor. The second Enter ends
    // the edit and stores it in the cell.
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetEditingText(), "-3");
    EXPECT_TRUE(Grid->GetEditing());
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Grid->GetItem(1)->GetStrings(1), "-3");
}

TEST_F(TreeListColumns, TheMousePicksFromTheListOrClosesItOutside) {
    TdxInplacePickEdit* editor = EditSpeed(0);
    ASSERT_NE(editor, nullptr);
    const vcl::TRect button = editor->GetButtonRect();
    User.Click(editor->ClientToScreen(vcl::Point(button.left + 3, button.top + 3)));
    ASSERT_TRUE(editor->GetDroppedDown());
    os::RECT list;
    os::GetWindowRect(editor->GetList().GetWindow(), &list);
    // The click point adds 1 to skip the top border and 5.5 item heights to reach the middle of
    // item 5, "-2". Picking an item closes the list.
    const int itemHeight = editor->GetList().GetItemHeight();
    // The sixth item: "-2".
    User.Click(vcl::Point(list.left + 10, list.top + 1 + 5 * itemHeight + itemHeight / 2));
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetEditingText(), "-2");
    User.Click(editor->ClientToScreen(vcl::Point(button.left + 3, button.top + 3)));
    ASSERT_TRUE(editor->GetDroppedDown());
    // A click on the form outside the list closes it and keeps "-2".
    User.Click(Form->ClientToScreen(vcl::Point(5, 190)));
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->GetEditingText(), "-2");
}

TEST_F(TreeListColumns, TheCloseUpEventMayChangeOrRefuseTheItem) {
    // The log line shows the accept flag as passed in. Refusing "-7" keeps the value; any other
    // value gets " (fast)" appended.
    Speed->OnCloseUp = [&](vcl::TObject*, std::string& value, bool& accept) {
        Log.Add("close " + value + (accept ? " taken" : " dropped"));
        if (value == "-7")
            accept = false;
        else
            value += " (fast)";
    };
    TdxInplacePickEdit* editor = EditSpeed(0);
    ASSERT_NE(editor, nullptr);
    // The first item is refused: the value stays.
    User.Key(os::VK_F4);
    // Page Up moves to the first item, "-7". The handler refuses it, so the editor keeps row 0's
    // "-4". From "-4" one Down reaches "-3", which is taken with the suffix.
    User.Key(os::VK_PRIOR);
    User.Key(os::VK_RETURN);
    EXPECT_EQ(editor->GetEditingText(), "-4");
    User.Key(os::VK_F4);
    User.Key(os::VK_DOWN);
    User.Key(os::VK_RETURN);
    EXPECT_EQ(editor->GetEditingText(), "-3 (fast)");
    // Escape closes the list without taking anything and leaves the edit open.
    User.Key(os::VK_F4);
    // Escape still raises the close-up event, with the editor's current text and accept already
    // false, as the third log line shows.
    User.Key(os::VK_ESCAPE);
    EXPECT_TRUE(Grid->GetEditing());
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"close -7 taken", "close -3 taken", "close -3 (fast) dropped"}));
}

TEST_F(TreeListColumns, TheListOnlyStylePicksItemsByTheirFirstLetters) {
    Speed->SetItems({"Commercial", "Industrial", "Military", "Automotive"});
    Speed->SetDropDownListStyle(true);
    Speed->SetItemsSorted(true);
    Grid->GetItem(0)->SetStrings(1, "Industrial");
    TdxInplacePickEdit* editor = EditSpeed(0);
    ASSERT_NE(editor, nullptr);
    // Typing "m" jumps to "Military". Typing "x" matches no item, so the value stays.
    User.Type("m");
    EXPECT_EQ(editor->GetEditingText(), "Military");
    User.Type("x");
    EXPECT_EQ(editor->GetEditingText(), "Military");
    Context().AdvanceTestClock(1000);
    // After the test clock moves on, "AU" finds "Automotive", so matching ignores the case of the
    // typed letters.
    User.Type("AU");
    EXPECT_EQ(editor->GetEditingText(), "Automotive");
    // The list shows the items sorted, the value's item current.
    User.Key(os::VK_F4);
    // The sorted list puts "Automotive" first, and it is current because it is the value.
    EXPECT_EQ(editor->GetList().Items().front(), "Automotive");
    EXPECT_EQ(editor->GetList().GetItemIndex(), 0);
    User.Key(os::VK_ESCAPE);
    // Without CanDeleteText the value cannot be emptied.
    User.Key(os::VK_DELETE);
    // With CanDeleteText off, Delete leaves the value. After turning it on, the edit is cancelled
    // and reopened so the new editor takes the setting, and Backspace then empties the text.
    EXPECT_EQ(editor->GetEditingText(), "Automotive");
    Speed->SetCanDeleteText(true);
    Grid->CancelEditor();
    User.Key(os::VK_F2);
    editor = dynamic_cast<TdxInplacePickEdit*>(Grid->GetInplaceEditor());
    User.Key(os::VK_BACK);
    EXPECT_EQ(editor->GetEditingText(), "");
}

TEST_F(TreeListColumns, ARevertablePickBringsTheStartingValueBackBeforeEscapeEndsTheEdit) {
    Speed->SetRevertable(true);
    // Row 2 starts at "-6". The first Escape restores that value and keeps editing; only the
    // second Escape ends the edit.
    TdxInplacePickEdit* editor = EditSpeed(2);
    ASSERT_NE(editor, nullptr);
    User.Type("-1");
    User.Key(os::VK_ESCAPE);
    EXPECT_TRUE(Grid->GetEditing());
    EXPECT_EQ(editor->GetEditingText(), "-6");
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(Grid->GetEditing());
}

TEST_F(TreeListColumns, ColumnSettingsShapeTheListAndImmediateDropDownOpensIt) {
    Speed->SetDropDownWidth(200);
    Speed->SetPopupAlignment(vcl::taRightJustify);
    // ImmediateDropDown opens the list together with the editor, so no key is needed to drop it.
    Speed->SetImmediateDropDown(true);
    Speed->SetPopupBorder(TdxPopupBorder::pbFrame3D);
    TdxInplacePickEdit* editor = EditSpeed(0);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->GetDroppedDown());
    os::RECT list;
    os::GetWindowRect(editor->GetList().GetWindow(), &list);
    // The list is 200 pixels wide and right-aligned, so its right edge meets the editor's right
    // edge. With no SetDropDownRows call it is seven rows high plus 4 pixels for the 3D frame,
    // against 2 for the plain list above.
    EXPECT_EQ(list.right - list.left, 200);
    EXPECT_EQ(list.right, editor->ClientToScreen(vcl::Point(editor->GetWidth(), 0)).x);
    EXPECT_EQ(list.bottom - list.top, 7 * editor->GetList().GetItemHeight() + 4);
    User.Key(os::VK_ESCAPE);
}

TEST_F(TreeListColumns, APlainDropDownColumnsButtonRaisesItsEvent) {
    // The new column is the third one, index 2. Its sender check shows the event comes from the
    // tree-list drop-down editor.
    auto* file = Grid->CreateColumn<TdxTreeListDropDownColumn>();
    file->SetCaption("File");
    int clicks = 0;
    file->OnEditButtonClick = [&](vcl::TObject* sender) {
        EXPECT_NE(dynamic_cast<TdxInplaceTreeListDropDownEdit*>(sender), nullptr);
        ++clicks;
    };
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(0));
    Grid->SetFocusedColumn(2);
    ASSERT_TRUE(Grid->ShowEditor());
    auto* editor = dynamic_cast<TdxInplaceDropDownEdit*>(Grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    const vcl::TRect button = editor->GetButtonRect();
    User.Click(editor->ClientToScreen(vcl::Point(button.left + 2, button.top + 2)));
    User.Key(os::VK_F4);
    // Both the button click and F4 raise OnEditButtonClick, so clicks reaches 2, and the plain
    // drop-down never opens a list.
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(TreeListColumns, AnImageColumnShowsTheImageOfEachValue) {
    vcl::TImageList images(nullptr);
    // Three solid 16x16 images are added, red, lime and blue, at indexes 0, 1 and 2.
    for (vcl::TColor color : {vcl::clRed, vcl::clLime, vcl::clBlue}) {
        vcl::TBitmap picture;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(color);
        picture.GetCanvas()->FillRect(vcl::Rect(0, 0, 16, 16));
        images.Add(&picture, nullptr);
    }
    Grid->SetImages(&images);
    auto* status = Grid->CreateColumn<TdxTreeListImageColumn>();
    status->SetCaption("Status");
    status->SetWidth(60);
    status->Values() = {"Up to Date", "Out of Date", "Missing"};
    // ImageIndexes pair with Values by position: "Up to Date" uses image 1 (lime), "Out of Date"
    // image 2 (blue) and "Missing" image 0 (red).
    status->ImageIndexes() = {1, 2, 0};
    status->Descriptions() = {"Up to Date", "Out of Date", "Missing"};
    Grid->GetItem(0)->SetStrings(2, "Missing");
    Grid->GetItem(1)->SetStrings(2, "Up to Date");
    Grid->GetItem(2)->SetStrings(2, "unknown");
    ShowAndPump();
    auto middle = [&](int row) {
        const vcl::TRect r = Grid->CellRect(Grid->GetItem(row), 2);
        return ClientPixel(Grid, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(middle(0), os::RGB(255, 0, 0));
    EXPECT_EQ(middle(1), os::RGB(0, 255, 0));
    // A value not in Values shows no image, so the cell middle keeps the white background. An
    // image cell opens no editor.
    EXPECT_EQ(middle(2), os::RGB(255, 255, 255));
    EXPECT_FALSE(Grid->CanEdit(Grid->GetItem(0), 2));
    // With descriptions the image moves to the left of the text.
    status->SetShowDescription(true);
    Pump();
    const vcl::TRect r = Grid->CellRect(Grid->GetItem(1), 2);
    // With descriptions shown, 4 pixels in from the cell's left edge is already the image's lime.
    EXPECT_EQ(ClientPixel(Grid, r.left + 4, (r.top + r.bottom) / 2), os::RGB(0, 255, 0));
    // IndexOfValue returns the position in Values, or -1 for a value that is not there.
    EXPECT_EQ(status->IndexOfValue("Out of Date"), 1);
    EXPECT_EQ(status->IndexOfValue("gone"), -1);
    // The images are detached before the local image list is destroyed at the end of the test.
    Grid->SetImages(nullptr);
}

} // namespace
