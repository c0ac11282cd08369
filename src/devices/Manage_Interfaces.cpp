#include "devices/Manage_Interfaces.h"

#include <atomic>

namespace gorvik {

rtl::ComPtr<INexusWorkspace_Internal> NexusWorkspace;

namespace {
std::atomic<uint64_t> gDeviceLinksVersion{0};
}

uint64_t GetDeviceLinksVersion() { return gDeviceLinksVersion.load(std::memory_order_relaxed); }
void DeviceLinksChanged() { gDeviceLinksVersion.fetch_add(1, std::memory_order_relaxed); }

} // namespace gorvik
