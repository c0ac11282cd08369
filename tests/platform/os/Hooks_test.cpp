// Hooks of the GUI thread: the mouse hook sees mouse messages before their windows and may drop
// them, the sent-message hook sees what is sent but not what is dispatched, the read hook sees and
// may change every message read; chains run newest first.
#include "common/WindowTestSupport.h"

#include "os/Hooks.h"
#include "os/LastError.h"
#include "os/Sync.h"

namespace {

using namespace os;
using ostest::gSeen;
using ostest::WindowTest;

// Each mouse hook call is recorded as text in the order the hooks ran, so the chain order can be
// compared.
std::vector<std::string> gCalls;
HHOOK gFirst = nullptr;
HHOOK gSecond = nullptr;
// When this is set, SecondMouseHook swallows left button presses.
bool gDropDowns = false;

// Records code, message, point and hit-test code. For example, "first 0 512 10,20 1" is HC_ACTION,
// WM_MOUSEMOVE, the pointer and HTCLIENT.
LRESULT FirstMouseHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    gCalls.push_back("first " + std::to_string(code) + " " + std::to_string(wParam) + " " +
                     std::to_string(info->pt.x) + "," + std::to_string(info->pt.y) + " " +
                     std::to_string(info->wHitTestCode));
    return CallNextHookEx(gFirst, code, wParam, lParam);
}

LRESULT SecondMouseHook(int code, WPARAM wParam, LPARAM lParam) {
    gCalls.push_back("second " + std::to_string(wParam));
    // Returning nonzero without calling the next hook ends the chain: the older hook never sees
    // the press and the window does not get it.
    if (gDropDowns && wParam == WM_LBUTTONDOWN)
        return 1;
    return CallNextHookEx(gSecond, code, wParam, lParam);
}

std::vector<UINT> gSent;
LRESULT SentHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // Only messages from WM_USER upward are recorded, so messages the window receives on its own
    // do not disturb the comparison.
    if (sent->message >= WM_USER)
        gSent.push_back(sent->message);
    EXPECT_EQ(wParam, 1u) << "sent by this thread";
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT ReadHook(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // The message is changed only on a removing read (PM_REMOVE), so the window is dispatched
    // WM_USER + 2 instead.
    if (msg->message == WM_USER + 1 && wParam == PM_REMOVE)
        msg->message = WM_USER + 2;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HHOOK gSelfRemoving = nullptr;
int gSelfRemovingCalls = 0;
// The hook removes itself on its first call but still passes the message on with its now-stale
// handle. Later events skip it while the older hook keeps running.
LRESULT SelfRemovingHook(int code, WPARAM wParam, LPARAM lParam) {
    ++gSelfRemovingCalls;
    UnhookWindowsHookEx(gSelfRemoving);
    return CallNextHookEx(gSelfRemoving, code, wParam, lParam);
}

class Hooks : public WindowTest {
protected:
    // The globals outlive each fixture, so they are reset at the start of every test.
    Hooks() {
        gCalls.clear();
        gSent.clear();
        gDropDowns = false;
    }
    TTestInput User;
};

TEST_F(Hooks, MouseHooksRunNewestFirstAndMayDropAMessage) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    // The first hook is installed for this thread and the second for all threads (0). The second
    // is newer, so it runs first.
    gFirst = SetWindowsHookEx(WH_MOUSE, FirstMouseHook, nullptr, GetCurrentThreadId());
    gSecond = SetWindowsHookEx(WH_MOUSE, SecondMouseHook, nullptr, 0);
    ASSERT_NE(gFirst, nullptr);
    ASSERT_NE(gSecond, nullptr);
    User.MoveTo(POINT{10, 20});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"second 512", "first 0 512 10,20 1"}));
    gCalls.clear();
    gDropDowns = true;
    gSeen.clear();
    User.Click(POINT{10, 20});
    EXPECT_EQ(Count(window, WM_LBUTTONDOWN), 0) << "dropped by the hook";
    EXPECT_EQ(Count(window, WM_LBUTTONUP), 1);
    // A read that leaves the message queued tells the hooks so.
    UnhookWindowsHookEx(gSecond);
    gCalls.clear();
    // With the second hook removed, a peek that leaves the move queued reaches the first hook with
    // code 3, HC_NOREMOVE.
    input::InjectMouseMove(POINT{30, 30});
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 3 512 30,30 1"}));
    // Pumping takes the queued move away so that it does not linger into later steps.
    Pump();
    EXPECT_FALSE(UnhookWindowsHookEx(gSecond)) << "already removed";
    EXPECT_TRUE(UnhookWindowsHookEx(gFirst));
    EXPECT_EQ(SetWindowsHookEx(WH_MOUSE, FirstMouseHook, nullptr, GetCurrentThreadId() + 1), nullptr)
        << "only the GUI thread's hooks";
    EXPECT_EQ(SetWindowsHookEx(2, FirstMouseHook, nullptr, 0), nullptr) << "a kind not known here";
}

TEST_F(Hooks, TheSentMessageHookSeesSentButNotDispatchedMessages) {
    HWND window = Make(WS_POPUP, RECT{0, 0, 10, 10});
    HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, SentHook, nullptr, 0);
    // The sent message goes through the WH_CALLWNDPROC hook; the posted one is only dispatched and
    // is never recorded.
    SendMessage(window, WM_USER + 1, 0, 0);
    PostMessage(window, WM_USER + 2, 0, 0);
    Pump();
    EXPECT_EQ(gSent, std::vector<UINT>{WM_USER + 1});
    EXPECT_EQ(Count(window, WM_USER + 2), 1) << "dispatched all the same";
    UnhookWindowsHookEx(hook);
}

TEST_F(Hooks, TheReadHookMayChangeTheMessage) {
    HWND window = Make(WS_POPUP, RECT{0, 0, 10, 10});
    HHOOK hook = SetWindowsHookEx(WH_GETMESSAGE, ReadHook, nullptr, 0);
    PostMessage(window, WM_USER + 1, 0, 0);
    Pump();
    EXPECT_EQ(Count(window, WM_USER + 1), 0);
    EXPECT_EQ(Count(window, WM_USER + 2), 1);
    UnhookWindowsHookEx(hook);
}

// Two moves are made. The self-removing hook counts one call, while the hook installed before it
// records both.
TEST_F(Hooks, AHookMayRemoveItselfWhileItRuns) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    gFirst = SetWindowsHookEx(WH_MOUSE, FirstMouseHook, nullptr, 0);
    gSelfRemoving = SetWindowsHookEx(WH_MOUSE, SelfRemovingHook, nullptr, 0);
    gSelfRemovingCalls = 0;
    User.MoveTo(POINT{10, 10});
    User.MoveTo(POINT{12, 10});
    EXPECT_EQ(gSelfRemovingCalls, 1);
    EXPECT_EQ(gCalls.size(), 2u) << "the next hook ran both times";
    UnhookWindowsHookEx(gFirst);
    (void)window;
}

} // namespace
