// Colours, fonts, the canvas, bitmaps with their files and resources, pictures and their formats.
#include "vcl/Graphics.h"

#include "os/text/Text.h"

#include "common/CaseNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>

#include <unistd.h>

namespace vcl {

// The pixel formats as the tests name them.
static const char* PixelFormatName(TPixelFormat format) {
    // Names in the order of the TPixelFormat values, so the value casts straight to an index; any
    // value past the table prints as pfUnknown.
    static constexpr const char* kNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                             "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
    const auto index = static_cast<size_t>(format);
    return index < std::size(kNames) ? kNames[index] : "pfUnknown";
}

// Declared in vcl beside TPixelFormat so gtest finds it by argument-dependent lookup and prints
// names rather than numbers in failures.
static void PrintTo(TPixelFormat format, std::ostream* os) {
    *os << PixelFormatName(format);
}

} // namespace vcl

namespace {

using namespace vcl;

// The colour of a pixel of a 24- or 32-bit bitmap, read through its scan line.
TColor PixelOf(TBitmap& bitmap, int x, int y) {
    // Row 0 from ScanLine is the top row; each pixel's bytes run blue, green, red (a fourth byte
    // follows at 32 bits), hence p[2] is passed as red.
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    const int step = bitmap.GetPixelFormat() == TPixelFormat::pf24bit ? 3 : 4;
    const uint8_t* p = row + step * x;
    return static_cast<TColor>(os::RGB(p[2], p[1], p[0]));
}

// Sets the format before the size, then fills the whole w by h area with the brush colour.
std::unique_ptr<TBitmap> FilledBitmap(int w, int h, TColor color, TPixelFormat format = TPixelFormat::pf24bit) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(w, h);
    bitmap->GetCanvas()->GetBrush()->SetColor(color);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, w, h));
    return bitmap;
}

// ---- Colours -------------------------------------------------------------------------------------

TEST(Colours, SystemColoursResolveThroughTheSystem) {
    // clBtnFace and the raw 0x8000000F both resolve through GetSysColor to the button face colour,
    // while clRed is a plain colour with red in the low byte.
    EXPECT_EQ(ColorToRGB(clBtnFace), os::GetSysColor(os::COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x8000000F)), os::GetSysColor(os::COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
}

// One row of the naming table: a colour and the text that ColorToString gives for it and
// StringToColor reads back.
struct TColorNameCase {
    TColor Color;
    const char* Text;
};

// Prints a case as its text and the colour in eight hex digits, so a failing row can be told
// apart.
void PrintTo(const TColorNameCase& c, std::ostream* os) {
    *os << '"' << c.Text << "\" is $" << rtl::IntToHex(static_cast<uint32_t>(c.Color), 8);
}

class ColourNames : public ::testing::TestWithParam<TColorNameCase> {};

TEST_P(ColourNames, NamesAndNumbersGoBothWays) {
    // Named colours come back as their identifiers, others as $ followed by eight hex digits, as
    // the 0x123456 and 0x8000000F rows expect.
    EXPECT_EQ(ColorToString(GetParam().Color), GetParam().Text);
    EXPECT_EQ(StringToColor(GetParam().Text), GetParam().Color);
}

// Each case is named from its text through CaseName, so the test names show which colour failed.
INSTANTIATE_TEST_SUITE_P(Table, ColourNames,
                         ::testing::Values(TColorNameCase{clBtnFace, "clBtnFace"}, TColorNameCase{clRed, "clRed"},
                                           TColorNameCase{clNone, "clNone"},
                                           TColorNameCase{0x123456, "$00123456"},
                                           TColorNameCase{static_cast<TColor>(0x8000000F), "$8000000F"}),
                         [](const auto& info) { return testsupport::CaseName(info.param.Text); });

TEST(Colours, AFilterCanNameTheOlderSystemColourForm) {
    // The filter sets the whole top byte of any colour whose top byte is 0x80: 0x8000000F becomes
    // 0xFF00000F, which ColorToString then names clBtnFace.
    SetColorToIdentFilter([](TColor c) {
        return (static_cast<uint32_t>(c) >> 24) == 0x80 ? static_cast<TColor>(static_cast<uint32_t>(c) | 0xFF000000u)
                                                         : c;
    });
    EXPECT_EQ(ColorToString(static_cast<TColor>(0x8000000F)), "clBtnFace");
    // Clearing the filter leaves later conversions unfiltered; an unknown name then throws
    // EConvertError.
    SetColorToIdentFilter({});
    EXPECT_THROW(StringToColor("clNoSuchColour"), rtl::EConvertError);
}

// ---- Fonts ---------------------------------------------------------------------------------------

TEST(Fonts, SizeAndHeightFollowEachOther) {
    TFont font;
    // A new font is -11 pixels high, size 8; the pairs fit points = pixels × 72 / 96, rounded: 16
    // gives 12, 11 gives 8, and size 9 gives back a height of -12.
    EXPECT_EQ(font.GetHeight(), -11);
    EXPECT_EQ(font.GetSize(), 8);
    font.SetHeight(-16);
    EXPECT_EQ(font.GetSize(), 12);
    font.SetSize(9);
    EXPECT_EQ(font.GetHeight(), -12);
}

TEST(Fonts, TheHandleCarriesEverySettingAndChangesAreAnnounced) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject*) { ++changes; };
    font.SetName("Tahoma");
    font.SetStyle({fsBold, fsUnderline});
    // Setting the same styles again counts as no change, so the three distinct setters make three
    // OnChange calls.
    font.SetStyle({fsBold, fsUnderline}); // no change
    font.SetCharset(128);
    EXPECT_EQ(changes, 3);
    os::LOGFONTW log;
    // The handle is built from all the settings; reading its LOGFONTW back shows name, bold
    // weight, underline, no italic, the charset and the default height -11.
    ASSERT_NE(os::GetObject(font.GetHandle(), sizeof log, &log), 0);
    EXPECT_EQ(std::u16string(log.lfFaceName), u"Tahoma");
    EXPECT_EQ(log.lfWeight, os::FW_BOLD);
    EXPECT_EQ(log.lfUnderline, 1);
    EXPECT_EQ(log.lfItalic, 0);
    EXPECT_EQ(log.lfCharSet, 128);
    EXPECT_EQ(log.lfHeight, -11);
}

