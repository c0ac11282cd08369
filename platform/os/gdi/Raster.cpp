// Turning shapes into pixels and painting spans.
#include "os/gdi/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace os::gdi {

namespace {

uint64_t ISqrt(uint64_t v) {
    // The double estimate can be off by one for large values, so the two loops correct it to the
    // exact floor square root: 15 gives 3 and 16 gives 4.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Row y of the ellipse filling box (area model, integer test on doubled coordinates): the pixel
// (x, y) is inside when (2x+1-(L+R))^2 * H^2 + (2y+1-(T+B))^2 * W^2 <= W^2 * H^2.
bool EllipseRow(const RECT& box, int y, int& x0, int& x1) {
    const int64_t w = int64_t{box.right} - box.left, h = int64_t{box.bottom} - box.top;
    if (w <= 0 || h <= 0 || y < box.top || y >= box.bottom)
        return false;
    // yy is twice the distance from the row's centre to the box's centre. For a box from 0 to 4 at
    // row 0 it is 1 - 4 = -3.
    const int64_t yy = 2 * int64_t{y} + 1 - (int64_t{box.top} + box.bottom);
    // w² times h² can exceed 64 bits for large boxes, so the product is taken in 128 bits.
    const __int128 q = static_cast<__int128>(w * w) * (h * h - yy * yy);
    if (q < 0)
        return false;
    // xm is the largest doubled offset X allowed on this row. For a 4 by 4 box at row 0, q = 16 *
    // (16 - 9) = 112, 112 / 16 = 7, and the floor square root gives 2.
    int64_t xm = static_cast<int64_t>(ISqrt(static_cast<uint64_t>(q / (h * h))));
    const int64_t sum = int64_t{box.left} + box.right;
    // Continuing the example, sum = 4 and 2 + 1 + 4 is odd, so xm drops to 1. This leaves x0 = 1
    // and x1 = 3, and pixel 0 is excluded because 9*16 + 9*16 = 288 > 256.
    if (((xm + 1 + sum) & 1) != 0) // X = 2x + 1 - sum has the parity of 1 + sum
        --xm;
    // The drop for parity can take a zero xm to -1, which means no pixel on this row is inside.
    if (xm < 0)
        return false;
    // After the parity step, xm + sum - 1 is even, so both halvings are exact.
    x0 = static_cast<int>((-xm + sum - 1) / 2);
    x1 = static_cast<int>((xm + sum - 1) / 2 + 1);
    return true;
}

template <int Code>
inline uint32_t Rop2(uint32_t p, uint32_t d) {
    if constexpr (Code == R2_BLACK)
        return 0;
    else if constexpr (Code == R2_NOTMERGEPEN)
        return ~(p | d);
    else if constexpr (Code == R2_MASKNOTPEN)
        return d & ~p;
    else if constexpr (Code == R2_NOTCOPYPEN)
        return ~p;
    else if constexpr (Code == R2_MASKPENNOT)
        return p & ~d;
    else if constexpr (Code == R2_NOT)
        return ~d;
    else if constexpr (Code == R2_XORPEN)
        return p ^ d;
    else if constexpr (Code == R2_NOTMASKPEN)
        return ~(p & d);
    else if constexpr (Code == R2_MASKPEN)
        return p & d;
    else if constexpr (Code == R2_NOTXORPEN)
        return ~(p ^ d);
    else if constexpr (Code == R2_NOP)
        return d;
    else if constexpr (Code == R2_MERGENOTPEN)
        return d | ~p;
    else if constexpr (Code == R2_COPYPEN)
        return p;
    else if constexpr (Code == R2_MERGEPENNOT)
        return p | ~d;
    else if constexpr (Code == R2_MERGEPEN)
        return p | d;
    else
        return 0xFFFFFFFF;
}

template <EPixelFormat F, bool Pattern, int Code>
void RunOf(uint8_t* row, int y, int x0, int x1, const TPaint& paint) {
    using IO = TPixelIO<F>;
    // A 32-bit copy with a solid colour needs no read of the destination, so it becomes a plain
    // fill.
    if constexpr (F == EPixelFormat::Bgra32 && !Pattern && Code == R2_COPYPEN) {
        std::fill(reinterpret_cast<uint32_t*>(row) + x0, reinterpret_cast<uint32_t*>(row) + x1, paint.Color);
    } else if constexpr (!Pattern) {
        const uint32_t p = paint.Color;
        for (int x = x0; x < x1; ++x)
            IO::Store(row, x, Rop2<Code>(p, IO::Load(row, x)));
    } else {
        // C++ % keeps the sign of the dividend, so a negative remainder is moved into range. With
        // OrgY = 3 and a height of 8, row 0 gives -3 and then 5.
        int py = (y - paint.OrgY) % paint.PatternHeight;
        if (py < 0)
            py += paint.PatternHeight;
        const uint32_t* pat = paint.Pattern.data() + static_cast<size_t>(py) * paint.PatternWidth;
        // The same wrap picks the pattern column of the first pixel. After that the column steps
        // forward and wraps to 0 at the pattern's width.
        int px = (x0 - paint.OrgX) % paint.PatternWidth;
        if (px < 0)
            px += paint.PatternWidth;
        for (int x = x0; x < x1; ++x) {
            IO::Store(row, x, Rop2<Code>(pat[px], IO::Load(row, x)));
            if (++px == paint.PatternWidth)
                px = 0;
        }
    }
}

template <EPixelFormat F, bool Pattern, int... Codes>
constexpr std::array<TPainter::TRunFn, 16> RunTable(std::integer_sequence<int, Codes...>) {
    // Codes 0..15 become raster codes 1..16, so entry k of the table handles code k + 1.
    return {&RunOf<F, Pattern, Codes + 1>...};
}

template <EPixelFormat F, bool Pattern>
constexpr std::array<TPainter::TRunFn, 16> kRuns = RunTable<F, Pattern>(std::make_integer_sequence<int, 16>{});

} // namespace

bool RoundRectRow(const RECT& box, int cornerW, int cornerH, int y, int& x0, int& x1) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0 || y < box.top || y >= box.bottom)
        return false;
    // Corners are clamped to the box. A corner narrower or shorter than 2 leaves every row a full
    // rectangle row.
    cornerW = std::clamp(cornerW, 0, w);
    cornerH = std::clamp(cornerH, 0, h);
    x0 = box.left;
    x1 = box.right;
    if (cornerW < 2 || cornerH < 2)
        return true;
    // Rows within half a corner of the top or bottom follow the corner ellipse.
    RECT corner{box.left, 0, box.left + cornerW, 0};
    // Row centres are compared in doubled coordinates. With top 0 and cornerH 6, rows 0, 1 and 2
    // satisfy 2y + 1 < 6 and follow the ellipse of the box from 0 to 6.
    if (2 * y + 1 < 2 * box.top + cornerH) {
        corner.top = box.top;
        corner.bottom = box.top + cornerH;
    } else if (2 * y + 1 > 2 * box.bottom - cornerH) {
        corner.top = box.bottom - cornerH;
        corner.bottom = box.bottom;
    } else {
        return true;
    }
    int e0 = 0, e1 = 0;
    if (!EllipseRow(corner, y, e0, e1))
        return false;
    x0 = e0;
    // The right end mirrors the left end's inset from the box, so both corners of a row are
    // symmetric.
    x1 = box.right - (e0 - box.left);
    return x0 < x1;
}

