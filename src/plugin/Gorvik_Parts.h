// The plug-in's composition root: the workbench's parts as the plug-in makes them (the forms
// linked), and the host's way in, which hands them to the server module.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "workbench/Manage_NexusWorkbench.h"

namespace gorvik {

// The device model's ports, the command executor and the firmware update manager, which runs the
// update wizard of the Devices view.
TNexusWorkbenchParts GorvikWorkbenchParts();

// The host's way in: a module for the client, with the plug-in's parts. 0, or the error's status
// with nil.
extern "C" rtl::HRESULT ServerFactory(IClient* client, IServerModule** module);

} // namespace gorvik
