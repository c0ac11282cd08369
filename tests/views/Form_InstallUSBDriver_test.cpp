// The USB-JTAG driver prompt: who is asked, what the answer installs, and what is stored for the
// next start, against a driver installer library registered as a module of the test.
#include "views/Form_InstallUSBDriver.h"
#include "CaptionLayoutCheck.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "common/HelpTestSupport.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Modules.h"
#include "os/SystemInfo.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gorvik {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the installer library was asked, in order, and what it answers about the latest driver.
std::vector<std::string> InstallUSBDriverInstallerCalls;
// What IsLatest answers; the fixture resets it to false before each test.
bool InstallUSBDriverLatestInstalled = false;

// Each export logs its name and returns 1, ignoring the progress and message callbacks it is
// given.
int32_t InstallUSBDriverUninstallExport(TUSBDriverProgressProc, TUSBDriverProgressProc, TUSBDriverMessageProc) {
    InstallUSBDriverInstallerCalls.push_back("Uninstall");
    return 1;
}
// Returns 1 only while InstallUSBDriverLatestInstalled is set.
int32_t InstallUSBDriverIsLatestExport() {
    InstallUSBDriverInstallerCalls.push_back("IsLatest");
    return InstallUSBDriverLatestInstalled ? 1 : 0;
}
int32_t InstallUSBDriverInstallExport(TUSBDriverProgressProc, TUSBDriverProgressProc, TUSBDriverMessageProc) {
    InstallUSBDriverInstallerCalls.push_back("Install");
    return 1;
}

// What the prompt showed when it came up.
struct TInstallUSBDriverShown {
    // Count tells how many prompts came up; the other fields keep the state of the last prompt
    // noted.
    int Count = 0;
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::u16string Warning;
    bool WarningWraps = false;
    std::string BoxCaption;
    bool BoxTicked = false;
    bool YesIsDefault = false;
    bool YesIsActive = false;
    bool NoIsCancel = false;
    int YesResult = 0;
    int NoResult = 0;
};

// How the user leaves the prompt.
enum class TInstallUSBDriverAnswer { ClickYes, ClickNo, CloseBox, EnterKey, EscapeKey };

class InstallUSBDriverTest : public helptest::HelpTest {
protected:
    // Sets test fonts for every face and clears companion library state and the call log. The
    // default is version 6 with a full elevation token, a case that is asked.
    InstallUSBDriverTest() {
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        FinalizeCompanionLibrariesUnit();
        InstallUSBDriverInstallerCalls.clear();
        InstallUSBDriverLatestInstalled = false;
        SetSystem(6, os::TokenElevationTypeFull);
    }
    // Companion library state is finalized again so the next test starts without what this one set
    // up.
    ~InstallUSBDriverTest() override {
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
        FinalizeCompanionLibrariesUnit();
    }

