// Hexadecimal digits: the one conversion between a digit and its value, and between a number and
// its digits, that every layer's texts go through (hive files, temporary and mutex file names, the
// run time's number texts, GUIDs). It sits in the lowest layer so that the operating system itself
// can use it; the run time hands the same routines on to the layers above.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os {

enum class THexCase : uint8_t { Upper, Lower };

// The value of a hexadecimal digit ('0'..'9', 'a'..'f', 'A'..'F'); -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

// HexDigitValue of every byte, with 0xFF for a byte that is no digit: one load per digit where long
// runs of digits are read (program files, number texts).
inline constexpr std::array<uint8_t, 256> kHexDigitValues = [] {
    std::array<uint8_t, 256> values{};
    for (size_t c = 0; c < values.size(); ++c) {
        const int digit = HexDigitValue(static_cast<char32_t>(c));
        values[c] = digit < 0 ? uint8_t{0xFF} : static_cast<uint8_t>(digit);
    }
    return values;
}();

// The digit of the low four bits of the value.
constexpr char HexDigit(uint64_t value, THexCase letterCase = THexCase::Upper) {
    constexpr std::string_view kUpper = "0123456789ABCDEF";
    constexpr std::string_view kLower = "0123456789abcdef";
    return (letterCase == THexCase::Upper ? kUpper : kLower)[value & 15];
}

// Reads the hexadecimal digits at the front of the text into the value, which wraps past 64 bits;
// returns how many digits were read (0 when the text does not start with one, value then 0).
constexpr size_t ReadHexDigits(std::string_view text, uint64_t& value) {
    value = 0;
    size_t count = 0;
    for (; count < text.size(); ++count) {
        const uint8_t digit = kHexDigitValues[static_cast<unsigned char>(text[count])];
        if (digit > 15)
            break;
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return count;
}

// The digits of the value without sign or prefix, zeros in front up to minDigits.
inline std::string HexDigits(uint64_t value, int minDigits = 1, THexCase letterCase = THexCase::Upper) {
    char digits[16];
    size_t count = 0;
    do {
        digits[15 - count++] = HexDigit(value, letterCase);
        value >>= 4;
    } while (value != 0);
    std::string text;
    if (minDigits > static_cast<int>(count))
        text.assign(static_cast<size_t>(minDigits) - count, '0');
    text.append(digits + 16 - count, count);
    return text;
}

} // namespace os
