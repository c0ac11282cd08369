// The workspace's ports as one list, the devices on them as workspace-wide lists, the lookups other
// plug-ins use, the instrument views, the recent devices, the stored Devices-view configurations and
// the firmware operations of one board.
#include "workbench/Manage_NexusWorkbench.h"
#include "devices/Manage_LinkDevices.h"

#include "RTL/RT_Parameters.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "rtl/Classes.h"
#include "rtl/KeptAnswers.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"

#include <algorithm>

namespace gorvik {

namespace {

// One family of workspace-wide lists: how a port counts and hands out its entries.
using TPortCount = rtl::HRESULT (INexusPort::*)(int32_t&);
using TPortItem = rtl::HRESULT (INexusPort::*)(int32_t, IDeviceLink**);

// The open instrument of a custom soft device is opened by the executor's double-click action.
constexpr const char* kOpenInstrumentAction = "OnDblClick";

} // namespace

// ---- Ports -----------------------------------------------------------------------------------------

int32_t TNexusWorkbench::PhysicalPortCount() const {
    // Outside live mode no physical port counts, even when FPorts still holds entries;
    // GetPortCount and GetPortInternal both follow this, so the physical ports vanish together.
    return FPreferences->IsLive() ? static_cast<int32_t>(FPorts.size()) : 0;
}

rtl::HRESULT TNexusWorkbench::GetPortCount(int32_t& count) {
    // The virtual port takes index 0 and the physical ports follow from 1. Example: live with two
    // physical ports gives 3, and not live gives 1. While FEnumeratingPorts is nonzero the count
    // is 0, so CountOver and ItemOver see no ports at all.
    count = FEnumeratingPorts != 0 ? 0 : 1 + PhysicalPortCount();
    return rtl::S_OK;
}

rtl::HRESULT TNexusWorkbench::GetPort(int32_t index, INexusPort** port) {
    return rtl::SafeCall([&] {
        *port = nullptr;
        // Indexes 0 to FPorts.size() pass even outside live mode; GetPortInternal then gives nil
        // for a physical index, so the call succeeds with *port nil. Only a negative index or one
        // past the list throws, inside SafeCall.
        if (index < 0 || (index > 0 && static_cast<size_t>(index) > FPorts.size()))
            throw rtl::Exception("Port index out of range (" + std::to_string(index) + ")");
        *port = rtl::ComPtr<INexusPort>(GetPortInternal(index)).detach();
    });
}

// Index i above 0 maps to FPorts[i - 1]. Unlike GetPort, a bad index yields nil instead of
// throwing, which lets the list walkers skip it.
rtl::ComPtr<INexusPort_Internal> TNexusWorkbench::GetPortInternal(int32_t index) {
    if (index == 0)
        return FVirtualPort;
    if (index < 0 || !FPreferences->IsLive() || static_cast<size_t>(index) > FPorts.size())
        return nullptr;
    return FPorts[static_cast<size_t>(index) - 1];
}

// The inverse of GetPortInternal, matched by object identity through the INexusPort face: 0 for
// the virtual port, i + 1 for FPorts[i], and -1 for nil or an unknown port. It ignores live mode,
// so outside it a port may get an index that GetPortInternal answers with nil.
int32_t TNexusWorkbench::IndexOfPort(INexusPort* port) {
    if (!port)
        return -1;
    if (port == static_cast<INexusPort*>(FVirtualPort.get()))
        return 0;
    for (size_t i = 0; i < FPorts.size(); ++i)
        if (static_cast<INexusPort*>(FPorts[i].get()) == port)
            return static_cast<int32_t>(i) + 1;
    return -1;
}

// ForEachPort visits every port, so the found check makes the first match win and skips the rest.
// Ids are compared after narrowing, exactly, with letter case counting.
rtl::ComPtr<INexusPort_Internal> TNexusWorkbench::FindPortById(const std::string& portId) {
    rtl::ComPtr<INexusPort_Internal> found;
    ForEachPort([&](INexusPort_Internal* port) {
        if (found)
            return;
        std::u16string id;
        rtl::CheckResult(port->GetPortId(id));
        if (Narrow(id) == portId)
            found = port;
    });
    return found;
}

// ---- Workspace-wide device lists -------------------------------------------------------------------

namespace {

// Sums one per-port count over the indexes GetPortCount reports, skipping ports that
// GetPortInternal answers with nil; CheckResult throws on the first failing count.
int32_t CountOver(TNexusWorkbench& workbench, TPortCount count) {
    int32_t total = 0;
    int32_t ports = 0;
    rtl::CheckResult(workbench.GetPortCount(ports));
    for (int32_t i = 0; i < ports; ++i) {
        const rtl::ComPtr<INexusPort_Internal> port = workbench.GetPortInternal(i);
        if (!port)
            continue;
        int32_t n = 0;
        rtl::CheckResult((port.get()->*count)(n));
        total += n;
    }
    return total;
}

// Treats the ports' lists as one list laid end to end and walks it by subtracting each port's
// count. Example: with counts 2, 0 and 3, index 3 skips the first port (leaving 1), passes the
// empty one (still 1), and takes item 1 of the third. A negative index, or one at or past the
// total, gives nil. Counts are read afresh on each call, so an index taken from CountOver holds
// only while no port changes in between.
rtl::ComPtr<IDeviceLink> ItemOver(TNexusWorkbench& workbench, int32_t index, TPortCount count, TPortItem item) {
    if (index < 0)
        return nullptr;
    int32_t ports = 0;
    rtl::CheckResult(workbench.GetPortCount(ports));
    for (int32_t i = 0; i < ports; ++i) {
        const rtl::ComPtr<INexusPort_Internal> port = workbench.GetPortInternal(i);
        if (!port)
            continue;
        int32_t n = 0;
        rtl::CheckResult((port.get()->*count)(n));
        if (index >= n) {
            index -= n;
            continue;
        }
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult((port.get()->*item)(index, link.put()));
        return link;
    }
    return nullptr;
}

} // namespace

// Each list passes the same count method to CountOver and to ItemOver, so the two agree on the
// index range.
int32_t TNexusWorkbench::GetBoardCount() { return CountOver(*this, &INexusPort::GetBoardCount); }
rtl::ComPtr<IDeviceLink> TNexusWorkbench::GetBoard(int32_t index) {
    return ItemOver(*this, index, &INexusPort::GetBoardCount, &INexusPort::GetBoard);
}
int32_t TNexusWorkbench::GetHardDeviceCount() { return CountOver(*this, &INexusPort::GetHardDeviceCount); }
rtl::ComPtr<IDeviceLink> TNexusWorkbench::GetHardDevice(int32_t index) {
    return ItemOver(*this, index, &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice);
}
int32_t TNexusWorkbench::GetSoftDeviceCount() { return CountOver(*this, &INexusPort::GetSoftDeviceCount); }
rtl::ComPtr<IDeviceLink> TNexusWorkbench::GetSoftDevice(int32_t index) {
    return ItemOver(*this, index, &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice);
}
// Processors come from the ports' soft-processor lists, not from their soft devices.
int32_t TNexusWorkbench::GetProcessorCount() { return CountOver(*this, &INexusPort::GetSoftProcessorCount); }
rtl::ComPtr<IDeviceLink> TNexusWorkbench::GetProcessor(int32_t index) {
    return ItemOver(*this, index, &INexusPort::GetSoftProcessorCount, &INexusPort::GetSoftProcessor);
}

// Nil both for an index out of range and for a soft device link without the IDeviceLink_Soft face.
rtl::ComPtr<IDeviceLink_Soft> TNexusWorkbench::GetSoftDeviceLink(int32_t index) {
    return QueryAs<IDeviceLink_Soft>(GetSoftDevice(index).get());
}

// ---- Lookups ---------------------------------------------------------------------------------------

namespace {

std::u16string InstanceNameOf(INexusDevice* device) {
    std::u16string name;
    rtl::CheckResult(device->GetInstanceName(name));
    return name;
}

} // namespace

// Instance names are compared exactly, letter case included, and links without a device never
// match. On a match, *link receives the reference detached from a fresh ComPtr and the callback
// answers true.
rtl::HRESULT TNexusWorkbench::FindSoftDeviceLink(const std::u16string& name, IDeviceLink** link) {
    return rtl::SafeCall([&] {
        *link = nullptr;
        ForEachWorkspaceLink(&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, [&](IDeviceLink* soft) {
            const rtl::ComPtr<INexusDevice> device = DeviceOf(soft);
            if (!device || InstanceNameOf(device.get()) != name)
                return false;
            *link = rtl::ComPtr<IDeviceLink>(soft).detach();
            return true;
        });
    });
}

// Soft devices are searched first and win; only when none matches are the hard devices tried. A
// hard device qualifies only with part info, the PROC property and the same instance name. Part
// info and the property are asked before the name, so a failure there throws even for a device
// with another name.
rtl::HRESULT TNexusWorkbench::FindProcessorLink(const std::u16string& name, IDeviceLink** link) {
    return rtl::SafeCall([&] {
        *link = nullptr;
        rtl::CheckResult(FindSoftDeviceLink(name, link));
        if (*link)
            return;
        ForEachWorkspaceLink(&INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice, [&](IDeviceLink* hard) {
            const rtl::ComPtr<INexusDevice> device = DeviceOf(hard);
            if (!device)
                return false;
            rtl::ComPtr<rtl::IInterface> partInfo;
            rtl::CheckResult(device->GetPartInfo(partInfo.put()));
            rtl::BOOL32 isProcessor = 0;
            rtl::CheckResult(device->HasProperty(u"PROC", isProcessor));
            if (!partInfo || isProcessor == 0 || InstanceNameOf(device.get()) != name)
                return false;
            *link = rtl::ComPtr<IDeviceLink>(hard).detach();
            return true;
        });
    });
}

// Matches by object identity, not by name; *core stays nil for a nil device or when no soft device
// holds it.
rtl::HRESULT TNexusWorkbench::LookupSoftDeviceByDevice(INexusDevice* device, INexusCore** core) {
    return rtl::SafeCall([&] {
        *core = nullptr;
        if (!device)
            return;
        ForEachWorkspaceLink(&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, [&](IDeviceLink* soft) {
            if (DeviceOf(soft).get() != device)
                return false;
            rtl::CheckResult(soft->GetCore(core));
            return true;
        });
    });
}

rtl::HRESULT TNexusWorkbench::LookupSoftDeviceByName(INexusDevice* device, IProject** project) {
    return rtl::SafeCall([&] {
        *project = nullptr;
        // A missing device names no soft device, not the first one that has none.
        if (!device)
            return;
        const std::u16string name = InstanceNameOf(device);
        ForEachWorkspaceLink(&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, [&](IDeviceLink* soft) {
            const rtl::ComPtr<INexusDevice> own = DeviceOf(soft);
            // A soft device matches when it is the very object or carries the same instance name,
            // so another device of that name may hand out its project.
            if (!own || (own.get() != device && InstanceNameOf(own.get()) != name))
                return false;
            rtl::CheckResult(soft->GetProject(project));
            return true;
        });
    });
}

// ---- Instruments -----------------------------------------------------------------------------------

namespace {

// The device makes a new view when asked for one after this: the views kept are stale.
void CloseInstrumentOf(IDeviceLink* link) {
    // InstrumentHolder may be absent, in which case only the device's own view is closed.
    if (InstrumentHolder)
        InstrumentHolder->HideInstrument(link);
    if (const rtl::ComPtr<INexusDevice> device = DeviceOf(link)) {
        const rtl::TKeptAnswersChange closed;
        rtl::CheckResult(device->CloseInstrumentView());
    }
}

} // namespace

// The callback answers false for every link, as the lookups do for a non-match, so every soft
// device on every counted port is closed.
void TNexusWorkbench::CloseInstrumentViews() {
    ForEachWorkspaceLink(&INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, [](IDeviceLink* soft) {
        CloseInstrumentOf(soft);
        return false;
    });
}

// Same closing as CloseInstrumentViews, limited to one port's soft devices, which are read
// straight from the port.
void TNexusWorkbench::ClosePortInstrumentViews(INexusPort* port) {
    if (!port)
        return;
    int32_t count = 0;
    rtl::CheckResult(port->GetSoftDeviceCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> soft;
        rtl::CheckResult(port->GetSoftDevice(i, soft.put()));
        if (soft)
            CloseInstrumentOf(soft.get());
    }
}

// With notify false, the changed marks are still read and so cleared, but nothing is sent; a port
// whose devices all answer unchanged sends nothing either.
void TNexusWorkbench::CheckSoftChain(INexusPort* port, bool notify) {
    if (!port)
        return;
    bool changed = false;
    int32_t count = 0;
    rtl::CheckResult(port->GetSoftDeviceCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> soft;
        rtl::CheckResult(port->GetSoftDevice(i, soft.put()));
        const rtl::ComPtr<INexusDevice> device = soft ? DeviceOf(soft.get()) : nullptr;
        if (!device)
            continue;
        // Every device is asked: the answer clears its changed mark.
        rtl::BOOL32 deviceChanged = 0;
        rtl::CheckResult(device->IsChanged(deviceChanged));
        // IsChanged is called before this line, so the short-circuit of || never skips asking a
        // device.
        changed = changed || deviceChanged != 0;
    }
    // Only the soft channel is named; NotifyChainsChanged drops the send while a chains
    // notification is already under way.
    if (notify && changed)
        NotifyChainsChanged(port, {eChannel_Soft});
}

void TNexusWorkbench::CheckAllSoftChains() {
    ForEachPort([&](INexusPort_Internal* port) { CheckSoftChain(port, true); });
}

void TNexusWorkbench::AutoShowCustomInstruments(INexusPort* port) {
    // Runs only with the preference on, after the host has reported its start, with hardware
    // present and with an executor; FHostStarted is set by the host-started system notification.
    if (!FPreferences->GetAutoShowCustomInstruments() || !FHostStarted || !FHardwarePresent || !port || !FCommands)
        return;
    const rtl::ComPtr<INexusPort_Internal> internal = QueryAs<INexusPort_Internal>(port);
    // Ports of any other kind than live are passed over.
    if (!internal || internal->GetPortKind() != kPortKindLive)
        return;
    // The action runs on the link itself: numbering soft devices over the ports could open another
    // device's instrument.
    const auto actions = QueryAs<INexusLinkActions>(FCommands.get());
    if (!actions)
        return;
    int32_t count = 0;
    rtl::CheckResult(port->GetSoftDeviceCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> soft;
        rtl::CheckResult(port->GetSoftDevice(i, soft.put()));
        const rtl::ComPtr<INexusDevice> device = soft ? DeviceOf(soft.get()) : nullptr;
        if (!device)
            continue;
        rtl::ComPtr<rtl::IInterface> partInfo;
        rtl::CheckResult(device->GetPartInfo(partInfo.put()));
        const auto instrument = QueryAs<IInstrumentPartInfo>(partInfo.get());
        rtl::BOOL32 custom = 0;
        // The comma expression checks the call before custom is read; a device without instrument
        // part info, or with one that is not custom, is skipped.
        if (!instrument || (rtl::CheckResult(instrument->IsCustomInstrument(custom)), custom == 0))
            continue;
        // Appended in place: "+" on a temporary string draws GCC 12's false -Warray-bounds.
        std::string parameters = "Action=";
        parameters += kOpenInstrumentAction;
        // The request string reads Action=OnDblClick; the result of the run is not looked at, so
        // the loop goes on to the next device either way.
        actions->RunDeviceActionOnLink(soft.get(), parameters.c_str());
    }
}

// ---- Recent devices --------------------------------------------------------------------------------

int32_t TNexusWorkbench::GetRecentDeviceCount() { return static_cast<int32_t>(FRecentDevices.size()); }

// Throws EListError for an index outside 0 to count - 1, the range that GetRecentDeviceCount
// gives.
std::string TNexusWorkbench::GetRecentDevice(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= FRecentDevices.size())
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FRecentDevices[static_cast<size_t>(index)];
}

