// Region handles: creation from rectangles, rounded rectangles, ellipses and polygons, and the set
// operations on them.
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstdlib>

namespace os::gdi {

namespace {

HRGN AddRegion(TRegion region) {
    // The region is moved into a new shared object that the context registers; the returned handle
    // refers to that object.
    auto object = std::make_shared<TGdiRegion>();
    object->Region = std::move(region);
    return static_cast<HRGN>(Context().Add(object));
}

// Yields null when the handle is unknown or names another kind of object.
std::shared_ptr<TGdiRegion> FindRegion(HRGN handle) { return Context().Find<TGdiRegion>(handle, EObjectKind::Region); }

// Swapped corners are put in order, so a rectangle given right to left or bottom to top describes
// the same pixels instead of an empty set.
RECT Ordered(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

} // namespace

} // namespace os::gdi

namespace os {

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return AddRegion(TRegion(Ordered(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    RECT box = Ordered(left, top, right, bottom);
    // The exclusive right and bottom edges are moved in by one before shaping. With a corner as
    // large as the box the result is a full ellipse: (0, 0, 10, 10) becomes box (0, 0, 9, 9) with
    // a 9 by 9 ellipse.
    box.right -= 1;
    box.bottom -= 1;
    return AddRegion(RoundRectRegion(box, box.right - box.left, box.bottom - box.top));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
    RECT box = Ordered(left, top, right, bottom);
    box.right -= 1;
    box.bottom -= 1;
    // Negative corner sizes count as their magnitude.
    return AddRegion(RoundRectRegion(box, std::abs(ellipseWidth), std::abs(ellipseHeight)));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    // Bad arguments give a null handle, while two or fewer points give a valid handle to an empty
    // region.
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    if (count < 3)
        return AddRegion(TRegion());
    return AddRegion(PolygonRegion(points, &count, 1, fillMode));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = FindRegion(dest);
    auto a = FindRegion(src1);
    // The range test accepts every mode from RGN_AND to RGN_COPY. src2 is looked up only after
    // this check because RGN_COPY ignores it.
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY) {
        d->Region = a->Region;
        return d->Region.Kind();
    }
    auto b = FindRegion(src2);
    if (!b)
        return ERROR;
    // dest may also be src1 or src2, since the result is built into a temporary before it is
    // assigned.
    d->Region = TRegion::Combine(a->Region, b->Region, mode);
    return d->Region.Kind();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto r = FindRegion(region);
    if (!r)
        return ERROR;
    r->Region.Offset(dx, dy);
    // The return value is the region's kind after the move, as with the other calls here.
    return r->Region.Kind();
}

int GetRgnBox(HRGN region, RECT* box) {
    auto r = FindRegion(region);
    if (!r || !box)
        return ERROR;
    *box = r->Region.Bounds();
    // An empty region gives an all-zero box and NULLREGION.
    return r->Region.Kind();
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto r = FindRegion(region);
    if (!r)
        return FALSE;
    // Replaces the whole region with the rectangle; reversed corners are put in order first.
    r->Region = TRegion(Ordered(left, top, right, bottom));
    return TRUE;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = FindRegion(region);
    return r && r->Region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    auto r = FindRegion(region);
    // The rectangle is put in order first, so a reversed rectangle tests the same pixels.
    return r && rect && r->Region.Intersects(Ordered(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE
                                                                                                         : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = FindRegion(a);
    auto rb = FindRegion(b);
    if (!ra || !rb)
        return ERROR;
    // Compares the band lists, not the pixels one by one.
    return ra->Region == rb->Region ? TRUE : FALSE;
}

} // namespace os
