/*
 * Keeps two process-wide function pointers in atomics, set together by SetRegistryRootCallbacks.
 * Each getter loads its pointer once, calls it, and answers an empty string when none is set.
 */
#include "grid/RegistryRoot.h"

#include <atomic>

namespace grid {

namespace {
std::atomic<TRegistryRootCallback> gStoreRoot{nullptr};
std::atomic<TRegistryRootCallback> gRestoreRoot{nullptr};
} // namespace

void SetRegistryRootCallbacks(TRegistryRootCallback storeRoot, TRegistryRootCallback restoreRoot) {
    gStoreRoot = storeRoot;
    gRestoreRoot = restoreRoot;
}

std::string GetStoreRegistryRoot() {
    const TRegistryRootCallback callback = gStoreRoot;
    return callback ? callback() : std::string();
}

std::string GetRestoreRegistryRoot() {
    const TRegistryRootCallback callback = gRestoreRoot;
    return callback ? callback() : std::string();
}

} // namespace grid
