// The test interface of the HDL synthesizer stand-in: exported C functions, resolved by name from
// the loaded library. Texts are UTF-8 and zero-terminated.
//
// What the synthesizer does: the output folder of a configuration is the project's output folder
// followed by the configuration's name and a delimiter; a synthesis that succeeds writes
// "<output folder><project name>.<extension>" (the netlist) and "<project name>_report.txt" there.
#pragma once

#include <cstdint>

namespace faskgmkt {

// "FaskGMKTTest_Reset": synthesis succeeds and writes its netlist, extension "edf", an empty log.
using TReset = void (*)();
// "FaskGMKTTest_Configure": whether a synthesis succeeds, whether it writes its netlist (a vendor
// tool that leaves only its own log writes none), and the output extension (nil keeps it).
using TConfigure = void (*)(int32_t succeeds, int32_t writesOutput, const char* extension);
// "FaskGMKTTest_GetLog": the calls so far, one line each ("Synthesize <project> <configuration>",
// "Cancel", ...). Returns the size the text needs with its terminator; copied when it fits.
using TGetLog = int32_t (*)(char* buffer, int32_t size);

} // namespace faskgmkt
