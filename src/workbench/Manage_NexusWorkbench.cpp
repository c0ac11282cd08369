/*
 * Builds, starts and runs the workspace object that the plug-in reaches through NexusWorkspace.
 * Create makes the object and Build makes its parts (runner, preferences, executor, virtual port,
 * poll timer, firmware upkeep); Start then loads the settings, may go live, scans and arms
 * polling. The poll timer only marks a poll pending and switches itself off, and
 * ProcessPendingPoll does the scan in idle time. BeginUpdate and EndUpdate keep the timer off
 * while updates nest, and flow runs are counted so IsBusy answers at once.
 */
#include "workbench/Manage_NexusWorkbench.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_LastState.h"
#include "devices/Manage_Notifications.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "rtl/KeptAnswers.h"
#include "vcl/ExtCtrls.h"
#include "views/Form_InstallUSBDriver.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"
#include "workbench/Manage_NexusWorkbench_Runner.h"

#include <algorithm>
#include <limits>

namespace gorvik {

TInstrumentHolderForm* InstrumentHolder = nullptr;
TTreskelDeviceHolderForm* TreskelDeviceHolder = nullptr;
TPhysicalDeviceHolderForm* PhysicalDeviceHolder = nullptr;

namespace {

// The host's server of embedded-software editing and debugging, started with the workspace.
constexpr const char* kEmbeddedDebugServer = "KribOstremal";
// Polls in a row that began live without hardware and found none before live mode goes off.
constexpr int32_t kPollsWithoutHardwareBeforeOffline = 5;

// The host's answer to INotificationHandler: the workspace's own handling with its error as status.
class TWorkbenchNotificationHandler : public rtl::Implements<rtl::TInterfacedObject, INotificationHandler> {
public:
    explicit TWorkbenchNotificationHandler(INexusWorkspace_Internal* workspace) : FWorkspace(workspace) {}
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        // Each notification goes to the workspace's own HandleNotification; SafeCall turns an
        // exception into the returned status.
        return rtl::SafeCall([&] { FWorkspace->HandleNotification(notification); });
    }

private:
    rtl::ComPtr<INexusWorkspace_Internal> FWorkspace;
};

} // namespace

// ---- Life ------------------------------------------------------------------------------------------

rtl::ComPtr<INexusWorkspace_Internal> TNexusWorkbench::Create(TNexusWorkbenchParts parts) {
    // Held before its parts are made: a part that holds the workspace for a moment must not end it.
    rtl::ComPtr<TNexusWorkbench> workbench(rtl::MakeCounted<TNexusWorkbench>(std::move(parts)));
    workbench->Build();
    return rtl::ComPtr<INexusWorkspace_Internal>(workbench);
}

TNexusWorkbench::TNexusWorkbench(TNexusWorkbenchParts parts) : FParts(std::move(parts)) {}

void TNexusWorkbench::Build() {
    FRunner = TProcessFlowRunner::Create(this);
    // The preferences are made before the poll timer, which reads its interval from them.
    FPreferences = TNexusWorkspacePreferences::Create(this);
    FLastStateManager = TNexusWorkbenchLastStateManager::Create();
    if (FParts.MakeCommands)
        FCommands = FParts.MakeCommands(this);
    // Without a port maker Build raises here, before the poll timer and the firmware upkeep are
    // made.
    if (!FParts.MakePort)
        throw rtl::Exception("The workspace cannot make its virtual port without a port maker");
    FVirtualPort = FParts.MakePort(nullptr, kPortKindVirtual);
    FPollTimer = std::make_unique<vcl::TTimer>(nullptr);
    // The timer is made disabled; the interval set here comes straight from the preferences, and
    // ApplyPollSettings in Start clamps it and turns the timer on when polling is wanted.
    FPollTimer->SetEnabled(false);
    FPollTimer->SetInterval(static_cast<unsigned>(FPreferences->GetPollInterval()) * 1000u);
    FPollTimer->SetOnTimer([this](rtl::TObject* sender) { OnPollTimer(sender); });
    if (!FParts.MakeFirmwareUpdates)
        throw rtl::Exception("The workspace cannot look after the boards' firmware without a firmware maker");
    FFirmwareUpdates = FParts.MakeFirmwareUpdates();
}

TNexusWorkbench::~TNexusWorkbench() {
    // Saved at the host's closing already, or never through a host that has left.
    try {
        if (CanSaveWhenGoing())
            SaveSettings();
    } catch (...) {
        // Nothing may leave a destructor; SaveSettings reports its own failures.
    }
    // The firmware upkeep and the timer go first, then the lists and the kept answers, and last
    // the parts Build made, with the runner at the very end.
    FFirmwareUpdates.reset();
    FPollTimer.reset();
    FRecentDevices.clear();
    FStoredConfigurations.clear();
    FPCBProjectLinks.clear();
    FProjectLinks.clear();
    FPorts.clear();
    rtl::ForgetKeptAnswers();
    FVirtualPort = nullptr;
    FCommands = nullptr;
    FLastStateManager = nullptr;
    FPreferences = nullptr;
    FRunner = nullptr;
}

