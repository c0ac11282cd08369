// The update wizard's states. Times are taken from the 64-bit tick count, so that neither the
// three-second rescans nor the preparation delay go wrong when the 32-bit count wraps.
#include "firmware/AutomaticUpdater.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_ProductFolders.h"
#include "devices/Manage_Interfaces.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "os/Clock.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace gorvik {

namespace {

// The caption ShowNext and HideNext give the Next button; the two differ only in the visibility
// and enabled flags passed with it.
const std::string kNext = "&Next";
const std::string kClose = "&Close";

// Every due time and the preparation delay in this file are counted in these ticks, so
// kUpdaterRescanInterval and kUpdaterPreparationTime must be in the same unit.
uint64_t TickCount() { return os::GetTickCount64(); }

// Does nothing without a workspace; the false passed to ScanPorts differs from the true the
// destructor passes.
void Rescan() {
    if (const auto workspace = NexusWorkspace)
        workspace->ScanPorts(false);
}

// Comes back empty only when there is no workspace; the result of GetPreferences goes to
// CheckResult rather than being tested here.
rtl::ComPtr<INexusWorkbenchPreferences> WorkspacePreferences() {
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    if (const auto workspace = NexusWorkspace)
        rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    return preferences;
}

// When the due time has passed: the next one three seconds on, and a scan.
void RescanWhenDue(uint64_t& dueTime) {
    // With dueTime 10000, a call at 10000 does nothing, and one at 10001 sets dueTime to 10001
    // plus the interval and scans. The next due time counts from now, not from the old due time,
    // so missed intervals are not caught up.
    const uint64_t now = TickCount();
    if (now <= dueTime)
        return;
    dueTime = now + kUpdaterRescanInterval;
    Rescan();
}

// Any failing result of GetJTagId goes to CheckResult; the 0 left in id is what the power-on check
// treats as having no JTAG id.
uint32_t JTagIdOf(INexusDevice* board) {
    uint32_t id = 0;
    rtl::CheckResult(board->GetJTagId(id));
    return id;
}

// A temporary file, deleted with the scope.
class TTemporaryFile {
public:
    // An empty name from CreateTempFileName is taken as failure, so no empty name ever reaches
    // DownloadFirmware.
    TTemporaryFile() : FName(CreateTempFileName()) {
        if (FName.empty())
            throw rtl::Exception("No temporary file could be made for the firmware.");
    }
    // The delete result is discarded so the destructor cannot raise from it; the file is removed
    // on every way out of Execute, a raise included.
    ~TTemporaryFile() { static_cast<void>(rtl::DeleteFile(FName)); }
    // Not copyable, so exactly one object deletes the file.
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// A file that is missing or holds no byte.
bool IsEmptyFile(const std::string& fileName) {
    // This overload of file_size reports through error instead of throwing; a missing or
    // unreadable file counts as empty, as does a zero-byte one.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(fileName, error);
    return error || size == 0;
}

// The board's progress goes to the callback for the life of the scope.
class TProgressCallbackScope {
public:
    // If setting the callback fails, the constructor raises and no destructor runs, so no reset
    // follows a set that never happened.
    TProgressCallbackScope(INexusDevice* board, IPercentCallback* callback) : FBoard(board) {
        rtl::CheckResult(board->SetProgressCallback(callback));
    }
    // The callback is removed even when programming raised, so the board does not keep it past the
    // scope.
    ~TProgressCallbackScope() { static_cast<void>(FBoard->SetProgressCallback(nullptr)); }
    TProgressCallbackScope(const TProgressCallbackScope&) = delete;
    TProgressCallbackScope& operator=(const TProgressCallbackScope&) = delete;

private:
    INexusDevice* FBoard;
};

} // namespace

// ---- The machine -----------------------------------------------------------------------------------

TAutomaticUpdater::TAutomaticUpdater(std::unique_ptr<TUpdaterFormController> controller)
    : FController(std::move(controller)) {
    // FController is set in the initializer list first, since GetInitialState and every state's
    // constructor read it; SetState enters the chosen state at once, so its Enter already writes
    // to the form.
    SetState(GetInitialState());
}

TAutomaticUpdater::~TAutomaticUpdater() {
    // A destructor must not raise: a failure here is shown, and the scan is still attempted.
    try {
        // FLiveToRestore is true only when SwitchLiveOff found live on and SwitchLiveOn has not
        // cleared it since, so closing the wizard during the preparation delay turns live back on.
        if (FLiveToRestore)
            if (const auto preferences = WorkspacePreferences())
                preferences->SetLive(true);
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
    try {
        // Passes true to ScanPorts, unlike the rescans inside the wizard.
        if (const auto workspace = NexusWorkspace)
            workspace->ScanPorts(true);
    } catch (const std::exception& error) {
        ShowErrorMessage(error.what());
    }
}

void TAutomaticUpdater::SwitchLiveOff() {
    const auto preferences = WorkspacePreferences();
    if (!preferences)
        return;
    // The OR keeps the flag once set: a second call, made with live already off, must not forget
    // that it was on before the first.
    FLiveToRestore = FLiveToRestore || preferences->IsLive();
    preferences->SetLive(false);
}

void TAutomaticUpdater::SwitchLiveOn() {
    // Cleared first, so the destructor does not set live again after this call already did.
    FLiveToRestore = false;
    if (const auto preferences = WorkspacePreferences())
        preferences->SetLive(true);
}

// Checked in this order: a board already in update mode goes straight to choosing the firmware, a
// found board with an update available gets the normal start, and anything else, a board that
// cannot be found included, gets the forced start.
std::unique_ptr<TAbstractState> TAutomaticUpdater::GetInitialState() {
    std::string boardId;
    FController->GetBoardId(boardId);
    const auto board = FindBoardByUniqueId(boardId);
    if (board && IsBoardInUpdateMode(board.get()))
        return std::make_unique<TUpdateModeStartState>(*this);
    const auto workspace = NexusWorkspace;
    if (board && workspace && workspace->IsFirmwareUpdateAvailable(board.get()))
        return std::make_unique<TNormalStartState>(*this);
    return std::make_unique<TForcedUpdateStartState>(*this);
}

// ---- The base state --------------------------------------------------------------------------------

TUpdaterState::TUpdaterState(TAbstractStateMachine& machine)
    : TAbstractState(machine), FController(&static_cast<TAutomaticUpdater&>(machine).GetController()) {}

// Relies on the machine being a TAutomaticUpdater, as the base constructor's cast already does.
TAutomaticUpdater& TUpdaterState::Updater() const { return static_cast<TAutomaticUpdater&>(Machine()); }

std::string TUpdaterState::GetDisplayFileName(const std::string& location) {
    // Slashes become backslashes, then what follows the last backslash or colon is kept:
    // "C:/fw/board.hex" gives "board.hex", "C:board.hex" gives "board.hex", and a name with
    // neither separator comes back whole.
    const std::string path = rtl::StringReplace(location, "/", "\\", rtl::TReplaceFlag::ReplaceAll);
    const size_t last = path.find_last_of("\\:");
    return last == std::string::npos ? path : path.substr(last + 1);
}

// Looked up by id on every call, so a board that was powered off or rescanned is found anew or not
// at all.
rtl::ComPtr<INexusDevice> TUpdaterState::FindBoard() const {
    std::string boardId;
    FController->GetBoardId(boardId);
    return FindBoardByUniqueId(boardId);
}

std::string TUpdaterState::BoardCaption() const {
    // Stays empty, and so gives an empty caption, when no board is found.
    std::u16string caption;
    if (const auto board = FindBoard())
        rtl::CheckResult(board->GetBoardCaption(caption));
    return rtl::Utf16ToUtf8(caption);
}

bool TUpdaterState::TakeNextPress() {
    if (!FController->IsNextPressed())
        return false;
    // The press is consumed, so one click moves the wizard only one state on.
    FController->SetNextPressed(false);
    return true;
}

// HideNext passes the same caption with both flags off.
void TUpdaterState::ShowNext() { FController->SetNextButton(kNext, true, true); }
void TUpdaterState::HideNext() { FController->SetNextButton(kNext, false, false); }

// ---- Start states ----------------------------------------------------------------------------------

void TNormalStartState::Enter() {
    // Closing from a start state reports abort; only the successful end and the same-version end
    // set OK.
    Controller().SetCloseResultAbort();
    Controller().SetTitle("New firmware update available");
    Controller().SetMessage("New version of firmware is available for " + BoardCaption());
    ShowNext();
    Controller().SetIcon(kUpdaterIconAlert);
}

TStateTransition TNormalStartState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    // The normal and the forced start both go through power off, jumper on and power on before the
    // firmware is chosen.
    return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
}

void TForcedUpdateStartState::Enter() {
    Controller().SetCloseResultAbort();
    Controller().SetTitle("Change firmware version");
    Controller().SetMessage("Change firmware for " + BoardCaption());
    ShowNext();
    Controller().SetIcon(kUpdaterIconAlert);
}

TStateTransition TForcedUpdateStartState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
}

