// The list box: the current item as items come and go, ItemAtPos and FindItem, typed search on
// the test clock, keys, range selection, check boxes, drag auto-scroll, column mode, the scroll
// bars' large change, painting only existing rows, and the selected row's colours.
#include "RTL/COMPONENTS/XP/XPLists.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "vcl/ExtCtrls.h"
#include "vcl/TypInfo.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik {
namespace {

using vcltest::TLog;

// Each test gets a 300 x 300 form from MakeForm, and the XP control state is finalized afterwards.
class XPListBox : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(300, 300); }
    ~XPListBox() override { FinalizeXPControls(); }

    // A list with its window, on the shown form.
    TXPListBox* AddList(std::initializer_list<const char*> items, int width = 120, int height = 100) {
        // The list is borderless, so client y = 0 is the top of its first visible row, which
        // RowPoint relies on. OnClick logs the current index and OnClickCheck logs "check". The
        // form is shown and pumped so the list's window exists before the test goes on.
        auto* list = vcl::Create<TXPListBox>(Form);
        list->SetParent(Form);
        list->SetBounds(10, 10, width, height);
        list->SetBorderStyle(vcl::TBorderStyle::bsNone);
        for (const char* item : items)
            list->GetItems()->Add(item);
        list->OnClick = [this, list](vcl::TObject*) { Log.Add("click " + std::to_string(list->GetItemIndex())); };
        list->OnClickCheck = [this](vcl::TObject*) { Log.Add("check"); };
        Form->Show();
        Pump();
        return list;
    }

    // Client point at the middle of row `row` of the list.
    os::POINT RowPoint(TCustomXPListBox* list, int row, int x = 40) {
        // The middle of a visible row, counted from the top of the client area and not from
        // TopIndex; e.g. row 2 with a row height of 16 gives y = 40.
        return os::POINT{x, row * list->RowHeight() + list->RowHeight() / 2};
    }

    void Wait(unsigned milliseconds) {
        // Moves the test clock in 5 ms steps and pumps after each one, so timers fire on the step
        // they fall due; a remainder under 5 ms is dropped, e.g. Wait(25) takes 5 steps.
        for (unsigned i = 0; i < milliseconds / 5; ++i) {
            Context().AdvanceTestClock(5);
            Pump();
        }
    }

    // The selected indexes in ascending order.
    static std::vector<int> SelectedItems(TCustomXPListBox* list) {
        std::vector<int> selected;
        for (int i = 0; i < list->GetItems()->GetCount(); ++i)
            if (list->GetSelected(i))
                selected.push_back(i);
        return selected;
    }

    TLog Log;
};

TEST_F(XPListBox, TheFirstItemAddedBecomesCurrentWithoutAClick) {
    TXPListBox* list = AddList({});
    list->GetItems()->Add("Kestrel");
    // The first item added to an empty list becomes current and selected, without an OnClick.
    EXPECT_EQ(list->GetItemIndex(), 0);
    EXPECT_TRUE(list->GetSelected(0));
    EXPECT_TRUE(Log.Lines.empty());

    // Once sorted, the current item keeps its text, not its position, and "Item 9" sorting before
    // "Item 10" shows that numbers sort by value.
    list->SetSorted(true);
    list->GetItems()->Add("Avocet");
    EXPECT_EQ(list->GetItems()->Get(list->GetItemIndex()), "Kestrel") << "the current text stays current";
    list->GetItems()->Add("Item 10");
    list->GetItems()->Add("Item 9");
    EXPECT_EQ(list->GetItems()->Get(1), "Item 9") << "numbers sort by value";
    EXPECT_EQ(list->GetItems()->Get(list->GetItemIndex()), "Kestrel");
}