TEST(Fonts, TakingAHandleReadsItsLogicalFont) {
    os::LOGFONTW log;
    log.lfHeight = -20;
    log.lfWeight = os::FW_NORMAL;
    log.lfItalic = 1;
    std::u16string face = u"Courier New";
    std::copy(face.begin(), face.end(), log.lfFaceName);
    TFont font;
    // SetHandle takes the settings from the handle's logical font, so name, height and italic
    // style come back through the getters.
    font.SetHandle(os::CreateFontIndirectW(&log));
    EXPECT_EQ(font.GetName(), "Courier New");
    EXPECT_EQ(font.GetHeight(), -20);
    EXPECT_EQ(font.GetStyle(), TFontStyles{fsItalic});
}

// ---- Canvas ----------------------------------------------------------------------------------------

TEST(Canvas, DrawingWithoutADeviceContextFails) {
    TCanvas canvas;
    try {
        // A bare canvas has no device context, so drawing throws EInvalidOperation.
        canvas.FillRect(Rect(0, 0, 1, 1));
        FAIL() << "drew without a context";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message, "Canvas does not allow drawing");
    }
}

TEST(Canvas, BrushPenAndPixelsReachTheBitmap) {
    auto bitmap = FilledBitmap(8, 8, clWhite);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetPen()->SetColor(clRed);
    canvas->GetBrush()->SetColor(clBlue);
    // The pen draws the outline along 1 and 5, the brush fills inside it, and the right and bottom
    // coordinate 6 is left untouched.
    canvas->Rectangle(1, 1, 6, 6);
    EXPECT_EQ(PixelOf(*bitmap, 1, 1), clRed);
    EXPECT_EQ(PixelOf(*bitmap, 3, 3), clBlue);
    EXPECT_EQ(PixelOf(*bitmap, 6, 6), clWhite); // right and bottom edges are outside
    canvas->SetPixel(7, 0, clLime);
    EXPECT_EQ(canvas->GetPixel(7, 0), clLime);
    // A clear brush leaves the inside alone.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    // With a clear brush the second rectangle draws only its black outline round the bitmap's
    // edge, leaving the blue inside.
    canvas->GetPen()->SetColor(clBlack);
    canvas->Rectangle(0, 0, 8, 8);
    EXPECT_EQ(PixelOf(*bitmap, 3, 3), clBlue);
    EXPECT_EQ(PixelOf(*bitmap, 0, 0), clBlack);
}

