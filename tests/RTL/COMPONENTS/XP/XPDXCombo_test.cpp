// The wide combo editor on a tree list with its wide switch on: what drop-down and pick columns
// hand it, editing a pick cell through its list, the list's size and place, its own open-list
// state apart from the ordinary combo boxes', the hints left alone and the classic arrow buttons.
#include "RTL/COMPONENTS/XP/XPDXCombo.h"
#include "RTL/COMPONENTS/XP/xpdxGridHooks.h"

#include "XPControlTestSupport.h"

#include "grid/dxTL.h"
#include "grid/dxTLClms.h"
#include "os/Input.h"
#include "os/Screen.h"
#include "os/gdi/Gdi.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using grid::TdxTreeListNode;
using vcltest::TLog;

// Each test gets a tree list filling a 400 by 300 form with wide support on. It has a text column
// and a pick column whose three unsorted, mixed-case items are offered in five rows, plus three
// nodes whose pick cell holds "Slow".
class XPDXCombo : public xptest::XPControlTest {
protected:
    void SetUp() override {
        // Resources, the wide editors and the grid hooks are set up before any column exists. The
        // destructor undoes them in reverse order, and then the base destructor restores the theme
        // mode.
        InitXPEditResources();
        InitXPDXEdit();
        InstallXPDXGridHooks();
        MakeForm(400, 300);
        Grid = vcl::Create<grid::TdxTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        Grid->SetEnableUnicodeSupport(true);
        Grid->CreateColumn()->SetCaption("Device");
        Pick = Grid->CreateColumn<grid::TdxTreeListPickColumn>();
        Pick->SetCaption("Clock");
        Pick->SetItems({"Slow", "fast", "Medium"});
        Pick->SetDropDownRows(5);
        for (int i = 0; i < 3; ++i) {
            TdxTreeListNode* node = Grid->Add();
            node->SetStrings(0, "core" + std::to_string(i));
            node->SetStrings(1, "Slow");
        }
    }
    ~XPDXCombo() override {
        RemoveXPDXGridHooks();
        FinalizeXPDXEdit();
        FinalizeXPEdits();
        FinalizeXPControls();
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // Opens the editor of a cell from the keyboard.
    TXPDXCustomComboBox* Edit(int row, int column) {
        Grid->SetFocusedNode(Grid->GetItem(row));
        Grid->SetFocusedColumn(column);
        Grid->SetFocus();
        User.Key(os::VK_F2);
        return dynamic_cast<TXPDXCustomComboBox*>(Grid->GetInplaceEditor());
    }

    // A wide combo standing alone on the form.
    TXPDXCombobox* AddCombo(std::initializer_list<const char*> items, int width = 150) {
        // Each combo is placed at (10, 10) with a height of 20 and the given width. Tests that
        // make one per case free it before the next.
        auto* combo = vcl::Create<TXPDXCombobox>(Form);
        combo->SetParent(Form);
        combo->SetBounds(10, 10, width, 20);
        for (const char* item : items)
            combo->GetItems()->Add(item);
        combo->Show(); // grid editors start hidden
        ShowAndPump();
        return combo;
    }

    // The rectangle is in screen coordinates, so the list and the combo can be compared directly.
    static os::RECT WindowRect(vcl::TWinControl* control) {
        os::RECT r{};
        os::GetWindowRect(control->GetHandle(), &r);
        return r;
    }

    grid::TdxTreeList* Grid = nullptr;
    grid::TdxTreeListPickColumn* Pick = nullptr;
};

// The editor class is chosen anew on each query. Turning wide support off gives the grid's own
// kinds again, and so does removing the hooks while wide support stays on.
TEST_F(XPDXCombo, DropDownAndPickColumnsTakeTheWideKindsOnlyWithTheSwitchOn) {
    auto* dropDown = Grid->CreateColumn<grid::TdxTreeListDropDownColumn>();
    struct TCase {
        bool Wide;
        grid::TdxInplaceEditClass DropDown, Pick;
    };
    const TCase cases[] = {
        {true, grid::EditClassOf<TdxInplaceTreeListDropDownEditW>(),
         grid::EditClassOf<TdxInplaceTreeListPickEditW>()},
        {false, grid::EditClassOf<grid::TdxInplaceTreeListDropDownEdit>(),
         grid::EditClassOf<grid::TdxInplaceTreeListPickEdit>()},
    };
    for (const TCase& c : cases) {
        Grid->SetEnableUnicodeSupport(c.Wide);
        EXPECT_EQ(dropDown->GetEditorClass(), c.DropDown) << c.Wide;
        EXPECT_EQ(Pick->GetEditorClass(), c.Pick) << c.Wide;
    }
    // Without the hooks a wide grid keeps the grid's own kinds.
    Grid->SetEnableUnicodeSupport(true);
    RemoveXPDXGridHooks();
    EXPECT_EQ(Pick->GetEditorClass(), grid::EditClassOf<grid::TdxInplaceTreeListPickEdit>());
}

// The list style gives csDropDownList and otherwise csDropDown. Sorting orders the items as
// "Medium", "Slow", "fast", so the cell's "Slow" is at index 1 instead of 0. Case sensitivity is
// passed on to the item list too. The drop-down count is the five rows of SetDropDownRows.
TEST_F(XPDXCombo, TheColumnsHandTheirRowsStyleItemsCaseAndSorting) {
    struct TCase {
        bool ListStyle, CaseSensitive, Sorted;
        std::vector<std::string> Items;
    };
    const TCase cases[] = {
        {false, false, false, {"Slow", "fast", "Medium"}},
        {true, true, true, {"Medium", "Slow", "fast"}},
    };
    ShowAndPump();
    for (const TCase& c : cases) {
        Pick->SetDropDownListStyle(c.ListStyle);
        Pick->SetCaseSensitive(c.CaseSensitive);
        Pick->SetItemsSorted(c.Sorted);
        auto* edit = dynamic_cast<TdxInplaceTreeListPickEditW*>(Edit(0, 1));
        ASSERT_NE(edit, nullptr) << c.ListStyle;
        EXPECT_EQ(edit->GetDropDownCount(), 5);
        EXPECT_EQ(edit->GetStyle(),
                  c.ListStyle ? TXPComboBoxStyle::csDropDownList : TXPComboBoxStyle::csDropDown);
        EXPECT_EQ(edit->GetCaseSensitive(), c.CaseSensitive);
        EXPECT_EQ(edit->GetItems()->GetCaseSensitive(), c.CaseSensitive) << "the item list follows";
        EXPECT_EQ(edit->GetSorted(), c.Sorted);
        std::vector<std::string> items;
        for (int i = 0; i < edit->GetItems()->GetCount(); ++i)
            items.push_back(edit->GetItems()->Get(i));
        EXPECT_EQ(items, c.Items) << c.Sorted;
        EXPECT_EQ(edit->GetWideText(), u"Slow");
        EXPECT_EQ(edit->GetItemIndex(), c.Sorted ? 1 : 0) << "the cell's value is the current item";
        // Escape cancels editing, so the next case opens a new editor that takes the changed
        // settings.
        User.Key(os::VK_ESCAPE);
        EXPECT_FALSE(Grid->GetEditing());
    }
    EXPECT_EQ(Pick->GetItems(), (std::vector<std::string>{"Slow", "fast", "Medium"}))
        << "the column keeps its own";

    // A drop-down column gives only its rows.
    auto* dropDown = Grid->CreateColumn<grid::TdxTreeListDropDownColumn>();
    dropDown->SetDropDownRows(3);
    auto* edit = dynamic_cast<TdxInplaceTreeListDropDownEditW*>(Edit(1, 2));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetDropDownCount(), 3);
    EXPECT_EQ(edit->GetItems()->GetCount(), 0);
}

