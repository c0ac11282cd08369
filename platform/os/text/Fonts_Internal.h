// Realised fonts: a logical font turned into metrics and rendered glyphs, either through fontconfig
// and FreeType or by the built-in test font, cached per context.
#pragma once

#include "os/gdi/GdiObjects.h"
#include "os/text/Text.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace os::text {

// One rendered character. The coverage bitmap (Width x Height bytes, 0 no ink .. 255 full ink) has
// its top-left corner at (pen + Left, baseline - Top).
struct TGlyph {
    int Advance = 0;
    ABC Widths;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Coverage;
};

// A line drawn with the text: rows [Offset, Offset + Thickness) measured downwards from the baseline.
struct TLineMetric {
    int Offset = 0;
    int Thickness = 1;
};

class TFontInstance {
public:
    virtual ~TFontInstance() = default;
    TFontInstance(const TFontInstance&) = delete;
    TFontInstance& operator=(const TFontInstance&) = delete;

    const TEXTMETRICW& Metrics() const { return FMetrics; }
    bool IsTrueType() const { return (FMetrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0; }
    // The glyph of a code point, rendered on first use and kept.
    const TGlyph& Glyph(char32_t c);
    // The advance of each UTF-16 unit; the second unit of a pair advances by 0.
    std::vector<int> Advances(const char16_t* text, int count);

    TLineMetric Underline;
    TLineMetric Strikeout;
    bool Underlined = false;
    bool StruckOut = false;
    int Turns = 0; // escapement in quarter turns counter-clockwise, 0..3

protected:
    TFontInstance() = default;
    virtual TGlyph Render(char32_t c) = 0;

    TEXTMETRICW FMetrics;

private:
    std::mutex FLock;
    std::unordered_map<char32_t, TGlyph> FGlyphs;
};

// The code point at text[i] (a surrogate pair read as one) and how many units it takes.
char32_t CodePointAt(const char16_t* text, int count, int i, int* units);

// The realised font for a logical font in the current context.
std::shared_ptr<TFontInstance> RealizeFont(const LOGFONTW& log);
// The realised font selected into a device context.
std::shared_ptr<TFontInstance> FontOf(const gdi::TGdiDC& dc);

// Made by the two font sources.
std::shared_ptr<TFontInstance> MakeTestFont(const LOGFONTW& log, const TTestFontSettings& settings);
bool IsTestFace(const LOGFONTW& log);

} // namespace os::text
