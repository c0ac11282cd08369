// The diagnostic commands of the Devices view: the devices found on the chains of the answering
// ports, the cable test, the parallel-port debugger, the rescan of all ports, the device catalogue
// and the board firmware programmer.
#include "workbench/Manage_Commands.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Parameters.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"
#include "views/Form_DeviceInformation.h"
#include "workbench/Manage_Commands_FirmwareProgrammer.h"
#include "workbench/Manage_Commands_Internal.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace gorvik {

using namespace commands;

namespace {

// Runs the diagnostic commands. RunChainAction reads the "Action" keyword, opens one workspace
// update bracket and dispatches to a chain listing, the cable test, the debugger or a port rescan.
// GetChainActionState enables those items only in live mode. ShowChainDeviceList rescans the chain
// of the asked kind on each answering port and shows the chains that hold devices in one modal
// form. ProgramFirmwareFromParameters resolves the port from the parameter text, then calls
// ProgramFirmware through the command interface, which checks the file before ProgramBoardFirmware
// runs.
constexpr const char* kProgramFirmwareCaption = "Program Firmware";

// Kind 0 is the board chain, 1 the hard chain and 2 the soft chain; any other kind returns nil
// without asking the port. RunChainAction maps the Treskel scan to 0, the FPGA scan to 1 and the
// Nexus scan to 2.
rtl::ComPtr<IJTagChannel> ChainOfKind(IJtagPort* jtagPort, int32_t kind) {
    rtl::ComPtr<IJTagChannel> chain;
    switch (kind) {
    case 0:
        rtl::CheckResult(jtagPort->GetBoardChain(chain.put()));
        break;
    case 1:
        rtl::CheckResult(jtagPort->GetHardChain(chain.put()));
        break;
    case 2:
        rtl::CheckResult(jtagPort->GetSoftChain(chain.put()));
        break;
    default:
        break;
    }
    return chain;
}

int32_t DeviceCountOf(IJTagChannel* chain) {
    int32_t count = 0;
    rtl::CheckResult(chain->GetDeviceCount(count));
    return count;
}

// A linear scan over the workspace's ports that compares objects with SameObject rather than
// comparing pointers.
bool IsWorkspacePort(INexusWorkspace* workspace, INexusPort* port) {
    const int32_t count = PortCountOf(workspace);
    for (int32_t i = 0; i < count; ++i)
        if (rtl::SameObject(PortAt(workspace, i).get(), port))
            return true;
    return false;
}

// True at the first port whose hard chain (kind 1) reports at least one device. Nothing is
// rescanned here, so the counts are the ones the chains already hold.
bool AnyPortHasHardChainDevices(INexusWorkspace* workspace) {
    const int32_t count = PortCountOf(workspace);
    for (int32_t i = 0; i < count; ++i) {
        const auto port = PortAt(workspace, i);
        if (!port || !IsWorkspacePort(workspace, port.get()))
            continue;
        const auto jtagPort = JtagPortOf(port.get());
        const auto chain = jtagPort ? ChainOfKind(jtagPort.get(), 1) : nullptr;
        if (chain && DeviceCountOf(chain.get()) > 0)
            return true;
    }
    return false;
}

// A workspace without preferences counts as not live.
bool IsLiveMode(INexusWorkspace* workspace) {
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    return preferences && preferences->IsLive();
}

// Maps the "RunDiagnostic" command's "Action" keyword to the chain-action numbers that the switch
// below tests.
constexpr TCommandKeywords kDiagnosticActions{"RunDiagnostic", "Action", "diagnostic action", "diagnostic actions",
                                              kChainActionNames};

} // namespace

void TNexusWorkbenchCommandsExecutor::RunChainAction(const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    // Missing parameters are read as empty text. Any value that no case lists reaches the default
    // and does nothing.
    const int32_t action = CommandKeyword(parameters ? parameters : "", kDiagnosticActions);
    // The bracket spans the whole switch, so the modal forms and the rescan run inside one
    // workspace update, and it closes even when an exception leaves.
    TUpdateBracket update(workspace.get());
    switch (action) {
    case eChainAction_ScanFpgaChain:
        ShowChainDeviceList(1);
        break;
    case eChainAction_ScanNexusChain:
        ShowChainDeviceList(2);
        break;
    case eChainAction_ScanTreskelChain:
        ShowChainDeviceList(0);
        break;
    case eChainAction_TestCableConnections:
        TestCableConnections();
        break;
    case eChainAction_ParallelPortDebugger:
        ShowParallelPortDebugger();
        break;
    case eChainAction_RefreshStatus:
        workspace->ScanPorts(true);
        break;
    default:
        break;
    }
}