void TUpdateModeStartState::Enter() {
    Controller().SetCloseResultAbort();
    Controller().SetTitle("Firmware update");
    Controller().SetMessage("Treskel is in update mode\r\nClick Next to select firmware to program");
    ShowNext();
    Controller().SetIcon(kUpdaterIconAlert);
}

TStateTransition TUpdateModeStartState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    // The board is already in update mode, so the power and jumper steps are skipped.
    return TStateTransition::To(std::make_unique<TPrepareToProgramFlashState>(Machine()));
}

// ---- Power and jumper ------------------------------------------------------------------------------

void TPowerOffState::Enter() {
    // The first scan is due one interval after entering, not at once.
    FDueTime = TickCount() + kUpdaterRescanInterval;
    Controller().SetTitle("Power Treskel off");
    Controller().SetMessage("Turn Treskel off to continue");
    HideNext();
    Controller().ShowPowerIndicator(false);
}

TStateTransition TPowerOffState::Execute() {
    RescanWhenDue(FDueTime);
    // Stays while the board is still found; the first step that finds none moves on.
    if (FindBoard())
        return TStateTransition::Stay();
    // GetNextStateClass picks what follows: jumper on before programming, jumper off after it.
    return TStateTransition::To(GetNextStateClass()(Machine()));
}

