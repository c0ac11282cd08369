// Formatted text with the test font (every character 8 wide, lines 16 high unless said): measured
// extents for word breaks, line breaks, tabs, prefixes and ellipses, and where the lines are drawn.
#include "TextTestSupport.h"

#include "os/text/Text.h"

using namespace gditest;
using namespace os;

namespace {

class DrawTextTest : public FreshContextTest {
protected:
    void SetUp() override {
        // Narrow points and backslashes make the ellipses' arithmetic visible.
        text::TTestFontSettings settings;
        settings.Widths[u'.'] = ABC{0, 1, 1};
        settings.Widths[u'\\'] = ABC{0, 3, 1};
        text::SetTestFontSettings(settings);
    }
    void Use(TCanvas& canvas) {
        const LOGFONTW log = TestFontLog();
        FFont = std::make_unique<TSelected>(canvas.Dc, CreateFontIndirectW(&log));
        SetBkMode(canvas.Dc, TRANSPARENT);
    }
    // The rectangle DT_CALCRECT gives for a text in a rectangle `width` wide, and the height returned.
    std::pair<RECT, int> Measure(const std::u16string& text, int width, UINT format) {
        TCanvas canvas(4, 4);
        Use(canvas);
        RECT r{0, 0, width, 100};
        const int height = DrawTextW(canvas.Dc, text.data(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
        return {r, height};
    }

private:
    std::unique_ptr<TSelected> FFont;
};

TEST_F(DrawTextTest, MeasuredExtents) {
    struct TCase {
        const char* Name;
        std::u16string Text;
        int Width;
        UINT Format;
        RECT Expected;
    };
    const TCase cases[] = {
        {"single line", u"Hello", 20, DT_SINGLELINE, {0, 0, 40, 16}},
        {"empty", u"", 20, DT_SINGLELINE, {0, 0, 0, 0}},
        {"line breaks of every kind", u"ab\ncd\r\nef\rg", 100, 0, {0, 0, 16, 64}},
        {"a final break starts no line", u"ab\r\n", 100, 0, {0, 0, 16, 16}},
        {"blank lines count", u"a\n\nb", 100, 0, {0, 0, 8, 48}},
        {"single line ignores breaks", u"ab\r\ncd", 100, DT_SINGLELINE, {0, 0, 32, 16}},
        {"words wrap", u"aaa bbb ccc", 40, DT_WORDBREAK, {0, 0, 24, 48}},
        {"two words fit", u"aaa bbb ccc", 64, DT_WORDBREAK, {0, 0, 56, 32}},
        {"exactly full", u"aaa bbb", 56, DT_WORDBREAK, {0, 0, 56, 16}},
        {"a long word keeps its own line", u"abcdefgh ij", 32, DT_WORDBREAK, {0, 0, 64, 32}},
        {"blanks at a break vanish", u"ab    cd", 24, DT_WORDBREAK, {0, 0, 16, 32}},
        {"leading blanks stay", u"  ab", 100, DT_WORDBREAK, {0, 0, 32, 16}},
        {"no width: a word a line", u"ab cd ef", 0, DT_WORDBREAK, {0, 0, 16, 48}},
        {"tab as a character", u"a\tb", 100, DT_SINGLELINE, {0, 0, 16, 16}},
        {"tabs to eight average widths", u"a\tb", 100, DT_SINGLELINE | DT_EXPANDTABS, {0, 0, 72, 16}},
        {"prefix removed", u"&File", 100, DT_SINGLELINE, {0, 0, 32, 16}},
        {"double ampersand", u"A&&B", 100, DT_SINGLELINE, {0, 0, 24, 16}},
        {"trailing ampersand", u"AB&", 100, DT_SINGLELINE, {0, 0, 16, 16}},
        {"no prefix", u"&File", 100, DT_SINGLELINE | DT_NOPREFIX, {0, 0, 40, 16}},
        // "..." is 6 wide here.
        {"end ellipsis", u"aa bb cc", 40, DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 38, 16}},
        {"word ellipsis stops after a word", u"aa bb cc", 40, DT_SINGLELINE | DT_WORD_ELLIPSIS, {0, 0, 22, 16}},
        {"path ellipsis keeps the last part", u"ab\\cd\\ef", 40, DT_SINGLELINE | DT_PATH_ELLIPSIS, {0, 0, 34, 16}},
        {"path ellipsis without a separator", u"abcdefgh", 40, DT_SINGLELINE | DT_PATH_ELLIPSIS, {0, 0, 38, 16}},
        {"ellipsis only when needed", u"abc", 40, DT_SINGLELINE | DT_END_ELLIPSIS, {0, 0, 24, 16}},
        {"a long word is shortened, not kept", u"abcdefgh ij", 40, DT_WORDBREAK | DT_END_ELLIPSIS, {0, 0, 38, 32}},
    };
    for (const TCase& c : cases) {
        const auto [rect, height] = Measure(c.Text, c.Width, c.Format);
        EXPECT_EQ(Describe(rect), Describe(c.Expected)) << c.Name;
        EXPECT_EQ(height, c.Expected.bottom) << c.Name;
    }
}

TEST_F(DrawTextTest, AlignmentPlacesEachLine) {
    struct TCase {
        UINT Format;
        RECT Ink; // of "ab" in (0, 0, 40, 40)
        int Result;
    };
    const TCase cases[] = {
        {DT_SINGLELINE, {0, 3, 15, 13}, 16},
        {DT_SINGLELINE | DT_CENTER, {12, 3, 27, 13}, 16},
        {DT_SINGLELINE | DT_RIGHT, {24, 3, 39, 13}, 16},
        {DT_SINGLELINE | DT_VCENTER, {0, 15, 15, 25}, 28}, // from the top to the text's bottom
        {DT_SINGLELINE | DT_BOTTOM, {0, 27, 15, 37}, 40},
        {DT_VCENTER, {0, 3, 15, 13}, 16}, // only for a single line
    };
    for (const TCase& c : cases) {
        TCanvas canvas(40, 40);
        Use(canvas);
        RECT r{0, 0, 40, 40};
        EXPECT_EQ(DrawTextW(canvas.Dc, u"ab", 2, &r, c.Format), c.Result) << c.Format;
        EXPECT_EQ(Describe(InkBounds(canvas)), Describe(c.Ink)) << c.Format;
    }
}

TEST_F(DrawTextTest, WrappedLinesFollowEachOther) {
    TCanvas canvas(30, 40);
    Use(canvas);
    RECT r{0, 0, 30, 40};
    EXPECT_EQ(DrawTextW(canvas.Dc, u"ab cd", -1, &r, DT_WORDBREAK | DT_RIGHT), 32);
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{14, 3, 29, 29}));
    EXPECT_EQ(canvas.At(14, 19), kBlack); // "cd" on the second line, right aligned
    EXPECT_EQ(canvas.At(14, 13), kWhite);
}

