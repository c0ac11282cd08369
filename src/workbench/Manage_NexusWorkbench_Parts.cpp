// The plug-in's own makers of the workspace's ports, of its command executor and of its firmware
// update manager.
#include "workbench/Manage_NexusWorkbench.h"

#include "devices/Manage_NexusPorts.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "views/Form_TreskelUpdate.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"

namespace gorvik {

namespace {

rtl::ComPtr<INexusPort_Internal> Internal(const rtl::ComPtr<INexusPort>& port) {
    auto internal = QueryAs<INexusPort_Internal>(port.get());
    if (!internal)
        throw rtl::Exception("The device model made a port without its internal face");
    return internal;
}

} // namespace

TNexusWorkbenchParts DefaultNexusWorkbenchParts() {
    TNexusWorkbenchParts parts;
    parts.MakePort = [](IJtagPort* port, uint8_t kind) { return Internal(CreateNexusPort(port, kind)); };
    parts.MakeStoredPort = [](const std::string& id, const std::string& description, uint8_t kind) {
        return Internal(CreateStoredNexusPort(Wide(id), Wide(description), kind));
    };
    parts.MakeCommands = [](INexusWorkspace_Internal*) { return TNexusWorkbenchCommandsExecutor::Create(); };
    parts.MakeFirmwareUpdates = []() -> std::unique_ptr<IFirmwareUpdates> {
        return std::make_unique<TFirmwareUpdateManager>(RunFirmwareUpdateWizard);
    };
    return parts;
}

} // namespace gorvik
