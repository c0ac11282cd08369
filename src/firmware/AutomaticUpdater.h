// The firmware update wizard's steps: switch the board off, place the platform jumper, switch it
// on in update mode, choose and program the firmware, switch it off, remove the jumper, switch it
// on again and confirm the new version. Each step is a state of the machine; the dialog steps the
// machine on its heartbeat and shows what the states tell its controller.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "firmware/AbstractStateMachine.h"
#include "firmware/UpdaterFormController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gorvik {

// How long a board is given to go off or come back before the ports are scanned again, and how
// long the board is given to settle in update mode before it is programmed, in milliseconds.
inline constexpr uint64_t kUpdaterRescanInterval = 3000;
inline constexpr int32_t kUpdaterPreparationTime = 65000;

class TAutomaticUpdater : public TAbstractStateMachine {
public:
    // Owns the controller; enters the first state for the board the controller names.
    explicit TAutomaticUpdater(std::unique_ptr<TUpdaterFormController> controller);
    // Gives live mode back when the wizard switched it off and ends before programming, then
    // forces a port scan.
    ~TAutomaticUpdater() override;

    TUpdaterFormController& GetController() const { return *FController; }

    // Live mode off for the preparation, remembering whether it was on.
    void SwitchLiveOff();
    // Live mode on for the programming; the wizard has nothing left to give back.
    void SwitchLiveOn();

private:
    std::unique_ptr<TAbstractState> GetInitialState();

    std::unique_ptr<TUpdaterFormController> FController;
    bool FLiveToRestore = false;
};

// The base of the wizard's states: the machine's controller, and no work on entering or leaving.
class TUpdaterState : public TAbstractState {
public:
    explicit TUpdaterState(TAbstractStateMachine& machine);
    void Enter() override {}
    void Leave() override {}

    // The file-name part of a location, "/" read as "\": "https://a/b/fw.bin" gives "fw.bin".
    static std::string GetDisplayFileName(const std::string& location);

protected:
    TUpdaterFormController& Controller() const { return *FController; }
    TAutomaticUpdater& Updater() const;
    // The board the wizard updates; nil while it is not present.
    rtl::ComPtr<INexusDevice> FindBoard() const;
    std::string BoardCaption() const;
    // The Next click, consumed: true once per click.
    bool TakeNextPress();
    void ShowNext();
    void HideNext();

private:
    TUpdaterFormController* FController; // owned by the machine
};

// Both power-off steps: they wait for the board to disappear, scanning every few seconds.
class TPowerOffState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;
    virtual TStateClass GetNextStateClass() const = 0;

protected:
    uint64_t FDueTime = 0;
};

class TNormalStartState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
};

class TForcedUpdateStartState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
};

class TUpdateModeStartState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
};

class TPowerOffBeforeProgramState : public TPowerOffState {
public:
    using TPowerOffState::TPowerOffState;
    TStateClass GetNextStateClass() const override;
};

class TPowerOffAfterProgramState : public TPowerOffState {
public:
    using TPowerOffState::TPowerOffState;
    TStateClass GetNextStateClass() const override;
};

class TAskForJumperOnState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
};

class TAskForJumperOffState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
};

class TPowerOnBeforeProgramState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;

protected:
    // Scans when the due time has passed; nil while the board is absent.
    rtl::ComPtr<INexusDevice> RescanAndFindBoard();
    uint64_t FDueTime = 0;
};

class TPowerOnAfterProgramState : public TPowerOnBeforeProgramState {
public:
    using TPowerOnBeforeProgramState::TPowerOnBeforeProgramState;
    TStateTransition Execute() override;
};

class TPrepareToProgramFlashState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;

private:
    std::string LocationMessage() const;
    // The Next button and the message for the shown location.
    void ShowLocation();
    std::string FShownLocation;
};

class TDelayProgramState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;

private:
    uint64_t FLastTick = 0;
    uint64_t FEndTick = 0;
};

class TProgramFlashState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;
};

class TSuccessfulEndState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override { return TStateTransition::Finish(); }
};

class TUnsuccessfulEndState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override { return TStateTransition::Finish(); }
};

class TFailedDownloadEndState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override { return TStateTransition::Finish(); }
};

class TProgramedWithSameVersionState : public TUpdaterState {
public:
    using TUpdaterState::TUpdaterState;
    void Enter() override;
    TStateTransition Execute() override;
    void Leave() override;
};

} // namespace gorvik
