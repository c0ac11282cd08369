// Doubles for the flow strip's tests: flows whose state, result and children the test sets, a hard
// link that hands out its flows, project, port and chain device, a chain device, and a command set
// that records the runs and can do work while one runs.
#pragma once

#include "common/DeviceDoubles.h"

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <functional>
#include <string>
#include <vector>

namespace flowstriptest {

using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

#define FLOWSTRIP_NOT_USED                                                                                   \
    { return rtl::E_NOTIMPL; }

inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// A category or stage with the answers the test sets; ShowOptions is recorded.
class TStripFlowDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessFlow> {
public:
    static ComPtr<TStripFlowDouble> Create(std::string name, bool category = false) {
        ComPtr<TStripFlowDouble> flow(new TStripFlowDouble());
        flow->Caption = "&" + name;
        flow->Description = name + " stage";
        flow->Name = std::move(name);
        flow->Category = category;
        return flow;
    }

    HRESULT GetName(std::u16string& text) override { return Give(Name, text); }
    HRESULT GetCaption(std::u16string& text) override { return Give(Caption, text); }
    HRESULT GetDescription(std::u16string& text) override { return Give(Description, text); }
    HRESULT GetInputFileName(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT GetOutputFileName(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT IsRunnable(BOOL32& value) override { return Give(Category ? !Children.empty() : true, value); }
    HRESULT IsCategory(BOOL32& value) override { return Give(Category, value); }
    HRESULT RunForced(gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT RunIfNeeded(gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT RunAll(gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT RunRebuild(gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT Cancel() override FLOWSTRIP_NOT_USED;
    HRESULT UpdateState(BOOL32&) override FLOWSTRIP_NOT_USED;
    HRESULT GetState(int32_t& value) override {
        value = State;
        return rtl::S_OK;
    }
    HRESULT IsRunning(BOOL32& value) override { return Give(Running, value); }
    HRESULT GetRunningFlow(gorvik::IProcessFlow**) override FLOWSTRIP_NOT_USED;
    HRESULT GetResult(int32_t& value) override {
        value = Result;
        return rtl::S_OK;
    }
    HRESULT ResetRun() override FLOWSTRIP_NOT_USED;
    HRESULT SetProjectText(const std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT SetOutputFolder(const std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT GetOutputFolder(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT HasOptions(BOOL32& value) override { return Give(Options, value); }
    HRESULT ShowOptions() override {
        Calls.push_back(Name + ".ShowOptions");
        if (OnShowOptions)
            OnShowOptions();
        return rtl::S_OK;
    }
    HRESULT HasReport(BOOL32& value) override { return Give(!Report.empty(), value); }
    HRESULT GetReport(std::u16string& text) override { return Give(Report, text); }
    HRESULT GetOwner(gorvik::IProcessFlow**) override FLOWSTRIP_NOT_USED;
    HRESULT SetOwner(gorvik::IProcessFlow*) override FLOWSTRIP_NOT_USED;
    HRESULT GetChildCount(int32_t& count) override {
        count = static_cast<int32_t>(Children.size());
        return rtl::S_OK;
    }
    HRESULT GetChild(int32_t index, gorvik::IProcessFlow** child) override {
        *child = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= Children.size())
            return rtl::E_UNEXPECTED;
        *child = ComPtr<gorvik::IProcessFlow>(Children[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }
    HRESULT ClearChildren() override FLOWSTRIP_NOT_USED;
    HRESULT AddChild(gorvik::IProcessFlow*) override FLOWSTRIP_NOT_USED;
    HRESULT GetDependencyCount(int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT GetDependency(int32_t, gorvik::IProcessFlow**) override FLOWSTRIP_NOT_USED;
    HRESULT ClearDependencies() override FLOWSTRIP_NOT_USED;
    HRESULT AddDependency(gorvik::IProcessFlow*) override FLOWSTRIP_NOT_USED;
    HRESULT Run(BOOL32, BOOL32, BOOL32, gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT BeginRun() override FLOWSTRIP_NOT_USED;
    HRESULT EndRun() override FLOWSTRIP_NOT_USED;
    HRESULT ResetRunTree() override FLOWSTRIP_NOT_USED;
    HRESULT FinishRun() override FLOWSTRIP_NOT_USED;
    HRESULT SetResult(int32_t) override FLOWSTRIP_NOT_USED;
    HRESULT HasOutput(BOOL32&) override FLOWSTRIP_NOT_USED;
    HRESULT GetOutputDate(rtl::TDateTime&) override FLOWSTRIP_NOT_USED;
    HRESULT RunDependencies(uint8_t, gorvik::IProcessFlowRunner*, int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT DependenciesHaveOutput(BOOL32&) override FLOWSTRIP_NOT_USED;
    HRESULT GetInputDate(rtl::TDateTime&) override FLOWSTRIP_NOT_USED;
    HRESULT DependenciesUpToDate(BOOL32&) override FLOWSTRIP_NOT_USED;

    ComPtr<TStripFlowDouble> AddStage(std::string name) {
        ComPtr<TStripFlowDouble> stage = Create(std::move(name));
        Children.push_back(stage);
        return stage;
    }

    std::string Name;
    std::string Caption;
    std::string Description;
    bool Category = false;
    bool Running = false;
    int32_t State = gorvik::psNoOutput;
    int32_t Result = gorvik::prNone;
    bool Options = false;
    std::string Report; // the report file; empty for none
    std::vector<ComPtr<TStripFlowDouble>> Children;
    std::vector<std::string> Calls;
    std::function<void()> OnShowOptions;

private:
    TStripFlowDouble() = default;
    static HRESULT Give(const std::string& value, std::u16string& out) {
        out = Wide(value);
        return rtl::S_OK;
    }
    static HRESULT Give(bool value, BOOL32& out) {
        out = rtl::ToBool32(value);
        return rtl::S_OK;
    }
};

// A device found on the chain; nothing of it is asked.
class TChainDeviceDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagDevice> {
public:
    static ComPtr<TChainDeviceDouble> Create() { return rtl::MakeCounted<TChainDeviceDouble>(); }
    HRESULT GetName(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT SetDeviceName(const std::u16string&, BOOL32&) override FLOWSTRIP_NOT_USED;
    HRESULT GetDescription(gorvik::IJTagDeviceDescription**) override FLOWSTRIP_NOT_USED;
    HRESULT GetJTagId(uint32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT GetChainPosition(int32_t&) override FLOWSTRIP_NOT_USED;

protected:
    TChainDeviceDouble() = default;
};

// A hard link with flows, a project, a port, a chain device and a vendor tool, as the test sets.
class TStripLinkDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDeviceLink_Hard> {
public:
    static ComPtr<TStripLinkDouble> Create() { return rtl::MakeCounted<TStripLinkDouble>(); }

    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override { return Give(ProcessFlow, flow); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override { return Give(DownloadFlow, flow); }
    HRESULT IsRunning(BOOL32&) override FLOWSTRIP_NOT_USED;
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return Give(ComPtr<gorvik::INexusDevice>(), device); }
    HRESULT GetCore(gorvik::INexusCore**) override FLOWSTRIP_NOT_USED;
    HRESULT GetProject(gorvik::IProject** project) override { return Give(Project, project); }
    HRESULT GetConfigurationName(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return Give(ChainDevice, device); }
    HRESULT GetDeviceName(std::u16string& name) override {
        name = u"KX100";
        return rtl::S_OK;
    }
    HRESULT GetCaption(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT GetIndex(int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT GetChainIndex(int32_t&) override FLOWSTRIP_NOT_USED;
    HRESULT GetDisplayText(std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT SetDeviceName(const std::u16string&) override FLOWSTRIP_NOT_USED;
    HRESULT GetFPGAProject(gorvik::IFPGAProject**) override FLOWSTRIP_NOT_USED;
    bool RefreshStatus() override { return false; }
    void DetachFromChain() override {}
    ComPtr<gorvik::INexusPort> GetPort() override { return Port; }
    std::string GetPositionText() override { return {}; }
    void ReleaseDevice() override {}
    ComPtr<gorvik::IProjectLink> GetProjectLink() override { return nullptr; }
    void UpdateOutputFolder() override {}
    void RebuildStages() override {}
    void ResetFlows() override {}
    bool UpdateFlowStates() override { return false; }
    bool IsVendorToolInstalled() override { return VendorToolInstalled; }
    bool IsVendorToolVersionSupported() override { return VendorToolUsable; }
    std::string GetVendorToolText() override { return VendorToolText; }
    bool CanUseVendorTool() override { return VendorToolUsable; }
    bool HasFlashFile() override { return false; }
    bool HasMatchingProject() override { return false; }
    std::string GetMatchingConfigurations(gorvik::IProjectLink*) override { return {}; }
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override { return false; }
    void AssignProject(gorvik::IProjectLink*, const std::string&) override {}
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override { return false; }
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override { return false; }
    void ChangeDevice(const std::string&) override {}
    void BindScannedDevice(gorvik::IJTagDevice*) override {}

    ComPtr<gorvik::IProcessFlow> ProcessFlow;
    ComPtr<gorvik::IProcessFlow> DownloadFlow;
    ComPtr<gorvik::IProject> Project;
    ComPtr<gorvik::INexusPort> Port;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    bool VendorToolInstalled = true;
    bool VendorToolUsable = true;
    std::string VendorToolText;

protected:
    TStripLinkDouble() = default;

private:
    template <class T, class U>
    static HRESULT Give(const ComPtr<T>& value, U** out) {
        *out = ComPtr<U>(value).detach();
        return rtl::S_OK;
    }
};

// The command set as the strip uses it: the two runs are recorded with their arguments, and
// OnRun does the test's work while one runs (a rebuild of the strip, a result, an error).
class TStripCommandsDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchCommands> {
public:
    static ComPtr<TStripCommandsDouble> Create() { return rtl::MakeCounted<TStripCommandsDouble>(); }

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
    void GetHardDeviceFlowActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t,
                                      uint8_t&) override {}
    void BrowsePhysicalDevices(const char*) override {}
    void ProgramFirmware(const std::string&, gorvik::INexusPort_Internal*) override {}
    void DownloadToHardDevice(gorvik::IDeviceLink_Hard*, bool runWholeFlow, bool downloadOnly) override {
        Calls.push_back(std::string("DownloadToHardDevice ") + (runWholeFlow ? "True" : "False") + " " +
                        (downloadOnly ? "True" : "False"));
        if (OnRun)
            OnRun();
    }
    void RunProcessFlow(gorvik::IDeviceLink_Hard*, gorvik::IProcessFlow* flow, bool whole) override {
        std::u16string name;
        rtl::CheckResult(flow->GetName(name));
        Calls.push_back("RunProcessFlow " + rtl::Utf16ToUtf8(name) + (whole ? " True" : " False"));
        if (OnRun)
            OnRun();
    }
    void CompileSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void DownloadSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void InvalidateCachedLists() override {}
    void CopyHardDeviceToVirtualPort(gorvik::IDeviceLink_Hard*) override {}

    std::vector<std::string> Calls;
    std::function<void()> OnRun;

protected:
    TStripCommandsDouble() = default;
};

#undef FLOWSTRIP_NOT_USED

} // namespace flowstriptest
