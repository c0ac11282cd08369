// Chain actions and diagnostics: their states under live mode, the device list of the answering
// ports, the cable test, the parallel-port debugger, the rescan of all ports and the firmware
// programmer's file and port checks.
#include "CommandsTestSupport.h"

#include <gmock/gmock.h>

namespace s3test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChainActionsTest : public CommandsTest {
protected:
    ChainActionsTest() {
        Virtual = AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        Jtag = TJtagPortDouble::Create(Calls, "USB1", 1, 0, 0);
        Live->JtagPort = Jtag;
    }
    std::string ChainState(const std::string& action) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetChainActionState, "Action=" + action);
    }
    ComPtr<s2test::TPortDouble> Virtual;
    ComPtr<s2test::TPortDouble> Live;
    ComPtr<TJtagPortDouble> Jtag;
};

TEST_F(ChainActionsTest, EveryActionNeedsLiveModeAndTheSoftChainListAHardChainDevice) {
    struct TCase {
        const char* Action;
        const char* Off;
        const char* OnEmptyHardChains;
        const char* OnWithHardDevice;
    };
    const TCase cases[] = {
        {"ScanFpgaChain", "E0 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
        {"ScanNexusChain", "E0 C0 S1 ''", "E0 C0 S1 ''", "E1 C0 S1 ''"},
        {"ScanTreskelChain", "E0 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
        {"TestCableConnections", "E0 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
        {"ParallelPortDebugger", "E0 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
        {"RefreshStatus", "E0 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
        {"None", "E1 C0 S1 ''", "E1 C0 S1 ''", "E1 C0 S1 ''"},
    };
    for (const TCase& c : cases) {
        Workspace->Preferences->Live = false;
        Jtag->HardChain->Count = 1;
        EXPECT_EQ(ChainState(c.Action), c.Off) << c.Action;
        Workspace->Preferences->Live = true;
        Jtag->HardChain->Count = 0;
        EXPECT_EQ(ChainState(c.Action), c.OnEmptyHardChains) << c.Action;
        Jtag->HardChain->Count = 2;
        EXPECT_EQ(ChainState(c.Action), c.OnWithHardDevice) << c.Action;
    }
}

TEST_F(ChainActionsTest, NoDeviceOnTheChainsOfTheAnsweringPortsIsReported) {
    Jtag->HardChain->Count = 3;
    Live->Connected = false; // its devices do not count
    Executor->RunChainAction("Action=ScanFpgaChain");
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: No JTAG Devices Found"));
    Live->Connected = true;
    Jtag->HardChain->Count = 0;
    Executor->RunChainAction("Action=ScanFpgaChain");
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: No JTAG Devices Found"));
    EXPECT_THAT(Calls,
                ElementsAre("BeginUpdate", "EndUpdate", "BeginUpdate", "USB1.Hard.Rescan", "EndUpdate"));
    EXPECT_THAT(Services.Calls, IsEmpty());
}

TEST_F(ChainActionsTest, TheDebuggerOpensOnTheFirstLivePortThatOffersIt) {
    auto stored = AddPort("USB2", gorvik::kPortKindStored);
    stored->JtagPort = TJtagPortDouble::Create(Calls, "USB2", 0, 0, 0);
    auto second = AddPort("USB3", gorvik::kPortKindLive);
    second->JtagPort = TJtagPortDouble::Create(Calls, "USB3", 0, 0, 0);
    Live->JtagPort = nullptr; // live, but without the library's port
    Executor->RunChainAction("Action=ParallelPortDebugger");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "USB3.Debugger.Execute", "EndUpdate"));
}

TEST_F(ChainActionsTest, CableTestAndRescanReachEveryPort) {
    Executor->RunChainAction("Action=RefreshStatus");
    Executor->RunChainAction("Action=Nothing");
    EXPECT_THAT(Calls,
                ElementsAre("BeginUpdate", "ScanPorts forced", "EndUpdate", "BeginUpdate", "EndUpdate"));
}

TEST_F(ChainActionsTest, FirmwareNeedsAnExistingFileAndAKnownPort) {
    const std::string file = WriteFile("board.hex", ":00000001FF\n");
    Executor->ProgramFirmware(file, Live.get());
    Executor->ProgramFirmware("", nullptr);
    Executor->ProgramFirmware(Temp / "missing.hex", nullptr);
    Executor->ProgramFirmware(Temp.Path(), nullptr); // a folder is no file
    EXPECT_THAT(Services.Calls,
                ElementsAre("ProgramBoardFirmware \"" + file + "\" USB1", "ProgramBoardFirmware \"\" nil"));
    const auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Program Firmware: The firmware file '" + (Temp / "missing.hex") +
                               "' does not exist or is not a file.");

    Services.Calls.clear();
    gorvik::ProgramFirmwareFromParameters(Executor.get(), ("PortID=USB1|FileName=" + file).c_str());
    gorvik::ProgramFirmwareFromParameters(Executor.get(), "PortID=USB9");
    gorvik::ProgramFirmwareFromParameters(Executor.get(), "");
    EXPECT_THAT(Services.Calls,
                ElementsAre("ProgramBoardFirmware \"" + file + "\" USB1", "ProgramBoardFirmware \"\" nil"));
    EXPECT_THAT(TakeMessages(), ElementsAre("Program Firmware: There is no JTAG port with the id 'USB9'."));
}

} // namespace
} // namespace s3test
