// The plug-in's own faces of its device model and workbench: the internal extensions of ports,
// device links, cores and project links, the last-state manager, the preferences, the Devices
// view's context, the command set and the workspace, with the process-wide NexusWorkspace through
// which the device model reaches the workspace.
//
// These are plain calls: results are returned, texts are 8-bit (UTF-8) unless named wide, and
// errors pass to the caller as exceptions.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

struct INexusWorkbenchCommands;
struct INexusWorkbenchContext;
struct INexusWorkbenchLastStateManager;
struct IDeviceLink_Hard;

// ---- Ports ---------------------------------------------------------------------------------------

// Options of INexusPort_Internal::Scan, one bit each.
constexpr uint8_t kScanForce = 1; // every requested channel counts as changed
constexpr uint8_t kScanRescan = 2; // test the connection and re-read the chains
constexpr uint8_t kScanMatch = 4; // rebuild the changed lists
constexpr uint8_t kScanNotify = 8; // announce the changed chains

struct INexusPort_Internal : INexusPort {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusPort_Internal");
    using Parent = INexusPort;
    // kPortKindStored, kPortKindLive or kPortKindVirtual.
    virtual uint8_t GetPortKind() = 0;
    // Takes the JTAG port (nil for none) and the kind; the lists stay.
    virtual void Attach(IJtagPort* port, uint8_t kind) = 0;
    virtual void SaveState(IOptionsWriter* writer, const std::string& section) = 0;
    // Rebuilds the lists from the section; the soft channels that the forced soft scan rebuilt.
    virtual TChannelSet LoadState(IOptionsReader* reader, const std::string& section) = 0;
    // Whether the port answers (only while live); with showMessages a failure is shown.
    virtual bool TestConnection(bool showMessages) = 0;
    // The full scan with the begin and end notifications; options are kScan* bits. The changed
    // channels; empty when the port is already scanning.
    virtual TChannelSet Scan(TChannelSet channels, uint8_t options, INexusPort* sourcePort, int32_t offset) = 0;
    // The channels rebuilt, without notifications.
    virtual TChannelSet ScanAndMatch(TChannelSet channels, bool rescan, bool force, INexusPort* sourcePort,
                                     int32_t offset) = 0;
    virtual void ClearDevices() = 0;
    // The add operations append without checks and give the new index.
    virtual int32_t AddBoard(IDeviceLink* link) = 0;
    virtual int32_t AddHardDevice(IDeviceLink* link) = 0;
    virtual int32_t AddSoftDevice(IDeviceLink* link) = 0;
    virtual void DeleteBoard(int32_t index) = 0;
    virtual void DeleteHardDevice(int32_t index) = 0;
    virtual void DeleteSoftDevice(int32_t index) = 0;
    // False while the soft chain differs from the processors of the linked projects.
    virtual bool SoftChainMatchesProject() = 0;
};

// ---- Device links --------------------------------------------------------------------------------

struct IDeviceLink_Internal : IDeviceLink {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{08BFC67A-E945-4DC0-AAFD-568026AF2194}");
    using Parent = IDeviceLink;
    // Re-tells the device its place and re-reads the chain's name and the state text; true when
    // either changed.
    virtual bool RefreshStatus() = 0;
    // The device is told it has no chain; both status texts are cleared.
    virtual void DetachFromChain() = 0;
    // The owning port; nil after ReleaseDevice.
    virtual rtl::ComPtr<INexusPort> GetPort() = 0;
    // The port's index in the workspace, "/" and the chain index.
    virtual std::string GetPositionText() = 0;
    // Forgets device and port without handing the device back to the library.
    virtual void ReleaseDevice() = 0;
};

// A board link; nothing of its own.
struct IDeviceLink_Board : IDeviceLink_Internal {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{3E42755B-25DF-445C-B757-A0F6C4555C44}");
    using Parent = IDeviceLink_Internal;
};

