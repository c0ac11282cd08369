// Popup menus: shown by the right mouse button, worked by the mouse and the keyboard, the chosen
// item's click after the menu closed; shortcuts and item trees.
#include "common/VclTestSupport.h"

#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

// Fixture: a borderless form with a panel whose popup menu holds Open, a separator, Save (Ctrl+S),
// a disabled Delete and Recent with one subitem. Each item's click appends "click " plus its
// caption without the & mark to Log, and OnPopup appends "popup".
class Menus : public VclTest {
protected:
    ~Menus() override { DestroyToolkitGlobals(); }

    // The items are added in a fixed order, and the keyboard and click tests count rows by it, so
    // inserting an item here shifts their expected results.
    void SetUp() override {
        Form = Create<TForm>(&Application());
        Form->SetBorderStyle(TBorderStyle::bsNone);
        Form->SetBounds(100, 100, 300, 200);
        Panel = Create<TPanel>(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(10, 10, 200, 150);
        Menu = Create<TPopupMenu>(Form);
        Menu->OnPopup = [this](TObject*) { Log.Add("popup"); };
        Open = AddItem("&Open");
        // "-" makes a separator row, which the Down keys step over (see the Down, Down, Enter
        // test).
        AddItem("-");
        Save = AddItem("&Save");
        Save->SetShortCut(ShortCut('S', {ssCtrl}));
        Disabled = AddItem("&Delete");
        // Delete stays in the item list but cannot be chosen; the 'D' case and the Left/Up case
        // depend on its row.
        Disabled->SetEnabled(false);
        Recent = AddItem("&Recent");
        // First is owned by the form but added under Recent, so it lives in the submenu; freeing
        // it later takes it out of Recent.
        First = Create<TMenuItem>(Form);
        First->SetCaption("First file");
        First->OnClick = [this](TObject*) { Log.Add("click First file"); };
        Recent->Add(First);
        Panel->SetPopupMenu(Menu);
        Form->Show();
        // Pump lets the show messages run before each test starts its input.
        Pump();
    }

    // AddItem: creates an item owned by the form, appends it to the menu's top level and logs its
    // caption with the & stripped, so "&Save" logs "click Save".
    TMenuItem* AddItem(const std::string& caption) {
        auto* item = Create<TMenuItem>(Form);
        item->SetCaption(caption);
        // The caption is read at click time, so a later SetCaption changes what is logged.
        item->OnClick = [this, item](TObject*) { Log.Add("click " + StripHotkey(item->GetCaption())); };
        Menu->GetItems()->Add(item);
        return item;
    }

    // The menu's window while it shows, and the screen point of an item's middle (by its row).
    os::RECT MenuRect() const {
        os::RECT rect{};
        // Only meaningful while the menu shows: the tests call this from WhenIdle callbacks, which
        // run inside the menu's loop.
        os::GetWindowRect(Menu->GetMenuWindow(), &rect);
        return rect;
    }

    TLog Log;
    TForm* Form = nullptr;
    TPanel* Panel = nullptr;
    TPopupMenu* Menu = nullptr;
    TMenuItem* Open = nullptr;
    TMenuItem* Save = nullptr;
    TMenuItem* Disabled = nullptr;
    TMenuItem* Recent = nullptr;
    TMenuItem* First = nullptr;
};

TEST_F(Menus, TheRightButtonShowsTheMenuAtThePointerAndAClickChoosesAnItem) {
    const TPoint at = Panel->ClientToScreen(Point(20, 30));
    os::RECT shown{};
    // WhenIdle runs inside the menu's loop once it is idle, so the rectangle is read while the
    // menu window exists and the click goes into that loop.
    User.WhenIdle([&] {
        shown = MenuRect();
        // The third row (after the first item and the separator) is "Save".
        User.QueueClick(Point(shown.left + 20, shown.top + 3 + 19 + 9 + 9));
    });
    // A right click on the panel opens its popup menu at the pointer; the loop runs until the
    // queued click closes it.
    User.Click(at, nullptr, os::input::EButton::Right);
    Pump();
    EXPECT_EQ(shown.left, at.x);
    EXPECT_EQ(shown.top, at.y);
    // "popup" comes before "click Save" because the item's click runs only after the menu closed.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"popup", "click Save"}));
    EXPECT_EQ(Menu->GetPopupComponent(), Panel);
    EXPECT_EQ(Menu->GetMenuWindow(), nullptr);
}

TEST_F(Menus, TheKeyboardMovesOverSeparatorsAndChoosesWithEnter) {
    User.WhenIdle([&] {
        User.QueueKey(os::VK_DOWN); // Open
        User.QueueKey(os::VK_DOWN); // over the separator to Save
        User.QueueKey(os::VK_RETURN);
    });
    Menu->Popup(150, 150);
    // On return only "popup" is logged: the chosen item's click runs at the next Pump.
    EXPECT_TRUE(Log.Lines.size() == 1) << "nothing is clicked while the menu shows";
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"popup", "click Save"}));
}

