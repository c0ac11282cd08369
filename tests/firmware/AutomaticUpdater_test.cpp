// The update wizard's state machine on a recording form controller, board doubles plugged in and
// out of the workspace double, and the test clock driving the tick count: the paths through the steps, what each step
// shows, the waits and rescans, programming and its failures, and what the wizard leaves behind
// when it is closed at any point.
#include "UpdaterTestSupport.h"

#include "firmware/AbstractStateMachine.h"
#include "firmware/AutomaticUpdater.h"
#include "firmware/Manage_FirmwareVersions.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace updtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the controller was told, one line per call, and what it answers.
struct TControllerLog {
    // One line per controller call in a fixed format, such as "Next &Next shown enabled";
    // TakeCalls empties it.
    std::vector<std::string> Calls;
    std::string BoardId = "TR-1";
    // Next() sets it; the updater consumes the click through SetNextPressed(false), which writes
    // back here.
    bool NextPressed = false;
    // The version the board's firmware is compared with after programming; the cases below show
    // that 0 means there is nothing to compare.
    int32_t OldVersion = 0;
    std::string Location;
    // When false, DownloadFirmware reports failure without writing any file.
    bool DownloadSucceeds = true;
    // Written to the requested file; the failure cases show that an empty content also counts as a
    // failed download.
    std::string DownloadedContent = "firmware bytes";
    // Every file name the updater asked to download, kept so the tests can check each one was
    // deleted.
    std::vector<std::string> DownloadFiles;
};

class TControllerDouble : public gorvik::TUpdaterFormController {
public:
    explicit TControllerDouble(TControllerLog& log) : FLog(log) {}
    void GetBoardId(std::string& boardId) override { boardId = FLog.BoardId; }
    bool IsNextPressed() override { return FLog.NextPressed; }
    int32_t GetOldVersion() override { return FLog.OldVersion; }
    void GetFirmwareLocation(std::string& location) override { location = FLog.Location; }
    // Always null, which the board double records as "SetProgressCallback nil".
    void GetProgressCallback(ComPtr<gorvik::IPercentCallback>& callback) override { callback = nullptr; }
    void SetTitle(const std::string& title) override { Record("Title " + title); }
    void SetMessage(const std::string& message) override { Record("Message " + message); }
    // Stores the new value in the log as well as recording it, so a later IsNextPressed sees the
    // click as used up.
    void SetNextPressed(bool pressed) override {
        FLog.NextPressed = pressed;
        Record(std::string("NextPressed ") + (pressed ? "true" : "false"));
    }
    void SetNextButton(const std::string& caption, bool visible, bool enabled) override {
        Record("Next " + caption + (visible ? " shown" : " hidden") + (enabled ? " enabled" : " disabled"));
    }
    void SetCloseButton(const std::string& caption, bool enabled) override {
        Record("Close " + caption + (enabled ? " enabled" : " disabled"));
    }
    void SetSelectVisible(bool visible) override { Record(std::string("Select ") + (visible ? "shown" : "hidden")); }
    void SetIcon(int32_t icon) override { Record("Icon " + std::to_string(icon)); }
    void ShowPowerIndicator(bool on) override { Record(std::string("Power ") + (on ? "on" : "off")); }
    void ShowJumperIndicator(bool on) override { Record(std::string("Jumper ") + (on ? "on" : "off")); }
    void HideIndicator() override { Record("HideIndicator"); }
    void SetCloseResultOk() override { Record("CloseResult OK"); }
    void SetCloseResultAbort() override { Record("CloseResult Abort"); }
    bool DownloadFirmware(const std::string& fileName) override {
        Record("DownloadFirmware");
        FLog.DownloadFiles.push_back(fileName);
        if (!FLog.DownloadSucceeds)
            return false;
        // The updater programs the board from this file, so its content is what the board double
        // ends up holding.
        std::ofstream(fileName, std::ios::binary) << FLog.DownloadedContent;
        return true;
    }
    void ProgressBegin(const std::string& text, int32_t total) override {
        Record("ProgressBegin " + text + " " + std::to_string(total));
    }
    void ProgressEnd() override { Record("ProgressEnd"); }
    void ProgressStepBy(int32_t count) override { Record("ProgressStepBy " + std::to_string(count)); }

private:
    void Record(std::string call) { FLog.Calls.push_back(std::move(call)); }
    // Must outlive the double; it is a fixture member and the fixture closes the updater first.
    TControllerLog& FLog;
};

