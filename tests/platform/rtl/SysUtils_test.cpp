/*
 * Checks the rtl runtime routines against fixed tables of inputs and expected results: integer and
 * float parsing and printing, trimming, comparing and replacing text, UTF-8 and UTF-16 conversion,
 * Format directives, date encoding, path splitting and file operations. Most tests loop over a
 * local array of cases and stream the input into each expectation, so a failure names the row that
 * broke. File tests run in their own temporary directory through the FilesTest fixture. Several of
 * them check when answers about file status are kept inside a TKeptScope and when they are looked
 * up again.
 */
#include "rtl/SysUtils.h"

#include "rtl/Classes.h"
#include "rtl/KeptAnswers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>


#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

namespace rtl {
namespace {

// Each row gives a whole text, whether TryStrToInt accepts it, and the value it must then hold.
// Leading spaces are allowed, but a trailing space or a leading tab is not. Hex is marked by $, x,
// X, 0x or 0X, and eight hex digits wrap to a signed value, so $FFFFFFFF gives -1.
TEST(IntegerConversion, WholeTextRules) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"+7", true, 7},
        {"-7", true, -7},
        {"$1F", true, 31},
        {"x1f", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$00000000F", true, 15}, // leading zeros do not count against the eight digits
        {"$1FFFFFFFF", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"42 ", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1e3", false, 0},
        {"\t5", false, 0},
    };
    for (const auto& c : cases) {
        // The sentinel 12345 shows that a refused text leaves the output untouched, so the check
        // below expects it back whenever ok is false.
        int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}

// The 64-bit reader takes the full signed range: INT64_MIN written in decimal is accepted and one
// past INT64_MAX is refused. Sixteen hex F digits wrap to -1, as eight do in the 32-bit reader.
TEST(IntegerConversion, SixtyFourBitsAndErrors) {
    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
    EXPECT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", v));
    EXPECT_EQ(v, -1);
    // StrToIntDef returns the given default on a refused text instead of raising.
    EXPECT_EQ(StrToIntDef("abc", -5), -5);
    try {
        // StrToInt raises EConvertError with the text quoted in its message; reaching FAIL means
        // nothing was thrown.
        StrToInt("12abc");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'12abc' is not a valid integer value");
    }
}

// Trim removes spaces, tabs, CR and LF from both ends but keeps inner spaces. UpperCase changes
// only ASCII letters and leaves the two-byte UTF-8 sequence as it is. CompareStr compares bytes,
// so B sorts before a, while CompareText ignores case and puts B after a.
TEST(TextRoutines, TrimCaseAndCompare) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(UpperCase("abc\xc3\xa4z"), "ABC\xc3\xa4Z");
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_LT(CompareStr("B", "a"), 0);
    EXPECT_GT(CompareText("B", "a"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_TRUE(SameText("Gorvik", "gORVIK"));
    EXPECT_FALSE(SameText("Gorvik", "Gorvik "));
    // Pos and Copy count from one. Pos returns 0 when nothing is found and takes an optional start
    // index. Copy clips a count that runs past the end and gives an empty text for a start past
    // it.
    EXPECT_EQ(Pos("b", "abcb"), 2);
    EXPECT_EQ(Pos("b", "abcb", 3), 4);
    EXPECT_EQ(Pos("x", "abc"), 0);
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abc", 3, 10), "c");
    EXPECT_EQ(Copy("abc", 5, 1), "");
    // Without ReplaceAll only the first match is replaced, and IgnoreCase lets the pattern AB
    // match both Ab and ab.
    EXPECT_EQ(StringReplace("a.b.c", ".", "::", TReplaceFlag::ReplaceAll), "a::b::c");
    EXPECT_EQ(StringReplace("a.b.c", ".", "", TReplaceFlag::None), "ab.c");
    EXPECT_EQ(StringReplace("Ab ab", "AB", "x", TReplaceFlag::ReplaceAll | TReplaceFlag::IgnoreCase), "x x");
}

TEST(TextRoutines, WideConversionsRoundTrip) {
    const std::string utf8 = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    const std::u16string wide = Utf8ToUtf16(utf8);
    ASSERT_EQ(wide.size(), 5u); // the last character is a surrogate pair
    EXPECT_EQ(wide[2], u'\u20ac');
    EXPECT_EQ(Utf16ToUtf8(wide), utf8);
    // Malformed input becomes U+FFFD: one stray invalid byte gives one replacement, a cut-off
    // sequence of two bytes gives one per byte, and a lone surrogate unit is written as the same
    // replacement character in UTF-8.
    EXPECT_EQ(Utf8ToUtf16("a\xff" "b"), u"a\ufffd" "b");
    EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), u"\ufffd\ufffd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

// IntToHex pads to at least the requested digits but never cuts a longer value short. A negative
// value shows the two's-complement bits of its own width: 8 digits for int32_t and 16 for int64_t.
TEST(Numbers, IntToHexAndRounding) {
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(int32_t{-1}, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    struct Case {
        double in;
        int64_t out;
    } rounds[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.6, 3}, {-2.6, -3}};
    for (const auto& c : rounds)
        EXPECT_EQ(Round(c.in), c.out) << c.in;
    EXPECT_EQ(MulDiv(10, 3, 4), 8);   // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    // A zero divisor and a result past int32_t, as INT32_MAX*4/2 is, both give -1.
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, 4, 2), -1);
    EXPECT_EQ(MulDiv(96, 120, 96), 120);
}

// The table readers of long digit runs use, and ReadHexDigits reading through it, against the
// character-by-character conversion on every byte and on random texts.
TEST(Numbers, HexDigitTableAgreesWithTheConversion) {
    // Bytes that are no hex digit must hold 0xFF in the table, where HexDigitValue returns a
    // negative number; digits must hold their value.
    for (int c = 0; c < 256; ++c) {
        const int value = HexDigitValue(static_cast<char32_t>(c));
        EXPECT_EQ(kHexDigitValues[static_cast<size_t>(c)], value < 0 ? 0xFF : value) << c;
    }
    // The fixed seed makes the random texts the same on every run. The alphabet mixes digits, both
    // cases of hex letters, near misses such as g, G and colon, and a non-ASCII byte pair, so a
    // run of digits can end on any of them.
    std::mt19937 random(5);
    static constexpr std::string_view kAlphabet = "0123456789abcdefABCDEFgG:x \xC3\x85";
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = kAlphabet[random() % kAlphabet.size()];
        // The expected value is built one digit at a time, shifting four bits for each, until the
        // first non-digit. Unsigned shifting drops bits past 64, so texts of more than sixteen
        // digits check wrapping too.
        uint64_t expected = 0;
        size_t count = 0;
        for (; count < text.size() && HexDigitValue(static_cast<unsigned char>(text[count])) >= 0; ++count)
            expected = (expected << 4) | static_cast<uint64_t>(HexDigitValue(static_cast<unsigned char>(text[count])));
        // Starting from 99 shows that the value is written even when no digit is read, because an
        // empty run must give 0.
        uint64_t value = 99;
        EXPECT_EQ(ReadHexDigits(text, value), count) << text;
        EXPECT_EQ(value, expected) << text;
    }
}

