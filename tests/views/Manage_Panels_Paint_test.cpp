// What a port row draws behind its device panels, read from pixels of the row drawn off screen
// without its panels: the boxes of its channels, the chain lines with their ends, the glow around
// the current hard device and its soft devices, the connector to the flow strip, the warning about
// a soft chain that does not match, and the row after the host closed.
#include "Manage_Panels_TestSupport.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "views/Manage_FlowControls.h"

#include "os/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace manage_panels_paint_test {
namespace {

using gorvik::TDeviceLinkPanel_Hard;
using gorvik::TDeviceLinkPanel_Soft;
using gorvik::TNexusPortPanel;
using manage_panels_test::ComPtr;

// Resolves system colours such as clBtnFace to plain RGB, so expected colours compare equal to the
// COLORREF values read back from the bitmap.
os::COLORREF Rgb(vcl::TColor colour) { return vcl::ColorToRGB(colour); }

// Computed once at static initialisation, so every test compares against the system colours in
// force when the binary started.
const os::COLORREF kFace = Rgb(vcl::clBtnFace);
const os::COLORREF kShadow = Rgb(vcl::clBtnShadow);
const os::COLORREF kGreen = Rgb(vcl::clLime);
const os::COLORREF kBlue = Rgb(vcl::clBlue);
const os::COLORREF kRed = Rgb(vcl::clRed);

// Each case blends with weight (Step+1)/Steps on the second colour; for example 0x102030 to
// 0x405060 at step 0 of 4 gives red (0x60*1 + 0x30*3)/4 = 0x3C, green 0x2C and blue 0x1C, because
// a TColor stores red in its low byte.
TEST(BlendColor, StepsFromTheFirstColourToTheSecondAndEndsOnIt) {
    struct TCase {
        vcl::TColor From;
        vcl::TColor To;
        int32_t Step;
        int32_t Steps;
        os::COLORREF Expected;
    };
    // The glow colour the row uses: the button face lightened by 15.
    const vcl::TColor glow = gorvik::LightenColor(vcl::clBtnFace, 15);
    const os::COLORREF face = Rgb(vcl::clBtnFace);
    // Recomputes the expected blend from the actual face colour with the same integer division, so
    // the cases hold whatever the system theme is.
    const auto third = [&](int step) {
        // For three steps, the second colour weighs (step+1)/3 and the first (2-step)/3, so step 2
        // lands exactly on the second colour.
        auto mix = [&](int a, int b) { return static_cast<os::BYTE>((b * (step + 1) + a * (2 - step)) / 3); };
        const os::COLORREF g = Rgb(glow);
        return os::RGB(mix(os::GetRValue(face), os::GetRValue(g)), mix(os::GetGValue(face), os::GetGValue(g)),
                       mix(os::GetBValue(face), os::GetBValue(g)));
    };
    for (const TCase& c : {TCase{vcl::clBlack, vcl::clWhite, 0, 3, os::RGB(85, 85, 85)},
                           TCase{vcl::clBlack, vcl::clWhite, 1, 3, os::RGB(170, 170, 170)},
                           TCase{vcl::clBlack, vcl::clWhite, 2, 3, os::RGB(255, 255, 255)},
                           TCase{0x102030, 0x405060, 0, 4, os::RGB(0x3C, 0x2C, 0x1C)},
                           TCase{vcl::clBtnFace, glow, 0, 3, third(0)}, TCase{vcl::clBtnFace, glow, 1, 3, third(1)},
                           TCase{vcl::clBtnFace, glow, 2, 3, Rgb(glow)}}) {
        SCOPED_TRACE(c.Step);
        EXPECT_EQ(Rgb(gorvik::BlendColor(c.From, c.To, c.Step, c.Steps)), c.Expected);
    }
}

// Paints each connector and chain picture in one solid colour (TDI and TDO green, corners and
// lines red, arrow blue), so that a pixel's colour tells which picture covers it.
class PortRowPainting : public manage_panels_test::PortRowTest {
protected:
    PortRowPainting() {
        Fill("Image_TDI", vcl::clLime);
        Fill("Image_TDO", vcl::clLime);
        Fill("Image_CornerRT", vcl::clRed);
        Fill("Image_Arrow", vcl::clBlue);
        Fill("Image_CornerRB", vcl::clRed);
        Fill("Image_LineVert", vcl::clRed);
        Fill("Image_LineHorz", vcl::clRed);
    }

