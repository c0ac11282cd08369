// Copying rectangles of pixels: PatBlt, BitBlt, StretchBlt, MaskBlt, TransparentBlt and AlphaBlend.
//
// Every blit is described in the destination's logical coordinates: a rectangle of W x H pixels
// whose pixel (u, v) takes the source pixel (XMap[u], YMap[v]). The destination rectangle is mapped
// to device pixels and walked span by span inside the clip region; each span first gathers its
// source pixels (converted between colour and monochrome as the contexts' colours say), then
// combines them with the destination.
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>
#include <deque>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace os::gdi {

namespace {

enum class EConvert : uint8_t { None, MonoToColor, ColorToMono };

class THalftone;

struct TSourceView {
    std::shared_ptr<TSurface> Surface; // what the maps point into
    std::vector<int> XMap;             // logical column -> source surface column
    std::vector<int> YMap;             // logical row -> source surface row
    EConvert Convert = EConvert::None;
    uint32_t Zero = 0;     // colour of monochrome 0 bits (destination text colour)
    uint32_t One = 0;      // colour of monochrome 1 bits (destination background colour)
    uint32_t SourceBk = 0; // source background colour: the colour that becomes 1 in monochrome
    // Set when the pixels are averaged on demand, row by row (logical coordinates, maps unused).
    std::shared_ptr<THalftone> Halftone;
};

// The blit rectangle in the destination's logical coordinates.
struct TBlitRect {
    int X = 0, Y = 0, W = 0, H = 0;
};

// Source index of destination index i when n destination pixels show m source pixels.
int Stretched(int i, int n, int m, bool mirror) {
    const int k = static_cast<int>(static_cast<int64_t>(i) * m / n);
    return mirror ? m - 1 - k : k;
}

// Keeps the part of the blit whose source pixels exist: maps are monotonic, so the valid logical
// indices form one interval per axis.
bool TrimToSource(TBlitRect& rect, TSourceView& view, const RECT& sourceBounds) {
    auto trim = [](std::vector<int>& map, int lo, int hi, int& origin, int& size) {
        int first = 0, last = static_cast<int>(map.size());
        while (first < last && (map[static_cast<size_t>(first)] < lo || map[static_cast<size_t>(first)] >= hi))
            ++first;
        while (last > first && (map[static_cast<size_t>(last - 1)] < lo || map[static_cast<size_t>(last - 1)] >= hi))
            --last;
        map = std::vector<int>(map.begin() + first, map.begin() + last);
        origin += first;
        size = last - first;
    };
    trim(view.XMap, sourceBounds.left, sourceBounds.right, rect.X, rect.W);
    trim(view.YMap, sourceBounds.top, sourceBounds.bottom, rect.Y, rect.H);
    return rect.W > 0 && rect.H > 0;
}

// Builds the source view of the visible part `rect` of a blit of the logical rectangle `full`
// from the source context's rectangle (sx, sy, sw, sh); nearest pixels when sizes differ. False
// when the source context cannot serve.
bool MakeSourceView(TGdiDC& dest, TGdiDC& src, TBlitRect& rect, const TBlitRect& full, int sx, int sy, int sw,
                    int sh, bool mirrorX, bool mirrorY, TSourceView& view) {
    const TMapping& m = src.State.Map;
    if (!m.IsTranslation())
        return false;
    const int baseX = src.SurfaceX(TMapping::Limit(int64_t{sx} + m.C)),
              baseY = src.SurfaceY(TMapping::Limit(int64_t{sy} + m.F));
    view.Surface = src.Surface;
    view.XMap.resize(static_cast<size_t>(rect.W));
    view.YMap.resize(static_cast<size_t>(rect.H));
    for (int u = 0; u < rect.W; ++u)
        view.XMap[static_cast<size_t>(u)] = baseX + Stretched(rect.X - full.X + u, full.W, sw, mirrorX);
    for (int v = 0; v < rect.H; ++v)
        view.YMap[static_cast<size_t>(v)] = baseY + Stretched(rect.Y - full.Y + v, full.H, sh, mirrorY);
    const bool srcMono = src.IsMono(), dstMono = dest.IsMono();
    view.Convert = srcMono == dstMono ? EConvert::None : srcMono ? EConvert::MonoToColor : EConvert::ColorToMono;
    view.Zero = dest.Pixel(dest.State.TextColor);
    view.One = dest.Pixel(dest.State.BkColor);
    view.SourceBk = ColorToPixel(ResolveColor(src.State.BkColor));
    RECT bounds = src.Area;
    bounds.left = std::max(bounds.left, LONG{0});
    bounds.top = std::max(bounds.top, LONG{0});
    bounds.right = std::min(bounds.right, static_cast<LONG>(src.Surface->Width()));
    bounds.bottom = std::min(bounds.bottom, static_cast<LONG>(src.Surface->Height()));
    return TrimToSource(rect, view, bounds);
}

// The part of a logical rectangle that the destination's clip region can show.
TBlitRect VisiblePart(TGdiDC& dest, const TBlitRect& full) {
    const RECT clip = dest.Target().Clip->Bounds();
    const RECT logical = dest.State.Map.UnmapRect(RECT{clip.left - dest.Area.left, clip.top - dest.Area.top,
                                                       clip.right - dest.Area.left, clip.bottom - dest.Area.top});
    const int64_t left = std::max<int64_t>(full.X, logical.left), top = std::max<int64_t>(full.Y, logical.top);
    const int64_t right = std::min<int64_t>(int64_t{full.X} + full.W, logical.right),
                  bottom = std::min<int64_t>(int64_t{full.Y} + full.H, logical.bottom);
    if (left >= right || top >= bottom)
        return TBlitRect{full.X, full.Y, 0, 0};
    return TBlitRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top)};
}

