// What the command-set tests share: devices, device links, flows, JTAG ports and a Devices view
// that answer from public fields and write every call that changes something into one shared call
// list, so that a test compares one sequence; and a fixture with the executor, the workspace double
// and the racks in place.
#pragma once

#include "WorkbenchTestSupport.h"

#include "common/FailingDeviceModel.h"

#include "devices/RTL/Rt_NameTables.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_Commands_Internal.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace workbenchtest {

using devicestest::TChainDeviceDouble;
using devicestest::TCoreDouble;
using gorvik::IDeviceLink;
using gorvik::INexusPort;
using rtl::BOOL32;
using rtl::HRESULT;

// Converts UTF-8 to UTF-16, so that the doubles can keep plain std::string fields while answering
// the interfaces' u16string outputs.
inline std::u16string W(const std::string& text) {
    return rtl::Utf8ToUtf16(text);
}
// The reverse of W. The doubles use it to record and compare the UTF-16 names they are given.
inline std::string N(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

// Hands a field out through an out-pointer: the temporary copy is detached into *out, so the field
// keeps its own pointer while the caller gets the detached one.
template <class T> HRESULT Give(const ComPtr<T>& value, T** out) {
    *out = ComPtr<T>(value).detach();
    return rtl::S_OK;
}

// ---- Part info ---------------------------------------------------------------------------------------

class TInstrumentInfoDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IInstrumentPartInfo> {
public:
    // Makes the counted object and then sets Index. The constructor is protected, so a test gets
    // one through Create.
    static ComPtr<TInstrumentInfoDouble> Create(int32_t index) {
        ComPtr<TInstrumentInfoDouble> info(rtl::MakeCounted<TInstrumentInfoDouble>());
        info->Index = index;
        return info;
    }
    // Answers the index the test gave to Create.
    HRESULT GetIndex(int32_t& index) override {
        index = Index;
        return rtl::S_OK;
    }
    // Always answers 0, so the part is never reported as a custom instrument.
    HRESULT IsCustomInstrument(BOOL32& custom) override {
        custom = 0;
        return rtl::S_OK;
    }
    int32_t Index = 0;

protected:
    TInstrumentInfoDouble() = default;
};

// Part info that answers only whether flash is available, taken from Available.
class TFlashInfoDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IFlashInfo> {
public:
    // The availability is set after the object is made; Available is true when Create is not used.
    static ComPtr<TFlashInfoDouble> Create(bool available) {
        ComPtr<TFlashInfoDouble> info(rtl::MakeCounted<TFlashInfoDouble>());
        info->Available = available;
        return info;
    }
    HRESULT IsFlashAvailable(BOOL32& available) override {
        available = rtl::ToBool32(Available);
        return rtl::S_OK;
    }
    // Read on every call, so a test may flip it after handing the double out.
    bool Available = true;

protected:
    TFlashInfoDouble() = default;
};

// ---- Devices -------------------------------------------------------------------------------------------

// A device of the library: properties, family, processor state and reset answers from fields; every
// action is written into Calls as "<Name>.<Operation>".
class TDeviceDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusDevice> {
public:
    // The calls vector is held by reference and must outlive the device. With no properties given,
    // HasProperty answers 0 for every name.
    static ComPtr<TDeviceDouble> Create(std::vector<std::string>& calls, std::string name,
                                        std::set<std::string> properties = {}) {
        ComPtr<TDeviceDouble> device(rtl::MakeCounted<TDeviceDouble>(calls));
        device->Name = std::move(name);
        device->Properties = std::move(properties);
        return device;
    }

    // IDeviceInformation
    HRESULT GetJTagId(uint32_t& id) override {
        // A fixed default id; tests that need another set JTagId.
        id = JTagId;
        return rtl::S_OK;
    }
    HRESULT GetDeviceFamily(std::u16string& family) override {
        // Family is "FPGA" unless a test changes it.
        family = W(Family);
        return rtl::S_OK;
    }
    // INexusDevice
    HRESULT GetName(std::u16string& name) override {
        // GetName and GetDisplayName both answer Name, so the command set cannot tell the two
        // apart on this double.
        name = W(Name);
        return rtl::S_OK;
    }
    HRESULT GetDisplayName(std::u16string& name) override {
        name = W(Name);
        return rtl::S_OK;
    }
    HRESULT GetInstanceName(std::u16string& name) override {
        // InstanceName is empty unless a test sets it.
        name = W(InstanceName);
        return rtl::S_OK;
    }
    // Property names compare ignoring letter case; every question is recorded in Asked.
    HRESULT HasProperty(const std::u16string& name, BOOL32& has) override {
        // The name is recorded as asked, before the check, and repeated questions are recorded
        // each time, so Asked shows every lookup in order.
        Asked.push_back(N(name));
        // Starts at 0, and any matching property sets it. With Properties {"Flash"}, asking
        // "FLASH" answers 1 and asking "Flashy" answers 0.
        has = 0;
        for (const std::string& property : Properties)
            if (rtl::SameText(property, N(name)))
                has = rtl::ToBool32(true);
        return rtl::S_OK;
    }
    HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) override {
        // Only "FlashFileNameExtension" (exact case, unlike HasProperty) answers FlashExtension,
        // which is ".mcs" by default. Every other name answers an empty string.
        value = N(name) == "FlashFileNameExtension" ? W(FlashExtension) : u"";
        return rtl::S_OK;
    }
    // PartInfo is empty unless a test assigns one, for instance a TInstrumentInfoDouble or
    // TFlashInfoDouble.
    HRESULT GetPartInfo(rtl::IInterface** partInfo) override { return Give(PartInfo, partInfo); }
    HRESULT ResetJTag(BOOL32& ok) override {
        // The reset is recorded before ok is set, so a failing reset (ResetSucceeds false) still
        // shows in the call list.
        Record("ResetJTag");
        ok = rtl::ToBool32(ResetSucceeds);
        return rtl::S_OK;
    }
    HRESULT ResetFlash(BOOL32& ok) override {
        Record("ResetFlash");
        ok = rtl::ToBool32(ResetSucceeds);
        return rtl::S_OK;
    }
    // Only records "<Name>.ConfigureFlash" and answers S_OK.
    HRESULT ConfigureFlash() override { return Record("ConfigureFlash"); }
    HRESULT ConfigureFpgaProject(gorvik::IProject* project, BOOL32& ok) override {
        // Stays empty when no project is passed, and the record then ends in a trailing space:
        // "U1.ConfigureFpgaProject ".
        std::u16string path;
        if (project)
            rtl::CheckResult(project->GetFullPath(path));
        // With Name "U1" and a project whose full path is "/w/a.PrjFpg", this records
        // "U1.ConfigureFpgaProject /w/a.PrjFpg".
        Record("ConfigureFpgaProject " + N(path));
        // The outcome follows ConfigureSucceeds, independent of whether a project was passed.
        ok = rtl::ToBool32(ConfigureSucceeds);
        return rtl::S_OK;
    }
    HRESULT IsProcessorRunning(BOOL32& running) override {
        // The three processor states come from separate fields and are not kept consistent, so a
        // test can set any combination.
        running = rtl::ToBool32(Running);
        return rtl::S_OK;
    }
    HRESULT IsProcessorPaused(BOOL32& paused) override {
        paused = rtl::ToBool32(Paused);
        return rtl::S_OK;
    }
    HRESULT IsProcessorInReset(BOOL32& inReset) override {
        inReset = rtl::ToBool32(InReset);
        return rtl::S_OK;
    }
    // The processor actions only record. They do not change Running, Paused or InReset, so a test
    // that wants the state to follow must set the fields itself.
    HRESULT PauseProcessor() override { return Record("PauseProcessor"); }
    HRESULT ContinueProcessor() override { return Record("ContinueProcessor"); }
    HRESULT ResetProcessor() override { return Record("ResetProcessor"); }
    HRESULT SingleStepProcessor() override { return Record("SingleStepProcessor"); }
    HRESULT ShowAboutDialog() override { return Record("ShowAboutDialog"); }
    HRESULT ShowConfiguration() override { return Record("ShowConfiguration"); }
    HRESULT ShowCurrentSense() override { return Record("ShowCurrentSense"); }
    HRESULT RunCustomAction(int32_t action) override {
        // The action number is appended to the record, e.g. RunCustomAction(3) on "U1" records
        // "U1.RunCustomAction 3".
        return Record("RunCustomAction " + std::to_string(action));
    }
    HRESULT GetCustomActionState(int32_t action, BOOL32& enabled, BOOL32&, BOOL32&, char*, int32_t,
                                 uint8_t&) override {
        // The query itself is recorded, so a test sees each time the command set asks. Only
        // enabled is written; the other outputs stay as the caller set them.
        Record("GetCustomActionState " + std::to_string(action));
        enabled = rtl::ToBool32(CustomActionEnabled);
        return rtl::S_OK;
    }

    std::string Name;
    std::string Family = "FPGA";
    std::string InstanceName;
    std::string FlashExtension = ".mcs";
    // Default id answered by GetJTagId.
    uint32_t JTagId = 0x0141436B;
    std::set<std::string> Properties;
    ComPtr<rtl::IInterface> PartInfo;
    // Governs both ResetJTag and ResetFlash.
    bool ResetSucceeds = true;
    bool ConfigureSucceeds = true;
    bool CustomActionEnabled = true;
    bool Running = false;
    bool Paused = false;
    bool InReset = false;
    // Filled by HasProperty only.
    std::vector<std::string> Asked; // property names asked, in order

protected:
    // Keeps a reference to the shared list; no copy is made.
    explicit TDeviceDouble(std::vector<std::string>& calls) : FCalls(calls) {}
    // The record uses Name as it is at the moment of the call. It always answers S_OK, so the
    // action methods return its result directly.
    HRESULT Record(const std::string& call) {
        FCalls.push_back(Name + "." + call);
        return rtl::S_OK;
    }
    std::vector<std::string>& FCalls;
};