void TPowerOffState::Leave() { Controller().HideIndicator(); }

TStateClass TPowerOffBeforeProgramState::GetNextStateClass() const { return &CreateState<TAskForJumperOnState>; }
TStateClass TPowerOffAfterProgramState::GetNextStateClass() const { return &CreateState<TAskForJumperOffState>; }

void TAskForJumperOnState::Enter() {
    Controller().SetTitle("Place platform jumper");
    Controller().SetMessage("Place platform jumper, then click Next to continue");
    ShowNext();
    Controller().ShowJumperIndicator(true);
}

TStateTransition TAskForJumperOnState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    return TStateTransition::To(std::make_unique<TPowerOnBeforeProgramState>(Machine()));
}

void TAskForJumperOffState::Enter() {
    Controller().SetTitle("Remove platform jumper");
    Controller().SetMessage("Remove platform jumper, then click Next to continue");
    ShowNext();
    Controller().ShowJumperIndicator(false);
}

TStateTransition TAskForJumperOffState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    return TStateTransition::To(std::make_unique<TPowerOnAfterProgramState>(Machine()));
}

void TPowerOnBeforeProgramState::Enter() {
    FDueTime = TickCount() + kUpdaterRescanInterval;
    Controller().SetTitle("Power Treskel on");
    Controller().SetMessage("Turn Treskel on to continue");
    HideNext();
    // Scans at once on entering, while the power-off state waits for its first due time.
    Rescan();
    Controller().ShowPowerIndicator(true);
}

rtl::ComPtr<INexusDevice> TPowerOnBeforeProgramState::RescanAndFindBoard() {
    RescanWhenDue(FDueTime);
    return FindBoard();
}

TStateTransition TPowerOnBeforeProgramState::Execute() {
    const auto board = RescanAndFindBoard();
    if (!board)
        return TStateTransition::Stay();
    // A board found but not in update mode goes round again through power off and jumper on.
    if (IsBoardInUpdateMode(board.get()))
        return TStateTransition::To(std::make_unique<TPrepareToProgramFlashState>(Machine()));
    return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
}

void TPowerOnBeforeProgramState::Leave() { Controller().HideIndicator(); }

