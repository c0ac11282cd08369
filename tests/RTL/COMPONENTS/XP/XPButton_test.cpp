// The flat and graphic buttons: the bitmap each state and colour calls for, the grey disabled
// look, the toggle, pressing and leaving, Enter and Escape in a dialog, the modal result, and
// their looks on the screen.
#include "RTL/COMPONENTS/XP/XPButton.h"

#include "XPTestColors.h"

#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::VclTest;

// A size x size bitmap: the colour on magenta (the top-left pixel, left out when drawn).
std::unique_ptr<vcl::TBitmap> SquareBitmap(vcl::TColor color, int size = 10) {
    // Builds the square into a new 24-bit bitmap owned by the caller. The frame is filled first,
    // so the corners, and the top-left pixel above all, stay magenta.
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
    bitmap->SetSize(size, size);
    bitmap->GetCanvas()->GetBrush()->SetColor(kMagenta);
    bitmap->GetCanvas()->FillRect(vcl::Rect(0, 0, size, size));
    bitmap->GetCanvas()->GetBrush()->SetColor(color);
    // The colour fills from 2 to size - 2 and leaves a two-pixel magenta frame. With size 16 the
    // colour covers pixels 2 to 13.
    bitmap->GetCanvas()->FillRect(vcl::Rect(2, 2, size - 2, size - 2));
    return bitmap;
}

