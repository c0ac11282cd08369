/*
 * Implements the reference records and small answers from the header's list and registers all
 * eight.
 */
#include "portal/Portal_PRT_Cases.h"

namespace gorvik {

GORVIK_PRT_CASES(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRTCaseClasses() {
    // This list follows the macro list's order, so add a line here with each new entry.
    RegisterPortalClasses({
        &TPRT_Case::ClassInfo,
        &TPRT_Country::ClassInfo,
        &TPRT_Currency::ClassInfo,
        &TPRT_Event::ClassInfo,
        &TPRT_EventKind::ClassInfo,
        &TPRT_Opportunity::ClassInfo,
        &TResult_DeleteRecord::ClassInfo,
        &TResult_DuplicateContact::ClassInfo,
    });
}

} // namespace gorvik