// Alt+Down opens the list on "Slow", Down moves to "fast" and Enter picks it and closes the list.
// The three events come in the order drop down, select, close up. While the list is open the grid
// takes no keys. The second Enter ends editing and stores "fast" in row 2.
TEST_F(XPDXCombo, APickCellIsChosenFromTheListAndStored) {
    Pick->SetDropDownListStyle(true);
    ShowAndPump();
    TXPDXCustomComboBox* edit = Edit(2, 1);
    ASSERT_NE(edit, nullptr);
    TLog log;
    edit->OnDropDown = [&](vcl::TObject* sender) { log.Add(sender == edit ? "drop down" : "other"); };
    edit->OnCloseUp = [&](vcl::TObject* sender) { log.Add(sender == edit ? "close up" : "other"); };
    edit->OnSelect = [&](vcl::TObject* sender) { log.Add(sender == edit ? "select" : "other"); };
    User.Key(os::VK_DOWN, {os::VK_MENU});
    ASSERT_TRUE(edit->GetDroppedDown());
    EXPECT_TRUE(Grid->GetEditing()) << "the list's keys are not the grid's";
    User.Key(os::VK_DOWN);
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_EQ(edit->GetWideText(), u"fast");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"drop down", "select", "close up"}));
    EXPECT_TRUE(edit->GetModified());
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetItem(2)->GetStrings(1), "fast");
}

