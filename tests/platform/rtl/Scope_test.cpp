/*
 * Tests scope guards whose destructors run a closing step: TScopeExit, TBracket (open now, close
 * later) and TTemporaryChange (restore a value). If a closing step throws while no other error is
 * passing through its guard, that failure escapes. If another error is already unwinding, the
 * close's error is stored as thread error information and the first error keeps going. The fixture
 * clears that information before and after each test. ErrorInfoText consumes whatever is stored,
 * or reports "(none)".
 */
#include "rtl/Scope.h"

#include "rtl/ErrorInfo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rtl {
namespace {

class ScopeTest : public ::testing::Test {
protected:
    void SetUp() override { ClearThreadErrorInfo(); }
    void TearDown() override { ClearThreadErrorInfo(); }

    static std::string ErrorInfoText() {
        TErrorInfo info;
        return TakeThreadErrorInfo(info) ? info.Description : std::string("(none)");
    }
};

TEST_F(ScopeTest, FailingCloseAloneRaises) {
    bool ran = false;
    try {
        TScopeExit close([&] {
            ran = true;
            throw std::runtime_error("close failed");
        });
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "close failed");
        EXPECT_TRUE(ran);
        // A close failure that escapes is not also stored as error information.
        EXPECT_EQ(ErrorInfoText(), "(none)");
        return;
    }
    FAIL() << "the failing close did not raise";
}

TEST_F(ScopeTest, FailingCloseDuringAnErrorKeepsTheFirstError) {
    try {
        TScopeExit close([] { throw std::runtime_error("close failed"); });
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "work failed");
        // The work's error was already unwinding when the close threw, so the close's text went to
        // error information instead.
        EXPECT_EQ(ErrorInfoText(), "close failed");
        return;
    }
    FAIL() << "no error came out";
}

TEST_F(ScopeTest, FailingCloseThatIsNotAnExceptionIsKeptToo) {
    try {
        TScopeExit close([] { throw 42; });
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "work failed");
        // A thrown value that is not a std::exception is stored under the generic text "Unknown
        // exception".
        EXPECT_EQ(ErrorInfoText(), "Unknown exception");
    }
}