// A hard link: a physical chip with its project, configuration and flow tree.
struct IDeviceLink_Hard : IDeviceLink_Internal {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{0011CECB-3DE2-4338-8E5F-9671C1850611}");
    using Parent = IDeviceLink_Internal;
    virtual rtl::ComPtr<IProjectLink> GetProjectLink() = 0;
    // Passes the output folder text to the tree and the download flow.
    virtual void UpdateOutputFolder() = 0;
    // Rebuilds the tree below the three categories.
    virtual void RebuildStages() = 0;
    // Clears run results and passes the project path down.
    virtual void ResetFlows() = 0;
    // Takes the flows' states anew; true when a state changed, a flow is missing, or on the first
    // call after construction. Nothing runs or changes the flows meanwhile, so called inside a
    // kept scope (a link refresh) each flow works its output out once for every asker.
    virtual bool UpdateFlowStates() = 0;
    virtual bool IsVendorToolInstalled() = 0;
    virtual bool IsVendorToolVersionSupported() = 0;
    virtual std::string GetVendorToolText() = 0;
    // Installed, and supported or the supported-version check switched off.
    virtual bool CanUseVendorTool() = 0;
    // The flash programming file of the bound configuration exists.
    virtual bool HasFlashFile() = 0;
    // Some project of the workspace has a configuration for this device.
    virtual bool HasMatchingProject() = 0;
    // That project's configurations for this device, quoted and joined by ", ".
    virtual std::string GetMatchingConfigurations(IProjectLink* projectLink) = 0;
    // Binds them; true when anything changed.
    virtual bool SetProjectLink(IProjectLink* projectLink, const std::string& configuration) = 0;
    // Binds them and lets port and workspace catch up.
    virtual void AssignProject(IProjectLink* projectLink, const std::string& configuration) = 0;
    // Binds the best configuration of that project (configuration may be empty).
    virtual bool MatchProjectConfiguration(IProjectLink* projectLink, const std::string& configuration) = 0;
    // The same over all workspace projects, the preferred one (may be nil) first.
    virtual bool MatchAnyProject(IProjectLink* preferred, const std::string& configuration) = 0;
    // The user chose another device for this position.
    virtual void ChangeDevice(const std::string& deviceName) = 0;
    // A scan found this device at the link's position.
    virtual void BindScannedDevice(IJTagDevice* chainDevice) = 0;
};

// A soft link: a core inside a programmed FPGA.
struct IDeviceLink_Soft : IDeviceLink_Internal {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{6588A42D-7337-46C2-9DEA-2B3D460080CB}");
    using Parent = IDeviceLink_Internal;
    // Replaces both cores; the hard link stays.
    virtual void SetCores(INexusCore* core, INexusCore* secondCore) = 0;
    // The core the linked project expects at this position; nil when none.
    virtual rtl::ComPtr<INexusCore> GetSecondCore() = 0;
    // The hard link whose project supplies the cores; nil when none.
    virtual rtl::ComPtr<IDeviceLink_Hard> GetHardDeviceLink() = 0;
    // The core's embedded project only when it is already open.
    virtual rtl::ComPtr<IProject> FindEmbeddedProject() = 0;
};

// ---- Cores and project links ---------------------------------------------------------------------

// Every core answers it.
struct INexusCore_Internal : INexusCore {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{ED2A31AF-04D6-4EF3-B7C8-EE89D3EF5BB2}");
    using Parent = INexusCore;
    // The embedded project only when it is already open; nil otherwise.
    virtual rtl::ComPtr<IProject> FindEmbeddedProject() = 0;
    // The sub-project only when it is already open; nil otherwise.
    virtual rtl::ComPtr<IProject> FindSubProject() = 0;
    virtual std::string GetSubProjectPath() = 0;
};

struct IProjectLink_Internal : IProjectLink {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IProjectLink_Internal");
    using Parent = IProjectLink;
    // Replaces the path only; the cores are read again on the next reload.
    virtual void SetProjectPath(const std::u16string& path) = 0;
    // Re-reads the compiled structure file; true when the set of cores changed.
    virtual bool ReloadCores() = 0;
};

struct IPCBProjectLink_Internal : IPCBProjectLink {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IPCBProjectLink_Internal");
    using Parent = IPCBProjectLink;
    virtual void SetProjectPath(const std::u16string& path) = 0;
    // Re-reads the FPGA components from the compiled structure file.
    virtual void ReloadComponents() = 0;
};

struct ISchComponentLink_Internal : ISchComponentLink {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchComponentLink_Internal");
    using Parent = ISchComponentLink;
    // Fills the component from a zero-terminated parameter text.
    virtual void LoadFromParameters(const char* parameters) = 0;
};

// ---- Last state ----------------------------------------------------------------------------------