// Within 499 ms, "r" extends the search to "br" and finds "Bravo". At 500 ms the search starts
// over with "r" alone, which matches no item, so "Beta" stays. The 1000 ms advance first makes
// each case's "b" a new search.
TEST_F(XPDXCombo, TypedSearchInTheListStyleRestartsAfterHalfASecond) {
    Pick->SetDropDownListStyle(true);
    Pick->SetItems({"Beta", "Bravo", "Slow"});
    ShowAndPump();
    struct TCase {
        unsigned Pause; // between the two keys, in milliseconds
        const char16_t* Chosen;
    };
    const TCase cases[] = {{499, u"Bravo"}, {500, u"Beta"}};
    for (const TCase& c : cases) {
        TXPDXCustomComboBox* edit = Edit(0, 1);
        ASSERT_NE(edit, nullptr);
        Context().AdvanceTestClock(1000);
        User.Type("b");
        ASSERT_EQ(edit->GetWideText(), u"Beta");
        Context().AdvanceTestClock(c.Pause);
        User.Type("r");
        EXPECT_EQ(edit->GetWideText(), c.Chosen) << c.Pause;
        edit->SetDroppedDown(false);
        User.Key(os::VK_ESCAPE);
        ASSERT_FALSE(Grid->GetEditing());
    }
}

// In the text style, Alt+Up opens the list instead of moving the grid to another row. Escape then
// closes only the list, and editing goes on.
TEST_F(XPDXCombo, AltArrowsInTheTextStyleDropTheListWithoutTheGrid) {
    ShowAndPump();
    TXPDXCustomComboBox* edit = Edit(0, 1);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->GetStyle(), TXPComboBoxStyle::csDropDown);
    User.Key(os::VK_UP, {os::VK_MENU});
    EXPECT_TRUE(edit->GetDroppedDown());
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(0)) << "the grid did not move";
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(edit->GetDroppedDown());
    EXPECT_TRUE(Grid->GetEditing());
}

// By default the list is the combo's width plus 8. An item too wide for that makes the list 408
// wide. A combo wider than that limit keeps its own width plus 8, so 450 gives 458. Without auto
// width the list is exactly the combo's 150. The list starts at the combo's left edge and its top
// overlaps the combo's lower edge by the edge size plus one.
TEST_F(XPDXCombo, TheListIsSizedFromItsItemsAndDropsOverTheLowerEdge) {
    struct TCase {
        const char* Name;
        int ComboWidth;
        std::string Item;
        bool AutoDropWidth;
        int Width; // 0: the combo's width plus 8
    };
    const TCase cases[] = {
        {"narrow items", 150, "a", true, 0},
        {"an item past the limit", 150, std::string(120, 'W'), true, 408},
        {"a combo wider than the limit", 450, std::string(120, 'W'), true, 0},
        {"without auto width", 150, std::string(120, 'W'), false, 150},
    };
    // Every case is checked in all three theme modes. UseMode asserts that each mode really took
    // effect.
    for (uint8_t mode : {xtmClassic, xtmXPLook, xtmThemed}) {
        UseMode(mode);
        for (const TCase& c : cases) {
            TXPDXCombobox* combo = AddCombo({"b", "c"}, c.ComboWidth);
            combo->GetItems()->Add(c.Item);
            combo->SetAutoDropWidth(c.AutoDropWidth);
            combo->SetDroppedDown(true);
            Pump();
            const os::RECT list = WindowRect(combo->GetPopupList());
            const os::RECT box = WindowRect(combo);
            EXPECT_EQ(list.right - list.left, c.Width ? c.Width : c.ComboWidth + 8) << c.Name << int(mode);
            // Three rows and the borders, and the horizontal bar under an item wider than the list.
            vcl::TControl* bar = combo->GetPopupList()->GetHorzScrollBar();
            EXPECT_EQ(list.bottom - list.top, 2 * os::GetSystemMetrics(os::SM_CYBORDER) +
                                                  3 * combo->GetPopupList()->RowHeight() +
                                                  (bar->GetVisible() ? bar->GetHeight() : 0))
                << c.Name << int(mode);
            EXPECT_EQ(list.left, box.left) << int(mode);
            EXPECT_EQ(list.top, box.bottom - os::GetSystemMetrics(os::SM_CYEDGE) - 1) << int(mode);
            combo->SetDroppedDown(false);
            vcl::FreeObject(combo);
        }
    }
}

