// The parameters of the design cores, each declared once in its kind's field table: the name a
// parameter text stores it under, the field that holds it, its converter, its first value and where
// it takes part besides loading. One engine loads, saves, compares and answers the fields and writes
// the core-generator text from the tables. Only the design-core unit includes this header.
#pragma once

#include "devices/Manage_NexusCores.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gorvik {

class TParameterList;
struct TCoreField;

// How a field's value is read from and written into parameter texts.
struct TCoreConverter {
    // Gives a new core the field's default.
    void (*Reset)(const TCoreField& field, TNexusCore& core);
    // Reads one occurrence of the parameter.
    void (*Read)(const TCoreField& field, TNexusCore& core, std::string_view value);
    // The value as a parameter text stores it.
    std::string (*Write)(const TCoreField& field, const TNexusCore& core);
    // Whether a value stored by another core means the field's value.
    bool (*Same)(const TCoreField& field, const TNexusCore& core, std::string_view other);
    // The answer of GetParameterValue.
    std::string (*Answer)(const TCoreField& field, const TNexusCore& core);
    // The value in the core-generator text.
    std::string (*Generate)(const TCoreField& field, const TNexusCore& core);
};

// A text; compared ignoring ASCII case.
extern const TCoreConverter kCoreText;
// A text compared exactly.
extern const TCoreConverter kCoreExactText;
// A decimal number; the default when the text is no number; compared as a number.
extern const TCoreConverter kCoreNumber;
// "True" or "False"; true exactly for "True" ignoring ASCII case.
extern const TCoreConverter kCoreBoolean;
// 0 rising, 1 falling, stored as "Rising" or "Falling". Only "Falling" changes a loaded edge; the
// generator text asks whether the edge is rising.
extern const TCoreConverter kCoreClockEdge;
// Hexadecimal (eight digits at least, no prefix), read as an unsigned 32-bit value; answered in
// decimal.
extern const TCoreConverter kCoreAddress;

// How loading finds the field's value.
enum class TCoreFieldLoad : uint8_t {
    EveryOccurrence, // each occurrence of its names, in text order
    FirstOccurrence, // the first occurrence of its name; absent reads as an empty value
    ByCore,          // the core reads it itself
};

// How IsSameAs weighs the field against the other core's saved text.
enum class TCoreFieldIdentity : uint8_t {
    Ignored,
    Equal,             // present and the same under its name and under its alias
    EqualUnderEither,  // present and the same under its name, or else under its alias
    EqualWhenPresent,  // the same wherever the other text has it
};

// One field of a core kind. Member pointers are those of the kind's class seen from the base, so
// a table is used only on cores of its own kind.
struct TCoreField {
    const char* Name = nullptr;  // as the parameter text stores it
    const char* Alias = nullptr; // a second name for the same field; nullptr for none
    const TCoreConverter* Converter = nullptr;
    std::string TNexusCore::*TextMember = nullptr; // text converters
    int32_t TNexusCore::*NumberMember = nullptr;   // number and clock edge
    bool TNexusCore::*FlagMember = nullptr;        // Boolean
    int64_t TNexusCore::*AddressMember = nullptr;  // address
    const char* Default = "";                      // a new core's value, as stored
    TCoreFieldLoad Load = TCoreFieldLoad::EveryOccurrence;
    bool Saved = true;
    TCoreFieldIdentity Identity = TCoreFieldIdentity::Ignored;
    // Compared only while the count field is at least CountedFrom.
    int32_t TNexusCore::*CountedBy = nullptr;
    int32_t CountedFrom = 0;
    bool Announced = false; // named by HasParameter
    bool Answered = false;  // answered by GetParameterValue
    const char* GeneratorName = nullptr; // nullptr: not in the core-generator text
    bool GeneratedUnlessEmpty = false;

