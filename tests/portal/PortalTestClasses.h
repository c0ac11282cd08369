// Portal classes declared only for the tests, through the same declarations as the areas, so that
// every entry kind (sub-objects, enumerations, several lists, the plain result list and the
// TPortalSerializable base) is exercised before an area needs it.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik::test {

GORVIK_PORTAL_CLASS(TST_Gauge, PRT_Object, (String, Label), (Integer, Count), (Boolean, Active),
                    (Double, Level), (DateTime, Checked), (Enum, Mode, "GaugeMode", "gmOff|gmLow|gmHigh"))

GORVIK_PORTAL_CLASS(TST_Brief, PortalSerializable, (String, FirstName), (String, Email))

GORVIK_PORTAL_CLASS(Result_TST_Panel, PRT_Result, (String, Title), (Object, Main, TST_Gauge),
                    (List, Gauges, Gauge, TST_Gauge), (Integer, Total), (Object, Owner, TST_Brief),
                    (List, Briefs, Brief, TST_Brief))

GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_TST_Gauges, Gauges, TST_Gauge)

// Registered like an area's classes; TST_Brief stays unregistered, as a brief contact does.
inline void RegisterTestPortalClasses() {
    RegisterPortalClasses(
        {&TTST_Gauge::ClassInfo, &TResult_TST_Panel::ClassInfo, &TResult_TST_Gauges::ClassInfo});
}

} // namespace gorvik::test
