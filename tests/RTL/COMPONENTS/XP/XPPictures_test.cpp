// The pictures of the XP look as the controls find them among the module's resources: every name
// the controls load, in the size and cell layout they cut it by, glyphs with a transparent corner,
// and the classic pictures in the four shades that the theme recolouring replaces.
#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPControls.h"

#include "common/VclTestSupport.h"

#include "os/resources/Resources.h"
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik {
namespace {

using vcltest::VclTest;

// The name of an alpha picture resource and the size the whole image must have.
struct TPictureCase {
    const char* Name;
    int Width, Height;
};

const TPictureCase kAlphaPictures[] = {
    {"XPPUSHBUTTON", 20, 115},      {"XPCHECKBOX", 13, 156},       {"XPRADIOBUTTON", 13, 104},
    {"XPSPINBTNUP", 15, 64},        {"XPSPINBTNDOWN", 15, 64},     {"XPSPINBTNLEFT", 15, 64},
    {"XPSPINBTNRIGHT", 15, 64},     {"XPSPINGLYPHUP", 7, 24},      {"XPSPINGLYPHDOWN", 7, 24},
    {"XPSPINGLYPHLEFT", 6, 28},     {"XPSPINGLYPHRIGHT", 6, 28},   {"STDSCROLLPATTERN", 8, 8},
    {"FRAMECAPTION", 66, 58},       {"FRAMELEFT", 5, 62},          {"FRAMERIGHT", 5, 62},
    {"FRAMEBOTTOM", 49, 10},        {"CAPTIONBUTTON", 21, 168},    {"CLOSEBUTTON", 21, 168},
    {"CLOSEBUTTONGLYPH", 13, 104},  {"HELPBUTTONGLYPH", 13, 104},  {"MAXBUTTONGLYPH", 13, 104},
    {"MINBUTTONGLYPH", 13, 104},    {"RESTOREBUTTONGLYPH", 13, 104}, {"XPPROGRESSCHUNKHORZ", 10, 12},
    {"XPPROGRESSCHUNKVERT", 12, 10}, {"XPPROGRESSBARHORZ", 9, 19}, {"XPPROGRESSBARVERT", 19, 9},
    {"XPSLIDERTRACK", 5, 5},        {"XPTHUMBDOWN", 11, 105},      {"XPTHUMBUP", 11, 105},
    {"XPTHUMBHORZ", 11, 105},       {"XPTHUMBLEFT", 21, 55},       {"XPTHUMBRIGHT", 21, 55},
    {"XPTHUMBVERT", 21, 55},        {"STDTHUMBDOWN", 18, 20},      {"STDTHUMBUP", 18, 20},
    {"STDTHUMBHORZ", 18, 20},       {"STDTHUMBLEFT", 40, 9},       {"STDTHUMBRIGHT", 40, 9},
    {"STDTHUMBVERT", 40, 9},
};

// Plain bitmaps; a glyph's bottom-left pixel is its transparent colour, magenta.
struct TBitmapCase {
    const char* Name;
    int Width, Height;
    // A glyph needs magenta in its bottom-left pixel; any other picture must not have it there.
    bool Glyph;
};

const TBitmapCase kPlainPictures[] = {
    {"XPCOMBOBUTTON", 15, 64, false}, {"XPCOMBO", 20, 7, true},   {"STDCOMBO", 18, 5, true},
    {"XPELLIPSIS", 20, 4, true},      {"STDARROWS", 16, 32, true}, {"SCROLLARROWS", 17, 68, false},
    {"SCROLLARROWGLYPHS", 9, 144, true}, {"SCROLLSHAFTHORIZONTAL", 17, 68, false},
    {"SCROLLSHAFTVERTICAL", 17, 68, false}, {"SCROLLTHUMBHORIZONTAL", 22, 60, false},
    {"SCROLLTHUMBVERTICAL", 15, 88, false}, {"SCROLLTHUMBGRIPPERHORIZONTAL", 8, 32, true},
    {"SCROLLTHUMBGRIPPERVERTICAL", 8, 32, true}, {"BBOK", 36, 18, true}, {"BBCANCEL", 36, 18, true},
    {"BBHELP", 36, 18, true},         {"BBYES", 36, 18, true},     {"BBNO", 36, 18, true},
    {"BBCLOSE", 36, 18, true},        {"BBABORT", 36, 18, true},   {"BBRETRY", 36, 18, true},
    {"BBIGNORE", 36, 18, true},       {"BBALL", 36, 18, true},
};

class XPPictures : public VclTest {};

// Each alpha picture must load, match its size, and have some pixel with nonzero alpha. Each pixel
// must be premultiplied, meaning no colour byte exceeds the alpha in byte 3. An unknown name
// throws EResNotFound.
TEST_F(XPPictures, EveryAlphaPictureLoadsByNameInItsSize) {
    for (const TPictureCase& c : kAlphaPictures) {
        TAlphaImage image;
        ASSERT_NO_THROW(image.LoadFromResourceName(c.Name)) << c.Name;
        EXPECT_EQ(image.GetWidth(), c.Width) << c.Name;
        EXPECT_EQ(image.GetHeight(), c.Height) << c.Name;
        int opaque = 0;
        const uint8_t* p = image.GetBits();
        // Pixels are 4 bytes each. The ASSERT ends the whole test at the first pixel that is not
        // premultiplied.
        for (int i = 0; i < c.Width * c.Height; ++i, p += 4) {
            opaque += p[3] != 0;
            ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << c.Name << ": pixel " << i << " is not premultiplied";
        }
        EXPECT_GT(opaque, 0) << c.Name << " shows nothing";
    }
    TAlphaImage missing;
    EXPECT_THROW(missing.LoadFromResourceName("XPNOSUCHPICTURE"), vcl::EResNotFound);
}

// Plain pictures are loaded as bitmaps from the module instance, and the corner checked is column
// 0 of the last row.
TEST_F(XPPictures, EveryPlainPictureLoadsByNameWithItsTransparentCorner) {
    for (const TBitmapCase& c : kPlainPictures) {
        const os::HBITMAP handle = os::LoadBitmap(vcl::HInstance(), c.Name);
        ASSERT_NE(handle, nullptr) << c.Name;
        vcl::TBitmap bitmap;
        bitmap.SetHandle(handle);
        EXPECT_EQ(bitmap.GetWidth(), c.Width) << c.Name;
        EXPECT_EQ(bitmap.GetHeight(), c.Height) << c.Name;
        const vcl::TColor corner = bitmap.GetCanvas()->GetPixel(0, c.Height - 1);
        if (c.Glyph)
            EXPECT_EQ(corner, 0xFF00FF) << c.Name;
        else
            EXPECT_NE(corner, 0xFF00FF) << c.Name << ": a face has no transparent colour";
    }
}

// Each classic picture must be fully opaque or fully clear at every pixel. Its opaque colours must
// come only from the four greys, and it must use at least two of them.
TEST_F(XPPictures, ClassicPicturesHoldOnlyTheFourShadesTheRecolouringReplaces) {
    const std::set<uint32_t> shades = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
    for (const char* name : {"STDSCROLLPATTERN", "STDTHUMBDOWN", "STDTHUMBUP", "STDTHUMBHORZ", "STDTHUMBLEFT",
                             "STDTHUMBRIGHT", "STDTHUMBVERT"}) {
        TAlphaImage image(name);
        const uint8_t* p = image.GetBits();
        std::set<uint32_t> seen;
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 4) {
            ASSERT_TRUE(p[3] == 0 || p[3] == 255) << name << ": pixel " << i << " is half transparent";
            if (p[3] == 255)
                seen.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
        for (uint32_t colour : seen)
            EXPECT_TRUE(shades.count(colour)) << name << std::hex << ": colour " << colour;
        EXPECT_GE(seen.size(), 2u) << name;
    }

    // Recoloured, the pattern shows the system's highlight and face.
    TAlphaImage pattern;
    // After the theme recolouring, the pattern holds exactly two colours, the system highlight and
    // the system face.
    LoadThemeImage(pattern, "STDSCROLLPATTERN");
    const uint8_t* p = pattern.GetBits();
    std::set<os::COLORREF> colours;
    // The pattern is 8 x 8, hence 64 pixels. The bytes are read as blue, green, red to build each
    // COLORREF.
    for (int i = 0; i < 64; ++i, p += 4)
        colours.insert(os::RGB(p[2], p[1], p[0]));
    EXPECT_EQ(colours, (std::set<os::COLORREF>{static_cast<os::COLORREF>(vcl::ColorToRGB(vcl::clBtnHighlight)),
                                               static_cast<os::COLORREF>(vcl::ColorToRGB(vcl::clBtnFace))}));
}

} // namespace
} // namespace gorvik
