// Push buttons, glyph buttons and check boxes: pressing with the mouse and the space bar, the
// default and cancel roles, the dialog kinds, glyph cells, the check-box states and their events,
// the box place, and their looks in the three theme modes.
#include "RTL/COMPONENTS/XP/XPPushButtons.h"

#include "XPTestColors.h"

#include "XPControlTestSupport.h"
#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

// Cells of 16 x 16 side by side, each a square of its colour on magenta.
std::unique_ptr<vcl::TBitmap> GlyphCells(std::initializer_list<vcl::TColor> colors) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
    // The strip is 16 pixels wide per colour, so two colours give a 32 x 16 bitmap that the tests
    // below expect the button to split into two glyph cells.
    bitmap->SetSize(16 * static_cast<int>(colors.size()), 16);
    vcl::TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(kMagenta);
    canvas->FillRect(vcl::Rect(0, 0, bitmap->GetWidth(), 16));
    int x = 0;
    for (vcl::TColor color : colors) {
        canvas->GetBrush()->SetColor(color);
        // For the second colour x is 16, so its square covers 19..29 across and 3..13 down, with a
        // 3-pixel border of magenta left around it in each cell.
        canvas->FillRect(vcl::Rect(x + 3, 3, x + 13, 13));
        x += 16;
    }
    return bitmap;
}

// Opens the loading state to the test.
class TLoadingBitBtn : public TXPBitBtn {
public:
    using TXPBitBtn::TXPBitBtn;
    void SetLoading(bool on) { SetComponentStateFlag(vcl::csLoading, on); }
};

// Each test gets a fresh 320 x 140 form; the Add helpers hook OnClick so that every click event
// appends its sender to Clicked, which lets tests check both how many clicks came and in what
// order.
class XPPushButtons : public xptest::XPControlTest {
protected:
    void SetUp() override { MakeForm(320, 140); }

    TXPBitBtn* AddButton(int left, int top, const std::string& caption) {
        auto* button = vcl::Create<TXPBitBtn>(Form);
        button->SetParent(Form);
        button->SetLeft(left);
        button->SetTop(top);
        button->SetCaption(caption);
        // Duplicates are kept, so two clicks of the same button give two entries.
        button->OnClick = [this, button](vcl::TObject*) { Clicked.push_back(button); };
        return button;
    }

    TXPCheckBox* AddCheckBox(int left, int top, const std::string& caption) {
        auto* box = vcl::Create<TXPCheckBox>(Form);
        box->SetParent(Form);
        box->SetLeft(left);
        box->SetTop(top);
        box->SetCaption(caption);
        box->OnClick = [this, box](vcl::TObject*) { Clicked.push_back(box); };
        return box;
    }

    // Tests that send input call this first, so the form is on screen before MoveTo, Press or
    // Click target a child's handle.
    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    std::vector<vcl::TObject*> Clicked;
};

// Pressing inside sets Down, leaving clears it, coming back sets it again, and releasing outside
// ends the press with no click event.
TEST_F(XPPushButtons, ADragOutAndBackFollowsThePointerAndOutsideGivesNoClick) {
    TXPBitBtn* button = AddButton(10, 10, "Press");
    ShowAndPump();
    User.MoveTo({10, 10}, button->GetHandle());
    User.Press();
    Pump();
    EXPECT_TRUE(button->GetDown());
    User.MoveTo({200, 100}, Form->GetHandle());
    Pump();
    EXPECT_FALSE(button->GetDown());
    User.MoveTo({10, 10}, button->GetHandle());
    Pump();
    EXPECT_TRUE(button->GetDown());
    User.MoveTo({200, 100}, Form->GetHandle());
    User.Release();
    Pump();
    EXPECT_FALSE(button->GetDown());
    // The closing Click shows that the button still clicks normally after a press that was
    // cancelled this way.
    EXPECT_TRUE(Clicked.empty());
    User.Click({10, 10}, button->GetHandle());
    Pump();
    EXPECT_EQ(Clicked.size(), 1u);
}

