#include "RTL/COMPONENTS/XP/XPControls.h"

#include "os/SystemInfo.h"
#include "vcl/Themes.h"

namespace gorvik {

bool& XPLookEnabled() {
    static bool enabled = true;
    return enabled;
}

bool IsWindowsXPOrLater() {
    os::OSVERSIONINFO version;
    os::GetVersionEx(&version);
    return version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion > 0);
}

uint8_t GetXPThemeMode() {
    if (vcl::ThemeServices().GetThemesEnabled())
        return xtmThemed;
    if (!XPLookEnabled())
        return xtmClassic;
    if (IsWindowsXPOrLater())
        return xtmClassic;
    return xtmXPLook;
}

TXPCustomControl::TXPCustomControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csDisplayDragImage);
    SetControlStyle(style);
}

TXPCustomControl::~TXPCustomControl() = default;

bool TXPCustomControl::IsModified() { return false; }

void TXPCustomControl::ClearModified() {}

void TXPCustomControl::Dispatch(vcl::TMessage& message) {
    if (message.Msg == XPM_MODIFIED) {
        XPMModified(message);
        return;
    }
    vcl::TCustomControl::Dispatch(message);
}

void TXPCustomControl::XPMModified(vcl::TMessage& message) {
    if (message.WParam == 1)
        message.Result = IsModified() ? 1 : 0;
    else if (message.WParam == 2)
        ClearModified();
}

} // namespace gorvik
