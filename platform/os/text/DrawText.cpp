// Formatted text in a rectangle: accelerator prefixes, line breaks and word breaks, tab expansion,
// the three ellipsis styles, alignment, and the measuring form that only reports the extent.
#include "os/text/TextOutput_Internal.h"
#include "os/text/Utf_Internal.h"

#include <algorithm>

namespace os::text {

namespace {

// Three units long; Joined shifts the underline indices of the kept tail by exactly 3 for it, so
// this string's length and that shift must change together.
constexpr char16_t kEllipsis[] = u"...";

// Text after prefix processing, with the indices (into Text) of the units to underline; Slice and
// Joined keep those indices in step when the text is cut.
struct TMarkedText {
    std::u16string Text;
    std::vector<int> Underlined; // unit indices of accelerator characters
};

// One laid-out line: Advances has one entry per unit of Content.Text, with tabs already expanded
// and 0 on the second unit of a surrogate pair. Width is their sum plus the font's overhang, or 0
// for an empty line.
struct TLine {
    TMarkedText Content;
    std::vector<int> Advances;
    int Width = 0;
};

// "&x" marks x, "&&" is one ampersand, a lone "&" at the end vanishes.
TMarkedText StripPrefixes(const char16_t* text, size_t length, bool process) {
    // Example: "&File" gives "File" with unit 0 underlined, and "a&&b" gives "a&b". For "&x" the
    // index pushed is that of x, which the next pass appends. Without processing, the text is
    // copied and nothing is underlined.
    TMarkedText out;
    if (!process) {
        out.Text.assign(text, length);
        return out;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != u'&') {
            out.Text += text[i];
            continue;
        }
        if (i + 1 >= length)
            break;
        if (text[i + 1] == u'&') {
            out.Text += u'&';
            ++i;
            continue;
        }
        out.Underlined.push_back(static_cast<int>(out.Text.size()));
    }
    return out;
}

// Copies units [begin, end) and rebases the underline marks into the slice; marks outside the
// range are dropped. begin must not exceed end.
TMarkedText Slice(const TMarkedText& from, size_t begin, size_t end) {
    TMarkedText out;
    out.Text = from.Text.substr(begin, end - begin);
    for (int unit : from.Underlined)
        if (unit >= static_cast<int>(begin) && unit < static_cast<int>(end))
            out.Underlined.push_back(unit - static_cast<int>(begin));
    return out;
}

// Only space and tab separate words for breaking and for the word ellipsis; other white space
// counts as part of a word.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Turns marked text into measured lines for one font, format and rectangle width: first
// paragraphs, then word-broken lines, then ellipsis shortening of lines that are still too wide.
class TLayout {
public:
    // Tab stops exist only with DT_EXPANDTABS; otherwise a tab takes its glyph's own advance.
    // Example: 8 tab characters at an average width of 7 put stops every 56 pixels.
    TLayout(TFontInstance& font, UINT format, int tabChars, int width)
        : FFont(font), FFormat(format), FWidth(width),
          FTabWidth((format & DT_EXPANDTABS) ? tabChars * static_cast<int>(font.Metrics().tmAveCharWidth) : 0) {}

