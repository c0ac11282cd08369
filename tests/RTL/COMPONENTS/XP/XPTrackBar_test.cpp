// The track bar: track, thumb and tick geometry, short bars and odd frequencies, the position
// through code, keys, paging, dragging and the wheel, the modified query, and its looks in the
// three theme modes.
#include "RTL/COMPONENTS/XP/XPTrackBar.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {


// Every test gets a 240 by 200 form; AddBar puts a default bar on it and counts each OnChange in
// Changes.
class XPTrackBar : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(240, 200); }

    TXPTrackBar* AddBar(int left, int top) {
        auto* bar = vcl::Create<TXPTrackBar>(Form);
        bar->SetParent(Form);
        bar->SetLeft(left);
        bar->SetTop(top);
        bar->SetOnChange([this](vcl::TObject*) { ++Changes; });
        return bar;
    }

    // Advances the test clock 10 ms at a time with a pump after each step. A remainder under 10 ms
    // is dropped, so Wait(15) moves the clock by 10 ms.
    void Wait(unsigned milliseconds) {
        for (unsigned i = 0; i < milliseconds / 10; ++i) {
            Context().AdvanceTestClock(10);
            Pump();
        }
    }

    int Changes = 0;
};

TEST_F(XPTrackBar, TheDefaultBarPlacesTrackThumbAndTicks) {
    UseMode(xtmClassic);
    TXPTrackBar* bar = AddBar(0, 0);
    EXPECT_EQ(bar->GetWidth(), 150);
    EXPECT_EQ(bar->GetHeight(), 45);
    // The track spans x 7 to 143, 136 pixels wide. Less the thumb width of 9, that leaves 127
    // pixels of travel, so position 10 puts the thumb at 7 + 127 = 134.
    EXPECT_EQ(bar->GetTrackRect(), vcl::Rect(7, 3, 143, 18));
    EXPECT_EQ(bar->GetThumbWidth(), 9);
    EXPECT_EQ(bar->GetThumbRect(), vcl::Rect(7, 1, 16, 21)) << "centred on the track, one down";
    // Tick 0 sits at the thumb centre 7 + 4 = 11, and value v at 11 + v * 127 / 10 rounded. Value
    // 1 gives 23.7, rounded to 24; value 10 gives 138.
    EXPECT_EQ(bar->GetTickPositions(), (std::vector<int>{11, 24, 36, 49, 62, 75, 87, 100, 113, 125, 138}));
    bar->SetPosition(10);
    EXPECT_EQ(bar->GetThumbRect(), vcl::Rect(134, 1, 143, 21));
    UseMode(xtmXPLook);
    EXPECT_EQ(bar->GetThumbWidth(), 11) << "an even half rounds up outside the classic look";
}

TEST_F(XPTrackBar, TickMarksMoveTrackAndThumb) {
    // Against the default track at y 3 to 18, ticks on top move the track down by 11. Ticks on
    // both sides put the thumb one pixel lower still. With tsNone the track stays in place, but
    // the thumb rises to y -1.
    const struct {
        TTickMark Marks;
        TTickStyle Style;
        TTrackBarOrientation Orientation;
        vcl::TRect Track, Thumb;
    } cases[] = {
        {TTickMark::tmTopLeft, TTickStyle::tsAuto, TTrackBarOrientation::trHorizontal, vcl::Rect(7, 14, 143, 29),
         vcl::Rect(7, 10, 16, 30)},
        {TTickMark::tmBoth, TTickStyle::tsAuto, TTrackBarOrientation::trHorizontal, vcl::Rect(7, 14, 143, 29),
         vcl::Rect(7, 11, 16, 31)},
        {TTickMark::tmTopLeft, TTickStyle::tsNone, TTrackBarOrientation::trHorizontal, vcl::Rect(7, 3, 143, 18),
         vcl::Rect(7, -1, 16, 19)},
        {TTickMark::tmBottomRight, TTickStyle::tsAuto, TTrackBarOrientation::trVertical, vcl::Rect(3, 7, 18, 143),
         vcl::Rect(1, 7, 21, 16)},
    };
    UseMode(xtmClassic);
    TXPTrackBar* bar = AddBar(0, 0);
    // One bar is reused; orientation, marks and style are all set again in each case.
    for (const auto& c : cases) {
        bar->SetOrientation(c.Orientation);
        bar->SetTickMarks(c.Marks);
        bar->SetTickStyle(c.Style);
        EXPECT_EQ(bar->GetTrackRect(), c.Track) << static_cast<int>(c.Marks) << "/" << static_cast<int>(c.Style);
        EXPECT_EQ(bar->GetThumbRect(), c.Thumb) << static_cast<int>(c.Marks) << "/" << static_cast<int>(c.Style);
    }
}

