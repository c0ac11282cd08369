// The scroll bar: range and page limits, part geometry, repeat on held arrows and track on the
// test clock, thumb dragging with its scroll codes, keys, an embedded bar's focus, and its looks
// in the three theme modes.
#include "RTL/COMPONENTS/XP/XPScrollBar.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <limits>

namespace gorvik {
namespace {

using vcltest::TLog;

// Each test gets a fresh 260 x 240 form; AddBar logs every OnChange as "elapsed: position", and
// Wait advances Elapsed together with the test clock, so the log shows when each timed step came.
class XPScrollBar : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(260, 240); }

    // An embedded bar (no edge), so that the client area is the whole bar.
    TCustomXPScrollBar* AddBar(int left, int top, int width, int height, TXPScrollBarKind kind) {
        auto* bar = vcl::Create<TCustomXPScrollBar>(Form);
        bar->SetParent(Form);
        bar->SetEmbedded(true);
        bar->SetKind(kind);
        bar->SetBounds(left, top, width, height);
        // For example, "200: 2" means the position became 2 after 200 ms of Wait calls.
        bar->SetOnChange([this, bar](vcl::TObject*) { Log.Add(std::to_string(Elapsed) + ": " + std::to_string(bar->GetPosition())); });
        return bar;
    }

    // Time moves in 10 ms steps with a Pump after each, so a timer can fire in any step; the
    // division drops any remainder, so Wait(15) advances only 10 ms and Wait(5) nothing.
    void Wait(unsigned milliseconds) {
        for (unsigned i = 0; i < milliseconds / 10; ++i) {
            Elapsed += 10;
            Context().AdvanceTestClock(10);
            Pump();
        }
    }

    TLog Log;
    // Elapsed is never reset within a test, and Log.Clear does not touch it, so the times in the
    // log keep counting across Wait calls.
    unsigned Elapsed = 0;
};

TEST_F(XPScrollBar, TheRangeLimitsThePosition) {
    TCustomXPScrollBar* bar = AddBar(0, 0, 121, 17, TXPScrollBarKind::sbHorizontal);
    // The expected values imply Max is 100 by default; with page size 0, one past it gives 101.
    EXPECT_EQ(bar->GetMaxPosition(), 101) << "page size 0 reaches one past Max";
    bar->DoScroll(scBottom);
    EXPECT_EQ(bar->GetPosition(), 101);

    // The order is position, min, max; with page 10 the highest position is 99 - 10 + 1 = 90, so
    // 85 plus a large change of 10 stops at 90.
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    EXPECT_EQ(bar->GetMaxPosition(), 90);
    bar->SetLargeChange(10);
    bar->SetPosition(85);
    bar->DoScroll(scPageDown);
    EXPECT_EQ(bar->GetPosition(), 90);

    Log.Clear();
    // Max 5 is below min 10, so the call is ignored; the next call repeats the position 90 already
    // reached, so OnChange must not fire.
    bar->SetParams(50, 10, 5);
    EXPECT_EQ(bar->GetMin(), 0) << "max below min is ignored";
    bar->SetParams(90, 0, 99);
    EXPECT_TRUE(Log.Lines.empty()) << "nothing changed, no OnChange";

    // The range 0..99 holds 100 positions, which caps the page; the narrower range 0..20 then
    // leaves no room for the page, so the highest position and the position both fall to Min.
    bar->SetPageSize(500);
    EXPECT_EQ(bar->GetPageSize(), 100) << "at most the whole range";
    bar->SetParams(5, 0, 20);
    EXPECT_EQ(bar->GetMaxPosition(), 0) << "a page longer than the new range";
    EXPECT_EQ(bar->GetPosition(), 0);
    bar->SetPageSize(-4);
    EXPECT_EQ(bar->GetPageSize(), 0);
}