// A project of the workspace known by the path of its project file alone.
class TProjectPathDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingProjectLink> {
public:
    // Create and GetProjectPath are the only answers that carry data.
    static ComPtr<TProjectPathDouble> Create(std::string path) {
        ComPtr<TProjectPathDouble> link(rtl::MakeCounted<TProjectPathDouble>());
        link->Path = std::move(path);
        return link;
    }
    // Answers the stored path; the object holds nothing else about the project.
    HRESULT GetProjectPath(std::u16string& path) override {
        path = W(Path);
        return rtl::S_OK;
    }
    // The three project getters answer null with S_OK, so callers see "no project" rather than a
    // failed call.
    HRESULT GetProject(gorvik::IProject** project) override { return Nothing(project); }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override { return Nothing(project); }
    HRESULT GetEmbeddedProject(gorvik::IEmbeddedProject** project) override { return Nothing(project); }

    std::string Path;

protected:
    TProjectPathDouble() = default;
    // Nulls the out-pointer of whatever project interface is asked for.
    template <class T>
    static HRESULT Nothing(T** out) {
        *out = nullptr;
        return rtl::S_OK;
    }
};

// ---- Flows ---------------------------------------------------------------------------------------------

// A flow whose four run entries record "<Name>.<Entry>" and answer Result (or raise Failure).
class TFlowDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingProcessFlow> {
public:
    // The result defaults to prDone, so a flow made without a result reports done.
    static ComPtr<TFlowDouble> Create(std::vector<std::string>& calls, std::string name,
                                      int32_t result = gorvik::prDone) {
        ComPtr<TFlowDouble> flow(rtl::MakeCounted<TFlowDouble>(calls));
        flow->Name = std::move(name);
        flow->Result = result;
        return flow;
    }
    // All four run entries go through Run and ignore the runner argument; they differ only in the
    // entry name recorded.
    HRESULT RunForced(gorvik::IProcessFlowRunner*, int32_t& result) override {
        return Run("RunForced", result);
    }
    HRESULT RunIfNeeded(gorvik::IProcessFlowRunner*, int32_t& result) override {
        return Run("RunIfNeeded", result);
    }
    HRESULT RunAll(gorvik::IProcessFlowRunner*, int32_t& result) override { return Run("RunAll", result); }
    HRESULT RunRebuild(gorvik::IProcessFlowRunner*, int32_t& result) override {
        return Run("RunRebuild", result);
    }
    // OutputFolder is empty unless a test sets it.
    HRESULT GetOutputFolder(std::u16string& folder) override {
        folder = W(OutputFolder);
        return rtl::S_OK;
    }