TEST(Numbers, HexDigits) {
    struct TDigit {
        char32_t Character;
        int Value;
    };
    // The characters next to each digit range are all refused: slash and colon around 0-9, at-sign
    // and backquote before A and a, and g and G after F and f.
    const TDigit digits[] = {{U'0', 0}, {U'9', 9}, {U'a', 10}, {U'F', 15}, {U'f', 15}, {U'g', -1}, {U'G', -1},
                             {U'/', -1}, {U':', -1}, {U'@', -1}, {U'`', -1}, {U' ', -1},
                             {0x141, -1}, {0xFF21, -1}, {0x10041, -1}}; // not read as their low byte
    for (const TDigit& d : digits)
        EXPECT_EQ(HexDigitValue(d.Character), d.Value) << static_cast<uint32_t>(d.Character);

    struct TRead {
        const char* Text;
        size_t Count;
        uint64_t Value;
    };
    // ReadHexDigits returns how many leading hex digits it used and stores their value. It stops
    // at the first other byte, so the UTF-8 letter ends the run after 7.
    const TRead reads[] = {
        {"", 0, 0},
        {"x1", 0, 0},
        {"1fZ2", 2, 0x1F},
        {"00ff", 4, 0xFF},
        {"FFFFFFFFFFFFFFFF", 16, ~0ull},
        {"123456789ABCDEF01", 17, 0x23456789ABCDEF01ull}, // past 64 bits the value wraps
        {"7Å", 1, 7},
    };
    for (const TRead& r : reads) {
        uint64_t value = 99;
        EXPECT_EQ(ReadHexDigits(r.Text, value), r.Count) << r.Text;
        EXPECT_EQ(value, r.Value) << r.Text;
    }
    // os::HexDigits writes at least one digit, pads with zeros to the requested width and uses
    // upper case unless asked otherwise. A width of zero or below still writes every digit, as
    // IntToHex with -3 shows.
    EXPECT_EQ(os::HexDigits(0), "0");
    EXPECT_EQ(os::HexDigits(0xAB, 4, os::THexCase::Lower), "00ab");
    EXPECT_EQ(os::HexDigits(~0ull, 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(uint64_t{0}, 0), "0");
    EXPECT_EQ(IntToHex(0xABC, -3), "ABC");
}

// FloatToStr keeps up to fifteen significant digits, so one third prints as fifteen 3s. It
// switches to E notation when the exponent is below -4 or reaches 15: 0.0001 stays fixed but
// 0.00001 gives 1E-5, and 1E15 is written in E form while a fifteen-digit integer below it is not.
TEST(Numbers, FloatTexts) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},         {1.5, "1.5"},          {-123.25, "-123.25"}, {0.0001, "0.0001"},
        {0.00001, "1E-5"}, {1e15, "1E15"},        {123456789012345.0, "123456789012345"},
        {0.1, "0.1"},     {1.0 / 3, "0.333333333333333"}, {2.5e-7, "2.5E-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
    double v = 0;
    // TryStrToFloat allows surrounding spaces and an E exponent but takes only a dot as the
    // decimal point, so 1,5 is refused.
    EXPECT_TRUE(TryStrToFloat(" 1.25 ", v));
    EXPECT_EQ(v, 1.25);
    EXPECT_TRUE(TryStrToFloat("-1E-3", v));
    EXPECT_EQ(v, -0.001);
    EXPECT_FALSE(TryStrToFloat("1,5", v));
    EXPECT_FALSE(TryStrToFloat("", v));
}

