// UTF-8 and UTF-16 conversions for the 8-bit forms of the text calls.
#include "os/text/Utf_Internal.h"

namespace os::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points from 0x10000 up take a surrogate pair: for U+1F600, 0xF600 remains after the
// subtraction, giving 0xD83D (0xD800 + 0x3D) and then 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    // No input byte yields more than one unit except a valid four-byte sequence, which yields two,
    // so the output never outgrows this reservation.
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte announces; a stray continuation byte or a
        // byte from 0xF8 up gets -1 and becomes one U+FFFD.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= length || (static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80)
                break;
            c = (c << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        }
        // A sequence cut short by the end or by a non-continuation byte becomes one U+FFFD,
        // skipping the bytes already read so the offending byte starts the next sequence; E2 82 at
        // the end of the input yields a single U+FFFD.
        if (j <= static_cast<size_t>(extra)) {
            out += static_cast<char16_t>(kReplacement);
            i += j;
            continue;
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values past U+10FFFF and encoded surrogates are replaced as well.
        if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = kReplacement;
        AppendUtf16(out, c);
        i += j;
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one combines; either half alone becomes
        // U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// A null text has length 0 whatever the count; a negative count means scanning for the terminating
// zero.
size_t TextLength(const char16_t* text, int count) {
    if (!text)
        return 0;
    if (count >= 0)
        return static_cast<size_t>(count);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

size_t TextLength(const char* text, int count) {
    if (!text)
        return 0;
    if (count >= 0)
        return static_cast<size_t>(count);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace os::text
