// The check of a portal class against its row (PortalHarness.h), shared by the test programs of
// every area: created by its registered name (or, when it is not registered, from its class
// reference), written as a new object, read from the XML its row gives and written back with type
// attributes (child order, names, types and values), reparsed and rewritten identically, cloned
// and copied, and copied onto its base class without change.
#pragma once

#include "PortalHarness.h"
#include "PortalTestClasses.h"

#include "portal/PortalLibrary.h"
#include "portal/PortalObjects.h"

#include <string>

namespace gorvik::test {

// Loads the library (and the test classes) for each test, and unloads it afterwards.
class PortalFixture {
public:
    PortalFixture() {
        InitializePortalLibrary();
        RegisterTestPortalClasses();
    }
    ~PortalFixture() { FinalizePortalLibrary(); }
};

// The object's XML text, written into an element "Result".
std::string WriteXML(const rtl::ComPtr<IPortalObject>& object, bool typed);
// Reads the object from XML text.
void ReadXML(const rtl::ComPtr<IPortalObject>& object, const std::string& text);

// The class of a row: by its registered name, or the unregistered class of that name; nullptr
// when there is none.
TSerializableClass ClassOfRow(const TPortalClassRow& row);

// Every check above, with GoogleTest expectations; the library must be loaded.
void CheckPortalClassRow(const TPortalClassRow& row);

} // namespace gorvik::test
