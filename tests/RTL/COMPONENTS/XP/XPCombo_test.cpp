// The combo box: text and current item in step in the list styles, typed completion, the popup
// list's size and place, its keys and mouse, the hooks while it is open and how it closes.
#include "RTL/COMPONENTS/XP/XPCombo.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/Screen.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::TLog;

// Each test gets a 400 x 300 form. After every test the destructor finalizes the XP edits first
// and then the XP controls.
class XPComboBox : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(400, 300); }
    ~XPComboBox() override {
        FinalizeXPEdits();
        FinalizeXPControls();
    }

    // Items are added before the handlers are set, so the adds log nothing. The form is shown and
    // pumped so the combo has a window before a test sends messages to it.
    TXPComboBox* AddCombo(std::initializer_list<const char*> items, TXPComboBoxStyle style, int top = 10) {
        auto* combo = vcl::Create<TXPComboBox>(Form);
        combo->SetParent(Form);
        combo->SetBounds(10, top, 150, 21);
        combo->SetStyle(style);
        for (const char* item : items)
            combo->GetItems()->Add(item);
        combo->OnChange = [this](vcl::TObject*) { Log.Add("change"); };
        combo->OnSelect = [this](vcl::TObject*) { Log.Add("select"); };
        combo->OnClick = [this](vcl::TObject*) { Log.Add("click"); };
        combo->OnDropDown = [this](vcl::TObject*) { Log.Add("drop down"); };
        combo->OnCloseUp = [this](vcl::TObject*) { Log.Add("close up"); };
        Form->Show();
        Pump();
        return combo;
    }

    static os::RECT WindowRect(vcl::TWinControl* control) {
        os::RECT r{};
        os::GetWindowRect(control->GetHandle(), &r);
        return r;
    }

    static TXPPopupListBox* ListOf(TXPCustomComboBox* combo) {
        // The cast relies on the combo's popup list being a TXPPopupListBox.
        return static_cast<TXPPopupListBox*>(combo->GetPopupList());
    }

    // Screen point at the middle of row `row` of the open list.
    static os::POINT ListRow(TXPCustomComboBox* combo, int row) {
        TXPPopupListBox* list = ListOf(combo);
        // The point is 20 pixels in and halfway down the row. With a row height of 16, row 2 gives
        // y = 2 * 16 + 8 = 40 in the list's client area.
        const vcl::TPoint p = list->ClientToScreen(vcl::Point(20, row * list->RowHeight() + list->RowHeight() / 2));
        return os::POINT{p.x, p.y};
    }

    static os::POINT ButtonPoint(TXPCustomComboBox* combo) {
        const vcl::TRect r = combo->GetButton()->GetBoundsRect();
        // The button's bounds are in the combo's client coordinates, so its centre is converted
        // through the combo, not through the button.
        const vcl::TPoint p = combo->ClientToScreen(vcl::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        return os::POINT{p.x, p.y};
    }

    TLog Log;
};

TEST_F(XPComboBox, TheListStyleTakesOnlyTextsOfItems) {
    TXPComboBox* combo = AddCombo({"Never", "Once a day"}, TXPComboBoxStyle::csDropDownList);
    EXPECT_EQ(combo->GetItemIndex(), 0) << "the first item added becomes current";
    EXPECT_EQ(combo->GetText(), "Never");
    // Setting an item's text in the list style moves the current item to that item.
    combo->SetItemIndex(1);
    combo->SetText("Never");
    EXPECT_EQ(combo->GetItemIndex(), 0);

    // A text that is no item is refused, yet the message still returns 1.
    const os::LRESULT result =
        os::SendMessage(combo->GetHandle(), os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("Weekly"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(combo->GetText(), "Never") << "refused";
    EXPECT_EQ(combo->GetItemIndex(), 0);

    os::SendMessage(combo->GetHandle(), os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("Once a day"));
    EXPECT_EQ(combo->GetItemIndex(), 1) << "an item's text selects it";

    // Through SetText, an unknown text clears both the current item and the text.
    combo->SetText("Weekly");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "");
}

TEST_F(XPComboBox, TextOfTheEditableStyleSelectsTheMatchingItem) {
    TXPComboBox* combo = AddCombo({"Alpha", "Alpine"}, TXPComboBoxStyle::csDropDown);
    // Matching ignores case: "alpine" selects Alpine, and the text keeps the typed case.
    combo->SetText("alpine");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetText(), "alpine") << "the typed text stays";
    combo->SetText("Beta");
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "Beta");
    combo->Clear();
    EXPECT_EQ(combo->GetItems()->GetCount(), 0) << "clearing the edit clears the items";
}

