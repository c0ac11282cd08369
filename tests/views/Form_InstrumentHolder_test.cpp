// The instrument racks on the JTAG device library stand-in's devices and instrument views, with the
// workspace as a double and the host stand-in in the same process: the devices of each rack's kind,
// the stacking of the rack panels and the size of the host panels, showing and hiding instruments,
// rebuilds after notifications, idle ticks, the popup menu, drags that reorder and the rail
// background.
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
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" uint8_t ClientAPI_GetUseSystemLocaleLanguage();

// A namespace of their own keeps these helpers apart from those of the other forms' tests compiled
// in the same unit.
namespace form_instrumentholder_test {
namespace {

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
        auto report = reinterpret_cast<oblenvaskor::TGetReport>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_GetReport"));
        std::string text(static_cast<size_t>(report(nullptr, 0)), '\0');
        report(text.data(), static_cast<int32_t>(text.size()));
        text.pop_back();
        const nlohmann::json parsed = nlohmann::json::parse(text);
        nlohmann::json found;
        for (const auto& view : parsed["views"])
            if (view["device"] == device)
                found = view;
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

// ---- Racks, devices and layout -------------------------------------------------------------------------

TEST_F(InstrumentRack, EachRackHasItsCaptionHostPanelAndDevicesOfItsKind) {
    struct TCase {
        TInstrumentHolderForm* Rack;
        std::string Caption;
        std::string PanelName;
        std::vector<std::string> Devices;
    };
    const TCase cases[] = {
        {Soft.get(), "Instrument Rack - Soft Devices", "NexusInstrumentPanel", {"LAX8", "TERM", "MEMBLK", "SCOPE", "FCNT"}},
        {Board.get(), "Instrument Rack - Treskel Controllers", "TreskelDevicePanel", {"TR9_CONTROLLER"}},
        {Hard.get(), "Instrument Rack - Hard Devices", "PhysicalDevicePanel", {"KX100"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PanelName);
        EXPECT_EQ(c.Rack->GetCaption(), c.Caption);
        EXPECT_EQ(c.Rack->GetPanelName(), c.PanelName);
        EXPECT_EQ(c.Rack->GetRackWidth(), 724);
        EXPECT_EQ(c.Rack->GetContentHeight(), 64);
        EXPECT_EQ(c.Rack->GetBorderStyle(), vcl::TBorderStyle::bsNone);
        std::vector<std::string> devices;
        for (int32_t i = 0; i < c.Rack->GetDeviceCount(); ++i) {
            std::u16string name;
            rtl::CheckResult(c.Rack->GetDeviceLink(i)->GetDeviceName(name));
            devices.push_back(rtl::Utf16ToUtf8(name));
        }
        EXPECT_EQ(devices, c.Devices);
        EXPECT_EQ(c.Rack->GetDeviceLink(static_cast<int32_t>(c.Devices.size())), nullptr);
    }
    EXPECT_EQ(Board->GetClientWidth(), 724);
    EXPECT_EQ(Board->GetClientHeight(), 119);
    // Without workspace no rack has devices.
    gorvik::NexusWorkspace = nullptr;
    EXPECT_EQ(Soft->GetDeviceCount(), 0);
    EXPECT_EQ(Soft->GetDeviceLink(0), nullptr);
}

TEST_F(InstrumentRack, ClosingARackOnlyHidesIt) {
    Soft->Close();
    os::TTestInput::PumpUntilIdle();
    EXPECT_FALSE(Soft->GetVisible());
    EXPECT_EQ(Soft->GetPanelName(), "NexusInstrumentPanel"); // still there
}

TEST_F(InstrumentRack, TwoInstrumentsStackWithoutGapsAndSizeEveryHostPanel) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "TERM"}));
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, 180}));
    EXPECT_EQ(Soft->GetPanel(0)->GetHeight(), 182);
    EXPECT_EQ(Soft->GetPanel(1)->GetHeight(), 252);
    EXPECT_EQ(Soft->GetContentHeight(), 434);
    // The holder lies under the band at the panel's width; the view at its own width in it.
    const TInstrumentPanel* term = Soft->GetPanel(1);
    EXPECT_EQ(term->GetWidth(), 724);
    EXPECT_EQ(term->ViewHolder->GetBoundsRect(), vcl::Bounds(0, 2, 724, 250));
    EXPECT_TRUE(term->ViewHolder->GetVisible());
    EXPECT_EQ(ViewRecord("TERM")["bounds"], nlohmann::json({0, 0, 500, 250}));
    EXPECT_EQ(ViewRecord("TERM")["shown"], true);
    for (const char* name : {"NexusInstrumentPanel", "TreskelDevicePanel", "PhysicalDevicePanel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HostPanel(name).Width, 724);
        EXPECT_EQ(HostPanel(name).Height, 434);
    }
    EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
    // Showing a shown instrument adds nothing, but shows and sizes the host panel again.
    Host->Log().Clear();
    Soft->ShowInstrument(Lax.get());
    EXPECT_EQ(Soft->GetPanelCount(), 2);
    EXPECT_EQ(GUICalls("SetPanelVisible"), (std::vector<std::string>{R"(GUIManager.SetPanelVisible("NexusInstrumentPanel", true))"}));
    EXPECT_EQ(GUICalls("SetPanelSize").size(), 3u);
}

