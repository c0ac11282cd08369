// What the tests of the device panels and the configuration combo share: devices, cores, chain
// devices, project links and device links of the three kinds that answer from public fields, a
// command set that records what it is asked into one call list, and a fixture with the host, the
// workspace double, a form, the site stand and a port row on it.
#pragma once

#include "DevicesViewSiteStub.h"

#include "common/DeviceDoubles.h"
#include "common/FrameworkTestSupport.h"

#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/Manage_Interfaces.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "views/Manage_Panels.h"

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace panelstest {

using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

#define PANELS_NOT_USED                                                                                      \
    { return rtl::E_NOTIMPL; }

inline std::u16string W(const std::string& text) {
    return rtl::Utf8ToUtf16(text);
}
inline std::string N(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

template <class T, class U> HRESULT GiveOut(const ComPtr<T>& value, U** out) {
    *out = ComPtr<U>(value).detach();
    return rtl::S_OK;
}

// ---- Devices ---------------------------------------------------------------------------------------------

class TPanelProcessorInfo : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessorPartInfo> {
public:
    static ComPtr<TPanelProcessorInfo> Create(std::string name) {
        ComPtr<TPanelProcessorInfo> info(new TPanelProcessorInfo());
        info->Name = std::move(name);
        return info;
    }
    HRESULT GetProcessorName(std::u16string& name) override {
        name = W(Name);
        return rtl::S_OK;
    }
    std::string Name;

private:
    TPanelProcessorInfo() = default;
};

// A device of the library: its name, family, image and processor part; the rest is not used.
class TPanelDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusDevice> {
public:
    static ComPtr<TPanelDevice> Create(std::string name) {
        ComPtr<TPanelDevice> device(new TPanelDevice());
        device->Name = std::move(name);
        device->Actions = {"ShowViewer"};
        return device;
    }
    ~TPanelDevice() override {
        if (Image)
            os::DeleteObject(Image);
    }

    // A 24-bit image of that size, its top-left pixel `corner` and the rest `fill`, owned by the device.
    void MakeImage(int width, int height, vcl::TColor corner, vcl::TColor fill) {
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::TPixelFormat::pf24bit);
        bitmap.SetSize(width, height);
        bitmap.GetCanvas()->GetBrush()->SetColor(fill);
        bitmap.GetCanvas()->FillRect(vcl::Rect(0, 0, width, height));
        bitmap.GetCanvas()->SetPixel(0, 0, corner);
        Image = bitmap.ReleaseHandle();
    }

    HRESULT GetJTagId(uint32_t& id) override {
        id = JTagId;
        return rtl::S_OK;
    }
    HRESULT GetVendor(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetDeviceFamily(std::u16string& family) override {
        family = W(Family);
        return rtl::S_OK;
    }
    HRESULT GetPackage(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetSpeedGrade(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetTemperatureGrade(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetName(std::u16string& name) override {
        name = W(Name);
        return rtl::S_OK;
    }
    HRESULT GetDisplayName(std::u16string& name) override {
        name = W(Name);
        return rtl::S_OK;
    }
    HRESULT GetInstanceName(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetBoardCaption(std::u16string&) override PANELS_NOT_USED;
    HRESULT HasProperty(const std::u16string& name, BOOL32& has) override {
        has = rtl::ToBool32(Actions.count(N(name)) > 0);
        return rtl::S_OK;
    }
    HRESULT GetParameterValue(const std::u16string&, std::u16string& value) override {
        value.clear();
        return rtl::S_OK;
    }
    HRESULT GetPartInfo(rtl::IInterface** partInfo) override {
        if (ProcessorName.empty()) {
            *partInfo = nullptr;
            return rtl::S_OK;
        }
        return GiveOut(TPanelProcessorInfo::Create(ProcessorName), partInfo);
    }
    HRESULT GetImage(os::HBITMAP& image) override {
        image = Image;
        return rtl::S_OK;
    }
    HRESULT GetStatusText(std::u16string& text) override {
        text = W(StatusText);
        return rtl::S_OK;
    }
    HRESULT GetFirmwareVersion(int32_t& version) override {
        version = UserCode;
        return rtl::S_OK;
    }
    HRESULT IsChanged(BOOL32&) override PANELS_NOT_USED;
    HRESULT GetChain(gorvik::IJTagChannel** chain) override {
        *chain = nullptr;
        return rtl::S_OK;
    }
    HRESULT SetChain(gorvik::IJTagChannel*) override PANELS_NOT_USED;
    HRESULT SetChainPosition(int32_t) override PANELS_NOT_USED;
    HRESULT SetJtagPort(gorvik::IJtagPort*) override PANELS_NOT_USED;
    HRESULT GetProgrammingState(int32_t& state) override {
        state = ProgrammingState;
        return rtl::S_OK;
    }
    HRESULT GetProgrammingFileExtensions(std::u16string&) override PANELS_NOT_USED;
    HRESULT SetProgressCallback(gorvik::IPercentCallback*) override PANELS_NOT_USED;
    HRESULT ResetJTag(BOOL32&) override PANELS_NOT_USED;
    HRESULT ProgramFromFile(const std::u16string&, int32_t&) override PANELS_NOT_USED;
    HRESULT ResetFlash(BOOL32&) override PANELS_NOT_USED;
    HRESULT ProgramFlashFromFile(const std::u16string&, int32_t&) override PANELS_NOT_USED;
    HRESULT ProgramTargetFromFile(int32_t, const std::u16string&, const std::u16string&,
                                  BOOL32&) override PANELS_NOT_USED;
    HRESULT ConfigureFlash() override PANELS_NOT_USED;
    HRESULT ConfigureFpgaProject(gorvik::IProject*, BOOL32&) override PANELS_NOT_USED;
    HRESULT IsProcessorRunning(BOOL32&) override PANELS_NOT_USED;
    HRESULT IsProcessorPaused(BOOL32&) override PANELS_NOT_USED;
    HRESULT IsProcessorInReset(BOOL32&) override PANELS_NOT_USED;
    HRESULT PauseProcessor() override PANELS_NOT_USED;
    HRESULT ContinueProcessor() override PANELS_NOT_USED;
    HRESULT ResetProcessor() override PANELS_NOT_USED;
    HRESULT SingleStepProcessor() override PANELS_NOT_USED;
    HRESULT GetMemoryAccess(gorvik::IMemoryAccess**) override PANELS_NOT_USED;
    HRESULT IsVendorToolInstalled(BOOL32&) override PANELS_NOT_USED;
    HRESULT IsVendorToolVersionSupported(BOOL32&) override PANELS_NOT_USED;
    HRESULT GetVendorToolText(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetCoreFileSuffix(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetBuildFlow(gorvik::IProcessFlow** flow) override {
        *flow = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override {
        *flow = nullptr;
        return rtl::S_OK;
    }
    HRESULT HasInstrumentView(BOOL32&) override PANELS_NOT_USED;
    HRESULT GetInstrumentView(gorvik::IInstrumentView**) override PANELS_NOT_USED;
    HRESULT CloseInstrumentView() override PANELS_NOT_USED;
    HRESULT ShowDeviceWindow() override PANELS_NOT_USED;
    HRESULT ShowAboutDialog() override PANELS_NOT_USED;
    HRESULT ShowConfiguration() override PANELS_NOT_USED;
    HRESULT ShowCurrentSense() override PANELS_NOT_USED;
    HRESULT RunCustomAction(int32_t) override PANELS_NOT_USED;
    HRESULT GetCustomActionState(int32_t, BOOL32&, BOOL32&, BOOL32&, char*, int32_t,
                                 uint8_t&) override PANELS_NOT_USED;

    std::string Name;
    std::string Family = "FPGA";
    std::string ProcessorName; // empty: no processor part
    std::string StatusText;
    std::set<std::string> Actions;
    uint32_t JTagId = 0x0141436B;
    int32_t UserCode = -1;
    int32_t ProgrammingState = 2;
    os::HBITMAP Image = nullptr; // owned

private:
    TPanelDevice() = default;
};

// A device as found on a chain: its name.
class TPanelChainDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagDevice> {
public:
    static ComPtr<TPanelChainDevice> Create(std::string name) {
        ComPtr<TPanelChainDevice> device(new TPanelChainDevice());
        device->Name = std::move(name);
        return device;
    }
    HRESULT GetName(std::u16string& name) override {
        name = W(Name);
        return rtl::S_OK;
    }
    HRESULT SetDeviceName(const std::u16string&, BOOL32&) override PANELS_NOT_USED;
    HRESULT GetDescription(gorvik::IJTagDeviceDescription** description) override {
        *description = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetJTagId(uint32_t& id) override {
        id = 0x0141436B;
        return rtl::S_OK;
    }
    HRESULT GetChainPosition(int32_t& position) override {
        position = 0;
        return rtl::S_OK;
    }
    std::string Name;

private:
    TPanelChainDevice() = default;
};

// A core: kind, program file and its state, designator and library reference.
class TPanelCore : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusCore> {
public:
    static ComPtr<TPanelCore> Create(uint8_t kind, std::string programFile = {},
                                     int32_t state = gorvik::cpsNotComputed) {
        ComPtr<TPanelCore> core(new TPanelCore());
        core->Kind = kind;
        core->ProgramFilePath = std::move(programFile);
        core->ProgramState = state;
        return core;
    }
    HRESULT GetEmbeddedProject(gorvik::IProject**) override PANELS_NOT_USED;
    HRESULT GetProject(gorvik::IProject**) override PANELS_NOT_USED;
    HRESULT DownloadProgram(gorvik::INexusDevice*) override PANELS_NOT_USED;
    HRESULT GetWorkspace(gorvik::INexusWorkspace**) override PANELS_NOT_USED;
    HRESULT GetEmbeddedProjectPath(std::u16string& path) override {
        path = W(EmbeddedProjectPath);
        return rtl::S_OK;
    }
    HRESULT GetProjectPath(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetKind(uint8_t& kind) override {
        kind = Kind;
        return rtl::S_OK;
    }
    HRESULT GetComponentDesignator(std::u16string& designator) override {
        designator = W(Designator);
        return rtl::S_OK;
    }
    HRESULT GetBaseComponentDesignator(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetAspComponentDesignator(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetLibraryReference(std::u16string& reference) override {
        reference = W(LibraryReference);
        return rtl::S_OK;
    }
    HRESULT GetDocumentPath(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetProgramFileName(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetJTagIndex(int32_t&) override PANELS_NOT_USED;
    HRESULT GetProgramFilePath(std::u16string& path) override {
        path = W(ProgramFilePath);
        return rtl::S_OK;
    }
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
    HRESULT GetChildCoreCount(int32_t&) override PANELS_NOT_USED;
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
    HRESULT GetConfigurationText(std::u16string& text) override {
        text = W(ConfigurationText);
        return rtl::S_OK;
    }

    uint8_t Kind = 0;
    std::string ProgramFilePath;
    int32_t ProgramState = gorvik::cpsNotComputed;
    std::string Designator = "U1";
    std::string LibraryReference = "CORE";
    std::string EmbeddedProjectPath;
    std::string ConfigurationText;

private:
    TPanelCore() = default;
};

// ---- Projects --------------------------------------------------------------------------------------------

// A host project; with a target device or processor name it is an embedded-software project.
class TPanelProject : public rtl::Implements<rtl::TInterfacedObject, gorvik::IEmbeddedProject> {
public:
    static ComPtr<TPanelProject> Create(std::string fullPath, bool embedded = false) {
        ComPtr<TPanelProject> project(new TPanelProject());
        project->FullPath = std::move(fullPath);
        project->Embedded = embedded;
        return project;
    }
    HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == gorvik::IEmbeddedProject::IID && !Embedded) {
            *obj = nullptr;
            return rtl::E_NOINTERFACE;
        }
        return Implements::QueryInterface(iid, obj);
    }
    HRESULT GetFileName(std::u16string& fileName) override {
        fileName = W(rtl::ExtractFileName(FullPath));
        return rtl::S_OK;
    }
    HRESULT GetFullPath(std::u16string& path) override {
        path = W(FullPath);
        return rtl::S_OK;
    }
    HRESULT GetBuildFolder(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetOutputFolder(int32_t, std::u16string&) override PANELS_NOT_USED;
    HRESULT GetDocumentCount(int32_t&) override PANELS_NOT_USED;
    HRESULT GetDocument(int32_t, gorvik::IProjectDocument**) override PANELS_NOT_USED;
    HRESULT GetConfigurationCount(int32_t&) override PANELS_NOT_USED;
    HRESULT GetConfigurationAt(int32_t, gorvik::IConfiguration**) override PANELS_NOT_USED;
    HRESULT GetConfiguration(const std::u16string&, gorvik::IConfiguration**) override PANELS_NOT_USED;
    HRESULT RefreshConfigurations() override PANELS_NOT_USED;
    HRESULT Refresh(BOOL32&) override PANELS_NOT_USED;
    HRESULT Compile(BOOL32, BOOL32&, BOOL32&) override PANELS_NOT_USED;
    HRESULT ShowOptions(const std::u16string&) override PANELS_NOT_USED;
    HRESULT MakeFocused() override PANELS_NOT_USED;
    HRESULT PrepareForRun() override PANELS_NOT_USED;
    HRESULT GetDeviceName(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetTargetDeviceName(std::u16string& name) override {
        name = W(TargetDevice);
        return rtl::S_OK;
    }
    HRESULT GetProcessorName(std::u16string& name) override {
        name = W(Processor);
        return rtl::S_OK;
    }
    HRESULT CompileAsp(const std::u16string&, BOOL32&) override PANELS_NOT_USED;
    HRESULT CancelBuild() override PANELS_NOT_USED;

    std::string FullPath;
    bool Embedded = false;
    std::string TargetDevice;
    std::string Processor;

private:
    TPanelProject() = default;
};

// A project link of the workspace: its path and, while the project is open, the project.
class TPanelProjectLink : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProjectLink> {
public:
    static ComPtr<TPanelProjectLink> Create(std::string path, ComPtr<TPanelProject> project = nullptr) {
        ComPtr<TPanelProjectLink> link(new TPanelProjectLink());
        link->Path = std::move(path);
        link->Project = std::move(project);
        return link;
    }
    HRESULT GetProject(gorvik::IProject** project) override { return GiveOut(Project, project); }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override {
        *project = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetEmbeddedProject(gorvik::IEmbeddedProject** project) override {
        *project = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetProjectPath(std::u16string& path) override {
        path = W(Path);
        return rtl::S_OK;
    }
    HRESULT GetProjectKind(std::u16string&) override PANELS_NOT_USED;
    HRESULT UsesEmbeddedProject(const std::u16string&, BOOL32&) override PANELS_NOT_USED;
    HRESULT ShowOptions() override PANELS_NOT_USED;
    HRESULT FindCore(const std::u16string&, gorvik::INexusCore**) override PANELS_NOT_USED;
    HRESULT GetCoreCount(int32_t&) override PANELS_NOT_USED;
    HRESULT GetProcessorCount(int32_t&) override PANELS_NOT_USED;
    HRESULT GetCore(int32_t, gorvik::INexusCore**) override PANELS_NOT_USED;
    HRESULT GetProcessor(int32_t, gorvik::INexusCore**) override PANELS_NOT_USED;

    std::string Path;
    ComPtr<TPanelProject> Project;

private:
    TPanelProjectLink() = default;
};

// ---- Device links ----------------------------------------------------------------------------------------

// What the three kinds of link share: a device, its chain device, a core, a project and a port.
template <class Kind> class TPanelLinkBase : public rtl::Implements<rtl::TInterfacedObject, Kind> {
public:
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override {
        *flow = nullptr;
        return rtl::S_OK;
    }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override {
        *flow = nullptr;
        return rtl::S_OK;
    }
    HRESULT IsRunning(BOOL32& running) override {
        running = 0;
        return rtl::S_OK;
    }
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return GiveOut(Device, device); }
    HRESULT GetCore(gorvik::INexusCore** core) override { return GiveOut(Core, core); }
    HRESULT GetProject(gorvik::IProject** project) override { return GiveOut(Project, project); }
    HRESULT GetConfigurationName(std::u16string& name) override {
        name = W(Configuration);
        return rtl::S_OK;
    }
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return GiveOut(ChainDevice, device); }
    HRESULT GetDeviceName(std::u16string& name) override {
        name = W(DeviceName);
        return rtl::S_OK;
    }
    HRESULT GetCaption(std::u16string&) override PANELS_NOT_USED;
    HRESULT GetIndex(int32_t& index) override {
        index = Index;
        return rtl::S_OK;
    }
    HRESULT GetChainIndex(int32_t& index) override {
        index = Index;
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
    ComPtr<gorvik::INexusPort> GetPort() override { return Port; }
    std::string GetPositionText() override { return "1/" + std::to_string(Index); }
    void ReleaseDevice() override {}

    std::string DeviceName;
    ComPtr<TPanelDevice> Device;
    ComPtr<TPanelChainDevice> ChainDevice;
    ComPtr<TPanelCore> Core;
    ComPtr<gorvik::IProject> Project;
    std::string Configuration;
    ComPtr<gorvik::INexusPort> Port;
    int32_t Index = 0;
};

class TPanelBoardLink : public TPanelLinkBase<gorvik::IDeviceLink_Board> {
public:
    static ComPtr<TPanelBoardLink> Create(std::string deviceName) {
        ComPtr<TPanelBoardLink> link(new TPanelBoardLink());
        link->DeviceName = deviceName;
        link->Device = TPanelDevice::Create(std::move(deviceName));
        return link;
    }

private:
    TPanelBoardLink() = default;
};

// A hard link: its configurations per project path as the model words them, the matching-project
// answer, and every assignment recorded (Assigned) before Assigning runs.
class TPanelHardLink : public TPanelLinkBase<gorvik::IDeviceLink_Hard> {
public:
    static ComPtr<TPanelHardLink> Create(std::string deviceName) {
        ComPtr<TPanelHardLink> link(new TPanelHardLink());
        link->DeviceName = deviceName;
        link->Device = TPanelDevice::Create(std::move(deviceName));
        return link;
    }

    ComPtr<gorvik::IProjectLink> GetProjectLink() override { return nullptr; }
    void UpdateOutputFolder() override {}
    void RebuildStages() override {}
    void ResetFlows() override {}
    bool UpdateFlowStates() override { return false; }
    bool IsVendorToolInstalled() override { return true; }
    bool IsVendorToolVersionSupported() override { return true; }
    std::string GetVendorToolText() override { return {}; }
    bool CanUseVendorTool() override { return true; }
    bool HasFlashFile() override { return false; }
    bool HasMatchingProject() override { return MatchingProject; }
    std::string GetMatchingConfigurations(gorvik::IProjectLink* projectLink) override {
        std::u16string path;
        rtl::CheckResult(projectLink->GetProjectPath(path));
        for (const auto& [projectPath, text] : Configurations)
            if (projectPath == N(path))
                return text;
        return {};
    }
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override { return false; }
    void AssignProject(gorvik::IProjectLink* projectLink, const std::string& configuration) override {
        std::u16string path;
        rtl::CheckResult(projectLink->GetProjectPath(path));
        Assigned.push_back(N(path) + " | " + configuration);
        if (Assigning)
            Assigning();
    }
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override { return false; }
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override { return false; }
    void ChangeDevice(const std::string&) override {}
    void BindScannedDevice(gorvik::IJTagDevice*) override {}

    // Project path -> the configurations text GetMatchingConfigurations answers.
    std::vector<std::pair<std::string, std::string>> Configurations;
    bool MatchingProject = true;
    std::vector<std::string> Assigned; // "<project path> | <configuration>"
    std::function<void()> Assigning;

private:
    TPanelHardLink() = default;
};

class TPanelSoftLink : public TPanelLinkBase<gorvik::IDeviceLink_Soft> {
public:
    static ComPtr<TPanelSoftLink> Create(std::string deviceName, ComPtr<TPanelCore> core) {
        ComPtr<TPanelSoftLink> link(new TPanelSoftLink());
        link->DeviceName = deviceName;
        link->Device = TPanelDevice::Create(std::move(deviceName));
        link->Core = std::move(core);
        return link;
    }
    void SetCores(gorvik::INexusCore*, gorvik::INexusCore*) override {}
    ComPtr<gorvik::INexusCore> GetSecondCore() override { return SecondCore; }
    ComPtr<gorvik::IDeviceLink_Hard> GetHardDeviceLink() override { return HardLink; }
    ComPtr<gorvik::IProject> FindEmbeddedProject() override { return nullptr; }

    ComPtr<gorvik::INexusCore> SecondCore;
    ComPtr<gorvik::IDeviceLink_Hard> HardLink;

private:
    TPanelSoftLink() = default;
};

// ---- Commands --------------------------------------------------------------------------------------------

// Records the device commands into Calls ("RunDeviceAction <parameters>", "InvalidateCachedLists",
// "CompileSoftDeviceProgram <device>", ...); Running runs after each one is recorded.
class TPanelCommands : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchCommands> {
public:
    static ComPtr<TPanelCommands> Create(std::vector<std::string>& calls) {
        return ComPtr<TPanelCommands>(new TPanelCommands(calls));
    }

    ComPtr<gorvik::INexusWorkbenchContext> GetDevicesView() override { return nullptr; }
    void SetDevicesView(gorvik::INexusWorkbenchContext*) override {}
    os::HWND GetWindowHandle() override { return nullptr; }
    void ShowDevicesView(const char*) override {}
    void GetShowDevicesViewState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunDeviceListAction(const char*) override {}
    void GetDeviceListActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {
    }
    void RunDeviceAction(const char* parameters) override {
        Record(std::string("RunDeviceAction ") + parameters);
    }
    void GetDeviceActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunChainAction(const char*) override {}
    void GetChainActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunHardDeviceFlowAction(const char*) override {}
    void GetHardDeviceFlowActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t,
                                      uint8_t&) override {}
    void BrowsePhysicalDevices(const char*) override {}
    void ProgramFirmware(const std::string&, gorvik::INexusPort_Internal*) override {}
    void DownloadToHardDevice(gorvik::IDeviceLink_Hard*, bool, bool) override {}
    void RunProcessFlow(gorvik::IDeviceLink_Hard*, gorvik::IProcessFlow*, bool) override {}
    void CompileSoftDeviceProgram(gorvik::IDeviceLink_Soft* link) override {
        Record("CompileSoftDeviceProgram " + NameOf(link));
    }
    void DownloadSoftDeviceProgram(gorvik::IDeviceLink_Soft* link) override {
        Record("DownloadSoftDeviceProgram " + NameOf(link));
    }
    void InvalidateCachedLists() override { Record("InvalidateCachedLists"); }
    void CopyHardDeviceToVirtualPort(gorvik::IDeviceLink_Hard*) override {}

    std::function<void()> Running;

private:
    explicit TPanelCommands(std::vector<std::string>& calls) : FCalls(calls) {}
    void Record(std::string call) {
        FCalls.push_back(std::move(call));
        if (Running)
            Running();
    }
    static std::string NameOf(gorvik::IDeviceLink* link) {
        std::u16string name;
        if (link)
            rtl::CheckResult(link->GetDeviceName(name));
        return link ? N(name) : "nil";
    }
    std::vector<std::string>& FCalls;
};

// The site stand with a hook into the selection, for work that rebuilds rows meanwhile.
class TPanelSite : public viewstest::TDevicesViewSiteStub {
public:
    using TDevicesViewSiteStub::TDevicesViewSiteStub;
    void SelectDeviceLink(gorvik::IDeviceLink* link) override {
        TDevicesViewSiteStub::SelectDeviceLink(link);
        if (Selecting)
            Selecting();
    }
    std::function<void()> Selecting;
};

// ---- Fixture ---------------------------------------------------------------------------------------------

// A host whose context menus are recorded in Calls ("Menu <name>") together with the commands, a
// workspace double, a shown form with one port row and the site stand.
class DevicePanelsTestBase : public s1test::S1Test {
protected:
    DevicePanelsTestBase() {
        host::KeepHostExports();
        gorvik::BindClientAPI();
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        os::screen::SetMonitors({{os::RECT{0, 0, 1600, 1000}, os::RECT{0, 0, 1600, 970}}});
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Host->GUI().SetContextMenuHandler([this](const std::string& name) {
            Calls.push_back("Menu " + name);
            if (MenuShowing)
                MenuShowing();
        });
        Workspace = s2test::TWorkspaceDouble::Create();
        Commands = TPanelCommands::Create(Calls);
        Workspace->Commands = Commands;
        Workspace->HardwarePresent = true;
        gorvik::NexusWorkspace = Workspace;
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBounds(0, 0, 1400, 700);
        Site = std::make_unique<TPanelSite>(Form);
    }
    ~DevicePanelsTestBase() override {
        vcl::FreeObject(Form);
        // The links hold their port: the ports let go of their links.
        for (const auto& port : Ports)
            port->ClearDevices();
        Site.reset();
        gorvik::NexusWorkspace = nullptr;
        vcl::DestroyToolkitGlobals();
        // The smooth text's work bitmaps live in this test's screen.
        gorvik::ClearCache();
        gorvik::SetClient(nullptr);
        Host.reset();
        os::text::ResetTextContext();
    }

    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // A port of that kind, its row on the form and the form shown.
    gorvik::TNexusPortPanel* MakeRow(uint8_t kind = gorvik::kPortKindLive) {
        Port = s2test::TPortDouble::Create("USB1", kind);
        Ports.push_back(Port);
        Row = new gorvik::TNexusPortPanel(*Site, Form, Port.get());
        Row->SetBounds(0, 0, 1200, gorvik::kPortRowHeight);
        Form->Show();
        return Row;
    }

    // A panel of that kind for the link, made on the row as the row makes them.
    template <class Panel> Panel* MakePanel(gorvik::IDeviceLink* link, int width) {
        auto* panel = new Panel(Row, link);
        panel->SetParent(Row);
        panel->SetBounds(40, 0, width, 230);
        panel->SetVisible(true);
        return panel;
    }

    template <class Link> ComPtr<Link> OnPort(ComPtr<Link> link) {
        link->Port = Port;
        return link;
    }

    std::unique_ptr<host::THost> Host;
    ComPtr<s2test::TWorkspaceDouble> Workspace;
    std::vector<std::string> Calls; // commands and host menus, in order
    ComPtr<TPanelCommands> Commands;
    std::function<void()> MenuShowing;
    vcl::TForm* Form = nullptr;
    std::unique_ptr<TPanelSite> Site;
    ComPtr<s2test::TPortDouble> Port;
    std::vector<ComPtr<s2test::TPortDouble>> Ports; // every port made
    gorvik::TNexusPortPanel* Row = nullptr;
};

#undef PANELS_NOT_USED

} // namespace panelstest
