/*
 * Checks the window and message layer: class registration, window creation and destruction,
 * posting and filtering, WM_QUIT, update areas, timers on a test clock, utility windows and
 * messages from other threads. Each test window uses the TRecorder class, whose RecordingProc
 * appends every message to the shared gLog before default handling; the fixture clears gLog and
 * registers the class. Pump drains the queue and returns what it read, so a test can compare what
 * the queue held with what window procedures saw in gLog, and thread messages show up only in the
 * first.
 */
#include "os/LastError.h"
#include "os/Messages.h"

#include "common/OsTestSupport.h"

#include <thread>

namespace {

using namespace os;
using ostest::OsTest;

// lParam is left out, so two entries are equal when window, message and wParam match; the
// defaulted == lets EXPECT_EQ compare whole vectors of entries.
struct TEntry {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    bool operator==(const TEntry&) const = default;
};

// What the window procedures of a test saw, in order (they all run on the test's thread).
std::vector<TEntry> gLog;

// Every message is logged before it is handled, including WM_CREATE from a window that then
// refuses. Make passes its id as the menu handle, which the window takes as GWLP_ID, so Make(0,
// nullptr, 99) makes CreateWindowEx return nullptr.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    gLog.push_back({window, message, wParam});
    if (message == WM_CREATE && GetWindowLongPtr(window, GWLP_ID) == 99)
        return -1; // refuses to be created
    return DefWindowProc(window, message, wParam, lParam);
}

class Messages : public OsTest {
protected:
    // cbWndExtra reserves two LONG_PTR slots at offsets 0 and sizeof(LONG_PTR), which
    // ClassesAndWindowData reads, writes and overruns.
    Messages() {
        gLog.clear();
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "TRecorder";
        windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
        EXPECT_NE(RegisterClass(&windowClass), 0);
    }

    // The lower-case class name still finds TRecorder because class names ignore case. The client
    // area is 100 by 50 at 0,0, which UpdateAreasGrowAndShrink relies on.
    static HWND Make(DWORD style = 0, HWND parent = nullptr, LONG_PTR id = 0) {
        return CreateWindowEx(0, "trecorder", "caption", style, 0, 0, 100, 50, parent,
                              reinterpret_cast<HMENU>(id), nullptr, nullptr);
    }

    // Reads and dispatches until the queue is idle; what was read.
    static std::vector<TEntry> Pump(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
        std::vector<TEntry> read;
        MSG msg;
        while (PeekMessage(&msg, filter, min, max, PM_REMOVE)) {
            read.push_back({msg.hwnd, msg.message, msg.wParam});
            if (msg.message == WM_QUIT)
                break;
            DispatchMessage(&msg);
        }
        return read;
    }
};

