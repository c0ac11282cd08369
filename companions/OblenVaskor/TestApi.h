// The test interface of the simulated JTAG device library: exported C functions, resolved by name
// from the loaded library, through which a test changes the bench at run time and reads back
// what the plug-in did to it. Texts are UTF-8 and zero-terminated; a message buffer receives at
// most messageSize - 1 characters and a terminator.
#pragma once

#include <cstdint>

namespace oblenvaskor {

// "OblenVaskorTest_LoadBenchFile": replaces the bench by the description in the file. 0 on
// success; -1 with the reason (naming the place in the file) when the file is unreadable or
// malformed, and the bench stays as it was.
using TLoadBenchFile = int32_t (*)(const char* path, char* message, int32_t messageSize);
// "OblenVaskorTest_LoadBenchText": the same with the description as text.
using TLoadBenchText = int32_t (*)(const char* text, char* message, int32_t messageSize);
// "OblenVaskorTest_Apply": applies one change at once (the form of a scripted change without
// "onRescan" or "onPortScan"). 0 on success; -1 with the reason.
using TApply = int32_t (*)(const char* change, char* message, int32_t messageSize);
// "OblenVaskorTest_InjectFault": adds a fault (the form of an entry of "faults"). 0 or -1.
using TInjectFault = int32_t (*)(const char* fault, char* message, int32_t messageSize);
// "OblenVaskorTest_ReadMemory": the bytes at address.. of the memory of the device at that
// position of a port's chain (0 board, 1 hard, 2 soft); bytes never written read as 0. Returns
// how many of them were written, -1 when there is no such device.
using TReadMemory = int32_t (*)(const char* portId, int32_t chain, int32_t position, uint64_t address,
                                uint8_t* bytes, int32_t count);
// "OblenVaskorTest_GetReport": everything recorded as a JSON text (ticks set, port scans and
// releases, rescans per chain, devices handed out, released and outstanding, programmings,
// memory writes, device actions, chooser calls, generic names, instrument views, faults struck).
// Returns the size the text needs with its terminator; the text is copied when it fits.
using TGetReport = int32_t (*)(char* buffer, int32_t size);

} // namespace oblenvaskor
