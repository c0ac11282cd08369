/*
 * Renders anti-aliased text from a glyph cache held in a process-wide static. A font is cached on
 * first use in a 1-based slot, either the next free one or one freed by eviction, and each of its
 * characters is rendered on first use at a multiple of its size, then averaged down to a coverage
 * map. Measuring splits the text into lines, wrapping words when asked, and sums the cached
 * advances. Drawing builds the block's coverage in one shared work bitmap, copies the
 * destination's background into the other, mixes the ink in by coverage and copies the result
 * back, turning both copies for vertical text.
 */
#include "RTL/COMPONENTS/XP/XPSmoothText.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPDrawing_Internal.h"

#include "os/text/Text.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace gorvik {

namespace {

// A 24-bit top-down DIB section with its own memory context, for direct row access.
class TFastBMP {
public:
    TFastBMP(int width, int height) : FWidth(width), FHeight(height) {
        // Rows are padded to a multiple of four bytes: width % 4 is exactly the padding 3·width
        // needs, e.g. width 5 gives 15 + 1 = 16 and width 2 gives 6 + 2 = 8.
        FStride = width * 3 + width % 4;
        os::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so Row(0) is the top row of the image.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        FBitmap = os::CreateDIBSection(nullptr, &info, os::DIB_RGB_COLORS, &bits, nullptr, 0);
        FBits = static_cast<uint8_t*>(bits);
        FDC = os::CreateCompatibleDC(nullptr);
        FOld = os::SelectObject(FDC, FBitmap);
    }
    ~TFastBMP() {
        os::SelectObject(FDC, FOld);
        os::DeleteDC(FDC);
        os::DeleteObject(FBitmap);
    }
    TFastBMP(const TFastBMP&) = delete;
    TFastBMP& operator=(const TFastBMP&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    os::HDC DC() const { return FDC; }
    uint8_t* Row(int y) const { return FBits + static_cast<size_t>(y) * static_cast<size_t>(FStride); }
    void Fill(int width, int height, uint8_t value) {
        // Pending GDI drawing into the section must land before its memory is written directly, or
        // it could overwrite the fill afterwards.
        os::GdiFlush();
        for (int y = 0; y < std::min(height, FHeight); ++y)
            std::fill_n(Row(y), std::min(width, FWidth) * 3, value);
    }

private:
    int FWidth, FHeight, FStride;
    os::HBITMAP FBitmap = nullptr;
    uint8_t* FBits = nullptr;
    os::HDC FDC = nullptr;
    os::HGDIOBJ FOld = nullptr;
};

// One cached font: its own copy of the font and the glyphs rendered so far. Glyphs are kept by
// character only once rendered, so a font costs what it has drawn, not a table of every code unit.
struct TSmoothSymbolSet {
    // A copy made by CopyFont, so the cache never depends on the caller's font object living on.
    std::unique_ptr<vcl::TFont> Font;
    std::unordered_map<char16_t, TSmoothGlyph> Glyphs;
    // Width x Height summed over this font's rendered glyphs; subtracted from the cache total when
    // the font is evicted.
    int64_t Pixels = 0;
};

struct TSmoothCache {
    std::array<std::unique_ptr<TSmoothSymbolSet>, kSmoothFontSlots + 1> Slots; // 1-based
    // The slot evicted last, 0 when none; Evict searches round-robin from the slot after it.
    int LastEvicted = 0;
    int64_t Pixels = 0; // kept as glyphs are rendered and fonts evicted
    int Pinned = 0;     // the font being drawn, never evicted
    // Shared work bitmaps of equal size that only ever grow (see EnsureWork); Coverage holds the
    // block's grey map and Mixing the background being inked.
    std::unique_ptr<TFastBMP> Coverage, Mixing;
};

// Made on first use, which may come after the library's unloading was registered: kept until the
// process ends, so that ClearCache at the unloading still finds it.
TSmoothCache& Cache() {
    static auto* cache = new TSmoothCache();
    return *cache;
}

bool SameFont(const vcl::TFont& a, const vcl::TFont& b) {
    // A font given by a positive pixel height is matched on height, any other on point size.
    // Colour is not compared, because glyphs are coverage maps drawn in black and the ink is
    // applied only when mixing.
    const bool sameSize = a.GetHeight() > 0 ? b.GetHeight() == a.GetHeight() : b.GetSize() == a.GetSize();
    return sameSize && a.GetName() == b.GetName() && a.GetPitch() == b.GetPitch() &&
           a.GetPixelsPerInch() == b.GetPixelsPerInch() && a.GetStyle() == b.GetStyle();
}

std::unique_ptr<vcl::TFont> CopyFont(const vcl::TFont& source) {
    auto font = std::make_unique<vcl::TFont>();
    font->SetPixelsPerInch(source.GetPixelsPerInch());
    font->SetName(source.GetName());
    // Height <= 0 means the font is described by its size, so the size is copied instead of a
    // height that would override it.
    if (source.GetHeight() <= 0)
        font->SetSize(source.GetSize());
    else
        font->SetHeight(source.GetHeight());
    font->SetColor(source.GetColor());
    font->SetPitch(source.GetPitch());
    font->SetStyle(source.GetStyle());
    return font;
}

int UsedCount() {
    const auto& slots = Cache().Slots;
    int n = 0;
    // Counts filled slots from slot 1 up to the first empty one.
    while (n < kSmoothFontSlots && slots[static_cast<size_t>(n + 1)])
        ++n;
    return n;
}

// Frees the next cached font after the last one evicted and returns its slot; 0 when every cached
// font is the one being drawn (nothing can go then).
int Evict() {
    TSmoothCache& cache = Cache();
    int slot = cache.LastEvicted;
    bool found = false;
    for (int tries = 0; tries < kSmoothFontSlots && !found; ++tries) {
        // Wraps 1000 back to 1, so with LastEvicted 3 the order is 4, 5, ..., 1000, 1, 2, 3; empty
        // slots and the pinned one are skipped.
        slot = slot % kSmoothFontSlots + 1;
        found = cache.Slots[static_cast<size_t>(slot)] && slot != cache.Pinned;
    }
    if (!found)
        return 0;
    // The evicted font's pixels leave the running total before its set is freed.
    cache.Pixels -= cache.Slots[static_cast<size_t>(slot)]->Pixels;
    cache.Slots[static_cast<size_t>(slot)].reset();
    cache.LastEvicted = slot;
    return slot;
}

TSmoothGlyph RenderGlyph(const vcl::TFont& font, char16_t c) {
    vcl::TBitmap scratch;
    scratch.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    vcl::TCanvas* canvas = scratch.GetCanvas();
    canvas->SetFont(const_cast<vcl::TFont*>(&font));
    // The cell height is measured in the unscaled font, and every glyph of this font receives this
    // same Height.
    const int h = canvas->TextHeight("X");
    // The supersampling factor: a 20-pixel font is drawn 16 times larger, a 60-pixel one 8 times,
    // anything taller than 100 pixels 4 times.
    const int f = h <= 50 ? 16 : h <= 100 ? 8 : 4;
    vcl::TFont* big = canvas->GetFont();
    big->SetColor(vcl::clBlack);
    // A size below 1 means the font is set by height, so the height is scaled instead of the size.
    if (big->GetSize() < 1)
        big->SetHeight(big->GetHeight() * f);
    else
        big->SetSize(big->GetSize() * f);
    const std::u16string one(1, c);
    const int e = canvas->TextExtentW(one).cx;
    int a = e;
    os::TEXTMETRICW tm;
    os::GetTextMetricsW(canvas->GetHandle(), &tm);
    os::ABC abc;
    // For TrueType fonts the ink ends at A + B, which can pass the advance for italics; otherwise
    // the overhang is added to the extent.
    if ((tm.tmPitchAndFamily & os::TMPF_TRUETYPE) && os::GetCharABCWidthsW(canvas->GetHandle(), c, c, &abc))
        a = abc.abcA + static_cast<int>(abc.abcB);
    else
        a = e + tm.tmOverhang;
    // Adding 0.99 rounds the scaled width up: an extent of 130 at f = 16 gives 8.125 + 0.99,
    // truncated to 9 pixels.
    const int w = static_cast<int>(std::max(e, a) / static_cast<double>(f) + 0.99);
    TSmoothGlyph glyph;
    glyph.Width = w;
    glyph.Height = h;
    glyph.Advance = static_cast<int>(e / static_cast<double>(f) + 0.99);
    // An empty cell keeps its advance and gets an all-paper map, so the blit loops still index it
    // correctly.
    if (w <= 0 || h <= 0) {
        glyph.Width = std::max(w, 0);
        glyph.Coverage.assign(static_cast<size_t>(glyph.Width) * static_cast<size_t>(std::max(h, 0)), 255);
        return glyph;
    }
    scratch.SetSize(w * f, h * f);
    canvas->GetBrush()->SetColor(vcl::clWhite);
    canvas->FillRect(vcl::Rect(0, 0, w * f, h * f));
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
    if (big->GetStyle().Contains(vcl::fsUnderline)) // the underline reaches the right edge
        canvas->TextOutW(w * f - canvas->TextExtentW(u" ").cx / 2, 0, u" ");
    canvas->TextOutW(0, 0, one);
    // The text must be drawn into the bitmap before its scan lines are read.
    os::GdiFlush();
    glyph.Coverage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < f; ++dy) {
                const auto* row = static_cast<const uint8_t*>(scratch.ScanLine(y * f + dy)) + static_cast<size_t>(x * f) * 3;
                for (int dx = 0; dx < f; ++dx)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += row[dx * 3 + k];
            }
            // Each output byte averages the f x f block in every channel and then the three
            // channel averages; white paper gives 255, solid black ink 0.
            const int n = f * f;
            glyph.Coverage[static_cast<size_t>(y * w + x)] =
                static_cast<uint8_t>((sum[0] / n + sum[1] / n + sum[2] / n) / 3);
        }
    }
    return glyph;
}

