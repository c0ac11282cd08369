// The portal's core area, sessions and files: a work session at a station, the answer to a login,
// a file attached to another record, and the answer that carries an attachment's content.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

#define GORVIK_PRT_SESSIONS(X)                                                                                       \
    X(PRT_Session, PRT_Object, (String, SessionName), (String, StationGUID), (String, OperatorGUID),                 \
      (String, OperatorName), (String, Address_HDD), (String, Address_MAC), (String, Address_IP),                    \
      (String, ComputerName), (String, ComputerUserName), (String, ComputerDomainName), (String, SoftwareVersion))   \
    /* BodyLength is kept as given, never computed from Body. */                                                     \
    X(PRT_Attachment, PRT_Object, (String, Body), (Integer, BodyLength), (String, ContentType),                      \
      (String, AttachmentName), (String, ParentGUID))                                                                \
    X(Result_Login, PRT_Result, (String, SessionHandle), (String, UserClass), (String, UserName),                    \
      (String, FirstName), (String, LastName), (String, FullName), (String, TimeZoneSidKey),                         \
      (String, LanguageLocaleKey), (String, LocaleSidKey), (String, UserRightsString), (String, ContactGUID),        \
      (String, Email), (DateTime, LastLoginDate), (DateTime, StartTime), (DateTime, LoginTime),                      \
      (String, MACAddress), (String, SoftwareVersion), (Boolean, PasswordExpired))                                   \
    X(Result_GetAttachmentBody, PRT_Result, (String, Body))

GORVIK_PRT_SESSIONS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRTSessionClasses();

} // namespace gorvik
