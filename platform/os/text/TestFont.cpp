// The built-in test font: box glyphs with fixed, settable widths, so that layout tests can pin their
// numbers without depending on installed fonts.
#include "os/text/Fonts_Internal.h"

#include <algorithm>

namespace os::text {

namespace {

// Design cell height: Scaled maps design values through the ratio FHeight / 16, and an lfHeight of
// 0 asks for this height.
constexpr int kDesignHeight = 16;
// Default design widths give an advance of 0 + 7 + 1 = 8 pixels in a 16-pixel cell.
constexpr ABC kDefaultWidths{0, 7, 1};

// Folds only ASCII a..z to upper case, so IsTestFace ignores letter case only for ASCII letters.
char16_t UpperUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// The constructor fills every metric once; the base class's Glyph calls Render for each code point
// on first use.
class TTestFont final : public TFontInstance {
public:
    // The constructor is private, so instances come only through here; the shared_ptr to the
    // derived type converts to the base pointer on return.
    static std::shared_ptr<TFontInstance> Create(const LOGFONTW& log, const TTestFontSettings& settings) {
        std::shared_ptr<TTestFont> font(new TTestFont(log, settings));
        return font;
    }

protected:
    // Scales the cumulative edges A and A+B and the whole advance, then derives B and C from them.
    // For a 20-pixel cell with default widths: a = Scaled(0) = 0, ab = Scaled(7) = (140+8)/16 = 9,
    // advance = Scaled(8) = 10, so B = 9 and C = 1.
    TGlyph Render(char32_t c) override {
        TGlyph glyph;
        if (c < 0x20)
            return glyph;
        const ABC design = WidthsOf(c);
        const int a = Scaled(design.abcA);
        const int ab = Scaled(design.abcA + static_cast<int>(design.abcB));
        glyph.Advance = Scaled(design.abcA + static_cast<int>(design.abcB) + design.abcC);
        glyph.Widths.abcA = a;
        // Clamped at zero so the unsigned B can never wrap.
        glyph.Widths.abcB = static_cast<UINT>(std::max(0, ab - a));
        // C takes the remainder, so A + B + C always equals Advance exactly.
        glyph.Widths.abcC = glyph.Advance - a - static_cast<int>(glyph.Widths.abcB);
        // Space and no-break space keep their widths but get no ink.
        if (c == 0x20 || c == 0xA0)
            return glyph;
        glyph.Left = a;
        glyph.Width = static_cast<int>(glyph.Widths.abcB);
        // The box starts 3 design rows below the ascent and ends on the baseline, at least one row
        // tall. At 16 pixels: ascent 13, Top = Height = 10.
        glyph.Top = std::max(1, static_cast<int>(FMetrics.tmAscent) - Scaled(3));
        glyph.Height = glyph.Top;
        glyph.Coverage.assign(static_cast<size_t>(glyph.Width) * glyph.Height, 255);
        return glyph;
    }

private:
    // A zero lfHeight means 16. A negative height is taken by its magnitude, and the result is
    // clamped to 1..4096. For lfHeight -20: ascent Scaled(13) = 268/16 = 16 and descent 4.
    TTestFont(const LOGFONTW& log, const TTestFontSettings& settings) : FSettings(settings) {
        const long requested = log.lfHeight == 0 ? kDesignHeight : log.lfHeight;
        // Negated in long long so the most negative LONG cannot overflow.
        FHeight = static_cast<int>(std::clamp(requested < 0 ? -static_cast<long long>(requested) : requested, 1LL, 4096LL));
        TEXTMETRICW& m = FMetrics;
        m.tmHeight = FHeight;
        m.tmAscent = Scaled(13);
        m.tmDescent = FHeight - m.tmAscent;
        // The average width is the advance of 'x'. The maximum is the larger of the advance of 'X'
        // and every width set in the settings.
        m.tmAveCharWidth = AdvanceOf(u'x');
        int widest = AdvanceOf(u'X');
        for (const auto& [c, w] : settings.Widths)
            widest = std::max(widest, Scaled(w.abcA + static_cast<int>(w.abcB) + w.abcC));
        m.tmMaxCharWidth = widest;
        m.tmWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
        m.tmOverhang = Scaled(settings.Overhang);
        m.tmDigitizedAspectX = 96;
        m.tmDigitizedAspectY = 96;
        m.tmFirstChar = 0x20;
        m.tmLastChar = 0xFFFC;
        m.tmDefaultChar = 0x1F;
        m.tmBreakChar = 0x20;
        m.tmItalic = log.lfItalic ? 255 : 0;
        m.tmUnderlined = log.lfUnderline ? 255 : 0;
        m.tmStruckOut = log.lfStrikeOut ? 255 : 0;
        // Per the header, TMPF_FIXED_PITCH set marks a variable-pitch font. TMPF_TRUETYPE here
        // decides whether GetCharABCWidthsW answers.
        m.tmPitchAndFamily =
            static_cast<BYTE>(TMPF_FIXED_PITCH | (settings.TrueType ? TMPF_VECTOR | TMPF_TRUETYPE : 0) | FF_SWISS);
        m.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
        // The underline sits one design row below the baseline. The strikeout sits 5 design rows
        // above it (negative offset). Both are at least one pixel thick.
        Underline = TLineMetric{std::max(1, Scaled(1)), std::max(1, Scaled(1))};
        Strikeout = TLineMetric{-Scaled(5), std::max(1, Scaled(1))};
    }

    // A design value for a 16-pixel cell at this font's cell height, rounded half away from zero.
    int Scaled(int v) const {
        // Multiplied in long long to avoid overflow, then rounded half away from zero: v = -3 at
        // FHeight 24 gives p = -72 and -((72+8)/16) = -5.
        const long long p = static_cast<long long>(v) * FHeight;
        return static_cast<int>(p >= 0 ? (p + kDesignHeight / 2) / kDesignHeight : -((-p + kDesignHeight / 2) / kDesignHeight));
    }

    // The width map is keyed by UTF-16 units, so code points above U+FFFF always get the default
    // widths.
    ABC WidthsOf(char32_t c) const {
        if (c > 0xFFFF)
            return kDefaultWidths;
        const auto it = FSettings.Widths.find(static_cast<char16_t>(c));
        return it == FSettings.Widths.end() ? kDefaultWidths : it->second;
    }

    // Scales the design sum A+B+C as one value, matching Render's advance.
    int AdvanceOf(char16_t c) const {
        const ABC w = WidthsOf(c);
        return Scaled(w.abcA + static_cast<int>(w.abcB) + w.abcC);
    }

    // Copied from the argument, so later changes to the caller's settings object do not reach this
    // instance.
    TTestFontSettings FSettings;
    int FHeight = kDesignHeight;
};

} // namespace

// Compares the face name unit by unit with kTestFontFace. Units past LF_FACESIZE read as zero, so
// an unterminated full-length name still ends there. The loop returns at the first mismatch or at
// a shared terminator, so it never reads past kTestFontFace's zero.
bool IsTestFace(const LOGFONTW& log) {
    for (int i = 0;; ++i) {
        const char16_t a = i < LF_FACESIZE ? log.lfFaceName[i] : 0;
        const char16_t b = kTestFontFace[i];
        if (UpperUnit(a) != UpperUnit(b))
            return false;
        if (!a)
            return true;
    }
}

// Builds a new instance on every call.
std::shared_ptr<TFontInstance> MakeTestFont(const LOGFONTW& log, const TTestFontSettings& settings) {
    return TTestFont::Create(log, settings);
}

} // namespace os::text