TEST_F(Messages, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND parent = Make();
    ASSERT_NE(parent, nullptr);
    HWND child = Make(WS_CHILD, parent);
    // An overlapped window is asked for its size limits first; a child hears of its size and place
    // at once, a top-level window when it is first shown.
    EXPECT_EQ(gLog, (std::vector<TEntry>{{parent, WM_GETMINMAXINFO, 0}, {parent, WM_NCCREATE, 0},
                                         {parent, WM_NCCALCSIZE, 0}, {parent, WM_CREATE, 0},
                                         {child, WM_NCCREATE, 0}, {child, WM_NCCALCSIZE, 0}, {child, WM_CREATE, 0},
                                         {child, WM_SIZE, 0}, {child, WM_MOVE, 0}}));
    char text[32];
    // 7 is the length of "caption" without its terminator.
    EXPECT_EQ(GetWindowText(parent, text, sizeof text), 7);
    EXPECT_STREQ(text, "caption");
    gLog.clear();
    EXPECT_TRUE(DestroyWindow(parent));
    // WM_DESTROY goes to the parent before the child, WM_NCDESTROY to the child before the parent.
    EXPECT_EQ(gLog, (std::vector<TEntry>{{parent, WM_DESTROY, 0}, {child, WM_DESTROY, 0},
                                         {child, WM_NCDESTROY, 0}, {parent, WM_NCDESTROY, 0}}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    EXPECT_EQ(Make(0, nullptr, 99), nullptr) << "WM_CREATE answered -1";
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(Messages, ClassesAndWindowData) {
    WNDCLASS again;
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "TRECORDER";
    // Class names ignore case, so TRECORDER clashes with the TRecorder registered by the fixture.
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    HWND window = Make();
    // A class with a live window cannot be unregistered; once WM_CLOSE has destroyed the window
    // below, it can.
    EXPECT_FALSE(UnregisterClass("TRecorder", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_EQ(SetWindowLongPtr(window, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 1234);
    // Offset sizeof(LONG_PTR) is the second reserved slot; 2 * sizeof(LONG_PTR) lies past both, so
    // that read returns 0 and sets ERROR_INVALID_INDEX.
    EXPECT_EQ(SetWindowLongPtr(window, static_cast<int>(sizeof(LONG_PTR)), 77), 0);
    EXPECT_EQ(GetWindowLongPtr(window, static_cast<int>(sizeof(LONG_PTR))), 77);
    EXPECT_EQ(GetWindowLongPtr(window, static_cast<int>(2 * sizeof(LONG_PTR))), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)), &RecordingProc);
    EXPECT_TRUE(SetWindowText(window, "renamed"));
    // Four bytes hold three characters and the terminator, so "renamed" comes back as "ren" with
    // length 3.
    char text[4];
    EXPECT_EQ(GetWindowText(window, text, sizeof text), 3) << "cut to the buffer";
    EXPECT_STREQ(text, "ren");
    SendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window)) << "the default handling of WM_CLOSE destroys the window";
    EXPECT_TRUE(UnregisterClass("TRecorder", nullptr));
}

TEST_F(Messages, PostedMessagesComeInOrderAndPostsToDestroyedWindowsAreDropped) {
    HWND a = Make();
    HWND b = Make();
    gLog.clear();
    EXPECT_TRUE(PostMessage(a, WM_USER, 1, 0));
    EXPECT_TRUE(PostMessage(b, WM_USER, 2, 0));
    EXPECT_TRUE(PostMessage(a, WM_USER, 3, 0));
    EXPECT_TRUE(PostMessage(nullptr, WM_APP, 4, 0));
    DestroyWindow(b);
    EXPECT_FALSE(PostMessage(b, WM_USER, 5, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // gLog is cleared again so that b's destruction messages are not in it. Message 2 went away
    // with b, and the thread message 4 is read but reaches no procedure.
    gLog.clear();
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{a, WM_USER, 1}, {a, WM_USER, 3}, {nullptr, WM_APP, 4}}));
    EXPECT_EQ(gLog, (std::vector<TEntry>{{a, WM_USER, 1}, {a, WM_USER, 3}})) << "thread messages reach no window";
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "idle";
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
}

// Peeking with b's handle and PM_NOREMOVE finds +2 and leaves it. The range +5 to +9 removes +5
// although +1 was posted earlier. The handle -1 selects only thread messages, so it takes +6 with
// a null hwnd. Pump then reads +1 and +2 in post order.
TEST_F(Messages, FiltersByWindowAndNumber) {
    HWND a = Make();
    HWND b = Make();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(a, WM_USER + 5, 0, 0);
    PostMessage(nullptr, WM_USER + 6, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5);
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(intptr_t{-1}), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 6);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), QS_POSTMESSAGE | (QS_POSTMESSAGE << 16));
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{a, WM_USER + 1, 0}, {b, WM_USER + 2, 0}}));
}

// WM_QUIT matches any window and number filter, here a window and the WM_PAINT range, yet
// GetMessage hands out the earlier posted WM_USER first. It answers FALSE for the quit, which is
// then gone, and -1 for a handle that names no window.
TEST_F(Messages, QuitEndsGetMessageAndPassesEveryFilter) {
    HWND window = Make();
    PostMessage(window, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE) << "posted messages first";
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "taken once";
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(uintptr_t{0x1234}), 0, 0), -1);
}

// The paint-only pump of long operations: paint messages only, a quit message met on the way
// posted again.
void ProcessPaintMessages() {
    MSG msg;
    // Peeking without removing first lets the loop end once no paint waits, instead of blocking in
    // GetMessage.
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
        const BOOL got = GetMessage(&msg, nullptr, WM_PAINT, WM_PAINT);
        if (got == -1)
            return;
        // A quit message passes the WM_PAINT filter and GetMessage has removed it, so posting it
        // again with the same exit code leaves it for the outer loop.
        if (got == FALSE) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessage(&msg);
    }
}

