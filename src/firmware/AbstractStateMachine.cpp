// The state machine's change of state: the new state is current before the old one is left.
#include "firmware/AbstractStateMachine.h"

namespace gorvik {

TAbstractStateMachine::TAbstractStateMachine(std::unique_ptr<TAbstractState> initial) {
    SetState(std::move(initial));
}

void TAbstractStateMachine::Step() {
    if (!FState)
        return;
    TStateTransition transition = FState->Execute();
    if (!transition.Stays())
        SetState(transition.TakeNext());
}

void TAbstractStateMachine::SetState(std::unique_ptr<TAbstractState> next) {
    std::unique_ptr<TAbstractState> old = std::move(FState);
    FState = std::move(next);
    if (old)
        old->Leave();
    old.reset();
    if (FState)
        FState->Enter();
}

} // namespace gorvik
