// Spin edits and button edits: the value and its limits, stepping by keys, wheel and up-down,
// the characters a spin edit takes, Ctrl+Enter on a button edit, and the children of transparent
// edits that show only while needed.
#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"

#include "XPTestColors.h"

#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gorvik {
namespace {

using vcltest::VclTest;

// Every button shows the shared ellipsis glyph. Clicks counts the calls that reach DoButtonClick.
class TTestButtonEdit : public TXPCustomButtonEdit {
public:
    using TXPCustomButtonEdit::TXPCustomButtonEdit;
    vcl::TBitmap* GetGlyph(TXPEditButton*) override { return GetEllipsisGlyph(); }
    int Clicks = 0;
    void DoButtonClick() override { ++Clicks; }
};

// Other is a second edit that exists only to take the focus away from the control under test.
class XPSpinEdits : public VclTest {
protected:
    void SetUp() override {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 320, 100);
        Form->SetColor(kFormColor);
        Other = vcl::Create<TCustomXPEdit>(Form);
        Other->SetParent(Form);
        Other->SetBounds(8, 70, 60, 21);
    }
    ~XPSpinEdits() override {
        FinalizeXPEdits();
        FinalizeXPControls();
    }
    TXPSpinEdit* AddSpin(int min, int max, const std::string& text) {
        auto* spin = vcl::Create<TXPSpinEdit>(Form);
        spin->SetParent(Form);
        spin->SetBounds(8, 8, 65, 21);
        spin->SetMinValue(min);
        spin->SetMaxValue(max);
        spin->SetText(text);
        spin->OnChange = [this](vcl::TObject*) { ++Changes; };
        return spin;
    }
    // Showing and focusing can raise OnChange, so the count is reset after them and counts only
    // the test's own actions.
    void Show(vcl::TWinControl* focus) {
        Form->Show();
        Pump();
        focus->SetFocus();
        Pump();
        Changes = 0;
    }
    vcl::TForm* Form = nullptr;
    TCustomXPEdit* Other = nullptr;
    int Changes = 0;
};

// Spaces are trimmed, a leading $ reads hex ($1F is 31), and text that is not an integer, such as
// "4.5" or "1x2", or an empty text reads as the minimum. A set value is clamped, 9999 to 3600 and
// -4 to 1, unless both limits are 0. Setting 1 on the empty text leaves it empty. OnChange fires
// exactly when the shown text changes.
TEST_F(XPSpinEdits, TheValueReadsTheTextAndKeepsToTheLimitsWhenSet) {
    const struct {
        int Min, Max;
        const char* Text;
        int Value;
        int Set;
        const char* Shown;
    } cases[] = {
        {1, 3600, " 42 ", 42, 9999, "3600"}, {1, 3600, "$1F", 31, -4, "1"},  {1, 3600, "4.5", 1, 100, "100"},
        {1, 3600, "", 1, 1, ""},              {0, 0, "-5", -5, 100000, "100000"}, {0, 0, "1x2", 0, 7, "7"},
    };
    for (const auto& c : cases) {
        TXPSpinEdit* spin = AddSpin(c.Min, c.Max, "0");
        spin->SetMinValue(0); // no limits while the text is placed
        spin->SetMaxValue(0);
        spin->SetText(c.Text);
        spin->SetMinValue(c.Min);
        spin->SetMaxValue(c.Max);
        EXPECT_EQ(spin->GetValue(), c.Value) << "'" << c.Text << "'";
        Changes = 0;
        spin->SetValue(c.Set);
        EXPECT_EQ(spin->GetText(), c.Shown) << "'" << c.Text << "' set " << c.Set;
        EXPECT_EQ(Changes, std::string(c.Shown) == c.Text ? 0 : 1) << "'" << c.Text << "' set " << c.Set;
        spin->Free();
    }
}

// With the minimum 10 above the maximum 5, the minimum is checked first. So 7, being below 10,
// gives 10 although it is also above 5, and only 12 gives 5.
TEST_F(XPSpinEdits, InvertedLimitsCheckAgainstTheMinimumFirst) {
    TXPSpinEdit* spin = AddSpin(10, 5, "");
    EXPECT_EQ(spin->CheckValue(7), 10);
    EXPECT_EQ(spin->CheckValue(3), 10);
    EXPECT_EQ(spin->CheckValue(12), 5);
}

// Typing is not checked; leaving the focus clamps 5000 to 3600. An emptied text is not filled in,
// though its value reads as the minimum 1.
TEST_F(XPSpinEdits, TypedTextIsCheckedWhenTheFocusLeaves) {
    TXPSpinEdit* spin = AddSpin(1, 3600, "");
    Show(spin);
    User.Type("5000");
    EXPECT_EQ(spin->GetText(), "5000") << "typing is not checked";
    Other->SetFocus();
    Pump();
    EXPECT_EQ(spin->GetText(), "3600");
    spin->SetFocus();
    Pump();
    User.Key(os::VK_END);
    for (int i = 0; i < 4; ++i)
        User.Key(os::VK_BACK);
    Other->SetFocus();
    Pump();
    EXPECT_EQ(spin->GetText(), "") << "an empty text stays empty";
    EXPECT_EQ(spin->GetValue(), 1);
}

