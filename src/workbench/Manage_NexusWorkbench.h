// The one workspace of the plug-in: the JTAG ports with their boards, hard and soft devices, the
// virtual port, the project links, live mode under the port mutex, the poll that rescans the ports
// in the host's idle time, the workspace's notifications sent and handled, and the settings kept in
// the plug-in's options. Every other part reaches it through NexusWorkspace.
//
// The public INexusWorkspace operations turn an error into a failing status; the internal ones let
// it pass. Scans, refreshes and notifications undo their guards and close their update brackets
// whatever happens.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtl {
class TObject;
}
namespace vcl {
class TTimer;
}

namespace gorvik {

class IFirmwareUpdates;
class TInstrumentHolderForm;
class TTreskelDeviceHolderForm;
class TPhysicalDeviceHolderForm;

// The three instrument racks (soft devices, board controllers, hard devices): set by the module
// when it makes them, nil before and after. The workspace closes instrument views through the first.
extern TInstrumentHolderForm* InstrumentHolder;
extern TTreskelDeviceHolderForm* TreskelDeviceHolder;
extern TPhysicalDeviceHolderForm* PhysicalDeviceHolder;

// How the workbench makes what it does not build itself: its command executor, its ports and the
// upkeep of the boards' firmware. A missing maker of ports raises when a port is wanted, a missing
// firmware maker when the workspace is made; without a command maker the workspace has no executor
// (instrument requests and the automatic opening of instruments then do nothing).
struct TNexusWorkbenchParts {
    std::function<rtl::ComPtr<INexusWorkbenchCommands>(INexusWorkspace_Internal* workspace)> MakeCommands;
    // A port over the library's port (nil for none) of that kind.
    std::function<rtl::ComPtr<INexusPort_Internal>(IJtagPort* port, uint8_t kind)> MakePort;
    // A port kept in the settings, by id and description.
    std::function<rtl::ComPtr<INexusPort_Internal>(const std::string& id, const std::string& description,
                                                   uint8_t kind)>
        MakeStoredPort;
    // The firmware upkeep the workspace asks about its boards, made once with the workspace.
    std::function<std::unique_ptr<IFirmwareUpdates>()> MakeFirmwareUpdates;
};

// The parts of the layers the workbench stands on: the device model's ports and the command
// executor. The firmware upkeep runs the update wizard, a form, so its maker is left empty for the
// plug-in, which links the forms, to add.
TNexusWorkbenchParts NexusWorkbenchModelParts();

// Where the "General" preferences were first kept: "NexusWorkspace.NexWrk" in the user's folder.
inline constexpr const char* kWorkspaceOptionsFileName = "NexusWorkspace.NexWrk";
// The options of the plug-in belong to this server name.
inline constexpr const char* kWorkbenchServerName = "Gorvik";
// The longest poll interval the poll timer can hold, in seconds.
inline constexpr int32_t kLongestPollInterval = 2147483; // INT32_MAX milliseconds

class TNexusWorkbench : public rtl::Implements<rtl::TInterfacedObject, INexusWorkspace_Internal> {
public:
    // Builds the reporter, preferences, last-state manager, executor, virtual port, lists, the
    // disabled poll timer and the firmware upkeep; touches neither the JTAG library nor the
    // settings.
    static rtl::ComPtr<INexusWorkspace_Internal> Create(TNexusWorkbenchParts parts);
    // Saves what was loaded (nothing when the settings were never loaded); a failure is reported to
    // the user and never leaves the destructor.
    ~TNexusWorkbench() override;
    TNexusWorkbench(const TNexusWorkbench&) = delete;
    TNexusWorkbench& operator=(const TNexusWorkbench&) = delete;