TEST_F(XPComboBox, SettingTheItemIndexInCodeFiresChangeAndSelect) {
    TXPComboBox* combo = AddCombo({"Never", "Once a day"}, TXPComboBoxStyle::csDropDownList);
    Log.Clear();
    // Setting the index in code fires change and then select, but no click.
    combo->SetItemIndex(1);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "select"}));
    EXPECT_EQ(combo->GetText(), "Once a day");
}

TEST_F(XPComboBox, TypingInTheListStyleSelectsAndDropsDown) {
    TXPComboBox* combo = AddCombo({"Never", "Once a day"}, TXPComboBoxStyle::csDropDownList);
    combo->SetFocus();
    Pump();
    Log.Clear();
    // Typing "o" selects the first item starting with it and fires change, select and click. Then
    // the list opens.
    User.Type("o");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetText(), "Once a day");
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"change", "select", "click", "drop down"}));
    EXPECT_TRUE(combo->GetDroppedDown());
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(combo->GetDroppedDown());

    Log.Clear();
    // A second later, "x" begins no item, so the index stays and no event fires.
    Context().AdvanceTestClock(1000);
    User.Type("x");
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(XPComboBox, TypedTextIsCompletedFromTheItemsAfterTheCurrentOne) {
    TXPComboBox* combo = AddCombo({}, TXPComboBoxStyle::csDropDown);
    // The items are added in one update. The first item added becomes current, so the index and
    // text are then cleared and typing starts from nothing.
    combo->GetItems()->BeginUpdate();
    combo->GetItems()->Add("Alpha");
    combo->GetItems()->Add("Alpine");
    combo->GetItems()->EndUpdate();
    combo->SetItemIndex(-1);
    combo->SetText("");
    combo->SetFocus();
    Pump();
    const struct {
        const char* Typed;
        const char* Text;
        const char* Selected;
        int Index;
    } steps[] = {
        {"A", "Alpha", "lpha", 0},
        {"l", "Alpine", "pine", 1},
        {"p", "Alpha", "ha", 0},
    };
    // Each letter replaces the selected completion, and the search starts after the current item.
    // "Al" moves from Alpha to Alpine, and "Alp" wraps from Alpine back to Alpha, leaving "ha"
    // selected.
    for (const auto& step : steps) {
        User.Type(step.Typed);
        EXPECT_EQ(combo->GetText(), step.Text) << step.Typed;
        EXPECT_EQ(rtl::Utf16ToUtf8(combo->GetSelText()), step.Selected) << step.Typed;
        EXPECT_EQ(combo->GetItemIndex(), step.Index) << step.Typed;
    }
    // Backspace deletes only the selected "ha", and the index drops to -1 even though "Alp" begins
    // both items.
    User.Key(os::VK_BACK);
    EXPECT_EQ(combo->GetText(), "Alp");
    EXPECT_EQ(combo->GetItemIndex(), -1);
}

TEST_F(XPComboBox, TheListIsAsWideAsItsItemsUpToALimit) {
    UseMode(xtmXPLook);
    TXPComboBox* combo = AddCombo({}, TXPComboBoxStyle::csDropDownList);
    // Twenty items of 24 M's each are wider than the 150-pixel combo.
    for (int i = 0; i < 20; ++i)
        combo->GetItems()->Add(std::string(24, 'M') + std::to_string(i));
    // Measures the open list's outer width for one drop-down count, then closes it again so each
    // call starts closed.
    auto openWidth = [&](int dropDownCount) {
        combo->SetDropDownCount(dropDownCount);
        combo->SetDroppedDown(true);
        const os::RECT r = WindowRect(ListOf(combo));
        combo->SetDroppedDown(false);
        return r.right - r.left;
    };
    // Thirty rows fit all twenty items, so no scroll bar is needed. Eight rows cannot, and the
    // list widens by exactly the scroll bar.
    const int withoutBar = openWidth(30);
    ASSERT_GT(withoutBar, combo->GetWidth()) << "the items are wider than the combo";
    const int withBar = openWidth(8);
    EXPECT_EQ(withBar - withoutBar, XPScrollBarSize()) << "room for the scroll bar with more items than rows";
    EXPECT_LT(withBar, 400);

    // The height is eight rows plus a two-pixel border at top and bottom. With a row height of 16
    // that is 4 + 128 = 132.
    combo->SetDroppedDown(true);
    EXPECT_EQ(WindowRect(ListOf(combo)).bottom - WindowRect(ListOf(combo)).top, 2 * 2 + 8 * ListOf(combo)->RowHeight())
        << "eight rows and the border";
    combo->SetDroppedDown(false);

    // A 90-character item would need more than 400 pixels, so the width is capped at 400. A
    // 500-pixel combo then sets the width itself.
    combo->GetItems()->Add(std::string(90, 'W'));
    EXPECT_EQ(openWidth(8), 400) << "limited";
    combo->SetWidth(500);
    EXPECT_EQ(openWidth(8), 500) << "never narrower than the combo";
}

