// The two preferences pages of the plug-in, "General" and "FirmwareUpdates", as the module
// registers them: each function makes a new page form with the owner given.
#pragma once

#include "rtl/Classes.h"

namespace gorvik {

rtl::TObject* CreateFPGAPrefsForm_General(rtl::TObject* owner);
rtl::TObject* CreateFPGAPrefsForm_FirmwareUpdates(rtl::TObject* owner);

} // namespace gorvik
