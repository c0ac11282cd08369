// The workspace's project links: one per open FPGA or embedded project and one per open PCB project,
// kept in step with the host's document events, the devices re-bound when a project changes, the
// refresh of the hard devices' flow states, and the memory and clock generation other plug-ins ask
// for.
#include "workbench/Manage_NexusWorkbench.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_Notifications.h"
#include "devices/Manage_PCBProjectLinks.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/Manage_SynthFlows.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"

#include <algorithm>

namespace gorvik {

namespace {

// Scan options of the re-binding after a project change.
constexpr uint8_t kForcedRematch = kScanForce | kScanMatch | kScanNotify; // 13
// The same rematch and notice as the forced set above, without the force; it serves the
// soft-device rescan after a project link is removed.
constexpr uint8_t kRematch = kScanMatch | kScanNotify; // 12
// Used for the last scan of each port in ApplyProjectChange, after any matching scans have run.
constexpr uint8_t kNotifyOnly = kScanNotify; // 8

// Core kinds that the synthesis of memories and clocks makes.
constexpr uint8_t kCoreKindProgramMemory = 4;
// Cores of the two memory kinds go through memory synthesis; cores of the clock kind go through
// clock synthesis.
constexpr uint8_t kCoreKindDataMemory = 5;
constexpr uint8_t kCoreKindClockManager = 7;
// A forced stage run whose result differs from this value counts as failed, and its core's
// designator is reported.
constexpr int32_t kFlowDone = 3;

// The kept scope of a refresh of links.
constexpr const char* kLinkRefresh = "link refresh";

// Gets the object's full path, and throws through CheckResult when the call reports failure.
std::u16string FullPathOf(IDMObject* object) {
    std::u16string path;
    rtl::CheckResult(object->GetFullPath(path));
    return path;
}

// Paths are compared as narrowed text through rtl::SameText, the same test GetProjectKind uses for
// the kind names.
bool SamePath(const std::u16string& a, const std::u16string& b) { return rtl::SameText(Narrow(a), Narrow(b)); }

// ProjectOfLink and ProjectOfDevice do the same thing for the two link interfaces; either returns
// null when the link has no project.
rtl::ComPtr<IProject> ProjectOfLink(IProjectLink* link) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(link->GetProject(project.put()));
    return project;
}

rtl::ComPtr<IProject> ProjectOfDevice(IDeviceLink* link) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(link->GetProject(project.put()));
    return project;
}

// The device's configuration name, narrowed; ApplyProjectChange passes it back so a device is
// rematched under the configuration it already has.
std::string ConfigurationOf(IDeviceLink* link) {
    std::u16string configuration;
    rtl::CheckResult(link->GetConfigurationName(configuration));
    return Narrow(configuration);
}

} // namespace

// ---- Lists and lookups -----------------------------------------------------------------------------

rtl::HRESULT TNexusWorkbench::GetProjectLinkCount(int32_t& count) {
    count = static_cast<int32_t>(FProjectLinks.size());
    return rtl::S_OK;
}

// The out pointer is set to null first, so a rejected index leaves the caller with null while
// SafeCall reports the exception. With two links, index 2 is rejected with "Project link index out
// of range (2)".
rtl::HRESULT TNexusWorkbench::GetProjectLink(int32_t index, IProjectLink** link) {
    return rtl::SafeCall([&] {
        *link = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= FProjectLinks.size())
            throw rtl::Exception("Project link index out of range (" + std::to_string(index) + ")");
        *link = rtl::ComPtr<IProjectLink>(FProjectLinks[static_cast<size_t>(index)]).detach();
    });
}

rtl::HRESULT TNexusWorkbench::GetPCBProjectLinkCount(int32_t& count) {
    count = static_cast<int32_t>(FPCBProjectLinks.size());
    return rtl::S_OK;
}

