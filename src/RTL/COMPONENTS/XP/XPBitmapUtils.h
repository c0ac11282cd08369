// The plain drawing routines every self-drawn control paints with: gradients, wide text with the
// library's text flags, glyph and caption layout, transparent and alpha copies, nine-part images,
// colour arithmetic in RGB and HSL, grey and disabled looks of 32-bit bitmaps, caption accelerators
// and the natural comparison of texts with numbers. None of them reports GDI failures.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// Text flags of DrawXPText and MeasureXPText.
constexpr uint8_t xtfFocusRect = 0x01;
constexpr uint8_t xtfDisabled = 0x02;  // embossed disabled look
constexpr uint8_t xtfWordWrap = 0x04;  // else a single line
constexpr uint8_t xtfNoPrefix = 0x08;  // "&" is shown
constexpr uint8_t xtfSmooth = 0x10;    // the smooth anti-aliased renderer
constexpr uint8_t xtfVertical = 0x20;  // running from bottom to top
constexpr uint8_t xtfClockwise = 0x40; // with xtfVertical: from top to bottom

// Alignment: 0 left, 1 right, 2 centre. Layout: 0 top, 1 centre, 2 bottom. Ellipsis: 0 none,
// 1 path, 2 end, 3 word.
constexpr uint8_t xtaLeft = 0, xtaRight = 1, xtaCenter = 2;
constexpr uint8_t xtlTop = 0, xtlCenter = 1, xtlBottom = 2;
constexpr uint8_t xteNone = 0, xtePath = 1, xteEnd = 2, xteWord = 3;

// ---- Gradients ------------------------------------------------------------------------------

// A linear gradient from colour 1 to colour 2, left to right when horizontal, else top to bottom.
void GradientFillRect(os::HDC dc, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2, bool horizontal);
void GradientFillRect(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2,
                      bool horizontal);
// The mix of the two colours with factor f1 top-left, f2 top-right, f3 bottom-left and f4
// bottom-right, bilinear in between (0 gives colour 1, 1 colour 2).
void GradientFillCorners(os::HDC dc, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2, float f1,
                         float f2, float f3, float f4);

// Which gradient implementation runs: the system's GradientFill, or our own pixel-line fallback.
// The system's is taken at start-up when the drawing library offers it; tests switch to compare.
enum class TGradientEngine : uint8_t { System, Fallback };
void SetGradientEngine(TGradientEngine engine);
TGradientEngine GetGradientEngine();

// ---- Text -----------------------------------------------------------------------------------

// Draws the text in the rectangle; clDefault is the font's colour. With xtfSmooth through the
// smooth renderer, else through DrawXPTextDC on the canvas's context.
void DrawXPText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font,
                vcl::TColor color, uint8_t alignment, uint8_t layout, uint8_t flags, uint8_t ellipsis);
void DrawXPTextDC(os::HDC dc, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font, vcl::TColor color,
                  uint8_t alignment, uint8_t layout, uint8_t flags, uint8_t ellipsis);
// The size the text takes in the rectangle (width and height swapped for vertical text).
vcl::TSize MeasureXPText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font,
                         uint8_t flags, uint8_t ellipsis);

// Glyph layouts of CalcGlyphLayout: the glyph left, right, above or below the caption. Margin and
// spacing -1 mean automatic.
constexpr uint8_t xglGlyphLeft = 0, xglGlyphRight = 1, xglGlyphTop = 2, xglGlyphBottom = 3;
void CalcGlyphLayout(vcl::TCanvas* canvas, const vcl::TRect& client, vcl::TFont* font, const std::string& caption,
                     vcl::TSize glyphSize, uint8_t layout, int margin, int spacing, vcl::TSize& totalSize,
                     vcl::TPoint& glyphPos, vcl::TRect& textBounds, uint8_t textFlags);

// ---- Copies ---------------------------------------------------------------------------------

// Copies the source rectangle leaving out its pixels of the transparent colour.
void TransparentBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                     vcl::TColor transparent);
void TransparentStretchBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                            int srcWidth, int srcHeight, vcl::TColor transparent);
// Per-pixel alpha (premultiplied) over the destination; the raster operation is ignored, the
// arguments match BitBlt and StretchBlt so that callers can choose either.
void AlphaBlendBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                    os::DWORD rop);
void AlphaBlendStretch(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                       int srcWidth, int srcHeight, os::DWORD rop);
// Nine-part drawing of the source cell S into D: corners 1:1, edges and centre stretched. M gives
// the left and top border widths and where the right and bottom borders begin, inside S.
void DrawSlicedImage(const vcl::TRect& dest, const vcl::TRect& inner, const vcl::TRect& source, os::HDC dc,
                     os::HBITMAP bitmap, bool useAlpha);

// ---- Colours --------------------------------------------------------------------------------

vcl::TColor HSLToColor(uint8_t hue, uint8_t saturation, uint8_t lightness);
// A grey (no saturation) has hue 0: the hue of a colour without one is defined, never left as it
// was in the caller's variable.
void ColorToHSL(vcl::TColor color, uint8_t& hue, uint8_t& saturation, uint8_t& lightness);
vcl::TColor ScaleXPColor(vcl::TColor color, double factor);
vcl::TColor ScaleColorChannels(vcl::TColor color, double redFactor, double greenFactor, double blueFactor);
vcl::TColor MixColors(vcl::TColor color1, vcl::TColor color2, double t);
uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue);
vcl::TColor GrayColor(vcl::TColor color);

// ---- Bitmaps (pf32bit only; any other format raises "Assertion failure") --------------------

void GrayscaleBitmap(vcl::TBitmap* bitmap);
// Every pixel becomes its grey moved 40 percent of the way to white, with the fourth byte 0.
void MakeDisabledBitmap(vcl::TBitmap* bitmap);

// ---- Captions and comparison ----------------------------------------------------------------

// Removes the accelerator marks in place; the 1-based position of the accelerator character (the
// last one wins, one past the end for a trailing "&"), 0 when there is none.
int StripAccelerators(std::string& text);
int StripAccelerators(std::u16string& text);
std::string GetPlainCaption(const std::string& text);
std::u16string GetPlainCaptionW(const std::u16string& text);
// -1, 0 or 1; numbers inside the texts compare by value ("Item 9" before "Item 10").
int CompareWithNumbers(const std::string& a, const std::string& b);
// -1, 0 or 1; digit runs compare as numbers, blanks are ignored, the ordinary comparison
// decides between texts the natural one finds equal.
int NaturalCompare(std::string_view a, std::string_view b, bool caseSensitive);

} // namespace gorvik