TEST(Canvas, TextIsMeasuredWithTheCanvasFont) {
    os::text::TTestFontSettings settings;
    // ForAllFaces applies the test font settings to every face, which the expected sizes rely on;
    // ResetTextContext at the end undoes this for later tests.
    settings.ForAllFaces = true;
    os::text::SetTestFontSettings(settings);
    auto bitmap = FilledBitmap(40, 20, clWhite);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetFont()->SetHeight(-16);
    // At height 16 each character is 8 wide here: "abc" measures 3 × 8 = 24, and after TextOut of
    // "a" the pen position moves to x 8.
    EXPECT_EQ(canvas->TextWidth("abc"), 24);
    EXPECT_EQ(canvas->TextHeight("abc"), 16);
    canvas->GetFont()->SetColor(clRed);
    // The clear brush leaves the white background round the glyph, so only the glyph box turns
    // red.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->TextOut(0, 0, "a");
    EXPECT_EQ(PixelOf(*bitmap, 2, 8), clRed);   // inside the glyph box
    EXPECT_EQ(PixelOf(*bitmap, 2, 1), clWhite); // above it
    EXPECT_EQ(canvas->GetPenPos(), Point(8, 0)); // the position moves past the text
    os::text::ResetTextContext();
}

TEST(Canvas, ChangeEventsBracketEachDrawingCall) {
    auto bitmap = FilledBitmap(4, 4, clWhite);
    int bitmapChanges = 0;
    bitmap->OnChange = [&](TObject*) { ++bitmapChanges; };
    // One FillRect makes exactly one OnChange on the bitmap and marks it modified.
    bitmap->GetCanvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(bitmapChanges, 1);
    EXPECT_TRUE(bitmap->GetModified());
}

// ---- Bitmaps -----------------------------------------------------------------------------------------

TEST(Bitmaps, ScanLineZeroIsTheTopRow) {
    auto bitmap = FilledBitmap(2, 3, clWhite);
    bitmap->GetCanvas()->SetPixel(0, 0, clRed);
    bitmap->GetCanvas()->SetPixel(0, 2, clBlue);
    EXPECT_EQ(PixelOf(*bitmap, 0, 0), clRed);
    EXPECT_EQ(PixelOf(*bitmap, 0, 2), clBlue);
    try {
        bitmap->ScanLine(3);
        FAIL() << "a row below the bitmap";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message, "Scan line index out of range");
    }
}

TEST(Bitmaps, ResizingKeepsThePictureAtTheTopLeftAndFillsTheRestWhite) {
    auto bitmap = FilledBitmap(2, 2, clRed);
    // Growing 2×2 to 4×3 keeps the old pixels in the top-left 2×2; every new pixel, such as 3,2
    // and 0,2, is white.
    bitmap->SetSize(4, 3);
    EXPECT_EQ(PixelOf(*bitmap, 1, 1), clRed);
    EXPECT_EQ(PixelOf(*bitmap, 3, 2), clWhite);
    EXPECT_EQ(PixelOf(*bitmap, 0, 2), clWhite);
}