// Hex and %u show a negative integer as its 32-bit pattern. %.2f rounds 2.345 up to 2.35, %.0f of
// 2.5 gives 2, and %.*f of 2.25 gives 2.2. %n adds thousands separators, %e writes fifteen
// significant digits and a three-digit exponent, * takes a width or precision from the next
// argument, and 1: picks an argument by index.
TEST(Format, Directives) {
    struct Case {
        std::string result;
        const char* expected;
    } cases[] = {
        {Format("%s=%d", {"Port", 3}), "Port=3"},
        {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
        {Format("%.3d", {7}), "007"},
        {Format("%x %X %.4x", {255, 255, 255}), "FF FF 00FF"},
        {Format("%x", {-1}), "FFFFFFFF"},
        {Format("%u", {-1}), "4294967295"},
        {Format("%.2f", {2.345}), "2.35"},
        {Format("%f", {-0.001}), "0.00"},
        {Format("%.0f", {2.5}), "2"},
        {Format("%n", {1234567.891}), "1,234,567.89"},
        {Format("%e", {1234.5}), "1.23450000000000E+003"},
        {Format("%g", {0.5}), "0.5"},
        {Format("%*d", {4, 7}), "   7"},
        {Format("%.*f", {1, 2.25}), "2.2"},
        {Format("%1:s %0:s", {"a", "b"}), "b a"},
        {Format("%.2s", {"abc"}), "ab"},
        {Format("100%%", {}), "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

// GeneralFloatToStr writes fixed notation when the exponent of the rounded value lies from
// LowestFixedExponent up to Precision-1, and E notation otherwise. For example, 99.6 at precision
// 2 rounds to 100, whose exponent 2 is not below 2. Negative zero prints as plain 0.
TEST(Numbers, GeneralFloatLayout) {
    struct TCase {
        double Value;
        int Precision;
        int LowestFixedExponent;
        const char* Text;
    };
    const TCase cases[] = {
        {0.00001, 15, -5, "0.00001"},
        {0.000001, 15, -5, "1E-6"},
        {0.00001, 15, -4, "1E-5"},
        {-0.0, 15, -4, "0"},
        {1234.6, 4, -4, "1235"},      // four digits still fit in fixed notation
        {12346.0, 4, -4, "1.235E4"},  // a fifth one does not
        {9.96, 2, -4, "10"},          // rounding may add an integer digit
        {99.6, 2, -4, "1E2"},         // and move the number past the fixed range
        {0.5, 0, -4, "0.5"},          // fewer digits than one count as one
        {0.125, 1, -4, "0.1"},        // halves round to the nearest even digit of the exact value
        {123.0, 3, 5, "1.23E2"},      // a caller may refuse fixed notation altogether
        {-INFINITY, 15, -4, "-INF"},
        {NAN, 15, -4, "NAN"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GeneralFloatToStr(c.Value, c.Precision, c.LowestFixedExponent), c.Text) << c.Text;
    // The digits of a double end somewhere; asking for very many stays within bounds.
    EXPECT_EQ(GeneralFloatToStr(0.1, 100000, -4).substr(0, 24), "0.1000000000000000055511");
}

// Infinities and NaN print as INF, -INF and NAN whatever the precision. %e keeps the sign of
// negative zero. Long precisions pad with zeros instead of stopping at the digits a double holds.
TEST(Format, NonFiniteAndLongFloats) {
    EXPECT_EQ(Format("%e", {INFINITY}), "INF");
    EXPECT_EQ(Format("%e", {-INFINITY}), "-INF");
    EXPECT_EQ(Format("%.3e", {NAN}), "NAN");
    EXPECT_EQ(Format("%.2e", {-0.0}), "-0.0E+000");
    EXPECT_EQ(Format("%.500f", {0.5}), "0.5" + std::string(499, '0'));
    EXPECT_EQ(Format("%.80e", {1.0}), "1." + std::string(79, '0') + "E+000");
}

// Each format either gets an argument it cannot take (an integer for %f and %s, a text for %d),
// names an unknown directive, or ends right after the percent sign. Every one must raise the same
// message naming the whole format.
TEST(Format, MismatchRaises) {
    const char* bad[] = {"%d", "%f", "%s", "%q", "%"};
    for (const char* fmt : bad) {
        try {
            if (std::string(fmt) == "%f" || std::string(fmt) == "%s")
                Format(fmt, {5});
            else if (std::string(fmt) == "%d")
                Format(fmt, {"text"});
            else
                Format(fmt, {1});
            // ADD_FAILURE, unlike FAIL, does not return, so the loop goes on to the next format.
            ADD_FAILURE() << fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, std::string("Format '") + fmt + "' invalid or incompatible with argument");
        }
    }
    // Too few arguments raise as well.
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
}

// Dates count days with 30 December 1899 as zero, so 1 January 1900 is 2 and the day before the
// start is -1. A day that does not exist and the hour 24 raise.
TEST(Dates, EncodeDecodeRoundTrip) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 3, 1), 36586.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    // Round-trip rows cover year 1, a leap day in a century year divisible by 400, another in
    // 2000, the Unix epoch and the end of year 9999.
    const int dates[][3] = {{1, 1, 1}, {1600, 2, 29}, {1899, 12, 30}, {1970, 1, 1}, {2000, 2, 29},
                            {2024, 12, 31}, {9999, 12, 31}};
    for (const auto& d : dates) {
        int y, m, day;
        DecodeDate(EncodeDate(d[0], d[1], d[2]), y, m, day);
        EXPECT_EQ(y, d[0]);
        EXPECT_EQ(m, d[1]);
        EXPECT_EQ(day, d[2]);
    }
    const TDateTime t = EncodeDateTime(2026, 12, 12, 13, 45, 7, 999);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    // Each std::array is wrapped in parentheses so its commas do not split the macro arguments.
    EXPECT_EQ((std::array{y, mo, d, h, mi, s, ms}), (std::array{2026, 12, 12, 13, 45, 7, 999}));
    // Saturday being 7 means DayOfWeek counts Sunday as 1.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 12)), 7); // a Saturday
    EXPECT_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1));
    // One day and one second after the epoch is 86400 + 1 = 86401 seconds.
    EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1970, 1, 2, 0, 0, 1, 0)), 86401);
}

