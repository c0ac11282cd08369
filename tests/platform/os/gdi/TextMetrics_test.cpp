// Metrics, extents, character widths and character classes, with the built-in test font whose
// numbers are fixed: a 16-pixel cell has ascent 13 and every character advances 8 (A 0, B 7, C 1).
#include "TextTestSupport.h"

#include "os/text/Text.h"

using namespace gditest;
using namespace os;

namespace {

// Each test gets a fresh context and an 8 x 8 canvas. The canvas is used only as a context for
// font queries.
class TextMetricsTest : public FreshContextTest {
protected:
    TCanvas Canvas{8, 8};
    void Select(const LOGFONTW& log) {
        // Without the reset, make_unique would build and select the new TSelected first. The old
        // one's destructor would then run only afterwards, during the assignment.
        FFont.reset(); // the previous font leaves before the next comes
        FFont = std::make_unique<TSelected>(Canvas.Dc, CreateFontIndirectW(&log));
    }
    TEXTMETRICW Metrics() {
        TEXTMETRICW m;
        EXPECT_TRUE(GetTextMetricsW(Canvas.Dc, &m));
        return m;
    }
    // The length is passed explicitly, so the string needs no terminator and may contain control
    // characters.
    SIZE Extent(const std::u16string& text) {
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32W(Canvas.Dc, text.data(), static_cast<int>(text.size()), &size));
        return size;
    }

private:
    std::unique_ptr<TSelected> FFont;
};

TEST_F(TextMetricsTest, TestFontMetricsFollowTheRequestedHeight) {
    struct TCase {
        LONG Height;
        LONG CellHeight, Ascent, Descent, AveCharWidth;
    };
    // Metrics scale from the 16-pixel design and are rounded. At -11 the ascent is 13 * 11 / 16 =
    // 8.94, giving 9, and the average width is 8 * 11 / 16 = 5.5, giving 6. The descent is then 11
    // - 9 = 2.
    const TCase cases[] = {
        {-16, 16, 13, 3, 8}, // the design size
        {16, 16, 13, 3, 8},  // cell and character height agree: no internal leading
        {-32, 32, 26, 6, 16},
        {-11, 11, 9, 2, 6},
        {0, 16, 13, 3, 8}, // no height: the default cell
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Height);
        Select(TestFontLog(c.Height));
        const TEXTMETRICW m = Metrics();
        EXPECT_EQ(m.tmHeight, c.CellHeight);
        EXPECT_EQ(m.tmAscent, c.Ascent);
        EXPECT_EQ(m.tmDescent, c.Descent);
        EXPECT_EQ(m.tmInternalLeading, 0);
        EXPECT_EQ(m.tmAveCharWidth, c.AveCharWidth);
        EXPECT_TRUE(m.tmPitchAndFamily & TMPF_TRUETYPE);
    }
}

TEST_F(TextMetricsTest, ExtentsAddAdvancesAndOverhang) {
    Select(TestFontLog());
    EXPECT_EQ(Extent(u"abc"), (SIZE{24, 16}));
    // An empty string has no width but still reports the cell height.
    EXPECT_EQ(Extent(u""), (SIZE{0, 16}));
    // Control characters take no room.
    EXPECT_EQ(Extent(u"a\tb\r\n"), (SIZE{16, 16}));

    text::TTestFontSettings settings;
    settings.Overhang = 2;
    // 'i' advances 1 + 2 + 1 = 4 and 'W' advances 0 + 11 + 1 = 12. 'W' also sets tmMaxCharWidth to
    // 12. The overhang adds 2 once per string, not once per character.
    settings.Widths[u'i'] = ABC{1, 2, 1};
    settings.Widths[u'W'] = ABC{0, 11, 1};
    text::SetTestFontSettings(settings);
    // Selecting again after SetTestFontSettings creates a new font under the new settings.
    Select(TestFontLog());
    EXPECT_EQ(Metrics().tmOverhang, 2);
    EXPECT_EQ(Metrics().tmMaxCharWidth, 12);
    EXPECT_EQ(Extent(u"iW"), (SIZE{4 + 12 + 2, 16}));
    Select(TestFontLog(-32)); // widths scale with the cell
    // At -32 every number doubles, the overhang included: 8 + 24 + 4.
    EXPECT_EQ(Extent(u"iW"), (SIZE{8 + 24 + 4, 32}));
}

