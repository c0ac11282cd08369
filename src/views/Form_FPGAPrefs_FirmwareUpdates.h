// The "FirmwareUpdates" preferences page: how often the firmware catalogue is refreshed and the
// ordered list of firmware index locations, both kept in the workbench preferences. While the
// portal connection preference does not allow connections the page says so and locks both; it
// follows changes of that preference through the host's notification with code 10.
#pragma once

#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/RT_OptionsPages.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"
#include "vcl/ExtCtrls.h"
#include "views/Frame_FirmwareProviders.h"

#include <cstdint>
#include <string>

namespace gorvik {

// The refresh intervals the page offers, in minutes, by their place in the frequency box.
inline constexpr int32_t kFirmwareCheckNever = 0;
inline constexpr int32_t kFirmwareCheckDaily = 1440;

// The receiver of the host's notifications on behalf of the page. The page holds it; the host
// keeps a plain pointer to it until the page unregisters it.
class TFirmwareUpdatesNotificationHandler;

class TFPGAPrefsForm_FirmwareUpdates : public TOptionsForm {
public:
    // Builds the page and registers its notification handler with the host (when there is one).
    explicit TFPGAPrefsForm_FirmwareUpdates(vcl::TComponent* owner);
    // Unregisters the handler first.
    ~TFPGAPrefsForm_FirmwareUpdates() override;

    // The frequency box and the list are enabled exactly when the portal connection preference is
    // "Connect"; the warning panel shows exactly when it is not. Raises when the preference cannot
    // be read.
    void UpdateConnectionState();
    // A host notification offering IHostNotification with code 10 runs UpdateConnectionState;
    // every other notification is ignored.
    void HandleNotification(rtl::IInterface* notification);

    // The interval the frequency box stands for: 0 for "Never", 1440 for "Once a day".
    int32_t ChosenInterval() const;
    // The frame's locations, one per line, each followed by a line break.
    std::string JoinedLocations() const;

    // ---- Designed controls
    TXPExtPanel* Panel_ConnectWithVeltrane = nullptr;
    vcl::TImage* Image_DoNotConnect = nullptr;
    TXPLabel* Label_ConnectionWarning = nullptr;
    TXPExtPanel* Panel1 = nullptr;
    TXPLabel* Label1 = nullptr;
    TXPComboBox* ComboBox_Frequency = nullptr;
    TFirmwareProvidersFrame* FirmwareProvidersFrame = nullptr;

protected:
    // Reads the provider list and the interval into the controls, then the connection state.
    // Without a workspace only the connection state is shown.
    void DoLoadValues() override;
    // Whether the joined locations differ exactly from the stored list, or else the chosen
    // interval from the stored one; false without a workspace. The controls are not asked.
    bool DoGetModified() override;
    // Stores the joined locations, then the chosen interval; nothing without a workspace.
    void DoSaveValues() override;
    // 15: the preferences changed.
    int32_t DoGetPageFlags() override;
    // The maker's firmware web server alone, checked once a day.
    void DoSetDefaults() override;

private:
    void ReadDesign(vcl::TReader& reader);
    void ReadWarningPanel(vcl::TReader& reader);
    void ReadFrequencyPanel(vcl::TReader& reader);
    // Shows the interval: 0 as "Never", any other value as "Once a day".
    void ShowInterval(int32_t minutes);
    // The workbench preferences; nullptr while there is no workspace.
    static rtl::ComPtr<INexusWorkbenchPreferences_Internal> Preferences();

    rtl::ComPtr<TFirmwareUpdatesNotificationHandler> FHandler;
    // The host the handler is registered with.
    rtl::ComPtr<IClient> FClient;
};

} // namespace gorvik
