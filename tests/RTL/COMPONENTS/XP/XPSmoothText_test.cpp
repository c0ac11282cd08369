// The smooth text renderer with the test font: glyph sizes and the rendering factor, widths, the
// coverage mix, accelerators, path ellipsis, and a glyph cache that stays bounded and never drops
// the font being drawn.
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "common/VclTestSupport.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::VclTest;

class SmoothText : public VclTest {
protected:
    ~SmoothText() override { ClearCache(); }
    void SetUp() override {
        ClearCache();
        Target.SetPixelFormat(vcl::TPixelFormat::pf32bit);
        Target.SetSize(200, 40);
        Target.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
        Target.GetCanvas()->FillRect(vcl::Rect(0, 0, 200, 40));
        Font.SetHeight(-13);
        Font.SetColor(vcl::clBlack);
        Target.GetCanvas()->SetFont(&Font);
    }
    vcl::TBitmap Target;
    vcl::TFont Font;
};

TEST_F(SmoothText, GlyphsAndWidths) {
    const TSmoothGlyph& a = SmoothGlyph(&Font, u'a');
    const TSmoothGlyph& b = SmoothGlyph(&Font, u'b');
    EXPECT_EQ(a.Height, Target.GetCanvas()->TextHeight("X"));
    EXPECT_EQ(a.Coverage.size(), static_cast<size_t>(a.Width * a.Height));
    EXPECT_GT(a.Advance, 0);
    EXPECT_EQ(SmoothTextWidth(Target.GetCanvas(), u"ab", vcl::Rect(0, 0, 200, 40), 0), a.Advance + b.Width);
    EXPECT_EQ(SmoothTextWidth(Target.GetCanvas(), u"", vcl::Rect(0, 0, 200, 40), 0), 0);
    EXPECT_EQ(SmoothTextHeight(Target.GetCanvas(), u"", vcl::Rect(0, 0, 200, 40), 0), a.Height);
    // Full ink inside the test font's box, paper above it.
    EXPECT_EQ(a.Coverage[0], 255);
    EXPECT_EQ(a.Coverage[static_cast<size_t>((a.Height / 2) * a.Width + 1)], 0);
}

TEST_F(SmoothText, WordWrapCountsLines) {
    const int one = SmoothTextHeight(Target.GetCanvas(), u"X", vcl::Rect(0, 0, 200, 40), xtfWordWrap);
    const int word = SmoothTextWidth(Target.GetCanvas(), u"alpha", vcl::Rect(0, 0, 200, 40), 0);
    const vcl::TRect narrow = vcl::Rect(0, 0, word + 2, 100);
    EXPECT_EQ(SmoothTextHeight(Target.GetCanvas(), u"alpha beta gamma", narrow, xtfWordWrap), 3 * one);
    EXPECT_EQ(SmoothTextHeight(Target.GetCanvas(), u"alpha\r\nb", vcl::Rect(0, 0, 200, 40), xtfWordWrap), 2 * one);
    // The widest line keeps its trailing blank.
    EXPECT_EQ(SmoothTextWidth(Target.GetCanvas(), u"alpha beta gamma", narrow, xtfWordWrap),
              SmoothTextWidth(Target.GetCanvas(), u"alpha ", narrow, 0));
}

TEST_F(SmoothText, WrappedLinesAreDrawnOneUnderTheOther) {
    const int word = SmoothTextWidth(Target.GetCanvas(), u"alpha", vcl::Rect(0, 0, 200, 40), 0);
    const int line = SmoothTextHeight(Target.GetCanvas(), u"X", vcl::Rect(0, 0, 200, 40), 0);
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, word + 2, 40), u"alpha beta", 0, xtfWordWrap, xtlTop, xtaLeft,
                   vcl::clBlack, &Font);
    // Rows with ink: those of the first line and, a line lower, those of the second.
    auto inked = [&](int y) {
        for (int x = 0; x < word + 2; ++x)
            if (Target.GetCanvas()->GetPixel(x, y) != vcl::clWhite)
                return true;
        return false;
    };
    int lowest = -1;
    for (int y = 0; y < 40; ++y)
        if (inked(y))
            lowest = y;
    EXPECT_GE(lowest, line) << "the second line lies below the first";
    EXPECT_LT(lowest, 2 * line);
}

TEST_F(SmoothText, CoverageMixesTheColourIntoTheBackground) {
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"I", 0, 0, xtlTop, xtaLeft, vcl::clRed, &Font);
    const TSmoothGlyph& g = SmoothGlyph(&Font, u'I');
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x) {
            const int d = g.Coverage[static_cast<size_t>(y * g.Width + x)];
            // Each channel is (d x background + (255 - d) x colour) >> 8; paper and full ink exact.
            const int green = d == 255 ? 255 : d == 0 ? 0 : (d * 255) >> 8;
            const int red = d == 255 || d == 0 ? 255 : (d * 255 + (255 - d) * 255) >> 8;
            EXPECT_EQ(Target.GetCanvas()->GetPixel(x, y), os::RGB(red, green, green)) << x << "," << y;
        }
}