    std::string Name;
    int32_t Result = gorvik::prDone;
    bool Raises = false;
    // Runs after the entry is recorded and before Raises and Result are read, so it can change
    // either of them or add its own calls in between.
    std::function<void()> OnRun; // while the entry runs
    std::string OutputFolder;

protected:
    explicit TFlowDouble(std::vector<std::string>& calls) : FCalls(calls) {}
    // The order is record, then OnRun, then raise or answer. A raising flow therefore still
    // appears in the calls, and result is left untouched when the exception is thrown.
    HRESULT Run(const std::string& entry, int32_t& result) {
        FCalls.push_back(Name + "." + entry);
        if (OnRun)
            OnRun();
        if (Raises)
            throw rtl::Exception(Name + " broke");
        // The result is read here, after OnRun, so a value set inside OnRun is the one the caller
        // sees.
        result = Result;
        return rtl::S_OK;
    }
    std::vector<std::string>& FCalls;
};

// ---- Device links --------------------------------------------------------------------------------------

// The IDeviceLink and IDeviceLink_Internal part of the three link doubles.
template <class I>
class TLinkDoubleBase
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingDeviceLink_InternalOf<I>> {
public:
    // Each getter hands out its field through Give. Fields a test has not set stay empty.
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override { return Give(ProcessFlow, flow); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override { return Give(DownloadFlow, flow); }
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return Give(Device, device); }
    HRESULT GetCore(gorvik::INexusCore** core) override { return Give(Core, core); }
    HRESULT GetProject(gorvik::IProject** project) override { return Give(Project, project); }
    HRESULT GetConfigurationName(std::u16string& name) override {
        name = W(Configuration);
        return rtl::S_OK;
    }
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return Give(ChainDevice, device); }
    HRESULT GetDeviceName(std::u16string& name) override {
        name = W(DeviceName);
        return rtl::S_OK;
    }
    HRESULT GetCaption(std::u16string& caption) override {
        // The caption is the device name with " caption" appended, e.g. "U2" gives "U2 caption".
        caption = W(DeviceName + " caption");
        return rtl::S_OK;
    }
    HRESULT GetIndex(int32_t& index) override {
        // Answers -1 when the link has no port or is not found in the port's list for its kind.
        index = -1;
        if (!Port)
            return rtl::S_OK;
        // ListOf picks the port list this kind of link belongs to: Boards, HardDevices or
        // SoftDevices.
        const auto& list = ListOf(*Port);
        // Compares by object identity with this link seen as I. The last match wins; a link second
        // in port.HardDevices answers 1.
        for (size_t i = 0; i < list.size(); ++i)
            if (rtl::SameObject(list[i].get(), static_cast<I*>(this)))
                index = static_cast<int32_t>(i);
        return rtl::S_OK;
    }
    // The chain index is taken to be the same as the list index.
    HRESULT GetChainIndex(int32_t& index) override { return GetIndex(index); }
    HRESULT SetDeviceName(const std::u16string& name) override {
        // The name changes before recording, so renaming "U1" to "U5" records "U5.SetDeviceName".
        DeviceName = N(name);
        FCalls.push_back(DeviceName + ".SetDeviceName");
        return rtl::S_OK;
    }
    bool RefreshStatus() override {
        // Recorded on every call; it always answers false.
        FCalls.push_back(DeviceName + ".RefreshStatus");
        return false;
    }
    void DetachFromChain() override {}
    // Wraps the stored port as INexusPort; null when no port was set.
    ComPtr<INexusPort> GetPort() override { return ComPtr<INexusPort>(Port.get()); }
    std::string GetPositionText() override { return {}; }
    void ReleaseDevice() override {}

    std::string DeviceName;
    std::string Configuration;
    // The port is set by OnPort. Together with the port's lists it forms a reference cycle, which
    // the fixture's destructor breaks.
    ComPtr<devicestest::TPortDouble> Port;
    ComPtr<gorvik::INexusDevice> Device;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    ComPtr<gorvik::INexusCore> Core;
    ComPtr<gorvik::IProject> Project;
    ComPtr<gorvik::IProcessFlow> ProcessFlow;
    ComPtr<gorvik::IProcessFlow> DownloadFlow;