TSmoothSymbolSet& SetFor(vcl::TFont* font) {
    int slot = FindFont(font);
    if (slot == 0)
        slot = AddFont(font);
    // AddFont may evict another font; the pinned slot of the text being drawn is never chosen.
    return *Cache().Slots[static_cast<size_t>(slot)];
}

const TSmoothGlyph& GlyphIn(TSmoothSymbolSet& set, char16_t c) {
    auto it = set.Glyphs.find(c);
    if (it != set.Glyphs.end())
        return it->second;
    TSmoothGlyph glyph = RenderGlyph(*set.Font, c);
    const int64_t pixels = static_cast<int64_t>(glyph.Width) * glyph.Height;
    set.Pixels += pixels;
    Cache().Pixels += pixels;
    // unordered_map keeps references to elements across rehashing, so the returned glyph stays
    // valid until its font is evicted or the cache cleared.
    return set.Glyphs.emplace(c, std::move(glyph)).first->second;
}

// Keeps the font's slot from eviction while a text is drawn with it.
class TPinScope {
public:
    // The previous pin is saved and restored, so nested scopes leave the outer font pinned.
    explicit TPinScope(int slot) : FOld(Cache().Pinned) { Cache().Pinned = slot; }
    ~TPinScope() { Cache().Pinned = FOld; }
    TPinScope(const TPinScope&) = delete;
    TPinScope& operator=(const TPinScope&) = delete;

private:
    int FOld;
};

