// The automatic firmware update check: after every scan the boards with newer firmware (or in
// update mode) are queued, and the queue timer offers them one at a time, each at most once while
// the manager lives. The user's own request for an update goes through the same offer.
#include "firmware/Manage_FirmwareUpdates.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"

#include <cstdio>
#include <utility>

namespace gorvik {

namespace {

// GetAutoUpdateCheck and SetAutoUpdateCheck both open the plug-in's options under this name, so
// the flag is read back from where it was written only while both use it alike.
constexpr const char* kServerName = "Gorvik";
constexpr const char16_t* kFirmwareSection = u"FirmwareUpdates";
// Joined with a board's unique id to form the option key: the id "A1" is stored under
// "AutoUpdateCheckForBoardID_A1".
constexpr const char* kAutoCheckKeyPrefix = "AutoUpdateCheckForBoardID_";
// Milliseconds from a scan that queued boards to the first offer; each tick offers at most one
// board and disables the timer first.
constexpr unsigned kQueueInterval = 500;
// Milliseconds between two drains of the catalogue's notes, once Start has enabled the notes
// timer.
constexpr unsigned kNotesInterval = 1000;
constexpr const char16_t* kNotesClass = u"Firmware";
constexpr int32_t kNotesImage = 71;

// Prefers the host client's options manager and falls back to the one reached without a host; when
// neither gives one it throws instead of returning nil, so the callers below use the result
// unchecked.
rtl::ComPtr<IOptionsManager> PluginOptions() {
    rtl::ComPtr<IOptionsManager> manager;
    rtl::ComPtr<IClient> client;
    GetClient(client);
    if (client)
        rtl::CheckResult(client->GetOptionsManager(manager.put()));
    else
        manager = GetOptionsManagerWithoutHost();
    if (!manager)
        throw rtl::Exception("The plug-in's options cannot be reached");
    return manager;
}

std::u16string AutoCheckKey(const std::string& uniqueId) { return rtl::Utf8ToUtf16(kAutoCheckKeyPrefix + uniqueId); }

std::string ClassIdOf(INexusDevice* board) {
    std::string classId;
    GetBoardClassId(board, classId);
    return classId;
}

// Refused before the catalogue's indexer starts: without it an offer would fail only at a timer tick.
TFirmwareWizardLauncher RequireLauncher(TFirmwareWizardLauncher launcher) {
    if (!launcher)
        throw rtl::Exception("The firmware update manager needs the update wizard's launcher");
    return launcher;
}

// The host's code for a change of the portal connection preference.

} // namespace

// The manager's ear for the host's notifications; the manager detaches it when it goes, so that a
// late call finds nobody.
class TFirmwareHostNotificationHandler : public rtl::Implements<rtl::TInterfacedObject, INotificationHandler> {
public:
    explicit TFirmwareHostNotificationHandler(TFirmwareUpdateManager* manager) : FManager(manager) {}
    // Once Detach has run FManager is null, and every later notification is answered without
    // reaching the manager.
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        return rtl::SafeCall([&] {
            if (FManager)
                FManager->HandleHostNotification(notification);
        });
    }
    void Detach() { FManager = nullptr; }

private:
    TFirmwareUpdateManager* FManager; // plain back pointer, cleared by the manager
};

// Members are initialised in declaration order, so RequireLauncher runs first and a missing
// launcher throws before the timers and the catalogue, whose constructor starts the indexer
// thread, are made.
TFirmwareUpdateManager::TFirmwareUpdateManager(TFirmwareWizardLauncher launcher)
    : FLaunchWizard(RequireLauncher(std::move(launcher))), FQueue(std::make_unique<rtl::TStringList>()),
      FOffered(std::make_unique<rtl::TStringList>()), FQueueTimer(std::make_unique<vcl::TTimer>(nullptr)),
      FNotesTimer(std::make_unique<vcl::TTimer>(nullptr)), FCatalogue(std::make_unique<TFirmwareManager>()) {
    // Adding an id twice keeps one entry, and IndexOf matches it in any letter case, as
    // FindBoardByUniqueId does with SameText; the queue stays unsorted so that Get(0) is the board
    // queued first.
    FOffered->SetCaseSensitive(false);
    FOffered->SetDuplicates(rtl::TDuplicates::dupIgnore);
    FOffered->SetSorted(true);
    // Both timers stay off until CheckBoards queues a board or Start runs.
    FQueueTimer->SetEnabled(false);
    FQueueTimer->SetInterval(kQueueInterval);
    // The handlers call back into this object; both timers belong to the manager and are freed in
    // its destructor.
    FQueueTimer->SetOnTimer([this](rtl::TObject*) { TimerTick(); });
    FNotesTimer->SetEnabled(false);
    FNotesTimer->SetInterval(kNotesInterval);
    FNotesTimer->SetOnTimer([this](rtl::TObject*) { ReportCatalogueNotes(); });
    // Without a host client this registers nothing; Start tries again.
    FollowHostNotifications();
    // SetLocationsText signals the catalogue's change event, but the indexer waits for the start
    // event, so no pass runs before Start; with an interval set, the first look after Start then
    // runs a pass because the change is still signalled.
    ApplyPreferences();
}

