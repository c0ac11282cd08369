// The toolkit's theme services: theme data while the styles are on, elements drawn by part and state,
// the style's colours and the parent's background behind a partly transparent element.
#include "common/VclTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Themes.h"

namespace {

using namespace vcl;
using vcltest::VclTest;

// Adds nothing to the base fixture; each test switches the os themes on itself.
class ThemesTest : public VclTest {};

TEST_F(ThemesTest, ElementsAreDrawnOnlyWhileTheStylesAreOn) {
    TThemeServices& themes = ThemeServices();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(20, 20);
    const TThemedElementDetails button =
        TThemeServices::GetElementDetails(TThemedElement::teButton, os::BP_PUSHBUTTON, os::PBS_HOT);
    // Clearing the draw records first lets the emptiness check below see only this test's drawing.
    os::themes::ClearThemeDrawRecords();
    EXPECT_FALSE(themes.GetThemesEnabled());
    EXPECT_EQ(themes.GetTheme(TThemedElement::teButton), nullptr);
    // With the styles off, DrawElement leaves no record of theme drawing.
    themes.DrawElement(bitmap->GetCanvas()->GetHandle(), button, Rect(0, 0, 20, 20));
    EXPECT_TRUE(os::themes::ThemeDrawRecords().empty());

    os::themes::SetThemesEnabled(true);
    EXPECT_TRUE(themes.GetThemesEnabled());
    const os::HTHEME theme = themes.GetTheme(TThemedElement::teButton);
    ASSERT_NE(theme, nullptr);
    // The theme data for an element's class is opened on the first request and kept, so a second
    // call gives the same handle.
    EXPECT_EQ(themes.GetTheme(TThemedElement::teButton), theme) << "opened once";
    themes.DrawElement(bitmap->GetCanvas()->GetHandle(), button, Rect(2, 3, 18, 17));
    const auto records = os::themes::ThemeDrawRecords();
    ASSERT_EQ(records.size(), 1u);
    // teButton goes to the "BUTTON" class, with the part, state and rectangle passed on unchanged.
    EXPECT_EQ(records[0].Class, "BUTTON");
    EXPECT_EQ(records[0].Part, os::BP_PUSHBUTTON);
    EXPECT_EQ(records[0].State, os::PBS_HOT);
    EXPECT_EQ(records[0].Rect, Rect(2, 3, 18, 17));

    // The style's colours, and a changed style seen after the theme data is renewed.
    const TThemedElementDetails edit =
        TThemeServices::GetElementDetails(TThemedElement::teEdit, os::EP_EDITTEXT, os::ETS_DISABLED);
    TColor fill = clNone;
    // GetElementColor returns true and fills the out value when the style has the colour; the
    // value must equal what the os gives for the same part, state and property.
    ASSERT_TRUE(themes.GetElementColor(edit, os::TMT_FILLCOLOR, fill));
    os::COLORREF expected = 0;
    os::GetThemeColor(themes.GetTheme(TThemedElement::teEdit), os::EP_EDITTEXT, os::ETS_DISABLED, os::TMT_FILLCOLOR,
                      &expected);
    EXPECT_EQ(static_cast<os::COLORREF>(fill), expected);
    os::themes::SetThemeColorOverride("EDIT", os::EP_EDITTEXT, os::ETS_DISABLED, os::TMT_FILLCOLOR, 0x123456);
    // After UpdateThemes the override 0x123456 is what GetElementColor reads back.
    themes.UpdateThemes();
    ASSERT_TRUE(themes.GetElementColor(edit, os::TMT_FILLCOLOR, fill));
    EXPECT_EQ(fill, static_cast<TColor>(0x123456));
    TColor none = clNone;
    // A property the style has no colour for gives false and leaves the out value as it was.
    EXPECT_FALSE(themes.GetElementColor(edit, os::TMT_PROGRESSCHUNKSIZE, none));
    EXPECT_EQ(none, clNone);

    os::themes::SetThemesEnabled(false);
    // With the styles off, GetTheme gives null again.
    EXPECT_EQ(themes.GetTheme(TThemedElement::teEdit), nullptr);
}

// A control that lets its parent show through where its element is transparent.
class TSeeThrough : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Details is the element whose transparent parts decide where the parent is drawn;
    // OnlyIfTransparent true asks for the parent only when the element has such parts.
    TThemedElementDetails Details;
    bool OnlyIfTransparent = true;

protected:
    // Paint fills blue first, then asks for the parent's background: where that is drawn, the
    // yellow panel replaces the blue.
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clBlue);
        GetCanvas()->FillRect(GetClientRect());
        ThemeServices().DrawParentBackground(GetHandle(), GetCanvas()->GetHandle(), &Details, OnlyIfTransparent);
    }
};