TRegion RoundRectRegion(const RECT& box, int cornerW, int cornerH, TRows rows) {
    TRegionBuilder builder;
    // Rows are limited to the box, the rows asked for, and ±kShapeRowLimit.
    const int top = std::max({box.top, rows.Top, -kShapeRowLimit}), bottom = std::min({box.bottom, rows.Bottom, kShapeRowLimit});
    for (int y = top; y < bottom; ++y) {
        int x0 = 0, x1 = 0;
        if (RoundRectRow(box, cornerW, cornerH, y, x0, x1))
            builder.AddRow(y, x0, x1);
    }
    return builder.Finish();
}

TRegion RoundRectOutline(const RECT& box, int cornerW, int cornerH, TRows rows) {
    TRegionBuilder builder;
    std::vector<int> xs;
    const int top = std::max({box.top, rows.Top, -kShapeRowLimit}), bottom = std::min({box.bottom, rows.Bottom, kShapeRowLimit});
    for (int y = top; y < bottom; ++y) {
        int x0 = 0, x1 = 0;
        if (!RoundRectRow(box, cornerW, cornerH, y, x0, x1))
            continue;
        // Inner pixels: inside the row without its ends and inside the rows above and below.
        int i0 = x0 + 1, i1 = x1 - 1;
        int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        if (RoundRectRow(box, cornerW, cornerH, y - 1, a0, a1) && RoundRectRow(box, cornerW, cornerH, y + 1, b0, b1)) {
            i0 = std::max({i0, a0, b0});
            i1 = std::min({i1, a1, b1});
        } else {
            i1 = i0;
        }
        xs.clear();
        if (i0 >= i1) {
            // With no inner gap the whole row belongs to the outline; otherwise only its two ends
            // do.
            xs = {x0, x1};
        } else {
            xs = {x0, i0, i1, x1};
        }
        builder.AddRow(y, xs);
    }
    return builder.Finish();
}

