// The workspace's project links as the host opens, moves and closes projects, the host's messages
// that count for a run, and the boards' firmware by their unique ids.
#include "WorkspaceTestSupport.h"

#include "host/Documents.h"

namespace workbenchtest {
namespace {

// ---- Project links ---------------------------------------------------------------------------------

constexpr const char* kBoardProject = "[Project]\r\n"
                                      "OutputFolder=Out/\r\n"
                                      "[Configuration1]\r\n"
                                      "Name=Bench\r\n"
                                      "Device=KL3S400\r\n";

// Writes a project whose only configuration "Bench" names chip KL3S400, then sends the workspace
// notifications for one document. Notification 1 makes one link, binds "Bench" to the first hard
// device and traces "Module 7". Sending 1 again changes nothing and sends nothing. Notification 8
// removes the link, so the count returns to 0 and the device's configuration name becomes empty.
TEST_F(WorkspaceTest, ProjectLinksFollowTheProjectsTheHostOpensAndCloses) {
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    // The host opens the project before any notification names it; every test below that sends a
    // document notification does the same, either here or through the host's documents.
    Host->Workspace().OpenProject(path);
    // The document's kind is "FPGAPROJECT"; the status test further down shows that an empty kind
    // makes handling fail.
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    // Reads back the configuration name bound to hard device 0, converted from UTF-16 to UTF-8, so
    // each step can check the binding; an empty string means no configuration is bound.
    const auto configurationOfFirstChip = [] {
        std::u16string configuration;
        rtl::CheckResult(gorvik::NexusWorkspace->GetHardDevice(0)->GetConfigurationName(configuration));
        return rtl::Utf16ToUtf8(configuration);
    };

    // Empties the trace so the expectations below see only what this one notification produced.
    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    int32_t links = 0;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    EXPECT_EQ(links, 1);
    EXPECT_EQ(configurationOfFirstChip(), "Bench");
    // Contains, not equality, because linking may trace more than this one entry; the repeated
    // notification below must trace nothing at all.
    EXPECT_THAT(TakeTrace(), Contains("Module 7"));

    // Already linked: nothing changes, nothing is sent.
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    EXPECT_THAT(TakeTrace(), IsEmpty());

    // Notification 8 for the same document object undoes the link made by notification 1.
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(8, document.get()).get());
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    EXPECT_EQ(links, 0);
    EXPECT_EQ(configurationOfFirstChip(), "");
}

// The module's hook fires while notification 1 is being handled and feeds notification 8 for the
// same document back into the workspace. The link count stays at 1, so a document notification
// that arrives during handling is dropped rather than processed.
TEST_F(WorkspaceTest, DocumentEventsCausedByTheHandlingAreIgnored) {
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    // While the opening is handled, the host reports the project closed (as if in answer to it).
    bool answered = false;
    // The flag makes the hook act only on its first call, so the nested notification cannot set
    // off the hook again and recurse.
    Module->OnNotification = [&](rtl::IInterface*) {
        if (answered)
            return;
        answered = true;
        gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(8, document.get()).get());
    };
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    int32_t links = 0;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    // answered shows the nested notification really was sent, so a count of 1 means it was ignored
    // and not merely missed.
    EXPECT_TRUE(answered);
    EXPECT_EQ(links, 1);
}

