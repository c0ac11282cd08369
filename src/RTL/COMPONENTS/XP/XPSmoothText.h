// The smooth anti-aliased text renderer behind the xtfSmooth flag: each character is drawn once,
// black on white at 4, 8 or 16 times the font's size, reduced to a grey coverage map and kept in a
// glyph cache per font; texts are then assembled from the cached glyphs and mixed into the
// destination's background. Main thread only, and not re-entrant: the work bitmaps are shared.
#pragma once

#include "vcl/Graphics.h"

#include <cstdint>
#include <string>

namespace gorvik {

// One pass of the text in the colour; arguments as DrawXPText's (Alignment 0 left, 1 right,
// 2 centre; layout 0 top, 1 centre, 2 bottom; ellipsis 0 none, 1 path, 2 end, 3 word).
void SmoothDrawText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, uint8_t ellipsis,
                    uint8_t flags, uint8_t layout, uint8_t alignment, vcl::TColor color, vcl::TFont* font);
// As SmoothDrawText; with xtfDisabled the embossed look (highlight moved by one pixel, shadow on top).
void SmoothDrawTextEx(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, uint8_t ellipsis,
                      uint8_t flags, uint8_t layout, uint8_t alignment, vcl::TColor color, vcl::TFont* font);
// The widest line of the text in the canvas's font (lines split in the rectangle with xtfWordWrap).
int SmoothTextWidth(vcl::TCanvas* canvas, const std::u16string& text, const vcl::TRect& rect, uint8_t flags);
// The average glyph height of the text ("X" for an empty text) times its number of lines.
int SmoothTextHeight(vcl::TCanvas* canvas, const std::u16string& text, const vcl::TRect& rect, uint8_t flags);

// ---- The glyph cache ------------------------------------------------------------------------

// At most this many fonts are cached; beyond it, and once the glyphs of all cached fonts exceed
// kSmoothPixelLimit pixels, a new font takes the slot of an old one.
constexpr int kSmoothFontSlots = 1000;
constexpr int64_t kSmoothPixelLimit = 1000000;

// A glyph's coverage map: 255 paper, 0 full ink; Width x Height bytes, top row first.
struct TSmoothGlyph {
    int Width = 0;
    int Height = 0;
    int Advance = 0;
    std::vector<uint8_t> Coverage;
};

bool FontCached(vcl::TFont* font);
// The slot (1-based) caching the font; 0 when none.
int FindFont(vcl::TFont* font);
// Caches the font (evicting an old one when the cache is full) and returns its slot.
int AddFont(vcl::TFont* font);
// The glyph of the character in the font's cache entry, rendered on first use (the font is
// cached first when it is not).
const TSmoothGlyph& SmoothGlyph(vcl::TFont* font, char16_t character);
// The number of cached fonts, and the pixels of all their rendered glyphs.
int SmoothCacheFontCount();
int64_t SmoothCachePixelTotal();
// Frees every cached font and the work bitmaps.
void ClearCache();

} // namespace gorvik