TRegion PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode, TRows rows) {
    struct TEdge {
        int64_t X0, Y0, X1, Y1;
        int Dir;
    };
    std::vector<TEdge> edges;
    int64_t top = INT32_MAX, bottom = INT32_MIN;
    const POINT* p = points;
    for (int k = 0; k < polygons; ++k) {
        const int n = counts[k];
        for (int i = 0; i < n; ++i) {
            const POINT a = p[i], b = p[(i + 1) % n];
            // Horizontal edges never cross a row centre, so they are dropped. The other edges are
            // stored top to bottom, with Dir recording whether they originally ran down (+1) or up
            // (-1).
            if (a.y == b.y)
                continue;
            if (a.y < b.y)
                edges.push_back(TEdge{a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back(TEdge{b.x, b.y, a.x, a.y, -1});
            top = std::min<int64_t>(top, std::min(a.y, b.y));
            bottom = std::max<int64_t>(bottom, std::max(a.y, b.y));
        }
        p += n;
    }
    top = std::max<int64_t>({top, rows.Top, -kShapeRowLimit});
    bottom = std::min<int64_t>({bottom, rows.Bottom, kShapeRowLimit});
    TRegionBuilder builder;
    std::vector<std::pair<int, int>> crossings;
    std::vector<int> xs;
    for (int64_t y = top; y < bottom; ++y) {
        crossings.clear();
        for (const TEdge& e : edges) {
            // Each edge covers rows Y0 up to but not including Y1, so a vertex shared by two edges
            // is counted only once.
            if (y < e.Y0 || y >= e.Y1)
                continue;
            // First pixel at or right of the crossing: ceil(x0 + (y - y0) * (x1 - x0) / (y1 - y0)).
            const int64_t dy = e.Y1 - e.Y0;
            const int64_t num = e.X0 * dy + (y - e.Y0) * (e.X1 - e.X0);
            // The ceiling is taken as minus the floor of minus the quotient. For an edge from
            // (0,0) to (3,2) at row 1, num = 3 and the ceiling of 3/2 gives 2.
            crossings.emplace_back(static_cast<int>(-FloorDiv(-num, dy)), e.Dir);
        }
        std::sort(crossings.begin(), crossings.end());
        xs.clear();
        int winding = 0, spanStart = 0;
        for (const auto& [x, dir] : crossings) {
            const bool wasInside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            // Under ALTERNATE every crossing adds 1 and oddness decides inside; under WINDING the
            // signed directions add up and any non-zero sum is inside.
            winding += fillMode == WINDING ? dir : 1;
            const bool isInside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!wasInside && isInside) {
                spanStart = x;
            } else if (wasInside && !isInside && spanStart < x) {
                if (!xs.empty() && spanStart <= xs.back())
                    xs.back() = std::max(xs.back(), x);
                else {
                    xs.push_back(spanStart);
                    xs.push_back(x);
                }
            }
        }
        builder.AddRow(static_cast<int>(y), xs);
    }
    return builder.Finish();
}

uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
    // Subtracting 1 maps codes 1..16 to the 16 possible truth tables, and the mask wraps any other
    // code into that range. R2_COPYPEN (13) gives 12, which is bits 4 and 8, and the result is p &
    // ~d | p & d = p.
    const int bits = (rop2 - 1) & 15; // bit (2 * pen + dest) holds the result
    uint32_t r = 0;
    if (bits & 1)
        r |= ~p & ~d;
    if (bits & 2)
        r |= ~p & d;
    if (bits & 4)
        r |= p & ~d;
    if (bits & 8)
        r |= p & d;
    return r;
}

