#include "RTL/RT_TextHelpers.h"

#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

std::string IncludeTrailingBackslash(std::string_view text) {
    if (text.empty())
        return {};
    return IncludeTrailingChar(text, rtl::PathDelim);
}

std::string ExcludeTrailingBackslash(std::string_view text) { return ExcludeTrailingChar(text, rtl::PathDelim); }

std::string IncludeTrailingBackslashShort(std::string_view text) {
    std::string out = IncludeTrailingBackslash(text);
    if (out.size() > 255)
        out.resize(255);
    return out;
}

std::string IncludeTrailingChar(std::string_view text, char c) {
    std::string out(text);
    if (out.empty() || out.back() != c)
        out.push_back(c);
    return out;
}

std::string ExcludeTrailingChar(std::string_view text, char c) {
    if (!text.empty() && text.back() == c)
        text.remove_suffix(1);
    return std::string(text);
}

std::string IncludeLeadingChar(std::string_view text, char c) {
    if (text.empty() || text.front() == c)
        return std::string(text);
    return std::string(1, c) + std::string(text);
}

namespace {
template <class S, class V>
void SplitAt(S& text, V separator, S& head) {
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
        const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        size_t taken = 1;
        while (taken < length && i + taken < text.size() &&
               (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80)
            ++taken;
        i += taken;
    }
    return count;
}

std::string RepeatChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }

std::string PadRightWithChar(std::string_view text, char c, int width) {
    return std::string(text) + RepeatChar(c, width - CharacterCount(text));
}

std::string PadRight(std::string_view text, int width) { return PadRightWithChar(text, ' ', width); }

std::string PadLeft(std::string_view text, char c, int width) {
    return RepeatChar(c, width - CharacterCount(text)) + std::string(text);
}

namespace {
bool IsQuoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }
} // namespace

std::string QuoteText(std::string_view text) {
    if (IsQuoted(text))
        return std::string(text);
    return "\"" + std::string(text) + "\"";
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
        set[code / 8] = static_cast<uint8_t>(set[code / 8] | (1u << (code % 8)));
    }
    return set;
}

bool IsCharInSet(char c, const TCharSet& set) {
    const auto code = static_cast<unsigned char>(c);
    return (set[code / 8] >> (code % 8)) & 1u;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One run of characters of the same kind (digits or not), blanks included.
struct TChunk {
    std::string_view Text; // the run, blanks included
    int NonBlank = 0;
    bool Digits = false;
};

TChunk NextChunk(std::string_view text, size_t& pos) {
    TChunk chunk;
    if (pos >= text.size())
        return chunk;
    const size_t start = pos;
    chunk.Digits = IsDigit(text[pos]);
    while (pos < text.size() && (text[pos] == ' ' || IsDigit(text[pos]) == chunk.Digits)) {
        if (text[pos] != ' ')
            ++chunk.NonBlank;
        ++pos;
    }
    chunk.Text = text.substr(start, pos - start);
    return chunk;
}

// Reads a chunk's non-blank characters in order; past the end it yields `filler`.
class TChunkReader {
public:
    explicit TChunkReader(const TChunk& chunk) : FText(chunk.Text) {}
    unsigned char Next() {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
        if (FPos >= FText.size())
            return 0;
        return static_cast<unsigned char>(FText[FPos++]);
    }

private:
    std::string_view FText;
    size_t FPos = 0;
};

unsigned char Folded(unsigned char c, bool fold) { return (fold && c >= 'A' && c <= 'Z') ? c + 32 : c; }

int CompareChunks(const TChunk& a, const TChunk& b, bool caseSensitive) {
    const int n = a.NonBlank, m = b.NonBlank;
    const int length = std::max(n, m);
    const bool digits = a.Digits && b.Digits;
    const bool fold = !digits && !caseSensitive;
    TChunkReader ra(a), rb(b);
    for (int i = 0; i < length; ++i) {
        unsigned char ca, cb;
        if (digits) {
            ca = i < length - n ? '0' : ra.Next();
            cb = i < length - m ? '0' : rb.Next();
        } else {
            ca = ra.Next();
            cb = rb.Next();
        }
        const int d = Folded(ca, fold) - Folded(cb, fold);
        if (d != 0)
            return d;
    }
    return 0;
}

int NaturalOrder(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a.empty() || b.empty())
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    size_t pa = 0, pb = 0;
    while (pa < a.size() && a[pa] == ' ')
        ++pa;
    while (pb < b.size() && b[pb] == ' ')
        ++pb;
    for (;;) {
        const TChunk ca = NextChunk(a, pa);
        const TChunk cb = NextChunk(b, pb);
        if (ca.Text.empty() && cb.Text.empty())
            return 0;
        const int d = CompareChunks(ca, cb, caseSensitive);
        if (d != 0)
            return d;
    }
}

int Sign(int v) { return (v > 0) - (v < 0); }

} // namespace

int NaturalCompare(std::string_view a, std::string_view b, bool caseSensitive) {
    const int ordinary = caseSensitive ? rtl::CompareStr(a, b) : rtl::CompareText(a, b);
    if (ordinary == 0)
        return 0;
    const int natural = NaturalOrder(a, b, caseSensitive);
    return Sign(natural != 0 ? natural : ordinary);
}

int32_t MaxInteger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t MinInteger(int32_t a, int32_t b) { return a < b ? a : b; }
std::string BoolToText(bool value) { return value ? "True" : "False"; }

bool TryParseInteger(std::string_view text, int32_t& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    return rtl::TryStrToInt(text, value);
}

std::string IntToHexTrimmed(int32_t value, int bitWidth) {
    std::string hex = rtl::IntToHex(value, 8);
    const size_t keep = static_cast<size_t>(std::max((bitWidth + 3) / 4, 0));
    size_t drop = 0;
    while (hex.size() - drop > keep && hex[drop] == '0')
        ++drop;
    return hex.substr(drop);
}

uint32_t HexToInt(std::string_view text) {
    uint64_t value = 0;
    rtl::ReadHexDigits(text, value);
    return static_cast<uint32_t>(value);
}

bool TryHexToInt(std::string_view text, uint32_t& value) {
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
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    uint64_t value = 0;
    if (rtl::ReadHexDigits(text, value) != text.size())
        return def;
    return static_cast<uint32_t>(value);
}

std::string WideToAnsi(std::u16string_view text) { return rtl::Utf16ToUtf8(text); }

} // namespace gorvik
