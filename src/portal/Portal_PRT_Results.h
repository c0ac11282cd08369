// The portal's core area, general answers: adding or updating a record, the modified objects since
// a date, and the plain lists of add-or-update answers, delete answers, records of any class,
// currencies and opportunities.
#pragma once

#include "portal/Portal_PRT_Cases.h"

namespace gorvik {

GORVIK_PORTAL_CLASS(Result_AddUpdate, PRT_Result, (String, GUID))

// GUIDs is one text, kept whole.
GORVIK_PORTAL_CLASS(Result_ModifiedObjects, PRT_Result, (String, GUIDs), (DateTime, LatestDateCovered))

GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_AddUpdateList, Records, Result_AddUpdate)
GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_DeleteRecords, Records, Result_DeleteRecord)
// Holds records of any class and writes each with all its fields, but reads every item back as a
// plain TPRT_Object.
GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_ObjectList, Objects, PRT_Object)
GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_CurrencyDetails, Currencies, PRT_Currency)
// The element is spelt "Opportunitys" on the wire.
GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_OpportunityDetails, Opportunitys, PRT_Opportunity)

// Registers the classes above.
void RegisterPRTResultClasses();

} // namespace gorvik
