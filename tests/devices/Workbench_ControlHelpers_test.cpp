// The workbench's control routines on real toolkit controls: the default font, the size test and the
// update bracket that holds drawing off while a panel is rebuilt.
#include "devices/Manage_WorkbenchUtilities.h"

#include "common/VclTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

namespace {

using namespace vcl;
using vcltest::VclTest;

class ControlHelpers : public VclTest {
protected:
    TForm* MakeForm() {
        auto* form = Create<TForm>(&Application());
        form->SetBorderStyle(TBorderStyle::bsNone);
        form->SetBounds(50, 50, 200, 120);
        return form;
    }
};

TEST_F(ControlHelpers, DefaultFontIsEightPointArialInTheWindowTextColour) {
    TFont font;
    font.SetName("Courier New");
    font.SetSize(12);
    font.SetColor(clRed);
    font.SetStyle(TFontStyles{TFontStyle::fsBold});
    gorvik::SetDefaultFont(&font);
    EXPECT_EQ(font.GetName(), "Arial");
    EXPECT_EQ(font.GetSize(), 8);
    EXPECT_EQ(font.GetColor(), clWindowText);
    EXPECT_EQ(font.GetStyle(), TFontStyles());
}

TEST_F(ControlHelpers, ClientSizeDiffersOnlyWithAFrame) {
    TForm* form = MakeForm();
    auto* plain = Create<TPanel>(form);
    plain->SetParent(form);
    plain->SetBounds(0, 0, 80, 40);
    auto* framed = Create<TForm>(form);
    framed->SetBorderStyle(TBorderStyle::bsSingle);
    framed->SetBounds(0, 0, 80, 60);
    form->Show();
    framed->Show();
    EXPECT_FALSE(gorvik::ClientSizeDiffers(plain));
    EXPECT_TRUE(gorvik::ClientSizeDiffers(framed));
}

TEST_F(ControlHelpers, TheUpdateBracketHoldsDrawingOffUntilItEnds) {
    // Without a control or a window there is nothing to do.
    gorvik::BeginControlUpdate(nullptr);
    gorvik::EndControlUpdate(nullptr);
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetBounds(10, 10, 60, 40);
    panel->SetColor(clWhite);
    gorvik::BeginControlUpdate(panel); // no window yet: nothing happens
    gorvik::EndControlUpdate(panel);
    form->Show();
    Pump();
    ASSERT_EQ(ClientPixel(panel, 30, 20), os::RGB(255, 255, 255));

    gorvik::BeginControlUpdate(panel);
    panel->SetColor(clBlack);
    Pump();
    EXPECT_EQ(ClientPixel(panel, 30, 20), os::RGB(255, 255, 255)) << "drawing is off";
    gorvik::EndControlUpdate(panel);
    Pump();
    EXPECT_EQ(ClientPixel(panel, 30, 20), os::RGB(0, 0, 0)) << "the tree is refreshed";
}

} // namespace
