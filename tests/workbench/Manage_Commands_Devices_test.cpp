// Device actions: the dispatch by target and the live-port rule, the board actions with their
// property tests, new FPGA projects, the chain fan-out and the states of boards and chains.
#include "CommandsTestSupport.h"

#include "host/Host.h"
#include "host/Workspace.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture with a virtual port and then a live port and no view. Index therefore counts from 1 over
// the ports' hard devices, virtual first: in the next test, Index=1 is KL3S200 and Index=2 is
// KL3S400.
class DeviceActionsTest : public CommandsTest {
protected:
    DeviceActionsTest() {
        Virtual = AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
    }
    std::string DeviceState(const std::string& parameters) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceActionState, parameters);
    }
    ComPtr<devicestest::TPortDouble> Virtual;
    ComPtr<devicestest::TPortDouble> Live;
};

// ShowAboutDialog runs on both devices. PauseProcessor on the virtual device leaves no calls at
// all, not even an update bracket; on the live device it also refreshes the link.
TEST_F(DeviceActionsTest, DevicesOffLivePortsTakeOnlyTheAboutDialog) {
    AddHard(Virtual, "KL3S200");
    AddHard(Live, "KL3S400");
    for (const char* index : {"1", "2"})
        for (const char* action : {"ShowAboutDialog", "PauseProcessor"})
            Executor->RunDeviceAction(
                (std::string("Target=HardDevice|Index=") + index + "|Action=" + action).c_str());
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S200.ShowAboutDialog", "EndUpdate", //
                                   "BeginUpdate", "KL3S400.ShowAboutDialog", "EndUpdate", //
                                   "BeginUpdate", "KL3S400.PauseProcessor", "RefreshHardDeviceLink KL3S400",
                                   "EndUpdate"));
}

TEST_F(DeviceActionsTest, MissingLinksAndMenusDoNothing) {
    AddHard(Live, "KL3S400");
    // An index past the list, a non-numeric index, no index with no current device, and the
    // ProcessorMenu action each stop before any update bracket opens.
    for (const char* parameters : {"Target=HardDevice|Index=5|Action=ShowAboutDialog",
                                   "Target=HardDevice|Index=one|Action=ShowAboutDialog",
                                   "Target=HardDevice|Action=ShowAboutDialog", // no view, no current device
                                   "Target=HardDevice|Index=1|Action=ProcessorMenu"})
        Executor->RunDeviceAction(parameters);
    EXPECT_THAT(Calls, IsEmpty());
}

// An action or a target that the tables do not have, or none, fails the command with its name and
// the known ones and does nothing; keywords compare ignoring case, and a bare keyword names both.
TEST_F(DeviceActionsTest, AnUnknownOrMissingActionOrTargetFailsNamingTheKnownOnes) {
    AddHard(Live, "KL3S400");
    struct TCase {
        const char* Parameters;
        const char* Said; // the error's beginning; empty: no error
        const char* Last; // the last keyword the error lists
    };
    // The Reset and empty-action cases start with the rejected name and end with the full keyword
    // list. A missing Action or Target gets its own wording.
    const TCase cases[] = {
        {"Target=HardDevice|Index=1|Action=Reset",
         "The device action \"Reset\" is unknown; the device actions are None, PauseProcessor, ContinueProcessor,",
         "ToggleFirmwareAutoUpdate."},
        {"Target=HardDevice|Index=1|Action=", "The device action \"\" is unknown", "ToggleFirmwareAutoUpdate."},
        {"Target=HardDevice|Index=1", "The command DeviceAction needs an Action; the device actions are None,",
         "ToggleFirmwareAutoUpdate."},
        {"Target=Board|Index=1|Action=ShowAboutDialog",
         "The target \"Board\" is unknown; the targets are None, SoftDevice, HardDevice, SoftChain, HardChain, "
         "BoardDevice, BoardChain.",
         "BoardChain."},
        {"Index=1|Action=ShowAboutDialog", "The command DeviceAction needs a Target; the targets are None,",
         "BoardChain."},
        {"Target=hardDEVICE|Index=1|Action=showaboutdialog", "", ""},
        {"None", "", ""},
    };
    // TakeCalls clears the log before each case, so the check after the loop sees only the last
    // case, "None".
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Parameters);
        TakeCalls();
        std::string said;
        try {
            Executor->RunDeviceAction(c.Parameters);
        } catch (const rtl::Exception& error) {
            said = error.Message;
        }
        if (*c.Said) {
            // rfind with a start of 0 is a starts-with test on the error message.
            EXPECT_EQ(said.rfind(c.Said, 0), 0u) << said;
            EXPECT_TRUE(said.ends_with(c.Last)) << said;
            EXPECT_THAT(Calls, IsEmpty());
        } else {
            EXPECT_EQ(said, "");
        }
    }
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate")) << "None does nothing";
}