protected:
    explicit TLinkDoubleBase(std::vector<std::string>& calls) : FCalls(calls) {}
    // Each link kind names the port list it lives in, and GetIndex searches only that list.
    virtual std::vector<ComPtr<IDeviceLink>>& ListOf(devicestest::TPortDouble& port) = 0;
    std::vector<std::string>& FCalls;
};

// A board link; its index is its position in the port's Boards list.
class TBoardLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Board> {
public:
    static ComPtr<TBoardLinkDouble> Create(std::vector<std::string>& calls, std::string name) {
        ComPtr<TBoardLinkDouble> link(rtl::MakeCounted<TBoardLinkDouble>(calls));
        link->DeviceName = std::move(name);
        return link;
    }

private:
    using TLinkDoubleBase::TLinkDoubleBase;
    std::vector<ComPtr<IDeviceLink>>& ListOf(devicestest::TPortDouble& port) override { return port.Boards; }
};

// A hard-device link; its index is its position in HardDevices. Only ResetFlows and ChangeDevice
// record anything.
class THardLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Hard> {
public:
    static ComPtr<THardLinkDouble> Create(std::vector<std::string>& calls, std::string name) {
        ComPtr<THardLinkDouble> link(rtl::MakeCounted<THardLinkDouble>(calls));
        link->DeviceName = std::move(name);
        return link;
    }
    // Answers whatever AssignProject last stored, or nothing.
    ComPtr<gorvik::IProjectLink> GetProjectLink() override { return ProjectLink; }
    void UpdateOutputFolder() override {}
    void RebuildStages() override {}
    // Recorded under the current device name.
    void ResetFlows() override { FCalls.push_back(DeviceName + ".ResetFlows"); }
    bool UpdateFlowStates() override { return false; }
    // VendorTool alone drives the installed, version-supported and usable answers, so a single
    // flag turns all three off together.
    bool IsVendorToolInstalled() override { return VendorTool; }
    bool IsVendorToolVersionSupported() override { return VendorTool; }
    std::string GetVendorToolText() override { return {}; }
    bool CanUseVendorTool() override { return VendorTool; }
    // FlashFile is false by default, so HasFlashFile answers no until a test sets it.
    bool HasFlashFile() override { return FlashFile; }
    // The matching and setting queries always answer false or empty, whatever they are given.
    bool HasMatchingProject() override { return false; }
    std::string GetMatchingConfigurations(gorvik::IProjectLink*) override { return {}; }
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override { return false; }
    void AssignProject(gorvik::IProjectLink* projectLink, const std::string& configuration) override {
        // Stores the project link and configuration without recording anything.
        ProjectLink = projectLink;
        Configuration = configuration;
    }
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override { return false; }
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override { return false; }
    void ChangeDevice(const std::string& name) override {
        // Recorded under the old name, then renamed. Changing "U1" to "U3" records
        // "U1.ChangeDevice U3", and later records from this link use "U3".
        FCalls.push_back(DeviceName + ".ChangeDevice " + name);
        DeviceName = name;
    }
    void BindScannedDevice(gorvik::IJTagDevice*) override {}

