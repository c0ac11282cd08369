// The chain scan of a port: hardware presence, the board scan, the hard-device match with its
// candidates, the live soft scan and the virtual soft rebuild, and the link-status refresh. Every
// rebuild makes a complete new list; a device that stays hands its device object and binding over.
#include "devices/Manage_NexusPorts.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_LastState.h"
#include "devices/Manage_LinkDevices.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_Notifications.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <utility>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

std::string NameOf(IDevice* device) {
    std::u16string name;
    rtl::CheckResult(device->GetName(name));
    return Utf16ToUtf8(name);
}

// The same, read through a buffer the caller keeps.
std::string NameOf(IDevice* device, std::u16string& buffer) {
    // ChainChanged passes NameBuffer here, so repeated polls of an unchanged chain reuse one
    // string's storage.
    rtl::CheckResult(device->GetName(buffer));
    return Utf16ToUtf8(buffer);
}

std::string DeviceNameOf(IDeviceLink* link) {
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return Utf16ToUtf8(name);
}

std::string ConfigurationOf(IDeviceLink* link) {
    std::u16string name;
    rtl::CheckResult(link->GetConfigurationName(name));
    return Utf16ToUtf8(name);
}

rtl::ComPtr<INexusCore> CoreOf(IDeviceLink* link) {
    rtl::ComPtr<INexusCore> core;
    rtl::CheckResult(link->GetCore(core.put()));
    return core;
}

// A nil chain counts as zero devices, so a port without that chain compares like an empty chain.
int32_t CountOf(IJTagChannel* chain) {
    int32_t count = 0;
    if (chain)
        rtl::CheckResult(chain->GetDeviceCount(count));
    return count;
}

rtl::ComPtr<IJTagDevice> DeviceAt(IJTagChannel* chain, int32_t index) {
    rtl::ComPtr<IJTagDevice> device;
    rtl::CheckResult(chain->GetDevice(index, device.put()));
    return device;
}

bool SameObjectOrBothNil(rtl::IInterface* a, rtl::IInterface* b) {
    // Two nils count as the same; a nil and a non-nil never do.
    if (!a || !b)
        return a == b;
    return rtl::SameObject(a, b);
}

