// The GUI thread's message queue: sent and posted messages, input, WM_QUIT, WM_PAINT made from
// update regions, WM_TIMER made from due timers, the message loop calls, the idle handlers of the
// attached input sources and the timers themselves.
#include "os/Messages.h"

#include "os/Clock.h"
#include "os/Context_Internal.h"
#include "os/Hooks.h"
#include "os/LastError.h"
#include "os/Painting.h"

namespace os {

namespace {

// Passed as the filter window, this value matches only thread messages (those with a null hwnd),
// never a real window's.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(intptr_t{-1});

// The window and message-number range one PeekMessage call asks for; every kind of message is
// tested against it before it is handed out.
struct TFilter {
    HWND Window;
    UINT Min;
    UINT Max;

    // A null filter window accepts every message, thread messages included; any other handle
    // accepts only that exact window, not its children.
    bool MatchesWindow(HWND window) const {
        if (Window == kThreadMessagesOnly)
            return window == nullptr;
        return !Window || window == Window;
    }
    // Both bounds 0 accept all numbers; otherwise the range is inclusive, e.g. Min 0x0100 and Max
    // 0x0109 let WM_CHAR (0x0102) through but not WM_TIMER (0x0113).
    bool MatchesNumber(UINT message) const { return (Min == 0 && Max == 0) || (message >= Min && message <= Max); }
    bool Matches(const MSG& msg) const { return MatchesWindow(msg.hwnd) && MatchesNumber(msg.message); }
};

// Every producer calls this under Lock and then notifies Arrived; WaitMessage compares Sequence
// with SeenSequence to know something new came since the last peek.
void Arrival(TWindowState& windows) { ++windows.Sequence; }

// Runs the messages other threads sent, on the GUI thread.
void ProcessSentMessages(TWindowState& windows) {
    // One message is popped at a time and the lock is released before the procedure runs, so a
    // procedure may itself post or send (taking Lock again) without blocking on this thread.
    for (;;) {
        std::shared_ptr<TSentMessage> sent;
        {
            std::lock_guard lock(windows.Lock);
            if (windows.Sent.empty())
                return;
            sent = windows.Sent.front();
            windows.Sent.pop_front();
        }
        if (HasHooks(WH_CALLWNDPROC)) {
            CWPSTRUCT hooked{sent->LParam, sent->WParam, sent->Message, sent->Window};
            RunHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&hooked));
        }
        // Result and Done are written under Lock because the waiting SendMessage checks Done under
        // the same lock; notify_all then wakes it.
        const LRESULT result = CallProcOf(sent->Window, sent->Message, sent->WParam, sent->LParam);
        {
            std::lock_guard lock(windows.Lock);
            sent->Result = result;
            sent->Done = true;
        }
        windows.Arrived.notify_all();
    }
}

// Scans in posting order and takes the first match; earlier messages that fail the filter stay
// where they are, so a filtered read can take a later message first. Without remove the message is
// only copied.
bool TakePosted(TWindowState& windows, const TFilter& filter, MSG* msg, bool remove) {
    for (auto it = windows.Posted.begin(); it != windows.Posted.end(); ++it) {
        if (!filter.Matches(*it))
            continue;
        *msg = *it;
        if (remove)
            windows.Posted.erase(it);
        return true;
    }
    return false;
}

// WM_QUIT is not kept in Posted but made on demand from the flag, with a null hwnd and the current
// time; removing it clears the flag so it is read only once per PostQuitMessage.
bool TakeQuit(TWindowState& windows, MSG* msg, bool remove, DWORD now) {
    if (!windows.QuitPosted)
        return false;
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(windows.QuitCode), 0, now, {}};
    if (remove)
        windows.QuitPosted = false;
    return true;
}

// WM_PAINT is never removed here: it is made again on each read for as long as a window still has
// an update region. A thread-only filter never gets it because WM_PAINT always names a window.
bool TakePaint(TWindowState& windows, const TFilter& filter, MSG* msg, DWORD now) {
    if (!filter.MatchesNumber(WM_PAINT) || filter.Window == kThreadMessagesOnly)
        return false;
    // Stays until the window validates its update region.
    HWND window = NextWindowToPaint(windows, filter.Window);
    if (!window)
        return false;
    *msg = MSG{window, WM_PAINT, 0, 0, now, windows.Input.Pointer};
    return true;
}

