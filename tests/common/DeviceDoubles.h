// Stand-ins for what the device model calls outside itself, for the device-model tests: the
// workspace behind NexusWorkspace with its preferences and flow-run reporter, and simple ports,
// device links and host projects. Each records what it was asked in order, as one line per call,
// so tests compare call sequences; answers come from public fields the test sets.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "devices/Manage_Interfaces.h"
#include "devices/Manage_LastState.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include "common/FailingDeviceModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace devicestest {

using gorvik::IDeviceLink;
using gorvik::INexusPort;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

// Conversions between the doubles' UTF-8 fields and the UTF-16 texts of the interfaces.
inline std::string Utf8(const std::u16string& text) { return rtl::Utf16ToUtf8(text); }
inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// One-line answers of the doubles' getters: a text from its 8-bit form, a number or flag as it is,
// an interface counted out (nil for none).
inline HRESULT Answer(std::u16string& out, const std::string& value) {
    // A text answer: the UTF-8 field is converted to UTF-16 and the call always succeeds.
    out = Wide(value);
    return rtl::S_OK;
}
// enable_if keeps this overload to arithmetic out-parameters, so text and interface out-parameters
// take the other overloads. The value is cast to the out type, e.g. rtl::ToBool32(Running) into a
// BOOL32.
template <class T, class V, class = std::enable_if_t<std::is_arithmetic_v<T>>>
HRESULT Answer(T& out, V value) {
    out = static_cast<T>(value);
    return rtl::S_OK;
}
// An interface answer: the field's reference is converted to U and detached into *out, so the
// caller owns the reference it gets.
template <class U, class T> HRESULT Answer(U** out, const ComPtr<T>& value) {
    *out = ComPtr<U>(value).detach();
    return rtl::S_OK;
}
// Used by getters that always answer none, such as GetFPGAProject and GetDescription.
template <class U> HRESULT Answer(U** out, std::nullptr_t) {
    *out = nullptr;
    return rtl::S_OK;
}

// ---- Host projects ----------------------------------------------------------------------------------

// A host project known by its full path; an embedded-software project (with a target device and
// processor name) only when made so, else it does not answer IEmbeddedProject.
class TProjectDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingEmbeddedProject> {
public:
    // The constructor is protected, so projects are made only here, through rtl::MakeCounted, and
    // are counted from the start.
    static ComPtr<TProjectDouble> Create(std::string fullPath, bool embedded = false) {
        ComPtr<TProjectDouble> project(rtl::MakeCounted<TProjectDouble>());
        project->FullPath = std::move(fullPath);
        project->Embedded = embedded;
        return project;
    }

    // Asking for IEmbeddedProject fails with a nil pointer and E_NOINTERFACE unless Embedded is
    // set. Every other interface goes to Implements::QueryInterface, so the same object can act as
    // a plain or an embedded project.
    HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override {
        if (iid == gorvik::IEmbeddedProject::IID && !Embedded) {
            *obj = nullptr;
            return rtl::E_NOINTERFACE;
        }
        return Implements::QueryInterface(iid, obj);
    }
    HRESULT GetFileName(std::u16string& fileName) override {
        // The file name is the last part of FullPath as rtl::ExtractFileName gives it, so tests
        // set only the full path.
        return Answer(fileName, rtl::ExtractFileName(FullPath));
    }
    HRESULT GetFullPath(std::u16string& path) override { return Answer(path, FullPath); }
    HRESULT GetTargetDeviceName(std::u16string& name) override { return Answer(name, TargetDevice); }
    HRESULT GetProcessorName(std::u16string& name) override { return Answer(name, Processor); }

    std::string FullPath;
    bool Embedded = false;
    std::string TargetDevice;
    std::string Processor;

protected:
    TProjectDouble() = default;
};

// ---- Device links and ports -------------------------------------------------------------------------

// What every kind of link answers from its fields: the library's device (of type TDevice, so that a
// test reaches into its own device double), the chain's device, the core (TCore), the project, the
// flows, the port and the texts. GetIndex and GetChainIndex answer the chain index; the position
// text is "1/<chain index>" once the link has one.
template <class Kind, class TDevice = gorvik::INexusDevice, class TCore = gorvik::INexusCore>
class TLinkDoubleOf
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingDeviceLink_InternalOf<Kind>> {
public:
    // IDeviceLink
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override { return Answer(flow, ProcessFlow); }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override { return Answer(flow, DownloadFlow); }
    // Running is turned into the interface's BOOL32 before it is answered.
    HRESULT IsRunning(BOOL32& running) override { return Answer(running, rtl::ToBool32(Running)); }
    HRESULT GetDevice(gorvik::INexusDevice** device) override { return Answer(device, Device); }
    HRESULT GetCore(gorvik::INexusCore** core) override { return Answer(core, Core); }
    HRESULT GetProject(gorvik::IProject** project) override { return Answer(project, Project); }
    HRESULT GetConfigurationName(std::u16string& name) override { return Answer(name, Configuration); }
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override { return Answer(device, ChainDevice); }
    HRESULT GetDeviceName(std::u16string& name) override { return Answer(name, DeviceName); }
    // Both index getters answer ChainIndex, so a link off any chain answers -1 to both.
    HRESULT GetIndex(int32_t& index) override { return Answer(index, ChainIndex); }
    HRESULT GetChainIndex(int32_t& index) override { return Answer(index, ChainIndex); }
    // The new name is stored in UTF-8, so later GetDeviceName calls and the records made by other
    // doubles show it.
    HRESULT SetDeviceName(const std::u16string& name) override {
        DeviceName = Utf8(name);
        return rtl::S_OK;
    }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override { return Answer(project, nullptr); }
    // IDeviceLink_Internal
    bool RefreshStatus() override { return false; }
    void DetachFromChain() override {}
    ComPtr<INexusPort> GetPort() override { return Port; }
    // The position text is built from ChainIndex: 3 gives "1/3", and -1 gives an empty text.
    std::string GetPositionText() override {
        return ChainIndex < 0 ? std::string() : "1/" + std::to_string(ChainIndex);
    }
    void ReleaseDevice() override {}

    std::string DeviceName;
    // Typed as TDevice, so a test can read and set its own device double's fields directly;
    // GetDevice still answers it as an INexusDevice.
    ComPtr<TDevice> Device;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    ComPtr<TCore> Core;
    ComPtr<gorvik::IProject> Project;
    std::string Configuration;
    ComPtr<gorvik::IProcessFlow> ProcessFlow;
    ComPtr<gorvik::IProcessFlow> DownloadFlow;
    ComPtr<INexusPort> Port;
    int32_t ChainIndex = -1; // -1: on no chain
    bool Running = false;

protected:
    TLinkDoubleOf() = default;
};

