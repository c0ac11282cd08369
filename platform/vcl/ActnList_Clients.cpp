// The controls and menu items that follow an action, and the idle update of their actions.
#include "vcl/ActnList_Internal.h"

#include "vcl/Controls_Internal.h"

#include <algorithm>

namespace vcl {

TActionClients& ActionClients() { return ControlGlobals().ActionClients; }

void TActionClients::Set(TComponent* client, TBasicAction* action) {
    if (action)
        FActions[client] = action;
    else
        FActions.erase(client);
}

TBasicAction* TActionClients::ActionOf(const TComponent* client) const {
    const auto it = FActions.find(client);
    return it == FActions.end() ? nullptr : it->second;
}

namespace {

// A client under one of the forms, with its place in the tree of owners: the owner order of each
// component on the way down from the root of its tree (a span of the shared key list).
struct TPlacedClient {
    size_t Form;
    size_t KeysBegin;
    size_t KeysEnd;
    const TComponent* Client;
};

} // namespace

void TActionClients::UpdateOwnedBy(const std::vector<TComponent*>& forms) {
    FLookedAt = 0;
    if (forms.empty() || FActions.empty())
        return;
    std::unordered_map<const TComponent*, size_t> rankOf;
    for (size_t i = 0; i < forms.size(); ++i)
        rankOf.emplace(forms[i], i);
    std::vector<uint64_t> keys;
    std::vector<TPlacedClient> placed;
    std::vector<size_t> owningForms;
    for (const auto& [client, action] : FActions) {
        ++FLookedAt;
        const size_t begin = keys.size();
        owningForms.clear();
        for (const TComponent* c = client; c->GetOwner(); c = c->GetOwner()) {
            keys.push_back(c->GetOwnerOrder());
            if (const auto it = rankOf.find(c->GetOwner()); it != rankOf.end())
                owningForms.push_back(it->second);
        }
        std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.end());
        for (size_t form : owningForms)
            placed.push_back({form, begin, keys.size(), client});
    }
    // Owner orders increase with the index in the owner, so the order of the key paths is the order
    // of a depth-first walk: an owner before what it owns, earlier siblings first.
    const auto keyAt = [&keys](size_t index) { return keys.begin() + static_cast<std::ptrdiff_t>(index); };
    std::sort(placed.begin(), placed.end(), [&](const TPlacedClient& a, const TPlacedClient& b) {
        if (a.Form != b.Form)
            return a.Form < b.Form;
        return std::lexicographical_compare(keyAt(a.KeysBegin), keyAt(a.KeysEnd), keyAt(b.KeysBegin),
                                            keyAt(b.KeysEnd));
    });
    // An update may free clients or change their actions: each is looked up again at its turn.
    for (const TPlacedClient& entry : placed)
        if (TBasicAction* action = ActionOf(entry.Client))
            action->Update();
}

} // namespace vcl
