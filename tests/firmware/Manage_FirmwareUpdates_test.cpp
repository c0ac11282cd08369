// The automatic update check on board doubles and a catalogue read from a local index file: which
// boards are queued, the offers one at a time and once each, the automatic-check option, the
// user's own request, the test-mode line, and no wizard inside another.
#include "UpdaterTestSupport.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "common/LoopbackHttpServer.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "firmware/Manage_PortalConnection.h"
#include "host/Notifications.h"
#include "rtl/Registry.h"
#include "vcl/ExtCtrls.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>

namespace updtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One run of the wizard as the update check asked for it.
struct TWizardRun {
    // UniqueId, Version and the box state are what the manager passed to the launcher;
    // ReleaseVersion and ReleaseUrl copy the release it offered, which stay 0 and empty when the
    // board's class lists no release.
    std::string UniqueId;
    int32_t Version = 0;
    // The box as the manager handed it in, read before RecordingLauncher overwrites it with
    // WizardAutoCheckOut.
    bool AutoCheckIn = true;
    int32_t ReleaseVersion = 0;
    std::string ReleaseUrl;
};

// The two releases of class TR.A in the fixture's feed: a board at v100 needs an update, and a
// board at v110 is up to date.
const int32_t v100 = gorvik::PackFirmwareVersion(1, 0, 0);
const int32_t v110 = gorvik::PackFirmwareVersion(1, 1, 0);

// Copies the list's lines in order so that gmock matchers and EXPECT_EQ can compare them as a
// vector.
std::vector<std::string> Lines(const rtl::TStrings& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
        lines.push_back(list.Get(i));
    return lines;
}

// The unique ids the wizard ran for, in the order of the runs, for order-sensitive matchers.
std::vector<std::string> Ids(const std::vector<TWizardRun>& runs) {
    std::vector<std::string> ids;
    for (const auto& run : runs)
        ids.push_back(run.UniqueId);
    return ids;
}