// The old link at that index of the list; nil past its end.
IDeviceLink* At(const TDeviceLinkList& list, int32_t index) {
    // A negative index turns into a huge size_t and also gives nil; -1 never reaches the list.
    return static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

// The old link's device object, which the old link gives up; the old link keeps nothing.
rtl::ComPtr<INexusDevice> TakeDevice(IDeviceLink* old) {
    // The device is read before ReleaseDevice, since after the release the old link has none to
    // give.
    rtl::ComPtr<INexusDevice> device = DeviceOf(old);
    rtl::ComPtr<IDeviceLink_Internal> internal;
    if (rtl::Supports<IDeviceLink_Internal>(old, internal))
        internal->ReleaseDevice();
    return device;
}

// What a hard link binds, read once before the chain is matched: links made or released during
// the match no longer tell it.
struct TCandidate {
    std::string DeviceName;
    rtl::ComPtr<IProjectLink> ProjectLink;
    std::string Configuration;
    bool IsHard = false;
};

TCandidate CandidateOf(IDeviceLink* link) {
    TCandidate candidate;
    candidate.DeviceName = DeviceNameOf(link);
    candidate.Configuration = ConfigurationOf(link);
    rtl::ComPtr<IDeviceLink_Hard> hard;
    // Only a hard link carries a project link; for others ProjectLink stays nil and only the names
    // are read.
    candidate.IsHard = rtl::Supports<IDeviceLink_Hard>(link, hard);
    if (hard)
        candidate.ProjectLink = hard->GetProjectLink();
    return candidate;
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------------------------

rtl::ComPtr<IProjectLink> FindOpenProjectLink(const std::string& projectPath) {
    // An empty path or a missing workspace gives nil without asking the workspace.
    if (projectPath.empty() || !NexusWorkspace)
        return nullptr;
    rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return nullptr;
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(workspace->GetProjectByPath(Utf8ToUtf16(projectPath), project.put()));
    if (!project)
        return nullptr;
    return NexusWorkspace->FindProjectLink(project.get());
}

TLinkedProcessors CollectLinkedProcessors(const TDeviceLinkList& hardLinks) {
    TLinkedProcessors processors;
    for (const auto& link : hardLinks) {
        rtl::ComPtr<IDeviceLink_Hard> hard;
        if (!rtl::Supports<IDeviceLink_Hard>(link, hard))
            continue;
        // Until some link with cores is found, the default is the first hard link. A project with
        // zero processors adds no core and no holder.
        if (!processors.DefaultHolder)
            processors.DefaultHolder = hard;
        rtl::ComPtr<IProjectLink> project = hard->GetProjectLink();
        if (!project)
            continue;
        int32_t count = 0;
        rtl::CheckResult(project->GetProcessorCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<INexusCore> core;
            rtl::CheckResult(project->GetProcessor(i, core.put()));
            processors.Cores.push_back(core);
            processors.Holders.push_back(hard);
        }
    }
    // The first holder of a core wins over the first hard link. With links A (no project) and B
    // (project with 2 cores), Cores holds B's two cores, Holders is [B, B] and DefaultHolder is B.
    // With no project anywhere it stays A.
    if (!processors.Holders.empty())
        processors.DefaultHolder = processors.Holders.front();
    return processors;
}

// ---- The full scan --------------------------------------------------------------------------------------

TChannelSet TNexusPort::Scan(TChannelSet channels, uint8_t options, INexusPort* sourcePort, int32_t offset) {
    // A scan started from inside a scan reports no channel and changes nothing.
    if (Scanning)
        return {};
    rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    if (workspace)
        workspace->SuspendProjectRefresh();
    // Project refresh stays suspended for the whole scan and resumes on every way out; this exit
    // is declared first, so it runs last.
    rtl::TScopeExit resumed([&] {
        if (workspace)
            workspace->ResumeProjectRefresh();
    });
    // Scanning is set back on exit, including by an exception.
    const rtl::TTemporaryChange scanning(Scanning, true);
    const bool force = (options & kScanForce) != 0;
    const bool rescan = (options & kScanRescan) != 0;
    // The presence result is not used here; only the workspace's hardware flag is updated.
    if (rescan)
        DetectHardware(force);

    // The notices of the scan share a kept scope (joined when one is open): the racks find their
    // views once for all of them until the scan's changes of the links forget them.
    const rtl::TKeptScope scan("port scan", rtl::TKeptNesting::Join);
    // Every begin-update has its end-update; once the begin notice went out, the end notice follows.
    if (workspace)
        workspace->BeginUpdate();
    rtl::TScopeExit updated([&] {
        if (workspace)
            workspace->EndUpdate();
    });
    if (workspace) {
        if (!BeginUpdateNotice)
            BeginUpdateNotice = TNexusNotification::Create(kNexusBeginUpdate);
        if (!EndUpdateNotice)
            EndUpdateNotice = TNexusNotification::Create(kNexusEndUpdate);
        workspace->SendNotification(BeginUpdateNotice.get());
    }
    // Declared after the update exit, so it runs first: the end notice goes out while the update
    // is still open, then EndUpdate, then the kept scope closes.
    rtl::TScopeExit announced([&] {
        if (workspace)
            workspace->SendNotification(EndUpdateNotice.get());
    });

    // Without kScanMatch the requested channels are reported as they are. With kScanForce they are
    // reported even when the match changed none; forcing {Board} whose match returned {} still
    // reports {Board}. The status refresh can add more.
    TChannelSet result = channels;
    if (options & kScanMatch)
        result = ScanAndMatch(channels, rescan, force, sourcePort, offset);
    if (force)
        result = channels;
    result |= RefreshLinkStatus(channels);
    if ((options & kScanNotify) && workspace)
        workspace->NotifyChainsChanged(this, result);
    return result;
}

TChannelSet TNexusPort::ScanAndMatch(TChannelSet channels, bool rescan, bool force, INexusPort* sourcePort,
                                     int32_t offset) {
    // The hard list is matched before the soft scan because the soft scan takes its processors
    // from the hard list. The match flag is updated even when no channel was asked for or changed.
    TChannelSet result;
    if (channels.Contains(eChannel_Board) && ScanBoards(rescan, force))
        result.Include(eChannel_Board);
    if (channels.Contains(eChannel_Hard) && MatchHardDevices(rescan, force, sourcePort, offset))
        result.Include(eChannel_Hard);
    if (channels.Contains(eChannel_Soft) && ScanSoftDevices(rescan, force))
        result.Include(eChannel_Soft);
    UpdateSoftChainMatched();
    return result;
}

bool TNexusPort::DetectHardware(bool force) {
    // Also reached for a port whose JTAG port answers, since TestConnection below requires a live
    // port with a JTAG port.
    if (PortKind != kPortKindLive || !NexusWorkspace)
        return false;
    rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    workspace->BeginUpdate();
    rtl::TScopeExit ended([&] { workspace->EndUpdate(); });
    if (!TestConnection(false))
        return false;
    rtl::BOOL32 present = rtl::kFalse32;
    rtl::CheckResult(JtagPort->DetectHardware(rtl::ToBool32(force), present));
    // One port with hardware is enough for the whole workspace.
    workspace->SetHardwarePresent(workspace->IsHardwareFound() || rtl::FromBool32(present), false);
    return rtl::FromBool32(present);
}

// ---- Reading the chains ------------------------------------------------------------------------------------

rtl::ComPtr<IJTagChannel> TNexusPort::ReadChain(TChannel channel, bool rescan) {
    // Callers reach this only after TestConnection succeeded, which requires a non-nil JtagPort. A
    // channel value outside the three cases leaves the chain nil.
    rtl::ComPtr<IJTagChannel> chain;
    switch (channel) {
    case eChannel_Board:
        rtl::CheckResult(JtagPort->GetBoardChain(chain.put()));
        break;
    case eChannel_Hard:
        rtl::CheckResult(JtagPort->GetHardChain(chain.put()));
        break;
    case eChannel_Soft:
        rtl::CheckResult(JtagPort->GetSoftChain(chain.put()));
        break;
    }
    // A missing chain is not rescanned, and without rescan the chain's current contents are read.
    if (chain && rescan)
        rtl::CheckResult(chain->Rescan());
    return chain;
}

bool TNexusPort::ChainChanged(TChannel channel, IJTagChannel* chain) {
    const TDeviceLinkList& list = Lists[channel];
    const std::vector<std::string>& reported = ReportedNames[channel];
    const int32_t count = CountOf(chain);
    // The report and the list are two separate references. For a board chain of 3 reporting [A, B,
    // C] with only 2 board links, likeReport holds and likeList fails.
    const bool likeReport = ChainReported[channel] && static_cast<size_t>(count) == reported.size();
    const bool likeList = static_cast<size_t>(count) == list.size();
    // If the count agrees with neither, no name is read.
    if (!likeReport && !likeList)
        return true;
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        const std::string name = NameOf(DeviceAt(chain, i).get(), NameBuffer);
        // What the chain reported at the rebuild, else the link's own name (a device that took
        // the name of its link).
        if (likeReport && rtl::SameText(name, reported[at]))
            continue;
        // A name that fails against the report is compared with the link at the same position.
        // With likeList false, as in the board example, any name that differs from the report
        // means a change.
        if (!likeList || !rtl::SameText(name, DeviceNameOf(list[at].get())))
            return true;
    }
    return false;
}

// ---- Boards ---------------------------------------------------------------------------------------------------

bool TNexusPort::ScanBoards(bool rescan, bool force) {
    // A stored or virtual port, or one that does not answer, keeps its board list and reports no
    // change.
    if (PortKind != kPortKindLive || !TestConnection(false))
        return false;
    rtl::ComPtr<IJTagChannel> chain = ReadChain(eChannel_Board, rescan);
    // Force rebuilds even an unchanged chain.
    if (!force && !ChainChanged(eChannel_Board, chain.get()))
        return false;
    TDeviceLinkList links;
    std::vector<std::string> names;
    const int32_t count = CountOf(chain.get());
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJTagDevice> device = DeviceAt(chain.get(), i);
        const std::string name = NameOf(device.get());
        // Every chain device is recorded, controller or not, so the reported names follow the
        // chain count while the list holds only controllers.
        names.push_back(name);
        uint32_t id = 0;
        rtl::CheckResult(device->GetJTagId(id));
        if (!IsBoardControllerId(id))
            continue;
        // The index is the chain position, not the number of controllers taken so far.
        IDeviceLink* old = At(Lists[eChannel_Board], i);
        rtl::ComPtr<IDeviceLink_Board> made;
        // The old link is reused only when its chain device is the very object at this position
        // (or both are nil). Its device object moves to the new link, which takes the chain's
        // name.
        if (old && SameObjectOrBothNil(ChainDeviceOf(old).get(), device.get())) {
            rtl::ComPtr<INexusDevice> physical = TakeDevice(old);
            CreateBoardDeviceLinkForDevice(physical.get(), this, made);
            rtl::CheckResult(made->SetDeviceName(Utf8ToUtf16(name)));
        } else {
            CreateBoardDeviceLink(name, this, made);
        }
        // A link whose device is no board controller is cut from the port and left out, even
        // though its JTAG id passed.
        if (!IsBoardController(DeviceOf(made.get()).get())) {
            DetachDeviceLinkFromPort(made.get());
            continue;
        }
        links.push_back(made);
    }
    // Passing the names marks the board chain as reported for the next ChainChanged.
    ReplaceList(eChannel_Board, std::move(links), &names);
    return true;
}

