// The host commands of the plug-in through the module's command launcher: which command-set
// operation each reaches with the host's parameter text, what a state query hands back, and what
// happens without workspace or on a view that is not a Devices view.
#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include "RTL/RT_ServerImplementation.h"
#include "workbench/Commands_Gorvik.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using devicestest::TPortDouble;
using devicestest::TScopedWorkspace;
using devicestest::TWorkspaceDouble;
using rtl::BOOL32;
using rtl::ComPtr;

// Records every operation with its parameter text; a state query disables the item and names the
// operation as the caption, so a test sees the outputs come back.
class TCommandsDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusWorkbenchCommands> {
public:
    // Each recorded call is the operation's name, a space and the text it received, in call order;
    // tests clear it before the calls they check and compare it whole.
    std::vector<std::string> Calls;

    // The double has no Devices view and no window, so any command that asks for one finds none
    // here.
    ComPtr<gorvik::INexusWorkbenchContext> GetDevicesView() override { return nullptr; }
    void SetDevicesView(gorvik::INexusWorkbenchContext*) override {}
    os::HWND GetWindowHandle() override { return nullptr; }
    void ShowDevicesView(const char* p) override { Run("ShowDevicesView", p); }
    // Each state query records itself, then sets only the enabled flag and the caption; the other
    // two flags and the last byte keep whatever the caller preset.
    void GetShowDevicesViewState(const char* p, BOOL32& e, BOOL32&, BOOL32&, char* c, int32_t s, uint8_t&) override {
        State("GetShowDevicesViewState", p, e, c, s);
    }
    void RunDeviceListAction(const char* p) override { Run("RunDeviceListAction", p); }
    void GetDeviceListActionState(const char* p, BOOL32& e, BOOL32&, BOOL32&, char* c, int32_t s, uint8_t&) override {
        State("GetDeviceListActionState", p, e, c, s);
    }
    void RunDeviceAction(const char* p) override { Run("RunDeviceAction", p); }
    void GetDeviceActionState(const char* p, BOOL32& e, BOOL32&, BOOL32&, char* c, int32_t s, uint8_t&) override {
        State("GetDeviceActionState", p, e, c, s);
    }
    void RunChainAction(const char* p) override { Run("RunChainAction", p); }
    void GetChainActionState(const char* p, BOOL32& e, BOOL32&, BOOL32&, char* c, int32_t s, uint8_t&) override {
        State("GetChainActionState", p, e, c, s);
    }
    void RunHardDeviceFlowAction(const char* p) override { Run("RunHardDeviceFlowAction", p); }
    void GetHardDeviceFlowActionState(const char* p, BOOL32& e, BOOL32&, BOOL32&, char* c, int32_t s,
                                      uint8_t&) override {
        State("GetHardDeviceFlowActionState", p, e, c, s);
    }
    void BrowsePhysicalDevices(const char* p) override { Run("BrowsePhysicalDevices", p); }
    // Records the file in quotes and the port's id, or nil without a port, e.g. ProgramFirmware
    // "board.hex" USB0; a failing GetPortId throws through CheckResult before anything is
    // recorded.
    void ProgramFirmware(const std::string& fileName, gorvik::INexusPort_Internal* port) override {
        std::u16string id;
        if (port)
            rtl::CheckResult(port->GetPortId(id));
        Calls.push_back("ProgramFirmware \"" + fileName + "\" " + (port ? rtl::Utf16ToUtf8(id) : "nil"));
    }
    // These operations record nothing, so Calls shows only the operations the host commands are
    // expected to reach.
    void DownloadToHardDevice(gorvik::IDeviceLink_Hard*, bool, bool) override {}
    void RunProcessFlow(gorvik::IDeviceLink_Hard*, gorvik::IProcessFlow*, bool) override {}
    void CompileSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void DownloadSoftDeviceProgram(gorvik::IDeviceLink_Soft*) override {}
    void InvalidateCachedLists() override {}
    void CopyHardDeviceToVirtualPort(gorvik::IDeviceLink_Hard*) override {}

private:
    // E.g. ("RunDeviceAction", "Action=X|Target=Hard") gives "RunDeviceAction
    // Action=X|Target=Hard"; empty parameters leave a trailing space.
    void Run(const char* name, const char* parameters) { Calls.push_back(std::string(name) + " " + parameters); }
    void State(const char* name, const char* parameters, BOOL32& enabled, char* caption, int32_t size) {
        Run(name, parameters);
        enabled = rtl::kFalse32;
        // Copies at most size - 1 characters and relies on the caller's zeroed buffer for the
        // terminator: with the 64-byte caption below up to 63 fit, and the longest name,
        // GetHardDeviceFlowActionState, takes 28.
        std::strncpy(caption, name, static_cast<size_t>(size) - 1);
    }
};

