// Alpha blending with premultiplied and constant alpha, and gradient fills.
#include "GdiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

using namespace gditest;
using namespace os;

namespace {

// Adds nothing to GdiTest; it only groups the alpha blending tests under one name so they share
// the base fixture's set-up.
class AlphaBlendTest : public GdiTest {};

// Packs the channels in the order that TCanvas Raw and SetRaw use, alpha in the top byte and blue
// in the lowest. For example, Argb(128, 100, 50, 0) is 0x80643200. Nothing is masked, so each
// argument must be at most 255 or it spills into the neighbouring channel.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Each case blends one source pixel onto the left of two equal destination pixels. The right pixel
// lies outside the 1 x 1 rectangle and must come out unchanged.
TEST_F(AlphaBlendTest, SourceOverDestination) {
    struct TCase {
        const char* Name;
        uint32_t Source;
        uint32_t Dest;
        BYTE ConstantAlpha;
        BYTE Format;
        uint32_t Expected;
    };
    // A Format of AC_SRC_ALPHA weights the destination by the source's own alpha byte; 0 weights
    // it by ConstantAlpha alone. The "transparent" case shows that alpha 0 with zero colour leaves
    // all four destination bytes as they were.
    const TCase cases[] = {
        // 100 + 200 * 127 / 255 = 199.6..., 50 + 49.8..., 0 + 19.9...
        {"premultiplied", Argb(128, 100, 50, 0), Argb(0, 200, 100, 40), 255, AC_SRC_ALPHA, Argb(128, 200, 100, 20)},
        {"opaque", Argb(255, 1, 2, 3), Argb(77, 200, 100, 40), 255, AC_SRC_ALPHA, Argb(255, 1, 2, 3)},
        {"transparent", Argb(0, 0, 0, 0), Argb(77, 200, 100, 40), 255, AC_SRC_ALPHA, Argb(77, 200, 100, 40)},
        // The constant alpha first scales the source: 200 * 128 / 255 = 100.4, then 100 over.
        {"both", Argb(200, 200, 100, 0), Argb(0, 0, 0, 255), 128, AC_SRC_ALPHA, Argb(100, 100, 50, 155)},
        // Constant alpha alone: 255 * 64 / 255 + 0; 0 + 255 * 191 / 255; 25.1 + 74.9.
        {"constant", Argb(0, 255, 0, 100), Argb(0, 0, 255, 100), 64, 0, Argb(0, 64, 191, 100)},
        {"constant opaque", Argb(9, 1, 2, 3), Argb(0, 0, 255, 100), 255, 0, Argb(9, 1, 2, 3)},
        // Colours above their alpha add up to white instead of spilling into the next byte.
        {"not premultiplied", Argb(10, 250, 0, 0), Argb(0, 200, 0, 0), 255, AC_SRC_ALPHA, Argb(10, 255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanvas src(1, 1), canvas(2, 1);
        src.SetRaw(0, 0, c.Source);
        canvas.SetRaw(0, 0, c.Dest);
        canvas.SetRaw(1, 0, c.Dest);
        // The fields are BlendOp, BlendFlags, SourceConstantAlpha and AlphaFormat, in that order.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, c.ConstantAlpha, c.Format};
        EXPECT_TRUE(AlphaBlend(canvas.Dc, 0, 0, 1, 1, src.Dc, 0, 0, 1, 1, blend));
        EXPECT_EQ(canvas.Raw(0, 0), c.Expected);
        EXPECT_EQ(canvas.Raw(1, 0), c.Dest);
    }
}

// Long rows (blended several pixels at a time) against the formula worked out channel by
// channel: s' = s * k / 255, then s' + d * (255 - alpha of s') / 255 limited to 255 (per-pixel
// alpha), or s' + d * (255 - k) / 255 (constant alpha only), each product rounded to nearest.
// One pixel blended by the formula, channel by channel in floating point.
uint32_t PlainBlend(uint32_t s, uint32_t d, uint32_t k, BYTE format) {
    // Rounds to nearest rather than truncating. For example, 200 * 128 / 255 = 100.39 gives 100,
    // and 255 * 191 / 255 gives exactly 191.
    auto mul = [](uint32_t a, uint32_t b) { return static_cast<uint32_t>(std::lround(a * b / 255.0)); };
    // Channel c sits at bits 8c, so scaled[3] is the source alpha after the constant alpha has
    // scaled it.
    uint32_t scaled[4], out = 0;
    for (int c = 0; c < 4; ++c)
        scaled[c] = mul((s >> (8 * c)) & 0xFF, k);
    for (int c = 0; c < 4; ++c) {
        const uint32_t dc = (d >> (8 * c)) & 0xFF;
        // Tracing the "both" case: the source alpha 200 scales to 100 and the source blue 0 stays
        // 0. The destination blue 255 then adds 255 * (255 - 100) / 255 = 155, and the destination
        // alpha 0 adds nothing, giving alpha 100.
        const uint32_t v = format ? scaled[c] + mul(dc, 255 - scaled[3]) : scaled[c] + mul(dc, 255 - k);
        // Clamping keeps an over-full channel, such as a colour above its alpha, from carrying
        // into the next byte.
        out |= std::min(v, 255u) << (8 * c);
    }
    return out;
}

TEST_F(AlphaBlendTest, LongRowsFollowTheFormula) {
    // 67 is prime, so a row processed in groups of 2, 4, 8 or 16 pixels always leaves a tail after
    // the last full group, and the tail is checked too.
    constexpr int kW = 67;
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator that wraps modulo 2^32 through unsigned
    // arithmetic, so every run blends the same pixels. Each call advances the seed and returns it.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // Covers both formats, each with no scaling (255), about half (128) and almost transparent
    // (7).
    for (const BYTE format : {BYTE{AC_SRC_ALPHA}, BYTE{0}})
        for (const uint32_t k : {255u, 128u, 7u}) {
            SCOPED_TRACE(std::to_string(format) + " " + std::to_string(k));
            TCanvas src(kW, 1), canvas(kW, 1);
            std::vector<uint32_t> expected(kW);
            for (int x = 0; x < kW; ++x) {
                const uint32_t s = next(), d = next();
                src.SetRaw(x, 0, s);
                canvas.SetRaw(x, 0, d);
                // The expected value is taken from the values written, so the blended canvas is
                // never read back for it.
                expected[static_cast<size_t>(x)] = PlainBlend(s, d, k, format);
            }
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(k), format};
            ASSERT_TRUE(AlphaBlend(canvas.Dc, 0, 0, kW, 1, src.Dc, 0, 0, kW, 1, blend));
            for (int x = 0; x < kW; ++x)
                EXPECT_EQ(canvas.Raw(x, 0), expected[static_cast<size_t>(x)]) << x;
        }
}

// Rectangles at odd offsets within larger pictures, read in place from the source rows or
// stretched, against the formula on random pixels: every pixel inside is blended, none outside
// is touched.
TEST_F(AlphaBlendTest, RectanglesFollowTheFormula) {
    struct TRect {
        int X, Y, W, H, SrcX, SrcY, SrcW, SrcH;
    };
    // The cases are: same size at the origin; same size at odd offsets, read in place; a source of
    // half the size, so doubled; and 26 x 21 onto 13 x 20, which shrinks across and slightly
    // enlarges downwards. Every rectangle fits inside both pictures.
    const TRect rects[] = {{0, 0, 40, 23, 0, 0, 40, 23}, {3, 5, 29, 11, 7, 1, 29, 11},
                           {1, 2, 38, 18, 2, 3, 19, 9}, {5, 1, 13, 20, 0, 0, 26, 21}};
    std::mt19937 random(2024);
    for (const TRect& r : rects)
        for (const BYTE format : {BYTE{AC_SRC_ALPHA}, BYTE{0}})
            for (const uint32_t k : {255u, 200u, 0u}) {
                SCOPED_TRACE(std::to_string(r.X) + "," + std::to_string(r.Y) + " format " + std::to_string(format) +
                             " constant " + std::to_string(k));
                // The pictures are larger than every rectangle, so untouched pixels remain on the
                // sides of most rectangles.
                TCanvas src(41, 24), canvas(43, 25);
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 41; ++x)
                        src.SetRaw(x, y, static_cast<uint32_t>(random()));
                // Keeps the original destination, because the blend overwrites the canvas that
                // would otherwise have to be compared against.
                std::vector<uint32_t> before(43 * 25);
                for (int y = 0; y < 25; ++y)
                    for (int x = 0; x < 43; ++x)
                        canvas.SetRaw(x, y, before[static_cast<size_t>(y * 43 + x)] = static_cast<uint32_t>(random()));
                const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(k), format};
                ASSERT_TRUE(AlphaBlend(canvas.Dc, r.X, r.Y, r.W, r.H, src.Dc, r.SrcX, r.SrcY, r.SrcW, r.SrcH, blend));
                for (int y = 0; y < 25; ++y)
                    for (int x = 0; x < 43; ++x) {
                        const uint32_t d = before[static_cast<size_t>(y * 43 + x)];
                        const int u = x - r.X, v = y - r.Y;
                        const bool inside = u >= 0 && v >= 0 && u < r.W && v < r.H;
                        // The source pixel is chosen by truncating division. In the third
                        // rectangle, for example, u = 5 gives 5 * 19 / 38 = 2, so it reads source
                        // column 2 + 2 = 4.
                        const uint32_t expected =
                            inside ? PlainBlend(src.Raw(r.SrcX + u * r.SrcW / r.W, r.SrcY + v * r.SrcH / r.H), d, k, format)
                                   : d;
                        // ASSERT stops at the first wrong pixel instead of reporting every pixel
                        // of a failing case.
                        ASSERT_EQ(canvas.Raw(x, y), expected) << x << "," << y;
                    }
            }
}

