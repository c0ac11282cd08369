// The drawing routines: colour arithmetic and HSL, gradients, grey and disabled looks, caption
// accelerators, the natural comparison, glyph layout and the text routine's placement.
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "common/VclTestSupport.h"

#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::VclTest;

TEST(XPColours, ScaleMixAndGrey) {
    // Colours are 0x00BBGGRR, so 0x0000FF is red 255, and 1.5 times 255 is clipped to 255.
    EXPECT_EQ(ScaleXPColor(0x0000FF, 1.5), 0x0000FF) << "limited to 255";
    EXPECT_EQ(ScaleXPColor(0x000000, 0.5), 0x000000) << "round(-0.5) is 0, halves to even";
    EXPECT_EQ(ScaleXPColor(0x102030, 2.0), 0x214161);
    // The factors apply in red, green, blue order: red 128 x 0.5 = 0x40, green stays 0x80, and
    // blue 128 x 3 = 384 is clipped to 0xFF.
    EXPECT_EQ(ScaleColorChannels(0x808080, 0.5, 1.0, 3.0), 0xFF8040);
    EXPECT_EQ(MixColors(0x000000, 0xFFFFFF, 0.0), 0x000000);
    EXPECT_EQ(MixColors(0x000000, 0xFFFFFF, 1.0), 0xFFFFFF);
    // Halfway between a red of 16 and 0 is 8.
    EXPECT_EQ(MixColors(0x000010, 0x000000, 0.5), 0x000008);
    EXPECT_EQ(MixColors(vcl::clBlack, vcl::clWhite, 0.5), 0x808080) << "127.5 rounds to 128";
    EXPECT_EQ(Luminance(255, 255, 255), 255);
    EXPECT_EQ(Luminance(255, 0, 0), 76);
    EXPECT_EQ(GrayColor(0x00FF00), 0x969696);
}