class UpdaterTest : public BoardFirmwareTest {
protected:
    UpdaterTest() {
        // Time then moves only through Advance, which makes boundary steps such as 2999 and then 2
        // exact.
        os::CurrentContext().UseTestClock(1000, 0);
        // Starts with a plugged-in updatable board running version 1.0.0.
        Board = PlugIn(TBoardDouble::Create(kUpdatableType, "TR-1", "TR.A", gorvik::PackFirmwareVersion(1, 0, 0)));
        // Live is on so the preparation turning it off, and giving it back, can be seen.
        Workspace->Preferences->Live = true;
    }
    // Closing the updater in the body, while the log and the base's workspace double still exist,
    // lets its clean-up, which scans the ports, run against them.
    ~UpdaterTest() override { Updater.reset(); }

    void Open() {
        // Constructing the updater already shows the first step; Step then runs it once with no
        // click.
        Updater = std::make_unique<gorvik::TAutomaticUpdater>(std::make_unique<TControllerDouble>(Log));
        Updater->Step();
    }
    void Next() {
        Log.NextPressed = true;
        Updater->Step();
    }
    // The titles shown since the last look, in order.
    std::vector<std::string> TakeTitles() {
        // Consumes every call, keeping only titles; rfind with position 0 is a starts-with test,
        // and the six chars of "Title " are cut off.
        std::vector<std::string> titles;
        for (const std::string& call : TakeCalls())
            if (call.rfind("Title ", 0) == 0)
                titles.push_back(call.substr(6));
        return titles;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        // Swapping hands over the calls and leaves the log empty for the next look.
        calls.swap(Log.Calls);
        return calls;
    }
    std::string Title() const {
        // The latest title among calls not yet taken; empty when nothing was shown since the last
        // take.
        for (auto it = Log.Calls.rbegin(); it != Log.Calls.rend(); ++it)
            if (it->rfind("Title ", 0) == 0)
                return it->substr(6);
        return {};
    }
    // Power off, place the jumper, power on in update mode: the updater waits in the firmware choice.
    void WalkToFirmwareChoice() {
        // Each comment names the step reached; unplugging stands for powering off and plugging in
        // for powering on.
        Open();
        Next(); // start -> power off
        Unplug();
        Updater->Step(); // -> place jumper
        Next(); // -> power on
        // Coming back with the update-mode type is what lets the power-on step move on to the
        // firmware choice.
        Board->SetType(kUpdateModeType);
        PlugIn(Board);
        Updater->Step(); // -> ready to update
        ASSERT_EQ(Title(), "Ready to update");
    }
    // From the firmware choice through the preparation to the programming.
    void WalkToProgramming() {
        // Set before the walk so the firmware choice opens with Next enabled.
        Log.Location = "/firmware/board-1.1.0.bin";
        WalkToFirmwareChoice();
        Next(); // -> preparing
        // Exactly the preparation time, so the following Step reaches programming.
        Advance(gorvik::kUpdaterPreparationTime);
        Updater->Step(); // -> programming
        ASSERT_EQ(Title(), "Programming firmware");
    }

    TControllerLog Log;
    ComPtr<TBoardDouble> Board;
    std::unique_ptr<gorvik::TAutomaticUpdater> Updater;
};

