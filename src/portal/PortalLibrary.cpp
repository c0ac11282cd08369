#include "portal/PortalLibrary.h"

#include "portal/PortalObjects.h"
#include "serialisation/XMLElements.h"

namespace gorvik {

void InitializePortalLibrary() {
    InitializeSystemSerialiser();
    InitializeXMLElements();
    InitializePortalObjects();
}

void FinalizePortalLibrary() {
    FinalizePortalObjects();
    FinalizeXMLElements();
    FinalizeSystemSerialiser();
}

} // namespace gorvik
