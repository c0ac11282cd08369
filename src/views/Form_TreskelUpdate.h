// The firmware update wizard: the dialog through which the user updates one board's firmware. A
// black side bar with the step's title and an icon or an indicator picture, a large picture of the
// board on which the place to act (power switch or platform jumper) is highlighted, the step's text
// with a progress bar, the buttons Select, Next and Close, and a box to switch the automatic check
// off for this board. The update's state machine (firmware/AutomaticUpdater.h) drives it through
// the form controller below, stepped by the dialog's heartbeat.
#pragma once

#include "RTL/Rt_forms.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "firmware/AutomaticUpdater.h"
#include "firmware/Manage_FirmwareVersions.h"
#include "firmware/UpdaterFormController.h"
#include "rtl/Interfaces.h"
#include "vcl/Types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vcl {
class TButton;
class TImage;
class TTimer;
} // namespace vcl

namespace gorvik {

class TXPCheckBox;
class TXPExtPanel;
class TXPLabel;
class TXPProgressBar;

// Where the indicator routine points on the board picture (left, top, right, bottom).
inline constexpr vcl::TRect kUpdaterPowerSwitchRect{419, 17, 497, 94};
inline constexpr vcl::TRect kUpdaterJumperRect{437, 112, 514, 187};
// The highlight's pen and its animation.
inline constexpr vcl::TColor kUpdaterHighlightColor = 0x0000BDFF; // RGB(255, 189, 0)
inline constexpr int kUpdaterHighlightPenWidth = 3;
inline constexpr int kUpdaterHighlightFrames = 50;
inline constexpr unsigned kUpdaterHighlightFrameDelay = 5;
inline constexpr unsigned kUpdaterHeartbeatInterval = 10;
// While the firmware downloads, the Close button reads this and cuts the transfer off; the dialog
// looks at its messages at least this often (milliseconds).
inline constexpr const char* kUpdaterCancelCaption = "&Cancel";
inline constexpr uint32_t kUpdaterDownloadLookMs = 20;

class TTreskelUpdaterForm : public TServerDialog {
public:
    // The ordinary constructor cannot make a wizard (it knows no board): EInvalidOperation.
    explicit TTreskelUpdaterForm(vcl::TComponent* owner);
    // The wizard for the board with the release to program (not owned; the caller frees it) and
    // the board's firmware version. Enters the first step at once.
    TTreskelUpdaterForm(const std::string& boardId, TFirmwareVersion* release, int32_t version);
    ~TTreskelUpdaterForm() override;
    // Frees the state machine, which forces a port scan.
    void BeforeDestruction() override;

    vcl::TImage* Image_SideBar = nullptr;
    TXPExtPanel* Panel_Side = nullptr;
    TXPLabel* Label_Info = nullptr;
    vcl::TImage* Image_Indicator = nullptr;
    vcl::TImage* Image_Icon = nullptr;
    TXPExtPanel* Panel_Main = nullptr;
    vcl::TImage* Image_Treskel = nullptr;
    TXPExtPanel* Panel_Info = nullptr;
    TXPLabel* Label_Status = nullptr;
    TXPProgressBar* ProgressBar_Prepare = nullptr;
    vcl::TButton* Button_ChooseFirmware = nullptr;
    vcl::TButton* Button_Next = nullptr;
    vcl::TButton* Button_Close = nullptr;
    TXPCheckBox* CheckBox_DiasbleAutoUpdates = nullptr;
    vcl::TTimer* Timer_Heartbeat = nullptr;

    void Button_NextClick(vcl::TObject* sender);
    // Steps the machine with the timer off, so that steps never overlap; the timer runs again
    // also when the step raises.
    void Timer_HeartbeatTimer(vcl::TObject* sender);
    // The user's own firmware file: it becomes the release to program, without a version, and
    // the old version no longer counts.
    void Button_ChooseFirmwareClick(vcl::TObject* sender);