// Board1 has CustomAction and ShowViewer and Board2 has neither. For a board device,
// ActionParameter=3 is ignored and ConfigIndex=4 becomes the custom action's argument.
// ShowConfiguration and OnDblClick on Board2 open only the bracket. ShowViewer goes to the
// services as a holder form. UpdateFirmware shows the firmware update without a listed property.
TEST_F(DeviceActionsTest, BoardActionsNeedTheirPropertyAndTakeConfigIndexNotActionParameter) {
    AddBoard(Live, "Board1", {"CustomAction", "ShowViewer"});
    auto plain = AddBoard(Live, "Board2");
    for (const char* parameters :
         {"Target=BoardDevice|Index=1|Action=CustomAction|ActionParameter=3",
          "Target=BoardDevice|Index=1|Action=CustomAction|ConfigIndex=4",
          "Target=BoardDevice|Index=2|Action=ShowConfiguration",
          "Target=BoardDevice|Index=1|Action=ShowViewer", "Target=BoardDevice|Index=2|Action=OnDblClick",
          "Target=BoardDevice|Index=1|Action=UpdateFirmware"})
        Executor->RunDeviceAction(parameters);
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate",                             //
                                   "BeginUpdate", "Board1.RunCustomAction 4", "EndUpdate", //
                                   "BeginUpdate", "EndUpdate",                             //
                                   "BeginUpdate", "EndUpdate",                             //
                                   "BeginUpdate", "EndUpdate",                             //
                                   "BeginUpdate", "ShowFirmwareUpdate", "EndUpdate"));
    EXPECT_THAT(Services.Calls, ElementsAre("TTreskelDeviceHolderForm.ShowInstrument Board1"));
    // A board that is not on its chain does nothing.
    plain->ChainDevice = nullptr;
    DeviceOf(plain->Device)->Properties = {"ShowConfiguration"};
    TakeCalls();
    Executor->RunDeviceAction("Target=BoardDevice|Index=2|Action=ShowConfiguration");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate"));
}

// Only Board1 runs: Board2 lacks CustomAction and Board3 is on the virtual port. Chain targets
// take ActionParameter as the argument, and each command opens one bracket for all of its devices.
TEST_F(DeviceActionsTest, ChainTargetsActOnEveryDeviceOfTheLivePorts) {
    AddBoard(Live, "Board1", {"CustomAction"});
    AddBoard(Live, "Board2");
    AddBoard(Virtual, "Board3", {"CustomAction"});
    AddSoft(Live, "Counter", {"CustomAction"});
    Executor->RunDeviceAction("Target=BoardChain|Action=CustomAction|ActionParameter=3");
    Executor->RunDeviceAction("Target=SoftChain|Action=CustomAction|ActionParameter=2");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "Board1.RunCustomAction 3", "EndUpdate", //
                                   "BeginUpdate", "Counter.RunCustomAction 2", "RefreshHardDeviceLink ",
                                   "EndUpdate"));
}

