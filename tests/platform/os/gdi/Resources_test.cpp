// Module resources: files built into the test executable (through a static library) and into a module
// of their own, found by module, type and name; bitmaps loaded from them; the system's check boxes;
// resources of virtual modules.
#include "TextTestSupport.h"
#include "common/TestPaths.h"

#include "os/LastError.h"
#include "os/Modules.h"
#include "os/resources/Resources.h"

#include <cstring>

using namespace gditest;
using namespace os;

namespace {

// The length comes from SizeofResource, so zero bytes inside the data are kept and a resource of
// size zero gives an empty string.
std::string ContentOf(HMODULE module, HRSRC resource) {
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return std::string(data, SizeofResource(module, resource));
}

class ResourcesTest : public FreshContextTest {};

TEST_F(ResourcesTest, FindsRcDataByNameIgnoringCaseAndByNumber) {
    HMODULE self = GetModuleHandle(nullptr);
    // A null module handle finds the same resources as the executable's own handle.
    for (HMODULE module : {self, HMODULE{nullptr}}) {
        for (const char* name : {"GREETING", "greeting", "Greeting"}) {
            HRSRC resource = FindResource(module, name, RT_RCDATA);
            ASSERT_NE(resource, nullptr) << name;
            EXPECT_EQ(ContentOf(module, resource), "Hello, resources\n");
        }
    }
    // A resource with a number is also found through its name written as "#7", and the type "#10"
    // finds the same resource as RT_RCDATA.
    HRSRC numbered = FindResource(self, MAKEINTRESOURCE(7), RT_RCDATA);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered, FindResource(self, "#7", RT_RCDATA));
    EXPECT_EQ(numbered, FindResource(self, "#7", "#10"));
    EXPECT_EQ(numbered, FindResourceW(self, u"#7", MAKEINTRESOURCEW(kRtRcData)));
    EXPECT_EQ(ContentOf(self, numbered), "Hello, resources\n");

    // A resource of size zero is still found and loads to a non-null handle.
    HRSRC empty = FindResource(self, "EMPTY", RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(self, empty), 0u);
    EXPECT_NE(LoadResource(self, empty), nullptr);
}

TEST_F(ResourcesTest, MissingResourcesSayWhatIsMissing) {
    HMODULE self = GetModuleHandle(nullptr);
    EXPECT_EQ(FindResource(self, "NOSUCH", RT_RCDATA), nullptr);
    // A missing name and a missing type set different last-error codes.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResource(self, "GREETING", MAKEINTRESOURCE(99)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResource(self, "GLYPH", RT_RCDATA), nullptr); // a bitmap is not data
    EXPECT_EQ(FindResource(self, nullptr, RT_RCDATA), nullptr);

    int notAResource = 0;
    // A pointer to a local int is no resource handle; loading gives null and the size is zero.
    auto bogus = reinterpret_cast<HRSRC>(&notAResource);
    EXPECT_EQ(LoadResource(self, bogus), nullptr);
    EXPECT_EQ(SizeofResource(self, bogus), 0u);
}

TEST_F(ResourcesTest, BitmapResourcesAreBitmapsWithoutTheFileHeader) {
    HMODULE self = GetModuleHandle(nullptr);
    HRSRC resource = FindResource(self, "GLYPH", RT_BITMAP);
    ASSERT_NE(resource, nullptr);
    // The resource is 14 bytes shorter than 78, 14 being the size of a bitmap file header.
    EXPECT_EQ(SizeofResource(self, resource), 78u - 14u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, LockResource(LoadResource(self, resource)), sizeof header);
    // 40 is the size of a BITMAPINFOHEADER, so the data begins directly with the info header.
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
}

