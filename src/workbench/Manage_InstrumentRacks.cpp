// The racks' process-wide references; the forms belong to the application object.
#include "workbench/Manage_InstrumentRacks.h"

namespace gorvik {

TInstrumentHolderForm* InstrumentHolder = nullptr;
TTreskelDeviceHolderForm* TreskelDeviceHolder = nullptr;
TPhysicalDeviceHolderForm* PhysicalDeviceHolder = nullptr;

} // namespace gorvik