// The hard devices last seen on every port, with project and configuration, in memory only.
// Port ids compare ignoring ASCII letter case.
struct INexusWorkbenchLastStateManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusWorkbenchLastStateManager");
    using Parent = rtl::IInterface;
    // 0 for a port never recorded.
    virtual int32_t GetDeviceCount(const std::string& portId) = 0;
    // All three texts empty for a port never recorded or an index outside the record.
    virtual void GetDevice(const std::string& portId, int32_t index, std::string& deviceName,
                           std::string& projectPath, std::string& configurationName) = 0;
    // Replaces the port's record by its current hard devices; a port without hard devices (or
    // nil) leaves every record as it was.
    virtual void RecordPort(INexusPort* port) = 0;
};

// ---- Preferences ---------------------------------------------------------------------------------

// Every preference of the workbench; each setter does nothing for the current value, otherwise
// stores it and announces the change.
struct INexusWorkbenchPreferences_Internal : INexusWorkbenchPreferences {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusWorkbenchPreferences_Internal");
    using Parent = INexusWorkbenchPreferences;
    virtual bool GetLiveAtStartup() = 0;
    virtual void SetLiveAtStartup(bool value) = 0;
    virtual bool GetPoll() = 0;
    virtual void SetPoll(bool value) = 0;
    // Seconds.
    virtual int32_t GetPollInterval() = 0;
    virtual void SetPollInterval(int32_t seconds) = 0;
    virtual bool GetIgnoreMemoryCoreDates() = 0;
    virtual void SetIgnoreMemoryCoreDates(bool value) = 0;
    virtual bool GetIgnoreProjectSources() = 0;
    virtual void SetIgnoreProjectSources(bool value) = 0;
    virtual bool GetIgnoreVendorToolsVersion() = 0;
    virtual void SetIgnoreVendorToolsVersion(bool value) = 0;
    virtual bool GetShowResultsSummary() = 0;
    virtual void SetShowResultsSummary(bool value) = 0;
    // The USB JTAG speed setting, handed to the JTAG library.
    virtual int32_t GetJTagTicks() = 0;
    virtual void SetJTagTicks(int32_t ticks) = 0;
    virtual bool GetUseAnimationEffects() = 0;
    virtual void SetUseAnimationEffects(bool value) = 0;
    virtual bool GetExpandFlowsOnMouseHover() = 0;
    virtual void SetExpandFlowsOnMouseHover(bool value) = 0;
    // Milliseconds.
    virtual int32_t GetMouseHoverDelay() = 0;
    virtual void SetMouseHoverDelay(int32_t milliseconds) = 0;
    virtual bool GetAutoShowCustomInstruments() = 0;
    virtual void SetAutoShowCustomInstruments(bool value) = 0;
    // The last attempt to go live found the port mutex held by another instance.
    virtual bool ArePortsHeldElsewhere() = 0;
    // Minutes.
    virtual int32_t GetFirmwareAutoUpdateInterval() = 0;
    virtual void SetFirmwareAutoUpdateInterval(int32_t minutes) = 0;
    // One feed location per line.
    virtual std::string GetFirmwareProviderList() = 0;
    // A text that differs only in letter case is not stored.
    virtual void SetFirmwareProviderList(const std::string& list) = 0;
    // Section "General" of the plug-in's options.
    virtual void Load(IOptionsReader* reader) = 0;
    virtual void Save(IOptionsWriter* writer) = 0;
    // Announces a change to the host and hands the firmware preferences on.
    virtual void NotifyChanged() = 0;
};

// ---- Devices view --------------------------------------------------------------------------------

// What a Devices view tells the command set: the ports it shows, the devices on them by a running
// index over those ports, and the current ones (nil when none).
struct INexusWorkbenchContext : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{29E87711-A8BE-4ED4-B3CA-D7719BBDD0A0}");
    using Parent = rtl::IInterface;
    virtual int32_t GetPortCount() = 0;
    virtual rtl::ComPtr<INexusPort> GetPort(int32_t index) = 0;
    virtual int32_t GetBoardCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetBoard(int32_t index) = 0;
    virtual int32_t GetHardDeviceCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index) = 0;
    virtual int32_t GetSoftDeviceCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index) = 0;
    virtual rtl::ComPtr<INexusPort> GetCurrentPort() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetCurrentBoard() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetCurrentHardDevice() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice() = 0;
    // The port whose context menu the view shows; nil otherwise.
    virtual rtl::ComPtr<INexusPort> GetPopupPort() = 0;
};

