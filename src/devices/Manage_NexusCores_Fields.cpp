// The field-table engine of the design cores: the converters, and loading, saving, comparing,
// answering and generating every field of a kind from its tables.
#include "devices/Manage_NexusCores_Fields.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace gorvik {

namespace {

// Only "True", ignoring ASCII case, counts as true; any other text, including "", "1" or "yes",
// counts as false.
bool IsTrueText(std::string_view text) { return SameTextAscii(text, "True"); }
// Any text but "Falling", ignoring ASCII case, counts as rising, including an empty or unknown
// one.
bool IsFallingText(std::string_view text) { return SameTextAscii(text, "Falling"); }
std::string TrueFalse(bool value) { return value ? "True" : "False"; }

// ---- Converters ------------------------------------------------------------------------------------

std::string& TextOf(const TCoreField& field, TNexusCore& core) { return core.*field.TextMember; }
// Both overloads resolve the field's text member pointer on the core, so they serve only fields
// built by CoreTextField or CoreExactTextField, whose TextMember is set.
const std::string& TextOf(const TCoreField& field, const TNexusCore& core) { return core.*field.TextMember; }

// The whole value replaces the text, so with EveryOccurrence loading the last occurrence in the
// text is the one kept.
void ReadText(const TCoreField& field, TNexusCore& core, std::string_view value) { TextOf(field, core) = value; }
// The default goes through the same path as a loaded value, so a default is written exactly as a
// parameter text would store it.
void ResetText(const TCoreField& field, TNexusCore& core) { ReadText(field, core, field.Default); }
// Write, Answer and Generate of both text converters all give the stored text unchanged.
std::string WriteText(const TCoreField& field, const TNexusCore& core) { return TextOf(field, core); }
// Ignores ASCII case: a stored "Abc" matches a held "ABC".
bool SameTextValue(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    return SameTextAscii(other, TextOf(field, core));
}
// Compares byte for byte: "Abc" and "ABC" differ.
bool SameExactTextValue(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    return other == TextOf(field, core);
}

// Gives the parsed number, or the fallback when the text is no number: "12" gives 12, "x" or ""
// gives the fallback.
int32_t NumberOr(std::string_view text, int32_t otherwise) {
    int32_t value = 0;
    return rtl::TryStrToInt(text, value) ? value : otherwise;
}
// A default that is no number resets to 0.
void ResetNumber(const TCoreField& field, TNexusCore& core) { core.*field.NumberMember = NumberOr(field.Default, 0); }
// A value that is no number falls back to the default, not to the value already held, so an absent
// FirstOccurrence value ("") resets the field.
void ReadNumber(const TCoreField& field, TNexusCore& core, std::string_view value) {
    core.*field.NumberMember = NumberOr(value, NumberOr(field.Default, 0));
}
// Always decimal, which is also what Answer and Generate give for a number field.
std::string WriteNumber(const TCoreField& field, const TNexusCore& core) {
    return rtl::IntToStr(core.*field.NumberMember);
}
// A text that is no number never matches, not even when the core holds its default.
bool SameNumber(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    int32_t number = 0;
    return rtl::TryStrToInt(other, number) && number == core.*field.NumberMember;
}

// Any text but "True" clears the flag, so a later "False" or unreadable occurrence overrides an
// earlier "True".
void ReadBoolean(const TCoreField& field, TNexusCore& core, std::string_view value) {
    core.*field.FlagMember = IsTrueText(value);
}
// CoreBooleanField's default "False" resets the flag to false.
void ResetBoolean(const TCoreField& field, TNexusCore& core) { ReadBoolean(field, core, field.Default); }
std::string WriteBoolean(const TCoreField& field, const TNexusCore& core) { return TrueFalse(core.*field.FlagMember); }
// The other text is true only when it reads "True", so "yes" compares equal to a cleared flag.
bool SameBoolean(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    return IsTrueText(other) == core.*field.FlagMember;
}

// Only 1 is falling; 0 and any other number read as rising.
bool IsFalling(const TCoreField& field, const TNexusCore& core) { return core.*field.NumberMember == 1; }
// CoreClockEdgeField's default "Rising" gives 0.
void ResetClockEdge(const TCoreField& field, TNexusCore& core) {
    core.*field.NumberMember = IsFallingText(field.Default) ? 1 : 0;
}
// With EveryOccurrence loading, one "Falling" anywhere in the text makes the edge falling, and no
// later occurrence turns it back to 0.
void ReadClockEdge(const TCoreField& field, TNexusCore& core, std::string_view value) {
    if (IsFallingText(value))
        core.*field.NumberMember = 1;
}
// Never writes the held number: 1 becomes "Falling", anything else "Rising".
std::string WriteClockEdge(const TCoreField& field, const TNexusCore& core) {
    return IsFalling(field, core) ? "Falling" : "Rising";
}
// Both sides reduce to falling or not, so an empty or unknown other text matches a rising edge.
bool SameClockEdge(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    return IsFallingText(other) == IsFalling(field, core);
}
// The generator asks whether the edge is rising, so a falling edge generates "False" and a rising
// one "True".
std::string GenerateClockEdge(const TCoreField& field, const TNexusCore& core) {
    return TrueFalse(!IsFalling(field, core));
}

// Eight hex digits name an address above 2 GiB, not a negative one.
int64_t AddressOf(std::string_view text) { return static_cast<int64_t>(HexToIntDef(text, 0)); }
// Resets and loads both go through AddressOf, so the default "0" gives address 0.
void ReadAddress(const TCoreField& field, TNexusCore& core, std::string_view value) {
    core.*field.AddressMember = AddressOf(value);
}
void ResetAddress(const TCoreField& field, TNexusCore& core) { ReadAddress(field, core, field.Default); }
// Pads to at least eight hex digits with no prefix: 0x1000 becomes "00001000".
std::string WriteAddress(const TCoreField& field, const TNexusCore& core) {
    return rtl::IntToHex(core.*field.AddressMember, 8);
}
// Compared as numbers, so "1000" and "00001000" match.
bool SameAddress(const TCoreField& field, const TNexusCore& core, std::string_view other) {
    return AddressOf(other) == core.*field.AddressMember;
}
// Decimal for GetParameterValue: 0x1000 answers "4096".
std::string AnswerAddress(const TCoreField& field, const TNexusCore& core) {
    return rtl::IntToStr(core.*field.AddressMember);
}

// ---- Walking the tables ------------------------------------------------------------------------------

// The table and those it extends, the one nearest the base first.
std::vector<const TCoreFieldTable*> TablesOf(const TCoreFieldTable& table) {
    // Walks Extends from the given table toward the base, inserting each at the front; for the
    // single-port memory table this gives the memory table, then the single-port table.
    std::vector<const TCoreFieldTable*> tables;
    for (const TCoreFieldTable* t = &table; t; t = t->Extends ? &t->Extends() : nullptr)
        tables.insert(tables.begin(), t);
    return tables;
}

// The parameter text stores the field under the name (see SameParameterName).
bool IsStoredUnder(const TCoreField& field, std::string_view name) {
    // Uses the parameter text's own name rule, where IsAskedFor compares ignoring ASCII case only.
    return SameParameterName(name, field.Name) || (field.Alias && SameParameterName(name, field.Alias));
}

// A caller asks for the field by the name (ASCII case ignored).
bool IsAskedFor(const TCoreField& field, std::string_view name) {
    // Used for HasParameter and GetParameterValue lookups, not for loading.
    return SameTextAscii(name, field.Name) || (field.Alias && SameTextAscii(name, field.Alias));
}

// Whether the other text means the field's value under the name; whenAbsent when it lacks the name.
bool SameUnder(const TCoreField& field, const TNexusCore& core, const TParameterList& others, const char* name,
               bool whenAbsent) {
    // A name the other text lacks gives whenAbsent without reaching the converter; otherwise the
    // converter's Same decides.
    std::string value;
    if (!others.GetValueString(name, value))
        return whenAbsent;
    return field.Converter->Same(field, core, value);
}

bool SameField(const TCoreField& field, const TNexusCore& core, const TParameterList& others) {
    auto same = [&](const char* name, bool whenAbsent) { return SameUnder(field, core, others, name, whenAbsent); };
    // Each identity combines the lookups under the name and the alias differently.
    switch (field.Identity) {
    case TCoreFieldIdentity::Ignored:
        return true;
    case TCoreFieldIdentity::Equal:
        // Both names must be present and match; an other text lacking the alias fails even when
        // the name matches.
        return same(field.Name, false) && (!field.Alias || same(field.Alias, false));
    case TCoreFieldIdentity::EqualUnderEither:
        // The alias is tried only when the name is absent or differs: an other text holding only
        // "CLK_FREQ_MHZ=50" matches a held "50".
        return same(field.Name, false) || (field.Alias && same(field.Alias, false));
    case TCoreFieldIdentity::EqualWhenPresent:
        // Absent names count as matching, so an other text with neither name matches any value.
        return same(field.Name, true) && (!field.Alias || same(field.Alias, true));
    }
    // Reached only for a value outside the declared identities, which compares unequal.
    return false;
}

} // namespace

