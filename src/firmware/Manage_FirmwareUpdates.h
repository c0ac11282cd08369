// Firmware upkeep of the development boards as the workspace drives it: after every scan the
// boards that have newer firmware are offered an update once each, and the workspace's questions
// about one board (update available, updatable, automatic check on) are answered here. Boards are
// named by their unique id; a board without one is never offered and never acted on.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "firmware/Manage_FirmwareVersions.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "vcl/ExtCtrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gorvik {

class TFirmwareHostNotificationHandler;

// Runs the update wizard modally for the board with the release to program (its location may be
// empty: the user then chooses a file). autoCheck goes in and comes back as the user left the
// wizard's box. True when the wizard ended with OK. The wizard is a form of a higher layer: whoever
// makes the manager hands it in.
using TFirmwareWizardLauncher =
    std::function<bool(const std::string& uniqueId, int32_t version, bool& autoCheck, TFirmwareVersion& release)>;

// What the workspace asks of the boards' firmware upkeep. The workspace gets its own from whoever
// makes it: the plug-in hands in a TFirmwareUpdateManager, tests a double of their own.
class IFirmwareUpdates {
public:
    virtual ~IFirmwareUpdates() = default;

    // Lets the catalogue's indexer begin.
    virtual void Start() = 0;
    // Queues the boards of the workspace that are to be offered newer firmware.
    virtual void CheckBoards() = 0;
    // Takes the firmware preferences of the workspace.
    virtual void ApplyPreferences() = 0;
    // A board of that id is present and newer firmware is there for it.
    virtual bool IsUpdateAvailable(const std::string& uniqueId) = 0;
    // The board is in update mode.
    virtual bool IsInUpdateMode(INexusDevice* board) = 0;
    // The user asked for the update of the board of that id.
    virtual void ProgramFirmware(const std::string& uniqueId) = 0;
    // The automatic check of the board of that id (on when never set).
    virtual bool GetAutoUpdateCheck(const std::string& uniqueId) = 0;
    virtual void SetAutoUpdateCheck(const std::string& uniqueId, bool check) = 0;
    // A board of that id is present and can take a firmware update.
    virtual bool CanUpdateBoard(const std::string& uniqueId) = 0;
    // The board's unique id; empty for a device that has none.
    virtual std::string UniqueIdOf(INexusDevice* board) = 0;
};

class TFirmwareUpdateManager final : public IFirmwareUpdates {
public:
    // A disabled queue timer, the queue of boards, the boards already offered and the firmware
    // catalogue, whose indexer waits for Start. The firmware preferences are applied when the
    // workspace exists. With a host the manager follows its notification of a changed portal
    // connection preference (code 10), so that the indexer stops connecting at once. Every offer
    // runs the wizard through the launcher; without one the manager cannot be made (Exception).
    explicit TFirmwareUpdateManager(TFirmwareWizardLauncher launcher);
    // Forgets the host's notifications and ends the catalogue's indexer.
    ~TFirmwareUpdateManager() override;
    TFirmwareUpdateManager(const TFirmwareUpdateManager&) = delete;
    TFirmwareUpdateManager& operator=(const TFirmwareUpdateManager&) = delete;