// Names compare without letter case; a repeat moves to the end under its new spelling, and a full
// list drops its oldest entry first. Example with room for 3: [A, B, C] plus b gives [A, C, b],
// and adding D then gives [C, b, D].
void TNexusWorkbench::AddRecentDevice(const std::string& name) {
    const auto same = std::find_if(FRecentDevices.begin(), FRecentDevices.end(),
                                   [&](const std::string& entry) { return rtl::SameText(entry, name); });
    if (same != FRecentDevices.end())
        FRecentDevices.erase(same);
    if (FRecentDevices.size() >= kMaxRecentDevices)
        FRecentDevices.erase(FRecentDevices.begin());
    FRecentDevices.push_back(name);
}

// ---- Stored configurations -------------------------------------------------------------------------

void TNexusWorkbench::SetStoredConfiguration(const std::string& name, const std::string& value) {
    // Names match without letter case and keep the case they were first stored with. An empty
    // value removes the entry, and removing an absent name changes nothing; the list is saved on
    // every call, changed or not.
    const auto same = std::find_if(FStoredConfigurations.begin(), FStoredConfigurations.end(),
                                   [&](const auto& line) { return rtl::SameText(line.first, name); });
    if (value.empty()) {
        if (same != FStoredConfigurations.end())
            FStoredConfigurations.erase(same);
    } else if (same != FStoredConfigurations.end()) {
        same->second = value;
    } else {
        FStoredConfigurations.emplace_back(name, value);
    }
    SaveStoredConfigurations();
}

