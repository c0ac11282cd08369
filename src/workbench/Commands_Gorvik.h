// The host commands of the plug-in: a run handler and a state handler for each of the eight
// commands the module registers. All but "ProgramFirmware" and "VisiblePorts" hand the parameter
// text to one operation of the workspace's command set; without a workspace they do nothing and
// the state outputs stay as the launcher preset them. Errors of the command set pass out to the
// launcher, which reports them as the command's failure.
#pragma once

#include "RTL/RT_ServerImplementation.h"

#include <cstdint>
#include <string>

namespace gorvik {

#define GORVIK_COMMAND_STATE_ARGUMENTS                                                                  \
    IServerView *view, char *parameters, int32_t parametersSize, rtl::BOOL32 &enabled, rtl::BOOL32 &flag2, \
        rtl::BOOL32 &flag3, std::string &caption, uint8_t &flag5

// "Configure": the device-list actions.
void RunConfigureCommand(IServerView* view, const char* parameters);
void UpdateConfigureCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "DeviceAction": the device actions.
void RunDeviceActionCommand(IServerView* view, const char* parameters);
void UpdateDeviceActionCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "RunDiagnostic": the chain actions.
void RunDiagnosticCommand(IServerView* view, const char* parameters);
void UpdateDiagnosticCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "FlowAction": the flow actions of a hard device.
void RunFlowActionCommand(IServerView* view, const char* parameters);
void UpdateFlowActionCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "BrowsePhysicalDevices": always enabled and shown.
void RunBrowsePhysicalDevicesCommand(IServerView* view, const char* parameters);
void UpdateBrowsePhysicalDevicesCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "ProgramFirmware": "FileName" (empty when absent) on the port "PortID" names (nil when absent or
// unknown); enabled only while JTAG hardware is present, always shown.
void RunProgramFirmwareCommand(IServerView* view, const char* parameters);
void UpdateProgramFirmwareCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "ShowDevicesView": opens and shows the one Devices document.
void RunShowDevicesViewCommand(IServerView* view, const char* parameters);
void UpdateShowDevicesViewCommand(GORVIK_COMMAND_STATE_ARGUMENTS);
// "VisiblePorts": the port choice of the Devices view the command was invoked on; nothing on any
// other view. Needs no workspace.
void RunVisiblePortsCommand(IServerView* view, const char* parameters);
void UpdateVisiblePortsCommand(GORVIK_COMMAND_STATE_ARGUMENTS);

// The eight commands with their handlers, in the order the module registers them.
void RegisterGorvikCommands(TCommandLauncher& launcher);

} // namespace gorvik
