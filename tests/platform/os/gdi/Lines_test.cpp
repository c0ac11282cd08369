// Lines: the end pixel is left out, ties go up or left, pens, dashes and raster operations.
#include "GdiTestSupport.h"

using namespace gditest;
using namespace os;

namespace {

// Adds nothing to GdiTest, so each line test still starts from the context that GdiTest::SetUp
// resets.
class LinesTest : public GdiTest {};

// One LineTo case: Name labels failures through SCOPED_TRACE, and Picture is the expected 8 x 6
// canvas, one string per row from the top.
struct TLineCase {
    const char* Name;
    POINT From;
    POINT To;
    std::vector<std::string> Picture;
};

TEST_F(LinesTest, LineToLeavesOutTheEndPixel) {
    const TLineCase cases[] = {
        {"rightwards", {1, 1}, {6, 1}, {"........", ".XXXXX..", "........", "........", "........", "........"}},
        {"leftwards", {6, 1}, {1, 1}, {"........", "..XXXXX.", "........", "........", "........", "........"}},
        {"downwards", {2, 0}, {2, 4}, {"..X.....", "..X.....", "..X.....", "..X.....", "........", "........"}},
        {"upwards", {2, 5}, {2, 1}, {"........", "........", "..X.....", "..X.....", "..X.....", "..X....."}},
        {"diagonal", {0, 0}, {4, 4}, {"X.......", ".X......", "..X.....", "...X....", "........", "........"}},
        {"anti-diagonal", {5, 0}, {1, 4}, {".....X..", "....X...", "...X....", "..X.....", "........", "........"}},
        // Halfway between two rows the upper pixel is taken, in both directions of travel.
        {"shallow down", {0, 0}, {4, 2}, {"XX......", "..XX....", "........", "........", "........", "........"}},
        {"shallow up", {4, 2}, {0, 0}, {".X......", "..XX....", "....X...", "........", "........", "........"}},
        // Halfway between two columns the left pixel is taken.
        {"steep", {0, 0}, {2, 4}, {"X.......", "X.......", ".X......", ".X......", "........", "........"}},
        {"single point", {3, 3}, {3, 3}, {"........", "........", "........", "........", "........", "........"}},
    };
    // Each case draws on a canvas of its own, so pixels from an earlier case cannot show up in the
    // next picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanvas canvas(8, 6);
        MoveToEx(canvas.Dc, c.From.x, c.From.y, nullptr);
        EXPECT_TRUE(LineTo(canvas.Dc, c.To.x, c.To.y));
        EXPECT_PICTURE(canvas, (c.Picture));
        POINT pos;
        GetCurrentPositionEx(canvas.Dc, &pos);
        // The current position ends at the requested end point even though that pixel is not
        // painted, so a following LineTo carries on from it without a gap or an overlap.
        EXPECT_EQ(pos, c.To);
    }
}

TEST_F(LinesTest, PolylineDrawsSharedCornersOnceUnderXor) {
    TCanvas canvas(8, 6);
    // White pen XOR white screen gives black, so painted pixels show as 'X'; a pixel painted twice
    // would turn white again and show as a hole at that corner.
    SetROP2(canvas.Dc, R2_XORPEN);
    TSelected pen(canvas.Dc, CreatePen(PS_SOLID, 1, kWhite));
    // A closed square: each corner pixel is both an end (left out) and a start (drawn) once.
    const POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}, {1, 1}};
    // Five points give four segments; the last point repeats the first to close the square.
    EXPECT_TRUE(Polyline(canvas.Dc, square, 5));
    EXPECT_PICTURE(canvas, ({"........", ".XXXXX..", ".X...X..", ".X...X..", ".XXXXX..", "........"}));
    // One point makes no segment, and the call reports failure.
    EXPECT_FALSE(Polyline(canvas.Dc, square, 1));
}