rtl::HRESULT TNexusWorkbench::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // Each query for INotificationHandler makes a new handler over this workspace and hands the
    // caller its one reference; a null out-pointer falls through to the base lookup.
    if (obj && iid == INotificationHandler::IID) {
        rtl::ComPtr<INotificationHandler> handler(rtl::MakeCounted<TWorkbenchNotificationHandler>(this));
        *obj = handler.detach();
        return rtl::S_OK;
    }
    return Implements::QueryInterface(iid, obj);
}

// ---- Process-wide access ---------------------------------------------------------------------------

void CreateNexusWorkspace(TNexusWorkbenchParts parts) {
    // When a workspace already exists, the parts are dropped and nothing is made.
    if (!NexusWorkspace)
        NexusWorkspace = TNexusWorkbench::Create(std::move(parts));
}

void StartNexusWorkspace(TNexusWorkbenchParts parts) {
    CreateNexusWorkspace(std::move(parts));
    NexusWorkspace->Start();
}

void ReleaseNexusWorkspace() { NexusWorkspace = nullptr; }

// ---- Public getters --------------------------------------------------------------------------------

rtl::HRESULT TNexusWorkbench::IsHardwarePresent(rtl::BOOL32& present) {
    present = rtl::ToBool32(FHardwarePresent);
    return rtl::S_OK;
}

rtl::HRESULT TNexusWorkbench::GetProcessFlowRunner(IProcessFlowRunner** runner) {
    // The out-pointer is cleared first so a failure leaves it nil; detach passes one reference to
    // the caller.
    return rtl::SafeCall([&] {
        *runner = nullptr;
        *runner = rtl::ComPtr<IProcessFlowRunner>(FRunner).detach();
    });
}

rtl::HRESULT TNexusWorkbench::GetPreferences(INexusWorkbenchPreferences** preferences) {
    return rtl::SafeCall([&] {
        *preferences = nullptr;
        *preferences = rtl::ComPtr<INexusWorkbenchPreferences>(FPreferences).detach();
    });
}

rtl::ComPtr<INexusWorkbenchCommands> TNexusWorkbench::GetCommands() { return FCommands; }

rtl::ComPtr<INexusWorkbenchLastStateManager> TNexusWorkbench::GetLastStateManager() { return FLastStateManager; }

void TNexusWorkbench::FinishRun() { FRunner->FinishRun(); }

void TNexusWorkbench::ShowMessagesPanel() { gorvik::ShowMessagesPanel(); }

// ---- Start -----------------------------------------------------------------------------------------

void TNexusWorkbench::Start() {
    const rtl::ComPtr<IClient> client = GetClient();
    if (client) {
        rtl::ComPtr<IServerModule> debugServer;
        // The debug server is started only when a host client exists, and its module pointer is
        // not kept.
        rtl::CheckResult(client->StartServer(rtl::Utf8ToUtf16(kEmbeddedDebugServer), debugServer.put()));
    }
    LoadSettings();

    bool forcedScanWanted = true;
    // Live mode is tried when the preferences ask for it at start-up or when the workspace was
    // live as the host last closed.
    if (FPreferences->GetLiveAtStartup() || FWasLiveAtShutdown) {
        const bool wasLive = FPreferences->IsLive();
        // Going live refreshes everything itself; a first scan is still due when nothing changed.
        try {
            FPreferences->SetLive(true);
        } catch (const std::exception& error) {
            ShowErrorMessage(std::string("The JTAG ports could not be scanned: ") + error.what());
        }
        // Example: when it was already live, SetLive(true) changes nothing, so the forced scan
        // still runs; when it was not live, the scan is left to going live, also when SetLive
        // raised.
        forcedScanWanted = wasLive;
    }
    if (client && FCheckUSBDriver)
        CheckUSBJTAGDriver(FCheckUSBDriver);
    FPreferences->NotifyChanged();
    if (forcedScanWanted) {
        try {
            ScanPorts(true);
        } catch (const std::exception& error) {
            ShowErrorMessage(std::string("The JTAG ports could not be scanned: ") + error.what());
        }
    }
    ApplyPollSettings();
    FFirmwareUpdates->Start();
    FStarted = true;
}

// ---- Live state ------------------------------------------------------------------------------------

uint8_t TNexusWorkbench::GetLiveState() {
    // While a live scan runs, the answer is 2 when hardware was already present and 1 otherwise;
    // outside a scan it is 3 with hardware, 4 when the ports are held elsewhere, else 0.
    if (FLiveScanInProgress)
        return FHardwarePresent ? 2 : 1;
    if (FHardwarePresent)
        return 3;
    return FPreferences->ArePortsHeldElsewhere() ? 4 : 0;
}

