// Labels on the screen: glyph places in every orientation, the two disabled looks, the size with a
// glyph, orientation swaps, caption and wide text kept in step, hover effects and links.
#include "RTL/COMPONENTS/XP/XPLabels.h"

#include "XPTestColors.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "common/VclTestSupport.h"

#include "os/Shell.h"
#include "os/gdi/GdiPng.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik {
namespace {

using vcltest::TLog;
using vcltest::VclTest;

// The red of the glyph's inner square; its luminance gives the expected grey of the disabled
// glyph.
constexpr vcl::TColor kGlyphRed = 0x0000C0;

// A 16 x 16 glyph: a red square on magenta (the bottom-left colour, left out when drawn).
void DrawTestGlyph(vcl::TBitmap& glyph, int size = 16) {
    // The glyph is filled magenta all over, then red in a square inset by 3 on each side; for size
    // 16 the red covers 3 to 12 in both directions.
    glyph.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    glyph.SetSize(size, size);
    glyph.GetCanvas()->GetBrush()->SetColor(kMagenta);
    glyph.GetCanvas()->FillRect(vcl::Rect(0, 0, size, size));
    glyph.GetCanvas()->GetBrush()->SetColor(kGlyphRed);
    glyph.GetCanvas()->FillRect(vcl::Rect(3, 3, size - 3, size - 3));
}

class XPLabels : public VclTest {
protected:
    // The form is filled with kFormColor so that InkIn can leave the background out and keep only
    // what a label drew.
    void SetUp() override {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 320, 160);
        Form->SetColor(kFormColor);
    }
    // The shell-execute handler and both navigate hooks are global, so they are reset here;
    // otherwise a later test could call a handler that captured this test's locals.
    ~XPLabels() override {
        os::SetShellExecuteHandler({});
        XPNavigateHook() = nullptr;
        XPNavigateInNewWindowHook() = nullptr;
    }

    // The text is set through SetUnicodeText, so every label starts from wide text.
    TXPLabel* AddLabel(int left, int top, const std::u16string& text) {
        auto* label = vcl::Create<TXPLabel>(Form);
        label->SetParent(Form);
        label->SetLeft(left);
        label->SetTop(top);
        label->SetUnicodeText(text);
        return label;
    }