TEST(XPColours, HSLTable) {
    const struct {
        vcl::TColor Color;
        uint8_t H, S, L;
    } cases[] = {
        {0x0000FF, 0, 255, 128},   // red
        {0x00FF00, 85, 255, 128},  // green
        {0xFF0000, 170, 255, 128}, // blue
        {0x000080, 0, 255, 64},    // dark red
        {0x808080, 0, 0, 128},     // grey: hue 0
        {0xFFFFFF, 0, 0, 255},
        {0x000000, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint8_t h = 99, s = 99, l = 99;
        ColorToHSL(c.Color, h, s, l);
        EXPECT_EQ(h, c.H) << std::hex << c.Color;
        EXPECT_EQ(s, c.S) << std::hex << c.Color;
        EXPECT_EQ(l, c.L) << std::hex << c.Color;
    }
    // Saturated colours do not come back exactly: hue 0 at full saturation gives 0x0101FF, not
    // pure red.
    EXPECT_EQ(HSLToColor(0, 255, 128), 0x0101FF);
    EXPECT_EQ(HSLToColor(85, 255, 128), 0x01FF01);
    EXPECT_EQ(HSLToColor(200, 0, 77), 0x4D4D4D) << "no saturation is the grey of the lightness";
    // Greys, hue and all, come back exactly.
    for (int g = 0; g < 256; g += 15) {
        uint8_t h = 0, s = 0, l = 0;
        ColorToHSL(static_cast<vcl::TColor>(os::RGB(g, g, g)), h, s, l);
        EXPECT_EQ(HSLToColor(h, s, l), static_cast<vcl::TColor>(os::RGB(g, g, g)));
    }
}

TEST(XPCaptions, StripAccelerators) {
    const struct {
        std::u16string Text, Plain;
        int Position;
    } cases[] = {
        {u"&File", u"File", 1}, {u"A&&B", u"A&B", 0}, {u"&a&b", u"ab", 2},
        {u"Save&", u"Save", 5}, {u"", u"", 0},      {u"No marks", u"No marks", 0},
    };
    for (const auto& c : cases) {
        std::u16string text = c.Text;
        EXPECT_EQ(StripAccelerators(text), c.Position) << rtl::Utf16ToUtf8(c.Text);
        EXPECT_EQ(text, c.Plain);
        std::string narrow = rtl::Utf16ToUtf8(c.Text);
        // The narrow overload must report the same position as the UTF-16 one.
        EXPECT_EQ(StripAccelerators(narrow), c.Position);
    }
    EXPECT_EQ(GetPlainCaption("&Open"), "Open");
    EXPECT_EQ(GetPlainCaptionW(u"E&xit"), u"Exit");
}

TEST(XPCaptions, CompareWithNumbers) {
    const struct {
        const char *A, *B;
        int Result;
    } cases[] = {
        {"Item 9", "Item 10", -1}, {"Item 10", "Item 9", 1}, {"2.5", "10", -1},  {"abc", "ABC", 0},
        {"abc", "abc", 0},         {"b", "a", 1},            {"-3", "2", -1},    {"Core 2 B", "Core 2 A", 1},
        {"Port1", "Port 1", 0},    {"", "0", 0},             {"x1y", "x1z", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareWithNumbers(c.A, c.B), c.Result) << c.A << " vs " << c.B;
}

class XPDrawing : public VclTest {};

TEST_F(XPDrawing, GradientsOfBothEngines) {
    for (TGradientEngine engine : {TGradientEngine::System, TGradientEngine::Fallback}) {
        SetGradientEngine(engine);
        vcl::TBitmap b;
        b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
        b.SetSize(11, 3);
        // A horizontal fill from black to a red of 200 (0x0000C8 in 0x00BBGGRR) over 11 pixels.
        GradientFillRect(b.GetCanvas(), vcl::Rect(0, 0, 11, 3), 0x000000, 0x0000C8, true);
        const int engineNo = static_cast<int>(engine);
        EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), 0x000000) << engineNo;
        // The fallback reaches colour 2 on the last pixel; the system's fill stops short of it at
        // the rectangle's right edge, as its vertices lie on the edges.
        const int last = engine == TGradientEngine::Fallback ? 200 : 200 * 10 / 11;
        EXPECT_EQ(b.GetCanvas()->GetPixel(10, 2), last) << engineNo;
        // Each pixel along the middle row must be strictly brighter than the one before it.
        for (int x = 1; x < 11; ++x)
            EXPECT_GT(b.GetCanvas()->GetPixel(x, 1), b.GetCanvas()->GetPixel(x - 1, 1)) << engineNo << " at " << x;
        if (engine == TGradientEngine::Fallback) {
            EXPECT_EQ(b.GetCanvas()->GetPixel(5, 1), 100);
        }
        // One pixel wide, changing across: a single column in colour 1.
        vcl::TBitmap column;
        column.SetPixelFormat(vcl::TPixelFormat::pf32bit);
        column.SetSize(1, 4);
        GradientFillRect(column.GetCanvas(), vcl::Rect(0, 0, 1, 4), 0x112233, 0xFFFFFF, true);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(column.GetCanvas()->GetPixel(0, y), 0x112233) << engineNo;
        // Vertical, top to bottom: every column alike.
        GradientFillRect(b.GetCanvas(), vcl::Rect(0, 0, 11, 3), 0x000000, 0xC80000, false);
        EXPECT_EQ(b.GetCanvas()->GetPixel(7, 0), 0) << engineNo;
        EXPECT_GT(b.GetCanvas()->GetPixel(7, 2), b.GetCanvas()->GetPixel(7, 1)) << engineNo;
        EXPECT_EQ(b.GetCanvas()->GetPixel(3, 1), b.GetCanvas()->GetPixel(9, 1)) << engineNo;
    }
    // The engine is a global setting, so it is put back to System for the tests that follow.
    SetGradientEngine(TGradientEngine::System);
}

