// The extended panel: its defaults and the link to the face colour, the wave shading, the bitmap
// places, the shaded top edge, the simple border, the titled wave's rounded region, the paint
// handler, and every kind on the screen in the three theme modes.
#include "RTL/COMPONENTS/XP/XPPanel.h"

#include "XPTestColors.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

std::unique_ptr<vcl::TBitmap> SquareBitmap(vcl::TColor color, int size) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
    bitmap->SetSize(size, size);
    bitmap->GetCanvas()->GetBrush()->SetColor(kMagenta);
    bitmap->GetCanvas()->FillRect(vcl::Rect(0, 0, size, size));
    bitmap->GetCanvas()->GetBrush()->SetColor(color);
    bitmap->GetCanvas()->FillRect(vcl::Rect(2, 2, size - 2, size - 2));
    return bitmap;
}

class XPPanel : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(400, 200, kFormColor); }

    TXPExtPanel* AddPanel(int left, int top, int width, int height, TXPExtPanelKind kind) {
        auto* panel = vcl::Create<TXPExtPanel>(Form);
        panel->SetParent(Form);
        panel->SetBounds(left, top, width, height);
        panel->SetKind(kind);
        return panel;
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

};

// A 185 x 41 panel insets a client-aligned child by 3 on every side, giving (3, 3, 182, 38)
// because 185 - 3 = 182 and 41 - 3 = 38.
TEST_F(XPPanel, ANewPanelTakesTheFaceColourAndInsetsItsChildren) {
    UseMode(xtmXPLook);
    TXPExtPanel* panel = AddPanel(0, 0, 185, 41, epkBackground);
    EXPECT_EQ(panel->GetColor(), XPColorFace());
    EXPECT_TRUE(panel->GetUseDefaultColor());
    auto* child = vcl::Create<TXPExtPanel>(panel);
    child->SetParent(panel);
    child->SetAlign(vcl::alClient);
    ShowAndPump();
    EXPECT_EQ(child->GetBoundsRect(), vcl::Rect(3, 3, 182, 38));
    // Border width 2 adds to that inset, making it 5 (185 - 5 = 180, 41 - 5 = 36); the child's
    // bounds change without another pump.
    panel->SetBorderWidth(2);
    EXPECT_EQ(child->GetBoundsRect(), vcl::Rect(5, 5, 180, 36));
}

// Setting a colour of its own clears UseDefaultColor; switching the flag back on restores the face
// colour.
TEST_F(XPPanel, AColourOfItsOwnEndsTheLinkToTheFace) {
    TXPExtPanel* panel = AddPanel(0, 0, 185, 41, epkBackground);
    panel->SetColor(0x123456);
    EXPECT_FALSE(panel->GetUseDefaultColor());
    panel->SetUseDefaultColor(true);
    EXPECT_TRUE(panel->GetUseDefaultColor()) << "switching on keeps the flag on";
    EXPECT_EQ(panel->GetColor(), XPColorFace());
}

// The table expects the lightness to fall by 20 * I / N, plus a ripple of 3 * sin(I - N / 2),
// rounded and clamped to 0..255. For example, 200 at 99 of 100 gives 200 - 19.8 - 2.86 = 177.34,
// which rounds to 177. N = 0 returns the lightness unchanged.
TEST_F(XPPanel, TheWaveDarkensAcrossWithARipple) {
    const struct {
        uint8_t Lightness;
        int I, N;
        uint8_t Expected;
    } cases[] = {
        {200, 0, 100, 201},  // sin(-50) * 3 = 0.79
        {200, 50, 100, 190}, // sin(0) = 0: 200 - 10
        {200, 99, 100, 177}, // sin(49) * 3 = -2.86, 200 - 19.8
        {5, 99, 100, 0},     // below 0
        {255, 0, 8, 255},    // sin(-4) * 3 = 2.27: above 255
        {100, 3, 0, 100},    // an empty panel
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaveLightness(c.Lightness, c.I, c.N), c.Expected) << c.I << " of " << c.N;
}

