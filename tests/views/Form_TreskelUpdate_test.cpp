// The firmware update wizard dialog on the workspace double with a board double on a live port and
// the test clock: what the launcher gives back, the progress bar's whole points, the buttons the
// steps set, the indicator's highlight on the board picture, the user's own firmware file, the
// heartbeat, and whole updates from the first step to the last.
#include "views/Form_TreskelUpdate.h"

#include "../firmware/UpdaterTestSupport.h" // the board doubles the update wizard is tested with
#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPProgress.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_ProductFolders.h"
#include "common/HelpTestSupport.h"
#include "CaptionLayoutCheck.h"
#include "common/LoopbackHttpServer.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "os/Clock.h"
#include "os/CommonDialogs.h"
#include "os/Messages.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/gdi/Surface.h"
#include "os/text/Text.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gorvik {
namespace {

using ::testing::Contains;

// A progress bar that notes the position it shows at every paint.
class TTreskelUpdaterCountingBar : public TXPProgressBar {
public:
    using TXPProgressBar::TXPProgressBar;
    // Cleared by the progress test before each step, so it then holds only the positions painted
    // during that one step, in paint order.
    std::vector<int32_t> PaintedPositions;

protected:
    // The position is read before the base class paints, so each entry is the value that paint
    // draws; every paint adds one entry, and two paints at one position would show as a repeated
    // value.
    void Paint() override {
        PaintedPositions.push_back(GetPosition());
        TXPProgressBar::Paint();
    }
};

// Whether the two bitmaps hold the same pixels.
bool TreskelUpdaterSamePixels(vcl::TBitmap* a, vcl::TBitmap* b) {
    // The size check comes first because the loop below walks the size of a and reads the same
    // coordinates from b.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight())
        return false;
    // The scan stops at the first differing pixel, so equal bitmaps cost width × height reads from
    // each canvas.
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x)
            if (a->GetCanvas()->GetPixel(x, y) != b->GetCanvas()->GetPixel(x, y))
                return false;
    return true;
}

// The board picture with a 3-pixel amber frame around the rectangle.
std::unique_ptr<vcl::TBitmap> TreskelUpdaterHighlighted(const vcl::TRect& rect) {
    // The same resource as the form's board picture, so the result differs from the plain picture
    // only where the frame is drawn.
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->LoadFromResourceName(vcl::HInstance(), "UPDATER_MAIN_IMAGE_TR5000XN");
    vcl::TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetPen()->SetColor(0x0000BDFF); // RGB(255, 189, 0)
    canvas->GetPen()->SetWidth(3);
    // A clear brush leaves the inside of the rectangle unfilled; only its 3-pixel outline changes
    // pixels.
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsClear);
    canvas->Rectangle(rect);
    return bitmap;
}

// Whether the bitmap holds the same pixels as the named picture resource.
bool TreskelUpdaterShowsPicture(vcl::TBitmap* shown, const std::string& name) {
    // The resource is loaded again on every call; one with other dimensions fails the size check
    // rather than the pixel loop.
    vcl::TBitmap expected;
    expected.LoadFromResourceName(vcl::HInstance(), name);
    return TreskelUpdaterSamePixels(shown, &expected);
}

// Each test gets a workspace double installed for its lifetime, a live port USB0, and a board
// double at firmware 1.0.0 that is not yet on the port. The release points at a temporary file
// holding "release 1.1.0" marked as version 1.1.0. Tests put the board on the port with PlugIn and
// make the dialog with Open.
class TreskelUpdaterTest : public helptest::HelpTest {
protected:
    // Workspace is declared before UseWorkspace, so the double exists by the time the scope object
    // receives it; declaration order, not the initializer list, sets this.
    TreskelUpdaterTest() : Workspace(devicestest::TWorkspaceDouble::Create()), UseWorkspace(Workspace) {
        Context().SetGuiThread();
        // ForAllFaces is set before any form exists, so every face the dialog asks for goes
        // through the test settings; NoTwoCaptionsRunIntoEachOther resets the text context to
        // measure with the installed fonts.
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        // Called here and again in the destructor, so the workspace access unit is finalized at
        // both ends of each test.
        FinalizeWorkspaceAccessUnit();
        Port = devicestest::TPortDouble::Create("USB0", kPortKindLive);
        Workspace->Ports.emplace_back(Port.get());
        Workspace->Preferences->Live = true;
        // The board's firmware equals Open's default old version, so the wizard's end compares the
        // board's later version against 1.0.0.
        Board = updtest::TBoardDouble::Create(updtest::kUpdatableType, "TR-7", "TR.A",
                                              PackFirmwareVersion(1, 0, 0));
        // The file name is what the wizard's messages show, as in "selected firmware:
        // board-1.1.0.bin" in the whole-update test.
        FirmwareFile = Temp / "board-1.1.0.bin";
        std::ofstream(FirmwareFile, std::ios::binary) << "release 1.1.0";
        Release.Url = FirmwareFile;
        Release.Version = PackFirmwareVersion(1, 1, 0);
    }
    // The form goes first, before the board links are cleared from the port and the scripted file
    // dialogs are dropped; the control library and toolkit globals are torn down last.
    ~TreskelUpdaterTest() override {
        Form.reset();
        Port->ClearDevices();
        // Dropping the provider keeps one test's scripted answers from reaching the next.
        os::SetFileDialogProvider(nullptr);
        FinalizeWorkspaceAccessUnit();
        // The control library goes down with this test's system, as when the plug-in unloads.
        FinalizeXPControls();
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
    }

