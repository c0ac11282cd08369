// The flow actions: building and downloading the programming files of hard devices, one or all,
// each run framed by the workspace's update bracket and the reporter's context.
#include "workbench/Manage_Commands.h"

#include "devices/Manage_Notifications.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "workbench/Manage_Commands_Internal.h"

namespace gorvik {

using namespace commands;

namespace {

constexpr uint8_t kRescanMatchNotify = kScanRescan | kScanMatch | kScanNotify; // 14

// What each flow action runs: the three switches of a run, and whether it runs every hard device.
struct TFlowSwitches {
    bool Compile;
    bool Rebuild;
    bool Download;
    bool Every;
};

constexpr TFlowSwitches kFlowSwitches[] = {
    {false, false, false, false}, // None
    {true, false, false, false},  // CompileHardDeviceFile
    {false, true, false, false},  // RebuildHardDeviceFile
    {true, false, true, false},   // CompileHardDeviceFileAndDownload
    {false, true, true, false},   // RebuildHardDeviceFileAndDownload
    {false, false, true, false},  // DownloadExistingHardDeviceFile
    {true, false, false, true},   // CompileAllHardDeviceFiles
    {false, true, false, true},   // RebuildAllHardDeviceFiles
    {true, false, true, true},    // CompileAllHardDeviceFilesAndDownload
    {false, true, true, true},    // RebuildAllHardDeviceFilesAndDownload
    {false, false, true, true},   // DownloadAllExistingHardDeviceFiles
};

// The frame of every run of a device's flows: the update bracket and the reporter's context, and
// at the end the links refreshed, the run finished and the context cleared, also when the work
// fails. Each end step runs even when an earlier one failed: a context left set would keep an
// uncounted pointer to the link, an unfinished run would carry its summaries into the next one.
class TFlowRunFrame {
public:
    TFlowRunFrame(INexusWorkspace_Internal* workspace, IDeviceLink* link)
        : FUpdate(workspace), FRunner(RunnerInContext(workspace, link)), FWorkspace(workspace),
          FContextCleared([this] {
              if (FRunner)
                  rtl::CheckResult(FRunner->SetContext(nullptr));
          }),
          FRunFinished([this] { FWorkspace->FinishRun(); }),
          FLinksRefreshed([this] { FWorkspace->RefreshAllLinks(true); }) {}
    TFlowRunFrame(const TFlowRunFrame&) = delete;
    TFlowRunFrame& operator=(const TFlowRunFrame&) = delete;

    // Runs a flow entry with the workspace's reporter; the flow result. The workspace counts the
    // run as under way (busy) until it returns, whichever way.
    int32_t Run(IProcessFlow* flow, rtl::HRESULT (IProcessFlow::*entry)(IProcessFlowRunner*, int32_t&)) {
        FWorkspace->BeginFlowRun();
        const rtl::TScopeExit ended([this] { FWorkspace->EndFlowRun(); });
        int32_t result = prDone;
        rtl::CheckResult((flow->*entry)(FRunner.get(), result));
        return result;
    }

private:
    static rtl::ComPtr<IProcessFlowRunner> RunnerInContext(INexusWorkspace_Internal* workspace,
                                                           IDeviceLink* link) {
        rtl::ComPtr<IProcessFlowRunner> runner;
        rtl::CheckResult(workspace->GetProcessFlowRunner(runner.put()));
        if (runner)
            rtl::CheckResult(runner->SetContext(link));
        return runner;
    }

