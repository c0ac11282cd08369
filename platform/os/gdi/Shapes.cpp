// Lines, outlined and filled shapes, single pixels and the brush calls.
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>

namespace os::gdi {

namespace {

POINT ToSurface(const TGdiDC& dc, int x, int y) {
    // The logical point goes through the context's mapping, and the result is then moved into
    // surface coordinates.
    const POINT p = dc.State.Map.Map(x, y);
    return POINT{dc.SurfaceX(p.x), dc.SurfaceY(p.y)};
}

RECT ToSurface(const TGdiDC& dc, const RECT& logical) {
    // The rectangle is mapped as a whole by MapRect rather than corner by corner.
    const RECT r = dc.State.Map.MapRect(logical);
    return RECT{dc.SurfaceX(r.left), dc.SurfaceY(r.top), dc.SurfaceX(r.right), dc.SurfaceY(r.bottom)};
}

RECT Ordered(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// A negative d shrinks the rectangle; with d = -1 the result is the inside of a one-pixel frame.
RECT Inflated(const RECT& r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; }


TRegion Minus(const TRegion& a, const TRegion& b) { return TRegion::Combine(a, b, RGN_DIFF); }

// On and off lengths of the dash styles of one-pixel pens.
struct TDashes {
    const int* Lengths = nullptr;
    int Count = 0;
};

TDashes DashesOf(UINT style) {
    // The lengths alternate on and off, starting with on. Any other style gives Count 0, which the
    // stroke treats as solid.
    static constexpr int kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                         kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return {kDash, 2};
    case PS_DOT:
        return {kDot, 2};
    case PS_DASHDOT:
        return {kDashDot, 4};
    case PS_DASHDOTDOT:
        return {kDashDotDot, 6};
    default:
        return {};
    }
}

// Draws outlines with the context's pen, in surface coordinates: a one-pixel pen pixel by pixel
// (following its dashes, gaps in the background colour when the background mode is opaque), a
// wide pen as one filled stroke region with round ends and joins.
class TPenStroke {
public:
    explicit TPenStroke(TGdiDC& dc)
        : FTarget(dc.Target()), FBounds(FTarget.Clip->Bounds()), FPen(*dc.State.Pen), FRop2(dc.State.Rop2),
          FDashes(DashesOf(FPen.Style)) {
        FPaint.Color = dc.Pixel(FPen.Color);
        FGap.Color = dc.Pixel(dc.State.BkColor);
        FGaps = dc.State.BkMode == OPAQUE;
        // The period is the sum of one cycle of lengths; for dash-dot that is 9 + 6 + 3 + 6 = 24.
        for (int i = 0; i < FDashes.Count; ++i)
            FPeriod += FDashes.Lengths[i];
    }

    bool Visible() const { return FPen.Style != PS_NULL; }
    bool Wide() const { return FPen.Width > 1; }
    bool Dashed() const { return FDashes.Count != 0; }
    int Width() const { return FPen.Width; }
    bool InsideFrame() const { return FPen.Style == PS_INSIDEFRAME; }

    void Polyline(const std::vector<POINT>& points, bool closed) {
        // A wide pen is painted as one united region, so pixels where segments overlap are painted
        // only once. This matters for operations such as XOR.
        if (Wide()) {
            Fill(StrokeRegion(points, closed));
            return;
        }
        TPainter pen(FTarget, FPaint, FRop2), gap(FTarget, FGap, FRop2);
        ForEachSegment(points, closed, [&](POINT a, POINT b) {
            if (!Dashed() && a.y == b.y) {
                // Like TraceLine, the span leaves out the end pixel. For a.x = 10 and b.x = 4 it
                // is [5, 11), covering 10 down to 5.
                pen.Span(a.y, a.x < b.x ? a.x : b.x + 1, a.x < b.x ? b.x : a.x + 1);
                return;
            }
            // The place along the whole outline, not along the segment, picks the dash phase.
            TraceLine(a.x, a.y, b.x, b.y, FBounds, [&](int x, int y, int64_t i) { Plot(pen, gap, x, y, FDrawn + i); });
            // Dashes run on across the corners of one outline.
            FDrawn += std::max(std::abs(int64_t{b.x} - a.x), std::abs(int64_t{b.y} - a.y));
        });
    }

