// What the Devices view's sources share: the workspace's command set, a port's kind and the host's
// context menus.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

// The workspace's command set; nil without workspace.
rtl::ComPtr<INexusWorkbenchCommands> WorkbenchCommands();
// The port's kind; a port without kind counts as stored.
uint8_t PortKindOf(INexusPort* port);
// The host shows its context menu of that name and returns once it is closed; nothing without a
// host GUI manager.
void ShowHostContextMenu(const std::string& menuName);

} // namespace gorvik
