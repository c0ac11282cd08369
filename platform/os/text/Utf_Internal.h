// Conversions between UTF-8, the system code page of the 8-bit text calls, and UTF-16.
#pragma once

#include <cstddef>
#include <string>

namespace os::text {

// Malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const char* text, size_t length);
inline std::u16string Utf8ToUtf16(const std::string& text) { return Utf8ToUtf16(text.data(), text.size()); }
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
inline std::string Utf16ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text.data(), text.size()); }

// The length of a zero-terminated text, or `count` when it is not negative.
size_t TextLength(const char16_t* text, int count);
size_t TextLength(const char* text, int count);

} // namespace os::text