// Ranges at the ends of the int range: their length and the highest position need more than 32
// bits, which the bar must neither wrap nor leave undefined.
TEST_F(XPScrollBar, RangesAtTheIntLimitsKeepTheirOrder) {
    constexpr int kLow = std::numeric_limits<int>::min();
    constexpr int kHigh = std::numeric_limits<int>::max();
    TCustomXPScrollBar* bar = AddBar(0, 0, 121, 17, TXPScrollBarKind::sbHorizontal);
    bar->HandleNeeded();
    // With page 0 the highest position would be one past kHigh, which does not fit in an int, so
    // it is held at kHigh.
    bar->SetParams(0, kLow, kHigh);
    EXPECT_EQ(bar->GetMaxPosition(), kHigh) << "one past Max stays at the int limit";
    // A page of kHigh leaves a highest position of kHigh - kHigh + 1 = 1.
    bar->SetPageSize(kHigh);
    EXPECT_EQ(bar->GetPageSize(), kHigh);
    EXPECT_EQ(bar->GetMaxPosition(), 1);
    bar->SetLargeChange(30000);
    bar->DoScroll(scBottom);
    EXPECT_EQ(bar->GetPosition(), 1);
    bar->DoScroll(scTop);
    EXPECT_EQ(bar->GetPosition(), kLow);
    // A line up from kLow would go below the int range and must stay at kLow.
    bar->DoScroll(scLineUp);
    EXPECT_EQ(bar->GetPosition(), kLow);
    const vcl::TRect top = bar->GetThumbRect();
    EXPECT_EQ(top.left, bar->GetButtonSize());
    bar->SetPosition(1);
    const vcl::TRect bottom = bar->GetThumbRect();
    EXPECT_EQ(bottom.right, 121 - bar->GetButtonSize()) << "the thumb ends at the second arrow";
    EXPECT_GT(bottom.left, top.left);
    // In range kHigh - 1..kHigh with page 0, a line down from kHigh would overflow and must stay
    // at kHigh.
    bar->SetParams(kHigh, kHigh - 1, kHigh);
    bar->SetPageSize(0);
    bar->DoScroll(scLineDown);
    EXPECT_EQ(bar->GetPosition(), kHigh);
}

// In the first case the track between the arrows spans 17..200, that is 183 pixels, of which the
// thumb takes 63..155; Before and After are the track on each side of it, and the gripper is 20 x
// 9, centred on the thumb's middle at 109.
TEST_F(XPScrollBar, PartsAreLaidOutAlongTheBar) {
    const struct {
        TXPScrollBarKind Kind;
        int Width, Height, PageSize, Max, Position;
        int ButtonSize;
        vcl::TRect Thumb, Before, After, Gripper;
    } cases[] = {
        {TXPScrollBarKind::sbHorizontal, 217, 17, 50, 99, 25, 17, vcl::Rect(63, 0, 155, 17), vcl::Rect(17, 0, 63, 17),
         vcl::Rect(155, 0, 200, 17), vcl::Rect(99, 4, 119, 13)},
        {TXPScrollBarKind::sbHorizontal, 121, 17, 0, 100, 0, 17, vcl::Rect(17, 0, 34, 17), vcl::Rect(17, 0, 17, 17),
         vcl::Rect(34, 0, 104, 17), vcl::Rect(15, 4, 35, 13)}, // page 0: a square thumb
        {TXPScrollBarKind::sbVertical, 17, 217, 50, 99, 50, 17, vcl::Rect(0, 108, 17, 200), vcl::Rect(0, 17, 17, 108),
         vcl::Rect(0, 200, 17, 200), vcl::Rect(4, 144, 13, 164)},
        {TXPScrollBarKind::sbVertical, 17, 30, 0, 100, 0, 15, vcl::Rect(0, 15, 17, 32), vcl::Rect(0, 15, 17, 15),
         vcl::Rect(0, 32, 17, 15), vcl::Rect(4, 13, 13, 33)}, // arrows share a short bar
    };
    for (const auto& c : cases) {
        TCustomXPScrollBar* bar = AddBar(0, 0, c.Width, c.Height, c.Kind);
        bar->HandleNeeded();
        bar->SetBounds(0, 0, c.Width, c.Height);
        bar->SetParams(c.Position, 0, c.Max);
        bar->SetPageSize(c.PageSize);
        bar->SetPosition(c.Position);
        const std::string label = std::to_string(c.Width) + " x " + std::to_string(c.Height);
        EXPECT_EQ(bar->GetButtonSize(), c.ButtonSize) << label;
        EXPECT_EQ(bar->GetThumbRect(), c.Thumb) << label;
        EXPECT_EQ(bar->GetTrackBeforeRect(), c.Before) << label;
        EXPECT_EQ(bar->GetTrackAfterRect(), c.After) << label;
        EXPECT_EQ(bar->GetGripperRect(), c.Gripper) << label;
        // Freeing each bar keeps the cases from stacking bars on the form.
        bar->Free();
    }
}