// The document view of the Devices view as the host sees it; no operations of its own.
struct INexusDevicesDocumentView : IServerDocumentView {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{F4842B39-2B88-4B53-8E83-2D1183777BF0}");
    using Parent = IServerDocumentView;
};

// The Devices view's own part of the host command "VisiblePorts" and its configuration saving.
struct INexusWorkspaceDevicesView : INexusDevicesDocumentView {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{41768113-EB62-4F5E-A804-AFEE8F97BB4E}");
    using Parent = INexusDevicesDocumentView;
    // Shows the port that "_Value_" names.
    virtual void SetVisiblePort(const char* parameters) = 0;
    // The command's state; writes "_ListItems_" and "_Value_" into the parameter buffer of
    // parametersSize characters. caption is a buffer of captionSize characters.
    virtual void GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                                      rtl::BOOL32& flag2, rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                      uint8_t& flag5) = 0;
    virtual void SaveConfiguration() = 0;
};

// ---- Commands ------------------------------------------------------------------------------------

// The command set behind the Devices view and the host commands. Parameter texts are zero-terminated
// 8-bit texts. A state query receives the outputs preset by the host (enabled true, flag2 false:
// checked, flag3 true: shown, an empty caption in a buffer of captionSize characters, flag5 0) and
// overwrites what it decides.
struct INexusWorkbenchCommands : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{63FEF321-0A9E-4F86-8E81-077D59D1EC5C}");
    using Parent = rtl::IInterface;
    virtual rtl::ComPtr<INexusWorkbenchContext> GetDevicesView() = 0;
    // Not counted: the view withdraws itself with nil before it goes.
    virtual void SetDevicesView(INexusWorkbenchContext* view) = 0;
    // The hidden window that receives the show/hide-instrument message.
    virtual os::HWND GetWindowHandle() = 0;
    virtual void ShowDevicesView(const char* parameters) = 0;
    virtual void GetShowDevicesViewState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                         rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) = 0;
    virtual void RunDeviceListAction(const char* parameters) = 0;
    virtual void GetDeviceListActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                          rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) = 0;
    virtual void RunDeviceAction(const char* parameters) = 0;
    virtual void GetDeviceActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                      rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) = 0;
    virtual void RunChainAction(const char* parameters) = 0;
    virtual void GetChainActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                     rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) = 0;
    virtual void RunHardDeviceFlowAction(const char* parameters) = 0;
    virtual void GetHardDeviceFlowActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                              rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                              uint8_t& flag5) = 0;
    virtual void BrowsePhysicalDevices(const char* parameters) = 0;
    // fileName may be empty; port may be nil.
    virtual void ProgramFirmware(const std::string& fileName, INexusPort_Internal* port) = 0;
    virtual void DownloadToHardDevice(IDeviceLink_Hard* link, bool runWholeFlow, bool downloadOnly) = 0;
    virtual void RunProcessFlow(IDeviceLink_Hard* link, IProcessFlow* flow, bool whole) = 0;
    virtual void CompileSoftDeviceProgram(IDeviceLink_Soft* link) = 0;
    virtual void DownloadSoftDeviceProgram(IDeviceLink_Soft* link) = 0;
    virtual void InvalidateCachedLists() = 0;
    virtual void CopyHardDeviceToVirtualPort(IDeviceLink_Hard* link) = 0;
};

// ---- The workspace -------------------------------------------------------------------------------

