// The progress bar: its block layout in every theme mode, short bars, position clamping, the
// orientation swap, and its looks in the three modes.
#include "RTL/COMPONENTS/XP/XPProgress.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {


class XPProgress : public xptest::XPControlTest {
protected:
    // The 240 x 120 form holds the bars; the looks test enlarges it.
    void SetUp() override { MakeForm(240, 120); }

    TXPProgressBar* AddBar(int left, int top, int width, int height, int position) {
        auto* bar = vcl::Create<TXPProgressBar>(Form);
        bar->SetParent(Form);
        bar->SetBounds(left, top, width, height);
        bar->SetPosition(position);
        return bar;
    }

};

// Classic blocks are 8 x 12 for a 16-high bar, that is 16 - 4 thick and 12 * 2 / 3 long, over a
// length of 104 - 4 = 100. The count rounds up: position 61 fills 61 pixels, 61 / (8 + 2) = 6.1,
// so 7 blocks, while 60 gives exactly 6. The XP look uses 142 of 150 pixels, so 100% gives 142 /
// 10 = 14.2, that is 15 blocks. Position 0 in -50..50 is half of 142, 71 / 10 = 7.1, so 8 blocks.
TEST_F(XPProgress, BlocksAreLaidOutByThemeMode) {
    const struct {
        uint8_t Mode;
        bool Vertical;
        int Width, Height, Min, Max, Position;
        int BlockWidth, BlockHeight, Gap, Length, Blocks;
    } cases[] = {
        // Classic: blocks two thirds as long as they are thick, 2 apart.
        {xtmClassic, false, 104, 16, 0, 100, 50, 8, 12, 2, 100, 5},
        {xtmClassic, false, 104, 16, 0, 100, 60, 8, 12, 2, 100, 6}, // whole blocks exactly: no extra one
        {xtmClassic, false, 104, 16, 0, 100, 61, 8, 12, 2, 100, 7},
        {xtmClassic, false, 104, 16, 0, 100, 0, 8, 12, 2, 100, 0},
        {xtmClassic, false, 104, 16, 5, 5, 5, 8, 12, 2, 100, 0}, // Min = Max: no blocks
        {xtmClassic, true, 16, 104, 0, 100, 50, 12, 8, 2, 100, 5},
        {xtmClassic, false, 104, 5, 0, 100, 100, 1, 1, 2, 100, 34}, // a thin bar keeps one-pixel blocks
        {xtmClassic, false, 104, 2, 0, 100, 100, 1, 1, 2, 100, 34},
        {xtmClassic, false, 3, 16, 0, 100, 100, 8, 12, 2, 0, 0},   // no room at all
        // The XP look: 10 x 12 pictures without gaps.
        {xtmXPLook, false, 150, 17, 0, 100, 100, 10, 12, 0, 142, 15},
        {xtmXPLook, false, 150, 17, -50, 50, 0, 10, 12, 0, 142, 8},
        {xtmXPLook, true, 17, 150, 0, 100, 100, 12, 10, 0, 142, 15},
    };
    for (const auto& c : cases) {
        UseMode(c.Mode);
        TXPProgressBar* bar = AddBar(0, 0, c.Width, c.Height, 0);
        // Changing the orientation swaps the size, so the case's bounds are set again afterwards.
        if (c.Vertical) {
            bar->SetOrientation(TProgressBarOrientation::pbVertical);
            bar->SetBounds(0, 0, c.Width, c.Height);
        }
        bar->SetMin(c.Min);
        bar->SetMax(c.Max);
        bar->SetPosition(c.Position);
        const auto g = bar->GetGeometry();
        const std::string label = "mode " + std::to_string(c.Mode) + ", " + std::to_string(c.Width) + " x " +
                                  std::to_string(c.Height) + ", position " + std::to_string(c.Position);
        EXPECT_EQ(g.BlockWidth, c.BlockWidth) << label;
        EXPECT_EQ(g.BlockHeight, c.BlockHeight) << label;
        EXPECT_EQ(g.Gap, c.Gap) << label;
        EXPECT_EQ(g.Length, c.Length) << label;
        EXPECT_EQ(g.BlockCount, c.Blocks) << label;
        // Each case is freed so the next one starts from a fresh bar in its own mode.
        bar->Free();
    }
}

