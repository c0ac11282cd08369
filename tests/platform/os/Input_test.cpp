// Input routed as a user at the screen makes it: clicks by z-order, enabled state and capture,
// mouse activation, double clicks, leave and hover tracking, the wheel, keys and characters, the key
// state, focus and activation, the cursor, the caret and the input method.
#include "common/WindowTestSupport.h"

namespace {

using namespace os;
using ostest::gOverrides;
using ostest::gPaintColors;
using ostest::gSeen;
using ostest::WindowTest;

// User drives simulated screen input; Mouse and Typed filter the recorded messages of one window,
// keeping the order in which they arrived.
class Input : public WindowTest {
protected:
    TTestInput User;

    static std::vector<UINT> Mouse(HWND window) {
        return Seen(window, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                             WM_RBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK, WM_NCMOUSEMOVE});
    }
    // The characters that WM_CHAR brought the window.
    static std::u16string Typed(HWND window) {
        // Each WM_CHAR's wParam is appended as one UTF-16 unit in arrival order.
        std::u16string text;
        for (const ostest::TSeen& seen : gSeen)
            if (seen.Window == window && seen.Message == WM_CHAR)
                text += static_cast<char16_t>(seen.WParam);
        return text;
    }
};

TEST_F(Input, ClicksGoToTheUppermostWindowInItsClientCoordinates) {
    HWND below = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // `above` is created later, so it lies over `below` where they overlap. It starts at 100,100
    // and has a one-pixel border, so screen 250,250 becomes client 149,149.
    HWND above = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{100, 100, 300, 300});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, above);
    Pump();
    gSeen.clear();
    User.Click(POINT{250, 250});
    ASSERT_EQ(Mouse(above), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(Last(above, WM_LBUTTONDOWN)->LParam, MAKELPARAM(149, 149));
    // The press carries MK_LBUTTON in wParam; at the release no button is held any more, so wParam
    // is 0.
    EXPECT_EQ(Last(above, WM_LBUTTONDOWN)->WParam, MK_LBUTTON);
    EXPECT_EQ(Last(above, WM_LBUTTONUP)->WParam, 0u);
    EXPECT_TRUE(Mouse(below).empty());
    gSeen.clear();
    // When child is passed, the point 5,5 arrives as child's client coordinates 5,5.
    User.Click(POINT{5, 5}, child);
    EXPECT_EQ(Mouse(child), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(Last(child, WM_LBUTTONDOWN)->LParam, MAKELPARAM(5, 5));
    gSeen.clear();
    // 100,50 lies outside `above`, so the right click goes to `below`.
    User.Click(POINT{100, 50}, nullptr, input::EButton::Right);
    EXPECT_EQ(Mouse(below), (std::vector<UINT>{WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST_F(Input, APressOnAnInactiveWindowAsksItToActivate) {
    // The answer to WM_MOUSEACTIVATE, whether `other` should end up active, and whether the button
    // press should reach it.
    struct TCase {
        LRESULT Answer;
        bool Activated;
        bool Delivered;
    };
    const TCase cases[] = {{MA_ACTIVATE, true, true},
                           {MA_ACTIVATEANDEAT, true, false},
                           {MA_NOACTIVATE, false, true},
                           {MA_NOACTIVATEANDEAT, false, false}};
    for (const TCase& c : cases) {
        HWND active = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
        HWND other = Make(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
        SetActiveWindow(active);
        const LRESULT answer = c.Answer;
        // Only WM_MOUSEACTIVATE is answered with the case's value; every other message falls
        // through to default handling.
        gOverrides[other] = [answer](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            result = answer;
            return message == WM_MOUSEACTIVATE;
        };
        gSeen.clear();
        User.Click(POINT{250, 50});
        const ostest::TSeen* ask = Last(other, WM_MOUSEACTIVATE);
        ASSERT_NE(ask, nullptr);
        // wParam names the top-level window being activated, and lParam packs HTCLIENT in the low
        // word with the mouse message in the high word.
        EXPECT_EQ(reinterpret_cast<HWND>(ask->WParam), other);
        EXPECT_EQ(ask->LParam, MAKELPARAM(static_cast<WORD>(HTCLIENT), WM_LBUTTONDOWN));
        EXPECT_EQ(GetActiveWindow() == other, c.Activated) << c.Answer;
        EXPECT_EQ(Count(other, WM_LBUTTONDOWN) == 1, c.Delivered) << c.Answer;
        gSeen.clear();
        // After an activating answer, the second click lands on an active window and nothing is
        // asked. The NOACTIVATE answers leave it inactive, so it is asked again.
        User.Click(POINT{250, 50});
        EXPECT_EQ(Count(other, WM_MOUSEACTIVATE), c.Activated ? 0 : 1) << "an active window is not asked";
        DestroyWindow(active);
        DestroyWindow(other);
    }
}

TEST_F(Input, DisabledWindowsTakeNoInput) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND button = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{10, 10, 50, 50}, owner);
    gSeen.clear();
    // 20,20 lies inside the disabled child, which spans 10 to 50.
    User.Click(POINT{20, 20});
    EXPECT_TRUE(Mouse(button).empty());
    EXPECT_EQ(Mouse(owner), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}))
        << "a disabled child's mouse input goes to its parent";
    // A disabled owner of a modal window hears only that it was touched; the click brings the modal
    // window forward.
    HWND modal = Make(WS_POPUP | WS_VISIBLE, RECT{300, 300, 400, 400}, owner);
    // A disabled owner with an enabled owned popup acts as a modal dialog. Another window is
    // activated afterwards so the click has to bring the modal window back.
    EnableWindow(owner, FALSE);
    SetActiveWindow(modal);
    HWND other = Make(WS_POPUP | WS_VISIBLE, RECT{500, 0, 600, 100});
    SetActiveWindow(other);
    gSeen.clear();
    User.Click(POINT{100, 100});
    EXPECT_TRUE(Mouse(owner).empty());
    const ostest::TSeen* cursor = Last(owner, WM_SETCURSOR);
    ASSERT_NE(cursor, nullptr);
    // HTERROR is negative, so the low word is cast to SHORT before comparing.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(cursor->LParam))), HTERROR);
    EXPECT_EQ(GetActiveWindow(), modal);
}

TEST_F(Input, TheCaptureTakesEveryMouseMessage) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
    // The pointer is first put over a so that the capture starts from a known position.
    User.MoveTo(POINT{50, 50});
    SetCapture(a);
    gSeen.clear();
    User.MoveTo(POINT{250, 50});
    EXPECT_TRUE(Mouse(b).empty());
    ASSERT_NE(Last(a, WM_MOUSEMOVE), nullptr);
    EXPECT_EQ(Last(a, WM_MOUSEMOVE)->LParam, MAKELPARAM(250, 50)) << "client coordinates outside the window";
    EXPECT_EQ(Count(a, WM_SETCURSOR), 0) << "no cursor questions while captured";
    // Moving the capture to b tells a through WM_CAPTURECHANGED, with the new owner in lParam.
    SetCapture(b);
    ASSERT_NE(Last(a, WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(Last(a, WM_CAPTURECHANGED)->LParam), b);
    SendMessage(b, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr) << "the default handling of WM_CANCELMODE releases it";
    EXPECT_EQ(Last(b, WM_CAPTURECHANGED)->LParam, 0);
    gSeen.clear();
    // The pointer is still at 250,50 over b.
    Pump();
    EXPECT_EQ(Count(b, WM_MOUSEMOVE), 1) << "the window under the pointer hears of it";
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
    // The pause in ms between the clicks, the horizontal shift of the second click, and the
    // message expected for the second press.
    struct TCase {
        const char* Name;
        const char* ClassName;
        ULONGLONG Pause;
        int Shift;
        UINT Second;
    };
    // 500 ms and a shift of 2 pixels still count as a double click; 501 ms or 3 pixels do not. The
    // "TRecording" class lacks the double-click style.
    const TCase cases[] = {
        {"quick, same place", "TRecordingDbl", 0, 0, WM_LBUTTONDBLCLK},
        {"at the limit of time and place", "TRecordingDbl", 500, 2, WM_LBUTTONDBLCLK},
        {"too slow", "TRecordingDbl", 501, 0, WM_LBUTTONDOWN},
        {"too far", "TRecordingDbl", 0, 3, WM_LBUTTONDOWN},
        {"class without double clicks", "TRecording", 0, 0, WM_LBUTTONDOWN},
    };
    for (const TCase& c : cases) {
        HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0, c.ClassName);
        User.Click(POINT{50, 50});
        Context().AdvanceTestClock(c.Pause);
        gSeen.clear();
        User.Click(POINT{50 + c.Shift, 50});
        const std::vector<UINT> presses = Seen(window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        EXPECT_EQ(presses, std::vector<UINT>{c.Second}) << c.Name;
        // Advancing 1000 ms between cases keeps one case's click from pairing with a click of the
        // next case.
        Context().AdvanceTestClock(1000);
        DestroyWindow(window);
    }
    // A third press after a double click starts anew.
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0, "TRecordingDbl");
    gSeen.clear();
    User.Click(POINT{50, 50});
    User.Click(POINT{50, 50});
    User.Click(POINT{50, 50});
    EXPECT_EQ(Seen(window, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, TheFrameGetsNonClientMessages) {
    HWND window = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 200, 100});
    // Consuming WM_NCLBUTTONDOWN keeps default handling from starting a move of the window; the
    // message is still recorded.
    gOverrides[window] = [](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        return message == WM_NCLBUTTONDOWN; // no moving about in this test
    };
    gSeen.clear();
    User.DoubleClick(POINT{50, 10});
    EXPECT_EQ(Mouse(window), (std::vector<UINT>{WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCMOUSEMOVE,
                                                WM_NCLBUTTONDBLCLK, WM_NCLBUTTONUP}))
        << "the frame gets double clicks without the class style";
    EXPECT_EQ(Last(window, WM_NCLBUTTONDOWN)->WParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(Last(window, WM_NCLBUTTONDOWN)->LParam, MAKELPARAM(50, 10)) << "screen coordinates";
}

TEST_F(Input, TrackingReportsLeavingAndHovering) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
    User.MoveTo(POINT{50, 50});
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = a;
    // With a hover time of 100 ms, nothing is posted at 99 ms. The one-pixel move does not restart
    // the timer, so one more ms reaches 100 and hover is posted with client coordinates 51,50.
    track.dwHoverTime = 100;
    ASSERT_TRUE(TrackMouseEvent(&track));
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    TrackMouseEvent(&query);
    EXPECT_EQ(query.hwndTrack, a);
    EXPECT_EQ(query.dwFlags & (TME_LEAVE | TME_HOVER), TME_LEAVE | TME_HOVER);
    gSeen.clear();
    Context().AdvanceTestClock(99);
    Pump();
    EXPECT_EQ(Count(a, WM_MOUSEHOVER), 0);
    User.MoveTo(POINT{51, 50}); // within the hover rectangle: the time runs on
    Context().AdvanceTestClock(1);
    Pump();
    EXPECT_EQ(Count(a, WM_MOUSEHOVER), 1);
    EXPECT_EQ(Last(a, WM_MOUSEHOVER)->LParam, MAKELPARAM(51, 50));
    Context().AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(Count(a, WM_MOUSEHOVER), 1) << "once per request";
    // Leaving for b reports WM_MOUSELEAVE to a and ends the request, so returning to a reports
    // nothing new.
    User.MoveTo(POINT{250, 50});
    EXPECT_EQ(Count(a, WM_MOUSELEAVE), 1);
    User.MoveTo(POINT{50, 50});
    EXPECT_EQ(Count(a, WM_MOUSELEAVE), 1) << "once per request";
    // Asking while the pointer is elsewhere reports leaving at once.
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = b;
    TrackMouseEvent(&track);
    Pump();
    EXPECT_EQ(Count(b, WM_MOUSELEAVE), 1);
}

TEST_F(Input, ALoopPollingTheButtonSeesItDownUntilTheReleaseIsTaken) {
    // The drag loop of a rack panel: messages are read while the button is held.
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    // -1 means the press never arrived. The nested loop counts moves while it holds the capture
    // and the asynchronous button state reads as down.
    int moves = -1;
    gOverrides[window] = [&moves](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_LBUTTONDOWN)
            return false;
        moves = 0;
        SetCapture(w);
        MSG msg;
        // GetAsyncKeyState is negative while the button is down. The loop needs it to stay down
        // until WM_LBUTTONUP is read; otherwise it would stop before seeing all the moves.
        while (GetCapture() == w && GetAsyncKeyState(VK_LBUTTON) < 0) {
            if (GetMessage(&msg, nullptr, 0, 0) <= 0)
                break;
            if (msg.message == WM_MOUSEMOVE)
                ++moves;
            if (msg.message == WM_LBUTTONUP)
                break;
        }
        ReleaseCapture();
        return true;
    };
    // The drag is made in five steps, so the nested loop must read exactly five moves.
    User.Drag(POINT{10, 10}, POINT{110, 10}, nullptr, 5);
    EXPECT_EQ(moves, 5);
    EXPECT_FALSE(User.RanDry());
}

