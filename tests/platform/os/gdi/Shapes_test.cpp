// Filled shapes and brush calls: what each covers with and without pen, frames, focus rectangles,
// single pixels and system colours.
#include "GdiTestSupport.h"

using namespace gditest;
using namespace os;

namespace {

// An empty fixture, so the shape tests run with whatever GdiTest sets up and are reported under
// one name.
class ShapesTest : public GdiTest {};

TEST_F(ShapesTest, RectangleOutlinesWithPenAndFillsWithBrush) {
    TCanvas canvas(8, 6);
    TSelected brush(canvas.Dc, CreateSolidBrush(kRed));
    // With the default pen the outline covers the full box except the right and bottom edges:
    // columns 1 to 6 and rows 1 to 4 for right 7 and bottom 5. The brush fills only the 4 x 2
    // inside.
    EXPECT_TRUE(Rectangle(canvas.Dc, 1, 1, 7, 5));
    EXPECT_PICTURE(canvas, ({"........", ".XXXXXX.", ".XRRRRX.", ".XRRRRX.", ".XXXXXX.", "........"}));
}

TEST_F(ShapesTest, ShapesWithoutPenAreOnePixelSmaller) {
    struct TCase {
        const char* Name;
        BOOL (*Draw)(HDC);
        std::vector<std::string> Picture;
    };
    // Each case is drawn with no pen. A filled shape then stops one pixel short of its right and
    // bottom numbers. For example, Rectangle(1, 1, 7, 5) fills columns 1 to 5 and rows 1 to 3,
    // against columns 1 to 6 and rows 1 to 4 with a pen. The panel case fills columns 4 to 7 and
    // rows 4 to 5 from Rectangle(4, 4, 9, 7).
    const TCase cases[] = {
        {"rectangle", [](HDC dc) { return Rectangle(dc, 1, 1, 7, 5); },
         {"........", ".RRRRR..", ".RRRRR..", ".RRRRR..", "........", "........"}},
        // The panel face of the XP look: Rectangle(4, 4, W-3, H-3) without pen in a 12 x 10 client.
        {"panel face", [](HDC dc) { return Rectangle(dc, 4, 4, 12 - 3, 10 - 3); },
         {"........", "........", "........", "........", "....RRRR", "....RRRR", "........", "........"}},
        {"reversed corners", [](HDC dc) { return Rectangle(dc, 7, 5, 1, 1); },
         {"........", ".RRRRR..", ".RRRRR..", ".RRRRR..", "........", "........"}},
        {"ellipse", [](HDC dc) { return Ellipse(dc, 0, 0, 7, 5); },
         {".RRRR...", "RRRRRR..", "RRRRRR..", ".RRRR...", "........", "........"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The canvas is always 8 wide. Its height follows the expected picture: 8 rows for the
        // panel case and 6 for the others.
        TCanvas canvas(8, c.Picture.size() == 8 ? 8 : 6);
        // The null pen is a stock object, so it needs no deleting. The canvas is rebuilt on each
        // pass, so the selection does not carry over.
        SelectObject(canvas.Dc, GetStockObject(NULL_PEN));
        TSelected brush(canvas.Dc, CreateSolidBrush(kRed));
        EXPECT_TRUE(c.Draw(canvas.Dc));
        EXPECT_PICTURE(canvas, (c.Picture));
    }
}

TEST_F(ShapesTest, NullBrushLeavesTheInside) {
    TCanvas canvas(6, 4, kGreen);
    SelectObject(canvas.Dc, GetStockObject(NULL_BRUSH));
    // The default pen still draws the one-pixel frame over all 6 x 4 pixels. With no brush, the
    // green background shows inside it.
    Rectangle(canvas.Dc, 0, 0, 6, 4);
    EXPECT_PICTURE(canvas, ({"XXXXXX", "XGGGGX", "XGGGGX", "XXXXXX"}));
}

TEST_F(ShapesTest, EllipseWithPenHasAOnePixelOutline) {
    TCanvas canvas(9, 9);
    TSelected brush(canvas.Dc, CreateSolidBrush(kRed));
    // The outline follows the curve. The top and bottom rows span only columns 2 to 6, and the
    // side columns span rows 2 to 6.
    Ellipse(canvas.Dc, 0, 0, 9, 9);
    EXPECT_PICTURE(canvas, ({"..XXXXX..", ".XRRRRRX.", "XRRRRRRRX", "XRRRRRRRX", "XRRRRRRRX", "XRRRRRRRX",
                             "XRRRRRRRX", ".XRRRRRX.", "..XXXXX.."}));
}

TEST_F(ShapesTest, RoundRectCutsItsCorners) {
    TCanvas canvas(8, 6);
    SelectObject(canvas.Dc, GetStockObject(NULL_PEN));
    TSelected brush(canvas.Dc, CreateSolidBrush(kBlue));
    // Without a pen the box 0..9 x 0..7 shrinks by one to exactly the 8 x 6 canvas. The 4 x 4
    // corner ellipses then cut one pixel off each corner.
    RoundRect(canvas.Dc, 0, 0, 9, 7, 4, 4);
    EXPECT_PICTURE(canvas, ({".BBBBBB.", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB", "BBBBBBBB", ".BBBBBB."}));
}

TEST_F(ShapesTest, PolygonIncludesItsOutlineUnlikeRectangle) {
    // Polygon through the corners (1,1)-(5,4) covers both end columns and rows; Rectangle with the
    // same numbers stops one short.
    TCanvas polygon(7, 6), rectangle(7, 6);
    // With Polygon the corner points are pixels to fill: columns 1 to 5 and rows 1 to 4, which is
    // 5 x 4. Rectangle(1, 1, 5, 4) with the default pen covers only columns 1 to 4 and rows 1 to
    // 3.
    const POINT corners[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    // The black brush matches the default black pen, so both pictures need only 'X' and '.'.
    for (TCanvas* c : {&polygon, &rectangle})
        SelectObject(c->Dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(Polygon(polygon.Dc, corners, 4));
    Rectangle(rectangle.Dc, 1, 1, 5, 4);
    EXPECT_PICTURE(polygon, ({".......", ".XXXXX.", ".XXXXX.", ".XXXXX.", ".XXXXX.", "......."}));
    EXPECT_PICTURE(rectangle, ({".......", ".XXXX..", ".XXXX..", ".XXXX..", ".......", "......."}));
}

TEST_F(ShapesTest, PolygonFillModes) {
    // A five-pointed star drawn in one stroke: its centre is outside in ALTERNATE, inside in WINDING.
    const POINT star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        TCanvas canvas(11, 11);
        SelectObject(canvas.Dc, GetStockObject(NULL_PEN));
        SelectObject(canvas.Dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(canvas.Dc, mode);
        Polygon(canvas.Dc, star, 5);
        // A ray from the centre pentagon crosses the star's edges twice. Its winding number is
        // therefore 2: the centre is filled under WINDING and left white under ALTERNATE. The
        // point (5, 2) lies in the top tip, which has winding 1, so it is filled in both modes.
        EXPECT_EQ(canvas.At(5, 5), mode == WINDING ? kBlack : kWhite);
        EXPECT_EQ(canvas.At(5, 2), kBlack);
        EXPECT_EQ(canvas.At(0, 10), kWhite);
    }
}

TEST_F(ShapesTest, BrushCalls) {
    TCanvas canvas(8, 5);
    // FillRect covers columns 1 to 3 and rows 0 to 1. FrameRect draws only the one-pixel border of
    // columns 4 to 7 and rows 0 to 3. The empty rectangle has zero width, so it paints nothing.
    const RECT fill{1, 0, 4, 2}, frame{4, 0, 8, 4}, empty{3, 3, 3, 5};
    HBRUSH red = CreateSolidBrush(kRed);
    EXPECT_TRUE(FillRect(canvas.Dc, &fill, red));
    EXPECT_TRUE(FrameRect(canvas.Dc, &frame, red));
    FillRect(canvas.Dc, &empty, red);
    // A system colour index plus one serves as a brush.
    const RECT sys{0, 4, 3, 5};
    // COLOR_WINDOWTEXT + 1 paints row 4, columns 0 to 2, in the window-text colour, shown as 'X'
    // in the picture.
    FillRect(canvas.Dc, &sys, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOWTEXT + 1)));
    // The pixels are already painted, so deleting the brush before checking the picture does not
    // change them.
    DeleteObject(red);
    EXPECT_PICTURE(canvas, ({".RRRRRRR", ".RRRR..R", "....R..R", "....RRRR", "XXX....."}));
}

TEST_F(ShapesTest, InvertRectTwiceRestores) {
    TCanvas canvas(4, 2, RGB(0x12, 0x34, 0x56));
    const RECT r{1, 0, 3, 2};
    // Inversion takes each channel to 255 minus its value: 0x12 becomes 0xED, 0x34 becomes 0xCB
    // and 0x56 becomes 0xA9. Column 0 is outside the rectangle and keeps its colour.
    InvertRect(canvas.Dc, &r);
    EXPECT_EQ(canvas.At(1, 0), RGB(0xED, 0xCB, 0xA9));
    EXPECT_EQ(canvas.At(0, 0), RGB(0x12, 0x34, 0x56));
    InvertRect(canvas.Dc, &r);
    EXPECT_EQ(canvas.At(1, 0), RGB(0x12, 0x34, 0x56));
}

TEST_F(ShapesTest, FocusRectInvertsEveryOtherFramePixel) {
    TCanvas canvas(8, 6);
    const RECT r{1, 1, 7, 5};
    // The frame runs over columns 1 to 6 and rows 1 to 4. Only frame pixels whose x + y is even
    // are inverted. For example, (1, 1), (6, 2), (1, 3) and (2, 4) are inverted, while (1, 2) and
    // (6, 3) are not.
    EXPECT_TRUE(DrawFocusRect(canvas.Dc, &r));
    EXPECT_PICTURE(canvas, ({"........", ".X.X.X..", "......X.", ".X......", "..X.X.X.", "........"}));
    // The second call inverts the same pixels again, which brings back the white canvas.
    DrawFocusRect(canvas.Dc, &r);
    EXPECT_PICTURE(canvas, ({"........", "........", "........", "........", "........", "........"}));
}

TEST_F(ShapesTest, FocusRectTakesItsColoursFromTheContext) {
    // The library's focus rectangle on a button face: text in the window-frame colour (black),
    // background in the face colour, so the dots come out black and the face between stays.
    const COLORREF face = RGB(212, 208, 200);
    TCanvas canvas(5, 3, face);
    // A flagged index stands for a system colour, here the window-frame and button-face colours.
    SetTextColor(canvas.Dc, kSysColorFlag | COLOR_WINDOWFRAME);
    SetBkColor(canvas.Dc, kSysColorFlag | COLOR_BTNFACE);
    const RECT r{0, 0, 5, 3};
    DrawFocusRect(canvas.Dc, &r);
    // Face pixels are shown as 'f' and black pixels as 'X'. In the 5 x 3 frame only the pixels
    // with even x + y turn black: x 0, 2 and 4 on the top and bottom rows. The middle row stays
    // face because (0, 1) and (4, 1) have odd sums.
    const TLegend legend = {{face, 'f'}, {kBlack, 'X'}};
    EXPECT_PICTURE_WITH(canvas, legend, ({"XfXfX", "fffff", "XfXfX"}));
    DrawFocusRect(canvas.Dc, &r);
    EXPECT_PICTURE_WITH(canvas, legend, ({"fffff", "fffff", "fffff"}));
}

TEST_F(ShapesTest, PixelsInsideAndOutsideTheClip) {
    TCanvas canvas(4, 4);
    // SetPixel returns the colour it actually set, and the pixel reads back the same through both
    // the context and the canvas.
    EXPECT_EQ(SetPixel(canvas.Dc, 1, 2, kBlue), kBlue);
    EXPECT_EQ(GetPixel(canvas.Dc, 1, 2), kBlue);
    EXPECT_EQ(canvas.At(1, 2), kBlue);
    // x = 4 is just past the 4-pixel width, and x = -1 is before it. Both report CLR_INVALID.
    EXPECT_EQ(SetPixel(canvas.Dc, 4, 0, kBlue), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.Dc, -1, 0), CLR_INVALID);
    // Excluding (0, 0) from the clip makes that pixel unreadable and unwritable, so it keeps its
    // white.
    ExcludeClipRect(canvas.Dc, 0, 0, 1, 1);
    EXPECT_EQ(GetPixel(canvas.Dc, 0, 0), CLR_INVALID);
    EXPECT_FALSE(SetPixelV(canvas.Dc, 0, 0, kRed));
    EXPECT_EQ(canvas.At(0, 0), kWhite);
}

// Coordinates far outside the surface: only the visible part is worked on, so each call paints
// what it shows without running through billions of pixels or allocating for them.
TEST_F(ShapesTest, FarCoordinatesPaintTheirVisiblePart) {
    constexpr int kFar = 1'000'000'000;
    HBRUSH red = CreateSolidBrush(kRed);
    {
        TCanvas canvas(4, 3);
        // This rectangle spans the whole 32-bit range, so its width, INT32_MAX - INT32_MIN, does
        // not fit in 32 bits.
        const RECT all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        EXPECT_TRUE(FillRect(canvas.Dc, &all, red));
        EXPECT_PICTURE(canvas, ({"RRRR", "RRRR", "RRRR"}));
        // The frame and the focus dots lie on edges far outside the surface, so neither changes a
        // visible pixel.
        EXPECT_TRUE(FrameRect(canvas.Dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
        EXPECT_TRUE(DrawFocusRect(canvas.Dc, &all));
        // Starting at INT32_MAX with negative width and height, the block reaches back over the
        // whole surface. BLACKNESS then turns every pixel black.
        EXPECT_TRUE(PatBlt(canvas.Dc, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, BLACKNESS));
        EXPECT_PICTURE(canvas, ({"XXXX", "XXXX", "XXXX"}));
    }
    {
        TCanvas canvas(5, 5);
        MoveToEx(canvas.Dc, -kFar, 2, nullptr);
        LineTo(canvas.Dc, kFar, 2);
        // The diagonal passes through (0, 0), (1, 1) and on to (4, 4). Each line's end point is
        // far off the surface, so none of its visible pixels are dropped.
        MoveToEx(canvas.Dc, -kFar, -kFar, nullptr);
        LineTo(canvas.Dc, kFar, kFar);
        EXPECT_PICTURE(canvas, ({"X....", ".X...", "XXXXX", "...X.", "....X"}));
    }
    {
        // A dotted line keeps its dashes where it enters the surface: 6000 pixels before x = 0.
        TCanvas canvas(8, 1);
        TSelected pen(canvas.Dc, CreatePen(PS_DOT, 1, kBlack));
        // In transparent mode the gaps between dots keep the white background.
        SetBkMode(canvas.Dc, TRANSPARENT);
        // The picture shows runs of three drawn and three skipped. 6000 is a whole number of these
        // six-pixel periods, so x = 0 begins a dash.
        MoveToEx(canvas.Dc, -6000, 0, nullptr);
        LineTo(canvas.Dc, kFar, 0);
        EXPECT_PICTURE(canvas, ({"XXX...XX"}));
    }
    {
        TCanvas canvas(3, 3);
        SelectObject(canvas.Dc, red);
        // The ellipse, triangle and round rectangle each cover the 3 x 3 surface with red. Their
        // pen outlines lie far outside it.
        EXPECT_TRUE(Ellipse(canvas.Dc, -kFar, -kFar, kFar, kFar));
        const POINT far[] = {{-kFar, -kFar}, {kFar, -kFar}, {0, kFar}};
        EXPECT_TRUE(Polygon(canvas.Dc, far, 3));
        EXPECT_TRUE(RoundRect(canvas.Dc, -kFar, -kFar, kFar, kFar, kFar, kFar));
        // A device point is the logical point minus the origin, so logical (0, 0) maps to 2^31
        // right and down.
        SetWindowOrgEx(canvas.Dc, INT32_MIN, INT32_MIN, nullptr);
        EXPECT_TRUE(Rectangle(canvas.Dc, 0, 0, 5, 5)); // lands far away
        // White replaces red as the selected brush. Nothing more is drawn with it.
        SelectObject(canvas.Dc, GetStockObject(WHITE_BRUSH));
        EXPECT_PICTURE(canvas, ({"RRR", "RRR", "RRR"}));
    }
    {
        TCanvas src(2, 2, kBlue), canvas(3, 3);
        // Only the 2 x 2 source exists, so BitBlt paints columns 1 to 2 and rows 1 to 2 blue.
        EXPECT_TRUE(BitBlt(canvas.Dc, 1, 1, INT32_MAX, INT32_MAX, src.Dc, 0, 0, SRCCOPY));
        SetStretchBltMode(canvas.Dc, HALFTONE);
        // The destination spans x from -kFar to kFar and y from -kFar up to 1. Only row 0 is
        // visible, and it comes out blue. Column 0 of rows 1 and 2 stays white.
        EXPECT_TRUE(StretchBlt(canvas.Dc, -kFar, -kFar, 2 * kFar, kFar + 1, src.Dc, 0, 0, 2, 2, SRCCOPY));
        EXPECT_PICTURE(canvas, ({"BBB", ".BB", ".BB"}));
        // Both vertices have all colour channels at 0. The rectangle between them therefore fills
        // the whole surface with black.
        TRIVERTEX v[2] = {TRIVERTEX{-kFar, -kFar, 0, 0, 0, 0}, TRIVERTEX{kFar, kFar, 0, 0, 0, 0}};
        const GRADIENT_RECT mesh{0, 1};
        EXPECT_TRUE(GradientFill(canvas.Dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
        EXPECT_PICTURE(canvas, ({"XXX", "XXX", "XXX"}));
    }
    DeleteObject(red);
}

TEST_F(ShapesTest, SystemColoursFollowThePalette) {
    TCanvas canvas(3, 1);
    const RECT left{0, 0, 1, 1}, middle{1, 0, 2, 1}, right{2, 0, 3, 1};
    // The three paths to the button-face colour are a brush made from the flagged index, the
    // system brush and a flagged SetPixel. After SetSysColors all three paint pink.
    HBRUSH face = CreateSolidBrush(kSysColorFlag | COLOR_BTNFACE);
    HBRUSH sys = GetSysColorBrush(COLOR_BTNFACE);
    const INT index = COLOR_BTNFACE;
    const COLORREF pink = RGB(255, 0, 128);
    // The default face colour is checked first, so the pink comparisons below cannot pass by
    // chance.
    ASSERT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    ASSERT_TRUE(SetSysColors(1, &index, &pink));
    FillRect(canvas.Dc, &left, face);
    FillRect(canvas.Dc, &middle, sys);
    SetPixel(canvas.Dc, 2, 0, kSysColorFlag | COLOR_BTNFACE);
    EXPECT_EQ(canvas.At(0, 0), pink);
    EXPECT_EQ(canvas.At(1, 0), pink);
    EXPECT_EQ(canvas.At(2, 0), pink);
    EXPECT_TRUE(DeleteObject(sys)); // never really deleted
    // The system brush still paints after DeleteObject reports success.
    EXPECT_TRUE(FillRect(canvas.Dc, &right, sys));
    DeleteObject(face);
}

} // namespace
