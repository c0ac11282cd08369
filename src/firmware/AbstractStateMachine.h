// A small state machine: one current state, which is entered when it becomes current, asked on
// every step what comes next, and left and freed when another takes its place.
#pragma once

#include <memory>

namespace gorvik {

class TAbstractState;
class TAbstractStateMachine;

// What a state decides when it is executed: stay, change to a new state, or finish the machine.
class TStateTransition {
public:
    static TStateTransition Stay() { return TStateTransition(true, nullptr); }
    static TStateTransition Finish() { return TStateTransition(false, nullptr); }
    static TStateTransition To(std::unique_ptr<TAbstractState> next) { return TStateTransition(false, std::move(next)); }

    bool Stays() const { return FStay; }
    std::unique_ptr<TAbstractState> TakeNext() { return std::move(FNext); }

private:
    TStateTransition(bool stay, std::unique_ptr<TAbstractState> next) : FStay(stay), FNext(std::move(next)) {}
    bool FStay;
    std::unique_ptr<TAbstractState> FNext;
};

class TAbstractState {
public:
    explicit TAbstractState(TAbstractStateMachine& machine) : FMachine(&machine) {}
    virtual ~TAbstractState() = default;
    TAbstractState(const TAbstractState&) = delete;
    TAbstractState& operator=(const TAbstractState&) = delete;

    virtual void Enter() = 0;
    virtual TStateTransition Execute() = 0;
    virtual void Leave() = 0;

protected:
    TAbstractStateMachine& Machine() const { return *FMachine; }

private:
    TAbstractStateMachine* FMachine; // plain back pointer; the machine owns its state
};

// Makes a state of a class named at run time.
using TStateClass = std::unique_ptr<TAbstractState> (*)(TAbstractStateMachine& machine);
template <class TState> std::unique_ptr<TAbstractState> CreateState(TAbstractStateMachine& machine) {
    return std::make_unique<TState>(machine);
}

class TAbstractStateMachine {
public:
    // Enters the initial state (none: the machine has finished).
    explicit TAbstractStateMachine(std::unique_ptr<TAbstractState> initial);
    // Frees the current state without leaving it.
    virtual ~TAbstractStateMachine() = default;
    TAbstractStateMachine(const TAbstractStateMachine&) = delete;
    TAbstractStateMachine& operator=(const TAbstractStateMachine&) = delete;

    // Executes the current state and follows its decision; nothing once the machine has finished.
    void Step();
    // The new state becomes current first; then the old one is left and freed and the new one
    // entered. A failing Leave or Enter raises with the new state current. A state stays current
    // by answering Stay, never by being set again.
    void SetState(std::unique_ptr<TAbstractState> next);

    TAbstractState* GetState() const { return FState.get(); }
    bool IsFinished() const { return !FState; }

protected:
    // For a machine that builds its first state from its own fields: SetState in its constructor.
    TAbstractStateMachine() = default;

private:
    std::unique_ptr<TAbstractState> FState;
};

} // namespace gorvik
