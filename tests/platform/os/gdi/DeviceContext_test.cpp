// Device contexts: saved states, selected objects, handles, quarter-turn transforms; fresh surfaces.
#include "GdiTestSupport.h"
#include "os/gdi/Surface.h"

#include <algorithm>
#include <cstring>

using namespace gditest;
using namespace os;

namespace {

class DeviceContextTest : public GdiTest {};

TEST_F(DeviceContextTest, SaveAndRestoreStates) {
    TCanvas canvas(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ defaultPen = GetCurrentObject(canvas.Dc, OBJ_PEN);
    EXPECT_EQ(SaveDC(canvas.Dc), 1);
    SelectObject(canvas.Dc, red);
    SetTextColor(canvas.Dc, kBlue);
    SetBkMode(canvas.Dc, TRANSPARENT);
    SetWindowOrgEx(canvas.Dc, 3, 3, nullptr);
    IntersectClipRect(canvas.Dc, 0, 0, 1, 1);
    EXPECT_EQ(SaveDC(canvas.Dc), 2);
    SetTextColor(canvas.Dc, kGreen);
    EXPECT_EQ(SaveDC(canvas.Dc), 3);

    EXPECT_TRUE(RestoreDC(canvas.Dc, -1)); // back to state 3 as saved
    EXPECT_EQ(GetTextColor(canvas.Dc), kGreen);
    EXPECT_TRUE(RestoreDC(canvas.Dc, 1)); // drops state 2 as well
    EXPECT_EQ(GetTextColor(canvas.Dc), kBlack);
    EXPECT_EQ(GetBkMode(canvas.Dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(canvas.Dc, OBJ_PEN), defaultPen);
    POINT org;
    GetWindowOrgEx(canvas.Dc, &org);
    EXPECT_EQ(org, (POINT{0, 0}));
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(canvas.Dc, probe), 0);
    EXPECT_FALSE(RestoreDC(canvas.Dc, -1)); // nothing saved any more
    EXPECT_FALSE(RestoreDC(canvas.Dc, 0));
    DeleteObject(probe);
    DeleteObject(red);
}

TEST_F(DeviceContextTest, DeletedPenStaysUsableWhileSelected) {
    TCanvas canvas(4, 1);
    const size_t baseline = gdi::Context().ObjectCount();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(canvas.Dc, pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u); // the handle is gone
    MoveToEx(canvas.Dc, 0, 0, nullptr);
    LineTo(canvas.Dc, 2, 0);
    EXPECT_EQ(canvas.At(1, 0), kRed);
    SelectObject(canvas.Dc, old);
    EXPECT_EQ(gdi::Context().ObjectCount(), baseline);
    EXPECT_FALSE(DeleteObject(pen)); // stale handle
}

TEST_F(DeviceContextTest, SelectedBitmapIsNotDeletedAndLivesInOneContext) {
    TCanvas canvas(2, 2);
    EXPECT_FALSE(DeleteObject(canvas.Bitmap));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, canvas.Bitmap), nullptr);
    EXPECT_EQ(GetObjectType(other), OBJ_MEMDC);
    // The stock bitmap of a fresh context may be everywhere at once.
    HDC third = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetCurrentObject(other, OBJ_BITMAP), GetCurrentObject(third, OBJ_BITMAP));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(other))); // contexts go with DeleteDC
    DeleteDC(third);
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
}

TEST_F(DeviceContextTest, StockObjectsSurviveDeletion) {
    HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    EXPECT_TRUE(DeleteObject(black));
    EXPECT_EQ(GetObjectType(black), OBJ_BRUSH);
    EXPECT_EQ(GetStockObject(9), nullptr);
    LOGBRUSH log;
    EXPECT_EQ(GetObject(black, sizeof log, &log), static_cast<int>(sizeof log));
    EXPECT_EQ(log.lbColor, kBlack);
}

TEST_F(DeviceContextTest, ResetInvalidatesEveryHandle) {
    HPEN pen = CreatePen(PS_DOT, 1, kRed);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    gdi::ResetContext();
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(SelectObject(nullptr, pen), nullptr);
}