// The catalogue goes first: its indexer is stopped before anything else is freed.
TFirmwareUpdateManager::~TFirmwareUpdateManager() {
    if (FHandler) {
        // Detached before unregistering, so a notification arriving while or after the host lets
        // go finds no manager.
        FHandlerObject->Detach();
        // A host that could not forget the handler may still call it: it then stays, answering
        // nothing.
        if (rtl::Failed(FClient->UnregisterNotificationHandler(FHandler.get())))
            static_cast<void>(FHandler.detach());
    }
    // Resetting the catalogue terminates and joins its indexer thread; the timers are freed after
    // it.
    FCatalogue.reset();
    FNotesTimer.reset();
    FQueueTimer.reset();
}

void TFirmwareUpdateManager::FollowHostNotifications() {
    // Returns at once when already registered, so Start after a successful creation adds no second
    // handler.
    if (FHandler)
        return;
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    // The concrete object is kept beside the interface pointer because Detach is not part of
    // INotificationHandler.
    auto* object = new TFirmwareHostNotificationHandler(this);
    const rtl::ComPtr<INotificationHandler> handler(object);
    // The members are assigned only after the registration has come back through CheckResult, so
    // when that throws FHandler stays empty and a later Start tries again.
    rtl::CheckResult(client->RegisterNotificationHandler(handler.get()));
    FClient = client;
    FHandler = handler;
    FHandlerObject = object;
}

void TFirmwareUpdateManager::Start() {
    // Also called here because a manager made before the host client existed has no handler yet.
    FollowHostNotifications();
    FCatalogue->Start();
    FNotesTimer->SetEnabled(true);
}

void TFirmwareUpdateManager::ReportCatalogueNotes() {
    // TakeNotes empties the catalogue's list, so each note is handed over once; without a
    // workspace or message list the taken notes are dropped, not kept for a later tick.
    const std::vector<std::string> notes = FCatalogue->TakeNotes();
    if (notes.empty())
        return;
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    rtl::ComPtr<IMessageList> messages;
    if (workspace)
        rtl::CheckResult(workspace->GetMessageList(messages.put()));
    if (!messages)
        return;
    for (const std::string& note : notes)
        rtl::CheckResult(messages->AddMessage(kNotesClass, rtl::Utf8ToUtf16(note), u"", u"", u"", u"", kNotesImage,
                                              0, 0, 0));
}

void TFirmwareUpdateManager::HandleHostNotification(rtl::IInterface* notification) {
    // The notification arrives as a plain interface; only one that answers to IHostNotification
    // carries a code.
    const rtl::ComPtr<rtl::IInterface> object(notification);
    const auto hostNotification = object.As<IHostNotification>();
    if (!hostNotification)
        return;
    int32_t code = 0;
    rtl::CheckResult(hostNotification->GetCode(code));
    if (code == kConnectionPreferenceChanged)
        FCatalogue->RefreshConnectionMode();
}

void TFirmwareUpdateManager::ApplyPreferences() {
    // Without the workspace, or when its preferences lack the internal interface, the catalogue
    // keeps the locations and interval it had.
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    const auto internal = preferences.As<INexusWorkbenchPreferences_Internal>();
    if (!internal)
        return;
    // Both setters reread the connection preference; the locations signal the indexer at once,
    // while the interval in minutes is read at its next look.
    FCatalogue->SetLocationsText(internal->GetFirmwareProviderList());
    FCatalogue->SetInterval(internal->GetFirmwareAutoUpdateInterval());
}

