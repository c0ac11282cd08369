// Pictures of surfaces as PNG files and the golden-picture comparison.
#include "GdiTestSupport.h"

#include "os/gdi/GdiPng.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace gditest;
using namespace os;
namespace fs = std::filesystem;

namespace {

// Each test writes into a folder in the temp directory named after the process id; TearDown
// removes it with everything written there.
class PngTest : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        FFolder = fs::temp_directory_path() / ("gdi_png_" + std::to_string(::getpid()));
        fs::create_directories(FFolder);
        // The update variable is cleared so that a value in the outer environment does not change
        // what CompareWithGolden does; the one test that needs it sets and clears it itself.
        unsetenv("GORVIK_UPDATE_GOLDEN");
    }
    void TearDown() override { fs::remove_all(FFolder); }
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }

    fs::path FFolder;
};

TEST_F(PngTest, WriteAndReadBack) {
    // The canvas is bottom-up, so its rows are stored in reverse; the reads below check that the
    // files still come out in top-down order.
    TCanvas canvas(3, 2, kWhite, 32, true);
    SetPixel(canvas.Dc, 0, 0, kRed);
    SetPixel(canvas.Dc, 2, 1, RGB(1, 2, 3));
    // SetRaw puts an alpha byte of 0x80 straight into memory, and only the file written with
    // EPngAlpha::Keep is expected to carry it back.
    canvas.SetRaw(1, 0, 0x80102030);
    std::string error;
    ASSERT_TRUE(gdi::WriteDCPng(canvas.Dc, Path("rgb.png"), gdi::EPngAlpha::Drop, &error)) << error;
    ASSERT_TRUE(gdi::WriteBitmapPng(canvas.Bitmap, Path("rgba.png"), gdi::EPngAlpha::Keep, &error)) << error;

    auto rgb = gdi::ReadPng(Path("rgb.png"), &error);
    ASSERT_TRUE(rgb) << error;
    EXPECT_EQ(rgb->Width(), 3);
    // With EPngAlpha::Drop the file has no alpha channel, and ReadPng reports 255 in the top byte.
    EXPECT_EQ(rgb->Get(0, 0), 0xFFFF0000u); // alpha 255 where the file has none
    EXPECT_EQ(rgb->Get(2, 1), 0xFF010203u);
    auto rgba = gdi::ReadPng(Path("rgba.png"), &error);
    ASSERT_TRUE(rgba) << error;
    EXPECT_EQ(rgba->Get(1, 0), 0x80102030u);
    // Pixel (0, 1) was only filled by TCanvas::Fill, and its top byte reads back as zero from the
    // file that keeps alpha.
    EXPECT_EQ(rgba->Get(0, 1), 0x00FFFFFFu);

    HBITMAP loaded = gdi::LoadPngBitmap(Path("rgb.png"), &error);
    ASSERT_NE(loaded, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(loaded, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // The loaded bitmap is top-down (negative height) even though the file was written from a
    // bottom-up canvas.
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    DeleteObject(loaded);
}

TEST_F(PngTest, ReadingFailuresCarryThePath) {
    std::string error;
    EXPECT_EQ(gdi::ReadPng(Path("missing.png"), &error), nullptr);
    EXPECT_NE(error.find("missing.png"), std::string::npos);
    TCanvas canvas(1, 1);
    // The folder does not exist, so the write fails and the message still names the file.
    EXPECT_FALSE(gdi::WritePng(*gdi::BitmapSurface(canvas.Bitmap), Path("no/such/folder/x.png"), gdi::EPngAlpha::Drop,
                               &error));
    EXPECT_NE(error.find("x.png"), std::string::npos);
    // A null bitmap is refused rather than written.
    EXPECT_FALSE(gdi::WriteBitmapPng(nullptr, Path("y.png"), gdi::EPngAlpha::Drop, &error));
}

// A 66-byte file whose header claims 16384 by 16384 pixels over one byte of pixel data: refused
// as damaged before a gigabyte of pixels is taken, where it used to be taken and then found short.
TEST_F(PngTest, AHeaderClaimingMorePixelsThanTheFileHoldsIsRefusedFirst) {
    // The length is given explicitly because the bytes contain zeros, which would end a C string
    // early.
    const std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x40\x00\x00\x00\x40\x00\x08\x06"
                            "\x00\x00\x00\xa9\xc8\x10\x84\x00\x00\x00\x09IDAT\x78\x9c\x63\x00\x00\x00\x01\x00\x01"
                            "\x5e\xff\x7d\xf9\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                            66);
    FILE* file = std::fopen(Path("huge.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::string error;
    EXPECT_EQ(gdi::ReadPng(Path("huge.png"), &error), nullptr);
    // The search includes the closing quote after the path, so it depends on the exact wording of
    // the error.
    EXPECT_NE(error.find("huge.png\" is damaged"), std::string::npos) << error;
}

TEST_F(PngTest, GoldenComparisonWithTolerance) {
    TCanvas canvas(4, 3, RGB(100, 100, 100));
    const auto& surface = *gdi::BitmapSurface(canvas.Bitmap);
    ASSERT_TRUE(gdi::WritePng(surface, Path("golden.png"), gdi::EPngAlpha::Drop, nullptr));

    // Red moves by +3 and blue by -2 from grey 100, so the largest channel difference is 3.
    SetPixel(canvas.Dc, 1, 1, RGB(103, 100, 98));
    // A tolerance of 3 admits a difference of 3, so the pictures match and no diff picture is
    // written.
    auto within = gdi::CompareWithGolden(surface, Path("golden.png"), 3, Path("diff.png"));
    EXPECT_TRUE(within.Matches) << within.Message;
    EXPECT_EQ(within.MaxDifference, 3);
    EXPECT_FALSE(fs::exists(Path("diff.png")));

    // A tolerance of 2 is below 3, so this fails and writes the diff picture with the differing
    // pixel marked red.
    auto beyond = gdi::CompareWithGolden(surface, Path("golden.png"), 2, Path("diff.png"));
    EXPECT_FALSE(beyond.Matches);
    EXPECT_EQ(beyond.DifferentPixels, 1u);
    EXPECT_NE(beyond.Message.find("diff.png"), std::string::npos);
    auto diff = gdi::ReadPng(Path("diff.png"), nullptr);
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Get(1, 1) & 0xFFFFFF, 0xFF0000u); // the differing pixel in red
    EXPECT_NE(diff->Get(0, 0) & 0xFFFFFF, 0xFF0000u);
    // Beside the diff picture the comparison writes the actual surface under the same name with
    // ".actual" before the extension.
    auto actual = gdi::ReadPng(Path("diff.actual.png"), nullptr);
    ASSERT_TRUE(actual);
    // 0x676462 is RGB(103, 100, 98), the changed pixel exactly as drawn.
    EXPECT_EQ(actual->Get(1, 1) & 0xFFFFFF, 0x676462u);
}

TEST_F(PngTest, GoldenOfAnotherSizeOrMissing) {
    TCanvas small(2, 2), large(3, 2);
    ASSERT_TRUE(gdi::WritePng(*gdi::BitmapSurface(small.Bitmap), Path("golden.png"), gdi::EPngAlpha::Drop, nullptr));
    auto result = gdi::CompareWithGolden(*gdi::BitmapSurface(large.Bitmap), Path("golden.png"), 0, Path("d.png"));
    EXPECT_FALSE(result.Matches);
    // With sizes differing, the message names the actual size, 3 by 2.
    EXPECT_NE(result.Message.find("3x2"), std::string::npos);
    result = gdi::CompareWithGolden(*gdi::BitmapSurface(large.Bitmap), Path("none.png"), 0, Path("d.png"));
    EXPECT_FALSE(result.Matches);
    EXPECT_TRUE(fs::exists(Path("d.actual.png"))); // ready to become the golden picture

    // With the variable set, a missing golden picture is created from the surface and reported as
    // a match; the next comparison, made without the variable, then finds that file and matches as
    // well.
    setenv("GORVIK_UPDATE_GOLDEN", "1", 1);
    result = gdi::CompareWithGolden(*gdi::BitmapSurface(large.Bitmap), Path("none.png"), 0, Path("d.png"));
    unsetenv("GORVIK_UPDATE_GOLDEN");
    EXPECT_TRUE(result.Matches);
    EXPECT_TRUE(gdi::CompareWithGolden(*gdi::BitmapSurface(large.Bitmap), Path("none.png"), 0, Path("d.png")).Matches);
}

} // namespace
