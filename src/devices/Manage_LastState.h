// The last-state manager: the hard devices last seen on every port with their project and
// configuration, kept in memory for the life of the workspace so that devices get their bindings
// back after their chain changed.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// One hard device of a port at the last recording.
struct TDeviceLastState {
    std::string DeviceName;
    std::string ProjectPath; // empty without project
    std::string ConfigurationName; // recorded only together with a project
};

// The hard devices of one port, in chain order.
struct TPortLastState {
    std::string PortId;
    std::vector<std::unique_ptr<TDeviceLastState>> Devices;
};

class TNexusWorkbenchLastStateManager
    : public rtl::Implements<rtl::TInterfacedObject, INexusWorkbenchLastStateManager> {
public:
    static rtl::ComPtr<INexusWorkbenchLastStateManager> Create();

    int32_t GetDeviceCount(const std::string& portId) override;
    void GetDevice(const std::string& portId, int32_t index, std::string& deviceName, std::string& projectPath,
                   std::string& configurationName) override;
    void RecordPort(INexusPort* port) override;

protected:
    TNexusWorkbenchLastStateManager() = default;

private:
    // The first entry of that id (ASCII letter case ignored); nullptr when none.
    TPortLastState* FindPort(const std::string& portId) const;

    // In order of first recording; entries are only added and refilled.
    std::vector<std::unique_ptr<TPortLastState>> FPorts;
};

} // namespace gorvik