TEST_F(XPScrollBar, AHeldArrowRepeatsAfterADelay) {
    TCustomXPScrollBar* bar = AddBar(10, 10, 17, 200, TXPScrollBarKind::sbVertical);
    Form->Show();
    Pump();
    // y 190 lies in the lower arrow of a 200-pixel bar, whose last 17 pixels are 183..200.
    User.MoveTo({8, 190}, bar->GetHandle());
    User.Press();
    Pump();
    Wait(290);
    // The first step comes at once on the press, the first repeat after 200 ms, and further
    // repeats every 30 ms.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"0: 1", "200: 2", "230: 3", "260: 4", "290: 5"}));
    Log.Clear();
    User.MoveTo({9, 190}, bar->GetHandle()); // a move inside the arrow: one more step, the delay again
    Pump();
    Wait(190);
    // The move at 290 gave step 6 at once and restarted the 200 ms delay, so by 480 no repeat has
    // come and the next one is due at 490.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"290: 6"}));
    Wait(10);
    ASSERT_FALSE(Log.Lines.empty());
    EXPECT_EQ(Log.Lines.back(), "490: 7");
    User.Release();
    Pump();
    const size_t steps = Log.Lines.size();
    // After the release, 200 ms of waiting must add no steps.
    Wait(200);
    EXPECT_EQ(Log.Lines.size(), steps);
}

TEST_F(XPScrollBar, AHeldTrackPagesUntilTheThumbCoversThePointer) {
    TCustomXPScrollBar* bar = AddBar(10, 10, 217, 17, TXPScrollBarKind::sbHorizontal);
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    bar->SetLargeChange(10);
    Form->Show();
    Pump();
    User.MoveTo({120, 8}, bar->GetHandle());
    User.Press();
    Pump();
    Wait(1000);
    User.Release();
    Pump();
    const vcl::TRect thumb = bar->GetThumbRect();
    // Paging right in steps of 10 must stop once the thumb lies under x 120, which happens at
    // position 50.
    EXPECT_LE(thumb.left, 120);
    EXPECT_GT(thumb.right, 120);
    EXPECT_EQ(bar->GetPosition(), 50);
}

TEST_F(XPScrollBar, DraggingTheThumbReportsTrackThenPositionThenEnd) {
    TCustomXPScrollBar* bar = AddBar(10, 10, 217, 17, TXPScrollBarKind::sbHorizontal);
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(50);
    TLog codes;
    bar->SetOnScroll([&](vcl::TObject*, TScrollCode code, int& position) {
        codes.Add(std::to_string(code) + "@" + std::to_string(position));
    });
    Form->Show();
    Pump();
    // The thumb spans 17..109; 91 pixels of travel for 50 positions.
    User.Drag({20, 8}, {20 + 91, 8}, bar->GetHandle(), 2);
    Pump();
    EXPECT_EQ(bar->GetPosition(), 50);
    // The two drag steps of 45.5 pixels each report a track at 25 and then at 50, followed by the
    // position and end codes at the final 50, in the order the test name gives.
    EXPECT_EQ(codes.Lines, (std::vector<std::string>{"5@25", "5@50", "4@50", "8@50"}));
}

TEST_F(XPScrollBar, TheScrollHandlerMayChangeTheStep) {
    TCustomXPScrollBar* bar = AddBar(10, 10, 217, 17, TXPScrollBarKind::sbHorizontal);
    bar->SetOnScroll([](vcl::TObject*, TScrollCode code, int& position) {
        if (code == scLineDown)
            position += 9;
    });
    bar->DoScroll(scLineDown);
    // The handler turns the proposed position 1 into 10, and the bar keeps the handler's value.
    EXPECT_EQ(bar->GetPosition(), 10);
}

