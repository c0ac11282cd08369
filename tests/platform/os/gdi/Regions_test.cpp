// Regions and clipping: set operations, rounded and polygon regions, clip regions of contexts.
#include "GdiTestSupport.h"

using namespace gditest;
using namespace os;

namespace {

class RegionsTest : public GdiTest {
protected:
    // Paints a region black on a fresh w x h canvas and returns the picture.
    static std::vector<std::string> Painted(HRGN region, int w, int h) {
        // Each call makes its own canvas, so one painted region cannot affect the picture of the
        // next; the stock brush needs no deletion.
        TCanvas canvas(w, h);
        FillRgn(canvas.Dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return canvas.Picture();
    }
};

TEST_F(RegionsTest, CombineModes) {
    // Kind is the region complexity that CombineRgn and GetRgnBox both return; Box is the bounding
    // rectangle of the result.
    struct TCase {
        int Mode;
        int Kind;
        RECT Box;
        std::vector<std::string> Picture;
    };
    // a = (0,0)-(4,3), b = (2,1)-(6,4)
    const TCase cases[] = {
        {RGN_AND, SIMPLEREGION, {2, 1, 4, 3}, {"......", "..XX..", "..XX..", "......"}},
        {RGN_OR, COMPLEXREGION, {0, 0, 6, 4}, {"XXXX..", "XXXXXX", "XXXXXX", "..XXXX"}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 6, 4}, {"XXXX..", "XX..XX", "XX..XX", "..XXXX"}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 4, 3}, {"XXXX..", "XX....", "XX....", "......"}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 4, 3}, {"XXXX..", "XXXX..", "XXXX..", "......"}},
    };
    // d starts empty and is the destination for every mode, each CombineRgn replacing what the
    // previous one left in it.
    HRGN a = CreateRectRgn(0, 0, 4, 3), b = CreateRectRgn(2, 1, 6, 4), d = CreateRectRgn(0, 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        // The union of two overlapping rectangles is no longer a rectangle, which is why OR gives
        // COMPLEXREGION while its box is still (0,0)-(6,4).
        EXPECT_EQ(CombineRgn(d, a, b, c.Mode), c.Kind);
        RECT box;
        EXPECT_EQ(GetRgnBox(d, &box), c.Kind);
        EXPECT_EQ(box, c.Box);
        EXPECT_EQ(Joined(Painted(d, 6, 4)), Joined(c.Picture));
    }
    // A region minus itself is empty, reported as NULLREGION.
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    // A missing second source for RGN_AND and an unknown mode (9 here) both give ERROR.
    EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
    EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
    for (HRGN r : {a, b, d})
        DeleteObject(r);
}

TEST_F(RegionsTest, RoundRectRegionOfAPanelCoversItsClientArea) {
    // CreateRoundRectRgn(0, 0, W + 1, H + 1, 5, 5) for a 7 x 5 panel: exactly the panel's pixels
    // with rounded corners.
    HRGN r = CreateRoundRectRgn(0, 0, 8, 6, 5, 5);
    // The region is asked for (0,0)-(8,6), yet its box ends at 7 and 5: the corners given are one
    // past the pixels covered, matching the 7 x 5 panel.
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{0, 0, 7, 5}));
    EXPECT_EQ(Joined(Painted(r, 8, 6)), Joined({".XXXXX..", "XXXXXXX.", "XXXXXXX.", "XXXXXXX.", ".XXXXX..", "........"}));
    DeleteObject(r);
}