// Works like GetProjectLink, over the PCB list.
rtl::HRESULT TNexusWorkbench::GetPCBProjectLink(int32_t index, IPCBProjectLink** link) {
    return rtl::SafeCall([&] {
        *link = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= FPCBProjectLinks.size())
            throw rtl::Exception("PCB project link index out of range (" + std::to_string(index) + ")");
        *link = rtl::ComPtr<IPCBProjectLink>(FPCBProjectLinks[static_cast<size_t>(index)]).detach();
    });
}

// Matches by identity of the IProject pointer, not by path, and returns the first such link; a
// null project finds nothing.
rtl::ComPtr<IProjectLink> TNexusWorkbench::FindProjectLink(IProject* project) {
    if (!project)
        return nullptr;
    for (const rtl::ComPtr<IProjectLink>& link : FProjectLinks)
        if (ProjectOfLink(link.get()).get() == project)
            return link;
    return nullptr;
}

rtl::ComPtr<IPCBProjectLink> TNexusWorkbench::FindPCBProjectLink(IProject* project) {
    if (!project)
        return nullptr;
    for (const rtl::ComPtr<IPCBProjectLink>& link : FPCBProjectLinks) {
        rtl::ComPtr<IProject> own;
        rtl::CheckResult(link->GetProject(own.put()));
        if (own.get() == project)
            return link;
    }
    return nullptr;
}

// Both outputs are cleared first, so a false result leaves them empty. Links are tried in list
// order and the first one whose configuration fits the device wins.
bool TNexusWorkbench::FindProjectConfiguration(const std::string& deviceName, uint8_t matchMode,
                                               rtl::ComPtr<IProjectLink>& projectLink, std::string& configuration) {
    projectLink = nullptr;
    configuration.clear();
    for (const rtl::ComPtr<IProjectLink>& link : FProjectLinks) {
        std::string found;
        if (FindConfigurationForDevice(deviceName, link.get(), matchMode, found)) {
            projectLink = link;
            configuration = found;
            return true;
        }
    }
    return false;
}

// The core stays null when the project has no link; otherwise the link's FindCore sets it.
rtl::HRESULT TNexusWorkbench::FindProjectCore(const std::u16string& coreName, IProject* project, INexusCore** core) {
    return rtl::SafeCall([&] {
        *core = nullptr;
        if (const rtl::ComPtr<IProjectLink> link = FindProjectLink(project))
            rtl::CheckResult(link->FindCore(coreName, core));
    });
}

// The notice goes out before the refresh, and the refresh passes notify as true, so every hard
// device also sends its own change notice.
void TNexusWorkbench::NotifyProjectLinksChanged() {
    SendCode(kNexusProjectLinksChanged);
    RefreshAllLinks(true);
}

// ---- Link refresh ----------------------------------------------------------------------------------

// A refresh is a kept scope, joined by the refreshes inside it: the links of a port, or of every
// port, often share their projects' files, and every notice goes to the racks, which would walk
// all links for their views each time. The flows, the notices' receivers and the racks answer
// each question once in it.

void TNexusWorkbench::RefreshHardDeviceLink(IDeviceLink_Hard* link, bool notify) {
    // During a port scan the refresh does nothing at all, neither flow states nor core resets nor
    // notices.
    if (FPortScanInProgress || !link)
        return;
    const rtl::TKeptScope refresh(kLinkRefresh, rtl::TKeptNesting::Join);
    // UpdateFlowStates reports whether any state changed. The cores of the bound project are reset
    // whatever it reports.
    const bool changed = link->UpdateFlowStates();
    if (const rtl::ComPtr<IProjectLink> project = link->GetProjectLink()) {
        int32_t count = 0;
        rtl::CheckResult(project->GetCoreCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<INexusCore> core;
            rtl::CheckResult(project->GetCore(i, core.put()));
            if (core)
                rtl::CheckResult(core->ResetState());
        }
    }
    // The device's notice goes out when its states changed, or always when the caller forces
    // notify.
    if (changed || notify)
        SendNotification(TNexusNotificationWithInterface::Create(kNexusHardDeviceChanged, link).get());
}