// Widths and precisions that are too large are refused with the usual message. That holds for a
// width of 1000001, for values past the 32-bit range written in the format, and for such values
// passed through * as int64_t arguments.
TEST(Format, HugeWidthsAndPrecisionsAreRefusedAndLongPrecisionsAreWhole) {
    const struct {
        const char* fmt;
        TVarRec arg;
    } huge[] = {{"%99999999999d", 1}, {"%2147483648d", 1}, {"%.99999999999f", 1.0}, {"%1000001s", "x"},
                {"%.1000001e", 1.0}};
    for (const auto& c : huge) {
        try {
            Format(c.fmt, {c.arg});
            ADD_FAILURE() << c.fmt;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, std::string("Format '") + c.fmt + "' invalid or incompatible with argument");
        }
    }
    EXPECT_THROW(Format("%*d", {int64_t{3000000000}, 1}), EConvertError);
    EXPECT_THROW(Format("%.*f", {int64_t{-3000000000}, 1.0}), EConvertError);

    // Precisions past the few digits a double holds are written out in full, never cut short.
    EXPECT_EQ(Format("%.400f", {0.5}), "0.5" + std::string(399, '0'));
    EXPECT_EQ(Format("%.70e", {1.0}), "1." + std::string(69, '0') + "E+000");
    // -1e308 has 309 integer digits, so the text is a sign, those digits, a point and 330
    // decimals.
    const std::string big = Format("%.330f", {-1e308});
    EXPECT_EQ(big.size(), 1 + 309 + 1 + 330u);
    EXPECT_EQ(big.substr(0, 3), "-10");
    EXPECT_EQ(Format("%e", {std::nan("")}), "NAN");
}

