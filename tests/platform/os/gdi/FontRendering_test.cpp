// Installed fonts: the mapping of face names, metrics of the mapped DejaVu faces, smoothing, the
// screen's pixels per inch, and a rendered sample compared with a golden picture.
#include "TextTestSupport.h"
#include "common/TestPaths.h"

#include "os/gdi/GdiPng.h"
#include "os/text/Text.h"

using namespace gditest;
using namespace os;

namespace {

class FontRenderingTest : public FreshContextTest {
protected:
    TEXTMETRICW MetricsOf(const LOGFONTW& log) {
        TCanvas canvas(4, 4);
        TSelected font(canvas.Dc, CreateFontIndirectW(&log));
        TEXTMETRICW m;
        EXPECT_TRUE(GetTextMetricsW(canvas.Dc, &m));
        return m;
    }
    int WidthOf(const LOGFONTW& log, const std::u16string& text) {
        TCanvas canvas(4, 4);
        TSelected font(canvas.Dc, CreateFontIndirectW(&log));
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32W(canvas.Dc, text.data(), static_cast<int>(text.size()), &size));
        return size.cx;
    }
};

TEST_F(FontRenderingTest, WindowsFacesMapToInstalledFamilies) {
    EXPECT_EQ(text::MappedFamily(u"tahoma"), "DejaVu Sans");
    EXPECT_EQ(text::MappedFamily(u"Courier New"), "DejaVu Sans Mono");
    EXPECT_EQ(text::MappedFamily(u"Unheard Of"), "");
    text::SetFaceMapping(u"Tahoma", "DejaVu Serif");
    EXPECT_EQ(text::MappedFamily(u"TAHOMA"), "DejaVu Serif");
    const int serif = WidthOf(FontLog(u"Tahoma", -11), u"Mapping");
    text::RemoveFaceMapping(u"Tahoma");
    EXPECT_NE(WidthOf(FontLog(u"Tahoma", -11), u"Mapping"), serif);
}

TEST_F(FontRenderingTest, MetricsOfTheMappedFaces) {
    // An eight-point dialog font at 96 pixels per inch: 11 pixels to the em, 13 to the cell.
    const TEXTMETRICW tahoma = MetricsOf(FontLog(u"Tahoma", -11));
    EXPECT_EQ(tahoma.tmHeight, 13);
    EXPECT_EQ(tahoma.tmAscent, 10);
    EXPECT_EQ(tahoma.tmDescent, 3);
    EXPECT_EQ(tahoma.tmInternalLeading, 2);
    EXPECT_EQ(tahoma.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_FIXED_PITCH), TMPF_TRUETYPE | TMPF_FIXED_PITCH);
    // A positive height asks for the cell.
    EXPECT_EQ(MetricsOf(FontLog(u"Arial", 20)).tmHeight, 20);
    // A monospaced face: equal advances, and the variable-pitch bit clear.
    const LOGFONTW courier = FontLog(u"Courier New", -13);
    EXPECT_EQ(MetricsOf(courier).tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(WidthOf(courier, u"iiii"), WidthOf(courier, u"WWWW"));
    // Bold is wider than regular.
    EXPECT_GT(WidthOf(FontLog(u"Tahoma", -11, FW_BOLD), u"Wide text"), WidthOf(FontLog(u"Tahoma", -11), u"Wide text"));
    // A face nobody maps still draws with whatever fontconfig offers.
    EXPECT_GT(WidthOf(FontLog(u"Unheard Of", -11), u"x"), 0);
}

// Forms are laid out for the faces they name: the installed family standing in for a face sets
// text about as wide as that face. The alphabet A-Z a-z takes 28.5 em in Tahoma, 30.3 em in
// Arial, 24.9 em in Arial Narrow and 31.2 em in Courier New (52 advances of 0.6 em); at 20
// pixels to the em, rounding of each advance allowed for.
TEST_F(FontRenderingTest, AMappedFaceSetsTextAboutAsWideAsTheFaceItStandsFor) {
    const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const struct {
        const char* Face;
        double Ems;
    } cases[] = {{"Tahoma", 28.5}, {"MS Sans Serif", 28.5}, {"Arial", 30.3}, {"Arial Narrow", 24.9},
                 {"Courier New", 31.2}};
    for (const auto& c : cases) {
        const double expected = c.Ems * 20;
        const std::u16string face(c.Face, c.Face + std::char_traits<char>::length(c.Face));
        EXPECT_NEAR(WidthOf(FontLog(face.c_str(), -20), alphabet), expected, expected * 0.03) << c.Face;
    }
    // A width given with the mapping: half as wide, about.
    const int full = WidthOf(FontLog(u"Verdana", -22), alphabet);
    text::SetFaceMapping(u"Verdana", "DejaVu Sans", 50);
    EXPECT_NEAR(WidthOf(FontLog(u"Verdana", -22), alphabet), full / 2, full * 0.04);
    EXPECT_LT(MetricsOf(FontLog(u"Verdana", -22)).tmAveCharWidth, (MetricsOf(FontLog(u"Tahoma", -22)).tmAveCharWidth));
}

