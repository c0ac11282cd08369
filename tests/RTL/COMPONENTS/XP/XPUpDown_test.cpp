// The up-down: button halves of every size, one step per click on release, the repeat while a
// button is held on the test clock, a read-only spin target, and its looks in the three theme modes.
#include "RTL/COMPONENTS/XP/XPUpDown.h"

#include "XPTestColors.h"

#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::TLog;
using vcltest::VclTest;

// Each test gets a borderless 200 x 80 form at 20,20 in a fixed colour, so pixel reads and screen
// captures start from a known ground. The destructor turns the XP look back on, turns themes off
// and recomputes the XP colours, because the looks test changes these shared switches.
class XPUpDown : public VclTest {
protected:
    void SetUp() override {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 200, 80);
        Form->SetColor(kFormColor);
    }
    ~XPUpDown() override {
        XPLookEnabled() = true;
        os::themes::SetThemesEnabled(false);
        UpdateXPColors();
    }

    // The kind is set before the position, and no size is given, so the up-down keeps the size its
    // kind gives it: 32 x 16 horizontal and 16 x 32 vertical, as the next tests check. Each click
    // handler logs its direction with the fixture's elapsed milliseconds, so tests check both
    // which half stepped and when.
    TXPUpDown* AddUpDown(int left, int top, TUpDownKind kind) {
        auto* upDown = vcl::Create<TXPUpDown>(Form);
        upDown->SetParent(Form);
        upDown->SetKind(kind);
        upDown->SetLeft(left);
        upDown->SetTop(top);
        upDown->SetOnUpClick([this](vcl::TObject*) { Log.Add("up " + std::to_string(Now())); });
        upDown->SetOnDownClick([this](vcl::TObject*) { Log.Add("down " + std::to_string(Now())); });
        return upDown;
    }

    // Only Wait advances this, so the time starts at 0; a click with no Wait before it logs "up
    // 0".
    unsigned long long Now() { return Elapsed; }

    // The clock moves in 10 ms ticks, with a Pump after each, so a timer due within a tick fires
    // with Elapsed already counting that tick. A remainder under 10 is dropped, so Wait(15)
    // advances 10.
    void Wait(unsigned milliseconds) {
        for (unsigned i = 0; i < milliseconds / 10; ++i) {
            Elapsed += 10;
            Context().AdvanceTestClock(10);
            Pump();
        }
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    vcl::TForm* Form = nullptr;
    TLog Log;
    unsigned long long Elapsed = 0;
};

// With rects whose right and bottom are exclusive, width 33 gives pixels 0..15 to the first half
// and 17..32 to the second, so column 16 belongs to neither. Height 31 leaves row 15 out the same
// way.
TEST_F(XPUpDown, ButtonHalvesLeaveTheMiddleOfAnOddSizeToNeither) {
    const struct {
        TUpDownKind Kind;
        int Width, Height;
        vcl::TRect First, Second;
    } cases[] = {
        {TUpDownKind::udkHorizontal, 32, 16, vcl::Rect(0, 0, 16, 16), vcl::Rect(16, 0, 32, 16)},
        {TUpDownKind::udkHorizontal, 33, 16, vcl::Rect(0, 0, 16, 16), vcl::Rect(17, 0, 33, 16)},
        {TUpDownKind::udkVertical, 16, 32, vcl::Rect(0, 0, 16, 16), vcl::Rect(0, 16, 16, 32)},
        {TUpDownKind::udkVertical, 16, 31, vcl::Rect(0, 0, 16, 15), vcl::Rect(0, 16, 16, 31)},
    };
    TXPUpDown* upDown = AddUpDown(0, 0, TUpDownKind::udkHorizontal);
    for (const auto& c : cases) {
        // The kind comes before the bounds because SetKind resets the size and would overwrite
        // them.
        upDown->SetKind(c.Kind);
        upDown->SetBounds(0, 0, c.Width, c.Height);
        EXPECT_EQ(upDown->GetFirstButtonRect(), c.First) << c.Width << " x " << c.Height;
        EXPECT_EQ(upDown->GetSecondButtonRect(), c.Second) << c.Width << " x " << c.Height;
    }
}

