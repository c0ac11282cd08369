// The portal's core area, reference records and small answers: support cases, countries,
// currencies, events and their kinds, sales opportunities, and the answers to deleting a record
// and to finding a possibly duplicate contact.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

#define GORVIK_PRT_CASES(X)                                                                                          \
    X(PRT_Case, PRT_Object, (String, AccountGUID), (String, CaseNumber), (String, Origin), (String, Reason),         \
      (String, RecordTypeGUID), (String, ContactGUID), (String, Description), (String, Priority),                    \
      (String, Subject), (String, CaseType), (Boolean, IsVisibleInSelfService), (String, Product),                   \
      (String, Version), (Boolean, PreSales))                                                                        \
    X(PRT_Country, PRT_Object, (String, CountryName), (String, Language), (String, NativeName),                      \
      (String, CountryCode))                                                                                         \
    X(PRT_Currency, PRT_Object, (String, IsoCode), (Double, ExchangeRate), (Integer, DecimalPlaces))                 \
    X(PRT_Event, PRT_Object, (String, InstanceName), (String, ContactGUID), (String, EventKindGUID),                 \
      (String, EventKindName), (String, SessionHandle), (String, SessionGUID))                                       \
    X(PRT_EventKind, PRT_Object, (String, EventKindName), (String, Description))                                     \
    /* Money, probability and fiscal quarter and year are whole numbers; Fiscal is text. */                          \
    X(PRT_Opportunity, PRT_Object, (String, OpportunityName), (String, AccountGUID), (String, CampaignGUID),         \
      (String, InitiativeGUID), (String, RecordTypeId), (Integer, Amount), (Integer, ExpectedRevenue),               \
      (Integer, Probability), (DateTime, CloseDate), (String, DealLostReason), (String, Description),                \
      (String, Fiscal), (Integer, FiscalQuarter), (Integer, FiscalYear), (String, ForecastCategory),                 \
      (String, LeadSource), (String, NextStep), (String, ReportingCenterName), (String, StageName),                  \
      (Boolean, HasOpportunityLineItem), (Boolean, IsClosed), (Boolean, IsDeleted), (Boolean, IsWon),                \
      (String, CurrencyIsoCode))                                                                                     \
    /* GUID is the answer's own field, after Message and Success: a result has no base GUID. */                      \
    X(Result_DeleteRecord, PRT_Result, (String, GUID))                                                               \
    X(Result_DuplicateContact, PRT_Result, (String, ContactGUID), (String, AccountName))

GORVIK_PRT_CASES(GORVIK_PORTAL_INTERFACE)

// Registers the classes above.
void RegisterPRTCaseClasses();

} // namespace gorvik
