// The component library's documents and stock: documents and their revisions, document folders,
// edit records of a working revision, inventory items and the locations they move between. Element
// names keep their exact case (DocumentID, RevisionId, Filename).
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_ULB.h"

namespace gorvik {

// The Quantity of an inventory item is kept as given, zero and below included.
#define GORVIK_ULB_DOCUMENTS(X)                                                                                      \
    X(ULB_Document, PRT_Object, (String, DocumentID), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))           \
    X(ULB_DocumentRevision, PRT_Object, (String, Title), (String, DocumentGUID), (String, RevisionId),               \
      (String, Filename), (String, Description), (String, Bookmark), (String, OwnedByGUID),                          \
      (DateTime, CreatedDate), (String, DocumentFolderGUID), (String, OwnerWorkspaceGUID))                           \
    X(ULB_DocumentFolder, PRT_Object, (String, DocumentFolderName), (String, OwnedByGUID),                           \
      (String, ParentDocumentFolderGUID), (String, WorkspaceGUID), (String, OwnerWorkspaceGUID),                     \
      (Boolean, Active))                                                                                             \
    X(ULB_DocumentEditRecord, PRT_Object, (String, AutoName), (String, OwnedByGUID),                                 \
      (String, DocumentWorkingRevisionGUID), (Boolean, Active), (DateTime, TimeUpdated),                             \
      (DateTime, TimeRetrieved), (String, OwnerWorkspaceGUID))                                                       \
    X(ULB_InventoryItem, PRT_Object, (String, AutoName), (String, DItemRevisionGUID), (String, MItemGUID),           \
      (String, LocationGUID_Next), (String, LocationGUID_Now), (DateTime, ExpectedAtNext), (Integer, Quantity),      \
      (String, Note), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                           \
    X(ULB_Location, PRT_Object, (String, LocationName), (String, Description), (String, OwnedByGUID),                \
      (Boolean, IsPublic))

GORVIK_ULB_DOCUMENTS(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