template <class TDevice = gorvik::INexusDevice, class TCore = gorvik::INexusCore>
class TBoardLinkDoubleOf : public TLinkDoubleOf<gorvik::IDeviceLink_Board, TDevice, TCore> {
public:
    // A board link with only its device name set; every other field keeps its default until the
    // test sets it.
    static ComPtr<TBoardLinkDoubleOf> Create(std::string deviceName = {}) {
        ComPtr<TBoardLinkDoubleOf> link(rtl::MakeCounted<TBoardLinkDoubleOf>());
        link->DeviceName = std::move(deviceName);
        return link;
    }

protected:
    TBoardLinkDoubleOf() = default;
};
using TBoardLinkDouble = TBoardLinkDoubleOf<>;

// A hard link: the vendor tool's answers, its configurations per project path as the model words
// them, the matching-project answer, and every assignment recorded (Assigned) before Assigning runs.
template <class TDevice = gorvik::INexusDevice, class TCore = gorvik::INexusCore>
class THardLinkDoubleOf : public TLinkDoubleOf<gorvik::IDeviceLink_Hard, TDevice, TCore> {
public:
    // A hard link with its name, project and configuration set; the project pointer is taken into
    // the counted Project field.
    static ComPtr<THardLinkDoubleOf> Create(std::string deviceName = {}, gorvik::IProject* project = nullptr,
                                            std::string configuration = {}) {
        ComPtr<THardLinkDoubleOf> link(rtl::MakeCounted<THardLinkDoubleOf>());
        link->DeviceName = std::move(deviceName);
        link->Project = project;
        link->Configuration = std::move(configuration);
        return link;
    }

    ComPtr<gorvik::IProjectLink> GetProjectLink() override { return nullptr; }
    void UpdateOutputFolder() override {}
    void RebuildStages() override {}
    void ResetFlows() override {}
    bool UpdateFlowStates() override { return false; }
    bool IsVendorToolInstalled() override { return VendorToolInstalled; }
    // Both the version check and CanUseVendorTool answer VendorToolUsable, so one flag turns the
    // vendor tool on for both questions.
    bool IsVendorToolVersionSupported() override { return VendorToolUsable; }
    std::string GetVendorToolText() override { return VendorToolText; }
    bool CanUseVendorTool() override { return VendorToolUsable; }
    bool HasFlashFile() override { return false; }
    bool HasMatchingProject() override { return MatchingProject; }
    // Asks the project link for its path, checked with rtl::CheckResult. The first Configurations
    // entry with exactly that path supplies the answer; an empty text comes back when none
    // matches.
    std::string GetMatchingConfigurations(gorvik::IProjectLink* projectLink) override {
        std::u16string path;
        rtl::CheckResult(projectLink->GetProjectPath(path));
        for (const auto& [projectPath, text] : Configurations)
            if (projectPath == Utf8(path))
                return text;
        return {};
    }
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override { return false; }
    // The assignment is recorded before Assigning runs, so the hook sees its own assignment in
    // Assigned, e.g. "/bench/Soft.PrjEmb | Debug".
    void AssignProject(gorvik::IProjectLink* projectLink, const std::string& configuration) override {
        std::u16string path;
        rtl::CheckResult(projectLink->GetProjectPath(path));
        Assigned.push_back(Utf8(path) + " | " + configuration);
        if (Assigning)
            Assigning();
    }
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override { return false; }
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override { return false; }
    // this-> is needed because DeviceName lives in a base class that depends on the template
    // parameters, and unqualified lookup does not search such a base.
    void ChangeDevice(const std::string& name) override { this->DeviceName = name; }
    void BindScannedDevice(gorvik::IJTagDevice*) override {}

    bool VendorToolInstalled = false;
    bool VendorToolUsable = false;
    std::string VendorToolText;
    bool MatchingProject = false;
    // Project path -> the configurations text GetMatchingConfigurations answers.
    std::vector<std::pair<std::string, std::string>> Configurations;
    std::vector<std::string> Assigned; // "<project path> | <configuration>"
    std::function<void()> Assigning;

protected:
    THardLinkDoubleOf() = default;
};
using THardLinkDouble = THardLinkDoubleOf<>;

// A soft link: its cores, as SetCores gives them, and its hard device's link.
template <class TDevice = gorvik::INexusDevice, class TCore = gorvik::INexusCore>
class TSoftLinkDoubleOf : public TLinkDoubleOf<gorvik::IDeviceLink_Soft, TDevice, TCore> {
public:
    static ComPtr<TSoftLinkDoubleOf> Create(std::string deviceName = {}) {
        ComPtr<TSoftLinkDoubleOf> link(rtl::MakeCounted<TSoftLinkDoubleOf>());
        link->DeviceName = std::move(deviceName);
        return link;
    }

    // The first core is kept only if it is a TCore (dynamic_cast), so any other core leaves Core
    // nil. The second core is kept as given.
    void SetCores(gorvik::INexusCore* core, gorvik::INexusCore* secondCore) override {
        this->Core = dynamic_cast<TCore*>(core);
        SecondCore = secondCore;
    }
    ComPtr<gorvik::INexusCore> GetSecondCore() override { return SecondCore; }
    ComPtr<gorvik::IDeviceLink_Hard> GetHardDeviceLink() override { return HardLink; }
    ComPtr<gorvik::IProject> FindEmbeddedProject() override { return nullptr; }

    ComPtr<gorvik::INexusCore> SecondCore;
    ComPtr<gorvik::IDeviceLink_Hard> HardLink;

protected:
    TSoftLinkDoubleOf() = default;
};
using TSoftLinkDouble = TSoftLinkDoubleOf<>;