TEST_F(FontRenderingTest, SmoothingMixesEdgesUnlessSwitchedOff) {
    auto greys = [&](const LOGFONTW& log) {
        TCanvas canvas(40, 24);
        TSelected font(canvas.Dc, CreateFontIndirectW(&log));
        SetBkMode(canvas.Dc, TRANSPARENT);
        TextOutW(canvas.Dc, 2, 2, u"WAy", 3);
        return canvas.W * canvas.H - CountColor(canvas, kWhite) - CountColor(canvas, kBlack);
    };
    const LOGFONTW log = FontLog(u"Tahoma", -16);
    EXPECT_GT(greys(log), 0);
    LOGFONTW hard = log;
    hard.lfQuality = NONANTIALIASED_QUALITY;
    EXPECT_EQ(greys(hard), 0);
    text::SetFontSmoothing(false);
    EXPECT_FALSE(text::GetFontSmoothing());
    EXPECT_EQ(greys(log), 0);
    LOGFONTW smooth = log;
    smooth.lfQuality = ANTIALIASED_QUALITY;
    EXPECT_GT(greys(smooth), 0);
}

TEST_F(FontRenderingTest, PixelsPerInchAreSettable) {
    TCanvas canvas(4, 4);
    EXPECT_EQ(GetDeviceCaps(canvas.Dc, LOGPIXELSY), 96);
    gdi::Context().SetPixelsPerInch(120);
    EXPECT_EQ(GetDeviceCaps(canvas.Dc, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(canvas.Dc, LOGPIXELSY), 120);
}

// A sample of the faces, sizes and styles the controls use. The golden picture was made on the
// project's machine image (DejaVu fonts, FreeType and fontconfig of that image); a tolerance of 16 per
// channel allows for rounding differences, not for other fonts.
TEST_F(FontRenderingTest, SampleMatchesTheGoldenPicture) {
    TCanvas canvas(260, 150, RGB(236, 233, 216));
    SetBkMode(canvas.Dc, TRANSPARENT);
    struct TLine {
        LOGFONTW Log;
        COLORREF Color;
        const char16_t* Text;
    };
    LOGFONTW underlined = FontLog(u"Tahoma", -11);
    underlined.lfUnderline = 1;
    LOGFONTW italic = FontLog(u"Segoe UI", -12);
    italic.lfItalic = 1;
    LOGFONTW hard = FontLog(u"MS Sans Serif", -11);
    hard.lfQuality = NONANTIALIASED_QUALITY;
    const TLine lines[] = {
        {FontLog(u"Tahoma", -11), RGB(0, 0, 0), u"Tahoma 8: Devices view, JTAG ports"},
        {FontLog(u"Tahoma", -11, FW_BOLD), RGB(10, 36, 106), u"Bold: Up to Date / Out of Date"},
        {underlined, RGB(0, 0, 128), u"Underlined link text"},
        {italic, RGB(128, 0, 0), u"Segoe UI italic 9"},
        {FontLog(u"Trebuchet MS", -13), RGB(255, 255, 255), u"Trebuchet caption"},
        {FontLog(u"Courier New", -13), RGB(0, 0, 0), u"Courier 0x2000000C"},
        {hard, RGB(0, 0, 0), u"Hard edges: Results Summary"},
    };
    int y = 2;
    for (const TLine& line : lines) {
        TSelected font(canvas.Dc, CreateFontIndirectW(&line.Log));
        SetTextColor(canvas.Dc, line.Color);
        TextOutW(canvas.Dc, 4, y, line.Text, static_cast<int>(std::char_traits<char16_t>::length(line.Text)));
        TEXTMETRICW m;
        GetTextMetricsW(canvas.Dc, &m);
        y += m.tmHeight + 2;
    }
    // Vertical text reading upwards along the right edge.
    LOGFONTW up = FontLog(u"Tahoma", -11);
    up.lfEscapement = 900;
    TSelected font(canvas.Dc, CreateFontIndirectW(&up));
    SetTextColor(canvas.Dc, RGB(0, 0, 0));
    TextOutW(canvas.Dc, 240, 140, u"Vertical", 8);

    const auto surface = gdi::BitmapSurface(canvas.Bitmap);
    const std::string golden = gorvik::test::TestPath("GORVIK_FIXTURES") + "/gdi/text_sample.png";
    const auto result = gdi::CompareWithGolden(*surface, golden, 16, ::testing::TempDir() + "text_sample.diff.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

} // namespace
