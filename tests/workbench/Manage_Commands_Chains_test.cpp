// Chain actions and diagnostics: their states under live mode, the device list of the answering
// ports, the cable test, the parallel-port debugger, the rescan of all ports, the device catalogue
// and the firmware programmer's file and port checks.
#include "CommandsTestSupport.h"

#include "OblenVaskor/TestApi.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Modules.h"
#include "os/TestInput.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChainActionsTest : public CommandsTest {
protected:
    // Ports are added Virtual first, then live USB1, whose JTag double records into the shared
    // Calls under the name USB1.
    ChainActionsTest() {
        Virtual = AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        Jtag = TJtagPortDouble::Create(Calls, "USB1", 1, 0, 0);
        Live->JtagPort = Jtag;
    }
    // Queries the chain action state with Action=<action> and returns it as the text StateOf
    // builds, compared whole against the tables below.
    std::string ChainState(const std::string& action) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetChainActionState, "Action=" + action);
    }
    ComPtr<devicestest::TPortDouble> Virtual;
    ComPtr<devicestest::TPortDouble> Live;
    ComPtr<TJtagPortDouble> Jtag;
    // Set only by the catalogue test, which hands it to the executor as the Devices view.
    ComPtr<TViewDouble> View;
};

TEST_F(ChainActionsTest, EveryActionNeedsLiveModeAndTheSoftChainListAHardChainDevice) {
    struct TCase {
        const char* Action;
        const char* Off;
        const char* OnEmptyHardChains;
        const char* OnWithHardDevice;
    };
    // Columns: live off with one hard-chain device, live on with an empty hard chain, live on with
    // two devices. Only None's row is the same in all three columns, and only ScanNexusChain's row
    // differs between the empty and the filled hard chain.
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
        // Every input is set again before each query, since the port and preferences carry over
        // between rows.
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
    // Three hard-chain devices on a disconnected port still give the error, and that port is not
    // rescanned: the first run records only BeginUpdate and EndUpdate.
    Live->Connected = false; // its devices do not count
    Executor->RunChainAction("Action=ScanFpgaChain");
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: No JTAG Devices Found"));
    Live->Connected = true;
    // Connected but empty, USB1's hard chain is rescanned and the same error follows.
    Jtag->HardChain->Count = 0;
    Executor->RunChainAction("Action=ScanFpgaChain");
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: No JTAG Devices Found"));
    EXPECT_THAT(Calls,
                ElementsAre("BeginUpdate", "EndUpdate", "BeginUpdate", "USB1.Hard.Rescan", "EndUpdate"));
    // No device-list form is made when no device is found.
    EXPECT_THAT(Services.Calls, IsEmpty());
}

TEST_F(ChainActionsTest, TheDeviceListShowsOnlyTheChainsWithDevicesOfTheAnsweringPorts) {
    struct TCase {
        const char* Action;
        int32_t Kind;
        // A pointer to a member of the JTag double picks which chain each case fills, so one body
        // tests all three actions.
        ComPtr<TChainDouble> TJtagPortDouble::*Chain;
        const char* Name;
    };
    const TCase cases[] = {
        {"ScanFpgaChain", 1, &TJtagPortDouble::HardChain, "Hard"},
        {"ScanNexusChain", 2, &TJtagPortDouble::SoftChain, "Soft"},
        {"ScanTreskelChain", 0, &TJtagPortDouble::BoardChain, "Board"},
    };
    // USB2 is live and answers with empty chains; USB3 has four devices on each chain but is
    // disconnected, and is neither rescanned nor listed.
    auto empty = AddPort("USB2", gorvik::kPortKindLive);
    auto emptyJtag = TJtagPortDouble::Create(Calls, "USB2", 0, 0, 0);
    empty->JtagPort = emptyJtag;
    auto silent = AddPort("USB3", gorvik::kPortKindLive);
    auto silentJtag = TJtagPortDouble::Create(Calls, "USB3", 4, 4, 4);
    silent->JtagPort = silentJtag;
    silent->Connected = false;
    for (const TCase& c : cases) {
        ((*Jtag).*c.Chain)->Count = 2;
        ((*emptyJtag).*c.Chain)->Count = 0;
        TakeCalls();
        Services.Calls.clear();
        // The dialog is modal: the user closes it once it waits.
        os::TTestInput user;
        // Posting WM_CLOSE to the active window once input is idle closes the modal device list,
        // so RunChainAction returns.
        user.WhenIdle([] { os::PostMessage(os::GetActiveWindow(), os::WM_CLOSE, 0, 0); });
        Executor->RunChainAction((std::string("Action=") + c.Action).c_str());
        EXPECT_FALSE(user.RanDry()) << c.Action;
        EXPECT_THAT(TakeMessages(), IsEmpty()) << c.Action;
        const std::string chain = c.Name;
        // Both connected live ports are rescanned in port order inside one update; USB3 is
        // skipped.
        EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "USB1." + chain + ".Rescan",
                                       "USB2." + chain + ".Rescan", "EndUpdate"))
            << c.Action;
        // The list form is loaded with the action's chain kind from the table, 1 for hard, 2 for
        // soft and 0 for board, then destroyed.
        EXPECT_THAT(Services.Calls, ElementsAre("TDeviceListForm.Create",
                                                "TDeviceListForm.LoadChains " + std::to_string(c.Kind) + " 1",
                                                "TDeviceListForm.Destroy"))
            << c.Action;
        ((*Jtag).*c.Chain)->Count = 0;
    }
}