TEST_F(XPListBox, DeletingTheCurrentLastItemMakesTheNewLastOneCurrent) {
    TXPListBox* list = AddList({"one", "two", "three"});
    list->SetItemIndex(2);
    Log.Clear();
    // Deleting the current last item makes the new last item current without logging a click;
    // clearing the list leaves no current item and the top index at 0.
    list->GetItems()->Delete(2);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_TRUE(Log.Lines.empty()) << "no click while the list re-clamps";
    list->GetItems()->Clear();
    EXPECT_EQ(list->GetItemIndex(), -1);
    EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(XPListBox, CallersObjectsAreNeverFreedByTheList) {
    struct TTracked : rtl::TObject {
        // Sets the caller's flag when destroyed, so the test can see whether the list freed the
        // object.
        explicit TTracked(bool& gone) : Gone(gone) {}
        ~TTracked() override { Gone = true; }
        bool& Gone;
    };
    bool gone = false;
    auto object = std::make_unique<TTracked>(gone);
    TXPListBox* list = AddList({"a"});
    list->GetItems()->AddObject("b", object.get());
    list->SetChecked(1, true);
    EXPECT_EQ(list->GetItems()->GetObject(1), object.get());
    list->GetItems()->Move(1, 0);
    EXPECT_EQ(list->GetItems()->GetObject(0), object.get());
    // The check mark stays with the position, so the moved item comes back unchecked.
    EXPECT_FALSE(list->GetChecked(0)) << "a moved item starts afresh";
    list->GetItems()->Delete(0);
    list->GetItems()->Clear();
    // Neither Delete nor Clear destroyed the object; the unique_ptr frees it when the test ends.
    EXPECT_FALSE(gone);
}

TEST_F(XPListBox, IndexesOutsideTheListAreTolerated) {
    TXPListBox* list = AddList({"a"});
    // Reads outside the range give false, unchecked or an empty rectangle; writes outside it are
    // ignored; SetItemIndex(40) leaves the current item at 0.
    EXPECT_FALSE(list->GetSelected(5));
    EXPECT_FALSE(list->GetChecked(-1));
    EXPECT_EQ(list->GetState(9), TCheckBoxState::cbUnchecked);
    list->SetChecked(9, true);
    list->SetSelected(-3, true);
    EXPECT_EQ(list->ItemRect(4), vcl::Rect(0, 0, 0, 0));
    list->SetItemIndex(40);
    EXPECT_EQ(list->GetItemIndex(), 0);
}

TEST_F(XPListBox, ItemAtPosInsideAndOutsideTheRows) {
    TXPListBox* list = AddList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 120, 0);
    const int h = list->RowHeight();
    // The height is exactly four rows, so four rows are visible, 2 to 5 once TopIndex is 2.
    list->SetHeight(4 * h);
    Pump();
    ASSERT_EQ(list->GetVisibleCount(), 4);
    list->SetTopIndex(2);
    // With TopIndex 2 and row height h, rows map from 2 up and y = -1 gives row 1. y = 4h + 1
    // still gives 6, while y = 5h gives -1 unless outside points are allowed, which gives 7. y =
    // 20h gives 22, which is past the last item.
    const struct {
        int Y;
        bool AllowOutside;
        int Expected;
    } cases[] = {
        {0, false, 2},          {h - 1, false, 2},       {h, false, 3},           {-1, false, 1},
        {4 * h + 1, false, 6},  {5 * h, false, -1},      {5 * h, true, 7},        {20 * h, true, 22},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->ItemAtPos(vcl::Point(5, c.Y), c.AllowOutside), c.Expected) << "y " << c.Y;
}