    ComPtr<gorvik::IProjectLink> ProjectLink;
    bool VendorTool = true;
    bool FlashFile = false;

private:
    using TLinkDoubleBase::TLinkDoubleBase;
    std::vector<ComPtr<IDeviceLink>>& ListOf(devicestest::TPortDouble& port) override {
        return port.HardDevices;
    }
};

// A soft-device link; its index is its position in SoftDevices.
class TSoftLinkDouble : public TLinkDoubleBase<gorvik::IDeviceLink_Soft> {
public:
    static ComPtr<TSoftLinkDouble> Create(std::vector<std::string>& calls, std::string name) {
        ComPtr<TSoftLinkDouble> link(rtl::MakeCounted<TSoftLinkDouble>(calls));
        link->DeviceName = std::move(name);
        return link;
    }
    // Cores passed in are ignored; the core answered is the Core field, and there is never a
    // second core.
    void SetCores(gorvik::INexusCore*, gorvik::INexusCore*) override {}
    ComPtr<gorvik::INexusCore> GetSecondCore() override { return nullptr; }
    // Answers the HardLink field, which is empty unless a test sets it.
    ComPtr<gorvik::IDeviceLink_Hard> GetHardDeviceLink() override { return HardLink; }
    // Always answers no embedded project.
    ComPtr<gorvik::IProject> FindEmbeddedProject() override { return nullptr; }

    ComPtr<gorvik::IDeviceLink_Hard> HardLink;

private:
    using TLinkDoubleBase::TLinkDoubleBase;
    std::vector<ComPtr<IDeviceLink>>& ListOf(devicestest::TPortDouble& port) override {
        return port.SoftDevices;
    }
};

