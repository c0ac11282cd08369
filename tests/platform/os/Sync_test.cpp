/*
 * Tests the synchronisation layer: events, mutexes, threads and critical sections, and the test
 * clock that stands in for real time during sleeps and timed waits. It also covers the run-time
 * library wrappers over these objects and per-thread error information. A clock test switches
 * Context() to the test clock, starts a thread that waits on it, and blocks until
 * WaitForClockWaiters sees that thread waiting. Only then does it advance the clock and check when
 * the thread wakes. Every wait on another thread is bounded by kBound real milliseconds, so a
 * failing test ends instead of hanging.
 */
#include "os/Clock.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "rtl/ErrorInfo.h"
#include "rtl/SysUtils.h"
#include "rtl/Threads.h"

#include "common/OsTestSupport.h"

#include <atomic>

namespace {

using namespace os;
using ostest::OsTest;

constexpr DWORD kBound = 60000; // real milliseconds a test waits at most for another thread

class Sync : public OsTest {};

TEST_F(Sync, EventsManualAndAutomatic) {
    HANDLE manual = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    // The manual event starts unset.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "stays set";
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT) << "released one waiter and reset";
    EXPECT_TRUE(CloseHandle(manual));
    // A second close of the same handle fails, and the closed handle then fails both waits and
    // sets.
    EXPECT_FALSE(CloseHandle(manual));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(manual));
    CloseHandle(automatic);
    // Named events are refused with a null handle.
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "Named"), nullptr);
}

TEST_F(Sync, WaitingForSeveralObjects) {
    HANDLE events[3] = {CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, FALSE, TRUE, nullptr),
                        CreateEvent(nullptr, FALSE, TRUE, nullptr)};
    // events[0] is unset, while events[1] and events[2] are automatic and set. A wait for any
    // returns index 1 and consumes it.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1) << "the lowest index ready";
    // A wait for all fails while events[0] is unset and events[1] has just been consumed.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[2], 0), WAIT_OBJECT_0) << "a failed wait for all took nothing";
    SetEvent(events[0]);
    SetEvent(events[1]);
    SetEvent(events[2]);
    // With all three set, the wait for all succeeds and resets both automatic events, as the next
    // line shows for events[1].
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
    // A count of zero fails.
    EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST_F(Sync, MutexesAreReentrantForTheirOwnerOnly) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    // The creating thread already owns the mutex. This wait takes it a second time, so two
    // releases free it and a third fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::atomic<DWORD> otherWait{0};
    std::atomic<BOOL> otherRelease{TRUE};
    // The other thread can neither take the owned mutex nor release a mutex it does not own.
    std::thread other([&] {
        otherWait = WaitForSingleObject(mutex, 0);
        otherRelease = ReleaseMutex(mutex);
    });
    other.join();
    EXPECT_EQ(otherWait.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease.load());
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

TEST_F(Sync, NamedMutexesInOneProcessAreOneObject) {
    HANDLE first = CreateMutex(nullptr, TRUE, "VELTRANE_PORT_MUTEX");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The second create returns the existing object and sets ERROR_ALREADY_EXISTS. Its FALSE
    // initial owner changes nothing.
    HANDLE second = CreateMutex(nullptr, FALSE, "VELTRANE_PORT_MUTEX");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The mutex is now held twice across both handles, so one release through each handle frees
    // it.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "the owner takes it again through either handle";
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(ReleaseMutex(second));
    std::atomic<DWORD> otherWait{0};
    std::thread([&] {
        otherWait = WaitForSingleObject(second, 0);
        ReleaseMutex(second);
    }).join();
    EXPECT_EQ(otherWait.load(), WAIT_OBJECT_0) << "released by its owner";
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(Sync, ThreadsRunSignalAndReportTheirExitCode) {
    // Statics let the lambda reach these values while capturing nothing, which it must do to
    // convert to the thread function pointer. ran is reset below because a static keeps its value
    // across runs of the test.
    static std::atomic<int> ran{0};
    static int five = 5;
    ran = 0;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* parameter) -> DWORD { ran = *static_cast<int*>(parameter); return 17; }, &five,
        CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT) << "suspended";
    // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(ran.load(), 5);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 17u);
    CloseHandle(thread);
}