// NaN, the infinities and every value outside int64_t raise EInvalidOp, since 9.3e18 lies past
// INT64_MAX. The exact -2^63 is a double and is accepted.
TEST(Numbers, RoundAndTruncRefuseWhatHasNoInteger) {
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 9.3e18, -9.3e18, 1e300};
    for (const double value : bad) {
        EXPECT_THROW(Round(value), EInvalidOp) << value;
        EXPECT_THROW(Trunc(value), EInvalidOp) << value;
    }
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(Trunc(9.2e18), int64_t{9200000000000000000});
}

// Decoding checks the value before working on it and raises with the value as FloatToStr prints
// it; 1.1e11 and -1e300 are refused while 1e8 below still decodes.
TEST(Dates, DecodingRefusesWhatIsNoDate) {
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 1.1e11, -1e300};
    int y, m, d, h, mi, s, ms;
    for (const double value : bad) {
        try {
            DecodeDateTime(value, y, m, d, h, mi, s, ms);
            ADD_FAILURE() << value;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + FloatToStr(value) + "' is not a valid date and time");
        }
        EXPECT_THROW(DayOfWeek(value), EConvertError) << value;
    }
    // Far dates still decode: 400 years are always the same number of days.
    int y2, m2, d2;
    DecodeDate(1e8, y, m, d);
    // 146097 is the day count of one 400-year Gregorian cycle, so adding it moves the year by
    // exactly 400 and keeps month and day.
    DecodeDate(1e8 + 146097, y2, m2, d2);
    EXPECT_EQ(y2 - y, 400);
    EXPECT_EQ(std::make_pair(m2, d2), std::make_pair(m, d));
}

