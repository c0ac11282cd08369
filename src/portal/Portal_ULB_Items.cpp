/*
 * Defines and registers the design-item, category and parameter-kind record classes.
 */
#include "portal/Portal_ULB_Items.h"

namespace gorvik {

GORVIK_ULB_ITEMS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBItemClasses() {
    RegisterPortalClasses({GORVIK_ULB_ITEMS(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
