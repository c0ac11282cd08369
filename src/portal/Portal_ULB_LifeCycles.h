// The component library's life cycles and permissions: stages, phases and the actions between
// phases, the check items of an action, phase changes of an item and their check items, and a
// contact's security level per record kind. Index is text and orders nothing.
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_ULB.h"

namespace gorvik {

// A phase change names its stage by text, not by reference. The permission data hold one security
// level per record kind of the library; the levels carry no meaning or range here.
#define GORVIK_ULB_LIFE_CYCLES(X)                                                                                    \
    X(ULB_LifeCycleStage, PRT_Object, (String, StageName), (String, Index), (String, OwnedByGUID),                   \
      (Boolean, IsPublic))                                                                                           \
    X(ULB_LifeCyclePhase, PRT_Object, (String, PhaseName), (String, StageGUID), (String, Description),               \
      (String, Index), (String, OwnedByGUID), (Boolean, IsPublic))                                                   \
    X(ULB_LifeCycleAction, PRT_Object, (String, ActionName), (String, Index), (String, OwnedByGUID),                 \
      (String, PhaseAfterGUID), (String, PhaseBeforeGUID), (Boolean, IsPublic))                                      \
    X(ULB_ActionCheckItem, PRT_Object, (String, CheckItemName), (String, ActionGUID), (String, CompletionText),      \
      (String, Instructions), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                   \
    X(ULB_PhaseChange, PRT_Object, (String, StageName), (String, ChangedByGUID), (String, OwnedByGUID),              \
      (String, ActionGUID), (String, DItemGUID), (String, RevisionAfterGUID), (String, RevisionBeforeGUID),          \
      (String, OwnerWorkspaceGUID))                                                                                  \
    X(ULB_PhaseChangeCheckItem, PRT_Object, (String, CheckItemName), (String, ActionCheckItemGUID),                  \
      (String, OwnedByGUID), (String, PhaseChangeGUID), (String, OwnerWorkspaceGUID))                                \
    X(ULB_PermissionData, PRT_Object, (String, AutoName), (String, ContactGUID), (String, OwnedByGUID),              \
      (String, OwnerWorkspaceGUID), (Double, SecurityLevel_ActionCheckItems), (Double, SecurityLevel_BomItems),      \
      (Double, SecurityLevel_Categories), (Double, SecurityLevel_CategoryParameters),                                \
      (Double, SecurityLevel_DItemDocuments), (Double, SecurityLevel_DItemParameters),                               \
      (Double, SecurityLevel_DItemRevisions), (Double, SecurityLevel_DItems),                                        \
      (Double, SecurityLevel_DocumentEditRecords), (Double, SecurityLevel_DocumentFolders),                          \
      (Double, SecurityLevel_DocumentRevisions), (Double, SecurityLevel_Documents),                                  \
      (Double, SecurityLevel_InventoryItems), (Double, SecurityLevel_ParameterKinds),                                \
      (Double, SecurityLevel_Permissions), (Double, SecurityLevel_PhaseChangeCheckItems),                            \
      (Double, SecurityLevel_PhaseChanges), (Double, SecurityLevel_PurchaseOrderItems),                              \
      (Double, SecurityLevel_PurchaseOrders), (Double, SecurityLevel_QuoteItems), (Double, SecurityLevel_Quotes),    \
      (Double, SecurityLevel_SourceItems), (Double, SecurityLevel_SourceRelationships),                              \
      (Double, SecurityLevel_SupplierItemDocuments), (Double, SecurityLevel_SupplierItems),                          \
      (Double, SecurityLevel_Workspace))

GORVIK_ULB_LIFE_CYCLES(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