TEST(Dates, NowFollowsItsSource) {
    // SetNowSource replaces the clock that Now reads, and Date drops the fraction of the day.
    // Passing nullptr puts back a real clock, which is checked only as later than 2020. Resetting
    // it keeps later tests from seeing the fixed time.
    SetNowSource([] { return 45000.5; });
    EXPECT_EQ(Now(), 45000.5);
    EXPECT_EQ(Date(), 45000.0);
    SetNowSource(nullptr);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

// ExtractFilePath keeps the trailing slash, and ExtractFileDir drops it except for the root. The
// extension starts at the last dot of the file name only, so a dot in a directory name gives none.
TEST(Paths, Parts) {
    struct Case {
        const char* name;
        const char* path;
        const char* dir;
        const char* file;
        const char* ext;
    } cases[] = {
        {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
        {"c.tar.gz", "", "", "c.tar.gz", ".gz"},
        {"/a.d/file", "/a.d/", "/a.d", "file", ""},
        {"/file", "/", "/", "file", ""},
        {"dir/", "dir/", "dir", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
    // ChangeFileExt replaces an existing extension or appends one when there is none.
    EXPECT_EQ(ChangeFileExt("/a.d/Devices.Gorvik", ".bak"), "/a.d/Devices.bak");
    EXPECT_EQ(ChangeFileExt("/a.d/Devices", ".Gorvik"), "/a.d/Devices.Gorvik");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/x/"), "/x/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/x/"), "/x");
    // ExpandFileName resolves . and .. in the text, keeps a trailing slash and puts the current
    // directory before a relative name.
    EXPECT_EQ(ExpandFileName("/a/./b/../C/d.txt"), "/a/C/d.txt");
    EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
    EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

// Each test gets a directory under the system temporary path, named from the run's random seed and
// the test name. It is removed before and after the test so leftovers of an earlier run do not
// matter. SetUp does not create it, so tests that need it call ForceDirectories.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("rtl_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const char* rel) const { return (FDir / rel).string(); }
    std::filesystem::path FDir;
};

// Files of sizes around the buffer's edges, read whole, against a plain stream reading of them;
// a pipe has no length to size the buffer from.
TEST_F(FilesTest, ReadFileBytesReadsEveryByte) {
    ASSERT_TRUE(ForceDirectories(FDir.string()));
    std::mt19937 random(11);
    // The sizes put the end of the file just below, at and just past 65536 bytes, and also cover
    // zero, one, 4095 and a size many times larger.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{65535}, size_t{65536}, size_t{65537},
                              size_t{300001}}) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string name = Path("bytes.bin");
        // The temporary ofstream is closed at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream(name, std::ios::binary) << bytes;
        std::ifstream in(name, std::ios::binary);
        const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes
        // of binary.
        EXPECT_TRUE(ReadFileBytes(name) == plain) << size;
    }
    const std::string fifo = Path("pipe");
    // A FIFO has no size, so ReadFileBytes must read until end of stream. The writer runs on its
    // own thread because opening a FIFO for writing blocks until a reader opens it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sent(150000, 'p');
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << sent; });
    const std::string got = ReadFileBytes(fifo);
    writer.join();
    EXPECT_TRUE(got == sent);
}

