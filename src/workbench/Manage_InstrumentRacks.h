// The three instrument racks of the plug-in: soft devices, board controllers and hard devices.
// The module makes them when it starts and clears them when they go; nil while there is none.
#pragma once

#include "views/Form_InstrumentHolder.h"

namespace gorvik {

extern TInstrumentHolderForm* InstrumentHolder;
extern TTreskelDeviceHolderForm* TreskelDeviceHolder;
extern TPhysicalDeviceHolderForm* PhysicalDeviceHolder;

} // namespace gorvik