    // The pixels a one-pixel outline covers.
    TRegion OutlineRegion(const std::vector<POINT>& points, bool closed) const {
        // These are the same pixels the one-pixel Polyline visits, gap pixels included, so a fill
        // can leave them out.
        std::vector<TSpan> spans;
        ForEachSegment(points, closed, [&](POINT a, POINT b) {
            TraceLine(a.x, a.y, b.x, b.y, FBounds, [&](int x, int y, int64_t) { spans.push_back(TSpan{y, x, x + 1}); });
        });
        return RegionFromSpans(std::move(spans));
    }

    TRegion StrokeRegion(const std::vector<POINT>& points, bool closed) const {
        // Each segment becomes a quadrilateral offset by half the width along its normal, rounded
        // to whole pixels, and each vertex gets a w by w disc for round ends and joins.
        TRegion stroke;
        const int w = FPen.Width;
        const double half = w / 2.0;
        ForEachSegment(points, closed, [&](POINT a, POINT b) {
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // Worked example: segment (0,0) to (10,0) with w = 4 gives len 10, nx 0 and ny 2, so
            // the quad is (0,2), (10,2), (10,-2), (0,-2), and the disc at (0,0) is (-2,-2,2,2).
            // len is never zero because zero-length segments are skipped.
            const int nx = static_cast<int>(std::lround(-dy / len * half));
            const int ny = static_cast<int>(std::lround(dx / len * half));
            const POINT quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
            const int count = 4;
            // Each piece is turned into pixels only for the rows the clip can reach, one row
            // beyond each way.
            stroke = TRegion::Combine(stroke, PolygonRegion(quad, &count, 1, WINDING, Rows()), RGN_OR);
        });
        for (const POINT& p : points) {
            const RECT disc{p.x - w / 2, p.y - w / 2, p.x - w / 2 + w, p.y - w / 2 + w};
            stroke = TRegion::Combine(stroke, RoundRectRegion(disc, w, w, Rows()), RGN_OR);
        }
        return stroke;
    }

    void Fill(const TRegion& region) { TPainter(FTarget, FPaint, FRop2).Fill(region); }
    // The rows a shape must be turned into pixels for (one more each way for outlines).
    TRows Rows() const { return TRows{FBounds.top - 1, FBounds.bottom + 1}; }

private:
    template <class Fn>
    static void ForEachSegment(const std::vector<POINT>& points, bool closed, Fn&& f) {
        // Repeated points are skipped, so no zero-length segment reaches StrokeRegion's division.
        // The closing segment is added only for three or more points, and only when the path does
        // not already end at its start.
        const size_t n = points.size();
        for (size_t i = 0; i + 1 < n; ++i)
            if (points[i] != points[i + 1])
                f(points[i], points[i + 1]);
        if (closed && n > 2 && points[n - 1] != points[0])
            f(points[n - 1], points[0]);
    }

    // Pixel number `place` of the outline: in a dash, in a gap, or solid.
    void Plot(TPainter& pen, TPainter& gap, int x, int y, int64_t place) {
        if (!Dashed()) {
            pen.Pixel(x, y);
            return;
        }
        // The phase is walked through the lengths: even indices are dashes and odd ones are gaps.
        // In dash-dot, place 31 gives phase 7 inside the first dash of 9, so the pixel is drawn.
        // Place 40 gives phase 16, which passes the dash of 9 and the gap of 6 and lands in the
        // dot at index 2, so it is drawn too.
        int phase = static_cast<int>(place % FPeriod), dash = 0;
        while (phase >= FDashes.Lengths[dash])
            phase -= FDashes.Lengths[dash++];
        if ((dash & 1) == 0)
            pen.Pixel(x, y);
        else if (FGaps)
            gap.Pixel(x, y);
    }

