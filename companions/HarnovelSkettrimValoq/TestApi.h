// The test interface of the component configurator stand-in: exported C functions, resolved by
// name from the loaded library, through which a test installs configurators, makes calls fail and
// reads back what was asked. Texts are UTF-8 and zero-terminated.
#pragma once

#include <cstdint>

namespace harnovelskettrimvaloq {

// "HarnovelSkettrimValoqTest_Reset": no configurators, no faults, an empty log.
using TReset = void (*)();
// "HarnovelSkettrimValoqTest_Install": installs (or replaces) the configurator of that name. With
// answers 0 the manager hands out an object that is no configurator. 0 on success, -1 for an empty
// name.
using TInstall = int32_t (*)(const char* name, int32_t answers);
// "HarnovelSkettrimValoqTest_InjectFault": the next count calls of "GetConfigurator" or
// "GetConfigurationText" fail with an error naming the call. 0, or -1 for another call name.
using TInjectFault = int32_t (*)(const char* call, int32_t count);
// "HarnovelSkettrimValoqTest_GetLog": the calls so far, one line each ("GetConfigurator Name",
// "GetConfigurationText Name <parameters>"). Returns the size the text needs with its terminator;
// the text is copied when it fits.
using TGetLog = int32_t (*)(char* buffer, int32_t size);

} // namespace harnovelskettrimvaloq