TEST_F(XPListBox, FindItemComparesLeadingCharactersIgnoringAsciiCaseAndWrapsRound) {
    TXPListBox* list = AddList({"Abacus", "abbey", "Bolt", "ABBOT", "Cable"});
    // The search starts after Start and wraps round, so the Start item itself comes last: "abb"
    // from 3 gives 1 and "CAB" from 4 gives 4. With AllowShorter, "abx" falls back to a match on
    // "ab". An empty text finds nothing.
    const struct {
        const char* Text;
        bool AllowShorter;
        int Start;
        int Expected;
    } cases[] = {
        {"ab", false, -1, 0},  {"ab", false, 0, 1},   {"abb", false, 1, 3},  {"abb", false, 3, 1},
        {"b", false, -1, 2},   {"abx", false, -1, -1}, {"abx", true, 0, 1},  {"zz", true, 2, -1},
        {"CAB", false, 4, 4},  {"", true, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list->FindItem(c.Text, c.AllowShorter, c.Start), c.Expected)
            << c.Text << " from " << c.Start << (c.AllowShorter ? " shorter" : "");
}

TEST_F(XPListBox, TypedCharactersSearchUntilTheDelayPasses) {
    TXPListBox* list = AddList({"apple", "abacus", "banana", "Abbey", "cherry"});
    list->SetFocus();
    list->SetItemIndex(0);
    Log.Clear();
    User.Type("a");
    // The search starts after the current item: "a" from 0 gives abacus (1), and "ab" from 1 gives
    // Abbey (3). "abx" matches nothing, so it falls back to "ab" from the current item 3, which
    // wraps round to 1, while the search text keeps "abx".
    EXPECT_EQ(list->GetItemIndex(), 1) << "the first after the current one";
    User.Type("b");
    EXPECT_EQ(list->GetItemIndex(), 3) << "ab after abacus";
    User.Type("x");
    EXPECT_EQ(list->GetItemIndex(), 1) << "abx: nothing, so ab from the current one";
    EXPECT_EQ(list->GetSearchText(), "abx");
    // 600 ms is past the typing delay, so "c" starts a new search; the moves above logged OnClick
    // calls.
    Wait(600);
    User.Type("c");
    EXPECT_EQ(list->GetItemIndex(), 4) << "a new search after the delay";
    EXPECT_EQ(list->GetSearchText(), "c");
    EXPECT_FALSE(Log.Lines.empty());
}

TEST_F(XPListBox, KeysMoveTheCurrentItem) {
    TXPListBox* list = AddList({}, 120, 0);
    for (int i = 0; i < 20; ++i)
        list->GetItems()->Add("item " + std::to_string(i));
    list->SetHeight(5 * list->RowHeight());
    Pump();
    list->SetFocus();
    list->SetItemIndex(10);
    // With 20 items and 5 visible rows, Page Down from 10 moves 4 rows to 14 and Page Up moves
    // back. End goes to 19, Home to 0, and Down at the last item or Up at the first stays. After
    // each key the current row must be in view.
    const struct {
        int Key;
        int Expected;
    } cases[] = {
        {os::VK_NEXT, 14}, {os::VK_PRIOR, 10}, {os::VK_UP, 9}, {os::VK_DOWN, 10},
        {os::VK_END, 19},  {os::VK_DOWN, 19},  {os::VK_HOME, 0}, {os::VK_UP, 0},
    };
    for (const auto& c : cases) {
        User.Key(c.Key);
        EXPECT_EQ(list->GetItemIndex(), c.Expected) << "key " << c.Key;
        EXPECT_LE(list->GetTopIndex(), list->GetItemIndex());
        EXPECT_GT(list->GetTopIndex() + list->GetVisibleCount(), list->GetItemIndex()) << "scrolled into view";
    }
}

TEST_F(XPListBox, ShiftClicksSelectARangeFromTheAnchor) {
    TXPListBox* list = AddList({"0", "1", "2", "3", "4", "5", "6"}, 120, 200);
    list->SetMultiSelect(true);
    const os::HWND window = list->GetHandle();
    // The first click sets the anchor at 2. Shift-clicking 5 selects 2 to 5, and shift-clicking 3
    // shrinks the range to 2 and 3. Control-clicking adds 6 without dropping the rest.
    User.Click(RowPoint(list, 2), window);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2}));
    User.KeyDown(os::VK_SHIFT);
    User.Click(RowPoint(list, 5), window);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3, 4, 5}));
    User.Click(RowPoint(list, 3), window);
    User.KeyUp(os::VK_SHIFT);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3}));
    User.KeyDown(os::VK_CONTROL);
    User.Click(RowPoint(list, 6), window);
    User.KeyUp(os::VK_CONTROL);
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3, 6})) << "control adds one item";

    // Shift and Down at the last item keeps 6 current; after two Shift and Up presses the
    // selection is 2 to 6.
    User.Key(os::VK_DOWN, {os::VK_SHIFT});
    EXPECT_EQ(list->GetItemIndex(), 6) << "the last item already";
    User.Key(os::VK_UP, {os::VK_SHIFT});
    User.Key(os::VK_UP, {os::VK_SHIFT});
    EXPECT_EQ(SelectedItems(list), (std::vector<int>{2, 3, 4, 5, 6}))
        << "shift and keys extend from the anchor and keep what control added";
}