    TTarget FTarget;
    RECT FBounds;
    const TGdiPen& FPen;
    int FRop2;
    TDashes FDashes;
    int FPeriod = 0;
    TPaint FPaint;
    TPaint FGap;
    bool FGaps = false;
    int64_t FDrawn = 0;
};

void FillWithBrush(TGdiDC& dc, const TRegion& region, int rop2) {
    TPaint paint;
    // When BrushPaint reports no paint, nothing is filled.
    if (dc.BrushPaint(*dc.State.Brush, paint))
        TPainter(dc.Target(), paint, rop2).Fill(region);
}

std::vector<POINT> Corners(const RECT& r) {
    // The corners run clockwise from top-left, which makes a closed path around the rectangle.
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// Rectangle, Ellipse and RoundRect: box in surface coordinates, corner size (0 for square corners).
void DrawBoxShape(TGdiDC& dc, RECT box, int cornerW, int cornerH, bool ellipse) {
    TPenStroke pen(dc);
    const int rop2 = dc.State.Rop2;
    const TRows rows = pen.Rows();
    // The inset shrinks the corner ellipse by twice the pen width, so the inner curve runs
    // parallel to the outer one.
    auto shape = [&](const RECT& b, int inset) {
        if (ellipse)
            return RoundRectRegion(b, b.right - b.left, b.bottom - b.top, rows);
        if (cornerW > 0 && cornerH > 0)
            return RoundRectRegion(b, std::max(cornerW - 2 * inset, 0), std::max(cornerH - 2 * inset, 0), rows);
        return TRegion(b);
    };
    if (!pen.Visible()) {
        // Without a pen, only the brush paints, over a box one row and column smaller, as
        // CreateEllipticRgn and CreateRoundRectRgn do.
        FillWithBrush(dc, shape(RECT{box.left, box.top, box.right - 1, box.bottom - 1}, 0), rop2);
        return;
    }
    if (pen.Wide()) {
        const int w = pen.Width();
        // An inside-frame pen keeps the whole stroke inside the box; any other wide pen is centred
        // on the box edge by half its width.
        const RECT outer = pen.InsideFrame() ? box : Inflated(box, w / 2);
        const RECT inner = Inflated(outer, -w);
        const TRegion interior = shape(inner, w);
        if (!ellipse && cornerW == 0) {
            // Square corners: the stroke of the path through the corner pixels.
            const RECT path{outer.left + w / 2, outer.top + w / 2, outer.right - 1 - (w - 1) / 2,
                            outer.bottom - 1 - (w - 1) / 2};
            const TRegion stroke = pen.StrokeRegion(Corners(path), true);
            // The interior minus the stroke keeps the brush from painting under the pen.
            FillWithBrush(dc, Minus(interior, stroke), rop2);
            pen.Fill(stroke);
            return;
        }
        FillWithBrush(dc, interior, rop2);
        // For rounded corners and ellipses, the pen paints the ring between the outer and inner
        // shapes.
        pen.Fill(Minus(shape(outer, 0), interior));
        return;
    }
    const TRegion outline = ellipse ? RoundRectOutline(box, box.right - box.left, box.bottom - box.top, rows)
                            : (cornerW > 0 && cornerH > 0) ? RoundRectOutline(box, cornerW, cornerH, rows)
                                                           : Minus(TRegion(box), TRegion(Inflated(box, -1)));
    FillWithBrush(dc, Minus(shape(box, 0), outline), rop2);
    // Only dashed square rectangles are traced as a closed polyline through their corner pixels,
    // so the dashes run around the frame; other shapes paint their outline region solid.
    if (pen.Dashed() && !ellipse && cornerW == 0)
        pen.Polyline(Corners(RECT{box.left, box.top, box.right - 1, box.bottom - 1}), true);
    else
        pen.Fill(outline);
}

std::vector<POINT> SurfacePoints(const TGdiDC& dc, const POINT* points, int count) {
    std::vector<POINT> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = ToSurface(dc, points[i].x, points[i].y);
    return out;
}

// A logical-coordinate region in surface coordinates.
TRegion RegionToSurface(const TGdiDC& dc, const TRegion& region) {
    const TMapping& m = dc.State.Map;
    TRegion out = region;
    // A pure translation keeps the band structure, so one Offset replaces rebuilding the region
    // from spans.
    if (m.IsTranslation()) {
        out.Offset(m.C + dc.Area.left, m.F + dc.Area.top);
        return out;
    }
    // Otherwise each span is mapped as a rectangle and turned back into rows, and RegionFromSpans
    // fuses any overlaps this produces.
    std::vector<TSpan> spans;
    for (const TRegion::TBand& band : region.Bands())
        for (size_t i = 0; i < band.Xs.size(); i += 2) {
            const RECT r = ToSurface(dc, RECT{band.Xs[i], band.Top, band.Xs[i + 1], band.Bottom});
            for (int y = r.top; y < r.bottom; ++y)
                spans.push_back(TSpan{y, r.left, r.right});
        }
    return RegionFromSpans(std::move(spans));
}

// A brush handle, or a system colour index plus one in its place.
std::shared_ptr<TGdiBrush> FindBrush(HBRUSH handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    // Handle values 1 to kSysColorCount stand for a system colour index plus one; value 6, for
    // example, gives index 5.
    if (value >= 1 && value <= static_cast<uintptr_t>(kSysColorCount))
        return Context().SysColorBrush(static_cast<int>(value) - 1);
    return Context().Find<TGdiBrush>(handle, EObjectKind::Brush);
}

BOOL FillSurfaceRegion(HDC hdc, const TRegion& logical, HBRUSH brushHandle, bool useSelected, int rop2) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    auto brush = useSelected ? dc->State.Brush : FindBrush(brushHandle);
    if (!brush)
        return FALSE;
    TPaint paint;
    // R2_NOT ignores the paint, so it inverts even when BrushPaint gives nothing.
    if (rop2 == R2_NOT || dc->BrushPaint(*brush, paint))
        TPainter(dc->Target(), paint, rop2).Fill(RegionToSurface(*dc, logical));
    return TRUE;
}

} // namespace

} // namespace os::gdi

