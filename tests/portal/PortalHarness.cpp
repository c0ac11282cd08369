/*
 * Turns catalogue rows into the XML text a portal class is expected to write, without using the
 * classes under test. A row's Fields string is split on semicolons into TFieldSpec entries, and
 * AllFields puts the fields of the whole base chain, found through FindClassRow, in front of the
 * row's own. TRenderer walks those fields depth first and looks up rows again for record and list
 * item classes. FindClassRow searches the portal, library and test tables in that order before the
 * three base rows, so the first matching name wins. RenderObject wraps everything in a root
 * element named Result and joins the lines with CRLF.
 */
#include "PortalHarness.h"

#include <sstream>
#include <stdexcept>

namespace gorvik::test {

namespace {

// Rows for the three bases, searched only after the area tables; TPortalSerializable, with an
// empty Base and empty Fields, ends every base chain.
const TPortalClassRow kBaseRows[] = {
    {"TPortalSerializable", "", "", ""},
    {"TPRT_Object", "", "PortalSerializable",
     "LastModifiedDate date-time; LastRefreshed date-time; GUID string; OwnerGUID string"},
    {"TPRT_Result", "", "PortalSerializable", "Message string; Success boolean"},
};

// Strips only spaces, not tabs or line breaks; an all-space part becomes an empty string, which
// ParseFields then drops.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads the text word by word: the name, the type, then whatever that type needs; for scalar types
// nothing more is read.
TFieldSpec ParseField(const std::string& text) {
    std::istringstream words(text);
    TFieldSpec field;
    words >> field.Name >> field.Type;
    if (field.Type == "enumeration") {
        std::string spec;
        words >> spec; // Type(a|b|c)
        const size_t open = spec.find('(');
        field.TypeName = spec.substr(0, open);
        // The length leaves out the '(' and the closing ')': for "Kind(x|y)" the size is 9 and
        // open is 4, so substr(5, 3) gives "x|y".
        std::string names = spec.substr(open + 1, spec.size() - open - 2);
        std::istringstream parts(names);
        for (std::string name; std::getline(parts, name, '|');)
            field.Values.push_back(name);
    } else if (field.Type == "record") {
        words >> field.Class;
    } else if (field.Type == "list") {
        std::string of;
        // The literal word "of" is read and discarded; the item class follows it.
        words >> of >> field.Class;
    }
    return field;
}

// Empty parts, from a trailing ';' or an empty Fields string, produce no field.
std::vector<TFieldSpec> ParseFields(const char* text) {
    std::vector<TFieldSpec> fields;
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ';');) {
        part = Trimmed(part);
        if (!part.empty())
            fields.push_back(ParseField(part));
    }
    return fields;
}

// Drops the leading character, so "TPRT_Object" gives "PRT_Object", the form used in type
// attributes.
std::string Stem(const std::string& className) {
    return className.substr(1);
}

// Escapes &, < and > for element text only. Every filled string value contains " & ", so each
// filled string field passes through the first branch.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Scalar types map to xsd names, enumerations use their type name, and records and lists use the
// class stem, although a list's attribute is never written.
std::string TypeAttribute(const TFieldSpec& field) {
    if (field.Type == "string")
        return "xsd:string";
    if (field.Type == "integer")
        return "xsd:int";
    if (field.Type == "boolean")
        return "xsd:boolean";
    if (field.Type == "double")
        return "xsd:double";
    if (field.Type == "date-time")
        return "xsd:dateTime";
    if (field.Type == "enumeration")
        return field.TypeName;
    return Stem(field.Class);
}

// Renders XML lines the way the element tree writes them.
class TRenderer {
public:
    // FFilled chooses distinct values instead of a new object's defaults, and FTyped adds xsi:type
    // attributes. FCounter numbers scalar fields in render order across the whole object, nested
    // ones included, so no two filled values are alike.
    TRenderer(bool filled, bool typed) : FFilled(filled), FTyped(typed) {}

    // The element of an object (or of a list item) and its fields.
    void Object(const std::string& name, const std::string& attribute, const TPortalClassRow& row,
                int level) {
        // Swaps in an empty buffer so the fields' lines are collected apart from the lines already
        // written. A nested Object call made during Fields does the same on that buffer. If no
        // lines result, for example for a row with no fields, the element becomes self-closing.
        std::vector<std::string> inner;
        std::swap(inner, FLines);
        Fields(row, level + 1);
        std::swap(inner, FLines);
        if (inner.empty()) {
            Line(level, "<" + name + attribute + " />");
            return;
        }
        Line(level, "<" + name + attribute + ">");
        FLines.insert(FLines.end(), inner.begin(), inner.end());
        Line(level, "</" + name + ">");
    }

