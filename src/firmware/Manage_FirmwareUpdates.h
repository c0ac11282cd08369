// Firmware upkeep of the development boards as the workspace drives it: after every scan the
// boards that have newer firmware are offered an update once each, and the workspace's questions
// about one board (update available, updatable, automatic check on) are answered here. Boards are
// named by their unique id.
#pragma once

#include "RTL/Rt_NexusDevices.h"

#include <string>

namespace gorvik {

class TFirmwareUpdateManager {
public:
    // A disabled queue timer, the queue of boards, the boards already offered and the firmware
    // catalogue, whose indexer waits for Start. The firmware preferences are applied when the
    // workspace exists.
    TFirmwareUpdateManager();
    // Ends the catalogue's indexer.
    ~TFirmwareUpdateManager();
    TFirmwareUpdateManager(const TFirmwareUpdateManager&) = delete;
    TFirmwareUpdateManager& operator=(const TFirmwareUpdateManager&) = delete;

    // Lets the catalogue's indexer begin.
    void Start();
    // Unless a user-requested update runs, queues every board of the workspace that is updatable
    // or in update mode, has newer firmware in the catalogue or is in update mode, and was not
    // offered yet.
    void CheckBoards();
    // The feed locations and the check interval of the workspace preferences go to the catalogue;
    // nothing without workspace.
    void ApplyPreferences();
    // A board of that id is present and the catalogue's latest firmware for its class is newer.
    bool IsUpdateAvailable(const std::string& uniqueId);
    // The board type, from the board's JTAG id, is one of the update-mode types.
    bool IsInUpdateMode(INexusDevice* board);
    // The user asked for the update: the board of that id is marked offered, the update wizard
    // runs for it, then the boards are checked again. Nothing when no such board is present.
    void ProgramFirmware(const std::string& uniqueId);
    // The board's automatic check ("AutoUpdateCheckForBoardID_" and the id in the section
    // "FirmwareUpdates" of the plug-in's options; true when not stored).
    bool GetAutoUpdateCheck(const std::string& uniqueId);
    void SetAutoUpdateCheck(const std::string& uniqueId, bool check);
    // A board of that id is present and updatable or in update mode.
    bool CanUpdateBoard(const std::string& uniqueId);
};

// A board controller's unique id: for the known board types the value "UniqueId_TR" of its
// parameter "TreskelConfiguration"; empty for any other device.
void GetBoardUniqueId(INexusDevice* board, std::string& uniqueId);

} // namespace gorvik