TEST_F(XPComboBox, AListThatWouldLeaveTheMonitorMovesUp) {
    const os::RECT screen = os::screen::VirtualScreen();
    // The form sits 60 pixels above the bottom of the virtual screen, so six rows cannot fit below
    // a combo at 30.
    Form->SetBounds(20, screen.bottom - 60, 400, 60);
    TXPComboBox* combo = AddCombo({"a", "b", "c", "d", "e", "f"}, TXPComboBoxStyle::csDropDownList, 30);
    combo->SetDroppedDown(true);
    Pump();
    const os::RECT list = WindowRect(ListOf(combo));
    // The list is pulled up until its bottom meets the screen's, even if it overlaps the combo.
    EXPECT_EQ(list.bottom, screen.bottom);
    EXPECT_LT(list.top, WindowRect(combo).bottom) << "over the combo rather than above it";
    combo->SetDroppedDown(false);
}

TEST_F(XPComboBox, OpenListTakesTheKeysAndClosesWithEnterOrEscape) {
    TXPComboBox* combo = AddCombo({"red", "green", "blue"}, TXPComboBoxStyle::csDropDownList);
    combo->SetFocus();
    // Alt+Down opens the list, which then becomes the popup list.
    User.Key(os::VK_DOWN, {os::VK_MENU});
    ASSERT_TRUE(combo->GetDroppedDown());
    ASSERT_EQ(PopupList(), ListOf(combo));
    User.Key(os::VK_DOWN);
    EXPECT_EQ(combo->GetText(), "green") << "the list's moves show in the combo at once";
    // Enter accepts the item, closes the list, removes the mouse hook and leaves focus on the
    // combo.
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(PopupList(), nullptr);
    EXPECT_EQ(PopupMouseHook(), nullptr);
    EXPECT_TRUE(combo->Focused());
}

TEST_F(XPComboBox, ClosingAcceptsTheItemUnderThePointerOnce) {
    TXPComboBox* combo = AddCombo({"red", "green", "blue"}, TXPComboBoxStyle::csDropDownList);
    combo->SetFocus();
    Log.Clear();
    combo->SetDroppedDown(true);
    Pump();
    // Hovering row 2 makes blue current in the list while the combo still shows red.
    User.MoveTo(ListRow(combo, 2));
    EXPECT_EQ(combo->GetPopupList()->GetItemIndex(), 2) << "the pointer makes an item current";
    EXPECT_EQ(combo->GetText(), "red") << "without a click";
    ListOf(combo)->CloseUp(true);
    EXPECT_EQ(combo->GetText(), "blue") << "closing does not put the old item back before accepting";
    // Close up comes before change, and change fires once, for blue.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"drop down", "close up", "change"}));
}

TEST_F(XPComboBox, AClickOnAnItemAcceptsIt) {
    TXPComboBox* combo = AddCombo({"red", "green", "blue"}, TXPComboBoxStyle::csDropDownList);
    combo->SetDroppedDown(true);
    Pump();
    // A click on row 1 closes the list and accepts green.
    User.Click(ListRow(combo, 1));
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetText(), "green");
}

TEST_F(XPComboBox, APressOutsideClosesWithoutAccepting) {
    TXPComboBox* combo = AddCombo({"red", "green", "blue"}, TXPComboBoxStyle::csDropDownList);
    combo->SetDroppedDown(true);
    Pump();
    User.MoveTo(ListRow(combo, 2));
    ASSERT_EQ(ListOf(combo)->GetItemIndex(), 2);
    // The click lands on the form, far from both the combo and the list.
    const vcl::TPoint away = Form->ClientToScreen(vcl::Point(350, 250));
    User.Click(os::POINT{away.x, away.y});
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetText(), "red");
    EXPECT_EQ(ListOf(combo)->GetItemIndex(), 0) << "the list goes back to the combo's item";
    EXPECT_FALSE(combo->GetCloseClickOnSelf());
}

