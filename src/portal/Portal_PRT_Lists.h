// The portal's core area, gathered: the result lists of attachments, cases, contacts, event kinds,
// events and sessions, the area's class-info bundle and the plain list of contacts in full.
#pragma once

#include "portal/Portal_PRT_Accounts.h"
#include "portal/Portal_PRT_Sessions.h"

namespace gorvik {

GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_Attachments, PRT_Attachment)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_Cases, PRT_Case)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_Contacts, PRT_Contact)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_EventKinds, PRT_EventKind)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_Events, PRT_Event)
GORVIK_PORTAL_RESULT_LIST(Result_GetPRT_Sessions, PRT_Session)

GORVIK_PORTAL_CLASS_INFO(PRT_ClassInfo, (List, Contacts, Contact, PRT_Contact), (List, Cases, Case, PRT_Case),
                         (List, Countries, Country, PRT_Country))

GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_ContactDetails, Contacts, PRT_Contact)

// Registers the classes above.
void RegisterPRTListClasses();

} // namespace gorvik