    // Word breaking needs DT_WORDBREAK without DT_SINGLELINE. Shortening comes after breaking,
    // touches only lines wider than the rectangle, and is skipped when the width is zero or
    // negative.
    std::vector<TLine> Lines(const TMarkedText& text) {
        std::vector<TLine> lines;
        for (const TMarkedText& paragraph : Paragraphs(text)) {
            if ((FFormat & DT_WORDBREAK) && !(FFormat & DT_SINGLELINE))
                BreakWords(paragraph, lines);
            else
                lines.push_back(Measured(paragraph));
        }
        if (FWidth > 0 && (FFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)))
            for (TLine& line : lines)
                if (line.Width > FWidth)
                    line = Shortened(line);
        return lines;
    }

private:
    // Paragraphs end at CR LF, CR or LF; a break at the very end starts no further line.
    std::vector<TMarkedText> Paragraphs(const TMarkedText& text) const {
        // With DT_SINGLELINE, CR and LF stay in the text as characters. Example: "a\r\nb\n" gives
        // "a" and "b"; empty text still gives one empty paragraph, so one line is laid out.
        std::vector<TMarkedText> out;
        const std::u16string& s = text.Text;
        if (FFormat & DT_SINGLELINE) {
            out.push_back(text);
            return out;
        }
        size_t start = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != u'\r' && s[i] != u'\n')
                continue;
            out.push_back(Slice(text, start, i));
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        if (start < s.size() || out.empty())
            out.push_back(Slice(text, start, s.size()));
        return out;
    }

    // The advance of unit i at x pixels from the start of its line.
    int Advance(const std::u16string& s, const std::vector<int>& glyphs, size_t i, int x) const {
        // A tab moves to the next multiple of FTabWidth, and the double modulo keeps this right
        // for negative x. Example with stops of 56: at x = 20 the tab advances 36, and at x = 56
        // it advances a full 56, never 0.
        if (s[i] == u'\t' && FTabWidth > 0)
            return FTabWidth - ((x % FTabWidth) + FTabWidth) % FTabWidth;
        return glyphs[i];
    }

    // The advances come from the font per unit, so a surrogate pair's width sits on its first
    // unit. The overhang is added once, and only to a non-empty line.
    TLine Measured(const TMarkedText& content) const {
        TLine line;
        line.Content = content;
        const std::u16string& s = content.Text;
        const std::vector<int> glyphs = FFont.Advances(s.data(), static_cast<int>(s.size()));
        int x = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            line.Advances.push_back(Advance(s, glyphs, i, x));
            x += line.Advances.back();
        }
        line.Width = s.empty() ? 0 : x + FFont.Metrics().tmOverhang;
        return line;
    }

    // Greedy breaking at blanks; the blanks at a break belong to neither line, and a word wider than
    // the line stands alone on it.
    void BreakWords(const TMarkedText& paragraph, std::vector<TLine>& lines) const {
        // Each pass of the do-loop builds one line starting at `start`. Because it is a do-loop,
        // an empty paragraph still yields one empty line. x restarts at 0 for each line, so tab
        // stops count from that line's start.
        const std::u16string& s = paragraph.Text;
        const std::vector<int> glyphs = FFont.Advances(s.data(), static_cast<int>(s.size()));
        const int overhang = FFont.Metrics().tmOverhang;
        size_t start = 0;
        do {
            int x = 0;
            size_t i = start, lastWordEnd = start;
            bool hasWord = false;
            size_t breakAt = s.size(), resumeAt = s.size();
            while (i < s.size()) {
                if (IsBlank(s[i])) {
                    // The first blank after a word marks where the line would end. The blanks
                    // still move x, so the next word is measured at its real position.
                    lastWordEnd = i;
                    for (; i < s.size() && IsBlank(s[i]); ++i)
                        x += Advance(s, glyphs, i, x);
                    continue;
                }
                int w = 0;
                size_t j = i;
                for (; j < s.size() && !IsBlank(s[j]); ++j)
                    w += Advance(s, glyphs, j, x + w);
                // A later word that overflows goes to the next line. Example: width 50, letters
                // 10, blank 5 and no overhang: in "aaa bbb", "bbb" would end at 65, so the line
                // ends at unit 3 and the next starts at 4.
                if (hasWord && x + w + overhang > FWidth) {
                    breakAt = lastWordEnd;
                    resumeAt = i;
                    break;
                }
                x += w;
                hasWord = true;
                i = j;
                // Only the first word on a line can get here, since later words were stopped
                // above. It stays on its line alone, and the blanks after it are skipped.
                if (x + overhang > FWidth) {
                    breakAt = j;
                    for (resumeAt = j; resumeAt < s.size() && IsBlank(s[resumeAt]); ++resumeAt) {
                    }
                    break;
                }
            }
            lines.push_back(Measured(Slice(paragraph, start, breakAt)));
            start = resumeAt;
        } while (start < s.size());
    }

    // Measures a string the same way Measured does, for ellipsis text that is not yet a line.
    int WidthOf(const std::u16string& s) const {
        int x = 0;
        const std::vector<int> glyphs = FFont.Advances(s.data(), static_cast<int>(s.size()));
        for (size_t i = 0; i < s.size(); ++i)
            x += Advance(s, glyphs, i, x);
        return s.empty() ? 0 : x + FFont.Metrics().tmOverhang;
    }

    // The longest head of the line that fits with the ellipsis after it (at least none of it).
    size_t FittingHead(const TLine& line, const std::u16string& tail) const {
        // Units are taken off the head from the end until head plus ellipsis and tail fit. The
        // tail's overhang comes from WidthOf, and the line's own overhang is left out. Example:
        // head 100 wide, width 60, ellipsis and tail 12: units go until the head is at most 48.
        // The result is 0 when nothing fits.
        const int tailWidth = WidthOf(kEllipsis + tail);
        size_t k = line.Content.Text.size();
        int width = line.Width - FFont.Metrics().tmOverhang;
        while (k > 0 && width + tailWidth > FWidth)
            width -= line.Advances[--k];
        return k;
    }

    // Builds head + ellipsis + tail. Marks in the removed middle are dropped, and tail marks move
    // by headEnd + 3 − tailStart. Example: headEnd 4 and tailStart 10 give −3, so unit 12 becomes
    // 9. The result is measured afresh, so its width and tabs reflect the new text.
    TLine Joined(const TLine& line, size_t headEnd, size_t tailStart) const {
        TMarkedText out;
        out.Text = line.Content.Text.substr(0, headEnd) + kEllipsis + line.Content.Text.substr(tailStart);
        const int shift = static_cast<int>(headEnd) + 3 - static_cast<int>(tailStart);
        for (int unit : line.Content.Underlined) {
            if (unit < static_cast<int>(headEnd))
                out.Underlined.push_back(unit);
            else if (unit >= static_cast<int>(tailStart))
                out.Underlined.push_back(unit + shift);
        }
        return Measured(out);
    }

    // A path ellipsis keeps everything from the last slash or backslash and shortens only what
    // comes before it; the kept tail may still overflow. Text with no separator falls through to
    // the word or end ellipsis.
    TLine Shortened(const TLine& line) const {
        const std::u16string& s = line.Content.Text;
        if (FFormat & DT_PATH_ELLIPSIS) {
            const size_t slash = s.find_last_of(u"\\/");
            if (slash != std::u16string::npos) {
                const std::u16string tail = s.substr(slash);
                return Joined(line, std::min(FittingHead(line, tail), slash), slash);
            }
        }
        const size_t head = FittingHead(line, u"");
        if (FFormat & DT_WORD_ELLIPSIS) {
            // Cut at the end of the last whole word that fits, when there is one.
            size_t k = head;
            // Example: "hello world foo" with a head of 13 units steps back to the blank at 11
            // after "world" and gives "hello world...". With no such blank, the plain end ellipsis
            // is used.
            while (k > 0 && !(IsBlank(s[k]) && !IsBlank(s[k - 1])))
                --k;
            if (k > 0)
                return Joined(line, k, s.size());
        }
        return Joined(line, head, s.size());
    }

    // A reference: DrawMarkedText holds the font's shared pointer for as long as the layout is
    // used.
    TFontInstance& FFont;
    UINT FFormat;
    int FWidth;
    int FTabWidth;
};

