/*
 * Defines and registers the supplier, sourcing, quote, purchase-order and workspace record
 * classes.
 */
#include "portal/Portal_ULB_Purchasing.h"

namespace gorvik {

GORVIK_ULB_PURCHASING(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBPurchasingClasses() {
    RegisterPortalClasses({GORVIK_ULB_PURCHASING(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
