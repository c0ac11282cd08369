/*
 * Checks the small text helpers: natural ordering, adding and removing edge characters, splitting,
 * counting and padding UTF-8 characters, quoting, byte sets, hexadecimal and decimal parsing, and
 * conversions. The cases pin down edge behaviour such as empty input, numbers that do not fit, and
 * prefixes that one parser accepts and another refuses.
 */
#include "RTL/RT_TextHelpers.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

TEST(NaturalCompare, OrdersDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        int expected;
    } cases[] = {
        {"Port2", "Port10", false, -1},
        {"Port10", "Port2", false, 1},
        {"Port10", "port10", false, 0},
        {"Port10", "port10", true, -1},
        {"a01", "a1", false, -1},  // equal naturally, the ordinary comparison decides
        {"a1", "a01", false, 1},
        {"", "x", false, -1},
        {"x", "", true, 1},
        {"", "", true, 0},
        {"abc", "abcd", false, -1},
        {"  item 2", "item 10", false, -1},
        {"Item 1 0", "Item 9", false, 1}, // blanks inside a number do not end it
        {"B", "a", false, 1},
        {"B", "a", true, -1},
        {"x9y", "x10a", false, -1},
    };
    // Runs of digits compare by value, so 2 comes before 10. When two texts are equal in that
    // sense, the plain comparison decides, so a01 sorts before a1. Without case sensitivity B
    // follows a; with it B comes first.
    for (const auto& c : cases)
        EXPECT_EQ(NaturalCompare(c.a, c.b, c.caseSensitive), c.expected)
            << '"' << c.a << "\" vs \"" << c.b << '"' << (c.caseSensitive ? " (case)" : "");
}

TEST(TextHelpers, TrailingAndLeadingCharacters) {
    EXPECT_EQ(IncludeTrailingChar("", '\\'), "\\");
    EXPECT_EQ(IncludeTrailingChar("a\\", '\\'), "a\\");
    // Only one separator is removed from the end.
    EXPECT_EQ(ExcludeTrailingChar("a;;", ';'), "a;");
    EXPECT_EQ(IncludeLeadingChar("", '.'), "");
    EXPECT_EQ(IncludeLeadingChar("txt", '.'), ".txt");
    EXPECT_EQ(IncludeLeadingChar(".txt", '.'), ".txt");
    // Unlike IncludeTrailingChar, the backslash helpers leave an empty text empty, and they add
    // '/' rather than a backslash.
    EXPECT_EQ(IncludeTrailingBackslash(""), "");
    EXPECT_EQ(IncludeTrailingBackslash("/tmp"), "/tmp/");
    EXPECT_EQ(ExcludeTrailingBackslash("/tmp/"), "/tmp");
    // The short form caps the result at 255 characters: 300 go in and 255 come out.
    EXPECT_EQ(IncludeTrailingBackslashShort(std::string(300, 'a')).size(), 255u);
    EXPECT_EQ(IncludeTrailingBackslashShort(std::string(10, 'a')), std::string(10, 'a') + "/");
}

TEST(TextHelpers, SplitAtSeparator) {
    std::string text = "A=B=C", head;
    // Splits at the first separator: the head goes to the out and the rest stays in text; without
    // a separator, all of the text goes to the head.
    SplitAtSeparator(text, "=", head);
    EXPECT_EQ(head, "A");
    EXPECT_EQ(text, "B=C");
    text = "ABC";
    SplitAtSeparator(text, "=", head);
    EXPECT_EQ(head, "ABC");
    EXPECT_EQ(text, "");
    std::u16string wide = u"one, two", whead;
    SplitAtSeparatorW(wide, u", ", whead);
    EXPECT_EQ(whead, u"one");
    EXPECT_EQ(wide, u"two");
}

TEST(TextHelpers, PaddingCountsCharactersNotBytes) {
    struct TCase {
        const char* Text;
        int Characters;
    };
    const TCase cases[] = {
        {"", 0},
        {"abc", 3},
        {"Größe", 5},
        {"合成", 2},
        {"a\xF0\x9D\x9B\xBC" "b", 3}, // a character of four bytes
        {"\x80x", 2}, // a stray continuation byte counts on its own
        {"x\xE5\x90", 2}, // so does a character cut short
    };
    // A well-formed UTF-8 sequence counts as one character, and so does a stray continuation byte
    // or a sequence cut short.
    for (const TCase& c : cases)
        EXPECT_EQ(CharacterCount(c.Text), c.Characters) << c.Text;
    // Größe is 5 characters in 7 bytes, so padding to 7 adds two blanks.
    EXPECT_EQ(PadRight("Größe", 7), "Größe  ");
    EXPECT_EQ(PadRight("Größe", 5), "Größe");
    EXPECT_EQ(PadRightWithChar("合成", '.', 4), "合成..");
    EXPECT_EQ(PadLeft("µs", ' ', 4), "  µs");
}