void TNexusWorkbench::RefreshPortLinks(INexusPort* port, bool notify) {
    if (FPortScanInProgress || !port)
        return;
    const rtl::TKeptScope refresh(kLinkRefresh, rtl::TKeptNesting::Join);
    // Only the port's hard devices that answer the hard-link interface are refreshed; the inner
    // refreshes join this scope.
    ForEachHardDevice(port, [&](IDeviceLink* link) {
        if (const auto hard = QueryAs<IDeviceLink_Hard>(link))
            RefreshHardDeviceLink(hard.get(), notify);
    });
}

void TNexusWorkbench::RefreshAllLinks(bool notify) {
    if (FPortScanInProgress)
        return;
    const rtl::TKeptScope refresh(kLinkRefresh, rtl::TKeptNesting::Join);
    ForEachPort([&](INexusPort_Internal* port) { RefreshPortLinks(port, notify); });
}

// ---- Document events -------------------------------------------------------------------------------

TNexusWorkbench::TProjectKind TNexusWorkbench::GetProjectKind(IDocumentNotification* notification,
                                                              rtl::ComPtr<IProject>& project) {
    // The project is cleared first, but it can stay set while the result is pkNone, when the path
    // names a project whose kind text matches none of the three kinds.
    project = nullptr;
    rtl::ComPtr<IServerDocument> document;
    rtl::CheckResult(notification->GetDocument(document.put()));
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!document || !workspace)
        return pkNone;
    std::u16string fileName;
    rtl::CheckResult(document->GetFileName(fileName));
    // The project is found through the document's file name, not through the document itself.
    rtl::CheckResult(workspace->GetProjectByPath(fileName, project.put()));
    if (!project)
        return pkNone;
    std::u16string kindText;
    rtl::CheckResult(document->GetKind(kindText));
    const std::string kind = Narrow(kindText);
    if (rtl::SameText(kind, "FPGAPROJECT"))
        return pkFPGA;
    if (rtl::SameText(kind, "EMBEDDEDPROJECT"))
        return pkEmbedded;
    if (rtl::SameText(kind, "PCBPROJECT"))
        return pkPCB;
    return pkNone;
}

void TNexusWorkbench::OnProjectOpened(IDocumentNotification* notification) {
    rtl::ComPtr<IProject> project;
    switch (GetProjectKind(notification, project)) {
    case pkFPGA:
        // An FPGA project's link reloads its cores as soon as it is added; an embedded project's
        // link does not.
        AddProjectLink(project.get(), true);
        break;
    case pkEmbedded:
        AddProjectLink(project.get(), false);
        break;
    case pkPCB:
        AddPCBProjectLink(project.get());
        break;
    case pkNone:
        break;
    }
}

void TNexusWorkbench::OnProjectClosed(IDocumentNotification* notification) {
    rtl::ComPtr<IProject> project;
    switch (GetProjectKind(notification, project)) {
    case pkFPGA:
    // FPGA and embedded projects share one list, so both are removed the same way.
    case pkEmbedded:
        RemoveProjectLink(project.get());
        break;
    case pkPCB:
        RemovePCBProjectLink(project.get());
        break;
    case pkNone:
        break;
    }
}