TEST_F(Input, TrackingTheFrameReportsLeavingIt) {
    HWND window = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{0, 0, 200, 100});
    User.MoveTo(POINT{50, 10});
    // 50,10 lies in the caption, so the move arrives as a non-client move with HTCAPTION.
    EXPECT_EQ(Last(window, WM_NCMOUSEMOVE)->WParam, static_cast<WPARAM>(HTCAPTION));
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE | TME_NONCLIENT;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
    // 60,12 is still within the caption, so nothing is reported; 60,60 is in the client area.
    User.MoveTo(POINT{60, 12});
    EXPECT_EQ(Count(window, WM_NCMOUSELEAVE), 0);
    User.MoveTo(POINT{60, 60});
    EXPECT_EQ(Count(window, WM_NCMOUSELEAVE), 1) << "into the client area is out of the frame";
    EXPECT_EQ(Count(window, WM_MOUSELEAVE), 0);
}

TEST_F(Input, AChildOfTheDesktopIsNeverActivated) {
    HWND form = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // A desktop child tool window, made topmost and shown with SWP_NOACTIVATE, gets the button
    // press while the activation stays with form.
    HWND list = Make(WS_CHILD | WS_BORDER, RECT{300, 0, 400, 100}, GetDesktopWindow(), WS_EX_TOOLWINDOW);
    SetWindowPos(list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_EQ(GetActiveWindow(), form);
    gSeen.clear();
    User.Click(POINT{350, 50});
    EXPECT_EQ(GetActiveWindow(), form);
    EXPECT_EQ(Count(list, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(GetParent(list), GetDesktopWindow());
}

TEST_F(Input, TheWheelTurnsForTheFocusAndClimbsToParents) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, top);
    SetFocus(child);
    gSeen.clear();
    // 150,150 lies over top, not over child; lParam carries the screen coordinates of the pointer.
    User.Wheel(POINT{150, 150}, -WHEEL_DELTA);
    const ostest::TSeen* wheel = Last(child, WM_MOUSEWHEEL);
    ASSERT_NE(wheel, nullptr) << "the focus window, not the one under the pointer";
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->WParam), -WHEEL_DELTA);
    EXPECT_EQ(wheel->LParam, MAKELPARAM(150, 150));
    EXPECT_EQ(Count(top, WM_MOUSEWHEEL), 1) << "left alone, it goes up to the parent";
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND edit = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, top);
    SetFocus(edit);
    gSeen.clear();
    // "\xC3\xA9" is the UTF-8 form of é, which Typed sees as the single UTF-16 unit U+00E9.
    User.Type("Ab1!?\xC3\xA9");
    EXPECT_EQ(Typed(edit), u"Ab1!?\u00E9");
    EXPECT_EQ(Count(edit, WM_KEYDOWN), 9) << "Shift three times, five keys and the packet of the accented letter";
    gSeen.clear();
    // Ctrl+S gives 19, because S is the nineteenth letter.
    User.Key('S', {VK_CONTROL});
    EXPECT_EQ(Typed(edit), std::u16string(1, char16_t{19})) << "Ctrl with a letter types a control character";
    gSeen.clear();
    // Alt's own press and X's press both arrive as WM_SYSKEYDOWN. Bit 29 of the WM_SYSCHAR lParam
    // is set because Alt is held.
    User.Key('X', {VK_MENU});
    EXPECT_EQ(Seen(edit, {WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP}))
        << "with Alt held, system keys (Alt's own release is a plain key up)";
    EXPECT_TRUE(Last(edit, WM_SYSCHAR)->LParam & (LPARAM{1} << 29));
    // Without a focus the active window gets them as system keys.
    SetFocus(nullptr);
    gSeen.clear();
    User.Key(VK_RETURN);
    EXPECT_EQ(Seen(top, {WM_KEYDOWN, WM_SYSKEYDOWN}), std::vector<UINT>{WM_SYSKEYDOWN});
}

