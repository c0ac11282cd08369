// The portal's core area, self-service users: a user's login and locale data, two flags, the
// user-rights text and the user's contact, held as a contact record of its own.
#pragma once

#include "portal/Portal_PRT_Accounts.h"

namespace gorvik {

#define GORVIK_PRT_SELFSERVICE(X)                                                                                    \
    /* The contact is written between IsActive and UserRightsString, though its getter follows all the scalar */     \
    /* operations; it is made with the user and changed only through its own interface. Username and */              \
    /* SelfServiceUserName, and ContactGUID and the contact's GUID, are independent. */                              \
    X(PRT_SelfServiceUser, PRT_Object, (String, SelfServiceUserName), (String, ContactGUID), (String, Email),        \
      (String, FirstName), (String, LanguageLocaleKey), (String, LastName), (String, LocaleSidKey),                  \
      (String, TimeZoneSidKey), (String, Username), (DateTime, LastLoginDate), (Boolean, SuperUser),                 \
      (Boolean, IsActive), (Object, Contact, PRT_Contact), (String, UserRightsString))

GORVIK_PRT_SELFSERVICE(GORVIK_PORTAL_INTERFACE)

// Registers the class above.
void RegisterPRTSelfServiceClasses();

} // namespace gorvik
