// The plug-in library's load and unload: the units of the framework, the control library, the
// portal record model and the workspace start in the order the library is built from, and stop
// in the reverse order. The entry point ServerFactory lives with the plug-in's parts, GetNexusWorkspace
// with the module.
#include "plugin/Gorvik_Units.h"
#include "RTL/RT_ServerImplementation.h"

#include <cstdio>

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* library);
extern "C" void* __dso_handle;

namespace gorvik {

namespace {

// A unit that cannot start leaves the library unusable; the host then gets no module. Load and
// unload cannot throw, so the message goes to the error stream.
void Report(const char* step, const char* unit, const char* message) {
    std::fprintf(stderr, "Gorvik.so: %s of %s failed: %s\n", step, unit, message);
}

TUnitSequence& Units() {
    static TUnitSequence units(GorvikLibraryUnits(), Report);
    return units;
}

void UnloadLibrary(void*) {
    Units().Stop();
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
    Units().Start();
    ModuleCreateHooks[1] = RegisterUnload;
}

} // namespace

} // namespace gorvik
