/*
 * Implements the core area's result lists and bundles from the header's list and registers them.
 */
#include "portal/Portal_PRT_Lists.h"

namespace gorvik {

GORVIK_PRT_LISTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRTListClasses() {
    // Only this list's classes are registered here; the record classes they hold are registered by
    // their own files' functions.
    RegisterPortalClasses({
        &TResult_GetPRT_Attachments::ClassInfo,
        &TResult_GetPRT_Cases::ClassInfo,
        &TResult_GetPRT_Contacts::ClassInfo,
        &TResult_GetPRT_EventKinds::ClassInfo,
        &TResult_GetPRT_Events::ClassInfo,
        &TResult_GetPRT_Sessions::ClassInfo,
        &TPRT_ClassInfo::ClassInfo,
        &TResult_ContactDetails::ClassInfo,
    });
}

} // namespace gorvik