namespace os {

using namespace gdi;

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    const POINT from = dc->State.Position;
    // The current position moves to the end point before drawing, even when the pen is null.
    dc->State.Position = POINT{x, y};
    TPenStroke pen(*dc);
    if (pen.Visible())
        pen.Polyline({ToSurface(*dc, from.x, from.y), ToSurface(*dc, x, y)}, false);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    TPenStroke pen(*dc);
    if (pen.Visible())
        pen.Polyline(SurfacePoints(*dc, points, count), false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    const std::vector<POINT> pts = SurfacePoints(*dc, points, count);
    TPenStroke pen(*dc);
    // The fill is turned into pixels in the polygon fill mode selected into the context, and only
    // for the rows the clip can reach.
    const TRegion fill = PolygonRegion(pts.data(), &count, 1, dc->State.PolyFillMode, pen.Rows());
    if (!pen.Visible()) {
        FillWithBrush(*dc, fill, dc->State.Rop2);
    } else if (pen.Wide()) {
        const TRegion stroke = pen.StrokeRegion(pts, true);
        FillWithBrush(*dc, Minus(fill, stroke), dc->State.Rop2);
        pen.Fill(stroke);
    } else {
        // The fill leaves out the outline, so the brush and the pen never paint the same pixel.
        FillWithBrush(*dc, Minus(fill, pen.OutlineRegion(pts, true)), dc->State.Rop2);
        pen.Polyline(pts, true);
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    DrawBoxShape(*dc, ToSurface(*dc, Ordered(left, top, right, bottom)), 0, 0, false);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    DrawBoxShape(*dc, ToSurface(*dc, Ordered(left, top, right, bottom)), 0, 0, true);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    auto dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    if (dc->State.Map.B != 0)
        std::swap(ellipseWidth, ellipseHeight);
    DrawBoxShape(*dc, ToSurface(*dc, Ordered(left, top, right, bottom)), std::abs(ellipseWidth),
                 std::abs(ellipseHeight), false);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = ToSurface(*dc, x, y);
    const TTarget target = dc->Target();
    // A point outside the clip makes SetPixel return CLR_INVALID and SetPixelV return FALSE.
    if (!target.Clip->Contains(p.x, p.y))
        return CLR_INVALID;
    const uint32_t pixel = dc->Pixel(color);
    target.Surface->Set(p.x, p.y, pixel);
    // The colour returned is the one read back from the stored pixel value, which may differ from
    // the colour requested.
    return PixelToColor(pixel);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    const POINT p = ToSurface(*dc, x, y);
    const TTarget target = dc->Target();
    if (!target.Clip->Contains(p.x, p.y))
        return CLR_INVALID;
    // The top byte of the stored pixel is masked off before the colour is formed.
    return PixelToColor(target.Surface->Get(p.x, p.y) & 0x00FFFFFF);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return FALSE;
    // The fill always copies the brush, whatever raster operation the context holds.
    return FillSurfaceRegion(hdc, TRegion(LimitRect(*rect)), brush, false, R2_COPYPEN);
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return FALSE;
    const RECT r = LimitRect(*rect);
    // The frame is one pixel wide; a rectangle too thin to have an inside is painted whole.
    const TRegion frame = Minus(TRegion(r), TRegion(Inflated(r, -1)));
    return FillSurfaceRegion(hdc, frame, brush, false, R2_COPYPEN);
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    if (!rect)
        return FALSE;
    // R2_NOT inverts the destination, so the brush that is passed in does not matter.
    return FillSurfaceRegion(hdc, TRegion(LimitRect(*rect)), nullptr, true, R2_NOT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return FALSE;
    const RECT box = ToSurface(*dc, LimitRect(*rect));
    // Unlike the other shapes, the frame is built after mapping, so it is one surface pixel wide.
    const TRegion frame = Minus(TRegion(box), TRegion(Inflated(box, -1)));
    // A checker of the background colour (the dots) and the text colour, inverted into the
    // frame: with the usual black text on white every other pixel flips.
    TPaint dots, between;
    dots.Color = dc->Pixel(dc->State.BkColor);
    between.Color = dc->Pixel(dc->State.TextColor);
    const TTarget target = dc->Target();
    TPainter dot(target, dots, R2_XORPEN), other(target, between, R2_XORPEN);
    const RECT& bounds = dot.Bounds();
    // Parity is counted from the box's corner, and both painters XOR, so drawing the same
    // rectangle twice restores the pixels.
    for (const TRegion::TBand& band : frame.Bands())
        for (int y = std::max(band.Top, bounds.top); y < std::min(band.Bottom, bounds.bottom); ++y)
            for (size_t i = 0; i < band.Xs.size(); i += 2)
                for (int x = std::max(band.Xs[i], bounds.left); x < std::min(band.Xs[i + 1], bounds.right); ++x)
                    (((x - box.left + y - box.top) & 1) == 0 ? dot : other).Pixel(x, y);
    return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto rgn = Context().Find<TGdiRegion>(region, EObjectKind::Region);
    // The region is taken in logical coordinates and mapped onto the surface before filling.
    return rgn ? FillSurfaceRegion(hdc, rgn->Region, brush, false, R2_COPYPEN) : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    auto rgn = Context().Find<TGdiRegion>(region, EObjectKind::Region);
    // Paints with the brush selected into the context rather than a brush passed in.
    return rgn ? FillSurfaceRegion(hdc, rgn->Region, nullptr, true, R2_COPYPEN) : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN region) {
    auto rgn = Context().Find<TGdiRegion>(region, EObjectKind::Region);
    return rgn ? FillSurfaceRegion(hdc, rgn->Region, nullptr, true, R2_NOT) : FALSE;
}

} // namespace os
