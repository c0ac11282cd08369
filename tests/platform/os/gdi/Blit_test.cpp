// Blits: raster operations, colour and monochrome conversion, bitmap formats, stretching, masks
// and transparent copies.
#include "GdiTestSupport.h"

#include <algorithm>
#include <random>

using namespace gditest;
using namespace os;

namespace {

class BlitTest : public GdiTest {};

TEST_F(BlitTest, TernaryRasterOperations) {
    struct TCase {
        const char* Name;
        DWORD Rop;
        COLORREF Expected;
    };
    const COLORREF source = RGB(0xF0, 0xCC, 0x0F), dest = RGB(0xAA, 0x0F, 0x3C), pattern = RGB(0x55, 0xFF, 0x00);
    const TCase cases[] = {
        {"SRCCOPY", SRCCOPY, source},
        {"SRCPAINT", SRCPAINT, RGB(0xFA, 0xCF, 0x3F)},
        {"SRCAND", SRCAND, RGB(0xA0, 0x0C, 0x0C)},
        {"SRCINVERT", SRCINVERT, RGB(0x5A, 0xC3, 0x33)},
        {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0x33, 0xF0)},
        {"DSTINVERT", DSTINVERT, RGB(0x55, 0xF0, 0xC3)},
        {"PATCOPY", PATCOPY, pattern},
        {"PATINVERT", PATINVERT, RGB(0xFF, 0xF0, 0x3C)},
        {"MERGECOPY", MERGECOPY, RGB(0x50, 0xCC, 0x00)},
        {"BLACKNESS", BLACKNESS, kBlack},
        {"WHITENESS", WHITENESS, kWhite},
    };
    TCanvas src(2, 2, source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanvas canvas(3, 2, dest);
        TSelected brush(canvas.Dc, CreateSolidBrush(pattern));
        EXPECT_TRUE(BitBlt(canvas.Dc, 1, 0, 2, 2, src.Dc, 0, 0, c.Rop));
        EXPECT_EQ(canvas.At(1, 1), c.Expected);
        EXPECT_EQ(canvas.At(0, 0), dest);
    }
}

TEST_F(BlitTest, ColourToMonochromeUsesTheSourceBackground) {
    TCanvas src(4, 1, kRed);
    SetPixel(src.Dc, 1, 0, kBlue);
    SetPixel(src.Dc, 3, 0, kBlue);
    SetBkColor(src.Dc, kBlue);
    TCanvas mask(4, 1, kBlack, 1);
    EXPECT_TRUE(BitBlt(mask.Dc, 0, 0, 4, 1, src.Dc, 0, 0, SRCCOPY));
    EXPECT_PICTURE(mask, ({"X.X."}));
}

TEST_F(BlitTest, MonochromeToColourUsesTheDestinationColours) {
    TCanvas mask(4, 1, kBlack, 1);
    SetPixel(mask.Dc, 2, 0, kWhite);
    TCanvas canvas(4, 1);
    SetTextColor(canvas.Dc, kRed);  // 0 bits
    SetBkColor(canvas.Dc, kGreen);  // 1 bits
    EXPECT_TRUE(BitBlt(canvas.Dc, 0, 0, 4, 1, mask.Dc, 0, 0, SRCCOPY));
    EXPECT_PICTURE(canvas, ({"RRGR"}));
}

TEST_F(BlitTest, BitmapFormatsShowTheSamePicture) {
    // The same three pixels through top-down and bottom-up 32-bit, and 24-bit bitmaps.
    for (const auto& [bits, bottomUp] : {std::pair{32, false}, std::pair{32, true}, std::pair{24, true}, std::pair{24, false}}) {
        SCOPED_TRACE(std::to_string(bits) + (bottomUp ? " bottom-up" : " top-down"));
        TCanvas canvas(3, 2, kWhite, bits, bottomUp);
        SetPixel(canvas.Dc, 0, 0, kRed);
        MoveToEx(canvas.Dc, 1, 1, nullptr);
        LineTo(canvas.Dc, 3, 1);
        EXPECT_PICTURE(canvas, ({"R..", ".XX"}));
        // The first row in memory is the bottom row of a bottom-up bitmap.
        const uint8_t* first = canvas.Memory;
        EXPECT_EQ(first[0], bottomUp ? 0xFF : 0x00); // blue of white, or of red
        EXPECT_EQ(first[2], 0xFF);
        TCanvas copy(3, 2, kBlue);
        BitBlt(copy.Dc, 0, 0, 3, 2, canvas.Dc, 0, 0, SRCCOPY);
        EXPECT_PICTURE(copy, ({"R..", ".XX"}));
    }
}

