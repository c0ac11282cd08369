// The base of the self-drawn controls and the library-wide switches they consult: the XP-look
// switch, the theme mode the controls paint in, and the modified-value query that preferences
// pages send to every control.
#pragma once

#include "os/Messages.h"
#include "vcl/Controls.h"

#include <cstdint>

namespace gorvik {

// Asks a control about its value: wParam 1 answers 1 when the value differs from the one last
// accepted (0 otherwise), wParam 2 makes the current value the accepted one. Other wParam values
// are ignored.
constexpr os::UINT XPM_MODIFIED = os::WM_USER + 1;

// The theme modes: the classic system look, the library's own XP look, the system's visual styles.
constexpr uint8_t xtmClassic = 0;
constexpr uint8_t xtmXPLook = 1;
constexpr uint8_t xtmThemed = 2;

// The XP-look switch, initially true; the framework sets it from the host's preference at start-up.
bool& XPLookEnabled();
// True from system version 5.1 on.
bool IsWindowsXPOrLater();
// Asked afresh on every call: 2 while visual styles are on, else 1 when the XP look is switched on
// and the system is older than 5.1, else 0.
uint8_t GetXPThemeMode();

// Every self-drawn control derives from this one. It answers XPM_MODIFIED from IsModified and
// ClearModified, which the controls with a value replace.
class TXPCustomControl : public vcl::TCustomControl {
public:
    explicit TXPCustomControl(vcl::TComponent* owner);
    ~TXPCustomControl() override;

    // Whether the value differs from the value last accepted; false in the base.
    virtual bool IsModified();
    // Takes the current value as the accepted one; nothing in the base.
    virtual void ClearModified();

protected:
    void Dispatch(vcl::TMessage& message) override;
    virtual void XPMModified(vcl::TMessage& message);
};

} // namespace gorvik