TEST(TextHelpers, PaddingAndQuoting) {
    EXPECT_EQ(RepeatChar('-', 3), "---");
    // A negative count gives an empty text.
    EXPECT_EQ(RepeatChar('-', -1), "");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    // Padding never cuts a longer text.
    EXPECT_EQ(PadRightWithChar("abcde", '.', 4), "abcde");
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
    EXPECT_EQ(PadLeft("1234", '0', 3), "1234");
    EXPECT_EQ(QuoteText(""), "\"\"");
    // A lone quote is not a quoted text, so it is wrapped as is, without doubling.
    EXPECT_EQ(QuoteText("\""), "\"\"\"");
    EXPECT_EQ(QuoteText("\"a b\""), "\"a b\"");
    EXPECT_EQ(QuoteText("a b"), "\"a b\"");
    EXPECT_EQ(UnquoteText("\"a b\""), "a b");
    // Unquoting needs a quote at each end of a text at least two characters long, so a lone quote
    // stays.
    EXPECT_EQ(UnquoteText("\""), "\"");
    EXPECT_EQ(UnquoteText("\"\""), "");
}

TEST(TextHelpers, CharacterSets) {
    // The set holds exactly the given bytes, the high byte 0x80 included; the bytes next to them
    // on either side are not in it.
    const TCharSet set = MakeCharSet("09az\x80");
    for (char c : std::string("09az\x80"))
        EXPECT_TRUE(IsCharInSet(c, set)) << int(c);
    for (char c : std::string("18AZ\x7f\x81"))
        EXPECT_FALSE(IsCharInSet(c, set)) << int(c);
    // The zero byte is set by hand here.
    TCharSet zero{};
    zero[0] = 1;
    EXPECT_TRUE(IsCharInSet('\0', zero));
}

TEST(TextHelpers, HexadecimalConversions) {
    // The second argument is a bit count that gives the least number of digits: 8 bits give 1F and
    // 16 give 001F. Longer values are not cut, and -1 shows all 32 bits.
    EXPECT_EQ(IntToHexTrimmed(31, 8), "1F");
    EXPECT_EQ(IntToHexTrimmed(31, 16), "001F");
    EXPECT_EQ(IntToHexTrimmed(0x12345, 8), "12345");
    EXPECT_EQ(IntToHexTrimmed(-1, 4), "FFFFFFFF");

    // HexToInt stops at the first character that is not hex and keeps the last eight digits, so
    // 123456789 becomes 23456789; 0x10 stops at the x and gives 0.
    EXPECT_EQ(HexToInt("1fz2"), 0x1Fu);
    EXPECT_EQ(HexToInt("123456789"), 0x23456789u);
    EXPECT_EQ(HexToInt("0x10"), 0u);

    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"0X1F", false, 0}, {"$1F", true, 31}, {"0x1F", true, 31}, {"", true, 0},
        {" 1F ", true, 31}, {"0x", true, 0},   {"1G", false, 0},
    };
    // TryHexToInt takes $ and a lowercase 0x, trims blanks, reads an empty text as 0, and sets the
    // out to 0 on failure.
    for (const auto& c : cases) {
        uint32_t value = 99;
        EXPECT_EQ(TryHexToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    // HexToIntDef takes the 0X that TryHexToInt refuses and does not trim blanks; it gives 0
    // rather than the default for an empty text or a bare 0x.
    EXPECT_EQ(HexToIntDef("0X1F", 7), 31u);
    EXPECT_EQ(HexToIntDef("1G", 7), 7u);
    EXPECT_EQ(HexToIntDef("", 7), 0u);
    EXPECT_EQ(HexToIntDef("0x", 7), 0u);
    EXPECT_EQ(HexToIntDef(" 1F", 7), 7u);
}

TEST(TextHelpers, NumbersAndBooleans) {
    EXPECT_EQ(MaxInteger(-3, 2), 2);
    EXPECT_EQ(MinInteger(-3, 2), -3);
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    int32_t value = 5;
    // An empty text parses as 0.
    EXPECT_TRUE(TryParseInteger("", value));
    EXPECT_EQ(value, 0);
    value = 5;
    // A trailing blank fails and leaves the out as it was, while a leading blank is allowed and $
    // marks hex after the sign, so -$10 is -16.
    EXPECT_FALSE(TryParseInteger("12 ", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(TryParseInteger(" -$10", value));
    EXPECT_EQ(value, -16);
    EXPECT_TRUE(SameTextAscii("Gorvik", "GORVIK"));
    // The narrow text comes out as UTF-8 bytes.
    EXPECT_EQ(WideToAnsi(u"Gr\u00fc\u00dfe"), "Gr\xc3\xbc\xc3\x9f" "e");
}

} // namespace
} // namespace gorvik