// Lays out the text, then either reports its extent (DT_CALCRECT) or paints each line, and returns
// the height of the text.
int DrawMarkedText(gdi::TGdiDC& dc, const char16_t* text, size_t length, RECT& rect, UINT format) {
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        // Example: DT_TABSTOP with 4 in bits 8 to 15 gives 4-character tabs, and 0 there gives 8.
        // Those bits are cleared so they are not read as other format flags.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
        if (tabChars == 0)
            tabChars = 8;
    }
    // Empty text: the rectangle collapses to its top-left corner when measuring, and no font is
    // realised.
    if (length == 0) {
        if (format & DT_CALCRECT) {
            rect.right = rect.left;
            rect.bottom = rect.top;
        }
        return 0;
    }
    auto font = FontOf(dc);
    const TEXTMETRICW& metrics = font->Metrics();
    const TMarkedText marked = StripPrefixes(text, length, !(format & DT_NOPREFIX));
    TLayout layout(*font, format, tabChars, rect.right - rect.left);
    const std::vector<TLine> lines = layout.Lines(marked);
    const int lineHeight = metrics.tmHeight + ((format & DT_EXTERNALLEADING) ? metrics.tmExternalLeading : 0);
    const int height = lineHeight * static_cast<int>(lines.size());

    // Layout used the rectangle's given width, so measuring with word breaks wraps at that width.
    // Only right and bottom change.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TLine& line : lines)
            widest = std::max(widest, line.Width);
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }

    int y = rect.top;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical placement applies only to single-line text. Example: top 0, bottom 30 and line
    // height 16 give y = 7.
    if (single && (format & DT_VCENTER))
        y = (rect.top + rect.bottom - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect.bottom - lineHeight;
    for (const TLine& line : lines) {
        int x = rect.left;
        // Each line is aligned on its own width. Example: left 0, right 100 and a 40-pixel line
        // centre at x = 30.
        if (format & DT_CENTER)
            x = (rect.left + rect.right - line.Width) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - line.Width;
        TTextRun run;
        run.Text = line.Content.Text.data();
        run.Count = static_cast<int>(line.Content.Text.size());
        run.Advances = line.Advances;
        run.UnderlinedUnits = line.Content.Underlined;
        TRunPlacement placement;
        placement.X = x;
        placement.Y = y;
        // Lines are clipped to the rectangle unless DT_NOCLIP is given, and their background is
        // filled only in the OPAQUE background mode.
        placement.Options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
        placement.Rect = &rect;
        placement.Opaque = dc.State.BkMode == OPAQUE;
        PaintRun(dc, *font, run, placement);
        y += lineHeight;
    }
    // For single-line text that is centred or at the bottom, the result runs from the top of the
    // rectangle to the bottom of the text. Example: starting at y = 7 with a 16-pixel line gives
    // 23.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return y - rect.top;
    return height;
}

} // namespace

} // namespace os::text

namespace os {

// Draws and returns 0 for nothing when the DC is unknown, the rectangle is missing, or the text is
// null with a nonzero count. A null text with count 0 goes on as empty text.
int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format) {
    auto dc = gdi::FindDC(hdc);
    if (!dc || !rect || (!text && count != 0))
        return 0;
    return text::DrawMarkedText(*dc, text, text::TextLength(text, count), *rect, format);
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    if (!text && count != 0)
        return 0;
    // The count is measured in the UTF-8 input. The converted text's own length is passed on, so
    // the wide call never measures it again.
    const std::u16string wide = text::Utf8ToUtf16(text ? text : "", text::TextLength(text, count));
    return DrawTextW(hdc, wide.data(), static_cast<int>(wide.size()), rect, format);
}

} // namespace os