// Each test starts with a manager whose catalogue has already indexed a local feed once; boards
// are plugged in as doubles, and the wizard is replaced by a launcher that records every run.
class UpdateCheckTest : public BoardFirmwareTest {
protected:
    UpdateCheckTest() {
        // The catalogue: class TR.A up to 1.1.0; TR.B is not listed.
        const std::string folder = Temp / "feed";
        devicestest::WriteWholeFile(folder + "/a-1.0.0.bin", "old");
        devicestest::WriteWholeFile(folder + "/a-1.1.0.bin", "new");
        devicestest::WriteWholeFile(folder + "/index.xml",
                                    "<?xml version=\"1.0\"?>\n<releases><class id=\"TR.A\">"
                                    "<firmware><version>1.0.0</version><url>" +
                                        folder +
                                        "/a-1.0.0.bin</url></firmware>"
                                        "<firmware><version>1.1.0</version><url>" +
                                        folder +
                                        "/a-1.1.0.bin</url></firmware>"
                                        "</class></releases>\n");
        // The feed files are written before the manager is made, and the index pass is run
        // directly rather than through Start, so GetLatest can answer from the first line of each
        // test.
        NewManager();
        // A plain folder path serves as the catalogue's location, and the release URLs in the
        // index are local paths, so these tests need no server.
        Manager->GetCatalogue()->SetLocationsText(folder);
        Manager->GetCatalogue()->RunIndexPass();
        // The URL the first offer for TR.A must carry: that of 1.1.0, the latest release listed.
        FReleaseUrl = folder + "/a-1.1.0.bin";
    }
    // The callback is cleared before the manager goes, so nothing the manager does while being
    // destroyed can call a lambda that captured a finished test's locals.
    ~UpdateCheckTest() override {
        WhileWizardOpen = nullptr;
        Manager.reset();
    }
    // Resets first so that only one manager exists at a time; callers give the new manager's
    // catalogue the feed and run a pass again before checking boards.
    void NewManager() {
        Manager.reset();
        Manager = std::make_unique<gorvik::TFirmwareUpdateManager>(RecordingLauncher());
    }
    // The wizard as the update check sees it: each run is recorded, and the box comes back as the
    // test says; a test may act while the wizard is open.
    gorvik::TFirmwareWizardLauncher RecordingLauncher() {
        // Records the arguments on entry, runs the test's hook while the wizard counts as open so
        // re-entrant calls can be tried, then writes WizardAutoCheckOut back through the reference
        // and reports success.
        return [this](const std::string& uniqueId, int32_t version, bool& autoCheck, gorvik::TFirmwareVersion& release) {
            WizardRuns.push_back({uniqueId, version, autoCheck, release.Version, release.Url});
            if (WhileWizardOpen)
                WhileWizardOpen();
            autoCheck = WizardAutoCheckOut;
            return true;
        };
    }
    // Plugs a board double into the fixture's host; the returned pointer lets a test change the
    // board afterwards, such as taking it off the chain.
    ComPtr<TBoardDouble> AddBoard(int32_t type, const std::string& id, const std::string& classId, int32_t version) {
        return PlugIn(TBoardDouble::Create(type, id, classId, version));
    }
    // The unique ids waiting for a timer tick, in queue order.
    std::vector<std::string> Queue() const { return Lines(Manager->GetQueue()); }
    // Ticks are driven by hand through TimerTick, so this only reports whether the manager armed
    // its queue timer.
    bool TimerOn() const { return Manager->GetQueueTimer()->GetEnabled(); }
    // Reads the per-board option straight from the host's options, key AutoUpdateCheckForBoardID_
    // plus the id; "(none)" comes back when nothing is stored, which tells an absent value from
    // the manager's default of true.
    std::string StoredAutoCheck(const std::string& id) {
        rtl::ComPtr<gorvik::IOptionsManager> options;
        rtl::CheckResult(HostApp->Client()->GetOptionsManager(options.put()));
        rtl::ComPtr<gorvik::IOptionsReader> reader;
        rtl::CheckResult(options->GetReader(u"Gorvik", u"", reader.put()));
        std::u16string value;
        rtl::CheckResult(reader->ReadString(u"FirmwareUpdates", rtl::Utf8ToUtf16("AutoUpdateCheckForBoardID_" + id),
                                            u"(none)", value));
        return rtl::Utf16ToUtf8(value);
    }

    // Every launcher call in order, kept across the managers that NewManager makes, because the
    // vector belongs to the fixture.
    std::vector<TWizardRun> WizardRuns;
    // What the launcher leaves in the box after each run.
    bool WizardAutoCheckOut = true;
    // Called inside the launcher before it returns; empty by default.
    std::function<void()> WhileWizardOpen;
    std::unique_ptr<gorvik::TFirmwareUpdateManager> Manager;
    std::string FReleaseUrl;
};