uint32_t ApplyRop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((index >> i) & 1))
            continue;
        // Bit i of the index is the result for pattern bit i & 4, source bit i & 2 and destination
        // bit i & 1. 0xCC sets bits 2, 3, 6 and 7, which together reduce to s.
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

int Rop3ToRop2(uint8_t i) {
    // A code that reads the source has no two-operand form, and 0 signals that.
    if (Rop3UsesSource(i))
        return 0;
    // Index bits 0, 1, 4 and 5 are the cases with the source bit clear; they become the ROP2 table
    // bits. PATCOPY (0xF0) gives bits 4 + 8 = 12, and so code 13, which is R2_COPYPEN.
    const int bits = (i & 1) | ((i >> 1) & 1) << 1 | ((i >> 4) & 1) << 2 | ((i >> 5) & 1) << 3;
    return bits + 1;
}

TPainter::TPainter(const TTarget& target, const TPaint& paint, int rop2)
    : FTarget(target), FPaint(paint), FBounds(target.Clip->Bounds()) {
    // Out-of-range codes are clamped to 1..16 before indexing the table, and the run function is
    // chosen once for the painter's whole life.
    const int code = std::clamp(rop2, 1, 16) - 1;
    FRun = WithFormat(target.Surface->Format(), [&](auto f) {
        return paint.IsPattern() ? kRuns<f(), true>[code] : kRuns<f(), false>[code];
    });
}

void TPainter::Span(int y, int x0, int x1) {
    if (x0 >= x1)
        return;
    uint8_t* row = nullptr;
    FTarget.Clip->ForEachSpan(y, x0, x1, [&](int a, int b) {
        // The row pointer is fetched only when the clip leaves at least one visible piece of the
        // span.
        if (!row)
            row = FTarget.Surface->Row(y);
        FRun(row, y, a, b, FPaint);
    });
}

void TPainter::Fill(const TRegion& region) {
    for (const TRegion::TBand& band : region.Bands()) {
        // Rows outside the clip bounds are skipped here; Span still clips each row's x range.
        const int top = std::max(band.Top, FBounds.top), bottom = std::min(band.Bottom, FBounds.bottom);
        for (int y = top; y < bottom; ++y)
            for (size_t i = 0; i < band.Xs.size(); i += 2)
                Span(y, band.Xs[i], band.Xs[i + 1]);
    }
}

void TPainter::Fill(const RECT& rect) {
    // Only the rows are trimmed to the clip bounds; each Span clips the columns.
    const int top = std::max(rect.top, FBounds.top), bottom = std::min(rect.bottom, FBounds.bottom);
    for (int y = top; y < bottom; ++y)
        Span(y, rect.left, rect.right);
}

} // namespace os::gdi
