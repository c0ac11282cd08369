// The actions on hard devices (processor control, builds and downloads, resets, the programming
// of devices and their configuration flash, generic-device mapping, debugging) and on soft devices
// (processor control, program builds and downloads, instrument viewers), with their menu states.
#include "workbench/Manage_Commands.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_PCBProjectLinks.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_NameTables.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "os/WinBase.h"
#include "rtl/SysUtils.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Manage_Commands_Internal.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <algorithm>
#include <array>

namespace gorvik {

using namespace commands;

namespace {

// The full scan option set, used after a reset, after every programming frame and when a hard
// action that needs a rescan of both channels ends.
constexpr uint8_t kRescanMatchNotify = kScanRescan | kScanMatch | kScanNotify; // 14
// The same scan without the match step, used after a debug session starts or ends and after a soft
// program download.
constexpr uint8_t kRescanNotify = kScanRescan | kScanNotify;                   // 10
// Both channels, so a scan after a hard-device action covers the soft channel as well.
constexpr TChannelSet kHardAndSoft{eChannel_Hard, eChannel_Soft};
// Size of the text buffer the debugger server gets; with the closing zero byte, at most 254
// characters of parameter text fit.
constexpr size_t kDebugBufferSize = 255;

// A link without a port is skipped without a scan or an error.
void ScanPortOf(IDeviceLink* link, TChannelSet channels, uint8_t options) {
    if (const auto port = PortOf(link))
        port->Scan(channels, options, nullptr, 0);
}

// The processor actions, the same for a hard device and a soft core.
void RunProcessorAction(INexusDevice& device, int32_t action) {
    // Any other action code falls to the default and does nothing; the callers route only the four
    // processor actions here.
    switch (action) {
    case eAction_PauseProcessor:
        rtl::CheckResult(device.PauseProcessor());
        break;
    case eAction_ContinueProcessor:
        rtl::CheckResult(device.ContinueProcessor());
        break;
    case eAction_ResetProcessor:
        rtl::CheckResult(device.ResetProcessor());
        break;
    case eAction_SingleStepProcessor:
        rtl::CheckResult(device.SingleStepProcessor());
        break;
    default:
        break;
    }
}

// True only when the link has a port and the port's connection test passes; it gates the download,
// choose-and-download and flash actions before they start.
bool PortAnswers(IDeviceLink* link) {
    const auto port = PortOf(link);
    return port && port->TestConnection(false);
}

// Gives an empty pointer when there is no client, and RunDebuggerProcess passes that on unchanged.
rtl::ComPtr<IServerView> CurrentHostView() {
    rtl::ComPtr<IServerView> view;
    if (const auto client = GetClient())
        rtl::CheckResult(client->GetCurrentView(view.put()));
    return view;
}

// Runs the debugger server's process with the parameter text in a buffer of its fixed size.
void RunDebuggerProcess(std::string_view process, const std::string& text) {
    // The array is zero-filled and copy takes at most size minus one characters, so the last byte
    // stays zero; a 300-character text arrives cut to 254.
    std::array<char, kDebugBufferSize> buffer{};
    text.copy(buffer.data(), buffer.size() - 1);
    // The full buffer size goes to the server, not the length of the text.
    RunServerProcess(process, buffer.data(), static_cast<int32_t>(buffer.size()), CurrentHostView().get());
}

// The name of the property a state query asks about: the action named in the text ("Action", or
// the bare text when it has none).
std::string ActionPropertyName(const char* parameters) {
    // When the text carries an "Action" parameter, its value is the name; otherwise the whole text
    // is the name, and a null text gives an empty name.
    std::string name;
    if (ReadParameter(parameters, "Action", name))
        return name;
    return parameters ? parameters : "";
}

void RunCustomAction(INexusDevice* device, const std::string& parameter) {
    int32_t number = 0;
    // Runs only when the device offers "CustomAction" and the parameter parses as an integer: "3"
    // runs custom action 3, while "abc" or an empty string runs nothing.
    if (HasProperty(device, "CustomAction") && rtl::TryStrToInt(parameter, number))
        rtl::CheckResult(device->RunCustomAction(number));
}

void WriteToFlash(IDeviceLink* link, INexusDevice* device) {
    // Runs only when the device's part info answers to IFlashWriter; otherwise nothing happens.
    if (const auto writer = PartInfoOf(device).As<IFlashWriter>())
        rtl::CheckResult(writer->WriteToFlash(link));
}

// Calls one of the device's yes/no queries through a member pointer; any nonzero answer counts as
// true.
bool IsTrue(INexusDevice* device, rtl::HRESULT (INexusDevice::*query)(rtl::BOOL32&)) {
    rtl::BOOL32 value = 0;
    rtl::CheckResult((device->*query)(value));
    return value != 0;
}

} // namespace

// ---- Hard devices ---------------------------------------------------------------------------------------

void TNexusWorkbenchCommandsExecutor::PerformHardDeviceAction(IDeviceLink_Hard* link, int32_t action,
                                                              const std::string& parameter) {
    const auto device = DeviceOf(link);
    const auto workspace = NexusWorkspace;
    // Without a device or a workspace nothing runs, and the link is not refreshed.
    if (!device || !workspace)
        return;
    // The about dialog is handled before the chain-device check, so it opens even when
    // ChainDeviceOf gives nothing.
    if (action == eAction_ShowAboutDialog) {
        rtl::CheckResult(device->ShowAboutDialog());
        return;
    }
    // Every other action needs the chain device; without it the function returns before the
    // closing refresh.
    if (!ChainDeviceOf(link))
        return;
    switch (action) {
    case eAction_PauseProcessor:
    case eAction_ContinueProcessor:
    case eAction_ResetProcessor:
    case eAction_SingleStepProcessor:
        RunProcessorAction(*device, action);
        break;
    case eAction_CompileProgram:
        // Compile alone: the process flow runs forced and no download follows.
        RunHardDeviceFlows(link, true, false, false);
        break;
    case eAction_DownloadProgram:
        // Download alone: with neither compile nor rebuild set, the result stays prDone, so only
        // the download flow runs.
        RunHardDeviceFlows(link, false, false, true);
        break;
    case eAction_StartDebug:
        StartDebug(link, false);
        break;
    case eAction_EndDebug:
        EndDebug(link);
        break;
    case eAction_ResetDevice:
        ResetDevice(link, device.get(), false);
        break;
    case eAction_DownloadToDevice:
        // Needs a download flow, the vendor tool and an answering port; with both switches false
        // the process flow runs only if needed before the forced download.
        if (DownloadFlowOf(link) && link->CanUseVendorTool() && PortAnswers(link))
            DownloadToHardDevice(link, false, false);
        break;
    case eAction_ShowViewer:
        // Needs both the "ShowViewer" property and a physical-device holder; a missing holder is
        // skipped.
        if (HasProperty(device.get(), "ShowViewer") && PhysicalDeviceHolder)
            PhysicalDeviceHolder->ShowInstrument(link);
        break;
    case eAction_ChooseAndDownload:
        // There is no download-flow check here; the parameter is passed on as the file to program.
        if (link->CanUseVendorTool() && PortAnswers(link))
            ChooseAndDownload(link, device.get(), parameter);
        break;
    case eAction_ConfigureJTAGIdMapping:
        // The mapping editor opens only for generic devices.
        if (IsGeneric(device.get()))
            ConfigureJTagIdMapping(link);
        break;
    case eAction_Flash_ResetDevice:
        // The same reset with flash set, which calls ResetFlash instead of ResetJTag.
        ResetDevice(link, device.get(), true);
        break;
    case eAction_Flash_ConfigureDevice:
        if (link->CanUseVendorTool() && PortAnswers(link))
            ConfigureFlash(link, device.get());
        break;
    case eAction_Flash_DownloadDevice:
        if (link->CanUseVendorTool() && PortAnswers(link))
            ProgramFlash(link, device.get());
        break;
    case eAction_Flash_ChooseAndDownload:
        // Unlike the other flash actions, this one needs only an answering port, not the vendor
        // tool.
        if (PortAnswers(link))
            ChooseAndProgramFlash(link, device.get());
        break;
    case eAction_WriteToFlash:
        // No port check is made; WriteToFlash itself skips devices whose part info has no flash
        // writer.
        WriteToFlash(link, device.get());
        break;
    case eAction_CustomAction:
        RunCustomAction(device.get(), parameter);
        break;
    case eAction_OnDblClick:
        // A double-click prefers the viewer; custom action 0 runs only when the device does not
        // offer "ShowViewer".
        if (HasProperty(device.get(), "ShowViewer")) {
            if (PhysicalDeviceHolder)
                PhysicalDeviceHolder->ShowInstrument(link);
        } else if (HasProperty(device.get(), "CustomAction")) {
            rtl::CheckResult(device->RunCustomAction(0));
        }
        break;
    default:
        break;
    }
    // Every action past the chain check ends with a refresh, unknown action codes included.
    workspace->RefreshHardDeviceLink(link, false);
}

void TNexusWorkbenchCommandsExecutor::ResetDevice(IDeviceLink_Hard* link, INexusDevice* device, bool flash) {
    rtl::BOOL32 ok = 0;
    // The device sets ok; flash chooses ResetFlash, otherwise ResetJTag is called.
    rtl::CheckResult(flash ? device->ResetFlash(ok) : device->ResetJTag(ok));
    // A failed reset is only reported to the user; the scan and the refresh still run.
    if (!ok) {
        std::u16string name;
        rtl::CheckResult(device->GetDisplayName(name));
        ShowErrorMessage("Unable To Reset Device:" + Narrow(name) +
                         "\r\rIt may be necessary to Power-Down the Device");
    }
    // The rescan runs whether the reset worked or not.
    ScanPortOf(link, kHardAndSoft, kRescanMatchNotify);
    // The workspace is read again here, and the refresh is skipped when it is gone.
    if (const auto workspace = NexusWorkspace)
        workspace->RefreshHardDeviceLink(link, false);
}

template <class TStep>
void TNexusWorkbenchCommandsExecutor::RunProgrammingFrame(IDeviceLink_Hard* link, TStep step) {
    const auto workspace = NexusWorkspace;
    // The bracket is declared before both end steps, so it ends after them.
    TUpdateBracket update(workspace.get());
    // At the end the port is scanned and then the link refreshed, each also when the other failed.
    rtl::TScopeExit refreshed([&] { workspace->RefreshHardDeviceLink(link, true); });
    // Declared after refreshed, so its scope exit runs first, because scope exits run in reverse
    // order of declaration.
    rtl::TScopeExit scanned([&] { ScanPortOf(link, kHardAndSoft, kRescanMatchNotify); });
    workspace->ShowMessagesPanel();
    workspace->RefreshHardDeviceLink(link, false);
    // Pending paints are processed so the messages panel and the refreshed link are drawn before
    // the step runs.
    ProcessPaintMessages();
    step();
}

void TNexusWorkbenchCommandsExecutor::ChooseAndDownload(IDeviceLink_Hard* link, INexusDevice* device,
                                                        const std::string& fileName) {
    RunProgrammingFrame(link, [&] {
        // The chooser opens when the name is empty or names no existing file; an existing file is
        // programmed directly without a choice.
        const bool choose = fileName.empty() || !rtl::FileExists(fileName);
        ProgramDeviceFromFile(device, fileName, true, choose);
    });
}

void TNexusWorkbenchCommandsExecutor::ChooseAndProgramFlash(IDeviceLink_Hard* link, INexusDevice* device) {
    // An empty name with choose set, so the user always picks the flash file.
    RunProgrammingFrame(link, [&] { ProgramDeviceFlashFromFile(device, std::string(), true, true); });
}

void TNexusWorkbenchCommandsExecutor::ConfigureFlash(IDeviceLink_Hard* link, INexusDevice* device) {
    RunProgrammingFrame(link, [&] {
        // A null device does nothing inside the frame, yet the frame still scans and refreshes.
        if (device)
            rtl::CheckResult(device->ConfigureFlash());
    });
}

void TNexusWorkbenchCommandsExecutor::ProgramFlash(IDeviceLink_Hard* link, INexusDevice* device) {
    const auto flow = DownloadFlowOf(link);
    // Without a download flow there is no output folder; the function returns before the frame, so
    // nothing is scanned or refreshed.
    if (!flow)
        return;
    std::u16string output;
    rtl::CheckResult(flow->GetOutputFolder(output));
    std::u16string extension;
    rtl::CheckResult(device->GetParameterValue(u"FlashFileNameExtension", extension));
    // The device's flash extension replaces the extension of the output folder's path: an output
    // of "out/top" with ".bin" gives "out/top.bin".
    const std::string file = rtl::ChangeFileExt(Narrow(output), Narrow(extension));
    // A missing flash file returns silently, before the frame.
    if (!rtl::FileExists(file))
        return;
    RunProgrammingFrame(link, [&] { ProgramDeviceFlashFromFile(device, file, true, false); });
}

void TNexusWorkbenchCommandsExecutor::ConfigureJTagIdMapping(IDeviceLink* link) {
    const auto chainDevice = ChainDeviceOf(link);
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    // The manager is fetched before the chain device is checked; if either is missing, nothing
    // opens.
    if (!chainDevice || !manager)
        return;
    uint32_t id = 0;
    // The chain device's JTAG id selects the entry that the generic map editor opens.
    rtl::CheckResult(chainDevice->GetJTagId(id));
    rtl::ComPtr<IGenericDeviceMap> map;
    rtl::CheckResult(manager->GetGenericDeviceMap(map.put()));
    if (map)
        rtl::CheckResult(map->EditMapping(id));
}

// ---- Debugging ------------------------------------------------------------------------------------------

// The debugger server gets handles, which it resolves through ResolveDebugHandle while the session
// lasts, never the addresses of the objects.
void TNexusWorkbenchCommandsExecutor::StartDebug(IDeviceLink* link, bool soft) {
    const auto workspace = NexusWorkspace;
    rtl::ComPtr<IEmbeddedProject> project;
    // A soft core's project comes from its core; a hard device's from its link. Either way it must
    // answer to IEmbeddedProject.
    if (soft) {
        rtl::ComPtr<INexusCore> core;
        rtl::CheckResult(link->GetCore(core.put()));
        rtl::ComPtr<IProject> embedded;
        if (core)
            rtl::CheckResult(core->GetEmbeddedProject(embedded.put()));
        project = embedded.As<IEmbeddedProject>();
    } else {
        project = ProjectOf(link).As<IEmbeddedProject>();
    }
    // Without a project or a workspace, no handles are registered and no scan runs.
    if (!project || !workspace)
        return;
    {
        // Document notifications stay off while the debugger process runs and come back on when
        // the block ends, before the scan.
        TDocumentNotificationsOff notificationsOff(workspace.get());
        // The link is registered with itself as the session, so ReleaseDebugHandles for this link
        // later drops both handles.
        const uint32_t linkHandle = RegisterDebugHandle(link, link);
        const uint32_t projectHandle = RegisterDebugHandle(project.get(), link);
        // The handles go in as decimal numbers in "|"-separated key=value pairs.
        RunDebuggerProcess("KribOstremal:StartDebug",
                           "Simulate=False|UpdateCaption=False|DeviceLink=" + std::to_string(linkHandle) +
                               "|Project=" + std::to_string(projectHandle));
    }
    // The scan runs after the block, with notifications back on.
    ScanPortOf(link, kHardAndSoft, kRescanNotify);
}

void TNexusWorkbenchCommandsExecutor::EndDebug(IDeviceLink* link) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    {
        TDocumentNotificationsOff notificationsOff(workspace.get());
        // When StartDebug already registered this link, the same handle comes back, so the server
        // sees the number it got at the start.
        const uint32_t linkHandle = RegisterDebugHandle(link, link);
        RunDebuggerProcess("KribOstremal:EndDebug", "DeviceLink=" + std::to_string(linkHandle));
        // The release comes after the process returns, so the server can still resolve the handle
        // during EndDebug.
        ReleaseDebugHandles(link);
    }
    ScanPortOf(link, kHardAndSoft, kRescanNotify);
}

