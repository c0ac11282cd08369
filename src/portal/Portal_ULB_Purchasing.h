// The component library's sourcing: suppliers and the items and documents they offer, source items
// and relationships, quotes, purchase orders and their items, and workspaces with the texts of their
// storage account (kept in clear, as every text field).
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_ULB.h"

namespace gorvik {

// Ten record classes, each derived from PRT_Object, with each field a (kind, name) pair. Links
// between records are GUID texts. A quote item names its quote and supplier item, a purchase-order
// item names its order and a quote item through QItemGUID, and quotes and orders name a vendor
// through VendorGUID. A source relationship names a design-item revision together with MItemGUID
// and VItemGUID. Prices are Double with a CurrencyCode text beside them; quantities, units and
// lead times are Integer. Supplier and Workspace carry IsPublic and no OwnerWorkspaceGUID, while
// the other eight carry OwnerWorkspaceGUID.
#define GORVIK_ULB_PURCHASING(X)                                                                                     \
    X(ULB_Supplier, PRT_Object, (String, SupplierName), (String, SupplierURL), (String, OwnedByGUID),                \
      (Boolean, IsPublic))                                                                                           \
    X(ULB_SupplierItem, PRT_Object, (String, SupplierPartID), (String, SupplierPartNo), (String, MItemID),           \
      (String, Description), (String, SupplierGUID), (String, ProcurementKind), (String, ItemKind),                  \
      (String, ItemURL), (Integer, UnitsPerItem), (Boolean, ROHS), (String, OwnedByGUID),                            \
      (String, OwnerWorkspaceGUID))                                                                                  \
    X(ULB_SupplierItemDocument, PRT_Object, (String, AutoName), (String, SupplierItemGUID),                          \
      (String, DocumentRevisionGUID), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                           \
    X(ULB_SourceItem, PRT_Object, (String, AutoName), (String, ChildItemGUID), (String, ParentItemGUID),             \
      (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                                           \
    X(ULB_SourceRelationship, PRT_Object, (String, DItemRevisionGUID), (String, MItemGUID), (String, VItemGUID),     \
      (String, AutoName), (String, RelationshipStatus), (String, OwnedByGUID), (String, OwnerWorkspaceGUID))         \
    X(ULB_Quote, PRT_Object, (String, AutoName), (String, VendorGUID), (DateTime, ExpiryDate), (Boolean, Live),      \
      (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                                           \
    X(ULB_QuoteItem, PRT_Object, (String, QuoteGUID), (String, SupplierItemGUID), (Double, Price),                   \
      (String, CurrencyCode), (Integer, MinimumQuantity), (Integer, LeadTime), (String, OwnedByGUID),                \
      (String, OwnerWorkspaceGUID))                                                                                  \
    X(ULB_PurchaseOrder, PRT_Object, (String, AutoName), (String, VendorGUID), (String, OwnedByGUID),                \
      (String, OwnerWorkspaceGUID))                                                                                  \
    X(ULB_PurchaseOrderItem, PRT_Object, (String, PurchaseOrderGUID), (String, QItemGUID), (Integer, Quantity),      \
      (String, OwnedByGUID), (String, OwnerWorkspaceGUID))                                                           \
    X(ULB_Workspace, PRT_Object, (String, WorkspaceName), (String, Description), (String, OwnedByGUID),              \
      (Boolean, IsPublic), (String, AmazonS3AccountName), (String, AmazonS3BucketName),                              \
      (String, AmazonS3KeyPrefix), (String, AmazonS3PrivateKey), (String, AmazonS3PublicKey))

// Expanded here with the interface macro, and in the source with the implementation and
// class-reference macros, so a field added to the list reaches declaration, definition and
// registration together. The result lists and ULB_ClassInfo use these classes as element types, so
// their headers include this one.
GORVIK_ULB_PURCHASING(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