// Gives each test a borderless coloured form and records every click of its buttons in order. A
// test can then check both which buttons clicked and in what sequence.
class XPButtons : public VclTest {
protected:
    void SetUp() override {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        // Without a border, the capture compared with the golden images holds no window frame.
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 300, 120);
        Form->SetColor(0xD0FFFF);
    }

    TXPButton* AddButton(int left, int top, const std::string& caption) {
        auto* button = vcl::Create<TXPButton>(Form);
        button->SetParent(Form);
        button->SetBounds(left, top, 80, 24);
        button->SetCaption(caption);
        // The handler captures the button pointer, so Clicked holds the buttons themselves and is
        // compared against lists of pointers.
        button->OnClick = [this, button](vcl::TObject*) { Clicked.push_back(button); };
        return button;
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // A tolerance of 0 demands an exact pixel match. The difference image path is built in the
    // temporary directory from the golden file's name.
    void ExpectLooksLikeControls(const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(Form->GetHandle());
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    vcl::TForm* Form = nullptr;
    std::vector<vcl::TObject*> Clicked;
};

TEST_F(XPButtons, TheDisabledGreyIsLightened) {
    const struct {
        vcl::TColor Color;
        uint8_t Grey;
    } cases[] = {
        {0x000000, 150}, {0xFFFFFF, 255}, {0x0000FF, 169}, {0x00FF00, 188}, {0xFF0000, 157}, {0xC8C8C8, 200},
    };
    // Each case maps one button colour to the grey of the disabled look. White stays at 255, and
    // 0xC8C8C8 gives 200, its own channel value.
    for (const auto& c : cases)
        EXPECT_EQ(DisabledButtonGrey(c.Color), c.Grey) << std::hex << c.Color;
}

TEST_F(XPButtons, TheBitmapFollowsStateThenBackgroundThenFallsBack) {
    TXPButton* button = AddButton(4, 4, "");
    auto plain = SquareBitmap(0x0000C0), down = SquareBitmap(0x00C000), dark = SquareBitmap(0xC00000),
         light = SquareBitmap(0xC0C000);
    button->SetBitmap(plain.get());
    // With only the plain bitmap set, CurrentBitmap returns it.
    EXPECT_EQ(button->CurrentBitmap(), button->GetBitmap());
    button->SetDarkBitmap(dark.get());
    button->SetLightBitmap(light.get());
    // The background's three bytes are summed. 0x20 * 3 = 96 picks the dark bitmap, 0x32 * 3 = 150
    // and 0xC8 * 3 = 600 pick neither, and 0xC8 + 0xC8 + 0xC9 = 601 picks the light one.
    const struct {
        vcl::TColor Color;
        vcl::TBitmap* Expected;
    } cases[] = {
        {0x202020, button->GetDarkBitmap()},   // sum 96
        {0x323232, button->GetBitmap()},       // sum 150: neither
        {0xC8C8C9, button->GetLightBitmap()},  // sum 601
        {0xC8C8C8, button->GetBitmap()},       // sum 600: neither
    };
    for (const auto& c : cases) {
        button->SetColor(c.Color);
        EXPECT_EQ(button->CurrentBitmap(), c.Expected) << std::hex << c.Color;
    }
    // The last background, 0xC8C8C8, picks the plain bitmap. The down state still wins over it,
    // since state is looked at before background.
    button->SetDownBitmap(down.get());
    button->SetDown(true);
    EXPECT_EQ(button->CurrentBitmap(), button->GetDownBitmap());
}

TEST_F(XPButtons, ACanBeDownButtonTogglesOnEachRelease) {
    TXPButton* button = AddButton(4, 4, "Toggle");
    button->SetCanBeDown(true);
    ShowAndPump();
    // Each release of a can-be-down button flips Down, so this first click leaves it down.
    User.Click({10, 10}, button->GetHandle());
    Pump();
    EXPECT_TRUE(button->GetDown());
    // The pointer leaves the button, so the face and frame read next belong to the down state
    // rather than to a hover.
    User.MoveTo({200, 100}, Form->GetHandle());
    Pump();
    EXPECT_EQ(ClientPixel(button, 5, 5), Rgb(vcl::clBtnFace)) << "the down colour";
    EXPECT_EQ(ClientPixel(button, 0, 0), Rgb(0x6A240A)) << "the hot frame while down";
    Context().AdvanceTestClock(1000); // not a double click
    User.Click({10, 10}, button->GetHandle());
    Pump();
    EXPECT_FALSE(button->GetDown());
    // Both releases fired OnClick: toggling does not stop the click.
    EXPECT_EQ(Clicked.size(), 2u);
}

TEST_F(XPButtons, LeavingWhilePressedAndReleasingOutsideGivesNoClick) {
    TXPButton* button = AddButton(4, 4, "Press");
    ShowAndPump();
    // Hover alone makes the button hot, and the face pixel at (5, 5) changes with each mouse
    // state.
    User.MoveTo({10, 10}, button->GetHandle());
    Pump();
    EXPECT_EQ(button->GetMouseState(), xbsHot);
    EXPECT_EQ(ClientPixel(button, 5, 5), Rgb(0xD2BDB6));
    User.Press();
    Pump();
    EXPECT_EQ(button->GetMouseState(), xbsPressed);
    EXPECT_EQ(ClientPixel(button, 5, 5), Rgb(0xB59285));
    User.MoveTo({200, 100}, Form->GetHandle());
    Pump();
    EXPECT_EQ(button->GetMouseState(), xbsNormal);
    // Coming back while the mouse button is still held restores the pressed state.
    User.MoveTo({10, 10}, button->GetHandle());
    Pump();
    EXPECT_EQ(button->GetMouseState(), xbsPressed);
    // Releasing outside the button ends the press without firing OnClick.
    User.MoveTo({200, 100}, Form->GetHandle());
    User.Release();
    Pump();
    EXPECT_EQ(button->GetMouseState(), xbsNormal);
    EXPECT_TRUE(Clicked.empty());
}

TEST_F(XPButtons, EnterAndEscapeClickTheDefaultAndCancelButtons) {
    auto* edit = vcl::Create<vcl::TEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(4, 60, 100, 20);
    TXPButton* ok = AddButton(4, 4, "OK");
    ok->SetDefault(true);
    TXPButton* cancel = AddButton(100, 4, "Cancel");
    cancel->SetCancel(true);
    TXPButton* other = AddButton(200, 4, "Other");
    ShowAndPump();
    // With focus in the edit, no button is focused, so the Default button is the one Enter clicks.
    edit->SetFocus();
    Pump();
    EXPECT_TRUE(ok->IsActiveDefault());
    User.Key(os::VK_RETURN);
    Pump();
    // Escape clicks Cancel, so Clicked now holds OK and then Cancel.
    User.Key(os::VK_ESCAPE);
    Pump();
    // Focusing another button makes it the active default in place of OK.
    other->SetFocus();
    Pump();
    EXPECT_FALSE(ok->IsActiveDefault()) << "a focused button takes Enter";
    EXPECT_TRUE(other->IsActiveDefault());
    User.Key(os::VK_RETURN);
    Pump();
    EXPECT_EQ(Clicked, (std::vector<vcl::TObject*>{ok, cancel, other}));
}

// A button left at mrNone still writes its modal result, so the second click replaces mrYes with
// mrNone.
TEST_F(XPButtons, AClickSetsTheFormsModalResultEvenToNone) {
    TXPButton* yes = AddButton(4, 4, "Yes");
    yes->SetModalResult(vcl::mrYes);
    TXPButton* none = AddButton(100, 4, "None");
    ShowAndPump();
    User.Click({10, 10}, yes->GetHandle());
    Pump();
    EXPECT_EQ(Form->GetModalResult(), vcl::mrYes);
    User.Click({10, 10}, none->GetHandle());
    Pump();
    EXPECT_EQ(Form->GetModalResult(), vcl::mrNone);
}

// Lays out six flat buttons in two rows, 86 pixels apart, and two graphic buttons in a third row,
// then compares the whole form with one golden image.
TEST_F(XPButtons, TheLooksOfEveryLayout) {
    auto glyph = SquareBitmap(0x0000C0, 16);
    AddButton(4, 4, "Caption");
    TXPButton* withBitmap = AddButton(90, 4, "Bitmap");
    withBitmap->SetBitmap(glyph.get());
    withBitmap->SetAlignment(vcl::taLeftJustify);
    TXPButton* only = AddButton(176, 4, "");
    only->SetBitmap(glyph.get());
    TXPButton* corner = AddButton(4, 34, "Hidden");
    corner->SetBitmap(glyph.get());
    corner->SetOnlyDrawBitmap(true); // the bitmap at the corner, no caption
    TXPButton* disabled = AddButton(90, 34, "Off");
    disabled->SetBitmap(glyph.get());
    disabled->SetEnabled(false);
    TXPButton* isDefault = AddButton(176, 34, "Default");
    isDefault->SetDefault(true);
    isDefault->SetDown(true);
    auto* graphic = vcl::Create<TXPGraphicButton>(Form);
    graphic->SetParent(Form);
    graphic->SetBounds(4, 64, 80, 24);
    graphic->SetGlyph(glyph.get());
    auto* captioned = vcl::Create<TXPGraphicButton>(Form);
    captioned->SetParent(Form);
    captioned->SetBounds(90, 64, 80, 24);
    captioned->SetGlyph(glyph.get());
    captioned->SetCaption("Caption wins");
    ShowAndPump();
    ExpectLooksLikeControls("xp_buttons.png");
    EXPECT_NE(ClientPixel(graphic, 40, 12), Rgb(vcl::clWindow)) << "the glyph in the middle";
    // The loop samples the whole middle row of the captioned button, so the glyph's colour appears
    // nowhere once a caption is set.
    for (int x = 0; x < 80; ++x)
        ASSERT_NE(ClientPixel(captioned, x, 12), Rgb(0x0000C0)) << "a captioned graphic button shows no glyph";
}

TEST_F(XPButtons, AGraphicButtonMovesItsContentWhilePressed) {
    auto glyph = SquareBitmap(0x0000C0, 16);
    auto* button = vcl::Create<TXPGraphicButton>(Form);
    button->SetParent(Form);
    button->SetBounds(4, 4, 40, 40);
    button->SetGlyph(glyph.get());
    ShowAndPump();
    // The red square spans 14..26 at rest.
    EXPECT_EQ(ClientPixel(button, 14, 14), Rgb(0x0000C0));
    // A 16-pixel glyph centred in 40 pixels starts at 12, and its two-pixel frame puts the colour
    // at 14 to 25, so (26, 26) lies outside it.
    EXPECT_NE(ClientPixel(button, 26, 26), Rgb(0x0000C0));
    User.MoveTo({20, 20}, Form->GetHandle());
    User.Press();
    Pump();
    // While pressed, the colour is gone from (14, 14) and present at (26, 26), so the content has
    // moved right and down. After release it is back at rest.
    EXPECT_TRUE(button->Pressing());
    EXPECT_NE(ClientPixel(button, 14, 14), Rgb(0x0000C0));
    EXPECT_EQ(ClientPixel(button, 26, 26), Rgb(0x0000C0));
    User.Release();
    Pump();
    EXPECT_EQ(ClientPixel(button, 14, 14), Rgb(0x0000C0));
}

} // namespace
} // namespace gorvik
