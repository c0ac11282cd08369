/*
 * Implements the project area's list classes from the header's shared list and registers each of
 * them.
 */
#include "portal/Portal_PRJ_Lists.h"

namespace gorvik {

GORVIK_PRJ_LISTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRJListClasses() {
    // This list is kept by hand in the macro list's order, so a new entry needs its line here too.
    RegisterPortalClasses({
        &TResult_GetPRJ_Milestones::ClassInfo,
        &TResult_GetPRJ_Portfolios::ClassInfo,
        &TResult_GetPRJ_Programs::ClassInfo,
        &TResult_GetPRJ_ProjectTasks::ClassInfo,
        &TResult_GetPRJ_Projects::ClassInfo,
        &TResult_GetPRJ_ReleasePrograms::ClassInfo,
        &TResult_GetPRJ_Releases::ClassInfo,
        &TPRJ_ClassInfo::ClassInfo,
        &TPRJ_ProjectDetails::ClassInfo,
    });
}

} // namespace gorvik
