// Edges and frame controls of the classic look, read with a palette whose colours all differ.
#include "GdiTestSupport.h"
#include "common/TestPaths.h"

#include "os/gdi/GdiPng.h"

#include <filesystem>

using namespace gditest;
using namespace os;

namespace {

// Every colour differs from the others and from the background, so each pixel of a picture tells
// which system colour painted it.
constexpr COLORREF kLight = RGB(230, 230, 230), kFace = RGB(200, 200, 200), kShadow = RGB(128, 128, 128),
                   kDark = RGB(64, 64, 64), kHighlight = RGB(255, 255, 255), kWindow = RGB(250, 250, 250),
                   kFrame = RGB(10, 10, 10), kText = RGB(0, 0, 0), kBack = RGB(0, 160, 0);

const TLegend kEdgeLegend = {{kLight, 'l'}, {kFace, 'f'},   {kShadow, 's'}, {kDark, 'd'}, {kHighlight, 'h'},
                             {kWindow, 'W'}, {kFrame, 'F'}, {kText, 'X'},   {kBack, '-'}};

// Its SetUp puts the palette above into the system colours before each test draws.
class ClassicLookTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        const INT indices[] = {COLOR_3DLIGHT, COLOR_BTNFACE,  COLOR_BTNSHADOW,  COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT,
                               COLOR_WINDOW,  COLOR_WINDOWFRAME, COLOR_WINDOWTEXT, COLOR_BTNTEXT};
        const COLORREF colors[] = {kLight, kFace, kShadow, kDark, kHighlight, kWindow, kFrame, kText, kText};
        // Nine entries but only eight colours, because window text and button text both get kText.
        SetSysColors(9, indices, colors);
    }
};

