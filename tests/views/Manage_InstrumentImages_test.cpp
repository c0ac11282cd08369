// The instrument look's images: the tint table, the hue swap that keeps saturation, lightness and
// alpha, and what the three units prepare at load and free at unload.
#include "views/Manage_InstrumentImages.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPControls.h"
#include "common/VclTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gorvik {
namespace {

class InstrumentLook : public vcltest::VclTest {
protected:
    InstrumentLook() { InitXPControls(); }
    ~InstrumentLook() override {
        FinalizeInstrumentMountingHole();
        FinalizeInstrumentHeaderImages();
        FinalizeInstrumentCheckImages();
        FinalizeXPControls();
    }
};

uint32_t InstrumentRgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

TEST_F(InstrumentLook, TintColoursScaleTheBaseByChannelThenBrightness) {
    struct TCase {
        int32_t Tint;
        uint32_t Expected;
    };
    // Base 155, 155, 165: channels scaled and limited to 255 first, the brightness after.
    const TCase cases[] = {
        {0, ScaleXPColor(ScaleColorChannels(InstrumentRgb(155, 155, 165), 1, 1, 1), 1)},
        {3, ScaleXPColor(ScaleColorChannels(InstrumentRgb(155, 155, 165), 1, 0.25, 0.25), 1)},
        {9, ScaleXPColor(ScaleColorChannels(InstrumentRgb(155, 155, 165), 0, 0.8, 1.2), 1)},
        {12, ScaleXPColor(ScaleColorChannels(InstrumentRgb(155, 155, 165), 1.6, 1.65, 1.5), 0.75)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(InstrumentTintColor(c.Tint)), c.Expected) << "tint " << c.Tint;
    EXPECT_EQ(static_cast<uint32_t>(InstrumentTintColor(0)), InstrumentRgb(155, 155, 165)) << "tint 0 is the base";
    EXPECT_EQ(InstrumentTintColor(10), InstrumentTintColor(11));
    EXPECT_EQ(InstrumentTintColor(11), InstrumentTintColor(12));
    EXPECT_NE(InstrumentTintColor(1), InstrumentTintColor(10)) << "same channels, other brightness";
    EXPECT_THROW(InstrumentTintColor(13), std::out_of_range);
}

TEST_F(InstrumentLook, TintingSwapsTheHueAndKeepsSaturationLightnessAndAlpha) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    bitmap.SetSize(2, 1);
    auto* pixels = static_cast<uint8_t*>(bitmap.ScanLine(0));
    const uint8_t before[8] = {40, 160, 200, 0x7F, 30, 30, 30, 0xFF}; // BGRA: an orange, a dark grey
    std::copy(std::begin(before), std::end(before), pixels);
    const vcl::TColor tint = InstrumentRgb(20, 40, 220); // blue
    TintBitmap(bitmap, tint);

    uint8_t tintHue = 0, s = 0, l = 0;
    ColorToHSL(tint, tintHue, s, l);
    for (int x = 0; x < 2; ++x) {
        const uint8_t* b = before + 4 * x;
        const uint8_t* a = pixels + 4 * x;
        uint8_t hue0 = 0, sat0 = 0, light0 = 0;
        ColorToHSL(InstrumentRgb(b[2], b[1], b[0]), hue0, sat0, light0);
        EXPECT_EQ(InstrumentRgb(a[2], a[1], a[0]), static_cast<uint32_t>(HSLToColor(tintHue, sat0, light0))) << "pixel " << x;
        EXPECT_EQ(a[3], b[3]) << "alpha byte of pixel " << x;
    }
}

TEST_F(InstrumentLook, LoadPreparesEveryImageInOrderAndUnloadFreesThem) {
    InitializeInstrumentCheckImages();
    InitializeInstrumentHeaderImages();
    InitializeInstrumentMountingHole();
    const TInstrumentImages& images = gorvik::InstrumentImages();
    for (size_t i = 0; i < images.Checks.size(); ++i) {
        SCOPED_TRACE(kInstrumentCheckNames[i]);
        ASSERT_TRUE(images.Checks[i]);
        EXPECT_FALSE(images.Checks[i]->GetEmpty());
    }
    EXPECT_EQ(std::string(kInstrumentCheckNames[3]), "INSTRUMENT_CHECK_BUTTON");
    EXPECT_EQ(std::string(kInstrumentCheckNames[14]), "INSTRUMENT_CHECK_WHITE");

    // Every tinted button is the check button with its tint's hue, premultiplied: no colour channel
    // above its alpha.
    TAlphaBitmap& plain = *images.Checks[3];
    const int cx = plain.GetWidth() / 2, cy = plain.GetHeight() / 2;
    const uint8_t* original = plain.ScanLine(cy) + 4 * cx;
    ASSERT_EQ(original[3], 0xFF) << "a plain bitmap is opaque";
    uint8_t hue0 = 0, saturation0 = 0, lightness0 = 0;
    ColorToHSL(InstrumentRgb(original[2], original[1], original[0]), hue0, saturation0, lightness0);
    for (int32_t t = 0; t < kInstrumentTintCount; ++t) {
        SCOPED_TRACE("tint " + std::to_string(t));
        TAlphaBitmap& button = *images.TintedButtons[static_cast<size_t>(t)];
        ASSERT_EQ(button.GetWidth(), plain.GetWidth());
        ASSERT_EQ(button.GetHeight(), plain.GetHeight());
        const uint8_t* centre = button.ScanLine(cy) + 4 * cx;
        EXPECT_LE(centre[0], centre[3]);
        EXPECT_LE(centre[1], centre[3]);
        EXPECT_LE(centre[2], centre[3]);
        uint8_t tintHue = 0, s = 0, l = 0;
        ColorToHSL(InstrumentTintColor(t), tintHue, s, l);
        EXPECT_EQ(InstrumentRgb(centre[2], centre[1], centre[0]),
                  static_cast<uint32_t>(HSLToColor(tintHue, saturation0, lightness0)));
    }
    ASSERT_TRUE(images.Header1 && images.Header2 && images.MountingHole);
    EXPECT_FALSE(images.Header1->GetEmpty());
    EXPECT_EQ(images.MountingHole->GetPixelFormat(), vcl::TPixelFormat::pf32bit);

    FinalizeInstrumentMountingHole();
    FinalizeInstrumentHeaderImages();
    FinalizeInstrumentCheckImages();
    for (const auto& image : images.Checks)
        EXPECT_FALSE(image);
    for (const auto& image : images.TintedButtons)
        EXPECT_FALSE(image);
    EXPECT_FALSE(images.Header1 || images.Header2 || images.MountingHole);
}

} // namespace
} // namespace gorvik
