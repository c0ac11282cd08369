/*
 * Defines and registers the training-video area's first six record classes.
 */
#include "portal/Portal_DLS_Presentations.h"

namespace gorvik {

// Expands the same table that the header expands.
GORVIK_DLS_PRESENTATIONS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterDLSPresentationClasses() {
    // Kept by hand to match the table's six entries.
    RegisterPortalClasses({
        &TDLS_Category::ClassInfo,
        &TDLS_CategoryUsage::ClassInfo,
        &TDLS_Chapter::ClassInfo,
        &TDLS_Cuepoint::ClassInfo,
        &TDLS_Presentation::ClassInfo,
        &TDLS_Presenter::ClassInfo,
    });
}

} // namespace gorvik