TEST_F(BlitTest, GdiPaintingClearsTheAlphaByte) {
    TCanvas canvas(2, 1);
    canvas.SetRaw(0, 0, 0xFF123456);
    canvas.SetRaw(1, 0, 0xFF123456);
    SetPixel(canvas.Dc, 0, 0, RGB(1, 2, 3));
    EXPECT_EQ(canvas.Raw(0, 0), 0x00010203u);
    TCanvas copy(2, 1);
    BitBlt(copy.Dc, 0, 0, 2, 1, canvas.Dc, 0, 0, SRCCOPY); // a copy keeps all four bytes
    EXPECT_EQ(copy.Raw(1, 0), 0xFF123456u);
}

TEST_F(BlitTest, ClippedAndPartlyOutsideTheSource) {
    TCanvas src(2, 2, kRed);
    TCanvas canvas(5, 3);
    IntersectClipRect(canvas.Dc, 0, 0, 4, 3);
    // Source pixels beyond the source bitmap leave the destination alone.
    EXPECT_TRUE(BitBlt(canvas.Dc, 1, 0, 4, 3, src.Dc, -1, 0, SRCCOPY));
    EXPECT_PICTURE(canvas, ({"..RR.", "..RR.", "....."}));
}

TEST_F(BlitTest, OverlappingCopyWithinOneBitmap) {
    TCanvas canvas(6, 1);
    SetPixel(canvas.Dc, 0, 0, kRed);
    SetPixel(canvas.Dc, 1, 0, kGreen);
    SetPixel(canvas.Dc, 2, 0, kBlue);
    BitBlt(canvas.Dc, 1, 0, 4, 1, canvas.Dc, 0, 0, SRCCOPY);
    EXPECT_PICTURE(canvas, ({"RRGB.."}));
}

TEST_F(BlitTest, PatternBrushesTileFromTheBrushOrigin) {
    // An 8 x 8 black-and-white checker board as a monochrome pattern: 0 bits in the text colour,
    // 1 bits in the background colour; with PATINVERT twice the screen is restored.
    const uint8_t rows[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HBITMAP halftone = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(halftone);
    DeleteObject(halftone); // the brush keeps its own copy
    TCanvas canvas(6, 2);
    HGDIOBJ old = SelectObject(canvas.Dc, brush);
    SetTextColor(canvas.Dc, kRed);
    SetBkColor(canvas.Dc, kBlue);
    PatBlt(canvas.Dc, 0, 0, 3, 2, PATCOPY);
    SetBrushOrgEx(canvas.Dc, 1, 0, nullptr);
    PatBlt(canvas.Dc, 3, 0, 3, 2, PATCOPY);
    EXPECT_PICTURE(canvas, ({"RBRRBR", "BRBBRB"}));

    TCanvas screen(8, 2, RGB(10, 20, 30));
    SelectObject(screen.Dc, brush);
    PatBlt(screen.Dc, 6, 2, -6, -2, PATINVERT); // negative extents count from the far corner
    EXPECT_EQ(screen.At(0, 0), RGB(10, 20, 30)); // black pattern pixels change nothing
    EXPECT_EQ(screen.At(1, 0), RGB(245, 235, 225));
    EXPECT_EQ(screen.At(6, 1), RGB(10, 20, 30));
    PatBlt(screen.Dc, 0, 0, 6, 2, PATINVERT);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(screen.At(x, y), RGB(10, 20, 30)) << x << "," << y;
    SelectObject(canvas.Dc, old);
    SelectObject(screen.Dc, old);
    DeleteObject(brush);
    EXPECT_FALSE(PatBlt(canvas.Dc, 0, 0, 1, 1, SRCCOPY)); // PatBlt has no source
}

TEST_F(BlitTest, StretchingColourOnColour) {
    TCanvas src(2, 1);
    SetPixel(src.Dc, 0, 0, kRed);
    SetPixel(src.Dc, 1, 0, kBlue);
    TCanvas canvas(6, 2);
    SetStretchBltMode(canvas.Dc, COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(canvas.Dc, 0, 0, 4, 2, src.Dc, 0, 0, 2, 1, SRCCOPY));
    // A negative source width mirrors.
    EXPECT_TRUE(StretchBlt(canvas.Dc, 4, 0, 2, 1, src.Dc, 2, 0, -2, 1, SRCCOPY));
    EXPECT_PICTURE(canvas, ({"RRBBBR", "RRBB.."}));
}

TEST_F(BlitTest, ShrinkingCombinesPixelsByMode) {
    // Four source columns black, white, white, white onto two: AND keeps black, OR keeps white,
    // COLORONCOLOR takes the first pixel of each pair, HALFTONE averages.
    struct TCase {
        int Mode;
        COLORREF Left;
        COLORREF Right;
    };
    const TCase cases[] = {
        {BLACKONWHITE, kBlack, kWhite},
        {WHITEONBLACK, kWhite, kWhite},
        {COLORONCOLOR, kBlack, kWhite},
        {HALFTONE, RGB(128, 128, 128), kWhite},
    };
    TCanvas src(4, 1);
    SetPixel(src.Dc, 0, 0, kBlack);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        TCanvas canvas(2, 1, kBlue);
        SetStretchBltMode(canvas.Dc, c.Mode);
        EXPECT_TRUE(StretchBlt(canvas.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 4, 1, SRCCOPY));
        EXPECT_EQ(canvas.At(0, 0), c.Left);
        EXPECT_EQ(canvas.At(1, 0), c.Right);
    }
}