TEST_F(UpdateCheckTest, OnlyBoardsWithAUniqueIdThatNeedAnUpdateAreQueued) {
    // Each case plugs in one board alone and checks queue, timer and IsUpdateAvailable; Queued and
    // NewerListed differ for a board that takes no update (kPlainType) and for one in update mode
    // whose class is not listed.
    struct TCase {
        const char* Name;
        int32_t Type;
        std::string Id;
        const char* ClassId;
        int32_t Version;
        bool OnChain;
        bool Queued;
        bool NewerListed; // IsUpdateAvailable
    };
    const TCase cases[] = {
        {"older firmware", kUpdatableType, "TR-1", "TR.A", v100, true, true, true},
        {"latest firmware", kUpdatableType, "TR-1", "TR.A", v110, true, false, false},
        {"newer than the catalogue", kUpdatableType, "TR-1", "TR.A", gorvik::PackFirmwareVersion(2, 0, 0), true, false,
         false},
        {"unreadable version", kUpdatableType, "TR-1", "TR.A", -1, true, false, false},
        {"class not listed", kUpdatableType, "TR-1", "TR.B", v100, true, false, false},
        {"update mode, class not listed", kUpdateModeType, "TR-1", "TR.B", -1, true, true, false},
        {"takes no update", kPlainType, "TR-1", "TR.A", v100, true, false, true},
        {"off the chain", kUpdatableType, "TR-1", "TR.A", v100, false, false, false},
        {"no unique id", kUpdatableType, "", "TR.A", v100, true, false, false},
        {"no unique id, update mode", kUpdateModeType, "", "TR.A", v100, true, false, false},
    };
    // The same manager and id TR-1 serve every case, so each CheckBoards must rebuild the queue
    // from the boards plugged in now: the first case's queued TR-1 must be gone in the second.
    for (const TCase& c : cases) {
        Unplug();
        auto board = AddBoard(c.Type, c.Id, c.ClassId, c.Version);
        // A board whose Chain is cleared is still plugged in, but is neither queued nor counted as
        // updatable.
        if (!c.OnChain)
            board->Chain = nullptr;
        Manager->CheckBoards();
        EXPECT_EQ(Queue(), c.Queued ? std::vector<std::string>{c.Id} : std::vector<std::string>{}) << c.Name;
        EXPECT_EQ(TimerOn(), c.Queued) << c.Name;
        EXPECT_EQ(Manager->IsUpdateAvailable(c.Id), c.NewerListed) << c.Name;
    }
}

TEST_F(UpdateCheckTest, BoardsAreOfferedOneAtATimeAndOnlyOnce) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    AddBoard(kUpdateModeType, "TR-2", "TR.B", v100);
    Manager->CheckBoards();
    EXPECT_THAT(Queue(), ElementsAre("TR-1", "TR-2"));
    // One tick opens the wizard for the head of the queue only.
    Manager->TimerTick();
    ASSERT_EQ(WizardRuns.size(), 1u);
    const auto& first = WizardRuns[0];
    EXPECT_EQ(first.UniqueId, "TR-1");
    EXPECT_EQ(first.Version, v100);
    EXPECT_EQ(first.ReleaseVersion, v110);
    EXPECT_EQ(first.ReleaseUrl, FReleaseUrl);
    // The boards were checked again after the offer: the second waits for the next tick.
    EXPECT_THAT(Queue(), ElementsAre("TR-2"));
    EXPECT_TRUE(TimerOn());
    Manager->TimerTick();
    ASSERT_EQ(WizardRuns.size(), 2u);
    const auto& second = WizardRuns[1];
    EXPECT_EQ(second.Version, 0) << "a board in update mode has no version to compare";
    EXPECT_EQ(second.ReleaseVersion, 0) << "no release listed: the user chooses the file";
    EXPECT_EQ(second.ReleaseUrl, "");
    EXPECT_THAT(Lines(Manager->GetOffered()), ElementsAre("TR-1", "TR-2"));
    EXPECT_THAT(Queue(), IsEmpty());
    EXPECT_FALSE(TimerOn());

    // Declined or not, neither is offered again by this manager; a new one offers them again.
    Manager->CheckBoards();
    Manager->TimerTick();
    EXPECT_EQ(WizardRuns.size(), 2u);
    NewManager();
    // The new manager's catalogue is given the feed and indexed again before the check, as in the
    // constructor.
    Manager->GetCatalogue()->SetLocationsText(Temp / "feed");
    Manager->GetCatalogue()->RunIndexPass();
    Manager->CheckBoards();
    EXPECT_THAT(Queue(), ElementsAre("TR-1", "TR-2"));
}