    const std::string& GetBoardId() const { return FBoardId; }
    int32_t GetOldVersion() const { return FOldVersion; }
    bool GetNextPressed() const { return FNextPressed; }
    void SetNextPressed(bool pressed) { FNextPressed = pressed; }
    TFirmwareVersion* GetRelease() const { return FRelease; }
    // Nil once the form is being freed.
    TAutomaticUpdater* GetUpdater() const { return FUpdater.get(); }

    // The board picture fresh from its resource, without highlight.
    void LoadBoardPicture();
    // Shows the indicator picture and draws the highlight from the start rectangle to the target.
    void ShowIndicator(const std::string& pictureName, const vcl::TRect& target);
    // Frame k of the highlight's animation, each edge rounded to the nearest pixel.
    vcl::TRect HighlightFrame(int frame, const vcl::TRect& target) const;

private:
    void BuildControls();

    std::unique_ptr<TAutomaticUpdater> FUpdater;
    std::string FBoardId;
    int32_t FOldVersion = 0;
    bool FNextPressed = false;
    TFirmwareVersion* FRelease = nullptr;
    // The release a file chosen by hand goes into when the wizard was opened without one.
    std::unique_ptr<TFirmwareVersion> FOwnRelease;
};

// The progress reporter of the wizard: the status text over the bar, which moves in whole
// percentage points and is repainted once per point.
class TUpdaterStatusBar : public rtl::Implements<rtl::TInterfacedObject, IPercentCallback> {
public:
    explicit TUpdaterStatusBar(TTreskelUpdaterForm* form) : FForm(form) {}

    rtl::HRESULT BeginProgress(const std::u16string& text, int32_t total) override;
    rtl::HRESULT EndProgress() override;
    rtl::HRESULT StepBy(int32_t count) override;
    rtl::HRESULT Step() override;

private:
    void DoStep();

    TTreskelUpdaterForm* FForm; // not owned
    int32_t FStepCount = 0;
    int32_t FShownPercent = 0;
    int32_t FPercent = 0;
    int32_t FTotal = 0;
};

// What the update's steps do to the wizard dialog.
class TTreskelUpdaterFormController : public TUpdaterFormController {
public:
    explicit TTreskelUpdaterFormController(TTreskelUpdaterForm* form);

    void GetBoardId(std::string& boardId) override;
    bool IsNextPressed() override;
    int32_t GetOldVersion() override;
    void GetFirmwareLocation(std::string& location) override;
    void GetProgressCallback(rtl::ComPtr<IPercentCallback>& callback) override;
    void SetTitle(const std::string& title) override;
    void SetMessage(const std::string& message) override;
    void SetNextPressed(bool pressed) override;
    void SetNextButton(const std::string& caption, bool visible, bool enabled) override;
    void SetCloseButton(const std::string& caption, bool enabled) override;
    void SetSelectVisible(bool visible) override;
    void SetIcon(int32_t icon) override;
    void ShowPowerIndicator(bool on) override;
    void ShowJumperIndicator(bool on) override;
    void HideIndicator() override;
    void SetCloseResultOk() override;
    void SetCloseResultAbort() override;
    bool DownloadFirmware(const std::string& fileName) override;
    void ProgressBegin(const std::string& text, int32_t total) override;
    void ProgressEnd() override;
    void ProgressStepBy(int32_t count) override;

private:
    TTreskelUpdaterForm* FForm; // not owned
    rtl::ComPtr<IPercentCallback> FStatusBar;
};

// The update wizard dialog, run modally for the board with the release to program (its location
// may be empty: the user then chooses a file). autoCheck goes in and comes back as the user left
// the dialog's box. True when the dialog ended with OK. The workbench hands it to the firmware
// update manager as its wizard launcher.
bool RunFirmwareUpdateWizard(const std::string& uniqueId, int32_t version, bool& autoCheck,
                             TFirmwareVersion& release);

} // namespace gorvik