// Positional order: Reset, Read, Write, Same, Answer, Generate.
const TCoreConverter kCoreText = {ResetText, ReadText, WriteText, SameTextValue, WriteText, WriteText};
const TCoreConverter kCoreExactText = {ResetText, ReadText, WriteText, SameExactTextValue, WriteText, WriteText};
const TCoreConverter kCoreNumber = {ResetNumber, ReadNumber, WriteNumber, SameNumber, WriteNumber, WriteNumber};
const TCoreConverter kCoreBoolean = {ResetBoolean, ReadBoolean, WriteBoolean, SameBoolean, WriteBoolean, WriteBoolean};
const TCoreConverter kCoreClockEdge = {ResetClockEdge, ReadClockEdge,  WriteClockEdge,
                                       SameClockEdge,  WriteClockEdge, GenerateClockEdge};
// An address answers in decimal but is saved and generated in hex.
const TCoreConverter kCoreAddress = {ResetAddress, ReadAddress, WriteAddress, SameAddress, AnswerAddress, WriteAddress};

// Resets every field, whatever its Load, including ByCore ones.
void ResetCoreFields(const TCoreFieldTable& table, TNexusCore& core) {
    for (const TCoreFieldTable* t : TablesOf(table))
        for (const TCoreField& field : t->Fields)
            field.Converter->Reset(field, core);
}

