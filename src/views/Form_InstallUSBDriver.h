// The prompt that offers the USB-JTAG driver when the latest one is not installed.
#pragma once

namespace gorvik {

// Returns at once when the latest USB-JTAG driver is installed or the system needs no check.
// Otherwise offers its installation in the dialog "JTag over USB Driver Installation", installs it
// when the user agrees, and stores in checkAgain the state of the dialog's box "Check USB driver
// installation at startup".
void CheckUSBJTAGDriver(bool& checkAgain);

} // namespace gorvik
