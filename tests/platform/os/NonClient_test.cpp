// The non-client frame: where its parts answer the hit test, moving and sizing with the mouse,
// the caption buttons, a frame of the application's own, and the frame's look.
#include "common/WindowTestSupport.h"

namespace {

using namespace os;
using ostest::gOverrides;
using ostest::gSeen;
using ostest::WindowTest;

// Fixture for non-client tests, with a simulated user whose drags, clicks, moves and keys drive
// the window through queued input.
class NonClient : public WindowTest {
protected:
    TTestInput User;

    // Sends WM_NCHITTEST straight to the window, with x in the low word and y in the high word of
    // lParam, both in screen coordinates.
    static LRESULT HitAt(HWND window, int x, int y) {
        return SendMessage(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    static RECT WindowRect(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }
};

// Each case names a screen point on a window at 100..400 by 100..300 and the part the hit test
// must report for it.
TEST_F(NonClient, EveryPartOfTheFrameAnswersTheHitTest) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    struct TCase {
        int X;
        int Y;
        LRESULT Hit;
    };
    // Frame 4, caption 19 from y 104, buttons 16 x 14 from the right: close 378..394, maximise
    // 360..376, minimise 344..360, all from y 106.
    const TCase cases[] = {
        {250, 200, HTCLIENT},    {101, 200, HTLEFT},         {398, 200, HTRIGHT},       {250, 101, HTTOP},
        {250, 298, HTBOTTOM},    {101, 101, HTTOPLEFT},      {398, 298, HTBOTTOMRIGHT}, {101, 110, HTTOPLEFT},
        {398, 110, HTTOPRIGHT},  {200, 110, HTCAPTION},      {380, 110, HTCLOSE},       {365, 110, HTMAXBUTTON},
        {350, 110, HTMINBUTTON}, {99, 200, HTNOWHERE},
    };
    // The coordinates streamed with a failure show which case broke.
    for (const TCase& c : cases)
        EXPECT_EQ(HitAt(window, c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    // A popup with a caption and system menu but no sizing frame, plus the help button and a
    // client edge.
    HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr,
                       WS_EX_CONTEXTHELP | WS_EX_CLIENTEDGE);
    // x 1 lies where a sizing window answers HTLEFT, but this style has no sizing frame.
    EXPECT_EQ(HitAt(dialog, 1, 50), HTBORDER) << "no sizing without a sizing frame";
    EXPECT_EQ(HitAt(dialog, 4, 50), HTBORDER) << "the client edge";
    EXPECT_EQ(HitAt(dialog, 180, 10), HTCLOSE);
    // x 165 lies one button left of close, which holds help because this style has no minimise or
    // maximise box.
    EXPECT_EQ(HitAt(dialog, 165, 10), HTHELP) << "help in place of minimise and maximise";
}

// The caption point (200,110) is dragged by (60,40), so the window moves from 100,100 to 160,140
// and keeps its 300 by 200 size.
TEST_F(NonClient, DraggingTheCaptionMovesTheWindow) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    Pump();
    // Clearing the record here keeps the messages from creation and showing out of the checks
    // below.
    gSeen.clear();
    User.Drag(POINT{200, 110}, POINT{260, 150});
    EXPECT_EQ(WindowRect(window), (RECT{160, 140, 460, 340}));
    // Among the two loop messages, exactly one enter comes before exactly one exit.
    EXPECT_EQ(Seen(window, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
              (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    EXPECT_GE(Count(window, WM_MOVING), 1);
    // Capture must be released once the move loop ends.
    EXPECT_EQ(GetCapture(), nullptr);
    // Escape puts the window back where the drag began.
    User.QueueMove(POINT{200, 150});
    input::InjectButton(input::EButton::Left, true);
    User.QueueMove(POINT{300, 250});
    // Escape is queued before the release, so the loop is cancelled while the button is still
    // down.
    User.QueueKey(VK_ESCAPE);
    input::InjectButton(input::EButton::Left, false);
    // The queued moves, key and buttons take effect only when this pump dispatches them.
    TTestInput::PumpUntilIdle();
    EXPECT_EQ(WindowRect(window), (RECT{160, 140, 460, 340}));
}

TEST_F(NonClient, DraggingABorderSizesWithinTheTrackingLimits) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    // The right border at x 398 is dragged 52 pixels right, so the right edge moves from 400 to
    // 452.
    User.Drag(POINT{398, 200}, POINT{450, 200});
    EXPECT_EQ(WindowRect(window), (RECT{100, 100, 452, 300}));
    // Dragging the bottom edge up to y 100 would leave no height, so the tracking minimum caps it
    // at 27 (127 - 100).
    User.Drag(POINT{250, 298}, POINT{250, 100});
    EXPECT_EQ(WindowRect(window), (RECT{100, 100, 452, 127})) << "the smallest height is the tracking minimum";
    // The last WM_SIZING names the bottom edge, which shows which border the hit test gave the
    // drag.
    EXPECT_EQ(Last(window, WM_SIZING)->WParam, WMSZ_BOTTOM);
}

TEST_F(NonClient, CaptionButtonsActWhenReleasedOverThem) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 300});
    Pump();
    // Pressed, left and released elsewhere: nothing.
    User.QueueMove(POINT{385, 112});
    input::InjectButton(input::EButton::Left, true);
    User.QueueMove(POINT{200, 200});
    input::InjectButton(input::EButton::Left, false);
    // The clear comes after injecting but before pumping, so Count sees every message the press
    // and release bring.
    gSeen.clear();
    TTestInput::PumpUntilIdle();
    EXPECT_EQ(Count(window, WM_SYSCOMMAND), 0);
    EXPECT_TRUE(IsWindow(window));
    User.Click(POINT{365, 112});
    EXPECT_TRUE(IsZoomed(window)) << "the maximise button";
    ASSERT_NE(Last(window, WM_SYSCOMMAND), nullptr);
    EXPECT_EQ(Last(window, WM_SYSCOMMAND)->WParam, SC_MAXIMIZE);
    const RECT max = WindowRect(window);
    // From the right edge: frame 4, gap 2, close 16, gap 2 reach the restore button's right edge;
    // 5 more lands inside it, as 400 - 29 = 371 lies in 360..376.
    User.Click(POINT{max.right - 4 - 2 - 16 - 2 - 5, max.top + 12});
    EXPECT_FALSE(IsZoomed(window)) << "now the restore button";
    // Restored to 100..400, the close button is back at 378..394.
    User.Click(POINT{385, 112});
    EXPECT_FALSE(IsWindow(window)) << "closed through WM_SYSCOMMAND and WM_CLOSE";
}

TEST_F(NonClient, AWindowMayDrawItsOwnFrame) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100});
    // The override handles only these three messages itself and leaves all others to default
    // handling by returning false.
    gOverrides[window] = [](HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        switch (message) {
        case WM_NCCALCSIZE: {
            // With wParam set, lParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
            // proposed window rectangle; otherwise lParam is a plain RECT.
            RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
            // Taking 30 off the top and 5 off the other sides turns the 200 by 100 window into a
            // 190 by 65 client area.
            r->top += 30;
            r->left += 5;
            r->right -= 5;
            r->bottom -= 5;
            result = 0;
            return true;
        }
        case WM_NCHITTEST: {
            RECT r;
            GetWindowRect(w, &r);
            // The y in lParam is a screen coordinate, so it is compared with the window's screen
            // top; the top 30 rows act as the caption.
            result = GET_Y_LPARAM(lParam) < r.top + 30 ? HTCAPTION : HTCLIENT;
            return true;
        }
        case WM_NCPAINT: {
            HDC hdc = GetWindowDC(w);
            // Window DC coordinates start at the window's top-left corner, so this band covers the
            // 30-row caption across the full 200 width.
            RECT band{0, 0, 200, 30};
            HBRUSH blue = CreateSolidBrush(ostest::kBlue);
            FillRect(hdc, &band, blue);
            DeleteObject(blue);
            ReleaseDC(w, hdc);
            result = 0;
            return true;
        }
        default: return false;
        }
    };
    // The override is set after creation, so the frame must be recomputed through SWP_FRAMECHANGED
    // before the new client area applies.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client, (RECT{0, 0, 190, 65}));
    EXPECT_EQ(ScreenPixel(100, 10), ostest::kBlue) << "painted at once";
    // Pressing at y 10 in the custom caption and moving by (20,30) carries the window from 0,0 to
    // 20,30.
    User.Drag(POINT{100, 10}, POINT{120, 40});
    EXPECT_EQ(WindowRect(window), (RECT{20, 30, 220, 130})) << "its own caption moves it";
}