bool TFirmwareUpdateManager::IsInUpdateMode(INexusDevice* board) { return IsBoardInUpdateMode(board); }
bool TFirmwareUpdateManager::IsUpdatableBoard(INexusDevice* board) { return IsUpdatableBoardType(board); }

bool TFirmwareUpdateManager::IsUpdateAvailable(const std::string& uniqueId) {
    const auto board = FindBoardByUniqueId(uniqueId);
    if (!board)
        return false;
    // GetLatest hands back a copy made under the catalogue's lock, so a pass that swaps the
    // catalogue meanwhile cannot free it.
    const auto latest = FCatalogue->GetLatest(ClassIdOf(board.get()));
    // Unsigned: a board whose version cannot be read (-1) is never older than a release.
    return latest && static_cast<uint32_t>(GetBoardFirmwareVersion(board.get())) < static_cast<uint32_t>(latest->Version);
}

bool TFirmwareUpdateManager::CanUpdateBoard(const std::string& uniqueId) {
    const auto board = FindBoardByUniqueId(uniqueId);
    return board && (IsUpdatableBoard(board.get()) || IsInUpdateMode(board.get()));
}

std::string TFirmwareUpdateManager::UniqueIdOf(INexusDevice* board) {
    std::string uniqueId;
    GetBoardUniqueId(board, uniqueId);
    return uniqueId;
}

bool TFirmwareUpdateManager::GetAutoUpdateCheck(const std::string& uniqueId) {
    rtl::ComPtr<IOptionsReader> reader;
    // Every call goes to the options store; nothing is cached, so a value written by
    // SetAutoUpdateCheck is read at once.
    rtl::CheckResult(PluginOptions()->GetReader(rtl::Utf8ToUtf16(kServerName), u"", reader.put()));
    if (!reader)
        throw rtl::Exception("The plug-in's options cannot be read");
    rtl::BOOL32 value = 0;
    rtl::CheckResult(reader->ReadBool(kFirmwareSection, AutoCheckKey(uniqueId), rtl::ToBool32(true), value));
    return rtl::FromBool32(value);
}

void TFirmwareUpdateManager::SetAutoUpdateCheck(const std::string& uniqueId, bool check) {
    rtl::ComPtr<IOptionsWriter> writer;
    rtl::CheckResult(PluginOptions()->GetWriter(rtl::Utf8ToUtf16(kServerName), writer.put()));
    if (!writer)
        throw rtl::Exception("The plug-in's options cannot be written");
    rtl::CheckResult(writer->WriteBool(kFirmwareSection, AutoCheckKey(uniqueId), rtl::ToBool32(check)));
}

// Boards without a unique id are left out: they cannot be told apart, and the workspace refuses to
// act on them.
void TFirmwareUpdateManager::CheckBoards() {
    // Scans inside a wizard that ProgramFirmware opened leave the queue and the timer as they are;
    // ProgramFirmware checks again once its flag is back.
    if (FProgrammingInProgress)
        return;
    // The queue is rebuilt from nothing on each scan, so a board that went away leaves it; the
    // offered list is never cleared here.
    FQueue->Clear();
    const auto workspace = NexusWorkspace;
    const int32_t count = workspace ? workspace->GetBoardCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto link = workspace->GetBoard(i);
        rtl::ComPtr<INexusDevice> board;
        if (link)
            rtl::CheckResult(link->GetDevice(board.put()));
        if (!board || !IsBoardController(board.get()))
            continue;
        rtl::ComPtr<IJTagChannel> chain;
        rtl::CheckResult(board->GetChain(chain.put()));
        const bool updateMode = IsInUpdateMode(board.get());
        // A board off any chain, or of a type neither updatable nor in update mode, is skipped
        // before its id is read.
        if (!chain || !(IsUpdatableBoard(board.get()) || updateMode))
            continue;
        std::string uniqueId;
        GetBoardUniqueId(board.get(), uniqueId);
        // The queue test keeps a board listed twice in the workspace from being queued twice.
        if (uniqueId.empty() || FOffered->IndexOf(uniqueId) >= 0 || FQueue->IndexOf(uniqueId) >= 0)
            continue;
        // A board in update mode is queued without a catalogue look-up; its version is not
        // compared, and the offer passes 0 for it.
        if (updateMode || IsUpdateAvailable(uniqueId))
            FQueue->Add(uniqueId);
    }
    FQueueTimer->SetEnabled(FQueue->GetCount() > 0);
}