TStateTransition TPowerOnAfterProgramState::Execute() {
    const auto board = RescanAndFindBoard();
    if (!board)
        return TStateTransition::Stay();
    const int32_t userCode = GetBoardFirmwareVersion(board.get());
    // A board with no JTAG id or no firmware version is sent back to program again; one still in
    // update mode goes through power off and jumper off again; one of a type that cannot be
    // updated starts over.
    if (JTagIdOf(board.get()) == 0 || userCode == 0)
        return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
    if (IsBoardInUpdateMode(board.get()))
        return TStateTransition::To(std::make_unique<TPowerOffAfterProgramState>(Machine()));
    if (!IsUpdatableBoardType(board.get()))
        return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
    const int32_t oldVersion = Controller().GetOldVersion();
    // An old version of 0 never matches, so an unknown old version counts as a change; an equal
    // version means programming left the firmware version as it was.
    if (oldVersion != 0 && oldVersion == userCode)
        return TStateTransition::To(std::make_unique<TProgramedWithSameVersionState>(Machine()));
    return TStateTransition::To(std::make_unique<TSuccessfulEndState>(Machine()));
}

// ---- Programming -----------------------------------------------------------------------------------

std::string TPrepareToProgramFlashState::LocationMessage() const {
    return "Click Next to program Treskel with selected firmware: " +
           (FShownLocation.empty() ? std::string("FIRMWARE NOT SELECTED") : GetDisplayFileName(FShownLocation));
}

void TPrepareToProgramFlashState::ShowLocation() {
    // Next is shown, but enabled only when a location has been chosen.
    Controller().SetNextButton(kNext, true, !FShownLocation.empty());
    Controller().SetMessage(LocationMessage());
}

void TPrepareToProgramFlashState::Enter() {
    Controller().GetFirmwareLocation(FShownLocation);
    Controller().SetTitle("Ready to update");
    Controller().SetMessage(LocationMessage());
    Controller().SetIcon(kUpdaterIconAlert);
    Controller().SetSelectVisible(true);
    Controller().SetNextButton(kNext, true, !FShownLocation.empty());
    Rescan();
}

TStateTransition TPrepareToProgramFlashState::Execute() {
    std::string location;
    Controller().GetFirmwareLocation(location);
    // Compared without case, so a location that differs only in case is not shown again.
    if (!rtl::SameText(rtl::LowerCase(location), rtl::LowerCase(FShownLocation))) {
        FShownLocation = location;
        ShowLocation();
    }
    if (!TakeNextPress())
        return TStateTransition::Stay();
    return TStateTransition::To(std::make_unique<TDelayProgramState>(Machine()));
}

void TPrepareToProgramFlashState::Leave() { Controller().SetSelectVisible(false); }

void TDelayProgramState::Enter() {
    Controller().SetTitle("Preparing firmware");
    Controller().SetIcon(kUpdaterIconNone);
    HideNext();
    Controller().SetCloseButton(kClose, false);
    // Clears any press made earlier, so the programming state does not act on a stale click.
    Controller().SetNextPressed(false);
    // Live stays off through the delay; TProgramFlashState::Enter switches it on again, and the
    // destructor does so if the wizard closes first.
    Updater().SwitchLiveOff();
    // The bar's total is the delay in ticks, matching the steps Execute adds.
    Controller().ProgressBegin("Preparing firmware for update", kUpdaterPreparationTime);
    FEndTick = TickCount() + kUpdaterPreparationTime;
    FLastTick = TickCount();
}

TStateTransition TDelayProgramState::Execute() {
    const uint64_t now = TickCount();
    // Steps by the ticks since the last Execute, capped at the whole delay: calls 400 and 1000
    // ticks after Enter advance the bar by 400, then 600.
    Controller().ProgressStepBy(static_cast<int32_t>(std::min<uint64_t>(now - FLastTick, kUpdaterPreparationTime)));
    FLastTick = now;
    if (now < FEndTick)
        return TStateTransition::Stay();
    return TStateTransition::To(std::make_unique<TProgramFlashState>(Machine()));
}

// Ends the progress whatever state follows.
void TDelayProgramState::Leave() { Controller().ProgressEnd(); }