uint32_t TNexusWorkbenchCommandsExecutor::RegisterDebugHandle(rtl::IInterface* object, IDeviceLink* session) {
    // Objects and sessions are compared by identity through SameObject; registering the same pair
    // again gives the existing handle back.
    for (const TDebugHandle& entry : FDebugHandles)
        if (rtl::SameObject(entry.Object.get(), object) && rtl::SameObject(entry.Session.get(), session))
            return entry.Handle;
    // The counter is raised before use, so handles start at 1 and 0 is never issued; releases do
    // not lower it, so a released number is not handed out again.
    FDebugHandles.push_back(
        {++FLastDebugHandle, rtl::ComPtr<rtl::IInterface>(object), rtl::ComPtr<rtl::IInterface>(session)});
    return FLastDebugHandle;
}

void TNexusWorkbenchCommandsExecutor::ReleaseDebugHandles(IDeviceLink* session) {
    // Every entry of this session goes, with the references it held on the object and the session.
    std::erase_if(FDebugHandles, [session](const TDebugHandle& entry) {
        return rtl::SameObject(entry.Session.get(), session);
    });
}

rtl::HRESULT TNexusWorkbenchCommandsExecutor::ResolveDebugHandle(uint32_t handle, const rtl::TGUID& iid,
                                                                 void** object) {
    // *object is cleared first, so every failure below leaves it null.
    if (!object)
        return rtl::E_POINTER;
    *object = nullptr;
    const auto found = std::find_if(FDebugHandles.begin(), FDebugHandles.end(),
                                    [handle](const TDebugHandle& entry) { return entry.Handle == handle; });
    // Handle 0 and any unknown or released handle give E_INVALIDARG.
    if (handle == 0 || found == FDebugHandles.end())
        return static_cast<rtl::HRESULT>(os::E_INVALIDARG);
    // The object's QueryInterface decides whether it supports the requested interface.
    return found->Object->QueryInterface(iid, object);
}