TEST_F(InstrumentRack, TheHostPanelsTakeTheTallestRack) {
    Hard->Show();
    Hard->ShowInstrument(Kestrel.get()); // 2 + 120
    Soft->ShowInstrument(Fcnt.get()); // 2 + 60
    EXPECT_EQ(Hard->GetContentHeight(), 122);
    EXPECT_EQ(Soft->GetContentHeight(), 62);
    for (const char* name : {"NexusInstrumentPanel", "TreskelDevicePanel", "PhysicalDevicePanel"})
        EXPECT_EQ(HostPanel(name).Height, 122) << name;
}

TEST_F(InstrumentRack, PanelsTakeTheNarrowerOfClientAndRackWidth) {
    struct TCase {
        int ClientWidth;
        int PanelWidth;
    };
    for (const TCase c : {TCase{500, 500}, TCase{724, 724}, TCase{900, 724}}) {
        Soft->SetClientWidth(c.ClientWidth);
        Soft->ShowInstrument(Lax.get());
        Soft->LayoutPanels();
        EXPECT_EQ(Soft->GetPanel(0)->GetWidth(), c.PanelWidth) << c.ClientWidth;
        EXPECT_EQ(Soft->GetPanel(0)->ViewHolder->GetWidth(), c.PanelWidth) << c.ClientWidth;
    }
}

TEST_F(InstrumentRack, HidingInstrumentsClosesTheirViewsAndTheLastHidesTheHostPanel) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    Soft->HideInstrument(Lax.get());
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"TERM"}));
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2}));
    EXPECT_EQ(Soft->GetContentHeight(), 252);
    EXPECT_EQ(ViewRecord("LAX8")["closed"], true);
    EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
    EXPECT_EQ(HostPanel("TreskelDevicePanel").Height, 252);

    Soft->HideInstrument(Term.get());
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_EQ(Soft->GetContentHeight(), 8);
    EXPECT_FALSE(HostPanel("NexusInstrumentPanel").Visible);
    EXPECT_EQ(ViewRecord("TERM")["closed"], true);

    // A device without panel, and a link without device, change nothing.
    Host->Log().Clear();
    Soft->HideInstrument(Term.get());
    Lax->Device = nullptr;
    Soft->HideInstrument(Lax.get());
    Soft->ShowInstrument(Lax.get());
    Soft->HideInstrument(nullptr);
    Soft->ShowInstrument(nullptr);
    EXPECT_EQ(GUICalls(""), std::vector<std::string>{});
}

TEST_F(InstrumentRack, ShowingAnInstrumentThatCannotStayAddsNoPanelButShowsTheHostPanel) {
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        ComPtr<TRackLinkDouble> Link;
    };
    const TCase cases[] = {
        {"no instrument view", [] {}, Mem},
        {"no hardware present", [this] { Workspace->HardwarePresent = false; }, Lax},
        {"port not live", [this] { Usb1->PortKind = gorvik::kPortKindStored; }, Lax},
        {"no workspace", [] { gorvik::NexusWorkspace = nullptr; }, Lax},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->HardwarePresent = true;
        Usb1->PortKind = gorvik::kPortKindLive;
        gorvik::NexusWorkspace = Workspace;
        Host->GUI().SetPanelVisible(u"NexusInstrumentPanel", rtl::kFalse32);
        c.Arrange();
        Soft->ShowInstrument(c.Link.get());
        EXPECT_EQ(Soft->GetPanelCount(), 0);
        EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
        EXPECT_EQ(HostPanel("PhysicalDevicePanel").Width, 724);
    }
}

// ---- Rebuilds and notifications ----------------------------------------------------------------------------

