// Gradient fills of rectangles (horizontal and vertical) and triangles.
#include "os/gdi/GdiObjects.h"

#include <algorithm>

namespace os::gdi {

namespace {

// A vertex colour as a pixel: the top 8 bits of each 16-bit channel, alpha included.
uint32_t VertexPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Example: a Red of 0xFF00 keeps its top byte 0xFF, which lands in the third byte of the
    // pixel.
    return (b >> 8) | ((g >> 8) << 8) | ((r >> 8) << 16) | ((a >> 8) << 24);
}

// The colour of step i of n between two vertices: c1 + (c2 - c1) * i / n in 16-bit channels.
uint32_t Interpolate(const TRIVERTEX& a, const TRIVERTEX& b, int64_t i, int64_t n) {
    // The sum is computed in 64 bits, so 0xFFFF times a large n cannot overflow, and the division
    // truncates. For c1 = 0, c2 = 0xFF00, i = 1 and n = 4 the channel is 0x3FC0, of which
    // VertexPixel keeps 0x3F.
    auto mix = [&](COLOR16 c1, COLOR16 c2) { return static_cast<uint32_t>((c1 * (n - i) + c2 * i) / n); };
    return VertexPixel(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue), mix(a.Alpha, b.Alpha));
}

void FillGradientRect(TGdiDC& dc, const TRIVERTEX& v1, const TRIVERTEX& v2, bool horizontal) {
    // Step 0 is the vertex with the smaller coordinate along the gradient's direction, whichever
    // of the two the mesh named first.
    const TRIVERTEX& first = (horizontal ? v1.x <= v2.x : v1.y <= v2.y) ? v1 : v2;
    // The addresses are compared so that the second vertex is always the one not chosen as first,
    // even when both hold equal values.
    const TRIVERTEX& second = &first == &v1 ? v2 : v1;
    const RECT logical = LimitRect(RECT{std::min(v1.x, v2.x), std::min(v1.y, v2.y), std::max(v1.x, v2.x),
                                        std::max(v1.y, v2.y)});
    // An empty rectangle draws nothing; this also keeps n above zero for the division in
    // Interpolate.
    if (logical.right <= logical.left || logical.bottom <= logical.top)
        return;
    const int n = horizontal ? logical.right - logical.left : logical.bottom - logical.top;
    const TMapping& m = dc.State.Map;
    const TTarget target = dc.Target();
    // Only the steps the clip region can show get a colour.
    const RECT clip = target.Clip->Bounds();
    // Clip bounds are in surface pixels. Removing the area's origin gives device pixels, and
    // unmapping gives the logical rectangle the clip can show.
    const RECT seen = m.UnmapRect(RECT{clip.left - dc.Area.left, clip.top - dc.Area.top, clip.right - dc.Area.left,
                                       clip.bottom - dc.Area.top});
    // from and to are clamped into 0..n with to never below from, so the colour table has a
    // non-negative size. Index k of the table is step from + k.
    const int from = std::clamp(horizontal ? seen.left - logical.left : seen.top - logical.top, 0, n);
    const int to = std::clamp(horizontal ? seen.right - logical.left : seen.bottom - logical.top, from, n);
    std::vector<uint32_t> colors(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) {
        const uint32_t p = Interpolate(first, second, i, n);
        // A monochrome target gets each colour snapped once here rather than once per pixel.
        colors[static_cast<size_t>(i - from)] = dc.IsMono() ? NearestMono(p) : p;
    }
    const RECT device = m.MapRect(logical);
    // Rows are limited to where the mapped rectangle and the clip bounds overlap.
    const int top = std::max<int>(device.top, clip.top - dc.Area.top);
    const int bottom = std::min<int>(device.bottom, clip.bottom - dc.Area.top);
    for (int dy = top; dy < bottom; ++dy) {
        const int sy = dc.SurfaceY(dy);
        target.Clip->ForEachSpan(sy, dc.SurfaceX(device.left), dc.SurfaceX(device.right), [&](int a, int b) {
            uint8_t* row = target.Surface->Row(sy);
            WithFormat(target.Surface->Format(), [&](auto f) {
                using IO = TPixelIO<f()>;
                // A plain offset: a row of a vertical gradient is one colour, a horizontal one
                // runs through the colours in order.
                if (m.IsTranslation()) {
                    // For a pure translation the logical coordinate is the device coordinate minus
                    // the offset (C, F). For a horizontal gradient this is the step of the span's
                    // first pixel, counted from the rectangle's left.
                    const int i0 = horizontal ? a - dc.Area.left - m.C - logical.left : dy - m.F - logical.top;
                    const uint32_t* run = colors.data() + (i0 - from);
                    if (horizontal)
                        for (int x = a; x < b; ++x)
                            IO::Store(row, x, run[x - a]);
                    else
                        for (int x = a; x < b; ++x)
                            IO::Store(row, x, run[0]);
                    return;
                }
                for (int x = a; x < b; ++x) {
                    // Under a general mapping each pixel is unmapped back to logical space to find
                    // its step.
                    const POINT l = m.UnmapPixel(x - dc.Area.left, dy);
                    const int i = horizontal ? l.x - logical.left : l.y - logical.top;
                    IO::Store(row, x, colors[static_cast<size_t>(i - from)]);
                }
            });
        });
    }
}

