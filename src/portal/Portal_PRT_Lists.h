// The portal's core area, gathered: the result lists of attachments, cases, contacts, event kinds,
// events and sessions, the area's class-info bundle and the plain list of contacts in full.
#pragma once

#include "portal/Portal_PRT_Accounts.h"
#include "portal/Portal_PRT_Sessions.h"

namespace gorvik {

#define GORVIK_PRT_LISTS(X)                                                                                          \
    X(Result_GetPRT_Attachments, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_Attachment))     \
    X(Result_GetPRT_Cases, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_Case))                 \
    X(Result_GetPRT_Contacts, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_Contact))           \
    X(Result_GetPRT_EventKinds, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_EventKind))       \
    X(Result_GetPRT_Events, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_Event))               \
    X(Result_GetPRT_Sessions, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, PRT_Session))           \
    X(PRT_ClassInfo, PRT_Result, (List, Contacts, Contact, PRT_Contact), (List, Cases, Case, PRT_Case),              \
      (List, Countries, Country, PRT_Country))                                                                       \
    X(Result_ContactDetails, PRT_Result, (NamedList, Records, Record, Contacts, PRT_Contact))

GORVIK_PRT_LISTS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRTListClasses();

} // namespace gorvik