rtl::ComPtr<IEmbeddedDebugger> TNexusWorkbenchCommandsExecutor::GetEmbeddedDebugger() {
    rtl::ComPtr<rtl::IInterface> tools;
    GetEmbeddedToolsInterface(tools);
    // When there is no tools interface, or it is not an IEmbeddedDebugger, the result is empty;
    // callers check it.
    return tools.As<IEmbeddedDebugger>();
}

// ---- Soft devices ---------------------------------------------------------------------------------------

bool TNexusWorkbenchCommandsExecutor::ResolveSoftLink(IDeviceLink* link, rtl::ComPtr<INexusCore>& core,
                                                      rtl::ComPtr<INexusDevice>& device) {
    // Both outputs are cleared first, so a false return never leaves values from an earlier call.
    core = nullptr;
    device = nullptr;
    if (!link)
        return false;
    rtl::CheckResult(link->GetCore(core.put()));
    device = DeviceOf(link);
    // True only when both the core and the device were found.
    return core && device;
}

// A hide request hides what was shown: a device that shows its viewer through "ShowViewer" hides
// it too, whether or not it names "HideViewer".
void TNexusWorkbenchCommandsExecutor::PerformSoftDeviceAction(IDeviceLink_Soft* link, int32_t action,
                                                              const std::string& parameter) {
    rtl::ComPtr<INexusCore> core;
    rtl::ComPtr<INexusDevice> device;
    const auto workspace = NexusWorkspace;
    // Without a workspace or a resolved core and device, the function returns before the closing
    // scan and refresh.
    if (!workspace || !ResolveSoftLink(link, core, device))
        return;
    switch (action) {
    case eAction_PauseProcessor:
    case eAction_ContinueProcessor:
    case eAction_ResetProcessor:
    case eAction_SingleStepProcessor:
        RunProcessorAction(*device, action);
        break;
    case eAction_CompileProgram:
        // Compiles the core's embedded project; the hard-device flows are not used.
        CompileSoftDeviceProgram(link);
        break;
    case eAction_DownloadProgram:
        DownloadSoftDeviceProgram(link);
        break;
    case eAction_StartDebug:
        StartDebug(link, true);
        break;
    case eAction_EndDebug:
        EndDebug(link);
        break;
    case eAction_ShowAboutDialog:
        rtl::CheckResult(device->ShowAboutDialog());
        break;
    case eAction_ShowViewer:
        if (HasProperty(device.get(), "ShowViewer") && InstrumentHolder)
            InstrumentHolder->ShowInstrument(link);
        break;
    case eAction_WriteToFlash:
        WriteToFlash(link, device.get());
        break;
    case eAction_CustomAction:
        RunCustomAction(device.get(), parameter);
        break;
    case eAction_OnDblClick:
        if (HasProperty(device.get(), "ShowViewer")) {
            if (InstrumentHolder)
                InstrumentHolder->ShowInstrument(link);
        } else if (HasProperty(device.get(), "CustomAction")) {
            rtl::CheckResult(device->RunCustomAction(0));
        }
        break;
    case eAction_HideViewer:
        if ((HasProperty(device.get(), "HideViewer") || HasProperty(device.get(), "ShowViewer")) &&
            InstrumentHolder)
            InstrumentHolder->HideInstrument(link);
        break;
    default:
        break;
    }
    // Every action that got past the resolve ends with a notify-only scan of the soft channel,
    // then a refresh of the hard link that holds this soft link.
    ScanPortOf(link, {eChannel_Soft}, kScanNotify);
    workspace->RefreshHardDeviceLink(link->GetHardDeviceLink().get(), false);
}

