// Actions: named commands with a caption, state and handler that controls and menu items take
// their caption, enabling, check mark and click from; action lists gather them.
#pragma once

#include "vcl/Classes_Components.h"
#include "vcl/Forward.h"
#include "vcl/ImgList.h"

#include <functional>
#include <string>
#include <vector>

namespace vcl {

using TShortCut = uint16_t;

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner);
    ~TBasicAction() override;

    // Runs OnExecute; false when there is none.
    virtual bool Execute();
    // Runs OnUpdate; false when there is none.
    virtual bool Update();
    TComponent* GetActionComponent() const { return FActionComponent; }
    void SetActionComponent(TComponent* component) { FActionComponent = component; }
    // Controls and menu items that follow the action.
    void RegisterClient(TComponent* client);
    void UnregisterClient(TComponent* client);
    int GetClientCount() const { return static_cast<int>(FClients.size()); }

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    // Tells every client that the action's state changed.
    void Change();
    void BeforeDestruction() override;

private:
    std::vector<TComponent*> FClients;
    TComponent* FActionComponent = nullptr;
};

using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;
enum class TActionListState : uint8_t { asNormal, asSuspended, asSuspendedEnabled };

class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
    ~TContainedAction() override;

    TCustomActionList* GetActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* list);
    std::string GetCategory() const { return FCategory; }
    void SetCategory(const std::string& category) { FCategory = category; }
    int GetIndex() const;
    // The list's OnExecute (or OnUpdate) may handle the action before its own handler.
    bool Execute() override;
    bool Update() override;

private:
    TCustomActionList* FActionList = nullptr;
    std::string FCategory;
};

class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool checked);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    std::string GetHint() const { return FHint; }
    void SetHint(const std::string& hint);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool autoCheck) { FAutoCheck = autoCheck; }
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int groupIndex) { FGroupIndex = groupIndex; }
    bool GetDisableIfNoHandler() const { return FDisableIfNoHandler; }
    void SetDisableIfNoHandler(bool value) { FDisableIfNoHandler = value; }

    // Checks the action first with AutoCheck; nothing runs while it is disabled.
    bool Execute() override;
    bool Update() override;

private:
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    std::string FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FAutoCheck = false;
    int FGroupIndex = 0;
    bool FDisableIfNoHandler = true;
};

class TAction : public TCustomAction {
public:
    using TCustomAction::TCustomAction;
};

class TCustomActionList : public TComponent {
public:
    explicit TCustomActionList(TComponent* owner);
    ~TCustomActionList() override;

    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* images);
    int GetActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* GetAction(int index) const { return FActions.at(static_cast<size_t>(index)); }
    TActionListState GetState() const { return FState; }
    void SetState(TActionListState state) { FState = state; }
    // The list's own handling of an action's execution (OnExecute); true when it handled it.
    virtual bool ExecuteAction(TBasicAction* action);
    virtual bool UpdateAction(TBasicAction* action);

    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> FActions;
    TCustomImageList* FImages = nullptr;
    TActionListState FState = TActionListState::asNormal;
};

class TActionList : public TCustomActionList {
public:
    using TCustomActionList::TCustomActionList;
};

} // namespace vcl
