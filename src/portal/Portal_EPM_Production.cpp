/*
 * Defines and registers the board production records.
 */
#include "portal/Portal_EPM_Production.h"

namespace gorvik {

GORVIK_EPM_PRODUCTION(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterEPMProductionClasses() {
    // Built from the table, so each entry gets registered.
    RegisterPortalClasses({GORVIK_EPM_PRODUCTION(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
