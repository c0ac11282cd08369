#include "portal/Portal_PRT_Cases.h"

namespace gorvik {

void RegisterPRTCaseClasses() {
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
