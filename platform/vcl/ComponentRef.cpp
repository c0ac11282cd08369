/*
 * Watches one target through free notification. When that target is removed, the watch marks
 * itself dead, forgets the pointer and runs its callback once.
 */
#include "vcl/ComponentRef.h"

#include <utility>

namespace vcl::detail {

TComponentWatch::TComponentWatch(TComponent* owner, TComponent* target, std::function<void()> gone)
    : TComponent(owner), FTarget(target), FGone(std::move(gone)) {
    FreeNotification(target);
}

void TComponentWatch::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove || component != FTarget)
        return;
    FAlive = false;
    FTarget = nullptr;
    // std::exchange empties FGone before the call, so a repeated removal notice cannot run it
    // twice.
    if (const std::function<void()> gone = std::exchange(FGone, nullptr))
        gone();
}

} // namespace vcl::detail