// ---- JTAG ports ----------------------------------------------------------------------------------------

// A chain with a number of devices; rescans are recorded.
class TChainDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingJTagChannel> {
public:
    // Count is fixed by Create and answered by GetDeviceCount.
    static ComPtr<TChainDouble> Create(std::vector<std::string>& calls, std::string name, int32_t count) {
        ComPtr<TChainDouble> chain(rtl::MakeCounted<TChainDouble>(calls));
        chain->Name = std::move(name);
        chain->Count = count;
        return chain;
    }
    HRESULT Rescan() override {
        // Only recorded; Count stays as set, so a rescan does not change the device count.
        FCalls.push_back(Name + ".Rescan");
        return rtl::S_OK;
    }
    HRESULT GetDeviceCount(int32_t& count) override {
        count = Count;
        return rtl::S_OK;
    }
    std::string Name;
    int32_t Count = 0;

protected:
    explicit TChainDouble(std::vector<std::string>& calls) : FCalls(calls) {}

private:
    std::vector<std::string>& FCalls;
};

// A debugger for one port, made fresh by GetDebugger with the port's call list and name.
class TPortDebuggerDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJtagPortDebugger> {
public:
    TPortDebuggerDouble(std::vector<std::string>& calls, std::string name)
        : FCalls(calls), FName(std::move(name)) {}
    HRESULT Execute(int32_t& result) override {
        // Records "<port name>.Debugger.Execute" and answers 0 in result.
        FCalls.push_back(FName + ".Debugger.Execute");
        result = 0;
        return rtl::S_OK;
    }

private:
    std::vector<std::string>& FCalls;
    std::string FName;
};

// The library's port with its three chains; it offers the parallel-port debugger.
class TJtagPortDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingJtagPort,
                                               gorvik::IJtagPortDebug> {
public:
    // The three chains are named from the port, so a rescan of port "P" on the hard chain records
    // "P.Hard.Rescan". The counts set each chain's GetDeviceCount.
    static ComPtr<TJtagPortDouble> Create(std::vector<std::string>& calls, const std::string& name,
                                          int32_t boards, int32_t hard, int32_t soft) {
        ComPtr<TJtagPortDouble> port(rtl::MakeCounted<TJtagPortDouble>(calls, name));
        port->BoardChain = TChainDouble::Create(calls, name + ".Board", boards);
        port->HardChain = TChainDouble::Create(calls, name + ".Hard", hard);
        port->SoftChain = TChainDouble::Create(calls, name + ".Soft", soft);
        return port;
    }
    HRESULT GetBoardChain(gorvik::IJTagChannel** chain) override { return GiveChain(BoardChain, chain); }
    HRESULT GetHardChain(gorvik::IJTagChannel** chain) override { return GiveChain(HardChain, chain); }
    HRESULT GetSoftChain(gorvik::IJTagChannel** chain) override { return GiveChain(SoftChain, chain); }
    HRESULT GetDebugger(gorvik::IJtagPortDebugger** debugger) override {
        *debugger =
            ComPtr<gorvik::IJtagPortDebugger>(rtl::MakeCounted<TPortDebuggerDouble>(FCalls, FName)).detach();
        return rtl::S_OK;
    }
    ComPtr<TChainDouble> BoardChain;
    ComPtr<TChainDouble> HardChain;
    ComPtr<TChainDouble> SoftChain;

protected:
    TJtagPortDouble(std::vector<std::string>& calls, std::string name)
        : FCalls(calls), FName(std::move(name)) {}
    static HRESULT GiveChain(const ComPtr<TChainDouble>& chain, gorvik::IJTagChannel** out) {
        *out = ComPtr<gorvik::IJTagChannel>(chain.get()).detach();
        return rtl::S_OK;
    }
    std::vector<std::string>& FCalls;
    std::string FName;
};

// ---- Devices view --------------------------------------------------------------------------------------

