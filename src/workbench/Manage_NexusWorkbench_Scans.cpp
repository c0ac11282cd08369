// How the workspace looks at the hardware: the full refresh when live mode changes, the offline copy
// on the virtual port, the port scan with the enumeration of the library's ports, and the boards'
// identification that other servers hear of.
#include "workbench/Manage_NexusWorkbench.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_Notifications.h"
#include "RTL/RT_Parameters.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "rtl/KeptAnswers.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include <algorithm>

namespace gorvik {

namespace {

// The host's hourglass.
constexpr int16_t kHourGlassCursor = -11;
constexpr int32_t kStatusText = 1;
// Board identification that other servers receive.
constexpr int32_t kBoardsIdentified = 1;
// The Output panel's line for a live scan that found nothing on any port: without a view open, a run
// would otherwise end without a word about the missing hardware.
constexpr const char* kNoHardwareText = "No devices found: no JTAG port has hardware connected";
// The line when adapters are connected but nothing answers on their chains.
constexpr const char* kNoDevicesText = "No devices found: ";

std::u16string PortIdOf(INexusPort* port) {
    std::u16string id;
    rtl::CheckResult(port->GetPortId(id));
    return id;
}

rtl::ComPtr<IJtagPort> JtagPortOf(INexusPort* port) {
    rtl::ComPtr<IJtagPort> jtag;
    rtl::CheckResult(port->GetJtagPort(jtag.put()));
    return jtag;
}

// Whether a chain of the port held a device when the scan last read it.
bool ChainsHoldADevice(IJtagPort* port) {
    // The three chains are read in turn through member pointers. The loop stops at the first chain
    // with a device, and a null chain counts as empty.
    for (const auto chainOf : {&IJtagPort::GetBoardChain, &IJtagPort::GetHardChain, &IJtagPort::GetSoftChain}) {
        rtl::ComPtr<IJTagChannel> chain;
        rtl::CheckResult((port->*chainOf)(chain.put()));
        int32_t count = 0;
        if (chain)
            rtl::CheckResult(chain->GetDeviceCount(count));
        if (count > 0)
            return true;
    }
    return false;
}

bool IsConnected(IJtagPort* port) {
    rtl::BOOL32 connected = rtl::kFalse32;
    rtl::CheckResult(port->IsConnected(connected));
    return rtl::FromBool32(connected);
}

// What the Output panel says of a live scan that found no device: which connected adapters have
// none on their chains, or that none is connected.
std::string NoDevicesText(const std::vector<std::string>& connectedPorts) {
    // With no connected port this returns the fixed hardware text. With ports "A" and "B" it names
    // both in the plural form.
    if (connectedPorts.empty())
        return kNoHardwareText;
    std::string names;
    for (const std::string& port : connectedPorts)
        names += (names.empty() ? "\"" : ", \"") + port + "\"";
    if (connectedPorts.size() == 1)
        return kNoDevicesText + ("the JTAG port " + names + " is connected but has no device on its chains");
    return kNoDevicesText + ("the JTAG ports " + names + " are connected but have no device on their chains");
}

} // namespace

// ---- Live mode -------------------------------------------------------------------------------------

void TNexusWorkbench::BeforeLiveChange() {
    // Links are only detached while live mode is on, so going from off to live skips this.
    if (!FPreferences->IsLive())
        return;
    CloseInstrumentViews();
    const auto detach = [](IDeviceLink* link) {
        if (const auto internal = QueryAs<IDeviceLink_Internal>(link))
            internal->DetachFromChain();
        return false;
    };
    ForEachWorkspaceLink(&INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice, detach);
    ForEachWorkspaceLink(&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, detach);
}

void TNexusWorkbench::Refresh() {
    {
        // FRefreshInProgress stays true for this block only; ScanChains reads it and passes the
        // virtual port as the scan source.
        const rtl::TTemporaryChange refreshing(FRefreshInProgress, true);
        const TNoticeBracket update(*this);
        BeginHostCursor(kHourGlassCursor);
        rtl::TScopeExit cursorBack([this] { EndHostCursor(); });
        if (FPreferences->IsLive()) {
            FLiveReached = true;
            // In live mode the real ports supply the devices, so the offline copy is emptied and
            // the poll counter restarts.
            ClearVirtualPort();
            ScanPorts(true);
            FPollsWithoutHardware = 0;
        } else {
            // Offline, the copy of the hard devices is rebuilt before the scan, so ScanChains can
            // match against it as its source port.
            RebuildVirtualPort();
            ScanPorts(true);
            SetHardwarePresent(false, false);
        }
        SendCode(kNexusDevicesChanged);
        SendCode(kNexusHardwareChanged);
        RefreshAllLinks(true);
    }
    // These run after the block, so the notice bracket, the cursor and the refresh flag have ended
    // before the soft chains and firmware are checked.
    CheckAllSoftChains();
    FFirmwareUpdates->CheckBoards();
}

void TNexusWorkbench::ClearVirtualPort() { FVirtualPort->ClearDevices(); }

void TNexusWorkbench::RebuildVirtualPort() {
    FVirtualPort->ClearDevices();
    for (const rtl::ComPtr<INexusPort_Internal>& port : FPorts) {
        ForEachHardDevice(port.get(), [&](IDeviceLink* link) {
            // Only links that answer to IDeviceLink_Hard are copied; each copy keeps its device
            // name, configuration and project link, now on the virtual port.
            const auto hard = QueryAs<IDeviceLink_Hard>(link);
            if (!hard)
                return;
            std::u16string deviceName;
            std::u16string configuration;
            rtl::CheckResult(link->GetDeviceName(deviceName));
            rtl::CheckResult(link->GetConfigurationName(configuration));
            rtl::ComPtr<IDeviceLink_Hard> copy;
            CreateHardDeviceLink(Narrow(deviceName), FVirtualPort.get(), hard->GetProjectLink().get(),
                                 Narrow(configuration), copy);
            FVirtualPort->AddHardDevice(copy.get());
        });
    }
}

void TNexusWorkbench::WaitForStartupScan() {
    // The wait happens at most once, after start, when live mode was wanted at start, has not been
    // reached and the ports are held elsewhere.
    if (FStartupWaitDone || !FStarted || !FLiveWantedAtStart || FLiveReached || !FPreferences->ArePortsHeldElsewhere())
        return;
    FStartupWaitDone = true;
    // WaitForPorts is not part of the interface, so any other implementation of the preferences
    // skips the wait.
    auto* preferences = dynamic_cast<TNexusWorkspacePreferences*>(FPreferences.get());
    // Once the mutex is free within kStartupPortsWait, SetLive takes it; a timeout leaves live
    // mode off.
    if (preferences && preferences->WaitForPorts(kStartupPortsWait))
        FPreferences->SetLive(true);
}

void WaitForNexusWorkspaceStartupScan() {
    if (auto* workbench = dynamic_cast<TNexusWorkbench*>(NexusWorkspace.get()))
        workbench->WaitForStartupScan();
}

// ---- Scans -----------------------------------------------------------------------------------------

void TNexusWorkbench::ScanPorts(bool force) {
    // A scan already running makes this call return, which also stops a nested call from
    // ScanChains.
    if (FPortScanInProgress)
        return;
    const bool live = FPreferences->IsLive();
    if (!force && !live)
        return;
    std::vector<TChannelSet> channelSets;
    {
        // The update, notice bracket, cursor and status bar are undone by the scope exits in
        // reverse order, even when the scan raises.
        BeginUpdate();
        rtl::TScopeExit ended([this] { EndUpdate(); });
        const TNoticeBracket update(*this);
        if (force)
            BeginHostCursor(kHourGlassCursor);
        rtl::TScopeExit cursorBack([this, force] {
            if (force)
                EndHostCursor();
        });
        PushHostStatusBar();
        rtl::TScopeExit statusBack([this] { PopHostStatusBar(); });
        SetHostStatusBar(kStatusText, "Scanning JTag ports...");
        // The presence before the scan is kept, so devices are announced only when the scan flips
        // it.
        const bool hardwareBefore = FHardwarePresent;
        if (live) {
            FLiveScanInProgress = true;
            // The flag is cleared before the scan, so only what this scan sets decides
            // SetHardwarePresent below.
            FHardwareFoundInScan = false;
            SendCode(kNexusHardwareChanged);
        }
        {
            FPortScanInProgress = true;
            // Both flags are cleared even when ScanChains raises, so a failed scan does not block
            // the next one.
            rtl::TScopeExit scanned([this] {
                FPortScanInProgress = false;
                FLiveScanInProgress = false;
            });
            ScanChains(force, channelSets);
        }
        if (live) {
            SetHardwarePresent(FHardwareFoundInScan, true);
            if (FHardwarePresent != hardwareBefore) {
                SendCode(kNexusDevicesChanged);
                // When presence flips, every port announces all its channels, not only those the
                // scan changed.
                ForEachPort([&](INexusPort_Internal* port) { NotifyChainsChanged(port, TChannelSet::All()); });
            }
            TellWhenNoHardware();
        }
    }
    int32_t ports = 0;
    rtl::CheckResult(GetPortCount(ports));
    // The bound on channelSets keeps the index in range if the port count changed after ScanChains
    // sized the vector.
    for (int32_t i = 0; i < ports && static_cast<size_t>(i) < channelSets.size(); ++i)
        if (channelSets[static_cast<size_t>(i)].Contains(eChannel_Soft))
            if (const rtl::ComPtr<INexusPort_Internal> port = GetPortInternal(i))
                AutoShowCustomInstruments(port.get());
    RefreshAllLinks(force);
}

// Once each time the devices go missing, not at every poll that still finds none.
void TNexusWorkbench::TellWhenNoHardware() {
    const auto forEachLivePort = [this](auto&& visit) {
        ForEachPort([&](INexusPort_Internal* port) {
            if (port->GetPortKind() == kPortKindLive)
                if (const rtl::ComPtr<IJtagPort> jtag = JtagPortOf(port))
                    visit(port, jtag.get());
        });
    };
    bool devicesFound = false;
    // Without hardware present the chains are not read, and devicesFound stays false.
    if (FHardwarePresent)
        forEachLivePort([&](INexusPort*, IJtagPort* jtag) { devicesFound = devicesFound || ChainsHoldADevice(jtag); });
    if (devicesFound) {
        // Finding devices rearms the message: a later scan that finds none reports once more.
        FNoHardwareTold = false;
        return;
    }
    if (FNoHardwareTold)
        return;
    // The latch is set before the text is built, so a raise below still keeps later polls quiet.
    FNoHardwareTold = true;
    std::vector<std::string> connected;
    forEachLivePort([&](INexusPort* port, IJtagPort* jtag) {
        if (!IsConnected(jtag))
            return;
        std::u16string description;
        rtl::CheckResult(port->GetDescription(description));
        connected.push_back(Narrow(description));
    });
    if (const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface())
        rtl::CheckResult(workspace->AddOutputLine(rtl::Utf8ToUtf16(NoDevicesText(connected)), 0));
}

void TNexusWorkbench::ScanChains(bool force, std::vector<TChannelSet>& channelSets) {
    bool listChanged = false;
    if (FPreferences->IsLive()) {
        rtl::CheckResult(ScanJTagPorts());
        // The library scan comes first, so the enumeration sees its current ports; a changed port
        // list forces the scans below.
        listChanged = EnumeratePhysicalPorts();
        force = force || listChanged;
    } else {
        // Offline, any port counts as a changed list, so each offline scan announces the devices
        // and identifies the boards.
        listChanged = !FPorts.empty();
    }
    int32_t ports = 0;
    rtl::CheckResult(GetPortCount(ports));
    channelSets.assign(static_cast<size_t>(ports), TChannelSet());
    const uint8_t options = kScanRescan | kScanMatch | (force ? kScanForce : 0);
    // The virtual port is the source only inside Refresh; other scans pass null.
    INexusPort* sourcePort = FRefreshInProgress ? FVirtualPort.get() : nullptr;
    int32_t offset = 0;
    for (int32_t i = 0; i < ports; ++i) {
        const rtl::ComPtr<INexusPort_Internal> port = GetPortInternal(i);
        if (!port)
            continue;
        channelSets[static_cast<size_t>(i)] = port->Scan(TChannelSet::All(), options, sourcePort, offset);
        if (port->GetPortKind() == kPortKindLive) {
            int32_t hardDevices = 0;
            rtl::CheckResult(port->GetHardDeviceCount(hardDevices));
            // The offset adds up the hard devices of earlier live ports; with 2 and 3 devices, the
            // third port scans at offset 5.
            offset += hardDevices;
        }
    }
    if (!listChanged && ports == 0)
        return;
    BeginUpdate();
    rtl::TScopeExit ended([this] { EndUpdate(); });
    const TNoticeBracket update(*this);
    if (listChanged) {
        SendCode(kNexusDevicesChanged);
        IdentifyBoards();
    }
    for (int32_t i = 0; i < ports; ++i)
        if (const rtl::ComPtr<INexusPort_Internal> port = GetPortInternal(i))
            NotifyChainsChanged(port.get(), channelSets[static_cast<size_t>(i)]);
}

bool TNexusWorkbench::EnumeratePhysicalPorts() {
    ++FEnumeratingPorts;
    rtl::TScopeExit done([this] { --FEnumeratingPorts; });
    const rtl::TKeptAnswersChange linksChange;
    // Ports are matched in this order: same JTAG object and id, then same id (re-attached), then a
    // vanished port, else a new one.
    std::vector<rtl::ComPtr<INexusPort_Internal>> old = std::move(FPorts);
    FPorts.clear();
    bool changed = false;
    int32_t count = 0;
    rtl::CheckResult(GetJTagPortCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJtagPort> jtag;
        rtl::CheckResult(GetJTagPort(i, jtag.put()));
        if (!jtag)
            continue;
        std::u16string jtagId;
        rtl::CheckResult(jtag->GetPortId(jtagId));
        const auto withId = [&](const rtl::ComPtr<INexusPort_Internal>& port) { return PortIdOf(port.get()) == jtagId; };
        rtl::ComPtr<INexusPort_Internal> port;
        if (auto same = std::find_if(old.begin(), old.end(),
                                     [&](const rtl::ComPtr<INexusPort_Internal>& candidate) {
                                         return JtagPortOf(candidate.get()).get() == jtag.get() && withId(candidate);
                                     });
            same != old.end()) {
            port = *same;
            old.erase(same);
        } else if (auto byId = std::find_if(old.begin(), old.end(), withId); byId != old.end()) {
            port = *byId;
            old.erase(byId);
            // A stored port that turns up is new to the listeners: its boards are announced.
            if (port->GetPortKind() == kPortKindStored)
                changed = true;
            // A port matched by id is attached to the current JTAG object as live, whatever kind
            // it had before.
            port->Attach(jtag.get(), kPortKindLive);
        } else if (auto back = std::find_if(FVanishedPorts.begin(), FVanishedPorts.end(), withId);
                   back != FVanishedPorts.end()) {
            // Plugged in again: the port comes back with its devices and bindings.
            port = *back;
            FVanishedPorts.erase(back);
            port->Attach(jtag.get(), kPortKindLive);
            changed = true;
        } else {
            // Only a JTAG port with no old, same-id or vanished match needs the port maker.
            if (!FParts.MakePort)
                throw rtl::Exception("The workspace cannot make a port without a port maker");
            port = FParts.MakePort(jtag.get(), kPortKindLive);
            changed = true;
        }
        FPorts.push_back(std::move(port));
    }
    // Ports that went away are kept aside with what they held, so the settings keep them.
    for (rtl::ComPtr<INexusPort_Internal>& gone : old) {
        changed = true;
        // A port with an empty id is dropped instead of being kept aside.
        if (!PortIdOf(gone.get()).empty())
            FVanishedPorts.push_back(std::move(gone));
    }
    return changed;
}

void TNexusWorkbench::IdentifyBoards() {
    FFirmwareUpdates->CheckBoards();
    // One notification collects an id and version pair for each identified board and is sent once.
    const rtl::ComPtr<ISoftDesignNotification> notification = TSoftDesignNotification::Create(kBoardsIdentified);
    int32_t ids = 0;
    ForEachPort([&](INexusPort_Internal* port) {
        if (!JtagPortOf(port))
            return;
        int32_t boards = 0;
        rtl::CheckResult(port->GetBoardCount(boards));
        for (int32_t i = 0; i < boards; ++i) {
            rtl::ComPtr<IDeviceLink> board;
            rtl::CheckResult(port->GetBoard(i, board.put()));
            rtl::ComPtr<INexusDevice> device;
            if (board)
                rtl::CheckResult(board->GetDevice(device.put()));
            if (!device)
                continue;
            int32_t version = 0;
            rtl::CheckResult(device->GetFirmwareVersion(version));
            std::u16string configuration;
            rtl::CheckResult(device->GetParameterValue(u"TreskelConfiguration", configuration));
            TParameterList parameters;
            parameters.ClearParameters();
            // The unique id is read from the board's TreskelConfiguration parameter text; a board
            // without it is skipped.
            parameters.SetText(Narrow(configuration));
            std::string uniqueId;
            parameters.GetValueString("UniqueId_TR", uniqueId);
            if (uniqueId.empty())
                continue;
            rtl::CheckResult(notification->AddItem1(Wide(uniqueId)));
            rtl::CheckResult(notification->AddItem2(Wide(FormatVersionText(version))));
            ++ids;
        }
    });
    // Nothing is sent when no board gave an id, and nothing is sent without a client.
    if (ids == 0)
        return;
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->SendNotification(notification.get()));
}

} // namespace gorvik