// The state a query answered, as the host's buffers hold it.
struct TState {
    // Enabled and Shown are the BOOL32 flags with any value other than false read as true; Caption
    // is the caption buffer up to its first NUL.
    bool Enabled;
    bool Shown;
    std::string Caption;
};

class HostCommands : public ::testing::Test {
protected:
    // The body runs after every member is built, so each test starts with a fresh launcher holding
    // the commands RegisterGorvikCommands adds.
    HostCommands() { gorvik::RegisterGorvikCommands(Launcher); }

    // A result other than S_OK fails the test and ends only this helper, with the command name
    // printed beside the failure.
    void Run(const char* command, const char* parameters, gorvik::IServerView* view = nullptr) {
        ASSERT_EQ(Launcher.RunCommand(command, parameters, 0, view), rtl::S_OK) << command;
    }
    TState State(const char* command, const char* parameters, gorvik::IServerView* view = nullptr) {
        // The parameter text is copied into a 256-byte buffer padded with NULs, and that full size
        // is passed as the buffer length.
        std::string buffer(parameters);
        buffer.resize(256, '\0');
        // The flags start enabled, flag2 off and shown, with an empty caption, so a query that
        // writes nothing hands these presets back; the no-workspace test relies on that.
        BOOL32 enabled = rtl::kTrue32, flag2 = rtl::kFalse32, shown = rtl::kTrue32;
        char caption[64] = {};
        uint8_t flag5 = 0;
        // EXPECT rather than ASSERT lets the helper still return a state when the launcher fails.
        EXPECT_EQ(Launcher.GetCommandState(command, buffer.data(), static_cast<int32_t>(buffer.size()), view, enabled,
                                           flag2, shown, caption, sizeof caption, flag5),
                  rtl::S_OK)
            << command;
        return {enabled != rtl::kFalse32, shown != rtl::kFalse32, caption};
    }

    gorvik::TCommandLauncher Launcher{"Gorvik"};
    ComPtr<TCommandsDouble> Commands{new TCommandsDouble};
    // Built after Commands, which is declared before it, so the workspace double's command set is
    // the very object whose Calls the tests read.
    ComPtr<TWorkspaceDouble> Workspace = [this] {
        auto workspace = TWorkspaceDouble::Create();
        workspace->Commands = Commands;
        return workspace;
    }();
};

// One host command, the command-set operation its run should reach, and the operation its state
// query should reach.
struct TDelegation {
    const char* Command;
    const char* RunOperation;
    const char* StateOperation; // nullptr: the state is the command's own
};

// ProgramFirmware and VisiblePorts are left out of this table and tested on their own below.
constexpr TDelegation kDelegations[] = {
    {"Configure", "RunDeviceListAction", "GetDeviceListActionState"},
    {"DeviceAction", "RunDeviceAction", "GetDeviceActionState"},
    {"RunDiagnostic", "RunChainAction", "GetChainActionState"},
    {"FlowAction", "RunHardDeviceFlowAction", "GetHardDeviceFlowActionState"},
    {"BrowsePhysicalDevices", "BrowsePhysicalDevices", nullptr},
    {"ShowDevicesView", "ShowDevicesView", "GetShowDevicesViewState"},
};

// The host runs a process named on its command line only when the server description declares it:
// a command registered here and missing there would be refused as unknown.
TEST_F(HostCommands, TheServerDescriptionDeclaresExactlyTheRegisteredProcesses) {
    // The description is read from host/servers, two folders above the fixture folder.
    std::ifstream description(gorvik::test::TestPath("GORVIK_FIXTURES") + "/../../host/servers/Gorvik.server");
    ASSERT_TRUE(description) << "the plug-in's server description";
    std::vector<std::string> declared;
    bool inProcesses = false;
    // A section header switches collecting: only a header starting with [Processes] turns it on,
    // and any other header turns it off.
    for (std::string line; std::getline(description, line);) {
        if (!line.empty() && line[0] == '[')
            inProcesses = line.rfind("[Processes]", 0) == 0;
        else if (inProcesses && !line.empty() && line[0] != ';')
            declared.push_back(line.substr(0, line.find('=')));
    }
    // The lookup catches a declared name with no command; the count check afterwards catches a
    // registered command that no line declares.
    for (const std::string& name : declared)
        EXPECT_NE(Launcher.FindCommand(name), nullptr) << name << " is declared but not registered";
    EXPECT_EQ(static_cast<int>(declared.size()), Launcher.CommandCount()) << "a registered process is not declared";
}

