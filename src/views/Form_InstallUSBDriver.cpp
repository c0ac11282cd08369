// The USB-JTAG driver prompt: asks at start-up whether the latest driver of the USB JTAG cable is
// to be installed, and has the driver installer library do it. Only a process that may install
// drivers is asked; the installer's results are not examined, it reports its own failures.
#include "views/Form_InstallUSBDriver.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_Dialogs.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"

namespace gorvik {

namespace {

constexpr const char16_t* kWarningText =
    u"The latest version of the USB JTAG driver is not installed.\r\nDo you wish to install this driver "
    u"now?\r\nYou need to have administrator rights for this.";

// The old drivers go before the latest one is installed.
void ReplaceUSBJTAGDrivers() {
    UninstallOldVeltraneUSBJTAGDrivers();
    InstallLatestVeltraneUSBJTAGDriver();
}

// Only an elevated process may install drivers on a system with elevation; before it any user is
// asked, as the installer itself tells a user without the rights.
bool MayInstallDrivers() {
    return !IsWindowsVistaOrLater() || GetTokenElevationType() == os::TokenElevationTypeFull;
}

} // namespace

TInstallUSBDriverForm::TInstallUSBDriverForm(vcl::TComponent* owner) : TServerDialog(owner) {
    ReadFormResource([this](vcl::TReader& reader) {
        SetName("InstallUSBDriverForm");
        SetCaption("JTag over USB Driver Installation");
        SetClientSize(377, 133);
        Label_Warning = Place<TXPLabel>(this, this, "Label_Warning", 12, 12, 353, 52);
        reader.ReadComponent(Label_Warning, [&] {
            Label_Warning->SetWordWrap(true);
            Label_Warning->SetUnicodeText(kWarningText);
        });
        CheckBox_CheckAtStartup = Place<TXPCheckBox>(this, this, "CheckBox_CheckAtStartup", 12, 72, 353, 17);
        reader.ReadComponent(CheckBox_CheckAtStartup, [&] {
            CheckBox_CheckAtStartup->SetCaption("Check USB driver installation at startup");
            CheckBox_CheckAtStartup->SetChecked(true);
            CheckBox_CheckAtStartup->SetTabOrder(0);
        });
        Button_Yes = Place<TXPBitBtn>(this, this, "Button_Yes", 209, 100, 75, 25);
        reader.ReadComponent(Button_Yes, [&] {
            Button_Yes->SetCaption("&Yes");
            Button_Yes->SetDefault(true);
            Button_Yes->SetModalResult(vcl::mrYes);
            Button_Yes->SetTabOrder(1);
        });
        Button_No = Place<TXPBitBtn>(this, this, "Button_No", 290, 100, 75, 25);
        reader.ReadComponent(Button_No, [&] {
            Button_No->SetCaption("&No");
            Button_No->SetCancel(true);
            Button_No->SetModalResult(vcl::mrNo);
            Button_No->SetTabOrder(2);
        });
        SetActiveControl(Button_Yes);
    });
}

TInstallUSBDriverForm::~TInstallUSBDriverForm() = default;

uint32_t GetTokenElevationType() {
    os::HANDLE token = nullptr;
    if (!os::OpenProcessToken(os::GetCurrentProcess(), os::TOKEN_QUERY, &token))
        return 0;
    os::DWORD elevation = 0;
    os::DWORD length = 0;
    const bool read =
        os::GetTokenInformation(token, os::TokenElevationType, &elevation, sizeof elevation, &length);
    os::CloseHandle(token);
    return read ? elevation : 0;
}

void CheckUSBJTAGDriver(bool& checkAgain) {
    if (!MayInstallDrivers() || IsLatestVeltraneUSBJTAGDriverInstalled())
        return;
    if (IsTestMode()) {
        ReplaceUSBJTAGDrivers();
        return;
    }
    const auto form = vcl::CreateOwned<TInstallUSBDriverForm>();
    const int answer = form->ShowModal();
    checkAgain = form->CheckBox_CheckAtStartup->GetChecked();
    if (answer == vcl::mrYes)
        ReplaceUSBJTAGDrivers();
}

} // namespace gorvik