TEST(Bitmaps, PixelFormatsConvertAndReportTheirBits) {
    auto bitmap = FilledBitmap(3, 3, clBlue, TPixelFormat::pf24bit);
    // Going to 32 bits keeps the blue; asking for 8 bits leaves the bitmap at 24 bits with its
    // colours; after turning monochrome the transparent colour's low 24 bits read white.
    bitmap->SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(bitmap->GetPixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(PixelOf(*bitmap, 2, 2), clBlue);
    bitmap->SetPixelFormat(TPixelFormat::pf8bit); // kept as 24 bits
    EXPECT_EQ(bitmap->GetPixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(PixelOf(*bitmap, 1, 1), clBlue);
    bitmap->SetMonochrome(true);
    EXPECT_TRUE(bitmap->GetMonochrome());
    EXPECT_EQ(bitmap->GetTransparentColor() & 0xFFFFFF, clWhite);
}

TEST(Bitmaps, EmptyUntilBothSidesHaveASize) {
    TBitmap bitmap;
    // Width alone does not make the bitmap non-empty; it needs both sides.
    EXPECT_TRUE(bitmap.GetEmpty());
    bitmap.SetWidth(5);
    EXPECT_TRUE(bitmap.GetEmpty());
    bitmap.SetHeight(2);
    EXPECT_FALSE(bitmap.GetEmpty());
    EXPECT_EQ(bitmap.GetWidth(), 5);
}

class BitmapFiles : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(BitmapFiles, SaveAndLoadKeepFormatSizeAndPixels) {
    // Black corners on white check the pixels of each format; pfDevice loads back as pf32bit,
    // every other format as itself.
    auto bitmap = FilledBitmap(5, 3, clWhite, GetParam());
    bitmap->GetCanvas()->SetPixel(0, 0, clBlack);
    bitmap->GetCanvas()->SetPixel(4, 2, clBlack);
    rtl::TMemoryStream stream;
    bitmap->SaveToStream(stream);
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.GetPixelFormat(), GetParam() == TPixelFormat::pfDevice ? TPixelFormat::pf32bit : GetParam());
    EXPECT_EQ(loaded.GetWidth(), 5);
    EXPECT_EQ(loaded.GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(loaded.GetCanvas()->GetPixel(x, y), bitmap->GetCanvas()->GetPixel(x, y)) << x << "," << y;
}

// The case names are the format names from PixelFormatName.
INSTANTIATE_TEST_SUITE_P(Formats, BitmapFiles,
                         ::testing::Values(TPixelFormat::pf1bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit,
                                           TPixelFormat::pfDevice),
                         [](const auto& info) { return std::string(PixelFormatName(info.param)); });

TEST(Bitmaps, FormFileDataIsALengthAndAFileAndStopsAtItsEnd) {
    auto bitmap = FilledBitmap(2, 2, clRed);
    rtl::TMemoryStream stream;
    // WriteData writes a 4-byte length and then the bitmap file; the trailer after it shows that
    // ReadData reads only that many bytes.
    bitmap->WriteData(stream);
    const uint32_t trailer = 0xABCDEF01;
    stream.WriteBuffer(&trailer, 4);
    stream.SetPosition(0);
    uint32_t length = 0;
    stream.ReadBuffer(&length, 4);
    // The stream holds the 4-byte length, the file and the 4-byte trailer, so its size is length +
    // 8.
    EXPECT_EQ(length + 8, stream.GetSize());
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.ReadData(stream);
    EXPECT_EQ(PixelOf(loaded, 1, 1), clRed);
    uint32_t after = 0;
    stream.ReadBuffer(&after, 4);
    EXPECT_EQ(after, trailer);
}

TEST(Bitmaps, DamagedFilesAreRefused) {
    // The four cases: no bytes, the signature alone, a wrong signature with bytes after it, and 14
    // bytes of BM followed by zeros.
    const std::string cases[] = {"", "BM", "XX0123456789abcdef", std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14)};
    for (const std::string& bytes : cases) {
        rtl::TMemoryStream stream;
        // Nothing is written for the empty case, leaving an empty stream.
        if (!bytes.empty())
            stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(0);
        TBitmap bitmap;
        EXPECT_THROW(bitmap.LoadFromStream(stream), EInvalidGraphic) << bytes.size();
    }
}

// A BMP file: the file header, a 40-byte information header, then `tail` (masks, palette, pixels).
std::string BmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::string& tail) {
    // The file header is BM, the file size, four reserved zero bytes and the pixel offset 54,
    // which is the 14-byte file header plus the 40-byte information header; the offset sits in
    // bytes 10 to 13.
    std::string out = "BM";
    auto le32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    le32(static_cast<uint32_t>(54 + tail.size()));
    le32(0);
    le32(54);
    // The information header: its size 40, width, height, one plane, the bit count, the
    // compression, then five zero fields.
    le32(40);
    le32(static_cast<uint32_t>(width));
    le32(static_cast<uint32_t>(height));
    out += std::string("\x01\x00", 2);
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8));
    le32(compression);
    for (int i = 0; i < 5; ++i)
        le32(0);
    return out + tail;
}