// The view's ports, their devices by a running index, and the current ones.
class TViewDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchContext> {
public:
    // All lists start empty and every current link starts null.
    static ComPtr<TViewDouble> Create() { return rtl::MakeCounted<TViewDouble>(); }
    // Each count is the size of the matching public list, so tests fill the lists directly.
    int32_t GetPortCount() override { return static_cast<int32_t>(Ports.size()); }
    ComPtr<INexusPort> GetPort(int32_t index) override { return At(Ports, index); }
    int32_t GetBoardCount() override { return static_cast<int32_t>(Boards.size()); }
    ComPtr<IDeviceLink> GetBoard(int32_t index) override { return At(Boards, index); }
    int32_t GetHardDeviceCount() override { return static_cast<int32_t>(HardDevices.size()); }
    ComPtr<IDeviceLink> GetHardDevice(int32_t index) override { return At(HardDevices, index); }
    int32_t GetSoftDeviceCount() override { return static_cast<int32_t>(SoftDevices.size()); }
    ComPtr<IDeviceLink> GetSoftDevice(int32_t index) override { return At(SoftDevices, index); }
    // Always null; only PopupPort can be set.
    ComPtr<INexusPort> GetCurrentPort() override { return nullptr; }
    ComPtr<IDeviceLink> GetCurrentBoard() override { return CurrentBoard; }
    ComPtr<IDeviceLink> GetCurrentHardDevice() override { return CurrentHardDevice; }
    ComPtr<IDeviceLink> GetCurrentSoftDevice() override { return CurrentSoftDevice; }
    ComPtr<INexusPort> GetPopupPort() override { return PopupPort; }

    std::vector<ComPtr<INexusPort>> Ports;
    std::vector<ComPtr<IDeviceLink>> Boards;
    std::vector<ComPtr<IDeviceLink>> HardDevices;
    std::vector<ComPtr<IDeviceLink>> SoftDevices;
    ComPtr<IDeviceLink> CurrentBoard;
    ComPtr<IDeviceLink> CurrentHardDevice;
    ComPtr<IDeviceLink> CurrentSoftDevice;
    ComPtr<INexusPort> PopupPort;

protected:
    TViewDouble() = default;

private:
    // A negative or too-large index answers null instead of failing. With two ports, GetPort(2)
    // and GetPort(-1) both answer null.
    template <class T> static ComPtr<T> At(const std::vector<ComPtr<T>>& list, int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                      : nullptr;
    }
};

// ---- Fixture -------------------------------------------------------------------------------------------

// The executor over the workspace double (the process-wide workspace for the test), with the three
// racks made as the module makes them. Device and link calls go into Workspace->Calls beside the
// workspace's own calls, and the racks' calls into Services.Calls.
class CommandsTest : public WorkbenchTest {
protected:
    // Members initialize in declaration order: FWorkspaceInPlace, then Executor, then Calls. Calls
    // binds to Workspace->Calls, so doubles made with it write into the workspace's own list.
    CommandsTest()
        : FWorkspaceInPlace(Workspace), Executor(gorvik::TNexusWorkbenchCommandsExecutor::Create()),
          Calls(Workspace->Calls) {
        // The executor becomes the workspace's command set, so code reaching commands through the
        // workspace reaches the one under test.
        Workspace->Commands = Executor;
        Workspace->HardwarePresent = true;
        // The three holder forms are made without an owner and are deleted in the destructor.
        gorvik::InstrumentHolder = new gorvik::TInstrumentHolderForm(nullptr);
        gorvik::TreskelDeviceHolder = new gorvik::TTreskelDeviceHolderForm(nullptr);
        gorvik::PhysicalDeviceHolder = new gorvik::TPhysicalDeviceHolderForm(nullptr);
        // Cleared after the holders are made, so a test sees only rack calls made after setup.
        Services.Calls.clear();
    }
    ~CommandsTest() override {
        // Links hold their port and ports their links: the lists go so that both can go.
        for (const auto& port : FPortsMade)
            port->ClearDevices();
        // Drops the workspace's and the executor's hold on the executor and its view before the
        // base fixture tears down.
        Workspace->Commands = nullptr;
        Executor->SetDevicesView(nullptr);
        // Each holder is deleted and its global nulled, so no later code finds a freed form.
        delete gorvik::InstrumentHolder;
        delete gorvik::TreskelDeviceHolder;
        delete gorvik::PhysicalDeviceHolder;
        gorvik::InstrumentHolder = nullptr;
        gorvik::TreskelDeviceHolder = nullptr;
        gorvik::PhysicalDeviceHolder = nullptr;
    }

