/*
 * Implements the core area's general answers from the header's list and registers each of them.
 */
#include "portal/Portal_PRT_Results.h"

namespace gorvik {

GORVIK_PRT_RESULTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRTResultClasses() {
    // This list is kept by hand in the macro list's order, so a new entry needs a matching line.
    RegisterPortalClasses({
        &TResult_AddUpdate::ClassInfo,
        &TResult_ModifiedObjects::ClassInfo,
        &TResult_AddUpdateList::ClassInfo,
        &TResult_DeleteRecords::ClassInfo,
        &TResult_ObjectList::ClassInfo,
        &TResult_CurrencyDetails::ClassInfo,
        &TResult_OpportunityDetails::ClassInfo,
    });
}

} // namespace gorvik