    // Fills the whole named image that Site hands out, so every pixel of the picture takes the
    // colour, whatever the picture's size.
    void Fill(const char* name, vcl::TColor colour) {
        vcl::TBitmap* bitmap = Site->GetImage(name).GetBitmap();
        bitmap->GetCanvas()->GetBrush()->SetColor(colour);
        bitmap->GetCanvas()->FillRect(vcl::Bounds(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
    }

    // A row of the port laid out in the width.
    TNexusPortPanel* LaidOutRow(gorvik::INexusPort* port, int width) {
        TNexusPortPanel* row = MakeRow(port);
        gorvik::SetPortPanelBounds(row, 0, width);
        return row;
    }

    // The row's own painting (without its windowed device panels) into a bitmap.
    void Draw(TNexusPortPanel* row) {
        // A fresh bitmap for each draw, sized to the row; with 32 bits per pixel, each colour
        // written reads back unchanged.
        Picture = std::make_unique<vcl::TBitmap>();
        Picture->SetPixelFormat(vcl::TPixelFormat::pf32bit);
        Picture->SetSize(row->GetWidth(), row->GetHeight());
        // The row must have a window handle before it can handle the paint message.
        row->HandleNeeded();
        // Under VCL a WM_PAINT whose wParam holds a device context paints the control into that
        // context; child windows such as the device panels are not drawn.
        row->Perform(os::WM_PAINT, reinterpret_cast<os::WPARAM>(Picture->GetCanvas()->GetHandle()), 0);
    }
    os::COLORREF Pixel(int x, int y) const { return Rgb(Picture->GetCanvas()->GetPixel(x, y)); }

    // The current devices of the view as the form would answer them.
    void MakeCurrent(gorvik::INexusPort* port, gorvik::IDeviceLink* hard, int32_t hardDevices) {
        // The row reads these at paint time, so a row can be redrawn under another current state
        // without rebuilding it.
        Site->CurrentPort = port;
        Site->CurrentHardDevice = hard;
        Site->HardDeviceCount = hardDevices;
    }

    // The hard panel's device button in the row's coordinates.
    static vcl::TRect ButtonInRow(gorvik::TDeviceLinkPanel* panel) {
        // The button's bounds are relative to its panel; shifting by the panel's left and top
        // gives row coordinates.
        return vcl::OffsetRectBy(panel->GetDeviceButton()->GetBoundsRect(), panel->GetLeft(), panel->GetTop());
    }

    // Replaced by each Draw; Pixel always reads the latest drawing.
    std::unique_ptr<vcl::TBitmap> Picture;
};

// ---- Boxes and chain lines -------------------------------------------------------------------------------

TEST_F(PortRowPainting, TwoBoxesFramedInTheShadowColour) {
    TNexusPortPanel* row = LaidOutRow(Live.get(), 400);
    Draw(row);
    struct TPointCase {
        int X;
        int Y;
        bool Shadow;
    };
    // Board box from (0, 1) down to y 120; device box from y 124 down to y 588.
    for (const TPointCase& p : {TPointCase{5, 1, true}, TPointCase{5, 119, true}, TPointCase{0, 60, true},
                                TPointCase{399, 60, true}, TPointCase{5, 124, true}, TPointCase{5, 587, true},
                                TPointCase{0, 300, true}, TPointCase{399, 300, true}, TPointCase{5, 0, false},
                                TPointCase{5, 120, false}, TPointCase{5, 122, false}, TPointCase{5, 60, false},
                                TPointCase{200, 300, false}}) {
        SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
        // Comparing booleans lets one list cover both frame pixels and pixels just off the frame,
        // such as the gap at y 120 to 122 between the two boxes.
        EXPECT_EQ(Pixel(p.X, p.Y) == kShadow, p.Shadow);
    }
    // The inside of each box is the face colour and not some other non-shadow colour.
    EXPECT_EQ(Pixel(5, 60), kFace);
    EXPECT_EQ(Pixel(200, 300), kFace);
}

TEST_F(PortRowPainting, ChainLinesRunOnlyThroughChannelsWithPanelsWithEndsWhenLive) {
    // One hard device on each port, so both rows have a hard chain to draw.
    AddHard(Live, 0, "KX100");
    AddHard(Virtual, 0, "KX100");
    struct TCase {
        const char* Name;
        ComPtr<manage_panels_test::TRowPortDouble> Port;
        os::COLORREF Line;
        bool Ends;
    };
    // A live port draws a black line with TDI and TDO ends; a virtual one draws the face colour
    // darkened by 20 and no ends.
    for (const TCase& c : {TCase{"live", Live, Rgb(vcl::clBlack), true},
                           TCase{"virtual", Virtual, Rgb(gorvik::DarkenColor(vcl::clBtnFace, 20)), false}}) {
        SCOPED_TRACE(c.Name);
        TNexusPortPanel* row = LaidOutRow(c.Port.get(), 400);
        Draw(row);
        // The hard channel's centre line is at 124 + 96, from 26 / 2 + 8 to 400 - 26 / 2 - 8.
        EXPECT_EQ(Pixel(38, 220), c.Line);
        EXPECT_EQ(Pixel(360, 220), c.Line);
        // Four pixels above the centre is already face, so the line is thin.
        EXPECT_EQ(Pixel(38, 216), kFace);
        EXPECT_EQ(Pixel(38, 72), kFace) << "no board panels, no board chain";
        EXPECT_EQ(Pixel(38, 462), kFace) << "no soft panels, no soft chain";
        // At x 22 the line runs under the green TDI picture when live, so the pixel has the line
        // colour only on the virtual port.
        EXPECT_EQ(Pixel(22, 220) == c.Line, !c.Ends) << "the line starts at x 21, under the TDI end when live";
        EXPECT_NE(Pixel(19, 220), c.Line);
        // TDI at (8, 220 - 7), TDO at (400 - 26 - 8, 213).
        EXPECT_EQ(Pixel(9, 214) == kGreen, c.Ends);
        EXPECT_EQ(Pixel(391, 226) == kGreen, c.Ends);
        // Just left of the TDI picture at x 8, nothing green is drawn.
        EXPECT_NE(Pixel(7, 220), kGreen);
        // Each case builds its own row on the form, so each one is freed before the next.
        vcl::FreeObject(row);
    }
}

TEST_F(PortRowPainting, EveryChannelWithPanelsHasItsChainLine) {
    // A board and a soft device but no hard device: only those two channels get a line and ends.
    AddBoard(Live, 0, "TR9_CONTROLLER");
    AddSoft(Live, 0, "VRX4100A", Core(1));
    TNexusPortPanel* row = LaidOutRow(Live.get(), 400);
    Draw(row);
    // Board at 22 + 50, soft at 354 + 108; no hard panels.
    EXPECT_EQ(Pixel(38, 72), Rgb(vcl::clBlack));
    EXPECT_EQ(Pixel(38, 462), Rgb(vcl::clBlack));
    EXPECT_EQ(Pixel(38, 220), kFace);
    // The TDI picture starts six pixels above each centre (72 - 6, 462 - 6).
    EXPECT_EQ(Pixel(9, 66), kGreen);
    EXPECT_EQ(Pixel(9, 456), kGreen);
}

// ---- The glow ---------------------------------------------------------------------------------------------

TEST_F(PortRowPainting, ACurrentHardDeviceWithoutSoftDevicesGetsThreeNestedEllipses) {
    const auto hard = AddHard(Live, 0, "KX100");
    TNexusPortPanel* row = LaidOutRow(Live.get(), 400);
    const vcl::TColor glow = gorvik::LightenColor(vcl::clBtnFace, 15);
    // The outermost glow ellipse bounds the button grown by 23 on every side; its leftmost point
    // is at (outer.left, cy).
    const vcl::TRect outer = vcl::InflateRectBy(ButtonInRow(row->GetRowPanel(gorvik::pcHard, 0)), 23, 23);
    const int cy = (outer.top + outer.bottom) / 2;
    const int cx = (outer.left + outer.right) / 2;

    struct TCase {
        const char* Name;
        gorvik::INexusPort* Current;
        int32_t HardDevices;
        bool Glow;
    };
    // The glow appears only when this port is current and the view holds more than one hard
    // device.
    for (const TCase& c : {TCase{"current with two hard devices in the view", Live.get(), 2, true},
                           TCase{"the only hard device of the view", Live.get(), 1, false},
                           TCase{"another port is current", Virtual.get(), 2, false}}) {
        SCOPED_TRACE(c.Name);
        // The same row is redrawn in each case; only the Site state changes.
        MakeCurrent(c.Current, hard.get(), c.HardDevices);
        Draw(row);
        if (!c.Glow) {
            // A pixel five inside the ellipse's edge stays face when there is no glow.
            EXPECT_EQ(Pixel(outer.left + 5, cy), kFace);
            continue;
        }
        // Darkest outside, shrinking by one pixel a pass, a field in the glow colour inside.
        EXPECT_EQ(Pixel(outer.left - 1, cy), kFace);
        // Three passes: the outer ring is blend step 0, the next step 1, and from two pixels in
        // the field is the full glow colour, matching step 2 of BlendColor.
        EXPECT_EQ(Pixel(outer.left, cy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 0, 3)));
        EXPECT_EQ(Pixel(outer.left + 1, cy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 1, 3)));
        EXPECT_EQ(Pixel(outer.left + 2, cy), Rgb(glow));
        EXPECT_EQ(Pixel(outer.left + 10, cy), Rgb(glow));
        EXPECT_EQ(Pixel(outer.right - 1, cy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 0, 3)));
        EXPECT_EQ(Pixel(cx, outer.top), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 0, 3)));
        EXPECT_EQ(Pixel(cx, outer.top - 1), kFace);
    }
}

