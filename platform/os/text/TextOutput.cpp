// Text output and measurement on device contexts: glyphs of the selected font placed by the text
// alignment, turned by the font's escapement and the context's world transform, clipped, and mixed
// into the surface by their coverage.
#include "os/text/TextOutput_Internal.h"
#include "os/text/Utf_Internal.h"

#include <algorithm>
#include <limits>

namespace os::text {

namespace {

// Integer affine map from run space (u along the baseline, v downwards across it, origin at the
// reference point) to surface pixels; every factor is -1, 0 or 1.
struct TRunMap {
    // Surface x = A u + B v + C and y = D u + E v + F, computed in 64 bits.
    int64_t A = 1, B = 0, C = 0, D = 0, E = 1, F = 0;

    // Each coordinate is clamped by TMapping::Limit after the 64-bit sum.
    POINT Map(int64_t u, int64_t v) const {
        return POINT{gdi::TMapping::Limit(A * u + B * v + C), gdi::TMapping::Limit(D * u + E * v + F)};
    }
    // The surface pixel covered by run pixel (u, v).
    POINT Pixel(int u, int v) const {
        // Maps opposite corners of the unit square and takes the minimum, so flipped axes still
        // land on the right cell. With A = -1, u = 3 covers x from C-4 to C-3, giving pixel C-4.
        const POINT p = Map(u, v), q = Map(int64_t{u} + 1, int64_t{v} + 1);
        return POINT{std::min(p.x, q.x), std::min(p.y, q.y)};
    }
    // The rectangle is normalised so left <= right and top <= bottom, whatever the turn.
    RECT Rect(int u0, int v0, int u1, int v1) const {
        const POINT p = Map(u0, v0), q = Map(u1, v1);
        return RECT{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }
};

// Directions of u and v in logical space for the escapement: (x, y) = origin + (r11 u + r12 v, r21 u + r22 v).
struct TTurn {
    int R11, R12, R21, R22;
};
// Indexed by quarter turns counter-clockwise. Turn 1 sends u to (0, -1), so the baseline runs
// upward on a y-down surface, and sends v to (1, 0).
constexpr TTurn kTurns[4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};

// Composes the escapement turn with the context's world mapping and adds the device area's offset.
// With an identity mapping, no turn, origin (10, 20) and Area (5, 7), C = 15 and F = 27.
TRunMap MakeRunMap(const gdi::TGdiDC& dc, int turns, int x0, int y0) {
    const gdi::TMapping& m = dc.State.Map;
    const TTurn& t = kTurns[turns & 3];
    TRunMap r;
    r.A = int64_t{m.A} * t.R11 + int64_t{m.B} * t.R21;
    r.B = int64_t{m.A} * t.R12 + int64_t{m.B} * t.R22;
    r.C = int64_t{m.A} * x0 + int64_t{m.B} * y0 + m.C + dc.Area.left;
    r.D = int64_t{m.D} * t.R11 + int64_t{m.E} * t.R21;
    r.E = int64_t{m.D} * t.R12 + int64_t{m.E} * t.R22;
    r.F = int64_t{m.D} * x0 + int64_t{m.E} * y0 + m.F + dc.Area.top;
    return r;
}

// Limits the logical rectangle, maps it, then shifts it by the device area's origin.
RECT SurfaceRect(const gdi::TGdiDC& dc, const RECT& logical) {
    RECT r = dc.State.Map.MapRect(gdi::LimitRect(logical));
    r.left += dc.Area.left;
    r.right += dc.Area.left;
    r.top += dc.Area.top;
    r.bottom += dc.Area.top;
    return r;
}

// Fills with R2_COPYPEN, within whatever clip the target carries.
void FillSurface(const gdi::TTarget& target, const RECT& rect, uint32_t pixel) {
    gdi::TPaint paint;
    paint.Color = pixel;
    gdi::TPainter painter(target, paint, R2_COPYPEN);
    painter.Fill(rect);
}

// Blends the three low bytes separately, with rounding; the top byte of the result is always zero.
// Black under white ink at coverage 128 gives (32640 + 127) / 255 = 128.
uint32_t Mix(uint32_t dest, uint32_t ink, int coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t d = (dest >> shift) & 0xFF, s = (ink >> shift) & 0xFF;
        const uint32_t v = (d * static_cast<uint32_t>(255 - coverage) + s * static_cast<uint32_t>(coverage) + 127) / 255;
        out |= v << shift;
    }
    return out;
}

// Skips empty and clipped pixels. Monochrome contexts set ink at coverage 128 or more, and full
// coverage writes the ink without blending.
void PaintGlyph(gdi::TSurface& surface, const gdi::TRegion& clip, const TRunMap& map, const TGlyph& glyph, int penU,
                int baseline, uint32_t ink, bool mono) {
    for (int y = 0; y < glyph.Height; ++y) {
        const uint8_t* row = glyph.Coverage.data() + static_cast<size_t>(y) * glyph.Width;
        for (int x = 0; x < glyph.Width; ++x) {
            const int coverage = row[x];
            if (coverage == 0)
                continue;
            // Row 0 of the bitmap lies Top rows above the baseline.
            const POINT p = map.Pixel(penU + glyph.Left + x, baseline - glyph.Top + y);
            if (!clip.Contains(p.x, p.y))
                continue;
            if (mono) {
                if (coverage >= 128)
                    surface.Set(p.x, p.y, ink);
            } else {
                surface.Set(p.x, p.y, coverage == 255 ? ink : Mix(surface.Get(p.x, p.y), ink, coverage));
            }
        }
    }
}

} // namespace

// Overhang plus every advance, summed in 64 bits and clamped to ±kLimit.
int RunWidth(const TFontInstance& font, const TTextRun& run) {
    int64_t width = font.Metrics().tmOverhang;
    for (int advance : run.Advances)
        width += advance;
    return static_cast<int>(std::clamp<int64_t>(width, -gdi::TMapping::kLimit, gdi::TMapping::kLimit));
}

// The order is: alignment offsets, run map, clip, ETO_OPAQUE rectangle, opaque cell, glyphs, then
// lines. It returns the reference point moved past the run.
POINT PaintRun(gdi::TGdiDC& dc, TFontInstance& font, const TTextRun& run, const TRunPlacement& placement) {
    const TEXTMETRICW& metrics = font.Metrics();
    const int width = RunWidth(font, run);
    const UINT horizontal = placement.Align & (TA_CENTER | TA_RIGHT);
    // Centring divides with truncation: a width of 41 gives u0 = -20.
    const int u0 = horizontal == TA_CENTER ? -width / 2 : horizontal == TA_RIGHT ? -width : 0;
    const UINT vertical = placement.Align & TA_BASELINE;
    // Top of the cell relative to the reference point: one ascent above it on the baseline, one
    // cell height above it at the bottom, otherwise at it.
    const int top = vertical == TA_BASELINE ? -metrics.tmAscent : vertical == TA_BOTTOM ? -metrics.tmHeight : 0;
    const int baseline = top + metrics.tmAscent;
    const TRunMap map = MakeRunMap(dc, font.Turns, placement.X, placement.Y);

    const gdi::TTarget target = dc.Target();
    // A copy, so intersecting with an ETO_CLIPPED rectangle leaves the context's clip untouched.
    gdi::TRegion clip = *target.Clip;
    if ((placement.Options & ETO_CLIPPED) && placement.Rect)
        clip = clip.Intersected(SurfaceRect(dc, *placement.Rect));
    const gdi::TTarget clipped{target.Surface, &clip};
    const uint32_t background = dc.Pixel(dc.State.BkColor);
    // The ETO_OPAQUE rectangle is filled through the context clip only, before any text is drawn.
    if ((placement.Options & ETO_OPAQUE) && placement.Rect)
        FillSurface(target, SurfaceRect(dc, *placement.Rect), background);
    // The background covers the run's whole cell, width by tmHeight, but only when there is text.
    if (placement.Opaque && run.Count > 0)
        FillSurface(clipped, map.Rect(u0, top, u0 + width, top + metrics.tmHeight), background);

    const uint32_t ink = dc.Pixel(dc.State.TextColor);
    // Holds the pen position of every unit plus the end. Both units of a pair get positions, but
    // the glyph is drawn at the first.
    std::vector<int> penOf(static_cast<size_t>(run.Count) + 1, u0);
    int pen = u0;
    for (int i = 0; i < run.Count;) {
        int units = 1;
        const char32_t c = CodePointAt(run.Text, run.Count, i, &units);
        for (int k = 0; k < units; ++k) {
            penOf[static_cast<size_t>(i + k)] = pen;
            pen += run.Advances[static_cast<size_t>(i + k)];
        }
        PaintGlyph(*target.Surface, clip, map, font.Glyph(c), penOf[static_cast<size_t>(i)], baseline, ink, dc.IsMono());
        i += units;
    }
    penOf[static_cast<size_t>(run.Count)] = pen;

    // Fills rows baseline + Offset up to Thickness rows on, in ink, between the two pen positions.
    auto line = [&](int from, int to, const TLineMetric& metric) {
        const int v = baseline + metric.Offset;
        FillSurface(clipped, map.Rect(from, v, to, v + metric.Thickness), ink);
    };
    if (font.Underlined && run.Count > 0)
        line(u0, u0 + width, font.Underline);
    if (font.StruckOut && run.Count > 0)
        line(u0, u0 + width, font.Strikeout);
    // Each listed unit gets an underline across its own advance; indices out of range are ignored.
    for (int unit : run.UnderlinedUnits)
        if (unit >= 0 && unit < run.Count)
            line(penOf[static_cast<size_t>(unit)], penOf[static_cast<size_t>(unit)] + run.Advances[static_cast<size_t>(unit)],
                 font.Underline);

    // The returned point moves by +width for left alignment, -width for right and stays put for
    // centre, along the turned baseline. Left-aligned from X = 10 with width 41 returns X = 51.
    const int delta = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -width : width;
    const TTurn& t = kTurns[font.Turns & 3];
    return POINT{gdi::TMapping::Limit(int64_t{placement.X} + int64_t{t.R11} * delta),
                 gdi::TMapping::Limit(int64_t{placement.Y} + int64_t{t.R21} * delta)};
}

} // namespace os::text