TEST_F(XPTrackBar, InnerTicksFollowStyleAndFrequency) {
    // The counts include the two end ticks. 1..9 every 1 gives 9; 0..10 every 5 gives 3; a
    // frequency of 20, 0 or -3 leaves only the ends.
    const struct {
        int Min, Max, Frequency;
        TTickStyle Style;
        size_t Ticks;
    } cases[] = {
        {1, 9, 1, TTickStyle::tsAuto, 9},    // the preferences page: 7 inner ticks
        {0, 10, 5, TTickStyle::tsAuto, 3},   {0, 10, 20, TTickStyle::tsAuto, 2},
        {0, 10, 1, TTickStyle::tsManual, 2}, {0, 10, 0, TTickStyle::tsAuto, 2}, // no division by zero
        {0, 10, -3, TTickStyle::tsAuto, 2},  {0, 10, 1, TTickStyle::tsNone, 0},
    };
    UseMode(xtmClassic);
    TXPTrackBar* bar = AddBar(0, 0);
    for (const auto& c : cases) {
        bar->SetMin(c.Min);
        bar->SetMax(c.Max);
        bar->SetFrequency(c.Frequency);
        bar->SetTickStyle(c.Style);
        EXPECT_EQ(bar->GetTickPositions().size(), c.Ticks) << c.Min << ".." << c.Max << " every " << c.Frequency;
    }
}

TEST_F(XPTrackBar, AShortBarHasNoWhereToSlide) {
    UseMode(xtmClassic);
    TXPTrackBar* bar = AddBar(0, 0);
    // At 20 pixels wide the thumb has no travel, so every value maps to offset 0 and every point
    // to value 0.
    bar->SetBounds(0, 0, 20, 45);
    bar->SetPosition(5);
    EXPECT_EQ(bar->ValueOffset(5), 0);
    EXPECT_EQ(bar->ValueAt(vcl::Point(15, 10)), 0);
    EXPECT_EQ(bar->GetThumbRect().left, 7);
    Form->Show();
    Pump(); // paints without dividing by zero
}

TEST_F(XPTrackBar, ThePositionIsClampedAndReportedOnce) {
    TXPTrackBar* bar = AddBar(0, 0);
    bar->SetPosition(7);
    EXPECT_EQ(Changes, 1);
    // A Max below the position pulls it from 7 to 5 and raises one OnChange.
    bar->SetMax(5);
    EXPECT_EQ(bar->GetPosition(), 5);
    EXPECT_EQ(Changes, 2);
    bar->SetPosition(99);
    EXPECT_EQ(Changes, 2) << "clamped to the same value";
    // Clamping gives max(5, 6) = 6, then min(6, 5) = 5, so the position ends below the new Min.
    bar->SetMin(6);
    EXPECT_EQ(bar->GetPosition(), 5) << "Min first, then Max";
    EXPECT_EQ(bar->GetMin(), 6);
}

TEST_F(XPTrackBar, KeysStepByLineAndPage) {
    TXPTrackBar* bar = AddBar(0, 0);
    Form->Show();
    Pump();
    bar->SetFocus();
    Pump();
    // Line keys step by 1 and page keys by 2 (from 2 to 4); End and Home jump to Max and Min.
    const struct {
        int Key;
        int32_t Position;
    } steps[] = {
        {os::VK_PRIOR, 0}, {os::VK_RIGHT, 1}, {os::VK_DOWN, 2}, {os::VK_NEXT, 4}, {os::VK_LEFT, 3},
        {os::VK_UP, 2},    {os::VK_END, 10},  {os::VK_NEXT, 10}, {os::VK_HOME, 0},
    };
    int expectedChanges = 0;
    int32_t previous = 0;
    for (const auto& s : steps) {
        User.Key(s.Key);
        Pump();
        // Only keys that move the position count. PageUp at 0 and PageDown at 10 do not, so 7 of
        // the 9 keys raise OnChange.
        if (s.Position != previous)
            ++expectedChanges;
        previous = s.Position;
        EXPECT_EQ(bar->GetPosition(), s.Position) << "key " << s.Key;
    }
    EXPECT_EQ(Changes, expectedChanges);
}