TEST_F(UpdateCheckTest, TheBoxOfTheWizardDecidesLaterAutomaticOffers) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    EXPECT_EQ(StoredAutoCheck("TR-1"), "(none)");
    EXPECT_TRUE(Manager->GetAutoUpdateCheck("TR-1"));
    // The launcher turns the box off, and that value must reach the next manager.
    WizardAutoCheckOut = false;
    Manager->CheckBoards();
    Manager->TimerTick();
    // The first run is handed true, the default, because nothing was stored yet.
    EXPECT_TRUE(WizardRuns.at(0).AutoCheckIn);
    EXPECT_FALSE(Manager->GetAutoUpdateCheck("TR-1"));

    // The next manager queues the board but does not offer it; the user's request still does.
    NewManager();
    Manager->GetCatalogue()->SetLocationsText(Temp / "feed");
    Manager->GetCatalogue()->RunIndexPass();
    Manager->CheckBoards();
    Manager->TimerTick();
    EXPECT_EQ(WizardRuns.size(), 1u);
    // TR-1 counts as offered although no wizard opened for it.
    EXPECT_THAT(Lines(Manager->GetOffered()), ElementsAre("TR-1"));
    EXPECT_FALSE(TimerOn());
    WizardAutoCheckOut = true;
    // The lower-case id still finds TR-1, and the user's request opens the wizard although the
    // automatic check is off.
    Manager->ProgramFirmware("tr-1");
    ASSERT_EQ(WizardRuns.size(), 2u);
    // The user's run is handed the stored off value.
    EXPECT_FALSE(WizardRuns[1].AutoCheckIn);
    EXPECT_TRUE(Manager->GetAutoUpdateCheck("TR-1")) << "the box as the wizard left it is stored";
}

TEST_F(UpdateCheckTest, ABoardGoneAtItsTurnIsDroppedFromTheQueue) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    Manager->CheckBoards();
    // TR-1 stays queued though unplugged; the tick drops it without a wizard, and TR-3, plugged in
    // after the check, is queued by the time the tick returns.
    Unplug();
    AddBoard(kUpdatableType, "TR-3", "TR.A", v100);
    Manager->TimerTick();
    EXPECT_THAT(WizardRuns, IsEmpty());
    EXPECT_THAT(Queue(), ElementsAre("TR-3"));
    EXPECT_TRUE(TimerOn());
}

TEST_F(UpdateCheckTest, TheUsersRequestNeedsABoardPresentAndHoldsTheCheckOffMeanwhile) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v110); // up to date: never queued
    AddBoard(kUpdatableType, "TR-2", "TR.A", v100);
    // An id that no board has, and the empty id, open no wizard and mark nothing offered.
    Manager->ProgramFirmware("TR-9");
    Manager->ProgramFirmware("");
    EXPECT_THAT(WizardRuns, IsEmpty());
    EXPECT_THAT(Lines(Manager->GetOffered()), IsEmpty());

    std::vector<std::string> queueDuringWizard;
    WhileWizardOpen = [&] {
        Manager->CheckBoards(); // a scan while the wizard is open
        queueDuringWizard = Queue();
    };
    // The user's request opens the wizard even for TR-1, which needs no update.
    Manager->ProgramFirmware("TR-1");
    EXPECT_THAT(Ids(WizardRuns), ElementsAre("TR-1"));
    EXPECT_THAT(queueDuringWizard, IsEmpty()) << "no check while the user's update runs";
    EXPECT_THAT(Queue(), ElementsAre("TR-2")) << "checked again afterwards";
}

TEST_F(UpdateCheckTest, NoSecondWizardOpensInsideTheFirst) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    AddBoard(kUpdatableType, "TR-2", "TR.A", v100);
    Manager->CheckBoards();
    bool nested = false;
    // The guard stops the hook from acting again should a nested run reach it.
    WhileWizardOpen = [&] {
        if (nested)
            return;
        nested = true;
        // Scans and timer ticks go on while the wizard's dialog is open, and the user may ask too.
        Manager->CheckBoards();
        Manager->TimerTick();
        Manager->ProgramFirmware("TR-2");
    };
    // Only TR-1's wizard opens: the nested tick and the nested request for TR-2 are both turned
    // away while it is open, and TR-2 stays queued for the next tick.
    Manager->TimerTick();
    EXPECT_THAT(Ids(WizardRuns), ElementsAre("TR-1"));
    EXPECT_THAT(Queue(), ElementsAre("TR-2"));
    EXPECT_TRUE(TimerOn());
    Manager->TimerTick();
    EXPECT_THAT(Ids(WizardRuns), ElementsAre("TR-1", "TR-2"));
}

