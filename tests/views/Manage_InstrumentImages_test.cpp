// The instrument look's images: the tint table, the hue swap that keeps saturation, lightness and
// alpha, and what the three units prepare at load and free at unload.
#include "views/Manage_InstrumentImages.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPControls.h"
#include "common/VclTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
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

// Base 155, 155, 165: each channel scaled and limited to 255 first (halves to even), the brightness
// after, as round((channel + 1) x brightness - 1). The colours worked out by hand from the table.
TEST_F(InstrumentLook, TintColoursScaleTheBaseByChannelThenBrightness) {
    struct TCase {
        int32_t Tint;
        uint32_t Expected;
    };
    const TCase cases[] = {
        {0, InstrumentRgb(155, 155, 165)},  // the base
        {1, InstrumentRgb(173, 178, 173)},  // 248, 255 (from 255.75), 248 (247.5 to even); x 0.7
        {2, InstrumentRgb(124, 124, 132)},  // the base x 0.8
        {3, InstrumentRgb(155, 39, 41)},    // 38.75 and 41.25 rounded
        {4, InstrumentRgb(116, 139, 99)},   // 155, 186, 132; x 0.75
        {5, InstrumentRgb(74, 108, 108)},   // 93, 135 (134.85), 135 (135.3); x 0.8
        {6, InstrumentRgb(149, 124, 105)},  // 186, 155, 132; x 0.8
        {7, InstrumentRgb(105, 112, 138)},  // 132 (131.75), 140 (139.5 to even), 173 (173.25); x 0.8
        {8, InstrumentRgb(87, 137, 80)},    // 116 (116.25), 183 (182.9), 107 (107.25); x 0.75
        {9, InstrumentRgb(0, 124, 198)},    // no red
        {10, InstrumentRgb(186, 191, 186)}, // as 1, x 0.75
        {11, InstrumentRgb(186, 191, 186)},
        {12, InstrumentRgb(186, 191, 186)},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kInstrumentTintCount));
    for (const TCase& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(InstrumentTintColor(c.Tint)), c.Expected) << "tint " << c.Tint;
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