void TNexusWorkbenchCommandsExecutor::CompileSoftDeviceProgram(IDeviceLink_Soft* link) {
    const auto workspace = NexusWorkspace;
    if (!link || !workspace)
        return;
    rtl::ComPtr<INexusCore> core;
    rtl::CheckResult(link->GetCore(core.put()));
    rtl::ComPtr<IProject> project;
    if (core)
        rtl::CheckResult(core->GetEmbeddedProject(project.put()));
    // With no core or no embedded project, nothing compiles and nothing is refreshed.
    if (!project)
        return;
    // Notifications stay off until the function returns, so the refresh below also runs with them
    // off.
    TDocumentNotificationsOff notificationsOff(workspace.get());
    rtl::BOOL32 cancelled = 0;
    rtl::BOOL32 succeeded = 0;
    // The refresh below runs whatever cancelled and succeeded report.
    rtl::CheckResult(project->Compile(rtl::ToBool32(false), cancelled, succeeded));
    workspace->RefreshHardDeviceLink(link->GetHardDeviceLink().get(), true);
}

void TNexusWorkbenchCommandsExecutor::DownloadSoftDeviceProgram(IDeviceLink_Soft* link) {
    if (!link)
        return;
    rtl::ComPtr<INexusCore> core;
    rtl::CheckResult(link->GetCore(core.put()));
    // The device may be null here and is passed on as is.
    if (core)
        rtl::CheckResult(core->DownloadProgram(DeviceOf(link).get()));
    // The scan runs even when there is no core.
    ScanPortOf(link, {eChannel_Soft}, kRescanNotify);
}

