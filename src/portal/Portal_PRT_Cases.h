// The portal's core area, reference records and small answers: support cases, countries,
// currencies, events and their kinds, sales opportunities, and the answers to deleting a record
// and to finding a possibly duplicate contact.
#pragma once

#include "portal/PortalMachinery.h"

namespace gorvik {

GORVIK_PORTAL_CLASS(PRT_Case, PRT_Object, (String, AccountGUID), (String, CaseNumber), (String, Origin),
                    (String, Reason), (String, RecordTypeGUID), (String, ContactGUID), (String, Description),
                    (String, Priority), (String, Subject), (String, CaseType),
                    (Boolean, IsVisibleInSelfService), (String, Product), (String, Version),
                    (Boolean, PreSales))

GORVIK_PORTAL_CLASS(PRT_Country, PRT_Object, (String, CountryName), (String, Language), (String, NativeName),
                    (String, CountryCode))

GORVIK_PORTAL_CLASS(PRT_Currency, PRT_Object, (String, IsoCode), (Double, ExchangeRate),
                    (Integer, DecimalPlaces))

GORVIK_PORTAL_CLASS(PRT_Event, PRT_Object, (String, InstanceName), (String, ContactGUID),
                    (String, EventKindGUID), (String, EventKindName), (String, SessionHandle),
                    (String, SessionGUID))

GORVIK_PORTAL_CLASS(PRT_EventKind, PRT_Object, (String, EventKindName), (String, Description))

// Money, probability and fiscal quarter and year are whole numbers; Fiscal is text.
GORVIK_PORTAL_CLASS(PRT_Opportunity, PRT_Object, (String, OpportunityName), (String, AccountGUID),
                    (String, CampaignGUID), (String, InitiativeGUID), (String, RecordTypeId),
                    (Integer, Amount), (Integer, ExpectedRevenue), (Integer, Probability),
                    (DateTime, CloseDate), (String, DealLostReason), (String, Description), (String, Fiscal),
                    (Integer, FiscalQuarter), (Integer, FiscalYear), (String, ForecastCategory),
                    (String, LeadSource), (String, NextStep), (String, ReportingCenterName),
                    (String, StageName), (Boolean, HasOpportunityLineItem), (Boolean, IsClosed),
                    (Boolean, IsDeleted), (Boolean, IsWon), (String, CurrencyIsoCode))

// GUID is the answer's own field, after Message and Success: a result has no base GUID.
GORVIK_PORTAL_CLASS(Result_DeleteRecord, PRT_Result, (String, GUID))

GORVIK_PORTAL_CLASS(Result_DuplicateContact, PRT_Result, (String, ContactGUID), (String, AccountName))

// Registers the classes above.
void RegisterPRTCaseClasses();

} // namespace gorvik
