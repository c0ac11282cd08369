// The bar pack's popup menus as the instrument racks build them: items, check-style items, group
// lines and sub-menus worked with the mouse and keys, items that run once the menu is gone, and
// the glyph fade of the item controls through the animation hooks.
#include "GridTestSupport.h"

#include "grid/dxBar.h"

#include "vcl/ImgList.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

class Bars : public GridTest {
protected:
    void SetUp() override {
        MakeForm(300, 200);
        ShowAndPump();
        Manager = vcl::Create<TdxBarManager>(Form);
        Manager->SetStyle(TdxBarManagerStyle::bmsFlat);
    }

    TdxBarButton* AddButton(TdxBarItemLinks* links, const std::string& caption) {
        auto* button = vcl::Create<TdxBarButton>(Manager);
        button->SetCaption(caption);
        button->OnClick = [this, button](vcl::TObject*) {
            Log.Add("click " + button->GetCaption() + (Menu && Menu->GetMenuWindow() ? " while shown" : ""));
        };
        links->Add(button);
        return button;
    }

    // The rack's menu: two commands, a group line, and a sub-menu of instruments to show or hide.
    void BuildRackMenu() {
        Menu = vcl::Create<TdxBarPopupMenu>(Manager);
        AddButton(Menu->GetItemLinks(), "Order By JTAG ID");
        AddButton(Menu->GetItemLinks(), "Resize Panel To Fit")->SetEnabled(false);
        Instruments = vcl::Create<TdxBarSubItem>(Manager);
        Instruments->SetCaption("Show/Hide Instruments...");
        Menu->GetItemLinks()->Add(Instruments)->SetBeginGroup(true);
        for (const char* caption : {"1.2: U7 (LAX_1K)", "1.3: U9 (TERMINAL)"}) {
            TdxBarButton* item = AddButton(Instruments->GetItemLinks(), caption);
            item->SetButtonStyle(TdxBarButtonStyle::bsChecked);
            Shown.push_back(item);
        }
        Shown[0]->SetDown(true);
    }

    // The middle of the i-th item of the deepest open level, on the screen.
    vcl::TPoint ItemPoint(int i) {
        const std::vector<TdxBarItemControl*> controls = Menu->GetItemControls();
        os::RECT window;
        os::GetWindowRect(Menu->GetDeepestWindow(), &window);
        const vcl::TRect r = controls.at(static_cast<size_t>(i))->GetBounds();
        return vcl::Point(window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2);
    }

    TdxBarManager* Manager = nullptr;
    TdxBarPopupMenu* Menu = nullptr;
    TdxBarSubItem* Instruments = nullptr;
    std::vector<TdxBarButton*> Shown;
    TLog Log;
};

TEST_F(Bars, TheRackMenuOpensItsInstrumentsAndRunsTheChosenOneAfterClosing) {
    BuildRackMenu();
    Menu->OnCloseUp = [this](vcl::TObject*) { Log.Add("closed"); };
    User.WhenIdle([&] { User.QueueMove(ItemPoint(2)); });
    User.WhenIdle([&] {
        ASSERT_NE(Menu->GetDeepestWindow(), Menu->GetMenuWindow());
        ExpectLooksLike(Menu->GetMenuWindow(), "rack_menu.png");
        ExpectLooksLike(Menu->GetDeepestWindow(), "rack_instruments.png");
        User.QueueClick(ItemPoint(1));
    });
    const vcl::TPoint at = Form->ClientToScreen(vcl::Point(20, 20));
    Menu->Popup(at.x, at.y);
    EXPECT_FALSE(User.RanDry());
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click 1.3: U9 (TERMINAL)", "closed"}));
    EXPECT_TRUE(Shown[1]->GetDown());
    EXPECT_EQ(Menu->GetMenuWindow(), nullptr);
    // The menu may go as soon as it has closed.
    Menu->Free();
    Menu = nullptr;
    EXPECT_EQ(Instruments->GetItemLinks()->GetCount(), 2);
}

TEST_F(Bars, DisabledItemsStayAndKeysOrAClickOutsideEndTheMenu) {
    BuildRackMenu();
    // A click on the disabled item leaves the menu open; Escape ends it.
    User.WhenIdle([&] { User.QueueClick(ItemPoint(1)); });
    User.WhenIdle([&] {
        EXPECT_NE(Menu->GetMenuWindow(), nullptr);
        User.QueueKey(os::VK_ESCAPE);
    });
    Menu->Popup(10, 10);
    EXPECT_TRUE(Log.Lines.empty());
    // Keys: Down to the sub-item, Right opens it, Enter takes its first item. The pointer stays
    // away from the menu, which it would otherwise light up.
    User.MoveTo(Form->ClientToScreen(vcl::Point(250, 180)));
    User.WhenIdle([&] {
        User.QueueKey(os::VK_DOWN);
        User.QueueKey(os::VK_DOWN);
        User.QueueKey(os::VK_DOWN);
        User.QueueKey(os::VK_RIGHT);
        User.QueueKey(os::VK_RETURN);
    });
    Menu->Popup(10, 10);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click 1.2: U7 (LAX_1K)"}));
    EXPECT_FALSE(Shown[0]->GetDown());
    // The accelerator of an item chooses it; a click outside chooses nothing.
    Log.Clear();
    Menu->GetItemLinks()->GetItem(0)->GetItem()->SetCaption("&Order By JTAG ID");
    User.WhenIdle([&] { User.QueueType("o"); });
    Menu->Popup(10, 10);
    User.WhenIdle([&] { User.QueueClick(Form->ClientToScreen(vcl::Point(250, 180))); });
    Menu->Popup(10, 10);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click &Order By JTAG ID"}));
}