TEST_F(PortRowPainting, TheGlowJoinsTheHardDeviceToTheFrameOfItsSoftDevices) {
    const auto hard = AddHard(Live, 0, "KX100");
    AddHard(Live, 1, "KX200");
    // The first two soft devices belong to the current hard device; the third has no hard link.
    for (int32_t i = 0; i < 2; ++i) {
        const auto soft = AddSoft(Live, i, "VRX4100A", Core(1));
        soft->HardLink = hard;
    }
    AddSoft(Live, 2, "VRX4100A", Core(1)); // of no hard device
    TNexusPortPanel* row = LaidOutRow(Live.get(), 700);
    // Two hard devices in the view, so the glow is drawn.
    MakeCurrent(Live.get(), hard.get(), 2);
    Draw(row);
    const vcl::TColor glow = gorvik::LightenColor(vcl::clBtnFace, 15);

    auto* first = dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, 0));
    auto* second = dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, 1));
    ASSERT_TRUE(first && second);
    // The expected frame of the linked soft devices: their joined outlines pulled in by 10 at the
    // sides and raised by 20, then widened by 13 all round, so net 3 wider on each side, 33 higher
    // and 13 lower.
    vcl::TRect s = vcl::UnionRects(gorvik::GetSoftPanelOutlineRect(*first), gorvik::GetSoftPanelOutlineRect(*second));
    s = vcl::TRect{s.left + 10 - 13, s.top - 20 - 13, s.right - 10 + 13, s.bottom + 13};
    const int sy = (s.top + s.bottom) / 2;
    // The soft frame has the same three-ring edge as the hard glow.
    EXPECT_EQ(Pixel(s.left - 1, sy), kFace);
    EXPECT_EQ(Pixel(s.left, sy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 0, 3)));
    EXPECT_EQ(Pixel(s.left + 1, sy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 1, 3)));
    EXPECT_EQ(Pixel(s.left + 2, sy), Rgb(glow));
    EXPECT_EQ(Pixel(s.right - 1, sy), Rgb(gorvik::BlendColor(vcl::clBtnFace, glow, 0, 3)));
    EXPECT_EQ(Pixel(s.right, sy), kFace);

    // The band between the two frames is filled in the glow colour; the third soft device is left out.
    const vcl::TRect r = vcl::InflateRectBy(ButtonInRow(row->GetRowPanel(gorvik::pcHard, 0)), 13, 13);
    const int bandX = (r.left + r.right) / 2;
    EXPECT_EQ(Pixel(bandX, (r.bottom + s.top) / 2), Rgb(glow));
    auto* third = dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, 2));
    const vcl::TRect thirdOutline = gorvik::GetSoftPanelOutlineRect(*third);
    // The unlinked soft device lies wholly right of the frame and its inside stays face.
    EXPECT_GT(thirdOutline.left, s.right);
    EXPECT_EQ(Pixel(thirdOutline.left + 20, sy), kFace);
}

