// The XP-look dialog frame: applied only in the library's look, its measurements, where caption
// buttons, icon and text go, hit-testing order, the caption buttons and the mouse, the window
// region with cut top corners, and the lowest height.
#include "RTL/COMPONENTS/XP/XPThemeForm.h"

#include "RTL/COMPONENTS/XP/XPControls.h"

#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::VclTest;

// Every test builds its forms owned by the application object, and the destructor calls
// FinalizeXPControls after each test, including tests that never call UseXPLook.
class XPThemeForms : public VclTest {
protected:
    ~XPThemeForms() override { FinalizeXPControls(); }
    // Reports the system as version 5.0 before InitXPControls and UpdateXPColors run, so both see
    // that version. An ASSERT inside this void helper only returns from the helper, so a test
    // whose look did not switch carries on and fails in its own expectations.
    void UseXPLook() {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = 5;
        facts.MinorVersion = 0;
        Context().SetFacts(facts);
        InitXPControls();
        UpdateXPColors();
        ASSERT_EQ(GetXPThemeMode(), xtmXPLook);
    }
    // Width 300 and height 200 are the numbers the expectations below are written against.
    vcl::TForm* MakeDialog(vcl::TBorderStyle style, vcl::TBorderIcons icons) {
        auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
        form->SetBorderStyle(style);
        form->SetBorderIcons(icons);
        form->SetBounds(40, 40, 300, 200);
        form->SetCaption("Results Summary");
        return form;
    }
    // Returns the first theme frame among the components the form owns; nullptr means
    // ApplyXPFormTheme attached none.
    static TThemeForm* FrameOf(vcl::TForm* form) {
        for (int i = 0; i < form->GetComponentCount(); ++i)
            if (auto* frame = dynamic_cast<TThemeForm*>(form->GetComponent(i)))
                return frame;
        return nullptr;
    }
    // The sent WM_SYSCOMMAND codes waiting for the dialog.
    static std::vector<os::WPARAM> PostedCommands(os::HWND window) {
        std::vector<os::WPARAM> codes;
        os::MSG msg;
        // PM_REMOVE with WM_SYSCOMMAND as both filter bounds drains only those messages for this
        // window, so each call returns just what was posted since the previous one.
        while (os::PeekMessage(&msg, window, os::WM_SYSCOMMAND, os::WM_SYSCOMMAND, os::PM_REMOVE))
            codes.push_back(msg.wParam);
        return codes;
    }
};

// Without UseXPLook the form gets no frame component and keeps its height of 200 and its colour.
TEST_F(XPThemeForms, OtherThemeModesKeepTheSystemFrame) {
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsDialog, {vcl::biSystemMenu});
    const vcl::TColor color = form->GetColor();
    ApplyXPFormTheme(form);
    EXPECT_EQ(FrameOf(form), nullptr);
    EXPECT_EQ(form->GetHeight(), 200);
    EXPECT_EQ(form->GetColor(), color);
}

TEST_F(XPThemeForms, TheMeasurementsFollowTheCaptionFont) {
    UseXPLook();
    TFormThemeData_WinXP* data = TFormThemeData_WinXP::Instance();
    // Metric 2 is the base t of the table below: index 1 is t + 12 and index 11 is 0. For example,
    // t = 18 makes metric 1 equal to 30.
    const int t = data->GetMetric(2);
    EXPECT_GT(t, 0);
    const int expected[] = {4, t + 12, t, 2, 6, 6, 3, 16, 8, 4, 2, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(data->GetMetric(i), expected[i]) << i;
    EXPECT_EQ(data->GetFaceColor(), 0xD8E9EC);
    EXPECT_EQ(data->GetCaptionFont()->GetHeight(), -13);

    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsDialog, {vcl::biSystemMenu});
    ApplyXPFormTheme(form);
    ASSERT_NE(FrameOf(form), nullptr);
    // The form grows by metric 1 minus the system caption height minus 4: with metric 1 at 30 and
    // a system caption of 19, the height is 200 + 30 - 19 - 4 = 207.
    EXPECT_EQ(form->GetHeight(), 200 + (t + 12) - data->GetSystemCaptionHeight() - 4);
    EXPECT_EQ(form->GetColor(), 0xD8E9EC);
}

