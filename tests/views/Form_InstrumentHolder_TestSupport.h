// What the instrument rack tests share: a bench of one board with hard and soft devices on the JTAG
// device library stand-in, the workspace and links as doubles, the host stand-in in the same
// process, and the fixture that opens the racks on them.
#pragma once

#include "views/Form_InstrumentHolder.h"

#include "ViewsJTagHost.h"

#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"
#include "common/FailingDeviceModel.h"
#include "common/TestPaths.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/ExternalForm.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_ClientAPI.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_Notifications.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "grid/dxBar.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "os/Modules.h"
#include "os/Painting.h"
#include "os/TestInput.h"
#include "os/gdi/Gdi.h"
#include "rtl/KeptAnswers.h"
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern "C" uint8_t ClientAPI_GetUseSystemLocaleLanguage();

// A namespace of their own keeps these helpers apart from those of the other forms' tests compiled
// in the same unit.
namespace form_instrumentholder_test {

using devicestest::TPortDouble;
using devicestest::TWorkspaceDouble;
using gorvik::IDeviceLink;
using gorvik::INexusPort;
using gorvik::TInstrumentHolderForm;
using gorvik::TInstrumentPanel;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

// Soft devices on two ports (three with views, one without, one more whose link names another
// device), a board controller and a hard device, each with a view of its own size.
constexpr const char* kRackBench = R"({
  "parts": [
    {"name": "LAX8", "jtagId": "0x00001001", "displayName": "Logic Analyser 8", "properties": ["ShowViewer"],
     "instrumentView": {"caption": "LAX8", "width": 600, "height": 180}},
    {"name": "TERM", "jtagId": "0x00001002", "displayName": "Terminal", "properties": ["ShowViewer"],
     "instrumentView": {"caption": "TERM", "width": 500, "height": 250}},
    {"name": "MEMBLK", "jtagId": "0x00001004", "displayName": "Memory Block"},
    {"name": "SCOPE", "jtagId": "0x00001005", "displayName": "Scope", "properties": ["ShowViewer"],
     "instrumentView": {"caption": "SCOPE", "width": 700, "height": 90}},
    {"name": "FCNT", "jtagId": "0x00001003", "displayName": "Frequency Counter", "properties": ["ShowViewer"],
     "instrumentView": {"caption": "FCNT", "width": 400, "height": 60}},
    {"name": "TR9_CONTROLLER", "jtagId": "0x0001A473", "displayName": "TR9 Board Controller",
     "properties": ["ShowViewer"], "instrumentView": {"caption": "TR9_CONTROLLER", "width": 724, "height": 96}},
    {"name": "KX100", "jtagId": "0x02001003", "displayName": "Kestrel KX100", "properties": ["ShowViewer"],
     "instrumentView": {"caption": "KX100", "width": 724, "height": 120}}
  ],
  "ports": [
    {"id": "USB1", "boardChain": ["TR9_CONTROLLER"], "hardChain": ["KX100"],
     "softChain": ["LAX8", "TERM", "MEMBLK", "SCOPE"]},
    {"id": "USB2", "softChain": ["FCNT"]}
  ]
})";

// An FPGA project known by its full path.
class TRackFPGAProjectDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingFPGAProject> {
public:
    explicit TRackFPGAProjectDouble(std::string fullPath) : FullPath(std::move(fullPath)) {}
    HRESULT GetFullPath(std::u16string& path) override {
        path = rtl::Utf8ToUtf16(FullPath);
        return rtl::S_OK;
    }

    std::string FullPath;
};

// A device link as the racks read it: the library's device object, the chain's device at the
// link's place, the port, and the texts and projects the test gives.
class TRackLinkDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingDeviceLink_Internal> {
public:
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override { return Out<gorvik::IProcessFlow, gorvik::IProcessFlow>(flow, nullptr); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override { return Out<gorvik::IProcessFlow, gorvik::IProcessFlow>(flow, nullptr); }
    HRESULT IsRunning(BOOL32& running) override {
        running = rtl::kFalse32;
        return rtl::S_OK;
    }
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return Out(device, Device.get()); }
    HRESULT GetCore(gorvik::INexusCore** core) override { return Out(core, Core.get()); }
    HRESULT GetProject(gorvik::IProject** project) override { return Out(project, Project.get()); }
    HRESULT GetConfigurationName(std::u16string& name) override {
        name = rtl::Utf8ToUtf16(Configuration);
        return rtl::S_OK;
    }
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return Out(device, ChainDevice.get()); }
    HRESULT GetDeviceName(std::u16string& name) override {
        name = rtl::Utf8ToUtf16(DeviceName);
        return rtl::S_OK;
    }
    HRESULT GetChainIndex(int32_t& index) override {
        index = ChainIndex;
        return rtl::S_OK;
    }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override { return Out(project, FPGAProject.get()); }
    bool RefreshStatus() override { return false; }
    void DetachFromChain() override {}
    ComPtr<INexusPort> GetPort() override { return Port; }
    std::string GetPositionText() override { return PositionText; }
    void ReleaseDevice() override {}

    ComPtr<gorvik::INexusDevice> Device;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    ComPtr<INexusPort> Port;
    ComPtr<gorvik::INexusCore> Core;
    ComPtr<gorvik::IProject> Project;
    ComPtr<gorvik::IFPGAProject> FPGAProject;
    std::string DeviceName;
    std::string Configuration;
    std::string PositionText;
    int32_t ChainIndex = -1;