void TNexusWorkbench::OnProjectPathChanged(IDocumentNotification* notification) {
    std::u16string oldPath;
    // The notice carries the old path; the new one is read from the project, which already has it.
    rtl::CheckResult(notification->GetText1(oldPath));
    rtl::ComPtr<IProject> project;
    const TProjectKind kind = GetProjectKind(notification, project);
    if (kind == pkNone)
        return;
    const std::u16string newPath = FullPathOf(project.get());
    bool updated = false;
    if (kind == pkPCB) {
        // The PCB list is walked in place, since changing a PCB link's path does not re-bind
        // devices.
        for (const rtl::ComPtr<IPCBProjectLink>& link : FPCBProjectLinks) {
            std::u16string path;
            rtl::CheckResult(link->GetProjectPath(path));
            if (!SamePath(path, oldPath))
                continue;
            if (const auto internal = QueryAs<IPCBProjectLink_Internal>(link.get()))
                internal->SetProjectPath(newPath);
            updated = true;
        }
    } else {
        // A copy: the change may re-bind devices, which reach back into the list.
        const std::vector<rtl::ComPtr<IProjectLink>> links = FProjectLinks;
        for (const rtl::ComPtr<IProjectLink>& link : links) {
            std::u16string path;
            rtl::CheckResult(link->GetProjectPath(path));
            if (!SamePath(path, oldPath))
                continue;
            if (const auto internal = QueryAs<IProjectLink_Internal>(link.get()))
                internal->SetProjectPath(newPath);
            updated = true;
            // For an FPGA project each path change also runs ApplyProjectChange in mode 1, which
            // sends the links-changed notice itself; that is why the notice below is only for the
            // other kinds.
            if (kind == pkFPGA)
                ApplyProjectChange(project.get(), 1);
        }
    }
    if (kind != pkFPGA && updated)
        NotifyProjectLinksChanged();
}

void TNexusWorkbench::OnProjectChanged(IDocumentNotification* notification) {
    // While the counter is above zero, project changes are ignored and soft chains are not
    // checked.
    if (FProjectRefreshSuspended > 0)
        return;
    rtl::ComPtr<IProject> project;
    const TProjectKind kind = GetProjectKind(notification, project);
    switch (kind) {
    case pkFPGA:
        ApplyProjectChange(project.get(), 0);
        break;
    case pkEmbedded:
        // An embedded project changes no link list here; only the flow states are refreshed, and a
        // device sends a notice only when its states changed.
        RefreshAllLinks(false);
        break;
    case pkPCB:
        for (const rtl::ComPtr<IPCBProjectLink>& link : FPCBProjectLinks) {
            rtl::ComPtr<IProject> own;
            rtl::CheckResult(link->GetProject(own.put()));
            if (own.get() != project.get())
                continue;
            if (const auto internal = QueryAs<IPCBProjectLink_Internal>(link.get()))
                internal->ReloadComponents();
        }
        NotifyProjectLinksChanged();
        break;
    case pkNone:
        // Unknown documents return before the soft chains are checked; each known kind reaches the
        // check.
        return;
    }
    CheckAllSoftChains();
}

void TNexusWorkbench::OnProjectRebind(IDocumentNotification* notification) {
    rtl::ComPtr<IProject> project;
    if (GetProjectKind(notification, project) != pkFPGA)
        return;
    const std::u16string path = FullPathOf(project.get());
    bool anyUnchanged = false;
    // Iterates a copy, as in OnProjectPathChanged, since ApplyProjectChange works on the project
    // links.
    const std::vector<rtl::ComPtr<IProjectLink>> links = FProjectLinks;
    for (const rtl::ComPtr<IProjectLink>& link : links) {
        std::u16string linkPath;
        rtl::CheckResult(link->GetProjectPath(linkPath));
        // Mode 2 rematches and rescans the devices of every link at this path; a change that
        // reports nothing gets a further notice, which also refreshes every link.
        if (SamePath(linkPath, path) && !ApplyProjectChange(project.get(), 2))
            anyUnchanged = true;
    }
    if (anyUnchanged)
        NotifyProjectLinksChanged();
}

// ---- List maintenance ------------------------------------------------------------------------------