    // ---- INexusWorkspace (status results)
    rtl::HRESULT IsHardwarePresent(rtl::BOOL32& present) override;
    // 0 while the port list is rebuilt; 1 + the physical ports while live, else 1.
    rtl::HRESULT GetPortCount(int32_t& count) override;
    // 0 the virtual port; k >= 1 physical port k - 1 while live, nil while not live; beyond fails.
    rtl::HRESULT GetPort(int32_t index, INexusPort** port) override;
    rtl::HRESULT GetProjectLinkCount(int32_t& count) override;
    rtl::HRESULT GetProjectLink(int32_t index, IProjectLink** link) override;
    rtl::HRESULT GetPCBProjectLinkCount(int32_t& count) override;
    rtl::HRESULT GetPCBProjectLink(int32_t index, IPCBProjectLink** link) override;
    rtl::HRESULT FindSoftDeviceLink(const std::u16string& name, IDeviceLink** link) override;
    rtl::HRESULT FindProcessorLink(const std::u16string& name, IDeviceLink** link) override;
    rtl::HRESULT GetProcessFlowRunner(IProcessFlowRunner** runner) override;
    rtl::HRESULT GetPreferences(INexusWorkbenchPreferences** preferences) override;
    // Generates the memory and clock cores of the configuration; fails when a stage failed or no
    // link could be made for the project.
    rtl::HRESULT SynthesizeMemoriesAndClocks(IFPGAProject* project, const std::u16string& configuration) override;
    rtl::HRESULT FindProjectCore(const std::u16string& coreName, IProject* project, INexusCore** core) override;
    rtl::HRESULT LookupSoftDeviceByDevice(INexusDevice* device, INexusCore** core) override;
    // A nil device matches nothing.
    rtl::HRESULT LookupSoftDeviceByName(INexusDevice* device, IProject** project) override;

    // ---- INexusWorkspace_Internal (plain calls)
    // Settings, live mode, driver check, first scan, poll timer, firmware indexer. An error of the
    // first scan is shown to the user and start-up still finishes.
    void Start() override;
    void LoadGeneralSettings() override;
    // Each section is written whole or not at all: a failure leaves the stored section as it was.
    void SaveGeneralSettings() override;
    void SetStoredConfiguration(const std::string& name, const std::string& value) override;
    std::string GetViewParameters(const std::string& name) override;
    void BeforeLiveChange() override;
    void Refresh() override;
    void ScanPorts(bool force) override;
    void RefreshHardDeviceLink(IDeviceLink_Hard* link, bool notify) override;
    void RefreshPortLinks(INexusPort* port, bool notify) override;
    void RefreshAllLinks(bool notify) override;
    uint8_t GetLiveState() override;
    bool IsHardwareFound() override;
    void SetHardwarePresent(bool value, bool force) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ProcessPendingPoll() override;
    // Interval and enabled state of the poll timer from the preferences (interval clamped to what
    // the timer holds).
    void ApplyPollSettings() override;
    int32_t IndexOfPort(INexusPort* port) override;
    int32_t GetBoardCount() override;
    rtl::ComPtr<IDeviceLink> GetBoard(int32_t index) override;
    int32_t GetHardDeviceCount() override;
    rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index) override;
    int32_t GetSoftDeviceCount() override;
    rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index) override;
    int32_t GetProcessorCount() override;
    rtl::ComPtr<IDeviceLink> GetProcessor(int32_t index) override;
    void SendNotification(INexusNotification* notification) override;
    // A notification that arrives while another is handled waits and is handled right after it.
    void HandleNotification(rtl::IInterface* notification) override;
    void DisableDocumentNotifications() override;
    void EnableDocumentNotifications() override;
    void NotifyChainsChanged(INexusPort* port, TChannelSet channels) override;
    void ShowMessagesPanel() override;
    void FinishRun() override;
    void BeginFlowRun() override;
    void EndFlowRun() override;
    bool IsBusy() override;
    void StopAllFlows() override;
    rtl::ComPtr<IProjectLink> FindProjectLink(IProject* project) override;
    bool FindProjectConfiguration(const std::string& deviceName, uint8_t matchMode,
                                  rtl::ComPtr<IProjectLink>& projectLink, std::string& configuration) override;
    void CloseInstrumentViews() override;
    void CheckSoftChain(INexusPort* port, bool notify) override;
    rtl::ComPtr<INexusPort_Internal> FindPortById(const std::string& portId) override;
    rtl::ComPtr<INexusWorkbenchCommands> GetCommands() override;
    int32_t GetRecentDeviceCount() override;
    std::string GetRecentDevice(int32_t index) override;
    // At most kMaxRecentDevices names, the newest last.
    void AddRecentDevice(const std::string& name) override;
    rtl::ComPtr<INexusWorkbenchLastStateManager> GetLastStateManager() override;
    void SuspendProjectRefresh() override;
    void ResumeProjectRefresh() override;
    bool IsFirmwareUpdateAvailable(INexusDevice* board) override;
    void ShowFirmwareUpdate(INexusDevice* board) override;
    void ToggleFirmwareAutoCheck(INexusDevice* board) override;
    bool IsFirmwareAutoCheckEnabled(INexusDevice* board) override;
    bool IsFirmwareUpdatable(INexusDevice* board) override;
    void ApplyFirmwarePreferences() override;

    // Also answers INotificationHandler, whose HandleNotification gives the error as the status.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    // ---- The workbench's own operations
    // The port at a workspace index through its internal face; nil where GetPort answers nil.
    rtl::ComPtr<INexusPort_Internal> GetPortInternal(int32_t index);
    rtl::ComPtr<IDeviceLink_Soft> GetSoftDeviceLink(int32_t index);
    void ClosePortInstrumentViews(INexusPort* port);
    // Opens the custom instruments of a live port's soft devices through the executor.
    void AutoShowCustomInstruments(INexusPort* port);
    void CheckAllSoftChains();
    void ClearVirtualPort();
    // Makes the virtual port an offline copy of the hard devices of every physical port.
    void RebuildVirtualPort();
    rtl::ComPtr<IPCBProjectLink> FindPCBProjectLink(IProject* project);
    void NotifyProjectLinksChanged();
    // Project kinds of a document.
    enum TProjectKind : uint8_t { pkNone = 0, pkFPGA = 1, pkEmbedded = 2, pkPCB = 3 };
    TProjectKind GetProjectKind(IDocumentNotification* notification, rtl::ComPtr<IProject>& project);
    void HandleDocumentNotification(IDocumentNotification* notification);
    void OnProjectOpened(IDocumentNotification* notification);
    void OnProjectPathChanged(IDocumentNotification* notification);
    void OnProjectChanged(IDocumentNotification* notification);
    void OnProjectClosed(IDocumentNotification* notification);
    void OnProjectRebind(IDocumentNotification* notification);
    void AddProjectLink(IProject* project, bool reloadCores);
    void RemoveProjectLink(IProject* project);
    void AddPCBProjectLink(IProject* project);
    void RemovePCBProjectLink(IProject* project);
    // Mode 0 contents changed, 1 path changed, 2 re-bind configurations; true when cores or
    // bindings changed.
    bool ApplyProjectChange(IProject* project, uint8_t mode);
    void LoadSettings();
    // General, stored configurations and ports (those that were loaded) as one change of the
    // store; a failure is told to the user.
    void SaveSettings();
    // The host is closing: SaveSettings once, while the host is there; the destructor then saves
    // nothing.
    void SaveSettingsAtClose();
    // Before a flow runs: when the start-up wanted live mode and could not go live because another
    // instance held the ports, waits (once, at most kStartupPortsWait) for the ports to come free
    // and goes live, so that the flow finds the devices on their chains.
    void WaitForStartupScan();
    static constexpr uint32_t kStartupPortsWait = 30000; // milliseconds
    void LoadStoredConfigurations();
    void SaveStoredConfigurations();
    void LoadPorts();
    void SavePorts();

    // The recent-device list holds at most this many names.
    static constexpr size_t kMaxRecentDevices = 11;