// Computed in the soft panel's own coordinates, the frame of a panel far right is as wide as that of
// the first one (half of a row coordinate would widen it by half the panel's left edge on each side).
TEST_F(PortRowPainting, ASoftPanelsFrameDoesNotGrowWithItsPlaceInTheRow) {
    for (int32_t i = 0; i < 3; ++i)
        AddSoft(Live, i, "VRX4100A", Core(1));
    // A wide row keeps all three soft panels side by side.
    TNexusPortPanel* row = LaidOutRow(Live.get(), 1200);
    std::vector<vcl::TRect> outlines;
    for (int32_t i = 0; i < 3; ++i)
        outlines.push_back(gorvik::GetSoftPanelOutlineRect(*dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, i))));
    for (int32_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Each outline is as wide as the first and moves by exactly the panel's offset, so it is
        // computed in the panel's own coordinates.
        EXPECT_EQ(outlines[static_cast<size_t>(i)].right - outlines[static_cast<size_t>(i)].left,
                  outlines[0].right - outlines[0].left);
        const int step = row->GetRowPanel(gorvik::pcSoft, i)->GetLeft() - row->GetRowPanel(gorvik::pcSoft, 0)->GetLeft();
        EXPECT_EQ(outlines[static_cast<size_t>(i)].left - outlines[0].left, step);
    }
    // Within its panel, widened beyond the device button by half the button's left edge.
    const auto* panel = row->GetRowPanel(gorvik::pcSoft, 2);
    const vcl::TRect button = panel->GetDeviceButton()->GetBoundsRect();
    // Worked: a button left edge of 10 puts the outline at panel left + 10 - 5, five pixels into
    // the panel.
    EXPECT_EQ(outlines[2].left, panel->GetLeft() + button.left - button.left / 2);
    // The outline stays inside its panel on the right.
    EXPECT_LT(outlines[2].right, panel->GetLeft() + panel->GetWidth());
}

