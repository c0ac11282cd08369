/*
 * Checks TParameterList, which parses text of Name=Value parts separated by '|', and the helpers
 * around it. A part is split at its first '=' and its name and value are trimmed. Parts without a
 * name or an '=' are dropped, and repeated names are kept in order, with lookups taking the first.
 * Names compare case-insensitively in ASCII, ignoring control characters at the ends. Lists write
 * back through GetText or into fixed buffers, SetParameterValue edits a text in place, and
 * FindParameterValue goes through a shared cache that parses again only when the text changes.
 */
#include "RTL/RT_Parameters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gorvik {
namespace {

TEST(ParameterText, ParsesPartsSkippingMalformedOnes) {
    TParameterList list;
    // B has no '=' and =5 has no name, so both are dropped; " C = x y " trims to C and x y, and
    // both A parts stay, giving three items.
    list.SetText("A=1|B|=5| C = x y |A=2");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->Name, "A");
    EXPECT_EQ(list.Items(1)->Name, "C");
    EXPECT_EQ(list.Items(1)->Value, "x y");
    EXPECT_EQ(list.Items(2)->Value, "2");
    // A lowercase name finds the first A, value 1, not the later 2.
    ASSERT_NE(list.FindParameter("a"), nullptr);
    EXPECT_EQ(list.FindParameter("a")->Value, "1");
}

TEST(ParameterText, OnlyTheFirstEqualsSplits) {
    TParameterList list;
    // The empty parts left by the trailing || are dropped.
    list.SetText("Action=Run|Port=1|Filter=A=B||");
    std::string value;
    ASSERT_TRUE(list.GetValueString("Filter", value));
    EXPECT_EQ(value, "A=B");
    EXPECT_EQ(list.Count(), 3);
}

TEST(ParameterText, ZeroCharacterEndsTheText) {
    TParameterList list;
    // The view holds 7 bytes, but the zero at the fourth ends the text, leaving only A.
    list.SetText(std::string_view("A=1\0B=2", 7));
    EXPECT_EQ(list.Count(), 1);
    // A null text empties the list.
    list.ParseText(nullptr);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ParameterText, EmptyValueIsKeptAndWrittenAsBlank) {
    TParameterList list;
    list.SetText("A=");
    std::string value = "stale";
    EXPECT_TRUE(list.GetValueString("A", value));
    EXPECT_EQ(value, "");
    int32_t number = 42;
    // An empty value is not a number, so the call returns false and the out keeps 42.
    EXPECT_FALSE(list.GetValueInteger("A", number));
    EXPECT_EQ(number, 42);
    // An empty value is written as one blank after the '='.
    EXPECT_EQ(list.GetText(), "A= ");

    // The blank survives a second parse as an empty value again.
    TParameterList again;
    again.SetText(list.GetText());
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Items(0)->Value, "");
}