protected:
    explicit TNexusWorkbench(TNexusWorkbenchParts parts);

private:
    // Makes the parts, in the order they depend on each other.
    void Build();

    // The poll timer's event: marks a poll pending for the next idle pass.
    void OnPollTimer(rtl::TObject* sender);
    // Scans every port; one channel set per port in workspace order.
    void ScanChains(bool force, std::vector<TChannelSet>& channelSets);
    // Tells the Output panel that the live scan just ended found no device on any chain, naming the
    // connected ports.
    void TellWhenNoHardware();
    // True when the list of physical ports changed.
    bool EnumeratePhysicalPorts();
    void IdentifyBoards();
    // The walks over all ports in workspace order.
    template <class F>
    void ForEachPort(F&& visit);
    template <class F>
    void ForEachHardDevice(INexusPort* port, F&& visit);
    // Every link of one kind over all ports in workspace order, as the running index numbers
    // them, in one pass; the walk ends early when the visit answers true.
    template <class F>
    void ForEachWorkspaceLink(rtl::HRESULT (INexusPort::*count)(int32_t&),
                              rtl::HRESULT (INexusPort::*item)(int32_t, IDeviceLink**), F&& visit);
    void HandleOneNotification(rtl::IInterface* notification);
    void HandleSystemNotification(int32_t code);
    void HandleNexusNotification(INexusNotification* notification);
    void HandleMessageNotification(int32_t code);
    void SendCode(int32_t code);
    // Codes 1 and 2 around a change of the workspace, in a kept scope (Manage_NexusWorkbench_Internal.h).
    class TNoticeBracket;
    rtl::ComPtr<IOptionsManager> OptionsManager();
    // Writes what `write` gives as one change of the store: gathered first (with the store as it
    // is now to read from), then handed to one writer. With the old keys of the sections read
    // back, a failing write puts them back; the error then passes.
    using TSettingsWrite = std::function<void(IOptionsWriter* writer, IOptionsReader* stored)>;
    void SaveSection(const std::string& what, const TSettingsWrite& write);
    void WriteSettings(const TSettingsWrite& write);
    void WriteGeneralSettings(IOptionsWriter* writer);
    void WriteStoredConfigurations(IOptionsWriter* writer);
    void WritePorts(IOptionsWriter* writer, IOptionsReader* stored);
    // The destructor may still reach the store: the host that the workspace started with (if
    // any) has not left.
    bool CanSaveWhenGoing() const;
    void ReportSaveFailure(const std::exception& error);
    int32_t PhysicalPortCount() const;

    TNexusWorkbenchParts FParts;
    rtl::ComPtr<IProcessFlowRunner_Internal> FRunner;
    rtl::ComPtr<INexusWorkbenchPreferences_Internal> FPreferences;
    rtl::ComPtr<INexusWorkbenchLastStateManager> FLastStateManager;
    rtl::ComPtr<INexusWorkbenchCommands> FCommands;
    rtl::ComPtr<INexusPort_Internal> FVirtualPort;
    std::vector<rtl::ComPtr<INexusPort_Internal>> FPorts;
    // Ports that vanished while live, with their devices and bindings: saved like ports that are
    // not live, and taken back when their id turns up again.
    std::vector<rtl::ComPtr<INexusPort_Internal>> FVanishedPorts;
    std::vector<rtl::ComPtr<IProjectLink>> FProjectLinks;
    std::vector<rtl::ComPtr<IPCBProjectLink>> FPCBProjectLinks;
    // name=value lines; names compare ignoring case.
    std::vector<std::pair<std::string, std::string>> FStoredConfigurations;
    std::vector<std::string> FRecentDevices;
    bool FCheckUSBDriver = true;
    bool FWasLiveAtShutdown = true;
    int32_t FUpdateNesting = 0;
    std::unique_ptr<vcl::TTimer> FPollTimer;
    bool FPollPending = false;
    bool FHardwarePresent = false;
    int32_t FPollsWithoutHardware = 0;
    bool FLiveScanInProgress = false;
    bool FHardwareFoundInScan = false;
    // The Output panel was told that a live scan found no device, and no scan found any since.
    bool FNoHardwareTold = false;
    int32_t FDocumentNotificationsSuspended = 0;
    bool FInNotification = false;
    // Notifications that arrived while one was handled, in order of arrival.
    std::deque<rtl::ComPtr<rtl::IInterface>> FDeferredNotifications;
    bool FPortScanInProgress = false;
    // The runs of hard devices' flows under way (begun and not ended).
    int32_t FFlowRunsUnderWay = 0;
    int32_t FEnumeratingPorts = 0;
    bool FRefreshInProgress = false;
    bool FChainsNotificationInProgress = false;
    bool FHostStarted = false;
    int32_t FProjectRefreshSuspended = 0;
    // Start has run to its end; settings loaded again from then on take effect at once.
    bool FStarted = false;
    // A failed poll was told to the user; told again only after a poll that worked.
    bool FPollErrorShown = false;
    std::unique_ptr<IFirmwareUpdates> FFirmwareUpdates;
    // Which settings were loaded, so the destructor saves only those.
    bool FGeneralSettingsLoaded = false;
    bool FStoredConfigurationsLoaded = false;
    bool FPortsLoaded = false;
    // Live mode was wanted when the settings were loaded for the start (live at start-up, or
    // live when the host last closed), and has since been reached; and the wait for it is over.
    bool FLiveWantedAtStart = false;
    bool FLiveReached = false;
    bool FStartupWaitDone = false;
    // Saved while the host closed; the destructor saves nothing more.
    bool FSettingsSaved = false;
    // The settings were loaded while the plug-in's module was there: a host made it, and the
    // module's going means the host has left.
    bool FLoadedWithModule = false;
};

// Makes the workspace from the parts when there is none yet.
void CreateNexusWorkspace(TNexusWorkbenchParts parts);
// CreateNexusWorkspace, then Start.
void StartNexusWorkspace(TNexusWorkbenchParts parts);
// Lets go of the workspace; it goes (saving its settings) when nobody else holds it.
void ReleaseNexusWorkspace();
// The host is closing: the workspace saves its settings now, while the host is there.
void SaveNexusWorkspaceSettingsAtClose();
// A flow is asked for: TNexusWorkbench::WaitForStartupScan on the workspace, when there is one.
void WaitForNexusWorkspaceStartupScan();

} // namespace gorvik
