// The host commands of the plug-in and their registration.
#include "workbench/Commands_Gorvik.h"

#include "RTL/RT_Parameters.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Interfaces.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <array>

namespace gorvik {

namespace {

// The command set of the workspace; nil without workspace.
rtl::ComPtr<INexusWorkbenchCommands> Commands() {
    // Without a workspace there is no command set, so every handler built on this returns without
    // touching its outputs.
    if (!NexusWorkspace)
        return nullptr;
    return NexusWorkspace->GetCommands();
}

using TCommandsRun = void (INexusWorkbenchCommands::*)(const char*);
using TCommandsState = void (INexusWorkbenchCommands::*)(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&,
                                                         char*, int32_t, uint8_t&);

// Calls the given member of the command set. A null parameter text is passed on as an empty one,
// so the command set never sees null. Nothing happens without a workspace.
void RunOnCommands(TCommandsRun run, const char* parameters) {
    if (const auto commands = Commands())
        ((*commands).*run)(parameters ? parameters : "");
}

// The command set writes its caption into a buffer; the launcher takes a text.
constexpr int32_t kCaptionSize = 1024;

// Bridges the command set's buffer form to the launcher's caption string. The launcher's preset
// caption goes in, the command set may overwrite it, and the text up to the first zero comes back.
// The flags are passed through by reference.
void StateOnCommands(TCommandsState state, const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                     rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    const auto commands = Commands();
    if (!commands)
        return;
    // The zero fill matters: copy below writes no terminator, so the last of the 1024 bytes stays
    // zero and the buffer is always a terminated text, even when the command set writes nothing.
    std::array<char, kCaptionSize> buffer{};
    // At most 1023 characters are copied, so a preset caption of 2000 characters reaches the
    // command set cut to its first 1023.
    caption.copy(buffer.data(), buffer.size() - 1);
    ((*commands).*state)(parameters ? parameters : "", enabled, flag2, flag3, buffer.data(), kCaptionSize, flag5);
    // Reads back up to the first zero byte, so a caption the command set shortened replaces the
    // longer preset entirely.
    caption = buffer.data();
}

// Only a view that offers the devices-view interface yields a result. A null view or any other
// view gives nil, and then the VisiblePorts handlers do nothing.
rtl::ComPtr<INexusWorkspaceDevicesView> DevicesViewOf(IServerView* view) {
    return view ? rtl::ComPtr<IServerView>(view).As<INexusWorkspaceDevicesView>() : nullptr;
}

} // namespace

// The view is ignored: the command acts on the workspace's command set, not on the view it was
// invoked from.
void RunConfigureCommand(IServerView*, const char* parameters) {
    RunOnCommands(&INexusWorkbenchCommands::RunDeviceListAction, parameters);
}

void UpdateConfigureCommand(IServerView*, char* parameters, int32_t, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                            rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    StateOnCommands(&INexusWorkbenchCommands::GetDeviceListActionState, parameters, enabled, flag2, flag3, caption,
                    flag5);
}

void RunDeviceActionCommand(IServerView*, const char* parameters) {
    RunOnCommands(&INexusWorkbenchCommands::RunDeviceAction, parameters);
}

void UpdateDeviceActionCommand(IServerView*, char* parameters, int32_t, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                               rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    StateOnCommands(&INexusWorkbenchCommands::GetDeviceActionState, parameters, enabled, flag2, flag3, caption,
                    flag5);
}

void RunDiagnosticCommand(IServerView*, const char* parameters) {
    RunOnCommands(&INexusWorkbenchCommands::RunChainAction, parameters);
}

void UpdateDiagnosticCommand(IServerView*, char* parameters, int32_t, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                             rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    StateOnCommands(&INexusWorkbenchCommands::GetChainActionState, parameters, enabled, flag2, flag3, caption, flag5);
}

void RunFlowActionCommand(IServerView*, const char* parameters) {
    // A flow asked for before the start-up could go live waits for the ports first.
    WaitForNexusWorkspaceStartupScan();
    RunOnCommands(&INexusWorkbenchCommands::RunHardDeviceFlowAction, parameters);
}

void UpdateFlowActionCommand(IServerView*, char* parameters, int32_t, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                             rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    StateOnCommands(&INexusWorkbenchCommands::GetHardDeviceFlowActionState, parameters, enabled, flag2, flag3,
                    caption, flag5);
}

void RunBrowsePhysicalDevicesCommand(IServerView*, const char* parameters) {
    RunOnCommands(&INexusWorkbenchCommands::BrowsePhysicalDevices, parameters);
}

// The state is fixed and needs no workspace. Enabled and flag3 are set, while flag2, the caption
// and flag5 keep what the launcher preset.
void UpdateBrowsePhysicalDevicesCommand(IServerView*, char*, int32_t, rtl::BOOL32& enabled, rtl::BOOL32&,
                                        rtl::BOOL32& flag3, std::string&, uint8_t&) {
    enabled = rtl::kTrue32;
    flag3 = rtl::kTrue32;
}

// Unlike the other run handlers, this one passes a null parameter text on as it is rather than
// replacing it with an empty one.
void RunProgramFirmwareCommand(IServerView*, const char* parameters) {
    // The executor checks the port and the file and says what is wrong with either.
    if (const auto commands = Commands())
        ProgramFirmwareFromParameters(commands.get(), parameters);
}

void UpdateProgramFirmwareCommand(IServerView*, char*, int32_t, rtl::BOOL32& enabled, rtl::BOOL32&,
                                  rtl::BOOL32& flag3, std::string&, uint8_t&) {
    // Stays false when there is no workspace, so the command is then disabled. A failing query
    // result is handed to rtl::CheckResult.
    rtl::BOOL32 present = rtl::kFalse32;
    if (NexusWorkspace)
        rtl::CheckResult(NexusWorkspace->IsHardwarePresent(present));
    enabled = rtl::ToBool32(present != rtl::kFalse32);
    flag3 = rtl::kTrue32;
}

void RunShowDevicesViewCommand(IServerView*, const char* parameters) {
    RunOnCommands(&INexusWorkbenchCommands::ShowDevicesView, parameters);
}

void UpdateShowDevicesViewCommand(IServerView*, char* parameters, int32_t, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                  rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    StateOnCommands(&INexusWorkbenchCommands::GetShowDevicesViewState, parameters, enabled, flag2, flag3, caption,
                    flag5);
}

// Sets the port choice on the invoking view itself; no workspace is consulted.
void RunVisiblePortsCommand(IServerView* view, const char* parameters) {
    if (const auto devicesView = DevicesViewOf(view))
        devicesView->SetVisiblePort(parameters ? parameters : "");
}

// Unlike StateOnCommands, this hands on the raw parameter buffer and its size, and it does not
// replace a null parameter pointer. The caption goes through the same zero-filled 1024-byte
// buffer.
void UpdateVisiblePortsCommand(IServerView* view, char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                               rtl::BOOL32& flag2, rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    const auto devicesView = DevicesViewOf(view);
    if (!devicesView)
        return;
    std::array<char, kCaptionSize> buffer{};
    caption.copy(buffer.data(), buffer.size() - 1);
    devicesView->GetVisiblePortsState(parameters, parametersSize, enabled, flag2, flag3, buffer.data(), kCaptionSize,
                                      flag5);
    caption = buffer.data();
}

// Each name is the key under which the launcher registers its pair of run and state handlers, so
// changing a name here changes the command's name.
void RegisterGorvikCommands(TCommandLauncher& launcher) {
    launcher.RegisterCommand("Configure", RunConfigureCommand, UpdateConfigureCommand);
    launcher.RegisterCommand("DeviceAction", RunDeviceActionCommand, UpdateDeviceActionCommand);
    launcher.RegisterCommand("RunDiagnostic", RunDiagnosticCommand, UpdateDiagnosticCommand);
    launcher.RegisterCommand("FlowAction", RunFlowActionCommand, UpdateFlowActionCommand);
    launcher.RegisterCommand("BrowsePhysicalDevices", RunBrowsePhysicalDevicesCommand,
                             UpdateBrowsePhysicalDevicesCommand);
    launcher.RegisterCommand("ProgramFirmware", RunProgramFirmwareCommand, UpdateProgramFirmwareCommand);
    launcher.RegisterCommand("ShowDevicesView", RunShowDevicesViewCommand, UpdateShowDevicesViewCommand);
    launcher.RegisterCommand("VisiblePorts", RunVisiblePortsCommand, UpdateVisiblePortsCommand);
}

} // namespace gorvik