TEST_F(XPListBox, ClickingACheckBoxCyclesItsStateAndKeepsTheSelection) {
    TXPListBox* list = AddList({"alpha", "beta"});
    list->SetUseCheckBoxes(true);
    list->SetAllowGrayed(true);
    Pump();
    const os::HWND window = list->GetHandle();
    Log.Clear();
    // With AllowGrayed, each click on the box at x = 4 steps through grayed, checked and
    // unchecked. The one-second waits keep two clicks from being read as a double click.
    const TCheckBoxState expected[] = {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked};
    for (TCheckBoxState state : expected) {
        Wait(1000); // no double click
        User.Click(RowPoint(list, 1, 4), window);
        EXPECT_EQ(list->GetState(1), state);
    }
    EXPECT_EQ(list->GetItemIndex(), 0) << "the selection stays";
    // Each box click logs "check" and then a click that still reports item 0, so the current item
    // never moves to row 1.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"check", "click 0", "check", "click 0", "check", "click 0"}));

    Log.Clear();
    Wait(1000);
    // Row 3 is below the two items: only the click is logged.
    User.Click(RowPoint(list, 3, 4), window);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click 0"})) << "below the last item nothing changes";
}

TEST_F(XPListBox, SpaceTogglesCheckAndSelectionWithoutExtendedSelect) {
    TXPListBox* list = AddList({"alpha", "beta"});
    list->SetUseCheckBoxes(true);
    list->SetMultiSelect(true);
    list->SetExtendedSelect(false);
    list->SetFocus();
    list->SetItemIndex(1);
    // Space must both check the item and invert its selection when extended selection is off.
    const bool selected = list->GetSelected(1);
    User.Key(os::VK_SPACE);
    EXPECT_TRUE(list->GetChecked(1));
    EXPECT_NE(list->GetSelected(1), selected);
}

TEST_F(XPListBox, ADragBelowTheListScrollsFasterTheFurtherAway) {
    TXPListBox* list = AddList({}, 120, 0);
    // BeginUpdate and EndUpdate add the 100 rows as one batch, and the list shows 5 of them.
    list->GetItems()->BeginUpdate();
    for (int i = 0; i < 100; ++i)
        list->GetItems()->Add("row " + std::to_string(i));
    list->GetItems()->EndUpdate();
    const int h = list->RowHeight();
    list->SetHeight(5 * h);
    Pump();
    const os::HWND window = list->GetHandle();
    User.MoveTo(RowPoint(list, 0), window);
    User.Press();
    // 120 pixels below the list the auto-scroll timer runs every 25 ms and moves several rows per
    // tick; 30 pixels below, it runs every 300 ms, so nothing moves after 250 ms and the current
    // row moves by 310 ms. Release stops the timer.
    User.MoveTo(os::POINT{40, 5 * h + 120}, window);
    EXPECT_EQ(list->GetAutoScrollTimer()->GetInterval(), 25u);
    const int before = list->GetItemIndex();
    Wait(25);
    const int after = list->GetItemIndex();
    EXPECT_GT(after - before, 1) << "several rows per tick";
    EXPECT_EQ(list->GetTopIndex() + list->GetVisibleCount() - 1, after) << "scrolled into view";

    User.MoveTo(os::POINT{40, 5 * h + 30}, window);
    EXPECT_EQ(list->GetAutoScrollTimer()->GetInterval(), 300u);
    const int slow = list->GetItemIndex();
    Wait(250);
    EXPECT_EQ(list->GetItemIndex(), slow);
    Wait(60);
    EXPECT_GT(list->GetItemIndex(), slow);
    User.Release();
    EXPECT_FALSE(list->GetAutoScrollTimer()->GetEnabled());
}

