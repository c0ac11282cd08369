/*
 * Implements the self-service user class and registers it.
 */
#include "portal/Portal_PRT_SelfService.h"

namespace gorvik {

GORVIK_PRT_SELFSERVICE(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRTSelfServiceClasses() {
    RegisterPortalClasses({&TPRT_SelfServiceUser::ClassInfo});
}

} // namespace gorvik