TEST_F(XPTrackBar, APressOnTheTrackPagesTowardsThePointer) {
    TXPTrackBar* bar = AddBar(0, 0);
    bar->SetMax(20);
    Form->Show();
    Pump();
    // Value 9 lies at x = 7 + 4 + 9 * 127 / 20.
    const int x = 7 + 4 + 57;
    User.MoveTo({x, 10}, bar->GetHandle());
    User.Press();
    Pump();
    // The press pages by 2 at once, and the held button keeps paging as the clock runs. Paging
    // ends at 10, the first page past 9; after the release, the clock runs on without change.
    EXPECT_EQ(bar->GetPosition(), 2) << "at once";
    Wait(500);
    EXPECT_EQ(bar->GetPosition(), 4);
    Wait(2000);
    EXPECT_EQ(bar->GetPosition(), 10) << "stops once past the pointer";
    User.Release();
    Pump();
    Wait(1000);
    EXPECT_EQ(bar->GetPosition(), 10);
}

TEST_F(XPTrackBar, DraggingTheThumbFollowsThePointerWithAHint) {
    TXPTrackBar* bar = AddBar(0, 0);
    bar->SetPositionToolTip(TPositionToolTip::ptTop);
    Form->Show();
    Pump();
    // x = 11 is the thumb centre at position 0. A 64-pixel drag gives 64 * 10 / 127 = 5.04, which
    // is position 5; x = 300, past the track, clamps to 10.
    User.MoveTo({11, 10}, bar->GetHandle());
    User.Press();
    Pump();
    User.MoveTo({11 + 64, 10}, bar->GetHandle());
    Pump();
    EXPECT_EQ(bar->GetPosition(), 5);
    EXPECT_TRUE(bar->GetHintWindow()->IsHintShowing());
    User.MoveTo({300, 10}, bar->GetHandle());
    Pump();
    EXPECT_EQ(bar->GetPosition(), 10);
    User.Release();
    Pump();
    EXPECT_FALSE(bar->GetHintWindow()->IsHintShowing());
}

TEST_F(XPTrackBar, TheWheelStepsByLineOrWithCtrlByPage) {
    TXPTrackBar* bar = AddBar(0, 0);
    Form->Show();
    Pump();
    bar->SetFocus();
    bar->SetPosition(5);
    // -120 adds one line (5 to 6) and +120 takes it back; with Ctrl held, +120 takes a page of 2
    // (5 to 3).
    User.Wheel({20, 10}, -120, bar->GetHandle());
    Pump();
    EXPECT_EQ(bar->GetPosition(), 6);
    User.Wheel({20, 10}, 120, bar->GetHandle());
    Pump();
    EXPECT_EQ(bar->GetPosition(), 5);
    User.KeyDown(os::VK_CONTROL);
    User.Wheel({20, 10}, 120, bar->GetHandle());
    User.KeyUp(os::VK_CONTROL);
    Pump();
    EXPECT_EQ(bar->GetPosition(), 3);
}

TEST_F(XPTrackBar, TheModifiedQueryComparesWithTheKeptPosition) {
    TXPTrackBar* bar = AddBar(0, 0);
    // wParam 1 asks whether the position differs from the kept one, which starts equal to the
    // default 0. wParam 2 keeps the current position, so the next query returns 0.
    EXPECT_EQ(bar->Perform(XPM_MODIFIED, 1), 0);
    bar->SetPosition(4);
    EXPECT_EQ(bar->Perform(XPM_MODIFIED, 1), 1);
    bar->Perform(XPM_MODIFIED, 2);
    EXPECT_EQ(bar->Perform(XPM_MODIFIED, 1), 0);
}

class XPTrackBarLooks : public XPTrackBar, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(XPTrackBarLooks, BarsInTheMode) {
    UseMode(GetParam());
    // Four bars: the default at position 3, ticks on top below it, a disabled bar ticked on both
    // sides every 2, and a vertical one at x 160. The 46-pixel steps clear the 45-pixel bar
    // height.
    AddBar(0, 0)->SetPosition(3);
    TXPTrackBar* top = AddBar(0, 46);
    top->SetTickMarks(TTickMark::tmTopLeft);
    top->SetPosition(10);
    TXPTrackBar* both = AddBar(0, 92);
    both->SetTickMarks(TTickMark::tmBoth);
    both->SetFrequency(2);
    both->SetEnabled(false);
    TXPTrackBar* vertical = AddBar(160, 0);
    vertical->SetOrientation(TTrackBarOrientation::trVertical);
    vertical->SetPosition(6);
    Form->Show();
    Pump();
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_trackbar_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

INSTANTIATE_TEST_SUITE_P(Modes, XPTrackBarLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
