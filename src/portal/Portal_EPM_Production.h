// The board production records: assembly batches, produced boards, board kinds, production sites
// and stations, and the sessions of a board. The batch status and the identification method of a
// board kind are enumerations written by the names of their values.
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_EPM.h"

namespace gorvik {

#define GORVIK_EPM_PRODUCTION(X)                                                                                     \
    X(EPM_AssemblyBatch, PRT_Object, (String, InstanceName), (String, SiteGUID), (String, BoardKindGUID),            \
      (Enum, BatchStatus, "AssemblyBatchStatus", "eAssemblyBatch_Unknown|eAssemblyBatch_Open|eAssemblyBatch_Closed")) \
    X(EPM_Board, PRT_Object, (String, BoardInstanceName), (String, BoardKindGUID), (String, BoardKindName),          \
      (String, BoardBatchGUID), (String, BoardBatchName), (String, UniqueID), (String, StationGUID),                 \
      (String, StationName), (String, SessionGUID), (String, SessionName), (String, OperatorGUID),                  \
      (String, OperatorName), (String, Address_HDD), (String, Address_MAC), (String, Address_IP),                   \
      (String, ComputerName), (String, ComputerUserName), (String, ComputerDomainName))                              \
    X(EPM_BoardKind, PRT_Object, (String, BoardKindName), (String, DesignItemID), (String, Description),             \
      (Integer, VendorID), (String, PictureGUID),                                                                    \
      (Enum, IdMethod, "BoardIdentificationMethod", "eIdBy_Unknown|eIdBy_OneWire|eIdBy_Barcode"))                    \
    X(EPM_ProductionSite, PRT_Object, (String, SiteName), (String, SiteAccountGUID))                                 \
    X(EPM_ProductionStation, PRT_Object, (String, StationName), (String, SiteGUID), (String, ComputerName))          \
    X(EPM_TreskelSession, PRT_Object, (String, TreskelSession), (String, SessionGUID), (String, BoardGUID),           \
      (String, FirmwareVersion))

GORVIK_EPM_PRODUCTION(GORVIK_PORTAL_INTERFACE)

// The values of the enumerations, by ordinal.
enum class TAssemblyBatchStatus : uint8_t { eAssemblyBatch_Unknown, eAssemblyBatch_Open, eAssemblyBatch_Closed };
enum class TBoardIdentificationMethod : uint8_t { eIdBy_Unknown, eIdBy_OneWire, eIdBy_Barcode };

} // namespace gorvik
