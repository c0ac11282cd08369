/*
 * Lists the library's units with their start and stop functions, and runs them through a sequence
 * that counts how many have started. Start walks forward from that count and halts at the first
 * unit that throws. Stop walks back from the count, skips units without a stop, and reports
 * failures without halting. Because the count persists, a later Start resumes at the unit that
 * failed.
 */
#include "plugin/Gorvik_Units.h"

#include "plugin/Gorvik_Parts.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_OptionsPages.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_RecentExpressions.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_VFSAPI.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "firmware/Manage_PortalConnection.h"
#include "portal/PortalLibrary.h"
#include "views/Manage_InstrumentImages.h"

#include <array>
#include <exception>
#include <utility>

namespace gorvik {

namespace {

void StartExportBinding() {
    InitializeClientAPIUnit();
    BindVFSAPI();
    InitializeClientUnit();
}

void StopWorkspaceAccess() {
    FinalizeWorkspaceAccessUnit();
    FinalizeOptionsManagerUnit();
    FinalizeCompanionLibrariesUnit();
}

void StartWorkspace() {
    CreateNexusWorkspace(GorvikWorkbenchParts());
}

// Export binding starts first so later units can reach the host, and the workspace starts last.
// Workspace access has an empty start, so only its place in the list matters: its stop runs after
// every unit listed below it has stopped.
constexpr std::array<TUnitLife, 14> kUnits = {{
    {"export binding", StartExportBinding, FinalizeClientAPIUnit},
    {"error information", InstallErrorInfoHook, RemoveErrorInfoHook},
    {"product folders", InitializeProductFoldersUnit, FinalizeProductFoldersUnit},
    {"filter expressions", InitializeRecentExpressionsUnit, nullptr},
    {"toolkit behaviour", InitializeFormsUnit, FinalizeFormsUnit},
    {"options pages", InitializeOptionsPagesUnit, FinalizeOptionsPagesUnit},
    {"workspace access", [] {}, StopWorkspaceAccess},
    {"controls", InitXPControls, FinalizeXPControls},
    {"instrument check images", InitializeInstrumentCheckImages, FinalizeInstrumentCheckImages},
    {"instrument headers", InitializeInstrumentHeaderImages, FinalizeInstrumentHeaderImages},
    {"instrument mounting hole", InitializeInstrumentMountingHole, FinalizeInstrumentMountingHole},
    {"portal library", InitializePortalLibrary, FinalizePortalLibrary},
    {"portal table cache", InitializePortalConnectionUnit, FinalizePortalConnectionUnit},
    {"workspace", StartWorkspace, ReleaseNexusWorkspace},
}};

} // namespace

std::span<const TUnitLife> GorvikLibraryUnits() {
    return kUnits;
}

TUnitSequence::TUnitSequence(std::span<const TUnitLife> units, TReport report)
    : FUnits(units), FReport(std::move(report)) {}

bool TUnitSequence::Start() {
    while (FStarted < FUnits.size()) {
        const TUnitLife& unit = FUnits[FStarted];
        try {
            unit.Start();
        } catch (const std::exception& error) {
            FReport("start", unit.Name, error.what());
            return false;
        }
        // A unit is counted only after it starts without throwing, so Stop never runs the stop of
        // a unit that failed to start.
        ++FStarted;
    }
    return true;
}

void TUnitSequence::Stop() {
    while (FStarted > 0) {
        // Decrementing first turns the count into the index of the newest started unit. The count
        // ends at zero, so a second Stop does nothing.
        const TUnitLife& unit = FUnits[--FStarted];
        if (!unit.Stop)
            continue;
        try {
            unit.Stop();
        } catch (const std::exception& error) {
            FReport("stop", unit.Name, error.what());
        }
    }
}

} // namespace gorvik