// ---- The flow connector ----------------------------------------------------------------------------------

TEST_F(PortRowPainting, TheConnectorRunsFromTheFlowStripToTheDeviceButton) {
    const auto hard = AddHard(Live, 0, "KX100");
    // A project, a usable vendor tool and a process flow with one child give the hard panel its
    // flow strip and connector.
    hard->Project = devicestest::TProjectDouble::Create("/work/Board.PrjFpg");
    hard->VendorToolInstalled = hard->VendorToolUsable = true;
    const auto root = gorvik::TProcessFlowCategory::Create("Root", "Root", "");
    rtl::CheckResult(root->AddChild(gorvik::TProcessFlowCategory::Create("Compile", "&Compile", "").get()));
    hard->ProcessFlow = root;
    TNexusPortPanel* row = LaidOutRow(Live.get(), 500);
    auto* panel = dynamic_cast<TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::pcHard, 0));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetFlowStrip(), nullptr);
    const gorvik::THardLinkFlowsControl& strip = *panel->GetFlowStrip();
    const vcl::TRect button = ButtonInRow(panel);
    // The arrow targets the button's top-right corner.
    const vcl::TPoint device = vcl::Point(button.right, button.top);
    // The strip's right end in row coordinates, 12 pixels below its top.
    const vcl::TPoint stripEnd = vcl::Point(panel->GetLeft() + strip.GetLeft() + strip.GetWidth(),
                                            panel->GetTop() + strip.GetTop() + 12);

    // With one hard device there is no glow, so the pixels near the button show only the connector
    // pictures.
    MakeCurrent(Live.get(), hard.get(), 1);
    Draw(row);
    // The corner at the strip's right end (13 x 7, centred on the point), the arrow (17 x 14) on the
    // button's top-right corner, the vertical line down at the corner's right end less 6.
    EXPECT_EQ(Pixel(stripEnd.x, stripEnd.y), kRed);
    EXPECT_EQ(Pixel(stripEnd.x + 12, stripEnd.y - 3), kRed);
    EXPECT_EQ(Pixel(stripEnd.x - 1, stripEnd.y), kFace);
    // The arrow sits wholly above the button: x from device.x to +16, y from 14 above the corner
    // to 1 above; the corner pixel itself stays face.
    EXPECT_EQ(Pixel(device.x, device.y - 1), kBlue);
    EXPECT_EQ(Pixel(device.x + 16, device.y - 14), kBlue);
    EXPECT_EQ(Pixel(device.x, device.y), kFace);
    const int lineX = stripEnd.x + 13 - 6;
    // The vertical line sits between the corner's bottom (stripEnd.y + 4) and the arrow's top.
    EXPECT_EQ(Pixel(lineX + 2, (stripEnd.y + 4 + device.y - 14) / 2), kRed);
    // The horizontal line continues right of the arrow.
    EXPECT_EQ(Pixel(device.x + 17 + 1, device.y - 14 + 2), kRed) << "the horizontal line";

    // Without a vendor tool there is no connector.
    hard->VendorToolInstalled = hard->VendorToolUsable = false;
    Draw(row);
    // Without a vendor tool the same row draws no arrow.
    EXPECT_EQ(Pixel(device.x, device.y - 1), kFace);
    // The children hold their owner: the tree's cycle is broken by hand.
    rtl::CheckResult(root->ClearChildren());
}

