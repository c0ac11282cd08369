// The prompt that offers the USB-JTAG driver when the latest one is not installed.
#pragma once

#include "RTL/Rt_forms.h"

#include <cstdint>

namespace gorvik {

class TXPLabel;
class TXPCheckBox;
class TXPBitBtn;

// The dialog "JTag over USB Driver Installation": the warning, the box "Check USB driver
// installation at startup" (ticked) and the buttons Yes (default) and No (cancel). It has no
// behaviour of its own: the buttons close it with their modal results.
class TInstallUSBDriverForm : public TServerDialog {
public:
    explicit TInstallUSBDriverForm(vcl::TComponent* owner);
    ~TInstallUSBDriverForm() override;

    TXPLabel* Label_Warning = nullptr;
    TXPCheckBox* CheckBox_CheckAtStartup = nullptr;
    TXPBitBtn* Button_Yes = nullptr;
    TXPBitBtn* Button_No = nullptr;
};

// The elevation type of this process's token: 1 default (no split token), 2 full (elevated),
// 3 limited; 0 when the token cannot be opened or the type not read.
uint32_t GetTokenElevationType();

// Returns at once when the system is Vista or later and the process is not elevated, or when the
// latest USB-JTAG driver is installed. In test mode it replaces the old drivers by the latest one
// without asking. Otherwise it offers the installation in the dialog, installs the driver when the
// user answers Yes, and stores in checkAgain the state of the dialog's box "Check USB driver
// installation at startup", whichever way the dialog was closed. Where it does not show the
// dialog, checkAgain keeps its value.
void CheckUSBJTAGDriver(bool& checkAgain);

} // namespace gorvik
