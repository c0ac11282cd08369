// What the tests of the port rows share: devices of the JTAG device library stand-in on a bench of
// one live port, link doubles of the three kinds over them, a core double, a port double whose soft
// chain match the test sets, a recording command set, and a fixture that makes rows on a shown form
// with the view's site answered by a stub.
#pragma once

#include "DevicesViewSiteStub.h"
#include "ViewsJTagHost.h"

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
#include <vector>

namespace manage_panels_test {

using gorvik::IDeviceLink;
using gorvik::INexusPort;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

#define PANELS_NOT_USED                                                                                      \
    { return rtl::E_NOTIMPL; }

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

// ---- Device links ----------------------------------------------------------------------------------------

// What every link kind answers: the library's device, the chain's device, the port and the texts.
template <class TInterface>
class TLinkDoubleBase : public rtl::Implements<rtl::TInterfacedObject, TInterface> {
public:
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override { return Out(flow, ProcessFlow.get()); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override {
        *flow = nullptr;
        return rtl::S_OK;
    }
    HRESULT IsRunning(BOOL32& running) override {
        running = rtl::kFalse32;
        return rtl::S_OK;
    }
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return Out(device, Device.get()); }
    HRESULT GetCore(gorvik::INexusCore** core) override { return Out(core, Core.get()); }
    HRESULT GetProject(gorvik::IProject** project) override { return Out(project, Project.get()); }
    HRESULT GetConfigurationName(std::u16string& name) override {
        name.clear();
        return rtl::S_OK;
    }
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return Out(device, ChainDevice.get()); }
    HRESULT GetDeviceName(std::u16string& name) override {
        name = rtl::Utf8ToUtf16(DeviceName);
        return rtl::S_OK;
    }
    HRESULT GetCaption(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetIndex(int32_t&) override PANELS_NOT_USED;
    HRESULT GetChainIndex(int32_t& index) override {
        index = ChainIndex;
        return rtl::S_OK;
    }
    HRESULT GetDisplayText(std::u16string&) override PANELS_NOT_USED;
    HRESULT SetDeviceName(const std::u16string&) override PANELS_NOT_USED;
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override {
        *project = nullptr;
        return rtl::S_OK;
    }
    bool RefreshStatus() override { return false; }
    void DetachFromChain() override {}
    ComPtr<INexusPort> GetPort() override { return Port; }
    std::string GetPositionText() override { return "1/" + std::to_string(ChainIndex); }
    void ReleaseDevice() override {}

    ComPtr<gorvik::INexusDevice> Device;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    ComPtr<INexusPort> Port;
    ComPtr<gorvik::INexusCore> Core;
    ComPtr<gorvik::IProject> Project;
    ComPtr<gorvik::IProcessFlow> ProcessFlow;
    std::string DeviceName;
    int32_t ChainIndex = -1;

protected:
    template <class T, class U>
    static HRESULT Out(T** out, U* value) {
        *out = ComPtr<T>(value).detach();
        return rtl::S_OK;
    }
};

class TBoardLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Board> {};

class THardLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Hard> {
public:
    ComPtr<gorvik::IProjectLink> GetProjectLink() override { return nullptr; }
    void UpdateOutputFolder() override {}
    void RebuildStages() override {}
    void ResetFlows() override {}
    bool UpdateFlowStates() override { return false; }
    bool IsVendorToolInstalled() override { return VendorTool; }
    bool IsVendorToolVersionSupported() override { return VendorTool; }
    std::string GetVendorToolText() override { return "Kestrel Tools"; }
    bool CanUseVendorTool() override { return VendorTool; }
    bool HasFlashFile() override { return false; }
    bool HasMatchingProject() override { return false; }
    std::string GetMatchingConfigurations(gorvik::IProjectLink*) override { return {}; }
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override { return false; }
    void AssignProject(gorvik::IProjectLink*, const std::string&) override {}
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override { return false; }
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override { return false; }
    void ChangeDevice(const std::string& name) override { DeviceName = name; }
    void BindScannedDevice(gorvik::IJTagDevice*) override {}

    bool VendorTool = false;
};

class TSoftLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Soft> {
public:
    void SetCores(gorvik::INexusCore* core, gorvik::INexusCore* secondCore) override {
        Core = core;
        SecondCore = secondCore;
    }
    ComPtr<gorvik::INexusCore> GetSecondCore() override { return SecondCore; }
    ComPtr<gorvik::IDeviceLink_Hard> GetHardDeviceLink() override { return HardLink; }
    ComPtr<gorvik::IProject> FindEmbeddedProject() override { return nullptr; }