int LineWidth(TSmoothSymbolSet& set, const std::u16string& line) {
    if (line.empty())
        return 0;
    int width = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        width += GlyphIn(set, line[i]).Advance;
    // All but the last character count by advance and the last by its full cell width, so "ab"
    // measures Advance(a) + Width(b) and the last character's ink is included.
    return width + GlyphIn(set, line.back()).Width;
}

bool IsWordChar(char16_t c) {
    if (c == u'_')
        return true;
    os::WORD type = 0;
    // Letters and digits as classified by the system's CT_CTYPE1 table count as word characters.
    os::GetStringTypeW(os::CT_CTYPE1, &c, 1, &type);
    return (type & (os::C1_ALPHA | os::C1_DIGIT)) != 0;
}

std::u16string NextWord(const std::u16string& text, size_t& position) {
    if (position >= text.size())
        return {};
    // A CR LF pair comes back as one token, so wrapping treats it as a single break.
    if (text.compare(position, 2, u"\r\n") == 0) {
        position += 2;
        return u"\r\n";
    }
    const size_t start = position;
    if (IsWordChar(text[position])) {
        while (position < text.size() && IsWordChar(text[position]))
            ++position;
    } else {
        // Any other character, such as a space or a comma, is a word on its own: "ab, c" yields
        // "ab", ",", " " and "c".
        ++position;
    }
    return text.substr(start, position - start);
}