TEST_F(LinesTest, RasterOperationsCombinePenAndScreen) {
    struct TCase {
        int Rop2;
        COLORREF Pen;
        COLORREF Expected;
    };
    const COLORREF screen = RGB(0xF0, 0x0F, 0x55);
    // Expected colours worked channel by channel against screen F0 0F 55: MASKPEN 3C&F0=30,
    // FF&0F=0F, 0F&55=05; XORPEN FF^F0=0F, 0F^0F=00, 0F^55=5A; NOT ignores the pen and gives 0F F0
    // AA; MERGEPEN 0F|F0=FF, F0|0F=FF, 00|55=55.
    const TCase cases[] = {
        {R2_COPYPEN, RGB(0x12, 0x34, 0x56), RGB(0x12, 0x34, 0x56)},
        {R2_MASKPEN, RGB(0x3C, 0xFF, 0x0F), RGB(0x30, 0x0F, 0x05)},
        {R2_NOT, RGB(0x12, 0x34, 0x56), RGB(0x0F, 0xF0, 0xAA)},
        {R2_XORPEN, RGB(0xFF, 0x0F, 0x0F), RGB(0x0F, 0x00, 0x5A)},
        {R2_MERGEPEN, RGB(0x0F, 0xF0, 0x00), RGB(0xFF, 0xFF, 0x55)},
        {R2_NOP, RGB(0x12, 0x34, 0x56), screen},
        {R2_BLACK, RGB(0x12, 0x34, 0x56), kBlack},
        {R2_WHITE, RGB(0x12, 0x34, 0x56), kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rop2);
        TCanvas canvas(4, 1, screen);
        TSelected pen(canvas.Dc, CreatePen(PS_SOLID, 1, c.Pen));
        // SetROP2 returns the previous mode, so this also checks that every new canvas starts in
        // R2_COPYPEN.
        EXPECT_EQ(SetROP2(canvas.Dc, c.Rop2), R2_COPYPEN);
        MoveToEx(canvas.Dc, 0, 0, nullptr);
        LineTo(canvas.Dc, 2, 0);
        EXPECT_EQ(canvas.At(0, 0), c.Expected);
        EXPECT_EQ(canvas.At(1, 0), c.Expected);
        // Pixel 2 is the end point of LineTo(2, 0), so it keeps the screen colour under every
        // mode.
        EXPECT_EQ(canvas.At(2, 0), screen);
    }
}

TEST_F(LinesTest, DottedPenPaintsGapsOnlyWhenOpaque) {
    TCanvas canvas(14, 2);
    TSelected pen(canvas.Dc, CreatePen(PS_DOT, 1, kBlack));
    SetBkColor(canvas.Dc, kRed);
    MoveToEx(canvas.Dc, 0, 0, nullptr);
    LineTo(canvas.Dc, 14, 0);
    // The first line was drawn in the default opaque mode, which fills the dot gaps with the red
    // background; only the second line is drawn with transparent gaps.
    SetBkMode(canvas.Dc, TRANSPARENT);
    MoveToEx(canvas.Dc, 0, 1, nullptr);
    LineTo(canvas.Dc, 14, 1);
    // Both rows begin the pattern afresh at x = 0, three pixels on and three off, and the end
    // point x = 14 lies just past the canvas.
    EXPECT_PICTURE(canvas, ({"XXXRRRXXXRRRXX", "XXX...XXX...XX"}));
}

TEST_F(LinesTest, NullPenDrawsNothing) {
    TCanvas canvas(6, 2);
    // A stock pen is selected directly rather than through TSelected, which would delete it on
    // leaving the scope.
    SelectObject(canvas.Dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.Dc, 0, 0, nullptr);
    // Drawing with the null pen still counts as success.
    EXPECT_TRUE(LineTo(canvas.Dc, 6, 1));
    EXPECT_PICTURE(canvas, ({"......", "......"}));
}

TEST_F(LinesTest, WidePenCoversTwoRowsWithRoundEnds) {
    TCanvas canvas(10, 5);
    TSelected pen(canvas.Dc, CreatePen(PS_SOLID, 2, kBlack));
    MoveToEx(canvas.Dc, 2, 2, nullptr);
    // With width 2 the pen covers rows 1 and 2 and columns 1 to 7: one pixel past the start and,
    // unlike a thin line, the end column as well.
    LineTo(canvas.Dc, 7, 2);
    EXPECT_PICTURE(canvas, ({"..........", ".XXXXXXX..", ".XXXXXXX..", "..........", ".........."}));
}

TEST_F(LinesTest, WindowOriginMovesTheLine) {
    TCanvas canvas(6, 3);
    POINT old{-1, -1};
    // Device = logical - window origin + viewport origin, so logical (0, 0) lands on device (2,
    // 1).
    SetWindowOrgEx(canvas.Dc, -2, -1, &old);
    EXPECT_EQ(old, (POINT{0, 0}));
    MoveToEx(canvas.Dc, 0, 0, nullptr);
    // Logical x 0 to 2 on row 0 becomes device x 2 to 4 on row 1, the "..XXX." row.
    LineTo(canvas.Dc, 3, 0);
    // The viewport origin becomes (-2, 1), so logical (0, 0) now maps to (0 + 2 - 2, 0 + 1 + 1) =
    // device (0, 2).
    OffsetViewportOrgEx(canvas.Dc, -2, 1, nullptr);
    MoveToEx(canvas.Dc, 0, 0, nullptr);
    LineTo(canvas.Dc, 1, 0);
    EXPECT_PICTURE(canvas, ({"......", "..XXX.", "X....."}));
}

} // namespace