// Each source pixel covers two columns and both rows of the destination. The opaque red replaces
// the green, while the fully transparent black leaves the green in place. The 24-bit destination
// has no alpha byte to write.
TEST_F(AlphaBlendTest, StretchesToNearestPixelsOntoTwentyFourBits) {
    TCanvas src(2, 1);
    src.SetRaw(0, 0, Argb(255, 255, 0, 0));
    src.SetRaw(1, 0, Argb(0, 0, 0, 0));
    TCanvas canvas(4, 2, kGreen, 24);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(canvas.Dc, 0, 0, 4, 2, src.Dc, 0, 0, 2, 1, blend));
    EXPECT_PICTURE(canvas, ({"RRGG", "RRGG"}));
}

TEST_F(AlphaBlendTest, RefusesWhatItCannotBlend) {
    TCanvas src(2, 2), canvas(2, 2), rgb(2, 2, kWhite, 24), mono(2, 2, kWhite, 1);
    const BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Source column 1 plus width 2 runs past the two-pixel source.
    EXPECT_FALSE(AlphaBlend(canvas.Dc, 0, 0, 2, 2, src.Dc, 1, 0, 2, 2, perPixel)); // beyond the source
    EXPECT_FALSE(AlphaBlend(canvas.Dc, 0, 0, 2, 2, rgb.Dc, 0, 0, 2, 2, perPixel)); // no alpha to read
    EXPECT_FALSE(AlphaBlend(mono.Dc, 0, 0, 2, 2, src.Dc, 0, 0, 2, 2, perPixel));
    EXPECT_FALSE(AlphaBlend(canvas.Dc, 0, 0, -2, 2, src.Dc, 0, 0, 2, 2, perPixel));
    const BLENDFUNCTION wrongOp{1, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(AlphaBlend(canvas.Dc, 0, 0, 2, 2, src.Dc, 0, 0, 2, 2, wrongOp));
    const BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
    // Constant alpha alone needs no alpha byte, so the 24-bit source that is refused above is
    // accepted here.
    EXPECT_TRUE(AlphaBlend(canvas.Dc, 0, 0, 2, 2, rgb.Dc, 0, 0, 2, 2, constant));
}

class GradientTest : public GdiTest {};

// In TRIVERTEX the colour channels are 16-bit. Alpha follows the same ramp as red: 0xFF00 * 1 / 4
// = 0x3FC0 keeps 0x3F = 63, 0x7F80 gives 127 and 0xBF40 gives 191.
TEST_F(GradientTest, HorizontalAndVerticalRectangles) {
    // Red from 0 to 0xFF00 over four pixels: step i of n is c1 + (c2 - c1) * i / n, top byte kept.
    TRIVERTEX v[2];
    v[0] = TRIVERTEX{0, 0, 0, 0x2000, 0, 0};
    v[1] = TRIVERTEX{4, 2, 0xFF00, 0x2000, 0, 0xFF00};
    const GRADIENT_RECT rect{0, 1};
    TCanvas canvas(5, 2);
    // The rectangle runs from vertex 0 at (0, 0) to vertex 1 at (4, 2).
    EXPECT_TRUE(GradientFill(canvas.Dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
    const uint32_t expected[] = {Argb(0, 0, 0x20, 0), Argb(63, 63, 0x20, 0), Argb(127, 127, 0x20, 0),
                                 Argb(191, 191, 0x20, 0)};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(canvas.Raw(x, y), expected[x]) << x << "," << y;
    EXPECT_EQ(canvas.At(4, 0), kWhite); // the right edge is not filled

    // Vertical, with the vertices given bottom first: the colours stay with their places.
    TCanvas vertical(1, 3);
    // The rows get 0x9000 * 0 / 3, 1 / 3 and 2 / 3 of the blue, that is 0, 0x3000 and 0x6000,
    // whose top bytes give 0, 0x30 and 0x60.
    TRIVERTEX w[2] = {TRIVERTEX{1, 3, 0, 0, 0x9000, 0}, TRIVERTEX{0, 0, 0, 0, 0x0000, 0}};
    EXPECT_TRUE(GradientFill(vertical.Dc, w, 2, &rect, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(vertical.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(vertical.At(0, 1), RGB(0, 0, 0x30));
    EXPECT_EQ(vertical.At(0, 2), RGB(0, 0, 0x60));
}

// The rectangle spans only x = 1, one step out of one, so the column takes the first vertex's red
// and the second vertex's blue never shows.
TEST_F(GradientTest, OnePixelWideHorizontalGradientTakesTheFirstColour) {
    TRIVERTEX v[2] = {TRIVERTEX{1, 0, 0xFF00, 0, 0, 0}, TRIVERTEX{2, 3, 0, 0, 0xFF00, 0}};
    const GRADIENT_RECT rect{0, 1};
    TCanvas canvas(3, 3);
    GradientFill(canvas.Dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H);
    EXPECT_PICTURE(canvas, ({".R.", ".R.", ".R."}));
}

// All channels are zero, so the fill paints black. The clip leaves only columns 1 and 2 painted.
// The mesh named bad names vertex 2 of a two-vertex array, and mode 3 is none of the three fill
// modes.
TEST_F(GradientTest, ClippedAndWithBadMeshes) {
    TRIVERTEX v[2] = {TRIVERTEX{0, 0, 0, 0, 0, 0}, TRIVERTEX{4, 1, 0, 0, 0, 0}};
    const GRADIENT_RECT rect{0, 1}, bad{0, 2};
    TCanvas canvas(4, 1);
    IntersectClipRect(canvas.Dc, 1, 0, 3, 1);
    GradientFill(canvas.Dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H);
    EXPECT_PICTURE(canvas, ({".XX."}));
    EXPECT_FALSE(GradientFill(canvas.Dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(canvas.Dc, v, 2, &rect, 1, 3));
}

// Through a moved origin and a clip, a gradient lands where the same gradient given in device
// coordinates does, pixel for pixel, in either direction.
TEST_F(GradientTest, MovedOriginsDrawTheSameGradientShifted) {
    struct TCase {
        ULONG Mode;
        POINT Viewport;
        POINT Window;
    };
    const TCase cases[] = {
        {GRADIENT_FILL_RECT_H, {5, 3}, {0, 0}},
        {GRADIENT_FILL_RECT_V, {5, 3}, {0, 0}},
        {GRADIENT_FILL_RECT_H, {0, 0}, {-4, -2}},
        {GRADIENT_FILL_RECT_V, {2, 1}, {-3, -4}},
    };
    for (const TCase& c : cases) {
        // With one-to-one mapping, device = logical + viewport origin - window origin. For
        // example, the third case gives dx = 4 and dy = 2.
        const int dx = c.Viewport.x - c.Window.x, dy = c.Viewport.y - c.Window.y;
        TRIVERTEX moved[2] = {TRIVERTEX{1, 2, 0xFF00, 0x1000, 0, 0}, TRIVERTEX{21, 14, 0x0800, 0xF000, 0x8000, 0}};
        TRIVERTEX direct[2] = {moved[0], moved[1]};
        for (TRIVERTEX& v : direct) {
            v.x += dx;
            v.y += dy;
        }
        const GRADIENT_RECT rect{0, 1};
        TCanvas expected(32, 24), actual(32, 24);
        // Both clips are set while the origins are still zero, so on both canvases they cover the
        // same device pixels, 7 to 18 across and 6 to 12 down.
        IntersectClipRect(expected.Dc, 7, 6, 19, 13);
        GradientFill(expected.Dc, direct, 2, &rect, 1, c.Mode);
        IntersectClipRect(actual.Dc, 7, 6, 19, 13);
        SetViewportOrgEx(actual.Dc, c.Viewport.x, c.Viewport.y, nullptr);
        SetWindowOrgEx(actual.Dc, c.Window.x, c.Window.y, nullptr);
        GradientFill(actual.Dc, moved, 2, &rect, 1, c.Mode);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(actual.Raw(x, y), expected.Raw(x, y)) << c.Mode << " at " << x << "," << y;
    }
}

// At (2, 2), red keeps 1 - 2/8 - 2/8 = one half, giving 0x7F, and green and blue each take a
// quarter of 0xFF00, that is 0x3FC0, whose top byte is 0x3F. Point (8, 8) lies beyond the long
// side and keeps the canvas white.
TEST_F(GradientTest, TriangleBlendsItsCornerColours) {
    TRIVERTEX v[3] = {TRIVERTEX{0, 0, 0xFF00, 0, 0, 0}, TRIVERTEX{8, 0, 0, 0xFF00, 0, 0},
                      TRIVERTEX{0, 8, 0, 0, 0xFF00, 0}};
    const GRADIENT_TRIANGLE t{0, 1, 2};
    TCanvas canvas(9, 9);
    EXPECT_TRUE(GradientFill(canvas.Dc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(4, 0), RGB(0x7F, 0x7F, 0));  // halfway along the top edge
    EXPECT_EQ(canvas.At(0, 4), RGB(0x7F, 0, 0x7F));  // halfway down the left edge
    EXPECT_EQ(canvas.At(2, 2), RGB(0x7F, 0x3F, 0x3F));
    EXPECT_EQ(canvas.At(8, 8), kWhite); // outside
}

} // namespace