TEST_F(XPDrawing, GreyAndDisabledLooksWantThirtyTwoBits) {
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    b.SetSize(2, 1);
    auto* p = static_cast<uint8_t*>(b.ScanLine(0));
    p[0] = 0; p[1] = 0; p[2] = 255; p[3] = 200;   // red
    p[4] = 255; p[5] = 255; p[6] = 255; p[7] = 9; // white
    vcl::TBitmap copy;
    copy.Assign(&b);
    GrayscaleBitmap(&b);
    p = static_cast<uint8_t*>(b.ScanLine(0));
    // Pure red becomes a grey of 76 in each channel.
    EXPECT_EQ(p[0], 76);
    EXPECT_EQ(p[2], 76);
    EXPECT_EQ(p[3], 200) << "the fourth byte stays";
    MakeDisabledBitmap(&copy);
    p = static_cast<uint8_t*>(copy.ScanLine(0));
    // The disabled look lightens the grey: 255 - (255 - 76) x 3 / 5 = 255 - 107 = 148. The fourth
    // byte of the red pixel becomes 0.
    EXPECT_EQ(p[0], 255 - (255 - 76) * 3 / 5);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(p[4], 255);

    vcl::TBitmap rgb;
    rgb.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    rgb.SetSize(2, 2);
    // Both routines refuse 24-bit bitmaps.
    EXPECT_THROW(GrayscaleBitmap(&rgb), rtl::Exception);
    EXPECT_THROW(MakeDisabledBitmap(&rgb), rtl::Exception);
}

TEST_F(XPDrawing, GlyphLayoutExamples) {
    vcl::TBitmap b;
    b.SetSize(4, 4);
    vcl::TFont font;
    vcl::TSize total;
    vcl::TPoint glyph;
    vcl::TRect text;
    CalcGlyphLayout(b.GetCanvas(), vcl::Rect(0, 0, 100, 24), &font, "", {16, 16}, xglGlyphLeft, -1, -1, total, glyph,
                    text, 0);
    // With no text, the glyph is centred: (100 - 16) / 2 = 42 across and (24 - 16) / 2 = 4 down.
    EXPECT_EQ(glyph, vcl::Point(42, 4)) << "no text: spacing 0, the glyph centred";

    // A caption measured by the test font: find its size, then check the automatic layout.
    const vcl::TSize caption = MeasureXPText(b.GetCanvas(), vcl::Rect(0, 0, 84, 24), u"Abcde", &font, 0, xteNone);
    ASSERT_GT(caption.cx, 0);
    CalcGlyphLayout(b.GetCanvas(), vcl::Rect(10, 20, 110, 44), &font, "Abcde", {16, 16}, xglGlyphLeft, -1, -1, total,
                    glyph, text, 0);
    // The space left is shared by three equal gaps: before the glyph, between glyph and text, and
    // after the text. For example, a caption 30 wide gives (100 - 16 - 30) / 3 = 18, with the
    // glyph at 28 and the text at 62 from the left edge.
    const int margin = (100 - 16 - caption.cx) / 3;
    EXPECT_EQ(glyph, vcl::Point(10 + margin, 20 + 4));
    EXPECT_EQ(text.left, 10 + margin + 16 + margin);
    EXPECT_EQ(vcl::RectWidth(text), caption.cx);
    EXPECT_EQ(total.cx, 16 + caption.cx);

    // Glyph on top, margin given: the spacing shares what is left.
    CalcGlyphLayout(b.GetCanvas(), vcl::Rect(0, 0, 40, 60), &font, "Abcde", {16, 16}, xglGlyphTop, 4, -1, total, glyph,
                    text, 0);
    // The glyph on top is centred across with rounding up: (40 - 16 + 1) / 2 = 12. It starts at
    // the given margin of 4.
    EXPECT_EQ(glyph, vcl::Point((40 - 16 + 1) / 2, 4));
    const int spacing = (60 - (4 + 16) - caption.cy) / 2;
    EXPECT_EQ(text.top, 4 + 16 + spacing);
    // Glyph right, both given: placed from the right edge.
    CalcGlyphLayout(b.GetCanvas(), vcl::Rect(0, 0, 100, 24), &font, "Abcde", {16, 16}, xglGlyphRight, 5, 3, total,
                    glyph, text, 0);
    // From the right edge: 100 - 5 - 16 = 79. The text then ends 3 pixels (the spacing) before the
    // glyph.
    EXPECT_EQ(glyph.x, 100 - 5 - 16);
    EXPECT_EQ(text.left, glyph.x - 3 - caption.cx);
}