// In the themed mode, the chunk and space sizes come from the theme. If both are 0, the defaults
// 10 and 2 are used; otherwise they are used as given, even 1 or 20. A 17-high bar's blocks are 11
// high. Each new override is expected to show in the next GetGeometry call.
TEST_F(XPProgress, TheStyleGivesChunkAndSpaceOrTheDefaults) {
    UseMode(xtmThemed);
    TXPProgressBar* bar = AddBar(0, 0, 108, 17, 50);
    const struct {
        int Chunk, Space;
        int BlockLength, Gap;
    } cases[] = {{0, 0, 10, 2}, {6, 2, 6, 2}, {1, 0, 1, 0}, {20, 0, 20, 0}};
    for (const auto& c : cases) {
        os::themes::SetThemeIntOverride("PROGRESS", os::PP_CHUNK, 1, os::TMT_PROGRESSCHUNKSIZE, c.Chunk);
        os::themes::SetThemeIntOverride("PROGRESS", os::PP_CHUNK, 1, os::TMT_PROGRESSSPACESIZE, c.Space);
        const auto g = bar->GetGeometry();
        EXPECT_EQ(g.BlockLength, c.BlockLength) << c.Chunk << "/" << c.Space;
        EXPECT_EQ(g.Gap, c.Gap) << c.Chunk << "/" << c.Space;
        EXPECT_EQ(g.BlockHeight, 11) << "the inner height";
    }
}

// The default range is 0..100, so 150 clamps to 100 and -3 to 0. Raising Min to 50 pulls position
// 40 up to 50, and Max 60 holds 70 at 60.
TEST_F(XPProgress, APositionIsClampedWhenMinMaxOrPositionIsSet) {
    TXPProgressBar* bar = AddBar(0, 0, 150, 17, 0);
    bar->SetPosition(150);
    EXPECT_EQ(bar->GetPosition(), 100);
    bar->SetPosition(-3);
    EXPECT_EQ(bar->GetPosition(), 0);
    bar->SetPosition(40);
    bar->SetMin(50);
    EXPECT_EQ(bar->GetPosition(), 50);
    bar->SetMax(60);
    bar->SetPosition(70);
    EXPECT_EQ(bar->GetPosition(), 60);

    bar->SetMin(0);
    bar->SetMax(0);
    bar->SetPosition(77);
    EXPECT_EQ(bar->GetPosition(), 77) << "Min = Max = 0 leaves the position alone";
}

// A free 150 x 17 bar becomes 17 x 150 when made vertical. Once aligned alTop, changing the
// orientation keeps whatever size the alignment gave it.
TEST_F(XPProgress, OrientationSwapsTheSizeUnlessAligned) {
    TXPProgressBar* bar = AddBar(0, 0, 150, 17, 0);
    bar->SetOrientation(TProgressBarOrientation::pbVertical);
    EXPECT_EQ(bar->GetWidth(), 17);
    EXPECT_EQ(bar->GetHeight(), 150);
    bar->SetAlign(vcl::alTop);
    const int width = bar->GetWidth(), height = bar->GetHeight();
    bar->SetOrientation(TProgressBarOrientation::pbHorizontal);
    EXPECT_EQ(bar->GetWidth(), width);
    EXPECT_EQ(bar->GetHeight(), height);
}

class XPProgressLooks : public XPProgress, public ::testing::WithParamInterface<uint8_t> {};

// Blocky and smooth bars at several positions, an empty range, a vertical bar and one too thin for
// its block shape are captured and compared to the mode's golden image.
TEST_P(XPProgressLooks, BarsInTheMode) {
    UseMode(GetParam());
    Form->SetBounds(20, 20, 240, 160);
    AddBar(4, 4, 150, 17, 50);
    AddBar(4, 26, 150, 17, 100)->SetSmooth(true);
    TXPProgressBar* smooth = AddBar(4, 48, 150, 17, 33);
    smooth->SetSmooth(true);
    TXPProgressBar* empty = AddBar(4, 70, 150, 17, 0);
    empty->SetMax(0);
    empty->SetSmooth(true); // Min = Max: a smooth bar is full
    // The bar is added as 150 x 17 and becomes 17 x 150 when made vertical.
    TXPProgressBar* vertical = AddBar(170, 4, 150, 17, 70);
    vertical->SetOrientation(TProgressBarOrientation::pbVertical);
    AddBar(200, 4, 30, 4, 100); // too thin for blocks of their own shape
    Form->Show();
    Pump();
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_progress_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

// One instance is run for each of the three theme modes.
INSTANTIATE_TEST_SUITE_P(Modes, XPProgressLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
