/*
 * Implements and registers the library's bundle classes.
 */
#include "portal/Portal_ULB_Bundles.h"

namespace gorvik {

GORVIK_ULB_BUNDLES(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBBundleClasses() {
    // The list is generated from the same macro list, so no bundle entry can be left unregistered.
    RegisterPortalClasses({GORVIK_ULB_BUNDLES(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