void TNexusWorkbench::AddProjectLink(IProject* project, bool reloadCores) {
    // A second open of the same project is ignored, and CreateProjectLink may give no link, in
    // which case nothing changes.
    if (!project || FindProjectLink(project))
        return;
    const rtl::ComPtr<IProjectLink> link = CreateProjectLink(Narrow(FullPathOf(project)));
    if (!link)
        return;
    FProjectLinks.push_back(link);
    if (reloadCores)
        if (const auto internal = QueryAs<IProjectLink_Internal>(link.get()))
            internal->ReloadCores();
    {
        const TNoticeBracket update(*this);
        ForEachPort([&](INexusPort_Internal* port) {
            bool taken = false;
            ForEachHardDevice(port, [&](IDeviceLink* device) {
                const auto hard = QueryAs<IDeviceLink_Hard>(device);
                // Only devices not yet bound to a project are offered the new link, with no
                // configuration given; bound devices keep their binding.
                if (hard && !hard->GetProjectLink() && hard->MatchProjectConfiguration(link.get(), ""))
                    taken = true;
            });
            if (taken)
                port->Scan({eChannel_Soft}, kForcedRematch, nullptr, 0);
        });
    }
    // Sent after the bracket closes, so the end-of-update notice goes out before the links-changed
    // notice.
    NotifyProjectLinksChanged();
}

void TNexusWorkbench::RemoveProjectLink(IProject* project) {
    const rtl::ComPtr<IProjectLink> link = FindProjectLink(project);
    if (!link)
        return;
    // Erased before the rebinding below, so MatchAnyProject cannot pick the leaving link again.
    FProjectLinks.erase(std::find(FProjectLinks.begin(), FProjectLinks.end(), link));
    const std::u16string path = FullPathOf(project);
    {
        const TNoticeBracket update(*this);
        ForEachPort([&](INexusPort_Internal* port) {
            bool handled = false;
            ForEachHardDevice(port, [&](IDeviceLink* device) {
                const auto hard = QueryAs<IDeviceLink_Hard>(device);
                const rtl::ComPtr<IProject> own = ProjectOfDevice(device);
                // Devices are matched by the path of their project, not by pointer; a device
                // without a project or of another path is skipped.
                if (!hard || !own || !SamePath(FullPathOf(own.get()), path))
                    return;
                // A device bound to the closing project first tries every other project; only when
                // none matches is it left unbound.
                if (!hard->MatchAnyProject(nullptr, ""))
                    hard->SetProjectLink(nullptr, "");
                handled = true;
            });
            if (handled)
                port->Scan({eChannel_Soft}, kForcedRematch, nullptr, 0);
        });
        // Only while the preferences report live does each soft device with an embedded project of
        // this path get a fresh instrument core made from its device name, used for both of its
        // core slots.
        if (FPreferences->IsLive()) {
            ForEachPort([&](INexusPort_Internal* port) {
                bool changed = false;
                int32_t count = 0;
                rtl::CheckResult(port->GetSoftDeviceCount(count));
                for (int32_t i = 0; i < count; ++i) {
                    rtl::ComPtr<IDeviceLink> device;
                    rtl::CheckResult(port->GetSoftDevice(i, device.put()));
                    const auto soft = QueryAs<IDeviceLink_Soft>(device.get());
                    if (!soft || !soft->FindEmbeddedProject())
                        continue;
                    const rtl::ComPtr<IProject> own = ProjectOfDevice(device.get());
                    if (!own || !SamePath(FullPathOf(own.get()), path))
                        continue;
                    std::u16string deviceName;
                    rtl::CheckResult(device->GetDeviceName(deviceName));
                    rtl::ComPtr<INexusCore> core;
                    CreateInstrumentCore(Narrow(deviceName), core);
                    soft->SetCores(core.get(), core.get());
                    changed = true;
                }
                if (changed)
                    port->Scan({eChannel_Soft}, kRematch, nullptr, 0);
            });
        }
    }
    NotifyProjectLinksChanged();
}

