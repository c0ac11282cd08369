/*
 * Implements the customer classes from the header's list and registers all of them but the brief
 * contact.
 */
#include "portal/Portal_PRT_Accounts.h"

namespace gorvik {

GORVIK_PRT_ACCOUNTS(GORVIK_PORTAL_IMPLEMENTATION)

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
