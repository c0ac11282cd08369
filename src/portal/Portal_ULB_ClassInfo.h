// The component library's class-info bundle: one list per record class of the library, side by
// side in one answer.
#pragma once

#include "portal/Portal_ULB.h"
#include "portal/Portal_ULB_Documents.h"
#include "portal/Portal_ULB_Items.h"
#include "portal/Portal_ULB_LifeCycles.h"
#include "portal/Portal_ULB_Purchasing.h"

namespace gorvik {

// Declaration list for one class, ULB_ClassInfo, derived from PRT_Result. Each tuple (List,
// plural, element, type) gives a list field, the name each element carries and the record class it
// holds. The list is expanded with GORVIK_PORTAL_INTERFACE below, with
// GORVIK_PORTAL_IMPLEMENTATION in the source and with GORVIK_PORTAL_CLASS_REFERENCE for
// registration, so a list added or renamed here reaches all three. Its 31 lists match the 31
// record classes of the four included headers, in another order, and there is no ExecutionDate.
// Permissions is the one list whose element name, PermissionData, is not the list name in the
// singular.
#define GORVIK_ULB_CLASS_INFO(X)                                                                                     \
    X(ULB_ClassInfo, PRT_Result, (List, Workspaces, Workspace, ULB_Workspace),                                       \
      (List, Categories, Category, ULB_Category),                                                                    \
      (List, CategoryParameters, CategoryParameter, ULB_CategoryParameter),                                          \
      (List, ParameterKinds, ParameterKind, ULB_ParameterKind),                                                      \
      (List, DItemParameters, DItemParameter, ULB_DItemParameter), (List, BomItems, BomItem, ULB_BomItem),           \
      (List, SourceItems, SourceItem, ULB_SourceItem), (List, Locations, Location, ULB_Location),                    \
      (List, InventoryItems, InventoryItem, ULB_InventoryItem), (List, Quotes, Quote, ULB_Quote),                    \
      (List, QuoteItems, QuoteItem, ULB_QuoteItem), (List, PurchaseOrders, PurchaseOrder, ULB_PurchaseOrder),        \
      (List, PurchaseOrderItems, PurchaseOrderItem, ULB_PurchaseOrderItem), (List, DItems, DItem, ULB_DItem),        \
      (List, DItemRevisions, DItemRevision, ULB_DItemRevision),                                                      \
      (List, DItemDocuments, DItemDocument, ULB_DItemDocument), (List, Documents, Document, ULB_Document),           \
      (List, LifeCycleStages, LifeCycleStage, ULB_LifeCycleStage),                                                   \
      (List, LifeCyclePhases, LifeCyclePhase, ULB_LifeCyclePhase),                                                   \
      (List, LifeCycleActions, LifeCycleAction, ULB_LifeCycleAction),                                                \
      (List, PhaseChanges, PhaseChange, ULB_PhaseChange),                                                            \
      (List, ActionCheckItems, ActionCheckItem, ULB_ActionCheckItem),                                                \
      (List, PhaseChangeCheckItems, PhaseChangeCheckItem, ULB_PhaseChangeCheckItem),                                 \
      (List, Suppliers, Supplier, ULB_Supplier), (List, SupplierItems, SupplierItem, ULB_SupplierItem),              \
      (List, DocumentRevisions, DocumentRevision, ULB_DocumentRevision),                                             \
      (List, SupplierItemDocuments, SupplierItemDocument, ULB_SupplierItemDocument),                                 \
      (List, SourceRelationships, SourceRelationship, ULB_SourceRelationship),                                       \
      (List, DocumentFolders, DocumentFolder, ULB_DocumentFolder),                                                   \
      (List, DocumentEditRecords, DocumentEditRecord, ULB_DocumentEditRecord),                                       \
      (List, Permissions, PermissionData, ULB_PermissionData))

// Gives the header's view of ULB_ClassInfo. The source expands the same list for the definition
// and for registration, so declaration and definition cannot disagree on fields.
GORVIK_ULB_CLASS_INFO(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