// Only the construction's calls are checked: the first step is chosen and shown before any Step,
// from the board type, the update flag and whether a board is plugged in.
TEST_F(UpdaterTest, TheFirstStepDependsOnTheBoard) {
    struct TCase {
        const char* Name;
        int32_t Type;
        bool UpdateAvailable;
        bool Present;
        const char* Title;
        const char* Message;
    };
    const TCase cases[] = {
        {"update mode", kUpdateModeType, true, true, "Firmware update",
         "Treskel is in update mode\r\nClick Next to select firmware to program"},
        {"newer firmware", kUpdatableType, true, true, "New firmware update available",
         "New version of firmware is available for Board TR-1"},
        {"no newer firmware", kUpdatableType, false, true, "Change firmware version", "Change firmware for Board TR-1"},
        {"gone", kUpdatableType, true, false, "Change firmware version", "Change firmware for "},
    };
    for (const TCase& c : cases) {
        Board->SetType(c.Type);
        Workspace->FirmwareUpdateAvailable = c.UpdateAvailable;
        // Each case starts unplugged; the "gone" case stays so, and its message then ends with no
        // board id.
        Unplug();
        if (c.Present)
            PlugIn(Board);
        Updater = std::make_unique<gorvik::TAutomaticUpdater>(std::make_unique<TControllerDouble>(Log));
        EXPECT_THAT(TakeCalls(), ElementsAre("CloseResult Abort", std::string("Title ") + c.Title,
                                             std::string("Message ") + c.Message, "Next &Next shown enabled", "Icon 3"))
            << c.Name;
        // Closing also records calls; taking them keeps them out of the next case.
        Updater.reset();
        TakeCalls();
    }
}