// The wizard is the form layer's: the manager runs whatever launcher its maker handed in, each
// manager its own, and cannot be made without one.
TEST_F(UpdateCheckTest, EachManagerRunsTheLauncherItWasHanded) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    AddBoard(kUpdatableType, "TR-2", "TR.A", v100);
    std::vector<std::string> otherRuns;
    // This launcher clears the box and returns false; the stored false afterwards shows the box is
    // written back even when the launcher reports failure.
    gorvik::TFirmwareUpdateManager other(
        [&](const std::string& uniqueId, int32_t, bool& autoCheck, gorvik::TFirmwareVersion&) {
            otherRuns.push_back(uniqueId);
            autoCheck = false;
            return false;
        });
    other.ProgramFirmware("TR-2");
    EXPECT_THAT(otherRuns, ElementsAre("TR-2"));
    EXPECT_THAT(WizardRuns, IsEmpty());
    EXPECT_FALSE(other.GetAutoUpdateCheck("TR-2")) << "the box as the other launcher left it";
    Manager->ProgramFirmware("TR-1");
    EXPECT_THAT(Ids(WizardRuns), ElementsAre("TR-1"));
    EXPECT_THAT(otherRuns, ElementsAre("TR-2"));

    // The constructor refuses an empty launcher with an rtl::Exception; reaching ADD_FAILURE means
    // it did not.
    try {
        gorvik::TFirmwareUpdateManager withoutLauncher{gorvik::TFirmwareWizardLauncher{}};
        ADD_FAILURE() << "a manager was made without a wizard launcher";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.Message, "The firmware update manager needs the update wizard's launcher");
    }
}

TEST_F(UpdateCheckTest, InTestModeTheOfferIsPrintedAndNothingElseHappens) {
    {
        // Opening the test-mode key with creation allowed makes it exist; the scope ends the
        // registry object before any check runs.
        rtl::TRegistry registry;
        registry.SetRootKey(os::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.OpenKey(gorvik::kTestModeKey, true));
    }
    // Version 1.0.7 prints as V1_0_07, and the update-mode board's version prints empty.
    AddBoard(kUpdatableType, "TR-1", "TR.A", gorvik::PackFirmwareVersion(1, 0, 7));
    AddBoard(kUpdateModeType, "TR-2", "TR.B", v100);
    Manager->CheckBoards();
    // Two ticks print both boards as warning lines on standard output, one per tick, and neither
    // opens a wizard nor stores the box.
    testing::internal::CaptureStdout();
    Manager->TimerTick();
    Manager->TimerTick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "<warning>Firmware update for TR(ID=TR-1, VERSION=V1_0_07) available</warning>\n"
              "<warning>Firmware update for TR(ID=TR-2, VERSION=) available</warning>\n");
    EXPECT_THAT(WizardRuns, IsEmpty());
    EXPECT_EQ(StoredAutoCheck("TR-1"), "(none)");
}

