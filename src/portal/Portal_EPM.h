// The board production and test area's registration, one function per source of its classes, so
// that the portal unit registers the area without compiling its declarations.
#pragma once

namespace gorvik {

void RegisterEPMProductionClasses();
void RegisterEPMTestClasses();
void RegisterEPMResultClasses();

// Every class of the area.
inline void RegisterEPMClasses() {
    RegisterEPMProductionClasses();
    RegisterEPMTestClasses();
    RegisterEPMResultClasses();
}

} // namespace gorvik
