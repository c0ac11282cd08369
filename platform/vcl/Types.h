// Points, sizes and rectangles as the toolkit passes them, with the small builders the toolkit's
// code uses everywhere.
#pragma once

#include "os/WinTypes.h"

namespace vcl {

using TPoint = os::POINT;
using TRect = os::RECT;
using TSize = os::SIZE;

constexpr TPoint Point(int x, int y) { return TPoint{x, y}; }
constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// A rectangle from its top-left corner and its size.
constexpr TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}
constexpr int RectWidth(const TRect& r) { return r.right - r.left; }
constexpr int RectHeight(const TRect& r) { return r.bottom - r.top; }
constexpr bool RectIsEmpty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }
constexpr bool PointInRect(const TRect& r, const TPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
constexpr TRect OffsetRectBy(TRect r, int dx, int dy) { return TRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
constexpr TRect InflateRectBy(TRect r, int dx, int dy) { return TRect{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }
// The common part of two rectangles; an empty rectangle (all zero) when they do not overlap.
constexpr TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return RectIsEmpty(r) ? TRect{} : r;
}
constexpr TRect UnionRects(const TRect& a, const TRect& b) {
    if (RectIsEmpty(a))
        return b;
    if (RectIsEmpty(b))
        return a;
    return TRect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                 a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

} // namespace vcl
