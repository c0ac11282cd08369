// Text output with the test font: where the glyph boxes land for each alignment, backgrounds,
// clipping, the current position, underline and strike-out, and turned text.
#include "TextTestSupport.h"

#include "os/text/Text.h"

using namespace gditest;
using namespace os;

namespace {

// Use selects the font, transparent background and black text. The fixture holds the font until
// the next Use or the end of the test.
class TextOutputTest : public FreshContextTest {
protected:
    void Use(TCanvas& canvas, const LOGFONTW& log = TestFontLog()) {
        FFont = std::make_unique<TSelected>(canvas.Dc, CreateFontIndirectW(&log));
        SetBkMode(canvas.Dc, TRANSPARENT);
        SetTextColor(canvas.Dc, kBlack);
    }

private:
    std::unique_ptr<TSelected> FFont;
};

TEST_F(TextOutputTest, AGlyphIsABoxFromAThirdOfTheCellToTheBaseline) {
    TCanvas canvas(10, 16);
    Use(canvas);
    // The glyph box for 'a' covers columns 1 to 7, from x = 1 with A 0 and B 7, and rows 3 to 12,
    // ending at the baseline at ascent 13. The space draws no ink.
    ASSERT_TRUE(TextOutW(canvas.Dc, 1, 0, u"a ", 2));
    EXPECT_PICTURE(canvas, {"..........", "..........", "..........", ".XXXXXXX..", ".XXXXXXX..", ".XXXXXXX..",
                            ".XXXXXXX..", ".XXXXXXX..", ".XXXXXXX..", ".XXXXXXX..", ".XXXXXXX..", ".XXXXXXX..",
                            ".XXXXXXX..", "..........", "..........", ".........."});
}

TEST_F(TextOutputTest, TextAlignmentPlacesTheReferencePoint) {
    struct TCase {
        UINT Align;
        RECT Ink; // of "a" drawn at (20, 20)
    };
    // The reference point moves the 8 x 16 cell. TA_RIGHT starts it at 20 - 8 = 12 and TA_CENTER
    // at 20 - 4 = 16. TA_BASELINE puts its top at 20 - 13 = 7, so the ink starts at 10. TA_BOTTOM
    // puts its top at 20 - 16 = 4, so the ink starts at 7.
    const TCase cases[] = {
        {TA_LEFT | TA_TOP, {20, 23, 27, 33}},
        {TA_RIGHT | TA_TOP, {12, 23, 19, 33}},
        {TA_CENTER | TA_TOP, {16, 23, 23, 33}},
        {TA_LEFT | TA_BASELINE, {20, 10, 27, 20}},
        {TA_LEFT | TA_BOTTOM, {20, 7, 27, 17}},
    };
    for (const TCase& c : cases) {
        TCanvas canvas(40, 40);
        Use(canvas);
        SetTextAlign(canvas.Dc, c.Align);
        ASSERT_TRUE(TextOutW(canvas.Dc, 20, 20, u"a", 1));
        EXPECT_EQ(Describe(InkBounds(canvas)), Describe(c.Ink)) << "align " << c.Align;
    }
}

TEST_F(TextOutputTest, OpaqueModeFillsTheTextCells) {
    TCanvas canvas(40, 20);
    Use(canvas);
    SetBkMode(canvas.Dc, OPAQUE);
    SetBkColor(canvas.Dc, kRed);
    ASSERT_TRUE(TextOutW(canvas.Dc, 2, 1, u"ab", 2));
    // Two 8-wide cells from (2, 1) make a 16 x 16 block. Every one of its 256 pixels is either
    // background red or black ink.
    EXPECT_EQ(Describe(InkBounds(canvas, kRed)), Describe(RECT{2, 1, 18, 17}));
    EXPECT_EQ(CountColor(canvas, kRed) + CountColor(canvas, kBlack), 16 * 16);
}

TEST_F(TextOutputTest, ExtTextOutClipsAndFillsItsRectangle) {
    TCanvas canvas(40, 20);
    Use(canvas);
    SetBkColor(canvas.Dc, kGreen);
    const RECT clip{4, 5, 12, 16};
    ASSERT_TRUE(ExtTextOutW(canvas.Dc, 0, 0, ETO_CLIPPED, &clip, u"abc", 3, nullptr));
    // Unclipped, "abc" would ink x 0 to 22 and y 3 to 12. The clip trims this to x 4 to 11 and y 5
    // to 12.
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{4, 5, 12, 13}));
    EXPECT_EQ(CountColor(canvas, kGreen), 0); // transparent mode and no ETO_OPAQUE

    // The canvas is reset to white so that the second call is measured alone.
    canvas.Fill(kWhite);
    ASSERT_TRUE(ExtTextOutW(canvas.Dc, 0, 0, ETO_OPAQUE, &clip, u"abc", 3, nullptr));
    // ETO_OPAQUE fills the rectangle with the background colour even in transparent mode. Without
    // ETO_CLIPPED, the glyphs run past it to x 22.
    EXPECT_EQ(Describe(InkBounds(canvas, kGreen)), Describe(clip));
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 23, 13})); // not clipped
}