void FillGradientTriangle(TGdiDC& dc, const TRIVERTEX* v[3]) {
    POINT p[3];
    for (int k = 0; k < 3; ++k) {
        const POINT d = dc.State.Map.Map(v[k]->x, v[k]->y);
        // Vertices are mapped to device coordinates, then moved into surface coordinates, which is
        // where the region and the pixel loop work.
        p[k] = POINT{dc.SurfaceX(d.x), dc.SurfaceY(d.y)};
    }
    // Edge functions: twice the signed area of the triangle opposite each vertex.
    auto edge = [](POINT a, POINT b, int64_t x, int64_t y) {
        return (int64_t{b.x} - a.x) * (y - a.y) - (int64_t{b.y} - a.y) * (x - a.x);
    };
    // This is twice the signed area, with its sign set by vertex order. The three edge values of
    // any point add up to it, so dividing by it makes the weights sum to one for either
    // orientation.
    const int64_t area = edge(p[0], p[1], p[2].x, p[2].y);
    // A degenerate triangle draws nothing, which also avoids dividing by zero.
    if (area == 0)
        return;
    const int count = 3;
    // The filled triangle is intersected with the clip so that only visible pixels are visited.
    const TRegion cover = TRegion::Combine(PolygonRegion(p, &count, 1, ALTERNATE), *dc.Target().Clip, RGN_AND);
    TSurface& surface = *dc.Target().Surface;
    auto channel = [&](int64_t w0, int64_t w1, int64_t w2, COLOR16 TRIVERTEX::*c) {
        // At vertex 0 the weight w0 equals area and the others are zero, so the value is exactly
        // that vertex's channel. The clamp keeps the result within 0..0xFF00, so VertexPixel's
        // shift by 8 stays inside one byte.
        const int64_t value = (w0 * (v[0]->*c) + w1 * (v[1]->*c) + w2 * (v[2]->*c)) / area;
        return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFF00));
    };
    for (const TRegion::TBand& band : cover.Bands())
        for (int y = band.Top; y < band.Bottom; ++y)
            for (size_t i = 0; i < band.Xs.size(); i += 2)
                for (int x = band.Xs[i]; x < band.Xs[i + 1]; ++x) {
                    const int64_t w0 = edge(p[1], p[2], x, y), w1 = edge(p[2], p[0], x, y), w2 = edge(p[0], p[1], x, y);
                    const uint32_t px = VertexPixel(channel(w0, w1, w2, &TRIVERTEX::Red),
                                                    channel(w0, w1, w2, &TRIVERTEX::Green),
                                                    channel(w0, w1, w2, &TRIVERTEX::Blue),
                                                    channel(w0, w1, w2, &TRIVERTEX::Alpha));
                    surface.Set(x, y, dc.IsMono() ? NearestMono(px) : px);
                }
}

} // namespace

} // namespace os::gdi

namespace os {

using namespace gdi;

BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode) {
    auto dc = FindDC(hdc);
    // A missing device context, a missing vertex array, a missing mesh when one is counted, or a
    // mode above GRADIENT_FILL_TRIANGLE returns FALSE before anything is drawn.
    if (!dc || !vertices || (meshCount > 0 && !mesh) || mode > GRADIENT_FILL_TRIANGLE)
        return FALSE;
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* triangles = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            const GRADIENT_TRIANGLE& t = triangles[i];
            // A bad vertex index stops the call with FALSE, but triangles already filled stay
            // drawn. The rectangle loop below does the same.
            if (t.Vertex1 >= vertexCount || t.Vertex2 >= vertexCount || t.Vertex3 >= vertexCount)
                return FALSE;
            const TRIVERTEX* v[3] = {&vertices[t.Vertex1], &vertices[t.Vertex2], &vertices[t.Vertex3]};
            FillGradientTriangle(*dc, v);
        }
        return TRUE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i) {
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount)
            return FALSE;
        // Any mode other than GRADIENT_FILL_RECT_H reaching here gives a vertical gradient.
        FillGradientRect(*dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                         mode == GRADIENT_FILL_RECT_H);
    }
    return TRUE;
}

} // namespace os
