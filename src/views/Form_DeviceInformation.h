// The modal dialog "Device List": the devices found on a set of JTAG chains of one kind.
#pragma once

#include "RTL/Rt_NexusDevices.h"
#include "RTL/Rt_forms.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <vector>

namespace gorvik {

// Made by its caller, filled with LoadChains, shown modally and freed by the caller.
class TDeviceListForm : public TServerDialog {
public:
    explicit TDeviceListForm(vcl::TComponent* owner);
    ~TDeviceListForm() override;

    // One row per device of the chains (vendor, family, device, package, grades and the ID code as
    // "$" and hexadecimal digits); the title tells the kind (0 board chain, 1 hard chain, 2 soft
    // chain) and the device count. The caller passes only chains that hold a device.
    void LoadChains(const std::vector<rtl::ComPtr<IJTagChannel>>& chains, int32_t kind);
};

} // namespace gorvik