TEST_F(TextOutputTest, ExtTextOutTakesGivenAdvances) {
    TCanvas canvas(40, 16);
    Use(canvas);
    const INT dx[2] = {20, 8};
    // 'a' advances 20 instead of 8, so 'b' starts at x = 20. Column 19 stays in the white gap
    // between the two glyphs.
    ASSERT_TRUE(ExtTextOutW(canvas.Dc, 0, 0, 0, nullptr, u"ab", 2, dx));
    EXPECT_EQ(canvas.At(19, 5), kWhite);
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 27, 13}));
}

TEST_F(TextOutputTest, UpdateCurrentPositionContinuesTheLine) {
    TCanvas canvas(60, 16);
    Use(canvas);
    SetTextAlign(canvas.Dc, TA_UPDATECP);
    MoveToEx(canvas.Dc, 5, 0, nullptr);
    ASSERT_TRUE(TextOutW(canvas.Dc, 100, 100, u"ab", 2)); // the given point is ignored
    POINT pos;
    GetCurrentPositionEx(canvas.Dc, &pos);
    // The current position moves by the 16-pixel advance of "ab": from 5 to 21.
    EXPECT_EQ(pos, (POINT{21, 0}));
    ASSERT_TRUE(TextOutW(canvas.Dc, 0, 0, u"c", 1));
    // 'c' starts at 21 and inks to 27, so the ink spans from 5 to 28.
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{5, 3, 28, 13}));
}

TEST_F(TextOutputTest, UnderlineAndStrikeOutSpanTheText) {
    TCanvas canvas(20, 16);
    LOGFONTW log = TestFontLog();
    log.lfUnderline = 1;
    log.lfStrikeOut = 1;
    Use(canvas, log);
    ASSERT_TRUE(TextOutW(canvas.Dc, 0, 0, u"a ", 2));
    // Both lines span the 16-pixel advance of "a ", so the space is included.
    EXPECT_EQ(canvas.Picture()[14], std::string(16, 'X') + "...."); // one row below the baseline
    EXPECT_EQ(canvas.Picture()[8], std::string(16, 'X') + "....");  // five rows above it
    EXPECT_EQ(canvas.Picture()[13], std::string(20, '.'));
}

TEST_F(TextOutputTest, TextFollowsTheWorldTransformAndTheEscapement) {
    // A quarter turn counter-clockwise: x' = y, y' = 20 - x. The box of "a" (x 0..6, y 3..12) lies
    // on its side, reading upwards from the bottom.
    TCanvas turned(20, 20);
    Use(turned);
    SetGraphicsMode(turned.Dc, GM_ADVANCED);
    const XFORM quarter{0, -1, 1, 0, 0, 20};
    ASSERT_TRUE(SetWorldTransform(turned.Dc, &quarter));
    ASSERT_TRUE(TextOutW(turned.Dc, 0, 0, u"a", 1));
    // Pixel column x covers x to x + 1, which lands on row 19 - x. The glyph's columns 0 to 6
    // therefore become rows 19 down to 13.
    EXPECT_EQ(Describe(InkBounds(turned)), Describe(RECT{3, 13, 13, 20}));

    // The same turn asked by the font's escapement.
    TCanvas escaped(20, 20);
    LOGFONTW log = TestFontLog();
    log.lfEscapement = 900;
    Use(escaped, log);
    // An escapement of 900 is 90 degrees in tenths. Drawing at (0, 20) puts the reference point
    // where the transform sent (0, 0).
    ASSERT_TRUE(TextOutW(escaped.Dc, 0, 20, u"a", 1));
    EXPECT_EQ(escaped.Picture(), turned.Picture());
}

TEST_F(TextOutputTest, DrawsOnMonochromeAndTwentyFourBitSurfaces) {
    for (int bits : {1, 24}) {
        TCanvas canvas(10, 16, kWhite, bits);
        Use(canvas);
        ASSERT_TRUE(TextOutW(canvas.Dc, 0, 0, u"a", 1));
        // Both depths give the same box as the default canvas: columns 0 to 6 and rows 3 to 12.
        EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 7, 13})) << bits << " bits";
    }
}

TEST_F(TextOutputTest, RefusesBadArguments) {
    TCanvas canvas(10, 16);
    Use(canvas);
    EXPECT_FALSE(TextOutW(canvas.Dc, 0, 0, nullptr, 2));
    EXPECT_FALSE(TextOutW(canvas.Dc, 0, 0, u"a", -1));
    EXPECT_FALSE(TextOutW(nullptr, 0, 0, u"a", 1));
    // A null string is accepted only with a count of zero, and it draws nothing.
    EXPECT_TRUE(TextOutW(canvas.Dc, 0, 0, nullptr, 0));
    EXPECT_EQ(CountColor(canvas, kBlack), 0);
}

} // namespace