    // Each call wraps the same Board in a new link, so a type or UserCode changed while unplugged
    // is what the port sees on the next PlugIn; Unplug removes every link.
    void PlugIn() { Port->Boards.emplace_back(updtest::TBoardLinkDouble::Create(Board).get()); }
    void Unplug() { Port->Boards.clear(); }
    // Any earlier form is destroyed first. Release is passed by address, so a firmware file chosen
    // in the dialog rewrites the fixture's Release, which the firmware tests read back.
    void Open(int32_t version = PackFirmwareVersion(1, 0, 0)) {
        Form.reset(new TTreskelUpdaterForm("TR-7", &Release, version));
    }
    // Pumping until idle lets the window lay out and paint before captures, clicks or caption
    // checks.
    void Show() {
        Form->Show();
        os::TTestInput::PumpUntilIdle();
    }
    // The timer's handler is called directly, so one step runs at once instead of waiting for the
    // 10 ms timer; Next clicks and then beats, so the click is taken in the same call.
    void Heartbeat() { Form->Timer_HeartbeatTimer(Form->Timer_Heartbeat); }
    void Next() {
        Form->Button_Next->Click();
        Heartbeat();
    }
    TUpdaterFormController& Controller() { return Form->GetUpdater()->GetController(); }
    std::string Title() const { return Form->Label_Info->GetCaption(); }
    std::string Message() const { return Form->Label_Status->GetCaption(); }
    // A bar in place of the form's own, noting its paints.
    TTreskelUpdaterCountingBar* CountPaints() {
        auto* bar = vcl::Create<TTreskelUpdaterCountingBar>(Form.get());
        bar->SetParent(Form->Panel_Info);
        bar->SetAlign(vcl::alBottom);
        bar->SetHeight(16);
        bar->SetVisible(false);
        Form->ProgressBar_Prepare = bar;
        return bar;
    }

    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace;
    devicestest::TScopedWorkspace UseWorkspace;
    rtl::ComPtr<devicestest::TPortDouble> Port;
    rtl::ComPtr<updtest::TBoardDouble> Board;
    std::string FirmwareFile;
    TFirmwareVersion Release;
    // Resetting it destroys the dialog, which the destructor and some tests do before the next
    // Open.
    vcl::TOwned<TTreskelUpdaterForm> Form;
    // Plays the user: idle callbacks and queued clicks; its RanDry must be false after each modal
    // run.
    os::TTestInput User;
};

// ---- Making the dialog ----------------------------------------------------------------------------

TEST_F(TreskelUpdaterTest, TheOrdinaryConstructorRefusesToMakeAWizard) {
    // FAIL runs only if the constructor returns; the exception's text must match exactly.
    try {
        vcl::CreateOwned<TTreskelUpdaterForm>();
        FAIL() << "the ordinary constructor made a wizard";
    } catch (const rtl::EInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Use CreateNew constructor instead!");
    }
}

TEST_F(TreskelUpdaterTest, TheWizardOpensAtItsFirstStepWithTheBoardPictureAndTheHeartbeatRunning) {
    // The board is on the port and an update is flagged before Open, as when the launcher opens
    // the wizard.
    PlugIn();
    Workspace->FirmwareUpdateAvailable = true;
    Open();
    EXPECT_EQ(Form->GetCaption(), "Automatic Firmware Update");
    // The client area must be exactly 755 by 536.
    EXPECT_EQ(Form->GetClientWidth(), 755);
    EXPECT_EQ(Form->GetClientHeight(), 536);
    EXPECT_EQ(Title(), "New firmware update available");
    EXPECT_EQ(Message(), "New version of firmware is available for Board TR-7");
    EXPECT_TRUE(Form->Image_Icon->GetVisible()) << "the alert icon";
    EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Icon->GetPicture()->GetBitmap(), "ICON_ALERT"));
    EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Treskel->GetPicture()->GetBitmap(),
                                           "UPDATER_MAIN_IMAGE_TR5000XN"));
    EXPECT_TRUE(
        TreskelUpdaterShowsPicture(Form->Image_SideBar->GetPicture()->GetBitmap(), "UPDATER_SIDEBAR_NONE"));
    EXPECT_FALSE(Form->Button_ChooseFirmware->GetVisible());
    EXPECT_FALSE(Form->ProgressBar_Prepare->GetVisible());
    // mrAbort is what a click on Close gives at the start, as the close test below checks.
    EXPECT_EQ(Form->Button_Close->GetModalResult(), vcl::mrAbort);
    EXPECT_TRUE(Form->Timer_Heartbeat->GetEnabled());
    // The interval is compared as unsigned.
    EXPECT_EQ(Form->Timer_Heartbeat->GetInterval(), 10u);
}