TEST_F(DrawTextTest, TabStopsTakeTheirLengthFromTheFormat) {
    // The tab length shares its bits with other flags, so it can only be drawn, not measured.
    TCanvas canvas(50, 16);
    Use(canvas);
    RECT r{0, 0, 50, 16};
    DrawTextW(canvas.Dc, u"a\tb\tc", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (2 << 8));
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 39, 13}));
    EXPECT_EQ(canvas.At(16, 5), kBlack); // b at the first stop, 2 x 8 pixels in
    EXPECT_EQ(canvas.At(15, 5), kWhite);
}

TEST_F(DrawTextTest, PrefixUnderlinesTheMarkedCharacter) {
    TCanvas canvas(24, 16);
    Use(canvas);
    RECT r{0, 0, 24, 16};
    DrawTextW(canvas.Dc, u"a&bc", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(canvas.Picture()[14], "........XXXXXXXX........");
    canvas.Fill(kWhite);
    DrawTextW(canvas.Dc, u"a&bc", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(canvas.Picture()[14], std::string(24, '.'));
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessTold) {
    TCanvas canvas(40, 20);
    Use(canvas);
    RECT r{0, 0, 12, 16};
    DrawTextW(canvas.Dc, u"abc", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 12, 13}));
    canvas.Fill(kWhite);
    DrawTextW(canvas.Dc, u"abc", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{0, 3, 23, 13}));
}

TEST_F(DrawTextTest, VerticalTextThroughAWorldTransform) {
    // The turn the self-drawn controls use for text reading upwards: the given rectangle
    // (10, 10, 30, 60) is laid out as (10, 10, 60, 30) and turned about its corner, x' = y + (L - T),
    // y' = -x + (R + T); the text starts at the bottom-left and runs upwards.
    TCanvas canvas(40, 70);
    Use(canvas);
    SetGraphicsMode(canvas.Dc, GM_ADVANCED);
    const XFORM turn{0, -1, 1, 0, 0, 70};
    ASSERT_TRUE(SetWorldTransform(canvas.Dc, &turn));
    RECT r{10, 10, 60, 30};
    DrawTextW(canvas.Dc, u"ab", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(Describe(InkBounds(canvas)), Describe(RECT{13, 45, 23, 60}));
    EXPECT_EQ(canvas.At(15, 52), kWhite); // the gap between the two characters
}

TEST_F(DrawTextTest, EightBitFormAndBadArguments) {
    TCanvas canvas(4, 4);
    Use(canvas);
    RECT r{0, 0, 100, 100};
    EXPECT_EQ(DrawTextA(canvas.Dc, "\xC3\xA4" "b", -1, &r, DT_SINGLELINE | DT_CALCRECT), 16);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(DrawTextW(canvas.Dc, u"a", 1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(nullptr, u"a", 1, &r, 0), 0);
    EXPECT_EQ(DrawTextW(canvas.Dc, nullptr, 3, &r, 0), 0);
}

} // namespace
