// What the tests of the control families share: a borderless form on a pale ground to place the
// controls on, and the switch between the three theme modes, put back to the XP look after each
// test.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik::xptest {

class XPControlTest : public vcltest::VclTest {
protected:
    ~XPControlTest() override {
        XPLookEnabled() = true;
        os::themes::ResetThemes();
        UpdateXPColors();
    }

    // The form at (20, 20) with that client size and colour.
    void MakeForm(int width, int height, vcl::TColor color = 0xD0FFFF) {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, width, height);
        Form->SetColor(color);
    }

    // Classic, themed or XP look, as the controls will find it.
    void UseMode(uint8_t mode) {
        os::themes::SetThemesEnabled(mode == xtmThemed);
        XPLookEnabled() = mode == xtmXPLook;
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = mode == xtmXPLook ? 5 : 6;
        facts.MinorVersion = 0;
        Context().SetFacts(facts);
        ASSERT_EQ(GetXPThemeMode(), mode);
        UpdateXPColors();
    }

    vcl::TForm* Form = nullptr;
};

} // namespace gorvik::xptest