private:
    template <class T, class U>
    static HRESULT Out(T** out, U* value) {
        *out = ComPtr<T>(value).detach();
        return rtl::S_OK;
    }
};

// A notification of the host's, which is no workspace notification.
class TRackHostNotification : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHostSystemNotification> {
public:
    HRESULT GetCode(int32_t& code) override {
        code = 8;
        return rtl::S_OK;
    }
};

enum class TRackChain { Board, Hard, Soft };

class InstrumentRack : public devicestest::DevicesTest {
protected:
    InstrumentRack() : Host(viewstest::StartHostWithJTagLibrary(InstallFolder, Temp / "settings")) {
        LoadRackBench();
        rtl::CheckResult(gorvik::ScanJTagPorts());
        rtl::CheckResult(gorvik::GetDeviceManager(Manager.put()));

        Workspace = TWorkspaceDouble::Create();
        Workspace->HardwarePresent = true;
        Usb1 = TPortDouble::Create("USB1");
        Usb2 = TPortDouble::Create("USB2");
        Workspace->Ports = {Usb1, Usb2};
        gorvik::NexusWorkspace = Workspace;
        Lax = AddLink(Usb1, 0, TRackChain::Soft, 0, "LAX8", "1/0");
        Term = AddLink(Usb1, 0, TRackChain::Soft, 1, "TERM", "1/1");
        Mem = AddLink(Usb1, 0, TRackChain::Soft, 2, "MEMBLK", "1/2");
        Scope = AddLink(Usb1, 0, TRackChain::Soft, 3, "SCOPE", "1/3");
        Fcnt = AddLink(Usb2, 1, TRackChain::Soft, 0, "FCNT", "2/0");
        Controller = AddLink(Usb1, 0, TRackChain::Board, 0, "TR9_CONTROLLER", "1/0");
        Kestrel = AddLink(Usb1, 0, TRackChain::Hard, 0, "KX100", "1/0");

        Soft = vcl::CreateOwned<TInstrumentHolderForm>();
        Board = vcl::CreateOwned<gorvik::TTreskelDeviceHolderForm>();
        Hard = vcl::CreateOwned<gorvik::TPhysicalDeviceHolderForm>();
        Soft->SetBounds(20, 20, gorvik::kRackWidth, 640);
        Soft->Show();
        os::TTestInput::PumpUntilIdle();
    }
    ~InstrumentRack() override {
        Soft.reset();
        Board.reset();
        Hard.reset();
        for (const auto& device : HandedOut)
            static_cast<void>(Manager->ReleaseDevice(device.get()));
        // The links hold their port, which lists them.
        Usb1->ClearDevices();
        Usb2->ClearDevices();
        viewstest::StopHost(Host);
    }

    void LoadRackBench() {
        auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        ASSERT_NE(load, nullptr);
        char message[256] = {};
        ASSERT_EQ(load(kRackBench, message, sizeof message), 0) << message;
    }