// Where the ink of a text lands: the bounding box of non-white pixels.
vcl::TRect InkBox(vcl::TBitmap& b) {
    // The box starts inverted, with right at -1. It stays that way when no pixel is inked, which
    // the ASSERT on ink.right below detects.
    vcl::TRect box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x)
            if (b.GetCanvas()->GetPixel(x, y) != 0xFFFFFF) {
                box.left = std::min<int>(box.left, x);
                box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1);
                box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box;
}

TEST_F(XPDrawing, TextIsPlacedByAlignmentLayoutAndDirection) {
    vcl::TFont font;
    font.SetColor(vcl::clBlack);
    const struct {
        uint8_t Flags, Alignment, Layout;
        const char* Where; // which edges of the 60 x 60 box the ink touches
    } cases[] = {
        {0, xtaLeft, xtlTop, "left top"},
        {0, xtaRight, xtlBottom, "right bottom"},
        {xtfVertical, xtaLeft, xtlTop, "left bottom"},
        {xtfVertical, xtaLeft, xtlBottom, "right bottom"},
        {xtfVertical | xtfClockwise, xtaLeft, xtlTop, "right top"},
        {xtfVertical | xtfClockwise, xtaLeft, xtlBottom, "left top"},
    };
    for (const auto& c : cases) {
        for (uint8_t smooth : {uint8_t{0}, xtfSmooth}) {
            vcl::TBitmap b;
            b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
            b.SetSize(80, 80);
            b.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
            b.GetCanvas()->FillRect(vcl::Rect(0, 0, 80, 80));
            DrawXPText(b.GetCanvas(), vcl::Rect(10, 10, 70, 70), u"Wxyz", &font, vcl::clDefault, c.Alignment, c.Layout,
                       c.Flags | smooth, xteNone);
            const vcl::TRect ink = InkBox(b);
            const std::string where = c.Where;
            const std::string label = where + (smooth ? " smooth" : "");
            ASSERT_GE(ink.right, 0) << label << ": nothing drawn";
            const bool vertical = c.Flags & xtfVertical;
            // Vertical text must leave ink that is taller than it is wide.
            EXPECT_EQ(vertical, ink.bottom - ink.top > ink.right - ink.left) << label;
            // The ink is within a few pixels of the named edges (the test font leaves a blank row
            // above each letter and a column after it).
            if (where.find("left") != std::string::npos) {
                EXPECT_LE(ink.left, 14) << label;
            }
            if (where.find("right") != std::string::npos) {
                EXPECT_GE(ink.right, 66) << label;
            }
            if (where.find("top") != std::string::npos) {
                EXPECT_LE(ink.top, 14) << label;
            }
            if (where.find("bottom") != std::string::npos) {
                EXPECT_GE(ink.bottom, 66) << label;
            }
            // Whatever the placement, the ink stays within one pixel of the 10 to 70 box.
            EXPECT_GE(ink.left, 9) << label;
            EXPECT_LE(ink.right, 71) << label;
        }
    }
}