TEST_F(XPComboBox, TheDropButtonClosesAnOpenListWithoutReopeningIt) {
    TXPComboBox* combo = AddCombo({"red", "green"}, TXPComboBoxStyle::csDropDownList);
    // Clicks are a second apart so none is read as a double click. The second click on the drop
    // button only closes the list, and the third reopens it.
    User.Click(ButtonPoint(combo));
    ASSERT_TRUE(combo->GetDroppedDown());
    Context().AdvanceTestClock(1000);
    User.Click(ButtonPoint(combo));
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(PopupMouseHook(), nullptr);
    Context().AdvanceTestClock(1000);
    User.Click(ButtonPoint(combo));
    EXPECT_TRUE(combo->GetDroppedDown()) << "the next click opens it again";
    combo->SetDroppedDown(false);
}

TEST_F(XPComboBox, LeavingTheApplicationClosesTheList) {
    TXPComboBox* combo = AddCombo({"red", "green"}, TXPComboBoxStyle::csDropDownList);
    combo->SetDroppedDown(true);
    Pump();
    // Opening the list hooks the main window. Deactivating the application closes the list through
    // that hook and unhooks it, without accepting the hovered green.
    const vcl::THookId hook = ListOf(combo)->GetMainWindowHook();
    ASSERT_TRUE(vcl::Application().IsMainWindowHooked(hook));
    User.MoveTo(ListRow(combo, 1));
    ASSERT_EQ(ListOf(combo)->GetItemIndex(), 1);
    os::input::DeactivateApplication();
    Pump();
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_FALSE(vcl::Application().IsMainWindowHooked(hook));
    EXPECT_EQ(combo->GetText(), "red") << "not accepted";
}

TEST_F(XPComboBox, ASecondOpenListClosesTheFirstAndTakesOverTheHook) {
    TXPComboBox* first = AddCombo({"a", "b"}, TXPComboBoxStyle::csDropDownList, 10);
    TXPComboBox* second = AddCombo({"c", "d"}, TXPComboBoxStyle::csDropDownList, 60);
    first->SetDroppedDown(true);
    const os::HHOOK firstHook = PopupMouseHook();
    const vcl::THookId firstMainHook = ListOf(first)->GetMainWindowHook();
    ASSERT_NE(firstHook, nullptr);
    // Opening the second list closes the first and drops its parent hook, main window hook and
    // mouse hook. UnhookWindowsHookEx then fails on the first mouse hook because it is already
    // gone.
    second->SetDroppedDown(true);
    EXPECT_FALSE(first->GetDroppedDown());
    EXPECT_FALSE(ListOf(first)->GetParentHooked());
    EXPECT_FALSE(vcl::Application().IsMainWindowHooked(firstMainHook));
    EXPECT_EQ(PopupList(), ListOf(second));
    EXPECT_FALSE(os::UnhookWindowsHookEx(firstHook)) << "the first list's hook is gone";
    second->SetDroppedDown(false);
    EXPECT_EQ(PopupMouseHook(), nullptr);

    // A list shown while the other one's combo keeps the focus.
    first->SetDroppedDown(true);
    const os::HHOOK again = PopupMouseHook();
    const vcl::THookId againMain = ListOf(first)->GetMainWindowHook();
    // Calling Popup on the second list while the first is open, without opening the second combo,
    // still closes the first.
    ListOf(second)->Popup(200, 200);
    EXPECT_FALSE(first->GetDroppedDown());
    EXPECT_FALSE(vcl::Application().IsMainWindowHooked(againMain));
    EXPECT_FALSE(os::UnhookWindowsHookEx(again));
    EXPECT_EQ(PopupList(), ListOf(second));
    // CloseUp(false) closes without accepting and leaves no popup list and no mouse hook.
    ListOf(second)->CloseUp(false);
    EXPECT_EQ(PopupMouseHook(), nullptr);
    EXPECT_EQ(PopupList(), nullptr);
}

TEST_F(XPComboBox, DestroyingAnOpenComboRemovesItsHooks) {
    TXPComboBox* combo = AddCombo({"a", "b"}, TXPComboBoxStyle::csDropDownList);
    combo->SetDroppedDown(true);
    const vcl::THookId hook = ListOf(combo)->GetMainWindowHook();
    // Freeing the combo while it is open removes the popup list, the mouse hook and the main
    // window hook.
    combo->Free();
    EXPECT_EQ(PopupList(), nullptr);
    EXPECT_EQ(PopupMouseHook(), nullptr);
    EXPECT_FALSE(vcl::Application().IsMainWindowHooked(hook));
}