// Each 60 x 40 panel holds a 10 x 10 square. Right-justified gives X = 60 - 10 = 50, centred
// vertically gives Y = (40 - 10) / 2 = 15, and tlBottom gives Y = 40 - 10 + 1 = 31.
TEST_F(XPPanel, AnUnstretchedBitmapIsPlacedByAlignmentAndLayout) {
    auto square = SquareBitmap(0x0000C0, 10);
    const struct {
        vcl::TAlignment Alignment;
        vcl::TTextLayout Layout;
        int X, Y; // the bitmap's top-left corner
    } cases[] = {
        {vcl::taLeftJustify, vcl::tlTop, 0, 0},
        {vcl::taRightJustify, vcl::tlCenter, 50, 15},
        {vcl::taCenter, vcl::tlBottom, 25, 31}, // one pixel below flush
    };
    // Panels are 60 wide and step by 70, so they never overlap on the form.
    int left = 0;
    std::vector<TXPExtPanel*> panels;
    for (const auto& c : cases) {
        TXPExtPanel* panel = AddPanel(left, 0, 60, 40, epkBitmap);
        // An opaque white background makes the pixel left of the bitmap a known colour.
        panel->SetTransparent(false);
        panel->SetColor(0xFFFFFF);
        panel->SetBitmap(square.get());
        panel->SetAlignment(c.Alignment);
        panel->SetLayout(c.Layout);
        panels.push_back(panel);
        left += 70;
    }
    ShowAndPump();
    for (size_t i = 0; i < panels.size(); ++i) {
        const auto& c = cases[i];
        // Two pixels in from the corner lies inside the frame, so this pixel has the square's own
        // colour; the corner itself has to show the magenta frame, so an unstretched bitmap keeps
        // its magenta.
        EXPECT_EQ(ClientPixel(panels[i], c.X + 2, c.Y + 2), Rgb(0x0000C0)) << i;
        EXPECT_EQ(ClientPixel(panels[i], c.X, c.Y), Rgb(kMagenta)) << i;
        // At X = 0 there is no pixel to the left of the bitmap inside the panel.
        if (c.X > 0) {
            EXPECT_EQ(ClientPixel(panels[i], c.X - 1, c.Y + 2), Rgb(0xFFFFFF)) << i;
        }
    }
}

// With no bitmap assigned, the bitmap kind fills with its own colour, checked at the centre.
TEST_F(XPPanel, AnEmptyBitmapKindCoversTheParentWithItsColour) {
    TXPExtPanel* panel = AddPanel(0, 0, 60, 40, epkBitmap);
    panel->SetColor(0x00C000);
    ShowAndPump();
    EXPECT_EQ(ClientPixel(panel, 30, 20), Rgb(0x00C000));
}

// A stretched bitmap ignores BitmapTransparent. Stretched from 10 to 60 x 40, the 2-pixel magenta
// frame becomes 12 wide and 8 high, so (1, 1) is still magenta and (30, 20) lies in the blue
// centre.
TEST_F(XPPanel, AStretchedTransparentBitmapIsDrawnOpaque) {
    auto square = SquareBitmap(0x0000C0, 10);
    TXPExtPanel* panel = AddPanel(0, 0, 60, 40, epkBitmap);
    panel->SetBitmap(square.get());
    panel->SetStretch(true);
    panel->SetBitmapTransparent(true);
    ShowAndPump();
    EXPECT_EQ(ClientPixel(panel, 1, 1), Rgb(kMagenta));
    EXPECT_EQ(ClientPixel(panel, 30, 20), Rgb(0x0000C0));
}

// On a gradient panel only 3 pixels high, rows 0, 1 and 2 take the begin-to-end mix at 0, 0.6 and
// 0.8.
TEST_F(XPPanel, TheShadedTopEdgeOfAThinPanel) {
    TXPExtPanel* panel = AddPanel(0, 0, 60, 3, epkGradient);
    panel->SetBeginColor(0x000000);
    panel->SetEndColor(0xFFFFFF);
    ShowAndPump();
    EXPECT_EQ(ClientPixel(panel, 10, 0), Rgb(MixColors(0x000000, 0xFFFFFF, 0.0)));
    EXPECT_EQ(ClientPixel(panel, 10, 1), Rgb(MixColors(0x000000, 0xFFFFFF, 0.6)));
    EXPECT_EQ(ClientPixel(panel, 10, 2), Rgb(MixColors(0x000000, 0xFFFFFF, 0.8)));
}

// Without ShowBorder no border is drawn. With ShowBorder and ShowLeft off, the top, bottom and
// right edges show the border colour, and the left column keeps the fill.
TEST_F(XPPanel, ASimplePanelDrawsOnlyTheBordersItShows) {
    TXPExtPanel* plain = AddPanel(0, 0, 60, 40, epkSimple);
    plain->SetTransparent(false);
    plain->SetColor(0xFFFFFF);
    plain->SetBorderColor(0x0000FF);
    TXPExtPanel* framed = AddPanel(70, 0, 60, 40, epkSimple);
    framed->SetTransparent(false);
    framed->SetColor(0xFFFFFF);
    framed->SetBorderColor(0x0000FF);
    framed->SetShowBorder(true);
    framed->SetShowLeft(false);
    ShowAndPump();
    EXPECT_EQ(ClientPixel(plain, 0, 0), Rgb(0xFFFFFF)) << "no border without ShowBorder";
    EXPECT_EQ(ClientPixel(framed, 30, 0), Rgb(0x0000FF));
    EXPECT_EQ(ClientPixel(framed, 30, 39), Rgb(0x0000FF));
    EXPECT_EQ(ClientPixel(framed, 59, 20), Rgb(0x0000FF));
    EXPECT_EQ(ClientPixel(framed, 0, 20), Rgb(0xFFFFFF));
}