    // A link to a new device object of the library, placed on the chain of the library's port as the
    // workspace would place it, and listed on the port double.
    ComPtr<TRackLinkDouble> AddLink(const ComPtr<TPortDouble>& port, int32_t libraryPort, TRackChain kind,
                                    int32_t position, const std::string& name, const std::string& positionText) {
        ComPtr<gorvik::IJtagPort> jtagPort;
        rtl::CheckResult(gorvik::GetJTagPort(libraryPort, jtagPort.put()));
        ComPtr<gorvik::IJTagChannel> chain;
        if (kind == TRackChain::Board)
            rtl::CheckResult(jtagPort->GetBoardChain(chain.put()));
        else if (kind == TRackChain::Hard)
            rtl::CheckResult(jtagPort->GetHardChain(chain.put()));
        else
            rtl::CheckResult(jtagPort->GetSoftChain(chain.put()));
        rtl::CheckResult(chain->Rescan());
        ComPtr<TRackLinkDouble> link(rtl::MakeCounted<TRackLinkDouble>());
        rtl::CheckResult(chain->GetDevice(position, link->ChainDevice.put()));
        rtl::CheckResult(Manager->GetDevice(rtl::Utf8ToUtf16(name), link->Device.put()));
        HandedOut.push_back(link->Device);
        rtl::CheckResult(link->Device->SetJtagPort(jtagPort.get()));
        rtl::CheckResult(link->Device->SetChain(chain.get()));
        rtl::CheckResult(link->Device->SetChainPosition(position));
        link->Port = port;
        link->DeviceName = name;
        link->ChainIndex = position;
        link->PositionText = positionText;
        const ComPtr<IDeviceLink> listed(static_cast<IDeviceLink*>(link.get()));
        if (kind == TRackChain::Board)
            port->AddBoard(listed.get());
        else if (kind == TRackChain::Hard)
            port->AddHardDevice(listed.get());
        else
            port->AddSoftDevice(listed.get());
        return link;
    }

    // What the library recorded of the latest view of the device; null when it made none.
    nlohmann::json ViewRecord(const std::string& device) const {
        const std::vector<nlohmann::json> views = ViewRecords(device);
        return views.empty() ? nlohmann::json() : views.back();
    }
    // What the library recorded of every view it made for the device, the oldest first.
    std::vector<nlohmann::json> ViewRecords(const std::string& device) const {
        auto report = reinterpret_cast<oblenvaskor::TGetReport>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_GetReport"));
        std::string text(static_cast<size_t>(report(nullptr, 0)), '\0');
        report(text.data(), static_cast<int32_t>(text.size()));
        text.pop_back();
        std::vector<nlohmann::json> found;
        const nlohmann::json parsed = nlohmann::json::parse(text);
        for (const auto& view : parsed["views"])
            if (view["device"] == device)
                found.push_back(view);
        return found;
    }
    int ViewCount(const std::string& device, const char* field) const {
        const nlohmann::json record = ViewRecord(device);
        return record.is_null() ? 0 : record[field].get<int>();
    }

    // The device names of the rack's panels, in display order.
    static std::vector<std::string> PanelDevices(const TInstrumentHolderForm& rack) {
        std::vector<std::string> names;
        for (int i = 0; i < rack.GetPanelCount(); ++i) {
            std::u16string caption;
            rtl::CheckResult(rack.GetPanel(i)->View->GetCaption(caption));
            names.push_back(rtl::Utf16ToUtf8(caption));
        }
        return names;
    }
    static std::vector<int> PanelTops(const TInstrumentHolderForm& rack) {
        std::vector<int> tops;
        for (int i = 0; i < rack.GetPanelCount(); ++i)
            tops.push_back(rack.GetPanel(i)->GetTop());
        return tops;
    }

    const host::THostPanel& HostPanel(const std::string& name) {
        const host::THostPanel* panel = Host->GUI().FindPanel(name);
        if (!panel)
            throw std::runtime_error("no host panel " + name);
        return *panel;
    }
    std::vector<std::string> GUICalls(std::string_view operation) const {
        return Host->Log().Texts("GUIManager", operation);
    }

    void SendNexus(TInstrumentHolderForm& rack, int32_t code) {
        const auto notification = gorvik::TNexusNotification::Create(code);
        rack.HandleNotification(notification.get());
    }

    // The middle of a rack panel on the screen, or a point below its top by dy.
    vcl::TPoint PanelPoint(TInstrumentPanel* panel, int dy = -1) const {
        const int y = dy < 0 ? panel->GetHeight() / 2 : dy;
        return panel->ClientToScreen(vcl::Point(panel->GetWidth() / 2, y));
    }

    std::unique_ptr<host::THost> Host;
    ComPtr<gorvik::IDeviceManager> Manager;
    std::vector<ComPtr<gorvik::INexusDevice>> HandedOut;
    ComPtr<TWorkspaceDouble> Workspace;
    ComPtr<TPortDouble> Usb1, Usb2;
    ComPtr<TRackLinkDouble> Lax, Term, Mem, Scope, Fcnt, Controller, Kestrel;
    vcl::TOwned<TInstrumentHolderForm> Soft;
    vcl::TOwned<gorvik::TTreskelDeviceHolderForm> Board;
    vcl::TOwned<gorvik::TPhysicalDeviceHolderForm> Hard;
    os::TTestInput User;
};

} // namespace form_instrumentholder_test