// Picks the earliest due timer that matches the window; ties go to the lower Order, i.e. the older
// timer. Example at now 120: A (Due 100, Order 2) and B (Due 100, Order 1) give B, and C (Due 130)
// is skipped.
TTimer* DueTimer(TWindowState& windows, const TFilter& filter, ULONGLONG now) {
    if (!filter.MatchesNumber(WM_TIMER))
        return nullptr;
    TTimer* due = nullptr;
    for (TTimer& timer : windows.Timers) {
        if (timer.Due > now || !filter.MatchesWindow(timer.Window))
            continue;
        if (!due || timer.Due < due->Due || (timer.Due == due->Due && timer.Order < due->Order))
            due = &timer;
    }
    return due;
}

// The lParam carries the timer's procedure so DispatchMessage can call it; without remove the
// timer stays due.
bool TakeTimer(TWindowState& windows, const TFilter& filter, MSG* msg, bool remove, ULONGLONG now) {
    TTimer* timer = DueTimer(windows, filter, now);
    if (!timer)
        return false;
    *msg = MSG{timer->Window, WM_TIMER, timer->Id, reinterpret_cast<LPARAM>(timer->Proc), static_cast<DWORD>(now), {}};
    // The next moment counts from now, not from the old Due: Elapse 50, Due 100, read at 260 gives
    // Due 310, so one WM_TIMER stands for all the missed periods.
    if (remove)
        timer->Due = now + timer->Elapse; // periods missed meanwhile are not made up
    return true;
}

// The first timer moment still to come on the real clock (hover and caret blink included).
bool NextDue(const TWindowState& windows, ULONGLONG now, ULONGLONG& next) {
    // Starts from the input timers' next moment, then lowers it to any queue timer still in the
    // future; timers already due are left out. False means nothing is pending, and WaitMessage
    // then waits without a timeout.
    bool found = NextInputDue(windows, now, next);
    for (const TTimer& timer : windows.Timers)
        if (timer.Due > now && (!found || timer.Due < next)) {
            next = timer.Due;
            found = true;
        }
    return found;
}

// A timer is identified by window plus id; thread timers have a null window.
TTimer* FindTimer(TWindowState& windows, HWND window, UINT_PTR id) {
    for (TTimer& timer : windows.Timers)
        if (timer.Window == window && timer.Id == id)
            return &timer;
    return nullptr;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

// ---- Sending and posting ----------------------------------------------------------------------

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The window is checked under the lock; the choice between a direct call and queuing is made
    // there too.
    TWindowState& windows = Ctx().Windows;
    bool direct = false;
    {
        std::lock_guard lock(windows.Lock);
        if (!FindRecord(windows, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A direct call is made when no GUI thread has been claimed yet or the caller is the GUI
        // thread.
        direct = !windows.HasGuiThread || windows.GuiThread == std::this_thread::get_id();
    }
    if (direct)
        return SendInternal(window, message, wParam, lParam);
    // From another thread the request is shared with the GUI thread, which runs it in
    // ProcessSentMessages. The caller blocks until Done and has no timeout, so it waits as long as
    // the GUI thread reads no messages.
    auto sent = std::make_shared<TSentMessage>();
    sent->Window = window;
    sent->Message = message;
    sent->WParam = wParam;
    sent->LParam = lParam;
    std::unique_lock lock(windows.Lock);
    windows.Sent.push_back(sent);
    Arrival(windows);
    windows.Arrived.notify_all();
    windows.Arrived.wait(lock, [&] { return sent->Done; });
    return sent->Result;
}

// A null window is accepted and makes a thread message. The time and pointer position are stamped
// when the message is posted, not when it is read.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowState& windows = Ctx().Windows;
    const DWORD now = GetTickCount();
    {
        std::lock_guard lock(windows.Lock);
        if (window && !FindRecord(windows, window))
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        windows.Posted.push_back(MSG{window, message, wParam, lParam, now, windows.Input.Pointer});
        Arrival(windows);
    }
    windows.Arrived.notify_all();
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        // Only the claimed GUI thread's id is accepted; the message then goes into the same Posted
        // list with a null window.
        if (!windows.HasGuiThread || windows.GuiThreadId != threadId)
            return Fail(ERROR_INVALID_THREAD_ID);
    }
    return PostMessage(nullptr, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        // Only a flag and the code are set, so a second call before the quit is read overwrites
        // the first exit code.
        windows.QuitPosted = true;
        windows.QuitCode = exitCode;
        Arrival(windows);
    }
    windows.Arrived.notify_all();
}