// A copy of the source pixels the view reads, so that a blit within one surface never reads
// pixels it has already written.
void DetachSource(TSourceView& view) {
    const auto [x0, x1] = std::minmax_element(view.XMap.begin(), view.XMap.end());
    const auto [y0, y1] = std::minmax_element(view.YMap.begin(), view.YMap.end());
    const int left = *x0, top = *y0, w = *x1 - *x0 + 1, h = *y1 - *y0 + 1;
    auto copy = TSurface::Create(w, h, view.Surface->Format());
    const int bits = copy->BitsPerPixel();
    for (int y = 0; y < h; ++y) {
        if (bits == 1) {
            for (int x = 0; x < w; ++x)
                copy->Set(x, y, view.Surface->Get(left + x, top + y));
        } else {
            const size_t bytes = static_cast<size_t>(bits / 8);
            std::memcpy(copy->Row(y), view.Surface->Row(top + y) + bytes * left, bytes * w);
        }
    }
    for (int& x : view.XMap)
        x -= left;
    for (int& y : view.YMap)
        y -= top;
    view.Surface = std::move(copy);
}

// Replaces the view by an intermediate 32-bit picture of the whole blit rectangle, computed by
// area averaging (HALFTONE) or by combining every source pixel a destination pixel covers with AND
// (BLACKONWHITE) or OR (WHITEONBLACK).
// With `direct`, a HALFTONE view averages its rows on demand instead, so the blit must read it in
// runs along rows.
void Resample(TSourceView& view, const TBlitRect& rect, int sx0, int sy0, int sw, int sh, bool mirrorX,
              bool mirrorY, int mode, int fullW, int fullH, int offU, int offV, bool direct);

// Pixels u .. u + n - 1 of row v of an averaged view.
void HalftoneRow(THalftone& halftone, int v, int u, int n, uint32_t* out);

// Gathers n source pixels for the logical pixels starting at (u, v) and stepping by (du, dv),
// converted into the destination's kind of pixel.
void FetchSource(const TSourceView& view, int u, int v, int du, int dv, int n, uint32_t* out) {
    if (view.Halftone)
        return HalftoneRow(*view.Halftone, v, u, n, out);
    const TSurface& s = *view.Surface;
    WithFormat(s.Format(), [&](auto f) {
        using IO = TPixelIO<f()>;
        // Maps only ever step by at most one or by at least one, so the same distance end to end
        // as there are pixels means a plain run of the source row.
        const bool run = dv == 0 && du == 1 && view.XMap[static_cast<size_t>(u + n - 1)] - view.XMap[static_cast<size_t>(u)] == n - 1;
        if (run) {
            const uint8_t* row = s.Row(view.YMap[static_cast<size_t>(v)]);
            const int x0 = view.XMap[static_cast<size_t>(u)];
            if constexpr (f() == EPixelFormat::Bgra32)
                std::memcpy(out, row + 4 * static_cast<size_t>(x0), 4 * static_cast<size_t>(n));
            else
                for (int i = 0; i < n; ++i)
                    out[i] = IO::Load(row, x0 + i);
        } else if (dv == 0) {
            const uint8_t* row = s.Row(view.YMap[static_cast<size_t>(v)]);
            for (int i = 0; i < n; ++i, u += du)
                out[i] = IO::Load(row, view.XMap[static_cast<size_t>(u)]);
        } else {
            const int x = view.XMap[static_cast<size_t>(u)];
            for (int i = 0; i < n; ++i, v += dv)
                out[i] = IO::Load(s.Row(view.YMap[static_cast<size_t>(v)]), x);
        }
    });
    switch (view.Convert) {
    case EConvert::None:
        break;
    case EConvert::MonoToColor:
        for (int i = 0; i < n; ++i)
            out[i] = out[i] ? view.One : view.Zero;
        break;
    case EConvert::ColorToMono:
        for (int i = 0; i < n; ++i)
            out[i] = (out[i] & 0x00FFFFFF) == view.SourceBk ? kMonoWhite : 0;
        break;
    }
}

// The source pixels of a span when they are a plain run of a 32-bit source row that needs no
// conversion, read in place; null otherwise.
const uint32_t* SourceRun(const TSourceView& view, int u, int v, int du, int dv, int n) {
    if (view.Halftone || view.Convert != EConvert::None || view.Surface->Format() != EPixelFormat::Bgra32 || dv != 0 || du != 1 ||
        view.XMap[static_cast<size_t>(u + n - 1)] - view.XMap[static_cast<size_t>(u)] != n - 1)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(view.Surface->Row(view.YMap[static_cast<size_t>(v)])) +
           view.XMap[static_cast<size_t>(u)];
}

// Walks the device spans of the logical rectangle inside the clip: f(row, y, x0, n, u, v, du, dv)
// with (u, v) the logical offset of the first pixel within the rectangle.
template <class Fn>
void ForEachBlitSpan(TGdiDC& dest, const TBlitRect& rect, Fn&& f) {
    const TMapping& m = dest.State.Map;
    const RECT device = m.MapRect(RECT{rect.X, rect.Y, rect.X + rect.W, rect.Y + rect.H});
    const TTarget target = dest.Target();
    const POINT step = m.RowStep();
    const RECT clip = target.Clip->Bounds();
    const int top = std::max<int>(device.top, clip.top - dest.Area.top);
    const int bottom = std::min<int>(device.bottom, clip.bottom - dest.Area.top);
    for (int dy = top; dy < bottom; ++dy) {
        const int sy = dest.SurfaceY(dy);
        target.Clip->ForEachSpan(sy, dest.SurfaceX(device.left), dest.SurfaceX(device.right), [&](int a, int b) {
            const POINT l = m.UnmapPixel(a - dest.Area.left, dy);
            f(target.Surface->Row(sy), sy, a, b - a, l.x - rect.X, l.y - rect.Y, step.x, step.y);
        });
    }
}