TEST_F(Input, TheKeyStateFollowsTheQueueTheAsynchronousStateTheKeys) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetFocus(top);
    // The key is queued but not read yet, so the asynchronous state has not changed.
    input::InjectKey(VK_SHIFT, true);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0) << "not taken from the queue yet";
    MSG msg;
    // A peek without removal updates the asynchronous state, while GetKeyState follows only
    // messages already read; Pump reads the key.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "its message not read yet";
    Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    User.KeyUp(VK_SHIFT);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Caps Lock toggles the low bit of GetKeyState, and while it is on a plain "a" is typed as
    // "A".
    User.Key(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "toggled";
    gSeen.clear();
    User.Type("a");
    EXPECT_EQ(Typed(top), u"A") << "Caps Lock shifts letters";
    User.Key(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    const ostest::TSeen* down = Last(top, WM_KEYDOWN);
    ASSERT_NE(down, nullptr);
    // Bits 16 to 23 of lParam hold the scan code, 0x3A for Caps Lock.
    EXPECT_EQ((down->LParam >> 16) & 0xFF, 0x3A) << "the scan code";
}

TEST_F(Input, FocusAndActivationMessages) {
    HWND first = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND a = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, first);
    HWND b = Make(WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10}, first);
    HWND second = Make(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
    // second was created last, so it is active and already has the focus.
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second) << "the default handling of WM_ACTIVATE takes the focus";
    gSeen.clear();
    // Activating first takes the focus there before it moves on to the child.
    EXPECT_EQ(SetFocus(a), first);
    EXPECT_EQ(GetActiveWindow(), first) << "focus in another top-level window activates it";
    // second first gets WM_NCACTIVATE and WM_ACTIVATE with WA_INACTIVE, and only then loses the
    // focus.
    EXPECT_EQ(Seen(second, {WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}),
              (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS}));
    EXPECT_EQ(LOWORD(Last(second, WM_ACTIVATE)->WParam), WA_INACTIVE);
    EXPECT_EQ(Seen(first, {WM_NCACTIVATE, WM_ACTIVATE}), (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
    gSeen.clear();
    SetFocus(b);
    // WM_KILLFOCUS names the new focus in wParam, and WM_SETFOCUS names the previous one.
    EXPECT_EQ(Seen(a, {WM_KILLFOCUS}), std::vector<UINT>{WM_KILLFOCUS});
    EXPECT_EQ(reinterpret_cast<HWND>(Last(a, WM_KILLFOCUS)->WParam), b);
    EXPECT_EQ(reinterpret_cast<HWND>(Last(b, WM_SETFOCUS)->WParam), a);

    // The user leaves for another application and comes back with a click.
    gSeen.clear();
    // Switching away sends WM_ACTIVATEAPP FALSE to the top-level windows and clears both the
    // activation and the focus.
    input::DeactivateApplication();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(Last(first, WM_ACTIVATEAPP)->WParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(Last(second, WM_ACTIVATEAPP)->WParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(Count(b, WM_KILLFOCUS), 1);
    gSeen.clear();
    // A click brings the application back: second gets WM_ACTIVATEAPP TRUE and WA_CLICKACTIVE.
    User.Click(POINT{250, 50});
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(Last(second, WM_ACTIVATEAPP)->WParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(LOWORD(Last(second, WM_ACTIVATE)->WParam), WA_CLICKACTIVE);
    // Destroying the active window hands the activation on.
    DestroyWindow(second);
    EXPECT_EQ(GetActiveWindow(), first);
}

TEST_F(Input, TheCursorIsAskedForOnEveryMovement) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, top);
    User.MoveTo(POINT{20, 20});
    // With no override, default handling of WM_SETCURSOR sets the class cursor, the arrow.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW)) << "the class cursor";
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // The parent sets the hand and returns TRUE, which keeps the default handling from setting the
    // class cursor afterwards.
    gOverrides[top] = [hand](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_SETCURSOR)
            return false;
        SetCursor(hand);
        result = TRUE;
        return true;
    };
    gSeen.clear();
    User.MoveTo(POINT{21, 20});
    EXPECT_EQ(GetCursor(), hand) << "the parent is asked first";
    const ostest::TSeen* asked = Last(child, WM_SETCURSOR);
    ASSERT_NE(asked, nullptr);
    // child is the window under the pointer, so it is asked with HTCLIENT and WM_MOUSEMOVE.
    EXPECT_EQ(asked->LParam, MAKELPARAM(static_cast<WORD>(HTCLIENT), WM_MOUSEMOVE));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (POINT{21, 20}));
    // 5000,-5 is clamped to 1023,0, the last column and the first row of the screen.
    SetCursorPos(5000, -5);
    GetCursorPos(&p);
    EXPECT_EQ(p, (POINT{1023, 0})) << "kept on the screen";
    // Resource id 1 is no known cursor, so LoadCursor returns null.
    EXPECT_EQ(LoadCursor(nullptr, reinterpret_cast<const char*>(uintptr_t{1})), nullptr);
}