TEST_F(Sync, CriticalSectionsAreReentrant) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    // The owning thread can enter again. Another thread's try fails until both entries have been
    // left.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    std::atomic<BOOL> other{TRUE};
    std::thread([&] { other = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(other.load());
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        other = TryEnterCriticalSection(&section);
        if (other)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(other.load());
    DeleteCriticalSection(&section);
}

// ---- The test clock ---------------------------------------------------------------------------

TEST_F(Sync, TheTestClockMovesOnlyWhenTheDriverLetsTimePass) {
    // The first argument sets the tick count, and the second sets the wall time that the next test
    // reads.
    Context().UseTestClock(1000, 0);
    EXPECT_EQ(GetTickCount(), 1000u);
    // On the thread driving the test, Sleep moves the test clock forward by 250 instead of
    // waiting.
    Sleep(250); // the driver's sleep is time passing
    EXPECT_EQ(GetTickCount(), 1250u);
    // 1250 + 5000 = 6250, read this time through the 64-bit tick count.
    Context().AdvanceTestClock(5000);
    EXPECT_EQ(GetTickCount64(), 6250u);
    Context().UseRealClock();
    EXPECT_FALSE(Context().IsTestClock());
}

TEST_F(Sync, WallClockAndNowFollowTheTestClock) {
    // 2024-02-29 23:59:59.500 local time
    Context().UseTestClock(0, 1709251199500LL);
    SYSTEMTIME time;
    GetLocalTime(&time);
    EXPECT_EQ(time.wYear, 2024);
    EXPECT_EQ(time.wMonth, 2);
    EXPECT_EQ(time.wDay, 29);
    EXPECT_EQ(time.wDayOfWeek, 4);
    EXPECT_EQ(time.wHour, 23);
    EXPECT_EQ(time.wMilliseconds, 500);
    // 600 ms added to a time at .500 gives 1100 ms, so the time becomes .100 one second later.
    // That carries past midnight into the first of the next month.
    Context().AdvanceTestClock(600);
    GetLocalTime(&time);
    EXPECT_EQ(time.wMonth, 3);
    EXPECT_EQ(time.wDay, 1);
    EXPECT_EQ(time.wMilliseconds, 100);
    EXPECT_DOUBLE_EQ(rtl::Now(), rtl::EncodeDateTime(2024, 3, 1, 0, 0, 0, 100));
}

TEST_F(Sync, OtherThreadsSleepUntilTheClockReachesTheirTime) {
    Context().UseTestClock(0, 0);
    std::atomic<DWORD> wokeAt{0};
    HANDLE sleeper = CreateThread(
        nullptr, 0, [](void* woke) -> DWORD {
            Sleep(100);
            *static_cast<std::atomic<DWORD>*>(woke) = GetTickCount();
            return 0;
        },
        &wokeAt, 0, nullptr);
    // Advancing before the sleeper is waiting would move time it never saw, so the test first
    // waits until one thread is on the clock.
    ASSERT_TRUE(Context().WaitForClockWaiters(1, kBound));
    // The sleeper is due at 100, so at 99 it still waits. One more tick wakes it, and it reads
    // 100.
    Context().AdvanceTestClock(99);
    EXPECT_EQ(WaitForSingleObject(sleeper, 0), WAIT_TIMEOUT);
    Context().AdvanceTestClock(1);
    EXPECT_EQ(WaitForSingleObject(sleeper, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(wokeAt.load(), 100u);
    CloseHandle(sleeper);
}

TEST_F(Sync, TimedWaitsOfOtherThreadsRunOnTheTestClock) {
    Context().UseTestClock(0, 0);
    struct Shared {
        HANDLE Event;
        std::atomic<DWORD> Result{0};
    } shared{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    auto waitFor = [](void* data) -> DWORD {
        auto* s = static_cast<Shared*>(data);
        s->Result = WaitForSingleObject(s->Event, 1000);
        return 0;
    };
    HANDLE timesOut = CreateThread(nullptr, 0, waitFor, &shared, 0, nullptr);
    ASSERT_TRUE(Context().WaitForClockWaiters(1, kBound));
    // 1000 ms of test time use up the first thread's timeout, so it gets WAIT_TIMEOUT.
    Context().AdvanceTestClock(1000);
    ASSERT_EQ(WaitForSingleObject(timesOut, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(shared.Result.load(), WAIT_TIMEOUT);

    // The second thread starts at tick 1000 and waits for 1000 more. Setting the event ends that
    // wait while the clock stays at 1000.
    HANDLE signalled = CreateThread(nullptr, 0, waitFor, &shared, 0, nullptr);
    ASSERT_TRUE(Context().WaitForClockWaiters(1, kBound));
    SetEvent(shared.Event);
    ASSERT_EQ(WaitForSingleObject(signalled, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(shared.Result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 1000u);
    for (HANDLE handle : {timesOut, signalled, shared.Event})
        CloseHandle(handle);
}

// A real-time wait of another thread ends on real time while the test clock stands still, and
// that thread never counts as waiting for the clock.
TEST_F(Sync, RealTimeWaitsIgnoreAStillTestClock) {
    Context().UseTestClock(0, 0);
    struct Shared {
        HANDLE Events[2];
        std::atomic<DWORD> Result{0};
    } shared{{CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr)}};
    auto waitFor = [](void* data) -> DWORD {
        auto* s = static_cast<Shared*>(data);
        // This wait ends after 20 real milliseconds even though the test clock never moves, and
        // the thread is never counted as a clock waiter.
        s->Result = WaitForMultipleObjectsRealTime(2, s->Events, FALSE, 20);
        return 0;
    };
    HANDLE timesOut = CreateThread(nullptr, 0, waitFor, &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(timesOut, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(shared.Result.load(), WAIT_TIMEOUT);
    // With a zero timeout, this checks just once.
    EXPECT_FALSE(Context().WaitForClockWaiters(1, 0));

    // A wait far longer than the test is ended by the second event.
    auto waitLong = [](void* data) -> DWORD {
        auto* s = static_cast<Shared*>(data);
        s->Result = WaitForMultipleObjectsRealTime(2, s->Events, FALSE, kBound * 10);
        return 0;
    };
    HANDLE signalled = CreateThread(nullptr, 0, waitLong, &shared, 0, nullptr);
    // The event may be set before or after the thread starts waiting. Either way the manual event
    // stays set, and the wait returns index 1.
    SetEvent(shared.Events[1]);
    ASSERT_EQ(WaitForSingleObject(signalled, kBound), WAIT_OBJECT_0);
    EXPECT_EQ(shared.Result.load(), WAIT_OBJECT_0 + 1);
    // Neither wait moved the test clock.
    EXPECT_EQ(GetTickCount(), 0u);
    for (HANDLE handle : {timesOut, signalled, shared.Events[0], shared.Events[1]})
        CloseHandle(handle);
}

// ---- Run-time library objects -----------------------------------------------------------------

class TCounter : public rtl::TThread {
public:
    // Holds references to events that the test owns, so the events must outlive the thread.
    TCounter(rtl::TEvent& go, rtl::TEvent& done) : FGo(go), FDone(done) {}
    // Stops and joins the thread before destruction goes on, so Execute never runs against a
    // destroyed object.
    ~TCounter() override { TerminateAndWait(); }
    std::atomic<int> Rounds{0};

protected:
    // Each signal of the automatic go event counts one round and signals done. The loop ends on
    // any wait result other than signaled, or once Terminated is set. The round count becomes the
    // value that WaitFor returns.
    void Execute() override {
        for (;;) {
            if (FGo.WaitFor(os::INFINITE) != rtl::TWaitResult::wrSignaled || Terminated())
                break;
            ++Rounds;
            FDone.SetEvent();
        }
        SetReturnValue(Rounds);
    }

private:
    rtl::TEvent& FGo;
    rtl::TEvent& FDone;
};

TEST_F(Sync, TThreadRunsExecuteAfterStartAndIsWaitedFor) {
    rtl::TEvent go(false, false);
    rtl::TEvent done(false, false);
    TCounter counter(go, done);
    EXPECT_FALSE(counter.Started());
    counter.Start();
    // A second Start throws EThread.
    EXPECT_THROW(counter.Start(), rtl::EThread);
    go.SetEvent();
    ASSERT_EQ(done.WaitFor(kBound), rtl::TWaitResult::wrSignaled);
    // Terminate only sets the flag. go must be signalled again so the blocked wait returns and the
    // loop sees the flag, ending after 1 round.
    counter.Terminate();
    go.SetEvent();
    EXPECT_EQ(counter.WaitFor(), 1);
    EXPECT_TRUE(counter.Finished());
}

class TThrower : public rtl::TThread {
protected:
    // The message is kept and read back through GetFatalException after WaitFor.
    void Execute() override { throw rtl::Exception("catalogue unreadable"); }
};

TEST_F(Sync, TThreadKeepsTheExceptionThatEndedExecute) {
    TThrower thrower;
    thrower.Start();
    thrower.WaitFor();
    EXPECT_EQ(thrower.GetFatalException(), "catalogue unreadable");
}

TEST_F(Sync, ATThreadNeverStartedEndsWithoutRunningExecute) {
    auto thread = std::make_unique<TThrower>();
    os::HANDLE handle = thread->GetHandle();
    // The handle exists before Start and stays unsignalled.
    EXPECT_EQ(os::WaitForSingleObject(handle, 0), os::WAIT_TIMEOUT);
    thread.reset(); // must neither hang nor run Execute
}

TEST_F(Sync, TMutexAndTCriticalSection) {
    // first is created owned by this thread, and second opens the same named mutex. A wait from
    // another thread therefore times out until Release.
    rtl::TMutex first("GORVIK_TEST_MUTEX", true);
    EXPECT_FALSE(first.GetAlreadyExisted());
    rtl::TMutex second("GORVIK_TEST_MUTEX");
    EXPECT_TRUE(second.GetAlreadyExisted());
    std::atomic<int> otherResult{-1};
    std::thread([&] { otherResult = static_cast<int>(second.WaitFor(0)); }).join();
    EXPECT_EQ(otherResult.load(), static_cast<int>(rtl::TWaitResult::wrTimeout));
    first.Release();
    // The wrapper is reentrant like the raw section: two enters need two leaves.
    rtl::TCriticalSection section;
    section.Enter();
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
    section.Leave();
}

// ---- Error information ------------------------------------------------------------------------

TEST_F(Sync, ErrorInformationBelongsToTheThread) {
    // The information is stored for the calling thread only, so the other thread finds nothing.
    rtl::SetThreadErrorInfo("Gorvik.so", "it failed");
    std::atomic<bool> otherHad{true};
    std::thread([&] {
        rtl::TErrorInfo info;
        otherHad = rtl::TakeThreadErrorInfo(info);
    }).join();
    EXPECT_FALSE(otherHad.load());
    std::string source, description;
    // The os layer reads what the rtl layer stored.
    ASSERT_TRUE(os::TakeThreadErrorInfo(source, description)) << "the same storage through either layer";
    EXPECT_EQ(source, "Gorvik.so");
    EXPECT_EQ(description, "it failed");
    rtl::TErrorInfo info;
    EXPECT_FALSE(rtl::TakeThreadErrorInfo(info)) << "taking clears it";
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

} // namespace