// Only ports that pass a quiet connection test (false) are used, and each chain is rescanned
// before it is counted. For example, two answering ports whose chains hold 3 and 0 devices give a
// total of 3, and only the first chain is passed to the form.
void TNexusWorkbenchCommandsExecutor::ShowChainDeviceList(int32_t kind) {
    const auto workspace = NexusWorkspace;
    std::vector<rtl::ComPtr<IJTagChannel>> chains;
    int32_t total = 0;
    const int32_t portCount = PortCountOf(workspace.get());
    for (int32_t i = 0; i < portCount; ++i) {
        const auto port = PortAt(workspace.get(), i);
        if (!port || !port->TestConnection(false))
            continue;
        const auto jtagPort = JtagPortOf(port.get());
        const auto chain = jtagPort ? ChainOfKind(jtagPort.get(), kind) : nullptr;
        if (!chain)
            continue;
        rtl::CheckResult(chain->Rescan());
        const int32_t count = DeviceCountOf(chain.get());
        if (count > 0) {
            chains.push_back(chain);
            total += count;
        }
    }
    // No answering port, no chain of this kind, or only empty chains all lead here, and then no
    // form is made.
    if (total < 1) {
        ShowErrorMessage("No JTAG Devices Found");
        return;
    }
    // The form is freed when the modal dialog returns, or when an exception leaves.
    const auto form = std::make_unique<TDeviceListForm>(nullptr);
    form->LoadChains(chains, kind);
    form->ShowModal();
}

// Every non-nil port is tested with the argument true, unlike the quiet test in
// ShowChainDeviceList. The results are not used here.
void TNexusWorkbenchCommandsExecutor::TestCableConnections() {
    const auto workspace = NexusWorkspace;
    const int32_t count = PortCountOf(workspace.get());
    for (int32_t i = 0; i < count; ++i)
        if (const auto port = PortAt(workspace.get(), i))
            port->TestConnection(true);
}

// The debugger needs a port with JTAG hardware: the first live port whose JTAG port offers it.
void TNexusWorkbenchCommandsExecutor::ShowParallelPortDebugger() {
    const auto workspace = NexusWorkspace;
    const int32_t count = PortCountOf(workspace.get());
    for (int32_t i = 0; i < count; ++i) {
        const auto port = PortAt(workspace.get(), i);
        if (!port || port->GetPortKind() != kPortKindLive)
            continue;
        const auto debug = JtagPortOf(port.get()).As<IJtagPortDebug>();
        if (!debug)
            continue;
        rtl::ComPtr<IJtagPortDebugger> debugger;
        rtl::CheckResult(debug->GetDebugger(debugger.put()));
        if (debugger) {
            int32_t result = 0;
            rtl::CheckResult(debugger->Execute(result));
        }
        // The search ends at the first live port that offers the debug interface, whether or not
        // it returned a debugger, so at most one debugger runs.
        return;
    }
}

void TNexusWorkbenchCommandsExecutor::GetChainActionState(const char* parameters, rtl::BOOL32& enabled,
                                                          rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                                                          uint8_t&) {
    const auto workspace = NexusWorkspace;
    // When no chain action is named, every output keeps the value the host preset. Otherwise only
    // Enabled is written.
    const int32_t action = GetChainAction(parameters ? parameters : "");
    if (action == eChainAction_None)
        return;
    const bool live = workspace && IsLiveMode(workspace.get());
    // The Nexus scan also needs a device on some port's hard chain, so in live mode with empty
    // hard chains the item is disabled.
    if (action == eChainAction_ScanNexusChain)
        enabled = rtl::ToBool32(live && AnyPortHasHardChainDevices(workspace.get()));
    else
        enabled = rtl::ToBool32(live);
}

// Opens the device manager's chooser in browse mode, starting at its default device name. The
// parameters are not read.
void TNexusWorkbenchCommandsExecutor::BrowsePhysicalDevices(const char*) {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    if (!manager)
        return;
    std::u16string defaultName;
    rtl::CheckResult(manager->GetDefaultDeviceName(defaultName));
    std::u16string chosen;
    rtl::CheckResult(manager->ChooseDevice(defaultName, u"Mode=Browse", chosen));
}

// A file name from outside decides what is read: only an existing regular file is taken.
void TNexusWorkbenchCommandsExecutor::ProgramFirmware(const std::string& fileName,
                                                      INexusPort_Internal* port) {
    // An empty name skips the check and reaches ProgramBoardFirmware as it is. The error_code
    // overload makes a filesystem failure count as "not a file" instead of throwing.
    if (!fileName.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), error)) {
            ShowErrorMessage("The firmware file '" + fileName + "' does not exist or is not a file.",
                             kProgramFirmwareCaption);
            return;
        }
    }
    ProgramBoardFirmware(fileName, port);
}

void ProgramFirmwareFromParameters(INexusWorkbenchCommands* commands, const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!workspace || !commands)
        return;
    rtl::ComPtr<INexusPort_Internal> port;
    std::string portId;
    // Without "PortID" the port stays nil. An unknown id stops the command before any file is
    // looked at.
    if (ReadParameter(parameters, "PortID", portId)) {
        port = workspace->FindPortById(portId);
        if (!port) {
            ShowErrorMessage("There is no JTAG port with the id '" + portId + "'.", kProgramFirmwareCaption);
            return;
        }
    }
    std::string fileName;
    // A missing "FileName" leaves the name empty.
    ReadParameter(parameters, "FileName", fileName);
    // The call goes through the command interface, so the file check in ProgramFirmware applies
    // here too.
    commands->ProgramFirmware(fileName, port.get());
}

} // namespace gorvik