TEST_F(InstrumentRack, ARebuildKeepsExactlyTheInstrumentsOfDevicesOnLivePorts) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Left;
    };
    const TCase cases[] = {
        {"nothing changed", [] {}, {"LAX8", "TERM"}},
        {"the hardware is gone", [this] { Workspace->HardwarePresent = false; }, {}},
        {"the port is no longer live", [this] { Usb1->PortKind = gorvik::kPortKindStored; }, {}},
        {"a link lost its device", [this] { Lax->Device = nullptr; }, {"TERM"}},
        {"a link lost its port", [this] { Term->Port = nullptr; }, {"LAX8"}},
        {"the workspace went", [] { gorvik::NexusWorkspace = nullptr; }, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Soft->ShowInstrument(Lax.get());
        Soft->ShowInstrument(Term.get());
        const int updates = ViewCount("LAX8", "updates");
        c.Change();
        SendNexus(*Soft, gorvik::kNexusDevicesChanged);
        EXPECT_EQ(PanelDevices(*Soft), c.Left);
        EXPECT_EQ(HostPanel("NexusInstrumentPanel").Visible, !c.Left.empty());
        if (!c.Left.empty()) {
            EXPECT_EQ(Soft->GetPanel(0)->GetTop(), -2);
        }
        const bool laxStays = !c.Left.empty() && c.Left.front() == "LAX8";
        EXPECT_EQ(ViewRecord("LAX8")["closed"], !laxStays);
        if (laxStays) {
            EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 1);
        }
        // Back to the whole bench; the rack empties for the next case.
        gorvik::NexusWorkspace = Workspace;
        Workspace->HardwarePresent = true;
        Usb1->PortKind = gorvik::kPortKindLive;
        Lax->Device = HandedOut[0];
        Term->Port = Usb1;
        Soft->HideInstrument(Lax.get());
        Soft->HideInstrument(Term.get());
    }
}

TEST_F(InstrumentRack, ARebuildGivesTheViewsTheirDesignAndThePanelsTheirChainPlace) {
    Lax->FPGAProject =
        ComPtr<gorvik::IFPGAProject>(rtl::MakeCounted<TRackFPGAProjectDouble>("/designs/Cam/Cam.FpgPrj"));
    Lax->Configuration = "Board1";
    Scope->DeviceName = "SCOPE_B"; // the chain holds another device at that place
    for (const auto& link : {Fcnt, Term, Scope, Lax})
        Soft->ShowInstrument(link.get());
    SendNexus(*Soft, gorvik::kNexusChainsChanged);
    EXPECT_EQ(ViewRecord("LAX8")["designPath"], "/designs/Cam/Cam.FpgPrj");
    EXPECT_EQ(ViewRecord("LAX8")["designConfiguration"], "Board1");
    EXPECT_EQ(ViewRecord("TERM")["designPath"], "");
    std::vector<std::pair<int, int>> keys;
    for (int i = 0; i < Soft->GetPanelCount(); ++i)
        keys.emplace_back(Soft->GetPanel(i)->PortIndex, Soft->GetPanel(i)->ChainIndex);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {-1, -1}, {0, 0}}));
    Soft->OrderByJTagId();
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"SCOPE", "LAX8", "TERM", "FCNT"}));
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, 90, 272, 524}));
}

TEST_F(InstrumentRack, NotificationsRebuildAndReachEveryViewOfTheRacksKind) {
    struct TCase {
        const char* Name;
        std::function<ComPtr<rtl::IInterface>()> Make;
        bool Rebuilds;
    };
    const TCase cases[] = {
        {"begin update", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(1)); }, false},
        {"end update", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(2)); }, false},
        {"hardware changed", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(4)); }, true},
        {"layout", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(11)); }, true},
        {"the host's", [] { return ComPtr<rtl::IInterface>(rtl::MakeCounted<TRackHostNotification>()); },
         false},
    };
    Soft->ShowInstrument(Lax.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int updates = ViewCount("LAX8", "updates");
        const int shown = ViewCount("LAX8", "notifications");
        const int unshown = ViewCount("FCNT", "notifications");
        const int otherKind = ViewCount("KX100", "notifications");
        Soft->HandleNotification(c.Make().get());
        EXPECT_EQ(ViewCount("LAX8", "updates"), updates + (c.Rebuilds ? 1 : 0));
        EXPECT_EQ(ViewCount("LAX8", "notifications"), shown + 1);
        EXPECT_EQ(ViewCount("FCNT", "notifications"), unshown + 1);
        EXPECT_EQ(ViewCount("KX100", "notifications"), otherKind);
    }
    EXPECT_TRUE(ViewRecord("MEMBLK").is_null());
}

