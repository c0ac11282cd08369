// What the tests of the port rows share: devices of the JTAG device library stand-in on a bench of
// one live port, link doubles of the three kinds over them, a core double, a port double whose soft
// chain match the test sets, a recording command set, and the panels' fixture with the bench loaded,
// making filled rows on its form.
#pragma once

#include "PanelsTestFixture.h"

#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "views/Manage_Panels.h"

#include "os/Modules.h"
#include "os/TestInput.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace manage_panels_test {

using gorvik::IDeviceLink;
using gorvik::INexusPort;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

// A board controller, three hard devices (one known only by its id) and soft devices with a viewer,
// with a custom action and with neither, on the library's port "USB1". Device images are plain
// colours.
constexpr const char* kPanelsBench = R"({
  "parts": [
    {"name": "TR9_CONTROLLER", "jtagId": "0x0001A473", "displayName": "TR9 Board Controller",
     "image": {"width": 80, "height": 70, "colour": "#204060"}},
    {"name": "KX100", "jtagId": "0x02001003", "family": "Kestrel", "image": {"width": 96, "height": 96, "colour": "#3366CC"}},
    {"name": "KX200", "jtagId": "0x02001004", "family": "Kestrel", "image": {"width": 96, "height": 96, "colour": "#CC6633"}},
    {"name": "VRX4100A", "jtagId": "0x00001001", "properties": ["ShowViewer"],
     "image": {"width": 80, "height": 70, "colour": "#40A040"}},
    {"name": "CUSTOMCORE", "jtagId": "0x00001002", "properties": ["CustomAction"]},
    {"name": "PLAINCORE", "jtagId": "0x00001003"}
  ],
  "ports": [
    {"id": "USB1", "description": "USB JTAG Port 1",
     "boardChain": [{"id": "0x0001A473", "name": "TR9_CONTROLLER", "userCode": "0x00020100"}],
     "hardChain": [{"id": "0x02001003", "name": "KX100", "userCode": -1, "state": "Programmed"},
                   {"id": "0x02001004", "name": "KX200", "userCode": "0x00C0FFEE"},
                   {"id": "0x0A0B0C0D"}],
     "softChain": [{"id": "0x00001001", "name": "VRX4100A", "status": "Running"},
                   {"id": "0x00001001", "name": "VRX4100A", "status": "Running"},
                   {"id": "0x00001001", "name": "OTHERCORE"},
                   "CUSTOMCORE", "PLAINCORE"]}
  ]
})";

enum class TChain { Board, Hard, Soft };

// ---- Doubles -------------------------------------------------------------------------------------------

// The rows' tests use the shared links, cores, ports and command set.
using devicestest::TBoardLinkDouble;
using devicestest::TCommandsDouble;
using devicestest::TCoreDouble;
using devicestest::THardLinkDouble;
using devicestest::TSoftLinkDouble;
using TRowPortDouble = devicestest::TPortDouble;

// ---- The fixture ---------------------------------------------------------------------------------------

class PortRowTest : public viewstest::PanelsTest {
protected:
    PortRowTest() {
        auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        char message[256] = {};
        EXPECT_EQ(load ? load(kPanelsBench, message, sizeof message) : -1, 0) << message;
        rtl::CheckResult(gorvik::ScanJTagPorts());
        rtl::CheckResult(gorvik::GetDeviceManager(Manager.put()));
        rtl::CheckResult(gorvik::GetJTagPort(0, LibraryPort.put()));
        Workspace->Preferences->Live = true;
        Live = MakePort("USB1", gorvik::kPortKindLive, "USB JTAG Port 1");
        Virtual = MakePort("VIRTUAL", gorvik::kPortKindVirtual, "Virtual Port");
    }
    ~PortRowTest() override {
        // The rows go before the library takes back the devices their links hold.
        vcl::FreeObject(Form);
        Form = nullptr;
        for (const auto& device : HandedOut)
            static_cast<void>(Manager->ReleaseDevice(device.get()));
    }

