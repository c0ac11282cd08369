/*
 * Tests for reading bitmap files and for the shared image list. A bitmap is loaded from 24-bit
 * rows stored either way up, or from an 8-bit palette, and a damaged file raises an error that
 * names it. A loaded picture converts to a toolkit bitmap that keeps its pixels and alpha. The
 * SharedImages fixture writes bitmaps under the install folder's System subfolders, then checks
 * how name lookups behave: each image is appended once after the stored cells, names match in any
 * case, DocumentImages is preferred over Buttons, shell icons are used by extension, and the host
 * is asked about document kinds. Finalizing the unit drops the appended images and the name cache.
 */
#include "RTL/RT_ImageList.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_WorkspaceAccess.h"

#include "common/FrameworkTestSupport.h"

#include <filesystem>

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using rtl::ComPtr;

using frameworktest::BitmapFile;
using frameworktest::Cross;

// Each case writes the same two rows of three colours to one file, overwriting the previous case,
// so every stored form must read back as identical pixels.
TEST(BitmapFiles, ReadInEveryStoredForm) {
    frameworktest::TTempFolder temp;
    // Row 0 is the top row as read back; loaded pixels gain an opaque alpha byte, so 0x112233
    // reads as 0xFF112233.
    const std::vector<std::vector<uint32_t>> rows = {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x000000}};
    const struct {
        const char* name;
        int bits;
        bool topDown;
    } cases[] = {{"24 bits, bottom-up", 24, false}, {"24 bits, top-down", 24, true}, {"8 bits with palette", 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = temp / "picture.bmp";
        frameworktest::WriteWholeFile(file, BitmapFile(rows, c.bits, c.topDown));
        const TBitmapImage image = LoadBitmapFile(file);
        ASSERT_EQ(image.Width, 3);
        ASSERT_EQ(image.Height, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.Pixel(x, y), 0xFF000000u | rows[y][x]) << x << "," << y;
        // The transparent colour comes from the bottom-left pixel, row 1 column 0 here (0xAABBCC),
        // without the alpha byte.
        EXPECT_EQ(image.TransparentColor(), 0xAABBCCu) << "the bottom-left pixel";
    }
}

// Three broken inputs: a header of another format, a valid 24-bit file with its last 20 bytes cut
// off, and an empty file; each must throw rtl::Exception with the path in its message.
TEST(BitmapFiles, DamagedFilesRaiseNamingTheFile) {
    frameworktest::TTempFolder temp;
    // A well-formed 24-bit file is the base that the truncation case cuts.
    std::string good = BitmapFile(Cross(0xFF0000, 0xFF00FF), 24);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a bitmap", "GIF89a and more bytes to make it long enough for a header.........."},
        {"pixels cut short", good.substr(0, good.size() - 20)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = temp / "damaged.bmp";
        frameworktest::WriteWholeFile(file, c.bytes);
        try {
            LoadBitmapFile(file);
            // Reached only when loading succeeded, which no case here allows.
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& error) {
            EXPECT_NE(error.Message.find(file), std::string::npos) << error.Message;
        }
    }
}

// The 0x80 alpha on one pixel checks that the conversion copies the top byte into the 32-bit scan
// line unchanged and does not force it opaque.
TEST(ImageLists, APictureBecomesAToolkitBitmapOfTheSamePixels) {
    TBitmapImage picture = TBitmapImage::Filled(3, 2, 0xFFFF00FF);
    picture.SetPixel(0, 0, 0xFF123456);
    picture.SetPixel(2, 1, 0x80654321);
    const auto bitmap = ToToolkitBitmap(picture);
    ASSERT_EQ(bitmap->GetWidth(), 3);
    ASSERT_EQ(bitmap->GetHeight(), 2);
    EXPECT_EQ(bitmap->GetPixelFormat(), vcl::TPixelFormat::pf32bit);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(0, 0), ToToolkitColor(0x123456));
    // ToToolkitColor drops the alpha byte and swaps red and blue, so 0xFF123456 becomes 0x563412.
    EXPECT_EQ(ToToolkitColor(0xFF123456), 0x563412);
    EXPECT_EQ(static_cast<const uint32_t*>(bitmap->ScanLine(1))[2], 0x80654321u) << "alpha stays";
}

// The cells of the list's stored images, up to the last one the plug-in shows.
constexpr int32_t kStoredImages = 39;

