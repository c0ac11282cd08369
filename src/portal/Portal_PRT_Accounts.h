// The portal's core area, customers: accounts and their contacts, a contact in brief, the answer to
// creating an account, a contact and a self-service user together, a referral between two
// contacts, and the plain list of accounts.
#pragma once

#include "portal/Portal_PRT_Results.h"

namespace gorvik {

#define GORVIK_PRT_ACCOUNTS(X)                                                                                       \
    /* The billing and shipping addresses go City, Country, County, PostalCode, State, Street. */                    \
    X(PRT_Account, PRT_Object, (String, AccountNumber), (String, AccountName), (String, CustomerNumber),             \
      (String, ParentGUID), (String, Site), (String, Currency), (String, Account_Record_Type_formula),               \
      (String, Phone), (String, Fax), (String, Website), (String, BillingCity), (String, BillingCountry),            \
      (String, BillingCounty), (String, BillingPostalCode), (String, BillingState), (String, BillingStreet),         \
      (String, ShippingCity), (String, ShippingCountry), (String, ShippingCounty), (String, ShippingPostalCode),     \
      (String, ShippingState), (String, ShippingStreet), (Boolean, IsActive), (Boolean, IsDeleted),                  \
      (Boolean, IsEducational), (Boolean, ShipInstallationDisks))                                                    \
    /* The mailing address goes Street, City, State, PostalCode, County, Country. */                                 \
    X(PRT_Contact, PRT_Object, (String, ContactName), (String, AccountGUID), (String, CurrencyGUID),                 \
      (String, LanguageGUID), (String, UserGUID), (Boolean, Active), (String, FirstName), (String, LastName),        \
      (String, Salutation), (String, Title), (String, Email), (String, EmailSalutationCH),                           \
      (String, EmailSalutationEN), (String, EmailSalutationFR), (String, EmailSalutationGE),                         \
      (String, EmailSalutationJP), (String, EmailSalutation), (String, Phone), (String, MobilePhone),                \
      (String, Fax), (Boolean, HardwareTester), (String, MailingStreet), (String, MailingCity),                      \
      (String, MailingState), (String, MailingPostalCode), (String, MailingCounty), (String, MailingCountry),        \
      (Boolean, ShipInstallationDisks), (String, ProductInterests), (Boolean, EmailOptOut),                          \
      (String, OptInMaterial), (String, OptInProducts), (String, LeadSource))                                        \
    /* A contact in brief. It is no record (no GUID, no dates) and is not registered: its name appears only as */    \
    /* the type of the referral's elements. */                                                                       \
    X(PRT_ContactDetailsBrief, PortalSerializable, (String, FirstName), (String, LastName), (String, Email))         \
    /* The three add-or-update answers are made with the answer and never replaced. */                               \
    X(Result_CreateAccountContactSSUser, PRT_Result, (Object, Result_Account, Result_AddUpdate),                     \
      (Object, Result_Contact, Result_AddUpdate), (Object, Result_SSUser, Result_AddUpdate),                         \
      (List, DuplicateContacts, DuplicateContact, Result_DuplicateContact))                                          \
    X(Result_ContactReferral, PRT_Result, (Object, Referrer, PRT_ContactDetailsBrief),                               \
      (Object, Target, PRT_ContactDetailsBrief))                                                                     \
    X(Result_AccountDetails, PRT_Result, (NamedList, Records, Record, Accounts, PRT_Account))

GORVIK_PRT_ACCOUNTS(GORVIK_PORTAL_INTERFACE)

// Registers the classes above but the brief contact.
void RegisterPRTAccountClasses();

} // namespace gorvik