// The pattern pixels of a span.
void FetchPattern(const TPaint& paint, int y, int x0, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i)
        out[i] = paint.At(x0 + i, y);
}

template <EPixelFormat F, class Op>
void CombineRun(uint8_t* row, int x0, int n, const uint32_t* p, const uint32_t* s, Op op) {
    using IO = TPixelIO<F>;
    for (int i = 0; i < n; ++i)
        IO::Store(row, x0 + i, op(p[i], s[i], IO::Load(row, x0 + i)));
}

// Combines with a ternary raster operation; the frequent ones get loops of their own.
void CombineSpan(EPixelFormat format, uint8_t index, uint8_t* row, int x0, int n, const uint32_t* p,
                 const uint32_t* s) {
    WithFormat(format, [&](auto f) {
        constexpr EPixelFormat F = f();
        switch (index) {
        case 0xCC: // SRCCOPY
            if constexpr (F == EPixelFormat::Bgra32) {
                std::memcpy(row + 4 * static_cast<size_t>(x0), s, 4 * static_cast<size_t>(n));
                return;
            }
            return CombineRun<F>(row, x0, n, p, s, [](uint32_t, uint32_t sv, uint32_t) { return sv; });
        case 0x88: // SRCAND
            return CombineRun<F>(row, x0, n, p, s, [](uint32_t, uint32_t sv, uint32_t d) { return sv & d; });
        case 0xEE: // SRCPAINT
            return CombineRun<F>(row, x0, n, p, s, [](uint32_t, uint32_t sv, uint32_t d) { return sv | d; });
        case 0x66: // SRCINVERT
            return CombineRun<F>(row, x0, n, p, s, [](uint32_t, uint32_t sv, uint32_t d) { return sv ^ d; });
        case 0xF0: // PATCOPY
            return CombineRun<F>(row, x0, n, p, s, [](uint32_t pv, uint32_t, uint32_t) { return pv; });
        default:
            return CombineRun<F>(row, x0, n, p, s,
                                 [index](uint32_t pv, uint32_t sv, uint32_t d) { return ApplyRop3(index, pv, sv, d); });
        }
    });
}

// Normalises a rectangle given by a corner and signed extents; answers whether it was mirrored.
void Normalise(int& x, int& w, bool& mirror) {
    int64_t start = x, extent = w;
    if (extent < 0) {
        start += extent;
        extent = -extent;
        mirror = !mirror;
    }
    x = TMapping::Limit(start);
    w = TMapping::Limit(start + extent) - x;
}

struct TBlitSetup {
    std::shared_ptr<TGdiDC> Dest;
    std::shared_ptr<TGdiDC> Src;
    TBlitRect Rect;
    TSourceView View;
    bool HasSource = false;
};

// Prepares a blit with a source: contexts, trimmed rectangle, source view and stretching.
// Answers false on failure, true with an empty rectangle when nothing is to be drawn.
bool Prepare(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int stretchMode,
             TBlitSetup& out) {
    out.Dest = FindDC(dest);
    out.Src = FindDC(src);
    if (!out.Dest || !out.Src)
        return false;
    bool mirrorX = false, mirrorY = false;
    Normalise(x, w, mirrorX);
    Normalise(y, h, mirrorY);
    Normalise(sx, sw, mirrorX);
    Normalise(sy, sh, mirrorY);
    out.Rect = TBlitRect{x, y, w, h};
    if (w == 0 || h == 0 || sw == 0 || sh == 0) {
        out.Rect.W = 0;
        return true;
    }
    const TBlitRect full = out.Rect;
    out.Rect = VisiblePart(*out.Dest, full);
    if (out.Rect.W == 0)
        return true;
    if (!MakeSourceView(*out.Dest, *out.Src, out.Rect, full, sx, sy, sw, sh, mirrorX, mirrorY, out.View)) {
        if (!out.Src->State.Map.IsTranslation())
            return false;
        out.Rect.W = 0;
        return true;
    }
    out.HasSource = true;
    const bool stretched = w != sw || h != sh;
    const bool colours = !out.Src->IsMono() && !out.Dest->IsMono();
    if (stretched && (stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK || (stretchMode == HALFTONE && colours))) {
        const TMapping& sm = out.Src->State.Map;
        // Rows straight from the source are safe while the blit never writes what it reads.
        const POINT step = out.Dest->State.Map.RowStep();
        const bool direct = step.x == 1 && step.y == 0 && out.View.Surface != out.Dest->Surface;
        Resample(out.View, out.Rect, out.Src->SurfaceX(sx + sm.C), out.Src->SurfaceY(sy + sm.F), sw, sh, mirrorX, mirrorY,
                 stretchMode, full.W, full.H, out.Rect.X - full.X, out.Rect.Y - full.Y, direct);
    } else if (out.View.Surface == out.Dest->Surface) {
        DetachSource(out.View);
    }
    return true;
}