// ---- Hard devices ----------------------------------------------------------------------------------------------

TDeviceLinkList TNexusPort::GetCandidates(INexusPort* sourcePort, int32_t offset, bool& madeFromLastState) {
    TDeviceLinkList candidates;
    madeFromLastState = false;
    // Without a source port, the candidates come from the last-state record of this port id; with
    // an empty record, the current hard list serves.
    if (!sourcePort) {
        rtl::ComPtr<INexusWorkbenchLastStateManager> manager =
            NexusWorkspace ? NexusWorkspace->GetLastStateManager() : nullptr;
        const std::string id = Utf16ToUtf8(PortId);
        const int32_t remembered = manager ? manager->GetDeviceCount(id) : 0;
        if (remembered == 0)
            return Lists[eChannel_Hard];
        // Read the whole record first: making a link records the port again.
        std::vector<TDeviceLastState> states(static_cast<size_t>(remembered));
        for (int32_t i = 0; i < remembered; ++i) {
            TDeviceLastState& state = states[static_cast<size_t>(i)];
            manager->GetDevice(id, i, state.DeviceName, state.ProjectPath, state.ConfigurationName);
        }
        for (const TDeviceLastState& state : states) {
            rtl::ComPtr<IDeviceLink_Hard> link;
            // A project that is not open gives a nil project link, so that candidate binds no
            // project.
            CreateHardDeviceLink(state.DeviceName, this, FindOpenProjectLink(state.ProjectPath).get(),
                                 state.ConfigurationName, link);
            candidates.push_back(link);
        }
        madeFromLastState = true;
        return candidates;
    }
    int32_t count = 0;
    rtl::CheckResult(sourcePort->GetHardDeviceCount(count));
    // A source with no hard devices falls back to this port's own list.
    if (count == 0)
        return Lists[eChannel_Hard];
    // A negative offset counts as 0. With offset 2 and 5 source links, the candidates are links 2,
    // 3 and 4. An offset of 5 or more gives no candidates, not the own list.
    for (int32_t i = std::max(offset, 0); i < count; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult(sourcePort->GetHardDevice(i, link.put()));
        candidates.push_back(link);
    }
    return candidates;
}

