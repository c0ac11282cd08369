// Regions as horizontal bands of sorted, disjoint x spans: the pixel sets behind region handles, clip
// regions, window regions and the shapes the drawing calls fill.
#pragma once

#include "os/gdi/Gdi.h"

#include <cstddef>
#include <vector>

namespace os::gdi {

class TRegion {
public:
    // Rows Top..Bottom-1 covered by the spans [Xs[0], Xs[1]), [Xs[2], Xs[3]), ...
    struct TBand {
        int Top = 0;
        int Bottom = 0;
        std::vector<int> Xs;
        bool operator==(const TBand&) const = default;
    };

    TRegion() = default;
    // The pixels left..right-1 by top..bottom-1; empty for an empty rectangle.
    explicit TRegion(const RECT& rect);

    bool IsEmpty() const { return FBands.empty(); }
    RECT Bounds() const;
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    const std::vector<TBand>& Bands() const { return FBands; }
    // The band holding row y, null when the row is empty.
    const TBand* BandAt(int y) const;
    bool Contains(int x, int y) const;
    bool Intersects(const RECT& rect) const;
    void Offset(int dx, int dy);

    // mode is RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF.
    static TRegion Combine(const TRegion& a, const TRegion& b, int mode);
    TRegion Intersected(const RECT& rect) const { return Combine(*this, TRegion(rect), RGN_AND); }

    // Calls f(x0, x1) for the parts of [x0, x1) in row y that lie in the region.
    template <class Fn>
    void ForEachSpan(int y, int x0, int x1, Fn&& f) const {
        const TBand* band = BandAt(y);
        if (!band)
            return;
        const std::vector<int>& xs = band->Xs;
        for (size_t i = 0; i < xs.size(); i += 2) {
            if (xs[i] >= x1)
                break;
            const int a = xs[i] > x0 ? xs[i] : x0;
            const int b = xs[i + 1] < x1 ? xs[i + 1] : x1;
            if (a < b)
                f(a, b);
        }
    }

    bool operator==(const TRegion&) const = default;

private:
    friend class TRegionBuilder;
    std::vector<TBand> FBands;
};

// Builds a region row by row, top to bottom; equal neighbouring rows share one band.
class TRegionBuilder {
public:
    // Row y with sorted, disjoint spans (pairs); rows must come in increasing order.
    void AddRow(int y, const std::vector<int>& xs);
    void AddRow(int y, int x0, int x1);
    TRegion Finish();

private:
    TRegion FRegion;
};

// A region from spans given in any order, overlapping or not: (y, x0, x1) triples.
struct TSpan {
    int Y = 0;
    int X0 = 0;
    int X1 = 0;
};
TRegion RegionFromSpans(std::vector<TSpan> spans);

} // namespace os::gdi