std::u16string TrimRight(std::u16string s) {
    // Drops trailing spaces and control characters, which carry no visible ink.
    while (!s.empty() && s.back() <= u' ')
        s.pop_back();
    return s;
}

// Takes the next line of the text that fits the rectangle's width; hadBreak tells whether the line
// ended at a line break (whose two characters are removed with it).
std::u16string WrapLine(vcl::TCanvas* canvas, const vcl::TRect& r, std::u16string& text, bool& hadBreak) {
    hadBreak = false;
    if (text.empty())
        return {};
    // Without a usable width the text is split only at line breaks; the last line takes the rest
    // of the text.
    if (vcl::RectWidth(r) <= 0) {
        const size_t at = text.find(u"\r\n");
        std::u16string line = text.substr(0, at);
        text.erase(0, at == std::u16string::npos ? text.size() : at + 2);
        return line;
    }
    std::u16string line;
    size_t position = 0;
    for (;;) {
        const std::u16string word = NextWord(text, position);
        if (word.empty()) {
            line = text;
            text.clear();
            return line;
        }
        if (word == u"\r\n") {
            text.erase(0, line.size() + 2);
            hadBreak = true;
            return line;
        }
        // Only xtfNoPrefix is passed, so this measurement never wraps again; trailing spaces are
        // trimmed from the measure but stay in the line that is taken.
        if (SmoothTextWidth(canvas, TrimRight(line + word), r, xtfNoPrefix) > vcl::RectWidth(r)) {
            // A single word wider than the rectangle becomes a line of its own rather than an
            // endless run of empty lines.
            if (line.empty())
                line = word;
            // The word that did not fit stays at the front of the text and starts the next line.
            text.erase(0, line.size());
            return line;
        }
        line += word;
    }
}

vcl::TRect TextRectFor(const vcl::TRect& rect, uint8_t flags) {
    if (!(flags & xtfVertical))
        return rect;
    // Vertical text runs along the rectangle's height, so lines wrap within a rectangle with width
    // and height swapped.
    return vcl::Bounds(rect.left, rect.top, vcl::RectHeight(rect), vcl::RectWidth(rect));
}

std::vector<std::u16string> SplitLines(vcl::TCanvas* canvas, const std::u16string& text, const vcl::TRect& rect,
                                       uint8_t flags, std::vector<bool>* breaks = nullptr) {
    std::vector<std::u16string> lines;
    // Without word wrap the whole text is one line, line breaks included.
    if (!(flags & xtfWordWrap)) {
        lines.push_back(text);
        if (breaks)
            breaks->push_back(false);
        return lines;
    }
    const vcl::TRect r = TextRectFor(rect, flags);
    std::u16string rest = text;
    while (!rest.empty()) {
        bool hadBreak = false;
        lines.push_back(WrapLine(canvas, r, rest, hadBreak));
        if (breaks)
            breaks->push_back(hadBreak);
    }
    return lines;
}