TEST_F(BlitTest, ShrinkingIntoAMaskCombinesBitsNotColours) {
    // Blue is the key. Blue AND magenta is blue again, but the bits 1 AND 0 give 0.
    const COLORREF magenta = RGB(255, 0, 255);
    TCanvas src(4, 1, kBlue);
    SetPixel(src.Dc, 1, 0, magenta);
    SetBkColor(src.Dc, kBlue);
    TCanvas mask(2, 1, kWhite, 1);
    EXPECT_EQ(GetStretchBltMode(mask.Dc), BLACKONWHITE);
    EXPECT_TRUE(StretchBlt(mask.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 4, 1, SRCCOPY));
    EXPECT_PICTURE(mask, ({"X."}));
}

TEST_F(BlitTest, HalftoneAveragesAreas) {
    // 3 source pixels onto 2: each destination pixel covers one and a half source pixels.
    TCanvas src(3, 1);
    SetPixel(src.Dc, 0, 0, RGB(0, 0, 0));
    SetPixel(src.Dc, 1, 0, RGB(90, 90, 90));
    SetPixel(src.Dc, 2, 0, RGB(210, 210, 210));
    TCanvas canvas(2, 1);
    SetStretchBltMode(canvas.Dc, HALFTONE);
    StretchBlt(canvas.Dc, 0, 0, 2, 1, src.Dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(canvas.At(0, 0), RGB(30, 30, 30));    // (0 * 1 + 90 * 0.5) / 1.5
    EXPECT_EQ(canvas.At(1, 0), RGB(170, 170, 170)); // (90 * 0.5 + 210 * 1) / 1.5
    // Enlarging by two repeats each pixel where it covers whole source pixels.
    TCanvas big(6, 1);
    SetStretchBltMode(big.Dc, HALFTONE);
    StretchBlt(big.Dc, 0, 0, 6, 1, src.Dc, 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(big.At(2, 0), RGB(90, 90, 90));
    EXPECT_EQ(big.At(5, 0), RGB(210, 210, 210));
}

// Area averaging written out plainly: each destination pixel sums the source pixels it covers,
// weighted by the covered area in 65536ths, first along the row (rounded to 8 fraction bits) and
// then down the column.
struct TPlainTap {
    int Index;
    uint32_t Weight;
};

std::vector<TPlainTap> PlainTaps(int i, int n, int m, int origin) {
    const int64_t lo = int64_t{i} * m, hi = int64_t{i + 1} * m;
    std::vector<TPlainTap> taps;
    uint32_t sum = 0;
    size_t largest = 0;
    for (int j = static_cast<int>(lo / n); j <= static_cast<int>((hi - 1) / n); ++j) {
        const int64_t overlap = std::min(hi, int64_t{j + 1} * n) - std::max(lo, int64_t{j} * n);
        const auto w = static_cast<uint32_t>((overlap * 65536 + m / 2) / m);
        if (!taps.empty() && w > taps[largest].Weight)
            largest = taps.size();
        taps.push_back({origin + j, w});
        sum += w;
    }
    taps[largest].Weight += 65536 - sum;
    return taps;
}

uint32_t PlainHalftonePixel(const TCanvas& src, const std::vector<TPlainTap>& xs, const std::vector<TPlainTap>& ys) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t column = 0;
        for (const TPlainTap& ty : ys) {
            uint32_t row = 0;
            for (const TPlainTap& tx : xs)
                row += tx.Weight * ((src.Raw(tx.Index, ty.Index) >> (8 * c)) & 0xFF);
            column += ty.Weight * ((row + 128) >> 8);
        }
        out |= ((column + (1u << 23)) >> 24) << (8 * c);
    }
    return out;
}