// Runs a blit with a ternary raster operation.
BOOL RunRop3(TBlitSetup& setup, DWORD rop) {
    const uint8_t index = Rop3Index(rop);
    TGdiDC& dest = *setup.Dest;
    TPaint pattern;
    if (Rop3UsesPattern(index) && !dest.BrushPaint(*dest.State.Brush, pattern))
        return TRUE;
    const EPixelFormat format = dest.Surface->Format();
    std::vector<uint32_t> s, p;
    // An averaged copy is written straight into the destination row.
    const bool straight = setup.View.Halftone && index == 0xCC && format == EPixelFormat::Bgra32;
    ForEachBlitSpan(dest, setup.Rect, [&](uint8_t* row, int y, int x0, int n, int u, int v, int du, int dv) {
        if (straight)
            return HalftoneRow(*setup.View.Halftone, v, u, n, reinterpret_cast<uint32_t*>(row) + x0);
        s.resize(static_cast<size_t>(n));
        p.resize(static_cast<size_t>(n));
        if (setup.HasSource)
            FetchSource(setup.View, u, v, du, dv, n, s.data());
        if (Rop3UsesPattern(index))
            FetchPattern(pattern, y, x0, n, p.data());
        CombineSpan(format, index, row, x0, n, p.data(), s.data());
    });
    return TRUE;
}

// ---- Resampling -------------------------------------------------------------------------------

// The source pixels each destination index reads, laid out flat: index i reads Index[j] with
// Weight[j] for j from First[i] to First[i + 1]. Area weights sum to 65536 per index; AND and OR
// read every covered pixel with weight 1.
struct TFlatTaps {
    std::vector<uint32_t> First{0};
    std::vector<int> Index;
    std::vector<uint32_t> Weight;

    size_t Count() const { return First.size() - 1; }
    uint32_t Taps(size_t i) const { return First[i + 1] - First[i]; }

    // Destination index i of n showing m source pixels that start at origin (surface
    // coordinates, clamped to limit).
    void Append(int i, int n, int m, int origin, int limit, bool average) {
        const int64_t lo = int64_t{i} * m, hi = int64_t{i + 1} * m; // in units of 1/n source pixel
        const int first = static_cast<int>(lo / n);
        const int last = average ? static_cast<int>((hi - 1) / n) : std::max(first, static_cast<int>(hi / n) - 1);
        const size_t start = Index.size();
        uint32_t sum = 0;
        size_t largest = start;
        for (int j = first; j <= last; ++j) {
            Index.push_back(std::clamp(origin + j, 0, limit - 1));
            uint32_t w = 1;
            if (average) {
                const int64_t overlap = std::min(hi, int64_t{j + 1} * n) - std::max(lo, int64_t{j} * n);
                w = static_cast<uint32_t>((overlap * 65536 + m / 2) / m);
                if (Weight.size() > start && w > Weight[largest])
                    largest = Weight.size();
                sum += w;
            }
            Weight.push_back(w);
        }
        if (average)
            Weight[largest] += 65536 - sum;
        First.push_back(static_cast<uint32_t>(Index.size()));
    }
};

TFlatTaps MakeAxisTaps(int count, int offset, bool mirror, int full, int sourceSize, int origin, int limit,
                       bool average) {
    TFlatTaps taps;
    taps.Index.reserve(static_cast<size_t>(count) * 2);
    taps.Weight.reserve(static_cast<size_t>(count) * 2);
    for (int k = 0; k < count; ++k) {
        const int i = k + offset;
        taps.Append(mirror ? full - 1 - i : i, full, sourceSize, origin, limit, average);
    }
    return taps;
}

// What an axis of area averaging reduces to: one whole source pixel per index (enlarging by a
// whole factor, or equal sizes), two equal halves (halving), or anything else.
enum class EAxisKind : uint8_t { Single, Halves, General };

EAxisKind KindOf(const TFlatTaps& taps) {
    bool single = true, halves = true;
    for (size_t i = 0; i < taps.Count(); ++i) {
        const uint32_t n = taps.Taps(i), j = taps.First[i];
        single = single && n == 1;
        halves = halves && n == 2 && taps.Weight[j] == 32768 && taps.Weight[j + 1] == 32768;
    }
    return single ? EAxisKind::Single : halves ? EAxisKind::Halves : EAxisKind::General;
}

// Area averaging (HALFTONE) that makes destination rows on demand, straight into the caller's
// pixels. Every pixel is the sum over its source rows of the row weight times the row's
// horizontal sum (rounded to 8 fraction bits), rounded to a byte. A whole source pixel per
// destination pixel comes out unchanged and two halves both ways come out as the rounded mean of
// four, so those cases copy and average directly.
class THalftone {
public:
    THalftone(std::shared_ptr<TSurface> source, TFlatTaps xt, TFlatTaps yt)
        : FSource(std::move(source)), FX(std::move(xt)), FY(std::move(yt)), FKindX(KindOf(FX)), FKindY(KindOf(FY)) {
        FContiguousHalves = FKindX == EAxisKind::Halves;
        for (size_t u = 0; FContiguousHalves && u < FX.Count(); ++u) {
            const uint32_t j = FX.First[u];
            FContiguousHalves = FX.Index[j + 1] == FX.Index[j] + 1 && FX.Index[j] == FX.Index[0] + 2 * static_cast<int>(u);
        }
        size_t rows = 0;
        for (size_t v = 0; v < FY.Count(); ++v)
            rows = std::max<size_t>(rows, FY.Taps(v));
        FCache.resize(rows + 1);
    }