TEST_F(SmoothText, AcceleratorIsUnderlinedAndMarksAreNotDrawn) {
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"&Open", 0, 0, xtlTop, xtaLeft, vcl::clBlack, &Font);
    const int width = SmoothTextWidth(Target.GetCanvas(), u"Open", vcl::Rect(0, 0, 200, 40), 0);
    int inkRight = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            if (Target.GetCanvas()->GetPixel(x, y) != vcl::clWhite)
                inkRight = x + 1;
    EXPECT_LE(inkRight, width) << "no room taken by the &";
    EXPECT_EQ(SmoothCacheFontCount(), 2) << "the underlined form has a slot of its own";
}

TEST_F(SmoothText, PathEllipsisKeepsTheFileName) {
    const std::u16string path = u"C:\\dir\\sub\\file.txt";
    const int tail = SmoothTextWidth(Target.GetCanvas(), u"...\\file.txt", vcl::Rect(0, 0, 200, 40), 0);
    const vcl::TRect narrow = vcl::Rect(0, 0, tail + 20, 40);
    SmoothDrawText(Target.GetCanvas(), narrow, path, xtePath, 0, xtlTop, xtaLeft, vcl::clBlack, &Font);
    // Drawn within the rectangle, ending with the file name's width of ink.
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(Target.GetCanvas()->GetPixel(tail + 22, y), vcl::clWhite);
}

TEST_F(SmoothText, SameFontSharesASlotAndStylesDoNot) {
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"x", 0, 0, 0, 0, vcl::clRed, &Font);
    Font.SetColor(vcl::clBlue);
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"x", 0, 0, 0, 0, vcl::clBlue, &Font);
    EXPECT_EQ(SmoothCacheFontCount(), 1);
    vcl::TFont bold;
    bold.Assign(&Font);
    bold.SetStyle(vcl::TFontStyles{vcl::fsBold});
    EXPECT_FALSE(FontCached(&bold));
    AddFont(&bold);
    EXPECT_EQ(FindFont(&bold), 2);
}

TEST_F(SmoothText, TheCacheStaysBoundedAndKeepsItsPixelTotal) {
    // Large fonts fill the pixel budget quickly; the cache then reuses slots.
    int64_t expected = 0;
    for (int size = 60; size < 90; ++size) {
        vcl::TFont font;
        font.SetSize(size);
        for (char16_t c : std::u16string(u"ABCDEFGHIJKLMNOPQRST")) {
            const TSmoothGlyph& g = SmoothGlyph(&font, c);
            expected += static_cast<int64_t>(g.Width) * g.Height;
        }
    }
    EXPECT_LT(SmoothCacheFontCount(), 30) << "fonts were evicted";
    EXPECT_LT(SmoothCachePixelTotal(), expected);
    // The running total equals the sum over the cached fonts' glyphs.
    int64_t cached = 0;
    for (int size = 60; size < 90; ++size) {
        vcl::TFont font;
        font.SetSize(size);
        if (!FontCached(&font))
            continue;
        for (char16_t c : std::u16string(u"ABCDEFGHIJKLMNOPQRST")) {
            const TSmoothGlyph& g = SmoothGlyph(&font, c);
            cached += static_cast<int64_t>(g.Width) * g.Height;
        }
    }
    EXPECT_EQ(SmoothCachePixelTotal(), cached);
}

TEST_F(SmoothText, TheFontBeingDrawnIsNeverEvicted) {
    // Fill the budget with one large font, then draw an accelerator with a new font: adding its
    // underlined form must evict the large font, not the one being drawn.
    vcl::TFont big;
    big.SetHeight(-250);
    for (char16_t c = u'A'; c <= u'z'; ++c)
        SmoothGlyph(&big, c);
    ASSERT_GT(SmoothCachePixelTotal(), kSmoothPixelLimit);
    vcl::TFont small;
    small.SetHeight(-11);
    Target.GetCanvas()->SetFont(&small);
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"&Run", 0, 0, 0, 0, vcl::clBlack, &small);
    EXPECT_TRUE(FontCached(&small));
    EXPECT_FALSE(FontCached(&big));
}

TEST_F(SmoothText, AnAcceleratorOfTheOnlyCachedFontOverTheBudgetTakesAFreeSlot) {
    // The font being drawn is the only one cached and alone exceeds the budget: its underlined
    // form has nothing to evict and goes into the next free slot.
    vcl::TFont big;
    big.SetHeight(-250);
    for (char16_t c = u'A'; c <= u'z'; ++c)
        SmoothGlyph(&big, c);
    ASSERT_EQ(SmoothCacheFontCount(), 1);
    ASSERT_GT(SmoothCachePixelTotal(), kSmoothPixelLimit);
    Target.GetCanvas()->SetFont(&big);
    SmoothDrawText(Target.GetCanvas(), vcl::Rect(0, 0, 200, 40), u"&Run", 0, 0, 0, 0, vcl::clBlack, &big);
    EXPECT_EQ(FindFont(&big), 1);
    EXPECT_EQ(SmoothCacheFontCount(), 2) << "the underlined form joined the cache";
}

} // namespace
} // namespace gorvik
