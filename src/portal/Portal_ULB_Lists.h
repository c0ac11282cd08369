// The component library's result lists: one per record class of the library that is queried on its
// own (the check items of actions and phase changes have none), each the execution date and the
// records found.
#pragma once

#include "portal/Portal_ULB.h"
#include "portal/Portal_ULB_Documents.h"
#include "portal/Portal_ULB_Items.h"
#include "portal/Portal_ULB_LifeCycles.h"
#include "portal/Portal_ULB_Purchasing.h"

namespace gorvik {

// Two halves, each implemented in a source of its own: the lists of items and documents, and
// those of suppliers, life cycles, permissions, sourcing and workspaces.
#define GORVIK_ULB_LISTS(X)                                                                                          \
    X(Result_GetULB_BomItems, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_BomItem))           \
    X(Result_GetULB_DItemRevisions, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, ULB_DItemRevision))                                                                    \
    X(Result_GetULB_Categories, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Category))        \
    X(Result_GetULB_DocumentFolders, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, ULB_DocumentFolder))                                                                   \
    X(Result_GetULB_CategoryParameters, PRT_Result, (DateTime, ExecutionDate),                                       \
      (List, Records, Record, ULB_CategoryParameter))                                                                \
    X(Result_GetULB_ParameterKinds, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, ULB_ParameterKind))                                                                    \
    X(Result_GetULB_DItemDocuments, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, ULB_DItemDocument))                                                                    \
    X(Result_GetULB_DItemParameters, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, ULB_DItemParameter))                                                                   \
    X(Result_GetULB_DItems, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_DItem))               \
    X(Result_GetULB_DocumentRevisions, PRT_Result, (DateTime, ExecutionDate),                                        \
      (List, Records, Record, ULB_DocumentRevision))                                                                 \
    X(Result_GetULB_InventoryItems, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, ULB_InventoryItem))                                                                    \
    X(Result_GetULB_DocumentEditRecords, PRT_Result, (DateTime, ExecutionDate),                                      \
      (List, Records, Record, ULB_DocumentEditRecord))                                                               \
    X(Result_GetULB_SupplierItemDocuments, PRT_Result, (DateTime, ExecutionDate),                                    \
      (List, Records, Record, ULB_SupplierItemDocument))                                                             \
    X(Result_GetULB_Documents, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Document))

// Second half of the result lists, covering suppliers, locations, life cycles, permissions, phase
// changes, purchasing, sourcing and workspaces. Each entry has the same shape as in the first
// half: a class Result_GetULB_<plural> derived from PRT_Result, with an ExecutionDate and a
// Records list whose elements are all named Record. The plural matches the list name in
// ULB_ClassInfo, so Result_GetULB_Permissions holds ULB_PermissionData. Together the two halves
// make 29 classes, one for each record class except ULB_ActionCheckItem and
// ULB_PhaseChangeCheckItem. Locations sits in this half, while SupplierItemDocuments sits in the
// first.
#define GORVIK_ULB_SUPPLY_LISTS(X)                                                                                   \
    X(Result_GetULB_SupplierItems, PRT_Result, (DateTime, ExecutionDate),                                            \
      (List, Records, Record, ULB_SupplierItem))                                                                     \
    X(Result_GetULB_Suppliers, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Supplier))         \
    X(Result_GetULB_Locations, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Location))         \
    X(Result_GetULB_LifeCycleActions, PRT_Result, (DateTime, ExecutionDate),                                         \
      (List, Records, Record, ULB_LifeCycleAction))                                                                  \
    X(Result_GetULB_LifeCyclePhases, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, ULB_LifeCyclePhase))                                                                   \
    X(Result_GetULB_LifeCycleStages, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, ULB_LifeCycleStage))                                                                   \
    X(Result_GetULB_Permissions, PRT_Result, (DateTime, ExecutionDate),                                              \
      (List, Records, Record, ULB_PermissionData))                                                                   \
    X(Result_GetULB_PhaseChanges, PRT_Result, (DateTime, ExecutionDate),                                             \
      (List, Records, Record, ULB_PhaseChange))                                                                      \
    X(Result_GetULB_PurchaseOrderItems, PRT_Result, (DateTime, ExecutionDate),                                       \
      (List, Records, Record, ULB_PurchaseOrderItem))                                                                \
    X(Result_GetULB_PurchaseOrders, PRT_Result, (DateTime, ExecutionDate),                                           \
      (List, Records, Record, ULB_PurchaseOrder))                                                                    \
    X(Result_GetULB_QuoteItems, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_QuoteItem))       \
    X(Result_GetULB_Quotes, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Quote))               \
    X(Result_GetULB_SourceItems, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_SourceItem))     \
    X(Result_GetULB_SourceRelationships, PRT_Result, (DateTime, ExecutionDate),                                      \
      (List, Records, Record, ULB_SourceRelationship))                                                               \
    X(Result_GetULB_Workspaces, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, ULB_Workspace))

// Both halves are expanded with the interface macro here, so all 29 result classes are declared
// wherever this header is included. Their element types come from the four record headers included
// above, which is why those are pulled in and not only Portal_ULB. The result class names follow
// the ClassInfo list names one for one. A record class added to a record header therefore shows up
// in three places: a list in ULB_ClassInfo, an entry in one of these halves, and its own
// definition.
GORVIK_ULB_LISTS(GORVIK_PORTAL_INTERFACE)
GORVIK_ULB_SUPPLY_LISTS(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
