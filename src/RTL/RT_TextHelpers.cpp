/*
 * Text helpers for UTF-8 std::string and UTF-16 u16string: conversion between them, adding or
 * removing a leading or trailing character, splitting at a separator, padding by character count
 * rather than byte count, quoting, 256-bit character sets, and hex parsing and formatting. Each
 * function returns a new string, except the Split functions, which move the head out and shorten
 * the text in place.
 */
#include "RTL/RT_TextHelpers.h"

#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

std::string Narrow(std::u16string_view text) { return rtl::Utf16ToUtf8(text); }

std::string IncludeTrailingBackslash(std::string_view text) {
    // Empty input stays empty instead of becoming a lone delimiter, unlike IncludeTrailingChar.
    if (text.empty())
        return {};
    return IncludeTrailingChar(text, rtl::PathDelim);
}

std::string ExcludeTrailingBackslash(std::string_view text) { return ExcludeTrailingChar(text, rtl::PathDelim); }

std::string IncludeTrailingBackslashShort(std::string_view text) {
    std::string out = IncludeTrailingBackslash(text);
    // The cap counts bytes, so a longer result loses its added delimiter and may end inside a
    // multi-byte character.
    if (out.size() > 255)
        out.resize(255);
    return out;
}

std::string IncludeTrailingChar(std::string_view text, char c) {
    std::string out(text);
    // At most one c is added: "a\" stays "a\", "" becomes "\".
    if (out.empty() || out.back() != c)
        out.push_back(c);
    return out;
}

std::string ExcludeTrailingChar(std::string_view text, char c) {
    // Only one trailing c is removed: "a//" becomes "a/".
    if (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return std::string(text);
}

std::string IncludeLeadingChar(std::string_view text, char c) {
    // Empty text gets no leading character.
    if (text.empty() || text.front() == c)
        return std::string(text);
    return std::string(1, c) + std::string(text);
}

namespace {
template <class S, class V>
void SplitAt(S& text, V separator, S& head) {
    // An empty separator counts as not found. Example: "a,b,c" with "," gives head "a" and leaves
    // text "b,c". Without a match the whole text becomes head and text ends empty.
    const size_t at = separator.empty() ? S::npos : text.find(separator);
    if (at == S::npos) {
        head = std::move(text);
        text.clear();
        return;
    }
    head = text.substr(0, at);
    text.erase(0, at + separator.size());
}
} // namespace

void SplitAtSeparator(std::string& text, std::string_view separator, std::string& head) {
    SplitAt(text, separator, head);
}

void SplitAtSeparatorW(std::u16string& text, std::u16string_view separator, std::u16string& head) {
    SplitAt(text, separator, head);
}

int CharacterCount(std::string_view text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte: below 0xC0 (ASCII or a stray continuation byte) is
        // 1, below 0xE0 is 2, below 0xF0 is 3, otherwise 4.
        const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        size_t taken = 1;
        // Only continuation bytes that are actually present are taken, so a truncated sequence
        // still counts as one character and does not swallow the next one.
        while (taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            ++taken;
        i += taken;
    }
    return count;
}

// A zero or negative count yields empty, so text already at or past the width is left unpadded.
std::string RepeatChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }

std::string PadRightWithChar(std::string_view text, char c, int width) {
    // Width counts characters, so "é" (two bytes) padded to 3 gains two fill characters.
    return std::string(text) + RepeatChar(c, width - CharacterCount(text));
}

std::string PadRight(std::string_view text, int width) { return PadRightWithChar(text, ' ', width); }

std::string PadLeft(std::string_view text, char c, int width) {
    return RepeatChar(c, width - CharacterCount(text)) + std::string(text);
}

namespace {
// At least two characters are needed, so a lone '"' is not taken as both quotes.
bool IsQuoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }
} // namespace

std::string QuoteText(std::string_view text) {
    if (IsQuoted(text))
        return std::string(text);
    return '"' + std::string(text) + '"';
}

std::string UnquoteText(std::string_view text) {
    if (!IsQuoted(text))
        return std::string(text);
    return std::string(text.substr(1, text.size() - 2));
}

bool SameTextAscii(std::string_view a, std::string_view b) { return rtl::CompareText(a, b) == 0; }

TCharSet MakeCharSet(std::string_view members) {
    TCharSet set{};
    for (char c : members) {
        const auto code = static_cast<unsigned char>(c);
        // Code k sets bit k%8 of byte k/8; for example, 'A' (65) sets bit 1 of byte 8.
        set[code / 8] = static_cast<uint8_t>(set[code / 8] | (1u << (code % 8)));
    }
    return set;
}

bool IsCharInSet(char c, const TCharSet& set) {
    const auto code = static_cast<unsigned char>(c);
    return (set[code / 8] >> (code % 8)) & 1u;
}

int32_t MaxInteger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t MinInteger(int32_t a, int32_t b) { return a < b ? a : b; }
std::string BoolToText(bool value) { return value ? "True" : "False"; }

bool TryParseInteger(std::string_view text, int32_t& value) {
    // Empty text succeeds with 0.
    if (text.empty()) {
        value = 0;
        return true;
    }
    return rtl::TryStrToInt(text, value);
}

std::string IntToHexTrimmed(int32_t value, int bitWidth) {
    // Eight digits, then leading zeros dropped while more than (bitWidth+3)/4 remain: 0x1F with
    // bitWidth 12 gives "0000001F" → "01F".
    std::string hex = rtl::IntToHex(value, 8);
    const size_t keep = static_cast<size_t>(std::max((bitWidth + 3) / 4, 0));
    size_t drop = 0;
    while (hex.size() - drop > keep && hex[drop] == '0')
        ++drop;
    return hex.substr(drop);
}

uint32_t HexToInt(std::string_view text) {
    uint64_t value = 0;
    // The digit count ReadHexDigits returns is ignored, and the value is cut to 32 bits.
    rtl::ReadHexDigits(text, value);
    return static_cast<uint32_t>(value);
}

bool TryHexToInt(std::string_view text, uint32_t& value) {
    // Only lowercase "0x", then '$', is stripped, then spaces are trimmed; any other character
    // makes it fail with value 0.
    if (text.starts_with("0x"))
        text.remove_prefix(2);
    if (text.starts_with('$'))
        text.remove_prefix(1);
    const std::string rest = rtl::Trim(text);
    uint64_t acc = 0;
    if (rtl::ReadHexDigits(rest, acc) != rest.size()) {
        value = 0;
        return false;
    }
    value = static_cast<uint32_t>(acc);
    return true;
}

uint32_t HexToIntDef(std::string_view text, uint32_t def) {
    // Either case of x is stripped; nothing is trimmed, so any non-digit returns def.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    uint64_t value = 0;
    if (rtl::ReadHexDigits(text, value) != text.size())
        return def;
    return static_cast<uint32_t>(value);
}

std::string WideToAnsi(std::u16string_view text) { return rtl::Utf16ToUtf8(text); }

} // namespace gorvik