TEST_F(UpdaterTest, AFullUpdateWalksEveryStepWithRescansEveryThreeSeconds) {
    Workspace->FirmwareUpdateAvailable = true;
    // The board starts at 1.0.0 and comes back at 1.1.0, so the versions differ and the update
    // counts as successful.
    Log.OldVersion = Board->UserCode;
    Open();
    // Without a click the step stays and shows nothing new, so only the construction's title
    // appears.
    Updater->Step(); // no click yet
    EXPECT_THAT(TakeTitles(), ElementsAre("New firmware update available"));
    Next();
    EXPECT_FALSE(Log.NextPressed) << "the click is used up";
    EXPECT_THAT(TakeCalls(), ElementsAre("NextPressed false", "Title Power Treskel off", "Message Turn Treskel off to continue",
                                         "Next &Next hidden disabled", "Power off"));

    // The board stays on: a scan once the three seconds have passed, and again three seconds later.
    TakeWorkspaceCalls();
    // At 2999 ms no scan, at 3001 one; at 6000 none, at 6002 another, so each rescan waits three
    // seconds from the previous one rather than from the start.
    for (uint64_t step : {2999, 2, 2999, 2}) {
        Advance(step);
        Updater->Step();
    }
    EXPECT_THAT(TakeWorkspaceCalls(), ElementsAre("ScanPorts poll", "ScanPorts poll"));
    Unplug();
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("HideIndicator", "Title Place platform jumper",
                                         "Message Place platform jumper, then click Next to continue",
                                         "Next &Next shown enabled", "Jumper on"));
    Next();
    EXPECT_THAT(TakeCalls(), ElementsAre("NextPressed false", "Title Power Treskel on", "Message Turn Treskel on to continue",
                                         "Next &Next hidden disabled", "Power on"));
    // Entering the power-on step scans at once instead of waiting three seconds.
    EXPECT_THAT(TakeWorkspaceCalls(), ElementsAre("ScanPorts poll")) << "a scan at once";
    Updater->Step(); // still off: waits
    // Empty because the calls were just taken and the waiting step showed nothing.
    EXPECT_EQ(Title(), "");
    Board->SetType(kUpdateModeType);
    PlugIn(Board);
    // Only the last part of the location is shown, here board-1.1.0.bin.
    Log.Location = "https://feeds.example/boards/TR.A/board-1.1.0.bin";
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("HideIndicator", "Title Ready to update",
                                         "Message Click Next to program Treskel with selected firmware: board-1.1.0.bin",
                                         "Icon 3", "Select shown", "Next &Next shown enabled"));
    Next();
    EXPECT_THAT(TakeCalls(), ElementsAre("NextPressed false", "Select hidden", "Title Preparing firmware", "Icon 0",
                                         "Next &Next hidden disabled", "Close &Close disabled", "NextPressed false",
                                         "ProgressBegin Preparing firmware for update 65000"));
    EXPECT_FALSE(Workspace->Preferences->Live) << "the ports stay quiet while the board settles";

    // Progress advances by the milliseconds that passed: 40000 + 24999 stops one short of the
    // 65000 total, and the last 1 ms ends the preparation.
    Advance(40000);
    Updater->Step();
    Advance(24999);
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("ProgressStepBy 40000", "ProgressStepBy 24999"));
    Advance(1);
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("ProgressStepBy 1", "ProgressEnd", "Title Programming firmware",
                                         "Message Programming firmware", "Icon 0", "Next &Next hidden disabled",
                                         "NextPressed false", "Close &Close disabled"));
    EXPECT_TRUE(Workspace->Preferences->Live);

    // Programming downloads into a temporary file, programs internal flash from it with the
    // progress receiver set and cleared around it, deletes the file and moves on to powering off.
    Updater->Step();
    EXPECT_THAT(Board->Calls, ElementsAre("SetProgressCallback nil", "ProgramTargetFromFile 0 InternalFlash",
                                          "SetProgressCallback nil"));
    EXPECT_EQ(Board->ProgrammedContent, Log.DownloadedContent);
    ASSERT_EQ(Log.DownloadFiles.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Log.DownloadFiles[0])) << "the temporary file is deleted";
    EXPECT_THAT(TakeTitles(), ElementsAre("Power Treskel off"));

    Unplug();
    Updater->Step();
    EXPECT_THAT(TakeTitles(), ElementsAre("Remove platform jumper"));
    Next();
    EXPECT_THAT(TakeTitles(), ElementsAre("Power Treskel on"));
    Board->SetType(kUpdatableType);
    Board->UserCode = gorvik::PackFirmwareVersion(1, 1, 0);
    PlugIn(Board);
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("HideIndicator", "Next &Next hidden disabled", "Title Successful",
                                         "Message Successfully programmed Treskel with firmware: board-1.1.0.bin",
                                         "Icon 1", "Close &Close enabled", "CloseResult OK"));
    // The end state stays as it was shown; later Steps are harmless.
    Updater->Step();
    EXPECT_TRUE(Updater->IsFinished());
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "the end state is left as it was shown";
    Updater->Step();
}

// Each case starts at the jumper-off step, clicks Next, and then changes what the board reports
// before the power-on step sees it.
TEST_F(UpdaterTest, TheBoardComingBackAfterProgrammingDecidesWhatFollows) {
    struct TCase {
        const char* Name;
        int32_t Type;
        int32_t UserCode;
        int32_t OldVersion;
        std::vector<std::string> Titles; // the next two steps
    };
    const int32_t v1 = gorvik::PackFirmwareVersion(1, 0, 0);
    const int32_t v2 = gorvik::PackFirmwareVersion(1, 1, 0);
    const std::vector<std::string> again = {"Power Treskel off", "Place platform jumper"};
    const TCase cases[] = {
        {"user code 0", kUpdatableType, 0, v1, again},
        {"still in update mode", kUpdateModeType, v2, v1, {"Power Treskel off", "Remove platform jumper"}},
        {"no update type", kPlainType, v2, v1, again},
        {"new version", kUpdatableType, v2, v1, {"Successful"}},
        {"same version", kUpdatableType, v1, v1, {"Firmware version not updated"}},
        {"nothing to compare", kUpdatableType, v1, 0, {"Successful"}},
    };
    for (const TCase& c : cases) {
        Log.OldVersion = c.OldVersion;
        Board->SetType(kUpdatableType);
        Updater = std::make_unique<gorvik::TAutomaticUpdater>(std::make_unique<TControllerDouble>(Log));
        // SetState puts the updater straight into the step under test, skipping the walk.
        Updater->SetState(gorvik::CreateState<gorvik::TAskForJumperOffState>(*Updater));
        Next();
        Board->SetType(c.Type);
        Board->UserCode = c.UserCode;
        TakeCalls();
        Updater->Step();
        // Cases that go back to powering off need the board unplugged to show their second step,
        // and are plugged in again for the next case.
        if (c.Titles.size() > 1) {
            Unplug();
            Updater->Step();
            PlugIn(Board);
        }
        EXPECT_EQ(TakeTitles(), c.Titles) << c.Name;
        Updater.reset();
    }
}