// The host supplies its own font (Tahoma 8, black); the step title keeps its white face on the
// black band, and the message its larger size.
TEST_F(TreskelUpdaterTest, TheStepTitleIsDrawnWhiteOnTheBlackBand) {
    PlugIn();
    Workspace->FirmwareUpdateAvailable = true;
    Open();
    // Asserted first so the font checks below cover the host-font path.
    ASSERT_TRUE(Form->UseHostFont);
    Show();
    vcl::TFont* title = Form->Label_Info->GetFont();
    EXPECT_EQ(title->GetName(), "Arial Narrow");
    EXPECT_EQ(title->GetSize(), 12);
    EXPECT_EQ(title->GetColor(), vcl::clWhite);
    EXPECT_EQ(Form->Label_Status->GetFont()->GetName(), "Tahoma");
    EXPECT_EQ(Form->Label_Status->GetFont()->GetSize(), 10);

    const auto shot = os::screen::CaptureWindow(Form->GetHandle(), true);
    ASSERT_NE(shot, nullptr);
    const vcl::TRect band = Form->Label_Info->GetBoundsRect(); // the side panel lies at the client's origin
    // The top byte of each captured pixel is masked off, so only pure white counts; over 200 white
    // pixels means the title's letters were drawn white on the band.
    int white = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            white += (shot->Get(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    EXPECT_GT(white, 200) << "the title's letters";
    // The title wraps inside its box; nothing of it runs on to the band's edge.
    EXPECT_EQ(band, vcl::Bounds(21, 47, 151, 40));
    // Scans from the title box's right edge to the side panel's width on the same rows; any white
    // pixel there is title text past its box.
    int beyond = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.right; x < Form->Panel_Side->GetWidth(); ++x)
            beyond += (shot->Get(x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    EXPECT_EQ(beyond, 0);
}

// With the installed fonts, as a run shows the first step: the title, the message, the buttons and
// the box stay apart.
TEST_F(TreskelUpdaterTest, NoTwoCaptionsRunIntoEachOther) {
    // Drops the test font settings the fixture made, so captions are measured with the installed
    // fonts.
    os::text::ResetTextContext();
    PlugIn();
    Workspace->FirmwareUpdateAvailable = true;
    Open();
    Show();
    // An empty string means no overlapping pair of captions was found.
    EXPECT_EQ(captionlayout::OverlappingCaptions(Form.get()), "");
}

// ---- The launcher ---------------------------------------------------------------------------------

// How the user leaves the wizard.
enum class TTreskelUpdaterExit { CloseButton, CloseButtonAfterOk, CloseBox };

// Each case runs the launcher modally. The first idle callback records whether the box was ticked
// when the wizard showed and may click it; the second may set the Ok result and leaves by the
// Close button or the close box.
TEST_F(TreskelUpdaterTest, TheLauncherGivesBackTheBoxAndWhetherTheWizardEndedWithOk) {
    const struct {
        const char* name;
        bool autoCheck;
        bool toggleBox;
        TTreskelUpdaterExit exit;
        bool boxTickedAtOpen;
        bool autoCheckAfter;
        bool result;
    } cases[] = {
        {"auto-check on, left alone, closed", true, false, TTreskelUpdaterExit::CloseButton, false, true,
         false},
        {"auto-check off, left alone, closed", false, false, TTreskelUpdaterExit::CloseButton, true, false,
         false},
        {"auto-check off, unticked", false, true, TTreskelUpdaterExit::CloseButton, true, true, false},
        {"auto-check on, ticked", true, true, TTreskelUpdaterExit::CloseBox, false, false, false},
        {"closed after the update succeeded", true, false, TTreskelUpdaterExit::CloseButtonAfterOk, false,
         true, true},
        {"close box after the update succeeded", true, false, TTreskelUpdaterExit::CloseBox, false, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so the ScanPorts check sees only this case's calls.
        Workspace->Calls.clear();
        // Starts at the opposite of the expected value, so a callback that never sees the wizard
        // fails the comparison.
        bool boxTickedAtOpen = !c.boxTickedAtOpen;
        int shown = 0;
        User.WhenIdle([&] {
            // Null for any other active form, so idle passes before the wizard shows do nothing.
            auto* form = dynamic_cast<TTreskelUpdaterForm*>(vcl::Screen().GetActiveCustomForm());
            if (!form)
                return;
            ++shown;
            // When it is ticked at open, it reflects an autoCheck of false passed in: the first
            // two cases show it unticked for true and ticked for false.
            boxTickedAtOpen = form->CheckBox_DiasbleAutoUpdates->GetChecked();
            if (c.toggleBox)
                User.QueueClick(os::POINT{6, 8}, form->CheckBox_DiasbleAutoUpdates->GetHandle());
        });
        User.WhenIdle([&] {
            auto* form = dynamic_cast<TTreskelUpdaterForm*>(vcl::Screen().GetActiveCustomForm());
            if (!form)
                return;
            // Both the after-Ok exit and the close box set the Ok result first; the close box
            // still yields false, since it ends the dialog with mrCancel.
            if (c.exit != TTreskelUpdaterExit::CloseButton)
                form->GetUpdater()->GetController().SetCloseResultOk();
            if (c.exit == TTreskelUpdaterExit::CloseBox)
                os::PostMessage(form->GetHandle(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
            else
                User.QueueClick(os::POINT{20, 10}, form->Button_Close->GetHandle());
        });
        // Passed by reference and rewritten as the opposite of the box at close: "auto-check off,
        // unticked" opens ticked, the click unticks it, and autoCheck comes back true.
        bool autoCheck = c.autoCheck;
        // True only when Close is clicked after SetCloseResultOk, the fifth case.
        const bool result = RunFirmwareUpdateWizard("TR-7", PackFirmwareVersion(1, 0, 0), autoCheck, Release);
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(User.RanDry()) << "the wizard waited without a user";
        EXPECT_EQ(boxTickedAtOpen, c.boxTickedAtOpen);
        EXPECT_EQ(autoCheck, c.autoCheckAfter);
        EXPECT_EQ(result, c.result);
        // Every exit, the close box included, must be followed by a forced port scan.
        EXPECT_THAT(Workspace->Calls, Contains("ScanPorts forced")) << "the wizard's end rescans the ports";
    }
}

// ---- Progress -------------------------------------------------------------------------------------

TEST_F(TreskelUpdaterTest, TheBarMovesInWholePointsRepaintedOncePerPoint) {
    // A step of 0 or more; StepBy when count is not 0 else Step.
    struct TProgressStep {
        // 0 means one Step through the callback interface; any other value is passed to
        // ProgressStepBy.
        int32_t count;
        int32_t position; // after the step
    };
    // The bar shows whole percent of the running count over total, ties going to the even point:
    // total 8 gives 1/8 = 12.5 → 12, 2/8 = 25, 3/8 = 37.5 → 38; total 200 gives 5 units = 2.5 → 2.
    // A total of 0 fills the bar at once, and a count past the total stays at 100.
    const struct {
        const char* name;
        int32_t total;
        std::vector<TProgressStep> steps;
    } cases[] = {
        {"nothing to count: full at the first step", 0, {{0, 100}, {0, 100}}},
        {"the whole preparation in one call", 65000, {{65000, 100}}},
        {"halves go to the even point", 200, {{0, 0}, {0, 1}, {0, 2}, {2, 2}, {0, 3}}},
        {"an eighth at a time", 8, {{1, 12}, {1, 25}, {1, 38}}},
        {"past the total stays at 100", 10, {{15, 100}, {3, 100}}},
    };
    // One form for all cases; each case gets a fresh counting bar and a fresh ProgressBegin.
    PlugIn();
    Open();
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTreskelUpdaterCountingBar* bar = CountPaints();
        // The interface's Step and the controller's StepBy are both used, so both must add to the
        // same count.
        rtl::ComPtr<IPercentCallback> reporter;
        Controller().GetProgressCallback(reporter);
        Controller().ProgressBegin("Preparing firmware for update", c.total);
        EXPECT_TRUE(bar->GetVisible());
        EXPECT_EQ(Message(), "Preparing firmware for update");
        // Max is 100 whatever the total, so positions are whole percent.
        EXPECT_EQ(bar->GetMax(), 100);
        int32_t shown = 0;
        for (const TProgressStep& step : c.steps) {
            bar->PaintedPositions.clear();
            if (step.count == 0)
                rtl::CheckResult(reporter->Step());
            else
                Controller().ProgressStepBy(step.count);
            EXPECT_EQ(bar->GetPosition(), step.position);
            // Expected paints run from the last position plus one to the new one: going from 12 to
            // 25 expects 13 through 25, and a step that stays at 2 expects none.
            std::vector<int32_t> perPoint;
            for (int32_t p = shown + 1; p <= step.position; ++p)
                perPoint.push_back(p);
            EXPECT_EQ(bar->PaintedPositions, perPoint) << "one paint for every point passed";
            shown = step.position;
        }
        // Ending the progress must hide the bar again.
        Controller().ProgressEnd();
        EXPECT_FALSE(bar->GetVisible());
    }
}

// No Show: positions are read without painting.
TEST_F(TreskelUpdaterTest, ANewProgressStartsFromAnEmptyBar) {
    PlugIn();
    Open();
    Controller().ProgressBegin("first", 4);
    Controller().ProgressStepBy(3);
    // 3 of 4 is 75.
    ASSERT_EQ(Form->ProgressBar_Prepare->GetPosition(), 75);
    Controller().ProgressBegin("second", 4);
    // ProgressBegin puts the bar back to 0 and the count back to nothing, so 1 of 4 later reads
    // 25, not 100.
    EXPECT_EQ(Form->ProgressBar_Prepare->GetPosition(), 0);
    Controller().ProgressStepBy(1);
    EXPECT_EQ(Form->ProgressBar_Prepare->GetPosition(), 25) << "the count starts again from nothing";
}

// ---- Buttons ----------------------------------------------------------------------------------------

TEST_F(TreskelUpdaterTest, TheStepsSetTheButtonsTheDefaultAndTheFocus) {
    // Other means focus is on neither button.
    enum class TActive { Next, Close, Other };
    const struct {
        const char* name;
        std::function<void(TUpdaterFormController&)> call;
        const char* nextCaption;
        bool nextVisible, nextEnabled, nextDefault;
        const char* closeCaption;
        bool closeEnabled, closeDefault;
        TActive active;
    } steps[] = {
        {"close enabled takes focus and default", [](auto& c) { c.SetCloseButton("&Close", true); }, "&Next",
         true, true, false, "&Close", true, true, TActive::Close},
        {"next shown takes both back", [](auto& c) { c.SetNextButton("&Try Again", true, true); },
         "&Try Again", true, true, true, "&Close", true, false, TActive::Next},
        {"a disabled next is default but leaves the focus",
         [](auto& c) {
             c.SetCloseButton("", true);
             c.SetNextButton("", true, false);
         },
         "&Try Again", true, false, true, "&Close", true, false, TActive::Close},
        {"a hidden next changes no default", [](auto& c) { c.SetNextButton("&Next", false, false); }, "&Next",
         false, false, true, "&Close", true, false, TActive::Close},
        {"a disabled close changes no default", [](auto& c) { c.SetCloseButton("&Cancel", false); }, "&Next",
         false, false, true, "&Cancel", false, false, TActive::Other},
    };
    PlugIn();
    Open();
    Show();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.call(Controller());
        EXPECT_EQ(Form->Button_Next->GetCaption(), s.nextCaption);
        EXPECT_EQ(Form->Button_Next->GetVisible(), s.nextVisible);
        EXPECT_EQ(Form->Button_Next->GetEnabled(), s.nextEnabled);
        EXPECT_EQ(Form->Button_Next->GetDefault(), s.nextDefault);
        EXPECT_EQ(Form->Button_Close->GetCaption(), s.closeCaption);
        EXPECT_EQ(Form->Button_Close->GetEnabled(), s.closeEnabled);
        EXPECT_EQ(Form->Button_Close->GetDefault(), s.closeDefault);
        // The active control is mapped to the enum so a mismatch prints a plain value.
        const vcl::TWinControl* active = Form->GetActiveControl();
        EXPECT_EQ(active == Form->Button_Next    ? TActive::Next
                  : active == Form->Button_Close ? TActive::Close
                                                 : TActive::Other,
                  s.active);
    }
}

// Close gives mrAbort at the start and after SetCloseResultAbort, and mrOk after SetCloseResultOk;
// the close box always gives mrCancel.
TEST_F(TreskelUpdaterTest, CloseEndsTheDialogWithTheResultTheStepsSetAndTheCloseBoxWithCancel) {
    const struct {
        const char* name;
        void (TUpdaterFormController::*result)(); // nullptr: as the wizard opened
        TTreskelUpdaterExit exit;
        int modalResult;
    } cases[] = {
        {"close at the start", nullptr, TTreskelUpdaterExit::CloseButton, vcl::mrAbort},
        {"close once done", &TUpdaterFormController::SetCloseResultOk, TTreskelUpdaterExit::CloseButton,
         vcl::mrOk},
        {"close after trying again", &TUpdaterFormController::SetCloseResultAbort,
         TTreskelUpdaterExit::CloseButton, vcl::mrAbort},
        {"close box at the start", nullptr, TTreskelUpdaterExit::CloseBox, vcl::mrCancel},
        {"close box once done", &TUpdaterFormController::SetCloseResultOk, TTreskelUpdaterExit::CloseBox,
         vcl::mrCancel},
    };
    PlugIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form each case, so one case's result never carries over.
        Open();
        // Calls the chosen setter through its member pointer; nullptr keeps the result the wizard
        // opened with.
        if (c.result)
            (Controller().*c.result)();
        User.WhenIdle([&] {
            if (c.exit == TTreskelUpdaterExit::CloseBox)
                os::PostMessage(Form->GetHandle(), os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
            else
                User.QueueClick(os::POINT{20, 10}, Form->Button_Close->GetHandle());
        });
        // The idle callback acts once the modal loop is running, so ShowModal returns the result
        // of that click or close.
        EXPECT_EQ(Form->ShowModal(), c.modalResult);
        EXPECT_FALSE(User.RanDry());
    }
}

// ---- Pictures ---------------------------------------------------------------------------------------

TEST_F(TreskelUpdaterTest, TheIconIsTheStepsOrNone) {
    // Kinds 1 to 3 choose a picture; 0, 4 and -1 hide the icon.
    const struct {
        int32_t kind;
        const char* picture; // nullptr: hidden
    } cases[] = {{1, "ICON_SUCCESS"}, {2, "ICON_ERROR"}, {3, "ICON_ALERT"},
                 {0, nullptr},        {4, nullptr},      {-1, nullptr}};
    PlugIn();
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Controller().SetIcon(c.kind);
        vcl::TBitmap* bitmap = Form->Image_Icon->GetPicture()->GetBitmap();
        EXPECT_EQ(Form->Image_Icon->GetVisible(), c.picture != nullptr);
        if (c.picture) {
            EXPECT_TRUE(TreskelUpdaterShowsPicture(bitmap, c.picture));
        }
        // Checked for hidden kinds too: the icon's bitmap stays transparent with a fixed black
        // key, the top byte of the color masked off.
        EXPECT_TRUE(bitmap->GetTransparent());
        EXPECT_EQ(bitmap->GetTransparentMode(), vcl::TTransparentMode::tmFixed);
        EXPECT_EQ(bitmap->GetTransparentColor() & 0x00FFFFFF, vcl::clBlack);
    }
}

// Power and jumper each have their own final frame, the same whether the indicator shows on or
// off.
TEST_F(TreskelUpdaterTest, TheIndicatorHighlightsThePlaceToActUntilItIsHidden) {
    const struct {
        const char* name;
        void (TUpdaterFormController::*show)(bool);
        bool on;
        const char* picture;
        vcl::TRect last; // the highlight's final frame
    } cases[] = {
        {"power on",
         &TUpdaterFormController::ShowPowerIndicator,
         true,
         "UPDATER_INDICATOR_POWER_ON",
         {412, 17, 497, 100}},
        {"power off",
         &TUpdaterFormController::ShowPowerIndicator,
         false,
         "UPDATER_INDICATOR_POWER_OFF",
         {412, 17, 497, 100}},
        {"jumper on",
         &TUpdaterFormController::ShowJumperIndicator,
         true,
         "UPDATER_INDICATOR_JMP_ON",
         {429, 110, 514, 191}},
        {"jumper off",
         &TUpdaterFormController::ShowJumperIndicator,
         false,
         "UPDATER_INDICATOR_JMP_OFF",
         {429, 110, 514, 191}},
    };
    PlugIn();
    Open();
    Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows the icon first so the check below sees the indicator hide it.
        Controller().SetIcon(3);
        // The show call returns only after its animation, so the time across the one call must
        // reach 250 ms.
        const uint64_t before = os::GetTickCount64();
        (Controller().*c.show)(c.on);
        EXPECT_GE(os::GetTickCount64() - before, 250u) << "fifty frames of 5 ms";
        EXPECT_FALSE(Form->Image_Icon->GetVisible()) << "the indicator takes the icon's place";
        EXPECT_TRUE(Form->Image_Indicator->GetVisible());
        EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Indicator->GetPicture()->GetBitmap(), c.picture));
        // The board bitmap must equal the picture with only the final frame drawn, so earlier
        // frames' rectangles must be gone.
        vcl::TBitmap* board = Form->Image_Treskel->GetPicture()->GetBitmap();
        EXPECT_TRUE(TreskelUpdaterSamePixels(board, TreskelUpdaterHighlighted(c.last).get()))
            << "only the last frame's rectangle is on the board picture";
        // Hiding restores the plain board picture, so the next case starts from it.
        Controller().HideIndicator();
        EXPECT_FALSE(Form->Image_Indicator->GetVisible());
        EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Treskel->GetPicture()->GetBitmap(),
                                               "UPDATER_MAIN_IMAGE_TR5000XN"))
            << "the highlight is gone";
    }
}