namespace os {

namespace {

// Caps a run at 16,777,216 units.
constexpr int kMaxRun = 1 << 24;

// Caller advances in dx, when given, must hold count entries; otherwise the font supplies them.
// With TA_UPDATECP the given x and y are ignored, and the current position is used and then
// updated.
BOOL OutputRun(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, int count, const INT* dx) {
    auto dc = gdi::FindDC(hdc);
    if (!dc || count < 0 || count > kMaxRun || (count > 0 && !text))
        return FALSE;
    auto font = text::FontOf(*dc);
    text::TTextRun run;
    run.Text = text;
    run.Count = count;
    run.Advances = dx ? std::vector<int>(dx, dx + count) : font->Advances(text, count);
    text::TRunPlacement placement;
    const bool updateCP = (dc->State.TextAlign & TA_UPDATECP) != 0;
    placement.X = updateCP ? dc->State.Position.x : x;
    placement.Y = updateCP ? dc->State.Position.y : y;
    placement.Align = dc->State.TextAlign;
    placement.Options = options;
    placement.Rect = rect;
    placement.Opaque = dc->State.BkMode == OPAQUE;
    const POINT end = text::PaintRun(*dc, *font, run, placement);
    if (updateCP)
        dc->State.Position = end;
    return TRUE;
}

} // namespace

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    auto dc = gdi::FindDC(hdc);
    if (!dc || !metrics)
        return FALSE;
    *metrics = text::FontOf(*dc)->Metrics();
    return TRUE;
}

