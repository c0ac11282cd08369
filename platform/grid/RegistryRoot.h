// Where the grid pack keeps the layouts of its grids in the registry: the module answers the
// registry root below which layouts are stored and the one from which they are restored.
#pragma once

#include <string>

namespace grid {

// Answers a registry key below HKEY_CURRENT_USER.
using TRegistryRootCallback = std::string (*)();

// Sets both callbacks; nullptr removes one.
void SetRegistryRootCallbacks(TRegistryRootCallback storeRoot, TRegistryRootCallback restoreRoot);
// The root layouts are stored below; "" without a callback.
std::string GetStoreRegistryRoot();
// The root layouts are restored from; "" without a callback.
std::string GetRestoreRegistryRoot();

} // namespace grid