    // A new device object of the library for the part; placed at the position of the library
    // port's chain when the link is on the live port.
    template <class TLink>
    ComPtr<TLink> MakeLink(const ComPtr<TRowPortDouble>& port, TChain kind, int32_t position,
                           const std::string& part) {
        ComPtr<TLink> link = TLink::Create();
        if constexpr (std::is_same_v<TLink, THardLinkDouble>)
            link->VendorToolText = "Kestrel Tools";
        rtl::CheckResult(Manager->GetDevice(rtl::Utf8ToUtf16(part), link->Device.put()));
        HandedOut.push_back(link->Device);
        if (port->PortKind == gorvik::kPortKindLive) {
            ComPtr<gorvik::IJTagChannel> chain;
            if (kind == TChain::Board)
                rtl::CheckResult(LibraryPort->GetBoardChain(chain.put()));
            else if (kind == TChain::Hard)
                rtl::CheckResult(LibraryPort->GetHardChain(chain.put()));
            else
                rtl::CheckResult(LibraryPort->GetSoftChain(chain.put()));
            rtl::CheckResult(chain->Rescan());
            rtl::CheckResult(chain->GetDevice(position, link->ChainDevice.put()));
            rtl::CheckResult(link->Device->SetJtagPort(LibraryPort.get()));
            rtl::CheckResult(link->Device->SetChain(chain.get()));
            rtl::CheckResult(link->Device->SetChainPosition(position));
        }
        link->Port = port;
        link->DeviceName = part;
        link->ChainIndex = position;
        const ComPtr<IDeviceLink> listed(static_cast<IDeviceLink*>(link.get()));
        if (kind == TChain::Board)
            port->AddBoard(listed.get());
        else if (kind == TChain::Hard)
            port->AddHardDevice(listed.get());
        else
            port->AddSoftDevice(listed.get());
        return link;
    }
    ComPtr<TBoardLinkDouble> AddBoard(const ComPtr<TRowPortDouble>& port, int32_t position, const std::string& part) {
        return MakeLink<TBoardLinkDouble>(port, TChain::Board, position, part);
    }
    ComPtr<THardLinkDouble> AddHard(const ComPtr<TRowPortDouble>& port, int32_t position, const std::string& part) {
        return MakeLink<THardLinkDouble>(port, TChain::Hard, position, part);
    }
    ComPtr<TSoftLinkDouble> AddSoft(const ComPtr<TRowPortDouble>& port, int32_t position, const std::string& part,
                                    const ComPtr<TCoreDouble>& core = nullptr) {
        auto link = MakeLink<TSoftLinkDouble>(port, TChain::Soft, position, part);
        link->Core = core;
        return link;
    }
    // A processor core of the kind (1 OCDS, 2 normal, 6 instrument).
    static ComPtr<TCoreDouble> Core(uint8_t kind, const std::string& designator = "U1",
                                    const std::string& reference = "VRX4100A") {
        return TCoreDouble::Create(kind, designator, reference);
    }

    // A row for the port on the form, filled as the form fills a new one.
    gorvik::TNexusPortPanel* MakeRow(INexusPort* port) {
        gorvik::TNexusPortPanel* row = NewRow(port);
        row->RebuildRows(gorvik::kAllChannelFlags);
        row->UpdatePlaceholders(gorvik::kAllChannelFlags);
        return row;
    }

    static std::string Text(gorvik::TXPLabel* label) { return rtl::Utf16ToUtf8(label->GetUnicodeText()); }

    ComPtr<gorvik::IDeviceManager> Manager;
    ComPtr<gorvik::IJtagPort> LibraryPort;
    std::vector<ComPtr<gorvik::INexusDevice>> HandedOut;
    ComPtr<TRowPortDouble> Live;
    ComPtr<TRowPortDouble> Virtual;
};

} // namespace manage_panels_test
