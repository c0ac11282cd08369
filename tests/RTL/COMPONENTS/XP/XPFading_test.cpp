// The hover fading service on the test clock: ticks to every registered object from the last to the
// first, the timer only while someone is registered, the lightness fade, and a bar item's glyph
// fade driven by the service once the library has started.
#include "RTL/COMPONENTS/XP/XPFading.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPControls.h"

#include "common/VclTestSupport.h"

#include "grid/dxBar.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>

namespace gorvik {
namespace {

using vcltest::TLog;
using vcltest::VclTest;

// An object that notes its ticks; it may unregister itself on a given tick.
struct TTicker {
    std::string Name;
    TLog* Log = nullptr;
    int LeaveOnTick = 0;
    int Ticks = 0;
    // Only XPM_ANIMATE with both parameters 0 counts as a tick. A LeaveOnTick of 0 never matches,
    // because Ticks is at least 1 by the time it is compared.
    void Dispatch(vcl::TMessage& message) {
        if (message.Msg != XPM_ANIMATE || message.WParam != 0 || message.LParam != 0)
            return;
        ++Ticks;
        Log->Add(Name);
        if (Ticks == LeaveOnTick)
            UnregisterAnimatedControl(this);
    }
};

class XPFading : public VclTest {
protected:
    ~XPFading() override { FinalizeXPFading(); }
    // Advancing the test clock by one animation interval and pumping lets the timer fire once.
    void Tick() {
        Context().AdvanceTestClock(kAnimationInterval);
        Pump();
    }
    TLog Log;
};

TEST_F(XPFading, TicksGoFromTheLastToTheFirstWhileTheTimerRunsOnlyForRegisteredObjects) {
    TTicker a{"a", &Log}, b{"b", &Log}, c{"c", &Log};
    EXPECT_EQ(AnimationTimerId(), 0u);
    RegisterAnimatedControl(&a);
    EXPECT_NE(AnimationTimerId(), 0u);
    RegisterAnimatedControl(&b);
    RegisterAnimatedControl(&a); // twice: two ticks a period
    RegisterAnimatedControl(&c);
    Tick();
    // The registration order is a, b, a, c, and ticks run from the last entry to the first, giving
    // c, a, b, a.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"c", "a", "b", "a"}));

    UnregisterAnimatedControl(&a);
    EXPECT_EQ(AnimatedEntryCount(), 3) << "one unregistration removes one entry";
    Log.Clear();
    Tick();
    // Removing the first "a" leaves b, a, c, so the next tick goes c, a, b.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"c", "a", "b"})) << "the first entry of a went";

    TTicker stranger{"x", &Log};
    // Unregistering an object that was never registered changes nothing.
    UnregisterAnimatedControl(&stranger);
    EXPECT_EQ(AnimatedEntryCount(), 3);
    for (TTicker* t : {&a, &b, &c})
        UnregisterAnimatedControl(t);
    // A timer id of 0 means no timer is running.
    EXPECT_EQ(AnimationTimerId(), 0u) << "the timer stops with the last entry";
    Log.Clear();
    Tick();
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(XPFading, AnObjectLeavingOnItsTickDisturbsNoneBeforeIt) {
    TTicker a{"a", &Log}, b{"b", &Log, 1}, c{"c", &Log, 1};
    RegisterAnimatedControl(&a);
    RegisterAnimatedControl(&b);
    RegisterAnimatedControl(&c);
    Tick();
    // b and c both leave on their first tick. Because dispatch runs from the last entry back,
    // their removal does not skip a.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"c", "b", "a"}));
    Log.Clear();
    Tick();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"a"}));

    // The last one leaving on its tick stops the timer.
    a.LeaveOnTick = 3;
    Tick();
    EXPECT_EQ(AnimatedEntryCount(), 0);
    EXPECT_EQ(AnimationTimerId(), 0u);
}

uint8_t LightnessOf(vcl::TColor color) {
    uint8_t h = 0, s = 0, l = 0;
    ColorToHSL(color, h, s, l);
    return l;
}

vcl::TColor Grey(int v) {
    // The same value goes into all three colour bytes, so the result is a grey with lightness v.
    return static_cast<vcl::TColor>(v | (v << 8) | (v << 16));
}