// A notice about one device reaches every view of every rack (a soft device's view follows the FPGA
// it lives in), but only the rack of the device's kind rebuilds for it.
TEST_F(InstrumentRack, ADeviceNotificationReachesEveryViewAndRebuildsOnlyItsOwnRack) {
    // A link of a device that no port lists.
    ComPtr<TRackLinkDouble> stray(rtl::MakeCounted<TRackLinkDouble>());
    stray->Device = Lax->Device;
    stray->Port = Usb1;
    struct TCase {
        const char* Name;
        ComPtr<TRackLinkDouble> Link;
        bool SoftRackRebuilds;
    };
    const TCase cases[] = {
        {"a soft device", Lax, true},
        {"a soft device on the second port", Fcnt, true},
        {"a soft device without a view", Mem, true},
        {"a board controller", Controller, false},
        {"a hard device", Kestrel, false},
        {"a device on no list", stray, false},
    };
    const char* const views[] = {"LAX8", "TERM", "SCOPE", "FCNT", "TR9_CONTROLLER", "KX100"};
    Soft->ShowInstrument(Lax.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<std::string, int> before;
        for (const char* view : views)
            before[view] = ViewCount(view, "notifications");
        const int updates = ViewCount("LAX8", "updates");
        const auto notification = gorvik::TNexusNotificationWithInterface::Create(
            gorvik::kNexusHardDeviceChanged, static_cast<IDeviceLink*>(c.Link.get()));
        for (TInstrumentHolderForm* rack : {Soft.get(), static_cast<TInstrumentHolderForm*>(Board.get()),
                                            static_cast<TInstrumentHolderForm*>(Hard.get())})
            rack->HandleNotification(notification.get());
        for (const char* view : views)
            EXPECT_EQ(ViewCount(view, "notifications"), before[view] + 1) << view;
        EXPECT_EQ(ViewCount("LAX8", "updates"), updates + (c.SoftRackRebuilds ? 1 : 0));
    }
    EXPECT_EQ(PanelDevices(*Soft), std::vector<std::string>{"LAX8"});
}

TEST_F(InstrumentRack, DeviceNotificationsInsideAnUpdateRebuildTheRackOnceAtItsEnd) {
    Soft->ShowInstrument(Lax.get());
    const auto device = gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged,
                                                                        static_cast<IDeviceLink*>(Lax.get()));
    const int updates = ViewCount("LAX8", "updates");
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    for (int i = 0; i < 3; ++i)
        Soft->HandleNotification(device.get());
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates) << "still inside the outer update";
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 1);
    // Outside an update each one rebuilds at once; an update without device notifications
    // rebuilds nothing at its end.
    Soft->HandleNotification(device.get());
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    // An end without a begin (a rack made during an update) leaves the next one whole.
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    Soft->HandleNotification(device.get());
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 3);
}

TEST_F(InstrumentRack, ADeferredRebuildEndsAsARebuildAtOnceWould) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    const auto device = gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged,
                                                                        static_cast<IDeviceLink*>(Lax.get()));
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    Workspace->HardwarePresent = false;
    Soft->HandleNotification(device.get());
    EXPECT_EQ(Soft->GetPanelCount(), 2);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_TRUE(ViewRecord("LAX8")["closed"].get<bool>());
    EXPECT_TRUE(ViewRecord("TERM")["closed"].get<bool>());
}

TEST_F(InstrumentRack, EachPortsListWalkedOnceGivesTheDevicesOfTheRunningIndex) {
    std::mt19937 random(53);
    const auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    std::vector<ComPtr<TPortDouble>> made;
    for (int layout = 0; layout < 40; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Workspace->Ports.clear();
        const int ports = pick(6);
        for (int p = 0; p < ports; ++p) {
            auto port = TPortDouble::Create("P" + std::to_string(p));
            for (int n = pick(4); n > 0; --n)
                port->AddBoard(rtl::MakeCounted<TRackLinkDouble>().get());
            for (int n = pick(4); n > 0; --n)
                port->AddHardDevice(rtl::MakeCounted<TRackLinkDouble>().get());
            for (int n = pick(6); n > 0; --n)
                port->AddSoftDevice(rtl::MakeCounted<TRackLinkDouble>().get());
            Workspace->Ports.push_back(port);
            made.push_back(port);
        }
        for (TInstrumentHolderForm* rack : {Soft.get(), static_cast<TInstrumentHolderForm*>(Board.get()),
                                            static_cast<TInstrumentHolderForm*>(Hard.get())}) {
            std::vector<IDeviceLink*> byIndex;
            for (int32_t i = 0, n = rack->GetDeviceCount(); i < n; ++i)
                byIndex.push_back(rack->GetDeviceLink(i).get());
            std::vector<IDeviceLink*> walked;
            for (const auto& link : rack->GetDeviceLinks())
                walked.push_back(link.get());
            EXPECT_EQ(walked, byIndex) << rack->GetPanelName();
        }
    }
    Workspace->Ports = {Usb1, Usb2};
    for (const auto& port : made)
        port->ClearDevices();
}