void EnsureWork(int width, int height) {
    TSmoothCache& cache = Cache();
    if (cache.Coverage && cache.Coverage->Width() >= width && cache.Coverage->Height() >= height)
        return;
    // Each dimension grows to the larger of the request and the current size: 100x20 asked for
    // 80x30 becomes 100x30.
    const int w = std::max(width, cache.Coverage ? cache.Coverage->Width() : 1);
    const int h = std::max(height, cache.Coverage ? cache.Coverage->Height() : 1);
    cache.Coverage = std::make_unique<TFastBMP>(std::max(w, 1), std::max(h, 1));
    cache.Mixing = std::make_unique<TFastBMP>(std::max(w, 1), std::max(h, 1));
}

// Shortens the text with "..." until its block fits the available length.
void ApplyEllipsis(vcl::TCanvas* canvas, std::u16string& text, const vcl::TRect& rect, uint8_t flags, uint8_t ellipsis,
                   int available, int& blockWidth) {
    if (ellipsis == xteNone || blockWidth <= available)
        return;
    // The path mode keeps everything from the last backslash and drops characters before it:
    // "C:\dir\file.txt" becomes "C:\di...\file.txt", then shorter.
    if (ellipsis == xtePath) {
        const size_t slash = text.rfind(u'\\');
        if (slash != std::u16string::npos) {
            const std::u16string tail = text.substr(slash);
            std::u16string head = text.substr(0, slash);
            while (blockWidth > available && !head.empty()) {
                head.pop_back();
                text = head + u"..." + tail;
                blockWidth = SmoothTextWidth(canvas, text, rect, flags);
            }
        }
    }
    // Every other mode, and a path that still does not fit or has no backslash, cuts the end:
    // "Hello" becomes "Hell...", "Hel..." and so on until it fits or nothing is left.
    std::u16string head = text;
    while (blockWidth > available && !head.empty()) {
        head.pop_back();
        text = head + u"...";
        blockWidth = SmoothTextWidth(canvas, text, rect, flags);
    }
}

} // namespace

// ---- Cache ----------------------------------------------------------------------------------

bool FontCached(vcl::TFont* font) { return FindFont(font) != 0; }

int FindFont(vcl::TFont* font) {
    const auto& slots = Cache().Slots;
    // Slots are filled from 1 upward, so the scan stops at the first empty one.
    for (int i = 1; i <= kSmoothFontSlots && slots[static_cast<size_t>(i)]; ++i)
        if (SameFont(*slots[static_cast<size_t>(i)]->Font, *font))
            return i;
    return 0;
}

int AddFont(vcl::TFont* font) {
    TSmoothCache& cache = Cache();
    const int next = UsedCount() + 1;
    int slot = next;
    // Eviction happens when all slots are used, or when the pixel total is over the limit and
    // either no font was evicted yet or the free slot directly follows the last one evicted.
    if (next > kSmoothFontSlots ||
        ((cache.LastEvicted == 0 || next == cache.LastEvicted + 1) && cache.Pixels > kSmoothPixelLimit)) {
        // With only the pinned font cached there is nothing to evict: the new font takes the
        // free slot after it, and the pixels stay over the limit until a later font can evict.
        if (const int evicted = Evict())
            slot = evicted;
    }
    auto set = std::make_unique<TSmoothSymbolSet>();
    set->Font = CopyFont(*font);
    cache.Slots[static_cast<size_t>(slot)] = std::move(set);
    return slot;
}

const TSmoothGlyph& SmoothGlyph(vcl::TFont* font, char16_t character) { return GlyphIn(SetFor(font), character); }

int SmoothCacheFontCount() { return UsedCount(); }
int64_t SmoothCachePixelTotal() { return Cache().Pixels; }

