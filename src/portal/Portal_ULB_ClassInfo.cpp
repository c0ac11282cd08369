/*
 * Defines the class-info bundle and registers it with the portal's classes.
 */
#include "portal/Portal_ULB_ClassInfo.h"

namespace gorvik {

GORVIK_ULB_CLASS_INFO(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBClassInfoClasses() {
    RegisterPortalClasses({GORVIK_ULB_CLASS_INFO(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
