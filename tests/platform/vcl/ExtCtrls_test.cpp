// The timer on the test clock.
#include "vcl/ExtCtrls.h"

#include "os/Messages.h"
#include "common/OsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

class Timers : public ostest::OsTest {
protected:
    // The timers in these tests run on the test clock, which only moves when Advance moves it.
    Timers() { Context().UseTestClock(1000, 0); }

    // Drains the queue without waiting, dispatching each message, so any timer message that has
    // come due reaches its handler.
    static void Pump() {
        os::MSG msg;
        while (os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE))
            os::DispatchMessage(&msg);
    }
    // Moving the clock alone runs no handler; the pump afterwards delivers whatever became due.
    void Advance(unsigned ms) {
        Context().AdvanceTestClock(ms);
        Pump();
    }
};

TEST_F(Timers, FiresOncePerIntervalOfTheClock) {
    auto timer = CreateOwned<TTimer>();
    int fired = 0;
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, timer.get());
        ++fired;
    });
    // 99 ms is one short of the 100 ms interval, so nothing fires; the next millisecond reaches
    // it, and two more steps of 100 bring the count to 3.
    Advance(99);
    EXPECT_EQ(fired, 0);
    Advance(1);
    EXPECT_EQ(fired, 1);
    Advance(100);
    Advance(100);
    EXPECT_EQ(fired, 3);
}

TEST_F(Timers, RunsOnlyWhileEnabledWithAnIntervalAndAHandler) {
    auto timer = CreateOwned<TTimer>();
    int fired = 0;
    timer->SetInterval(50);
    // Each of the next three stretches lacks one condition: first no handler, then disabled, then
    // a zero interval, so none of them fires.
    Advance(60); // no handler yet
    timer->SetOnTimer([&](TObject*) { ++fired; });
    timer->SetEnabled(false);
    Advance(60);
    timer->SetEnabled(true);
    timer->SetInterval(0);
    Advance(60);
    EXPECT_EQ(fired, 0);
    timer->SetInterval(50);
    Advance(50);
    EXPECT_EQ(fired, 1);
    timer.reset(); // a freed timer leaves nothing behind in the queue
    Advance(100);
    EXPECT_EQ(fired, 1);
}

TEST_F(Timers, AnExceptionInTheHandlerGoesToTheApplicationsHandling) {
    auto timer = CreateOwned<TTimer>();
    TObject* reported = nullptr;
    SetApplicationHandleException([&](TObject* sender) { reported = sender; });
    timer->SetInterval(10);
    timer->SetOnTimer([](TObject*) { throw rtl::Exception("boom"); });
    Advance(10);
    // The hook is cleared before the check so it no longer refers to this test's local.
    SetApplicationHandleException({});
    EXPECT_EQ(reported, timer.get());
}

} // namespace