// Three steps of one scope; the work and any step may fail. Whatever fails, every step runs, in
// reverse order, and the error that comes out is the first one raised.
TEST_F(ScopeTest, EveryEndStepRunsAndTheFirstErrorWins) {
    struct Case {
        const char* Name;
        bool WorkFails;
        std::vector<bool> StepFails; // first, second, third guard in declaration order
        const char* Escaping;        // nullptr: nothing comes out
        // Worked example for "two steps fail": third runs first and throws "step 2", which
        // escapes; second passes; first then throws while "step 2" unwinds, so "step 0" is stored.
        // In "all fail", each step's error is stored in turn, and step 0 runs last, so its error
        // is what remains.
        const char* Kept;            // the last error kept as error information
    };
    const Case cases[] = {
        {"nothing fails", false, {false, false, false}, nullptr, "(none)"},
        {"work fails", true, {false, false, false}, "work", "(none)"},
        {"last-declared step fails", false, {false, false, true}, "step 2", "(none)"},
        {"two steps fail", false, {true, false, true}, "step 2", "step 0"},
        {"work and a step fail", true, {false, true, false}, "work", "step 1"},
        {"all fail", true, {true, true, true}, "work", "step 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearThreadErrorInfo();
        std::vector<int> ran;
        std::string escaped;
        try {
            auto step = [&](int index) {
                // index is captured by value because the outer call's parameter is gone by the
                // time the guard runs.
                return [&, index] {
                    ran.push_back(index);
                    if (c.StepFails[index])
                        throw std::runtime_error("step " + std::to_string(index));
                };
            };
            TScopeExit first(step(0));
            TScopeExit second(step(1));
            TScopeExit third(step(2));
            if (c.WorkFails)
                throw std::runtime_error("work");
        } catch (const std::runtime_error& error) {
            escaped = error.what();
        }
        // Guards run in reverse order of declaration, whatever failed.
        EXPECT_EQ(ran, (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(escaped, c.Escaping ? c.Escaping : "");
        EXPECT_EQ(ErrorInfoText(), c.Kept);
    }
}

// A bracket opened while an error unwinds (in a destructor, in a handler) still raises its own
// failure when that error is not passing through it.
TEST_F(ScopeTest, BracketOpenedInAHandlerRaisesItsOwnFailure) {
    try {
        throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {
        // Inside the handler the outer error is already caught, so nothing is unwinding through
        // this guard and its failure escapes.
        EXPECT_THROW(
            {
                TScopeExit close([] { throw std::logic_error("close failed"); });
            },
            std::logic_error);
    }
}

TEST_F(ScopeTest, ReleasedGuardDoesNotRun) {
    bool ran = false;
    {
        TScopeExit close([&] { ran = true; });
        // Release disarms the guard, so its destructor skips the step.
        close.Release();
    }
    EXPECT_FALSE(ran);
}

TEST_F(ScopeTest, GuardHoldsAnyFunction) {
    int count = 0;
    {
        // The empty template argument list picks the default parameter, which holds a
        // std::function.
        TScopeExit<> close(std::function<void()>([&] { ++count; }));
    }
    EXPECT_EQ(count, 1);
}

// The opening step of a bracket runs first; its closing step runs however the scope ends, but only
// when the opening returned, and a failing close does not hide the work's own error.
TEST_F(ScopeTest, BracketClosesOnlyWhatItOpened) {
    struct Case {
        const char* Name;
        bool OpenFails;
        bool WorkFails;
        bool CloseFails;
        std::vector<std::string> Ran;
        const char* Escaping; // nullptr: nothing comes out
        const char* Kept;
    };
    const Case cases[] = {
        {"nothing fails", false, false, false, {"open", "work", "close"}, nullptr, "(none)"},
        {"opening fails", true, false, false, {"open"}, "open", "(none)"},
        {"work fails", false, true, false, {"open", "work", "close"}, "work", "(none)"},
        {"closing fails", false, false, true, {"open", "work", "close"}, "close", "(none)"},
        {"work and closing fail", false, true, true, {"open", "work", "close"}, "work", "close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearThreadErrorInfo();
        std::vector<std::string> ran;
        std::string escaped;
        const auto step = [&](const char* name, bool fails) {
            ran.push_back(name);
            if (fails)
                throw std::runtime_error(name);
        };
        try {
            // The opening step runs inside the constructor, before step("work") is reached.
            const TBracket bracket([&] { step("open", c.OpenFails); }, [&] { step("close", c.CloseFails); });
            step("work", c.WorkFails);
        } catch (const std::runtime_error& error) {
            escaped = error.what();
        }
        EXPECT_EQ(ran, c.Ran);
        EXPECT_EQ(escaped, c.Escaping ? c.Escaping : "");
        EXPECT_EQ(ErrorInfoText(), c.Kept);
    }
}

TEST_F(ScopeTest, TemporaryChangeRestoresTheValueEitherWay) {
    bool busy = false;
    {
        TTemporaryChange changing(busy, true);
        EXPECT_TRUE(busy);
        // Saved returns the value that was replaced, here false.
        EXPECT_FALSE(changing.Saved());
    }
    EXPECT_FALSE(busy);

    std::string mode = "idle";
    try {
        TTemporaryChange changing(mode, std::string("loading"));
        EXPECT_EQ(mode, "loading");
        throw std::runtime_error("load failed");
    } catch (const std::runtime_error&) {
    }
    // The destructor restored "idle" while the exception unwound.
    EXPECT_EQ(mode, "idle");
}

TEST_F(ScopeTest, NestedTemporaryChangesUnwindInOrder) {
    int depth = 0;
    {
        TTemporaryChange one(depth, 1);
        {
            // Each change restores the value it saw when built: two restores 1, then one restores
            // 0.
            TTemporaryChange two(depth, 2);
            EXPECT_EQ(depth, 2);
        }
        EXPECT_EQ(depth, 1);
    }
    EXPECT_EQ(depth, 0);
}

} // namespace
} // namespace rtl