TEST_F(InstrumentRack, LayoutNotificationSizesTheHostPanels) {
    Soft->ShowInstrument(Lax.get());
    Host->GUI().SetPanelSize(u"NexusInstrumentPanel", 10, 10);
    SendNexus(*Soft, gorvik::kNexusHardDeviceChanged);
    EXPECT_EQ(HostPanel("NexusInstrumentPanel").Height, 10);
    SendNexus(*Soft, 11);
    EXPECT_EQ(HostPanel("NexusInstrumentPanel").Height, 182);
}

TEST_F(InstrumentRack, AHiddenRackRebuildsOnlyOnceItIsShownAgain) {
    Soft->ShowInstrument(Lax.get());
    Soft->Hide();
    Workspace->HardwarePresent = false;
    SendNexus(*Soft, gorvik::kNexusHardwareChanged);
    EXPECT_EQ(Soft->GetPanelCount(), 1);
    EXPECT_TRUE(Soft->IsRebuildPending());
    Soft->Show();
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_FALSE(Soft->IsRebuildPending());
}

TEST_F(InstrumentRack, IdleTicksReachOnlyTheShownViews) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    Soft->HideInstrument(Term.get());
    const int term = ViewCount("TERM", "notifications");
    Soft->ProcessIdle();
    Soft->ProcessIdle();
    EXPECT_EQ(ViewCount("LAX8", "notifications"), 2);
    EXPECT_EQ(ViewCount("TERM", "notifications"), term);
    EXPECT_EQ(ViewCount("FCNT", "notifications"), 0); // its device has a view, but no panel
}

// Stands in front of a rack panel's view: every call goes to the view, and a tick runs the test's
// action first (a view that shows or hides instruments while it ticks).
class TRackTickingView : public rtl::Implements<rtl::TInterfacedObject, gorvik::IInstrumentView> {
public:
    TRackTickingView(gorvik::IInstrumentView* inner, std::function<void()> onTick)
        : FInner(inner), FOnTick(std::move(onTick)) {}
    HRESULT SetHolder(gorvik::IExternalFormHolder* holder) override { return FInner->SetHolder(holder); }
    HRESULT ShowInParent() override { return FInner->ShowInParent(); }
    HRESULT ReleaseWindow() override { return FInner->ReleaseWindow(); }
    HRESULT GetBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override { return FInner->GetBounds(l, t, w, h); }
    HRESULT GetCaption(std::u16string& caption) override { return FInner->GetCaption(caption); }
    HRESULT GetHandle(os::HWND& handle) override { return FInner->GetHandle(handle); }
    HRESULT HideForm() override { return FInner->HideForm(); }
    HRESULT SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override { return FInner->SetBounds(l, t, w, h); }
    HRESULT FocusForm() override { return FInner->FocusForm(); }
    HRESULT ShowForm() override { return FInner->ShowForm(); }
    HRESULT FocusActiveControl() override { return FInner->FocusActiveControl(); }
    HRESULT UpdateView() override { return FInner->UpdateView(); }
    HRESULT SetDesign(const std::u16string& project, const std::u16string& configuration) override {
        return FInner->SetDesign(project, configuration);
    }
    HRESULT GetViewBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override {
        return FInner->GetViewBounds(l, t, w, h);
    }
    HRESULT SetViewBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
        return FInner->SetViewBounds(l, t, w, h);
    }
    HRESULT HandleNotification(rtl::IInterface* notification) override {
        ++Ticks;
        if (FOnTick)
            FOnTick();
        return FInner->HandleNotification(notification);
    }
    HRESULT CloseView() override { return FInner->CloseView(); }

    int Ticks = 0;

private:
    ComPtr<gorvik::IInstrumentView> FInner;
    std::function<void()> FOnTick;
};

TEST_F(InstrumentRack, AViewThatHidesAnInstrumentDuringItsTickEndsTheTickSafely) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    Soft->ShowInstrument(Scope.get());
    ASSERT_EQ(Soft->GetPanelCount(), 3);
    TInstrumentPanel* first = Soft->GetPanel(0);
    gorvik::IInstrumentView* real = first->View;
    const ComPtr<TRackTickingView> ticking(
        rtl::MakeCounted<TRackTickingView>(real, [this] { Soft->HideInstrument(Term.get()); }));
    first->View = ticking.get();
    const int term = ViewCount("TERM", "notifications");
    const int scope = ViewCount("SCOPE", "notifications");
    Soft->ProcessIdle();
    EXPECT_EQ(ticking->Ticks, 1);
    EXPECT_EQ(ViewCount("TERM", "notifications"), term) << "the hidden instrument's tick is skipped";
    EXPECT_EQ(ViewCount("SCOPE", "notifications"), scope + 1) << "the panels after it still tick";
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "SCOPE"}));
    Soft->GetPanel(0)->View = real;
}