TEST_F(XPDrawing, DisabledTextIsEmbossed) {
    vcl::TFont font;
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    b.SetSize(40, 20);
    b.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
    b.GetCanvas()->FillRect(vcl::Rect(0, 0, 40, 20));
    DrawXPText(b.GetCanvas(), vcl::Rect(0, 0, 40, 20), u"I", &font, vcl::clBlack, xtaLeft, xtlTop, xtfDisabled, xteNone);
    // On white, the white highlight does not show, so InkBox finds only the shadow.
    const vcl::TRect shadow = InkBox(b); // the white highlight does not show on white
    b.GetCanvas()->GetBrush()->SetColor(vcl::clNavy);
    b.GetCanvas()->FillRect(vcl::Rect(0, 0, 40, 20));
    DrawXPText(b.GetCanvas(), vcl::Rect(0, 0, 40, 20), u"I", &font, vcl::clBlack, xtaLeft, xtlTop, xtfDisabled, xteNone);
    vcl::TRect ink = shadow;
    // The box grows by one pixel right and down to take in the highlight, which is drawn offset by
    // one pixel.
    ink.right += 1;
    ink.bottom += 1;
    ASSERT_GE(ink.right, 0);
    // The shadow at the text's place, the highlight one pixel right and down beneath it.
    EXPECT_EQ(b.GetCanvas()->GetPixel(ink.left, ink.top), static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clBtnShadow)));
    EXPECT_EQ(b.GetCanvas()->GetPixel(ink.right - 1, ink.bottom - 1),
              static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::clBtnHighlight)));
}

TEST_F(XPDrawing, TransparentBlitLeavesOutTheKeyColour) {
    vcl::TBitmap src, dst;
    for (vcl::TBitmap* b : {&src, &dst}) {
        b->SetPixelFormat(vcl::TPixelFormat::pf32bit);
        b->SetSize(4, 4);
    }
    src.GetCanvas()->GetBrush()->SetColor(vcl::clFuchsia);
    src.GetCanvas()->FillRect(vcl::Rect(0, 0, 4, 4));
    src.GetCanvas()->SetPixel(1, 1, vcl::clRed);
    dst.GetCanvas()->GetBrush()->SetColor(vcl::clBlue);
    dst.GetCanvas()->FillRect(vcl::Rect(0, 0, 4, 4));
    TransparentBlit(dst.GetCanvas()->GetHandle(), 0, 0, 4, 4, src.GetCanvas()->GetHandle(), 0, 0, vcl::clFuchsia);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), vcl::clRed);
    // Pixels of the key colour in the source leave the blue destination unchanged.
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), vcl::clBlue);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(3, 2), vcl::clBlue);

    dst.GetCanvas()->FillRect(vcl::Rect(0, 0, 4, 4));
    // The 2 x 2 source corner is stretched to 4 x 4, so source pixel (1, 1) covers destination
    // pixels 2 to 3 on both axes.
    TransparentStretchBlit(dst.GetCanvas()->GetHandle(), 0, 0, 4, 4, src.GetCanvas()->GetHandle(), 0, 0, 2, 2,
                           vcl::clFuchsia);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(3, 3), vcl::clRed) << "pixel (1, 1) stretched twice";
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), vcl::clBlue);
}

TEST_F(XPDrawing, SlicedImageKeepsCornersAndStretchesTheMiddle) {
    // A 6 x 6 cell: 2-pixel red borders, a green centre.
    vcl::TBitmap cell;
    cell.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    cell.SetSize(6, 6);
    cell.GetCanvas()->GetBrush()->SetColor(vcl::clRed);
    cell.GetCanvas()->FillRect(vcl::Rect(0, 0, 6, 6));
    cell.GetCanvas()->GetBrush()->SetColor(vcl::clLime);
    cell.GetCanvas()->FillRect(vcl::Rect(2, 2, 4, 4));
    vcl::TBitmap dst;
    dst.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    dst.SetSize(20, 12);
    // The 2-pixel borders of the 6 x 6 cell keep their size. The 2 x 2 centre stretches to fill 2
    // to 18 across and 2 to 10 down.
    DrawSlicedImage(vcl::Rect(0, 0, 20, 12), vcl::Rect(2, 2, 4, 4), vcl::Rect(0, 0, 6, 6), dst.GetCanvas()->GetHandle(),
                    cell.GetHandle(), false);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), vcl::clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(18, 10), vcl::clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 2), vcl::clLime);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(17, 9), vcl::clLime);
    // (10, 1) lies in the top border, which is stretched along its length but keeps its 2-pixel
    // height.
    EXPECT_EQ(dst.GetCanvas()->GetPixel(10, 1), vcl::clRed) << "top edge";
}

} // namespace
} // namespace gorvik
