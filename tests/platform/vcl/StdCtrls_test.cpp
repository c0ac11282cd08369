// Labels, buttons and the speed button: sizes from the text, layout, the disabled look, clicks,
// groups of buttons that stay down.
#include "common/VclTestSupport.h"

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/TypInfo.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

// Fixture: a borderless white form at 100,100, 300 by 200, with the test font, so text sizes are
// exact multiples of 8 wide and 16 high.
class StdControls : public VclTest {
protected:
    ~StdControls() override { DestroyToolkitGlobals(); }

    void SetUp() override {
        Form = Create<TForm>(&Application());
        Form->SetBorderStyle(TBorderStyle::bsNone);
        Form->SetBounds(100, 100, 300, 200);
        Form->SetColor(clWhite);
        Form->GetFont()->SetHeight(-16); // test font: letters 8 wide, lines 16 high
    }

    TLog Log;
    TForm* Form = nullptr;
};

TEST_F(StdControls, AutoSizedLabelsTakeTheSizeOfTheirText) {
    auto* label = Create<TLabel>(Form);
    label->SetParent(Form);
    label->SetCaption("Ports");
    // "Ports" is 5 letters of 8 px, 40 wide, and one line of 16.
    EXPECT_EQ(label->GetWidth(), 40);
    EXPECT_EQ(label->GetHeight(), 16);
    // Right aligned labels keep their right edge.
    label->SetLeft(100);
    label->SetAlignment(taRightJustify);
    label->SetCaption("Ports 12");
    // Right justified, the width grows to "Ports 12", 8 letters, 64 px, while the right edge stays
    // at 100 + 40 = 140, so Left moves to 76.
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), 140);
    EXPECT_EQ(label->GetWidth(), 64);
    // The accelerator mark takes no room; an empty label keeps one blank's size.
    label->SetCaption("&Ok");
    // "&Ok" draws as "Ok": 2 letters × 8 = 16.
    EXPECT_EQ(label->GetWidth(), 16);
    label->SetCaption("");
    EXPECT_EQ(label->GetWidth(), 8);
    // Word wrap breaks at the width the label has.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 40, 16);
    label->SetWordWrap(true);
    label->SetAutoSize(true);
    label->SetCaption("one two");
    // "one two" is 7 letters, 56 px, wider than 40, so it breaks onto two lines: 2 × 16 = 32.
    EXPECT_EQ(label->GetHeight(), 32);
}

TEST_F(StdControls, LabelsDrawTheirTextWithLayoutAndTheDisabledLook) {
    auto* label = Create<TLabel>(Form);
    label->SetParent(Form);
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 80, 48);
    label->SetCaption("Go");
    label->GetFont()->SetColor(clRed);
    label->SetLayout(tlCenter);
    label->SetAlignment(taCenter);
    Form->Show();
    Pump();
    // "Go" is 16 wide and 16 high, centred: the letters cover x 32..47 and y 16..31 of the
    // label, each as a box from 3/16 of the cell down to the baseline.
    EXPECT_EQ(ClientPixel(label, 33, 27), ostest::kRed);
    // Row 10 is above the letters, which start at y 16, so the form's white shows there.
    EXPECT_EQ(ClientPixel(label, 33, 10), os::RGB(255, 255, 255)) << "above the text";
    // Disabled text is drawn in the shadow colour with a highlight copy one pixel to its right, as
    // the reads at x 33 and 39 show.
    label->SetEnabled(false);
    Pump();
    EXPECT_EQ(ClientPixel(label, 33, 27), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ClientPixel(label, 39, 27), ColorToRGB(clBtnHighlight)) << "the highlight, one pixel right of the G";
}