// Space down alone sets Down and its release clicks; a second key arriving while space is held
// lifts the button and its release then clicks nothing.
TEST_F(XPPushButtons, TheSpaceBarPressesAndItsReleaseClicksUnlessAnotherKeyCame) {
    TXPBitBtn* button = AddButton(10, 10, "Space");
    ShowAndPump();
    button->SetFocus();
    Pump();
    User.KeyDown(os::VK_SPACE);
    Pump();
    EXPECT_TRUE(button->GetDown());
    User.KeyUp(os::VK_SPACE);
    Pump();
    EXPECT_EQ(Clicked.size(), 1u);
    User.KeyDown(os::VK_SPACE);
    User.KeyDown('A');
    Pump();
    EXPECT_FALSE(button->GetDown());
    User.KeyUp(os::VK_SPACE);
    User.KeyUp('A');
    Pump();
    EXPECT_EQ(Clicked.size(), 1u) << "another key cancels the click";
}

TEST_F(XPPushButtons, EnterClicksTheActiveButtonAndEscapeTheCancelOne) {
    auto* edit = vcl::Create<vcl::TEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 80, 100, 20);
    TXPBitBtn* ok = AddButton(10, 10, "OK");
    ok->SetDefault(true);
    TXPBitBtn* cancel = AddButton(100, 10, "Cancel");
    cancel->SetCancel(true);
    TXPBitBtn* other = AddButton(190, 10, "Other");
    ShowAndPump();
    // Focus goes to the edit, which is not a button, so the Default button stays the active one
    // and draws as defaulted.
    edit->SetFocus();
    Pump();
    EXPECT_EQ(ok->CurrentDrawState(), xpsDefaulted);
    User.Key(os::VK_RETURN);
    User.Key(os::VK_ESCAPE);
    Pump();
    // Return is expected to click the default button and Escape the cancel one, in that order,
    // while the third button receives no click.
    EXPECT_EQ(Clicked, (std::vector<vcl::TObject*>{ok, cancel}));
    // Once another button has the focus, it becomes the active button and takes the defaulted
    // look, and the Default button falls back to normal.
    other->SetFocus();
    Pump();
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(ok->IsActive());
    EXPECT_EQ(other->CurrentDrawState(), xpsDefaulted);
    EXPECT_EQ(ok->CurrentDrawState(), xpsNormal);
}

// bkOK fills in the caption, the modal result, the default role and a two-cell glyph 36 wide, so
// each cell is 18 pixels; changing any one of these afterwards turns the kind into bkCustom.
TEST_F(XPPushButtons, AKindSetsCaptionRoleAndResultUntilOneOfThemChanges) {
    TXPBitBtn* button = AddButton(10, 10, "Save");
    button->SetKind(TBitBtnKind::bkOK);
    EXPECT_EQ(button->GetCaption(), "OK");
    EXPECT_EQ(button->GetModalResult(), vcl::mrOk);
    EXPECT_TRUE(button->GetDefault());
    EXPECT_EQ(button->GetNumGlyphs(), 2);
    EXPECT_EQ(button->GetGlyph()->GetWidth(), 36) << "enabled and disabled cells side by side";
    EXPECT_EQ(button->GetKind(), TBitBtnKind::bkOK);
    button->SetModalResult(vcl::mrYes);
    EXPECT_EQ(button->GetKind(), TBitBtnKind::bkCustom);

    // While loading, SetKind keeps the caption already set but still records the kind; only a
    // glyph assigned later makes the kind bkCustom.
    auto* loaded = vcl::Create<TLoadingBitBtn>(Form);
    loaded->SetParent(Form);
    loaded->SetCaption("Save");
    loaded->SetLoading(true);
    loaded->SetKind(TBitBtnKind::bkOK);
    loaded->SetLoading(false);
    EXPECT_EQ(loaded->GetCaption(), "Save") << "a streamed caption stays";
    EXPECT_EQ(loaded->GetKind(), TBitBtnKind::bkOK);
    auto glyph = GlyphCells({0x0000C0});
    loaded->SetGlyph(glyph.get());
    EXPECT_EQ(loaded->GetKind(), TBitBtnKind::bkCustom) << "a glyph of its own";
}