TEST(ParameterText, IntegerValues) {
    TParameterList list;
    // $, 0x and a bare x mark hex and blanks are trimmed; a value must fit 32 signed bits, and
    // more than eight hex digits fail.
    list.SetText("X=$1F|Y=0x10|Z=-7|W=7 |H=xff|Big=2147483648|Neg=-2147483648|Bad=12a|Hex9=$123456789");
    struct Case {
        const char* name;
        bool ok;
        int32_t value;
    } cases[] = {
        {"X", true, 31},       {"Y", true, 16},       {"Z", true, -7},
        {"W", true, 7},        {"H", true, 255},      {"Big", false, 0},
        {"Neg", true, INT32_MIN}, {"Bad", false, 0},  {"Hex9", false, 0},
        {"Missing", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(list.GetValueInteger(c.name, value), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

TEST(ParameterText, BooleanValues) {
    TParameterList list;
    // Only true, in any letter case, gives true; 1 and Yes give false but the call still returns
    // true.
    list.SetText("A=TRUE|B=true|C=1|D=Yes|E=False");
    struct Case {
        const char* name;
        bool result;
        bool value;
    } cases[] = {{"A", true, true}, {"B", true, true}, {"C", true, false},
                 {"D", true, false}, {"E", true, false}};
    for (const auto& c : cases) {
        bool value = !c.value;
        EXPECT_EQ(list.GetValueBoolean(c.name, value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    bool untouched = true;
    // A missing name returns false and leaves the out as it was.
    EXPECT_FALSE(list.GetValueBoolean("Flag", untouched));
    EXPECT_TRUE(untouched);
}

TEST(ParameterText, NameComparisonIgnoresControlCharactersAtTheEnds) {
    EXPECT_TRUE(SameParameterName("Port\r", "PORT"));
    EXPECT_TRUE(SameParameterName("\tport", "Port"));
    // A blank is not a control character, so it is not ignored.
    EXPECT_FALSE(SameParameterName("Port ", "Port"));
    // Case folding covers ASCII only, so ö and Ö differ.
    EXPECT_FALSE(SameParameterName("Pört", "PÖRT"));
    TParameterList list;
    list.SetText("Port=3");
    EXPECT_NE(list.FindParameter("Port\r"), nullptr);
}

// The cases cover several rules. Only the first of a repeated name is replaced, and the value is
// trimmed. An empty value is appended as a blank, an empty text gets no leading '|', and a blank
// name changes nothing. The name is trimmed before it is matched or stored.
TEST(ParameterText, SetParameterValueReplacesOrAppends) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        const char* expected;
    } cases[] = {
        {"A=1|B=2", "A", "3", "A=3|B=2"},
        {"A=1|B=2", "C", "", "A=1|B=2|C= "},
        {"A=1|A=2", "a", " 9 ", "A=9|A=2"},
        {"", "X", "y", "X=y"},
        {"A=1", " ", "y", "A=1"},
        {"j=1", "j ", "2", "j=2"}, // a name given with blanks is the trimmed name it is stored as
        {"j=1", " J\t", "2", "j=2"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        SetParameterValue(text, c.name, c.value);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.name;
    }
    std::string twice;
    // Starting from an empty text, the first call appends j=1 and the second replaces it.
    SetParameterValue(twice, "j ", "1");
    SetParameterValue(twice, "j ", "2");
    EXPECT_EQ(twice, "j=2");
}

TEST(ParameterText, AnIndexFindsWhatTheListFinds) {
    TParameterList list;
    // The names repeat a name in another case, start with a control character, and carry a blank
    // before the '='.
    list.SetText("Port=1|port=2|\x01Chain=3|Name =x|Bus= 4");
    const TParameterIndex index(list);
    for (const char* name : {"Port", "PORT", "port\r", "Chain", "\tChain", "Name", "Name ", "Bus", "Missing", ""}) {
        // The index must give the very same item pointer as the list's search, a missing or empty
        // name included.
        EXPECT_EQ(index.Find(name), list.FindParameter(name)) << name;
        std::string fromIndex = "stale", fromList = "stale";
        EXPECT_EQ(index.GetValueString(name, fromIndex), list.GetValueString(name, fromList)) << name;
        EXPECT_EQ(fromIndex, fromList) << name;
    }
    EXPECT_EQ(index.Find("port")->Value, "1") << "the first of a name";
}

TEST(ParameterText, BufferOperationsRespectTheBufferSize) {
    char buffer[16];
    std::strcpy(buffer, "A=1|B=2");
    // A=1|B=2|C=33 is 12 characters, which fit the 16 bytes together with the terminating zero.
    EXPECT_TRUE(SetParameterValueInBuffer(buffer, sizeof buffer, "C", "33"));
    EXPECT_STREQ(buffer, "A=1|B=2|C=33");

    // The grown text would not fit: the caller's text stays as it was.
    EXPECT_FALSE(SetParameterValueInBuffer(buffer, sizeof buffer, "Long", "value"));
    EXPECT_STREQ(buffer, "A=1|B=2|C=33");

    TParameterList list;
    list.SetText("Name=Value");
    char small[10];
    // Name=Value needs 11 bytes with its zero; 10 bytes fail and leave an empty text.
    EXPECT_FALSE(list.WriteToBuffer(small, sizeof small));
    EXPECT_STREQ(small, "");
    char exact[11];
    EXPECT_TRUE(list.WriteToBuffer(exact, sizeof exact));
    EXPECT_STREQ(exact, "Name=Value");
}

TEST(ParameterText, SharedCacheParsesAChangedTextOnly) {
    // The cache is freed first, so the first lookup parses and the later counts are compared
    // against it.
    FreeSharedParameterCache();
    std::string value;
    EXPECT_TRUE(FindParameterValue("Action=Run|Port=2", "port", value));
    EXPECT_EQ(value, "2");
    const uint64_t parses = SharedParameterCacheParseCount();
    EXPECT_TRUE(FindParameterValue("Action=Run|Port=2", "Action", value));
    EXPECT_EQ(value, "Run");
    // The same text again, looked up under another name, parses nothing.
    EXPECT_EQ(SharedParameterCacheParseCount(), parses);

    // A text that differs only in letter case still counts as changed, so it is parsed once more.
    EXPECT_TRUE(FindParameterValue("action=Run|Port=2", "Action", value));
    EXPECT_EQ(SharedParameterCacheParseCount(), parses + 1);

    EXPECT_FALSE(FindParameterValue("Action=Run", "Missing", value));
    // A failed lookup empties the out.
    EXPECT_EQ(value, "");
    EXPECT_FALSE(FindParameterValue("", "Action", value));
    EXPECT_FALSE(FindParameterValue(nullptr, "Action", value));
    EXPECT_TRUE(FindParameterValueStr("Index=4", "INDEX", value));
    EXPECT_EQ(value, "4");
}

} // namespace
} // namespace gorvik