    // Pixels u .. u + n - 1 of destination row v.
    void Row(int v, int u, int n, uint32_t* out) {
        WithFormat(FSource->Format(), [&](auto f) {
            constexpr EPixelFormat F = f();
            if constexpr (F == EPixelFormat::Bgra32) {
                if (FKindX == EAxisKind::Single && FKindY == EAxisKind::Single)
                    return Copy(reinterpret_cast<const uint32_t*>(FSource->Row(FY.Index[FY.First[static_cast<size_t>(v)]])), u, n, out);
                if (FKindX == EAxisKind::Halves && FKindY == EAxisKind::Halves)
                    return Halve(v, u, n, out);
            }
            General<F>(v, u, n, out);
        });
    }

private:
    void Copy(const uint32_t* row, int u, int n, uint32_t* out) const {
        const int* xs = &FX.Index[static_cast<size_t>(u)];
        for (int i = 0; i < n; ++i)
            out[i] = row[xs[i]];
    }

    // The rounded mean of the four pixels each destination pixel covers.
    void Halve(int v, int u, int n, uint32_t* out) const {
        const uint32_t jy = FY.First[static_cast<size_t>(v)];
        const auto* r0 = reinterpret_cast<const uint32_t*>(FSource->Row(FY.Index[jy]));
        const auto* r1 = reinterpret_cast<const uint32_t*>(FSource->Row(FY.Index[jy + 1]));
        const uint32_t* jx = &FX.First[static_cast<size_t>(u)];
        int i = 0;
#ifdef __SSE2__
        if (FContiguousHalves) {
            const uint32_t* a = r0 + FX.Index[jx[0]];
            const uint32_t* b = r1 + FX.Index[jx[0]];
            const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
            // Two destination pixels from four source pixels of each row.
            auto pair = [&](const uint32_t* pa, const uint32_t* pb) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
                const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
                const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
                const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
                return _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
            };
            for (; i + 4 <= n; i += 4) {
                const __m128i first = pair(a + 2 * i, b + 2 * i), second = pair(a + 2 * i + 4, b + 2 * i + 4);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
            }
        }
#endif
        for (; i < n; ++i) {
            const uint32_t j = jx[i];
            const uint32_t p[4] = {r0[FX.Index[j]], r0[FX.Index[j + 1]], r1[FX.Index[j]], r1[FX.Index[j + 1]]};
            uint32_t px = 0;
            for (int c = 0; c < 32; c += 8) {
                const uint32_t sum = ((p[0] >> c) & 0xFF) + ((p[1] >> c) & 0xFF) + ((p[2] >> c) & 0xFF) + ((p[3] >> c) & 0xFF);
                px |= ((sum + 2) >> 2) << c;
            }
            out[i] = px;
        }
    }

    // Horizontal sums of a source row for every destination column, kept while nearby rows may
    // read them again.
    template <EPixelFormat F>
    const uint32_t* Sums(int sy) {
        TCachedRow* slot = &FCache.front();
        for (TCachedRow& entry : FCache) {
            if (entry.Row == sy) {
                entry.Used = ++FClock;
                return entry.Values.data();
            }
            if (entry.Used < slot->Used)
                slot = &entry;
        }
        const size_t w = FX.Count();
        slot->Row = sy;
        slot->Used = ++FClock;
        slot->Values.resize(4 * w);
        uint32_t* sums = slot->Values.data();
        const uint8_t* row = FSource->Row(sy);
        for (size_t u = 0; u < w; ++u) {
            uint32_t b = 0, g = 0, r = 0, a = 0;
            for (uint32_t j = FX.First[u]; j < FX.First[u + 1]; ++j) {
                const uint32_t px = TPixelIO<F>::Load(row, FX.Index[j]), wx = FX.Weight[j];
                b += wx * (px & 0xFF);
                g += wx * ((px >> 8) & 0xFF);
                r += wx * ((px >> 16) & 0xFF);
                a += wx * (px >> 24);
            }
            sums[4 * u] = (b + 128) >> 8;
            sums[4 * u + 1] = (g + 128) >> 8;
            sums[4 * u + 2] = (r + 128) >> 8;
            sums[4 * u + 3] = (a + 128) >> 8;
        }
        return sums;
    }

    template <EPixelFormat F>
    void General(int v, int u, int n, uint32_t* out) {
        FAccumulator.assign(4 * static_cast<size_t>(n), 0u);
        uint32_t* acc = FAccumulator.data();
        const size_t k = static_cast<size_t>(v);
        for (uint32_t j = FY.First[k]; j < FY.First[k + 1]; ++j) {
            const uint32_t* sums = Sums<F>(FY.Index[j]) + 4 * static_cast<size_t>(u);
            const uint32_t wy = FY.Weight[j];
            for (size_t i = 0; i < 4 * static_cast<size_t>(n); ++i)
                acc[i] += wy * sums[i];
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t* c = &acc[4 * static_cast<size_t>(i)];
            out[i] = ((c[0] + (1u << 23)) >> 24) | (((c[1] + (1u << 23)) >> 24) << 8) |
                     (((c[2] + (1u << 23)) >> 24) << 16) | (((c[3] + (1u << 23)) >> 24) << 24);
        }
    }

    struct TCachedRow {
        int Row = -1;
        uint64_t Used = 0;
        std::vector<uint32_t> Values;
    };

    std::shared_ptr<TSurface> FSource;
    TFlatTaps FX, FY;
    EAxisKind FKindX, FKindY;
    bool FContiguousHalves = false;
    std::vector<TCachedRow> FCache;
    uint64_t FClock = 0;
    std::vector<uint32_t> FAccumulator;
};

void HalftoneRow(THalftone& halftone, int v, int u, int n, uint32_t* out) {
    halftone.Row(v, u, n, out);
}