TEST_F(XPListBox, ColumnModeScrollsByWholeColumns) {
    TXPListBox* list = AddList({}, 200, 0);
    for (int i = 0; i < 30; ++i)
        list->GetItems()->Add("c" + std::to_string(i));
    list->SetColumns(2);
    // The height fits 4 rows plus the horizontal bar, so there are 4 rows per column and no
    // vertical bar.
    list->SetHeight(4 * list->RowHeight() + XPScrollBarSize());
    Pump();
    ASSERT_EQ(list->GetRowsPerColumn(), 4);
    EXPECT_FALSE(list->GetVertScrollBar()->GetVisible());
    EXPECT_TRUE(list->GetHorzScrollBar()->GetVisible());
    EXPECT_GE(list->GetHorzScrollBar()->GetLargeChange(), 1);
    list->SetFocus();
    list->SetItemIndex(1);
    // Right moves one whole column, from 1 to 5. A wheel step down scrolls one column (top 4), and
    // two steps up scroll back to 0.
    User.Key(os::VK_RIGHT);
    EXPECT_EQ(list->GetItemIndex(), 5);
    User.Wheel(RowPoint(list, 1), -120, list->GetHandle());
    EXPECT_EQ(list->GetTopIndex(), 4);
    User.Wheel(RowPoint(list, 1), 240, list->GetHandle());
    EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(XPListBox, APageOfOneRowStillHasALargeChange) {
    TXPListBox* list = AddList({"a", "b", "c", "d", "e"}, 120, 0);
    // A height of one row plus 2 shows a single row; the large change is still 1, so Page Down
    // moves the top by one.
    list->SetHeight(list->RowHeight() + 2);
    Pump();
    ASSERT_EQ(list->GetVisibleCount(), 1);
    ASSERT_TRUE(list->GetVertScrollBar()->GetVisible());
    EXPECT_EQ(list->GetVertScrollBar()->GetLargeChange(), 1);
    list->GetVertScrollBar()->DoScroll(scPageDown);
    EXPECT_EQ(list->GetTopIndex(), 1) << "a page down moves";
}

TEST_F(XPListBox, OnlyExistingItemsArePainted) {
    TXPListBox* list = AddList({"a", "b", "c"}, 120, 0);
    list->SetStyle(TXPListBoxStyle::lbOwnerDrawFixed);
    list->SetItemHeight(12);
    // Five rows of 12 pixels but only three items, so only indexes 0 to 2 may be drawn.
    list->SetHeight(5 * 12);
    std::set<int> drawn;
    list->OnDrawItem = [&](vcl::TWinControl*, int index, const vcl::TRect&, TOwnerDrawState) { drawn.insert(index); };
    list->Invalidate();
    Pump();
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));

    for (const char* more : {"d", "e", "f", "g", "h"})
        list->GetItems()->Add(more);
    drawn.clear();
    // Six more pixels show part of a sixth row, so with eight items rows 0 to 5 are drawn.
    list->SetHeight(5 * 12 + 6);
    list->Invalidate();
    Pump();
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4, 5})) << "a page and the partly visible row";
}

TEST_F(XPListBox, PublishedPropertiesReachTheList) {
    TXPListBox* list = AddList({"b", "a"});
    const struct {
        const char* Name;
        int64_t Value;
    } cases[] = {{"Columns", 2}, {"MultiSelect", 1}, {"Sorted", 1}, {"ItemHeight", 20}, {"UseCheckBoxes", 1}};
    // Each published property is written and read back through RTTI. Turning on Sorted reorders
    // "b", "a", so "a" comes first.
    for (const auto& c : cases) {
        const vcl::TPropInfo* prop = vcl::GetPropInfo(list, c.Name);
        ASSERT_NE(prop, nullptr) << c.Name;
        prop->SetOrd(list, c.Value);
        EXPECT_EQ(prop->GetOrd(list), c.Value) << c.Name;
    }
    EXPECT_EQ(list->GetColumns(), 2u);
    EXPECT_EQ(list->GetItems()->Get(0), "a");
}