void TFirmwareUpdateManager::TimerTick() {
    // Disabled first, so no tick comes while the modal wizard runs; only CheckBoards enables it
    // again.
    FQueueTimer->SetEnabled(false);
    // A scan inside an open wizard re-arms the timer; the offer waits until the wizard is closed,
    // whose end checks the boards again.
    if (FWizardOpen || FQueue->GetCount() == 0)
        return;
    const std::string uniqueId = FQueue->Get(0);
    // The board went away: the rescan drops it without marking it offered, so it can still be
    // offered when it comes back.
    if (!FindBoardByUniqueId(uniqueId)) {
        CheckBoards();
        return;
    }
    FQueue->Delete(0);
    // Marked offered before the check is read: a board whose automatic check is off is passed over
    // for the manager's life, and boards still queued wait until the next CheckBoards enables the
    // timer.
    FOffered->Add(uniqueId);
    if (!GetAutoUpdateCheck(uniqueId))
        return;
    OfferUpdate(uniqueId);
    // Requeues the remaining boards, which scans inside the wizard could not offer because
    // FWizardOpen was set.
    CheckBoards();
}

void TFirmwareUpdateManager::OfferUpdate(const std::string& uniqueId) {
    if (FWizardOpen)
        return;
    // The stored check goes into the wizard by reference, and whatever the user left in its box is
    // written back below.
    bool autoCheck = GetAutoUpdateCheck(uniqueId);
    const auto board = FindBoardByUniqueId(uniqueId);
    if (!board)
        return;
    // A board in update mode gets version 0, which VersionToText shows as empty.
    const int32_t version = IsInUpdateMode(board.get()) ? 0 : GetBoardFirmwareVersion(board.get());
    // In test mode the offer is only printed and flushed; no wizard runs and the stored check
    // stays as it was.
    if (IsTestMode()) {
        std::printf("<warning>Firmware update for TR(ID=%s, VERSION=%s) available</warning>\n", uniqueId.c_str(),
                    VersionToText(version).c_str());
        std::fflush(stdout);
        return;
    }
    std::unique_ptr<TFirmwareVersion> release = FCatalogue->GetLatest(ClassIdOf(board.get()));
    if (!release)
        release = std::make_unique<TFirmwareVersion>(); // the user chooses the file in the wizard
    {
        // FWizardOpen is set while the launcher runs, so a nested OfferUpdate, TimerTick or
        // ProgramFirmware returns at once.
        rtl::TTemporaryChange wizardOpen(FWizardOpen, true);
        FLaunchWizard(uniqueId, version, autoCheck, *release);
    }
    // Written whatever the launcher returned.
    SetAutoUpdateCheck(uniqueId, autoCheck);
}

void TFirmwareUpdateManager::ProgramFirmware(const std::string& uniqueId) {
    if (FWizardOpen)
        return;
    {
        // The flag makes every CheckBoards during the wizard return without touching the queue,
        // and marking the board offered keeps the queue timer from offering it again.
        rtl::TTemporaryChange programming(FProgrammingInProgress, true);
        if (!FindBoardByUniqueId(uniqueId))
            return;
        FOffered->Add(uniqueId);
        OfferUpdate(uniqueId);
    }
    CheckBoards();
}

std::string TFirmwareUpdateManager::VersionToText(int32_t version) {
    if (version == 0 || version == -1)
        return {};
    // Example: 0x00010203 gives part(16) = 1, part(8) = 2 and part(0) = 3, so "V1_2_03"; a release
    // of 12 gets no leading zero ("V1_2_12"), and bits 24 to 31 are not shown.
    const auto part = [version](int shift) { return (static_cast<uint32_t>(version) >> shift) & 0xFF; };
    const uint32_t release = part(0);
    return 'V' + std::to_string(part(16)) + "_" + std::to_string(part(8)) + "_" + (release < 10 ? "0" : "") +
           std::to_string(release);
}

} // namespace gorvik