TEST_F(DeviceActionsTest, ANewFpgaProjectIsMadeOnlyWhenNewProjectIsTrue) {
    AddBoard(Live, "Board1", {"ConfigureFpgaProject"});
    std::vector<std::string> processes;
    int32_t saveBufferSize = 0;
    Host->RegisterProcess("TorvalBeskin:OpenObject", [&](const host::THostProcessCall& call) {
        processes.push_back(call.Name + " " + call.Parameters);
        return rtl::S_OK;
    });
    Host->RegisterProcess("TorvalBeskin:SaveObject", [&](const host::THostProcessCall& call) {
        processes.push_back(call.Name + " " + call.Parameters);
        saveBufferSize = call.BufferSize;
        call.Answer("ObjectKind=Project|SaveMode=SaveAs|Result=False"); // the user cancelled
        return rtl::S_OK;
    });
    // NewProject acts only for True: False and the unparsable "maybe" reach no host process.
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|NewProject=False");
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|NewProject=maybe");
    EXPECT_THAT(processes, IsEmpty());
    // The host opens a new FPGA project and then saves it. The registered answer reports
    // Result=False, so the action posts its failure message and still refreshes all links before
    // EndUpdate.
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|NewProject=True");
    EXPECT_THAT(processes,
                ElementsAre("TorvalBeskin:OpenObject ObjectKind=NewAnything|Kind=FpgaProject",
                            "TorvalBeskin:SaveObject ObjectKind=Project|SaveMode=SaveAs|Result=False"));
    // The answer may be longer than the request: the host is told the buffer's real size.
    EXPECT_EQ(saveBufferSize, 1024);
    EXPECT_THAT(TakeMessages(), ElementsAre("Configure FPGA Project: Configure FPGA Project failed."));
    EXPECT_EQ(Calls.back(), "EndUpdate");
    EXPECT_EQ(Calls[Calls.size() - 2], "RefreshAllLinks notify");
}

TEST_F(DeviceActionsTest, AConfigIndexBeyondTheProjectListConfiguresNothing) {
    AddBoard(Live, "Board1", {"ConfigureFpgaProject"});
    // No projects are open, so position 1 is past the list: the action reports failure and still
    // refreshes the links.
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=1");
    EXPECT_THAT(TakeMessages(), ElementsAre("Configure FPGA Project: Configure FPGA Project failed."));
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshAllLinks notify", "EndUpdate"));
    // No number: nothing at all.
    TakeCalls();
    // A non-numeric ConfigIndex posts no message and makes no refresh; only the bracket remains.
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=first");
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate"));
}

TEST_F(DeviceActionsTest, AScriptsConfigIndexNamesTheProjectOfTheListBuiltWhenItRuns) {
    AddBoard(Live, "Board1", {"ConfigureFpgaProject"});
    // Only the .PrjFpg files enter the project list. Alpha ends up at position 1 and Zeta at 2
    // even though Zeta was opened first, and position 3 lies past the list.
    for (const char* name :
         {"designs/Zeta/Zeta.PrjFpg", "designs/Soft/Soft.PrjEmb", "designs/Alpha/Alpha.PrjFpg"}) {
        devicestest::WriteWholeFile(Temp / name, "[Project]\r\n");
        Host->Workspace().OpenProject(Temp / name);
    }
    std::vector<std::string> processes;
    Host->RegisterProcess("TorvalBeskin:DocumentOptions", [&](const host::THostProcessCall& call) {
        processes.push_back(call.Name + " " + call.Parameters);
        return rtl::S_OK;
    });
    Executor->RunDeviceAction("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=2");
    // The chosen project's full path is passed to the board, and the host is then asked for the
    // project's configurations.
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate",
                                   "Board1.ConfigureFpgaProject " + (Temp / "designs/Zeta/Zeta.PrjFpg"),
                                   "RefreshAllLinks notify", "EndUpdate"));
    EXPECT_THAT(processes,
                ElementsAre("TorvalBeskin:DocumentOptions ObjectKind=Project|Action=Configurations"));
    EXPECT_EQ(DeviceState("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=1"),
              "E1 C0 S1 'Alpha.PrjFpg'");
    EXPECT_EQ(DeviceState("Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=3"),
              "E0 C0 S0 ''");
}