// ---- Popup menu ------------------------------------------------------------------------------------------------

class InstrumentRackMenu : public InstrumentRack {
protected:
    // The menu the rack shows now; fails the test when none shows.
    grid::TdxBarPopupMenu* ShownMenu() const {
        for (int i = 0; i < Soft->PopupManager->GetComponentCount(); ++i)
            if (auto* menu = dynamic_cast<grid::TdxBarPopupMenu*>(Soft->PopupManager->GetComponent(i)))
                if (menu->GetMenuWindow())
                    return menu;
        ADD_FAILURE() << "no rack menu shows";
        return nullptr;
    }
    // The middle of the i-th item of the menu's deepest open level, on the screen.
    static vcl::TPoint ItemPoint(grid::TdxBarPopupMenu* menu, int i) {
        const auto controls = menu->GetItemControls();
        os::RECT window;
        os::GetWindowRect(menu->GetDeepestWindow(), &window);
        const vcl::TRect r = controls.at(static_cast<size_t>(i))->GetBounds();
        return vcl::Point(window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2);
    }
    // A right click on the panel; `inMenu` runs once the menu shows.
    void RightClick(TInstrumentPanel* panel, std::function<void(grid::TdxBarPopupMenu*)> inMenu) {
        User.MoveTo(PanelPoint(panel));
        User.WhenIdle([this, inMenu] { inMenu(ShownMenu()); });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_FALSE(User.RanDry());
    }
    // Opens the instruments' sub-menu and clicks its i-th item.
    void ChooseInstrument(int i) {
        User.MoveTo(PanelPoint(Soft->GetPanel(0)));
        User.WhenIdle([this] { User.QueueMove(ItemPoint(ShownMenu(), 2)); });
        User.WhenIdle([this, i] { User.QueueClick(ItemPoint(ShownMenu(), i)); });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_FALSE(User.RanDry());
    }
};

TEST_F(InstrumentRackMenu, ListsTheRacksInstrumentsWithTheShownOnesChecked) {
    Scope->Core = [] {
        ComPtr<gorvik::INexusCore> core;
        gorvik::CreateNexusCore("Nexus_Core=Instrument|ComponentDesignator=U_SCOPE|LibraryReference=SCOPE_LIB",
                                core);
        return core;
    }();
    Soft->ShowInstrument(Term.get());
    std::vector<std::string> top, instruments;
    std::vector<bool> down;
    bool group = false;
    RightClick(Soft->GetPanel(0), [&](grid::TdxBarPopupMenu* menu) {
        ASSERT_NE(menu, nullptr);
        grid::TdxBarItemLinks* links = menu->GetItemLinks();
        for (int i = 0; i < links->GetCount(); ++i)
            top.push_back(links->GetItem(i)->GetItem()->GetCaption());
        group = links->GetItem(2)->GetBeginGroup();
        auto* sub = dynamic_cast<grid::TdxBarSubItem*>(links->GetItem(2)->GetItem());
        ASSERT_NE(sub, nullptr);
        for (int i = 0; i < sub->GetItemLinks()->GetCount(); ++i) {
            auto* item = dynamic_cast<grid::TdxBarButton*>(sub->GetItemLinks()->GetItem(i)->GetItem());
            instruments.push_back(item->GetCaption());
            down.push_back(item->GetDown());
        }
        User.QueueKey(os::VK_ESCAPE);
    });
    EXPECT_EQ(top, (std::vector<std::string>{"Order By JTAG ID", "Resize Panel To Fit", "Show/Hide Instruments..."}));
    EXPECT_TRUE(group);
    EXPECT_EQ(instruments, (std::vector<std::string>{"1/0: Logic Analyser 8", "1/1: Terminal",
                                                     "1/3: U_SCOPE (SCOPE_LIB)", "2/0: Frequency Counter"}));
    EXPECT_EQ(down, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(Soft->GetPanelCount(), 1); // Escape chose nothing
}

TEST_F(InstrumentRackMenu, ChoosingAnInstrumentShowsOrHidesIt) {
    Soft->ShowInstrument(Lax.get());
    ChooseInstrument(1); // Terminal
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "TERM"}));
    // Hiding the instrument whose panel was clicked.
    ChooseInstrument(0);
    os::TTestInput::PumpUntilIdle();
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"TERM"}));
    EXPECT_EQ(ViewRecord("LAX8")["closed"], true);
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2}));
}

