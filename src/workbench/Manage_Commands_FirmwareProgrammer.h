// The firmware programmer of the second-generation development board, which takes its firmware
// through its soft processor; the command set's firmware action runs it.
#pragma once

#include "devices/Manage_Interfaces.h"

#include <string>

namespace gorvik {

// Programs the board's firmware from the hex file (asked for when fileName is empty). Without a
// port the one port whose soft devices hold a "VRX4100A" processor is programmed; none or more
// than one is shown as an error. A failure on the chosen port is shown as an error too.
void ProgramBoardFirmware(const std::string& fileName, INexusPort_Internal* port);

} // namespace gorvik
