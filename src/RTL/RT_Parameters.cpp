/*
 * Parses one-line "Name=Value|Name=Value" texts into a list of trimmed pairs that the list owns,
 * looks values up by name, and writes lists back into the same form. Names are compared after
 * control characters at both ends are dropped, with ASCII letter case ignored. TParameterIndex
 * hashes one unchanging list by an upper-cased key for repeated lookups. FindParameterValue keeps
 * a per-thread one-entry cache: a copy of the last text and its parsed list. SetParameterValue
 * parses, changes and rewrites the whole text.
 */
#include "RTL/RT_Parameters.h"

#include "rtl/SysUtils.h"

#include <cstring>

namespace gorvik {

namespace {

// Cuts the view at its first zero character, so a string holding embedded zeros parses as its
// C-string form would.
std::string_view UpToZero(std::string_view text) {
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Only codes below 32 are stripped, so blanks stay: "\tName " compares as "Name ".
std::string_view DropControlEnds(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) < 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 32)
        text.remove_suffix(1);
    return text;
}

// The shared parse cache of FindParameterValue: one list and a copy of the text it holds.
struct TSharedParameterCache {
    TParameterList List;
    std::unique_ptr<std::string> Text;
    uint64_t Parses = 0;
};

// Thread-local, so each thread parses and caches on its own; it is created on the first lookup and
// released by FreeSharedParameterCache.
thread_local std::unique_ptr<TSharedParameterCache> tCache;

} // namespace

bool SameParameterName(std::string_view a, std::string_view b) {
    return rtl::SameText(DropControlEnds(a), DropControlEnds(b));
}

void TParameterList::ClearParameters() { FItems.clear(); }

// Duplicate names are all kept; FindParameter and TParameterIndex both return the first of them.
void TParameterList::AddParameter(std::string_view name, std::string_view value) {
    std::string trimmedName = rtl::Trim(name);
    if (trimmedName.empty())
        return;
    FItems.push_back(std::make_unique<TParameter>(std::move(trimmedName), rtl::Trim(value)));
}

void TParameterList::ParseText(const char* text) { SetText(text ? std::string_view(text) : std::string_view()); }

void TParameterList::SetText(std::string_view text) {
    ClearParameters();
    text = UpToZero(text);
    size_t partStart = 0;
    bool namePending = true;
    std::string_view name;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '\0' || c == '|') {
            if (!namePending)
                AddParameter(name, text.substr(partStart, i - partStart));
            partStart = i + 1;
            namePending = true;
        } else if (c == '=' && namePending) {
            name = text.substr(partStart, i - partStart);
            partStart = i + 1;
            namePending = false;
        }
    }
}

// A linear scan in text order, so the earliest duplicate wins.
TParameter* TParameterList::FindParameter(std::string_view name) const {
    for (const auto& item : FItems)
        if (SameParameterName(item->Name, name))
            return item.get();
    return nullptr;
}

bool TParameterList::GetValueString(std::string_view name, std::string& value) const {
    value.clear();
    const TParameter* p = FindParameter(name);
    if (!p)
        return false;
    value = rtl::Trim(p->Value);
    return true;
}

bool TParameterList::GetValueInteger(std::string_view name, int32_t& value) const {
    std::string text;
    // An empty value fails here before conversion, so value keeps what it held.
    if (!GetValueString(name, text) || text.empty())
        return false;
    return rtl::TryStrToInt(text, value);
}

bool TParameterList::GetValueNumber(std::string_view name, int32_t& value) const {
    return GetValueInteger(name, value);
}

bool TParameterList::GetValueBoolean(std::string_view name, bool& value) const {
    std::string text;
    if (!GetValueString(name, text))
        return false;
    // Any other text, such as "1" or "yes", yields false while the call still returns true.
    value = SameParameterName(text, "True");
    return true;
}

std::string TParameterList::GetText() const {
    std::string text;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0)
            text += '|';
        text += FItems[i]->Name;
        text += '=';
        // An empty value is written as one blank, so no pair ends directly in '='; trimming on the
        // next parse turns it back into an empty value.
        text += FItems[i]->Value.empty() ? std::string(" ") : FItems[i]->Value;
    }
    return text;
}

bool TParameterList::WriteToBuffer(char* buffer, size_t size) const {
    if (!buffer || size == 0)
        return false;
    const std::string text = GetText();
    // The terminating zero needs room as well: "A=1" needs a size of at least 4.
    if (text.size() + 1 > size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

TParameterIndex::TParameterIndex(const TParameterList& list) {
    FByName.reserve(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        FByName.try_emplace(KeyOf(list.Items(i)->Name), list.Items(i));
}

std::string TParameterIndex::KeyOf(std::string_view name) {
    std::string key(DropControlEnds(name));
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

const TParameter* TParameterIndex::Find(std::string_view name) const {
    const auto it = FByName.find(KeyOf(name));
    return it == FByName.end() ? nullptr : it->second;
}

bool TParameterIndex::GetValueString(std::string_view name, std::string& value) const {
    value.clear();
    const TParameter* p = Find(name);
    if (!p)
        return false;
    value = p->Value;
    return true;
}

bool FindParameterValue(const char* text, std::string_view name, std::string& value) {
    value.clear();
    if (!text || *text == '\0')
        return false;
    if (!tCache)
        tCache = std::make_unique<TSharedParameterCache>();
    // Texts are compared by content, so a different pointer holding the same characters reuses the
    // parsed list without counting a parse.
    if (!tCache->Text || *tCache->Text != text) {
        tCache->Text = std::make_unique<std::string>(text);
        tCache->List.ParseText(tCache->Text->c_str());
        ++tCache->Parses;
    }
    const TParameter* p = tCache->List.FindParameter(name);
    if (!p)
        return false;
    value = p->Value;
    return true;
}

bool FindParameterValueStr(std::string_view text, std::string_view name, std::string& value) {
    // A zero-terminated copy is needed because the cache compares and stores C strings.
    const std::string copy(UpToZero(text));
    return FindParameterValue(copy.c_str(), name, value);
}

void SetParameterValue(std::string& text, std::string_view name, std::string_view value) {
    TParameterList list;
    list.SetText(text);
    // A new name is stored trimmed, so it is looked up trimmed too: setting it again then finds it.
    if (TParameter* p = list.FindParameter(rtl::Trim(name)))
        p->Value = rtl::Trim(value);
    else
        list.AddParameter(name, value);
    // The whole text is rewritten, so parts without '=' are dropped and empty values become a
    // blank even when nothing else changed.
    text = list.GetText();
}

bool SetParameterValueInBuffer(char* buffer, size_t size, std::string_view name, std::string_view value) {
    if (!buffer || size == 0)
        return false;
    // strnlen reads at most size characters, even when the buffer holds no zero.
    std::string text(buffer, strnlen(buffer, size));
    SetParameterValue(text, name, value);
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

uint64_t SharedParameterCacheParseCount() { return tCache ? tCache->Parses : 0; }

void FreeSharedParameterCache() { tCache.reset(); }

} // namespace gorvik
