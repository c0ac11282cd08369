// The portal's core area, general answers: adding or updating a record, the modified objects since
// a date, and the plain lists of add-or-update answers, delete answers, records of any class,
// currencies and opportunities.
#pragma once

#include "portal/Portal_PRT_Cases.h"

namespace gorvik {

#define GORVIK_PRT_RESULTS(X)                                                                                        \
    X(Result_AddUpdate, PRT_Result, (String, GUID))                                                                  \
    /* GUIDs is one text, kept whole. */                                                                             \
    X(Result_ModifiedObjects, PRT_Result, (String, GUIDs), (DateTime, LatestDateCovered))                            \
    X(Result_AddUpdateList, PRT_Result, (NamedList, Records, Record, Records, Result_AddUpdate))                     \
    X(Result_DeleteRecords, PRT_Result, (NamedList, Records, Record, Records, Result_DeleteRecord))                  \
    /* Holds records of any class and writes each with all its fields, but reads every item back as a plain */       \
    /* TPRT_Object. */                                                                                               \
    X(Result_ObjectList, PRT_Result, (NamedList, Records, Record, Objects, PRT_Object))                              \
    X(Result_CurrencyDetails, PRT_Result, (NamedList, Records, Record, Currencies, PRT_Currency))                    \
    /* The element is spelt "Opportunitys" on the wire. */                                                           \
    X(Result_OpportunityDetails, PRT_Result, (NamedList, Records, Record, Opportunitys, PRT_Opportunity))

GORVIK_PRT_RESULTS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRTResultClasses();

} // namespace gorvik