// Pinned is left as it is, so a pin scope around a call still restores its slot afterwards.
void ClearCache() {
    TSmoothCache& cache = Cache();
    for (auto& slot : cache.Slots)
        slot.reset();
    cache.LastEvicted = 0;
    cache.Pixels = 0;
    cache.Coverage.reset();
    cache.Mixing.reset();
}

// ---- Measuring ------------------------------------------------------------------------------

int SmoothTextWidth(vcl::TCanvas* canvas, const std::u16string& text, const vcl::TRect& rect, uint8_t flags) {
    if (text.empty())
        return 0;
    TSmoothSymbolSet& set = SetFor(canvas->GetFont());
    int widest = 0;
    for (const std::u16string& line : SplitLines(canvas, text, rect, flags))
        widest = std::max(widest, LineWidth(set, line));
    return widest;
}

int SmoothTextHeight(vcl::TCanvas* canvas, const std::u16string& text, const vcl::TRect& rect, uint8_t flags) {
    TSmoothSymbolSet& set = SetFor(canvas->GetFont());
    const std::u16string sample = text.empty() ? u"X" : text;
    int64_t sum = 0;
    for (char16_t c : sample)
        sum += GlyphIn(set, c).Height;
    // All glyphs of one font share the height from RenderGlyph, so the average equals that height.
    // With wrapping the result is that height times the number of lines, e.g. 16 x 3 = 48.
    const int average = static_cast<int>(rtl::Round(static_cast<double>(sum) / sample.size()));
    const int lines = (flags & xtfWordWrap) ? static_cast<int>(SplitLines(canvas, text, rect, flags).size()) : 1;
    return average * lines;
}

// ---- Drawing --------------------------------------------------------------------------------