// Random pictures stretched by many ratios, the dedicated 2:1 and 1:2 ones among them, at odd
// offsets and partly outside the destination: every pixel inside is the plain average, none
// outside is touched.
TEST_F(BlitTest, HalftoneFollowsThePlainAverage) {
    struct TRect {
        int X, Y, W, H, SrcX, SrcY, SrcW, SrcH;
        bool BottomUp;
        int SourceBits = 32;
    };
    const TRect rects[] = {
        {0, 0, 40, 30, 0, 0, 20, 15, false},  {3, 2, 34, 22, 1, 2, 17, 11, true}, {0, 0, 20, 15, 0, 0, 40, 30, false},
        {1, 3, 19, 13, 3, 1, 38, 26, true},   {2, 1, 37, 29, 0, 0, 13, 7, false}, {0, 0, 11, 9, 1, 1, 39, 28, false},
        {-5, -3, 30, 20, 2, 2, 21, 27, false}, {30, 20, 25, 25, 0, 0, 50, 50, false}, {4, 4, 1, 1, 0, 0, 41, 31, false},
        {0, 0, 20, 15, 0, 0, 40, 30, false, 24}, {1, 2, 33, 21, 3, 0, 15, 40, false, 24},
    };
    std::mt19937 random(77);
    for (const TRect& r : rects) {
        SCOPED_TRACE(std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.W) + "x" +
                     std::to_string(r.H) + " from " + std::to_string(r.SrcW) + "x" + std::to_string(r.SrcH));
        TCanvas src(52, 52, kWhite, r.SourceBits), canvas(41, 31, kWhite, 32, r.BottomUp);
        for (int y = 0; y < src.H; ++y)
            for (int x = 0; x < src.W; ++x)
                src.SetRaw(x, y, static_cast<uint32_t>(random()));
        std::vector<uint32_t> before;
        for (int y = 0; y < canvas.H; ++y)
            for (int x = 0; x < canvas.W; ++x)
                canvas.SetRaw(x, y, before.emplace_back(static_cast<uint32_t>(random())));
        SetStretchBltMode(canvas.Dc, HALFTONE);
        ASSERT_TRUE(StretchBlt(canvas.Dc, r.X, r.Y, r.W, r.H, src.Dc, r.SrcX, r.SrcY, r.SrcW, r.SrcH, SRCCOPY));
        for (int y = 0; y < canvas.H; ++y)
            for (int x = 0; x < canvas.W; ++x) {
                const int u = x - r.X, v = y - r.Y;
                const uint32_t expected =
                    u >= 0 && v >= 0 && u < r.W && v < r.H
                        ? PlainHalftonePixel(src, PlainTaps(u, r.W, r.SrcW, r.SrcX), PlainTaps(v, r.H, r.SrcH, r.SrcY))
                        : before[static_cast<size_t>(y * canvas.W + x)];
                ASSERT_EQ(canvas.Raw(x, y), expected) << x << "," << y;
            }
    }
}

