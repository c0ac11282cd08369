// The table-driven check of the portal classes. Each row gives a class as the catalogue tables
// give it: class name, registered name, base and fields in order, e.g.
//   {"TFIN_ExchangeRate", "FIN_ExchangeRate", "PRT_Object", "AutoName string; CurrencyCode string; Rate
//   double"}
// Field types: string, integer, boolean, double, date-time, "enumeration Type(a|b|c)",
// "record TClass", "list of TClass". From a row the harness renders the XML a class must write,
// independently of the class's own declaration.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace gorvik::test {

struct TPortalClassRow {
    const char* ClassName;
    const char* Registered; // "" for a class that is not registered
    const char* Base;       // "PRT_Object", "PRT_Result" or "PortalSerializable"
    const char* Fields;
};

struct TFieldSpec {
    std::string Name;
    std::string Type;                // string, integer, boolean, double, date-time, enumeration, record, list
    std::string TypeName;            // enumeration type
    std::vector<std::string> Values; // enumeration value names
    std::string Class;               // record or list item class
};

// A row as the test list shows it.
inline void PrintTo(const TPortalClassRow& row, std::ostream* os) {
    *os << row.ClassName << " registered as \"" << row.Registered << "\", based on " << row.Base;
}

// The rows of every area's classes.
const std::vector<TPortalClassRow>& PortalClassRows();
// The rows of the component library and the board production and test areas.
const std::vector<TPortalClassRow>& LibraryClassRows();
// Rows of the classes declared only for the tests.
const std::vector<TPortalClassRow>& TestClassRows();

// The row of a class in either table (the three bases answer with their own fields).
const TPortalClassRow* FindClassRow(const std::string& className);
// The fields of the row, the base's first.
std::vector<TFieldSpec> AllFields(const TPortalClassRow& row);

// The XML text of an object of the row's class written into an element named "Result": with every
// field filled by a distinct value (filled), or as a new object holds them; with or without type
// attributes.
std::string RenderObject(const TPortalClassRow& row, bool filled, bool typed);

} // namespace gorvik::test