void SmoothDrawText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& source, uint8_t ellipsis,
                    uint8_t flags, uint8_t layout, uint8_t alignment, vcl::TColor color, vcl::TFont* font) {
    canvas->SetFont(font);
    const os::HDC dc = canvas->GetHandle();
    // The clip reaches one pixel beyond the rectangle so that the focus frame drawn below stays
    // visible.
    TClipScope clip(dc, vcl::InflateRectBy(rect, 1, 1));
    const int fontSlot = FindFont(canvas->GetFont()) ? FindFont(canvas->GetFont()) : AddFont(canvas->GetFont());
    // The slot stays pinned until the function returns, so the glyph references taken below keep
    // their font.
    TPinScope pin(fontSlot);
    std::u16string text = source;
    // The 1-based position of the accelerator in the stripped text; 0 with xtfNoPrefix, which no
    // position matches.
    const int accelerator = (flags & xtfNoPrefix) ? 0 : StripAccelerators(text);

    const bool vertical = flags & xtfVertical;
    uint8_t blockAlignment = alignment, blockLayout = layout;
    if (vertical) {
        static const uint8_t kLayoutCw[3] = {xtlTop, xtlBottom, xtlCenter};   // by alignment
        static const uint8_t kAlignCw[3] = {xtaRight, xtaCenter, xtaLeft};    // by layout
        static const uint8_t kLayoutCcw[3] = {xtlBottom, xtlTop, xtlCenter};
        static const uint8_t kAlignCcw[3] = {xtaLeft, xtaCenter, xtaRight};
        // Out-of-range values are clamped to 2. Clockwise, a left alignment (0) becomes the top
        // layout and a top layout (0) becomes the right alignment, because the block is laid out
        // before it is turned.
        const size_t a = alignment > 2 ? 2 : alignment, l = layout > 2 ? 2 : layout;
        if (flags & xtfClockwise) {
            blockLayout = kLayoutCw[a];
            blockAlignment = kAlignCw[l];
        } else {
            blockLayout = kLayoutCcw[a];
            blockAlignment = kAlignCcw[l];
        }
    }

    const int blockHeight = text.empty() ? 0 : SmoothTextHeight(canvas, text, rect, flags);
    int blockWidth = SmoothTextWidth(canvas, text, rect, flags);
    const int available = vertical ? vcl::RectHeight(rect) : vcl::RectWidth(rect);
    ApplyEllipsis(canvas, text, rect, flags, ellipsis, available, blockWidth);
    EnsureWork(blockWidth, blockHeight);
    TSmoothCache& cache = Cache();
    TFastBMP& coverage = *cache.Coverage;
    TFastBMP& mixing = *cache.Mixing;

    // Coverage of the block, line by line.
    coverage.Fill(blockWidth, blockHeight, 255);
    // One line's height: an empty text wraps into no lines at all.
    const int lineHeight = SmoothTextHeight(canvas, u"", rect, static_cast<uint8_t>(flags & ~xtfWordWrap));
    std::vector<bool> breaks;
    const std::vector<std::u16string> lines = SplitLines(canvas, text, rect, flags, &breaks);
    TSmoothSymbolSet* plain = &SetFor(canvas->GetFont());
    std::unique_ptr<vcl::TFont> underlined;
    int count = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::u16string& line = lines[n];
        const int lineWidth = LineWidth(*plain, TrimRight(line));
        // Lines are aligned within the block by the caller's alignment, measured without trailing
        // spaces so right and centred lines don't shift.
        int x = alignment == xtaRight ? blockWidth - lineWidth : alignment == xtaCenter ? (blockWidth - lineWidth) / 2 : 0;
        const int y0 = static_cast<int>(n) * lineHeight;
        for (char16_t c : line) {
            // Counts positions in the stripped text so the accelerator character can be found
            // across wrapped lines.
            ++count;
            TSmoothSymbolSet* set = plain;
            if (count == accelerator) {
                underlined = CopyFont(*canvas->GetFont());
                vcl::TFontStyles style = underlined->GetStyle();
                style.Include(vcl::fsUnderline);
                underlined->SetStyle(style);
                set = &SetFor(underlined.get());
                plain = &SetFor(canvas->GetFont()); // the plain font's slot is pinned and stays
            }
            const TSmoothGlyph& g = GlyphIn(*set, c);
            for (int gy = 0; gy < g.Height && y0 + gy < blockHeight; ++gy) {
                uint8_t* row = coverage.Row(y0 + gy);
                for (int gx = 0; gx < g.Width; ++gx) {
                    const int px = x + gx;
                    const uint8_t d = g.Coverage[static_cast<size_t>(gy * g.Width + gx)];
                    // Only inked pixels are written, clipped to the block, and they replace
                    // whatever an earlier glyph left there.
                    if (d == 255 || px < 0 || px >= blockWidth)
                        continue;
                    row[px * 3] = row[px * 3 + 1] = row[px * 3 + 2] = d;
                }
            }
            x += g.Advance;
        }
        // Wrapping removed the CR LF, so its two characters are counted here to keep the positions
        // in step with the text.
        if (breaks[n])
            count += 2;
    }

    // Where the block goes.
    const int extentW = vertical ? blockHeight : blockWidth, extentH = vertical ? blockWidth : blockHeight;
    // Vertical blocks occupy their height across and their width down once turned, which is why
    // extents swap for positioning.
    const int bx = blockAlignment == xtaRight ? rect.right - extentW
                 : blockAlignment == xtaCenter ? (rect.left + rect.right - extentW) / 2 : rect.left;
    const int by = blockLayout == xtlCenter ? (rect.top + rect.bottom - extentH) / 2
                 : blockLayout == xtlBottom ? rect.bottom - extentH : rect.top;
    const bool cw = flags & xtfClockwise;

    // Background into the mixing bitmap, turned back into the block's orientation.
    if (vertical) {
        os::SetGraphicsMode(mixing.DC(), os::GM_ADVANCED);
        // Under a world transform x' = x·eM11 + y·eM21 + eDx and y' = x·eM12 + y·eM22 + eDy, so
        // clockwise maps (x, y) to (y, blockHeight − x), turning the destination's background into
        // the block's horizontal orientation.
        const os::XFORM back = cw ? os::XFORM{0, -1, 1, 0, 0, static_cast<float>(blockHeight)}
                                  : os::XFORM{0, 1, -1, 0, static_cast<float>(blockWidth), 0};
        os::SetWorldTransform(mixing.DC(), &back);
        os::BitBlt(mixing.DC(), 0, 0, extentW, extentH, dc, bx, by, os::SRCCOPY);
        // The mixing DC is shared across calls, so its transform and mode are reset for later
        // horizontal draws.
        os::ModifyWorldTransform(mixing.DC(), nullptr, os::MWT_IDENTITY);
        os::SetGraphicsMode(mixing.DC(), os::GM_COMPATIBLE);
    } else {
        os::BitBlt(mixing.DC(), 0, 0, blockWidth, blockHeight, dc, bx, by, os::SRCCOPY);
    }
    os::GdiFlush();

    const os::COLORREF rgb = vcl::ColorToRGB(color);
    // A COLORREF keeps red in its low byte while DIB pixels are stored blue first, so ink[0] is
    // blue to match the byte order.
    const int ink[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>(rgb & 0xFF)};
    for (int y = 0; y < blockHeight; ++y) {
        const uint8_t* cov = coverage.Row(y);
        uint8_t* mix = mixing.Row(y);
        for (int x = 0; x < blockWidth; ++x) {
            const int d = cov[x * 3];
            if (d == 255)
                continue;
            for (int k = 0; k < 3; ++k)
                mix[x * 3 + k] = d == 0 ? static_cast<uint8_t>(ink[k])
                                        : static_cast<uint8_t>((d * mix[x * 3 + k] + (255 - d) * ink[k]) >> 8);
        }
    }

    if (vertical) {
        // The caller's mode and transform are saved and restored so its canvas is left unchanged.
        const int oldMode = os::SetGraphicsMode(dc, os::GM_ADVANCED);
        os::XFORM oldTransform;
        os::GetWorldTransform(dc, &oldTransform);
        const os::XFORM turn = cw ? os::XFORM{0, 1, -1, 0, static_cast<float>(bx + blockHeight), static_cast<float>(by)}
                                  : os::XFORM{0, -1, 1, 0, static_cast<float>(bx), static_cast<float>(by + blockWidth)};
        os::SetWorldTransform(dc, &turn);
        os::BitBlt(dc, 0, 0, blockWidth, blockHeight, mixing.DC(), 0, 0, os::SRCCOPY);
        os::SetWorldTransform(dc, &oldTransform);
        os::SetGraphicsMode(dc, oldMode);
    } else {
        os::BitBlt(dc, bx, by, blockWidth, blockHeight, mixing.DC(), 0, 0, os::SRCCOPY);
    }

    if (flags & xtfFocusRect) {
        // The frame surrounds the placed block, cut to the rectangle and grown by one pixel.
        vcl::TRect focus = vcl::InflateRectBy(vcl::IntersectRects(vcl::Bounds(bx, by, extentW, extentH), rect), 1, 1);
        os::SetTextColor(dc, vcl::ColorToRGB(vcl::clWindowFrame));
        os::SetBkColor(dc, vcl::ColorToRGB(vcl::clBtnFace));
        os::DrawFocusRect(dc, &focus);
    }
}

void SmoothDrawTextEx(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, uint8_t ellipsis,
                      uint8_t flags, uint8_t layout, uint8_t alignment, vcl::TColor color, vcl::TFont* font) {
    // The highlight pass is drawn one pixel down and right first, then the shadow pass on top at
    // the original rectangle.
    if (flags & xtfDisabled) {
        SmoothDrawText(canvas, vcl::OffsetRectBy(rect, 1, 1), text, ellipsis, flags, layout, alignment, vcl::clBtnHighlight,
                       font);
        SmoothDrawText(canvas, rect, text, ellipsis, flags, layout, alignment, vcl::clBtnShadow, font);
        return;
    }
    SmoothDrawText(canvas, rect, text, ellipsis, flags, layout, alignment, color, font);
}

} // namespace gorvik