void TNexusWorkbench::AddPCBProjectLink(IProject* project) {
    if (!project || FindPCBProjectLink(project))
        return;
    const rtl::ComPtr<IPCBProjectLink> link = CreatePCBProjectLink(Narrow(FullPathOf(project)));
    if (!link)
        return;
    FPCBProjectLinks.push_back(link);
    // Components are loaded once on adding; OnProjectChanged reloads them for later changes.
    if (const auto internal = QueryAs<IPCBProjectLink_Internal>(link.get()))
        internal->ReloadComponents();
    NotifyProjectLinksChanged();
}

void TNexusWorkbench::RemovePCBProjectLink(IProject* project) {
    const rtl::ComPtr<IPCBProjectLink> link = FindPCBProjectLink(project);
    if (!link)
        return;
    // The link was found in the list just above, so the find cannot hit the end.
    FPCBProjectLinks.erase(std::find(FPCBProjectLinks.begin(), FPCBProjectLinks.end(), link));
    NotifyProjectLinksChanged();
}

// Mode 0 comes from a project change, 1 from a path change and 2 from a rebind. The result is true
// when any link's cores changed or any port's devices changed binding.
bool TNexusWorkbench::ApplyProjectChange(IProject* project, uint8_t mode) {
    BeginUpdate();
    // Declared before the bracket, so the bracket closes and sends its end notice before EndUpdate
    // runs.
    rtl::TScopeExit ended([this] { EndUpdate(); });
    const TNoticeBracket update(*this);
    bool coresChanged = false;
    // Every link of this project reloads its cores; one report of change is enough to rescan soft
    // channels on every port.
    for (const rtl::ComPtr<IProjectLink>& link : std::vector<rtl::ComPtr<IProjectLink>>(FProjectLinks)) {
        if (ProjectOfLink(link.get()).get() != project)
            continue;
        if (const auto internal = QueryAs<IProjectLink_Internal>(link.get()); internal && internal->ReloadCores())
            coresChanged = true;
    }
    bool result = coresChanged;
    const rtl::ComPtr<IProjectLink> ownLink = FindProjectLink(project);
    ForEachPort([&](INexusPort_Internal* port) {
        bool portChanged = false;
        ForEachHardDevice(port, [&](IDeviceLink* device) {
            const auto hard = QueryAs<IDeviceLink_Hard>(device);
            if (!hard)
                return;
            const rtl::ComPtr<IProject> own = ProjectOfDevice(device);
            if (own && own.get() == project) {
                // A rebind refreshes the output folder, rematches against the project's own link
                // under the device's current configuration, and unbinds it when that fails; the
                // other modes only rebuild the device's stages.
                if (mode == 2) {
                    hard->UpdateOutputFolder();
                    bool changed = hard->MatchAnyProject(ownLink.get(), ConfigurationOf(device));
                    if (!changed)
                        changed = hard->SetProjectLink(nullptr, "");
                    portChanged = portChanged || changed;
                } else {
                    hard->RebuildStages();
                }
                RefreshHardDeviceLink(hard.get(), true);
            } else if (!own && mode == 2 && ownLink && hard->MatchProjectConfiguration(ownLink.get(), "")) {
                portChanged = true;
            }
        });
        result = result || portChanged;
        // The set gathers the channels rescanned above. For mode 0 with no core or binding change
        // it stays empty, both matching scans are skipped, and the port still gets a notify-only
        // scan.
        TChannelSet channels;
        if (portChanged) {
            channels.Include(eChannel_Hard);
            port->ScanAndMatch({eChannel_Hard}, false, false, nullptr, 0);
        }
        if (coresChanged || portChanged || mode == 1 || mode == 2) {
            channels.Include(eChannel_Soft);
            port->ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
        }
        port->Scan(channels, kNotifyOnly, nullptr, 0);
    });
    // Mode 0 without a core change sends no links-changed notice; modes 1 and 2 always send one.
    if (coresChanged || mode == 1 || mode == 2)
        NotifyProjectLinksChanged();
    return result;
}

// ---- Memory and clock generation -------------------------------------------------------------------

