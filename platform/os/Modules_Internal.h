// The module table of a context: every module a handle was given out for.
#pragma once

#include "os/Modules.h"

#include <map>
#include <mutex>
#include <string>

struct link_map;

namespace os {

struct TModuleRecord {
    std::string FileName;
    void* Library = nullptr;          // the loader's handle; nullptr for a virtual module
    const link_map* Map = nullptr;    // the loaded object, to tell its own symbols from its dependencies'
    int LoadCount = 0;                // LoadLibrary calls not yet matched by FreeLibrary
    bool Loaded = false;              // loaded by LoadLibrary (may be unloaded again)
    bool Virtual = false;
    TVirtualSymbols Symbols;          // of a virtual module
};

struct TModuleState {
    std::recursive_mutex Lock;
    std::map<uintptr_t, TModuleRecord> Records; // by handle value
    uintptr_t NextId = 1;
    std::string LastLoaderError;
    // Addresses already looked up: the loader's look-up is slow and controls ask for the module of
    // the same address at every window they make. Emptied whenever a module is unloaded.
    std::map<uintptr_t, HMODULE> ByAddress;
};

} // namespace os