TEST_F(ResourcesTest, LoadBitmapReadsEveryDepth) {
    struct TCase {
        const char* Name;
        int Width, Height, Bits;
        std::vector<COLORREF> Pixels; // rows from the top
    };
    // PALETTE is expected at 32 bits per pixel after loading, while MASK stays at 1 bit.
    const TCase cases[] = {
        {"GLYPH", 3, 2, 32, {kRed, kGreen, kBlue, kWhite, kBlack, kRed}},
        {"PALETTE", 4, 2, 32,
         {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 128, 255), RGB(200, 100, 50), RGB(0, 128, 255), RGB(0, 128, 255),
          RGB(10, 20, 30), RGB(10, 20, 30)}},
        {"MASK", 9, 2, 1,
         {kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kWhite,
          kWhite, kWhite, kWhite, kWhite}},
    };
    for (const TCase& c : cases) {
        HBITMAP bitmap = LoadBitmap(GetModuleHandle(nullptr), c.Name);
        ASSERT_NE(bitmap, nullptr) << c.Name;
        BITMAP info;
        ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, c.Width);
        EXPECT_EQ(info.bmHeight, c.Height);
        EXPECT_EQ(info.bmBitsPixel, c.Bits) << c.Name;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Pixel i sits at x = i % Width, y = i / Width; for MASK, i = 10 is (1, 1).
        for (int i = 0; i < c.Width * c.Height; ++i)
            EXPECT_EQ(GetPixel(dc, i % c.Width, i / c.Width), c.Pixels[static_cast<size_t>(i)]) << c.Name << " pixel " << i;
        // The bitmap is selected out of the context before both are deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // An RCDATA resource is not loaded as a bitmap.
    EXPECT_EQ(LoadBitmap(GetModuleHandle(nullptr), "GREETING"), nullptr);
}

TEST_F(ResourcesTest, SystemCheckBoxesAreFourAcrossThreeDown) {
    HBITMAP boxes = LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECKBOXES));
    ASSERT_NE(boxes, nullptr);
    BITMAP info;
    GetObject(boxes, sizeof info, &info);
    // Four boxes across and three down, each 13 pixels square.
    EXPECT_EQ(info.bmWidth / 4, 13);
    EXPECT_EQ(info.bmHeight / 3, 13);
    DeleteObject(boxes);
    // Id 1 gives no system bitmap here.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST_F(ResourcesTest, EachModuleHasItsOwnResources) {
    HMODULE module = LoadLibrary(gorvik::test::TestPath("GORVIK_RESOURCE_SAMPLE").c_str());
    ASSERT_NE(module, nullptr) << GetLastLoaderError();
    HRSRC sample = FindResource(module, "sample", RT_RCDATA);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(ContentOf(module, sample), "from the module\n");
    // Resources do not cross modules: the loaded module lacks GREETING, and the executable lacks
    // SAMPLE, even though names ignore case.
    EXPECT_EQ(FindResource(module, "GREETING", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResource(GetModuleHandle(nullptr), "SAMPLE", RT_RCDATA), nullptr);
    FreeLibrary(module);
}

TEST_F(ResourcesTest, VirtualModulesTakeResourcesInProcess) {
    HMODULE images = RegisterVirtualModule("Images.dll", {});
    ASSERT_TRUE(AddModuleResource(images, RT_RCDATA, "Logo", {1, 2, 3}));
    // The same name under another type is a separate resource.
    ASSERT_TRUE(AddModuleResource(images, "PNG", "Logo", {9}));
    // Resources can be added to a virtual module only; the executable and a null handle are
    // refused.
    EXPECT_FALSE(AddModuleResource(GetModuleHandle(nullptr), RT_RCDATA, "Logo", {1}));
    EXPECT_FALSE(AddModuleResource(nullptr, RT_RCDATA, "Logo", {1}));

    HRSRC data = FindResource(images, "LOGO", RT_RCDATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ContentOf(images, data), std::string("\x01\x02\x03", 3));
    // The type string "png" finds the resource added as "PNG", so type names ignore case too.
    HRSRC png = FindResource(images, "logo", "png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(SizeofResource(images, png), 1u);
    EXPECT_EQ(FindResource(GetModuleHandle(nullptr), "LOGO", RT_RCDATA), nullptr);

    // A bitmap resource whose rows are cut short is refused, not read past its end.
    std::vector<uint8_t> truncated(sizeof(BITMAPINFOHEADER) + 4);
    BITMAPINFOHEADER header;
    header.biWidth = 4;
    header.biHeight = 4;
    header.biBitCount = 24;
    std::memcpy(truncated.data(), &header, sizeof header);
    ASSERT_TRUE(AddModuleResource(images, RT_BITMAP, "CUT", truncated));
    EXPECT_EQ(LoadBitmap(images, "CUT"), nullptr);
    // The virtual module is unregistered before the test ends.
    UnregisterVirtualModule(images);
}

} // namespace
