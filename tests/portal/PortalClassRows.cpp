// The rows of the portal classes, area by area, as the catalogue tables give them. A new area adds
// its rows here.
#include "PortalHarness.h"

namespace gorvik::test {

const std::vector<TPortalClassRow>& PortalClassRows() {
    static const std::vector<TPortalClassRow> rows = {
        // Finance
        {"TFIN_ExchangeRate", "FIN_ExchangeRate", "PRT_Object",
         "AutoName string; CurrencyCode string; Rate double"},
        {"TResult_GetFIN_ExchangeRates", "Result_GetFIN_ExchangeRates", "PRT_Result",
         "ExecutionDate date-time; Records list of TFIN_ExchangeRate"},
        {"TFIN_ClassInfo", "FIN_ClassInfo", "PRT_Result", "ExchangeRates list of TFIN_ExchangeRate"},
    };
    return rows;
}

const std::vector<TPortalClassRow>& TestClassRows() {
    static const std::vector<TPortalClassRow> rows = {
        {"TTST_Gauge", "TST_Gauge", "PRT_Object",
         "Label string; Count integer; Active boolean; Level double; Checked date-time; "
         "Mode enumeration GaugeMode(gmOff|gmLow|gmHigh)"},
        {"TTST_Brief", "", "PortalSerializable", "FirstName string; Email string"},
        {"TResult_TST_Panel", "Result_TST_Panel", "PRT_Result",
         "Title string; Main record TTST_Gauge; Gauges list of TTST_Gauge; Total integer; "
         "Owner record TTST_Brief; Briefs list of TTST_Brief"},
        {"TResult_TST_Gauges", "Result_TST_Gauges", "PRT_Result", "Gauges list of TTST_Gauge"},
    };
    return rows;
}

} // namespace gorvik::test
