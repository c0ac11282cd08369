// The two devices behind a device link: the library's physical device and the device the scan
// found on the JTAG chain at the link's place. Both answer nil for a nil link or when there is none;
// a failing link raises.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

namespace gorvik {

inline rtl::ComPtr<INexusDevice> DeviceOf(IDeviceLink* link) {
    rtl::ComPtr<INexusDevice> device;
    if (link)
        rtl::CheckResult(link->GetDevice(device.put()));
    return device;
}

inline rtl::ComPtr<IJTagDevice> ChainDeviceOf(IDeviceLink* link) {
    rtl::ComPtr<IJTagDevice> device;
    if (link)
        rtl::CheckResult(link->GetChainDevice(device.put()));
    return device;
}

} // namespace gorvik
