// The host's flat exports as the C functions an executable defines to play the host, declared from
// the export list with their signatures: the host stand-in defines every one of them, a test host
// the few it needs, and a definition that strays from its signature does not compile.
#pragma once

#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_HostExportList.h"
#include "contracts/RTL/RT_VFSAPI.h"

#include <type_traits>

#define GORVIK_EXPORT_PROTOTYPE(Name, Signature) std::remove_pointer_t<gorvik::Signature> Name;
extern "C" {
GORVIK_HOST_EXPORTS(GORVIK_EXPORT_IGNORE, GORVIK_EXPORT_PROTOTYPE)
}
#undef GORVIK_EXPORT_PROTOTYPE