TEST_F(XPFading, FadeColorMovesTheLightnessByTenthsOverEightSteps) {
    const struct {
        int Lightness;
        uint8_t Kind;
        int Step;
        uint8_t Level;
        int Expected;
    } cases[] = {
        {200, xfkDarken, 5, 3, 140},   // 70 percent whatever the step
        {201, xfkDarken, 0, 3, 141},   // MulDiv rounds 140.7 up
        {255, xfkFadeIn, 8, 1, 255},   // limited, not 280
        {100, xfkFadeIn, 0, 1, 90},    {100, xfkFadeIn, 8, 1, 110}, {100, xfkFadeIn, 4, 1, 100},
        {100, xfkFadeOut, 0, 1, 110},  {100, xfkFadeOut, 8, 1, 90}, {100, xfkFadeOut, 1, 1, 108}, // 107.5 to even
        {20, xfkFadeIn, 1, 1, 18},     // 18.5 rounds to the even 18
        {100, 7, 3, 1, 100},           // another kind leaves the lightness
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightnessOf(FadeColor(Grey(c.Lightness), c.Kind, c.Step, c.Level)), c.Expected)
            << "L " << c.Lightness << " kind " << int(c.Kind) << " step " << c.Step << " level " << int(c.Level);

    // Hue and saturation stay.
    uint8_t h0 = 0, s0 = 0, l0 = 0, h1 = 0, s1 = 0, l1 = 0;
    // The colour has hue 40, saturation 200 and lightness 100. A fade-in at step 8 must give
    // lightness 110 and keep hue and saturation within rounding.
    ColorToHSL(HSLToColor(40, 200, 100), h0, s0, l0);
    ColorToHSL(FadeColor(HSLToColor(40, 200, 100), xfkFadeIn, 8, 1), h1, s1, l1);
    EXPECT_NEAR(h1, h0, 1);
    EXPECT_NEAR(s1, s0, 2);
    EXPECT_EQ(l1, 110);
}

TEST_F(XPFading, FadeBitmapMakesATrueColourBitmapOfFadedPixels) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    bitmap.SetSize(3, 2);
    const vcl::TColor colours[2][3] = {{Grey(100), Grey(255), vcl::clNavy}, {Grey(0), Grey(40), vcl::clMaroon}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.GetCanvas()->SetPixel(x, y, colours[y][x]);
    // The source bitmap is 32-bit. Afterwards it must be 24-bit, with each pixel equal to
    // FadeColor of its original colour.
    FadeBitmap(&bitmap, xfkFadeOut, 0, 1);
    EXPECT_EQ(bitmap.GetPixelFormat(), vcl::TPixelFormat::pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.GetCanvas()->GetPixel(x, y), FadeColor(colours[y][x], xfkFadeOut, 0, 1)) << x << "," << y;
}

TEST_F(XPFading, TheLibraryDrivesABarItemsGlyphFadeFromItsTimer) {
    InitXPControls();
    struct TStop {
        // The destructor runs even when an ASSERT ends the test early, so bar fading is switched
        // off and the controls are finalized in every case.
        ~TStop() {
            grid::SetBarFadeEnabled(false);
            FinalizeXPControls();
        }
    } stop;
    auto* manager = vcl::Create<grid::TdxBarManager>(&vcl::Application());
    auto* menu = vcl::Create<grid::TdxBarPopupMenu>(manager);
    auto* button = vcl::Create<grid::TdxBarButton>(manager);
    grid::TdxBarItemLink* link = menu->GetItemLinks()->Add(button);

    auto item = std::make_unique<grid::TdxBarItemControl>(link, nullptr, vcl::Rect(0, 0, 20, 20));
    item->Activate();
    // With fading off, activating the item registers nothing with the service.
    EXPECT_EQ(AnimatedEntryCount(), 0) << "fading is off";

    grid::SetBarFadeEnabled(true);
    // After fading is turned on, a fresh deactivate and activate starts a fade that registers one
    // entry.
    item->Deactivate();
    item->Activate();
    ASSERT_EQ(AnimatedEntryCount(), 1);
    for (int tick = 1; tick <= grid::kBarFadeSteps; ++tick) {
        Tick();
        // Each timer tick advances FadeStep by one up to kBarFadeSteps.
        EXPECT_EQ(item->FadeStep, tick);
    }
    EXPECT_EQ(AnimatedEntryCount(), 0) << "the last step ends the registration";
    EXPECT_EQ(AnimationTimerId(), 0u);

    item->Deactivate();
    // Deactivating starts the opposite fade, which registers again.
    EXPECT_EQ(AnimatedEntryCount(), 1);
    item.reset();
    EXPECT_EQ(AnimatedEntryCount(), 0) << "an item control that goes unregisters";

    FinalizeXPControls();
    // After shut-down, the bar pack's RegisterAnimated hook is empty.
    EXPECT_FALSE(grid::GetBarFadeHooks().RegisterAnimated) << "shut-down takes the service away from the bar pack";
}

} // namespace
} // namespace gorvik