bool TNexusPort::MatchHardDevices(bool rescan, bool force, INexusPort* sourcePort, int32_t offset) {
    if (PortKind != kPortKindLive || !TestConnection(false))
        return false;
    rtl::ComPtr<IJTagChannel> chain = ReadChain(eChannel_Hard, rescan);
    if (!force && !ChainChanged(eChannel_Hard, chain.get()))
        return false;

    std::vector<TCandidate> candidates;
    {
        bool madeFromLastState = false;
        TDeviceLinkList links = GetCandidates(sourcePort, offset, madeFromLastState);
        for (const auto& link : links)
            candidates.push_back(CandidateOf(link.get()));
        // Links made from the last state exist only for this match.
        if (madeFromLastState)
            for (const auto& link : links)
                DetachDeviceLinkFromPort(link.get());
    }

    TDeviceLinkList links;
    std::vector<std::string> names;
    const int32_t count = CountOf(chain.get());
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJTagDevice> device = DeviceAt(chain.get(), i);
        const std::string name = NameOf(device.get());
        // The old link at the same chain position is the one that may stay.
        IDeviceLink* current = At(Lists[eChannel_Hard], i);
        rtl::ComPtr<IDeviceLink_Hard> made;
        bool stays = false;
        if (current && SameObjectOrBothNil(ChainDeviceOf(current).get(), device.get())) {
            const std::string currentName = DeviceNameOf(current);
            // It stays only when it sees the same chain device and its name matches by any of the
            // three DeviceNamesMatch modes tried.
            stays = DeviceNamesMatch(currentName, name, 0) || DeviceNamesMatch(currentName, name, 2) ||
                    DeviceNamesMatch(currentName, name, 1);
        }
        if (stays) {
            // The binding is read before TakeDevice empties the old link. The new link keeps its
            // project and configuration.
            const TCandidate binding = CandidateOf(current);
            rtl::ComPtr<INexusDevice> physical = TakeDevice(current);
            CreateHardDeviceLinkForDevice(physical.get(), this, binding.ProjectLink.get(), binding.Configuration,
                                          made);
            // Candidates line up with chain positions, so with offset 2 the source's hard device 2
            // may rebind position 0. A non-hard candidate leaves the carried binding as it is.
            if (static_cast<size_t>(i) < candidates.size() && candidates[static_cast<size_t>(i)].IsHard) {
                const TCandidate& candidate = candidates[static_cast<size_t>(i)];
                made->MatchProjectConfiguration(candidate.ProjectLink.get(), candidate.Configuration);
            }
            made->RefreshStatus();
        } else {
            const TCandidate* found = nullptr;
            // The first candidate in list order matching by mode 2 or 1 wins. Mode 0, tried for a
            // staying link, is not tried here.
            for (const TCandidate& candidate : candidates)
                if (DeviceNamesMatch(candidate.DeviceName, name, 2) || DeviceNamesMatch(candidate.DeviceName, name, 1)) {
                    found = &candidate;
                    break;
                }
            if (found) {
                CreateHardDeviceLink(found->DeviceName, this, found->ProjectLink.get(), found->Configuration, made);
                made->RefreshStatus();
            } else {
                rtl::ComPtr<IProjectLink> projectLink;
                std::string configuration;
                // With neither a staying link nor a candidate, the workspace is asked for a
                // project configuration fitting the chain name. Without a workspace the link binds
                // no project.
                if (NexusWorkspace)
                    NexusWorkspace->FindProjectConfiguration(name, 2, projectLink, configuration);
                CreateHardDeviceLink(name, this, projectLink.get(), configuration, made);
                made->BindScannedDevice(device.get());
            }
        }
        links.push_back(made);
        names.push_back(name);
    }
    ReplaceList(eChannel_Hard, std::move(links), &names);
    // Recorded only after the rebuild. GetCandidates reads the record beforehand because making
    // links records the port again.
    if (NexusWorkspace)
        if (rtl::ComPtr<INexusWorkbenchLastStateManager> manager = NexusWorkspace->GetLastStateManager())
            manager->RecordPort(this);
    return true;
}

