/*
 * Implements the project area's seven record classes from the header's list and registers them.
 */
#include "portal/Portal_PRJ_Records.h"

namespace gorvik {

GORVIK_PRJ_RECORDS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRJRecordClasses() {
    // This list is kept by hand, so a record added to the macro list needs its line here as well.
    RegisterPortalClasses({
        &TPRJ_Milestone::ClassInfo,
        &TPRJ_Portfolio::ClassInfo,
        &TPRJ_Program::ClassInfo,
        &TPRJ_Project::ClassInfo,
        &TPRJ_ProjectTask::ClassInfo,
        &TPRJ_Release::ClassInfo,
        &TPRJ_ReleaseProgram::ClassInfo,
    });
}

} // namespace gorvik