// ---- States ---------------------------------------------------------------------------------------------

void TNexusWorkbenchCommandsExecutor::GetHardDeviceActionState(IDeviceLink_Internal* link, int32_t action,
                                                               const char* parameters,
                                                               const TCommandState& state) {
    const auto hard = rtl::ComPtr<IDeviceLink_Internal>(link).As<IDeviceLink_Hard>();
    // Flag3 is true exactly when the link is a hard link; any other link returns with it false.
    state.Flag3 = rtl::ToBool32(static_cast<bool>(hard));
    if (!hard)
        return;
    const auto device = DeviceOf(hard.get());
    if (!device)
        return;
    const bool generic = IsGeneric(device.get());
    // A device with part info and a "PROC" property hides and disables both download actions,
    // shows JTAG mapping only when generic, and hands every other action to the soft-device state.
    if (PartInfoOf(device.get()) && HasProperty(device.get(), "PROC")) {
        if (action == eAction_DownloadToDevice || action == eAction_ChooseAndDownload) {
            state.Enabled = rtl::ToBool32(false);
            state.Flag3 = rtl::ToBool32(false);
        } else if (action == eAction_ConfigureJTAGIdMapping) {
            state.Enabled = rtl::ToBool32(generic);
            state.Flag3 = rtl::ToBool32(generic);
        } else {
            GetSoftDeviceActionState(hard.get(), action, parameters, state);
        }
        return;
    }
    if (generic) {
        // A generic device shows and enables only these three actions; all others are hidden and
        // disabled.
        const bool shown = action == eAction_ShowAboutDialog || action == eAction_ShowViewer ||
                           action == eAction_ConfigureJTAGIdMapping;
        state.Flag3 = rtl::ToBool32(shown);
        state.Enabled = rtl::ToBool32(shown);
        return;
    }
    const bool offered = HasProperty(device.get(), ActionPropertyName(parameters));
    // The range test depends on the order of the action codes: every code from CompileProgram
    // through EndDebug counts as a project action and is hidden on these devices.
    const bool projectAction = action >= eAction_CompileProgram && action <= eAction_EndDebug;
    state.Flag3 = rtl::ToBool32(offered && !projectAction && action != eAction_ConfigureJTAGIdMapping);
    // The about dialog keeps the Enabled value it came in with.
    if (action == eAction_ShowAboutDialog)
        return;
    // Enabled can only drop here: it starts from the incoming value and needs a chain device.
    bool enabled = state.Enabled != 0 && ChainDeviceOf(hard.get());
    if (action == eAction_Flash_DownloadDevice)
        enabled = enabled && hard->HasFlashFile();
    if (action == eAction_DownloadToDevice || action == eAction_ChooseAndDownload)
        enabled = enabled && hard->CanUseVendorTool();
    state.Enabled = rtl::ToBool32(enabled);
}