    ComPtr<gorvik::INexusCore> SecondCore;
    ComPtr<gorvik::IDeviceLink_Hard> HardLink;
};

// ---- Cores and ports -----------------------------------------------------------------------------------

// A design core with the texts the rows read.
class TCoreDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusCore> {
public:
    static ComPtr<TCoreDouble> Create(uint8_t kind, std::string designator, std::string reference) {
        ComPtr<TCoreDouble> core(new TCoreDouble());
        core->Kind = kind;
        core->Designator = std::move(designator);
        core->LibraryReference = std::move(reference);
        return core;
    }

    HRESULT GetEmbeddedProject(gorvik::IProject**) override PANELS_NOT_USED;
    HRESULT GetProject(gorvik::IProject**) override PANELS_NOT_USED;
    HRESULT DownloadProgram(gorvik::INexusDevice*) override PANELS_NOT_USED;
    HRESULT GetWorkspace(gorvik::INexusWorkspace**) override PANELS_NOT_USED;
    HRESULT GetEmbeddedProjectPath(std::u16string& path) override { return Text(path, EmbeddedProjectPath); }
    HRESULT GetProjectPath(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetKind(uint8_t& kind) override {
        kind = Kind;
        return rtl::S_OK;
    }
    HRESULT GetComponentDesignator(std::u16string& text) override { return Text(text, Designator); }
    HRESULT GetBaseComponentDesignator(std::u16string& text) override { return Text(text, Designator); }
    HRESULT GetAspComponentDesignator(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetLibraryReference(std::u16string& text) override { return Text(text, LibraryReference); }
    HRESULT GetDocumentPath(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetProgramFileName(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetJTagIndex(int32_t&) override PANELS_NOT_USED;
    HRESULT GetProgramFilePath(std::u16string& path) override { return Text(path, ProgramFilePath); }
    HRESULT GetProgramState(int32_t& state) override {
        state = ProgramState;
        return rtl::S_OK;
    }
    HRESULT GetWorkspaceText(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetDescription(std::u16string&) override PANELS_NOT_USED;
    HRESULT IsSameAs(gorvik::INexusCore*, BOOL32&) override PANELS_NOT_USED;
    HRESULT LoadFromParameters(const char*) override PANELS_NOT_USED;
    HRESULT SaveToParametersBuffer(char*, int32_t) override PANELS_NOT_USED;
    HRESULT HasParameter(const std::u16string&, BOOL32&) override PANELS_NOT_USED;
    HRESULT GetParameterValue(const std::u16string&, std::u16string&) override PANELS_NOT_USED;
    HRESULT GetGeneratorParametersBuffer(char*, int32_t) override PANELS_NOT_USED;
    HRESULT ResolveFilePath(const std::u16string&, std::u16string&) override PANELS_NOT_USED;
    HRESULT GetChildCore(int32_t, gorvik::INexusCore**) override PANELS_NOT_USED;
    HRESULT GetChildCoreName(int32_t, std::u16string&) override PANELS_NOT_USED;
    HRESULT GetChildCoreCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }
    HRESULT GetTag(int32_t&) override PANELS_NOT_USED;
    HRESULT SetTag(int32_t) override PANELS_NOT_USED;
    HRESULT CrossProbe() override PANELS_NOT_USED;
    HRESULT GetProgramMemory(int32_t, gorvik::INexusCore**) override PANELS_NOT_USED;
    HRESULT SetSubProjectPath(const std::u16string&) override PANELS_NOT_USED;
    HRESULT ResetState() override PANELS_NOT_USED;
    HRESULT GetProgramMemoryCount(int32_t&) override PANELS_NOT_USED;
    HRESULT LoadFromParameterText(const std::u16string&) override PANELS_NOT_USED;
    HRESULT SaveToParameters(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetGeneratorParameters(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetConfigurationText(std::u16string& text) override { return Text(text, ConfigurationText); }

    uint8_t Kind = 0;
    std::string Designator;
    std::string LibraryReference;
    std::string ProgramFilePath;
    std::string EmbeddedProjectPath;
    std::string ConfigurationText;
    int32_t ProgramState = gorvik::cpsNotComputed;

private:
    TCoreDouble() = default;
    static HRESULT Text(std::u16string& out, const std::string& value) {
        out = rtl::Utf8ToUtf16(value);
        return rtl::S_OK;
    }
};

// A port with the three lists it is given and the soft chain match the test sets.
class TRowPortDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusPort_Internal> {
public:
    static ComPtr<TRowPortDouble> Create(std::string id, uint8_t kind, std::string description = {}) {
        ComPtr<TRowPortDouble> port(new TRowPortDouble());
        port->PortId = std::move(id);
        port->Kind = kind;
        port->Description = std::move(description);
        return port;
    }

    HRESULT GetJtagPort(gorvik::IJtagPort** port) override {
        *port = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetPortId(std::u16string& id) override {
        id = rtl::Utf8ToUtf16(PortId);
        return rtl::S_OK;
    }
    HRESULT GetDescription(std::u16string& description) override {
        description = rtl::Utf8ToUtf16(Description);
        return rtl::S_OK;
    }
    HRESULT GetBoardCount(int32_t& count) override { return Count(Boards, count); }
    HRESULT GetHardDeviceCount(int32_t& count) override { return Count(HardDevices, count); }
    HRESULT GetSoftDeviceCount(int32_t& count) override { return Count(SoftDevices, count); }
    HRESULT GetSoftProcessorCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }
    HRESULT GetBoard(int32_t index, IDeviceLink** link) override { return Item(Boards, index, link); }
    HRESULT GetHardDevice(int32_t index, IDeviceLink** link) override {
        if (OnReadHardDevice)
            OnReadHardDevice();
        return Item(HardDevices, index, link);
    }
    HRESULT GetSoftDevice(int32_t index, IDeviceLink** link) override { return Item(SoftDevices, index, link); }
    HRESULT GetSoftProcessor(int32_t, IDeviceLink** link) override {
        *link = nullptr;
        return rtl::S_OK;
    }
    uint8_t GetPortKind() override { return Kind; }
    void Attach(gorvik::IJtagPort*, uint8_t kind) override { Kind = kind; }
    void SaveState(gorvik::IOptionsWriter*, const std::string&) override {}
    gorvik::TChannelSet LoadState(gorvik::IOptionsReader*, const std::string&) override { return {}; }
    bool TestConnection(bool) override { return Kind == gorvik::kPortKindLive; }
    gorvik::TChannelSet Scan(gorvik::TChannelSet channels, uint8_t, INexusPort*, int32_t) override { return channels; }
    gorvik::TChannelSet ScanAndMatch(gorvik::TChannelSet, bool, bool, INexusPort*, int32_t) override { return {}; }
    void ClearDevices() override {
        Boards.clear();
        HardDevices.clear();
        SoftDevices.clear();
    }
    int32_t AddBoard(IDeviceLink* link) override { return Append(Boards, link); }
    int32_t AddHardDevice(IDeviceLink* link) override { return Append(HardDevices, link); }
    int32_t AddSoftDevice(IDeviceLink* link) override { return Append(SoftDevices, link); }
    void DeleteBoard(int32_t index) override { Boards.erase(Boards.begin() + index); }
    void DeleteHardDevice(int32_t index) override { HardDevices.erase(HardDevices.begin() + index); }
    void DeleteSoftDevice(int32_t index) override { SoftDevices.erase(SoftDevices.begin() + index); }
    bool SoftChainMatchesProject() override { return SoftChainMatching; }

    std::string PortId;
    std::string Description;
    uint8_t Kind = gorvik::kPortKindLive;
    bool SoftChainMatching = true;
    std::vector<ComPtr<IDeviceLink>> Boards;
    std::vector<ComPtr<IDeviceLink>> HardDevices;
    std::vector<ComPtr<IDeviceLink>> SoftDevices;
    // Runs whenever a hard device link is read.
    std::function<void()> OnReadHardDevice;

private:
    TRowPortDouble() = default;
    static HRESULT Count(const std::vector<ComPtr<IDeviceLink>>& list, int32_t& count) {
        count = static_cast<int32_t>(list.size());
        return rtl::S_OK;
    }
    static HRESULT Item(const std::vector<ComPtr<IDeviceLink>>& list, int32_t index, IDeviceLink** link) {
        *link = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return rtl::E_UNEXPECTED;
        *link = ComPtr<IDeviceLink>(list[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }
    static int32_t Append(std::vector<ComPtr<IDeviceLink>>& list, IDeviceLink* link) {
        list.emplace_back(link);
        return static_cast<int32_t>(list.size()) - 1;
    }
};

// The command set, recording the copies to the virtual port; everything else does nothing.
class TCommandsDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchCommands> {
public:
    ComPtr<gorvik::INexusWorkbenchContext> GetDevicesView() override { return nullptr; }
    void SetDevicesView(gorvik::INexusWorkbenchContext*) override {}
    os::HWND GetWindowHandle() override { return nullptr; }
    void ShowDevicesView(const char*) override {}
    void GetShowDevicesViewState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunDeviceListAction(const char*) override {}
    void GetDeviceListActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunDeviceAction(const char*) override {}
    void GetDeviceActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunChainAction(const char*) override {}
    void GetChainActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunHardDeviceFlowAction(const char*) override {}
    void GetHardDeviceFlowActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void BrowsePhysicalDevices(const char*) override {}
    void ProgramFirmware(const std::string&, gorvik::INexusPort_Internal*) override {}
    void DownloadToHardDevice(gorvik::IDeviceLink_Hard*, bool, bool) override {}
    void RunProcessFlow(gorvik::IDeviceLink_Hard*, gorvik::IProcessFlow*, bool) override {}
    void CompileSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void DownloadSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void InvalidateCachedLists() override {}
    void CopyHardDeviceToVirtualPort(gorvik::IDeviceLink_Hard* link) override { Copied.emplace_back(link); }

    std::vector<ComPtr<gorvik::IDeviceLink_Hard>> Copied;
};

// ---- The fixture ---------------------------------------------------------------------------------------

class PortRowTest : public s2test::S2Test {
protected:
    PortRowTest() : Host(viewstest::StartHostWithJTagLibrary(InstallFolder, Temp / "settings")) {
        auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        char message[256] = {};
        EXPECT_EQ(load ? load(kPanelsBench, message, sizeof message) : -1, 0) << message;
        rtl::CheckResult(gorvik::ScanJTagPorts());
        rtl::CheckResult(gorvik::GetDeviceManager(Manager.put()));
        rtl::CheckResult(gorvik::GetJTagPort(0, LibraryPort.put()));

        Workspace = s2test::TWorkspaceDouble::Create();
        Workspace->HardwarePresent = true;
        Workspace->Preferences->Live = true;
        Commands = ComPtr<TCommandsDouble>(new TCommandsDouble());
        Workspace->Commands = Commands;
        gorvik::NexusWorkspace = Workspace;

        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBounds(0, 0, 1300, 640);
        Form->Show();
        Site = std::make_unique<viewstest::TDevicesViewSiteStub>(Form);
        Live = TRowPortDouble::Create("USB1", gorvik::kPortKindLive, "USB JTAG Port 1");
        Virtual = TRowPortDouble::Create("VIRTUAL", gorvik::kPortKindVirtual, "Virtual Port");
    }
    ~PortRowTest() override {
        vcl::FreeObject(Form);
        Site.reset();
        for (const auto& device : HandedOut)
            static_cast<void>(Manager->ReleaseDevice(device.get()));
        // Links hold their port, which lists them.
        Live->ClearDevices();
        Virtual->ClearDevices();
        gorvik::NexusWorkspace = nullptr;
        // The smooth renderer's work bitmaps belong to this test's system.
        gorvik::ClearCache();
        viewstest::StopHost(Host);
    }

    // A new device object of the library for the part; placed at the position of the library
    // port's chain when the link is on the live port.
    template <class TLink>
    ComPtr<TLink> MakeLink(const ComPtr<TRowPortDouble>& port, TChain kind, int32_t position,
                           const std::string& part) {
        ComPtr<TLink> link(new TLink());
        rtl::CheckResult(Manager->GetDevice(rtl::Utf8ToUtf16(part), link->Device.put()));
        HandedOut.push_back(link->Device);
        if (port->Kind == gorvik::kPortKindLive) {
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
        auto* row = new gorvik::TNexusPortPanel(*Site, Form, port); // owned by the form
        row->RebuildRows(gorvik::kAllChannelFlags);
        row->UpdatePlaceholders(gorvik::kAllChannelFlags);
        return row;
    }

    static std::string Text(gorvik::TXPLabel* label) { return rtl::Utf16ToUtf8(label->GetUnicodeText()); }

    std::unique_ptr<host::THost> Host;
    ComPtr<gorvik::IDeviceManager> Manager;
    ComPtr<gorvik::IJtagPort> LibraryPort;
    std::vector<ComPtr<gorvik::INexusDevice>> HandedOut;
    ComPtr<s2test::TWorkspaceDouble> Workspace;
    ComPtr<TCommandsDouble> Commands;
    vcl::TForm* Form = nullptr;
    std::unique_ptr<viewstest::TDevicesViewSiteStub> Site;
    ComPtr<TRowPortDouble> Live;
    ComPtr<TRowPortDouble> Virtual;
    os::TTestInput User;
};

#undef PANELS_NOT_USED

} // namespace manage_panels_test
