/*
 * Keeps, per port id, the hard devices a port last reported: each device's name and, when it has a
 * project, that project's full path and its configuration name. RecordPort reads the port's hard
 * devices through StateOfLink into a new list, then finds the port's entry by id or appends one,
 * and replaces that entry's whole list. GetDeviceCount and GetDevice read the same FPorts list
 * through FindPort, and answer zero or empty texts for an unknown port.
 */
#include "devices/Manage_LastState.h"

#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// What the manager keeps of one hard link.
std::unique_ptr<TDeviceLastState> StateOfLink(IDeviceLink* link) {
    // The device name is always filled in; path and configuration stay empty when the link has no
    // project, so an empty ProjectPath marks a device without one.
    auto state = std::make_unique<TDeviceLastState>();
    std::u16string text;
    rtl::CheckResult(link->GetDeviceName(text));
    state->DeviceName = Narrow(text);
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(link->GetProject(project.put()));
    if (!project)
        return state;
    rtl::CheckResult(project->GetFullPath(text));
    state->ProjectPath = Narrow(text);
    rtl::CheckResult(link->GetConfigurationName(text));
    state->ConfigurationName = Narrow(text);
    return state;
}

} // namespace

rtl::ComPtr<INexusWorkbenchLastStateManager> TNexusWorkbenchLastStateManager::Create() {
    return rtl::ComPtr<INexusWorkbenchLastStateManager>(rtl::MakeCounted<TNexusWorkbenchLastStateManager>());
}

// A linear scan in order of first recording, so ids differing only in ASCII case share one entry.
TPortLastState* TNexusWorkbenchLastStateManager::FindPort(const std::string& portId) const {
    for (const auto& port : FPorts)
        if (SameTextAscii(port->PortId, portId))
            return port.get();
    return nullptr;
}

int32_t TNexusWorkbenchLastStateManager::GetDeviceCount(const std::string& portId) {
    const TPortLastState* port = FindPort(portId);
    return port ? static_cast<int32_t>(port->Devices.size()) : 0;
}

void TNexusWorkbenchLastStateManager::GetDevice(const std::string& portId, int32_t index, std::string& deviceName,
                                                std::string& projectPath, std::string& configurationName) {
    // Cleared first, so an unknown port or an index outside 0..count-1 leaves all three empty
    // instead of the caller's old values.
    deviceName.clear();
    projectPath.clear();
    configurationName.clear();
    const TPortLastState* port = FindPort(portId);
    if (!port || index < 0 || static_cast<size_t>(index) >= port->Devices.size())
        return;
    const TDeviceLastState& device = *port->Devices[static_cast<size_t>(index)];
    deviceName = device.DeviceName;
    projectPath = device.ProjectPath;
    configurationName = device.ConfigurationName;
}

void TNexusWorkbenchLastStateManager::RecordPort(INexusPort* port) {
    if (!port)
        return;
    int32_t count = 0;
    rtl::CheckResult(port->GetHardDeviceCount(count));
    // A chain that went empty keeps its last record, so the devices get their projects back.
    if (count == 0)
        return;
    // The new list is built before the port's entry is touched, so if any call here raises, the
    // port's previous record stays as it was.
    std::vector<std::unique_ptr<TDeviceLastState>> devices;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult(port->GetHardDevice(i, link.put()));
        // Nil links are skipped, so the list can be shorter than count and the later devices move
        // down one index each.
        if (link)
            devices.push_back(StateOfLink(link.get()));
    }
    std::u16string id;
    rtl::CheckResult(port->GetPortId(id));
    TPortLastState* entry = FindPort(Narrow(id));
    if (!entry) {
        FPorts.push_back(std::make_unique<TPortLastState>());
        entry = FPorts.back().get();
        entry->PortId = Narrow(id);
    }
    // The old device records of this port are freed here; a port seen again with other devices
    // keeps only the new ones.
    entry->Devices = std::move(devices);
}

} // namespace gorvik
