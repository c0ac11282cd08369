// The rows of the portal classes, area by area, as the catalogue tables give them. A new area adds
// its rows here.
#include "PortalHarness.h"

namespace gorvik::test {

// Returns the rows for the finance, core, project and training-video areas, one row per portal
// class, each given by position as four texts: the class reference name, the registered name, the
// base class name and the field spec. An empty registered name marks a class that is not
// registered, as with TPRT_ContactDetailsBrief, whose base is PortalSerializable rather than
// PRT_Object or PRT_Result; the checks in PortalClassChecks.h then reach that class from its class
// reference. A row may name a class whose row comes later, as TResult_CreateAccountContactSSUser
// does with TResult_DuplicateContact, listed further down.
const std::vector<TPortalClassRow>& PortalClassRows() {
    // As a function-local static, the vector is built from these initializers once, on the first
    // call, and C++11 makes concurrent first calls initialize it just once; later calls reuse it.
    // A field spec is a "; "-separated list of "Name type" pairs, where the type is string,
    // integer, double, boolean, date-time, "record T" or "list of T", with T a class reference
    // name. Adjacent string literals are joined at compile time with nothing added, so a literal
    // that ends in the middle of a spec must end in "; ". Without it, "OperatorName string; "
    // followed by "Address_HDD string" becomes the single malformed field "OperatorName
    // stringAddress_HDD string".
    static const std::vector<TPortalClassRow> rows = {
        // Finance
        {"TFIN_ExchangeRate", "FIN_ExchangeRate", "PRT_Object",
         "AutoName string; CurrencyCode string; Rate double"},
        {"TResult_GetFIN_ExchangeRates", "Result_GetFIN_ExchangeRates", "PRT_Result",
         "ExecutionDate date-time; Records list of TFIN_ExchangeRate"},
        {"TFIN_ClassInfo", "FIN_ClassInfo", "PRT_Result", "ExchangeRates list of TFIN_ExchangeRate"},
        // Core: sessions, login and attachments
        {"TPRT_Session", "PRT_Session", "PRT_Object",
         "SessionName string; StationGUID string; OperatorGUID string; OperatorName string; "
         "Address_HDD string; Address_MAC string; Address_IP string; ComputerName string; "
         "ComputerUserName string; ComputerDomainName string; SoftwareVersion string"},
        {"TPRT_Attachment", "PRT_Attachment", "PRT_Object",
         "Body string; BodyLength integer; ContentType string; AttachmentName string; ParentGUID string"},
        {"TResult_Login", "Result_Login", "PRT_Result",
         "SessionHandle string; UserClass string; UserName string; FirstName string; LastName string; "
         "FullName string; TimeZoneSidKey string; LanguageLocaleKey string; LocaleSidKey string; "
         "UserRightsString string; ContactGUID string; Email string; LastLoginDate date-time; "
         "StartTime date-time; LoginTime date-time; MACAddress string; SoftwareVersion string; "
         "PasswordExpired boolean"},
        {"TResult_GetAttachmentBody", "Result_GetAttachmentBody", "PRT_Result", "Body string"},
        // Core: accounts and contacts
        {"TPRT_Account", "PRT_Account", "PRT_Object",
         "AccountNumber string; AccountName string; CustomerNumber string; ParentGUID string; Site string; "
         "Currency string; Account_Record_Type_formula string; Phone string; Fax string; Website string; "
         "BillingCity string; BillingCountry string; BillingCounty string; BillingPostalCode string; "
         "BillingState string; BillingStreet string; ShippingCity string; ShippingCountry string; "
         "ShippingCounty string; ShippingPostalCode string; ShippingState string; ShippingStreet string; "
         "IsActive boolean; IsDeleted boolean; IsEducational boolean; ShipInstallationDisks boolean"},
        {"TPRT_Contact", "PRT_Contact", "PRT_Object",
         "ContactName string; AccountGUID string; CurrencyGUID string; LanguageGUID string; UserGUID string; "
         "Active boolean; FirstName string; LastName string; Salutation string; Title string; Email string; "
         "EmailSalutationCH string; EmailSalutationEN string; EmailSalutationFR string; "
         "EmailSalutationGE string; EmailSalutationJP string; EmailSalutation string; Phone string; "
         "MobilePhone string; Fax string; HardwareTester boolean; MailingStreet string; MailingCity string; "
         "MailingState string; MailingPostalCode string; MailingCounty string; MailingCountry string; "
         "ShipInstallationDisks boolean; ProductInterests string; EmailOptOut boolean; "
         "OptInMaterial string; OptInProducts string; LeadSource string"},
        {"TPRT_ContactDetailsBrief", "", "PortalSerializable",
         "FirstName string; LastName string; Email string"},
        {"TResult_CreateAccountContactSSUser", "Result_CreateAccountContactSSUser", "PRT_Result",
         "Result_Account record TResult_AddUpdate; Result_Contact record TResult_AddUpdate; "
         "Result_SSUser record TResult_AddUpdate; DuplicateContacts list of TResult_DuplicateContact"},
        {"TResult_ContactReferral", "Result_ContactReferral", "PRT_Result",
         "Referrer record TPRT_ContactDetailsBrief; Target record TPRT_ContactDetailsBrief"},
        {"TResult_AccountDetails", "Result_AccountDetails", "PRT_Result", "Accounts list of TPRT_Account"},
        // Core: general results
        {"TResult_AddUpdate", "Result_AddUpdate", "PRT_Result", "GUID string"},
        {"TResult_ModifiedObjects", "Result_ModifiedObjects", "PRT_Result",
         "GUIDs string; LatestDateCovered date-time"},
        {"TResult_AddUpdateList", "Result_AddUpdateList", "PRT_Result", "Records list of TResult_AddUpdate"},
        {"TResult_DeleteRecords", "Result_DeleteRecords", "PRT_Result",
         "Records list of TResult_DeleteRecord"},
        {"TResult_ObjectList", "Result_ObjectList", "PRT_Result", "Objects list of TPRT_Object"},
        {"TResult_CurrencyDetails", "Result_CurrencyDetails", "PRT_Result",
         "Currencies list of TPRT_Currency"},
        {"TResult_OpportunityDetails", "Result_OpportunityDetails", "PRT_Result",
         "Opportunitys list of TPRT_Opportunity"},
        // Core: cases, events, opportunities and reference data
        {"TPRT_Case", "PRT_Case", "PRT_Object",
         "AccountGUID string; CaseNumber string; Origin string; Reason string; RecordTypeGUID string; "
         "ContactGUID string; Description string; Priority string; Subject string; CaseType string; "
         "IsVisibleInSelfService boolean; Product string; Version string; PreSales boolean"},
        {"TPRT_Country", "PRT_Country", "PRT_Object",
         "CountryName string; Language string; NativeName string; CountryCode string"},
        {"TPRT_Currency", "PRT_Currency", "PRT_Object",
         "IsoCode string; ExchangeRate double; DecimalPlaces integer"},
        {"TPRT_Event", "PRT_Event", "PRT_Object",
         "InstanceName string; ContactGUID string; EventKindGUID string; EventKindName string; "
         "SessionHandle string; SessionGUID string"},
        {"TPRT_EventKind", "PRT_EventKind", "PRT_Object", "EventKindName string; Description string"},
        {"TPRT_Opportunity", "PRT_Opportunity", "PRT_Object",
         "OpportunityName string; AccountGUID string; CampaignGUID string; InitiativeGUID string; "
         "RecordTypeId string; Amount integer; ExpectedRevenue integer; Probability integer; "
         "CloseDate date-time; DealLostReason string; Description string; Fiscal string; "
         "FiscalQuarter integer; FiscalYear integer; ForecastCategory string; LeadSource string; "
         "NextStep string; ReportingCenterName string; StageName string; HasOpportunityLineItem boolean; "
         "IsClosed boolean; IsDeleted boolean; IsWon boolean; CurrencyIsoCode string"},
        {"TResult_DeleteRecord", "Result_DeleteRecord", "PRT_Result", "GUID string"},
        {"TResult_DuplicateContact", "Result_DuplicateContact", "PRT_Result",
         "ContactGUID string; AccountName string"},
        // Core: list results, class info and self-service users
        {"TResult_GetPRT_Attachments", "Result_GetPRT_Attachments", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_Attachment"},
        {"TResult_GetPRT_Cases", "Result_GetPRT_Cases", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_Case"},
        {"TResult_GetPRT_Contacts", "Result_GetPRT_Contacts", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_Contact"},
        {"TResult_GetPRT_EventKinds", "Result_GetPRT_EventKinds", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_EventKind"},
        {"TResult_GetPRT_Events", "Result_GetPRT_Events", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_Event"},
        {"TResult_GetPRT_Sessions", "Result_GetPRT_Sessions", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRT_Session"},
        {"TPRT_ClassInfo", "PRT_ClassInfo", "PRT_Result",
         "Contacts list of TPRT_Contact; Cases list of TPRT_Case; Countries list of TPRT_Country"},
        {"TResult_ContactDetails", "Result_ContactDetails", "PRT_Result", "Contacts list of TPRT_Contact"},
        {"TPRT_SelfServiceUser", "PRT_SelfServiceUser", "PRT_Object",
         "SelfServiceUserName string; ContactGUID string; Email string; FirstName string; "
         "LanguageLocaleKey string; LastName string; LocaleSidKey string; TimeZoneSidKey string; "
         "Username string; LastLoginDate date-time; SuperUser boolean; IsActive boolean; "
         "Contact record TPRT_Contact; UserRightsString string"},
        // Projects: records
        {"TPRJ_Milestone", "PRJ_Milestone", "PRT_Object",
         "MilestoneName string; ProjectGUID string; Deliverables string; TargetDate date-time"},
        {"TPRJ_Portfolio", "PRJ_Portfolio", "PRT_Object", "PortfolioName string"},
        {"TPRJ_Program", "PRJ_Program", "PRT_Object", "ProgramName string; PortfolioGUID string"},
        {"TPRJ_Project", "PRJ_Project", "PRT_Object",
         "ProjectName string; AccountGUID string; Background string; ContactGUID string; FeatureGUID string; "
         "InitiativeGUID string; Objectives string; OpportunityGUID string; PartnershipGUID string; "
         "Priority double; ProgramGUID string; ProjectNumber string; ReleaseGUID string; "
         "Days_Remaining double; Project_Duration double; Project_End_Date date-time; "
         "Project_Stage string; Project_Start_Date date-time; Project_Status string; "
         "Status_Description string"},
        {"TPRJ_ProjectTask", "PRJ_ProjectTask", "PRT_Object",
         "ProjectTaskName string; CampaignGUID string; Description string; ExpectedCompletionDate date-time; "
         "ParentTaskGUID string; Progress double; Release_Note_Scope string; Release_Notes_Area string; "
         "Release_Notes string; Release string; ProjectGUID string; StartDate date-time; "
         "TaskStatus string; TaskID string"},
        {"TPRJ_Release", "PRJ_Release", "PRT_Object",
         "ReleaseName string; PlannedReleaseDate date-time; ReleaseProgramGUID string"},
        {"TPRJ_ReleaseProgram", "PRJ_ReleaseProgram", "PRT_Object", "ReleaseProgramName string"},
        // Projects: results and class info
        {"TResult_GetPRJ_Milestones", "Result_GetPRJ_Milestones", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_Milestone"},
        {"TResult_GetPRJ_Portfolios", "Result_GetPRJ_Portfolios", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_Portfolio"},
        {"TResult_GetPRJ_Programs", "Result_GetPRJ_Programs", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_Program"},
        {"TResult_GetPRJ_ProjectTasks", "Result_GetPRJ_ProjectTasks", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_ProjectTask"},
        {"TResult_GetPRJ_Projects", "Result_GetPRJ_Projects", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_Project"},
        {"TResult_GetPRJ_ReleasePrograms", "Result_GetPRJ_ReleasePrograms", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_ReleaseProgram"},
        {"TResult_GetPRJ_Releases", "Result_GetPRJ_Releases", "PRT_Result",
         "ExecutionDate date-time; Records list of TPRJ_Release"},
        {"TPRJ_ClassInfo", "PRJ_ClassInfo", "PRT_Result",
         "Portfolios list of TPRJ_Portfolio; Programs list of TPRJ_Program; "
         "ReleasePrograms list of TPRJ_ReleaseProgram; Releases list of TPRJ_Release; "
         "Projects list of TPRJ_Project; ProjectTasks list of TPRJ_ProjectTask; "
         "Milestones list of TPRJ_Milestone"},
        {"TPRJ_ProjectDetails", "PRJ_ProjectDetails", "PRT_Result", "ProjectTasks list of TPRJ_ProjectTask"},
        // Training videos: categories, chapters and presentations
        {"TDLS_Category", "DLS_Category", "PRT_Object",
         "CategoryName string; Index integer; Kind string; TitleEN string; TitleFR string; TitleDE string; "
         "TitleJP string; TitleCN string; TitleKR string; DescriptionEN string; DescriptionFR string; "
         "DescriptionDE string; DescriptionJP string; DescriptionCN string; DescriptionKR string"},
        {"TDLS_CategoryUsage", "DLS_CategoryUsage", "PRT_Object",
         "AutoName string; Index integer; CategoryGUID string; PresentationGUID string; "
         "TitleOverrideEN string; TitleOverrideFR string; TitleOverrideDE string; TitleOverrideJP string; "
         "TitleOverrideCN string; TitleOverrideKR string"},
        {"TDLS_Chapter", "DLS_Chapter", "PRT_Object",
         "ChapterName string; Index integer; TopicGUID string; TitleEN string; TitleFR string; "
         "TitleDE string; TitleJP string; TitleCN string; TitleKR string; SlideShowEN string; "
         "SlideShowFR string; SlideShowDE string; SlideShowJP string; SlideShowCN string; "
         "SlideShowKR string; VideoEN string; VideoFR string; VideoDE string; VideoJP string; "
         "VideoCN string; VideoKR string"},
        {"TDLS_Cuepoint", "DLS_Cuepoint", "PRT_Object",
         "InstanceName string; Data string; Mode string; ChapterGUID string; Time double"},
        {"TDLS_Presentation", "DLS_Presentation", "PRT_Object",
         "PresentationName string; ViewerGUID string; TitleEN string; TitleFR string; TitleDE string; "
         "TitleJP string; TitleCN string; TitleKR string; DescriptionEN string; DescriptionFR string; "
         "DescriptionDE string; DescriptionJP string; DescriptionCN string; DescriptionKR string"},
        {"TDLS_Presenter", "DLS_Presenter", "PRT_Object",
         "PresenterName string; TitleCN string; TitleDE string; TitleEN string; TitleFR string; "
         "TitleJP string; TitleKR string; Thumbnail_Big string; Thumbnail_Small string"},
        // Training videos: topics, subtitles and viewing
        {"TDLS_Subtitle", "DLS_Subtitle", "PRT_Object",
         "SubtitleName string; Time double; ChapterGUID string; CaptionEN string; CaptionFR string; "
         "CaptionDE string; CaptionJP string; CaptionCN string; CaptionKR string"},
        {"TDLS_Topic", "DLS_Topic", "PRT_Object",
         "AutoName string; ViewerGUID string; PresenterGUID string; Thumbnail_Big string; "
         "Thumbnail_Small string; PlayTime string; TitleEN string; TitleFR string; TitleDE string; "
         "TitleJP string; TitleCN string; TitleKR string; DescriptionEN string; DescriptionFR string; "
         "DescriptionDE string; DescriptionJP string; DescriptionCN string; DescriptionKR string"},
        {"TDLS_TopicGroup", "DLS_TopicGroup", "PRT_Object",
         "Index integer; TopicGroupName string; CategoryGUID string; TitleEN string; TitleFR string; "
         "TitleDE string; TitleJP string; TitleCN string; TitleKR string; DescriptionEN string; "
         "DescriptionFR string; DescriptionDE string; DescriptionJP string; DescriptionCN string; "
         "DescriptionKR string"},
        {"TDLS_TopicUsage", "DLS_TopicUsage", "PRT_Object",
         "InstanceName string; TitleOverrideCN string; TitleOverrideDE string; TitleOverrideEN string; "
         "TitleOverrideFR string; TitleOverrideJP string; TitleOverrideKR string; TopicGroupGUID string; "
         "TopicGUID string; Index integer"},
        {"TDLS_VideoPlayback", "DLS_VideoPlayback", "PRT_Object",
         "ChapterGUID string; ContactGUID string; SessionGUID string; LanguageGUID string; "
         "PresentationGUID string; StartPosition double; StopPosition double; Kind string"},
        {"TDLS_Viewer", "DLS_Viewer", "PRT_Object",
         "InstanceName string; AltDesktopHeight integer; AltDesktopWidth integer; AltHeight integer; "
         "AltWidth integer; Height integer; Width integer"},
        // Training videos: results and class info
        {"TResult_GetDLS_Categories", "Result_GetDLS_Categories", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Category"},
        {"TResult_GetDLS_CategoryUsages", "Result_GetDLS_CategoryUsages", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_CategoryUsage"},
        {"TResult_GetDLS_Chapters", "Result_GetDLS_Chapters", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Chapter"},
        {"TResult_GetDLS_Cuepoints", "Result_GetDLS_Cuepoints", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Cuepoint"},
        {"TResult_GetDLS_Presentations", "Result_GetDLS_Presentations", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Presentation"},
        {"TResult_GetDLS_Presenters", "Result_GetDLS_Presenters", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Presenter"},
        {"TResult_GetDLS_Subtitles", "Result_GetDLS_Subtitles", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Subtitle"},
        {"TResult_GetDLS_TopicGroups", "Result_GetDLS_TopicGroups", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_TopicGroup"},
        {"TResult_GetDLS_Topics", "Result_GetDLS_Topics", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Topic"},
        {"TResult_GetDLS_TopicUsages", "Result_GetDLS_TopicUsages", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_TopicUsage"},
        {"TResult_GetDLS_VideoPlaybacks", "Result_GetDLS_VideoPlaybacks", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_VideoPlayback"},
        {"TResult_GetDLS_Viewers", "Result_GetDLS_Viewers", "PRT_Result",
         "ExecutionDate date-time; Records list of TDLS_Viewer"},
        {"TDLS_ClassInfo", "DLS_ClassInfo", "PRT_Result",
         "Presentations list of TDLS_Presentation; CategoryUsages list of TDLS_CategoryUsage; "
         "Categories list of TDLS_Category; Topics list of TDLS_Topic; Presenters list of TDLS_Presenter; "
         "Viewers list of TDLS_Viewer; TopicUsages list of TDLS_TopicUsage; "
         "TopicGroups list of TDLS_TopicGroup; Chapters list of TDLS_Chapter; "
         "Cuepoints list of TDLS_Cuepoint; Subtitles list of TDLS_Subtitle; "
         "VideoPlaybacks list of TDLS_VideoPlayback"},
        {"TDLS_TopicDetails", "DLS_TopicDetails", "PRT_Result", "Topics list of TDLS_Topic"},
    };
    // Returns a reference to the static vector rather than a copy, so the reference stays valid
    // until program exit and every caller sees the same rows in the same order. The checks in
    // PortalClassChecks.h compare child order as well as names, types and values. Reordering the
    // fields inside a spec therefore changes what those checks expect, even though the same fields
    // are still listed.
    return rows;
}

// Returns the rows of the TST classes. Together the four rows use every field kind found in the
// area tables. TTST_Gauge has one field each of string, integer, boolean, double, date-time and
// enumeration. TResult_TST_Panel holds both a record and a list of the registered TTST_Gauge, and
// both a record and a list of TTST_Brief. Like TPRT_ContactDetailsBrief, TTST_Brief has an empty
// registered name and PortalSerializable as its base, so records and lists of an unregistered
// class are covered as well as those of a registered one.
const std::vector<TPortalClassRow>& TestClassRows() {
    // Built once, on the first call, like the area table. An enumeration spec reads "Name
    // enumeration Type(v1|v2|...)". Here the field Mode has the type GaugeMode, with the three
    // values gmOff, gmLow and gmHigh, in that order, separated by "|" with no spaces inside the
    // parentheses. TResult_TST_Gauges is a result whose only field is the same "Gauges list of
    // TTST_Gauge" that TResult_TST_Panel carries among its other fields.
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
    // Same lifetime as PortalClassRows: a reference to one static vector that stays valid until
    // exit. Taking the reference needs nothing loaded. CheckPortalClassRow, however, requires the
    // library to be loaded, so these rows are checked under PortalFixture, which also calls
    // RegisterTestPortalClasses, or after InitializePortalLibrary.
    return rows;
}

} // namespace gorvik::test