TEST_F(PortRowPainting, MagentaInTheConnectorPicturesIsTransparent) {
    const auto hard = AddHard(Live, 0, "KX100");
    hard->Project = devicestest::TProjectDouble::Create("/work/Board.PrjFpg");
    hard->VendorToolInstalled = hard->VendorToolUsable = true;
    // A flow with no children still gets a connector here.
    hard->ProcessFlow = gorvik::TProcessFlowCategory::Create("Root", "Root", "");
    // The arrow's top-left pixel lands at (button.right, button.top - 14).
    Site->GetImage("Image_Arrow").GetBitmap()->GetCanvas()->SetPixel(0, 0, vcl::clFuchsia);
    TNexusPortPanel* row = LaidOutRow(Live.get(), 500);
    const vcl::TRect button = ButtonInRow(row->GetRowPanel(gorvik::pcHard, 0));
    MakeCurrent(Live.get(), hard.get(), 1);
    Draw(row);
    // The magenta pixel leaves the face showing, while its neighbour is drawn blue.
    EXPECT_EQ(Pixel(button.right, button.top - 14), kFace);
    EXPECT_EQ(Pixel(button.right + 1, button.top - 14), kBlue);
}

// ---- The mismatch line -----------------------------------------------------------------------------------

TEST_F(PortRowPainting, ASoftChainThatDoesNotMatchIsNamedInTheWarningColourBelowThePlaceholder) {
    // The span of warning-coloured pixels in the band below the soft placeholder; empty when none.
    auto warningSpan = [this](TNexusPortPanel* row) {
        const gorvik::TXPLabel* placeholder = row->GetSoftPlaceholder();
        // The band starts 4 pixels below the placeholder and is as tall as it.
        const int top = placeholder->GetTop() + placeholder->GetHeight() + 4;
        int left = row->GetWidth(), right = -1;
        for (int y = top; y < top + placeholder->GetHeight(); ++y)
            for (int x = 0; x < row->GetWidth(); ++x) {
                const os::COLORREF p = Pixel(x, y);
                // Counts a pixel as warning-coloured when its red beats green and blue by more
                // than 60, so smoothed text edges count too.
                if (os::GetRValue(p) > os::GetGValue(p) + 60 && os::GetRValue(p) > os::GetBValue(p) + 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        // A result of (row width, -1) means no warning pixel was found.
        return std::pair<int, int>(left, right);
    };
    AddHard(Live, 0, "KX100");
    // A matching soft chain draws no warning line.
    Live->SoftChainMatching = true;
    TNexusPortPanel* row = LaidOutRow(Live.get(), 600);
    Draw(row);
    EXPECT_EQ(warningSpan(row).second, -1) << "a matching chain draws no line";

    Live->SoftChainMatching = false;
    Draw(row);
    const auto one = warningSpan(row);
    ASSERT_GE(one.second, 0);
    // The span's middle lies within 6 pixels of 300, half the row's 600.
    EXPECT_NEAR((one.first + one.second) / 2, 300, 6) << "centred";

    // The row is not rebuilt; the text grows because the port holds two hard devices at paint
    // time.
    AddHard(Live, 1, "KX200");
    Draw(row);
    const auto two = warningSpan(row);
    EXPECT_LT(two.first, one.first) << "\"s\" appended with two hard devices";
    EXPECT_GT(two.second, one.second);
}

// ---- After the host closed -------------------------------------------------------------------------------

TEST_F(PortRowPainting, ADetachedRowDrawsItsBoxesAndNothingOfTheModel) {
    const auto hard = AddHard(Live, 0, "KX100");
    AddHard(Live, 1, "KX200");
    Live->SoftChainMatching = false;
    TNexusPortPanel* row = LaidOutRow(Live.get(), 700);
    const vcl::TRect outer = vcl::InflateRectBy(ButtonInRow(row->GetRowPanel(gorvik::pcHard, 0)), 23, 23);
    MakeCurrent(Live.get(), hard.get(), 2);
    Draw(row);
    // Preconditions: before detaching, the chain line and the glow are drawn.
    ASSERT_EQ(Pixel(38, 220), Rgb(vcl::clBlack));
    ASSERT_NE(Pixel(outer.left + 2, (outer.top + outer.bottom) / 2), kFace);

    // Stands in for the host closing: the panels are let go, the port is emptied and the workspace
    // cleared, yet the row must still paint.
    row->DetachDevicePanels();
    Live->ClearDevices();
    gorvik::NexusWorkspace = nullptr;
    Draw(row);
    // Both box frames are still drawn.
    EXPECT_EQ(Pixel(5, 1), kShadow);
    EXPECT_EQ(Pixel(5, 124), kShadow);
    EXPECT_EQ(Pixel(38, 220), kFace) << "no chain line";
    EXPECT_EQ(Pixel(outer.left + 2, (outer.top + outer.bottom) / 2), kFace) << "no glow";
    const gorvik::TXPLabel* placeholder = row->GetSoftPlaceholder();
    // The middle of the band below the soft placeholder, where the warning would be drawn.
    EXPECT_EQ(Pixel(350, placeholder->GetTop() + placeholder->GetHeight() + 4 + placeholder->GetHeight() / 2), kFace)
        << "no mismatch line";
}

} // namespace
} // namespace manage_panels_paint_test