// Counts the leading characters whose cumulative extent stays within maxExtent, stopping at the
// first that does not. Advances 8, 8, 8 with maxExtent 20 give dx 8, 16, 24 and fit 2. The width
// adds overhang and is clamped to 0..INT_MAX.
BOOL GetTextExtentExPointW(HDC hdc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
    auto dc = gdi::FindDC(hdc);
    if (!dc || !size || count < 0 || count > kMaxRun || (count > 0 && !text))
        return FALSE;
    auto font = text::FontOf(*dc);
    const std::vector<int> advances = font->Advances(text, count);
    int64_t extent = 0;
    int fitting = 0;
    bool fits = true;
    for (int i = 0; i < count; ++i) {
        extent += advances[static_cast<size_t>(i)];
        const int clamped = static_cast<int>(std::min<int64_t>(extent, std::numeric_limits<int>::max()));
        if (dx)
            dx[i] = clamped;
        fits = fits && extent <= maxExtent;
        if (fits)
            fitting = i + 1;
    }
    if (fit)
        *fit = fitting;
    const int64_t width = extent + font->Metrics().tmOverhang;
    size->cx = static_cast<LONG>(std::clamp<int64_t>(width, 0, std::numeric_limits<int>::max()));
    size->cy = font->Metrics().tmHeight;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size) {
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}

// Converts the UTF-8 byte count to UTF-16 units. Null text is accepted only with a count of 0,
// read as an empty string.
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) {
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    const std::u16string wide = text::Utf8ToUtf16(text ? text : "", static_cast<size_t>(count));
    return GetTextExtentPoint32W(hdc, wide.data(), static_cast<int>(wide.size()), size);
}

// widths must hold last - first + 1 entries. Each glyph is rendered and cached through Glyph.
BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths) {
    auto dc = gdi::FindDC(hdc);
    if (!dc || !widths || last < first || last > 0x10FFFF)
        return FALSE;
    auto font = text::FontOf(*dc);
    if (!font->IsTrueType())
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = font->Glyph(c).Widths;
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count) {
    return OutputRun(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    const std::u16string wide = text::Utf8ToUtf16(text ? text : "", static_cast<size_t>(count));
    return TextOutW(hdc, x, y, wide.data(), static_cast<int>(wide.size()));
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx) {
    // The unsigned count is checked before narrowing, so a large value cannot turn negative.
    if (count > static_cast<UINT>(kMaxRun))
        return FALSE;
    return OutputRun(hdc, x, y, options, rect, text, static_cast<int>(count), dx);
}

} // namespace os