// The wide list and the ordinary list each have their own pair of slots, the open list and the
// mouse hook. Opening the ordinary list takes the focus and closes the wide one, which clears only
// the wide slots. Freeing a combo whose list is open also clears its slots.
TEST_F(XPDXCombo, ItsOpenListIsTrackedApartAndLeavesTheHintsAlone) {
    TXPDXCombobox* wide = AddCombo({"red", "green"});
    wide->SetShowHint(true);
    wide->GetCombo()->SetShowHint(true);
    auto* plain = vcl::Create<TXPComboBox>(Form);
    plain->SetParent(Form);
    plain->SetBounds(10, 60, 150, 21);
    plain->GetItems()->Add("blue");
    ShowAndPump();

    wide->SetDroppedDown(true);
    EXPECT_EQ(DXPopupList(), wide->GetPopupList());
    EXPECT_NE(DXPopupMouseHook(), nullptr);
    EXPECT_EQ(PopupList(), nullptr);
    EXPECT_TRUE(wide->GetCombo()->GetShowHint()) << "hints stay as they were while open";

    // Opening an ordinary list takes the focus, which closes the wide one; each slot holds its own.
    plain->SetDroppedDown(true);
    EXPECT_FALSE(wide->GetDroppedDown());
    EXPECT_EQ(PopupList(), plain->GetPopupList());
    EXPECT_NE(PopupMouseHook(), nullptr) << "closing the wide list leaves the ordinary list's hook";
    EXPECT_EQ(DXPopupList(), nullptr);
    EXPECT_EQ(DXPopupMouseHook(), nullptr);
    EXPECT_TRUE(wide->GetCombo()->GetShowHint());
    plain->SetDroppedDown(false);
    EXPECT_EQ(PopupMouseHook(), nullptr);

    // Freeing a combo with its list open leaves no hook behind.
    wide->SetDroppedDown(true);
    vcl::FreeObject(wide);
    EXPECT_EQ(DXPopupList(), nullptr);
    EXPECT_EQ(DXPopupMouseHook(), nullptr);
}

// Both buttons are as wide as the scroll-bar size in every mode. The left column at half height is
// button face.
TEST_F(XPDXCombo, BothButtonsShowTheClassicArrowInEveryThemeMode) {
    for (uint8_t mode : {xtmClassic, xtmXPLook, xtmThemed}) {
        UseMode(mode);
        TXPDXCombobox* combo = AddCombo({"red"});
        combo->SetShowButton2(true);
        Pump();
        for (TXPEditButton* button : {combo->GetButton(), combo->GetButton2()}) {
            ASSERT_TRUE(button->GetVisible());
            EXPECT_EQ(button->GetWidth(), XPScrollBarSize()) << int(mode);
            const int w = button->GetWidth();
            const int h = button->GetHeight();
            EXPECT_EQ(ClientPixel(button, 0, h / 2), os::GetSysColor(os::COLOR_BTNFACE)) << int(mode);
            // The arrow's upper middle and the face below its tip.
            int inner = (w - 3) / 2;
            if (inner % 2 == 0)
                inner += 1;
            const int x = (1 + 1 + w - 1) / 2;
            // One more is subtracted when h - 2 is odd.
            const int y = (1 + h - 1 - inner / 2) / 2 - ((h - 2) & 1);
            EXPECT_EQ(ClientPixel(button, x, y), os::GetSysColor(os::COLOR_BTNTEXT)) << int(mode);
            EXPECT_EQ(ClientPixel(button, x, y + inner / 2 + 2), os::GetSysColor(os::COLOR_BTNFACE))
                << int(mode);
        }
        vcl::FreeObject(combo);
    }
}

} // namespace
} // namespace gorvik