TEST_F(XPListBox, TheWindowTextIsTheCurrentItem) {
    TXPListBox* list = AddList({"north", "south"});
    list->SetItemIndex(1);
    char buffer[16] = {};
    // The window text is the current item's text; setting an exact item text makes that item
    // current, and any other text leaves no current item.
    EXPECT_EQ(os::SendMessage(list->GetHandle(), os::WM_GETTEXTLENGTH, 0, 0), 5);
    os::SendMessage(list->GetHandle(), os::WM_GETTEXT, sizeof buffer, reinterpret_cast<os::LPARAM>(buffer));
    EXPECT_STREQ(buffer, "south");
    os::SendMessage(list->GetHandle(), os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("north"));
    EXPECT_EQ(list->GetItemIndex(), 0);
    os::SendMessage(list->GetHandle(), os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("east"));
    EXPECT_EQ(list->GetItemIndex(), -1);
}

TEST_F(XPListBox, TheSelectedRowIsPaintedInTheHighlightColours) {
    UseMode(xtmXPLook);
    TXPListBox* list = AddList({"first", "second"});
    list->SetItemIndex(1);
    Pump();
    // Halfway into row 1, the selected row, clear of row 0 above it. When the list is disabled,
    // the selected row is drawn in the shadow colour and the space below the items in the light
    // colour.
    const int y = list->RowHeight() + 1;
    EXPECT_EQ(ClientPixel(list, 100, y), vcl::ColorToRGB(XPColorHighlight()));
    EXPECT_EQ(ClientPixel(list, 100, 1), vcl::ColorToRGB(XPColorWindow()));
    list->SetEnabled(false);
    Pump();
    EXPECT_EQ(ClientPixel(list, 100, y), vcl::ColorToRGB(XPColorShadow()));
    EXPECT_EQ(ClientPixel(list, 100, 3 * list->RowHeight()), vcl::ColorToRGB(XPColorLight())) << "below the items";
}

// The parameter is the theme mode passed to UseMode.
class XPListBoxLooks : public XPListBox, public ::testing::WithParamInterface<uint8_t> {};

// A bordered list with check boxes in every state, a hot and a selected row and its scroll bars;
// a two-column list; a disabled one.
TEST_P(XPListBoxLooks, ListsInTheMode) {
    UseMode(GetParam());
    InitXPControls();
    TXPListBox* checks = AddList({}, 150, 110);
    checks->SetBorderStyle(vcl::TBorderStyle::bsSingle);
    checks->SetUseCheckBoxes(true);
    checks->SetAllowGrayed(true);
    for (int i = 0; i < 12; ++i)
        checks->GetItems()->Add("Board channel " + std::to_string(i));
    checks->SetState(1, TCheckBoxState::cbChecked);
    checks->SetState(2, TCheckBoxState::cbGrayed);
    checks->SetItemIndex(3);
    checks->GetItems()->Add("A rather long name that needs the horizontal bar");

    auto* columns = vcl::Create<TXPListBox>(Form);
    columns->SetParent(Form);
    columns->SetBounds(170, 10, 120, 80);
    columns->SetColumns(2);
    for (int i = 0; i < 9; ++i)
        columns->GetItems()->Add("c" + std::to_string(i));
    columns->SetItemIndex(4);

    auto* disabled = vcl::Create<TXPListBox>(Form);
    disabled->SetParent(Form);
    disabled->SetBounds(170, 100, 120, 60);
    disabled->GetItems()->Add("off");
    disabled->GetItems()->Add("on");
    disabled->SetItemIndex(1);
    disabled->SetEnabled(false);
    Pump();
    // The mouse rests on row 4 so that the hot row shows in the image; each mode has its own
    // golden image, named after the mode's number.
    User.MoveTo(RowPoint(checks, 4, 5), checks->GetHandle());
    Pump();
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_listbox_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

// Runs the look test once in each of the three theme modes.
INSTANTIATE_TEST_SUITE_P(Modes, XPListBoxLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