TEST_F(DeviceActionsTest, BoardAndChainStates) {
    AddBoard(Live, "Board1", {"ShowConfiguration", "ConfigureFpgaProject"});
    AddHard(Live, "KL3S400");
    struct TCase {
        const char* Parameters;
        const char* Expected;
    };
    // With no projects open, ConfigIndex=1 is off. BoardChain's CustomAction has first flag 0
    // because Board1 lacks that property, while ToggleFirmwareAutoUpdate is the only case whose
    // second flag is 1.
    const TCase cases[] = {
        {"Target=BoardDevice|Index=1|Action=ShowConfiguration", "E1 C0 S1 ''"},
        {"Target=BoardDevice|Index=1|Action=ShowCurrentSense", "E0 C0 S0 ''"},
        {"Target=BoardDevice|Index=1|Action=CustomAction", "E0 C0 S0 ''"},
        {"Target=BoardDevice|Index=1|Action=UpdateFirmware", "E1 C0 S0 ''"},
        {"Target=BoardDevice|Index=1|Action=ToggleFirmwareAutoUpdate", "E1 C1 S0 ''"},
        {"Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|NewProject=True",
         "E1 C0 S1 'New FPGA Project'"},
        {"Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|NewProject=False", "E0 C0 S0 ''"},
        {"Target=BoardDevice|Index=1|Action=ConfigureFpgaProject|ConfigIndex=1", "E0 C0 S0 ''"},
        {"Target=BoardDevice|Index=2|Action=ShowConfiguration", "E0 C0 S0 ''"}, // no such board
        {"Target=BoardChain|Action=ShowAboutDialog", "E1 C0 S1 ''"},
        {"Target=BoardChain|Action=CustomAction", "E0 C0 S1 ''"},
        {"Target=HardChain|Action=ResetDevice", "E1 C0 S1 ''"},
        {"Target=SoftChain|Action=ResetProcessor", "E0 C0 S1 ''"},
        {"Target=HardDevice|Index=1|Action=WriteToFlash", "E0 C0 S0 ''"}, // no flash
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DeviceState(c.Parameters), c.Expected) << c.Parameters;
    // Without hardware, ShowConfiguration loses its first flag while ShowAboutDialog keeps all of
    // its own.
    Workspace->HardwarePresent = false;
    EXPECT_EQ(DeviceState("Target=BoardDevice|Index=1|Action=ShowConfiguration"), "E0 C0 S1 ''");
    EXPECT_EQ(DeviceState("Target=BoardDevice|Index=1|Action=ShowAboutDialog"), "E1 C0 S1 ''");
}

TEST_F(DeviceActionsTest, AnInstrumentOpensOnTheLinkItselfWhateverTheViewShows) {
    auto counter = AddSoft(Live, "Counter", {"ShowViewer"});
    auto view = TViewDouble::Create();
    view->SoftDevices = {ComPtr<IDeviceLink>(AddSoft(Live, "Other", {"ShowViewer"}).get())};
    Executor->SetDevicesView(view.get());
    const auto actions = Executor.As<gorvik::INexusLinkActions>();
    ASSERT_TRUE(actions);
    // The action works on the link passed in, not on the view's soft device Other, so Counter's
    // instrument opens.
    actions->RunDeviceActionOnLink(counter.get(), "Action=OnDblClick");
    // A link whose port is the virtual one, and a null link, both open nothing, so the services
    // log only Counter.
    counter->Port = Virtual; // off the live ports nothing opens
    actions->RunDeviceActionOnLink(counter.get(), "Action=OnDblClick");
    actions->RunDeviceActionOnLink(nullptr, "Action=OnDblClick");
    EXPECT_THAT(Services.Calls, ElementsAre("TInstrumentHolderForm.ShowInstrument Counter"));
}

} // namespace
} // namespace workbenchtest