TEST_F(FilesTest, CreateWriteAgeRenameDelete) {
    // The fixture directory does not exist yet, and ForceDirectories makes every missing level.
    // FileExists is false for a directory.
    EXPECT_FALSE(DirectoryExists(FDir.string()));
    ASSERT_TRUE(ForceDirectories(Path("x/y/z")));
    EXPECT_TRUE(DirectoryExists(Path("x/y")));
    const std::string file = Path("x/y/z/Data.Txt");
    EXPECT_FALSE(FileExists(file));
    WriteFileBytesAtomic(file, "first\r\n");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(Path("x/y/z")));
    EXPECT_EQ(ReadFileBytes(file), "first\r\n");
    EXPECT_EQ(FileSize(file), 7);

    const TDateTime stamp = EncodeDateTime(2021, 6, 1, 10, 20, 30, 0);
    ASSERT_TRUE(FileSetDate(file, stamp));
    TDateTime age = 0;
    ASSERT_TRUE(FileAge(file, age));
    // The tolerance is one millisecond, expressed as a fraction of a day.
    EXPECT_NEAR(age, stamp, 1.0 / kMSecsPerDay);

    const std::string other = Path("x/Other.Txt");
    WriteFileBytesAtomic(other, "second");
    EXPECT_FALSE(RenameFile(file, other)); // an existing target is kept
    EXPECT_EQ(ReadFileBytes(other), "second");
    EXPECT_TRUE(DeleteFile(other));
    EXPECT_TRUE(RenameFile(file, other));
    // After the rename the old name is gone: FileAge fails, FileSize gives -1 and reading raises
    // EFOpenError.
    EXPECT_FALSE(FileAge(file, age));
    EXPECT_EQ(FileSize(file), -1);
    EXPECT_THROW(ReadFileBytes(file), EFOpenError);
}

// The refresh of many links reads the same project files' dates: while a kept scope is open they
// are answered from the first look, a write of this library is seen at once, and a write behind
// the library's back is seen at the next boundary of a scope.
TEST_F(FilesTest, FileStatusesAreKeptWhileAScopeIsOpen) {
    ASSERT_TRUE(ForceDirectories(FDir.string()));
    const std::string file = Path("Seen.Txt");
    // A plain ofstream writes without the library knowing, so only the edge of a scope makes the
    // change visible.
    const auto writeBehindTheLibrary = [&](const char* text) {
        std::ofstream(file, std::ios::binary) << text;
    };
    {
        const TKeptScope refresh("link refresh");
        EXPECT_FALSE(FileExists(file));
        writeBehindTheLibrary("one");
        EXPECT_FALSE(FileExists(file)) << "answered from the first look";
        EXPECT_EQ(FileSize(file), -1);
        {
            const TKeptScope inner("flow state update");
            EXPECT_EQ(FileSize(file), 3) << "an inner scope starts afresh";
            writeBehindTheLibrary("three");
        }
        // Leaving the inner scope also drops what the outer scope kept, so the file is looked at
        // again and its five bytes are seen.
        EXPECT_EQ(FileSize(file), 5) << "what the inner work did is seen after it";
    }
    writeBehindTheLibrary("seven..");
    EXPECT_EQ(FileSize(file), 7) << "outside every scope the file system answers";
    {
        const TKeptScope refresh("link refresh");
        EXPECT_EQ(FileSize(file), 7) << "a new scope looks anew";
        TDateTime age = 0;
        ASSERT_TRUE(FileAge(file, age));
        // FileSetDate and DeleteFile go through the library, so the kept answers change at once
        // within the same scope.
        ASSERT_TRUE(FileSetDate(file, age - 1));
        TDateTime older = 0;
        ASSERT_TRUE(FileAge(file, older));
        EXPECT_NEAR(older, age - 1, 1.0 / kMSecsPerDay);
        EXPECT_TRUE(DeleteFile(file));
        EXPECT_FALSE(FileExists(file));
    }
}