// The host announces a change of its portal connection preference with notification 10: the
// catalogue takes the new value then, and its passes stop connecting at once.
TEST_F(UpdateCheckTest, TheHostsConnectionPreferenceNotificationReachesTheCatalogue) {
    gorvik::TFirmwareManager& catalogue = *Manager->GetCatalogue();
    ASSERT_TRUE(catalogue.IsConnectionAllowed());
    // A writer's changes reach the options when it is released.
    const auto setConnection = [](const char16_t* mode) {
        rtl::ComPtr<gorvik::IOptionsWriter> writer;
        ASSERT_EQ(gorvik::GetPortalOptions()->GetWriter(u"VeltranePortal", writer.put()), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"General", u"ConnectWithVeltrane", mode), rtl::S_OK);
    };
    setConnection(u"DoNotConnect");
    // Sends a host notification with the given code through the host application, as the host
    // itself would.
    const auto send = [this](int32_t code) {
        rtl::ComPtr<gorvik::IHostNotification> notification(rtl::MakeCounted<host::THostNotification>(code));
        HostApp->SendNotification(notification.get());
    };
    send(9);
    EXPECT_TRUE(catalogue.IsConnectionAllowed()) << "another notification changes nothing";
    send(10);
    EXPECT_FALSE(catalogue.IsConnectionAllowed());
    // A newer release listed now is not fetched: the pass asks before its first request.
    const std::string folder = Temp / "feed";
    devicestest::WriteWholeFile(folder + "/a-1.2.0.bin", "newer");
    devicestest::WriteWholeFile(
        folder + "/index.xml",
        "<?xml version=\"1.0\"?>\n<releases><class id=\"TR.A\"><firmware><version>1.2.0</version>"
        "<url>" +
            folder + "/a-1.2.0.bin</url></firmware></class></releases>\n");
    catalogue.RunIndexPass();
    EXPECT_EQ(catalogue.GetLatest("TR.A")->Version, v110) << "the catalogue of the last pass stays";
    setConnection(u"Connect");
    send(10);
    EXPECT_TRUE(catalogue.IsConnectionAllowed());
    catalogue.RunIndexPass();
    EXPECT_EQ(catalogue.GetLatest("TR.A")->Version, gorvik::PackFirmwareVersion(1, 2, 0));
}

// The host's exit destroys the update check with its catalogue while the indexer may be fetching
// from a server that sends a byte now and then: the exit must not wait for that transfer.
TEST_F(UpdateCheckTest, TheHostsExitCutsOffAnIndexFetchThatDrips) {
    testsupport::TLoopbackHttpServer server;
    // The server sends the index one byte every 100 ms, so the fetch neither finishes nor falls
    // silent long enough for a silence time-out.
    server.Drip("/drip/index.xml", std::chrono::milliseconds(100));
    const gorvik::TTransferTimeouts before = gorvik::GetTransferTimeouts();
    // Four time-outs here where the fixture sets two; the earlier values are restored at the end
    // because the setting outlives the test.
    gorvik::SetTransferTimeouts({5000, 1500, 20000, 0});
    Manager->GetCatalogue()->SetLocationsText(server.Url("/drip"));
    Manager->Start();
    // Start sets the indexer going; waiting for the first hit ensures the transfer is under way
    // before the manager is destroyed.
    ASSERT_TRUE(server.WaitForHits("/drip/index.xml", 1));
    const auto start = std::chrono::steady_clock::now();
    Manager.reset();
    // Three seconds is well below the 20000 set above, so a pass shows the exit cut the transfer
    // instead of waiting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    gorvik::SetTransferTimeouts(before);
}

// The panel's lines of the class, oldest first.
std::vector<std::string> PanelLines(const std::u16string& messageClass) {
    // A missing workspace or message list gives an empty result rather than an error; failures
    // while reading items go through CheckResult.
    std::vector<std::string> lines;
    const rtl::ComPtr<gorvik::IWorkspace> workspace = gorvik::GetWorkspaceInterface();
    rtl::ComPtr<gorvik::IMessageList> messages;
    if (!workspace || rtl::Failed(workspace->GetMessageList(messages.put())) || !messages)
        return lines;
    int32_t count = 0;
    rtl::CheckResult(messages->GetCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<gorvik::IMessageItem> item;
        rtl::CheckResult(messages->GetItem(i, item.put()));
        std::u16string itemClass, text;
        rtl::CheckResult(item->GetMessageClass(itemClass));
        rtl::CheckResult(item->GetText(text));
        if (itemClass == messageClass)
            lines.push_back(rtl::Utf16ToUtf8(text));
    }
    return lines;
}

