/*
 * Defines and registers the life-cycle, phase-change, check-item and permission record classes.
 */
#include "portal/Portal_ULB_LifeCycles.h"

namespace gorvik {

GORVIK_ULB_LIFE_CYCLES(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBLifeCycleClasses() {
    RegisterPortalClasses({GORVIK_ULB_LIFE_CYCLES(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
