// The component library's design items and their classification: items and their revisions, the
// parameter values and documents of a revision, bill-of-materials entries, categories with the
// parameters they define, and parameter kinds. GUID fields are references kept as text.
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_ULB.h"

namespace gorvik {

// The Parameters of a revision and the Values of a parameter kind are single texts, never split.
#define GORVIK_ULB_ITEMS(X)                                                                                          \
    X(ULB_DItem, PRT_Object, (String, DItemId), (String, OwnedByGUID), (Double, EstimatedPrice_Production),          \
      (String, CurrencyCode), (String, OwnerWorkspaceGUID))                                                          \
    X(ULB_DItemRevision, PRT_Object, (String, FullItemId), (String, RevisionId), (String, DItemGUID),                \
      (String, CategoryGUID), (String, PhaseGUID), (String, Comment), (String, Description),                         \
      (String, Parameters), (String, OwnedByGUID), (DateTime, CreatedDate), (String, OwnerWorkspaceGUID))            \
    X(ULB_DItemParameter, PRT_Object, (String, ParameterName), (String, DItemRevisionGUID),                          \
      (String, ParameterTypeGUID), (String, Value), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))             \
    X(ULB_DItemDocument, PRT_Object, (String, AutoName), (String, DItemRevisionGUID),                                \
      (String, DocumentRevisionGUID), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                           \
    X(ULB_BomItem, PRT_Object, (String, Designator), (String, Note), (String, ChildItemGUID),                        \
      (String, ParentItemGUID), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                 \
    X(ULB_Category, PRT_Object, (String, CategoryName), (String, OwnedByGUID), (String, ParentCategoryGUID),         \
      (String, Prefix), (String, WorkspaceGUID), (String, OwnerWorkspaceGUID))                                       \
    X(ULB_CategoryParameter, PRT_Object, (String, AutoName), (String, CategoryGUID), (String, ParameterTypeGUID),    \
      (String, DefaultValue), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                   \
    X(ULB_ParameterKind, PRT_Object, (String, ParameterId), (String, Description), (String, Values),                 \
      (String, OwnedByGUID), (String, OwnerWorkspaceGUID))

GORVIK_ULB_ITEMS(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
