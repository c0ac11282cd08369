// The plug-in library's load and unload: the units of the framework, the control library, the
// portal record model and the workspace start in the order the library is built from, and stop
// in the reverse order. The entry points ServerFactory and GetNexusWorkspace live with the module.
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_OptionsPages.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_RecentExpressions.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_VFSAPI.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "RTL/COMPONENTS/XP/XPControls.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "firmware/Manage_PortalConnection.h"
#include "portal/PortalLibrary.h"
#include "workbench/Main_Gorvik.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <array>
#include <cstdio>
#include <exception>

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* library);
extern "C" void* __dso_handle;

namespace gorvik {

namespace {

struct TUnitLife {
    const char* Name;
    void (*Start)();
    void (*Stop)(); // nil: nothing to undo
};

void StartExportBinding() {
    InitializeClientAPIUnit();
    BindVFSAPI();
    InitializeClientUnit();
}

// One table, read forwards at load and backwards at unload.
constexpr std::array<TUnitLife, 11> kUnits = {{
    {"export binding", StartExportBinding, FinalizeClientAPIUnit},
    {"error information", InstallErrorInfoHook, RemoveErrorInfoHook},
    {"product folders", InitializeProductFoldersUnit, FinalizeProductFoldersUnit},
    {"filter expressions", InitializeRecentExpressionsUnit, nullptr},
    {"toolkit behaviour", InitializeFormsUnit, FinalizeFormsUnit},
    {"options pages", InitializeOptionsPagesUnit, FinalizeOptionsPagesUnit},
    {"workspace access", [] {}, [] {
         FinalizeWorkspaceAccessUnit();
         FinalizeOptionsManagerUnit();
         FinalizeCompanionLibrariesUnit();
     }},
    {"controls", InitXPControls, FinalizeXPControls},
    {"portal library", InitializePortalLibrary, FinalizePortalLibrary},
    {"portal table cache", InitializePortalConnectionUnit, FinalizePortalConnectionUnit},
    {"workspace", [] { CreateNexusWorkspace(DefaultNexusWorkbenchParts()); }, ReleaseNexusWorkspace},
}};

size_t gStarted = 0;

// A unit that cannot start leaves the library unusable; the host then gets no module. Load and
// unload cannot throw, so the message goes to the error stream.
void Report(const char* step, const char* unit, const std::exception* error) {
    std::fprintf(stderr, "Gorvik.so: %s of %s failed: %s\n", step, unit, error ? error->what() : "unknown error");
}

void UnloadLibrary(void*) {
    while (gStarted > 0) {
        const TUnitLife& unit = kUnits[--gStarted];
        if (!unit.Stop)
            continue;
        try {
            unit.Stop();
        } catch (const std::exception& error) {
            Report("stop", unit.Name, &error);
        }
    }
}

// The units stop before the library's own static objects go: exit handlers run newest first (at
// process exit as at the library's unloading), and the stop is registered once the host has made
// the module, long after those objects were made. A finaliser of the library would run after they
// are gone. A library the host never made a module of keeps its units to the end of the process.
bool gUnloadRegistered = false;

void RegisterUnload() {
    if (gUnloadRegistered)
        return;
    gUnloadRegistered = true;
    __cxa_atexit(UnloadLibrary, nullptr, &__dso_handle);
}

[[gnu::constructor]] void LoadLibrary() {
    for (const TUnitLife& unit : kUnits) {
        try {
            unit.Start();
        } catch (const std::exception& error) {
            Report("start", unit.Name, &error);
            break;
        }
        ++gStarted;
    }
    ModuleCreateHooks[1] = RegisterUnload;
}

} // namespace

} // namespace gorvik