// Both windows are invalidated, but only the visible one is painted; its update area is the whole
// 100 by 50 client area. The posted WM_USER is left by the paint pump and read afterwards by Pump.
TEST_F(Messages, APaintOnlyPumpLeavesOtherMessagesQueued) {
    HWND visible = Make(WS_VISIBLE);
    HWND hidden = Make();
    PostMessage(visible, WM_USER, 1, 0);
    InvalidateRect(visible, nullptr, TRUE);
    InvalidateRect(hidden, nullptr, TRUE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(visible, &update, FALSE));
    EXPECT_EQ(update, (RECT{0, 0, 100, 50}));
    gLog.clear();
    ProcessPaintMessages();
    std::erase_if(gLog, [](const TEntry& entry) { return entry.Message != WM_PAINT; }); // erasing comes with it
    EXPECT_EQ(gLog, (std::vector<TEntry>{{visible, WM_PAINT, 0}})) << "a hidden window gets no WM_PAINT";
    EXPECT_FALSE(GetUpdateRect(visible, &update, FALSE)) << "the default handling validated it";
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{visible, WM_USER, 1}}));

    // The pump meets the quit message before any paint, reposts it and stops, so Pump then reads
    // WM_USER 2 followed by the reposted quit with code 5.
    InvalidateRect(visible, nullptr, TRUE);
    PostMessage(visible, WM_USER, 2, 0);
    PostQuitMessage(5);
    gLog.clear();
    ProcessPaintMessages();
    EXPECT_TRUE(gLog.empty()) << "stopped at the quit message";
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{visible, WM_USER, 2}, {nullptr, WM_QUIT, 5}}));
}

// GetUpdateRect gives the bounding box of the invalid area. {10,10,20,20} and {30,5,40,15} give
// {10,5,40,20}; validating the strip y 0 to 10 leaves {10,10,40,20}; a rectangle outside the 100
// by 50 client area adds nothing.
TEST_F(Messages, UpdateAreasGrowAndShrink) {
    HWND window = Make(WS_VISIBLE);
    ValidateRect(window, nullptr); // shown, it was wholly invalid
    RECT first{10, 10, 20, 20};
    RECT second{30, 5, 40, 15};
    InvalidateRect(window, &first, FALSE);
    InvalidateRect(window, &second, FALSE);
    RECT update;
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(update, (RECT{10, 5, 40, 20}));
    RECT top{0, 0, 100, 10};
    ValidateRect(window, &top);
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(update, (RECT{10, 10, 40, 20}));
    RECT outside{200, 200, 300, 300};
    InvalidateRect(window, &outside, FALSE);
    GetUpdateRect(window, &update, FALSE);
    EXPECT_EQ(update, (RECT{10, 10, 40, 20})) << "only the client area can be invalid";
    ValidateRect(window, nullptr);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
}

TEST_F(Messages, WindowTimersFireFromTheLoopOnTheTestClock) {
    Context().UseTestClock(0, 0);
    HWND window = Make();
    // A window timer's SetTimer returns the id it was given; on a clock starting at 0 it is due at
    // 100, not 99.
    EXPECT_EQ(SetTimer(window, 5, 100, nullptr), 5u);
    gLog.clear();
    EXPECT_TRUE(Pump().empty());
    Context().AdvanceTestClock(99);
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(GetQueueStatus(QS_TIMER), 0u);
    Context().AdvanceTestClock(1);
    EXPECT_EQ(GetQueueStatus(QS_TIMER), QS_TIMER | (QS_TIMER << 16));
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{window, WM_TIMER, 5}}));
    EXPECT_EQ(gLog, (std::vector<TEntry>{{window, WM_TIMER, 5}}));
    // After 350 more only one WM_TIMER is read, and the next one is due 100 after that read:
    // nothing at +99, one at +100.
    Context().AdvanceTestClock(350);
    EXPECT_EQ(Pump().size(), 1u) << "missed periods do not pile up";
    Context().AdvanceTestClock(99);
    EXPECT_TRUE(Pump().empty()) << "the next period counts from the last WM_TIMER read";
    Context().AdvanceTestClock(1);
    EXPECT_EQ(Pump().size(), 1u);
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_FALSE(KillTimer(window, 5));
    Context().AdvanceTestClock(1000);
    EXPECT_TRUE(Pump().empty());

    SetTimer(window, 6, 100, nullptr);
    DestroyWindow(window);
    Context().AdvanceTestClock(1000);
    EXPECT_TRUE(Pump().empty()) << "a destroyed window's timers are gone";
}