TEST_F(XPUpDown, KindAndFlatResetTheSize) {
    TXPUpDown* upDown = AddUpDown(7, 9, TUpDownKind::udkHorizontal);
    EXPECT_EQ(upDown->GetBoundsRect(), vcl::Rect(7, 9, 39, 25));
    upDown->SetKind(TUpDownKind::udkVertical);
    EXPECT_EQ(upDown->GetBoundsRect(), vcl::Rect(7, 9, 23, 41));
    upDown->SetBounds(7, 9, 20, 50);
    // Turning flat on from off resets the size to the kind's default, here 16 x 32 for vertical.
    upDown->SetFlat(true);
    EXPECT_EQ(upDown->GetBoundsRect(), vcl::Rect(7, 9, 23, 41));
    upDown->SetBounds(7, 9, 20, 50);
    upDown->SetFlat(true); // no change, no reset
    // 7 + 20 and 9 + 50: the bounds set just before stay, because the flat value did not change.
    EXPECT_EQ(upDown->GetBoundsRect(), vcl::Rect(7, 9, 27, 59));
}

TEST_F(XPUpDown, AShortClickStepsOnceOnRelease) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkVertical);
    ShowAndPump();
    // In a 16 x 32 vertical up-down, y = 4 is in the upper (up) half.
    User.MoveTo({8, 4}, upDown->GetHandle());
    User.Press();
    Pump();
    // 150 ms is still short of the 500 ms repeat delay, so no timer step can come in between.
    Wait(150);
    EXPECT_TRUE(Log.Lines.empty()) << "no step on the press";
    User.Release();
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"up 150"}));
}

// y = 24 is in the lower (down) half. Steps repeat at 500 ms, then every 100 ms up to 1000, and
// the release at 1000 still adds its own step: seven entries in all.
TEST_F(XPUpDown, HoldingRepeatsAfterHalfASecondThenEveryTenth) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkVertical);
    ShowAndPump();
    User.MoveTo({8, 24}, upDown->GetHandle());
    User.Press();
    Pump();
    Wait(1000);
    User.Release();
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"down 500", "down 600", "down 700", "down 800", "down 900",
                                                   "down 1000", "down 1000"}));
}

// Up steps at 500 and 600. The pointer is then on the lower half from 600 to 900, and nothing
// steps. Back on the upper half, the next step comes 100 ms later at 1000, without a new 500 ms
// delay. The release over the lower half steps that half, also at 1000.
TEST_F(XPUpDown, TheRepeatPausesWhileThePointerIsOffThePressedButton) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkVertical);
    ShowAndPump();
    User.MoveTo({8, 4}, upDown->GetHandle());
    User.Press();
    Pump();
    Wait(600); // steps at 500 and 600
    User.MoveTo({8, 24}, upDown->GetHandle());
    Pump();
    Wait(300);
    User.MoveTo({8, 4}, upDown->GetHandle());
    Pump();
    Wait(100); // one interval after returning
    User.MoveTo({8, 24}, upDown->GetHandle());
    Pump();
    User.Release(); // on the other half: that half steps
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"up 500", "up 600", "up 1000", "down 1000"}));
}

TEST_F(XPUpDown, ReleasingOutsideAddsNoStep) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkHorizontal);
    ShowAndPump();
    User.MoveTo({4, 8}, upDown->GetHandle());
    User.Press();
    Pump();
    // 100,60 is on the form, outside the up-down's 32 x 16 area at 10,10.
    User.MoveTo({100, 60}, Form->GetHandle());
    Pump();
    User.Release();
    Pump();
    // The 600 ms wait after the release shows that no repeat timer is left running.
    Wait(600);
    EXPECT_TRUE(Log.Lines.empty());
}

// No Wait is called, so both steps log time 0. The second click of the pair is counted as a step
// of its own.
TEST_F(XPUpDown, ADoubleClickStepsTwice) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkVertical);
    ShowAndPump();
    User.DoubleClick({8, 4}, upDown->GetHandle());
    Pump();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"up 0", "up 0"}));
}

// A parent that takes the steps, as a spin edit does.
class TSpinTarget : public vcl::TCustomControl, public TXPUpDownTarget {
public:
    using vcl::TCustomControl::TCustomControl;
    bool ReadOnly = false;
    int Value = 0;
    // UpDownReadOnly is what the up-down asks its parent before it steps; the test flips ReadOnly
    // to block that.
    bool UpDownReadOnly() override { return ReadOnly; }
    void UpDownStepUp() override { ++Value; }
    void UpDownStepDown() override { --Value; }
};

