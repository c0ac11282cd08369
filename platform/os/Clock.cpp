// The real and the test clock, deadlines of timed waits, and the time calls.
#include "os/Clock.h"

#include "os/Context_Internal.h"

#include <ctime>

namespace os {

namespace {

// Reads CLOCK_MONOTONIC, so the value never jumps back when the wall clock is set. Whole seconds
// are scaled to milliseconds and the nanoseconds are truncated to whole milliseconds: 12 s and 345
// 678 901 ns give 12 345.
ULONGLONG MonotonicMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

// Same arithmetic on CLOCK_REALTIME, giving UTC milliseconds since 1970. The value is signed so
// that moments before 1970 stay representable.
LONGLONG RealtimeMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Seconds east of UTC at the given moment.
LONGLONG LocalOffsetMilliseconds(LONGLONG utcMs) {
    const time_t seconds = static_cast<time_t>(utcMs / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    // The offset comes from localtime_r at the given second, so daylight saving is applied as of
    // that moment rather than as of now. tm_gmtoff is in seconds, hence the factor of 1000.
    return static_cast<LONGLONG>(local.tm_gmtoff) * 1000;
}

void FillSystemTime(LONGLONG unixMs, SYSTEMTIME* time) {
    LONGLONG seconds = unixMs / 1000;
    LONGLONG ms = unixMs % 1000;
    // In C++ the % operator truncates toward zero, so a negative time gives a negative remainder.
    // Borrowing one second keeps ms in 0..999: -1500 becomes seconds -2 and ms 500.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    gmtime_r(&t, &parts);
    // gmtime_r counts years from 1900 and months from 0, while SYSTEMTIME counts full years and
    // months from 1; tm_wday already uses 0 for Sunday. gmtime is used even for local time because
    // the offset has already been added.
    time->wYear = static_cast<WORD>(parts.tm_year + 1900);
    time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    time->wDay = static_cast<WORD>(parts.tm_mday);
    time->wHour = static_cast<WORD>(parts.tm_hour);
    time->wMinute = static_cast<WORD>(parts.tm_min);
    time->wSecond = static_cast<WORD>(parts.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms);
}

} // namespace

// ---- TClockState ------------------------------------------------------------------------------

ULONGLONG TClockState::NowMilliseconds() const {
    // The test tick changes only through UseTest and Advance. Otherwise the value is the monotonic
    // clock.
    return FTest.load() ? FTestTick.load() : MonotonicMilliseconds();
}

LONGLONG TClockState::LocalUnixMilliseconds() const {
    // Local time is the local time handed to UseTest plus the ticks advanced since then. For
    // example, with start local 1 000 000 at tick 500 and the tick now at 2 500, the result is 1
    // 002 000.
    if (FTest.load())
        return FTestLocalAtStart.load() + static_cast<LONGLONG>(FTestTick.load() - FTestTickAtStart.load());
    const LONGLONG utc = RealtimeMilliseconds();
    return utc + LocalOffsetMilliseconds(utc);
}

LONGLONG TClockState::UtcUnixMilliseconds() const {
    if (FTest.load())
        return LocalUnixMilliseconds();
    return RealtimeMilliseconds();
}

bool TClockState::IsDriver() const {
    // FDriver is a plain thread::id, so it is read under the same lock that UseTest and UseReal
    // write it under.
    std::lock_guard lock(FDriverLock);
    return FDriver == std::this_thread::get_id();
}

void TClockState::UseTest(ULONGLONG tick, LONGLONG localUnixMs) {
    std::lock_guard lock(FDriverLock);
    FDriver = std::this_thread::get_id();
    FTestTick = tick;
    FTestTickAtStart = tick;
    FTestLocalAtStart = localUnixMs;
    // FTest is set last. Since all the stores are sequentially consistent atomics, a thread that
    // sees FTest true also sees the new tick and start values.
    FTest = true;
}

void TClockState::UseReal() {
    std::lock_guard lock(FDriverLock);
    // A default thread::id matches no running thread, so IsDriver is false on every thread from
    // here on.
    FDriver = std::thread::id();
    FTest = false;
}

// The atomic add keeps concurrent advances from losing ticks. Waking the waiters is left to the
// caller, as Sleep does with NotifyClockChanged.
void TClockState::Advance(ULONGLONG milliseconds) { FTestTick += milliseconds; }

// ---- TDeadline --------------------------------------------------------------------------------

TDeadline::TDeadline(const TClockState& clock, DWORD milliseconds, TBasis basis)
    : FClock(clock), FInfinite(milliseconds == INFINITE) {
    if (FInfinite)
        return;
    // Only a ContextClock wait by a non-driver thread while the test clock is on counts test
    // ticks. The driver's waits and RealTime waits get a steady_clock moment instead. An INFINITE
    // wait returned above with neither deadline set.
    FOnTestClock = basis == TBasis::ContextClock && clock.IsTest() && !clock.IsDriver();
    if (FOnTestClock)
        FTestDeadline = clock.NowMilliseconds() + milliseconds;
    else
        FRealDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

bool TDeadline::Expired() const {
    if (FInfinite)
        return false;
    if (FOnTestClock)
        return !FClock.IsTest() || FClock.NowMilliseconds() >= FTestDeadline;
    return std::chrono::steady_clock::now() >= FRealDeadline;
}

void TDeadline::Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                     std::chrono::milliseconds poll) const {
    // time_point::max stands for no limit. A positive poll caps the wait, and a real deadline caps
    // it further.
    auto until = std::chrono::steady_clock::time_point::max();
    if (poll.count() > 0)
        until = std::chrono::steady_clock::now() + poll;
    if (!FInfinite && !FOnTestClock)
        until = std::min(until, FRealDeadline);
    // With no poll and no real deadline, the thread sleeps until it is notified. This is how every
    // test-clock wait ends: a notify after the clock moves.
    if (until == std::chrono::steady_clock::time_point::max())
        changed.wait(lock);
    else
        changed.wait_until(lock, until);
}

// ---- Calls ------------------------------------------------------------------------------------

DWORD GetTickCount() { return static_cast<DWORD>(Ctx().Clock.NowMilliseconds()); }

ULONGLONG GetTickCount64() { return Ctx().Clock.NowMilliseconds(); }

void GetLocalTime(SYSTEMTIME* time) {
    // A null pointer is ignored.
    if (time)
        FillSystemTime(Ctx().Clock.LocalUnixMilliseconds(), time);
}

void GetSystemTime(SYSTEMTIME* time) {
    if (time)
        FillSystemTime(Ctx().Clock.UtcUnixMilliseconds(), time);
}

void Sleep(DWORD milliseconds) {
    TOsContext::TState& state = Ctx();
    // On the real clock, 0 yields. Any other value, INFINITE included, sleeps for that many real
    // milliseconds.
    if (!state.Clock.IsTest()) {
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    if (state.Clock.IsDriver()) {
        // The driver's sleep is time passing.
        if (milliseconds != INFINITE) {
            state.Clock.Advance(milliseconds);
            NotifyClockChanged(state);
        }
        return;
    }
    const TDeadline deadline(state.Clock, milliseconds);
    // This copy of the shared pointer keeps the lock and condition alive for the whole wait.
    std::shared_ptr<TSyncCore> sync = state.Sync;
    std::unique_lock lock(sync->Lock);
    // Counts this thread as a test-clock waiter while the lock is held, and notifies threads that
    // watch that count.
    const TClockWaiter waiter(*sync, true);
    // With a poll of 0 the loop wakes only on notifications and rechecks the deadline each time;
    // spurious wakes simply loop again.
    while (!deadline.Expired())
        deadline.Wait(sync->Changed, lock, std::chrono::milliseconds(0));
}

} // namespace os