// ---- Soft devices --------------------------------------------------------------------------------------------------

bool TNexusPort::ScanSoftDevices(bool rescan, bool force) {
    switch (PortKind) {
    case kPortKindLive:
        return ScanLiveSoftDevices(rescan, force);
    case kPortKindVirtual:
        return RebuildVirtualSoftDevices(force);
    default:
        // A stored port has no soft chain and reports no change.
        return false;
    }
}

bool TNexusPort::ScanLiveSoftDevices(bool rescan, bool force) {
    if (!TestConnection(false))
        return false;
    rtl::ComPtr<IJTagChannel> chain = ReadChain(eChannel_Soft, rescan);
    if (!force && !ChainChanged(eChannel_Soft, chain.get()))
        return false;
    // When the hard channel was requested, this reads the hard list MatchHardDevices has just
    // rebuilt.
    const TLinkedProcessors processors = CollectLinkedProcessors(Lists[eChannel_Hard]);
    // Past the linked cores, a device keeps the holder last assigned. With 2 cores from B and 3
    // chain devices, device 2 is still held by B; with no cores it is DefaultHolder, which may be
    // nil.
    rtl::ComPtr<IDeviceLink_Hard> holder = processors.DefaultHolder;
    TDeviceLinkList links;
    std::vector<std::string> names;
    const int32_t count = CountOf(chain.get());
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJTagDevice> device = DeviceAt(chain.get(), i);
        const std::string name = NameOf(device.get());
        const bool withinCores = static_cast<size_t>(i) < processors.Cores.size();
        rtl::ComPtr<INexusCore> projectCore = withinCores ? processors.Cores[static_cast<size_t>(i)] : nullptr;
        const uint8_t match = MatchChainDeviceToCore(device.get(), projectCore.get());
        rtl::ComPtr<INexusCore> core = projectCore;
        // Only match results 1 and 2 keep the project's core. Any other result, including a
        // position past the cores, gets an instrument core made from the chain name.
        if (match != 1 && match != 2)
            CreateInstrumentCore(name, core);
        if (withinCores)
            holder = processors.Holders[static_cast<size_t>(i)];
        IDeviceLink* current = At(Lists[eChannel_Soft], i);
        rtl::ComPtr<IDeviceLink_Soft> made;
        if (current && SameObjectOrBothNil(ChainDeviceOf(current).get(), device.get())) {
            rtl::ComPtr<INexusDevice> physical = TakeDevice(current);
            CreateSoftDeviceLinkForDevice(physical.get(), this, core.get(), projectCore.get(), holder.get(), made);
            // With result 1 the link takes the core's device name; otherwise a reused link takes
            // the chain name, which a new link already has.
            if (match == 1)
                RenameToCoreDevice(made.get(), projectCore.get());
            else
                rtl::CheckResult(made->SetDeviceName(Utf8ToUtf16(name)));
        } else {
            CreateSoftDeviceLink(name, this, core.get(), projectCore.get(), holder.get(), made);
            if (match == 1)
                RenameToCoreDevice(made.get(), projectCore.get());
        }
        links.push_back(made);
        names.push_back(name);
    }
    ReplaceList(eChannel_Soft, std::move(links), &names);
    return true;
}

