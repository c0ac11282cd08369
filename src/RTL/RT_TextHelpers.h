// Small text and number routines shared across the plug-in: trailing and leading characters,
// splitting, padding, quoting, hexadecimal and decimal conversions, a character-set test and the
// natural comparison (digit runs compared as numbers) that sorts lists of names.
#pragma once

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h" // NaturalCompare

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// A wide (UTF-16) text as an 8-bit one (UTF-8).
std::string Narrow(std::u16string_view text);

// Paths on this platform end in the path delimiter, so the "backslash" routines use it.
std::string IncludeTrailingBackslash(std::string_view text);
std::string ExcludeTrailingBackslash(std::string_view text);
// At most 255 characters, as the short text type holds; longer results are cut at 255.
std::string IncludeTrailingBackslashShort(std::string_view text);
std::string IncludeTrailingChar(std::string_view text, char c);
std::string ExcludeTrailingChar(std::string_view text, char c);
std::string IncludeLeadingChar(std::string_view text, char c);

// head := text before the first separator, text := the rest; without a separator head takes
// the whole text and text becomes empty.
void SplitAtSeparator(std::string& text, std::string_view separator, std::string& head);
void SplitAtSeparatorW(std::u16string& text, std::u16string_view separator, std::u16string& head);

// The number of characters of an 8-bit text (UTF-8): a multi-byte character counts once, a byte
// that starts no well-formed character counts on its own.
int CharacterCount(std::string_view text);

std::string RepeatChar(char c, int count);
// The padding routines count the text's characters, not its bytes, so padded columns line up.
std::string PadRightWithChar(std::string_view text, char c, int width);
std::string PadRight(std::string_view text, int width);
std::string PadLeft(std::string_view text, char c, int width);

std::string QuoteText(std::string_view text);
std::string UnquoteText(std::string_view text);

bool SameTextAscii(std::string_view a, std::string_view b);

// A set of 8-bit characters: bit n (bit n%8 of byte n/8) stands for character code n.
using TCharSet = std::array<uint8_t, 32>;
TCharSet MakeCharSet(std::string_view members);
bool IsCharInSet(char c, const TCharSet& set);


int32_t MaxInteger(int32_t a, int32_t b);
int32_t MinInteger(int32_t a, int32_t b);
std::string BoolToText(bool value);

// Empty text gives 0; otherwise the library's whole-text integer conversion; value untouched
// on failure.
bool TryParseInteger(std::string_view text, int32_t& value);
// Eight upper-case hex digits with leading zeros dropped down to (bitWidth + 3) / 4 digits.
std::string IntToHexTrimmed(int32_t value, int bitWidth);
// Hex digits from the first character up to the first other one; low 32 bits kept.
uint32_t HexToInt(std::string_view text);
// "0x" then "$" removed, blanks trimmed; every remaining character must be a hex digit.
bool TryHexToInt(std::string_view text, uint32_t& value);
// "0x"/"0X" removed; the default on the first non-hex character; empty text gives 0.
uint32_t HexToIntDef(std::string_view text, uint32_t def);

// Wide text to the system code page (UTF-8 here).
std::string WideToAnsi(std::u16string_view text);

} // namespace gorvik
