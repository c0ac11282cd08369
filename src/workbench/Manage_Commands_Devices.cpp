// Device actions: the dispatch by target, the actions on every device of the live chains, and the
// actions on the board controllers of the development boards (instrument, dialogs, FPGA project
// configuration, firmware).
#include "workbench/Manage_Commands.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Parameters.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "devices/RTL/Rt_NameTables.h"
#include "rtl/SysUtils.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Manage_Commands_Internal.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <array>

namespace gorvik {

using namespace commands;

namespace {

constexpr size_t kSaveAnswerBufferSize = 1024;

// Keeps only ports of live kind whose count from countOf is above zero and returns at the first
// match, so the chain targets' state in GetDeviceActionState can depend on whether any device of
// that kind exists.
bool AnyLivePortHasDevices(int32_t (*countOf)(INexusPort*)) {
    const auto workspace = NexusWorkspace;
    const int32_t count = PortCountOf(workspace.get());
    for (int32_t i = 0; i < count; ++i) {
        const auto port = PortAt(workspace.get(), i);
        if (port && port->GetPortKind() == kPortKindLive && countOf(port.get()) > 0)
            return true;
    }
    return false;
}

// Hard and soft devices share the scan; only the counting function differs.
bool AnyLivePortHasHardDevices() {
    return AnyLivePortHasDevices(&HardDeviceCountOf);
}
bool AnyLivePortHasSoftDevices() {
    return AnyLivePortHasDevices(&SoftDeviceCountOf);
}

// The host creates a new FPGA project and lets the user save it; the focused project when saved.
rtl::ComPtr<IProject> CreateNewFpgaProject(IWorkspace* workspace) {
    // Asks the host to create a new FPGA project before the Save As below, so the project that
    // gets saved is the new one.
    RunServerProcessWithParams("TorvalBeskin:OpenObject", "ObjectKind=NewAnything|Kind=FpgaProject");
    // The host writes its answer into the buffer, so it gets the buffer's real size.
    std::array<char, kSaveAnswerBufferSize> buffer{};
    const std::string request = "ObjectKind=Project|SaveMode=SaveAs|Result=False";
    // Copies at most size minus one characters into the zeroed buffer, so the request always keeps
    // its terminating zero.
    request.copy(buffer.data(), buffer.size() - 1);
    rtl::ComPtr<IServerView> view;
    if (const auto client = GetClient())
        rtl::CheckResult(client->GetCurrentView(view.put()));
    RunServerProcess("TorvalBeskin:SaveObject", buffer.data(), static_cast<int32_t>(buffer.size()),
                     view.get());
    // The host may fill the whole buffer, so the last byte is forced to zero before the answer is
    // parsed.
    buffer.back() = '\0';
    std::string resultText;
    bool saved = false;
    // A missing "Result", a value that is not a boolean, or false all give nullptr, and
    // ConfigureFpgaProject then reports its failure message.
    if (!ReadParameter(buffer.data(), "Result", resultText) || !TryReadBoolean(resultText, saved) || !saved)
        return nullptr;
    rtl::ComPtr<IProject> project;
    // The saved project is taken to be the focused one; without a workspace the result is null
    // even after a successful save.
    if (workspace)
        rtl::CheckResult(workspace->GetFocusedProject(project.put()));
    return project;
}

constexpr TCommandKeywords kDeviceActions{"DeviceAction", "Action", "device action", "device actions",
                                          kProcessActionNames, true};
constexpr TCommandKeywords kDeviceTargets{"DeviceAction", "Target", "target", "targets", kProcessTargetNames, true};

} // namespace

void TNexusWorkbenchCommandsExecutor::RunDeviceAction(const char* parameters) {
    // A null parameters string is treated as empty, so the keyword lookups below still run.
    const std::string text = parameters ? parameters : "";
    CommandKeyword(text, kDeviceActions); // only checked: RunDeviceActionOn reads the action
    const int32_t target = CommandKeyword(text, kDeviceTargets);
    rtl::ComPtr<IDeviceLink_Internal> link;
    // Only the single-device targets need a link; chain targets reach RunDeviceActionOn with a
    // null link and walk their own items.
    if (target == eTarget_SoftDevice || target == eTarget_HardDevice || target == eTarget_BoardDevice) {
        link = ResolveTargetLink(parameters, target);
        if (!link)
            return;
    }
    RunDeviceActionOn(link.get(), target, parameters);
}

// Works out the target from the interfaces the link supports, checking soft, then hard, then
// board, so a link that offered more than one would count as the first match; a link offering none
// is ignored.
void TNexusWorkbenchCommandsExecutor::RunDeviceActionOnLink(IDeviceLink* link, const char* parameters) {
    const rtl::ComPtr<IDeviceLink> object(link);
    int32_t target = eTarget_None;
    if (object.As<IDeviceLink_Soft>())
        target = eTarget_SoftDevice;
    else if (object.As<IDeviceLink_Hard>())
        target = eTarget_HardDevice;
    else if (object.As<IDeviceLink_Board>())
        target = eTarget_BoardDevice;
    if (target != eTarget_None)
        RunDeviceActionOn(object.As<IDeviceLink_Internal>().get(), target, parameters);
}

void TNexusWorkbenchCommandsExecutor::RunDeviceActionOn(IDeviceLink_Internal* link, int32_t target,
                                                        const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    const std::string text = parameters ? parameters : "";
    // The action is parsed again from the text because callers such as RunDeviceActionOnLink pass
    // only the raw parameters.
    const int32_t action = GetProcessAction(text);
    std::string parameter;
    GetActionParameter(text, parameter);
    if (action == eAction_ProcessorMenu)
        return;
    if (target == eTarget_SoftDevice || target == eTarget_HardDevice || target == eTarget_BoardDevice) {
        const auto port = PortOf(link);
        // A single-device target needs a port, and off a live port only the About dialog goes
        // ahead, so About still works for a device whose port is not live.
        if (!port || (port->GetPortKind() != kPortKindLive && action != eAction_ShowAboutDialog))
            return;
    }
    const rtl::ComPtr<IDeviceLink_Internal> object(link);
    // The bracket spans the whole switch and ends when the method returns, including when a device
    // call throws.
    TUpdateBracket update(workspace.get());
    switch (target) {
    case eTarget_SoftDevice:
        PerformSoftDeviceAction(object.As<IDeviceLink_Soft>().get(), action, parameter);
        break;
    case eTarget_HardDevice:
        PerformHardDeviceAction(object.As<IDeviceLink_Hard>().get(), action, parameter);
        break;
    case eTarget_SoftChain:
        PerformSoftChainAction(action, parameter);
        break;
    case eTarget_HardChain:
        PerformHardChainAction(action, parameter);
        break;
    case eTarget_BoardChain:
        PerformBoardChainAction(action, parameter);
        break;
    case eTarget_BoardDevice: {
        // "NewProject" asks for a new project only when it is true.
        std::string newProject;
        // When "NewProject" is present, the "ConfigIndex" parameter is ignored: true passes "-1",
        // which ConfigureFpgaProject reads as a negative index and answers with a new project;
        // false or an unreadable value does nothing.
        if (ReadParameter(parameters, "NewProject", newProject)) {
            bool wanted = false;
            if (TryReadBoolean(newProject, wanted) && wanted)
                PerformBoardAction(object.As<IDeviceLink_Board>().get(), action, "-1");
            break;
        }
        std::string configIndex;
        // Board devices get the "ConfigIndex" value instead of the action parameter, so the number
        // of a custom action also comes from it; when it is missing the string stays empty and
        // integer parsing in the callee fails.
        ReadParameter(parameters, "ConfigIndex", configIndex);
        PerformBoardAction(object.As<IDeviceLink_Board>().get(), action, configIndex);
        break;
    }
    default:
        break;
    }
}

// Runs the action on each board item whose link is a board link on a live port; the soft and hard
// chain methods below follow the same pattern for their kinds.
void TNexusWorkbenchCommandsExecutor::PerformBoardChainAction(int32_t action, const std::string& parameter) {
    const int32_t count = GetItemCount(TItemKind::Board);
    for (int32_t i = 0; i < count; ++i) {
        const auto link = GetItem(TItemKind::Board, i).As<IDeviceLink_Board>();
        if (link && IsOnLivePort(link.get()))
            PerformBoardAction(link.get(), action, parameter);
    }
}

void TNexusWorkbenchCommandsExecutor::PerformHardChainAction(int32_t action, const std::string& parameter) {
    const int32_t count = GetItemCount(TItemKind::Hard);
    for (int32_t i = 0; i < count; ++i) {
        const auto link = GetItem(TItemKind::Hard, i).As<IDeviceLink_Hard>();
        if (link && IsOnLivePort(link.get()))
            PerformHardDeviceAction(link.get(), action, parameter);
    }
}

void TNexusWorkbenchCommandsExecutor::PerformSoftChainAction(int32_t action, const std::string& parameter) {
    const int32_t count = GetItemCount(TItemKind::Soft);
    for (int32_t i = 0; i < count; ++i) {
        const auto link = GetItem(TItemKind::Soft, i).As<IDeviceLink_Soft>();
        if (link && IsOnLivePort(link.get()))
            PerformSoftDeviceAction(link.get(), action, parameter);
    }
}

void TNexusWorkbenchCommandsExecutor::PerformBoardAction(IDeviceLink_Board* link, int32_t action,
                                                         const std::string& parameter) {
    // Returns without doing anything unless the link, its chain device and its device are all
    // present; most actions below also do nothing when the device lacks the property named after
    // them.
    const auto device = DeviceOf(link);
    if (!link || !ChainDeviceOf(link) || !device)
        return;
    const auto workspace = NexusWorkspace;
    switch (action) {
    case eAction_ShowAboutDialog:
        rtl::CheckResult(device->ShowAboutDialog());
        break;
    case eAction_ShowViewer:
        if (HasProperty(device.get(), "ShowViewer") && TreskelDeviceHolder)
            TreskelDeviceHolder->ShowInstrument(link);
        break;
    case eAction_ConfigureFpgaProject:
        if (HasProperty(device.get(), "ConfigureFpgaProject"))
            ConfigureFpgaProject(device.get(), parameter);
        break;
    case eAction_ShowConfiguration:
        if (HasProperty(device.get(), "ShowConfiguration"))
            rtl::CheckResult(device->ShowConfiguration());
        break;
    case eAction_ShowCurrentSense:
        if (HasProperty(device.get(), "ShowCurrentSense"))
            rtl::CheckResult(device->ShowCurrentSense());
        break;
    case eAction_CustomAction: {
        int32_t number = 0;
        // A parameter that is not an integer skips the custom action without a message.
        if (HasProperty(device.get(), "CustomAction") && rtl::TryStrToInt(parameter, number))
            rtl::CheckResult(device->RunCustomAction(number));
        break;
    }
    // A double-click prefers the viewer; only a device without "ShowViewer" but with
    // "CustomAction" runs custom action 0.
    case eAction_OnDblClick:
        if (HasProperty(device.get(), "ShowViewer")) {
            if (TreskelDeviceHolder)
                TreskelDeviceHolder->ShowInstrument(link);
        } else if (HasProperty(device.get(), "CustomAction")) {
            rtl::CheckResult(device->RunCustomAction(0));
        }
        break;
    // The firmware actions are not gated by a device property; the workspace decides what they do.
    case eAction_UpdateFirmware:
        if (workspace)
            workspace->ShowFirmwareUpdate(device.get());
        break;
    case eAction_ToggleFirmwareAutoUpdate:
        if (workspace)
            workspace->ToggleFirmwareAutoCheck(device.get());
        break;
    default:
        break;
    }
}

// The list is built here when no state query built it, so that a script's "ConfigIndex" means the
// same project as a menu's.
void TNexusWorkbenchCommandsExecutor::ConfigureFpgaProject(INexusDevice* device,
                                                           const std::string& parameter) {
    int32_t n = 0;
    // An index that is not an integer ends the method silently, with no error message and no link
    // refresh.
    if (!rtl::TryStrToInt(parameter, n))
        return;
    const auto hostWorkspace = GetWorkspaceInterface();
    rtl::ComPtr<IProject> project;
    // Any negative index, such as the "-1" from a "NewProject" request, creates a new project
    // instead of looking one up.
    if (n < 0) {
        project = CreateNewFpgaProject(hostWorkspace.get());
    } else {
        RefreshProjectList();
        std::string path;
        if (hostWorkspace && FpgaProjectPaths.EntryForRun(parameter, path))
            rtl::CheckResult(hostWorkspace->GetProjectByPath(Wide(path), project.put()));
    }
    bool ok = false;
    if (project) {
        // The cursor is restored before CheckResult so that a failing status, which may throw,
        // still leaves the hourglass cleared.
        BeginHostCursor(crHourGlass);
        rtl::BOOL32 configured = 0;
        const rtl::HRESULT status = device->ConfigureFpgaProject(project.get(), configured);
        EndHostCursor();
        rtl::CheckResult(status);
        ok = configured != 0;
    }
    // ok also stays false when no project was found or the Save As was not completed, so these
    // cases show the same error message.
    if (ok) {
        rtl::CheckResult(project->MakeFocused());
        RunServerProcessWithParams("TorvalBeskin:DocumentOptions",
                                   "ObjectKind=Project|Action=Configurations");
    } else {
        ShowErrorMessage("Configure FPGA Project failed.", "Configure FPGA Project");
    }
    // Links are refreshed whether or not the configuration succeeded.
    if (const auto workspace = NexusWorkspace)
        workspace->RefreshAllLinks(true);
}

void TNexusWorkbenchCommandsExecutor::RefreshProjectList() {
    // Rebuilds only when the list is marked stale; the flag is cleared before the rebuild starts.
    if (!ProjectListStale)
        return;
    ProjectListStale = false;
    FpgaProjectPaths.BeginRebuild();
    const auto hostWorkspace = GetWorkspaceInterface();
    if (!hostWorkspace)
        return;
    int32_t count = 0;
    rtl::CheckResult(hostWorkspace->GetProjectCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProject> project;
        rtl::CheckResult(hostWorkspace->GetProject(i, project.put()));
        // Only FPGA projects enter the list, in the host's project order, under their full paths.
        if (!project.As<IFPGAProject>())
            continue;
        std::u16string path;
        rtl::CheckResult(project->GetFullPath(path));
        FpgaProjectPaths.Names().Add(Narrow(path));
    }
}

void TNexusWorkbenchCommandsExecutor::GetConfigureFpgaProjectState(const char* parameters,
                                                                   const TCommandState& state) {
    // Starts disabled, so a "ConfigIndex" with no matching entry and no true "NewProject" leaves
    // the item off.
    state.Enabled = rtl::ToBool32(false);
    state.Flag3 = rtl::ToBool32(false);
    RefreshProjectList();
    std::string value;
    std::string path;
    if (ReadParameter(parameters, "ConfigIndex", value) && FpgaProjectPaths.EntryForMenu(value, path)) {
        state.Enabled = rtl::ToBool32(true);
        state.Flag3 = rtl::ToBool32(true);
        state.SetCaption(rtl::ExtractFileName(path));
    }
    bool wanted = false;
    // When both parameters match, this branch runs second, so its caption "New FPGA Project"
    // replaces the file name.
    if (ReadParameter(parameters, "NewProject", value) && TryReadBoolean(value, wanted) && wanted) {
        state.Enabled = rtl::ToBool32(true);
        state.Flag3 = rtl::ToBool32(true);
        state.SetCaption("New FPGA Project");
    }
}

void TNexusWorkbenchCommandsExecutor::GetDeviceActionState(const char* parameters, rtl::BOOL32& enabled,
                                                           rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                                           char* caption, int32_t captionSize,
                                                           uint8_t& flag5) {
    // The state holds the caller's variables, so writes through state in the helpers land in the
    // out parameters directly.
    const TCommandState state{enabled, flag2, flag3, caption, captionSize, flag5};
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    const std::string text = parameters ? parameters : "";
    const int32_t action = GetProcessAction(text);
    const int32_t target = GetProcessTarget(text);
    const auto link = ResolveTargetLink(parameters, target);
    // About is always enabled; every other action needs hardware to be present and a resolved link
    // on a live port.
    if (action == eAction_ShowAboutDialog) {
        enabled = rtl::ToBool32(true);
    } else {
        rtl::BOOL32 present = 0;
        rtl::CheckResult(workspace->IsHardwarePresent(present));
        enabled = rtl::ToBool32(present != 0 && link && IsOnLivePort(link.get()));
    }
    // On any target except a soft device, WriteToFlash needs a hard device whose part info offers
    // IFlashInfo; otherwise the item is disabled and the target switch is skipped.
    if (action == eAction_WriteToFlash && target != eTarget_SoftDevice) {
        const auto device = link.As<IDeviceLink_Hard>() ? DeviceOf(link.get()) : nullptr;
        if (!device || !PartInfoOf(device.get()).As<IFlashInfo>()) {
            enabled = rtl::ToBool32(false);
            flag3 = rtl::ToBool32(false);
            return;
        }
    }
    switch (target) {
    case eTarget_SoftChain:
        // Chain targets replace the earlier result entirely: they are enabled when any live port
        // has devices of that kind, whether or not hardware was reported present.
        enabled = rtl::ToBool32(AnyLivePortHasSoftDevices());
        break;
    case eTarget_HardChain:
        enabled = rtl::ToBool32(AnyLivePortHasHardDevices());
        break;
    case eTarget_HardDevice:
        GetHardDeviceActionState(link.get(), action, parameters, state);
        break;
    case eTarget_SoftDevice:
        GetSoftDeviceBranchState(link.get(), action, parameters, state);
        break;
    case eTarget_BoardDevice: {
        const auto device = link.As<IDeviceLink_Board>() ? DeviceOf(link.get()) : nullptr;
        switch (action) {
        // Disabled unless the device has the property; when it does, GetConfigureFpgaProjectState
        // decides from the "ConfigIndex" and "NewProject" parameters.
        case eAction_ConfigureFpgaProject:
            enabled = rtl::ToBool32(false);
            flag3 = rtl::ToBool32(false);
            if (HasProperty(device.get(), "ConfigureFpgaProject"))
                GetConfigureFpgaProjectState(parameters, state);
            break;
        case eAction_ShowConfiguration:
        case eAction_ShowCurrentSense:
        case eAction_CustomAction:
            // The property name is the action's own name text, so these items are gated on the
            // same properties PerformBoardAction checks.
            if (!HasProperty(device.get(), kProcessActionNames.Text(static_cast<TProcessAction>(action)))) {
                flag3 = rtl::ToBool32(false);
                enabled = rtl::ToBool32(false);
            }
            break;
        case eAction_UpdateFirmware:
            // Firmware update stays enabled, and flag3 follows whether the device's firmware can
            // be updated.
            flag3 = rtl::ToBool32(device && workspace->IsFirmwareUpdatable(device.get()));
            enabled = rtl::ToBool32(true);
            break;
        case eAction_ToggleFirmwareAutoUpdate:
            // flag2 shows whether auto-check is on for the device, and enabled keeps the value set
            // above.
            flag3 = rtl::ToBool32(device && workspace->IsFirmwareUpdatable(device.get()));
            if (device)
                flag2 = rtl::ToBool32(workspace->IsFirmwareAutoCheckEnabled(device.get()));
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace gorvik