TEST_F(XPPushButtons, TheCommandNotificationClicksOrToggles) {
    TXPBitBtn* button = AddButton(10, 10, "Command");
    TXPCheckBox* box = AddCheckBox(10, 50, "Box");
    // With wParam 0 the button fires OnClick, while the check box goes from unchecked to checked
    // without adding itself to Clicked.
    button->Perform(vcl::CN_COMMAND, 0, 0);
    box->Perform(vcl::CN_COMMAND, 0, 0);
    EXPECT_EQ(Clicked, (std::vector<vcl::TObject*>{button}));
    EXPECT_EQ(box->GetState(), TCheckBoxState::cbChecked) << "toggled without its click event";
    // The value 1 in the high word of wParam is a notification code other than 0, and it must
    // leave Clicked unchanged.
    button->Perform(vcl::CN_COMMAND, static_cast<os::WPARAM>(1u << 16), 0);
    EXPECT_EQ(Clicked.size(), 1u) << "other notifications do nothing";
}

// bkClose gets the caption "&Close" even though it was empty; clicking it hides the form and never
// calls OnClick.
TEST_F(XPPushButtons, ACloseButtonClosesItsFormWithoutItsClickEvent) {
    TXPBitBtn* button = AddButton(10, 10, "");
    button->SetKind(TBitBtnKind::bkClose);
    EXPECT_EQ(button->GetCaption(), "&Close");
    ShowAndPump();
    User.Click({10, 10}, button->GetHandle());
    Pump();
    EXPECT_FALSE(Form->GetVisible());
    EXPECT_TRUE(Clicked.empty());
}

TEST_F(XPPushButtons, GlyphCellsFollowEnabledAndDown) {
    auto glyph = GlyphCells({0x0000C0, 0x00C000});
    TXPBitBtn* button = AddButton(10, 10, "");
    // A 40 x 40 button centres the 16 x 16 cell at (40 - 16) / 2 = 12, so the square inset by 3
    // starts at 15.
    button->SetBounds(10, 10, 40, 40);
    button->SetGlyph(glyph.get());
    EXPECT_EQ(button->GetNumGlyphs(), 2);
    EXPECT_EQ(button->GetImageList()->GetCount(), 2);
    ShowAndPump();
    // The 16 x 16 cell sits centred: its square spans 15..25.
    EXPECT_EQ(ClientPixel(button, 16, 16), Rgb(0x0000C0));
    User.MoveTo({30, 30}, button->GetHandle());
    User.Press();
    Pump();
    EXPECT_EQ(ClientPixel(button, 16, 16), Rgb(0x0000C0)) << "still cell 0 with two glyphs";
    // Pixel 25 lies just past the square at rest; it shows the inked colour only because the
    // pressed look moves the glyph one pixel right and down.
    EXPECT_EQ(ClientPixel(button, 25, 25), Rgb(0x0000C0)) << "shifted by one pixel";
    User.Release();
    Pump();
    button->SetEnabled(false);
    Pump();
    // A disabled button with two glyphs draws cell 1, so pixel 18 lies inside that cell's square.
    const os::COLORREF disabled = ClientPixel(button, 18, 18);
    EXPECT_NE(disabled, Rgb(0x00C000)) << "cell 1, greyed";
    // In a COLORREF the low, middle and high bytes hold red, green and blue; equal bytes mean the
    // cell was drawn in grey.
    EXPECT_EQ(disabled & 0xFF, (disabled >> 8) & 0xFF);
    EXPECT_EQ(disabled & 0xFF, (disabled >> 16) & 0xFF);
}

// Setting the state from code fires OnClick once without toggling; setting the same checked value
// again fires nothing, and the modified flag stays set until ClearModified.
TEST_F(XPPushButtons, ACheckBoxStateByCodeFiresOnClickWithoutToggling) {
    TXPCheckBox* box = AddCheckBox(10, 10, "Option");
    box->SetState(TCheckBoxState::cbChecked);
    EXPECT_EQ(box->GetState(), TCheckBoxState::cbChecked);
    EXPECT_EQ(Clicked.size(), 1u);
    box->SetChecked(true);
    EXPECT_EQ(Clicked.size(), 1u) << "no change, no click";
    EXPECT_TRUE(box->IsModified());
    box->ClearModified();
    EXPECT_FALSE(box->IsModified());
}

