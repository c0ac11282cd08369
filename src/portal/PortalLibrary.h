// Load and unload of the serialisation framework and the portal record model: the unit
// initialisations in link order (the serialiser registers nothing, the XML unit "schema", the
// portal unit every portal class), and at unload the finalisations, the registry freed last.
#pragma once

namespace gorvik {

void InitializePortalLibrary();
void FinalizePortalLibrary();

} // namespace gorvik