TEST_F(HostCommands, EachCommandReachesItsOperationWithTheParameterText) {
    // The scope puts Workspace in place, so its command double receives what the launcher
    // forwards.
    const TScopedWorkspace scope(Workspace);
    for (const TDelegation& delegation : kDelegations) {
        SCOPED_TRACE(delegation.Command);
        // Cleared per command so the expected list holds only this command's run and state calls.
        Commands->Calls.clear();
        // The run and the state query carry different text, so the record shows which operation
        // received which.
        Run(delegation.Command, "Action=X|Target=Hard");
        const TState state = State(delegation.Command, "Action=Y");
        std::vector<std::string> expected = {std::string(delegation.RunOperation) + " Action=X|Target=Hard"};
        // A delegated query comes back disabled with the operation's name as caption, showing the
        // outputs travel back through the launcher; without a state operation the presets come
        // back.
        if (delegation.StateOperation) {
            expected.push_back(std::string(delegation.StateOperation) + " Action=Y");
            EXPECT_FALSE(state.Enabled);
            EXPECT_EQ(state.Caption, delegation.StateOperation);
        } else {
            EXPECT_TRUE(state.Enabled);
            EXPECT_TRUE(state.Shown);
        }
        EXPECT_EQ(Commands->Calls, expected);
    }
}

TEST_F(HostCommands, WithoutWorkspaceNothingRunsAndTheStateStaysPreset) {
    for (const TDelegation& delegation : kDelegations) {
        SCOPED_TRACE(delegation.Command);
        // No workspace is in place here, so the command double must receive none of these calls.
        Run(delegation.Command, "Action=X");
        const TState state = State(delegation.Command, "Action=X");
        EXPECT_TRUE(state.Enabled);
        EXPECT_TRUE(state.Shown);
        EXPECT_EQ(state.Caption, "");
    }
    // ProgramFirmware differs from the delegated commands: without a workspace its state is
    // disabled rather than the preset enabled.
    Run("ProgramFirmware", "FileName=board.hex");
    EXPECT_TRUE(Commands->Calls.empty());
    EXPECT_FALSE(State("ProgramFirmware", "").Enabled);
}

TEST_F(HostCommands, ProgramFirmwareTakesTheFileAndThePortNamedAndRefusesAnUnknownPort) {
    const TScopedWorkspace scope(Workspace);
    Workspace->Ports = {TPortDouble::Create("USB0")};
    // Three runs leave two records: USB0 names a port and is recorded with it, USB7 names none and
    // records nothing, and empty text reaches the operation with an empty file and no port.
    Run("ProgramFirmware", "PortID=USB0|FileName=board.hex");
    // A port id that no port has programs nothing rather than some board.
    Run("ProgramFirmware", "PortID=USB7|FileName=board.hex");
    Run("ProgramFirmware", "");
    EXPECT_EQ(Commands->Calls,
              (std::vector<std::string>{"ProgramFirmware \"board.hex\" USB0", "ProgramFirmware \"\" nil"}));
}

TEST_F(HostCommands, ProgramFirmwareIsEnabledOnlyWithHardwareAndAlwaysShown) {
    const TScopedWorkspace scope(Workspace);
    // Enabled follows HardwarePresent both ways, while Shown stays true either way.
    for (const bool present : {false, true}) {
        Workspace->HardwarePresent = present;
        const TState state = State("ProgramFirmware", "");
        EXPECT_EQ(state.Enabled, present);
        EXPECT_TRUE(state.Shown);
    }
}

TEST_F(HostCommands, VisiblePortsOnAViewThatIsNoDevicesViewDoesNothing) {
    const TScopedWorkspace scope(Workspace);
    // The launcher gets a null view, which is no Devices view, so nothing reaches the command set
    // and the state keeps its preset enabled flag.
    Run("VisiblePorts", "_Value_=USB0");
    const TState state = State("VisiblePorts", "");
    EXPECT_TRUE(state.Enabled);
    EXPECT_TRUE(Commands->Calls.empty());
}

} // namespace