// ---- Reading ----------------------------------------------------------------------------------

BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (!msg)
        return Fail(ERROR_INVALID_PARAMETER);
    TOsContext::TState& state = Ctx();
    TWindowState& windows = state.Windows;
    {
        std::lock_guard lock(windows.Lock);
        // A thread that ClaimGuiThread refuses gets FALSE here with no error set.
        if (!ClaimGuiThread(windows))
            return FALSE; // only the GUI thread has a queue
    }
    // Sent messages run on every peek, before any posted message is looked at, even when nothing
    // then matches the filter.
    ProcessSentMessages(windows);
    const ULONGLONG now = state.Clock.NowMilliseconds();
    const TFilter filter{window, filterMin, filterMax};
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    bool found = false;
    {
        std::lock_guard lock(windows.Lock);
        // Marks everything that has arrived so far as seen, so a following WaitMessage waits only
        // for later arrivals.
        windows.SeenSequence = windows.Sequence;
        InputTimersLocked(windows, now);
        found = TakePosted(windows, filter, msg, remove);
    }
    // Input comes after the posted messages; turning it into messages may send some.
    if (!found)
        found = TakeInput(window, filterMin, filterMax, remove, msg);
    // Quit, paint and timer are checked in one locked section; the short-circuit makes only the
    // first kind found, in that order.
    if (!found) {
        std::lock_guard lock(windows.Lock);
        found = TakeQuit(windows, msg, remove, static_cast<DWORD>(now)) ||
                TakePaint(windows, filter, msg, static_cast<DWORD>(now)) ||
                TakeTimer(windows, filter, msg, remove, now);
    }
    if (!found)
        return FALSE;
    // The hooks get a pointer to the caller's msg, and get it before this call returns.
    if (HasHooks(WH_GETMESSAGE))
        RunHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
    if (remove) {
        std::lock_guard lock(windows.Lock);
        // Only removed messages are recorded as the last one read.
        windows.Input.LastRead = *msg;
    }
    return TRUE;
}

BOOL WaitMessage() {
    TOsContext::TState& state = Ctx();
    TWindowState& windows = state.Windows;
    {
        std::lock_guard lock(windows.Lock);
        if (!ClaimGuiThread(windows))
            return Fail(ERROR_INVALID_THREAD_ID);
    }
    // Returns when the sequence moved since the last peek, or on the real clock when the next
    // timer moment passes; on the test clock it waits with no timeout, since time only moves when
    // a test advances it.
    for (;;) {
        ProcessSentMessages(windows);
        {
            std::lock_guard lock(windows.Lock);
            if (windows.Sequence != windows.SeenSequence) {
                windows.SeenSequence = windows.Sequence;
                return TRUE;
            }
        }
        // Before waiting, whoever sits at the screen gets the chance to act.
        if (RunIdleHandlers())
            continue;
        std::unique_lock lock(windows.Lock);
        // Checked again under the lock that the wait will release, so an arrival between the check
        // above and the wait is not lost.
        if (windows.Sequence != windows.SeenSequence)
            continue;
        const ULONGLONG now = state.Clock.NowMilliseconds();
        ULONGLONG next = 0;
        if (!state.Clock.IsTest() && NextDue(windows, now, next)) {
            // A timeout returns so the caller's next peek can make the WM_TIMER; a notification,
            // spurious or real, loops back to the sequence check.
            if (windows.Arrived.wait_for(lock, std::chrono::milliseconds(next - now)) == std::cv_status::timeout)
                return TRUE;
        } else {
            windows.Arrived.wait(lock);
        }
    }
}

bool RunIdleHandlers() {
    // The handlers are copied under the lock and called after it is released, so a handler may
    // post, send or attach sources.
    std::vector<input::TIdleHandler> handlers;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        for (const TLoopSource& source : windows.Sources)
            if (source.Idle)
                handlers.push_back(source.Idle);
    }
    // The first that has something to say is heard; the others wait for the next time.
    for (const input::TIdleHandler& handler : handlers)
        if (handler())
            return true;
    return false;
}

BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return Fail(ERROR_INVALID_PARAMETER);
    // The thread-only filter value is not checked as a window. These failures give -1, which a
    // caller testing only for nonzero would take for a message.
    if (window && window != kThreadMessagesOnly && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (!ClaimGuiThread(windows)) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return -1;
        }
    }
    // Peek and wait alternate until a message is removed; WM_QUIT ends the loop with FALSE even
    // though a message was read.
    for (;;) {
        if (PeekMessage(msg, window, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        WaitMessage();
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    // A WM_TIMER with a procedure skips the window procedure. The lookup is done under the lock
    // and the call outside it; if the timer was killed, or SetTimer gave it another procedure
    // since the message was made, nothing is called.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        TIMERPROC proc = nullptr;
        {
            TWindowState& windows = Ctx().Windows;
            std::lock_guard lock(windows.Lock);
            const TTimer* timer = FindTimer(windows, msg->hwnd, msg->wParam);
            // Only a procedure that a timer of this window and id still has is called.
            if (timer && reinterpret_cast<LPARAM>(timer->Proc) == msg->lParam)
                proc = timer->Proc;
        }
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no procedure to go to and give 0.
    if (!msg->hwnd)
        return 0;
    return CallProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetQueueStatus(UINT flags) {
    TOsContext::TState& state = Ctx();
    TWindowState& windows = state.Windows;
    const ULONGLONG now = state.Clock.NowMilliseconds();
    std::lock_guard lock(windows.Lock);
    UINT kinds = 0;
    if (!windows.Posted.empty() || windows.QuitPosted)
        kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!windows.Sent.empty())
        kinds |= QS_SENDMESSAGE;
    if (NextWindowToPaint(windows, nullptr))
        kinds |= QS_PAINT;
    if (!windows.Input.Raw.empty() || windows.Input.Pending)
        kinds |= QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_KEY;
    // Only timers already due on the context's clock count; future ones add nothing.
    for (const TTimer& timer : windows.Timers)
        if (timer.Due <= now)
            kinds |= QS_TIMER;
    kinds &= flags;
    // Example: flags QS_ALLINPUT with one posted message gives kinds 0x0108 and the result
    // 0x01080108.
    return kinds | (kinds << 16);
}

// ---- Timers -----------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc) {
    TOsContext::TState& state = Ctx();
    TWindowState& windows = state.Windows;
    // The period is clamped: 0 becomes 10 ms, and values above 0x7FFFFFFF are cut to that.
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const ULONGLONG now = state.Clock.NowMilliseconds();
    UINT_PTR result = 0;
    {
        std::lock_guard lock(windows.Lock);
        // Its result is not checked, so a timer can be set from any thread.
        ClaimGuiThread(windows);
        if (window && !FindRecord(windows, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A thread timer with id 0 is always new. A nonzero thread id resets the matching timer,
        // or if none exists a new one is made with a freshly chosen id rather than the one given.
        TTimer* timer = (window || id != 0) ? FindTimer(windows, window, id) : nullptr;
        if (!timer) {
            windows.Timers.push_back(TTimer{window, window ? id : windows.NextThreadTimerId++, 0, nullptr, 0,
                                            windows.NextTimerOrder++});
            timer = &windows.Timers.back();
        }
        // An existing timer keeps its Order and id but gets the new period and procedure, and
        // restarts counting from now.
        timer->Elapse = elapse;
        timer->Proc = timerProc;
        timer->Due = now + elapse;
        // A window timer reports its id, or 1 when the id is 0; a thread timer reports the id it
        // was given.
        result = window ? (id != 0 ? id : 1) : timer->Id;
        Arrival(windows);
    }
    windows.Arrived.notify_all();
    return result;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    // Every timer with that window and id is removed; ERROR_INVALID_PARAMETER when there was none.
    const size_t removed =
        std::erase_if(windows.Timers, [&](const TTimer& timer) { return timer.Window == window && timer.Id == id; });
    return removed ? TRUE : Fail(ERROR_INVALID_PARAMETER);
}

} // namespace os
