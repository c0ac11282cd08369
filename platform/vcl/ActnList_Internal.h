// The controls and menu items of this module that follow an action, kept by their SetAction so that
// the idle update asks those alone rather than walking every component of every form.
#pragma once

#include "vcl/ActnList.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace vcl {

class TActionClients {
public:
    // Records that `client` follows `action`; a null action forgets the client.
    void Set(TComponent* client, TBasicAction* action);
    void Forget(TComponent* client) { FActions.erase(client); }
    TBasicAction* ActionOf(const TComponent* client) const;

    // Updates the action of every client that a form of `forms` owns, directly or through other
    // components: forms in the order given, and within a form the clients in the order of a walk
    // through the form's components, depth first. A client two of the forms own is updated for
    // each. A client forgotten by an earlier update (freed, its action cleared) is passed over.
    void UpdateOwnedBy(const std::vector<TComponent*>& forms);
    // How many clients the last UpdateOwnedBy looked at: the work grows with the clients, never
    // with the components without an action.
    size_t LastLookedAt() const { return FLookedAt; }

private:
    std::unordered_map<const TComponent*, TBasicAction*> FActions;
    size_t FLookedAt = 0;
};

// The module's clients.
TActionClients& ActionClients();

} // namespace vcl