// The up-down's parent is a TSpinTarget, so UpClick and DownClick step the target's Value. Two ups
// and one down give Value 1 and three events, each with the up-down as sender. Once the target is
// read-only, both the Value and the event count stay where they were.
TEST_F(XPUpDown, ItStepsItsSpinTargetUnlessReadOnly) {
    auto* target = vcl::Create<TSpinTarget>(Form);
    target->SetParent(Form);
    target->SetBounds(0, 0, 100, 40);
    auto* upDown = vcl::Create<TXPUpDown>(target);
    upDown->SetParent(target);
    int events = 0;
    upDown->SetOnUpClick([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, upDown);
        ++events;
    });
    upDown->SetOnDownClick([&](vcl::TObject*) { ++events; });
    upDown->UpClick();
    upDown->UpClick();
    upDown->DownClick();
    EXPECT_EQ(target->Value, 1);
    EXPECT_EQ(events, 3);
    target->ReadOnly = true;
    upDown->UpClick();
    upDown->DownClick();
    EXPECT_EQ(target->Value, 1);
    EXPECT_EQ(events, 3) << "a read-only target blocks the events too";
}

TEST_F(XPUpDown, HotAndPressedButtonsRepaintAtOnce) {
    TXPUpDown* upDown = AddUpDown(10, 10, TUpDownKind::udkHorizontal);
    upDown->SetFlat(true);
    ShowAndPump();
    const os::COLORREF face = static_cast<os::COLORREF>(vcl::ColorToRGB(vcl::clBtnFace));
    // In the flat 32 x 16 horizontal up-down, x = 2 is in the left button and x = 18 in the right
    // one.
    EXPECT_EQ(ClientPixel(upDown, 2, 8), face);
    User.MoveTo({4, 8}, upDown->GetHandle());
    Pump();
    // The checks come after one Pump with no Wait: the hot state must be painted at once, not on a
    // timer.
    EXPECT_EQ(ClientPixel(upDown, 0, 0), 0x6A240Au) << "frame of the hot button";
    EXPECT_EQ(ClientPixel(upDown, 2, 8), 0xD2BDB6u) << "hot face";
    EXPECT_EQ(ClientPixel(upDown, 18, 8), face) << "the other button stays";
    User.Press();
    Pump();
    EXPECT_EQ(ClientPixel(upDown, 2, 8), 0xB59285u) << "pressed face";
    User.Release();
    // The release comes before the move to the form, so no step is pending when the hot state
    // clears and the face returns to the button face colour.
    User.MoveTo({100, 60}, Form->GetHandle());
    Pump();
    EXPECT_EQ(ClientPixel(upDown, 2, 8), face);
}

// One form of up-downs: both kinds, flat and not, enabled and disabled, a pressed one.
class XPUpDownLooks : public XPUpDown, public ::testing::WithParamInterface<uint8_t> {};

// The mode parameter sets the themes switch and the XP-look switch, and the XP-look mode also has
// the test context report OS version 5.0. The ASSERT stops the test if these settings did not
// yield the wanted mode, so a capture is never compared with another mode's golden image.
TEST_P(XPUpDownLooks, EveryKindAndStateInTheMode) {
    const uint8_t mode = GetParam();
    os::themes::SetThemesEnabled(mode == xtmThemed);
    XPLookEnabled() = mode == xtmXPLook;
    if (mode == xtmXPLook) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = 5;
        facts.MinorVersion = 0;
        Context().SetFacts(facts);
    }
    ASSERT_EQ(GetXPThemeMode(), mode);
    // The colours are recomputed after the switches change and before any up-down is created.
    UpdateXPColors();
    AddUpDown(4, 4, TUpDownKind::udkHorizontal);
    AddUpDown(40, 4, TUpDownKind::udkVertical);
    AddUpDown(60, 4, TUpDownKind::udkHorizontal)->SetFlat(true);
    AddUpDown(96, 4, TUpDownKind::udkVertical)->SetFlat(true);
    AddUpDown(4, 40, TUpDownKind::udkHorizontal)->SetEnabled(false);
    AddUpDown(120, 4, TUpDownKind::udkVertical)->SetEnabled(false);
    TXPUpDown* pressed = AddUpDown(140, 40, TUpDownKind::udkHorizontal);
    ShowAndPump();
    // 20,8 is in the right half of the last horizontal up-down.
    User.MoveTo({20, 8}, pressed->GetHandle());
    User.Press();
    Pump();
    // The capture is taken while the button is held, so the golden image shows the pressed state.
    // The release comes before the ASSERT, so a failed capture does not leave the button held.
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    User.Release();
    Pump();
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_updown_mode" + std::to_string(mode) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    // Tolerance 0: every pixel must match. A diff image is written to the temp directory under the
    // golden image's name.
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

INSTANTIATE_TEST_SUITE_P(Modes, XPUpDownLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