// The fixture writes images as bitmap files into InstallFolder/System/<folder>, where the lookups
// under test read them; each picture's second colour is magenta, so masking can be checked.
class SharedImages : public FrameworkTest {
protected:
    void StoreImage(const std::string& folder, const std::string& name, uint32_t colour) {
        frameworktest::WriteWholeFile(InstallFolder + "System/" + folder + "/" + name + ".bmp",
                                      BitmapFile(Cross(colour, 0xFF00FF), 24));
    }
    // The files left in the temporary folder.
    std::vector<std::string> TemporaryFiles() {
        std::vector<std::string> names;
        // Lists only the temp subfolder of the fixture's Temp, which the unknown-name tests expect
        // to be left as it was.
        for (const auto& entry : std::filesystem::directory_iterator(Temp / "temp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// The list starts with the images stored with it, of which the plug-in shows two by their index: a
// schematic component or core (20) and a firmware index location (38).
TEST_F(SharedImages, TheListStartsWithTheImagesStoredWithIt) {
    // kStoredImages cells exist before any lookup adds one, so the first added image lands at
    // index kStoredImages.
    EXPECT_EQ(GetMainImageList().GetCount(), kStoredImages);
    const struct {
        int32_t index;
        int x, y;
        uint32_t pixel;
    } cases[] = {
        {20, 8, 8, 0xFF283040u},  // the chip's body
        {20, 1, 3, 0xFFB0B0A8u},  // a pin
        {20, 0, 0, 0u},           // masked beside it
        {38, 11, 5, 0xFF78B0E8u}, // the globe's sea
        {38, 0, 15, 0u},          // masked beside it
    };
    // A pixel of 0 means the cell is masked at that point; opaque pixels carry alpha 0xFF.
    for (const auto& c : cases)
        EXPECT_EQ(frameworktest::SharedImagePixel(c.index, c.x, c.y), c.pixel)
            << c.index << ": " << c.x << "," << c.y;
}

// The file is stored in upper case and looked up again in mixed case; the second lookup must reuse
// the cached index and not grow the list.
TEST_F(SharedImages, AnImageIsAddedOnceAndFoundByNameInAnyCase) {
    StoreImage("DocumentImages", "PCBPROJECT", 0x00FF00);
    const int32_t index = ImageIndexByName("PCBPROJECT");
    EXPECT_EQ(index, kStoredImages) << "after the stored images";
    EXPECT_EQ(ImageIndexByName("pcbProject"), index);
    EXPECT_EQ(GetMainImageList().GetCount(), kStoredImages + 1);
    // (8, 3) reads back the stored colour 0x00FF00 with opaque alpha.
    EXPECT_EQ(frameworktest::SharedImagePixel(index, 8, 3), 0xFF00FF00u);
    EXPECT_EQ(frameworktest::SharedImagePixel(index, 0, 0), 0u) << "the background is masked";
}

// The same name is stored in both folders with different colours; red at (8, 8) shows that the
// DocumentImages file won, and a name found only in Buttons still resolves.
TEST_F(SharedImages, DocumentImagesComeBeforeButtons) {
    StoreImage("Buttons", "EMBEDDEDPROJECT", 0x0000FF);
    StoreImage("Buttons", "Refresh", 0xFFFF00);
    StoreImage("DocumentImages", "EMBEDDEDPROJECT", 0xFF0000);
    EXPECT_EQ(frameworktest::SharedImagePixel(ImageIndexByName("EMBEDDEDPROJECT"), 8, 8), 0xFFFF0000u);
    EXPECT_EQ(frameworktest::SharedImagePixel(ImageIndexByName("Refresh"), 8, 8), 0xFFFFFF00u);
}

// Failed lookups neither add a cell nor remember the miss, so a file stored afterwards is found
// and placed at the first free index.
TEST_F(SharedImages, AMissingImageIsNotCachedSoALaterCallFindsIt) {
    EXPECT_EQ(ImageIndexByName("SCHLIB"), -1);
    EXPECT_EQ(ImageIndexByName("SCHLIB"), -1);
    EXPECT_EQ(GetMainImageList().GetCount(), kStoredImages);
    StoreImage("Buttons", "SCHLIB", 0x808080);
    EXPECT_EQ(ImageIndexByName("SCHLIB"), kStoredImages);
}

// The registered icon has a red line on row 7 over a zero background; row 8, off the line, must
// come back masked as 0.
TEST_F(SharedImages, UnknownNamesTakeTheShellIconOfTheirExtension) {
    TBitmapImage pdfIcon = TBitmapImage::Filled(16, 16, 0);
    for (int x = 4; x < 12; ++x)
        pdfIcon.SetPixel(x, 7, 0xFFCC0000);
    // The icon is registered under upper-case ".PDF" while the names below end in ".pdf" and
    // ".PDF", so the extension match ignores case.
    RegisterShellSmallIcon(".PDF", pdfIcon);

    const int32_t pdf = ImageIndexByName("UNKNOWN.pdf");
    ASSERT_GE(pdf, 0);
    EXPECT_EQ(frameworktest::SharedImagePixel(pdf, 5, 7), 0xFFCC0000u);
    EXPECT_EQ(frameworktest::SharedImagePixel(pdf, 5, 8), 0u) << "the magenta background is masked";
    EXPECT_EQ(ImageIndexByName("unknown.PDF"), pdf);

    // An extension with no registered icon still gets its own cell, distinct from the PDF one,
    // whose pixel at (8, 8) is opaque white.
    const int32_t other = ImageIndexByName("UNKNOWN.xyz");
    ASSERT_GE(other, 0);
    EXPECT_NE(other, pdf);
    EXPECT_EQ(frameworktest::SharedImagePixel(other, 8, 8), 0xFFFFFFFFu) << "the generic document";
    // Any temporary file the lookups used must be gone afterwards.
    EXPECT_TRUE(TemporaryFiles().empty()) << "every temporary file was removed";
}

TEST_F(SharedImages, AnUnknownNameStaysInTheTemporaryFolder) {
    // A folder part in the name does not move the temporary file anywhere else.
    const int32_t index = ImageIndexByName("UNKNOWN/../../escaped.pdf");
    EXPECT_GE(index, 0);
    // Neither the fixture's Temp root nor its parent may receive the file that the ../ parts point
    // at.
    EXPECT_FALSE(std::filesystem::exists(Temp / "escaped.pdf"));
    EXPECT_FALSE(std::filesystem::exists(Temp.Path() + "/../escaped.pdf"));
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A file already present under the lookup's temporary name is neither overwritten nor deleted, and
// the lookup gives -1 instead of an icon.
TEST_F(SharedImages, AFileOfTheSameNameInTheTemporaryFolderIsLeftAlone) {
    frameworktest::WriteWholeFile(Temp / "temp/UNKNOWN.txt", "someone's notes");
    EXPECT_EQ(ImageIndexByName("UNKNOWN.txt"), -1);
    EXPECT_EQ(frameworktest::ReadWholeFile(Temp / "temp/UNKNOWN.txt"), "someone's notes");
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{"UNKNOWN.txt"});
}

// Before SetClient there is no host, so the kind lookup gives -1. With a client, the host maps a
// path to an image name, which then resolves as ImageIndexByName does; a path the client does not
// know gives -1.
TEST_F(SharedImages, DocumentKindsAskTheHostForTheirImageName) {
    EXPECT_EQ(ImageIndexForDocumentKind("/bench/Board.PrjFpg"), -1) << "without host";
    ComPtr<frameworktest::TTestClient> client(rtl::MakeCounted<frameworktest::TTestClient>());
    client->KindImages[u"/bench/Board.PrjFpg"] = u"FPGAPROJECT";
    SetClient(client.get());
    StoreImage("DocumentImages", "FPGAPROJECT", 0x00FFFF);
    const int32_t index = ImageIndexForDocumentKind("/bench/Board.PrjFpg");
    EXPECT_EQ(index, ImageIndexByName("FPGAPROJECT"));
    EXPECT_GE(index, 0);
    EXPECT_EQ(ImageIndexForDocumentKind("/bench/Notes.txt"), -1);
}

// After FinalizeWorkspaceAccessUnit the list is rebuilt with the stored cells only, and "Other" is
// no longer cached at kStoredImages + 1, so it is added again at kStoredImages.
TEST_F(SharedImages, ShutDownFreesTheListAndTheCache) {
    StoreImage("Buttons", "Refresh", 0xFFFF00);
    EXPECT_EQ(ImageIndexByName("Refresh"), kStoredImages);
    StoreImage("Buttons", "Other", 0x00FF00);
    EXPECT_EQ(ImageIndexByName("Other"), kStoredImages + 1);
    FinalizeWorkspaceAccessUnit();
    EXPECT_EQ(GetMainImageList().GetCount(), kStoredImages) << "a new list with its stored images alone";
    EXPECT_EQ(ImageIndexByName("Other"), kStoredImages);
}

} // namespace
} // namespace gorvik