TEST_F(InstrumentRackMenu, OrderByJtagIdPutsUnplacedDevicesFirst) {
    Scope->DeviceName = "SCOPE_B";
    for (const auto& link : {Term, Fcnt, Lax, Scope})
        Soft->ShowInstrument(link.get());
    User.MoveTo(PanelPoint(Soft->GetPanel(0)));
    User.WhenIdle([this] { User.QueueClick(ItemPoint(ShownMenu(), 0)); });
    User.Press(os::input::EButton::Right);
    User.Release(os::input::EButton::Right);
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"SCOPE", "LAX8", "TERM", "FCNT"}));
}

TEST_F(InstrumentRackMenu, ResizePanelToFitFollowsTheHostsAnswer) {
    Soft->ShowInstrument(Lax.get());
    for (const bool sizable : {true, false}) {
        SCOPED_TRACE(sizable);
        Host->GUI().FindPanel("NexusInstrumentPanel")->Sizable = sizable;
        Host->GUI().SetPanelSize(u"TreskelDevicePanel", 5, 5);
        User.MoveTo(PanelPoint(Soft->GetPanel(0)));
        bool enabled = !sizable;
        User.WhenIdle([&] {
            grid::TdxBarPopupMenu* menu = ShownMenu();
            enabled = menu->GetItemLinks()->GetItem(1)->GetItem()->GetEnabled();
            if (enabled)
                User.QueueClick(ItemPoint(menu, 1));
            else
                User.QueueKey(os::VK_ESCAPE);
        });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_EQ(enabled, sizable);
        EXPECT_EQ(HostPanel("TreskelDevicePanel").Height, sizable ? 182 : 5);
    }
}

// ---- Dragging ---------------------------------------------------------------------------------------------------

TEST_F(InstrumentRack, DraggingAPanelOntoAnotherPutsItInThatPlace) {
    enum class TEnd { OnPanel, OutsideRack, Escape };
    struct TCase {
        const char* Name;
        int From;
        int To;
        int Dy; // where the drag ends in the target panel: -1 its middle
        TEnd End;
        std::vector<std::string> Order;
    };
    const TCase cases[] = {
        {"first onto last", 0, 2, -1, TEnd::OnPanel, {"FCNT", "SCOPE", "LAX8"}},
        {"last onto first", 2, 0, -1, TEnd::OnPanel, {"SCOPE", "LAX8", "FCNT"}},
        {"onto itself", 1, 1, -1, TEnd::OnPanel, {"LAX8", "FCNT", "SCOPE"}},
        // From near the first panel's bottom into the next one by fewer than 10 pixels.
        {"a move under 10 pixels", 0, 1, 3, TEnd::OnPanel, {"LAX8", "FCNT", "SCOPE"}},
        {"released outside the rack", 0, 2, -1, TEnd::OutsideRack, {"LAX8", "FCNT", "SCOPE"}},
        {"Escape", 0, 2, -1, TEnd::Escape, {"LAX8", "FCNT", "SCOPE"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto& link : {Lax, Fcnt, Scope})
            Soft->ShowInstrument(link.get());
        TInstrumentPanel* from = Soft->GetPanel(c.From);
        const vcl::TPoint start =
            c.Dy < 0 ? PanelPoint(from) : PanelPoint(from, from->GetHeight() - 5);
        vcl::TPoint end = c.Dy < 0 ? PanelPoint(Soft->GetPanel(c.To)) : PanelPoint(Soft->GetPanel(c.To), c.Dy);
        if (c.End == TEnd::OutsideRack)
            end = vcl::Point(900, 300);
        User.MoveTo(start);
        User.WhenIdle([&] {
            User.QueueMove(vcl::Point((start.x + end.x) / 2, (start.y + end.y) / 2));
            User.QueueMove(end);
        });
        User.WhenIdle([&] {
            EXPECT_EQ(os::GetCapture(), Host->Windows().Application());
            if (c.End == TEnd::Escape)
                User.QueueKey(os::VK_ESCAPE);
            else
                os::input::InjectButton(os::input::EButton::Left, false);
        });
        User.Press(os::input::EButton::Left);
        if (c.End == TEnd::Escape)
            User.Release(os::input::EButton::Left);
        EXPECT_FALSE(User.RanDry());
        EXPECT_NE(os::GetCapture(), Host->Windows().Application());
        EXPECT_EQ(PanelDevices(*Soft), c.Order);
        EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, Soft->GetPanel(0)->GetHeight() - 2,
                                                      Soft->GetPanel(0)->GetHeight() + Soft->GetPanel(1)->GetHeight() - 2}));
        EXPECT_EQ(vcl::Screen().GetCursor(), vcl::crDefault);
        for (const auto& link : {Lax, Fcnt, Scope})
            Soft->HideInstrument(link.get());
    }
}

