// The timer component, and (with the controls) panels, images, shapes and bevels.
#pragma once

#include "vcl/Classes_Components.h"

#include "os/WinTypes.h"

namespace vcl {

// Calls OnTimer every Interval milliseconds of the system clock while it is enabled, has an
// interval and has a handler; it runs through the message loop (WM_TIMER of its own hidden
// window). An exception in the handler goes to the application's exception handling.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned interval);
    const TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    os::HWND FWindowHandle = nullptr;
    unsigned FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
};

} // namespace vcl
