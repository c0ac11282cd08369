// Parameter texts: the one-line "Name=Value|Name=Value" form in which the host and the plug-in
// pass commands, process invocations, notifications and stored settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gorvik {

// One name and value pair; the name is trimmed, the value trimmed when the pair is created.
class TParameter {
public:
    TParameter(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}

    std::string Name;
    std::string Value;
};

// The parsed form of a parameter text: parameters in text order, owned by the list.
class TParameterList {
public:
    TParameterList() = default;
    TParameterList(const TParameterList&) = delete;
    TParameterList& operator=(const TParameterList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TParameter* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }

    void ClearParameters();
    // Appends name=value with both trimmed; a name that trims to nothing adds nothing.
    void AddParameter(std::string_view name, std::string_view value);
    // Replaces the list with the parameters of a zero-terminated text (nullptr reads as empty).
    void ParseText(const char* text);
    // The same for a text held in a string; a zero character ends the text as it would there.
    void SetText(std::string_view text);

    // The first parameter whose name matches (see SameParameterName); nullptr when none does.
    TParameter* FindParameter(std::string_view name) const;
    // Value emptied first; true and the trimmed value when the name is present.
    bool GetValueString(std::string_view name, std::string& value) const;
    // The library's integer conversion of the value; value untouched on failure.
    bool GetValueInteger(std::string_view name, int32_t& value) const;
    bool GetValueNumber(std::string_view name, int32_t& value) const;
    // True when the name is present; value is whether it says "True" (letter case ignored).
    bool GetValueBoolean(std::string_view name, bool& value) const;

    // The written text: name=value joined by "|", an empty value written as one blank.
    std::string GetText() const;
    void GetText(std::string& text) const { text = GetText(); }
    // Writes the text and its terminating zero into a buffer of `size` characters. When it
    // does not fit, the buffer holds the empty text (if it has room for one) and false returns.
    bool WriteToBuffer(char* buffer, size_t size) const;

private:
    std::vector<std::unique_ptr<TParameter>> FItems;
};

// The parameters of a list found by name in constant time: the first of each name, names
// compared as SameParameterName does. The list must outlive the index and stay unchanged.
class TParameterIndex {
public:
    explicit TParameterIndex(const TParameterList& list);
    // The first parameter of that name; nullptr when none has it.
    const TParameter* Find(std::string_view name) const;
    // Value emptied first; true and the value when the name is present.
    bool GetValueString(std::string_view name, std::string& value) const;

private:
    static std::string KeyOf(std::string_view name);
    std::unordered_map<std::string, const TParameter*> FByName;
};

// Name comparison of parameter texts: control characters (codes below 32) at either end are
// ignored, then the texts must have equal length and equal characters with a..z read as A..Z.
bool SameParameterName(std::string_view a, std::string_view b);

// Looks a name up in a zero-terminated text through the shared one-entry parse cache: the text
// is parsed again only when it differs from the one parsed last. False for nil or empty text.
bool FindParameterValue(const char* text, std::string_view name, std::string& value);
bool FindParameterValueStr(std::string_view text, std::string_view name, std::string& value);

// Sets the first parameter of the trimmed name to the trimmed value, or appends it; rewrites the
// text.
void SetParameterValue(std::string& text, std::string_view name, std::string_view value);
// The same on a zero-terminated text in a caller's buffer of `size` characters. When the new
// text does not fit, the buffer is left as it was and false returns.
bool SetParameterValueInBuffer(char* buffer, size_t size, std::string_view name, std::string_view value);

// How many times the shared parse cache has parsed a text on this thread (for diagnostics).
uint64_t SharedParameterCacheParseCount();
// Frees the calling thread's shared parse cache (library shut-down).
void FreeSharedParameterCache();

} // namespace gorvik