TEST_F(Bars, AFreedItemLeavesEveryMenuThatLinkedIt) {
    BuildRackMenu();
    Menu->GetItemLinks()->Add(Shown[0]);
    EXPECT_EQ(Menu->GetItemLinks()->GetCount(), 4);
    Shown[0]->Free();
    EXPECT_EQ(Menu->GetItemLinks()->GetCount(), 3);
    EXPECT_EQ(Instruments->GetItemLinks()->GetCount(), 1);
    EXPECT_EQ(Instruments->GetItemLinks()->GetItem(0)->GetItem(), Shown[1]);
    EXPECT_EQ(Menu->GetItemLinks()->GetItem(2)->GetIndex(), 2);
    EXPECT_TRUE(Menu->GetItemLinks()->GetItem(2)->GetBeginGroup());
    EXPECT_THROW(Menu->GetItemLinks()->GetItem(3), rtl::EListError);
}

// The animation service as the tests run it: registered controls, ticked by hand.
struct TAnimationLog {
    std::vector<TdxBarItemControl*> Registered;
    std::vector<std::string> Fades;
};

TEST_F(Bars, ItemControlsFadeTheirGlyphsOnlyWhileFadingIsOn) {
    BuildRackMenu();
    vcl::TImageList images(nullptr);
    vcl::TBitmap picture;
    picture.SetSize(16, 16);
    picture.GetCanvas()->GetBrush()->SetColor(vcl::clNavy);
    picture.GetCanvas()->FillRect(vcl::Rect(0, 0, 16, 16));
    images.Add(&picture, nullptr);
    Manager->SetImages(&images);
    Menu->GetItemLinks()->GetItem(0)->GetItem()->SetImageIndex(0);
    TAnimationLog animation;
    SetBarFadeHooks({[&](TdxBarItemControl* c) { animation.Registered.push_back(c); },
                     [&](TdxBarItemControl* c) {
                         animation.Registered.erase(std::remove(animation.Registered.begin(), animation.Registered.end(), c),
                                                    animation.Registered.end());
                     },
                     [&](vcl::TBitmap*, int kind, int step, int level) {
                         animation.Fades.push_back(std::to_string(kind) + "/" + std::to_string(step) + "/" + std::to_string(level));
                     }});
    struct TRestore {
        ~TRestore() {
            SetBarFadeHooks({});
            SetBarFadeEnabled(false);
        }
    } restore;

    // Fading off: hovering registers nothing and the glyph is drawn unfaded.
    User.WhenIdle([&] { User.QueueMove(ItemPoint(0)); });
    User.WhenIdle([&] {
        EXPECT_TRUE(Menu->GetItemControls()[0]->GetActive());
        EXPECT_TRUE(animation.Registered.empty());
        User.QueueKey(os::VK_ESCAPE);
    });
    Menu->Popup(10, 10);
    EXPECT_TRUE(animation.Fades.empty());

    SetBarFadeEnabled(true);
    User.WhenIdle([&] { User.QueueMove(ItemPoint(0)); });
    User.WhenIdle([&] {
        TdxBarItemControl* first = Menu->GetItemControls()[0];
        ASSERT_EQ(animation.Registered, std::vector<TdxBarItemControl*>{first});
        EXPECT_EQ(first->FadeKind, 1);
        for (int tick = 1; tick <= kBarFadeSteps; ++tick) {
            vcl::TMessage message{dxBarAnimateMessage, 0, 0, 0};
            first->Dispatch(message);
            EXPECT_EQ(first->FadeStep, tick);
        }
        EXPECT_TRUE(animation.Registered.empty());
        EXPECT_FALSE(first->FadeRegistered);
        os::UpdateWindow(Menu->GetMenuWindow());
        // Leaving starts the fade out; the disabled item under the pointer fades nothing.
        User.QueueMove(ItemPoint(1));
    });
    User.WhenIdle([&] {
        TdxBarItemControl* first = Menu->GetItemControls()[0];
        EXPECT_EQ(first->FadeKind, 2);
        EXPECT_EQ(first->FadeStep, 0);
        EXPECT_EQ(animation.Registered, std::vector<TdxBarItemControl*>{first});
        os::UpdateWindow(Menu->GetMenuWindow());
        User.QueueKey(os::VK_ESCAPE);
    });
    Menu->Popup(10, 10);
    // The glyph was drawn faded (level 1); closing the menu ended every registration.
    EXPECT_NE(std::find(animation.Fades.begin(), animation.Fades.end(), "1/8/1"), animation.Fades.end());
    EXPECT_NE(std::find(animation.Fades.begin(), animation.Fades.end(), "2/0/1"), animation.Fades.end());
    EXPECT_TRUE(animation.Registered.empty());
    Manager->SetImages(nullptr);
}

} // namespace