// A device as found on a chain: its name, id and position.
class TChainDeviceDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingJTagDevice> {
public:
    static ComPtr<TChainDeviceDouble> Create(std::string name = {}) {
        ComPtr<TChainDeviceDouble> device(rtl::MakeCounted<TChainDeviceDouble>());
        device->Name = std::move(name);
        return device;
    }
    // A device of that id at that place on its chain.
    static ComPtr<TChainDeviceDouble> WithId(uint32_t id, int32_t position = 0) {
        ComPtr<TChainDeviceDouble> device = Create();
        device->JTagId = id;
        device->Position = position;
        return device;
    }
    HRESULT GetName(std::u16string& name) override { return Answer(name, Name); }
    HRESULT GetDescription(gorvik::IJTagDeviceDescription** description) override {
        return Answer(description, nullptr);
    }
    HRESULT GetJTagId(uint32_t& id) override { return Answer(id, JTagId); }
    HRESULT GetChainPosition(int32_t& position) override { return Answer(position, Position); }

    std::string Name;
    // The default id every chain device answers unless the test sets another.
    uint32_t JTagId = 0x0141436B;
    int32_t Position = 0;

protected:
    TChainDeviceDouble() = default;
};

// A design core with the texts the rows and panels read and its embedded project. Downloads fail
// loudly unless the core was made to record them.
class TCoreDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusCore> {
public:
    // A core of the given kind with the default designator "U1" and library reference "CORE"
    // unless given.
    static ComPtr<TCoreDouble> Create(uint8_t kind, std::string designator = "U1",
                                      std::string reference = "CORE") {
        ComPtr<TCoreDouble> core(rtl::MakeCounted<TCoreDouble>());
        core->Kind = kind;
        core->Designator = std::move(designator);
        core->LibraryReference = std::move(reference);
        return core;
    }
    // A core with its program file and that file's state.
    static ComPtr<TCoreDouble> WithProgram(uint8_t kind, std::string programFile,
                                           int32_t state = gorvik::cpsNotComputed) {
        ComPtr<TCoreDouble> core = Create(kind);
        core->ProgramFilePath = std::move(programFile);
        core->ProgramState = state;
        return core;
    }
    // A core (designator `name`) that writes each download into `calls` as "<name>.DownloadProgram".
    static ComPtr<TCoreDouble> Recording(std::vector<std::string>& calls, std::string name) {
        ComPtr<TCoreDouble> core = Create(0, std::move(name));
        core->FCalls = &calls;
        return core;
    }

    HRESULT GetEmbeddedProjectPath(std::u16string& path) override {
        return Answer(path, EmbeddedProjectPath);
    }
    HRESULT GetEmbeddedProject(gorvik::IProject** project) override {
        return Answer(project, EmbeddedProject);
    }
    // Without a list, the download goes to the failing base class. With one, it records e.g.
    // "U3.DownloadProgram" and succeeds, whatever the target.
    HRESULT DownloadProgram(gorvik::INexusDevice* target) override {
        if (!FCalls)
            return gorvik::fakes::TFailingNexusCore::DownloadProgram(target);
        FCalls->push_back(Designator + ".DownloadProgram");
        return rtl::S_OK;
    }
    HRESULT GetKind(uint8_t& kind) override { return Answer(kind, Kind); }
    HRESULT GetComponentDesignator(std::u16string& text) override { return Answer(text, Designator); }
    // The base designator answers the same Designator, so a core never differs from its base.
    HRESULT GetBaseComponentDesignator(std::u16string& text) override { return Answer(text, Designator); }
    HRESULT GetLibraryReference(std::u16string& text) override { return Answer(text, LibraryReference); }
    HRESULT GetProgramFilePath(std::u16string& path) override { return Answer(path, ProgramFilePath); }
    HRESULT GetProgramState(int32_t& state) override { return Answer(state, ProgramState); }
    // The core never has child cores.
    HRESULT GetChildCoreCount(int32_t& count) override { return Answer(count, 0); }
    HRESULT GetConfigurationText(std::u16string& text) override { return Answer(text, ConfigurationText); }

    uint8_t Kind = 0;
    std::string Designator;
    std::string LibraryReference;
    std::string ProgramFilePath;
    int32_t ProgramState = gorvik::cpsNotComputed;
    std::string EmbeddedProjectPath;
    ComPtr<gorvik::IProject> EmbeddedProject;
    std::string ConfigurationText;

protected:
    TCoreDouble() = default;

private:
    std::vector<std::string>* FCalls = nullptr; // the test's call list, when recording
};

// A port that holds the three lists it is given; scans only record their arguments.
class TPortDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusPort_Internal> {
public:
    static ComPtr<TPortDouble> Create(std::string id, uint8_t kind = gorvik::kPortKindLive,
                                      std::string description = {}) {
        ComPtr<TPortDouble> port(rtl::MakeCounted<TPortDouble>());
        port->PortId = std::move(id);
        port->PortKind = kind;
        port->Description = std::move(description);
        return port;
    }

