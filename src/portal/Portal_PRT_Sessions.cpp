/*
 * Implements the session, attachment, login and attachment-body classes and registers all four.
 */
#include "portal/Portal_PRT_Sessions.h"

namespace gorvik {

GORVIK_PRT_SESSIONS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterPRTSessionClasses() {
    RegisterPortalClasses({
        &TPRT_Session::ClassInfo,
        &TPRT_Attachment::ClassInfo,
        &TResult_Login::ClassInfo,
        &TResult_GetAttachmentBody::ClassInfo,
    });
}

} // namespace gorvik
