// The images of the instrument look, prepared when the library is loaded and freed when it goes:
// fifteen check images, thirteen tints of the check button, two header strips and a mounting hole,
// all from the library's own resources. The instrument racks draw only their rail and the views the
// JTAG device library supplies, so nothing in the library draws these.
#pragma once

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "vcl/Graphics.h"

#include <array>
#include <cstdint>
#include <memory>

namespace gorvik {

inline constexpr int32_t kInstrumentCheckCount = 15;
inline constexpr int32_t kInstrumentTintCount = 13;

// The resource names of the check images, in table order; entries 3 to 9 are plain bitmaps, the
// others alpha streams.
extern const std::array<const char*, kInstrumentCheckCount> kInstrumentCheckNames;

struct TInstrumentImages {
    std::array<std::unique_ptr<TAlphaBitmap>, kInstrumentCheckCount> Checks;
    std::array<std::unique_ptr<TAlphaBitmap>, kInstrumentTintCount> TintedButtons;
    std::unique_ptr<vcl::TBitmap> Header1;
    std::unique_ptr<vcl::TBitmap> Header2;
    std::unique_ptr<vcl::TBitmap> MountingHole;
};

// What is prepared now; empty entries before load and after unload.
const TInstrumentImages& InstrumentImages();

// The colour of tint t (0..12): the base colour 155, 155, 165 scaled per channel, then in brightness.
vcl::TColor InstrumentTintColor(int32_t tint);
// Gives every pixel of a 32-bit bitmap the hue of the colour, keeping its saturation, lightness and
// alpha byte.
void TintBitmap(vcl::TBitmap& bitmap, vcl::TColor tint);

// The three units: the check images and tinted buttons, the header strips, the mounting hole.
void InitializeInstrumentCheckImages();
void FinalizeInstrumentCheckImages();
void InitializeInstrumentHeaderImages();
void FinalizeInstrumentHeaderImages();
void InitializeInstrumentMountingHole();
void FinalizeInstrumentMountingHole();

} // namespace gorvik