// Combines every source pixel a destination pixel covers with AND (BLACKONWHITE) or OR
// (WHITEONBLACK) into a 32-bit picture of the blit rectangle.
template <EPixelFormat F>
void CombineCovered(const TSurface& src, const TFlatTaps& xt, const TFlatTaps& yt, int mode, const TSourceView& view,
                    TSurface& out) {
    using IO = TPixelIO<F>;
    const size_t w = xt.Count();
    // Colours seen by a monochrome destination become bits before they are combined.
    const bool toMono = view.Convert == EConvert::ColorToMono;
    auto load = [&](const uint8_t* row, int x) {
        const uint32_t p = IO::Load(row, x);
        return toMono ? ((p & 0x00FFFFFF) == view.SourceBk ? kMonoWhite : 0u) : p;
    };
    const uint32_t start = mode == BLACKONWHITE ? 0xFFFFFFFFu : 0u;
    std::vector<uint32_t> acc(w);
    for (size_t v = 0; v < yt.Count(); ++v) {
        std::fill(acc.begin(), acc.end(), start);
        for (uint32_t k = yt.First[v]; k < yt.First[v + 1]; ++k) {
            const uint8_t* row = src.Row(yt.Index[k]);
            for (size_t u = 0; u < w; ++u)
                for (uint32_t j = xt.First[u]; j < xt.First[u + 1]; ++j)
                    acc[u] = mode == BLACKONWHITE ? acc[u] & load(row, xt.Index[j]) : acc[u] | load(row, xt.Index[j]);
        }
        std::memcpy(out.Row(static_cast<int>(v)), acc.data(), 4 * w);
    }
}

void Resample(TSourceView& view, const TBlitRect& rect, int sx0, int sy0, int sw, int sh, bool mirrorX, bool mirrorY,
              int mode, int fullW, int fullH, int offU, int offV, bool direct) {
    const bool average = mode == HALFTONE;
    const std::shared_ptr<TSurface> src = view.Surface;
    TFlatTaps xt = MakeAxisTaps(rect.W, offU, mirrorX, fullW, sw, sx0, src->Width(), average);
    TFlatTaps yt = MakeAxisTaps(rect.H, offV, mirrorY, fullH, sh, sy0, src->Height(), average);
    for (int u = 0; u < rect.W; ++u)
        view.XMap[static_cast<size_t>(u)] = u;
    for (int v = 0; v < rect.H; ++v)
        view.YMap[static_cast<size_t>(v)] = v;
    std::shared_ptr<THalftone> halftone;
    if (average) {
        halftone = std::make_shared<THalftone>(src, std::move(xt), std::move(yt));
        if (direct) {
            view.Halftone = std::move(halftone);
            return;
        }
    }
    auto out = TSurface::Create(rect.W, rect.H, EPixelFormat::Bgra32);
    if (halftone) {
        for (int v = 0; v < rect.H; ++v)
            halftone->Row(v, 0, rect.W, reinterpret_cast<uint32_t*>(out->Row(v)));
    } else {
        WithFormat(src->Format(), [&](auto f) { CombineCovered<f()>(*src, xt, yt, mode, view, *out); });
        if (view.Convert == EConvert::ColorToMono)
            view.Convert = EConvert::None;
    }
    view.Surface = std::move(out);
}

// ---- Alpha blending ---------------------------------------------------------------------------

// Each byte of the pixel times f / 255, rounded to nearest (exact for bytes), two bytes per
// multiplication: with t = x * f + 128, (t + (t >> 8)) >> 8.
inline uint32_t ScalePixel(uint32_t p, uint32_t f) {
    uint32_t rb = (p & 0x00FF00FF) * f + 0x00800080;
    uint32_t ag = ((p >> 8) & 0x00FF00FF) * f + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    ag = ((ag + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    return rb | (ag << 8);
}

// Byte-wise sum of two pixels, each byte limited to 255.
inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
    uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
    uint32_t ag = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF);
    rb |= 0x01000100 - ((rb >> 8) & 0x00010001);
    ag |= 0x01000100 - ((ag >> 8) & 0x00010001);
    return (rb & 0x00FF00FF) | ((ag & 0x00FF00FF) << 8);
}

// Source over destination with premultiplied source colours; colours above their alpha (not
// premultiplied) end at 255 instead of carrying into the next byte.
inline uint32_t BlendOver(uint32_t s, uint32_t d) { return AddSaturated(s, ScalePixel(d, 255 - (s >> 24))); }

#ifdef __SSE2__
// Each byte of four pixels times its pixel's factor / 255, rounded as ScalePixel. The factor of a
// pixel is in both 16-bit halves of its lane; the bytes are worked on in place, blue and red as one
// pair of 16-bit lanes, green and alpha as the other, and (t * 257) >> 16 with t = x * f + 128 is
// the rounding of ScalePixel for every t below 65536.
inline __m128i ScaleBytes(__m128i p, __m128i factor) {
    const __m128i low = _mm_set1_epi32(0x00FF00FF), round = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    const __m128i rb = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, low), factor), round), k257);
    const __m128i ag = _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), factor), round), k257);
    return _mm_or_si128(rb, _mm_slli_epi16(ag, 8));
}

// 255 minus the alpha of each of four pixels, as the factor of ScaleBytes.
inline __m128i InverseAlpha(__m128i p) {
    const __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(p, 24));
    return _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same blend as the SSE2 steps below on eight pixels a register, for processors with AVX2;
// chosen at run time, so the program still runs on any x86-64.
__attribute__((target("avx2"))) inline __m256i ScaleBytes8(__m256i p, __m256i factor) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF), round = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
    const __m256i rb =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, low), factor), round), k257);
    const __m256i ag =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), factor), round), k257);
    return _mm256_or_si256(rb, _mm256_slli_epi16(ag, 8));
}