TEST_F(ClassicLookTest, Edges) {
    // Rect is also the canvas size, so it must start at (0, 0). Adjusted is what the rectangle
    // becomes after the call, which is changed only when BF_ADJUST is among the flags.
    struct TCase {
        const char* Name;
        RECT Rect;
        UINT Edge;
        UINT Flags;
        RECT Adjusted;
        std::vector<std::string> Picture;
    };
    // In "raised", the outer ring is light at the top left and dark at the bottom right, and the
    // inner ring is highlight and shadow. In "bottom only", the two-pixel sunken edge moves the
    // bottom from 2 to 0 under BF_ADJUST.
    const TCase cases[] = {
        {"raised", {0, 0, 5, 4}, EDGE_RAISED, BF_RECT, {0, 0, 5, 4}, {"lllld", "lhhsd", "lsssd", "ddddd"}},
        {"sunken outer, middle, adjust", {0, 0, 4, 3}, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_ADJUST, {1, 1, 3, 2},
         {"sssh", "sffh", "hhhh"}},
        {"soft sunken outer", {0, 0, 4, 3}, BDR_SUNKENOUTER, BF_RECT | BF_SOFT, {0, 0, 4, 3}, {"dddh", "d--h", "hhhh"}},
        {"raised inner of a pressed-out button", {0, 0, 4, 3}, BDR_RAISEDINNER, 0x280F, {1, 1, 3, 2},
         {"hhhs", "hffs", "ssss"}},
        {"top and left only", {0, 0, 4, 3}, EDGE_RAISED, BF_TOPLEFT, {0, 0, 4, 3}, {"llll", "lhhh", "lh--"}},
        {"bottom only", {0, 0, 3, 2}, EDGE_SUNKEN, BF_BOTTOM | BF_ADJUST, {0, 0, 3, 0}, {"lll", "hhh"}},
        {"flat", {0, 0, 4, 4}, EDGE_SUNKEN, BF_RECT | BF_FLAT, {0, 0, 4, 4}, {"ssss", "sffs", "sffs", "ssss"}},
        {"mono", {0, 0, 4, 4}, EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE, {0, 0, 4, 4},
         {"FFFF", "FWWF", "FWWF", "FFFF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanvas canvas(c.Rect.right, c.Rect.bottom, kBack);
        RECT r = c.Rect;
        EXPECT_TRUE(DrawEdge(canvas.Dc, &r, c.Edge, c.Flags));
        EXPECT_EQ(r, c.Adjusted);
        EXPECT_EQ(Joined(canvas.Picture(kEdgeLegend)), Joined(c.Picture));
    }
    TCanvas canvas(2, 2);
    RECT r{0, 0, 2, 2};
    // A diagonal edge is refused.
    EXPECT_FALSE(DrawEdge(canvas.Dc, &r, EDGE_RAISED, BF_DIAGONAL | BF_TOPLEFT));
}

// DFCS_ADJUSTRECT shrinks the 6 x 5 rectangle by the two-pixel edge on every side, to the face {2,
// 2, 4, 3}.
TEST_F(ClassicLookTest, PushButtonFaces) {
    struct TCase {
        const char* Name;
        UINT State;
        std::vector<std::string> Picture;
    };
    const TCase cases[] = {
        {"normal", DFCS_BUTTONPUSH | DFCS_ADJUSTRECT, {"hhhhhd", "hlllsd", "hlffsd", "hssssd", "dddddd"}},
        {"hot looks the same", DFCS_BUTTONPUSH | DFCS_HOT | DFCS_ADJUSTRECT,
         {"hhhhhd", "hlllsd", "hlffsd", "hssssd", "dddddd"}},
        {"pushed", DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT, {"dddddh", "dssslh", "dsfflh", "dllllh", "hhhhhh"}},
        {"checked", DFCS_BUTTONPUSH | DFCS_CHECKED | DFCS_ADJUSTRECT, {"dddddh", "dssslh", "dshflh", "dllllh", "hhhhhh"}},
        {"transparent", DFCS_BUTTONPUSH | DFCS_TRANSPARENT | DFCS_ADJUSTRECT,
         {"hhhhhd", "hlllsd", "hl--sd", "hssssd", "dddddd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCanvas canvas(6, 5, kBack);
        RECT r{0, 0, 6, 5};
        EXPECT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_BUTTON, c.State));
        EXPECT_EQ(r, (RECT{2, 2, 4, 3})); // the face inside the edge
        EXPECT_EQ(Joined(canvas.Picture(kEdgeLegend)), Joined(c.Picture));
    }
}

TEST_F(ClassicLookTest, CheckBoxes) {
    TCanvas canvas(13, 13, kBack);
    RECT r{0, 0, 13, 13};
    EXPECT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_ADJUSTRECT));
    // The 13 x 13 box loses its two-pixel sunken edge on each side. Inside it, the window-coloured
    // face carries the text-coloured tick.
    EXPECT_EQ(r, (RECT{2, 2, 11, 11}));
    EXPECT_PICTURE_WITH(canvas, kEdgeLegend,
                        ({"ssssssssssssh", "sddddddddddlh", "sdWWWWWWWWWlh", "sdWWWWWWWXWlh", "sdWWWWWWXXWlh",
                          "sdWXWWWXXXWlh", "sdWXXWXXXWWlh", "sdWXXXXXWWWlh", "sdWWXXXWWWWlh", "sdWWWXWWWWWlh",
                          "sdWWWWWWWWWlh", "slllllllllllh", "hhhhhhhhhhhhh"}));

    // Disabled: a grey mark on the face colour; unchecked: no mark at all.
    TCanvas disabled(13, 13, kBack), unchecked(13, 13, kBack);
    // Reset because the previous call moved r. Without DFCS_ADJUSTRECT the call leaves r
    // unchanged, as the next check shows, so the unchecked box draws over the same full rectangle.
    r = RECT{0, 0, 13, 13};
    DrawFrameControl(disabled.Dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    EXPECT_EQ(r, (RECT{0, 0, 13, 13}));
    // Pixel (9, 3) lies on the tick in the checked picture (row 3, column 9 is X), so it shows
    // what the mark became.
    EXPECT_EQ(disabled.At(9, 3), kShadow);
    EXPECT_EQ(disabled.At(2, 2), kFace);
    DrawFrameControl(unchecked.Dc, &r, DFC_BUTTON, DFCS_BUTTONCHECK);
    EXPECT_EQ(unchecked.At(9, 3), kWindow);
    EXPECT_FALSE(DrawFrameControl(unchecked.Dc, &r, DFC_BUTTON, 0x4)); // radio buttons are not drawn
}

TEST_F(ClassicLookTest, ScrollArrows) {
    TCanvas canvas(16, 16, kBack);
    RECT r{0, 0, 16, 16};
    EXPECT_TRUE(DrawFrameControl(canvas.Dc, &r, DFC_SCROLL, DFCS_SCROLLUP));
    // A 7 x 4 arrow in the middle of the raised face, point up.
    std::vector<std::string> rows;
    // Reads the middle rows 5 to 10 and columns 3 to 12, marking only text-coloured pixels.
    for (int y = 5; y < 11; ++y) {
        std::string row;
        for (int x = 3; x < 13; ++x)
            row += canvas.At(x, y) == kText ? 'X' : '.';
        rows.push_back(row);
    }
    EXPECT_EQ(Joined(rows), Joined({"..........", "....X.....", "...XXX....", "..XXXXX...", ".XXXXXXX..", ".........."}));
    EXPECT_EQ(canvas.At(0, 0), kHighlight);
    EXPECT_EQ(canvas.At(15, 15), kDark);

    // Pushed: a flat frame and the arrow one pixel lower and further right.
    TCanvas pushed(16, 16, kBack);
    DrawFrameControl(pushed.Dc, &r, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED);
    EXPECT_EQ(pushed.At(0, 0), kShadow);
    EXPECT_EQ(pushed.At(15, 15), kShadow);
    EXPECT_EQ(pushed.At(1, 1), kFace);
    // The unpushed arrow's point was at (7, 6); pushed, it moves to (8, 7), and the old place
    // shows the face.
    EXPECT_EQ(pushed.At(8, 7), kText);
    EXPECT_EQ(pushed.At(7, 6), kFace);

    // Inactive: embossed, the shadow shape with its highlight copy one pixel off.
    TCanvas inactive(16, 16, kBack);
    DrawFrameControl(inactive.Dc, &r, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
    EXPECT_EQ(inactive.At(7, 9), kShadow);  // the point of the down arrow
    EXPECT_EQ(inactive.At(8, 10), kHighlight);
    EXPECT_FALSE(DrawFrameControl(inactive.Dc, &r, DFC_SCROLL, 8)); // size grip: not drawn
}

// All frame controls side by side, compared with a golden picture (tolerance 0: every pixel is
// placed by integer arithmetic).
TEST_F(ClassicLookTest, FrameControlSheetMatchesTheGoldenPicture) {
    // This must come before any drawing so that the sheet uses the palette the golden picture was
    // made with, not the fixture's test colours.
    gdi::ResetContext(); // the classic palette
    // Eight 18-pixel cells across (five caption buttons, two scroll arrows, one check box) and one
    // row of cells for each of the three states.
    TCanvas canvas(18 * 8, 18 * 3, RGB(0, 128, 128));
    const UINT states[] = {0, DFCS_PUSHED, DFCS_INACTIVE};
    for (int row = 0; row < 3; ++row) {
        const UINT s = states[row];
        int col = 0;
        auto draw = [&](UINT type, UINT state) {
            // Each control fills 16 x 16 pixels inset by one pixel in its cell, so the background
            // shows between neighbours.
            RECT r{col * 18 + 1, row * 18 + 1, col * 18 + 17, row * 18 + 17};
            DrawFrameControl(canvas.Dc, &r, type, state);
            // The column advances on each call, so the order of the draw calls fixes where each
            // control lands.
            ++col;
        };
        for (UINT kind : {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP})
            draw(DFC_CAPTION, kind | s);
        draw(DFC_SCROLL, DFCS_SCROLLLEFT | s);
        draw(DFC_SCROLL, DFCS_SCROLLRIGHT | s);
        draw(DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | s);
    }
    const std::string golden = gorvik::test::TestPath("GORVIK_FIXTURES") + "/gdi/frame_controls.png";
    const std::string diff = (std::filesystem::temp_directory_path() / "gdi_frame_controls.diff.png").string();
    const gdi::TGoldenResult result =
        gdi::CompareWithGolden(*gdi::BitmapSurface(canvas.Bitmap), golden, 0, diff);
    EXPECT_TRUE(result.Matches) << result.Message;
}

} // namespace