TEST_F(DeviceContextTest, ObjectRecords) {
    HPEN pen = CreatePen(PS_DASH, 3, kBlue);
    LOGPEN lp;
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, PS_SOLID); // wide pens are solid
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(GetObject(pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(GetObject(pen, 4, &lp), 0);

    BITMAPINFO info;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2; // bottom-up
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12); // rows padded to 32 bits
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    BITMAP bm;
    ASSERT_EQ(GetObject(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);

    HBITMAP ddb = CreateBitmap(5, 5, 1, 32, nullptr);
    GetObject(ddb, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(GetObject(ddb, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));

    // Sizes of zero give the stock one-pixel monochrome bitmap.
    HBITMAP empty = CreateBitmap(0, 4, 1, 32, nullptr);
    GetObject(empty, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    info.bmiHeader.biBitCount = 8;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    for (HGDIOBJ h : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(dib), static_cast<HGDIOBJ>(ddb)})
        DeleteObject(h);
}

TEST_F(DeviceContextTest, CompatibleBitmapFollowsTheSelectedBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(dc, 4, 4); // still the stock monochrome bitmap
    BITMAP bm;
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    TCanvas canvas(2, 2);
    HBITMAP color = CreateCompatibleBitmap(canvas.Dc, 4, 4);
    GetObject(color, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(GetDeviceCaps(canvas.Dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(canvas.Dc, LOGPIXELSY), 96);
    DeleteObject(mono);
    DeleteObject(color);
    DeleteDC(dc);
}

TEST_F(DeviceContextTest, AttributesAnswerTheirFormerValues) {
    TCanvas canvas(1, 1);
    EXPECT_EQ(SetBkColor(canvas.Dc, kRed), kWhite);
    EXPECT_EQ(GetBkColor(canvas.Dc), kRed);
    EXPECT_EQ(SetStretchBltMode(canvas.Dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(canvas.Dc, 7), 0);
    EXPECT_EQ(SetROP2(canvas.Dc, 0), 0);
    EXPECT_EQ(SetBkMode(canvas.Dc, 5), 0);
    EXPECT_EQ(SetTextAlign(canvas.Dc, TA_RIGHT), TA_LEFT);
    EXPECT_EQ(GetTextColor(nullptr), CLR_INVALID);
    EXPECT_EQ(GetCurrentObject(canvas.Dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

// Contexts bound to an area of a shared surface, as window device contexts will be: device (0, 0)
// is the area's corner, drawing stays inside the area and its visible region.
TEST_F(DeviceContextTest, ContextsOnAreasOfASharedSurface) {
    auto screen = gdi::TSurface::Create(8, 4, gdi::EPixelFormat::Bgra32);
    auto covered = std::make_shared<const gdi::TRegion>(
        gdi::TRegion::Combine(gdi::TRegion(RECT{0, 0, 3, 2}), gdi::TRegion(RECT{1, 0, 2, 1}), RGN_DIFF));
    HDC left = gdi::CreateSurfaceDC(screen, RECT{1, 1, 4, 3}, covered);
    HDC right = gdi::CreateSurfaceDC(screen, RECT{5, 0, 8, 4}, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(GetObjectType(left), OBJ_DC);
    const RECT all{-5, -5, 50, 50};
    FillRect(left, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(right, 0, 3, kWhite);
    RECT box;
    EXPECT_EQ(GetClipBox(left, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{0, 0, 3, 2}));
    EXPECT_EQ(GetDeviceCaps(right, HORZRES), 3);
    EXPECT_EQ(SelectObject(left, CreateCompatibleBitmap(left, 2, 2)), nullptr); // no bitmaps here
    std::vector<std::string> rows;
    for (int y = 0; y < 4; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x)
            row += screen->Get(x, y) ? 'X' : '.';
        rows.push_back(row);
    }
    EXPECT_EQ(Joined(rows), Joined({"........", ".X.X....", ".XXX....", ".....X.."}));

    // Moved elsewhere, the context draws at its new place.
    EXPECT_TRUE(gdi::RebindSurfaceDC(left, screen, RECT{0, 3, 2, 4}, nullptr));
    SetPixel(left, 1, 0, kWhite);
    EXPECT_NE(screen->Get(1, 3), 0u);
    EXPECT_FALSE(gdi::RebindSurfaceDC(CreateCompatibleDC(nullptr), screen, RECT{}, nullptr));
    EXPECT_TRUE(DeleteDC(left));
    EXPECT_TRUE(DeleteDC(right));
}

// The world transforms of vertical text: quarter turns about a rectangle's corner.
TEST_F(DeviceContextTest, QuarterTurnTransformsTurnBlits) {
    TCanvas source(3, 2);
    SetPixel(source.Dc, 0, 0, kRed);
    SetPixel(source.Dc, 2, 0, kBlue);
    SetPixel(source.Dc, 0, 1, kGreen);

    XFORM clockwise; // x' = -y + X + h, y' = x + Y with X = 1, Y = 0, h = 2
    clockwise.eM11 = 0;
    clockwise.eM12 = 1;
    clockwise.eM21 = -1;
    clockwise.eM22 = 0;
    clockwise.eDx = 1 + 2;
    clockwise.eDy = 0;
    TCanvas canvas(4, 4);
    EXPECT_FALSE(SetWorldTransform(canvas.Dc, &clockwise)); // only in the advanced mode
    EXPECT_EQ(SetGraphicsMode(canvas.Dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(canvas.Dc, &clockwise));
    EXPECT_EQ(SetGraphicsMode(canvas.Dc, GM_COMPATIBLE), 0); // not while turned
    EXPECT_TRUE(BitBlt(canvas.Dc, 0, 0, 3, 2, source.Dc, 0, 0, SRCCOPY));
    // The top row of the source runs down the right column of the block.
    EXPECT_PICTURE(canvas, ({".GR.", "....", "..B.", "...."}));

    XFORM identity;
    EXPECT_TRUE(SetWorldTransform(canvas.Dc, &identity));
    EXPECT_EQ(SetGraphicsMode(canvas.Dc, GM_COMPATIBLE), GM_ADVANCED);

    XFORM skew = identity;
    skew.eM12 = 0.5f;
    SetGraphicsMode(canvas.Dc, GM_ADVANCED);
    EXPECT_FALSE(SetWorldTransform(canvas.Dc, &skew));
    POINT p{2, 1};
    ASSERT_TRUE(ModifyWorldTransform(canvas.Dc, &clockwise, MWT_RIGHTMULTIPLY));
    LPtoDP(canvas.Dc, &p, 1);
    EXPECT_EQ(p, (POINT{2, 2}));
    DPtoLP(canvas.Dc, &p, 1);
    EXPECT_EQ(p, (POINT{2, 1}));
    EXPECT_TRUE(ModifyWorldTransform(canvas.Dc, nullptr, MWT_IDENTITY));
}

TEST_F(DeviceContextTest, CounterClockwiseTurnOfARectangle) {
    // x' = y + (L - T), y' = -x + (R + T) turns the rectangle (1, 0)-(4, 2) so that its left
    // column becomes the bottom row.
    TCanvas canvas(5, 5);
    SetGraphicsMode(canvas.Dc, GM_ADVANCED);
    XFORM turn;
    turn.eM11 = 0;
    turn.eM21 = 1;
    turn.eDx = 1 - 0;
    turn.eM12 = -1;
    turn.eM22 = 0;
    turn.eDy = 4 + 0;
    ASSERT_TRUE(SetWorldTransform(canvas.Dc, &turn));
    const RECT r{1, 0, 2, 2}; // the left column of the rectangle
    FillRect(canvas.Dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_PICTURE(canvas, ({".....", ".....", ".XX..", ".....", "....."}));
    RECT box;
    GetClipBox(canvas.Dc, &box);
    EXPECT_EQ(box, (RECT{-1, -1, 4, 4})); // the surface in logical coordinates
}

// A handle converted between kinds (a bitmap to the object it is and back) must be as aligned as
// the handle types, and a handle one off from a live one names nothing.
TEST_F(DeviceContextTest, HandlesOfEveryKindAreAlignedAndExact) {
    TCanvas canvas(2, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.Dc, 1, 1);
    const HGDIOBJ objects[] = {pen, brush, region, bitmap, reinterpret_cast<HGDIOBJ>(canvas.Dc), canvas.Bitmap};
    for (HGDIOBJ object : objects) {
        const auto value = reinterpret_cast<uintptr_t>(object);
        EXPECT_EQ(value % alignof(HGDIOBJ__), 0u) << std::hex << value;
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(value + 1)), 0u) << std::hex << value;
    }
    EXPECT_EQ(static_cast<HBITMAP>(static_cast<HGDIOBJ>(bitmap)), bitmap);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(region),
                           static_cast<HGDIOBJ>(bitmap)})
        EXPECT_TRUE(DeleteObject(object));
}

} // namespace

namespace surfacetest {

// A new surface is zeroed, also when it is made right after a surface of its size was painted
// over and freed (large buffers are kept for the next surface of their size).
TEST(Surface, ANewSurfaceIsZeroedAfterOneOfItsSizeWasFreed) {
    struct TCase {
        int Width;
        int Height;
        gdi::EPixelFormat Format;
    };
    const TCase cases[] = {
        {16, 16, gdi::EPixelFormat::Bgra32},    // too small to keep
        {512, 333, gdi::EPixelFormat::Bgra32},  // a dialog's double buffer
        {700, 300, gdi::EPixelFormat::Bgr24},   // padded rows
        {4096, 200, gdi::EPixelFormat::Mono1},  // one bit a pixel
    };
    for (const TCase& c : cases) {
        for (int round = 0; round < 3; ++round) {
            auto surface = gdi::TSurface::Create(c.Width, c.Height, c.Format);
            ASSERT_NE(surface, nullptr);
            const uint8_t* bytes = surface->Memory();
            EXPECT_TRUE(std::all_of(bytes, bytes + surface->ByteSize(), [](uint8_t b) { return b == 0; }))
                << c.Width << "x" << c.Height << " round " << round;
            std::memset(surface->Memory(), 0xA5, surface->ByteSize());
        }
    }
}

} // namespace surfacetest