// With AllowGrayed each click moves unchecked to grayed, grayed to checked and checked back to
// unchecked; GetChecked is true only in cbChecked.
TEST_F(XPPushButtons, ClicksToggleThroughGrayedWhenAllowed) {
    TXPCheckBox* box = AddCheckBox(10, 10, "Three");
    box->SetAllowGrayed(true);
    ShowAndPump();
    const TCheckBoxState expected[] = {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked};
    for (TCheckBoxState state : expected) {
        User.Click({5, 8}, box->GetHandle());
        Pump();
        Context().AdvanceTestClock(1000);
        EXPECT_EQ(box->GetState(), state);
        EXPECT_EQ(box->GetChecked(), state == TCheckBoxState::cbChecked);
    }
    EXPECT_EQ(Clicked.size(), 3u);
}

// In the XP look the box sits at the left edge by default; with taLeftJustify it takes the last 14
// pixels of the client width.
TEST_F(XPPushButtons, ALeftJustifiedCheckBoxHasItsBoxAtTheRight) {
    UseMode(xtmXPLook);
    TXPCheckBox* box = AddCheckBox(10, 10, "Right");
    EXPECT_EQ(box->GetBoxRect().left, 0);
    box->SetAlignment(vcl::taLeftJustify);
    EXPECT_EQ(box->GetBoxRect().left, box->GetClientWidth() - 14);
}

// The parameter is the theme mode given to UseMode at the start of each test.
class XPPushButtonLooks : public XPPushButtons, public ::testing::WithParamInterface<uint8_t> {};

// One form holds plain, kind-set, disabled, office-style and pressed buttons and check boxes in
// each state, and is compared with one golden image for each mode.
TEST_P(XPPushButtonLooks, ButtonsAndBoxesInTheMode) {
    UseMode(GetParam());
    AddButton(4, 4, "Plain");
    AddButton(84, 4, "OK")->SetKind(TBitBtnKind::bkOK);
    TXPBitBtn* disabled = AddButton(164, 4, "Off");
    disabled->SetKind(TBitBtnKind::bkCancel);
    disabled->SetEnabled(false);
    TXPBitBtn* office = AddButton(244, 4, "Flat");
    office->SetStyle(TXPButtonStyle::xpbsOffice);
    AddCheckBox(4, 40, "Unchecked");
    AddCheckBox(4, 60, "Checked")->SetState(TCheckBoxState::cbChecked);
    TXPCheckBox* grayed = AddCheckBox(4, 80, "Grayed");
    grayed->SetAllowGrayed(true);
    grayed->SetState(TCheckBoxState::cbGrayed);
    TXPCheckBox* right = AddCheckBox(130, 40, "Box right");
    right->SetAlignment(vcl::taLeftJustify);
    AddCheckBox(130, 60, "Disabled")->SetEnabled(false);
    TXPBitBtn* pressed = AddButton(164, 100, "Held");
    ShowAndPump();
    User.MoveTo({10, 10}, pressed->GetHandle());
    User.Press();
    Pump();
    // The capture comes before the release, so that the Held button appears pressed in the image.
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    User.Release();
    Pump();
    // The assert comes after the release, so the mouse is let go even when no capture was
    // returned.
    ASSERT_NE(shot, nullptr);
    const std::string golden = "xp_pushbuttons_mode" + std::to_string(GetParam()) + ".png";
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/" + golden;
    // The fourth argument names a diff file under the test temp directory, prefixed with diff_ and
    // the golden's name.
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
    EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
}

// Each mode gets its own golden file, named by appending the mode's numeric value to
// "xp_pushbuttons_mode".
INSTANTIATE_TEST_SUITE_P(Modes, XPPushButtonLooks, ::testing::Values(xtmClassic, xtmXPLook, xtmThemed));

} // namespace
} // namespace gorvik
