/*
 * Defines and registers the document, folder, edit-record, inventory and location record classes.
 */
#include "portal/Portal_ULB_Documents.h"

namespace gorvik {

GORVIK_ULB_DOCUMENTS(GORVIK_PORTAL_IMPLEMENTATION)

void RegisterULBDocumentClasses() {
    RegisterPortalClasses({GORVIK_ULB_DOCUMENTS(GORVIK_PORTAL_CLASS_REFERENCE)});
}

} // namespace gorvik