void LoadBytes(TBitmap& bitmap, const std::string& bytes) {
    // The stream is rewound after writing so that LoadFromStream reads from the first byte.
    rtl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    bitmap.LoadFromStream(stream);
}

TEST(Bitmaps, AnAllOnesBitFieldMaskReadsTheTopByteOfThePixel) {
    // Red takes every bit, green and blue none; the pixel 0x80FF0000 is red 0x80.
    const std::string masks("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12);
    const std::string pixel("\x00\x00\xFF\x80", 4);
    TBitmap bitmap;
    // With BI_BITFIELDS the three 4-byte masks follow the information header, ahead of the pixel.
    LoadBytes(bitmap, BmpFile(1, 1, 32, os::BI_BITFIELDS, masks + pixel));
    EXPECT_EQ(PixelOf(bitmap, 0, 0), static_cast<TColor>(os::RGB(0x80, 0, 0)));
}

TEST(Bitmaps, SizesTheFileCannotHoldAreRefusedBeforeAnyPixelIsRead) {
    // Headers alone, each claiming gigabytes of pixels or of gap before them.
    std::string farPixels = BmpFile(1, 1, 24, os::BI_RGB, "");
    // Bytes 10 to 13 are the pixel offset, set here to 0xF0F0F0F0, far beyond the end of the file.
    farPixels[10] = farPixels[11] = farPixels[12] = farPixels[13] = '\xF0';
    // 65535 × 65535 pixels at 4 bytes is about 17 GB, the negative-height case asks for the same
    // count at 3 bytes, and 30000 × 30000 at 4 bytes is 3.6 GB, while each file holds a header and
    // a few bytes.
    const std::string cases[] = {BmpFile(65535, 65535, 32, os::BI_RGB, ""),
                                 BmpFile(65535, -65535, 24, os::BI_RGB, std::string(4, '\0')),
                                 BmpFile(30000, 30000, 32, os::BI_BITFIELDS, std::string(12, '\xFF')), farPixels};
    for (const std::string& bytes : cases) {
        TBitmap bitmap;
        EXPECT_THROW(LoadBytes(bitmap, bytes), EInvalidGraphic) << bytes.size();
        // A refused file leaves the bitmap empty, with no partial size.
        EXPECT_TRUE(bitmap.GetEmpty());
    }
}

TEST(Bitmaps, ResourcesLoadByNameKeepingTheirDepth) {
    TBitmap bitmap;
    // The resource loads by name at 24 bits, with its size and corner colours checked.
    bitmap.LoadFromResourceName(HInstance(), "GLYPH24");
    EXPECT_EQ(bitmap.GetPixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(bitmap.GetWidth(), 3);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(PixelOf(bitmap, 0, 0), clRed);
    EXPECT_EQ(PixelOf(bitmap, 2, 0), clBlue);
    EXPECT_EQ(PixelOf(bitmap, 2, 1), clFuchsia);

    TBitmap palette;
    // The 8-bit palette resource loads as pf24bit, so its pixels read back directly as colours.
    palette.LoadFromResourceName(HInstance(), "PALETTE8");
    EXPECT_EQ(palette.GetPixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(PixelOf(palette, 0, 0), clRed);
    EXPECT_EQ(PixelOf(palette, 1, 0), clLime);
    EXPECT_EQ(PixelOf(palette, 0, 1), clBlue);

    try {
        bitmap.LoadFromResourceName(HInstance(), "NO_SUCH_BITMAP");
        FAIL() << "a missing resource loaded";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message, "Resource NO_SUCH_BITMAP not found");
    }
}

TEST(Bitmaps, ATransparentBitmapLeavesItsBottomLeftColourOut) {
    auto glyph = FilledBitmap(2, 2, clRed);
    // The bottom-left pixel of the 2×2 glyph is 0,1, so its fuchsia becomes the automatic
    // transparent colour, reported with 0x02000000 added.
    glyph->GetCanvas()->SetPixel(0, 1, clFuchsia);
    EXPECT_EQ(glyph->GetTransparentColor(), clFuchsia | 0x02000000);
    EXPECT_EQ(glyph->GetTransparentMode(), TTransparentMode::tmAuto);
    glyph->SetTransparent(true);
    auto target = FilledBitmap(4, 4, clBlue);
    // Drawn at 1,1, the glyph's red 0,0 lands at 1,1, and its transparent pixel 0,1 would land at
    // 1,2, where the blue stays.
    target->GetCanvas()->Draw(1, 1, glyph.get());
    EXPECT_EQ(PixelOf(*target, 1, 1), clRed);
    EXPECT_EQ(PixelOf(*target, 1, 2), clBlue); // was fuchsia
    EXPECT_EQ(PixelOf(*target, 0, 0), clBlue);

    // A fixed colour replaces the automatic one.
    glyph->SetTransparentColor(clRed);
    // Setting a colour switches the mode to tmFixed; red is now transparent, so only the fuchsia
    // pixel is drawn.
    EXPECT_EQ(glyph->GetTransparentMode(), TTransparentMode::tmFixed);
    auto second = FilledBitmap(4, 4, clBlue);
    second->GetCanvas()->Draw(0, 0, glyph.get());
    EXPECT_EQ(PixelOf(*second, 0, 0), clBlue);
    EXPECT_EQ(PixelOf(*second, 0, 1), clFuchsia);
}

TEST(Bitmaps, AssignCopiesPixelsAndSettingsAndNotOtherKinds) {
    auto source = FilledBitmap(3, 2, clGreen, TPixelFormat::pf32bit);
    source->SetTransparent(true);
    source->SetTransparentColor(clGreen);
    TBitmap copy;
    // Assign copies format, pixels and transparency settings into a separate bitmap; an icon is
    // another kind and throws EConvertError, and nullptr empties the copy.
    copy.Assign(source.get());
    EXPECT_EQ(copy.GetPixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(PixelOf(copy, 2, 1), clGreen);
    EXPECT_TRUE(copy.GetTransparent());
    EXPECT_EQ(copy.GetTransparentMode(), TTransparentMode::tmFixed);
    source->GetCanvas()->SetPixel(0, 0, clRed);
    EXPECT_EQ(PixelOf(copy, 0, 0), clGreen); // a copy, not a share
    TIcon icon;
    EXPECT_THROW(copy.Assign(&icon), rtl::EConvertError);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.GetEmpty());
}

TEST(Bitmaps, HandlesMadeElsewhereAreTakenOverAndCanBeGivenAway) {
    os::HBITMAP made = os::CreateBitmap(3, 2, 1, 32, nullptr);
    TBitmap bitmap;
    // SetHandle takes over a bitmap made by CreateBitmap and reads its size from it; ReleaseHandle
    // hands the handle back, leaving this bitmap empty and the caller to delete the handle.
    bitmap.SetHandle(made);
    EXPECT_EQ(bitmap.GetWidth(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 2);
    bitmap.GetCanvas()->SetPixel(1, 1, clRed);
    os::HBITMAP released = bitmap.ReleaseHandle();
    EXPECT_TRUE(bitmap.GetEmpty());
    ASSERT_NE(released, nullptr);
    os::BITMAP info;
    EXPECT_NE(os::GetObject(released, sizeof info, &info), 0);
    os::DeleteObject(released);
}

// ---- Pictures ------------------------------------------------------------------------------------------

// A graphic kind of the tests: remembers the file's first byte.
class TTestGraphic : public TGraphic {
public:
    void Draw(TCanvas*, const TRect&) override {}
    bool GetEmpty() const override { return First == 0; }
    int GetWidth() const override { return 1; }
    int GetHeight() const override { return 1; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    TGraphicClass GetGraphicClass() const override { return GraphicClassOf<TTestGraphic>(); }
    void LoadFromStream(rtl::TStream& stream) override { stream.ReadBuffer(&First, 1); }
    void SaveToStream(rtl::TStream& stream) override { stream.WriteBuffer(&First, 1); }
    // Copies the byte from another TTestGraphic and leaves any other source to TGraphic::Assign.
    void Assign(TPersistent* source) override {
        if (auto* other = dynamic_cast<TTestGraphic*>(source)) {
            First = other->First;
            return;
        }
        TGraphic::Assign(source);
    }
    // The single byte read or written; 0 counts as empty.
    char First = 0;
};

// Named for this process: tests run side by side.
std::string TempFile(const std::string& name) { return ::testing::TempDir() + std::to_string(getpid()) + "_" + name; }

// Removes its file when the test ends, passed or failed.
struct TTempFile {
    std::string Path;
    explicit TTempFile(const std::string& name) : Path(TempFile(name)) {}
    ~TTempFile() { std::remove(Path.c_str()); }
    // Converts to the path, so a TTempFile passes straight to SaveToFile and LoadFromFile.
    operator const std::string&() const { return Path; }
};

TEST(Pictures, FilesLoadThroughTheClassOfTheirExtension) {
    const TTempFile bmpFile("picture_test.bmp");
    FilledBitmap(2, 2, clRed)->SaveToFile(bmpFile);
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    // The .bmp extension selects TBitmap, which the dynamic_cast below confirms.
    picture.LoadFromFile(bmpFile);
    ASSERT_NE(dynamic_cast<TBitmap*>(picture.GetGraphic()), nullptr);
    EXPECT_EQ(picture.GetWidth(), 2);
    EXPECT_GE(changes, 1);

    const TTempFile tstFile("picture_test.TST");
    rtl::TFileStream(tstFile, rtl::fmCreate).WriteBuffer("Q", 1);
    // No class is registered for .TST at first, so loading throws; after tst is registered in
    // lower case, the upper-case file loads through TTestGraphic, so extensions match regardless
    // of case.
    EXPECT_THROW(picture.LoadFromFile(tstFile), EInvalidGraphic);
    TPicture::RegisterFileFormat("tst", "Test pictures", GraphicClassOf<TTestGraphic>());
    picture.LoadFromFile(tstFile);
    auto* loaded = dynamic_cast<TTestGraphic*>(picture.GetGraphic());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->First, 'Q');
    // Unregistering the class removes its extension, so the dotted form finds nothing either, and
    // the load error names the extension as the file spells it.
    TPicture::UnregisterGraphicClass(GraphicClassOf<TTestGraphic>());
    EXPECT_EQ(TPicture::FindGraphicClass(".tst"), nullptr);
    try {
        picture.LoadFromFile(tstFile);
        FAIL() << "an unregistered extension loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "Unknown picture file extension (.TST)");
    }
}

TEST(Pictures, TheLastRegistrationOfAnExtensionCountsAndAClassCanLeaveEverywhere) {
    // The registry is shared across tests, so this one ends with bmp mapped to TBitmap again, as
    // the other picture tests expect.
    TPicture::UnregisterGraphicClass(GraphicClassOf<TBitmap>());
    EXPECT_EQ(TPicture::FindGraphicClass("bmp"), nullptr);
    TPicture::RegisterFileFormat("bmp", "Bitmaps", GraphicClassOf<TTestGraphic>());
    TPicture::RegisterFileFormat("bmpx", "Bitmaps", GraphicClassOf<TBitmap>());
    // The last registration of bmp, for TTestGraphic, is found in upper case; bmpx keeps TBitmap,
    // and unregistering TBitmap later removes it from bmpx as well.
    EXPECT_EQ(TPicture::FindGraphicClass("BMP"), GraphicClassOf<TTestGraphic>());
    EXPECT_EQ(TPicture::FindGraphicClass("bmpx"), GraphicClassOf<TBitmap>());
    TPicture::UnregisterGraphicClass(GraphicClassOf<TTestGraphic>());
    TPicture::UnregisterGraphicClass(GraphicClassOf<TBitmap>());
    TPicture::RegisterFileFormat("bmp", "Bitmaps", GraphicClassOf<TBitmap>());
    EXPECT_EQ(TPicture::FindGraphicClass("bmp"), GraphicClassOf<TBitmap>());
    EXPECT_EQ(GraphicClassOf<TBitmap>()->Name, "TBitmap");
}

TEST(Pictures, AssigningAGraphicHoldsACopyOfTheSameClass) {
    TTestGraphic graphic;
    graphic.First = 'Z';
    TPicture picture;
    // SetGraphic stores a copy of the same class rather than the given object: the held pointer
    // differs and the byte 'Z' is copied.
    picture.SetGraphic(&graphic);
    auto* held = dynamic_cast<TTestGraphic*>(picture.GetGraphic());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &graphic);
    EXPECT_EQ(held->First, 'Z');
    // Asking for a bitmap replaces another kind with an empty bitmap.
    EXPECT_TRUE(picture.GetBitmap()->GetEmpty());
    // Assigning nullptr leaves the picture with no graphic.
    picture.Assign(nullptr);
    EXPECT_EQ(picture.GetGraphic(), nullptr);
}

TEST(Icons, IconFilesRoundTripAndDrawBlended) {
    auto picture = FilledBitmap(2, 2, clRed, TPixelFormat::pf32bit);
    for (int y = 0; y < 2; ++y)
        static_cast<uint8_t*>(picture->ScanLine(y))[3] = 255, static_cast<uint8_t*>(picture->ScanLine(y))[7] = 0;
    TIcon icon;
    icon.GetBitmap()->Assign(picture.get());
    rtl::TMemoryStream stream;
    icon.SaveToStream(stream);
    stream.SetPosition(0);
    TIcon loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.GetWidth(), 2);
    auto target = FilledBitmap(2, 2, clBlue);
    // Drawing blends by alpha: the opaque left pixel shows red, and the transparent right one
    // leaves the blue.
    target->GetCanvas()->Draw(0, 0, &loaded);
    EXPECT_EQ(PixelOf(*target, 0, 0), clRed);
    EXPECT_EQ(PixelOf(*target, 1, 0), clBlue);
    // An icon's size cannot be set this way, so SetWidth throws.
    EXPECT_THROW(loaded.SetWidth(4), EInvalidGraphicOperation);
}

// A half-transparent pixel read from an icon file, saved and read again, keeps its colour; it
// used to darken by a step with every save.
TEST(Icons, AnIconSavedAndReadAgainKeepsItsColours) {
    // One 32-bit pixel: blue 0x5C, green 0x00, red 0x00, alpha 0x78.
    const std::string file = std::string("\0\0\1\0\1\0" "\1\1\0\0\1\0\x20\0" "\x30\0\0\0\x16\0\0\0"
                                         "\x28\0\0\0\1\0\0\0\2\0\0\0\1\0\x20\0", 38) +
                             std::string(24, '\0') + std::string("\x5c\0\0\x78", 4) + std::string(4, '\0');
    rtl::TMemoryStream in;
    in.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
    in.SetPosition(0);
    TIcon icon;
    icon.LoadFromStream(in);
    // The pixel as first loaded, read as one 32-bit value, is what each save and reload must give
    // back exactly.
    const uint32_t read = *static_cast<const uint32_t*>(icon.GetBitmap()->ScanLine(0));
    // Two rounds, so a change that builds up over repeated saves also shows.
    for (int round = 0; round < 2; ++round) {
        rtl::TMemoryStream saved;
        icon.SaveToStream(saved);
        saved.SetPosition(0);
        icon.LoadFromStream(saved);
        EXPECT_EQ(*static_cast<const uint32_t*>(icon.GetBitmap()->ScanLine(0)), read) << "round " << round;
    }
}

TEST(Metafiles, RecordsPlayBackOntoAnyCanvas) {
    TMetafile metafile;
    metafile.SetWidth(4);
    metafile.SetHeight(4);
    // The record draws in the metafile's 4 by 4 space; stretching to 8 by 8 doubles it, so red
    // covers 0 to 3, making 3,3 red while 5,5 stays white.
    metafile.AddRecord([](TCanvas& canvas) {
        canvas.GetBrush()->SetColor(clRed);
        canvas.FillRect(Rect(0, 0, 2, 2));
    });
    auto target = FilledBitmap(8, 8, clWhite);
    target->GetCanvas()->StretchDraw(Rect(0, 0, 8, 8), &metafile);
    EXPECT_EQ(PixelOf(*target, 3, 3), clRed);
    EXPECT_EQ(PixelOf(*target, 5, 5), clWhite);
}

} // namespace
