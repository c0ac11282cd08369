/*
 * Defines and registers the area's result classes.
 */
#include "portal/Portal_EPM_Results.h"

namespace gorvik {

GORVIK_EPM_RESULTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterEPMResultClasses() {
    // Follows the table, so nothing here is kept by hand.
    RegisterPortalClasses({GORVIK_EPM_RESULTS(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
