#include "portal/PortalLibrary.h"

#include "portal/PortalObjects.h"
#include "portal/Portal_DLS_Lists.h"
#include "portal/Portal_FIN.h"
#include "portal/Portal_PRJ_Lists.h"
#include "portal/Portal_PRT_Lists.h"
#include "portal/Portal_PRT_SelfService.h"

// Component library and board production areas.
#include "portal/Portal_EPM.h"
#include "portal/Portal_ULB.h"
#include "serialisation/XMLElements.h"

namespace gorvik {

// Every area's classes; kept apart from the record machinery so a program that needs only the
// machinery links none of the areas.
void InitializePortalObjects() {
    RegisterFINClasses();
    RegisterPRTSessionClasses();
    RegisterPRTAccountClasses();
    RegisterPRTResultClasses();
    RegisterPRTCaseClasses();
    RegisterPRTListClasses();
    RegisterPRTSelfServiceClasses();

    // Projects and training videos.
    RegisterPRJRecordClasses();
    RegisterPRJListClasses();
    RegisterDLSPresentationClasses();
    RegisterDLSTopicClasses();
    RegisterDLSListClasses();
    // Component library and board production areas.
    RegisterULBClasses();
    RegisterEPMClasses();
}

void FinalizePortalObjects() {}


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