    std::string Text() const {
        std::string text;
        for (const auto& line : FLines)
            text += line + "\r\n";
        return text;
    }

private:
    // Four spaces of indent per nesting level.
    void Line(int level, const std::string& text) { FLines.push_back(std::string(4 * level, ' ') + text); }

    void Fields(const TPortalClassRow& row, int level) {
        for (const TFieldSpec& field : AllFields(row))
            Field(field, level);
    }

    void Field(const TFieldSpec& field, int level) {
        const std::string attribute = FTyped ? " xsi:type=\"" + TypeAttribute(field) + "\"" : "";
        const std::string& name = field.Name;
        if (field.Type == "record") {
            // A record is rendered even when unfilled, with its own fields one level deeper.
            Object(name, attribute, Row(field.Class), level);
            return;
        }
        if (field.Type == "list") {
            // An unfilled list is an empty element. A filled one holds exactly two "item"
            // elements, and neither the list nor its items carry a type attribute.
            if (!FFilled) {
                Line(level, "<" + name + " />");
                return;
            }
            Line(level, "<" + name + ">");
            for (int item = 0; item < 2; ++item)
                Object("item", "", Row(field.Class), level + 1);
            Line(level, "</" + name + ">");
            return;
        }
        // Filled values are derived from n: for n = 3, a string field Name gives "Name & 3", an
        // integer 1003, a double "3.5" and a date-time on day 4.
        const int n = ++FCounter;
        std::string value;
        if (field.Type == "string") {
            value = FFilled ? name + " & " + std::to_string(n) : "";
        } else if (field.Type == "integer") {
            value = FFilled ? std::to_string(1000 + n) : "0";
        } else if (field.Type == "boolean") {
            value = FFilled ? "true" : "false";
        } else if (field.Type == "double") {
            value = FFilled ? std::to_string(n) + ".5" : "0";
        } else if (field.Type == "date-time") {
            // An unfilled date-time writes no element at all.
            if (!FFilled)
                return; // 0 is the null value: no element
            // Keeps the day within 1..28: n = 28 gives day 1, and n = 9 gives "10" without the
            // leading zero.
            const int day = 1 + n % 28;
            value = std::string("2009-02-") + (day < 10 ? "0" : "") + std::to_string(day) + "T13:45:07.250Z";
        } else if (field.Type == "enumeration") {
            const size_t count = field.Values.size();
            // A filled value uses an index from 1 to count-1 and so never equals the unfilled
            // Values[0]; for count 3 and n 5 the index is 1 + 5 % 2 = 2. With one value, both
            // cases give Values[0].
            value = (FFilled && count > 1) ? field.Values[1 + n % (count - 1)] : field.Values[0];
        } else {
            throw std::runtime_error("unknown field type " + field.Type + " of " + name);
        }
        // Only unfilled strings arrive here empty, and they become self-closing elements.
        if (value.empty())
            Line(level, "<" + name + attribute + " />");
        else
            Line(level, "<" + name + attribute + ">" + Escaped(value) + "</" + name + ">");
    }

    // A missing row throws instead of rendering a partial object.
    static const TPortalClassRow& Row(const std::string& className) {
        const TPortalClassRow* row = FindClassRow(className);
        if (!row)
            throw std::runtime_error("no row for " + className);
        return *row;
    }

    bool FFilled;
    bool FTyped;
    int FCounter = 0;
    std::vector<std::string> FLines;
};

} // namespace

// Tables are searched in a fixed order, and the first row with a matching ClassName is returned.
const TPortalClassRow* FindClassRow(const std::string& className) {
    for (const auto* rows : {&PortalClassRows(), &LibraryClassRows(), &TestClassRows()})
        for (const auto& row : *rows)
            if (className == row.ClassName)
                return &row;
    for (const auto& row : kBaseRows)
        if (className == row.ClassName)
            return &row;
    return nullptr;
}

// Recursion puts the base's fields first. For a row based on "PRT_Object", the four fields of
// TPRT_Object come before its own. The base name is looked up with "T" in front, and an unknown
// base throws.
std::vector<TFieldSpec> AllFields(const TPortalClassRow& row) {
    std::vector<TFieldSpec> fields;
    if (*row.Base) {
        const TPortalClassRow* base = FindClassRow(std::string("T") + row.Base);
        if (!base)
            throw std::runtime_error(std::string("unknown base ") + row.Base);
        fields = AllFields(*base);
    }
    for (auto& field : ParseFields(row.Fields))
        fields.push_back(std::move(field));
    return fields;
}

// The root element is always "Result" at level 0, with no type attribute even when typed is set.
std::string RenderObject(const TPortalClassRow& row, bool filled, bool typed) {
    TRenderer renderer(filled, typed);
    renderer.Object("Result", "", row, 0);
    return renderer.Text();
}

} // namespace gorvik::test