    // INexusPort
    HRESULT GetJtagPort(gorvik::IJtagPort** port) override {
        *port = ComPtr<gorvik::IJtagPort>(JtagPort).detach();
        return rtl::S_OK;
    }
    HRESULT GetPortId(std::u16string& id) override {
        id = Wide(PortId);
        return rtl::S_OK;
    }
    HRESULT GetDescription(std::u16string& description) override {
        description = Wide(Description);
        return rtl::S_OK;
    }
    // The counts are the sizes of the three lists, so adding or deleting a link changes them at
    // once.
    HRESULT GetBoardCount(int32_t& count) override { return Count(Boards, count); }
    HRESULT GetHardDeviceCount(int32_t& count) override { return Count(HardDevices, count); }
    HRESULT GetSoftDeviceCount(int32_t& count) override { return Count(SoftDevices, count); }
    // The port has no soft processors: the count is 0 and GetSoftProcessor answers nil.
    HRESULT GetSoftProcessorCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }
    HRESULT GetBoard(int32_t index, IDeviceLink** link) override { return Item(Boards, index, link); }
    // OnReadHardDevice runs before the item is looked up, even for an index out of range, so a
    // test can change the lists between a count and a read.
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
    // INexusPort_Internal
    uint8_t GetPortKind() override { return PortKind; }
    // Attaching only takes the new kind; the JTAG port given is not kept.
    void Attach(gorvik::IJtagPort*, uint8_t kind) override { PortKind = kind; }
    void SaveState(gorvik::IOptionsWriter*, const std::string&) override {}
    gorvik::TChannelSet LoadState(gorvik::IOptionsReader*, const std::string&) override { return {}; }
    // Answers Connected whatever flag the caller passes.
    bool TestConnection(bool) override { return Connected; }
    // std::to_string promotes the uint8_t options to int, so they print as a number, e.g. "Scan 3
    // 1 0" for bits 3, options 1 and offset 0. The channels come back unchanged.
    gorvik::TChannelSet Scan(gorvik::TChannelSet channels, uint8_t options, INexusPort*, int32_t offset) override {
        Calls.push_back("Scan " + std::to_string(channels.Bits) + " " + std::to_string(options) + " " +
                        std::to_string(offset));
        return channels;
    }
    // The flags print as "1" or "0" after promotion, e.g. "ScanAndMatch 3 1 0 0". The answer is
    // always an empty channel set.
    gorvik::TChannelSet ScanAndMatch(gorvik::TChannelSet channels, bool rescan, bool force, INexusPort*,
                                     int32_t offset) override {
        Calls.push_back("ScanAndMatch " + std::to_string(channels.Bits) + " " + std::to_string(rescan) + " " +
                        std::to_string(force) + " " + std::to_string(offset));
        return {};
    }
    // Clears all three lists without recording anything.
    void ClearDevices() override {
        Boards.clear();
        HardDevices.clear();
        SoftDevices.clear();
    }
    int32_t AddBoard(IDeviceLink* link) override { return Append(Boards, link); }
    int32_t AddHardDevice(IDeviceLink* link) override { return Append(HardDevices, link); }
    int32_t AddSoftDevice(IDeviceLink* link) override { return Append(SoftDevices, link); }
    // Erases by position without checking, so index must name an existing entry of that list.
    void DeleteBoard(int32_t index) override { Boards.erase(Boards.begin() + index); }
    void DeleteHardDevice(int32_t index) override { HardDevices.erase(HardDevices.begin() + index); }
    void DeleteSoftDevice(int32_t index) override { SoftDevices.erase(SoftDevices.begin() + index); }
    bool SoftChainMatchesProject() override { return SoftChainMatching; }

    std::string PortId;
    std::string Description;
    ComPtr<gorvik::IJtagPort> JtagPort; // nil unless the test gives the library's port
    uint8_t PortKind = gorvik::kPortKindLive;
    bool Connected = true;
    bool SoftChainMatching = true;
    std::vector<ComPtr<IDeviceLink>> Boards;
    std::vector<ComPtr<IDeviceLink>> HardDevices;
    std::vector<ComPtr<IDeviceLink>> SoftDevices;
    std::vector<std::string> Calls;
    // Runs whenever a hard device link is read.
    std::function<void()> OnReadHardDevice;

protected:
    TPortDouble() = default;
    static HRESULT Count(const std::vector<ComPtr<IDeviceLink>>& list, int32_t& count) {
        count = static_cast<int32_t>(list.size());
        return rtl::S_OK;
    }
    // *link is set to nil first, so a caller never sees an old pointer. An index past the end,
    // e.g. 2 in a two-entry list, answers E_UNEXPECTED.
    static HRESULT Item(const std::vector<ComPtr<IDeviceLink>>& list, int32_t index, IDeviceLink** link) {
        *link = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return rtl::E_UNEXPECTED;
        *link = ComPtr<IDeviceLink>(list[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }
    // Answers the new entry's index, e.g. 0 for the first link added; the list holds its own
    // counted reference.
    static int32_t Append(std::vector<ComPtr<IDeviceLink>>& list, IDeviceLink* link) {
        list.emplace_back(link);
        return static_cast<int32_t>(list.size()) - 1;
    }
};

// ---- The executor -----------------------------------------------------------------------------------

// Records every operation the Devices view runs, in order, as "<Operation> <parameters>": a link by
// its device name ("nil" for none), a flag as True or False, a flow by its name
// ("RunProcessFlow <flow> <whole>"), "SetDevicesView view|nil". The state questions are not recorded.
// The calls go to the test's own list when it gives one; OnRun runs after each one is recorded.
// The view it is given is kept, not counted, as the executor keeps it; copies to the virtual port
// are kept in Copied.
class TCommandsDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchCommands> {
public:
    // This double keeps its calls in its own FOwnCalls list, which Calls refers to.
    static ComPtr<TCommandsDouble> Create() { return rtl::MakeCounted<TCommandsDouble>(); }
    // This double records into the test's list, which must outlive it, so several doubles can
    // write one shared sequence.
    static ComPtr<TCommandsDouble> Create(std::vector<std::string>& calls) {
        return rtl::MakeCounted<TCommandsDouble>(calls);
    }

    ComPtr<gorvik::INexusWorkbenchContext> GetDevicesView() override { return View; }
    // Only the raw pointer is kept. The record says whether a view or nil was given, not which
    // view.
    void SetDevicesView(gorvik::INexusWorkbenchContext* view) override {
        View = view;
        Record(view ? "SetDevicesView view" : "SetDevicesView nil");
    }
    os::HWND GetWindowHandle() override { return nullptr; }
    void ShowDevicesView(const char* parameters) override { Run("ShowDevicesView", parameters); }
    // State questions leave every out-parameter untouched and record nothing.
    void GetShowDevicesViewState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunDeviceListAction(const char* parameters) override { Run("RunDeviceListAction", parameters); }
    void GetDeviceListActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {
    }
    void RunDeviceAction(const char* parameters) override { Run("RunDeviceAction", parameters); }
    void GetDeviceActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunChainAction(const char* parameters) override { Run("RunChainAction", parameters); }
    void GetChainActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t, uint8_t&) override {}
    void RunHardDeviceFlowAction(const char* parameters) override {
        Run("RunHardDeviceFlowAction", parameters);
    }
    void GetHardDeviceFlowActionState(const char*, BOOL32&, BOOL32&, BOOL32&, char*, int32_t,
                                      uint8_t&) override {}
    void BrowsePhysicalDevices(const char* parameters) override { Run("BrowsePhysicalDevices", parameters); }
    void ProgramFirmware(const std::string& fileName, gorvik::INexusPort_Internal*) override {
        Record("ProgramFirmware " + fileName);
    }
    // Records the two flags in order, e.g. "DownloadToHardDevice True False" for a whole-flow run
    // that is not download-only.
    void DownloadToHardDevice(gorvik::IDeviceLink_Hard*, bool runWholeFlow, bool downloadOnly) override {
        Record(std::string("DownloadToHardDevice ") + Flag(runWholeFlow) + " " + Flag(downloadOnly));
    }
    // A nil flow leaves the name empty, giving "RunProcessFlow  True" with two spaces.
    void RunProcessFlow(gorvik::IDeviceLink_Hard*, gorvik::IProcessFlow* flow, bool whole) override {
        std::u16string name;
        if (flow)
            rtl::CheckResult(flow->GetName(name));
        Record("RunProcessFlow " + Utf8(name) + " " + Flag(whole));
    }
    void CompileSoftDeviceProgram(gorvik::IDeviceLink_Soft* link) override {
        Record("CompileSoftDeviceProgram " + NameOf(link));
    }
    void DownloadSoftDeviceProgram(gorvik::IDeviceLink_Soft* link) override {
        Record("DownloadSoftDeviceProgram " + NameOf(link));
    }
    void InvalidateCachedLists() override { Record("InvalidateCachedLists"); }
    // The link is held counted in Copied before the call is recorded, so an OnRun hook can already
    // find it there.
    void CopyHardDeviceToVirtualPort(gorvik::IDeviceLink_Hard* link) override {
        Copied.emplace_back(link);
        Record("CopyHardDeviceToVirtualPort " + NameOf(link));
    }

    // Bound either to FOwnCalls or to the test's list for the double's whole life.
    std::vector<std::string>& Calls;
    std::function<void()> OnRun;
    gorvik::INexusWorkbenchContext* View = nullptr; // not counted
    std::vector<ComPtr<gorvik::IDeviceLink_Hard>> Copied;

protected:
    TCommandsDouble() : Calls(FOwnCalls) {}
    explicit TCommandsDouble(std::vector<std::string>& calls) : Calls(calls) {}
    // A nil parameter text becomes empty, leaving a trailing space, e.g. "ShowDevicesView ".
    void Run(const char* operation, const char* parameters) {
        Record(std::string(operation) + " " + (parameters ? parameters : ""));
    }
    // The call is in Calls before OnRun runs, so the hook sees it last in the list.
    void Record(std::string call) {
        Calls.push_back(std::move(call));
        if (OnRun)
            OnRun();
    }
    static const char* Flag(bool value) { return value ? "True" : "False"; }
    // A nil link is written "nil"; any other link gives its device name, checked with
    // rtl::CheckResult.
    static std::string NameOf(gorvik::IDeviceLink* link) {
        std::u16string name;
        if (!link)
            return "nil";
        rtl::CheckResult(link->GetDeviceName(name));
        return Utf8(name);
    }
    std::vector<std::string> FOwnCalls;
};