    // Changes only the OS major version and token elevation type in the context's system facts.
    void SetSystem(os::DWORD majorVersion, os::DWORD elevation) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = majorVersion;
        facts.TokenElevationType = elevation;
        Context().SetFacts(facts);
    }

    // Registers a virtual module under the installer's file name with its three exports bound to
    // the logging functions above. Tests that skip this call run without the library.
    static void InstallInstaller() {
        os::RegisterVirtualModule(
            "QRVOlme.dll",
            {{"UninstallOldVeltraneUSBJTAGDrivers", reinterpret_cast<void*>(&InstallUSBDriverUninstallExport)},
             {"IsLatestVeltraneUSBJTAGDriverInstalled", reinterpret_cast<void*>(&InstallUSBDriverIsLatestExport)},
             {"InstallLatestVeltraneUSBJTAGDriver", reinterpret_cast<void*>(&InstallUSBDriverInstallExport)}});
    }

    // The user of the next prompt: notes what it shows, unticks the box when asked to, then leaves
    // it the way given.
    void AnswerPrompt(bool untick, TInstallUSBDriverAnswer answer) {
        // The first idle action notes the prompt and, when asked, queues a click on the box at (6,
        // 8) to untick it. It does nothing when no prompt is active.
        User.WhenIdle([this, untick] {
            auto* form = dynamic_cast<TInstallUSBDriverForm*>(vcl::Screen().GetActiveCustomForm());
            if (!form)
                return;
            Note(*form);
            if (untick)
                User.QueueClick(os::POINT{6, 8}, form->CheckBox_CheckAtStartup->GetHandle());
        });
        // A second idle action, registered after the first, so any untick click comes before the
        // answer.
        User.WhenIdle([this, answer] {
            auto* form = dynamic_cast<TInstallUSBDriverForm*>(vcl::Screen().GetActiveCustomForm());
            if (!form)
                return;
            switch (answer) {
            case TInstallUSBDriverAnswer::ClickYes:
                User.QueueClick(os::POINT{20, 10}, form->Button_Yes->GetHandle());
                break;
            case TInstallUSBDriverAnswer::ClickNo:
                User.QueueClick(os::POINT{20, 10}, form->Button_No->GetHandle());
                break;
            case TInstallUSBDriverAnswer::CloseBox:
                // The close box is sent as a system close command to the form's window, not as a
                // click.
                os::PostMessage(form->GetHandle(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
                break;
            case TInstallUSBDriverAnswer::EnterKey:
                User.QueueKey(os::VK_RETURN);
                break;
            case TInstallUSBDriverAnswer::EscapeKey:
                User.QueueKey(os::VK_ESCAPE);
                break;
            }
        });
    }

    void Note(TInstallUSBDriverForm& form) {
        ++Shown.Count;
        Shown.Caption = form.GetCaption();
        Shown.ClientWidth = form.GetClientWidth();
        Shown.ClientHeight = form.GetClientHeight();
        Shown.Warning = form.Label_Warning->GetUnicodeText();
        Shown.WarningWraps = form.Label_Warning->GetWordWrap();
        Shown.BoxCaption = form.CheckBox_CheckAtStartup->GetCaption();
        Shown.BoxTicked = form.CheckBox_CheckAtStartup->GetChecked();
        Shown.YesIsDefault = form.Button_Yes->GetDefault();
        Shown.YesIsActive = form.GetActiveControl() == form.Button_Yes;
        Shown.NoIsCancel = form.Button_No->GetCancel();
        Shown.YesResult = form.Button_Yes->GetModalResult();
        Shown.NoResult = form.Button_No->GetModalResult();
    }

    os::TTestInput User;
    TInstallUSBDriverShown Shown;
};

// ---- The token --------------------------------------------------------------------------------------

TEST_F(InstallUSBDriverTest, TheElevationTypeIsTheTokensAndZeroWhenItCannotBeRead) {
    // Every type set, including 0, must come back unchanged.
    for (const os::DWORD type : {0u, 1u, 2u, 3u}) {
        SetSystem(6, type);
        EXPECT_EQ(GetTokenElevationType(), type);
    }
}

// ---- Who is asked -------------------------------------------------------------------------------------

TEST_F(InstallUSBDriverTest, OnlyAProcessThatMayInstallDriversIsAsked) {
    const struct {
        os::DWORD majorVersion;
        os::DWORD elevation;
        bool asked;
    } cases[] = {
        {5, os::TokenElevationTypeLimited, true}, // before elevation every user is asked
        {5, os::TokenElevationTypeDefault, true},
        {5, 0, true},
        {6, os::TokenElevationTypeFull, true},
        {10, os::TokenElevationTypeFull, true},
        {6, os::TokenElevationTypeDefault, false}, // no split token: never elevated
        {6, os::TokenElevationTypeLimited, false},
        {6, 0, false},
    };
    // Before version 6 every elevation type is asked, and from 6 on only a full token is.
    InstallInstaller();
    for (const auto& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.majorVersion) + ", elevation " + std::to_string(c.elevation));
        SetSystem(c.majorVersion, c.elevation);
        InstallUSBDriverInstallerCalls.clear();
        Shown = {};
        if (c.asked)
            AnswerPrompt(false, TInstallUSBDriverAnswer::ClickNo);
        // Starts false, so a true afterwards proves the ticked box was written back.
        bool checkAgain = false;
        CheckUSBJTAGDriver(checkAgain);
        EXPECT_EQ(Shown.Count, c.asked ? 1 : 0);
        EXPECT_FALSE(User.RanDry()) << "no prompt waited without a user";
        if (c.asked) {
            EXPECT_TRUE(checkAgain) << "the box's state is stored";
            EXPECT_THAT(InstallUSBDriverInstallerCalls, ElementsAre("IsLatest"));
        } else {
            EXPECT_FALSE(checkAgain) << "the setting is left as it was";
            EXPECT_THAT(InstallUSBDriverInstallerCalls, IsEmpty()) << "the driver state is not even asked";
        }
    }
}

TEST_F(InstallUSBDriverTest, WithTheLatestDriverNobodyIsAskedAndNothingChanges) {
    InstallInstaller();
    InstallUSBDriverLatestInstalled = true;
    // Runs with the setting false and then true. Neither run changes it, and IsLatest is asked
    // once per run.
    for (const bool before : {false, true}) {
        bool checkAgain = before;
        CheckUSBJTAGDriver(checkAgain);
        EXPECT_EQ(checkAgain, before);
    }
    EXPECT_EQ(Shown.Count, 0);
    EXPECT_FALSE(User.RanDry());
    EXPECT_THAT(InstallUSBDriverInstallerCalls, ElementsAre("IsLatest", "IsLatest"));
}

TEST_F(InstallUSBDriverTest, InTestModeTheDriverIsReplacedWithoutAsking) {
    // With this registry key present, the old driver is uninstalled and the latest installed
    // without a prompt, and the setting is left alone.
    frameworktest::CreateRegistryKey(os::HKEY_LOCAL_MACHINE, "Software\\Veltrane\\TestMode");
    InstallInstaller();
    bool checkAgain = false;
    CheckUSBJTAGDriver(checkAgain);
    EXPECT_FALSE(checkAgain) << "the setting keeps its value";
    EXPECT_EQ(Shown.Count, 0);
    EXPECT_THAT(InstallUSBDriverInstallerCalls, ElementsAre("IsLatest", "Uninstall", "Install"));
}