// ---- The user's own firmware ------------------------------------------------------------------------

TEST_F(TreskelUpdaterTest, AFileChosenByHandBecomesTheReleaseWithoutVersion) {
    // A file of its own, so the download below can be told apart from the release file by its
    // bytes.
    const std::string chosen = Temp / "own.bin";
    std::ofstream(chosen, std::ios::binary) << "own build";
    // Gives the release a digest; the later download shows it does not hold back a hand-chosen
    // file.
    Release.Sha256 = std::string(64, 'a');
    PlugIn();
    Open(PackFirmwareVersion(1, 0, 0));
    // The answers are used in order: the first click is cancelled, the second picks the file.
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{false, {}, 0}, {true, {chosen}, 0}}));

    Form->Button_ChooseFirmwareClick(Form->Button_ChooseFirmware);
    EXPECT_EQ(Release.Url, FirmwareFile) << "a cancelled choice changes nothing";
    EXPECT_EQ(Release.Version, PackFirmwareVersion(1, 1, 0));
    // After the cancel, the old version the wizard compares against is still 1.0.0.
    EXPECT_EQ(Form->GetOldVersion(), PackFirmwareVersion(1, 0, 0));

    Form->Button_ChooseFirmwareClick(Form->Button_ChooseFirmware);
    EXPECT_EQ(Release.Url, chosen);
    // A hand-chosen file has version 0, and the old version is set to 0 too.
    EXPECT_EQ(Release.Version, 0);
    EXPECT_EQ(Form->GetOldVersion(), 0) << "the same-version check no longer applies";
    const std::string target = Temp / "fetched.bin";
    EXPECT_TRUE(Controller().DownloadFirmware(target))
        << "the catalogue's digest does not hold the file back";
    // The fetched file holds the chosen file's bytes.
    EXPECT_EQ(updtest::ReadFileBytes(target), "own build");

    // The log holds both dialogs, the cancelled one included, hence two entries; index 1 is the
    // choice that went through.
    const auto asked = os::GetFileDialogLog();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[1].Save);
    EXPECT_EQ(asked[1].FileName, "*.bin");
    EXPECT_EQ(asked[1].InitialFolder, GetSystemFolder());
    EXPECT_EQ(asked[1].Filters, (std::vector<std::pair<std::string, std::string>>{
                                    {"Firmware update (*.bin)", "*.bin"}, {"Any file (*.*)", "*.*"}}));
    EXPECT_TRUE(asked[1].Flags & os::OFN_FILEMUSTEXIST);
}