std::string TNexusWorkbench::GetViewParameters(const std::string&) {
    // Every document opens the view of all connected devices.
    std::string parameters;
    SetParameterValue(parameters, "PortID", "ALL");
    SetParameterValue(parameters, "Description", "All Connected Devices");
    return parameters;
}

// ---- Board firmware --------------------------------------------------------------------------------

bool TNexusWorkbench::IsFirmwareUpdateAvailable(INexusDevice* board) {
    // An empty unique id means the firmware side does not know the board; every firmware operation
    // below then answers false or does nothing.
    const std::string id = FFirmwareUpdates->UniqueIdOf(board);
    if (id.empty())
        return false;
    // A board already in update mode counts as having an update, even when no newer firmware is
    // listed for its id.
    return FFirmwareUpdates->IsUpdateAvailable(id) || FFirmwareUpdates->IsInUpdateMode(board);
}

void TNexusWorkbench::ShowFirmwareUpdate(INexusDevice* board) {
    const std::string id = FFirmwareUpdates->UniqueIdOf(board);
    if (!id.empty())
        FFirmwareUpdates->ProgramFirmware(id);
}

// Flips the board's current setting, which is read just before the write.
void TNexusWorkbench::ToggleFirmwareAutoCheck(INexusDevice* board) {
    const std::string id = FFirmwareUpdates->UniqueIdOf(board);
    if (!id.empty())
        FFirmwareUpdates->SetAutoUpdateCheck(id, !FFirmwareUpdates->GetAutoUpdateCheck(id));
}

bool TNexusWorkbench::IsFirmwareAutoCheckEnabled(INexusDevice* board) {
    const std::string id = FFirmwareUpdates->UniqueIdOf(board);
    return !id.empty() && FFirmwareUpdates->GetAutoUpdateCheck(id);
}

bool TNexusWorkbench::IsFirmwareUpdatable(INexusDevice* board) {
    const std::string id = FFirmwareUpdates->UniqueIdOf(board);
    return !id.empty() && FFirmwareUpdates->CanUpdateBoard(id);
}

void TNexusWorkbench::ApplyFirmwarePreferences() {
    // The preferences announce their first values while the workspace is still being built.
    if (FFirmwareUpdates)
        FFirmwareUpdates->ApplyPreferences();
}

} // namespace gorvik