    TUpdateBracket FUpdate; // ends last
    rtl::ComPtr<IProcessFlowRunner> FRunner;
    INexusWorkspace_Internal* FWorkspace;
    rtl::TScopeExit<> FContextCleared;
    rtl::TScopeExit<> FRunFinished;
    rtl::TScopeExit<> FLinksRefreshed; // ends first
};

void ScanLinkPort(IDeviceLink* link, TChannelSet channels, uint8_t options) {
    if (const auto port = PortOf(link))
        port->Scan(channels, options, nullptr, 0);
}

constexpr TCommandKeywords kFlowActions{"FlowAction", "Action", "flow action", "flow actions",
                                        kHardDeviceFlowActionNames};

} // namespace

void TNexusWorkbenchCommandsExecutor::RunHardDeviceFlows(IDeviceLink_Hard* link, bool compile, bool rebuild,
                                                         bool download) {
    const auto workspace = NexusWorkspace;
    if (!workspace || !link || !ProjectOf(link) || !link->CanUseVendorTool())
        return;
    const uint32_t stopsBefore = FStopsGiven;
    TFlowRunFrame frame(workspace.get(), link);
    link->ResetFlows();
    workspace->RefreshHardDeviceLink(link, false);
    workspace->ShowMessagesPanel();
    int32_t result = prDone;
    if (const auto flow = ProcessFlowOf(link)) {
        if (compile)
            result = frame.Run(flow.get(), &IProcessFlow::RunForced);
        else if (rebuild)
            result = frame.Run(flow.get(), &IProcessFlow::RunAll);
    }
    // A Stop given during the build stops the download too, whatever the build gave.
    if (download && result == prDone && FStopsGiven == stopsBefore)
        if (const auto downloadFlow = DownloadFlowOf(link))
            frame.Run(downloadFlow.get(), &IProcessFlow::RunForced);
    ScanLinkPort(link, {eChannel_Hard, eChannel_Soft}, kRescanMatchNotify);
}

// A Stop ends the whole action: the devices after the one it stopped are not started.
void TNexusWorkbenchCommandsExecutor::RunAllHardDeviceFlows(bool compile, bool rebuild, bool download) {
    const uint32_t stopsBefore = FStopsGiven;
    for (int32_t i = 0; i < GetItemCount(TItemKind::Hard) && FStopsGiven == stopsBefore; ++i)
        RunHardDeviceFlows(GetItem(TItemKind::Hard, i).As<IDeviceLink_Hard>().get(), compile, rebuild,
                           download);
}

void TNexusWorkbenchCommandsExecutor::RunHardDeviceFlowAction(const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    const int32_t action = CommandKeyword(parameters ? parameters : "", kFlowActions);
    TUpdateBracket update(workspace.get());
    if (action != eFlowAction_StopHardDeviceFlow && workspace->IsBusy())
        return;
    if (action == eFlowAction_StopHardDeviceFlow) {
        ++FStopsGiven;
        workspace->StopAllFlows();
        return;
    }
    if (action <= eFlowAction_None || action > eFlowAction_DownloadAllExistingHardDeviceFiles)
        return;
    const TFlowSwitches& switches = kFlowSwitches[action];
    if (switches.Every) {
        RunAllHardDeviceFlows(switches.Compile, switches.Rebuild, switches.Download);
        return;
    }
    const auto link = GetCurrentItem(TItemKind::Hard).As<IDeviceLink_Hard>();
    RunHardDeviceFlows(link.get(), switches.Compile, switches.Rebuild, switches.Download);
}

// Code 10 tells the workspace the device was programmed, so it goes only after a download that
// succeeded.
void TNexusWorkbenchCommandsExecutor::DownloadToHardDevice(IDeviceLink_Hard* link, bool runWholeFlow,
                                                           bool downloadOnly) {
    const auto workspace = NexusWorkspace;
    if (!workspace || !link)
        return;
    bool programmed = false;
    const uint32_t stopsBefore = FStopsGiven;
    {
        TFlowRunFrame frame(workspace.get(), link);
        link->ResetFlows();
        workspace->RefreshHardDeviceLink(link, false);
        int32_t result = prDone;
        const auto flow = ProcessFlowOf(link);
        if (flow && runWholeFlow)
            result = frame.Run(flow.get(), &IProcessFlow::RunAll);
        else if (flow && !downloadOnly)
            result = frame.Run(flow.get(), &IProcessFlow::RunIfNeeded);
        if (result == prDone && FStopsGiven == stopsBefore)
            if (const auto downloadFlow = DownloadFlowOf(link))
                programmed =
                    frame.Run(downloadFlow.get(), &IProcessFlow::RunForced) == prDone;
        ScanLinkPort(link, TChannelSet::All(), kRescanMatchNotify);
    }
    if (programmed)
        workspace->SendNotification(
            TNexusNotificationWithInterface::Create(kNexusDeviceProgrammed, link).get());
}

void TNexusWorkbenchCommandsExecutor::RunProcessFlow(IDeviceLink_Hard* link, IProcessFlow* flow, bool whole) {
    const auto workspace = NexusWorkspace;
    if (!workspace || !link || !flow)
        return;
    TFlowRunFrame frame(workspace.get(), link);
    link->ResetFlows();
    workspace->ShowMessagesPanel();
    workspace->RefreshHardDeviceLink(link, false);
    frame.Run(flow, whole ? &IProcessFlow::RunAll : &IProcessFlow::RunRebuild);
}

bool TNexusWorkbenchCommandsExecutor::CanRunHardDevice(IDeviceLink_Hard* link, bool liveOnly) {
    if (!link || !link->CanUseVendorTool() || !ProjectOf(link))
        return false;
    return !liveOnly || (IsOnLivePort(link) && ChainDeviceOf(link));
}

bool TNexusWorkbenchCommandsExecutor::AnyHardDeviceCanRun(bool liveOnly) {
    const int32_t count = GetItemCount(TItemKind::Hard);
    for (int32_t i = 0; i < count; ++i)
        if (CanRunHardDevice(GetItem(TItemKind::Hard, i).As<IDeviceLink_Hard>().get(), liveOnly))
            return true;
    return false;
}

void TNexusWorkbenchCommandsExecutor::GetHardDeviceFlowActionState(const char* parameters,
                                                                   rtl::BOOL32& enabled, rtl::BOOL32&,
                                                                   rtl::BOOL32& flag3, char*, int32_t,
                                                                   uint8_t&) {
    enabled = rtl::ToBool32(false);
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    const bool busy = workspace->IsBusy();
    const int32_t action = GetHardDeviceFlowAction(parameters ? parameters : "");
    const auto link = GetCurrentItem(TItemKind::Hard).As<IDeviceLink_Hard>();
    const auto device = DeviceOf(link.get());
    if (action != eFlowAction_StopHardDeviceFlow && PartInfoOf(device.get()) &&
        HasProperty(device.get(), "PROC"))
        flag3 = rtl::ToBool32(false);
    bool value = false;
    switch (action) {
    case eFlowAction_CompileHardDeviceFile:
    case eFlowAction_RebuildHardDeviceFile:
        value = !busy && CanRunHardDevice(link.get(), false);
        break;
    case eFlowAction_CompileHardDeviceFileAndDownload:
    case eFlowAction_RebuildHardDeviceFileAndDownload:
    case eFlowAction_DownloadExistingHardDeviceFile:
        value = !busy && CanRunHardDevice(link.get(), true);
        break;
    case eFlowAction_CompileAllHardDeviceFiles:
    case eFlowAction_RebuildAllHardDeviceFiles:
        value = !busy && AnyHardDeviceCanRun(false);
        break;
    case eFlowAction_CompileAllHardDeviceFilesAndDownload:
    case eFlowAction_RebuildAllHardDeviceFilesAndDownload:
    case eFlowAction_DownloadAllExistingHardDeviceFiles:
        value = !busy && AnyHardDeviceCanRun(true);
        break;
    case eFlowAction_StopHardDeviceFlow:
        value = busy;
        break;
    default:
        break;
    }
    enabled = rtl::ToBool32(value);
}

} // namespace gorvik
