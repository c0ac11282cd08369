/*
 * Registers the finance area's three classes, which its header declares.
 */
#include "portal/Portal_FIN.h"

namespace gorvik {

void RegisterFINClasses() {
    RegisterPortalClasses({
        &TFIN_ExchangeRate::ClassInfo,
        &TResult_GetFIN_ExchangeRates::ClassInfo,
        &TFIN_ClassInfo::ClassInfo,
    });
}

} // namespace gorvik
