// The timer component.
#include "vcl/ExtCtrls.h"

#include "vcl/Graphics.h"

#include "os/Messages.h"

namespace vcl {

// The hidden window's procedure turns each WM_TIMER into a call of Timer(), with any exception
// handed to the application's handling; every other message gets the default window handling.
TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    FWindowHandle = os::AllocateHWnd([this](os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
        if (message == os::WM_TIMER) {
            RunHandlingExceptions(this, [this] { Timer(); });
            return os::LRESULT{0};
        }
        return os::DefWindowProc(window, message, wParam, lParam);
    });
}

// FEnabled is cleared first so UpdateTimer only kills the timer and sets no new one, and no
// WM_TIMER can reach the window after it is freed.
TTimer::~TTimer() {
    FEnabled = false;
    UpdateTimer();
    os::DeallocateHWnd(FWindowHandle);
}

// Killing timer id 1 first means each change restarts the count from zero. A new timer is set only
// when the interval is non-zero, the timer is enabled and a handler is assigned.
void TTimer::UpdateTimer() {
    os::KillTimer(FWindowHandle, 1);
    if (FInterval != 0 && FEnabled && FOnTimer)
        if (os::SetTimer(FWindowHandle, 1, FInterval, nullptr) == 0)
            throw EOutOfResources("Not enough timers available");
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == FInterval)
        return;
    FInterval = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    FOnTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::Timer() {
    if (FEnabled && FOnTimer)
        FOnTimer(this);
}

} // namespace vcl