TEST_F(Input, TheCaretBlinksOnTheClock) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    gPaintColors[window] = RGB(0, 0, 0);
    Pump();
    // With a 500 ms blink time, each 500 ms advance followed by a pump flips the caret.
    SetCaretBlinkTime(500);
    // The caret is 2 wide and 10 high at 10,20, so it covers x 10 to 11 and y 20 to 29. That is
    // why 11,29 shows white and 12,20 stays black.
    ASSERT_TRUE(CreateCaret(window, nullptr, 2, 10));
    SetCaretPos(10, 20);
    EXPECT_EQ(ScreenPixel(10, 20), RGB(0, 0, 0)) << "hidden until shown";
    ShowCaret(window);
    EXPECT_EQ(ScreenPixel(10, 20), RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(11, 29), RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(12, 20), RGB(0, 0, 0));
    Context().AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(ScreenPixel(10, 20), RGB(0, 0, 0)) << "blinked off";
    Context().AdvanceTestClock(500);
    Pump();
    EXPECT_EQ(ScreenPixel(10, 20), RGB(255, 255, 255));
    // Painting hides it and puts it back on top of what was painted.
    InvalidateRect(window, nullptr, FALSE);
    Pump();
    EXPECT_EQ(ScreenPixel(10, 20), RGB(255, 255, 255));
    // Moving the caret while it is hidden and then showing it draws it only at the new position,
    // 30,30.
    HideCaret(window);
    EXPECT_EQ(ScreenPixel(10, 20), RGB(0, 0, 0));
    SetCaretPos(30, 30);
    ShowCaret(window);
    EXPECT_EQ(ScreenPixel(30, 30), RGB(255, 255, 255));
    POINT at;
    GetCaretPos(&at);
    EXPECT_EQ(at, (POINT{30, 30}));
    DestroyCaret();
    EXPECT_EQ(ScreenPixel(30, 30), RGB(0, 0, 0));
}