// The published property list from the type info must name the four text properties, and setting
// them by name must reach the label's own getters.
TEST_F(StdControls, LabelsPublishTheTextPropertiesOfTheToolkitWideBehaviour) {
    auto* label = Create<TLabel>(Form);
    std::vector<std::string> names;
    for (const TPropInfo* prop : GetPropList(label))
        names.push_back(prop->Name);
    for (const char* name : {"Caption", "Font", "Hint", "ShowHint"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    SetStrProp(label, "Hint", "A hint");
    // The ordinal 1 sets the boolean ShowHint to true.
    SetOrdProp(label, "ShowHint", 1);
    EXPECT_EQ(label->GetHint(), "A hint");
    EXPECT_TRUE(label->GetShowHint());
    EXPECT_TRUE(IsPublishedProp(Form, "Font"));
}

TEST_F(StdControls, SpeedButtonsClickOnReleaseInsideAndGroupsStayDownOneAtATime) {
    // makeButton: a 40 by 30 speed button at y 10 whose click logs "click " plus its Name.
    auto makeButton = [&](const std::string& name, int left) {
        auto* button = Create<TSpeedButton>(Form);
        button->SetName(name);
        button->SetParent(Form);
        button->SetBounds(left, 10, 40, 30);
        button->OnClick = [this, button](TObject*) { Log.Add("click " + button->GetName()); };
        return button;
    };
    TSpeedButton* plain = makeButton("Plain", 10);
    TSpeedButton* left = makeButton("Left", 60);
    TSpeedButton* right = makeButton("Right", 110);
    for (TSpeedButton* b : {left, right})
        b->SetGroupIndex(1);
    Form->Show();
    Pump();
    User.Click(plain->ClientToScreen(Point(5, 5)));
    // Without a group index set, a full click leaves the button up.
    EXPECT_EQ(plain->GetState(), TButtonState::bsUp);
    User.MoveTo(plain->ClientToScreen(Point(5, 5)));
    User.Press();
    EXPECT_EQ(plain->GetState(), TButtonState::bsDown);
    // Held down and dragged out, the button shows up; the release outside gives no click, so only
    // the first click is logged.
    User.MoveTo(Form->ClientToScreen(Point(250, 150)));
    EXPECT_EQ(plain->GetState(), TButtonState::bsUp) << "up again while the pointer is outside";
    User.Release();
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click Plain"}));

    User.Click(left->ClientToScreen(Point(5, 5)));
    EXPECT_TRUE(left->GetDown());
    // Buttons of group 1 stay down one at a time: pressing right lets left up.
    User.Click(right->ClientToScreen(Point(5, 5)));
    EXPECT_TRUE(right->GetDown());
    EXPECT_FALSE(left->GetDown());
    // Without AllowAllUp the one that is down stays down.
    User.Click(right->ClientToScreen(Point(5, 5)));
    EXPECT_TRUE(right->GetDown());
    // With AllowAllUp, a click on the button that is down lets it up.
    right->SetAllowAllUp(true);
    User.Click(right->ClientToScreen(Point(5, 5)));
    EXPECT_FALSE(right->GetDown());
}

TEST_F(StdControls, FlatSpeedButtonsRaiseUnderThePointer) {
    auto* button = Create<TSpeedButton>(Form);
    button->SetParent(Form);
    button->SetBounds(10, 10, 40, 30);
    button->SetFlat(true);
    Form->Show();
    Pump();
    // A flat button draws no frame while the pointer is away, so its corner shows the form's
    // white.
    EXPECT_EQ(ClientPixel(button, 0, 0), os::RGB(255, 255, 255)) << "no frame while the pointer is away";
    User.MoveTo(button->ClientToScreen(Point(10, 10)));
    EXPECT_TRUE(button->GetMouseInControl());
    // Under the pointer the raised frame appears, its top-left corner in the highlight colour.
    EXPECT_EQ(ClientPixel(button, 0, 0), ColorToRGB(clBtnHighlight));
    User.MoveTo(Form->ClientToScreen(Point(200, 150)));
    EXPECT_FALSE(button->GetMouseInControl());
}

TEST_F(StdControls, SpeedButtonGlyphsAreTransparentByTheirBottomLeftColour) {
    auto* button = Create<TSpeedButton>(Form);
    button->SetParent(Form);
    button->SetBounds(10, 10, 24, 24);
    TBitmap glyph;
    glyph.SetPixelFormat(TPixelFormat::pf24bit);
    glyph.SetSize(8, 8);
    glyph.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    glyph.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    glyph.GetCanvas()->GetBrush()->SetColor(clBlue);
    glyph.GetCanvas()->FillRect(Rect(2, 2, 6, 6));
    // The glyph's bottom-left pixel is fuchsia, so fuchsia counts as transparent and only the blue
    // 4 by 4 square shows.
    button->SetGlyph(&glyph);
    Form->Show();
    Pump();
    // The glyph is centred: 8 px in the 20 px inside of the frame.
    EXPECT_EQ(ClientPixel(button, 12, 12), ostest::kBlue);
    EXPECT_EQ(ClientPixel(button, 9, 9), ColorToRGB(clBtnFace)) << "fuchsia is left out";
    button->SetEnabled(false);
    Pump();
    // Embossing a disabled glyph changes the blue square's pixels.
    EXPECT_NE(ClientPixel(button, 12, 12), ostest::kBlue) << "disabled glyphs are embossed";
}

TEST_F(StdControls, ButtonsTakeTheFocusWhenPressedAndSpaceClicksThem) {
    auto* button = Create<TButton>(Form);
    button->SetParent(Form);
    button->SetCaption("Go");
    button->OnClick = [this](TObject*) { Log.Add("click"); };
    Form->Show();
    Pump();
    // A click gives the button the focus and fires OnClick; Space on the focused button fires it a
    // second time.
    User.Click(button->ClientToScreen(Point(5, 5)));
    EXPECT_TRUE(button->Focused());
    User.Key(os::VK_SPACE);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click", "click"}));
}

} // namespace