    // A port of the workspace; port 0 should be the virtual one.
    ComPtr<devicestest::TPortDouble> AddPort(const std::string& id, uint8_t kind) {
        // The description becomes "<id> port", e.g. "USB1 port".
        auto port = devicestest::TPortDouble::Create(id, kind);
        port->Description = id + " port";
        FPortsMade.push_back(port);
        // Appended in call order, so the first AddPort becomes the workspace's port 0.
        Workspace->Ports.emplace_back(port.get());
        return port;
    }
    template <class TLink>
    ComPtr<TLink> OnPort(const ComPtr<TLink>& link, const ComPtr<devicestest::TPortDouble>& port,
                         std::vector<ComPtr<IDeviceLink>> devicestest::TPortDouble::*list) {
        link->Port = port;
        // The port is remembered once per link, so a port with several links appears several times
        // and its ClearDevices runs that many times in the destructor.
        FPortsMade.push_back(port);
        ((*port).*list).emplace_back(link.get());
        return link;
    }
    ComPtr<THardLinkDouble> AddHard(const ComPtr<devicestest::TPortDouble>& port, const std::string& name,
                                    std::set<std::string> properties = {}) {
        // The device double takes the same name and list, so link and device calls read
        // "<name>.<operation>" in one sequence.
        auto link = THardLinkDouble::Create(Calls, name);
        link->Device = TDeviceDouble::Create(Calls, name, std::move(properties));
        link->ChainDevice = TChainDeviceDouble::Create();
        return OnPort(link, port, &devicestest::TPortDouble::HardDevices);
    }
    ComPtr<TSoftLinkDouble> AddSoft(const ComPtr<devicestest::TPortDouble>& port, const std::string& name,
                                    std::set<std::string> properties = {}) {
        auto link = TSoftLinkDouble::Create(Calls, name);
        // A soft link also gets a recording core named "<name>Core".
        link->Device = TDeviceDouble::Create(Calls, name, std::move(properties));
        link->ChainDevice = TChainDeviceDouble::Create();
        link->Core = TCoreDouble::Recording(Calls, name + "Core");
        return OnPort(link, port, &devicestest::TPortDouble::SoftDevices);
    }
    ComPtr<TBoardLinkDouble> AddBoard(const ComPtr<devicestest::TPortDouble>& port, const std::string& name,
                                      std::set<std::string> properties = {}) {
        auto link = TBoardLinkDouble::Create(Calls, name);
        link->Device = TDeviceDouble::Create(Calls, name, std::move(properties));
        link->ChainDevice = TChainDeviceDouble::Create();
        return OnPort(link, port, &devicestest::TPortDouble::Boards);
    }
    // Valid only for devices made by AddHard, AddSoft or AddBoard, which are TDeviceDouble.
    static TDeviceDouble* DeviceOf(const ComPtr<gorvik::INexusDevice>& device) {
        return static_cast<TDeviceDouble*>(device.get());
    }

    // A state query with the host's presets; the outputs as "E<0|1> C<0|1> S<0|1> '<caption>'".
    template <class TQuery> std::string StateOf(TQuery query, const std::string& parameters) {
        // Presets: enabled and the third flag start nonzero, the second flag and the last byte
        // start at 0, and the caption is empty. A query that writes nothing yields "E1 C0 S1 ''".
        BOOL32 enabled = -1;
        BOOL32 flag2 = 0;
        BOOL32 flag3 = -1;
        char caption[256] = {};
        uint8_t flag5 = 0;
        (Executor.get()->*query)(parameters.c_str(), enabled, flag2, flag3, caption, sizeof(caption), flag5);
        // Any nonzero value prints as 1.
        return std::string("E") + (enabled ? "1" : "0") + " C" + (flag2 ? "1" : "0") + " S" +
               (flag3 ? "1" : "0") + " '" + caption + "'";
    }
    // Empties the shared list so that a test compares only the calls its own steps make.
    void TakeCalls() { Calls.clear(); }

    // Declared first, so it is constructed before Executor and destroyed after it.
    devicestest::TScopedWorkspace FWorkspaceInPlace;
    ComPtr<gorvik::INexusWorkbenchCommands> Executor;
    // A reference to Workspace->Calls, not a list of its own.
    std::vector<std::string>& Calls;

private:
    // Every port a test used, so the destructor can empty their link lists.
    std::vector<ComPtr<devicestest::TPortDouble>> FPortsMade;
};

} // namespace workbenchtest