    // Lets the catalogue's indexer begin (and follows the host's notifications, when that could
    // not start at creation).
    void Start() override;
    // A host notification: the change of the portal connection preference refreshes the
    // catalogue's copy of it; anything else is ignored.
    void HandleHostNotification(rtl::IInterface* notification);
    // Unless a user-requested update runs, queues every board of the workspace that is updatable
    // or in update mode, has newer firmware in the catalogue or is in update mode, and was not
    // offered yet.
    void CheckBoards() override;
    // The feed locations and the check interval of the workspace preferences go to the catalogue;
    // nothing without workspace.
    void ApplyPreferences() override;
    // A board of that id is present and the catalogue's latest firmware for its class is newer.
    bool IsUpdateAvailable(const std::string& uniqueId) override;
    // The board type, from the board's JTAG id, is one of the update-mode types.
    bool IsInUpdateMode(INexusDevice* board) override;
    // The board type is one of the types that take a firmware update.
    bool IsUpdatableBoard(INexusDevice* board);
    // The user asked for the update: the board of that id is marked offered, the update wizard
    // runs for it, then the boards are checked again. Nothing when no such board is present or a
    // wizard is open already.
    void ProgramFirmware(const std::string& uniqueId) override;
    // The board's automatic check ("AutoUpdateCheckForBoardID_" and the id in the section
    // "FirmwareUpdates" of the plug-in's options; true when not stored).
    bool GetAutoUpdateCheck(const std::string& uniqueId) override;
    void SetAutoUpdateCheck(const std::string& uniqueId, bool check) override;
    // A board of that id is present and updatable or in update mode.
    bool CanUpdateBoard(const std::string& uniqueId) override;
    // GetBoardUniqueId of the board.
    std::string UniqueIdOf(INexusDevice* board) override;

    // The queue timer's tick: offers the first queued board whose automatic check is on.
    void TimerTick();
    // The notes timer's tick (it runs from Start on): each line the catalogue's passes have left
    // for the user goes to the host's Messages panel (class "Firmware"); nothing without a host.
    void ReportCatalogueNotes();
    // Offers the board the catalogue's latest release through the wizard launcher (in test mode
    // prints the offer instead) and stores the automatic check the wizard returns. Nothing while a wizard
    // is open, so that a scan inside the wizard cannot open a second one.
    void OfferUpdate(const std::string& uniqueId);

    // "V1_2_03" for version 1.2.3; empty for 0 and -1.
    static std::string VersionToText(int32_t version);

    // What tests look at.
    const rtl::TStrings& GetQueue() const { return *FQueue; }
    const rtl::TStrings& GetOffered() const { return *FOffered; }
    vcl::TTimer* GetQueueTimer() const { return FQueueTimer.get(); }
    vcl::TTimer* GetNotesTimer() const { return FNotesTimer.get(); }
    TFirmwareManager* GetCatalogue() const { return FCatalogue.get(); }

private:
    TFirmwareWizardLauncher FLaunchWizard;
    bool FProgrammingInProgress = false;
    bool FWizardOpen = false;
    std::unique_ptr<rtl::TStringList> FQueue;
    std::unique_ptr<rtl::TStringList> FOffered;
    std::unique_ptr<vcl::TTimer> FQueueTimer;
    std::unique_ptr<vcl::TTimer> FNotesTimer;
    std::unique_ptr<TFirmwareManager> FCatalogue;
    rtl::ComPtr<IClient> FClient;
    rtl::ComPtr<INotificationHandler> FHandler;
    TFirmwareHostNotificationHandler* FHandlerObject = nullptr; // FHandler's object, to detach it

    void FollowHostNotifications();
};

// A board controller's unique id: for the board types with an identity, attached to a chain, the
// value "UniqueId_TR" of its parameter "TreskelConfiguration"; empty for any other device.
void GetBoardUniqueId(INexusDevice* board, std::string& uniqueId);
// The board class of the catalogue, "ClassId_TR" of the same parameter; empty likewise.
void GetBoardClassId(INexusDevice* board, std::string& classId);
// The first board controller of the workspace, attached to a chain, whose unique id is the id
// (ASCII letter case ignored); nil for the empty id, without workspace, and when none is.
rtl::ComPtr<INexusDevice> FindBoardByUniqueId(const std::string& uniqueId);

// The board-type sets of a board controller, from its JTAG id.
bool IsBoardWithIdentity(INexusDevice* board);
bool IsUpdatableBoardType(INexusDevice* board);
bool IsBoardInUpdateMode(INexusDevice* board);
// The board's firmware version: its JTAG user code, -1 when it cannot be read.
int32_t GetBoardFirmwareVersion(INexusDevice* board);

} // namespace gorvik
