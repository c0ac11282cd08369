// The base of the self-drawn controls: the theme mode from the visual styles, the XP-look switch
// and the system version, and the modified-value query a preferences page sends.
#include "RTL/COMPONENTS/XP/XPControls.h"

#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

namespace gorvik {
namespace {

using vcltest::VclTest;

class XPControls : public VclTest {
protected:
    ~XPControls() override {
        XPLookEnabled() = true;
        os::themes::SetThemesEnabled(false);
    }
    void SetVersion(os::DWORD major, os::DWORD minor) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = major;
        facts.MinorVersion = minor;
        Context().SetFacts(facts);
    }
};

TEST_F(XPControls, TheThemeModeFollowsStylesSwitchAndVersion) {
    const struct {
        bool Styles;
        bool XPLook;
        os::DWORD Major, Minor;
        bool XPOrLater;
        uint8_t Mode;
    } cases[] = {
        {true, true, 5, 0, false, xtmThemed},   {true, false, 6, 1, true, xtmThemed},
        {false, true, 5, 0, false, xtmXPLook},  {false, true, 4, 10, false, xtmXPLook},
        {false, true, 5, 1, true, xtmClassic},  {false, true, 6, 0, true, xtmClassic},
        {false, false, 5, 0, false, xtmClassic},
    };
    for (const auto& c : cases) {
        os::themes::SetThemesEnabled(c.Styles);
        XPLookEnabled() = c.XPLook;
        SetVersion(c.Major, c.Minor);
        EXPECT_EQ(IsWindowsXPOrLater(), c.XPOrLater) << c.Major << "." << c.Minor;
        EXPECT_EQ(GetXPThemeMode(), c.Mode)
            << "styles " << c.Styles << ", XP look " << c.XPLook << ", " << c.Major << "." << c.Minor;
    }
}

// A control with a value the test changes.
class TValueControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    int Value = 0;
    int Accepted = 0;
    int Clears = 0;
    bool IsModified() override { return Value != Accepted; }
    void ClearModified() override {
        Accepted = Value;
        ++Clears;
    }
};

TEST_F(XPControls, AControlAnswersTheModifiedQueryAndAcceptsItsValue) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    auto* control = vcl::Create<TValueControl>(form);
    control->SetParent(form);
    EXPECT_TRUE(control->GetControlStyle().Contains(vcl::csDisplayDragImage));

    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);
    control->Value = 5;
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 1);
    EXPECT_EQ(os::SendMessage(control->GetHandle(), XPM_MODIFIED, 1, 0), 1) << "through the window too";

    EXPECT_EQ(control->Perform(XPM_MODIFIED, 2), 0);
    EXPECT_EQ(control->Clears, 1);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);

    vcl::TMessage other{XPM_MODIFIED, 3, 0, 77};
    control->Value = 9;
    control->WindowProc(other);
    EXPECT_EQ(other.Result, 77) << "another wParam leaves the answer as it was";
    EXPECT_EQ(control->Clears, 1);
}

TEST_F(XPControls, TheBaseControlIsNeverModified) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    auto* control = vcl::Create<TXPCustomControl>(form);
    control->SetParent(form);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 2), 0);
    EXPECT_EQ(XPM_MODIFIED, 0x401u);
}

} // namespace
} // namespace gorvik
