// The workspace double stands in for the workspace in every device-model test; these checks keep
// its running device index and its lookups honest.
#include "common/DeviceDoubles.h"

#include <gtest/gtest.h>

using namespace gorvik;
using rtl::ComPtr;
using namespace devicestest;

namespace {

// Reads the link's device name through its out parameter and turns it into UTF-8, so the result
// compares with plain string literals.
std::string NameOf(const ComPtr<IDeviceLink>& link) {
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return Utf8(name);
}

// Hard devices are numbered across ports in list order: A is 0 on the virtual port, B and C are 1
// and 2 on USB-1. So index 2 is C, and index 3 is past the end and gives a null link.
TEST(WorkspaceDoubleTest, DeviceListsRunOverThePortsInOrder) {
    ComPtr<TWorkspaceDouble> workspace = TWorkspaceDouble::Create();
    ComPtr<TPortDouble> virtualPort = TPortDouble::Create("VIRTUALPORT", kPortKindVirtual);
    ComPtr<TPortDouble> live = TPortDouble::Create("USB-1");
    virtualPort->HardDevices = {THardLinkDouble::Create("A")};
    live->HardDevices = {THardLinkDouble::Create("B"), THardLinkDouble::Create("C")};
    workspace->Ports = {virtualPort, live};
    {
        // The scope installs the double as NexusWorkspace for its lifetime; once it closes the
        // global is empty again.
        TScopedWorkspace scope(workspace);
        ASSERT_TRUE(NexusWorkspace);
        EXPECT_EQ(NexusWorkspace->GetHardDeviceCount(), 3);
        EXPECT_EQ(NameOf(NexusWorkspace->GetHardDevice(2)), "C");
        EXPECT_FALSE(NexusWorkspace->GetHardDevice(3));
        EXPECT_EQ(NexusWorkspace->IndexOfPort(live.get()), 1);
        // Port lookup by id is case sensitive: USB-1 matches and usb-1 does not.
        EXPECT_EQ(NexusWorkspace->FindPortById("USB-1").get(), static_cast<INexusPort_Internal*>(live.get()));
        EXPECT_FALSE(NexusWorkspace->FindPortById("usb-1"));
        NexusWorkspace->BeginUpdate();
        NexusWorkspace->NotifyChainsChanged(live.get(), {eChannel_Soft});
        NexusWorkspace->EndUpdate();
    }
    EXPECT_FALSE(NexusWorkspace);
    // Only the update bracket and the notification are recorded, with the soft channel set shown
    // as 4; lookups leave no entry, and the nesting is back to zero after the matched pair.
    EXPECT_EQ(workspace->Calls,
              (std::vector<std::string>{"BeginUpdate", "NotifyChainsChanged USB-1 4", "EndUpdate"}));
    EXPECT_EQ(workspace->UpdateNesting, 0);
}

} // namespace
