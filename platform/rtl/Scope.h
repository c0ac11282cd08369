// Guards for the closing half of a bracket: a step that runs when a scope ends, and a value changed
// for the length of a scope. One rule for a closing half that fails: while another error is on its
// way the first error wins and the second is kept as the thread's error information; otherwise the
// failure propagates like any other.
#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace rtl {

// Keeps the error being handled (call from a catch block) as the thread's error information, the
// place a second error goes when it cannot travel: the host reads it after a failing call.
void KeepAsErrorInfo() noexcept;

// Runs a closing step by the rule above. uncaughtAtStart is std::uncaught_exceptions() when the
// bracket opened: more of them now means an error is on its way through this scope.
template <class F>
void RunClosingStep(F& step, int uncaughtAtStart) noexcept(false) {
    if (std::uncaught_exceptions() <= uncaughtAtStart) {
        step();
        return;
    }
    try {
        step();
    } catch (...) {
        KeepAsErrorInfo();
    }
}

// Runs its step when the scope ends, also when an error passes, unless released first. Several
// guards in one scope end in reverse order and each step runs even when an earlier one failed:
// the earlier failure is then the error on its way, so the later ones only keep theirs.
template <class F = std::function<void()>>
class TScopeExit {
public:
    explicit TScopeExit(F step) : FStep(std::move(step)) {}
    ~TScopeExit() noexcept(false) {
        if (FArmed)
            RunClosingStep(FStep, FUncaught);
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // The step will not run: the bracket was closed another way.
    void Release() noexcept { FArmed = false; }

private:
    F FStep;
    int FUncaught = std::uncaught_exceptions();
    bool FArmed = true;
};

// Sets a variable for the length of a scope and gives it its former value back when the scope
// ends, whichever way. Restoring a value cannot fail, so this guard never raises.
template <class T>
class TTemporaryChange {
public:
    TTemporaryChange(T& target, T value) : FTarget(target), FSaved(std::exchange(target, std::move(value))) {}
    ~TTemporaryChange() { FTarget = std::move(FSaved); }
    TTemporaryChange(const TTemporaryChange&) = delete;
    TTemporaryChange& operator=(const TTemporaryChange&) = delete;

    // The value the variable gets back.
    const T& Saved() const noexcept { return FSaved; }

private:
    T& FTarget;
    T FSaved;
};

} // namespace rtl