TEST_F(XPComboBox, WheelAndArrowsStepThroughTheItems) {
    TXPComboBox* combo = AddCombo({"a", "b", "c"}, TXPComboBoxStyle::csDropDownList);
    combo->SetFocus();
    // Each key moves from the index the previous one left. End goes to 2, Up to 1, Left to 0, and
    // a second Left stays at 0 without wrapping. Right goes to 1 and Home to 0.
    const struct {
        int Key;
        int Expected;
    } keys[] = {{os::VK_END, 2}, {os::VK_UP, 1}, {os::VK_LEFT, 0}, {os::VK_LEFT, 0}, {os::VK_RIGHT, 1}, {os::VK_HOME, 0}};
    for (const auto& k : keys) {
        User.Key(k.Key);
        EXPECT_EQ(combo->GetItemIndex(), k.Expected) << "key " << k.Key;
    }
    const vcl::TPoint p = combo->ClientToScreen(vcl::Point(20, 10));
    // A wheel delta of -120 steps one item down and +120 one item up. Neither opens the list.
    User.Wheel(os::POINT{p.x, p.y}, -120);
    EXPECT_EQ(combo->GetItemIndex(), 1);
    User.Wheel(os::POINT{p.x, p.y}, 120);
    EXPECT_EQ(combo->GetItemIndex(), 0);
    EXPECT_FALSE(combo->GetDroppedDown());
}

TEST_F(XPComboBox, TheSecondButtonSitsAtTheRightAndNarrowsTheText) {
    TXPComboBox* combo = AddCombo({"a"}, TXPComboBoxStyle::csDropDown);
    vcl::TRect before;
    combo->GetTextRect(before);
    int clicks = 0;
    combo->OnButton2Click = [&](vcl::TObject*) { ++clicks; };
    // Showing the second button narrows the text area by the button's width. The button sits right
    // of the drop button and has the same width.
    combo->SetShowButton2(true);
    Pump();
    ASSERT_TRUE(combo->GetButton2()->GetVisible());
    EXPECT_EQ(combo->GetButton2()->GetWidth(), combo->GetButton()->GetWidth());
    EXPECT_GE(combo->GetButton2()->GetLeft(), combo->GetButton()->GetLeft() + combo->GetButton()->GetWidth());
    vcl::TRect after;
    combo->GetTextRect(after);
    EXPECT_EQ(before.right - after.right, combo->GetButton2()->GetWidth());
    const vcl::TRect b = combo->GetButton2()->GetBoundsRect();
    const vcl::TPoint p = combo->ClientToScreen(vcl::Point((b.left + b.right) / 2, (b.top + b.bottom) / 2));
    // A click on the second button fires its handler once and does not open the list.
    User.Click(os::POINT{p.x, p.y});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(combo->GetDroppedDown());
}

// The parameter is the mode passed to UseMode, and it also names the golden files.
class XPComboBoxLooks : public XPComboBox, public ::testing::WithParamInterface<uint8_t> {};

// A focused list-style combo, an editable one with the second button, a disabled one, and the
// open list of the first.
TEST_P(XPComboBoxLooks, CombosInTheMode) {
    // The mode is chosen before InitXPControls runs.
    UseMode(GetParam());
    InitXPControls();
    TXPComboBox* list = AddCombo({"Never", "Once a day", "Once a week"}, TXPComboBoxStyle::csDropDownList, 10);
    TXPComboBox* edit = AddCombo({"Alpha"}, TXPComboBoxStyle::csDropDown, 40);
    edit->SetShowButton2(true);
    TXPComboBox* disabled = AddCombo({"Off"}, TXPComboBoxStyle::csDropDownList, 70);
    disabled->SetEnabled(false);
    list->SetFocus();
    Pump();
    // Compares one window with its golden image at zero tolerance. It is used for the form and,
    // separately, for the popup list, which is its own window.
    auto compare = [](os::HWND window, const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(window);
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    };
    const std::string mode = std::to_string(GetParam());
    compare(Form->GetHandle(), "xp_combo_mode" + mode + ".png");
    list->SetDroppedDown(true);
    Pump();
    // Hovering row 1 before the capture puts a hot row into the list's golden image.
    User.MoveTo(ListRow(list, 1));
    Pump();
    compare(ListOf(list)->GetHandle(), "xp_combo_list_mode" + mode + ".png");
    list->SetDroppedDown(false);
}

// Every test of XPComboBoxLooks runs once in each of the three modes.
INSTANTIATE_TEST_SUITE_P(Modes, XPComboBoxLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
