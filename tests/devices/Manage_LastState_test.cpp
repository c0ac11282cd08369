/*
 * Checks the last-state manager, which records the hard-chain devices of a port double per port id
 * and answers them again by port id and index as device name, project path and configuration.
 * Recorded reads an entry back through GetDeviceCount and GetDevice. The cases cover the recorded
 * bindings, port ids matching whatever their ASCII case, an empty or null port leaving the
 * previous record, and empty texts for unknown ports or out-of-range indexes.
 */
#include "devices/Manage_LastState.h"

#include "common/DeviceDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gorvik;
using devicestest::THardLinkDouble;
using devicestest::TPortDouble;
using devicestest::TProjectDouble;
using rtl::ComPtr;

namespace {

// The defaulted == compares all three texts, and PrintTo lets gtest show a mismatching entry as
// {device, project, configuration}.
struct TRecorded {
    std::string Device, Project, Configuration;
    bool operator==(const TRecorded&) const = default;
    friend void PrintTo(const TRecorded& r, std::ostream* out) {
        *out << "{" << r.Device << ", " << r.Project << ", " << r.Configuration << "}";
    }
};

std::vector<TRecorded> Recorded(INexusWorkbenchLastStateManager* manager, const std::string& portId) {
    std::vector<TRecorded> devices;
    // GetDeviceCount is asked again on each pass; an unknown port answers 0, which gives an empty
    // vector.
    for (int32_t i = 0; i < manager->GetDeviceCount(portId); ++i) {
        TRecorded r;
        manager->GetDevice(portId, i, r.Device, r.Project, r.Configuration);
        devices.push_back(r);
    }
    return devices;
}

class LastStateTest : public ::testing::Test {
protected:
    // Each test gets its own manager and a project double whose path appears as the recorded
    // project.
    ComPtr<INexusWorkbenchLastStateManager> Manager = TNexusWorkbenchLastStateManager::Create();
    ComPtr<TProjectDouble> Project = TProjectDouble::Create("/work/Alpha.PrjFpg");
};

TEST_F(LastStateTest, RecordsTheHardDevicesWithTheirBindings) {
    ComPtr<TPortDouble> port = TPortDouble::Create("USB-JTAG 1");
    port->HardDevices = {THardLinkDouble::Create("KL3S400", Project.get(), "Board1"),
                         // A configuration without project is not recorded.
                         THardLinkDouble::Create("KC2C64", nullptr, "Orphan")};
    Manager->RecordPort(port.get());
    // The second link has no project, so its configuration "Orphan" is recorded as an empty text
    // next to an empty project.
    EXPECT_EQ(Recorded(Manager.get(), "USB-JTAG 1"),
              (std::vector<TRecorded>{{"KL3S400", "/work/Alpha.PrjFpg", "Board1"}, {"KC2C64", "", ""}}));
}

TEST_F(LastStateTest, PortIdsIgnoreAsciiCaseAndShareOneEntry) {
    ComPtr<TPortDouble> port = TPortDouble::Create("usb-jtag 1");
    port->HardDevices = {THardLinkDouble::Create("A")};
    Manager->RecordPort(port.get());
    ComPtr<TPortDouble> again = TPortDouble::Create("USB-JTAG 1");
    again->HardDevices = {THardLinkDouble::Create("B"), THardLinkDouble::Create("C")};
    Manager->RecordPort(again.get());
    // The second record replaced the first one instead of adding to it: the count is 2, not 3, and
    // the first device is B.
    EXPECT_EQ(Manager->GetDeviceCount("Usb-Jtag 1"), 2);
    EXPECT_EQ(Recorded(Manager.get(), "usb-jtag 1").front().Device, "B");
}

TEST_F(LastStateTest, AnEmptyChainKeepsTheLastRecord) {
    ComPtr<TPortDouble> port = TPortDouble::Create("P");
    port->HardDevices = {THardLinkDouble::Create("KL3S400", Project.get(), "Board1")};
    Manager->RecordPort(port.get());
    // Neither the cleared chain nor the null port below replaces the record, so the count stays 1.
    port->HardDevices.clear();
    Manager->RecordPort(port.get());
    Manager->RecordPort(nullptr);
    EXPECT_EQ(Manager->GetDeviceCount("P"), 1);
}

TEST_F(LastStateTest, UnknownPortsAndIndexesOutsideGiveEmptyTexts) {
    ComPtr<TPortDouble> port = TPortDouble::Create("P");
    port->HardDevices = {THardLinkDouble::Create("KL3S400", Project.get(), "Board1")};
    Manager->RecordPort(port.get());
    EXPECT_EQ(Manager->GetDeviceCount("Q"), 0);
    // -1 is below the range, 1 is one past the only entry, and Q is unknown. Each case overwrites
    // the preset x, y and z with empty texts.
    for (const auto& [id, index] : std::vector<std::pair<std::string, int32_t>>{{"P", -1}, {"P", 1}, {"Q", 0}}) {
        TRecorded r{"x", "y", "z"};
        Manager->GetDevice(id, index, r.Device, r.Project, r.Configuration);
        EXPECT_EQ(r, (TRecorded{"", "", ""})) << id << " " << index;
    }
}

} // namespace