void TNexusWorkbenchCommandsExecutor::GetSoftDeviceBranchState(IDeviceLink_Internal* link, int32_t action,
                                                               const char* parameters,
                                                               const TCommandState& state) {
    const auto soft = rtl::ComPtr<IDeviceLink_Internal>(link).As<IDeviceLink_Soft>();
    state.Flag3 = rtl::ToBool32(static_cast<bool>(soft));
    rtl::ComPtr<INexusCore> core;
    rtl::ComPtr<INexusDevice> device;
    if (!soft || !ResolveSoftLink(soft.get(), core, device))
        return;
    // The processor menu is shown only on a live port and enabled only when the device also offers
    // "StartDebug"; its caption is the soft link's caption.
    if (action == eAction_ProcessorMenu) {
        const bool live = IsOnLivePort(soft.get());
        state.Flag3 = rtl::ToBool32(live);
        state.Enabled = rtl::ToBool32(live && HasProperty(device.get(), "StartDebug"));
        std::u16string caption;
        rtl::CheckResult(soft->GetCaption(caption));
        state.SetCaption(Narrow(caption));
        return;
    }
    GetSoftDeviceActionState(soft.get(), action, parameters, state);
}

void TNexusWorkbenchCommandsExecutor::GetSoftDeviceActionState(IDeviceLink* link, int32_t action,
                                                               const char* parameters,
                                                               const TCommandState& state) {
    const auto device = DeviceOf(link);
    if (!link || !device)
        return;
    const bool present = static_cast<bool>(ChainDeviceOf(link));
    // Compile and the about dialog stay enabled even without a chain device; every other action
    // needs the incoming Enabled and a present chain device, so an absent device disables Pause
    // but not Compile.
    state.Enabled = rtl::ToBool32((state.Enabled != 0 && present) || action == eAction_CompileProgram ||
                                  action == eAction_ShowAboutDialog);
    const bool offered = HasProperty(device.get(), ActionPropertyName(parameters));
    if (offered) {
        // Project actions also need an embedded project; a missing one disables them.
        if (action >= eAction_CompileProgram && action <= eAction_EndDebug &&
            !ProjectOf(link).As<IEmbeddedProject>())
            state.Enabled = rtl::ToBool32(false);
        // Both debug-state checks start from the current Enabled, so they can only clear it.
        if (action == eAction_StartDebug)
            GetStartDebugState(link, device.get(), state.Enabled);
        else if (action == eAction_EndDebug)
            GetEndDebugState(device.get(), state.Enabled);
        else if (action == eAction_ShowViewer && !HasProperty(device.get(), "ShowViewer")) {
            state.Enabled = rtl::ToBool32(false);
            state.Flag3 = rtl::ToBool32(false);
        } else if (action == eAction_CustomAction) {
            int32_t number = 0;
            // When the parameters give a custom-action number, the device fills the whole state;
            // otherwise the action is disabled.
            if (GetIntegerActionParameter(parameters ? parameters : "", number))
                rtl::CheckResult(device->GetCustomActionState(number, state.Enabled, state.Flag2, state.Flag3,
                                                              state.Caption, state.CaptionSize, state.Flag5));
            else
                state.Enabled = rtl::ToBool32(false);
        }
    } else {
        // An action the device does not offer is both hidden and disabled.
        state.Enabled = rtl::ToBool32(false);
        state.Flag3 = rtl::ToBool32(false);
    }
    // Write-to-flash is hidden and disabled unless the part info answers to IFlashInfo and reports
    // flash available; without IFlashInfo, available stays 0.
    if (action == eAction_WriteToFlash) {
        const auto flash = PartInfoOf(device.get()).As<IFlashInfo>();
        rtl::BOOL32 available = 0;
        if (flash)
            rtl::CheckResult(flash->IsFlashAvailable(available));
        if (!available) {
            state.Enabled = rtl::ToBool32(false);
            state.Flag3 = rtl::ToBool32(false);
        }
    }
    // The processor is queried only while the action is still enabled.
    if (state.Enabled == 0)
        return;
    // Continue is off while running, Reset and Pause while in reset, and Pause while paused; the
    // in-reset test comes before the paused test.
    if (action == eAction_ContinueProcessor && IsTrue(device.get(), &INexusDevice::IsProcessorRunning))
        state.Enabled = rtl::ToBool32(false);
    else if ((action == eAction_ResetProcessor || action == eAction_PauseProcessor) &&
             IsTrue(device.get(), &INexusDevice::IsProcessorInReset))
        state.Enabled = rtl::ToBool32(false);
    else if (action == eAction_PauseProcessor && IsTrue(device.get(), &INexusDevice::IsProcessorPaused))
        state.Enabled = rtl::ToBool32(false);
}