// With no location Next is shown disabled and "FIRMWARE NOT SELECTED" is named; a change is shown
// on the very next Step.
TEST_F(UpdaterTest, TheFirmwareChoiceFollowsTheChosenLocationWithinOneStep) {
    WalkToFirmwareChoice();
    EXPECT_THAT(Log.Calls,
                Contains("Message Click Next to program Treskel with selected firmware: FIRMWARE NOT SELECTED"));
    EXPECT_THAT(Log.Calls, Contains("Next &Next shown disabled"));
    TakeCalls();
    Updater->Step();
    EXPECT_THAT(TakeCalls(), IsEmpty());

    Log.Location = "C:/Firmware/Board.BIN";
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("Next &Next shown enabled",
                                         "Message Click Next to program Treskel with selected firmware: Board.BIN"));
    // Differs only in case, and the test expects no calls, so the comparison treats it as the same
    // file.
    Log.Location = "c:/firmware/board.bin"; // the same file
    Updater->Step();
    EXPECT_THAT(TakeCalls(), IsEmpty());
    Log.Location = "";
    Updater->Step();
    EXPECT_THAT(TakeCalls(), ElementsAre("Next &Next shown disabled",
                                         "Message Click Next to program Treskel with selected firmware: FIRMWARE NOT SELECTED"));
}

// The name after the last '/', '\' or ':'; a location ending in a separator, or an empty one,
// gives an empty name.
TEST_F(UpdaterTest, TheDisplayNameIsTheLastPartOfTheLocation) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://feeds.example/boards/fw.bin", "fw.bin"},
        {"/opt/firmware/fw-2.bin", "fw-2.bin"},
        {"C:\\Firmware\\fw.bin", "fw.bin"},
        {"C:fw.bin", "fw.bin"},
        {"fw.bin", "fw.bin"},
        {"https://feeds.example/boards/", ""},
        {"", ""},
    };
    for (const auto& [location, shown] : cases)
        EXPECT_EQ(gorvik::TUpdaterState::GetDisplayFileName(location), shown) << location;
}

