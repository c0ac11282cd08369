/*
 * Tests keyword tables built from a single X-macro list. RTL_KEYWORD_ENUM turns each X(P, name,
 * value) entry into a prefixed enumerator and a text/value pair in a constexpr table, kept in list
 * order. Find matches a whole keyword ignoring ASCII case and otherwise returns the caller's
 * default. Text returns the first keyword listed for a value, or an empty string. MakeKeywordTable
 * builds the same kind of table from explicit pairs, for texts that cannot be identifiers.
 */
#include "rtl/KeywordTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A table as the system declares them: a hole at 3, an older second name of a value last.
#define TEST_SHAPES(X, P) X(P, None, 0) X(P, Round_Box, 1) X(P, Star, 2) X(P, Hexagon, 4) X(P, Square, 1)
// The arguments are the enum name, its underlying type, the enumerator prefix, the table name and
// the list macro.
RTL_KEYWORD_ENUM(TTestShape, uint8_t, eShape_, kShapeNames, TEST_SHAPES);

TEST(KeywordTables, OneListGivesTheEnumerationAndItsKeywords) {
    static_assert(eShape_None == 0 && eShape_Round_Box == 1 && eShape_Star == 2 && eShape_Hexagon == 4 &&
                  eShape_Square == 1);
    static_assert(kShapeNames.GetCount() == 5);
    std::string listed;
    for (const rtl::TKeyword& keyword : kShapeNames)
        listed += std::string(keyword.Text) + "=" + std::to_string(keyword.Value) + " ";
    // Iteration follows the list order and keeps both entries whose value is 1.
    EXPECT_EQ(listed, "None=0 Round_Box=1 Star=2 Hexagon=4 Square=1 ");
}

TEST(KeywordTables, FindsTheValueOfAKeywordIgnoringAsciiCase) {
    struct TCase {
        const char* Text;
        TTestShape Expected;
    };
    // eShape_Hexagon is the default passed to Find, so every miss below returns it. The "None" row
    // shows that a real match on value 0 is not mistaken for a miss.
    const TCase cases[] = {
        {"Star", eShape_Star},
        {"HEXAGON", eShape_Hexagon},
        {"round_box", eShape_Round_Box},
        {"square", eShape_Round_Box}, // the older name finds its value
        {"None", eShape_None},
        {"Sta", eShape_Hexagon},     // a part of a keyword is none
        {"Stars", eShape_Hexagon},
        {"", eShape_Hexagon},
        {"2", eShape_Hexagon},      // values are no keywords
    };
    for (const TCase& c : cases)
        EXPECT_EQ(kShapeNames.Find(c.Text, eShape_Hexagon), c.Expected) << c.Text;
}

TEST(KeywordTables, GivesTheFirstKeywordOfAValue) {
    EXPECT_EQ(kShapeNames.Text(eShape_Star), "Star");
    // Square and Round_Box share the value 1, and Round_Box comes first in the list, so Text
    // returns it.
    EXPECT_EQ(kShapeNames.Text(eShape_Square), "Round_Box");
    // 3 falls in the hole and 200 matches no entry; both give an empty string.
    EXPECT_EQ(kShapeNames.Text(static_cast<TTestShape>(3)), "");
    EXPECT_EQ(kShapeNames.Text(static_cast<TTestShape>(200)), "");
}

TEST(KeywordTables, KeywordsThatAreNoNamesAreGivenAsPairs) {
    constexpr auto states = rtl::MakeKeywordTable<int32_t>({{7, "Read Protected"}, {-1, "R/W Protected"}});
    static_assert(states.GetCount() == 2);
    EXPECT_EQ(states.Find("r/w protected", 0), -1);
    // The doubled space makes this a miss, so spaces are compared exactly rather than collapsed,
    // and the default 0 comes back.
    EXPECT_EQ(states.Find("Read  Protected", 0), 0);
    EXPECT_EQ(states.Text(7), "Read Protected");
}

} // namespace
