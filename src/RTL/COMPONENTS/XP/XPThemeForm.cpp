#include "RTL/COMPONENTS/XP/XPThemeForm.h"

#include "RTL/COMPONENTS/XP/XPControls.h"

namespace gorvik {

void ApplyXPFormTheme(vcl::TCustomForm* dialog) {
    if (!dialog || GetXPThemeMode() != xtmXPLook)
        return;
    // Mode 1 would attach the self-drawn frame here; without it the system frame stays.
}

} // namespace gorvik