// ---- Preferences and flow-run reporter ---------------------------------------------------------------

// Plain fields with the workspace's defaults; setters store without announcing.
class TPreferencesDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchPreferences_Internal> {
public:
    static ComPtr<TPreferencesDouble> Create() { return rtl::MakeCounted<TPreferencesDouble>(); }

    // Live changes only through SetLive, or when the test sets the field directly.
    bool IsLive() override { return Live; }
    // Going live stays off while another instance holds the ports, as the workspace's does.
    void SetLive(bool value) override { Live = value && !PortsHeldElsewhere; }
    bool GetLiveAtStartup() override { return LiveAtStartup; }
    void SetLiveAtStartup(bool value) override { LiveAtStartup = value; }
    bool GetPoll() override { return Poll; }
    void SetPoll(bool value) override { Poll = value; }
    int32_t GetPollInterval() override { return PollInterval; }
    void SetPollInterval(int32_t value) override { PollInterval = value; }
    bool GetIgnoreMemoryCoreDates() override { return IgnoreMemoryCoreDates; }
    void SetIgnoreMemoryCoreDates(bool value) override { IgnoreMemoryCoreDates = value; }
    bool GetIgnoreProjectSources() override { return IgnoreProjectSources; }
    void SetIgnoreProjectSources(bool value) override { IgnoreProjectSources = value; }
    bool GetIgnoreVendorToolsVersion() override { return IgnoreVendorToolsVersion; }
    void SetIgnoreVendorToolsVersion(bool value) override { IgnoreVendorToolsVersion = value; }
    bool GetShowResultsSummary() override { return ShowResultsSummary; }
    void SetShowResultsSummary(bool value) override { ShowResultsSummary = value; }
    int32_t GetJTagTicks() override { return JTagTicks; }
    void SetJTagTicks(int32_t value) override { JTagTicks = value; }
    bool GetUseAnimationEffects() override { return UseAnimationEffects; }
    void SetUseAnimationEffects(bool value) override { UseAnimationEffects = value; }
    bool GetExpandFlowsOnMouseHover() override { return ExpandFlowsOnMouseHover; }
    void SetExpandFlowsOnMouseHover(bool value) override { ExpandFlowsOnMouseHover = value; }
    int32_t GetMouseHoverDelay() override { return MouseHoverDelay; }
    void SetMouseHoverDelay(int32_t value) override { MouseHoverDelay = value; }
    bool GetAutoShowCustomInstruments() override { return AutoShowCustomInstruments; }
    void SetAutoShowCustomInstruments(bool value) override { AutoShowCustomInstruments = value; }
    bool ArePortsHeldElsewhere() override { return PortsHeldElsewhere; }
    int32_t GetFirmwareAutoUpdateInterval() override { return FirmwareAutoUpdateInterval; }
    void SetFirmwareAutoUpdateInterval(int32_t value) override { FirmwareAutoUpdateInterval = value; }
    std::string GetFirmwareProviderList() override { return FirmwareProviderList; }
    void SetFirmwareProviderList(const std::string& value) override { FirmwareProviderList = value; }
    void Load(gorvik::IOptionsReader*) override {}
    void Save(gorvik::IOptionsWriter*) override {}
    // Counts the announcements the model makes, so a test can tell how many times it announced a
    // change.
    void NotifyChanged() override { ++ChangeNotifications; }

    bool Live = false;
    bool LiveAtStartup = true;
    bool Poll = true;
    int32_t PollInterval = 10;
    bool IgnoreMemoryCoreDates = true;
    bool IgnoreProjectSources = false;
    bool IgnoreVendorToolsVersion = false;
    bool ShowResultsSummary = true;
    int32_t JTagTicks = 4;
    bool UseAnimationEffects = true;
    bool ExpandFlowsOnMouseHover = true;
    int32_t MouseHoverDelay = 250;
    bool AutoShowCustomInstruments = false;
    bool PortsHeldElsewhere = false;
    int32_t FirmwareAutoUpdateInterval = 1440;
    std::string FirmwareProviderList;
    int32_t ChangeNotifications = 0;

protected:
    TPreferencesDouble() = default;
};