TEST_F(Menus, AcceleratorsSubmenusAndEscape) {
    struct TCase {
        const char* Name;
        std::vector<int> Keys;
        std::vector<std::string> Expected;
    };
    // Each case is the keys typed into the open menu and the log they should give. In the Left
    // case, Left closes Recent's submenu with Recent still selected, then two Ups go from Recent
    // through Delete to Save.
    const TCase cases[] = {
        {"a letter chooses its item", {'O'}, {"popup", "click Open"}},
        {"a disabled item is not chosen", {'D', os::VK_ESCAPE}, {"popup"}},
        {"a submenu opens with its letter", {'R', os::VK_RETURN}, {"popup", "click First file"}},
        {"Left closes the submenu; disabled items are passed over like others",
         {'R', os::VK_LEFT, os::VK_UP, os::VK_UP, os::VK_RETURN},
         {"popup", "click Save"}},
        {"Escape closes the menu", {os::VK_ESCAPE}, {"popup"}},
    };
    for (const TCase& c : cases) {
        // Cleared for each case so each expectation sees only its own popup and click.
        Log.Clear();
        User.WhenIdle([&] {
            for (int key : c.Keys)
                User.QueueKey(key);
        });
        Menu->Popup(150, 150);
        // The keys were the menu's: none is left behind as a character for the form.
        os::MSG left{};
        // PM_NOREMOVE only looks; a WM_CHAR still queued would be a menu key leaking out as a
        // character.
        EXPECT_FALSE(os::PeekMessage(&left, nullptr, os::WM_CHAR, os::WM_CHAR, os::PM_NOREMOVE)) << c.Name;
        Pump();
        EXPECT_EQ(Log.Lines, c.Expected) << c.Name;
        EXPECT_FALSE(User.RanDry()) << c.Name;
    }
}

TEST_F(Menus, AClickOutsideClosesTheMenuWithoutChoosing) {
    // Point(5, 5) is a screen point far from the form at 100,100 and the menu at 150,150, so the
    // click lands outside both.
    User.WhenIdle([&] { User.QueueClick(Point(5, 5)); });
    Menu->Popup(150, 150);
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"popup"}));
}

TEST_F(Menus, ShortcutsRunTheirItemsFromTheKeyboard) {
    // TabStop lets the panel take the focus, so the Ctrl+S key is delivered to it and Save's click
    // runs though the menu never shows.
    Panel->SetTabStop(true);
    Panel->SetFocus();
    User.Key('S', {os::VK_CONTROL});
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click Save"}));
    EXPECT_EQ(ShortCutToText(Save->GetShortCut()), "Ctrl+S");
    EXPECT_EQ(TextToShortCut("Shift+Del"), ShortCut(os::VK_DELETE, {ssShift}));
    EXPECT_EQ(Menu->FindItemByShortCut(ShortCut('S', {ssCtrl})), Save);
}

TEST_F(Menus, ItemsCheckAndFollowTheirRadioGroup) {
    TMenuItem* a = AddItem("A");
    TMenuItem* b = AddItem("B");
    // Both items share radio group 1, so checking b clears a.
    for (TMenuItem* item : {a, b}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
    }
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    // AutoCheck flips the check on each Click; Open starts unchecked, so one click leaves it
    // checked.
    Open->SetAutoCheck(true);
    Open->Click();
    EXPECT_TRUE(Open->GetChecked());
    // Find ignores case and the & mark: "open" finds "&Open".
    EXPECT_EQ(Menu->GetItems()->Find("open"), Open);
    EXPECT_EQ(Recent->GetItem(0), First);
    // A subitem reports the popup menu at the top of its tree as its parent menu.
    EXPECT_EQ(First->GetParentMenu(), Menu);
    // Freeing an item takes it out of its parent.
    First->Free();
    EXPECT_EQ(Recent->GetCount(), 0);
}

TEST_F(Menus, ItemsFollowTheirAction) {
    auto* action = Create<TAction>(Form);
    action->SetCaption("&Run");
    int runs = 0;
    action->OnExecute = [&](TObject*) { ++runs; };
    TMenuItem* item = Create<TMenuItem>(Form);
    Menu->GetItems()->Add(item);
    // The item follows its action: the caption and enabled state come from the action, and Click
    // runs OnExecute.
    item->SetAction(action);
    EXPECT_EQ(item->GetCaption(), "&Run");
    action->SetEnabled(false);
    EXPECT_FALSE(item->GetEnabled());
    action->SetEnabled(true);
    item->Click();
    EXPECT_EQ(runs, 1);
}

TEST_F(Menus, TheMenuLooksLikeAClassicMenu) {
    // A checked Save and the Down key that selects Open put a check mark and a selection into the
    // screenshot; the move to 0,0 keeps the pointer off the menu.
    Save->SetChecked(true);
    User.WhenIdle([&] {
        User.QueueKey(os::VK_DOWN);
        User.QueueMove(Point(0, 0));
    });
    // The second idle callback runs after the first one's input was handled, compares the menu
    // window with the stored image, then Escape ends Popup.
    User.WhenIdle([&] {
        ExpectLooksLike(Menu->GetMenuWindow(), "popup_menu.png");
        User.QueueKey(os::VK_ESCAPE);
    });
    Menu->Popup(150, 150);
}

} // namespace