// The workspace's extension used inside the plug-in; the same object as INexusWorkspace.
struct INexusWorkspace_Internal : INexusWorkspace {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{8A6E1EB5-0332-4E1E-B5AB-9C67458961D2}");
    using Parent = INexusWorkspace;
    virtual void Start() = 0;
    virtual void LoadGeneralSettings() = 0;
    virtual void SaveGeneralSettings() = 0;
    // An empty value removes the configuration.
    virtual void SetStoredConfiguration(const std::string& name, const std::string& value) = 0;
    // The parameter text of a Devices view opened for the document of that name.
    virtual std::string GetViewParameters(const std::string& name) = 0;
    virtual void BeforeLiveChange() = 0;
    virtual void Refresh() = 0;
    virtual void ScanPorts(bool force) = 0;
    virtual void RefreshHardDeviceLink(IDeviceLink_Hard* link, bool notify) = 0;
    virtual void RefreshPortLinks(INexusPort* port, bool notify) = 0;
    virtual void RefreshAllLinks(bool notify) = 0;
    // 0 idle without hardware, 1 scanning, 2 scanning with hardware, 3 idle with hardware, 4 the
    // ports are held by another instance.
    virtual uint8_t GetLiveState() = 0;
    virtual bool IsHardwareFound() = 0;
    virtual void SetHardwarePresent(bool value, bool force) = 0;
    // Update nesting; the outermost level holds the poll timer off.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void ProcessPendingPoll() = 0;
    virtual void ApplyPollSettings() = 0;
    // 0 for the virtual port, 1 and up for the physical ports, -1 for another.
    virtual int32_t IndexOfPort(INexusPort* port) = 0;
    // Device lists by a running index over all ports; nil beyond the last.
    virtual int32_t GetBoardCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetBoard(int32_t index) = 0;
    virtual int32_t GetHardDeviceCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index) = 0;
    virtual int32_t GetSoftDeviceCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index) = 0;
    virtual int32_t GetProcessorCount() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetProcessor(int32_t index) = 0;
    // Codes 3, 5, 6, 9 and 10 go through the host to every server, the others to this module only.
    virtual void SendNotification(INexusNotification* notification) = 0;
    virtual void HandleNotification(rtl::IInterface* notification) = 0;
    virtual void DisableDocumentNotifications() = 0;
    virtual void EnableDocumentNotifications() = 0;
    // Sends code 6 for the port and channels; nothing for nil, no channels or while one is sent.
    virtual void NotifyChainsChanged(INexusPort* port, TChannelSet channels) = 0;
    // Prepares the host's message display before a run.
    virtual void ShowMessagesPanel() = 0;
    virtual void FinishRun() = 0;
    // A run of a hard device's flow begins and ends; every begin has its end, whichever way the
    // run goes. A run may not begin inside a kept scope (rtl/KeptAnswers.h).
    virtual void BeginFlowRun() = 0;
    virtual void EndFlowRun() = 0;
    // True while a flow of a hard device runs: while a run has begun and not ended.
    virtual bool IsBusy() = 0;
    virtual void StopAllFlows() = 0;
    // The project link whose project is that very object; nil when none.
    virtual rtl::ComPtr<IProjectLink> FindProjectLink(IProject* project) = 0;
    // The first project link with a configuration that targets the device under the match mode
    // (0 same name, 1 pin compatible, 2 same JTAG device); false, nil and empty when none.
    virtual bool FindProjectConfiguration(const std::string& deviceName, uint8_t matchMode,
                                          rtl::ComPtr<IProjectLink>& projectLink, std::string& configuration) = 0;
    virtual void CloseInstrumentViews() = 0;
    // Whether any soft device of the port changed outside the plug-in; announced with notify.
    virtual void CheckSoftChain(INexusPort* port, bool notify) = 0;
    // The shown port of that id (letter case counts); nil when none.
    virtual rtl::ComPtr<INexusPort_Internal> FindPortById(const std::string& portId) = 0;
    virtual rtl::ComPtr<INexusWorkbenchCommands> GetCommands() = 0;
    virtual int32_t GetRecentDeviceCount() = 0;
    // An index outside the list raises a list error.
    virtual std::string GetRecentDevice(int32_t index) = 0;
    virtual void AddRecentDevice(const std::string& name) = 0;
    virtual rtl::ComPtr<INexusWorkbenchLastStateManager> GetLastStateManager() = 0;
    // While suspended, a project's content change is ignored (a port brackets its scan).
    virtual void SuspendProjectRefresh() = 0;
    virtual void ResumeProjectRefresh() = 0;
    // Firmware operations of the board whose physical device is given.
    virtual bool IsFirmwareUpdateAvailable(INexusDevice* board) = 0;
    virtual void ShowFirmwareUpdate(INexusDevice* board) = 0;
    virtual void ToggleFirmwareAutoCheck(INexusDevice* board) = 0;
    virtual bool IsFirmwareAutoCheckEnabled(INexusDevice* board) = 0;
    virtual bool IsFirmwareUpdatable(INexusDevice* board) = 0;
    virtual void ApplyFirmwarePreferences() = 0;
};

// The single workspace: set when the library is loaded, cleared when the host closes and again at
// unload. Every user tests it for nil.
extern rtl::ComPtr<INexusWorkspace_Internal> NexusWorkspace;

} // namespace gorvik