// Another program writes the project's file while the host runs: at the host's next idle pass the
// workspace hears of it and binds the chip the file now names.
TEST_F(WorkspaceTest, AProjectFileWrittenElsewhereIsTakenAtTheHostsNextIdlePass) {
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    // Passes every notification from the host's listener straight to the workspace's handler, so
    // the workspace learns of file changes only as the host reports them; the hook is cleared at
    // the end of the test.
    Listener->OnNotification = [](rtl::IInterface* notification) {
        rtl::CheckResult(gorvik::NexusWorkspace.As<gorvik::INotificationHandler>()->HandleNotification(notification));
    };
    // The project is opened through the host's documents, so no hand-made document notification is
    // sent here.
    ASSERT_TRUE(Host->Documents().Open("FPGAPROJECT", path));
    // Reads the configuration names bound to hard devices 0 and 1. Each name is put in brackets,
    // so an empty name still shows: "[Bench][]" means only device 0 is bound.
    const auto configurations = [] {
        std::string texts;
        for (int32_t i = 0; i < 2; ++i) {
            std::u16string configuration;
            rtl::CheckResult(gorvik::NexusWorkspace->GetHardDevice(i)->GetConfigurationName(configuration));
            texts += "[" + rtl::Utf16ToUtf8(configuration) + "]";
        }
        return texts;
    };
    EXPECT_EQ(configurations(), "[Bench][]");
    // An idle pass with the file unchanged must leave the binding as it was.
    Host->IdlePass();
    EXPECT_EQ(configurations(), "[Bench][]");

    std::string other = kBoardProject;
    // Replaces the 7 characters "KL3S400" with "KC2C64". After the next idle pass "Bench" has
    // moved from device 0 to device 1, giving "[][Bench]".
    other.replace(other.find("KL3S400"), 7, "KC2C64");
    devicestest::WriteWholeFile(path, other);
    Host->IdlePass();
    EXPECT_EQ(configurations(), "[][Bench]");
    Listener->OnNotification = nullptr;
}

// Adds four messages, one per class, and announces each one with a host message notification.
// After FinishRun, the "Errors" group of the last summary lists exactly "1 Error(s)" and "1 Fatal
// Error(s)", so warnings and information messages do not count.
TEST_F(WorkspaceTest, ErrorsAndFatalErrorsOfTheHostsMessagesCountForTheRun) {
    MakeWorkspace();
    rtl::ComPtr<gorvik::IProcessFlowRunner> runner;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProcessFlowRunner(runner.put()));
    // Enabled before any message is handled, so the run's summary can be read after FinishRun.
    rtl::CheckResult(runner->EnableSummary());
    for (const char* messageClass : {"Warning", "Error", "Fatal Error", "Information"}) {
        Host->Workspace().Messages().Add(messageClass, std::string("about ") + messageClass);
        const rtl::ComPtr<rtl::IInterface> added(
            static_cast<gorvik::IHostMessageNotification*>(new host::THostMessageNotification(0)));
        gorvik::NexusWorkspace->HandleNotification(added.get());
    }
    gorvik::NexusWorkspace->FinishRun();
    ASSERT_FALSE(Services.ShownSummaries.empty());
    std::vector<std::string> counted;
    // Only the most recent summary is read, and only its group named "Errors"; the second text of
    // each line is the count it shows.
    for (const TShownSummary& summary : Services.ShownSummaries.back())
        if (summary.Name == "Errors")
            for (const auto& line : summary.Lines)
                counted.push_back(line.second);
    EXPECT_THAT(counted, ElementsAre("1 Error(s)", "1 Fatal Error(s)"));
}

// Through INotificationHandler, handling reports its result as a status code: a host system
// notification gives S_OK, and a project document with an empty kind gives a code other than S_OK.
TEST_F(WorkspaceTest, TheHostsHandlerGivesAnErrorAsItsStatus) {
    MakeWorkspace();
    const auto handler = gorvik::NexusWorkspace.As<gorvik::INotificationHandler>();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->HandleNotification(HostSystem(8).get()), rtl::S_OK);
    // A project document whose kind cannot be told makes the handling fail.
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(rtl::MakeCounted<TProjectDocument>(path, ""));
    EXPECT_NE(handler->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get()), rtl::S_OK);
}

// Generation fails without a project. With the opened project and configuration "Bench" it returns
// S_OK, because the design has no cores to generate.
TEST_F(WorkspaceTest, MemoryAndClockGenerationNeedsAProject) {
    MakeWorkspace();
    EXPECT_NE(gorvik::NexusWorkspace->SynthesizeMemoriesAndClocks(nullptr, u"Bench"), rtl::S_OK);
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    rtl::ComPtr<gorvik::IFPGAProject> project;
    // Asks the host's project for IFPGAProject; the ASSERT below stops the test if the project
    // does not offer it.
    Host->Workspace().OpenProject(path).QueryInterface(gorvik::IFPGAProject::IID, project.put_void());
    ASSERT_TRUE(project);
    // A design without memory or clock cores has nothing to generate.
    EXPECT_EQ(gorvik::NexusWorkspace->SynthesizeMemoriesAndClocks(project.get(), u"Bench"), rtl::S_OK);
}