// During a live scan the answer is what the scan has found so far, not the published state.
bool TNexusWorkbench::IsHardwareFound() { return FLiveScanInProgress ? FHardwareFoundInScan : FHardwarePresent; }

void TNexusWorkbench::SetHardwarePresent(bool value, bool force) {
    if (FLiveScanInProgress) {
        // Inside a live scan the value is only recorded, and no notification goes out.
        FHardwareFoundInScan = value;
        return;
    }
    if (!force && value == FHardwarePresent)
        return;
    FHardwarePresent = value;
    SendCode(kNexusHardwareChanged);
}

// ---- Update nesting and polling --------------------------------------------------------------------

void TNexusWorkbench::BeginUpdate() {
    // Only the outermost BeginUpdate stops the timer; nested calls just count.
    if (FUpdateNesting == 0)
        FPollTimer->SetEnabled(false);
    ++FUpdateNesting;
}

void TNexusWorkbench::EndUpdate() {
    --FUpdateNesting;
    // The outermost EndUpdate turns the timer back on when polling is wanted, but leaves it off
    // while a poll is already pending.
    if (FUpdateNesting == 0 && FPreferences->GetPoll())
        FPollTimer->SetEnabled(!FPollPending);
}

void TNexusWorkbench::ApplyPollSettings() {
    // Example: an interval of 0 becomes 1 second (1000 ms), and anything above
    // kLongestPollInterval is cut to it so the milliseconds fit.
    const int32_t seconds = std::clamp<int32_t>(FPreferences->GetPollInterval(), 1, kLongestPollInterval);
    FPollTimer->SetInterval(static_cast<unsigned>(seconds) * 1000u);
    FPollTimer->SetEnabled(FPreferences->GetPoll());
}

void TNexusWorkbench::OnPollTimer(rtl::TObject*) {
    // The tick only marks the poll, and only while a process-wide workspace exists; the scan waits
    // for ProcessPendingPoll, and the timer stays off meanwhile.
    FPollPending = NexusWorkspace != nullptr;
    FPollTimer->SetEnabled(false);
}

void TNexusWorkbench::ProcessPendingPoll() {
    if (!FPollPending)
        return;
    FPollPending = false;
    // This is taken before the scan, so a scan that finds hardware resets the count instead of
    // adding to it.
    const bool liveWithoutHardware = FPreferences->IsLive() && !FHardwarePresent;
    try {
        ScanPorts(false);
        FPollErrorShown = false;
    } catch (const std::exception& error) {
        // Told once; the polls go on and the message comes again after a poll that worked.
        if (!FPollErrorShown)
            ShowErrorMessage(std::string("The JTAG ports could not be scanned: ") + error.what());
        FPollErrorShown = true;
    }
    if (!liveWithoutHardware) {
        FPollsWithoutHardware = 0;
    } else if (FHardwarePresent) {
        FPollsWithoutHardware = 0;
    } else if (++FPollsWithoutHardware >= kPollsWithoutHardwareBeforeOffline) {
        FPreferences->SetLive(false);
        FPollsWithoutHardware = 0;
    }
    // The boards' firmware is checked after every pending poll, whether the scan worked or not.
    FFirmwareUpdates->CheckBoards();
}

// ---- Flows -----------------------------------------------------------------------------------------

// Every view control asks this: a count answers at once. A hard device's flows run only in the
// executor's runs, which begin and end here.
void TNexusWorkbench::BeginFlowRun() {
    rtl::AssertNoKeptScope("A run of a hard device's flow");
    ++FFlowRunsUnderWay;
}

void TNexusWorkbench::EndFlowRun() {
    // An EndFlowRun without a matching begin is ignored, so the count never drops below zero.
    if (FFlowRunsUnderWay > 0)
        --FFlowRunsUnderWay;
}

bool TNexusWorkbench::IsBusy() { return FFlowRunsUnderWay > 0; }

void TNexusWorkbench::StopAllFlows() {
    ForEachPort([&](INexusPort_Internal* port) {
        ForEachHardDevice(port, [&](IDeviceLink* link) {
            rtl::ComPtr<IProject> project;
            rtl::CheckResult(link->GetProject(project.put()));
            // Links without a project are skipped. For the rest, the process flow and the download
            // flow are each cancelled when present, and a failing status raises and ends the walk.
            if (!project)
                return;
            rtl::ComPtr<IProcessFlow> flow;
            rtl::CheckResult(link->GetProcessFlow(flow.put()));
            if (flow)
                rtl::CheckResult(flow->Cancel());
            rtl::ComPtr<IProcessFlow> download;
            rtl::CheckResult(link->GetDownloadFlow(download.put()));
            if (download)
                rtl::CheckResult(download->Cancel());
        });
    });
}

} // namespace gorvik
