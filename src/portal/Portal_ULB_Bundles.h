// The component library's bundles, in the order of its class-info bundle: the result lists of the
// record classes queried together (not the life-cycle lists nor the check items), the delete
// answers of every record class, and one text of GUIDs per record class and for attachments.
#pragma once

#include "portal/Portal_ULB.h"
#include "portal/Portal_PRT_Results.h"
#include "portal/Portal_ULB_Lists.h"

namespace gorvik {

// The sub-results of the two result bundles are made with the bundle and never replaced; copying
// and reading fill them. Each text of the GUID lists is passed through whole; how the GUIDs are laid
// out in it is the sender's.
#define GORVIK_ULB_BUNDLES(X)                                                                                        \
    X(Result_ULB_Records, PRT_Result, (Object, Workspaces, Result_GetULB_Workspaces),                                \
      (Object, Categories, Result_GetULB_Categories),                                                                \
      (Object, CategoryParameters, Result_GetULB_CategoryParameters),                                                \
      (Object, ParameterKinds, Result_GetULB_ParameterKinds),                                                        \
      (Object, DItemParameters, Result_GetULB_DItemParameters), (Object, BomItems, Result_GetULB_BomItems),          \
      (Object, SourceItems, Result_GetULB_SourceItems), (Object, Locations, Result_GetULB_Locations),                \
      (Object, InventoryItems, Result_GetULB_InventoryItems), (Object, Quotes, Result_GetULB_Quotes),                \
      (Object, QuoteItems, Result_GetULB_QuoteItems), (Object, PurchaseOrders, Result_GetULB_PurchaseOrders),        \
      (Object, PurchaseOrderItems, Result_GetULB_PurchaseOrderItems), (Object, DItems, Result_GetULB_DItems),        \
      (Object, DItemRevisions, Result_GetULB_DItemRevisions),                                                        \
      (Object, DItemDocuments, Result_GetULB_DItemDocuments), (Object, Documents, Result_GetULB_Documents),          \
      (Object, PhaseChanges, Result_GetULB_PhaseChanges), (Object, Suppliers, Result_GetULB_Suppliers),              \
      (Object, SupplierItems, Result_GetULB_SupplierItems),                                                          \
      (Object, DocumentRevisions, Result_GetULB_DocumentRevisions),                                                  \
      (Object, SupplierItemDocuments, Result_GetULB_SupplierItemDocuments),                                          \
      (Object, SourceRelationships, Result_GetULB_SourceRelationships),                                              \
      (Object, DocumentFolders, Result_GetULB_DocumentFolders),                                                      \
      (Object, DocumentEditRecords, Result_GetULB_DocumentEditRecords),                                              \
      (Object, Permissions, Result_GetULB_Permissions))                                                              \
    X(Result_ULB_DeleteRecords, PRT_Result, (Object, DeletedWorkspaces, Result_DeleteRecords),                       \
      (Object, DeletedCategories, Result_DeleteRecords),                                                             \
      (Object, DeletedCategoryParameters, Result_DeleteRecords),                                                     \
      (Object, DeletedParameterKinds, Result_DeleteRecords),                                                         \
      (Object, DeletedDItemParameters, Result_DeleteRecords), (Object, DeletedBomItems, Result_DeleteRecords),       \
      (Object, DeletedSourceItems, Result_DeleteRecords), (Object, DeletedLocations, Result_DeleteRecords),          \
      (Object, DeletedInventoryItems, Result_DeleteRecords), (Object, DeletedQuotes, Result_DeleteRecords),          \
      (Object, DeletedQuoteItems, Result_DeleteRecords), (Object, DeletedPurchaseOrders, Result_DeleteRecords),      \
      (Object, DeletedPurchaseOrderItems, Result_DeleteRecords), (Object, DeletedDItems, Result_DeleteRecords),      \
      (Object, DeletedDItemRevisions, Result_DeleteRecords),                                                         \
      (Object, DeletedDItemDocuments, Result_DeleteRecords), (Object, DeletedDocuments, Result_DeleteRecords),       \
      (Object, DeletedLifeCycleStages, Result_DeleteRecords),                                                        \
      (Object, DeletedLifeCyclePhases, Result_DeleteRecords),                                                        \
      (Object, DeletedLifeCycleActions, Result_DeleteRecords),                                                       \
      (Object, DeletedPhaseChanges, Result_DeleteRecords),                                                           \
      (Object, DeletedActionCheckItems, Result_DeleteRecords),                                                       \
      (Object, DeletedPhaseChangeCheckItems, Result_DeleteRecords),                                                  \
      (Object, DeletedSuppliers, Result_DeleteRecords), (Object, DeletedSupplierItems, Result_DeleteRecords),        \
      (Object, DeletedDocumentRevisions, Result_DeleteRecords),                                                      \
      (Object, DeletedSupplierItemDocuments, Result_DeleteRecords),                                                  \
      (Object, DeletedSourceRelationships, Result_DeleteRecords),                                                    \
      (Object, DeletedDocumentFolders, Result_DeleteRecords),                                                        \
      (Object, DeletedDocumentEditRecords, Result_DeleteRecords),                                                    \
      (Object, DeletedPermissions, Result_DeleteRecords))                                                            \
    X(ULB_ClassGUIDs, PRT_Result, (String, WorkspaceGUIDs), (String, CategoryGUIDs),                                 \
      (String, CategoryParameterGUIDs), (String, ParameterKindGUIDs), (String, DItemParameterGUIDs),                 \
      (String, BomItemGUIDs), (String, SourceItemGUIDs), (String, LocationGUIDs), (String, InventoryItemGUIDs),      \
      (String, QuoteGUIDs), (String, QuoteItemGUIDs), (String, PurchaseOrderGUIDs),                                  \
      (String, PurchaseOrderItemGUIDs), (String, DItemGUIDs), (String, DItemRevisionGUIDs),                          \
      (String, DItemDocumentGUIDs), (String, DocumentGUIDs), (String, LifeCycleStageGUIDs),                          \
      (String, LifeCyclePhaseGUIDs), (String, LifeCycleActionGUIDs), (String, PhaseChangeGUIDs),                     \
      (String, ActionCheckItemGUIDs), (String, PhaseChangeCheckItemGUIDs), (String, SupplierGUIDs),                  \
      (String, SupplierItemGUIDs), (String, DocumentRevisionGUIDs), (String, SupplierItemDocumentGUIDs),             \
      (String, SourceRelationshipGUIDs), (String, AttachmentGUIDs), (String, DocumentFolderGUIDs),                   \
      (String, DocumentEditRecordGUIDs), (String, PermissionDataGUIDs))

// Declares the records bundle, the delete bundle and the GUID-text bundle; the .cpp expands this
// same list for their implementations and their registration, so an entry edited here changes all
// three. The three keep one class order. The delete and GUID bundles also cover life-cycle stages,
// phases and actions and the action and phase-change check items, which the records bundle leaves
// out. The GUID bundle adds AttachmentGUIDs between source relationships and document folders and
// names permissions PermissionDataGUIDs. Every delete entry has the same type, so entries differ
// only by name and place; put a new record class in the same position in each bundle.
GORVIK_ULB_BUNDLES(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
