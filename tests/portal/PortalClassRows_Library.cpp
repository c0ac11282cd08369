// The rows of the component library and the board production and test areas, as the catalogue
// tables give them (PortalHarness.h).
#include "PortalHarness.h"

namespace gorvik::test {

// Returns the rows for the component library and the board production and test areas, in the same
// four-part form as PortalClassRows. Some rows name classes whose rows sit in the other table.
// TEPM_ClassInfo lists TPRT_Attachment, and each field of TResult_ULB_DeleteRecords is a record of
// TResult_DeleteRecords. Within this table, TEPM_StationConfiguration lists
// TEPM_TestEquipmentUsage, whose row comes later. Each field of TResult_ULB_Records is a record of
// one TResult_GetULB_ result listed above it.
const std::vector<TPortalClassRow>& LibraryClassRows() {
    // Built once, on the first call, as in PortalClassRows. Some enumeration specs here run across
    // several literals. For BatchStatus, one literal ends with "eAssemblyBatch_Open|" and the next
    // begins "eAssemblyBatch_Closed)"; concatenation joins them with nothing in between, so the
    // three values stay one unbroken list. The same holds for Kind in TEPM_TestElement, whose six
    // values span three literals. Its closing ")" is followed by "; " before "TestIdentifier
    // integer". Adding a space or "; " at any of these boundaries would change the spec.
    static const std::vector<TPortalClassRow> rows = {
        // Component library
        {"TULB_DItem", "ULB_DItem", "PRT_Object",
         "DItemId string; OwnedByGUID string; EstimatedPrice_Production double; CurrencyCode string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_DItemRevision", "ULB_DItemRevision", "PRT_Object",
         "FullItemId string; RevisionId string; DItemGUID string; CategoryGUID string; PhaseGUID string; "
         "Comment string; Description string; Parameters string; OwnedByGUID string; CreatedDate date-time; "
         "OwnerWorkspaceGUID string"},
        {"TULB_DItemParameter", "ULB_DItemParameter", "PRT_Object",
         "ParameterName string; DItemRevisionGUID string; ParameterTypeGUID string; Value string; "
         "OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_DItemDocument", "ULB_DItemDocument", "PRT_Object",
         "AutoName string; DItemRevisionGUID string; DocumentRevisionGUID string; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_BomItem", "ULB_BomItem", "PRT_Object",
         "Designator string; Note string; ChildItemGUID string; ParentItemGUID string; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_Category", "ULB_Category", "PRT_Object",
         "CategoryName string; OwnedByGUID string; ParentCategoryGUID string; Prefix string; "
         "WorkspaceGUID string; OwnerWorkspaceGUID string"},
        {"TULB_CategoryParameter", "ULB_CategoryParameter", "PRT_Object",
         "AutoName string; CategoryGUID string; ParameterTypeGUID string; DefaultValue string; "
         "OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_ParameterKind", "ULB_ParameterKind", "PRT_Object",
         "ParameterId string; Description string; Values string; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_Document", "ULB_Document", "PRT_Object",
         "DocumentID string; OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_DocumentRevision", "ULB_DocumentRevision", "PRT_Object",
         "Title string; DocumentGUID string; RevisionId string; Filename string; Description string; "
         "Bookmark string; OwnedByGUID string; CreatedDate date-time; DocumentFolderGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_DocumentFolder", "ULB_DocumentFolder", "PRT_Object",
         "DocumentFolderName string; OwnedByGUID string; ParentDocumentFolderGUID string; "
         "WorkspaceGUID string; OwnerWorkspaceGUID string; Active boolean"},
        {"TULB_DocumentEditRecord", "ULB_DocumentEditRecord", "PRT_Object",
         "AutoName string; OwnedByGUID string; DocumentWorkingRevisionGUID string; Active boolean; "
         "TimeUpdated date-time; TimeRetrieved date-time; OwnerWorkspaceGUID string"},
        {"TULB_InventoryItem", "ULB_InventoryItem", "PRT_Object",
         "AutoName string; DItemRevisionGUID string; MItemGUID string; LocationGUID_Next string; "
         "LocationGUID_Now string; ExpectedAtNext date-time; Quantity integer; Note string; "
         "OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_Location", "ULB_Location", "PRT_Object",
         "LocationName string; Description string; OwnedByGUID string; IsPublic boolean"},
        {"TULB_LifeCycleStage", "ULB_LifeCycleStage", "PRT_Object",
         "StageName string; Index string; OwnedByGUID string; IsPublic boolean"},
        {"TULB_LifeCyclePhase", "ULB_LifeCyclePhase", "PRT_Object",
         "PhaseName string; StageGUID string; Description string; Index string; OwnedByGUID string; "
         "IsPublic boolean"},
        {"TULB_LifeCycleAction", "ULB_LifeCycleAction", "PRT_Object",
         "ActionName string; Index string; OwnedByGUID string; PhaseAfterGUID string; "
         "PhaseBeforeGUID string; IsPublic boolean"},
        {"TULB_ActionCheckItem", "ULB_ActionCheckItem", "PRT_Object",
         "CheckItemName string; ActionGUID string; CompletionText string; Instructions string; "
         "OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_PhaseChange", "ULB_PhaseChange", "PRT_Object",
         "StageName string; ChangedByGUID string; OwnedByGUID string; ActionGUID string; DItemGUID string; "
         "RevisionAfterGUID string; RevisionBeforeGUID string; OwnerWorkspaceGUID string"},
        {"TULB_PhaseChangeCheckItem", "ULB_PhaseChangeCheckItem", "PRT_Object",
         "CheckItemName string; ActionCheckItemGUID string; OwnedByGUID string; PhaseChangeGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_PermissionData", "ULB_PermissionData", "PRT_Object",
         "AutoName string; ContactGUID string; OwnedByGUID string; OwnerWorkspaceGUID string; "
         "SecurityLevel_ActionCheckItems double; SecurityLevel_BomItems double; "
         "SecurityLevel_Categories double; SecurityLevel_CategoryParameters double; "
         "SecurityLevel_DItemDocuments double; SecurityLevel_DItemParameters double; "
         "SecurityLevel_DItemRevisions double; SecurityLevel_DItems double; "
         "SecurityLevel_DocumentEditRecords double; SecurityLevel_DocumentFolders double; "
         "SecurityLevel_DocumentRevisions double; SecurityLevel_Documents double; "
         "SecurityLevel_InventoryItems double; SecurityLevel_ParameterKinds double; "
         "SecurityLevel_Permissions double; SecurityLevel_PhaseChangeCheckItems double; "
         "SecurityLevel_PhaseChanges double; SecurityLevel_PurchaseOrderItems double; "
         "SecurityLevel_PurchaseOrders double; SecurityLevel_QuoteItems double; "
         "SecurityLevel_Quotes double; SecurityLevel_SourceItems double; "
         "SecurityLevel_SourceRelationships double; SecurityLevel_SupplierItemDocuments double; "
         "SecurityLevel_SupplierItems double; SecurityLevel_Workspace double"},
        {"TULB_Supplier", "ULB_Supplier", "PRT_Object",
         "SupplierName string; SupplierURL string; OwnedByGUID string; IsPublic boolean"},
        {"TULB_SupplierItem", "ULB_SupplierItem", "PRT_Object",
         "SupplierPartID string; SupplierPartNo string; MItemID string; Description string; "
         "SupplierGUID string; ProcurementKind string; ItemKind string; ItemURL string; "
         "UnitsPerItem integer; ROHS boolean; OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_SupplierItemDocument", "ULB_SupplierItemDocument", "PRT_Object",
         "AutoName string; SupplierItemGUID string; DocumentRevisionGUID string; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_SourceItem", "ULB_SourceItem", "PRT_Object",
         "AutoName string; ChildItemGUID string; ParentItemGUID string; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_SourceRelationship", "ULB_SourceRelationship", "PRT_Object",
         "DItemRevisionGUID string; MItemGUID string; VItemGUID string; AutoName string; "
         "RelationshipStatus string; OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_Quote", "ULB_Quote", "PRT_Object",
         "AutoName string; VendorGUID string; ExpiryDate date-time; Live boolean; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_QuoteItem", "ULB_QuoteItem", "PRT_Object",
         "QuoteGUID string; SupplierItemGUID string; Price double; CurrencyCode string; "
         "MinimumQuantity integer; LeadTime integer; OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_PurchaseOrder", "ULB_PurchaseOrder", "PRT_Object",
         "AutoName string; VendorGUID string; OwnedByGUID string; OwnerWorkspaceGUID string"},
        {"TULB_PurchaseOrderItem", "ULB_PurchaseOrderItem", "PRT_Object",
         "PurchaseOrderGUID string; QItemGUID string; Quantity integer; OwnedByGUID string; "
         "OwnerWorkspaceGUID string"},
        {"TULB_Workspace", "ULB_Workspace", "PRT_Object",
         "WorkspaceName string; Description string; OwnedByGUID string; IsPublic boolean; "
         "AmazonS3AccountName string; AmazonS3BucketName string; AmazonS3KeyPrefix string; "
         "AmazonS3PrivateKey string; AmazonS3PublicKey string"},
        {"TResult_GetULB_BomItems", "Result_GetULB_BomItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_BomItem"},
        {"TResult_GetULB_DItemRevisions", "Result_GetULB_DItemRevisions", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DItemRevision"},
        {"TResult_GetULB_Categories", "Result_GetULB_Categories", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Category"},
        {"TResult_GetULB_DocumentFolders", "Result_GetULB_DocumentFolders", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DocumentFolder"},
        {"TResult_GetULB_CategoryParameters", "Result_GetULB_CategoryParameters", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_CategoryParameter"},
        {"TResult_GetULB_ParameterKinds", "Result_GetULB_ParameterKinds", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_ParameterKind"},
        {"TResult_GetULB_DItemDocuments", "Result_GetULB_DItemDocuments", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DItemDocument"},
        {"TResult_GetULB_DItemParameters", "Result_GetULB_DItemParameters", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DItemParameter"},
        {"TResult_GetULB_DItems", "Result_GetULB_DItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DItem"},
        {"TResult_GetULB_DocumentRevisions", "Result_GetULB_DocumentRevisions", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DocumentRevision"},
        {"TResult_GetULB_InventoryItems", "Result_GetULB_InventoryItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_InventoryItem"},
        {"TResult_GetULB_DocumentEditRecords", "Result_GetULB_DocumentEditRecords", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_DocumentEditRecord"},
        {"TResult_GetULB_SupplierItemDocuments", "Result_GetULB_SupplierItemDocuments", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_SupplierItemDocument"},
        {"TResult_GetULB_Documents", "Result_GetULB_Documents", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Document"},
        {"TResult_GetULB_SupplierItems", "Result_GetULB_SupplierItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_SupplierItem"},
        {"TResult_GetULB_Suppliers", "Result_GetULB_Suppliers", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Supplier"},
        {"TResult_GetULB_Locations", "Result_GetULB_Locations", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Location"},
        {"TResult_GetULB_LifeCycleActions", "Result_GetULB_LifeCycleActions", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_LifeCycleAction"},
        {"TResult_GetULB_LifeCyclePhases", "Result_GetULB_LifeCyclePhases", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_LifeCyclePhase"},
        {"TResult_GetULB_LifeCycleStages", "Result_GetULB_LifeCycleStages", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_LifeCycleStage"},
        {"TResult_GetULB_Permissions", "Result_GetULB_Permissions", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_PermissionData"},
        {"TResult_GetULB_PhaseChanges", "Result_GetULB_PhaseChanges", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_PhaseChange"},
        {"TResult_GetULB_PurchaseOrderItems", "Result_GetULB_PurchaseOrderItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_PurchaseOrderItem"},
        {"TResult_GetULB_PurchaseOrders", "Result_GetULB_PurchaseOrders", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_PurchaseOrder"},
        {"TResult_GetULB_QuoteItems", "Result_GetULB_QuoteItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_QuoteItem"},
        {"TResult_GetULB_Quotes", "Result_GetULB_Quotes", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Quote"},
        {"TResult_GetULB_SourceItems", "Result_GetULB_SourceItems", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_SourceItem"},
        {"TResult_GetULB_SourceRelationships", "Result_GetULB_SourceRelationships", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_SourceRelationship"},
        {"TResult_GetULB_Workspaces", "Result_GetULB_Workspaces", "PRT_Result",
         "ExecutionDate date-time; Records list of TULB_Workspace"},
        {"TULB_ClassInfo", "ULB_ClassInfo", "PRT_Result",
         "Workspaces list of TULB_Workspace; Categories list of TULB_Category; "
         "CategoryParameters list of TULB_CategoryParameter; ParameterKinds list of TULB_ParameterKind; "
         "DItemParameters list of TULB_DItemParameter; BomItems list of TULB_BomItem; "
         "SourceItems list of TULB_SourceItem; Locations list of TULB_Location; "
         "InventoryItems list of TULB_InventoryItem; Quotes list of TULB_Quote; "
         "QuoteItems list of TULB_QuoteItem; PurchaseOrders list of TULB_PurchaseOrder; "
         "PurchaseOrderItems list of TULB_PurchaseOrderItem; DItems list of TULB_DItem; "
         "DItemRevisions list of TULB_DItemRevision; DItemDocuments list of TULB_DItemDocument; "
         "Documents list of TULB_Document; LifeCycleStages list of TULB_LifeCycleStage; "
         "LifeCyclePhases list of TULB_LifeCyclePhase; LifeCycleActions list of TULB_LifeCycleAction; "
         "PhaseChanges list of TULB_PhaseChange; ActionCheckItems list of TULB_ActionCheckItem; "
         "PhaseChangeCheckItems list of TULB_PhaseChangeCheckItem; Suppliers list of TULB_Supplier; "
         "SupplierItems list of TULB_SupplierItem; DocumentRevisions list of TULB_DocumentRevision; "
         "SupplierItemDocuments list of TULB_SupplierItemDocument; "
         "SourceRelationships list of TULB_SourceRelationship; DocumentFolders list of TULB_DocumentFolder; "
         "DocumentEditRecords list of TULB_DocumentEditRecord; Permissions list of TULB_PermissionData"},
        {"TResult_ULB_Records", "Result_ULB_Records", "PRT_Result",
         "Workspaces record TResult_GetULB_Workspaces; Categories record TResult_GetULB_Categories; "
         "CategoryParameters record TResult_GetULB_CategoryParameters; "
         "ParameterKinds record TResult_GetULB_ParameterKinds; "
         "DItemParameters record TResult_GetULB_DItemParameters; BomItems record TResult_GetULB_BomItems; "
         "SourceItems record TResult_GetULB_SourceItems; Locations record TResult_GetULB_Locations; "
         "InventoryItems record TResult_GetULB_InventoryItems; Quotes record TResult_GetULB_Quotes; "
         "QuoteItems record TResult_GetULB_QuoteItems; PurchaseOrders record TResult_GetULB_PurchaseOrders; "
         "PurchaseOrderItems record TResult_GetULB_PurchaseOrderItems; DItems record TResult_GetULB_DItems; "
         "DItemRevisions record TResult_GetULB_DItemRevisions; "
         "DItemDocuments record TResult_GetULB_DItemDocuments; Documents record TResult_GetULB_Documents; "
         "PhaseChanges record TResult_GetULB_PhaseChanges; Suppliers record TResult_GetULB_Suppliers; "
         "SupplierItems record TResult_GetULB_SupplierItems; "
         "DocumentRevisions record TResult_GetULB_DocumentRevisions; "
         "SupplierItemDocuments record TResult_GetULB_SupplierItemDocuments; "
         "SourceRelationships record TResult_GetULB_SourceRelationships; "
         "DocumentFolders record TResult_GetULB_DocumentFolders; "
         "DocumentEditRecords record TResult_GetULB_DocumentEditRecords; "
         "Permissions record TResult_GetULB_Permissions"},
        {"TResult_ULB_DeleteRecords", "Result_ULB_DeleteRecords", "PRT_Result",
         "DeletedWorkspaces record TResult_DeleteRecords; DeletedCategories record TResult_DeleteRecords; "
         "DeletedCategoryParameters record TResult_DeleteRecords; "
         "DeletedParameterKinds record TResult_DeleteRecords; "
         "DeletedDItemParameters record TResult_DeleteRecords; "
         "DeletedBomItems record TResult_DeleteRecords; DeletedSourceItems record TResult_DeleteRecords; "
         "DeletedLocations record TResult_DeleteRecords; "
         "DeletedInventoryItems record TResult_DeleteRecords; DeletedQuotes record TResult_DeleteRecords; "
         "DeletedQuoteItems record TResult_DeleteRecords; "
         "DeletedPurchaseOrders record TResult_DeleteRecords; "
         "DeletedPurchaseOrderItems record TResult_DeleteRecords; "
         "DeletedDItems record TResult_DeleteRecords; DeletedDItemRevisions record TResult_DeleteRecords; "
         "DeletedDItemDocuments record TResult_DeleteRecords; "
         "DeletedDocuments record TResult_DeleteRecords; "
         "DeletedLifeCycleStages record TResult_DeleteRecords; "
         "DeletedLifeCyclePhases record TResult_DeleteRecords; "
         "DeletedLifeCycleActions record TResult_DeleteRecords; "
         "DeletedPhaseChanges record TResult_DeleteRecords; "
         "DeletedActionCheckItems record TResult_DeleteRecords; "
         "DeletedPhaseChangeCheckItems record TResult_DeleteRecords; "
         "DeletedSuppliers record TResult_DeleteRecords; DeletedSupplierItems record TResult_DeleteRecords; "
         "DeletedDocumentRevisions record TResult_DeleteRecords; "
         "DeletedSupplierItemDocuments record TResult_DeleteRecords; "
         "DeletedSourceRelationships record TResult_DeleteRecords; "
         "DeletedDocumentFolders record TResult_DeleteRecords; "
         "DeletedDocumentEditRecords record TResult_DeleteRecords; "
         "DeletedPermissions record TResult_DeleteRecords"},
        {"TULB_ClassGUIDs", "ULB_ClassGUIDs", "PRT_Result",
         "WorkspaceGUIDs string; CategoryGUIDs string; CategoryParameterGUIDs string; "
         "ParameterKindGUIDs string; DItemParameterGUIDs string; BomItemGUIDs string; "
         "SourceItemGUIDs string; LocationGUIDs string; InventoryItemGUIDs string; QuoteGUIDs string; "
         "QuoteItemGUIDs string; PurchaseOrderGUIDs string; PurchaseOrderItemGUIDs string; "
         "DItemGUIDs string; DItemRevisionGUIDs string; DItemDocumentGUIDs string; DocumentGUIDs string; "
         "LifeCycleStageGUIDs string; LifeCyclePhaseGUIDs string; LifeCycleActionGUIDs string; "
         "PhaseChangeGUIDs string; ActionCheckItemGUIDs string; PhaseChangeCheckItemGUIDs string; "
         "SupplierGUIDs string; SupplierItemGUIDs string; DocumentRevisionGUIDs string; "
         "SupplierItemDocumentGUIDs string; SourceRelationshipGUIDs string; AttachmentGUIDs string; "
         "DocumentFolderGUIDs string; DocumentEditRecordGUIDs string; PermissionDataGUIDs string"},
        // Board production and test
        {"TEPM_AssemblyBatch", "EPM_AssemblyBatch", "PRT_Object",
         "InstanceName string; SiteGUID string; BoardKindGUID string; "
         "BatchStatus enumeration AssemblyBatchStatus(eAssemblyBatch_Unknown|eAssemblyBatch_Open|"
         "eAssemblyBatch_Closed)"},
        {"TEPM_Board", "EPM_Board", "PRT_Object",
         "BoardInstanceName string; BoardKindGUID string; BoardKindName string; BoardBatchGUID string; "
         "BoardBatchName string; UniqueID string; StationGUID string; StationName string; "
         "SessionGUID string; SessionName string; OperatorGUID string; OperatorName string; "
         "Address_HDD string; Address_MAC string; Address_IP string; ComputerName string; "
         "ComputerUserName string; ComputerDomainName string"},
        {"TEPM_BoardKind", "EPM_BoardKind", "PRT_Object",
         "BoardKindName string; DesignItemID string; Description string; VendorID integer; "
         "PictureGUID string; "
         "IdMethod enumeration BoardIdentificationMethod(eIdBy_Unknown|eIdBy_OneWire|eIdBy_Barcode)"},
        {"TEPM_ProductionSite", "EPM_ProductionSite", "PRT_Object", "SiteName string; SiteAccountGUID string"},
        {"TEPM_ProductionStation", "EPM_ProductionStation", "PRT_Object",
         "StationName string; SiteGUID string; ComputerName string"},
        {"TEPM_TreskelSession", "EPM_TreskelSession", "PRT_Object",
         "TreskelSession string; SessionGUID string; BoardGUID string; FirmwareVersion string"},
        {"TEPM_ConfigurationInstruction", "EPM_ConfigurationInstruction", "PRT_Object",
         "InstructionNo string; ConfigurationGUID string; Detail string; Index string"},
        {"TEPM_StationConfiguration", "EPM_StationConfiguration", "PRT_Object",
         "ConfigurationName string; Instructions list of TEPM_ConfigurationInstruction; "
         "Equipment list of TEPM_TestEquipmentUsage"},
        {"TEPM_Test", "EPM_Test", "PRT_Object",
         "TestClassName string; Description string; TestFunction string; TestStatus string; "
         "PassConditions string; StationConfigurationGUID string"},
        {"TEPM_TestElement", "EPM_TestElement", "PRT_Object",
         "InstanceName string; TestStageGUID string; TestGUID string; Description string; Index string; "
         "DownloadDevice_Board string; DownloadDevice_Hard string; DownloadDevice_Soft string; "
         "DownloadFilename_Board string; DownloadFilename_Hard string; DownloadFilename_Soft string; "
         "DownloadAddress_Board string; DownloadAddress_Soft string; DownloadLocation_Board string; "
         "DownloadFlashWrite boolean; DownloadReset boolean; "
         "Kind enumeration TestElementKind(eTestElement_Download|eTestElement_ManualTest|"
         "eTestElement_OneWireProg|eTestElement_BoardRegistration|eTestElement_TestInitiation|"
         "eTestElement_RecordTestResults); "
         "TestIdentifier integer"},
        {"TEPM_TestEquipmentClass", "EPM_TestEquipmentClass", "PRT_Object",
         "TestEquipmentClassName string; Description string; PictureGUID string"},
        {"TEPM_TestEquipmentUsage", "EPM_TestEquipmentUsage", "PRT_Object",
         "InstanceName string; StationConfigurationGUID string; TestEquipmentGUID string"},
        {"TEPM_TestInstruction", "EPM_TestInstruction", "PRT_Object",
         "InstructionNo string; TestGUID string; Detail string; Index string"},
        {"TEPM_TestResult", "EPM_TestResult", "PRT_Object",
         "InstanceName string; TestGUID string; BoardGUID string; TestResult string; StationGUID string; "
         "StationName string; SessionGUID string; SessionName string; OperatorGUID string; "
         "OperatorName string; Address_HDD string; Address_MAC string; Address_IP string; "
         "ComputerName string; ComputerUserName string; ComputerDomainName string"},
        {"TEPM_TestStage", "EPM_TestStage", "PRT_Object", "StageName string; BoardKindGUID string; Index string"},
        {"TResult_GetEPM_AssemblyBatches", "Result_GetEPM_AssemblyBatches", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_AssemblyBatch"},
        {"TResult_GetEPM_BoardKinds", "Result_GetEPM_BoardKinds", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_BoardKind"},
        {"TResult_GetEPM_Boards", "Result_GetEPM_Boards", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_Board"},
        {"TResult_GetEPM_ConfigurationInstructions", "Result_GetEPM_ConfigurationInstructions", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_ConfigurationInstruction"},
        {"TResult_GetEPM_ProductionSites", "Result_GetEPM_ProductionSites", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_ProductionSite"},
        {"TResult_GetEPM_ProductionStations", "Result_GetEPM_ProductionStations", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_ProductionStation"},
        {"TResult_GetEPM_StationConfigurations", "Result_GetEPM_StationConfigurations", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_StationConfiguration"},
        {"TResult_GetEPM_TestElements", "Result_GetEPM_TestElements", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestElement"},
        {"TResult_GetEPM_TestEquipmentClasses", "Result_GetEPM_TestEquipmentClasses", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestEquipmentClass"},
        {"TResult_GetEPM_TestEquipmentUsages", "Result_GetEPM_TestEquipmentUsages", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestEquipmentUsage"},
        {"TResult_GetEPM_TestInstructions", "Result_GetEPM_TestInstructions", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestInstruction"},
        {"TResult_GetEPM_TestResults", "Result_GetEPM_TestResults", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestResult"},
        {"TResult_GetEPM_Tests", "Result_GetEPM_Tests", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_Test"},
        {"TResult_GetEPM_TestStages", "Result_GetEPM_TestStages", "PRT_Result",
         "ExecutionDate date-time; Records list of TEPM_TestStage"},
        {"TEPM_BoardDetails", "EPM_BoardDetails", "PRT_Result",
         "Boards list of TEPM_Board; TestResults list of TEPM_TestResult"},
        {"TEPM_ClassInfo", "EPM_ClassInfo", "PRT_Result",
         "Boards list of TEPM_Board; BoardKinds list of TEPM_BoardKind; "
         "ProductionSites list of TEPM_ProductionSite; ProductionStations list of TEPM_ProductionStation; "
         "TestEquipmentClasses list of TEPM_TestEquipmentClass; "
         "TestEquipmentUsages list of TEPM_TestEquipmentUsage; "
         "StationConfigurations list of TEPM_StationConfiguration; "
         "ConfigurationInstructions list of TEPM_ConfigurationInstruction; "
         "AssemblyBatches list of TEPM_AssemblyBatch; TestStages list of TEPM_TestStage; "
         "TestElements list of TEPM_TestElement; Tests list of TEPM_Test; "
         "TestResults list of TEPM_TestResult; TestInstructions list of TEPM_TestInstruction; "
         "TreskelSessions list of TEPM_TreskelSession; Attachments list of TPRT_Attachment"},
    };
    // Returns the static vector by reference, and the reference stays valid until program exit. As
    // with the other tables, checking these rows through CheckPortalClassRow needs the library
    // loaded first.
    return rows;
}

} // namespace gorvik::test
