// The plug-in's own makers of the workspace's ports.
#include "workbench/Manage_NexusWorkbench.h"

#include "devices/Manage_NexusPorts.h"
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
    return parts;
}

} // namespace gorvik
