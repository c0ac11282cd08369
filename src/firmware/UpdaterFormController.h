// What the firmware update wizard's steps ask of the wizard dialog: the board and firmware in
// question, the Next button's click, and the dialog's texts, buttons, pictures and progress. The
// steps never touch a control themselves, so the dialog and a test can stand behind this alike.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

// The step icons of SetIcon; any other value shows none.
inline constexpr int32_t kUpdaterIconNone = 0;
inline constexpr int32_t kUpdaterIconSuccess = 1;
inline constexpr int32_t kUpdaterIconError = 2;
inline constexpr int32_t kUpdaterIconAlert = 3;

class TUpdaterFormController {
public:
    virtual ~TUpdaterFormController() = default;

    // The unique id of the board being updated.
    virtual void GetBoardId(std::string& boardId) = 0;
    // The Next button was clicked since the flag was last cleared.
    virtual bool IsNextPressed() = 0;
    // The board's firmware version when the wizard opened; 0 when there is none to compare with.
    virtual int32_t GetOldVersion() = 0;
    // Where the firmware to program lies; empty while none is chosen.
    virtual void GetFirmwareLocation(std::string& location) = 0;
    // The dialog's progress reporter, which the board's programming reports to.
    virtual void GetProgressCallback(rtl::ComPtr<IPercentCallback>& callback) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetMessage(const std::string& message) = 0;
    virtual void SetNextPressed(bool pressed) = 0;
    // An empty caption leaves the button's caption as it is.
    virtual void SetNextButton(const std::string& caption, bool visible, bool enabled) = 0;
    virtual void SetCloseButton(const std::string& caption, bool enabled) = 0;
    // Shows or hides the firmware file choice.
    virtual void SetSelectVisible(bool visible) = 0;
    virtual void SetIcon(int32_t icon) = 0;
    // The board picture's power switch on or off, the platform jumper placed or removed.
    virtual void ShowPowerIndicator(bool on) = 0;
    virtual void ShowJumperIndicator(bool on) = 0;
    virtual void HideIndicator() = 0;
    // What closing the dialog from now on ends it with.
    virtual void SetCloseResultOk() = 0;
    virtual void SetCloseResultAbort() = 0;
    // Copies or downloads the chosen firmware into the file; false (and no file content to
    // program) unless the whole firmware arrived.
    virtual bool DownloadFirmware(const std::string& fileName) = 0;
    virtual void ProgressBegin(const std::string& text, int32_t total) = 0;
    virtual void ProgressEnd() = 0;
    virtual void ProgressStepBy(int32_t count) = 0;
};

} // namespace gorvik
