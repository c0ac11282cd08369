// The portal's finance area: currency exchange rates, the result list that answers a query for
// them, and the area's class-info bundle.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

GORVIK_PORTAL_CLASS(FIN_ExchangeRate, PRT_Object, (String, AutoName), (String, CurrencyCode), (Double, Rate))

GORVIK_PORTAL_RESULT_LIST(Result_GetFIN_ExchangeRates, FIN_ExchangeRate)

GORVIK_PORTAL_CLASS_INFO(FIN_ClassInfo, (List, ExchangeRates, ExchangeRate, FIN_ExchangeRate))

// Registers the area's classes.
void RegisterFINClasses();

} // namespace gorvik
