#include "portal/Portal_PRT_SelfService.h"

namespace gorvik {

void RegisterPRTSelfServiceClasses() {
    RegisterPortalClasses({&TPRT_SelfServiceUser::ClassInfo});
}

} // namespace gorvik
