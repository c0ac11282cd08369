/*
 * Defines the single workspace pointer that the header declares extern.
 */
#include "devices/Manage_Interfaces.h"

namespace gorvik {

rtl::ComPtr<INexusWorkspace_Internal> NexusWorkspace;

} // namespace gorvik
