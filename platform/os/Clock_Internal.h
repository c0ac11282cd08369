// The context's clock and the deadlines of timed waits.
#pragma once

#include "os/WinBase.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace os {

// The lock and condition that every wait for a kernel object and every sleep on the test clock
// uses. Shared so that a thread outliving its context can still signal it.
struct TSyncCore {
    std::mutex Lock;
    std::condition_variable Changed;
    int ClockWaiters = 0; // threads waiting for the test clock (guarded by Lock)
};

// Counts a thread as waiting for the test clock while it lives (Lock held on both ends).
class TClockWaiter {
public:
    TClockWaiter(TSyncCore& sync, bool counted) : FSync(sync), FCounted(counted) {
        if (FCounted) {
            ++FSync.ClockWaiters;
            FSync.Changed.notify_all();
        }
    }
    ~TClockWaiter() {
        if (FCounted)
            --FSync.ClockWaiters;
    }
    TClockWaiter(const TClockWaiter&) = delete;
    TClockWaiter& operator=(const TClockWaiter&) = delete;

private:
    TSyncCore& FSync;
    bool FCounted;
};

class TClockState {
public:
    // Milliseconds since start on the current clock.
    ULONGLONG NowMilliseconds() const;
    // Local wall-clock time in milliseconds since 1970 (the test clock has no time zone).
    LONGLONG LocalUnixMilliseconds() const;
    LONGLONG UtcUnixMilliseconds() const;

    bool IsTest() const { return FTest.load(); }
    // True on the thread that drives the test clock.
    bool IsDriver() const;

    void UseTest(ULONGLONG tick, LONGLONG localUnixMs);
    void UseReal();
    void Advance(ULONGLONG milliseconds);

private:
    std::atomic<bool> FTest{false};
    std::atomic<ULONGLONG> FTestTick{0};
    std::atomic<ULONGLONG> FTestTickAtStart{0};
    std::atomic<LONGLONG> FTestLocalAtStart{0};
    mutable std::mutex FDriverLock;
    std::thread::id FDriver;
};

// When a timed wait ends: on the real clock a real moment; on the test clock, for every thread
// but the driver, a test-clock moment (the driver's own waits run on real time, since nobody
// else advances the clock while it waits).
class TDeadline {
public:
    // Which clock a timed wait follows: the context's (see above), or real time whatever it is.
    enum class TBasis : uint8_t { ContextClock, RealTime };
    TDeadline(const TClockState& clock, DWORD milliseconds, TBasis basis = TBasis::ContextClock);

    bool Infinite() const { return FInfinite; }
    bool OnTestClock() const { return FOnTestClock; }
    bool Expired() const;
    // Waits on `changed` until notified, the deadline, or `poll` (0: no polling) has passed.
    void Wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds poll) const;

private:
    const TClockState& FClock;
    bool FInfinite = false;
    bool FOnTestClock = false;
    ULONGLONG FTestDeadline = 0;
    std::chrono::steady_clock::time_point FRealDeadline;
};

} // namespace os