TEST_F(XPThemeForms, ElementsFollowBorderStyleAndIcons) {
    UseXPLook();
    // s = c - 9 is the room each caption button takes in the expected text bounds; with c = 30, s
    // is 21.
    const int c = TFormThemeData_WinXP::Instance()->GetMetric(1);
    const int s = c - 9;
    const int w = 300;
    // Text starts at 8 without an icon and at 4 + 2 + 16 + 4 = 26 with one. With s = 21, the help
    // dialog's text ends at 300 - 6 - 42 - 2 - 4 = 246.
    const struct {
        vcl::TBorderStyle Style;
        vcl::TBorderIcons Icons;
        bool Icon, Help, Minimize, Maximize, Close;
        int TextLeft, TextRight;
    } cases[] = {
        {vcl::TBorderStyle::bsDialog, {vcl::biSystemMenu, vcl::biHelp}, false, true, false, false, true, 8,
         w - 6 - 2 * s - 2 - 4},
        {vcl::TBorderStyle::bsDialog, {}, false, false, false, false, false, 8, w - 8},
        {vcl::TBorderStyle::bsSizeable, {vcl::biSystemMenu, vcl::biMaximize}, true, false, true, true, true,
         4 + 2 + 16 + 4, w - 6 - 3 * s - 4 - 4},
        {vcl::TBorderStyle::bsSingle, {vcl::biSystemMenu}, true, false, false, false, true, 4 + 2 + 16 + 4,
         w - 6 - s - 4},
    };
    for (const auto& k : cases) {
        vcl::TForm* form = MakeDialog(k.Style, k.Icons);
        ApplyXPFormTheme(form);
        TThemeForm* frame = FrameOf(form);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(vcl::RectWidth(frame->IconRect()) > 0, k.Icon);
        EXPECT_EQ(frame->IsShown(cbHelp), k.Help);
        EXPECT_EQ(frame->IsShown(cbMinimize), k.Minimize);
        EXPECT_EQ(frame->IsShown(cbMaximize), k.Maximize);
        EXPECT_EQ(frame->IsShown(cbClose), k.Close);
        const vcl::TRect text = frame->CaptionTextRect(w);
        EXPECT_EQ(text.left, k.TextLeft);
        EXPECT_EQ(text.right, k.TextRight);
        // The third case asks only for biMaximize, yet minimize is shown next to it, in state 3.
        if (k.Minimize) {
            EXPECT_EQ(frame->ButtonState(cbMinimize), 3) << "minimize drawn disabled without its icon";
        }
        form->Free();
    }
}