// Only the titled wave carries a window region. It is created on switching to that kind, cut to
// the new size after SetBounds, and removed again on switching to another kind. Each check follows
// a Pump so that the change has been painted.
TEST_F(XPPanel, TheTitledWaveHasARoundedRegionWhileItIsThatKind) {
    TXPExtPanel* panel = AddPanel(10, 10, 120, 60, epkBackground);
    ShowAndPump();
    EXPECT_EQ(panel->GetRegion(), nullptr);
    panel->SetKind(epkTitledWave);
    Pump();
    EXPECT_NE(panel->GetRegion(), nullptr);
    // The form's colour shows through where the region cuts the corner away.
    EXPECT_EQ(ClientPixel(panel, 0, 0), Rgb(kFormColor)) << "the corner is cut off";
    EXPECT_NE(ClientPixel(panel, 5, 5), Rgb(kFormColor));
    panel->SetBounds(10, 10, 150, 70);
    Pump();
    EXPECT_EQ(ClientPixel(panel, 149, 69), Rgb(kFormColor)) << "the region follows the size";
    panel->SetKind(epkWavy);
    Pump();
    EXPECT_EQ(panel->GetRegion(), nullptr);
    EXPECT_NE(ClientPixel(panel, 0, 0), Rgb(kFormColor));
}

// With OnPaint set, the handler's fill is what shows at (0, 0) instead of the gradient; the
// counter proves the handler ran.
TEST_F(XPPanel, APaintHandlerReplacesTheBackground) {
    TXPExtPanel* panel = AddPanel(0, 0, 60, 40, epkGradient);
    int paints = 0;
    panel->SetOnPaint([&](vcl::TObject* sender) {
        ++paints;
        auto* self = static_cast<TXPExtPanel*>(sender);
        self->GetCanvas()->GetBrush()->SetColor(0x00C000);
        self->GetCanvas()->FillRect(vcl::Rect(0, 0, 60, 40));
    });
    ShowAndPump();
    EXPECT_GT(paints, 0);
    EXPECT_EQ(ClientPixel(panel, 0, 0), Rgb(0x00C000));
}

// The parameter is the theme mode passed to UseMode.
class XPPanelLooks : public XPPanel, public ::testing::WithParamInterface<uint8_t> {};

// One panel of every kind is compared, with zero tolerance, to a golden screenshot per mode; on a
// mismatch a diff image is written to the test temp directory.
TEST_P(XPPanelLooks, EveryKindInTheMode) {
    UseMode(GetParam());
    auto square = SquareBitmap(0x0000C0, 16);
    AddPanel(4, 4, 90, 40, epkBackground);
    AddPanel(100, 4, 90, 40, epkBitmap)->SetBitmap(square.get());
    TXPExtPanel* gradient = AddPanel(196, 4, 90, 40, epkGradient);
    gradient->SetGradientStyle(gsLeftToRight);
    AddPanel(292, 4, 90, 40, epkGradient); // the shaded top edge
    TXPExtPanel* simple = AddPanel(4, 50, 90, 40, epkSimple);
    simple->SetShowBorder(true);
    TXPExtPanel* titled = AddPanel(100, 50, 186, 60, epkTitledWave);
    titled->SetColor(0xC08040);
    titled->SetCaption("Title");
    AddPanel(292, 50, 90, 40, epkWavy)->SetColor(0x40A0C0);
    TXPExtPanel* both = AddPanel(4, 120, 90, 40, epkGradientWithBitmap);
    both->SetBitmap(square.get());
    both->SetAlignment(vcl::taCenter);
    both->SetLayout(vcl::tlCenter);
    both->SetBitmapTransparent(true);
    AddPanel(100, 120, 90, 40, epkVerticalWavy)->SetColor(0x40C040);
    ShowAndPump();
    // The assertion stops the test before a null capture is dereferenced.
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_panels_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

// One instance is run for each of the three theme modes.
INSTANTIATE_TEST_SUITE_P(Modes, XPPanelLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
