// The workspace's makers of its ports and of its command executor, from the layers it stands on.
#include "workbench/Manage_NexusWorkbench.h"

#include "devices/Manage_NexusPorts.h"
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

TNexusWorkbenchParts NexusWorkbenchModelParts() {
    TNexusWorkbenchParts parts;
    parts.MakePort = [](IJtagPort* port, uint8_t kind) { return Internal(CreateNexusPort(port, kind)); };
    parts.MakeStoredPort = [](const std::string& id, const std::string& description, uint8_t kind) {
        return Internal(CreateStoredNexusPort(Wide(id), Wide(description), kind));
    };
    parts.MakeCommands = [](INexusWorkspace_Internal*) { return TNexusWorkbenchCommandsExecutor::Create(); };
    return parts;
}

} // namespace gorvik