// Pixels of the screen in the rectangle, row by row.
std::vector<uint32_t> RackScreenPixels(const os::RECT& r) {
    const os::HDC screen = os::GetDC(nullptr);
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(os::GetPixel(screen, x, y));
    os::ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(InstrumentRack, TheDropFrameIsInvertedOnTheScreenAroundTheTargetAndErasedAfterwards) {
    for (const auto& link : {Lax, Fcnt})
        Soft->ShowInstrument(link.get());
    TInstrumentPanel* target = Soft->GetPanel(1);
    const vcl::TPoint origin = Soft->ClientToScreen(vcl::Point(0, target->GetTop()));
    // The left strip of the frame, and the pixels just right of it.
    const os::RECT strip{origin.x, origin.y + 10, origin.x + 6, origin.y + 30};
    const os::RECT inside{origin.x + 6, origin.y + 10, origin.x + 12, origin.y + 30};
    const auto stripBefore = RackScreenPixels(strip);
    const auto insideBefore = RackScreenPixels(inside);
    std::vector<uint32_t> stripDuring, insideDuring;
    User.MoveTo(PanelPoint(Soft->GetPanel(0)));
    User.WhenIdle([&] { User.QueueMove(PanelPoint(target)); });
    User.WhenIdle([&] {
        stripDuring = RackScreenPixels(strip);
        insideDuring = RackScreenPixels(inside);
        User.QueueKey(os::VK_ESCAPE);
    });
    User.Press(os::input::EButton::Left);
    User.Release(os::input::EButton::Left);
    EXPECT_NE(stripDuring, stripBefore);
    EXPECT_EQ(insideDuring, insideBefore);
    EXPECT_EQ(RackScreenPixels(strip), stripBefore);
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "FCNT"}));
}

TEST_F(InstrumentRack, ARebuildDuringADragLeavesTheDraggedPanelUntilTheDragEnds) {
    for (const auto& link : {Lax, Fcnt})
        Soft->ShowInstrument(link.get());
    const vcl::TPoint start = PanelPoint(Soft->GetPanel(0));
    const vcl::TPoint end = PanelPoint(Soft->GetPanel(1));
    User.MoveTo(start);
    User.WhenIdle([&] { User.QueueMove(end); });
    User.WhenIdle([&] {
        // The hardware goes while the panel is dragged over the other one.
        Workspace->HardwarePresent = false;
        SendNexus(*Soft, gorvik::kNexusHardwareChanged);
        EXPECT_EQ(Soft->GetPanelCount(), 0);
        os::input::InjectButton(os::input::EButton::Left, false);
    });
    User.Press(os::input::EButton::Left);
    os::TTestInput::PumpUntilIdle();
    EXPECT_FALSE(User.RanDry());
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_FALSE(HostPanel("NexusInstrumentPanel").Visible);
}

// ---- Background ---------------------------------------------------------------------------------------------------

TEST_F(InstrumentRack, TheRailPictureRepeatsDownTheRackAndStopsAtItsWidth) {
    vcl::TBitmap* rail = Soft->RackImage->GetPicture()->GetBitmap();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->GetWidth(), 724);
    EXPECT_EQ(rail->GetHeight(), 20);
    EXPECT_EQ(rail->GetPixelFormat(), vcl::TPixelFormat::pf24bit);
    EXPECT_FALSE(Soft->RackImage->GetVisible());
    Soft->SetClientWidth(800);
    Soft->SetClientHeight(50);
    vcl::TBitmap target;
    target.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    target.SetSize(800, 70);
    constexpr vcl::TColor kGround = 0xFF00FF;
    target.GetCanvas()->GetBrush()->SetColor(kGround);
    target.GetCanvas()->FillRect(vcl::Rect(0, 0, 800, 70));
    const auto dc = target.GetCanvas()->GetHandle();
    EXPECT_EQ(Soft->Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc)), 1);
    int differing = 0;
    // Bands start at 0, 20 and 40: the last one whole, below the client area's end at 50.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 724; x += 7)
            differing += target.GetCanvas()->GetPixel(x, y) != rail->GetCanvas()->GetPixel(x, y % 20);
    EXPECT_EQ(differing, 0);
    // Right of the rack's width and below the last band nothing is drawn.
    for (const vcl::TPoint p : {vcl::Point(724, 0), vcl::Point(799, 45), vcl::Point(10, 60)})
        EXPECT_EQ(target.GetCanvas()->GetPixel(p.x, p.y), kGround) << p.x << "," << p.y;
    // The rails differ from the bay between them, and each band repeats.
    EXPECT_NE(rail->GetCanvas()->GetPixel(12, 2), rail->GetCanvas()->GetPixel(362, 2));
    EXPECT_TRUE(Soft->GetDoubleBuffered());
}

} // namespace
} // namespace form_instrumentholder_test
