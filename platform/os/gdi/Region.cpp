// Regions as bands of spans and their set operations.
#include "os/gdi/Region.h"

#include <algorithm>

namespace os::gdi {

namespace {

// Maps membership of a point in a and in b to its membership in the result; any mode other than
// AND, OR and XOR (in practice RGN_DIFF) keeps what is in a but not in b.
bool Inside(bool a, bool b, int mode) {
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    default:
        return a && !b;
    }
}

// Merges two sorted span lists of one row.
std::vector<int> CombineSpans(const std::vector<int>* a, const std::vector<int>* b, int mode) {
    // An absent band stands for an empty row, so a row covered by only one region merges against
    // an empty list.
    static const std::vector<int> kNone;
    const std::vector<int>& xa = a ? *a : kNone;
    const std::vector<int>& xb = b ? *b : kNone;
    std::vector<int> out;
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inR = false;
    // Each x in a list is an edge that toggles membership, so the sweep takes the smallest pending
    // edge from either list. Example with RGN_AND, a = {0, 4} and b = {2, 6}: at 0 only a is in,
    // so there is no output; at 2 both are in, so 2 is pushed; at 4 a leaves, so 4 is pushed; at 6
    // nothing changes. The result is {2, 4}.
    while (i < xa.size() || j < xb.size()) {
        int x = i < xa.size() ? xa[i] : xb[j];
        if (j < xb.size() && xb[j] < x)
            x = xb[j];
        // An edge present in both lists at the same x is consumed in one step, so no zero-width
        // span is emitted between them.
        while (i < xa.size() && xa[i] == x) {
            inA = !inA;
            ++i;
        }
        while (j < xb.size() && xb[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool r = Inside(inA, inB, mode);
        // Only changes of the result emit an edge, so the output is sorted, never has empty spans,
        // and touching spans fuse: OR of {0, 2} and {2, 4} gives {0, 4}.
        if (r != inR) {
            out.push_back(x);
            inR = r;
        }
    }
    return out;
}

// Drops empty rows and empty or inverted row ranges, and extends the previous band instead of
// adding one when it ends exactly at top and has identical spans.
void AppendBand(std::vector<TRegion::TBand>& bands, int top, int bottom, std::vector<int>&& xs) {
    if (xs.empty() || top >= bottom)
        return;
    if (!bands.empty() && bands.back().Bottom == top && bands.back().Xs == xs) {
        bands.back().Bottom = bottom;
        return;
    }
    bands.push_back(TRegion::TBand{top, bottom, std::move(xs)});
}

} // namespace

// The corners must already be ordered; an inverted or zero-size rectangle gives an empty region.
TRegion::TRegion(const RECT& rect) {
    if (rect.left < rect.right && rect.top < rect.bottom)
        FBands.push_back(TBand{rect.top, rect.bottom, {rect.left, rect.right}});
}

// An empty region yields an all-zero rectangle. Top and bottom come from the first and last bands
// because bands are sorted by row, but left and right need a scan because each band's extent
// differs.
RECT TRegion::Bounds() const {
    if (FBands.empty())
        return RECT{};
    RECT r{FBands.front().Xs.front(), FBands.front().Top, FBands.front().Xs.back(), FBands.back().Bottom};
    for (const TBand& band : FBands) {
        r.left = std::min(r.left, band.Xs.front());
        r.right = std::max(r.right, band.Xs.back());
    }
    return r;
}

int TRegion::Kind() const {
    if (FBands.empty())
        return NULLREGION;
    // Simple means exactly one band holding exactly one span.
    return FBands.size() == 1 && FBands.front().Xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

const TRegion::TBand* TRegion::BandAt(int y) const {
    // With this comparator, upper_bound finds the first band whose Bottom is past y. Row y lies in
    // it only if its Top is at most y; with bands [0,5) and [8,10), y = 6 finds the second band,
    // whose Top 8 is past 6, so the result is null.
    auto it = std::upper_bound(FBands.begin(), FBands.end(), y,
                               [](int value, const TBand& band) { return value < band.Bottom; });
    if (it == FBands.end() || it->Top > y)
        return nullptr;
    return &*it;
}

bool TRegion::Contains(int x, int y) const {
    const TBand* band = BandAt(y);
    if (!band)
        return false;
    for (size_t i = 0; i < band->Xs.size(); i += 2) {
        // Spans are sorted, so once x is left of a span's start it cannot lie in any later span.
        if (x < band->Xs[i])
            return false;
        if (x < band->Xs[i + 1])
            return true;
    }
    return false;
}

bool TRegion::Intersects(const RECT& rect) const {
    // Edges are exclusive: a rectangle that only touches the region's border does not count as
    // intersecting.
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    for (const TBand& band : FBands) {
        if (band.Bottom <= rect.top || band.Top >= rect.bottom)
            continue;
        for (size_t i = 0; i < band.Xs.size(); i += 2)
            if (band.Xs[i] < rect.right && band.Xs[i + 1] > rect.left)
                return true;
    }
    return false;
}

void TRegion::Offset(int dx, int dy) {
    // Coordinates saturate far outside any surface instead of wrapping around.
    constexpr int64_t kFar = int64_t{1} << 30;
    bool clamped = false;
    auto move = [&](int& v, int d) {
        // The sum is done in 64 bits so that a large shift cannot overflow before it is clamped.
        const int64_t moved = int64_t{v} + d;
        clamped |= moved < -kFar || moved > kFar;
        v = static_cast<int>(std::clamp<int64_t>(moved, -kFar, kFar));
    };
    for (TBand& band : FBands) {
        move(band.Top, dy);
        move(band.Bottom, dy);
        for (int& x : band.Xs)
            move(x, dx);
    }
    if (clamped) // what was squeezed together at the far edge is rebuilt without empty parts
        *this = Combine(*this, TRegion(), RGN_OR);
}

TRegion TRegion::Combine(const TRegion& a, const TRegion& b, int mode) {
    // Every band edge of either region splits the rows; within each slice both regions are
    // constant, so the slice's spans are the merge of two span lists.
    std::vector<int> ys;
    // Every band of either region contributes its top and bottom as cut rows.
    ys.reserve(2 * (a.FBands.size() + b.FBands.size()));
    for (const TBand& band : a.FBands) {
        ys.push_back(band.Top);
        ys.push_back(band.Bottom);
    }
    for (const TBand& band : b.FBands) {
        ys.push_back(band.Top);
        ys.push_back(band.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    TRegion out;
    size_t ia = 0, ib = 0;
    // Slices come in ascending order, so both band cursors only ever move forward.
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int top = ys[k], bottom = ys[k + 1];
        while (ia < a.FBands.size() && a.FBands[ia].Bottom <= top)
            ++ia;
        while (ib < b.FBands.size() && b.FBands[ib].Bottom <= top)
            ++ib;
        // Because every band edge is a cut, a band that has started by the slice's top covers the
        // whole slice.
        const std::vector<int>* xa = ia < a.FBands.size() && a.FBands[ia].Top <= top ? &a.FBands[ia].Xs : nullptr;
        const std::vector<int>* xb = ib < b.FBands.size() && b.FBands[ib].Top <= top ? &b.FBands[ib].Xs : nullptr;
        // A slice outside both regions adds nothing; the gap also stops AppendBand from joining
        // the bands on either side of it.
        if (!xa && !xb)
            continue;
        AppendBand(out.FBands, top, bottom, CombineSpans(xa, xb, mode));
    }
    return out;
}

void TRegionBuilder::AddRow(int y, const std::vector<int>& xs) {
    // Takes a copy because AppendBand consumes its list; an empty list adds no band.
    std::vector<int> copy = xs;
    AppendBand(FRegion.FBands, y, y + 1, std::move(copy));
}

void TRegionBuilder::AddRow(int y, int x0, int x1) {
    if (x0 < x1)
        AppendBand(FRegion.FBands, y, y + 1, std::vector<int>{x0, x1});
}

TRegion TRegionBuilder::Finish() { return std::move(FRegion); }

TRegion RegionFromSpans(std::vector<TSpan> spans) {
    // Sorting by row and then by start lets overlapping or touching spans of a row fuse in one
    // pass. For example, row 3 with [2,8), [0,5) and [8,9) becomes [0,9).
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
    TRegionBuilder builder;
    std::vector<int> row;
    size_t i = 0;
    while (i < spans.size()) {
        const int y = spans[i].Y;
        row.clear();
        for (; i < spans.size() && spans[i].Y == y; ++i) {
            // Empty or inverted spans are dropped.
            if (spans[i].X0 >= spans[i].X1)
                continue;
            if (!row.empty() && spans[i].X0 <= row.back())
                row.back() = std::max(row.back(), spans[i].X1);
            else {
                row.push_back(spans[i].X0);
                row.push_back(spans[i].X1);
            }
        }
        // A row whose spans were all empty gives an empty list, which adds nothing.
        builder.AddRow(y, row);
    }
    return builder.Finish();
}

} // namespace os::gdi