TEST_F(XPThemeForms, HitTestsFindButtonsThenSizingEdgesThenTheCaption) {
    UseXPLook();
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsSizeable, {vcl::biSystemMenu, vcl::biMinimize, vcl::biMaximize});
    ApplyXPFormTheme(form);
    form->Show();
    Pump();
    TThemeForm* frame = FrameOf(form);
    os::RECT window;
    os::GetWindowRect(form->GetHandle(), &window);
    // hit adds window.left and window.top because WM_NCHITTEST takes screen coordinates, while the
    // frame's rectangles and the x, y passed to hit are relative to the window.
    const int w = window.right - window.left;
    auto hit = [&](int x, int y) {
        return form->Perform(os::WM_NCHITTEST, 0, os::MAKELPARAM(window.left + x, window.top + y));
    };
    auto centre = [&](const vcl::TRect& r) { return hit((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    EXPECT_EQ(centre(frame->IconRect()), os::HTSYSMENU);
    EXPECT_EQ(centre(frame->ButtonRect(cbClose, w)), os::HTCLOSE);
    EXPECT_EQ(centre(frame->ButtonRect(cbMaximize, w)), os::HTMAXBUTTON);
    EXPECT_EQ(centre(frame->ButtonRect(cbMinimize, w)), os::HTMINBUTTON);
    // x = 120, y = 12 lies in the caption band, well left of the buttons at the right end of the
    // 300-pixel window.
    EXPECT_EQ(hit(120, 12), os::HTCAPTION);
    const os::LRESULT edge = hit(0, 12);
    EXPECT_TRUE(edge == os::HTLEFT || edge == os::HTTOPLEFT) << edge << ": the sizing edge stands in the caption band";
    EXPECT_EQ(hit(120, 100), os::HTCLIENT);
}

TEST_F(XPThemeForms, CaptionButtonsPostTheirCommandOnlyWhenReleasedOnThem) {
    UseXPLook();
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsSizeable, {vcl::biSystemMenu, vcl::biMaximize});
    ApplyXPFormTheme(form);
    form->Show();
    Pump();
    TThemeForm* frame = FrameOf(form);
    const os::HWND window = form->GetHandle();
    os::RECT r;
    os::GetWindowRect(window, &r);
    const int w = r.right - r.left;
    auto at = [&](int button) {
        const vcl::TRect b = frame->ButtonRect(button, w);
        return os::POINT{r.left + (b.left + b.right) / 2, r.top + (b.top + b.bottom) / 2};
    };
    auto press = [&](int button) {
        const os::POINT p = at(button);
        // Every press is sent with HTCLOSE as its hit code. The later SC_MAXIMIZE shows that the
        // frame picks the button from the point in lParam, not from the hit code.
        form->Perform(os::WM_NCLBUTTONDOWN, os::HTCLOSE, os::MAKELPARAM(p.x, p.y));
    };
    // WM_MOUSEMOVE goes out with a zero lParam, so the pressed-button changes checked after it
    // come from the cursor position set just before.
    auto moveTo = [&](os::POINT p) {
        os::input::InjectMouseMove(p);
        os::TTestInput::PumpUntilIdle();
        os::SetCursorPos(p.x, p.y);
        form->Perform(os::WM_MOUSEMOVE, 0, 0);
    };
    press(cbClose);
    EXPECT_EQ(frame->GetPressedButton(), cbClose);
    moveTo({r.left + 100, r.top + 100});
    EXPECT_EQ(frame->GetPressedButton(), cbNone) << "left it";
    moveTo(at(cbClose));
    EXPECT_EQ(frame->GetPressedButton(), cbClose) << "back on it";
    form->Perform(os::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(PostedCommands(window), std::vector<os::WPARAM>{os::SC_CLOSE});

    press(cbClose);
    moveTo({r.left + 100, r.top + 100});
    form->Perform(os::WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(PostedCommands(window).empty()) << "released elsewhere";

    press(cbMinimize);
    form->Perform(os::WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(PostedCommands(window).empty()) << "minimize without its icon is disabled";
    // Maximize, asked for by biMaximize, posts SC_MAXIMIZE after the same press and release.
    press(cbMaximize);
    form->Perform(os::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(PostedCommands(window), std::vector<os::WPARAM>{os::SC_MAXIMIZE});
}

TEST_F(XPThemeForms, TheRegionCutsTheTopCornersOnly) {
    UseXPLook();
    const os::HRGN region = TFormThemeData_WinXP::Instance()->CreateFrameRegion(100, 50);
    // Pixels cut from each end of rows 0 to 5 of a 100 by 50 region. In row 0, x = 0 to 4 and 95
    // to 99 are outside, while x = 5 and 94 are inside. From row 5 down, the full width is inside.
    const int cut[] = {5, 3, 2, 1, 1, 0};
    for (int row = 0; row < 6; ++row) {
        if (cut[row] > 0) {
            EXPECT_EQ(os::PtInRegion(region, cut[row] - 1, row), 0) << "row " << row;
            EXPECT_EQ(os::PtInRegion(region, 100 - cut[row], row), 0) << "row " << row;
        }
        EXPECT_NE(os::PtInRegion(region, cut[row], row), 0) << "row " << row;
        EXPECT_NE(os::PtInRegion(region, 99 - cut[row], row), 0) << "row " << row;
    }
    EXPECT_NE(os::PtInRegion(region, 0, 49), 0);
    EXPECT_NE(os::PtInRegion(region, 99, 49), 0);
    os::DeleteObject(region);
}

TEST_F(XPThemeForms, TheRegionFollowsTheWindowGrowingAndShrinking) {
    UseXPLook();
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsSizeable, {vcl::biSystemMenu});
    ApplyXPFormTheme(form);
    form->Show();
    Pump();
    // box stays zero when GetWindowRgn reports no region, so a missing region shows up as 0 by 0.
    auto regionSize = [&]() {
        const os::HRGN region = os::CreateRectRgn(0, 0, 0, 0);
        os::RECT box{};
        if (os::GetWindowRgn(form->GetHandle(), region) != 0)
            os::GetRgnBox(region, &box);
        os::DeleteObject(region);
        return std::pair<int, int>(box.right - box.left, box.bottom - box.top);
    };
    EXPECT_EQ(regionSize(), std::make_pair(form->GetWidth(), form->GetHeight()));
    // Growing by 60 in width and 20 in height: the region matches before any Pump.
    form->SetBounds(40, 40, 360, form->GetHeight() + 20);
    EXPECT_EQ(regionSize(), std::make_pair(360, form->GetHeight())) << "set while growing";
    const int height = form->GetHeight();
    // A smaller size only marks the region; the frame paint that follows the change sets it.
    form->SetBounds(40, 40, 250, height - 40);
    Pump();
    EXPECT_EQ(regionSize(), std::make_pair(250, height - 40));
}

TEST_F(XPThemeForms, TheDialogCannotBeLowerThanCaptionAndBorder) {
    UseXPLook();
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsSizeable, {vcl::biSystemMenu});
    ApplyXPFormTheme(form);
    form->HandleNeeded();
    os::MINMAXINFO info{};
    // MINMAXINFO starts zeroed, so ptMinTrackSize.y holds only what the form's handling writes.
    form->Perform(os::WM_GETMINMAXINFO, 0, reinterpret_cast<os::LPARAM>(&info));
    // With metric 1 at 30, the dialog can be no lower than 34 pixels.
    EXPECT_EQ(info.ptMinTrackSize.y, TFormThemeData_WinXP::Instance()->GetMetric(1) + 4);
}

TEST_F(XPThemeForms, TheFrameOnTheScreen) {
    UseXPLook();
    vcl::TForm* form = MakeDialog(vcl::TBorderStyle::bsDialog, {vcl::biSystemMenu, vcl::biHelp});
    ApplyXPFormTheme(form);
    form->Show();
    Pump();
    const auto shot = os::screen::CaptureWindow(form->GetHandle());
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/xp_dialog_frame.png";
    // A mismatch reports the comparison's message; a diff file path in the test temp directory is
    // passed along.
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_xp_dialog_frame.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

} // namespace
} // namespace gorvik