TEST_F(RegionsTest, FrameRegionWithCutTopCorners) {
    // A 12 x 6 window whose top corners lose 5, 3, 2, 1 and 1 pixels on rows 0 to 4.
    HRGN frame = CreateRectRgn(0, 0, 12, 6);
    // cut[row] pixels go from each end of that row: on row 0 columns 0 to 4 and 7 to 11 go,
    // leaving 5 and 6.
    const int cut[] = {5, 3, 2, 1, 1};
    for (int row = 0; row < 5; ++row) {
        HRGN left = CreateRectRgn(0, row, cut[row], row + 1);
        HRGN right = CreateRectRgn(12 - cut[row], row, 12, row + 1);
        // frame serves as both destination and source, so each subtraction builds on the previous
        // one.
        CombineRgn(frame, frame, left, RGN_DIFF);
        CombineRgn(frame, frame, right, RGN_DIFF);
        DeleteObject(left);
        DeleteObject(right);
    }
    EXPECT_EQ(Joined(Painted(frame, 12, 6)), Joined({".....XX.....", "...XXXXXX...", "..XXXXXXXX..", ".XXXXXXXXXX.",
                                                     ".XXXXXXXXXX.", "XXXXXXXXXXXX"}));
    EXPECT_TRUE(PtInRegion(frame, 5, 0));
    // (5, 0) is the first kept pixel of row 0 and (4, 0) the last one cut.
    EXPECT_FALSE(PtInRegion(frame, 4, 0));
    const RECT corner{0, 0, 2, 2}, edge{0, 2, 3, 3};
    // corner covers (0,0), (1,0), (0,1) and (1,1), all cut on rows 0 and 1; edge reaches (2, 2),
    // the first kept pixel of row 2, and one pixel of overlap is enough for true.
    EXPECT_FALSE(RectInRegion(frame, &corner));
    EXPECT_TRUE(RectInRegion(frame, &edge));
    DeleteObject(frame);
}

TEST_F(RegionsTest, PolygonAndEllipticRegions) {
    const POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    // Row y of the triangle covers 6 - y pixels, from 6 on row 0 down to 1 on row 5.
    HRGN t = CreatePolygonRgn(triangle, 3, ALTERNATE);
    EXPECT_EQ(Joined(Painted(t, 6, 6)), Joined({"XXXXXX", "XXXXX.", "XXXX..", "XXX...", "XX....", "X....."}));
    HRGN e = CreateEllipticRgn(0, 0, 7, 5);
    EXPECT_EQ(Joined(Painted(e, 7, 5)), Joined({".XXXX..", "XXXXXX.", "XXXXXX.", ".XXXX..", "......."}));
    DeleteObject(t);
    DeleteObject(e);
}

TEST_F(RegionsTest, EqualOffsetAndSet) {
    HRGN a = CreateRectRgn(1, 1, 3, 3), b = CreateRectRgn(0, 0, 2, 2);
    EXPECT_FALSE(EqualRgn(a, b));
    // Moving (0,0)-(2,2) by (1, 1) gives (1,1)-(3,3), exactly a.
    EXPECT_EQ(OffsetRgn(b, 1, 1), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(a, b));
    EXPECT_TRUE(SetRectRgn(b, 5, 5, 4, 4)); // corners in any order
    RECT box;
    GetRgnBox(b, &box);
    // The reversed corners come back ordered as (4,4)-(5,5).
    EXPECT_EQ(box, (RECT{4, 4, 5, 5}));
    DeleteObject(a);
    DeleteObject(b);
}

class ClippingTest : public GdiTest {};

TEST_F(ClippingTest, ClipRegionLimitsDrawing) {
    TCanvas canvas(6, 4);
    HRGN clip = CreateRectRgn(1, 1, 5, 3);
    // SelectClipRgn returns the kind of the new clip region.
    EXPECT_EQ(SelectClipRgn(canvas.Dc, clip), SIMPLEREGION);
    DeleteObject(clip); // the context keeps its own copy
    // Cutting (2,1)-(3,2) out of (1,1)-(5,3) leaves a hole in row 1, so the clip becomes complex.
    EXPECT_EQ(ExcludeClipRect(canvas.Dc, 2, 1, 3, 2), COMPLEXREGION);
    RECT all{0, 0, 6, 4};
    FillRect(canvas.Dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_PICTURE(canvas, ({"......", ".X.XX.", ".XXXX.", "......"}));
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.Dc, &box), COMPLEXREGION);
    // The clip box is the bounding box of the clip, which the cut inside it does not shrink.
    EXPECT_EQ(box, (RECT{1, 1, 5, 3}));
}