// Links a project naming KX9000, which no device matches, so nothing is bound. Notification 9
// still traces "Module 7" twice, and it traces "Module 1" and "Module 2" equally often.
TEST_F(WorkspaceTest, AReBindThatChangedNothingStillAnnouncesTheLinksTwice) {
    // A design for a chip that no chain holds: nothing is bound, before or after.
    const std::string path = Temp / "designs/Other/Other.PrjFpg";
    devicestest::WriteWholeFile(
        path, "[Project]\r\nOutputFolder=Out/\r\n[Configuration1]\r\nName=Lab\r\nDevice=KX9000\r\n");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    // Drops the trace from linking, so only the entries caused by notification 9 are counted.
    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(9, document.get()).get());
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 7"), 2);
    // The counts only have to match each other, and zero of each also passes.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 1"), std::count(trace.begin(), trace.end(), "Module 2"));
}

// The same project file is written at both paths. The move is reported with notification 4, whose
// text is the old path, and afterwards link 0 reports the new path.
TEST_F(WorkspaceTest, AMovedProjectKeepsItsLinkUnderTheNewPath) {
    const std::string oldPath = Temp / "designs/Board/Board.PrjFpg";
    const std::string newPath = Temp / "designs/Moved/Board.PrjFpg";
    devicestest::WriteWholeFile(oldPath, kBoardProject);
    devicestest::WriteWholeFile(newPath, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(oldPath);
    const rtl::ComPtr<gorvik::IServerDocument> before(
        rtl::MakeCounted<TProjectDocument>(oldPath, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, before.get()).get());
    Host->Workspace().OpenProject(newPath);
    const rtl::ComPtr<gorvik::IServerDocument> after(
        rtl::MakeCounted<TProjectDocument>(newPath, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(
        gorvik::TDocumentNotification::CreateWithText(4, after.get(), oldPath).get());
    rtl::ComPtr<gorvik::IProjectLink> link;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLink(0, link.put()));
    std::u16string linkPath;
    rtl::CheckResult(link->GetProjectPath(linkPath));
    EXPECT_EQ(rtl::Utf16ToUtf8(linkPath), newPath);
}

// Turns on auto-show of custom instruments and installs a holder form. Notification 10 with a
// device hides VRX4100A and then LAX8, and reopens LAX8 through its OnDblClick action.
// Notification 10 without a device hides both instruments and runs no action.
TEST_F(WorkspaceTest, AProgrammedChipClosesAndReopensTheInstrumentsOfItsPort) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Preferences()->SetAutoShowCustomInstruments(true);
    gorvik::NexusWorkspace->HandleNotification(HostSystem(6).get());
    // The application owns the form, and the form is also made the global instrument holder. At
    // the end the global is cleared before the form is freed, so it never points to a freed form.
    auto* rack = vcl::Create<gorvik::TInstrumentHolderForm>(&vcl::Application());
    gorvik::InstrumentHolder = rack;
    // Keeps only the recorded service calls that mention HideInstrument, in the order they were
    // made.
    const auto hides = [this] {
        std::vector<std::string> calls;
        for (const std::string& call : Services.Calls)
            if (call.find("HideInstrument") != std::string::npos)
                calls.push_back(call);
        return calls;
    };

    // Told which chip: its port's instruments close and the custom one opens again.
    Services.Calls.clear();
    Commands->DeviceActions.clear();
    const rtl::ComPtr<gorvik::IDeviceLink> chip = gorvik::NexusWorkspace->GetHardDevice(0);
    gorvik::NexusWorkspace->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(10, chip.get()).get());
    EXPECT_THAT(hides(), ElementsAre("TInstrumentHolderForm.HideInstrument VRX4100A",
                                     "TInstrumentHolderForm.HideInstrument LAX8"));
    EXPECT_THAT(Commands->DeviceActions, ElementsAre("LAX8 Action=OnDblClick"));

    // Not told which: every instrument closes and none opens.
    Services.Calls.clear();
    Commands->DeviceActions.clear();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TNexusNotification::Create(10).get());
    EXPECT_THAT(hides(), ElementsAre("TInstrumentHolderForm.HideInstrument VRX4100A",
                                     "TInstrumentHolderForm.HideInstrument LAX8"));
    EXPECT_THAT(Commands->DeviceActions, IsEmpty());

    gorvik::InstrumentHolder = nullptr;
    vcl::FreeAndNil(rack);
    vcl::DestroyToolkitGlobals();
}

