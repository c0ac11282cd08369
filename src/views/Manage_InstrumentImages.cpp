// The instrument look's images: loading from the library's resources, the tints of the check
// button and the premultiplied alpha of what is kept as alpha bitmaps.
#include "views/Manage_InstrumentImages.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include <cstddef>

namespace gorvik {

// Resource names in table order; IsPlainBitmapEntry picks indexes 3 to 9 (INSTRUMENT_CHECK_BUTTON
// to INSTRUMENT_CHECK_RECT_YELLOW) by position, so adding or moving a name here shifts which
// entries are loaded as plain bitmaps.
const std::array<const char*, kInstrumentCheckCount> kInstrumentCheckNames = {
    "INSTRUMENT_CHECK_MIXED",       "INSTRUMENT_CHECK_RED",        "INSTRUMENT_CHECK_GREEN",
    "INSTRUMENT_CHECK_BUTTON",      "INSTRUMENT_CHECK_RECT_AMBER", "INSTRUMENT_CHECK_RECT_BLUE",
    "INSTRUMENT_CHECK_RECT_GREEN",  "INSTRUMENT_CHECK_RECT_PURPLE", "INSTRUMENT_CHECK_RECT_RED",
    "INSTRUMENT_CHECK_RECT_YELLOW", "INSTRUMENT_CHECK_ORANGE",     "INSTRUMENT_CHECK_BLUE",
    "INSTRUMENT_CHECK_PURPLE",      "INSTRUMENT_CHECK_YELLOW",     "INSTRUMENT_CHECK_WHITE"};

namespace {

// A function-local static, so the one TInstrumentImages exists from the first call; the Initialize
// and Finalize pairs below fill and empty its entries.
TInstrumentImages& Images() {
    static TInstrumentImages images;
    return images;
}

// Inclusive range, seven entries; it must stay in step with the order of kInstrumentCheckNames.
bool IsPlainBitmapEntry(size_t index) { return index >= 3 && index <= 9; }

struct TTint {
    double Red, Green, Blue, Brightness;
};

// One row per tint index 0 to 12, read by InstrumentTintColor as red, green and blue factors and
// then a brightness factor.
constexpr std::array<TTint, kInstrumentTintCount> kTints = {{
    {1, 1, 1, 1},
    {1.6, 1.65, 1.5, 0.7},
    {1, 1, 1, 0.8},
    {1, 0.25, 0.25, 1},
    {1, 1.2, 0.8, 0.75},
    {0.6, 0.87, 0.82, 0.8},
    {1.2, 1, 0.8, 0.8},
    {0.85, 0.9, 1.05, 0.8},
    {0.75, 1.18, 0.65, 0.75},
    {0, 0.8, 1.2, 1},
    {1.6, 1.65, 1.5, 0.75},
    {1.6, 1.65, 1.5, 0.75},
    {1.6, 1.65, 1.5, 0.75},
}};

// TColor holds red in the low byte, so the fields are red 155, green 155, blue 165.
constexpr vcl::TColor kTintBase = static_cast<vcl::TColor>(155 | (155 << 8) | (165 << 16));

// Forced to 32 bits per pixel so that TintBitmap can step four bytes per pixel and the alpha
// conversion gets a fourth byte.
std::unique_ptr<vcl::TBitmap> LoadBitmap32(const char* name) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->LoadFromResourceName(vcl::HInstance(), name);
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf32bit);
    return bitmap;
}

// The bitmap's pixels taken into an alpha bitmap and premultiplied.
std::unique_ptr<TAlphaBitmap> ToAlphaBitmap(vcl::TBitmap& bitmap) {
    auto alpha = std::make_unique<TAlphaBitmap>();
    alpha->Assign(&bitmap);
    PremultiplyAlpha(alpha.get());
    return alpha;
}

} // namespace

const TInstrumentImages& InstrumentImages() { return Images(); }

// kTints.at throws std::out_of_range for a tint outside 0 to 12 rather than reading past the
// table.
vcl::TColor InstrumentTintColor(int32_t tint) {
    const TTint& t = kTints.at(static_cast<size_t>(tint));
    return ScaleXPColor(ScaleColorChannels(kTintBase, t.Red, t.Green, t.Blue), t.Brightness);
}

// The hue is copied to tintHue because ColorToHSL then reuses hue for each pixel; pixel bytes are
// blue, green, red, so they are packed with red lowest to form a TColor, and only the hue changes
// while byte 3 stays as it was.
void TintBitmap(vcl::TBitmap& bitmap, vcl::TColor tint) {
    uint8_t hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(tint, hue, saturation, lightness);
    const uint8_t tintHue = hue;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        auto* pixel = static_cast<uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.GetWidth(); ++x, pixel += 4) {
            const auto colour = static_cast<vcl::TColor>(pixel[2] | (pixel[1] << 8) | (pixel[0] << 16));
            ColorToHSL(colour, hue, saturation, lightness);
            const auto tinted = static_cast<uint32_t>(HSLToColor(tintHue, saturation, lightness));
            pixel[0] = static_cast<uint8_t>(tinted >> 16);
            pixel[1] = static_cast<uint8_t>(tinted >> 8);
            pixel[2] = static_cast<uint8_t>(tinted);
        }
    }
}

// Each tinted button is a fresh load of INSTRUMENT_CHECK_BUTTON because TintBitmap changes the
// bitmap in place; plain entries have their transparency turned off before they are taken into
// alpha bitmaps.
void InitializeInstrumentCheckImages() {
    TInstrumentImages& images = Images();
    for (size_t i = 0; i < images.Checks.size(); ++i) {
        if (IsPlainBitmapEntry(i)) {
            const auto bitmap = LoadBitmap32(kInstrumentCheckNames[i]);
            bitmap->SetTransparent(false);
            images.Checks[i] = ToAlphaBitmap(*bitmap);
            continue;
        }
        images.Checks[i] = std::make_unique<TAlphaBitmap>();
        images.Checks[i]->LoadFromResourceName(kInstrumentCheckNames[i]);
    }
    for (int32_t t = 0; t < kInstrumentTintCount; ++t) {
        const auto bitmap = LoadBitmap32("INSTRUMENT_CHECK_BUTTON");
        TintBitmap(*bitmap, InstrumentTintColor(t));
        images.TintedButtons[static_cast<size_t>(t)] = ToAlphaBitmap(*bitmap);
    }
}

// Entries become empty again, the state InstrumentImages reports before load.
void FinalizeInstrumentCheckImages() {
    for (auto& image : Images().Checks)
        image.reset();
    for (auto& image : Images().TintedButtons)
        image.reset();
}

void InitializeInstrumentHeaderImages() {
    TInstrumentImages& images = Images();
    images.Header1 = std::make_unique<vcl::TBitmap>();
    images.Header1->LoadFromResourceName(vcl::HInstance(), "INSTRUMENT_HEADER1");
    images.Header2 = std::make_unique<vcl::TBitmap>();
    images.Header2->LoadFromResourceName(vcl::HInstance(), "INSTRUMENT_HEADER2");
}

void FinalizeInstrumentHeaderImages() {
    Images().Header1.reset();
    Images().Header2.reset();
}

// Loaded as 32-bit like the check bitmaps, unlike the header strips, which keep their resource
// format.
void InitializeInstrumentMountingHole() { Images().MountingHole = LoadBitmap32("INSTRUMENT_MOUNTING_HOLE"); }

void FinalizeInstrumentMountingHole() { Images().MountingHole.reset(); }

} // namespace gorvik
