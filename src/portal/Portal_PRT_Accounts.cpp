#include "portal/Portal_PRT_Accounts.h"

namespace gorvik {

void RegisterPRTAccountClasses() {
    RegisterPortalClasses({
        &TPRT_Account::ClassInfo,
        &TPRT_Contact::ClassInfo,
        &TResult_CreateAccountContactSSUser::ClassInfo,
        &TResult_ContactReferral::ClassInfo,
        &TResult_AccountDetails::ClassInfo,
    });
}

} // namespace gorvik