__attribute__((target("avx2"))) inline __m256i Blend8(__m256i src, __m256i dst, __m256i constant, uint32_t sca,
                                                     bool perPixel) {
    if (!perPixel)
        return _mm256_adds_epu8(ScaleBytes8(src, constant),
                                ScaleBytes8(dst, _mm256_set1_epi16(static_cast<short>(255 - sca))));
    if (sca != 255)
        src = ScaleBytes8(src, constant);
    const __m256i inverse = _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_srli_epi32(src, 24));
    return _mm256_adds_epu8(src, ScaleBytes8(dst, _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16))));
}

__attribute__((target("avx2"))) int BlendRun32Avx2(uint32_t* d, const uint32_t* s, int n, uint32_t sca, bool perPixel) {
    const __m256i constant = _mm256_set1_epi16(static_cast<short>(sca));
    int i = 0;
    // Sixteen pixels a step: both halves load before either stores, so that they overlap.
    for (; i + 16 <= n; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Blend8(s0, d0, constant, sca, perPixel));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), Blend8(s1, d1, constant, sca, perPixel));
    }
    for (; i + 8 <= n; i += 8) {
        const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Blend8(src, dst, constant, sca, perPixel));
    }
    return i;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Blends n source pixels onto a 32-bit row, eight or four at a time where the processor allows;
// the results equal those of the pixel-by-pixel forms below.
int BlendRun32(uint32_t* d, const uint32_t* s, int n, uint32_t sca, bool perPixel) {
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) {
        i = BlendRun32Avx2(d, s, n, sca, perPixel);
        d += i;
        s += i;
        n -= i;
    }
#endif
    int j = 0;
#ifdef __SSE2__
    const __m128i constant = _mm_set1_epi16(static_cast<short>(sca)), rest = _mm_set1_epi16(static_cast<short>(255 - sca));
    auto blend = [&](__m128i src, __m128i dst) {
        if (!perPixel)
            return _mm_adds_epu8(ScaleBytes(src, constant), ScaleBytes(dst, rest));
        if (sca != 255)
            src = ScaleBytes(src, constant);
        return _mm_adds_epu8(src, ScaleBytes(dst, InverseAlpha(src)));
    };
    // Eight pixels a step: both halves load before either stores, so that they overlap.
    for (; j + 8 <= n; j += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 4));
        const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), blend(s0, d0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j + 4), blend(s1, d1));
    }
    for (; j + 4 <= n; j += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), blend(src, dst));
    }
#endif
    return i + j;
}

template <EPixelFormat F>
void BlendRun(uint8_t* row, int x0, int n, const uint32_t* s, uint32_t sca, bool perPixel) {
    using IO = TPixelIO<F>;
    int i = 0;
    if constexpr (F == EPixelFormat::Bgra32)
        i = BlendRun32(reinterpret_cast<uint32_t*>(row) + x0, s, n, sca, perPixel);
    if (perPixel && sca == 255) {
        for (; i < n; ++i)
            IO::Store(row, x0 + i, BlendOver(s[i], IO::Load(row, x0 + i)));
    } else if (perPixel) {
        for (; i < n; ++i)
            IO::Store(row, x0 + i, BlendOver(ScalePixel(s[i], sca), IO::Load(row, x0 + i)));
    } else {
        for (; i < n; ++i)
            IO::Store(row, x0 + i, ScalePixel(s[i], sca) + ScalePixel(IO::Load(row, x0 + i), 255 - sca));
    }
}

} // namespace

} // namespace os::gdi