    // Builders for the tables: each gives a copy with one property changed.
    constexpr TCoreField AlsoAs(const char* alias) const {
        TCoreField f = *this;
        f.Alias = alias;
        return f;
    }
    constexpr TCoreField DefaultTo(const char* value) const {
        TCoreField f = *this;
        f.Default = value;
        return f;
    }
    constexpr TCoreField LoadFirstOrEmpty() const {
        TCoreField f = *this;
        f.Load = TCoreFieldLoad::FirstOccurrence;
        return f;
    }
    constexpr TCoreField LoadByCore() const {
        TCoreField f = *this;
        f.Load = TCoreFieldLoad::ByCore;
        return f;
    }
    constexpr TCoreField DontSave() const {
        TCoreField f = *this;
        f.Saved = false;
        return f;
    }
    constexpr TCoreField Compare(TCoreFieldIdentity identity = TCoreFieldIdentity::Equal) const {
        TCoreField f = *this;
        f.Identity = identity;
        return f;
    }
    template <class C> constexpr TCoreField CompareFrom(int32_t C::*count, int32_t from) const {
        TCoreField f = Compare();
        f.CountedBy = static_cast<int32_t TNexusCore::*>(count);
        f.CountedFrom = from;
        return f;
    }
    constexpr TCoreField Announce() const {
        TCoreField f = *this;
        f.Announced = true;
        return f;
    }
    constexpr TCoreField Answer() const {
        TCoreField f = *this;
        f.Answered = true;
        return f;
    }
    constexpr TCoreField Generate(const char* name) const {
        TCoreField f = *this;
        f.GeneratorName = name;
        return f;
    }
    constexpr TCoreField GenerateUnlessEmpty(const char* name) const {
        TCoreField f = Generate(name);
        f.GeneratedUnlessEmpty = true;
        return f;
    }
};

template <class C> constexpr TCoreField CoreTextField(const char* name, std::string C::*member) {
    TCoreField field;
    field.Name = name;
    field.Converter = &kCoreText;
    field.TextMember = static_cast<std::string TNexusCore::*>(member);
    return field;
}

template <class C> constexpr TCoreField CoreExactTextField(const char* name, std::string C::*member) {
    TCoreField field = CoreTextField(name, member);
    field.Converter = &kCoreExactText;
    return field;
}

template <class C> constexpr TCoreField CoreNumberField(const char* name, int32_t C::*member) {
    TCoreField field;
    field.Name = name;
    field.Converter = &kCoreNumber;
    field.NumberMember = static_cast<int32_t TNexusCore::*>(member);
    field.Default = "0";
    return field;
}

template <class C> constexpr TCoreField CoreBooleanField(const char* name, bool C::*member) {
    TCoreField field;
    field.Name = name;
    field.Converter = &kCoreBoolean;
    field.FlagMember = static_cast<bool TNexusCore::*>(member);
    field.Default = "False";
    return field;
}

template <class C> constexpr TCoreField CoreClockEdgeField(const char* name, int32_t C::*member) {
    TCoreField field = CoreNumberField(name, member);
    field.Converter = &kCoreClockEdge;
    field.Default = "Rising";
    return field;
}

template <class C> constexpr TCoreField CoreAddressField(const char* name, int64_t C::*member) {
    TCoreField field;
    field.Name = name;
    field.Converter = &kCoreAddress;
    field.AddressMember = static_cast<int64_t TNexusCore::*>(member);
    field.Default = "0";
    return field;
}

// The fields of one class, and the table of the kind it extends.
struct TCoreFieldTable {
    std::span<const TCoreField> Fields;
    // The table of the kind this one extends; nullptr for one that extends the base core.
    const TCoreFieldTable& (*Extends)() = nullptr;
    // What the kind's part of the core-generator text starts with.
    const char* GeneratorLead = "";
};

// The engine. Each operation takes the tables from the one nearest the base outward, ending
// with the given one.

// Gives every field its default.
void ResetCoreFields(const TCoreFieldTable& table, TNexusCore& core);
// Reads the fields from a parsed parameter text; a field whose parameter is absent keeps its value.
void LoadCoreFields(const TCoreFieldTable& table, TNexusCore& core, const TParameterList& parameters);
// Sets the saved fields on the text, in table order. A text value holding "|" raises.
void SaveCoreFields(const TCoreFieldTable& table, const TNexusCore& core, std::string& text);
// Whether the compared fields match another core's parsed saved text.
bool SameCoreFields(const TCoreFieldTable& table, const TNexusCore& core, const TParameterList& others);
// Whether an announced field has the name (ASCII case ignored).
bool AnnouncesCoreField(const TCoreFieldTable& table, std::string_view name);
// The answer of the answered field of that name (ASCII case ignored); empty for none.
std::string AnswerCoreField(const TCoreFieldTable& table, const TNexusCore& core, std::string_view name);
// Appends the generated fields as "|name=value", each table's part after its lead. A text value
// holding "|" raises.
void GenerateCoreFields(const TCoreFieldTable& table, const TNexusCore& core, std::string& text);

} // namespace gorvik