TEST_F(Input, AnInputMethodResultArrivesAsCharacters) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    // No input method is installed yet, so ImmGetContext returns null; SetInputMethod(true)
    // installs one.
    EXPECT_EQ(ImmGetContext(window), nullptr) << "no input method installed";
    input::SetInputMethod(true);
    HIMC context = ImmGetContext(window);
    ASSERT_NE(context, nullptr);
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{7, 3};
    // The CFS_POINT position is stored for the window and can be read back through
    // GetInputMethodSettings.
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(window, context);
    EXPECT_EQ(input::GetInputMethodSettings(window).WindowPosition, (POINT{7, 3}));
    LONG reported = -5;
    // The length is read while WM_IME_COMPOSITION is handled. Called with a null buffer,
    // ImmGetCompositionStringW returns the size in bytes. The override returns false so default
    // handling still produces the WM_IME_CHAR messages.
    gOverrides[window] = [&reported](HWND w, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_IME_COMPOSITION && (lParam & GCS_RESULTSTR)) {
            HIMC imc = ImmGetContext(w);
            reported = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
            ImmReleaseContext(w, imc);
        }
        return false;
    };
    gSeen.clear();
    input::CompleteComposition(u"\u65E5\u672C");
    Pump();
    EXPECT_EQ(reported, 4) << "two UTF-16 units";
    // Both WM_IME_CHAR messages come before the two WM_CHAR messages, one pair per character.
    EXPECT_EQ(Seen(window, {WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_IME_CHAR, WM_CHAR}),
              (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION, WM_IME_CHAR,
                                 WM_IME_CHAR, WM_CHAR, WM_CHAR}));
    EXPECT_EQ(Typed(window), u"\u65E5\u672C");
    gSeen.clear();
    // The notification command arrives in WM_IME_NOTIFY's wParam.
    input::NotifyInputMethod(IMN_SETOPENSTATUS);
    EXPECT_EQ(Last(window, WM_IME_NOTIFY)->WParam, IMN_SETOPENSTATUS);
}

} // namespace