// Records what flows report; lines and errors only while the summary is on, as the reporter does.
class TRunnerDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessFlowRunner_Internal> {
public:
    static ComPtr<TRunnerDouble> Create() { return rtl::MakeCounted<TRunnerDouble>(); }

    // A nil flow records an empty caption. GetCaption's result is not checked, and OnBeginRun runs
    // after the caption is in Begun.
    HRESULT BeginRun(gorvik::IProcessFlow* flow) override {
        std::u16string caption;
        if (flow)
            flow->GetCaption(caption);
        Begun.push_back(Utf8(caption));
        if (OnBeginRun)
            OnBeginRun();
        return rtl::S_OK;
    }
    // The call succeeds whether or not the line was kept.
    HRESULT AddSummaryLine(const std::u16string& flowName, const std::u16string& key, const std::u16string& value,
                           const std::u16string& section) override {
        if (SummaryEnabled)
            SummaryLines.push_back(Utf8(flowName) + "|" + Utf8(key) + "|" + Utf8(value) + "|" + Utf8(section));
        return rtl::S_OK;
    }
    HRESULT AddError(const std::u16string& kind, const std::u16string& text) override {
        if (SummaryEnabled)
            Errors.push_back(Utf8(kind) + "|" + Utf8(text));
        return rtl::S_OK;
    }
    HRESULT EnableSummary() override {
        SummaryEnabled = true;
        return rtl::S_OK;
    }
    HRESULT DisableSummary() override {
        SummaryEnabled = false;
        return rtl::S_OK;
    }
    // Reports the same flag that EnableSummary and DisableSummary set.
    HRESULT IsSummaryEnabled(BOOL32& enabled) override {
        enabled = rtl::ToBool32(SummaryEnabled);
        return rtl::S_OK;
    }
    // Hands out a counted reference to the uncounted Context, so the caller releases only its own
    // reference.
    HRESULT GetContext(rtl::IInterface** context) override {
        *context = ComPtr<rtl::IInterface>(Context).detach();
        return rtl::S_OK;
    }
    HRESULT SetContext(rtl::IInterface* context) override {
        Context = context;
        return rtl::S_OK;
    }
    // Counts finished runs; the workspace's FinishRun forwards here.
    void FinishRun() override { ++FinishedRuns; }

    bool SummaryEnabled = false;
    rtl::IInterface* Context = nullptr; // not counted, as the reporter keeps it
    std::vector<std::string> Begun; // captions of the flows that began
    std::function<void()> OnBeginRun; // when a flow is told to have begun
    std::vector<std::string> SummaryLines; // flow|key|value|section
    std::vector<std::string> Errors; // kind|text
    int32_t FinishedRuns = 0;

protected:
    TRunnerDouble() = default;
};

// ---- The workspace ----------------------------------------------------------------------------------

// The workspace as the device model sees it. Ports[0] stands for the virtual port; the device
// lists run over Ports; update nesting, notifications, chain notices and the other calls of the
// device model are recorded in Calls.
class TWorkspaceDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusWorkspace_Internal> {
public:
    // Made with fresh preferences, a fresh runner and the model's own last-state manager. It
    // starts with no ports, no project links and no Commands until the test adds them.
    static ComPtr<TWorkspaceDouble> Create() {
        ComPtr<TWorkspaceDouble> workspace(rtl::MakeCounted<TWorkspaceDouble>());
        workspace->Preferences = TPreferencesDouble::Create();
        workspace->Runner = TRunnerDouble::Create();
        workspace->LastStateManager = gorvik::TNexusWorkbenchLastStateManager::Create();
        return workspace;
    }

    // ---- INexusWorkspace
    HRESULT IsHardwarePresent(BOOL32& present) override {
        present = rtl::ToBool32(HardwarePresent);
        return rtl::S_OK;
    }
    HRESULT GetPortCount(int32_t& count) override {
        count = static_cast<int32_t>(Ports.size());
        return rtl::S_OK;
    }
    HRESULT GetPort(int32_t index, INexusPort** port) override { return Item(Ports, index, port); }
    HRESULT GetProjectLinkCount(int32_t& count) override {
        count = static_cast<int32_t>(ProjectLinks.size());
        return rtl::S_OK;
    }
    HRESULT GetProjectLink(int32_t index, gorvik::IProjectLink** link) override {
        return Item(ProjectLinks, index, link);
    }
    HRESULT GetPCBProjectLinkCount(int32_t& count) override {
        count = static_cast<int32_t>(PCBProjectLinks.size());
        return rtl::S_OK;
    }
    HRESULT GetPCBProjectLink(int32_t index, gorvik::IPCBProjectLink** link) override {
        return Item(PCBProjectLinks, index, link);
    }
    HRESULT GetProcessFlowRunner(gorvik::IProcessFlowRunner** runner) override {
        *runner = ComPtr<gorvik::IProcessFlowRunner>(Runner).detach();
        return rtl::S_OK;
    }
    HRESULT GetPreferences(gorvik::INexusWorkbenchPreferences** preferences) override {
        *preferences = ComPtr<gorvik::INexusWorkbenchPreferences>(Preferences).detach();
        return rtl::S_OK;
    }
    // Answers from ProjectCores by name (letter case ignored), whatever the project.
    HRESULT FindProjectCore(const std::u16string& coreName, gorvik::IProject* project,
                            gorvik::INexusCore** core) override {
        *core = nullptr;
        std::u16string path;
        if (project)
            rtl::CheckResult(project->GetFullPath(path));
        Record("FindProjectCore " + Utf8(coreName) + " " + (project ? Utf8(path) : std::string("nil")));
        for (const auto& [name, found] : ProjectCores)
            if (rtl::SameText(name, Utf8(coreName))) {
                *core = ComPtr<gorvik::INexusCore>(found).detach();
                break;
            }
        return rtl::S_OK;
    }

