/*
 * Defines and registers the item and document result lists declared by GORVIK_ULB_LISTS.
 */
#include "portal/Portal_ULB_Lists.h"

namespace gorvik {

GORVIK_ULB_LISTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBListClasses() {
    RegisterPortalClasses({GORVIK_ULB_LISTS(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
