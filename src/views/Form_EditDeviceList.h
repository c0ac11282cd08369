// The editor of the virtual port's physical device list.
#pragma once

#include "rtl/Classes.h"

namespace gorvik {

// Shows the modal dialog "Design Workspace - Physical Device List" on a copy of the device names.
// OK puts the edited names back into the list in their new order and returns true; Cancel returns
// false and leaves the list as it was.
bool EditPhysicalDeviceList(rtl::TStrings& names);

} // namespace gorvik
