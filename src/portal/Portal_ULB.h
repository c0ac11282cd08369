// The component library area's registration, one function per source of its classes, so that
// the portal unit registers the area without compiling its declarations.
#pragma once

namespace gorvik {

void RegisterULBItemClasses();
void RegisterULBDocumentClasses();
void RegisterULBLifeCycleClasses();
void RegisterULBPurchasingClasses();
void RegisterULBListClasses();
void RegisterULBSupplyListClasses();
void RegisterULBClassInfoClasses();
void RegisterULBBundleClasses();

// Every class of the area.
inline void RegisterULBClasses() {
    RegisterULBItemClasses();
    RegisterULBDocumentClasses();
    RegisterULBLifeCycleClasses();
    RegisterULBPurchasingClasses();
    RegisterULBListClasses();
    RegisterULBSupplyListClasses();
    RegisterULBClassInfoClasses();
    RegisterULBBundleClasses();
}

} // namespace gorvik