void TNexusWorkbenchCommandsExecutor::GetStartDebugState(IDeviceLink* link, INexusDevice* device,
                                                         rtl::BOOL32& enabled) {
    const auto project = ProjectOf(link).As<IEmbeddedProject>();
    std::u16string name;
    if (device)
        rtl::CheckResult(device->GetInstanceName(name));
    std::u16string path;
    if (project)
        rtl::CheckResult(project->GetFullPath(path));
    const auto debugger = GetEmbeddedDebugger();
    // Needs the incoming Enabled, a project and a debugger.
    bool ok = enabled != 0 && project && debugger;
    if (ok) {
        rtl::BOOL32 debugging = 0;
        rtl::CheckResult(debugger->IsProjectDebugging(path, name, 0, debugging));
        // The project must not be debugging under this instance name, and the device must be on a
        // live port with a chain device.
        ok = debugging == 0 && IsOnLivePort(link) && ChainDeviceOf(link);
    }
    if (ok) {
        rtl::BOOL32 debugging = 0;
        // A second query on the same path, with an empty name and 1, must also answer not
        // debugging.
        rtl::CheckResult(debugger->IsProjectDebugging(path, u"", 1, debugging));
        ok = debugging == 0;
    }
    enabled = rtl::ToBool32(ok);
}

void TNexusWorkbenchCommandsExecutor::GetEndDebugState(INexusDevice* device, rtl::BOOL32& enabled) {
    std::u16string name;
    if (device)
        rtl::CheckResult(device->GetInstanceName(name));
    // With no instance name, Enabled keeps the value it came in with.
    if (name.empty())
        return;
    const auto debugger = GetEmbeddedDebugger();
    bool ok = enabled != 0 && debugger;
    if (ok) {
        rtl::BOOL32 debugging = 0;
        rtl::CheckResult(debugger->IsDeviceDebugging(name, debugging));
        // End is enabled only while the debugger reports this instance as debugging.
        ok = debugging != 0;
    }
    enabled = rtl::ToBool32(ok);
}

} // namespace gorvik