rtl::HRESULT TNexusWorkbench::SynthesizeMemoriesAndClocks(IFPGAProject* project, const std::u16string& configuration) {
    return rtl::SafeCall([&] {
        if (!project)
            throw rtl::Exception("No FPGA project was given for the memory and clock generation");
        const std::u16string projectPath = FullPathOf(project);
        // A link of its own is made for the generation and is not added to the workspace's list,
        // so the generation does not change that list.
        const rtl::ComPtr<IProjectLink> link = CreateProjectLink(Narrow(projectPath));
        const auto internal = QueryAs<IProjectLink_Internal>(link.get());
        if (!internal)
            throw rtl::Exception("No project link could be made for \"" + Narrow(projectPath) + "\"");
        std::u16string deviceName;
        rtl::CheckResult(project->GetConfigurationDevice(configuration, deviceName));
        rtl::ComPtr<IDeviceManager> manager;
        rtl::CheckResult(GetDeviceManager(manager.put()));
        rtl::ComPtr<INexusDevice> device;
        // Without a manager the device stays null and the stages are made with a null device.
        if (manager)
            rtl::CheckResult(manager->GetDevice(deviceName, device.put()));
        // Hands the device back when the call ends, by success or by exception.
        rtl::TScopeExit handBack([&] {
            if (manager && device)
                rtl::CheckResult(manager->ReleaseDevice(device.get()));
        });
        internal->ReloadCores();
        std::vector<rtl::ComPtr<INexusCore>> memories;
        std::vector<rtl::ComPtr<INexusCore>> clocks;
        int32_t count = 0;
        rtl::CheckResult(link->GetCoreCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<INexusCore> core;
            rtl::CheckResult(link->GetCore(i, core.put()));
            uint8_t kind = 0;
            // A null core keeps kind 0 and falls into neither group.
            if (core)
                rtl::CheckResult(core->GetKind(kind));
            if (kind == kCoreKindProgramMemory || kind == kCoreKindDataMemory)
                memories.push_back(core);
            else if (kind == kCoreKindClockManager)
                clocks.push_back(core);
        }
        std::u16string fileName;
        rtl::CheckResult(project->GetFileName(fileName));
        // The project's file name is appended directly to the configuration's output folder, with
        // no separator added here.
        const std::u16string outputFolder = GetConfigurationOutputFolder(project, configuration) + fileName;
        std::vector<std::string> failed;
        const auto run = [&](IProcessFlow* stage, INexusCore* core) {
            rtl::CheckResult(stage->SetOutputFolder(outputFolder));
            int32_t result = 0;
            // Each stage is run forced with the workbench's runner; a failure is recorded and the
            // remaining stages still run.
            rtl::CheckResult(stage->RunForced(FRunner.get(), result));
            if (result != kFlowDone) {
                std::u16string name;
                rtl::CheckResult(core->GetComponentDesignator(name));
                failed.push_back(Narrow(name));
            }
        };
        for (const rtl::ComPtr<INexusCore>& core : memories) {
            std::u16string programFile;
            rtl::CheckResult(core->GetProgramFilePath(programFile));
            const auto stage = TFlowStage_SynthesizeMemory::CreateForComponent(Narrow(programFile), core.get(),
                                                                               device.get());
            run(stage.get(), core.get());
        }
        for (const rtl::ComPtr<INexusCore>& core : clocks) {
            const auto stage = TFlowStage_SynthesizeClocks::Create(core.get(), device.get());
            run(stage.get(), core.get());
        }
        // The failures are reported together at the end: if cores U1 and U3 fail, the message
        // reads "The memory and clock generation failed for U1, U3".
        if (!failed.empty()) {
            std::string names;
            for (const std::string& name : failed)
                names += (names.empty() ? "" : ", ") + name;
            throw rtl::Exception("The memory and clock generation failed for " + names);
        }
    });
}

} // namespace gorvik
