// Actions and action lists.
#include "vcl/ActnList.h"

#include "vcl/Controls.h"
#include "vcl/Menus.h"

#include <algorithm>

namespace vcl {

// ---- TBasicAction ------------------------------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() = default;

void TBasicAction::BeforeDestruction() {
    // The clients forget the action (their free notification does the rest).
    const std::vector<TComponent*> clients = FClients;
    for (TComponent* client : clients) {
        // Only TControl and TMenuItem clients are told. Any other registered component is just
        // dropped by the clear below.
        if (auto* control = dynamic_cast<TControl*>(client))
            control->SetAction(nullptr);
        else if (auto* item = dynamic_cast<TMenuItem*>(client))
            item->SetAction(nullptr);
    }
    FClients.clear();
    TComponent::BeforeDestruction();
}

void TBasicAction::RegisterClient(TComponent* client) {
    // Registering twice adds the client only once, so one Change reaches it only once.
    if (std::find(FClients.begin(), FClients.end(), client) == FClients.end())
        FClients.push_back(client);
}

void TBasicAction::UnregisterClient(TComponent* client) {
    // Erase-remove drops the client if present; an unknown client is a no-op.
    FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

void TBasicAction::Change() {
    const std::vector<TComponent*> clients = FClients;
    for (TComponent* client : clients) {
        if (auto* control = dynamic_cast<TControl*>(client))
            control->ActionChange(this, false);
        else if (auto* item = dynamic_cast<TMenuItem*>(client))
            item->ActionChange(this, false);
    }
}

bool TBasicAction::Execute() {
    // Returning false tells the caller that nothing ran, so TContainedAction can fall back and
    // TCustomAction::Update can disable the action.
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

// ---- TContainedAction ---------------------------------------------------------------------------------------

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

void TContainedAction::SetActionList(TCustomActionList* list) {
    // The same list again is a no-op, which also keeps the action from being appended twice.
    if (list == FActionList)
        return;
    // The action leaves the old list and is appended to the end of the new one, so its index is
    // the order in which it joined. Free notifications in both directions let either side learn
    // when the other is freed.
    if (FActionList) {
        auto& actions = FActionList->FActions;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    FActionList = list;
    if (list) {
        list->FActions.push_back(this);
        list->FreeNotification(this);
        FreeNotification(list);
    }
}

int TContainedAction::GetIndex() const {
    // -1 both without a list and when the list no longer holds the action.
    if (!FActionList)
        return -1;
    const auto& actions = FActionList->FActions;
    const auto it = std::find(actions.begin(), actions.end(), this);
    return it == actions.end() ? -1 : static_cast<int>(it - actions.begin());
}

bool TContainedAction::Execute() {
    // Execution is blocked in every list state but asNormal. Update below is blocked only in
    // asSuspended, so asSuspendedEnabled still updates.
    if (FActionList && FActionList->GetState() != TActionListState::asNormal)
        return false;
    // The list's OnExecute goes first; the action's own OnExecute runs only when the list does not
    // report it handled.
    if (FActionList && FActionList->ExecuteAction(this))
        return true;
    return TBasicAction::Execute();
}

bool TContainedAction::Update() {
    if (FActionList && FActionList->GetState() == TActionListState::asSuspended)
        return false;
    if (FActionList && FActionList->UpdateAction(this))
        return true;
    return TBasicAction::Update();
}

// ---- TCustomAction ----------------------------------------------------------------------------------------

void TCustomAction::SetCaption(const std::string& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    Change();
}

void TCustomAction::SetChecked(bool checked) {
    if (checked == FChecked)
        return;
    // Group 0 means no group. Example: A, B and C in group 2 of one list; checking B calls
    // SetChecked(false) on A and C, each telling its own clients, and then B's clients are told.
    FChecked = checked;
    // The other actions of a group in the same list are unchecked.
    if (checked && FGroupIndex > 0 && GetActionList())
        for (int i = 0; i < GetActionList()->GetActionCount(); ++i)
            if (auto* other = dynamic_cast<TCustomAction*>(GetActionList()->GetAction(i));
                other && other != this && other->FGroupIndex == FGroupIndex)
                other->SetChecked(false);
    Change();
}

void TCustomAction::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    Change();
}

void TCustomAction::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    Change();
}

void TCustomAction::SetHint(const std::string& hint) {
    if (hint == FHint)
        return;
    FHint = hint;
    Change();
}

void TCustomAction::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    Change();
}

void TCustomAction::SetShortCut(TShortCut shortCut) {
    if (shortCut == FShortCut)
        return;
    FShortCut = shortCut;
    Change();
}

bool TCustomAction::Execute() {
    // A disabled action returns before AutoCheck, so its check mark does not toggle.
    if (!FEnabled)
        return false;
    // The toggle comes before the handlers, so they see the new check state.
    if (FAutoCheck)
        SetChecked(!FChecked);
    return TContainedAction::Execute();
}

bool TCustomAction::Update() {
    const bool updated = TContainedAction::Update();
    // When no OnUpdate handled the update and neither the action nor its list has an OnExecute,
    // the action disables itself (DisableIfNoHandler defaults to true). Nothing here enables it
    // again.
    if (!updated && FDisableIfNoHandler && !OnExecute && !(GetActionList() && GetActionList()->OnExecute))
        SetEnabled(false);
    return updated;
}

// ---- TCustomActionList --------------------------------------------------------------------------------------

TCustomActionList::TCustomActionList(TComponent* owner) : TComponent(owner) {}

TCustomActionList::~TCustomActionList() {
    // A copy, because SetActionList(nullptr) erases each action from FActions.
    const std::vector<TContainedAction*> actions = FActions;
    for (TContainedAction* action : actions)
        action->SetActionList(nullptr);
}

void TCustomActionList::SetImages(TCustomImageList* images) {
    FImages = images;
    if (images)
        images->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Only removals matter: a freed image list is forgotten, and a freed component that is one of
    // the actions leaves FActions.
    if (operation != TOperation::opRemove)
        return;
    if (component == FImages)
        FImages = nullptr;
    FActions.erase(std::remove(FActions.begin(), FActions.end(), component), FActions.end());
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
    // handled starts false, so without OnExecute, or when the handler leaves it false, the
    // action's own handler runs.
    bool handled = false;
    if (OnExecute)
        OnExecute(action, handled);
    return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
    bool handled = false;
    if (OnUpdate)
        OnUpdate(action, handled);
    return handled;
}

} // namespace vcl