    // ---- INexusWorkspace_Internal
    void Start() override { Record("Start"); }
    void LoadGeneralSettings() override { Record("LoadGeneralSettings"); }
    void SaveGeneralSettings() override { Record("SaveGeneralSettings"); }
    void SetStoredConfiguration(const std::string& name, const std::string& value) override {
        Record("SetStoredConfiguration " + name + "=" + value);
    }
    // The same text is answered for any view name.
    std::string GetViewParameters(const std::string&) override { return "PortID=ALL|Description=All Connected Devices"; }
    void BeforeLiveChange() override { Record("BeforeLiveChange"); }
    void Refresh() override { Record("Refresh"); }
    // Records "ScanPorts forced" or "ScanPorts poll" and scans nothing.
    void ScanPorts(bool force) override { Record(std::string("ScanPorts ") + (force ? "forced" : "poll")); }
    void RefreshHardDeviceLink(gorvik::IDeviceLink_Hard* link, bool notify) override {
        Record("RefreshHardDeviceLink " + NameOf(link) + (notify ? " notify" : ""));
    }
    void RefreshPortLinks(INexusPort* port, bool notify) override {
        Record("RefreshPortLinks " + IdOf(port) + (notify ? " notify" : ""));
    }
    void RefreshAllLinks(bool notify) override { Record(std::string("RefreshAllLinks") + (notify ? " notify" : "")); }
    uint8_t GetLiveState() override { return LiveState; }
    bool IsHardwareFound() override { return HardwareFound; }
    void SetHardwarePresent(bool value, bool force) override {
        // Recorded before the field changes, so if this call is in FailingCalls, HardwarePresent
        // keeps its old value; e.g. "SetHardwarePresent true forced".
        Record("SetHardwarePresent ", value ? "true" : "false", force ? " forced" : "");
        HardwarePresent = value;
    }
    void BeginUpdate() override {
        // The nesting count changes before recording, so a failing BeginUpdate or EndUpdate still
        // leaves the count changed.
        ++UpdateNesting;
        Record("BeginUpdate");
    }
    void EndUpdate() override {
        --UpdateNesting;
        Record("EndUpdate");
    }
    void ProcessPendingPoll() override { Record("ProcessPendingPoll"); }
    void ApplyPollSettings() override { Record("ApplyPollSettings"); }
    // Matches by object identity, not by port id, and answers -1 for a port not in Ports.
    int32_t IndexOfPort(INexusPort* port) override {
        for (size_t i = 0; i < Ports.size(); ++i)
            if (rtl::SameObject(Ports[i].get(), port))
                return static_cast<int32_t>(i);
        return -1;
    }
    // Each total adds every port's count in Ports order; the matching getter below walks the ports
    // in the same order.
    int32_t GetBoardCount() override { return Sum(&INexusPort::GetBoardCount); }
    ComPtr<IDeviceLink> GetBoard(int32_t index) override {
        return Running(index, &INexusPort::GetBoardCount, &INexusPort::GetBoard);
    }
    int32_t GetHardDeviceCount() override { return Sum(&INexusPort::GetHardDeviceCount); }
    ComPtr<IDeviceLink> GetHardDevice(int32_t index) override {
        return Running(index, &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice);
    }
    int32_t GetSoftDeviceCount() override { return Sum(&INexusPort::GetSoftDeviceCount); }
    ComPtr<IDeviceLink> GetSoftDevice(int32_t index) override {
        return Running(index, &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice);
    }
    int32_t GetProcessorCount() override { return Sum(&INexusPort::GetSoftProcessorCount); }
    ComPtr<IDeviceLink> GetProcessor(int32_t index) override {
        return Running(index, &INexusPort::GetSoftProcessorCount, &INexusPort::GetSoftProcessor);
    }
    void SendNotification(gorvik::INexusNotification* notification) override {
        // The code is kept in Notifications before Record, which may throw. OnNotification runs
        // only after a successful record.
        int32_t code = 0;
        rtl::CheckResult(notification->GetCode(code));
        Notifications.push_back(code);
        Record("SendNotification ", std::to_string(code));
        if (OnNotification)
            OnNotification(code);
    }
    void HandleNotification(rtl::IInterface*) override { Record("HandleNotification"); }
    void DisableDocumentNotifications() override { Record("DisableDocumentNotifications"); }
    void EnableDocumentNotifications() override { Record("EnableDocumentNotifications"); }
    void NotifyChainsChanged(INexusPort* port, gorvik::TChannelSet channels) override {
        // A nil port or an empty channel set is neither recorded nor failed.
        if (!port || channels.Empty())
            return;
        Record("NotifyChainsChanged " + IdOf(port) + " " + std::to_string(channels.Bits));
    }
    void ShowMessagesPanel() override { Record("ShowMessagesPanel"); }
    // Forwards to the runner, so the count of finished runs is read from Runner->FinishedRuns.
    void FinishRun() override { Runner->FinishRun(); }
    void BeginFlowRun() override { ++RunsUnderWay; }
    void EndFlowRun() override { --RunsUnderWay; }
    // Busy while set, or while a run is under way.
    bool IsBusy() override { return Busy || RunsUnderWay > 0; }
    void StopAllFlows() override { Record("StopAllFlows"); }
    // A nil project never matches. The answer is the first link whose project is the same object,
    // compared by identity.
    ComPtr<gorvik::IProjectLink> FindProjectLink(gorvik::IProject* project) override {
        for (const auto& link : ProjectLinks) {
            ComPtr<gorvik::IProject> linked;
            rtl::CheckResult(link->GetProject(linked.put()));
            if (linked && project && rtl::SameObject(linked.get(), project))
                return link;
        }
        return nullptr;
    }
    // Answers ProjectConfiguration for any device name and mode when it is set.
    bool FindProjectConfiguration(const std::string& deviceName, uint8_t matchMode,
                                  ComPtr<gorvik::IProjectLink>& projectLink, std::string& configuration) override {
        // Recorded with the mode as a number; both outputs are cleared before the answer, so a
        // false answer leaves them empty.
        Record("FindProjectConfiguration " + deviceName + " " + std::to_string(matchMode));
        projectLink = nullptr;
        configuration.clear();
        if (!ProjectConfiguration)
            return false;
        projectLink = ProjectConfiguration->first;
        configuration = ProjectConfiguration->second;
        return true;
    }
    void CloseInstrumentViews() override { Record("CloseInstrumentViews"); }
    void CheckSoftChain(INexusPort* port, bool notify) override {
        Record("CheckSoftChain " + IdOf(port) + (notify ? " notify" : ""));
    }
    // Port ids are compared exactly, and the first port with that id is answered as its internal
    // interface.
    ComPtr<gorvik::INexusPort_Internal> FindPortById(const std::string& portId) override {
        for (const auto& port : Ports)
            if (IdOf(port.get()) == portId)
                return port.As<gorvik::INexusPort_Internal>();
        return nullptr;
    }
    ComPtr<gorvik::INexusWorkbenchCommands> GetCommands() override { return Commands; }
    int32_t GetRecentDeviceCount() override { return static_cast<int32_t>(RecentDevices.size()); }
    // at() throws std::out_of_range for an index outside RecentDevices.
    std::string GetRecentDevice(int32_t index) override { return RecentDevices.at(static_cast<size_t>(index)); }
    void AddRecentDevice(const std::string& name) override {
        // Recorded first, so if this call is in FailingCalls the name is never added to the list.
        Record("AddRecentDevice " + name);
        RecentDevices.push_back(name);
    }
    ComPtr<gorvik::INexusWorkbenchLastStateManager> GetLastStateManager() override { return LastStateManager; }
    void SuspendProjectRefresh() override { Record("SuspendProjectRefresh"); }
    void ResumeProjectRefresh() override { Record("ResumeProjectRefresh"); }
    bool IsFirmwareUpdateAvailable(gorvik::INexusDevice*) override { return FirmwareUpdateAvailable; }
    void ShowFirmwareUpdate(gorvik::INexusDevice*) override { Record("ShowFirmwareUpdate"); }
    void ToggleFirmwareAutoCheck(gorvik::INexusDevice*) override { Record("ToggleFirmwareAutoCheck"); }
    bool IsFirmwareAutoCheckEnabled(gorvik::INexusDevice*) override { return true; }
    bool IsFirmwareUpdatable(gorvik::INexusDevice*) override { return false; }
    void ApplyFirmwarePreferences() override { Record("ApplyFirmwarePreferences"); }