namespace os {

using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    auto dc = FindDC(hdc);
    const int rop2 = Rop3ToRop2(Rop3Index(rop));
    if (!dc || rop2 == 0)
        return FALSE;
    bool mirror = false;
    Normalise(x, width, mirror);
    Normalise(y, height, mirror);
    TPaint paint;
    if (Rop3UsesPattern(Rop3Index(rop)) && !dc->BrushPaint(*dc->State.Brush, paint))
        return TRUE;
    const RECT r = dc->State.Map.MapRect(
        RECT{x, y, TMapping::Limit(int64_t{x} + width), TMapping::Limit(int64_t{y} + height)});
    TPainter(dc->Target(), paint, rop2)
        .Fill(RECT{dc->SurfaceX(r.left), dc->SurfaceY(r.top), dc->SurfaceX(r.right), dc->SurfaceY(r.bottom)});
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    if (!Rop3UsesSource(Rop3Index(rop)))
        return PatBlt(dest, x, y, width, height, rop);
    if (width <= 0 || height <= 0)
        return FindDC(dest) && FindDC(src) ? TRUE : FALSE;
    TBlitSetup setup;
    if (!Prepare(dest, x, y, width, height, src, srcX, srcY, width, height, COLORONCOLOR, setup))
        return FALSE;
    return setup.Rect.W > 0 ? RunRop3(setup, rop) : TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    if (!Rop3UsesSource(Rop3Index(rop)))
        return PatBlt(dest, x, y, width, height, rop);
    auto dc = FindDC(dest);
    if (!dc)
        return FALSE;
    TBlitSetup setup;
    if (!Prepare(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, dc->State.StretchMode, setup))
        return FALSE;
    return setup.Rect.W > 0 ? RunRop3(setup, rop) : TRUE;
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop4) {
    const DWORD fore = rop4 & 0x00FFFFFF;
    if (!mask)
        return BitBlt(dest, x, y, width, height, src, srcX, srcY, fore);
    auto maskSurface = BitmapSurface(mask);
    if (!maskSurface || maskSurface->Format() != EPixelFormat::Mono1)
        return FALSE;
    const uint8_t foreIndex = Rop3Index(fore), backIndex = static_cast<uint8_t>(rop4 >> 24);
    if (width <= 0 || height <= 0)
        return FindDC(dest) ? TRUE : FALSE;
    TBlitSetup setup;
    if (Rop3UsesSource(foreIndex) || Rop3UsesSource(backIndex)) {
        if (!Prepare(dest, x, y, width, height, src, srcX, srcY, width, height, COLORONCOLOR, setup))
            return FALSE;
    } else {
        setup.Dest = FindDC(dest);
        if (!setup.Dest)
            return FALSE;
        setup.Rect = VisiblePart(*setup.Dest, TBlitRect{x, y, width, height});
    }
    if (setup.Rect.W == 0)
        return TRUE;
    TGdiDC& dc = *setup.Dest;
    TPaint pattern;
    const bool usesPattern = Rop3UsesPattern(foreIndex) || Rop3UsesPattern(backIndex);
    if (usesPattern && !dc.BrushPaint(*dc.State.Brush, pattern))
        return TRUE;
    // Mask pixels are addressed like the source: by the offset within the blit rectangle.
    const int maskLeft = maskX + (setup.Rect.X - x), maskTop = maskY + (setup.Rect.Y - y);
    std::vector<uint32_t> s, p;
    ForEachBlitSpan(dc, setup.Rect, [&](uint8_t* row, int y0, int x0, int n, int u, int v, int du, int dv) {
        s.resize(static_cast<size_t>(n));
        p.resize(static_cast<size_t>(n));
        if (setup.HasSource)
            FetchSource(setup.View, u, v, du, dv, n, s.data());
        if (usesPattern)
            FetchPattern(pattern, y0, x0, n, p.data());
        WithFormat(dc.Surface->Format(), [&](auto f) {
            using IO = TPixelIO<f()>;
            for (int i = 0; i < n; ++i, u += du, v += dv) {
                const int mx = maskLeft + u, my = maskTop + v;
                const bool bit = mx < 0 || my < 0 || mx >= maskSurface->Width() || my >= maskSurface->Height() ||
                                 maskSurface->Get(mx, my) != 0;
                const uint32_t d = IO::Load(row, x0 + i);
                IO::Store(row, x0 + i, ApplyRop3(bit ? foreIndex : backIndex, p[static_cast<size_t>(i)],
                                                 s[static_cast<size_t>(i)], d));
            }
        });
    });
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    TBlitSetup setup;
    if (!Prepare(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, COLORONCOLOR, setup))
        return FALSE;
    if (setup.Rect.W == 0)
        return TRUE;
    // The key is compared with the source pixels before any conversion.
    const uint32_t key = ColorToPixel(ResolveColor(transparent));
    TSourceView raw = setup.View;
    raw.Convert = EConvert::None;
    std::vector<uint32_t> s, k;
    TGdiDC& dc = *setup.Dest;
    ForEachBlitSpan(dc, setup.Rect, [&](uint8_t* row, int, int x0, int n, int u, int v, int du, int dv) {
        s.resize(static_cast<size_t>(n));
        k.resize(static_cast<size_t>(n));
        FetchSource(raw, u, v, du, dv, n, k.data());
        FetchSource(setup.View, u, v, du, dv, n, s.data());
        WithFormat(dc.Surface->Format(), [&](auto f) {
            for (int i = 0; i < n; ++i)
                if ((k[static_cast<size_t>(i)] & 0x00FFFFFF) != key)
                    TPixelIO<f()>::Store(row, x0 + i, s[static_cast<size_t>(i)]);
        });
    });
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    auto dc = FindDC(dest);
    auto sdc = FindDC(src);
    if (!dc || !sdc || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || width < 0 || height < 0 ||
        srcWidth < 0 || srcHeight < 0 || dc->IsMono() || sdc->IsMono())
        return FALSE;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixel && sdc->Surface->Format() != EPixelFormat::Bgra32)
        return FALSE;
    // The source rectangle must lie within the source.
    const TMapping& sm = sdc->State.Map;
    if (!sm.IsTranslation())
        return FALSE;
    const int left = sdc->SurfaceX(srcX + sm.C), top = sdc->SurfaceY(srcY + sm.F);
    if (left < 0 || top < 0 || left + srcWidth > sdc->Surface->Width() || top + srcHeight > sdc->Surface->Height())
        return FALSE;
    TBlitSetup setup;
    if (!Prepare(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, COLORONCOLOR, setup))
        return FALSE;
    if (setup.Rect.W == 0)
        return TRUE;
    const uint32_t sca = blend.SourceConstantAlpha;
    std::vector<uint32_t> s;
    ForEachBlitSpan(*dc, setup.Rect, [&](uint8_t* row, int, int x0, int n, int u, int v, int du, int dv) {
        if (const uint32_t* run = SourceRun(setup.View, u, v, du, dv, n);
            run && dc->Surface->Format() == EPixelFormat::Bgra32)
            return BlendRun<EPixelFormat::Bgra32>(row, x0, n, run, sca, perPixel);
        s.resize(static_cast<size_t>(n));
        FetchSource(setup.View, u, v, du, dv, n, s.data());
        WithFormat(dc->Surface->Format(), [&](auto f) {
            if constexpr (f() != EPixelFormat::Mono1)
                BlendRun<f()>(row, x0, n, s.data(), sca, perPixel);
        });
    });
    return TRUE;
}

} // namespace os