// Programming does nothing while the board is away; once it returns, a failed download, an empty
// download or a failed program each end in the Failure step with icon 2.
TEST_F(UpdaterTest, ProgrammingWaitsForTheBoardAndEndsInFailureWhenAStepFails) {
    struct TCase {
        const char* Name;
        bool DownloadSucceeds;
        std::string Content;
        bool ProgramSucceeds;
        const char* Title;
        const char* Message;
        std::vector<std::string> BoardCalls;
    };
    const std::vector<std::string> programmed = {"SetProgressCallback nil", "ProgramTargetFromFile 0 InternalFlash",
                                                 "SetProgressCallback nil"};
    const TCase cases[] = {
        {"download fails", false, "firmware bytes", true, "Failure", "Failed downloading Treskel firmware", {}},
        {"the fetched file is empty", true, "", true, "Failure", "Failed downloading Treskel firmware", {}},
        {"programming fails", true, "firmware bytes", false, "Failure",
         "Failed programming Treskel with firmware: board-1.1.0.bin", programmed},
    };
    for (const TCase& c : cases) {
        Log.DownloadSucceeds = c.DownloadSucceeds;
        Log.DownloadedContent = c.Content;
        Board->ProgramSucceeds = c.ProgramSucceeds;
        Board->Calls.clear();
        Log.DownloadFiles.clear();
        WalkToProgramming();
        Unplug();
        Updater->Step();
        // Without the board even the download is not attempted.
        EXPECT_THAT(Log.DownloadFiles, IsEmpty()) << c.Name << ": nothing happens without the board";
        PlugIn(Board);
        TakeCalls();
        Updater->Step();
        EXPECT_THAT(TakeCalls(), ElementsAre("DownloadFirmware", "Close &Close enabled", "Next &Next hidden disabled",
                                             std::string("Title ") + c.Title, std::string("Message ") + c.Message,
                                             "Icon 2", "Close &Close enabled"))
            << c.Name;
        EXPECT_EQ(Board->Calls, c.BoardCalls) << c.Name;
        ASSERT_EQ(Log.DownloadFiles.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(Log.DownloadFiles[0])) << c.Name;
        // Whatever cursor the step took is given back, whether it succeeded or not.
        EXPECT_EQ(HostExports().CursorDepth, 0) << c.Name;
        Updater->Step();
        EXPECT_TRUE(Updater->IsFinished()) << c.Name;
        Updater.reset();
        // Resets the board to the updatable type and plugs it in again, so the next case walks
        // from the start.
        Unplug();
        Board->SetType(kUpdatableType);
        PlugIn(Board);
    }
}

// An exception from the board leaves Step, yet the progress receiver is cleared, the temporary
// file is deleted and the cursor is restored while the step stays current.
TEST_F(UpdaterTest, AFailingBoardStillLosesItsTemporaryFileAndProgressReceiver) {
    WalkToProgramming();
    Board->ProgramRaises = true;
    EXPECT_ANY_THROW(Updater->Step());
    EXPECT_THAT(Board->Calls, ElementsAre("SetProgressCallback nil", "ProgramTargetFromFile 0 InternalFlash",
                                          "SetProgressCallback nil"));
    ASSERT_EQ(Log.DownloadFiles.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Log.DownloadFiles[0]));
    EXPECT_EQ(HostExports().CursorDepth, 0);
    EXPECT_EQ(Title(), "Programming firmware") << "the step stays where it was";
}

// The same-version step marks the close result OK; a click restarts the update from powering off
// and marks it Abort again.
TEST_F(UpdaterTest, TheSameVersionOffersToTryAgain) {
    Log.OldVersion = Board->UserCode;
    Open();
    Updater->SetState(gorvik::CreateState<gorvik::TProgramedWithSameVersionState>(*Updater));
    EXPECT_THAT(TakeCalls(), Contains("CloseResult OK"));
    Updater->Step();
    EXPECT_THAT(TakeCalls(), IsEmpty());
    Next();
    EXPECT_THAT(TakeCalls(), ElementsAre("NextPressed false", "CloseResult Abort", "Next &Next hidden disabled", "Icon 0",
                                         "NextPressed false", "Title Power Treskel off", "Message Turn Treskel off to continue",
                                         "Next &Next hidden disabled", "Power off"));
}