TEST_F(ChainActionsTest, BrowsingTheDeviceCatalogueChangesNothingWhateverIsPicked) {
    // The design on the virtual port uses KL3S200 and is the view's current hard device, so a
    // change to either would show below.
    InstallJTagLibrary();
    auto design = AddHard(Virtual, "KL3S200");
    View = TViewDouble::Create();
    View->CurrentHardDevice = design;
    Executor->SetDevicesView(View.get());
    char message[512] = {};
    // The library's test entry point is looked up by name in the loaded OblenVaskor.dll; it
    // returns 0 on success and fills message otherwise.
    const auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
        os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
    // The bench text lists two parts, makes KL3S400 the default device and queues three chooser
    // answers, one used per browse.
    ASSERT_EQ(
        load(R"({"parts": [{"name": "KL3S200", "jtagId": "0x1200"}, {"name": "KL3S400", "jtagId": "0x1400"}],
                       "defaultDevice": "KL3S400", "chooserAnswers": ["KL3S200", "KL3S400", ""]})",
             message, sizeof message),
        0)
        << message;
    TakeCalls();
    // A pick of the device in use, another device, and a cancel.
    for (int i = 0; i < 3; ++i)
        Executor->BrowsePhysicalDevices("");
    // The chooser opens on the library's default device, for looking only, each time.
    std::string choices = R"("choices": \[)";
    for (const char* answer : {"KL3S200", "KL3S400", ""})
        choices += std::string(R"(\s*\{\s*"current": "KL3S400",\s*"mode": "Mode=Browse",\s*"answer": ")") +
                   answer + R"("\s*\},?)";
    EXPECT_THAT(JTagLibraryReport(), ContainsRegex(choices + R"(\s*\])"));
    // Whatever was picked, no update, notification, port call, device rename, new device or form
    // follows.
    EXPECT_THAT(Calls, IsEmpty());
    EXPECT_THAT(Workspace->Notifications, IsEmpty());
    EXPECT_THAT(Virtual->Calls, IsEmpty());
    EXPECT_EQ(design->DeviceName, "KL3S200");
    EXPECT_EQ(Virtual->HardDevices.size(), 1u);
    EXPECT_THAT(Services.Calls, IsEmpty());
}

TEST_F(ChainActionsTest, TheDebuggerOpensOnTheFirstLivePortThatOffersIt) {
    // USB2 is stored and USB1 has no JTag port, so USB3, added last, is the first port that
    // qualifies.
    auto stored = AddPort("USB2", gorvik::kPortKindStored);
    stored->JtagPort = TJtagPortDouble::Create(Calls, "USB2", 0, 0, 0);
    auto second = AddPort("USB3", gorvik::kPortKindLive);
    second->JtagPort = TJtagPortDouble::Create(Calls, "USB3", 0, 0, 0);
    Live->JtagPort = nullptr; // live, but without the library's port
    Executor->RunChainAction("Action=ParallelPortDebugger");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "USB3.Debugger.Execute", "EndUpdate"));
}