bool TNexusPort::RebuildVirtualSoftDevices(bool force) {
    const TLinkedProcessors processors = CollectLinkedProcessors(Lists[eChannel_Hard]);
    const TDeviceLinkList& soft = Lists[eChannel_Soft];
    // A virtual port has no soft chain: its soft list mirrors the linked cores one by one, and a
    // soft link without a core counts as changed.
    bool changed = processors.Cores.size() != soft.size();
    for (size_t i = 0; !changed && i < processors.Cores.size(); ++i) {
        rtl::ComPtr<INexusCore> core = CoreOf(soft[i].get());
        rtl::BOOL32 same = rtl::kFalse32;
        if (core)
            rtl::CheckResult(core->IsSameAs(processors.Cores[i].get(), same));
        changed = !rtl::FromBool32(same);
    }
    if (!force && !changed)
        return false;
    TDeviceLinkList links;
    for (size_t i = 0; i < processors.Cores.size(); ++i) {
        INexusCore* core = processors.Cores[i].get();
        std::u16string name;
        rtl::CheckResult(core->GetConfigurationText(name));
        // A core without configuration text is named by its library reference.
        if (name.empty())
            rtl::CheckResult(core->GetLibraryReference(name));
        rtl::ComPtr<IDeviceLink_Soft> made;
        CreateSoftDeviceLink(Utf16ToUtf8(name), this, core, core, processors.Holders[i].get(), made);
        made->RefreshStatus();
        links.push_back(made);
    }
    // No chain names are given, so ChainReported stays false for the soft channel.
    ReplaceList(eChannel_Soft, std::move(links));
    return true;
}