TEST_F(TreskelUpdaterTest, AnEmptyFirmwareFileChosenByHandIsNotFetched) {
    const std::string chosen = Temp / "empty.bin";
    // Opening and flushing leaves a zero-byte file.
    std::ofstream(chosen, std::ios::binary).flush();
    PlugIn();
    Open(PackFirmwareVersion(1, 0, 0));
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {chosen}, 0}}));
    Form->Button_ChooseFirmwareClick(Form->Button_ChooseFirmware);
    ASSERT_EQ(Release.Url, chosen);
    const std::string target = Temp / "fetched.bin";
    EXPECT_FALSE(Controller().DownloadFirmware(target)) << "an empty file holds no firmware";
    // A refused download leaves no target file behind.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(TreskelUpdaterTest, WithoutAReleaseNothingIsFetched) {
    PlugIn();
    // No release and version 0.
    Form.reset(new TTreskelUpdaterForm("TR-7", nullptr, 0));
    std::string location = "unchanged";
    // The call overwrites the starting value, so an empty result shows it ran and found no
    // location.
    Controller().GetFirmwareLocation(location);
    EXPECT_EQ(location, "");
    EXPECT_FALSE(Controller().DownloadFirmware(Temp / "none.bin"));
    EXPECT_FALSE(std::filesystem::exists(Temp / "none.bin"));
}