TEST_F(TextMetricsTest, ExtentExPointGivesPartialExtentsAndTheFittingCount) {
    Select(TestFontLog());
    const std::u16string text = u"a\U0001F600bc"; // a pair advances once, on its first unit
    int dx[5] = {};
    int fit = -1;
    SIZE size;
    // The partial extents are 8, 16, 16, 24 and 32. With a limit of 20, the first three units fit
    // (8, 16 and 16), so fit is 3.
    ASSERT_TRUE(GetTextExtentExPointW(Canvas.Dc, text.data(), 5, 20, &fit, dx, &size));
    EXPECT_EQ(std::vector<int>(dx, dx + 5), (std::vector<int>{8, 16, 16, 24, 32}));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(size, (SIZE{32, 16}));
    ASSERT_TRUE(GetTextExtentExPointW(Canvas.Dc, text.data(), 5, 32, &fit, nullptr, &size));
    EXPECT_EQ(fit, 5);
    ASSERT_TRUE(GetTextExtentExPointW(Canvas.Dc, text.data(), 5, 7, &fit, nullptr, &size));
    // A limit of 7 is less than the first advance of 8, so not a single unit fits.
    EXPECT_EQ(fit, 0);
    EXPECT_FALSE(GetTextExtentExPointW(Canvas.Dc, text.data(), -1, 7, &fit, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPointW(nullptr, text.data(), 1, 7, &fit, nullptr, &size));
}

TEST_F(TextMetricsTest, CharacterWidthsOnlyForOutlineFonts) {
    text::TTestFontSettings settings;
    settings.Widths[u'j'] = ABC{-2, 6, 3};
    text::SetTestFontSettings(settings);
    Select(TestFontLog(-32));
    ABC widths[3];
    // Both widths are doubled at -32. 'i' keeps the default 0, 7, 1, which becomes 0, 14, 2. 'j'
    // is set to -2, 6, 3, which becomes -4, 12, 6. The range i..k fills three entries.
    ASSERT_TRUE(GetCharABCWidthsW(Canvas.Dc, u'i', u'k', widths));
    EXPECT_EQ(widths[0].abcA, 0);
    EXPECT_EQ(widths[0].abcB, 14u);
    EXPECT_EQ(widths[0].abcC, 2);
    EXPECT_EQ(widths[1].abcA, -4);
    EXPECT_EQ(widths[1].abcB, 12u);
    EXPECT_EQ(widths[1].abcC, 6);
    // A reversed range is refused.
    EXPECT_FALSE(GetCharABCWidthsW(Canvas.Dc, u'k', u'i', widths));

    // Reporting a non-outline font removes the TrueType flag. ABC widths are then refused.
    settings.TrueType = false;
    text::SetTestFontSettings(settings);
    Select(TestFontLog());
    EXPECT_FALSE(Metrics().tmPitchAndFamily & TMPF_TRUETYPE);
    EXPECT_FALSE(GetCharABCWidthsW(Canvas.Dc, u'a', u'a', widths));
}

TEST_F(TextMetricsTest, EightBitFormsCountUtf8Bytes) {
    Select(TestFontLog());
    SIZE size;
    // A two-byte sequence counts as one character, so together with 'x' the width is 2 x 8 = 16.
    ASSERT_TRUE(GetTextExtentPoint32A(Canvas.Dc, "\xC3\xA4x", 3, &size)); // two characters
    EXPECT_EQ(size.cx, 16);
    ASSERT_TRUE(GetTextExtentPoint32A(Canvas.Dc, "\xC3", 1, &size)); // a broken sequence is one character
    EXPECT_EQ(size.cx, 8);
}

TEST_F(TextMetricsTest, EveryFaceCanBeTheTestFont) {
    text::TTestFontSettings settings;
    settings.ForAllFaces = true;
    text::SetTestFontSettings(settings);
    // A request for an installed face gets the test font's numbers: 3 x 8 wide and 16 high.
    Select(FontLog(u"Tahoma", -16));
    EXPECT_EQ(Extent(u"abc"), (SIZE{24, 16}));
}

TEST(StringTypeTest, ClassesOfCharacters) {
    struct TCase {
        char16_t C;
        WORD Type;
    };
    const TCase cases[] = {
        {u'a', C1_LOWER | C1_ALPHA | C1_XDIGIT | C1_DEFINED},
        {u'z', C1_LOWER | C1_ALPHA | C1_DEFINED},
        {u'Z', C1_UPPER | C1_ALPHA | C1_DEFINED},
        {u'5', C1_DIGIT | C1_XDIGIT | C1_DEFINED},
        {u' ', C1_SPACE | C1_BLANK | C1_DEFINED},
        {u'\t', C1_SPACE | C1_BLANK | C1_CNTRL | C1_DEFINED},
        {u'\n', C1_SPACE | C1_CNTRL | C1_DEFINED},
        {u'_', C1_PUNCT | C1_DEFINED},
        {u'.', C1_PUNCT | C1_DEFINED},
        {u'\u00E4', C1_LOWER | C1_ALPHA | C1_DEFINED},
        {u'\u0416', C1_UPPER | C1_ALPHA | C1_DEFINED},
        {u'\u0663', C1_DIGIT | C1_DEFINED}, // an Arabic-Indic digit
        {u'\u4E2D', C1_ALPHA | C1_DEFINED},
        {u'\u00A0', C1_SPACE | C1_BLANK | C1_DEFINED},
        {u'\xD800', 0},
    };
    for (const TCase& c : cases) {
        // The variable starts at 0xFFFF, so a call that wrote nothing shows up as a mismatch. This
        // includes the lone surrogate, whose expected class is 0.
        WORD type = 0xFFFF;
        ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &c.C, 1, &type));
        EXPECT_EQ(type, c.Type) << "U+" << std::hex << static_cast<int>(c.C);
    }
    WORD types[3] = {};
    // A count of -1 classes through the terminator. Three slots are therefore needed for "a1".
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"a1", -1, types)); // the terminator is classed too
    EXPECT_EQ(types[2], C1_CNTRL | C1_DEFINED);
    // An info type other than CT_CTYPE1 is refused.
    EXPECT_FALSE(GetStringTypeW(2, u"a", 1, types));
}

} // namespace