// ---- The prompt and its answers -------------------------------------------------------------------------

TEST_F(InstallUSBDriverTest, ThePromptOffersTheDriverWithTheBoxTickedAndYesAsDefault) {
    InstallInstaller();
    AnswerPrompt(false, TInstallUSBDriverAnswer::ClickNo);
    bool checkAgain = true;
    CheckUSBJTAGDriver(checkAgain);
    // ClickNo leaves the box ticked and installs nothing, so only the prompt's shown state is
    // checked here.
    ASSERT_EQ(Shown.Count, 1);
    EXPECT_EQ(Shown.Caption, "JTag over USB Driver Installation");
    EXPECT_EQ(Shown.ClientWidth, 377);
    EXPECT_EQ(Shown.ClientHeight, 133);
    EXPECT_EQ(Shown.Warning, u"The latest version of the USB JTAG driver is not installed.\r\nDo you wish to install "
                             u"this driver now?\r\nYou need to have administrator rights for this.");
    EXPECT_TRUE(Shown.WarningWraps);
    EXPECT_EQ(Shown.BoxCaption, "Check USB driver installation at startup");
    EXPECT_TRUE(Shown.BoxTicked);
    EXPECT_TRUE(Shown.YesIsDefault);
    EXPECT_TRUE(Shown.YesIsActive);
    EXPECT_TRUE(Shown.NoIsCancel);
    EXPECT_EQ(Shown.YesResult, vcl::mrYes);
    EXPECT_EQ(Shown.NoResult, vcl::mrNo);
}

TEST_F(InstallUSBDriverTest, OnlyYesInstallsAndTheBoxIsStoredWhicheverWayThePromptCloses) {
    // Enter acts as the default Yes and Escape as the cancel No. Only Yes installs, calling
    // Uninstall then Install after IsLatest.
    const struct {
        const char* name;
        bool untick;
        TInstallUSBDriverAnswer answer;
        bool stored;
        bool installs;
    } cases[] = {
        {"Yes", false, TInstallUSBDriverAnswer::ClickYes, true, true},
        {"Yes, box unticked", true, TInstallUSBDriverAnswer::ClickYes, false, true},
        {"No", false, TInstallUSBDriverAnswer::ClickNo, true, false},
        {"No, box unticked", true, TInstallUSBDriverAnswer::ClickNo, false, false},
        {"close box", false, TInstallUSBDriverAnswer::CloseBox, true, false},
        {"close box, box unticked", true, TInstallUSBDriverAnswer::CloseBox, false, false},
        {"Enter", false, TInstallUSBDriverAnswer::EnterKey, true, true},
        {"Escape, box unticked", true, TInstallUSBDriverAnswer::EscapeKey, false, false},
    };
    InstallInstaller();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallUSBDriverInstallerCalls.clear();
        Shown = {};
        AnswerPrompt(c.untick, c.answer);
        // Starts opposite to the expected value, so each case proves the box was written back
        // whichever way the prompt closed.
        bool checkAgain = !c.stored;
        CheckUSBJTAGDriver(checkAgain);
        EXPECT_EQ(Shown.Count, 1);
        EXPECT_FALSE(User.RanDry());
        EXPECT_EQ(checkAgain, c.stored);
        if (c.installs)
            EXPECT_THAT(InstallUSBDriverInstallerCalls, ElementsAre("IsLatest", "Uninstall", "Install"));
        else
            EXPECT_THAT(InstallUSBDriverInstallerCalls, ElementsAre("IsLatest"));
        // The prompt must be freed before CheckUSBJTAGDriver returns.
        EXPECT_EQ(vcl::Screen().GetCustomFormCount(), 0) << "the prompt is freed";
    }
}

TEST_F(InstallUSBDriverTest, WithoutTheInstallerLibraryThePromptShowsAndYesDoesNothingVisible) {
    // No library is registered, yet the prompt still shows, and choosing Yes brings up no message
    // box.
    AnswerPrompt(true, TInstallUSBDriverAnswer::ClickYes);
    bool checkAgain = true;
    CheckUSBJTAGDriver(checkAgain);
    EXPECT_EQ(Shown.Count, 1) << "the latest driver counts as not installed";
    // The unticked box is stored even though nothing could be installed.
    EXPECT_FALSE(checkAgain);
    EXPECT_THAT(os::GetMessageBoxLog(), IsEmpty());
}

// With the installed fonts in the host's face: the prompt's texts, box and buttons stay apart.
TEST_F(InstallUSBDriverTest, NoTwoCaptionsRunIntoEachOther) {
    // Drops the test font settings so the prompt is laid out with the installed fonts.
    os::text::ResetTextContext();
    auto form = vcl::CreateOwned<TInstallUSBDriverForm>();
    form->Show();
    os::TTestInput::PumpUntilIdle();
    // An empty string means no two captions overlap.
    EXPECT_EQ(captionlayout::OverlappingCaptions(form.get()), "");
}

} // namespace
} // namespace gorvik
