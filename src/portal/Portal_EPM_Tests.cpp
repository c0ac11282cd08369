#include "portal/Portal_EPM_Tests.h"

namespace gorvik {

GORVIK_EPM_TESTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterEPMTestClasses() {
    RegisterPortalClasses({GORVIK_EPM_TESTS(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