TEST_F(ThemesTest, TheParentShowsBehindElementsWithTransparentParts) {
    os::themes::SetThemesEnabled(true);
    auto* form = Create<TForm>(&Application());
    form->SetBorderStyle(TBorderStyle::bsNone);
    form->SetBounds(50, 50, 200, 100);
    auto* panel = Create<TPanel>(form);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetColor(clYellow);
    panel->SetAlign(alClient);
    panel->SetParent(form);
    // Owned by the form, parented to the yellow panel, whose colour is what shows through.
    auto* control = Create<TSeeThrough>(form);
    control->SetBounds(10, 10, 40, 30);
    control->SetParent(panel);

    struct TCase {
        TThemedElementDetails Details;
        bool OnlyIfTransparent;
        os::COLORREF Seen;
    };
    // Push buttons and check boxes leave their corners to the parent; a progress bar covers all.
    const os::COLORREF yellow = ColorToRGB(clYellow);
    // A check box has transparent parts, so yellow shows; an opaque progress bar keeps the blue
    // fill when OnlyIfTransparent is true, and gets the parent anyway when it is false.
    const TCase cases[] = {
        {{TThemedElement::teButton, os::BP_CHECKBOX, os::CBS_UNCHECKEDNORMAL}, true, yellow},
        {{TThemedElement::teProgress, os::PP_BAR, 1}, true, ostest::kBlue},
        {{TThemedElement::teProgress, os::PP_BAR, 1}, false, yellow},
    };
    form->Show();
    for (const TCase& c : cases) {
        control->Details = c.Details;
        control->OnlyIfTransparent = c.OnlyIfTransparent;
        // Repaint paints at once, so the pixel read just after reflects the new Details.
        control->Repaint();
        // The element number in the failure message tells the cases apart.
        EXPECT_EQ(ClientPixel(control, 20, 15), c.Seen) << static_cast<int>(c.Details.Element);
    }
}

} // namespace

namespace {

TEST_F(ThemesTest, SizesIntegersAndTextComeFromTheStyleWhileItIsOn) {
    TThemeServices& themes = ThemeServices();
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(60, 20);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 60, 20));
    const os::HDC dc = canvas->GetHandle();
    const auto box = TThemeServices::GetElementDetails(TThemedElement::teButton, os::BP_CHECKBOX, os::CBS_CHECKEDNORMAL);
    const auto chunk = TThemeServices::GetElementDetails(TThemedElement::teProgress, os::PP_CHUNK, 1);
    const auto label = TThemeServices::GetElementDetails(TThemedElement::teButton, os::BP_PUSHBUTTON, os::PBS_NORMAL);

    // Off: nothing is answered and the caller's values stay.
    TSize size{-1, -1};
    int value = -7;
    TRect extent = Rect(1, 2, 3, 4);
    // With the styles off each call returns false and leaves its out value as given.
    EXPECT_FALSE(themes.GetElementSize(dc, box, nullptr, os::TS_TRUE, size));
    EXPECT_FALSE(themes.GetElementInt(chunk, os::TMT_PROGRESSCHUNKSIZE, value));
    EXPECT_FALSE(themes.DrawText(dc, label, u"OK", Rect(0, 0, 60, 20), os::DT_LEFT));
    EXPECT_FALSE(themes.GetTextExtent(dc, label, u"OK", os::DT_LEFT, nullptr, extent));
    EXPECT_EQ(size.cx, -1);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(extent, Rect(1, 2, 3, 4));

    os::themes::SetThemesEnabled(true);
    // With the styles on, the checked check box measures 13 by 13 and the chunk size is 1 until
    // overridden to 6 and renewed by UpdateThemes.
    ASSERT_TRUE(themes.GetElementSize(dc, box, nullptr, os::TS_TRUE, size));
    EXPECT_EQ(size.cx, 13);
    EXPECT_EQ(size.cy, 13);
    ASSERT_TRUE(themes.GetElementInt(chunk, os::TMT_PROGRESSCHUNKSIZE, value));
    EXPECT_EQ(value, 1);
    os::themes::SetThemeIntOverride("PROGRESS", os::PP_CHUNK, 1, os::TMT_PROGRESSCHUNKSIZE, 6);
    themes.UpdateThemes();
    ASSERT_TRUE(themes.GetElementInt(chunk, os::TMT_PROGRESSCHUNKSIZE, value));
    EXPECT_EQ(value, 6);
    value = -7;
    // A border colour is not an integer property, so false and value stays -7.
    EXPECT_FALSE(themes.GetElementInt(chunk, os::TMT_BORDERCOLOR, value)) << "not an integer of the style";
    EXPECT_EQ(value, -7);

    ASSERT_TRUE(themes.GetTextExtent(dc, label, u"OK", os::DT_LEFT | os::DT_SINGLELINE, nullptr, extent));
    EXPECT_GT(RectWidth(extent), 0);
    EXPECT_GT(RectHeight(extent), 0);
    // Cleared so the one record counted is the DrawText call's.
    os::themes::ClearThemeDrawRecords();
    ASSERT_TRUE(themes.DrawText(dc, label, u"OK", Rect(0, 0, 60, 20), os::DT_LEFT | os::DT_SINGLELINE));
    const auto records = os::themes::ThemeDrawRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Kind, os::themes::TThemeDrawRecord::EKind::Text);
    EXPECT_EQ(records[0].Text, u"OK");
    // Counting non-white pixels over the whole 60 by 20 bitmap shows ink really landed, not only a
    // record.
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            inked += canvas->GetPixel(x, y) != clWhite;
    EXPECT_GT(inked, 0) << "the text was drawn";
    // nullopt removes the chunk size override, and the styles go off again, undoing this test's
    // changes to the shared os theme state.
    os::themes::SetThemeIntOverride("PROGRESS", os::PP_CHUNK, 1, os::TMT_PROGRESSCHUNKSIZE, std::nullopt);
    os::themes::SetThemesEnabled(false);
}

} // namespace