// ---- Board firmware --------------------------------------------------------------------------------

// A board known by identity alone: the firmware double answers for it.
class TBoardDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusDevice> {
protected:
    // The constructor is protected; the firmware test creates boards only through
    // rtl::MakeCounted.
    TBoardDevice() = default;
};

// For each row, the services are given the board's unique id, three board sets and an auto-check
// flag for that id. The three queries must return the row's answers. ShowFirmwareUpdate and
// ToggleFirmwareAutoCheck each look up the id first, and they reach the firmware manager only when
// the id is not empty.
TEST_F(WorkspaceTest, BoardFirmwareGoesByTheBoardsUniqueIdAndLeavesABoardWithoutOneAlone) {
    struct TCase {
        const char* Name;
        std::string UniqueId; // empty: the board has none
        bool NewerFirmware;
        bool InUpdateMode;
        bool Updatable;
        bool AutoCheck;
        bool Available; // expected answers from here on
        bool UpdatableAnswer;
        bool AutoCheckAnswer;
    };
    // Example rows: "InUpdateMode" has no newer firmware but is in update mode, so Available is
    // true, and it is not updatable, so UpdatableAnswer is false. "WithoutId" sets every input
    // true, yet all three answers are false.
    const TCase cases[] = {
        {"NewerFirmware", "TR2-0001", true, false, true, true, true, true, true},
        {"InUpdateMode", "TR2-0002", false, true, false, true, true, false, true},
        {"UpToDateCheckOff", "TR2-0003", false, false, true, false, false, true, false},
        {"WithoutId", "", true, true, true, true, false, false, false},
    };
    MakeWorkspace();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto board = rtl::MakeCounted<TBoardDevice>();
        // Every service table is replaced or cleared on each pass, so no row sees the previous
        // row's board.
        Services.BoardUniqueIds = {{board.get(), c.UniqueId}};
        Services.BoardsWithUpdate.clear();
        Services.BoardsInUpdateMode.clear();
        Services.UpdatableBoards.clear();
        // Auto-check is keyed by unique id, so in the "WithoutId" row it sits under the empty id.
        Services.AutoUpdateChecks = {{c.UniqueId, c.AutoCheck}};
        if (c.NewerFirmware)
            Services.BoardsWithUpdate.insert(c.UniqueId);
        // Update mode is keyed by the board object, while newer-firmware and updatable entries are
        // keyed by unique id.
        if (c.InUpdateMode)
            Services.BoardsInUpdateMode.insert(board.get());
        if (c.Updatable)
            Services.UpdatableBoards.insert(c.UniqueId);
        auto& workspace = *gorvik::NexusWorkspace;

        EXPECT_EQ(workspace.IsFirmwareUpdateAvailable(board.get()), c.Available);
        EXPECT_EQ(workspace.IsFirmwareUpdatable(board.get()), c.UpdatableAnswer);
        EXPECT_EQ(workspace.IsFirmwareAutoCheckEnabled(board.get()), c.AutoCheckAnswer);
        Services.Calls.clear();
        workspace.ShowFirmwareUpdate(board.get());
        workspace.ToggleFirmwareAutoCheck(board.get());
        // With no id, both actions stop after their id lookup, so the log holds just two lookups.
        if (c.UniqueId.empty()) {
            EXPECT_THAT(Services.Calls, ElementsAre("GetBoardUniqueId", "GetBoardUniqueId"));
            continue;
        }
        // With an id, showing the update programs the firmware for that id. Toggling reads the
        // current auto-check and writes its opposite, so an AutoCheck of true is written as "
        // false".
        EXPECT_THAT(Services.Calls,
                    ElementsAre("GetBoardUniqueId", "TFirmwareUpdateManager.ProgramFirmware " + c.UniqueId,
                                "GetBoardUniqueId", "TFirmwareUpdateManager.GetAutoUpdateCheck " + c.UniqueId,
                                "TFirmwareUpdateManager.SetAutoUpdateCheck " + c.UniqueId +
                                    (c.AutoCheck ? " false" : " true")));
    }
}

} // namespace
} // namespace workbenchtest