// Each arrow steps by the increment, so -5 becomes -4 and then -6. The wheel's high word carries
// 240, yet the edit moves only one step, to -5. A click on the up-down's upper half steps by 10,
// from -5 to 5. The largest int does not wrap on a further step. In read-only mode neither a key
// nor a downward wheel turn steps; 0xFF88 read as a signed short is negative.
TEST_F(XPSpinEdits, ArrowsWheelAndUpDownStepOnce) {
    TXPSpinEdit* spin = AddSpin(0, 0, "-5");
    Show(spin);
    User.Key(os::VK_UP);
    EXPECT_EQ(spin->GetText(), "-4");
    User.Key(os::VK_DOWN);
    User.Key(os::VK_DOWN);
    EXPECT_EQ(spin->GetText(), "-6");
    spin->Perform(os::WM_MOUSEWHEEL, static_cast<os::WPARAM>(240u << 16), 0);
    EXPECT_EQ(spin->GetText(), "-5") << "one step per wheel message";
    spin->SetIncrement(10);
    User.Click({spin->GetUpDown()->GetWidth() / 2, 3}, spin->GetUpDown()->GetHandle());
    EXPECT_EQ(spin->GetText(), "5");
    spin->SetText("2147483647");
    spin->SetIncrement(1);
    User.Key(os::VK_UP);
    EXPECT_EQ(spin->GetText(), "2147483647") << "the top of the range holds";
    spin->SetReadOnly(true);
    User.Key(os::VK_DOWN);
    spin->Perform(os::WM_MOUSEWHEEL, static_cast<os::WPARAM>(0xFF88u << 16), 0);
    EXPECT_EQ(spin->GetText(), "2147483647") << "read-only: no step";
}

// Letters and spaces are dropped, while digits, '-' and '.' are kept. With the editor disabled,
// typed digits and Backspace are refused, but Ctrl+V pastes and the arrows still step.
TEST_F(XPSpinEdits, OnlyNumberCharactersAreTyped) {
    TXPSpinEdit* spin = AddSpin(0, 0, "");
    Show(spin);
    User.Type("1a-2 .3");
    EXPECT_EQ(spin->GetText(), "1-2.3");
    spin->SetEditorEnabled(false);
    User.Type("4");
    User.Key(os::VK_BACK);
    EXPECT_EQ(spin->GetText(), "1-2.3") << "digits and Backspace refused";
    ASSERT_TRUE(os::OpenClipboard(nullptr));
    os::EmptyClipboard();
    // Six bytes hold the two UTF-16 characters of "77" and the terminator.
    const os::HGLOBAL memory = os::GlobalAlloc(os::GMEM_MOVEABLE, 6);
    std::memcpy(os::GlobalLock(memory), u"77", 6);
    os::GlobalUnlock(memory);
    os::SetClipboardData(os::CF_UNICODETEXT, memory);
    os::CloseClipboard();
    User.Key('V', {os::VK_CONTROL});
    EXPECT_EQ(spin->GetText(), "1-2.377") << "Ctrl+V still pastes";
    spin->SetText("3");
    User.Key(os::VK_UP);
    EXPECT_EQ(spin->GetText(), "4") << "and the arrows still step";
}

// The up-down is 16 wide and ends at the inner side of the right border. The text area ends at
// that border less the text margin and those 16 pixels.
TEST_F(XPSpinEdits, TheUpDownSitsInsideTheFrameAndNarrowsTheText) {
    TXPSpinEdit* spin = AddSpin(0, 0, "1");
    Show(spin);
    TXPUpDown* upDown = spin->GetUpDown();
    EXPECT_EQ(upDown->GetWidth(), 16);
    EXPECT_EQ(upDown->GetLeft() + upDown->GetWidth(), spin->GetClientWidth() - spin->GetBorderWidth());
    vcl::TRect text;
    spin->GetTextRect(text);
    EXPECT_EQ(text.right, spin->GetClientWidth() - spin->GetBorderWidth() - spin->GetTextMargin() - 16);
}

// With the focus on Other, both children start hidden. Hovering over one edit shows its child and
// hides the other's, and moving to the bare form hides both. The invalidate and pump let a repaint
// follow the focus change before the check.
TEST_F(XPSpinEdits, TransparentChildrenShowOnlyWithFocusOrPointer) {
    TXPSpinEdit* spin = AddSpin(0, 0, "1");
    auto* button = vcl::Create<TTestButtonEdit>(Form);
    button->SetParent(Form);
    button->SetBounds(100, 8, 145, 21);
    spin->SetTransparent(true);
    button->SetTransparent(true);
    Show(Other);
    EXPECT_FALSE(spin->GetUpDown()->GetVisible());
    EXPECT_FALSE(button->GetButton()->GetVisible());
    User.MoveTo({20, 5}, button->GetHandle());
    EXPECT_TRUE(button->GetButton()->GetVisible()) << "hovering shows it";
    User.MoveTo({5, 5}, spin->GetHandle());
    EXPECT_TRUE(spin->GetUpDown()->GetVisible());
    EXPECT_FALSE(button->GetButton()->GetVisible());
    User.MoveTo({200, 90}, Form->GetHandle());
    EXPECT_FALSE(spin->GetUpDown()->GetVisible());
    spin->SetFocus();
    Pump();
    spin->Invalidate();
    Pump();
    EXPECT_TRUE(spin->GetUpDown()->GetVisible()) << "focused";
}

