#include "vcl/ComponentRef.h"

namespace vcl::detail {

TComponentWatch::TComponentWatch(TComponent* owner, TComponent* target) : TComponent(owner), FTarget(target) {
    FreeNotification(target);
}

void TComponentWatch::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FTarget) {
        FAlive = false;
        FTarget = nullptr;
    }
}

} // namespace vcl::detail