// Each table is loaded in full before the next, base first. Pass one scans the text in order and
// reads every occurrence under a name or alias of the EveryOccurrence fields; pass two reads each
// FirstOccurrence field by its name only. ByCore fields are read by neither.
void LoadCoreFields(const TCoreFieldTable& table, TNexusCore& core, const TParameterList& parameters) {
    for (const TCoreFieldTable* t : TablesOf(table)) {
        for (int i = 0; i < parameters.Count(); ++i) {
            const TParameter& p = *parameters.Items(i);
            for (const TCoreField& field : t->Fields)
                if (field.Load == TCoreFieldLoad::EveryOccurrence && IsStoredUnder(field, p.Name))
                    field.Converter->Read(field, core, p.Value);
        }
        for (const TCoreField& field : t->Fields) {
            if (field.Load != TCoreFieldLoad::FirstOccurrence)
                continue;
            std::string value;
            // The lookup result is not checked: an absent parameter leaves value empty and it is
            // read anyway, so a text field becomes "" and a number field takes its default.
            parameters.GetValueString(field.Name, value);
            field.Converter->Read(field, core, value);
        }
    }
}

// DontSave fields are skipped; the others are written once and set under the name and again under
// the alias, so a saved text carries both names with one value.
void SaveCoreFields(const TCoreFieldTable& table, const TNexusCore& core, std::string& text) {
    for (const TCoreFieldTable* t : TablesOf(table))
        for (const TCoreField& field : t->Fields) {
            if (!field.Saved)
                continue;
            const std::string value = field.Converter->Write(field, core);
            SetCoreParameterValue(text, field.Name, value);
            if (field.Alias)
                SetCoreParameterValue(text, field.Alias, value);
        }
}

// Stops at the first field that does not match; Ignored fields always pass inside SameField.
bool SameCoreFields(const TCoreFieldTable& table, const TNexusCore& core, const TParameterList& others) {
    for (const TCoreFieldTable* t : TablesOf(table))
        for (const TCoreField& field : t->Fields) {
            // The count is this core's: with CountedFrom 3, ClkC_Operation is skipped while this
            // core's count is 2.
            if (field.CountedBy && core.*field.CountedBy < field.CountedFrom)
                continue;
            if (!SameField(field, core, others))
                return false;
        }
    return true;
}

// Only the Announced flag counts, not whether the field is answered or saved.
bool AnnouncesCoreField(const TCoreFieldTable& table, std::string_view name) {
    for (const TCoreFieldTable* t : TablesOf(table))
        for (const TCoreField& field : t->Fields)
            if (field.Announced && IsAskedFor(field, name))
                return true;
    return false;
}

// The first answered field in table order wins, base first; an empty answer cannot be told from no
// such field.
std::string AnswerCoreField(const TCoreFieldTable& table, const TNexusCore& core, std::string_view name) {
    for (const TCoreFieldTable* t : TablesOf(table))
        for (const TCoreField& field : t->Fields)
            if (field.Answered && IsAskedFor(field, name))
                return field.Converter->Answer(field, core);
    return {};
}

// Each table's lead is appended even when none of its fields is generated; every field adds
// "|name=value", such as "|Depth=1024".
void GenerateCoreFields(const TCoreFieldTable& table, const TNexusCore& core, std::string& text) {
    for (const TCoreFieldTable* t : TablesOf(table)) {
        text += t->GeneratorLead;
        for (const TCoreField& field : t->Fields) {
            if (!field.GeneratorName)
                continue;
            const std::string value = field.Converter->Generate(field, core);
            // GenerateUnlessEmpty fields drop out when empty: an empty Memory_ByteIndex adds no
            // "|ByteIndex=".
            if (field.GeneratedUnlessEmpty && value.empty())
                continue;
            // Checked before appending, so a raising check leaves this field out while the fields
            // before it stay appended.
            CheckParameterTextValue(field.GeneratorName, value);
            text += std::string("|") + field.GeneratorName + "=" + value;
        }
    }
}

} // namespace gorvik