// ---- Link status and soft-chain match --------------------------------------------------------------------------------

TChannelSet TNexusPort::RefreshLinkStatus(TChannelSet channels) {
    // Only a live port in a workspace refreshes; otherwise no channel is reported.
    if (PortKind != kPortKindLive || !NexusWorkspace)
        return {};
    rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    workspace->BeginUpdate();
    rtl::TScopeExit ended([&] { workspace->EndUpdate(); });
    if (!TestConnection(false))
        return {};
    TChannelSet report;
    // A refresh goes through a copy of each list, whatever a link does to the list meanwhile.
    TDeviceLinkList snapshot = std::move(StatusSnapshot);
    rtl::TScopeExit returned([&] {
        snapshot.clear();
        if (StatusSnapshot.capacity() < snapshot.capacity())
            StatusSnapshot = std::move(snapshot);
    });
    for (TChannel channel : {eChannel_Board, eChannel_Hard, eChannel_Soft}) {
        if (!channels.Contains(channel))
            continue;
        const TDeviceLinkList& list = Lists[channel];
        // An empty list is always reported: asking for {Hard} with no hard links gives {Hard}.
        bool changed = list.empty();
        snapshot.assign(list.begin(), list.end());
        // Every link refreshes, not only up to the first that changed.
        for (const auto& link : snapshot) {
            rtl::ComPtr<IDeviceLink_Internal> internal;
            if (rtl::Supports<IDeviceLink_Internal>(link, internal) && internal->RefreshStatus())
                changed = true;
        }
        // Cleared after each channel, so the copy holds no reference to its links between channels
        // or after the refresh.
        snapshot.clear();
        if (changed)
            report.Include(channel);
    }
    return report;
}

void TNexusPort::UpdateSoftChainMatched() {
    const TLinkedProcessors processors = CollectLinkedProcessors(Lists[eChannel_Hard]);
    const TDeviceLinkList& soft = Lists[eChannel_Soft];
    // Beyond the count, each soft link is checked against itself only: its second core must be the
    // same object as its core, or both nil. Any link that is not an IDeviceLink_Soft makes the
    // chain unmatched.
    bool matched = processors.Cores.size() == soft.size();
    for (size_t i = 0; matched && i < soft.size(); ++i) {
        rtl::ComPtr<IDeviceLink_Soft> link;
        if (!rtl::Supports<IDeviceLink_Soft>(soft[i], link)) {
            matched = false;
            break;
        }
        matched = SameObjectOrBothNil(link->GetSecondCore().get(), CoreOf(link.get()).get());
    }
    SoftChainMatched = matched;
}

} // namespace gorvik