    // Ports[0] comes first in every running index the device lists build over Ports.
    std::vector<ComPtr<INexusPort>> Ports;
    std::vector<ComPtr<gorvik::IProjectLink>> ProjectLinks;
    std::vector<ComPtr<gorvik::IPCBProjectLink>> PCBProjectLinks;
    ComPtr<TPreferencesDouble> Preferences;
    ComPtr<TRunnerDouble> Runner;
    ComPtr<gorvik::INexusWorkbenchLastStateManager> LastStateManager;
    ComPtr<gorvik::INexusWorkbenchCommands> Commands;
    // When set, FindProjectConfiguration answers this link and configuration; when empty, it
    // answers false.
    std::optional<std::pair<ComPtr<gorvik::IProjectLink>, std::string>> ProjectConfiguration;
    std::vector<std::string> RecentDevices;
    std::vector<std::pair<std::string, ComPtr<gorvik::INexusCore>>> ProjectCores; // name -> core
    bool HardwarePresent = false;
    bool HardwareFound = false;
    bool FirmwareUpdateAvailable = false; // for every board
    bool Busy = false;
    int RunsUnderWay = 0; // begun less ended
    uint8_t LiveState = 0;
    int32_t UpdateNesting = 0;
    std::vector<int32_t> Notifications; // codes, in order
    std::function<void(int32_t)> OnNotification; // after recording; may raise
    std::vector<std::string> Calls;
    // Calls that raise "<call> failed" once recorded (a closing half that fails, say).
    std::vector<std::string> FailingCalls;
    // Off, calls are neither recorded nor failed, and those a poll makes build no text: a
    // benchmark's count of allocations is then the product's alone.
    bool Recording = true;

protected:
    TWorkspaceDouble() = default;

    // Records the call whose text is the parts joined.
    template <class... TParts>
    void Record(const TParts&... parts) {
        if (!Recording)
            return;
        std::string call;
        (call.append(std::string_view(parts)), ...);
        Calls.push_back(call);
        if (std::find(FailingCalls.begin(), FailingCalls.end(), call) != FailingCalls.end())
            throw rtl::Exception(call + " failed");
    }
    // A nil port gives an empty id; otherwise the port's answer is checked with rtl::CheckResult.
    static std::string IdOf(INexusPort* port) {
        std::u16string id;
        if (port)
            rtl::CheckResult(port->GetPortId(id));
        return Utf8(id);
    }
    static std::string NameOf(IDeviceLink* link) {
        std::u16string name;
        if (link)
            rtl::CheckResult(link->GetDeviceName(name));
        return Utf8(name);
    }
    // Like the port's Item: *out is nil first, out-of-range answers E_UNEXPECTED, and a found
    // entry is handed out counted as U.
    template <class T, class U>
    static HRESULT Item(const std::vector<ComPtr<T>>& list, int32_t index, U** out) {
        *out = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            return rtl::E_UNEXPECTED;
        *out = ComPtr<U>(list[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }
    // Adds each port's count, e.g. ports holding 2 and 3 hard devices give 5.
    int32_t Sum(HRESULT (INexusPort::*count)(int32_t&)) const {
        int32_t total = 0;
        for (const auto& port : Ports) {
            int32_t n = 0;
            rtl::CheckResult((port.get()->*count)(n));
            total += n;
        }
        return total;
    }
    // Walks the ports, taking each port's count off the index until it falls inside one. Index 3
    // over ports of 2 and 3 skips the first and reads entry 1 of the second; an index past the
    // total answers nil.
    ComPtr<IDeviceLink> Running(int32_t index, HRESULT (INexusPort::*count)(int32_t&),
                                HRESULT (INexusPort::*get)(int32_t, IDeviceLink**)) const {
        for (const auto& port : Ports) {
            int32_t n = 0;
            rtl::CheckResult((port.get()->*count)(n));
            if (index < n) {
                ComPtr<IDeviceLink> link;
                rtl::CheckResult((port.get()->*get)(index, link.put()));
                return link;
            }
            index -= n;
        }
        return nullptr;
    }
};

// Makes the double the process-wide workspace for the life of the guard.
class TScopedWorkspace {
public:
    // Sets the process-wide workspace, and the destructor clears it to nil rather than restoring
    // an earlier value. Copying is deleted, so exactly one guard clears it.
    explicit TScopedWorkspace(const ComPtr<TWorkspaceDouble>& workspace) { gorvik::NexusWorkspace = workspace; }
    ~TScopedWorkspace() { gorvik::NexusWorkspace = nullptr; }
    TScopedWorkspace(const TScopedWorkspace&) = delete;
    TScopedWorkspace& operator=(const TScopedWorkspace&) = delete;
};

} // namespace devicestest
