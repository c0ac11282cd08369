// The test interface of the core generator stand-in: exported C functions, resolved by name from
// the loaded library. Texts are UTF-8 and zero-terminated.
//
// What the generator does: a generation that succeeds writes the file of the parameter "Filename"
// (making its folder), holding the whole parameter text.
#pragma once

#include <cstdint>

namespace peskwandomir {

// "PeskWandomirTest_Reset": generations succeed, an empty log.
using TReset = void (*)();
// "PeskWandomirTest_SetSucceeds": whether the following generations succeed.
using TSetSucceeds = void (*)(int32_t succeeds);
// "PeskWandomirTest_GetLog": the parameter texts generated so far, one line each. Returns the size
// the text needs with its terminator; copied when it fits.
using TGetLog = int32_t (*)(char* buffer, int32_t size);

} // namespace peskwandomir
