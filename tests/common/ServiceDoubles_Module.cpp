// The recording doubles of the plug-in's two preferences pages: plain options forms, each made
// recorded by its page name.
#include "common/ServiceDoubles.h"

#include "RTL/RT_OptionsPages.h"
#include "views/Form_FPGAPrefs.h"

namespace gorvik {

namespace {

rtl::TObject* MakePage(const char* name, rtl::TObject* owner) {
    workbenchtest::RecordServiceCall(std::string("PrefsForm ") + name);
    return new TOptionsForm(dynamic_cast<vcl::TComponent*>(owner));
}

} // namespace

rtl::TObject* CreateFPGAPrefsForm_General(rtl::TObject* owner) { return MakePage("General", owner); }
rtl::TObject* CreateFPGAPrefsForm_FirmwareUpdates(rtl::TObject* owner) { return MakePage("FirmwareUpdates", owner); }

} // namespace gorvik