    TXPLabel* AddGlyphLabel(int left, int top, const std::u16string& text) {
        TXPLabel* label = AddLabel(left, top, text);
        vcl::TBitmap glyph;
        DrawTestGlyph(glyph);
        label->SetGlyph(&glyph);
        return label;
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // Captures the whole form and compares it with the named golden image at tolerance 0; on a
    // mismatch a diff_<golden> image goes to the temporary directory.
    static void ExpectFormLooksLike(vcl::TForm* form, const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(form->GetHandle());
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    // The colours inside a part of a control's client area, the form's colour left out.
    static std::set<os::COLORREF> InkIn(vcl::TControl* control, const vcl::TRect& r) {
        // Walks the rectangle row by row and gathers each distinct colour other than the form's,
        // so the set tells which inks were used, not how many pixels.
        std::set<os::COLORREF> ink;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (const os::COLORREF c = ClientPixel(control, x, y); c != Rgb(kFormColor))
                    ink.insert(c);
        return ink;
    }

    vcl::TForm* Form = nullptr;
};

// The form holds plain, glyph-left, glyph-right and smooth horizontal labels, plus four upright
// labels 30 pixels apart that combine both vertical orientations with both glyph sides; the golden
// image checks the result.
TEST_F(XPLabels, GlyphsSitBesideTheTextInEveryOrientation) {
    AddLabel(4, 4, u"Plain &label");
    AddGlyphLabel(4, 26, u"Glyph left");
    AddGlyphLabel(4, 48, u"Glyph right")->SetGlyphLayout(TXPGlyphLayout::xglRight);
    TXPLabel* smooth = AddLabel(4, 72, u"Smooth text");
    smooth->SetSmoothDraw(true);
    const struct {
        int Left;
        TXPTextOrientation Orientation;
        TXPGlyphLayout Layout;
    } vertical[] = {
        {150, TXPTextOrientation::xtoVertical, TXPGlyphLayout::xglLeft},
        {180, TXPTextOrientation::xtoVertical, TXPGlyphLayout::xglRight},
        {210, TXPTextOrientation::xtoVerticalClockwise, TXPGlyphLayout::xglLeft},
        {240, TXPTextOrientation::xtoVerticalClockwise, TXPGlyphLayout::xglRight},
    };
    for (const auto& v : vertical) {
        TXPLabel* label = AddGlyphLabel(v.Left, 4, u"Upright");
        label->SetGlyphLayout(v.Layout);
        label->SetOrientation(v.Orientation);
    }
    ShowAndPump();
    ExpectFormLooksLike(Form, "xp_labels.png");
}

TEST_F(XPLabels, DisabledLabelsAreEmbossedOrLightened) {
    TXPLabel* sunken = AddGlyphLabel(4, 4, u"Sunken");
    TXPLabel* light = AddLabel(4, 40, u"Light");
    light->SetSunkenDisabled(false);
    vcl::TBitmap glyph;
    DrawTestGlyph(glyph);
    light->SetGlyph(&glyph); // the disabled glyph follows SunkenDisabled when the glyph is set
    sunken->SetEnabled(false);
    light->SetEnabled(false);
    ShowAndPump();
    ExpectFormLooksLike(Form, "xp_labels_disabled.png");

    // The centre (6 to 10) lies inside the red square (3 to 13), and the text begins at x = 19,
    // past the 16-pixel glyph and a gap of 3.
    const vcl::TRect glyphCentre = vcl::Rect(6, 6, 10, 10);
    const vcl::TRect text = vcl::Rect(19, 0, sunken->GetWidth(), sunken->GetHeight());
    // The embossed text uses exactly two inks, highlight and shadow; the lightened text uses only
    // the button-face colour.
    EXPECT_EQ(InkIn(sunken, text), (std::set<os::COLORREF>{Rgb(vcl::clBtnHighlight), Rgb(vcl::clBtnShadow)}))
        << "embossed: highlight offset by one pixel, shadow on top";
    EXPECT_EQ(InkIn(light, vcl::Rect(19, 0, light->GetWidth(), light->GetHeight())),
              std::set<os::COLORREF>{Rgb(vcl::clBtnFace)});

    // The red square turns plain grey, or grey lightened 40 percent towards white.
    const uint8_t grey = Luminance(0xC0, 0, 0);
    // Moves the grey 40 percent of the way to white with integer steps, e.g. a grey of 60 gives 60
    // + 195 * 2 / 5 = 138.
    const uint8_t lightened = static_cast<uint8_t>(grey + (255 - grey) * 2 / 5);
    const auto sunkenGlyph = InkIn(sunken, glyphCentre);
    const auto lightGlyph = InkIn(light, glyphCentre);
    ASSERT_EQ(sunkenGlyph.size(), 1u);
    ASSERT_EQ(lightGlyph.size(), 1u);
    EXPECT_EQ(*sunkenGlyph.begin(), os::RGB(grey, grey, grey));
    // A tolerance of 1 covers rounding, and equal red and blue show the lightened glyph is still
    // grey.
    EXPECT_NEAR(os::GetRValue(*lightGlyph.begin()), lightened, 1);
    EXPECT_EQ(os::GetRValue(*lightGlyph.begin()), os::GetBValue(*lightGlyph.begin()));
}

TEST_F(XPLabels, AutoSizeMakesRoomForTheGlyph) {
    TXPLabel* label = AddLabel(4, 4, u"Caption");
    label->GetFont()->SetHeight(-10);
    const vcl::TSize text = MeasureXPText(label->GetCanvas(), vcl::Rect(0, 0, 1000, 1000), u"Caption", label->GetFont(), 0, 0);
    // The line must be lower than the 16-pixel glyph, or the height change below would not show.
    ASSERT_LT(text.cy, 16) << "the case needs a line lower than the glyph";
    EXPECT_EQ(label->GetWidth(), text.cx);
    EXPECT_EQ(label->GetHeight(), text.cy);
    vcl::TBitmap glyph;
    DrawTestGlyph(glyph);
    label->SetGlyph(&glyph);
    EXPECT_EQ(label->GetHeight(), 16);
    // The glyph adds 19 to the width: 16 for the glyph and a gap of 3.
    EXPECT_EQ(label->GetWidth(), text.cx + 19);

    // Turned upright, the label is as wide as the larger of the line height and the glyph, here
    // 16, and as high as the text width plus 19.
    label->SetOrientation(TXPTextOrientation::xtoVertical);
    EXPECT_EQ(label->GetWidth(), 16) << "vertical: at least the glyph's width";
    EXPECT_EQ(label->GetHeight(), text.cx + 19);
}

TEST_F(XPLabels, OnlyAChangeBetweenHorizontalAndVerticalSwapsTheSides) {
    const struct {
        TXPTextOrientation From, To;
        bool Swapped;
    } cases[] = {
        {TXPTextOrientation::xtoDefault, TXPTextOrientation::xtoVertical, true},
        {TXPTextOrientation::xtoDefault, TXPTextOrientation::xtoVerticalClockwise, true},
        {TXPTextOrientation::xtoVertical, TXPTextOrientation::xtoVerticalClockwise, false},
        {TXPTextOrientation::xtoVerticalClockwise, TXPTextOrientation::xtoDefault, true},
    };
    // Each case uses a new label whose 80 x 20 bounds are set after the first orientation, so only
    // the second change can swap the sides. A change between the two vertical orientations keeps
    // them, and left and top never move.
    for (const auto& c : cases) {
        TXPLabel* label = AddLabel(10, 12, u"");
        label->SetAutoSize(false);
        label->SetOrientation(c.From);
        label->SetBounds(10, 12, 80, 20);
        label->SetOrientation(c.To);
        EXPECT_EQ(label->GetLeft(), 10);
        EXPECT_EQ(label->GetTop(), 12);
        EXPECT_EQ(label->GetWidth(), c.Swapped ? 20 : 80) << int(c.From) << " -> " << int(c.To);
        EXPECT_EQ(label->GetHeight(), c.Swapped ? 80 : 20) << int(c.From) << " -> " << int(c.To);
    }
}

// Counts the writes of the wide text.
class TCountingLabel : public TXPLabel {
public:
    using TXPLabel::TXPLabel;
    // Counts the CMTextChanged messages that reach this label; the base handler still runs.
    int TextChanges = 0;

protected:
    void CMTextChanged(vcl::TMessage& message) override {
        ++TextChanges;
        TXPLabel::CMTextChanged(message);
    }
};

TEST_F(XPLabels, CaptionAndWideTextFollowEachOther) {
    auto* label = vcl::Create<TCountingLabel>(Form);
    label->SetParent(Form);
    // The caption takes UTF-8 bytes, and the wide text reads back the same characters as UTF-16.
    label->SetCaption("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(label->GetUnicodeText(), u"Grüße");
    label->SetUnicodeText(u"Port \u2192 Board");
    EXPECT_EQ(label->GetCaption(), "Port \xE2\x86\x92 Board");
    EXPECT_EQ(label->GetUnicodeText(), u"Port \u2192 Board");
    // One notice for each setter that changed the text; the second SetUnicodeText with equal text
    // adds none.
    EXPECT_EQ(label->TextChanges, 2);
    label->SetUnicodeText(u"Port \u2192 Board");
    EXPECT_EQ(label->TextChanges, 2) << "the same text writes nothing";
    // The published UnicodeText reads as UTF-8 through RTTI, while Caption is not published at
    // all.
    EXPECT_EQ(vcl::GetStrProp(label, "UnicodeText"), "Port \xE2\x86\x92 Board");
    EXPECT_EQ(vcl::GetPropInfo(label, "Caption"), nullptr) << "the caption is not stored";
}

TEST_F(XPLabels, HoverEffectsAreUndoneOnLeave) {
    struct TCase {
        const char* Name;
        bool Color, Style, Cursor;
        bool DisableWhileHot;
    };
    const TCase cases[] = {
        {"cursor only", false, false, true, false},
        {"colour and style", true, true, false, false},
        {"all, disabled while hot", true, true, true, true},
    };
    // Each case uses a new label. On enter, only the enabled effects apply; on leave, cursor,
    // colour and style return to normal even if the label was disabled while hot, and ParentFont
    // survives the round trip.
    for (const TCase& c : cases) {
        TXPLabel* label = AddLabel(4, 4, u"Link");
        label->GetHotTrack()->SetTrackFontColor(c.Color);
        label->GetHotTrack()->SetTrackFontStyle(c.Style);
        label->GetHotTrack()->SetTrackCursor(c.Cursor);
        label->GetHotTrack()->SetHotFontColor(vcl::clRed);
        ASSERT_TRUE(label->GetParentFont());
        // The inherited colour before hovering, which leave must bring back.
        const vcl::TColor colour = label->GetFont()->GetColor();

        label->Perform(vcl::CM_MOUSEENTER);
        EXPECT_EQ(label->GetCursor(), c.Cursor ? vcl::crHandPoint : vcl::crDefault) << c.Name;
        EXPECT_EQ(label->GetFont()->GetColor(), c.Color ? vcl::clRed : colour) << c.Name;
        EXPECT_EQ(label->GetFont()->GetStyle().Contains(vcl::fsUnderline), c.Style) << c.Name;
        if (c.DisableWhileHot)
            label->SetEnabled(false);

        label->Perform(vcl::CM_MOUSELEAVE);
        EXPECT_EQ(label->GetCursor(), vcl::crDefault) << c.Name;
        EXPECT_EQ(label->GetFont()->GetColor(), colour) << c.Name;
        EXPECT_FALSE(label->GetFont()->GetStyle().Contains(vcl::fsUnderline)) << c.Name;
        EXPECT_TRUE(label->GetParentFont()) << c.Name;

        // The normal values follow changes made outside the hover.
        label->SetEnabled(true);
        label->GetFont()->SetColor(vcl::clNavy);
        label->Perform(vcl::CM_MOUSEENTER);
        label->Perform(vcl::CM_MOUSELEAVE);
        EXPECT_EQ(label->GetFont()->GetColor(), vcl::clNavy) << c.Name;
        EXPECT_FALSE(label->GetParentFont()) << c.Name << ": a font of its own stays its own";
    }

    // A label disabled before the mouse enters gets no hand cursor even with cursor tracking on.
    TXPLabel* disabled = AddLabel(4, 30, u"Off");
    disabled->GetHotTrack()->SetTrackCursor(true);
    disabled->SetEnabled(false);
    disabled->Perform(vcl::CM_MOUSEENTER);
    EXPECT_EQ(disabled->GetCursor(), vcl::crDefault) << "a disabled label has no hover effect";
}

// The hooks are set to these free functions, so what they record goes into this shared list, which
// is cleared before each case.
std::vector<std::string> gNavigated;
void NavigateHere(const std::string& address) { gNavigated.push_back("here " + address); }
void NavigateNew(const std::string& address) { gNavigated.push_back("new " + address); }

TEST_F(XPLabels, AClickFollowsTheLinkAsItsStyleSays) {
    std::vector<std::string> opened;
    // Records the file of each shell request and marks any request that has an operation,
    // parameters or a show command other than SW_SHOW.
    os::SetShellExecuteHandler([&](const os::TShellExecuteRequest& request) {
        opened.push_back(request.File + (request.Operation.empty() && request.Parameters.empty() &&
                                                 request.ShowCommand == os::SW_SHOW
                                             ? ""
                                             : " (odd request)"));
        return os::kShellExecuteSucceeded;
    });
    struct TCase {
        TXPLinkStyle Style;
        std::string Address;
        bool Hooks;
        std::vector<std::string> Navigated, Opened;
        int Clicks;
    };
    const std::string address = "https://example.invalid/boards?id=7;x";
    // A custom link only runs OnClick. The navigate styles call the matching hook, and do nothing
    // when no hooks are set. Opening externally hands the address to the shell, and an empty
    // address opens nothing. OnClick runs once in every case.
    const TCase cases[] = {
        {TXPLinkStyle::xlsCustom, address, true, {}, {}, 1},
        {TXPLinkStyle::xlsNavigate, address, true, {"here " + address}, {}, 1},
        {TXPLinkStyle::xlsNavigateInNewWindow, address, true, {"new " + address}, {}, 1},
        {TXPLinkStyle::xlsNavigate, address, false, {}, {}, 1},
        {TXPLinkStyle::xlsOpenExternally, address, true, {}, {address}, 1},
        {TXPLinkStyle::xlsOpenExternally, "", true, {}, {}, 1},
    };
    for (const TCase& c : cases) {
        gNavigated.clear();
        opened.clear();
        XPNavigateHook() = c.Hooks ? &NavigateHere : nullptr;
        XPNavigateInNewWindowHook() = c.Hooks ? &NavigateNew : nullptr;
        TXPLabel* label = AddLabel(4, 4, u"Link");
        label->SetLinkStyle(c.Style);
        label->SetLinkAddress(c.Address);
        int clicks = 0;
        label->OnClick = [&](vcl::TObject* sender) {
            EXPECT_EQ(sender, label);
            ++clicks;
        };
        label->Click();
        EXPECT_EQ(clicks, c.Clicks) << int(c.Style);
        EXPECT_EQ(gNavigated, c.Navigated) << int(c.Style);
        EXPECT_EQ(opened, c.Opened) << int(c.Style);
    }
}

TEST_F(XPLabels, AnActionsImageBecomesTheGlyph) {
    // An image list of 12 x 12 with one blue image, so index 0 is valid and index 5 is not.
    vcl::TImageList images(nullptr);
    images.SetWidth(12);
    images.SetHeight(12);
    vcl::TBitmap picture;
    picture.SetSize(12, 12);
    picture.GetCanvas()->GetBrush()->SetColor(vcl::clBlue);
    picture.GetCanvas()->FillRect(vcl::Rect(0, 0, 12, 12));
    images.Add(&picture, nullptr);
    auto* actions = vcl::Create<vcl::TActionList>(Form);
    actions->SetImages(&images);
    auto* action = vcl::Create<vcl::TAction>(Form);
    action->SetActionList(actions);
    action->SetCaption("Scan");

    TXPLabel* outside = AddLabel(4, 4, u"");
    action->SetImageIndex(5);
    outside->SetAction(action);
    EXPECT_TRUE(outside->GetGlyph()->GetEmpty()) << "an index outside the list loads nothing";

    TXPLabel* label = AddLabel(4, 30, u"");
    action->SetImageIndex(0);
    label->SetAction(action);
    ASSERT_EQ(label->GetGlyph()->GetWidth(), 12);
    EXPECT_EQ(label->GetGlyph()->GetCanvas()->GetPixel(5, 5), vcl::clBlue);
    // The disabled glyph is made from the image: the same width, 32 bits per pixel, and grey, with
    // equal red and green bytes in the TColor checked below.
    EXPECT_EQ(label->GetDisabledGlyph()->GetWidth(), 12);
    EXPECT_EQ(label->GetDisabledGlyph()->GetPixelFormat(), vcl::TPixelFormat::pf32bit);
    const vcl::TColor grey = label->GetDisabledGlyph()->GetCanvas()->GetPixel(5, 5);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF) << "the disabled glyph is grey";
    EXPECT_EQ(label->GetUnicodeText(), u"Scan");
    label->SetAction(nullptr);
}

// Assign copies all six hot-track settings from another hot track; assigning from an object of
// another class, here a font, raises rtl::Exception.
TEST_F(XPLabels, HotTrackCopiesAllSixFromItsOwnKindOnly) {
    TXPHotTrack a, b;
    a.SetTrackFontColor(true);
    a.SetHotFontColor(vcl::clGreen);
    a.SetTrackFontStyle(true);
    a.SetHotFontStyle({vcl::fsBold});
    a.SetTrackCursor(true);
    a.SetHotCursor(vcl::crHelp);
    b.Assign(&a);
    EXPECT_TRUE(b.GetTrackFontColor());
    EXPECT_EQ(b.GetHotFontColor(), vcl::clGreen);
    EXPECT_TRUE(b.GetTrackFontStyle());
    EXPECT_EQ(b.GetHotFontStyle(), vcl::TFontStyles{vcl::fsBold});
    EXPECT_TRUE(b.GetTrackCursor());
    EXPECT_EQ(b.GetHotCursor(), vcl::crHelp);
    vcl::TFont font;
    EXPECT_THROW(b.Assign(&font), rtl::Exception);
}

} // namespace
} // namespace gorvik
