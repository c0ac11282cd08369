// Turning lines and shapes into pixels, and painting spans of pixels with a colour or a pattern and
// a binary raster operation inside a clip region. Coordinates here are those of the surface.
#pragma once

#include "os/gdi/Region.h"
#include "os/gdi/Surface.h"

#include <cstdint>
#include <vector>

namespace os::gdi {

// Integer division rounding toward minus infinity.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The first i in [lo, hi) for which the monotonic test turns true (hi when it never does).
template <class Test>
int64_t FirstWhere(int64_t lo, int64_t hi, Test&& test) {
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (test(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Visits the pixels of the line from (x0, y0) to (x1, y1) without the end pixel, calling
// plot(x, y, i) with i the pixel's place along the line. Pixel centres lie on whole coordinates;
// each column (or row, for steep lines) gets the pixel nearest to the line, and a line passing
// exactly between two pixels lights the upper one (or the left one). Pixels outside bounds may be
// left out.
template <class Plot>
void TraceLine(int x0, int y0, int x1, int y1, const RECT& bounds, Plot&& plot) {
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool steep = ady > adx;
    const int64_t n = steep ? ady : adx;
    const int64_t major0 = steep ? y0 : x0, minor0 = steep ? x0 : y0;
    const int64_t dMinor = steep ? dx : dy;
    const int step = (steep ? dy : dx) < 0 ? -1 : 1;
    auto minor = [&](int64_t i) { return minor0 + FloorDiv(2 * i * dMinor + n - 1, 2 * n); };
    // Only the places whose pixel can lie inside the bounds.
    const int64_t lo = steep ? bounds.top : bounds.left, hi = steep ? bounds.bottom : bounds.right;
    const int64_t mlo = steep ? bounds.left : bounds.top, mhi = steep ? bounds.right : bounds.bottom;
    int64_t from = step > 0 ? lo - major0 : major0 - hi + 1, to = step > 0 ? hi - major0 : major0 - lo + 1;
    from = from < 0 ? 0 : from;
    to = to > n ? n : to;
    if (from >= to)
        return;
    if (dMinor >= 0) {
        from = FirstWhere(from, to, [&](int64_t i) { return minor(i) >= mlo; });
        to = FirstWhere(from, to, [&](int64_t i) { return minor(i) >= mhi; });
    } else {
        from = FirstWhere(from, to, [&](int64_t i) { return minor(i) < mhi; });
        to = FirstWhere(from, to, [&](int64_t i) { return minor(i) < mlo; });
    }
    for (int64_t i = from; i < to; ++i) {
        const auto a = static_cast<int>(major0 + step * i), b = static_cast<int>(minor(i));
        if (steep)
            plot(b, a, i);
        else
            plot(a, b, i);
    }
}

// Shapes become regions only within these rows.
constexpr int kShapeRowLimit = 1 << 15;
struct TRows {
    int Top = -kShapeRowLimit;
    int Bottom = kShapeRowLimit;
};

// The span [x0, x1) of row y of a rounded rectangle filling the pixels of box (left..right-1 by
// top..bottom-1) whose corners are quarters of a cornerW x cornerH ellipse; a corner as large as the
// box gives an ellipse. A pixel belongs to the shape when its centre lies inside. False when the
// row is empty.
bool RoundRectRow(const RECT& box, int cornerW, int cornerH, int y, int& x0, int& x1);
TRegion RoundRectRegion(const RECT& box, int cornerW, int cornerH, TRows rows = {});
// The one-pixel outline of that shape: its pixels with a neighbour (left, right, above, below)
// outside it.
TRegion RoundRectOutline(const RECT& box, int cornerW, int cornerH, TRows rows = {});

// The pixels inside a set of closed polygons (ALTERNATE or WINDING), pixel centres on whole
// coordinates, left and top edges included, right and bottom edges excluded.
TRegion PolygonRegion(const POINT* points, const int* counts, int polygons, int fillMode, TRows rows = {});

// What a span is painted with: one colour, or a pattern tiled from an origin.
struct TPaint {
    uint32_t Color = 0;
    std::vector<uint32_t> Pattern; // empty: solid
    int PatternWidth = 0;
    int PatternHeight = 0;
    int OrgX = 0;
    int OrgY = 0;

    bool IsPattern() const { return !Pattern.empty(); }
    uint32_t At(int x, int y) const {
        if (Pattern.empty())
            return Color;
        int px = (x - OrgX) % PatternWidth, py = (y - OrgY) % PatternHeight;
        if (px < 0)
            px += PatternWidth;
        if (py < 0)
            py += PatternHeight;
        return Pattern[static_cast<size_t>(py) * PatternWidth + px];
    }
};

// Evaluates a binary raster operation (R2_BLACK..R2_WHITE) on a pen or brush pixel and a
// destination pixel.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dest);
// Evaluates a ternary raster operation given by its index (bits 16..23 of the operation code).
uint32_t ApplyRop3(uint8_t index, uint32_t pattern, uint32_t source, uint32_t dest);
// The binary operation equal to a ternary one that ignores the source; 0 when it needs the source.
int Rop3ToRop2(uint8_t index);
constexpr uint8_t Rop3Index(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
constexpr bool Rop3UsesSource(uint8_t i) { return ((i >> 2) & 0x33) != (i & 0x33); }
constexpr bool Rop3UsesPattern(uint8_t i) { return ((i >> 4) & 0x0F) != (i & 0x0F); }
constexpr bool Rop3UsesDest(uint8_t i) { return ((i >> 1) & 0x55) != (i & 0x55); }

// Where drawing lands: a surface and the clip region on it (surface coordinates, never larger than
// the surface).
struct TTarget {
    TSurface* Surface = nullptr;
    const TRegion* Clip = nullptr;
};

// Paints spans with one paint and one binary raster operation, inside the target's clip.
class TPainter {
public:
    TPainter(const TTarget& target, const TPaint& paint, int rop2);

    void Span(int y, int x0, int x1);
    void Pixel(int x, int y) { Span(y, x, x + 1); }
    void Fill(const TRegion& region);
    void Fill(const RECT& rect);
    // The rows and columns drawing can reach.
    const RECT& Bounds() const { return FBounds; }

    using TRunFn = void (*)(uint8_t* row, int y, int x0, int x1, const TPaint& paint);

private:
    TTarget FTarget;
    const TPaint& FPaint;
    TRunFn FRun = nullptr;
    RECT FBounds;
};

} // namespace os::gdi