// However far the wizard got, closing forces a port scan; Live is given back only where the
// preparation took it, and the current step is not left.
TEST_F(UpdaterTest, ClosingTheWizardScansThePortsAndGivesBackLiveModeTakenForThePreparation) {
    struct TCase {
        const char* Name;
        int Steps; // how far the wizard got: 0 power off, 1 preparing, 2 programming
        bool LiveBefore;
        bool LiveAfter;
    };
    const TCase cases[] = {
        {"power off", 0, true, true},
        {"preparing", 1, true, true},
        {"preparing, not live before", 1, false, false},
        {"programming", 2, true, true},
    };
    for (const TCase& c : cases) {
        Workspace->Preferences->Live = c.LiveBefore;
        Log.Location = "/firmware/board.bin";
        WalkToFirmwareChoice();
        if (c.Steps == 0)
            Updater->SetState(gorvik::CreateState<gorvik::TPowerOffBeforeProgramState>(*Updater));
        if (c.Steps >= 1)
            Next();
        if (c.Steps >= 2) {
            Advance(gorvik::kUpdaterPreparationTime);
            Updater->Step();
        }
        TakeCalls();
        TakeWorkspaceCalls();
        Updater.reset();
        EXPECT_EQ(Workspace->Preferences->Live, c.LiveAfter) << c.Name;
        EXPECT_THAT(TakeWorkspaceCalls(), ElementsAre("ScanPorts forced")) << c.Name;
        EXPECT_THAT(TakeCalls(), IsEmpty()) << c.Name << ": the step is not left";
        Unplug();
        Board->SetType(kUpdatableType);
        PlugIn(Board);
    }
}

// ---- The machine itself ------------------------------------------------------------------------------

class TTracedState : public gorvik::TAbstractState {
public:
    TTracedState(gorvik::TAbstractStateMachine& machine, std::string name, std::vector<std::string>& trace, int next)
        : TAbstractState(machine), FName(std::move(name)), FTrace(trace), FNext(next) {}
    ~TTracedState() override { FTrace.push_back(FName + " freed"); }
    void Enter() override { FTrace.push_back(FName + " entered, current " + CurrentName()); }
    void Leave() override { FTrace.push_back(FName + " left, current " + CurrentName()); }
    gorvik::TStateTransition Execute() override {
        if (FNext == 0)
            return gorvik::TStateTransition::Finish();
        if (FNext == 1)
            return gorvik::TStateTransition::Stay();
        return gorvik::TStateTransition::To(
            std::make_unique<TTracedState>(Machine(), FName + "'", FTrace, FNext - 1));
    }

private:
    std::string CurrentName() const {
        // No current state, as after a finish, reads as "none".
        const auto* current = dynamic_cast<TTracedState*>(Machine().GetState());
        return current ? current->FName : "none";
    }
    std::string FName;
    std::vector<std::string>& FTrace;
    int FNext;
};

class TTracedMachine : public gorvik::TAbstractStateMachine {
public:
    TTracedMachine(std::vector<std::string>& trace, int next) {
        // The trace shows SetState makes A current before entering it.
        SetState(std::make_unique<TTracedState>(*this, "A", trace, next));
    }
};

// On a move the new state is current before the old one is left, the old one is freed before the
// new one is entered, and whatever is current when the machine dies is freed without being left.
TEST(StateMachine, TheNextStateIsCurrentBeforeTheOldOneIsLeftAndTheLastIsFreedUnleft) {
    std::vector<std::string> trace;
    {
        TTracedMachine machine(trace, 2);
        // A has FNext 2, so it moves to A' with FNext 1, which then stays.
        machine.Step(); // A -> A' (which stays)
        machine.Step();
        EXPECT_FALSE(machine.IsFinished());
    }
    EXPECT_THAT(trace, ElementsAre("A entered, current A", "A left, current A'", "A freed", "A' entered, current A'",
                                   "A' freed"));
    trace.clear();
    TTracedMachine finishing(trace, 0);
    finishing.Step();
    // A second Step after finishing adds nothing to the trace.
    finishing.Step();
    EXPECT_TRUE(finishing.IsFinished());
    EXPECT_THAT(trace, ElementsAre("A entered, current A", "A left, current none", "A freed"));
}

} // namespace
} // namespace updtest