TEST_F(NonClient, TheClassicFrameLook) {
    // A 120 by 80 sizing window with a client edge, so each layer of the frame can be sampled in
    // turn from the outside in.
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 120, 80}, nullptr, WS_EX_CLIENTEDGE);
    Pump();
    EXPECT_EQ(ScreenPixel(0, 0), GetSysColor(COLOR_3DLIGHT)) << "the raised edge";
    EXPECT_EQ(ScreenPixel(1, 1), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(ScreenPixel(119, 79), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(ScreenPixel(3, 40), GetSysColor(COLOR_ACTIVEBORDER));
    // The caption starts inside the 4-pixel frame at x 4.
    EXPECT_EQ(ScreenPixel(4, 10), GetSysColor(COLOR_ACTIVECAPTION)) << "the caption's start";
    // The caption's 19 rows run from y 4 to 22, so y 23 is the first row of the sunken client
    // edge.
    EXPECT_EQ(ScreenPixel(4, 23), GetSysColor(COLOR_3DSHADOW)) << "the sunken client edge";
    // Activating another popup takes activation from the window, which must repaint its caption.
    SetActiveWindow(Make(WS_POPUP | WS_VISIBLE, RECT{500, 500, 510, 510}));
    EXPECT_NE(GetActiveWindow(), window);
    EXPECT_EQ(ScreenPixel(4, 10), GetSysColor(COLOR_INACTIVECAPTION)) << "repainted inactive";
}

TEST_F(NonClient, TheCaptionShowsTheWindowText) {
    HWND window = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 200, 60});
    // Counts pixels in the caption area (x 3..196, y 3..20) that have the caption text colour; the
    // mask drops the top byte before conversion.
    auto textPixels = [] {
        const auto shot = screen::CaptureScreen();
        int count = 0;
        for (int y = 3; y < 21; ++y)
            for (int x = 3; x < 197; ++x)
                count += gdi::PixelToColor(shot->Get(x, y) & 0xFFFFFF) == GetSysColor(COLOR_CAPTIONTEXT);
        return count;
    };
    EXPECT_EQ(textPixels(), 0);
    SetWindowText(window, "Results Summary");
    EXPECT_GT(textPixels(), 20) << "redrawn at once";
}

} // namespace