// Every way this library writes a file is seen at once by a scope that looked before: a missing
// file that the write makes, and a file of three bytes that it changes.
TEST_F(FilesTest, AWriteOfThisLibraryIsSeenInTheScopeThatLookedBefore) {
    struct TCase {
        const char* Name;
        std::function<void(const std::string& file)> Write;
        bool Exists;
        int64_t Size;
    };
    const std::string source = Path("Source.Txt");
    TStringList lines;
    lines.Add("ab");
    // The expected size comes from GetText, so it follows whatever line break the string list
    // writes.
    const auto linesSize = static_cast<int64_t>(lines.GetText().size());
    const TCase cases[] = {
        {"RenameFile", [&](const std::string& file) { ASSERT_TRUE(RenameFile(source, file)); }, true, 6},
        {"TFileStream created",
         [](const std::string& file) {
             TFileStream stream(file, fmCreate);
             stream.WriteBuffer("12345", 5);
         },
         true, 5},
        {"TStringList saved",
         [&](const std::string& file) { lines.SaveToFile(file); }, true, linesSize},
        {"WriteFileBytesAtomic", [](const std::string& file) { WriteFileBytesAtomic(file, "1234"); }, true,
         4},
        {"DeleteFile", [](const std::string& file) { ASSERT_TRUE(DeleteFile(file)); }, false, -1},
        {"in an inner scope",
         [](const std::string& file) {
             const TKeptScope inner("flow state update");
             (void)FileExists(file);
             WriteFileBytesAtomic(file, "12");
         },
         true, 2},
    };
    ASSERT_TRUE(ForceDirectories(FDir.string()));
    for (const TCase& c : cases) {
        // Each case runs once with no file before and once over an existing file of three bytes.
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (existed ? ", over three bytes" : ", no file before"));
            const std::string file = Path("Target.Txt");
            // This removes the Target left by the previous run; its result is ignored because the
            // file may be absent.
            DeleteFile(file);
            if (existed)
                std::ofstream(file, std::ios::binary) << "abc";
            if (existed && std::string(c.Name) == "RenameFile")
                continue; // a rename does not replace a file
            // Deleting needs a file to delete.
            if (!existed && std::string(c.Name) == "DeleteFile")
                continue;
            // Source is written anew each time because the rename case moves it away.
            std::ofstream(source, std::ios::binary) << "source";
            // The scope opens and the file is looked at before the write, so only the write's own
            // update of the kept answers can make the new state visible.
            const TKeptScope refresh("link refresh");
            EXPECT_EQ(FileExists(file), existed);
            EXPECT_EQ(FileSize(file), existed ? 3 : -1);
            c.Write(file);
            EXPECT_EQ(FileExists(file), c.Exists);
            EXPECT_EQ(FileSize(file), c.Size);
        }
    }
}

// A scope keeps nothing beyond its end: a write made between two scopes, through this library or
// not, is seen by the next one.
TEST_F(FilesTest, AWriteBetweenTwoScopesIsSeenByTheNext) {
    ASSERT_TRUE(ForceDirectories(FDir.string()));
    const std::string file = Path("Between.Txt");
    {
        const TKeptScope refresh("link refresh");
        EXPECT_FALSE(FileExists(file));
    }
    WriteFileBytesAtomic(file, "written");
    {
        const TKeptScope refresh("link refresh");
        EXPECT_TRUE(FileExists(file));
    }
    // This write goes around the library, and the scope opened after it still sees the single
    // byte.
    std::ofstream(file, std::ios::binary) << "x";
    const TKeptScope refresh("link refresh");
    EXPECT_EQ(FileSize(file), 1);
}

} // namespace
} // namespace rtl