// A server that sends a byte now and then would hold the wizard for the transfer's whole time:
// the Close button reads Cancel meanwhile, and a click on it cuts the transfer off at once and
// ends the dialog, with nothing fetched to program.
TEST_F(TreskelUpdaterTest, CancelCutsOffAFirmwareDownloadThatDrips) {
    testsupport::TLoopbackHttpServer server;
    // The server sends the file a byte every 100 ms.
    server.Drip("/drip.bin", std::chrono::milliseconds(100));
    // Saved to restore at the end; no ASSERT comes before that, so failed checks still reach the
    // restore.
    const TTransferTimeouts before = GetTransferTimeouts();
    // Long enough that only the cancel ends the transfer, short enough to bound a broken one.
    SetTransferTimeouts({5000, 20000, 20000, 0});
    Release.Url = server.Url("/drip.bin");
    Release.Sha256 = std::string(64, 'a');
    PlugIn();
    Open();
    Show();
    // Read before the transfer; afterwards Close must be back to these, the Cancel caption lasting
    // only while the transfer runs.
    const std::string caption = Form->Button_Close->GetCaption();
    const bool enabled = Form->Button_Close->GetEnabled();
    // The click waits in the queue: only a dialog that keeps answering during the transfer sees it.
    User.QueueClick(os::POINT{20, 10}, Form->Button_Close->GetHandle());
    const std::string target = Temp / "fetched.bin";
    // False because the cancel cut the transfer off.
    EXPECT_FALSE(Controller().DownloadFirmware(target));
    EXPECT_EQ(Form->GetModalResult(), vcl::mrAbort) << "the click reached the dialog during the transfer";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Form->Button_Close->GetCaption(), caption);
    EXPECT_EQ(Form->Button_Close->GetEnabled(), enabled);
    EXPECT_EQ(Board->ProgrammedContent, "") << "the board is as it was";
    SetTransferTimeouts(before);
}