TEST_F(XPScrollBar, KeysStepWithoutOnKeyDownAndEndOnRelease) {
    auto* bar = vcl::Create<TCustomXPScrollBar>(Form);
    bar->SetParent(Form);
    bar->SetBounds(10, 10, 200, 17);
    int keyDowns = 0;
    bar->OnKeyDown = [&](vcl::TObject*, os::WORD&, vcl::TShiftState) { ++keyDowns; };
    TLog codes;
    bar->SetOnScroll([&](vcl::TObject*, TScrollCode code, int&) { codes.Add(std::to_string(code)); });
    Form->Show();
    Pump();
    bar->SetFocus();
    Pump();
    User.Key(os::VK_RIGHT);
    User.Key(os::VK_END);
    User.Key(os::VK_HOME);
    User.Key(os::VK_NEXT);
    Pump();
    // Right, End, Home and Page Down each report their own code, followed by an end code; Page
    // Down from 0 ends at 1, so the large change is one step here.
    EXPECT_EQ(codes.Lines, (std::vector<std::string>{"1", "8", "7", "8", "6", "8", "3", "8"}));
    EXPECT_EQ(keyDowns, 0);
    EXPECT_EQ(bar->GetPosition(), 1);
    User.Key('A');
    Pump();
    EXPECT_EQ(keyDowns, 1) << "other keys go the usual way";
}

// The embedded bar is owned by the edit but parented to the form; a click on it must move the
// focus to the edit, while the plain bar takes the focus itself.
TEST_F(XPScrollBar, AnEmbeddedBarFocusesItsOwner) {
    auto* owner = vcl::Create<vcl::TEdit>(Form);
    owner->SetParent(Form);
    owner->SetBounds(10, 60, 100, 20);
    auto* bar = vcl::Create<TCustomXPScrollBar>(owner);
    bar->SetParent(Form);
    bar->SetEmbedded(true);
    bar->SetBounds(10, 10, 200, 17);
    auto* plain = vcl::Create<TCustomXPScrollBar>(Form);
    plain->SetParent(Form);
    plain->SetBounds(10, 30, 200, 17);
    Form->Show();
    Pump();
    User.Click({100, 8}, bar->GetHandle());
    Pump();
    EXPECT_TRUE(owner->Focused());
    User.Click({100, 8}, plain->GetHandle());
    Pump();
    EXPECT_TRUE(plain->Focused());
}

class XPScrollBarLooks : public XPScrollBar, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(XPScrollBarLooks, BarsInTheMode) {
    UseMode(GetParam());
    // Every bar in the image starts at position 30 of 0..99 with page 25.
    auto add = [this](int left, int top, int width, int height, TXPScrollBarKind kind) {
        auto* bar = vcl::Create<TCustomXPScrollBar>(Form);
        bar->SetParent(Form);
        bar->SetKind(kind);
        bar->SetBounds(left, top, width, height);
        bar->SetParams(30, 0, 99);
        bar->SetPageSize(25);
        return bar;
    };
    add(4, 4, 200, 17, TXPScrollBarKind::sbHorizontal);
    add(4, 30, 200, 17, TXPScrollBarKind::sbHorizontal)->SetEnabled(false);
    add(220, 4, 17, 140, TXPScrollBarKind::sbVertical);
    TCustomXPScrollBar* held = add(4, 60, 200, 17, TXPScrollBarKind::sbHorizontal);
    add(4, 90, 17, 30, TXPScrollBarKind::sbVertical);
    Form->Show();
    Pump();
    // x 190 lies in the second arrow of the 200-wide bar, so that arrow is captured in its pressed
    // state.
    User.MoveTo({190, 8}, held->GetHandle());
    User.Press();
    Pump();
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    User.Release();
    Pump();
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_scrollbar_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

// Each mode is compared with its own golden file, named by appending the mode's numeric value to
// "xp_scrollbar_mode".
INSTANTIATE_TEST_SUITE_P(Modes, XPScrollBarLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
