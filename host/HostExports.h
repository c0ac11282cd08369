// The flat exports the host stand-in defines, as the linker offers them by name to the plug-ins.
#pragma once

#include <span>

namespace host {

struct THostExport {
    const char* Name;
    void* Address;
};

// Every export of the list that has a signature, in list order, with the host's definition.
std::span<const THostExport> HostExports();

// Does nothing but keep the exports in every program that calls it, so that the plug-in finds them
// in the executable; a host's construction calls it.
void KeepHostExports();

} // namespace host