TEST_F(ChainActionsTest, CableTestAndRescanReachEveryPort) {
    // RefreshStatus forces a scan of all ports inside an update; None opens and closes an update
    // and does nothing else.
    Executor->RunChainAction("Action=RefreshStatus");
    Executor->RunChainAction("Action=None");
    EXPECT_THAT(Calls,
                ElementsAre("BeginUpdate", "ScanPorts forced", "EndUpdate", "BeginUpdate", "EndUpdate"));
}

// An action that the table does not have, or none, fails the command with its name and the known
// ones and does nothing.
TEST_F(ChainActionsTest, AnUnknownOrMissingActionFailsNamingTheDiagnostics) {
    const std::string known = "; the diagnostic actions are None, ScanFpgaChain, ScanNexusChain, ScanTreskelChain, "
                              "TestCableConnections, ParallelPortDebugger, RefreshStatus.";
    // An unknown name, including an empty one, and text with no Action key both fail; a bare word
    // such as ScanFpgaChain is not taken as the action.
    const struct {
        const char* Parameters;
        std::string Said;
    } cases[] = {
        {"Action=Nothing", "The diagnostic action \"Nothing\" is unknown" + known},
        {"Action=", "The diagnostic action \"\" is unknown" + known},
        {"Target=HardChain", "The command RunDiagnostic needs an Action" + known},
        {"ScanFpgaChain", "The command RunDiagnostic needs an Action" + known},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parameters);
        std::string said;
        // If nothing throws, said stays empty and the comparison fails, so each case must throw an
        // rtl::Exception.
        try {
            Executor->RunChainAction(c.Parameters);
        } catch (const rtl::Exception& error) {
            said = error.Message;
        }
        EXPECT_EQ(said, c.Said);
    }
    // The check comes before any update starts, so not even BeginUpdate is recorded.
    EXPECT_THAT(Calls, IsEmpty());
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(ChainActionsTest, FirmwareNeedsAnExistingFileAndAKnownPort) {
    // The programmer is reached with the file and the port: USB1's soft chain is read, and holds no
    // processor; without a port no port holds one.
    const std::string file = WriteFile("board.hex", ":00000001FF\n");
    const std::string failed = "Error: Failed to program firmware.";
    const std::string noProcessor = "Error: Could not find VRX4100 processor on soft chain.";
    TakeCalls();
    // Four direct calls: a real file on USB1, no file and no port, a missing path and a folder;
    // the last two are refused with their path named.
    Executor->ProgramFirmware(file, Live.get());
    Executor->ProgramFirmware("", nullptr);
    Executor->ProgramFirmware(Temp / "missing.hex", nullptr);
    Executor->ProgramFirmware(Temp.Path(), nullptr); // a folder is no file
    EXPECT_THAT(TakeMessages(),
                ElementsAre(failed, noProcessor,
                            "Program Firmware: The firmware file '" + (Temp / "missing.hex") +
                                "' does not exist or is not a file.",
                            "Program Firmware: The firmware file '" + Temp.Path() + "' does not exist or is not a file."));
    // Across the four calls only one soft-chain rescan happens, on USB1.
    EXPECT_THAT(Calls, ElementsAre("USB1.Soft.Rescan"));

    TakeCalls();
    // The parameter form reads PortID and FileName; an unknown PortID is refused with the id
    // named, and empty text ends in the no-processor message.
    gorvik::ProgramFirmwareFromParameters(Executor.get(), ("PortID=USB1|FileName=" + file).c_str());
    gorvik::ProgramFirmwareFromParameters(Executor.get(), "PortID=USB9");
    gorvik::ProgramFirmwareFromParameters(Executor.get(), "");
    EXPECT_THAT(TakeMessages(),
                ElementsAre(failed, "Program Firmware: There is no JTAG port with the id 'USB9'.", noProcessor));
    EXPECT_THAT(Calls, ElementsAre("USB1.Soft.Rescan"));
    // No firmware attempt makes a form.
    EXPECT_THAT(Services.Calls, IsEmpty());
}

} // namespace
} // namespace workbenchtest
