// Guards for the closing half of a bracket: a step that runs when a scope ends, a bracket whose
// opening step runs first, and a value changed for the length of a scope. One rule for a closing
// half that fails: while another error is on its way the first error wins and the second is kept
// as the thread's error information; otherwise the failure propagates like any other.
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

// A bracket: its opening step runs now, its closing step when the scope ends (whichever way, by
// the rule above). The closing step is armed only once the opening one has returned, so an opening
// that fails leaves nothing to close.
template <class Close = std::function<void()>>
class TBracket {
public:
    template <class Open>
    TBracket(Open&& open, Close close) : FClose(Opened(std::forward<Open>(open), std::move(close))) {}
    TBracket(const TBracket&) = delete;
    TBracket& operator=(const TBracket&) = delete;

private:
    template <class Open>
    static Close Opened(Open&& open, Close close) {
        std::forward<Open>(open)();
        return close;
    }

    TScopeExit<Close> FClose;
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