// Ctrl+Enter clicks the button and is not taken by the dialog, so the key-up still reaches the
// edit; 0xFFFF marks that it never came. With an OnButtonClick handler set, ClickButton calls it
// with the button as sender and Clicks stays at 2. With the button hidden, ClickButton does
// nothing and the button's rectangle is empty.
TEST_F(XPSpinEdits, CtrlEnterClicksTheButtonAndGoesNoFurther) {
    auto* edit = vcl::Create<TTestButtonEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(8, 8, 145, 21);
    Show(edit);
    os::WORD passedOn = 0xFFFF;
    edit->OnKeyUp = [&](vcl::TObject*, os::WORD& key, vcl::TShiftState) { passedOn = key; };
    User.Key(os::VK_RETURN, {os::VK_CONTROL});
    EXPECT_EQ(edit->Clicks, 1);
    EXPECT_NE(passedOn, 0xFFFF) << "the key reached the edit, not the dialog";
    EXPECT_EQ(edit->Perform(vcl::CM_WANTSPECIALKEY, os::VK_RETURN), 0) << "Enter alone is the dialog's";
    User.Click({edit->GetButton()->GetLeft() + 5, 5}, edit->GetHandle());
    EXPECT_EQ(edit->Clicks, 2);
    int own = 0;
    edit->OnButtonClick = [&](vcl::TObject* sender) { own += sender == edit->GetButton(); };
    edit->ClickButton();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(edit->Clicks, 2);
    edit->SetShowButton(false);
    edit->ClickButton();
    EXPECT_EQ(own, 1);
    vcl::TRect r;
    edit->GetButtonRect(r);
    EXPECT_EQ(r, vcl::Rect(0, 0, 0, 0));
}

// Version 5.0 is set before start-up so the XP look is in force when the palette is taken. The
// whole form is compared with a golden image with a tolerance of 0, and any difference is written
// to the temporary directory.
TEST_F(XPSpinEdits, ButtonFacesInTheXPLook) {
    os::TSystemFacts facts = Context().GetFacts();
    facts.MajorVersion = 5;
    facts.MinorVersion = 0;
    Context().SetFacts(facts);
    InitXPControls();
    UpdateXPColors();
    AddSpin(0, 0, "12");
    auto* edit = vcl::Create<TTestButtonEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(100, 8, 145, 21);
    edit->SetText("file.bin");
    auto* disabled = vcl::Create<TTestButtonEdit>(Form);
    disabled->SetParent(Form);
    disabled->SetBounds(100, 40, 145, 21);
    disabled->SetEnabled(false);
    Show(Other);
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/xp_spin_button_edits.png";
    const auto result =
        os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_xp_spin_button_edits.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

TEST_F(XPSpinEdits, ClassicPressedGlyphMovesOnePixel) {
    auto* edit = vcl::Create<TTestButtonEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(8, 8, 145, 21);
    Show(edit);
    TXPEditButton* button = edit->GetButton();
    // The ink of the ellipsis: its first pixel that is not the transparent colour.
    vcl::TBitmap* glyph = TXPCustomButtonEdit::GetEllipsisGlyph();
    ASSERT_NE(glyph, nullptr);
    os::COLORREF ink = 0;
    // Only the left half of the glyph is scanned, column by column, and the first pixel that is
    // not 0xFF00FF gives the ink colour.
    for (int x = 0; x < glyph->GetWidth() / 2 && !ink; ++x)
        for (int y = 0; y < glyph->GetHeight(); ++y)
            if (const auto c = vcl::ColorToRGB(glyph->GetCanvas()->GetPixel(x, y)); c != 0xFF00FF) {
                ink = c;
                break;
            }
    // The search skips two pixels on each side of the button and returns the first column, counted
    // from the button's left, that shows the ink.
    auto glyphLeft = [&]() {
        for (int x = 2; x < button->GetWidth() - 2; ++x)
            for (int y = 2; y < button->GetHeight() - 2; ++y)
                if (ClientPixel(edit, button->GetLeft() + x, y) == ink)
                    return x;
        return -1;
    };
    const int up = glyphLeft();
    ASSERT_GE(up, 0);
    User.MoveTo({button->GetLeft() + 5, 5}, edit->GetHandle());
    User.Press();
    // While pressed, the button reports state 3 and the glyph is drawn one pixel further right.
    EXPECT_EQ(button->GetButtonState(), 3);
    EXPECT_EQ(glyphLeft(), up + 1);
    User.Release();
}

} // namespace
} // namespace gorvik