// Stretching a part of a bitmap over itself reads the pixels as they were before the call.
TEST_F(BlitTest, HalftoneWithinOneBitmapReadsTheOriginalPixels) {
    std::mt19937 random(5);
    TCanvas canvas(24, 24), copy(24, 24), expected(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const auto p = static_cast<uint32_t>(random());
            canvas.SetRaw(x, y, p);
            copy.SetRaw(x, y, p);
            expected.SetRaw(x, y, p);
        }
    SetStretchBltMode(canvas.Dc, HALFTONE);
    SetStretchBltMode(expected.Dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(canvas.Dc, 0, 0, 24, 24, canvas.Dc, 2, 2, 9, 13, SRCCOPY));
    ASSERT_TRUE(StretchBlt(expected.Dc, 0, 0, 24, 24, copy.Dc, 2, 2, 9, 13, SRCCOPY));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(canvas.Raw(x, y), expected.Raw(x, y)) << x << "," << y;
}

TEST_F(BlitTest, MaskBlitKeepsTheDestinationWhereTheMaskIsSet) {
    TCanvas src(4, 1, kRed);
    TCanvas mask(4, 1, kBlack, 1);
    SetPixel(mask.Dc, 1, 0, kWhite);
    SetPixel(mask.Dc, 2, 0, kWhite);
    TCanvas canvas(4, 1, kGreen);
    EXPECT_TRUE(MaskBlt(canvas.Dc, 0, 0, 4, 1, src.Dc, 0, 0, mask.Bitmap, 0, 0, 0xCCAA0029));
    EXPECT_PICTURE(canvas, ({"RGGR"}));
    EXPECT_FALSE(MaskBlt(canvas.Dc, 0, 0, 4, 1, src.Dc, 0, 0, canvas.Bitmap, 0, 0, 0xCCAA0029));
}

// The two ways of the library's transparent copy give the same picture: a monochrome mask of
// the transparent colour, then either MaskBlt, or SRCINVERT, SRCAND of the mask, SRCINVERT.
TEST_F(BlitTest, TransparentCopyThroughAMask) {
    const COLORREF magenta = RGB(255, 0, 255), background = RGB(30, 60, 90);
    TCanvas src(4, 2, magenta);
    SetPixel(src.Dc, 1, 0, kRed);
    SetPixel(src.Dc, 2, 1, kBlue);
    SetPixel(src.Dc, 3, 1, kBlack);

    TCanvas mask(4, 2, kBlack, 1);
    const COLORREF oldBk = SetBkColor(src.Dc, magenta);
    BitBlt(mask.Dc, 0, 0, 4, 2, src.Dc, 0, 0, SRCCOPY);
    SetBkColor(src.Dc, oldBk);

    TCanvas viaMask(4, 2, background), viaInvert(4, 2, background), viaTransparentBlt(4, 2, background);
    MaskBlt(viaMask.Dc, 0, 0, 4, 2, src.Dc, 0, 0, mask.Bitmap, 0, 0, 0xCCAA0029);
    SetBkColor(viaInvert.Dc, kWhite);
    SetTextColor(viaInvert.Dc, kBlack);
    BitBlt(viaInvert.Dc, 0, 0, 4, 2, src.Dc, 0, 0, SRCINVERT);
    BitBlt(viaInvert.Dc, 0, 0, 4, 2, mask.Dc, 0, 0, SRCAND);
    BitBlt(viaInvert.Dc, 0, 0, 4, 2, src.Dc, 0, 0, SRCINVERT);
    EXPECT_TRUE(TransparentBlt(viaTransparentBlt.Dc, 0, 0, 4, 2, src.Dc, 0, 0, 4, 2, magenta));

    const TLegend legend = {{background, '.'}, {kRed, 'R'}, {kBlue, 'B'}, {kBlack, 'X'}};
    for (TCanvas* c : {&viaMask, &viaInvert, &viaTransparentBlt})
        EXPECT_PICTURE_WITH(*c, legend, ({".R..", "..BX"}));
}

TEST_F(BlitTest, TransparentStretch) {
    TCanvas src(2, 1, kRed);
    SetPixel(src.Dc, 1, 0, kGreen);
    TCanvas canvas(4, 2);
    EXPECT_TRUE(TransparentBlt(canvas.Dc, 0, 0, 4, 2, src.Dc, 0, 0, 2, 1, kGreen));
    EXPECT_PICTURE(canvas, ({"RR..", "RR.."}));
    EXPECT_FALSE(TransparentBlt(canvas.Dc, 0, 0, 0, 2, src.Dc, 0, 0, 2, 1, kGreen));
}

} // namespace