TEST_F(ClippingTest, IntersectWithoutClipStartsFromTheWholeSurface) {
    TCanvas canvas(6, 4);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // Without a clip region GetClipRgn returns 0.
    EXPECT_EQ(GetClipRgn(canvas.Dc, probe), 0);
    // The clip region is stored as given, reaching (9, 9), while GetClipBox below reports it cut
    // to the 6 x 4 surface.
    EXPECT_EQ(IntersectClipRect(canvas.Dc, 4, 2, 9, 9), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(canvas.Dc, probe), 1);
    RECT box;
    GetRgnBox(probe, &box);
    EXPECT_EQ(box, (RECT{4, 2, 9, 9}));
    GetClipBox(canvas.Dc, &box);
    EXPECT_EQ(box, (RECT{4, 2, 6, 4}));
    // Removing the clip region lets everything through again.
    EXPECT_EQ(SelectClipRgn(canvas.Dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(canvas.Dc, probe), 0);
    DeleteObject(probe);
}

TEST_F(ClippingTest, SaveAndRestoreClipRegionAroundAnExclusion) {
    // The pattern of the framework's clip helpers: copy the clip region out, exclude a
    // rectangle, paint, then select the copy back.
    TCanvas canvas(6, 3);
    // Setting a clip rectangle first means GetClipRgn returns 1 and has a region to copy into
    // saved.
    IntersectClipRect(canvas.Dc, 0, 0, 5, 3);
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(canvas.Dc, saved), 1);
    ExcludeClipRect(canvas.Dc, 1, 1, 3, 2);
    RECT all{0, 0, 6, 3};
    FillRect(canvas.Dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Selecting the copy undoes the exclusion, after which saved is no longer needed.
    SelectClipRgn(canvas.Dc, saved);
    DeleteObject(saved);
    const RECT hole{1, 1, 3, 2};
    // The hole is now inside the restored clip and takes the grey brush; column 5 stays white
    // because the clip ends at x = 5.
    FillRect(canvas.Dc, &hole, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    FillRect(canvas.Dc, &all, nullptr); // an invalid brush paints nothing
    const TLegend legend = {{kBlack, 'X'}, {kWhite, '.'}, {RGB(128, 128, 128), 'g'}};
    EXPECT_PICTURE_WITH(canvas, legend, ({"XXXXX.", "XggXX.", "XXXXX."}));
}

TEST_F(ClippingTest, ClipRegionStaysInDeviceCoordinates) {
    TCanvas canvas(6, 2);
    IntersectClipRect(canvas.Dc, 0, 0, 3, 2);
    // The window origin moves logical coordinates while the clip stays at device x 0 to 2, which
    // is logical x -2 to 0, so the box is (-2,0)-(1,2).
    SetWindowOrgEx(canvas.Dc, -2, 0, nullptr);
    RECT box;
    GetClipBox(canvas.Dc, &box);
    EXPECT_EQ(box, (RECT{-2, 0, 1, 2})); // reported in logical coordinates
    RECT r{0, 0, 4, 1};
    // Logical x 0 to 3 becomes device x 2 to 5, and only device x 2 lies inside the clip.
    FillRect(canvas.Dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_PICTURE(canvas, ({"..X...", "......"}));
    // Logical x 0 is device x 2, inside the clip; logical x 1 is device x 3, outside.
    EXPECT_TRUE(PtVisible(canvas.Dc, 0, 0));
    EXPECT_FALSE(PtVisible(canvas.Dc, 1, 0));
    const RECT outside{1, 0, 5, 2};
    // Logical x 1 to 4 is device x 3 to 6, wholly outside the clip.
    EXPECT_FALSE(RectVisible(canvas.Dc, &outside));
}

TEST_F(ClippingTest, ClipRegionSelectedAsObject) {
    TCanvas canvas(4, 1);
    HRGN clip = CreateRectRgn(2, 0, 3, 1);
    // Selecting a region as an object returns the region kind in the handle value rather than a
    // previous object.
    EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(canvas.Dc, clip)), SIMPLEREGION);
    SetPixel(canvas.Dc, 1, 0, kBlack);
    SetPixel(canvas.Dc, 2, 0, kBlack);
    // Pixel 1 lies outside the one-pixel clip at x = 2, so only pixel 2 is painted.
    EXPECT_PICTURE(canvas, ({"..X."}));
    DeleteObject(clip);
}

} // namespace