void TProgramFlashState::Enter() {
    Updater().SwitchLiveOn();
    Controller().SetTitle("Programming firmware");
    Controller().SetMessage("Programming firmware");
    Controller().SetIcon(kUpdaterIconNone);
    HideNext();
    Controller().SetNextPressed(false);
    Controller().SetCloseButton(kClose, false);
}

TStateTransition TProgramFlashState::Execute() {
    const auto board = FindBoard();
    if (!board)
        return TStateTransition::Stay();
    // Held across the download and the programming, and released on every return or raise.
    THostCursorGuard cursor;
    TTemporaryFile file;
    // An empty file holds no firmware: programming it would leave the board without one.
    if (!Controller().DownloadFirmware(file.Name()) || IsEmptyFile(file.Name()))
        return TStateTransition::To(std::make_unique<TFailedDownloadEndState>(Machine()));
    rtl::ComPtr<IPercentCallback> callback;
    Controller().GetProgressCallback(callback);
    rtl::BOOL32 succeeded = 0;
    {
        // The scope closes before succeeded is tested, so the callback is removed before the next
        // state is entered.
        TProgressCallbackScope progress(board.get(), callback.get());
        // The call's own result goes to CheckResult; whether programming worked comes back in
        // succeeded.
        rtl::CheckResult(board->ProgramTargetFromFile(0, rtl::Utf8ToUtf16(file.Name()), u"InternalFlash", succeeded));
    }
    if (succeeded)
        return TStateTransition::To(std::make_unique<TPowerOffAfterProgramState>(Machine()));
    return TStateTransition::To(std::make_unique<TUnsuccessfulEndState>(Machine()));
}

// Enables Close again, which this state and the delay state disabled.
void TProgramFlashState::Leave() { Controller().SetCloseButton(kClose, true); }

// ---- End states ------------------------------------------------------------------------------------

namespace {

std::string ChosenFileName(TUpdaterFormController& controller) {
    // The location is read anew from the controller, as the state that showed it has been freed by
    // then.
    std::string location;
    controller.GetFirmwareLocation(location);
    return TUpdaterState::GetDisplayFileName(location);
}

} // namespace

void TSuccessfulEndState::Enter() {
    HideNext();
    Controller().SetTitle("Successful");
    Controller().SetMessage("Successfully programmed Treskel with firmware: " + ChosenFileName(Controller()));
    Controller().SetIcon(kUpdaterIconSuccess);
    Controller().SetCloseButton(kClose, true);
    Controller().SetCloseResultOk();
}

void TUnsuccessfulEndState::Enter() {
    HideNext();
    Controller().SetTitle("Failure");
    Controller().SetMessage("Failed programming Treskel with firmware: " + ChosenFileName(Controller()));
    Controller().SetIcon(kUpdaterIconError);
    // The close result stays abort, as every start state and Try Again set it.
    Controller().SetCloseButton(kClose, true);
}

void TFailedDownloadEndState::Enter() {
    HideNext();
    Controller().SetTitle("Failure");
    Controller().SetMessage("Failed downloading Treskel firmware");
    Controller().SetIcon(kUpdaterIconError);
    Controller().SetCloseButton(kClose, true);
}

void TProgramedWithSameVersionState::Enter() {
    // Next becomes Try Again, and pressing it starts over from power off.
    Controller().SetNextButton("&Try Again", true, true);
    Controller().SetTitle("Firmware version not updated");
    Controller().SetMessage("Programmed firmware version is the same as it was before the update");
    Controller().SetIcon(kUpdaterIconAlert);
    // Closing without trying again reports OK; Try Again sets abort back before leaving.
    Controller().SetCloseResultOk();
}

TStateTransition TProgramedWithSameVersionState::Execute() {
    if (!TakeNextPress())
        return TStateTransition::Stay();
    Controller().SetCloseResultAbort();
    return TStateTransition::To(std::make_unique<TPowerOffBeforeProgramState>(Machine()));
}

void TProgramedWithSameVersionState::Leave() {
    // Hides Next under its normal caption, clears the icon and any press, so the next state starts
    // with no Try Again button and no pending click.
    HideNext();
    Controller().SetIcon(kUpdaterIconNone);
    Controller().SetNextPressed(false);
}

} // namespace gorvik