std::vector<std::pair<UINT_PTR, DWORD>> gTicks;
void TimerProc(HWND, UINT, UINT_PTR id, DWORD time) { gTicks.emplace_back(id, time); }

TEST_F(Messages, ThreadTimersCallTheirProcedure) {
    gTicks.clear();
    // The clock starts at 1000, as the times 1010 and 1020 passed to TimerProc show.
    Context().UseTestClock(1000, 0);
    const UINT_PTR first = SetTimer(nullptr, 0, 20, TimerProc);
    const UINT_PTR second = SetTimer(nullptr, 0, 1, TimerProc); // at least the minimum period
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    Context().AdvanceTestClock(10);
    // Thread timers post WM_TIMER with a null window, and dispatching it calls TimerProc, which
    // appends to gTicks.
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{nullptr, WM_TIMER, second}}));
    Context().AdvanceTestClock(10);
    EXPECT_EQ(Pump(), (std::vector<TEntry>{{nullptr, WM_TIMER, first}, {nullptr, WM_TIMER, second}}))
        << "the earlier due first";
    EXPECT_EQ(gTicks, (std::vector<std::pair<UINT_PTR, DWORD>>{{second, 1010}, {first, 1020}, {second, 1020}}));
    EXPECT_TRUE(KillTimer(nullptr, first));
    // A WM_TIMER built by hand for the killed timer, with TimerProc in lParam, is dispatched and
    // must not reach the procedure.
    MSG stale{nullptr, WM_TIMER, first, reinterpret_cast<LPARAM>(&TimerProc), 0, {}};
    DispatchMessage(&stale);
    EXPECT_EQ(gTicks.size(), 3u) << "a killed timer's procedure is not called";
}

// SendMessage returns what the handler gives, 21 * 2 = 42. The posted +2 reaches the handler
// through Pump, and DeallocateHWnd destroys the window, so WM_DESTROY and WM_NCDESTROY come last.
// After that the old handle answers SendMessage with 0.
TEST_F(Messages, UtilityWindowsHandTheirMessagesToAHandler) {
    std::vector<UINT> seen;
    HWND window = AllocateHWnd([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        seen.push_back(message);
        if (message == WM_USER + 1)
            return static_cast<LRESULT>(wParam * 2);
        return DefWindowProc(hwnd, message, wParam, lParam);
    });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 21, 0), 42);
    PostMessage(window, WM_USER + 2, 0, 0);
    Pump();
    DeallocateHWnd(window);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 1, 0), 0);
}

// PeekMessage on the worker returns FALSE. The worker posts +1 to +3, then blocks in SendMessage
// until the test thread, in its GetMessage loop, runs the handler and hands back 77. WM_APP,
// posted last as a thread message, ends the loop undispatched, so join comes after every message.
// Where the sent +9 falls among the posts is not checked; it is filtered out before the order is
// compared.
TEST_F(Messages, OtherThreadsPostAndSendThroughTheGuiThread) {
    std::vector<std::pair<UINT, std::thread::id>> seen;
    HWND window = AllocateHWnd([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        seen.emplace_back(message, std::this_thread::get_id());
        if (message == WM_USER + 9)
            return 77;
        return DefWindowProc(hwnd, message, wParam, lParam);
    });
    std::atomic<LRESULT> answer{0};
    std::atomic<BOOL> peekedElsewhere{TRUE};
    std::thread worker([&] {
        MSG msg;
        peekedElsewhere = PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        for (UINT i = 1; i <= 3; ++i)
            PostMessage(window, WM_USER + i, 0, 0);
        answer = SendMessage(window, WM_USER + 9, 0, 0);
        PostMessage(nullptr, WM_APP, 0, 0);
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP)
        DispatchMessage(&msg);
    worker.join();
    EXPECT_FALSE(peekedElsewhere.load()) << "only the GUI thread has a queue";
    EXPECT_EQ(answer.load(), 77);
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [message, thread] : seen)
        EXPECT_EQ(thread, std::this_thread::get_id()) << "window procedures run on the GUI thread";
    std::vector<UINT> posted;
    for (const auto& entry : seen)
        if (entry.first != WM_USER + 9)
            posted.push_back(entry.first);
    EXPECT_EQ(posted, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    DeallocateHWnd(window);
}

} // namespace