// ---- The heartbeat and whole updates ----------------------------------------------------------------

class TreskelUpdaterRunTest : public TreskelUpdaterTest {
protected:
    TreskelUpdaterRunTest() {
        // The context's clock becomes the test clock, so AdvanceTestClock decides when the
        // preparation's wait is over.
        os::CurrentContext().UseTestClock(1000, 0);
        Workspace->FirmwareUpdateAvailable = true;
        PlugIn();
    }

    // From the first step through power off, jumper and power on to the firmware choice.
    void WalkToFirmwareChoice() {
        Open();
        Show();
        ASSERT_EQ(Title(), "New firmware update available");
        Next();
        ASSERT_EQ(Title(), "Power Treskel off");
        EXPECT_TRUE(Form->Image_Indicator->GetVisible());
        EXPECT_FALSE(Form->Button_Next->GetVisible());
        // The power-off step hides Next and waits for the board to leave the port; a heartbeat
        // sees it gone.
        Unplug();
        Heartbeat();
        ASSERT_EQ(Title(), "Place platform jumper");
        EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Indicator->GetPicture()->GetBitmap(),
                                               "UPDATER_INDICATOR_JMP_ON"));
        Next();
        ASSERT_EQ(Title(), "Power Treskel on");
        // The board comes back in update mode, which moves the power-on step to the firmware
        // choice.
        Board->SetType(updtest::kUpdateModeType);
        PlugIn();
        Heartbeat();
        ASSERT_EQ(Title(), "Ready to update");
    }
    // From the firmware choice through the preparation into the programming step.
    void WalkToProgramming(TTreskelUpdaterCountingBar*& bar) {
        Next();
        ASSERT_EQ(Title(), "Preparing firmware");
        EXPECT_FALSE(Form->Button_Close->GetEnabled());
        bar = CountPaints();
        // The total equals the time advanced, so the next heartbeat finds the whole wait over and
        // fills the bar in one step.
        Controller().ProgressBegin("Preparing firmware for update", kUpdaterPreparationTime);
        os::CurrentContext().AdvanceTestClock(kUpdaterPreparationTime);
        Heartbeat();
        ASSERT_EQ(Title(), "Programming firmware");
    }
};

// With the timer turned off, a direct heartbeat must still take the click, step, and turn the
// timer back on.
TEST_F(TreskelUpdaterRunTest, TheHeartbeatStepsTheMachineAndRunsOn) {
    Open();
    Form->Timer_Heartbeat->SetEnabled(false);
    Form->Button_Next->Click();
    Heartbeat();
    EXPECT_EQ(Title(), "Power Treskel off");
    EXPECT_TRUE(Form->Timer_Heartbeat->GetEnabled());
    EXPECT_FALSE(Form->GetNextPressed()) << "the click was taken";
}