// A release the catalogue refuses to list is not dropped silently: its line reaches the Messages
// panel once, however many passes meet it again. Nothing is asked of the server it names.
TEST_F(UpdateCheckTest, ASkippedReleaseIsToldOnceInTheMessagesPanel) {
    const std::string folder = Temp / "feed";
    devicestest::WriteWholeFile(folder + "/index.xml",
                                "<?xml version=\"1.0\"?>\n<releases><class id=\"TR.A\"><firmware>"
                                "<version>1.2.0</version><url>http://feeds.example/a-1.2.0.bin</url>"
                                "</firmware></class></releases>\n");
    gorvik::TFirmwareManager& catalogue = *Manager->GetCatalogue();
    // Two passes meet the same refused release and two reports follow, yet exactly one panel line
    // is expected.
    catalogue.RunIndexPass();
    catalogue.RunIndexPass();
    Manager->ReportCatalogueNotes();
    Manager->ReportCatalogueNotes();
    EXPECT_THAT(PanelLines(u"Firmware"),
                ElementsAre("Firmware release 1.2.0 of board class \"TR.A\" at http://feeds.example/a-1.2.0.bin, "
                            "listed by " + folder + "/index.xml, was skipped: it is offered over plain http "
                            "without a \"sha256\" digest of its file."));
    EXPECT_FALSE(Manager->GetNotesTimer()->GetEnabled()) << "the notes wait for the start";
    Manager->Start();
    EXPECT_TRUE(Manager->GetNotesTimer()->GetEnabled());
}

TEST_F(UpdateCheckTest, TheWorkspacesQuestionsAboutOneBoard) {
    AddBoard(kUpdatableType, "TR-1", "TR.A", v100);
    AddBoard(kUpdateModeType, "TR-2", "TR.B", v100);
    AddBoard(kPlainType, "TR-3", "TR.A", v100);
    // Ids match without regard to case; an update-mode board counts as updatable, a plain board
    // does not, and neither does an absent or empty id.
    EXPECT_TRUE(Manager->CanUpdateBoard("tr-1"));
    EXPECT_TRUE(Manager->CanUpdateBoard("TR-2"));
    EXPECT_FALSE(Manager->CanUpdateBoard("TR-3"));
    EXPECT_FALSE(Manager->CanUpdateBoard("TR-9"));
    EXPECT_FALSE(Manager->CanUpdateBoard(""));
    EXPECT_TRUE(Manager->IsUpdateAvailable("TR-1"));
    EXPECT_FALSE(Manager->IsUpdateAvailable("TR-2")) << "no release for its class";
    // Setting the box stores "0" under the board's key at once.
    Manager->SetAutoUpdateCheck("TR-1", false);
    EXPECT_EQ(StoredAutoCheck("TR-1"), "0");
}

TEST(VersionText, PartsAreJoinedWithTheLastOfAtLeastTwoDigits) {
    // Both 0 and -1 print empty; only the third part is padded to two digits, so (1, 2, 3) gives
    // V1_2_03 and (1, 2, 10) gives V1_2_10, while 255 in the first part stays as it is.
    const std::pair<int32_t, const char*> cases[] = {
        {0, ""},
        {-1, ""},
        {gorvik::PackFirmwareVersion(1, 2, 3), "V1_2_03"},
        {gorvik::PackFirmwareVersion(1, 2, 10), "V1_2_10"},
        {gorvik::PackFirmwareVersion(255, 0, 0), "V255_0_00"},
        {gorvik::PackFirmwareVersion(0, 0, 1), "V0_0_01"},
    };
    for (const auto& [version, text] : cases)
        EXPECT_EQ(gorvik::TFirmwareUpdateManager::VersionToText(version), text) << version;
}

} // namespace
} // namespace updtest