TEST_F(TreskelUpdaterRunTest, WholeUpdatesEndAsTheBoardComesBack) {
    const struct {
        const char* name;
        bool chooseByHand;
        int32_t versionAfter;
        const char* endTitle;
        const char* endMessage;
        bool tryAgain; // Next offers to start over
    } cases[] = {
        {"a new version", false, PackFirmwareVersion(1, 1, 0), "Successful",
         "Successfully programmed Treskel with firmware: board-1.1.0.bin", false},
        {"the same version again", false, PackFirmwareVersion(1, 0, 0), "Firmware version not updated",
         "Programmed firmware version is the same as it was before the update", true},
        {"the same version from a file chosen by hand", true, PackFirmwareVersion(1, 0, 0), "Successful",
         "Successfully programmed Treskel with firmware: own.bin", false},
    };
    // The hand-chosen file for the third case.
    const std::string own = Temp / "own.bin";
    std::ofstream(own, std::ios::binary) << "own build";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Board and release are reset each case, since the case before changed them; Unplug and
        // PlugIn give a fresh link.
        Board->SetType(updtest::kUpdatableType);
        Board->UserCode = PackFirmwareVersion(1, 0, 0);
        Release.Url = FirmwareFile;
        Release.Version = PackFirmwareVersion(1, 1, 0);
        Unplug();
        PlugIn();
        WalkToFirmwareChoice();
        EXPECT_TRUE(Form->Button_ChooseFirmware->GetVisible());
        EXPECT_EQ(Message(), "Click Next to program Treskel with selected firmware: board-1.1.0.bin");
        if (c.chooseByHand) {
            os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {own}, 0}}));
            Form->Button_ChooseFirmwareClick(Form->Button_ChooseFirmware);
            // A heartbeat after the choice puts the new file name into the message.
            Heartbeat();
            EXPECT_EQ(Message(), "Click Next to program Treskel with selected firmware: own.bin");
        }
        TTreskelUpdaterCountingBar* bar = nullptr;
        WalkToProgramming(bar);
        EXPECT_EQ(bar->GetPosition(), 100) << "the whole wait in one step";
        // A single step from 0 to 100 paints once per point.
        EXPECT_EQ(bar->PaintedPositions.size(), 100u);
        EXPECT_FALSE(bar->GetVisible()) << "the preparation's progress ended";
        EXPECT_FALSE(Form->Button_ChooseFirmware->GetVisible());

        // Cleared so only the programming heartbeat's calls are compared, in order: callback set,
        // flash programmed from file, callback cleared.
        Board->Calls.clear();
        Heartbeat();
        ASSERT_EQ(Title(), "Power Treskel off");
        EXPECT_EQ(Board->ProgrammedContent, c.chooseByHand ? "own build" : "release 1.1.0");
        EXPECT_THAT(Board->Calls,
                    ::testing::ElementsAre("SetProgressCallback", "ProgramTargetFromFile 0 InternalFlash",
                                           "SetProgressCallback nil"));
        EXPECT_TRUE(Form->Button_Close->GetEnabled());
        Unplug();
        Heartbeat();
        ASSERT_EQ(Title(), "Remove platform jumper");
        Next();
        ASSERT_EQ(Title(), "Power Treskel on");
        Board->SetType(updtest::kUpdatableType);
        // The version the board reports after the update; the third case's hand choice set the old
        // version to 0, so 1.0.0 counts as success there but not in the second case.
        Board->UserCode = c.versionAfter;
        PlugIn();
        Heartbeat();
        EXPECT_EQ(Title(), c.endTitle);
        EXPECT_EQ(Message(), c.endMessage);
        // Every end, including the not-updated one, leaves Close giving mrOk.
        EXPECT_EQ(Form->Button_Close->GetModalResult(), vcl::mrOk);
        EXPECT_TRUE(Form->Button_Close->GetEnabled());
        EXPECT_EQ(Form->Button_Next->GetVisible(), c.tryAgain);
        if (c.tryAgain) {
            EXPECT_EQ(Form->Button_Next->GetCaption(), "&Try Again");
        }
        // Destroyed so the next case opens a new dialog.
        Form.reset();
    }
}

TEST_F(TreskelUpdaterRunTest, TheSuccessfulEndLeavesOnlyCloseFocusedAndFinishesTheMachine) {
    Board->UserCode = PackFirmwareVersion(1, 0, 0);
    WalkToFirmwareChoice();
    TTreskelUpdaterCountingBar* bar = nullptr;
    WalkToProgramming(bar);
    // This heartbeat programs the board.
    Heartbeat();
    Unplug();
    Heartbeat();
    Next();
    Board->SetType(updtest::kUpdatableType);
    Board->UserCode = PackFirmwareVersion(1, 1, 0);
    PlugIn();
    Heartbeat();
    ASSERT_EQ(Title(), "Successful");
    EXPECT_FALSE(Form->Button_Next->GetVisible());
    EXPECT_TRUE(Form->Button_Close->GetEnabled());
    EXPECT_TRUE(Form->Button_Close->GetDefault());
    EXPECT_FALSE(Form->Button_Next->GetDefault());
    EXPECT_EQ(Form->GetActiveControl(), Form->Button_Close);
    EXPECT_TRUE(TreskelUpdaterShowsPicture(Form->Image_Icon->GetPicture()->GetBitmap(), "ICON_SUCCESS"));
    // One more heartbeat finishes the machine.
    Heartbeat();
    EXPECT_TRUE(Form->GetUpdater()->IsFinished());
    // Heartbeats after the finish change nothing shown.
    Heartbeat();
    EXPECT_EQ(Title(), "Successful") << "the dialog stays as the end left it";
}

TEST_F(TreskelUpdaterRunTest, AStepThatRaisesLeavesTheHeartbeatRunning) {
    WalkToFirmwareChoice();
    TTreskelUpdaterCountingBar* bar = nullptr;
    WalkToProgramming(bar);
    // Programming now throws out of the heartbeat handler.
    Board->ProgramRaises = true;
    EXPECT_THROW(Heartbeat(), rtl::Exception);
    // The timer stays on after the exception, so the wizard keeps stepping.
    EXPECT_TRUE(Form->Timer_Heartbeat->GetEnabled());
    Board->ProgramRaises = false;
    // With the fault cleared, the same step runs again and programs the board.
    Heartbeat();
    EXPECT_EQ(Title(), "Power Treskel off") << "the next heartbeat programs again";
}

} // namespace
} // namespace gorvik
