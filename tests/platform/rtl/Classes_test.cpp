/*
 * Checks the rtl string lists, streams and lists through their observable results: sort order and
 * duplicate handling, error messages, change events, object ownership, text forms, files and
 * memory. Fill, MessageOf and Sign are shared by every group, and MessageOf turns an expected
 * exception into its message so the exact text can be compared. The counters gFreed and
 * gItemsAlive are bumped by the test types' constructors and destructors, and the fixtures reset
 * gFreed so each ownership test counts from zero. Each file test works in a temporary folder of
 * its own, made in SetUp and removed in TearDown.
 */
#include "rtl/Classes.h"

#include "StringListTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace rtl {
namespace {

// The list is cleared first, and on a sorted list each Add puts the text in its place, so the
// result need not keep the given order.
void Fill(TStrings& strings, const Texts& texts) {
    strings.Clear();
    for (const auto& text : texts)
        strings.Add(text);
}

// Returns the Message of a thrown E; an exception of another type propagates, and "<no exception>"
// makes an expectation fail with a readable difference.
template <class E, class F> std::string MessageOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message;
    }
    return "<no exception>";
}

// Only the sign of a comparison is specified, so results are reduced to -1, 0 or 1 before being
// compared.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// ---- Locale comparison ---------------------------------------------------------------------

TEST(LocaleCompare, OrderOfCharacterClassesAndLevels) {
    // text is the expected sign ignoring case and str the sign with case; "item10" before "item9"
    // follows from comparing '1' with '9', and "co-op" before "cop" because, with the hyphen left
    // aside, "coop" comes before "cop".
    struct Case {
        const char* a;
        const char* b;
        int text; // AnsiCompareText
        int str;  // AnsiCompareStr
    } cases[] = {
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"abc", "ABC", 0, -1},  // lower case first when case counts
        {"ABC", "abd", -1, -1}, // letters before case
        {"B", "a", 1, 1},
        {"A_B", "AB", -1, -1}, // punctuation before letters, unlike code order
        {"a b", "ab", -1, -1}, // the blank too
        {"1abc", "abc", -1, -1},
        {"item10", "item9", -1, -1}, // digit by digit
        {"co-op", "coop", 1, 1},     // hyphen only counts when all else is equal
        {"co-op", "cop", -1, -1},
        {"it's", "its", 1, 1},
        {"a-b", "A-B", 0, -1},
        {"Zeta", "\xC3\xA4pfel", -1, -1}, // beyond ASCII after the letters
        {"GenericARM7Device", "GenericARM920TDevice", -1, -1},
    };
    // Each pair is also checked reversed, where the sign must flip, and SameText must agree with a
    // zero AnsiCompareText.
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.text) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(AnsiCompareText(c.b, c.a)), -c.text) << c.b << " / " << c.a;
        EXPECT_EQ(Sign(AnsiCompareStr(c.a, c.b)), c.str) << c.a << " / " << c.b;
        EXPECT_EQ(Sign(AnsiCompareStr(c.b, c.a)), -c.str) << c.b << " / " << c.a;
        EXPECT_EQ(AnsiCompareText(c.a, c.b) == 0, SameText(c.a, c.b)) << c.a << " / " << c.b;
    }
}

// ---- TStringList: sorting, duplicates, Find ----------------------------------------------------

TEST(StringListSorted, DuplicatesModesAndCase) {
    // indexes holds what each Add returned: the new item's place, or the place of the equal item
    // that made an ignored Add a no-op.
    struct Case {
        const char* name;
        TDuplicates duplicates;
        bool caseSensitive;
        Texts added;
        Texts expected;
        std::vector<int> indexes; // result of each Add
    } cases[] = {
        {"ignore",
         TDuplicates::dupIgnore,
         false,
         {"b", "A", "a", "C", "B"},
         {"A", "b", "C"},
         {0, 0, 0, 2, 1}},
        {"accept goes in front of equals",
         TDuplicates::dupAccept,
         false,
         {"b", "B", "a", "A"},
         {"A", "a", "B", "b"},
         {0, 0, 0, 0}},
        {"case-sensitive keeps both", TDuplicates::dupIgnore, true, {"A", "a", "a"}, {"a", "A"}, {0, 0, 0}},
        {"hyphen makes a different text",
         TDuplicates::dupIgnore,
         false,
         {"coop", "co-op"},
         {"coop", "co-op"},
         {0, 1}},
    };
    // Sorting and the modes are set before any Add, so each case builds its list purely by sorted
    // insertion; for "ignore", b goes to 0, A to 0, a matches A and returns 0, C goes to 2, and B
    // matches b and returns 1.
    for (const auto& c : cases) {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(c.duplicates);
        list.SetCaseSensitive(c.caseSensitive);
        std::vector<int> indexes;
        for (const auto& text : c.added)
            indexes.push_back(list.Add(text));
        EXPECT_EQ(Items(list), c.expected) << c.name;
        EXPECT_EQ(indexes, c.indexes) << c.name;
    }
}

TEST(StringListSorted, DuplicateErrorLeavesListUnchanged) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupError);
    list.Add("one");
    list.Add("two");
    // "ONE" equals "one" ignoring case, so dupError throws and neither item is touched.
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("ONE"); }), "String list does not allow duplicates");
    EXPECT_EQ(Items(list), (Texts{"one", "two"}));
}

TEST(StringListSorted, UnsortedListAcceptsDuplicatesWhateverTheMode) {
    TStringList list;
    list.SetDuplicates(TDuplicates::dupError);
    list.Add("x");
    // The duplicates mode only applies to sorted lists, so the second "x" is appended at 1.
    EXPECT_EQ(list.Add("x"), 1);
    EXPECT_EQ(Items(list), (Texts{"x", "x"}));
}

TEST(StringListSorted, FindGivesPositionOrPlace) {
    TStringList list;
    list.SetSorted(true);
    Fill(list, {"cherry", "apple", "Banana"});
    ASSERT_EQ(Items(list), (Texts{"apple", "Banana", "cherry"}));
    struct Case {
        const char* text;
        bool found;
        int index;
    } cases[] = {
        {"banana", true, 1}, {"APPLE", true, 0}, {"blueberry", false, 2}, {"", false, 0}, {"zzz", false, 3},
    };
    // Find reports a match and its index, or false and the place the text would be inserted:
    // "blueberry" falls between Banana at 1 and cherry, giving 2, and "" gives 0. IndexOf gives -1
    // when Find fails.
    for (const auto& c : cases) {
        int index = -1;
        EXPECT_EQ(list.Find(c.text, index), c.found) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_EQ(list.IndexOf(c.text), c.found ? c.index : -1) << c.text;
    }

    TStringList accepting;
    accepting.SetDuplicates(TDuplicates::dupAccept);
    accepting.SetSorted(true);
    // Sorted with dupAccept, the list becomes a, b, b, b, c.
    Fill(accepting, {"b", "a", "b", "c", "b"});
    int index = -1;
    EXPECT_TRUE(accepting.Find("B", index));
    EXPECT_EQ(index, 1); // the first of the equal ones
}

TEST(StringListSorted, SortingSwitchesAndCaseChangeResorts) {
    TStringList list;
    Fill(list, {"B", "b", "A", "a"});
    list.SetDuplicates(TDuplicates::dupAccept);
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (Texts{"A", "a", "B", "b"})); // equal texts keep their order
    // Switching to case-sensitive resorts at once, with lower case before upper.
    list.SetCaseSensitive(true);
    EXPECT_EQ(Items(list), (Texts{"a", "A", "b", "B"}));
    // With dupAccept the new "a" goes in front of the equal one.
    list.Add("a");
    EXPECT_EQ(Items(list), (Texts{"a", "a", "A", "b", "B"}));
    // Once unsorted, Insert at any position is accepted again.
    list.SetSorted(false);
    list.Insert(0, "z");
    EXPECT_EQ(list.Get(0), "z");
}

TEST(StringListSorted, RefusedOperationsOnSortedList) {
    TStringList list;
    list.SetSorted(true);
    Fill(list, {"a=1", "b", "c"});
    const std::string sortedError = "Operation not allowed on sorted list";
    // Each refused call throws before changing anything, as the check after them shows; SetValue
    // counts as refused only when it would change an existing line.
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "x"); }), sortedError);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Put(1, "x"); }), sortedError);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Move(0, 2); }), sortedError);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.SetValue("a", "2"); }), sortedError);
    EXPECT_EQ(Items(list), (Texts{"a=1", "b", "c"}));
    list.SetValue("bb", "2"); // a new line goes to its place
    EXPECT_EQ(Items(list), (Texts{"a=1", "b", "bb=2", "c"}));
}

// A list that overrides its comparison, as a device-name list does to put generic names first.
class TGenericFirstList : public TStringList {
public:
    // Sorted with dupIgnore from the start, so every Add goes through CompareStrings.
    TGenericFirstList() {
        SetSorted(true);
        SetDuplicates(TDuplicates::dupIgnore);
    }
    // Names starting with "Generic" in any case sort before all others; two names on the same side
    // fall back to the base comparison.
    int CompareStrings(std::string_view s1, std::string_view s2) const override {
        const bool g1 = StartsText("Generic", s1);
        const bool g2 = StartsText("Generic", s2);
        if (g1 != g2)
            return g1 ? -1 : 1;
        return TStringList::CompareStrings(s1, s2);
    }
};

TEST(StringListSorted, OverriddenComparisonDrivesOrderAndLookup) {
    TGenericFirstList list;
    for (const char* name : {"VRX4100A", "GenericDevice", "kl3s200", "GenericARM7Device", "genericdevice"})
        list.Add(name);
    // "genericdevice" equals "GenericDevice" under the base comparison and is ignored as a
    // duplicate.
    EXPECT_EQ(Items(list), (Texts{"GenericARM7Device", "GenericDevice", "kl3s200", "VRX4100A"}));
    // Lookup follows the overridden order, so it finds names by case-insensitive match within it.
    EXPECT_EQ(list.IndexOf("GENERICDEVICE"), 1);
    EXPECT_EQ(list.IndexOf("KL3S200"), 2);
}

// ---- TStringList: plain list operations ------------------------------------------------------

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
    TStringList list;
    Fill(list, {"Alpha", "beta", "alpha"});
    // IndexOf returns the first match, so "ALPHA" finds "Alpha" at 0 rather than "alpha" at 2.
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("alpha"), 2);
    EXPECT_EQ(list.IndexOf("BETA"), -1);
}

TEST(StringList, IndexErrorsNameTheIndex) {
    TStringList list;
    Fill(list, {"a", "b"});
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(3, "x"); }), "List index out of bounds (3)");
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Exchange(0, 5); }), "List index out of bounds (5)");
    // With two items, Move to index 2 fails on the target, while Insert at 2, the count, is
    // allowed.
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Move(0, 2); }), "List index out of bounds (2)");
    list.Insert(2, "c"); // the end is a valid insertion point
    EXPECT_EQ(Items(list), (Texts{"a", "b", "c"}));
}

// Objects travel with their strings through Move and Exchange, and Put replaces only the text.
TEST(StringList, MoveExchangeDeleteKeepObjects) {
    TObject first, second, third;
    TStringList list;
    list.AddObject("1", &first);
    list.AddObject("2", &second);
    list.AddObject("3", &third);
    list.Move(0, 2);
    EXPECT_EQ(Items(list), (Texts{"2", "3", "1"}));
    EXPECT_EQ(list.GetObject(2), &first);
    list.Move(2, 0);
    EXPECT_EQ(Items(list), (Texts{"1", "2", "3"}));
    list.Exchange(0, 2);
    EXPECT_EQ(Items(list), (Texts{"3", "2", "1"}));
    EXPECT_EQ(list.GetObject(0), &third);
    EXPECT_EQ(list.IndexOfObject(&second), 1);
    list.Delete(1);
    EXPECT_EQ(list.IndexOfObject(&second), -1);
    list.Put(0, "three");
    EXPECT_EQ(list.GetObject(0), &third);
}

TEST(StringList, ChangeEventsOncePerUpdate) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changing;
    };
    list.OnChange = [&](TObject*) { ++changed; };
    list.Add("a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Nested BeginUpdate calls hold both events back until the outermost EndUpdate, which fires
    // each of them once however many changes were made.
    list.BeginUpdate();
    list.Add("b");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changed, 1);
    list.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    // SetText replaces all lines as one change.
    list.SetText("x\r\ny\r\nz");
    EXPECT_EQ(changed, 3);
}

// A string list that records its update state, as a list box's item list mirrors it.
class TUpdateWatchingList : public TStringList {
public:
    std::vector<bool> States;

protected:
    // Each update state change is recorded before being passed on to the base class.
    void SetUpdateState(bool updating) override {
        States.push_back(updating);
        TStringList::SetUpdateState(updating);
    }
};

TEST(StringList, UpdateStateSeenByDescendantsAndRestoredAfterErrors) {
    TUpdateWatchingList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupError);
    // The third item "a" is a duplicate, so the comma text fails part way.
    EXPECT_THROW(list.SetCommaText("a,b,a"), EStringListError);
    // The update state is entered and left once, even though the load threw.
    EXPECT_EQ(list.States, (std::vector<bool>{true, false}));
    EXPECT_EQ(list.GetUpdateCount(), 0);
    // Items added before the failing one stay in the list.
    EXPECT_EQ(Items(list), (Texts{"a", "b"}));
}

// ---- Objects and their ownership ---------------------------------------------------------------

int gFreed = 0;

// Each destruction bumps gFreed, so the tests can count what a list frees.
class TCounted : public TObject {
public:
    explicit TCounted(int tag = 0) : Tag(tag) {}
    ~TCounted() override { ++gFreed; }
    int Tag;
};

class StringListObjects : public ::testing::Test {
protected:
    // Starts every test of this fixture with no objects counted.
    void SetUp() override { gFreed = 0; }
};

TEST_F(StringListObjects, PlainListNeverFreesObjects) {
    TCounted a, b;
    {
        TStringList list;
        list.AddObject("a", &a);
        list.AddObject("b", &b);
        list.PutObject(0, &b);
        list.Delete(0);
        list.Clear();
        list.AddObject("a", &a);
    }
    EXPECT_EQ(gFreed, 0);
    // A non-owning list refuses an owned object, but the object it was handed is still destroyed,
    // not leaked.
    EXPECT_THROW(TStringList().AddObject("x", std::make_unique<TCounted>()), EStringListError);
    EXPECT_EQ(gFreed, 1); // the refused object is not lost but freed
}

TEST_F(StringListObjects, OwningListFreesWhatLeavesIt) {
    {
        TStringList list(TObjectOwnership::Owned);
        list.SetSorted(true);
        // Sorted insertion: b goes to 0, a to 0 in front of it, and c to 2, so index 1 holds the
        // object of b, tag 2.
        EXPECT_EQ(list.AddObject("b", std::make_unique<TCounted>(2)), 0);
        EXPECT_EQ(list.AddObject("a", std::make_unique<TCounted>(1)), 0);
        EXPECT_EQ(list.AddObject("c", std::make_unique<TCounted>(3)), 2);
        EXPECT_EQ(static_cast<TCounted*>(list.GetObject(1))->Tag, 2);

        // "A" equals "a" ignoring case, so the Add returns a's index and frees the object it was
        // given.
        EXPECT_EQ(list.AddObject("A", std::make_unique<TCounted>(9)), 0); // ignored duplicate
        EXPECT_EQ(gFreed, 1);
        EXPECT_EQ(static_cast<TCounted*>(list.GetObject(0))->Tag, 1);

        list.Delete(0);
        EXPECT_EQ(gFreed, 2);
        list.PutObject(0, new TCounted(5)); // replaces and frees the object of "b"
        EXPECT_EQ(gFreed, 3);
        list.SetSorted(false);
        // Only Delete, PutObject and destruction free objects here; the count stays at 3.
        list.Move(0, 1); // moving is no removal
        EXPECT_EQ(gFreed, 3);
        EXPECT_EQ(static_cast<TCounted*>(list.GetObject(1))->Tag, 5);

        TStringList copy(TObjectOwnership::Owned);
        copy.Assign(list); // an owning list does not take over another's objects
        EXPECT_EQ(Items(copy), (Texts{"c", "b"}));
        EXPECT_EQ(copy.GetObject(0), nullptr);
    }
    // The list, holding c with tag 3 and b with tag 5, frees both at its end: 3 + 2 = 5; the copy
    // holds no objects to free.
    EXPECT_EQ(gFreed, 5);
}

// ---- Text forms ------------------------------------------------------------------------------

TEST(StringListText, CommaTextWritten) {
    // Items with a blank, comma, quote or tab, and a lone empty item, are quoted with embedded
    // quotes doubled; an empty item between others and a semicolon stay bare.
    struct Case {
        Texts items;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"", ""}, ","},
        {{"x\ty"}, "\"x\ty\""},
        {{"na\xC3\xAFve;x"}, "na\xC3\xAFve;x"},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetDelimiter(';'); // the comma text does not depend on the delimiter
        Fill(list, c.items);
        EXPECT_EQ(list.GetCommaText(), c.text);
        EXPECT_EQ(list.GetDelimiter(), ';');
    }
}

TEST(StringListText, CommaTextRead) {
    struct Case {
        const char* text;
        Texts items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,b", {"a", "b"}},
        {"a, b", {"a", "b"}},
        {"a ,b", {"a", "b"}},
        {"a b", {"a", "b"}}, // a blank separates too
        {"\"a b\",c", {"a b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {"\"\"", {""}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"ab\"cd", {"ab\"cd"}},
        {"\"unterminated item", {"unterminated item"}},
        {" U1 , U2 ", {"U1", "U2"}},
    };
    // Blanks around items are dropped and a blank separates as a comma does; a trailing comma
    // yields an empty item, but "a, " yields only a. A quoted part ends its item, a quote inside a
    // bare item is kept, and an unterminated quote takes the rest of the text.
    for (const auto& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

// Writing and then reading the comma text must give back every item, including empty ones, quotes
// and tabs.
TEST(StringListText, CommaTextRoundTrip) {
    const Texts lists[] = {
        {"plain", "with blank", "with,comma", "\"quoted\"", "", "tab\there"},
        {""},
        {"C:/Program Files/x.elf", "y.hex"},
    };
    for (const auto& items : lists) {
        TStringList source, target;
        Fill(source, items);
        target.SetCommaText(source.GetCommaText());
        EXPECT_EQ(Items(target), items) << source.GetCommaText();
    }
}

TEST(StringListText, DelimitedTextWithOwnDelimiterAndQuote) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('"');
    Fill(list, {"out/a b.vhd", "b.vhd", "c,d.vhd"});
    // Only items with a blank or the delimiter are quoted; a comma is plain text when the
    // delimiter is ';'.
    EXPECT_EQ(list.GetDelimitedText(), "\"out/a b.vhd\";b.vhd;c,d.vhd");
    // The blank before the quoted item is skipped, as in the comma text.
    list.SetDelimitedText("x.vhd; \"y z.vhd\";p,q");
    EXPECT_EQ(Items(list), (Texts{"x.vhd", "y z.vhd", "p,q"}));

    list.SetQuoteChar('\'');
    Fill(list, {"it's", "a;b"});
    // With ' as the quote, an embedded ' is doubled, and reading the text back undoes it.
    EXPECT_EQ(list.GetDelimitedText(), "'it''s';'a;b'");
    list.SetDelimitedText("'it''s';'a;b'");
    EXPECT_EQ(Items(list), (Texts{"it's", "a;b"}));
}

TEST(StringListText, LinesOfText) {
    struct Case {
        const char* text;
        Texts items;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"  keep blanks  \r\n", {"  keep blanks  "}},
    };
    // CR LF, LF and CR each end a line; "\n\r" counts as two ends and leaves an empty line between
    // them, a final line end adds no empty item, and blanks inside lines are kept.
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
    TStringList list;
    Fill(list, {"a", "", "b"});
    // GetText writes CR LF after every line, the last one included.
    EXPECT_EQ(list.GetText(), "a\r\n\r\nb\r\n");
}

// The name is the text before the first '=' and the value everything after it; a line without '='
// has an empty name and value, and an index of -1 reads as an empty value.
TEST(StringListText, NamesAndValues) {
    TStringList list;
    Fill(list, {"Alpha=1", "beta=two=2", "noequals", "=x", "empty="});
    struct NameCase {
        int index;
        const char* name;
        const char* valueFromIndex;
    } names[] = {
        {0, "Alpha", "1"}, {1, "beta", "two=2"}, {2, "", ""}, {3, "", "x"}, {4, "empty", ""},
    };
    for (const auto& c : names) {
        EXPECT_EQ(list.GetName(c.index), c.name) << c.index;
        EXPECT_EQ(list.GetValueFromIndex(c.index), c.valueFromIndex) << c.index;
    }
    EXPECT_EQ(list.GetValueFromIndex(-1), "");
    EXPECT_EQ(list.GetValue("ALPHA"), "1");
    EXPECT_EQ(list.GetValue("beta"), "two=2");
    EXPECT_EQ(list.GetValue("noequals"), "");
    EXPECT_EQ(list.IndexOfName("BETA"), 1);
    EXPECT_EQ(list.IndexOfName("noequals"), -1);
    EXPECT_EQ(list.IndexOfName("empty"), 4);

    list.SetValue("alpha", "9");  // replaces in place, with the name as given
    list.SetValue("gamma", "3");  // appends
    list.SetValue("beta", "");    // an empty value deletes the line
    list.SetValue("missing", ""); // nothing to delete
    list.SetValueFromIndex(0, "10");
    // After the changes there are 5 lines, so the next append lands at index 5.
    EXPECT_EQ(Items(list), (Texts{"alpha=10", "noequals", "=x", "empty=", "gamma=3"}));
    // Index -1 appends a line with an empty name.
    list.SetValueFromIndex(-1, "v");
    EXPECT_EQ(list.Get(5), "=v");
    list.SetValueFromIndex(1, "");
    EXPECT_EQ(list.Get(1), "=x");

    // With case counted, names must match exactly.
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.GetValue("ALPHA"), "");
    EXPECT_EQ(list.GetValue("alpha"), "10");
}

// Assign drops the target's own items and copies texts, object pointers and the delimiter.
TEST(StringListText, AssignCopiesTextsObjectsAndDelimiters) {
    TObject object;
    TStringList source;
    source.SetDelimiter(';');
    source.AddObject("x", &object);
    source.Add("y");
    TStringList target;
    target.Add("old");
    target.Assign(source);
    EXPECT_EQ(Items(target), (Texts{"x", "y"}));
    EXPECT_EQ(target.GetObject(0), &object);
    EXPECT_EQ(target.GetDelimiter(), ';');
}

// ---- Files -----------------------------------------------------------------------------------

class ClassesFiles : public ::testing::Test {
protected:
    // The folder name joins the process id and the test name, so parallel runs and tests never
    // share it; any leftover from an earlier run is removed first.
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("rtl_classes_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const char* name) const { return (FDir / name).string(); }
    std::filesystem::path FDir;
};

TEST_F(ClassesFiles, StringListSavesWithCrLfAndReadsAnyLineEnd) {
    TStringList list;
    Fill(list, {"first", "", "third"});
    list.SaveToFile(Path("lines.txt"));
    // Every line, the last one included, is written with CR LF.
    EXPECT_EQ(ReadFileBytes(Path("lines.txt")), "first\r\n\r\nthird\r\n");

    WriteFileBytesAtomic(Path("unix.txt"), "a\nb\n");
    list.LoadFromFile(Path("unix.txt"));
    EXPECT_EQ(Items(list), (Texts{"a", "b"}));

    const std::string missing = Path("missing.txt");
    // A failed load throws with the path quoted, followed by the system's reason, and keeps the
    // old items.
    EXPECT_TRUE(StartsStr("Cannot open file \"" + missing + "\". ",
                          MessageOf<EFOpenError>([&] { list.LoadFromFile(missing); })));
    EXPECT_EQ(Items(list), (Texts{"a", "b"}));
    const std::string unwritable = Path("no/such/folder.txt");
    EXPECT_TRUE(StartsStr("Cannot create file \"" + unwritable + "\". ",
                          MessageOf<EFCreateError>([&] { list.SaveToFile(unwritable); })));
}

// fmCreate truncates, fmOpenWrite keeps the contents, and a read-only stream refuses writes.
TEST_F(ClassesFiles, FileStreamModes) {
    const std::string name = Path("data.bin");
    {
        TFileStream stream(name, fmCreate);
        stream.WriteBuffer("hello world", 11);
        EXPECT_EQ(stream.GetSize(), 11);
        EXPECT_EQ(stream.GetPosition(), 11);
    }
    {
        TFileStream stream(name, fmOpenWrite | fmShareDenyWrite); // no truncation
        stream.SetPosition(6);
        stream.WriteBuffer("WORLD", 5);
    }
    EXPECT_EQ(ReadFileBytes(name), "hello WORLD");
    {
        TFileStream stream(name, fmOpenRead | fmShareDenyNone);
        char buffer[16] = {};
        // Five bytes back from the end of 11 is position 6.
        EXPECT_EQ(stream.Seek(-5, TSeekOrigin::soEnd), 6);
        // Read returns how many bytes it got, here 5, and 0 at the end.
        EXPECT_EQ(stream.Read(buffer, 16), 5);
        EXPECT_EQ(std::string(buffer), "WORLD");
        EXPECT_EQ(stream.Read(buffer, 16), 0);
        stream.SetPosition(8);
        // ReadBuffer throws when fewer bytes than asked remain: from 8 only 3 of 4 are left.
        EXPECT_EQ(MessageOf<EReadError>([&] { stream.ReadBuffer(buffer, 4); }), "Stream read error");
        stream.SetPosition(0);
        EXPECT_EQ(MessageOf<EWriteError>([&] { stream.WriteBuffer("x", 1); }), "Stream write error");
    }
    {
        TFileStream stream(name, fmOpenReadWrite);
        stream.SetPosition(9);
        // Shrinking below the position moves the position to the new end, 5.
        stream.SetSize(5);
        EXPECT_EQ(stream.GetPosition(), 5);
        EXPECT_EQ(stream.GetSize(), 5);
    }
    EXPECT_EQ(ReadFileBytes(name), "hello");
    {
        TFileStream stream(name, fmCreate); // empties an existing file
    }
    EXPECT_EQ(FileSize(name), 0);

    // Opening a missing file, a folder or a file in a missing folder each throws the matching
    // error.
    EXPECT_THROW(TFileStream(Path("missing"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(FDir.string(), fmOpenRead), EFOpenError); // a folder is no file
    EXPECT_THROW(TFileStream(Path("no/folder"), fmCreate), EFCreateError);
}

TEST_F(ClassesFiles, FileStreamShareModesKeepOtherOpenersOut) {
    const std::string name = Path("locked.txt");
    WriteFileBytesAtomic(name, "data");
    {
        TFileStream holder(name, fmOpenRead | fmShareDenyWrite);
        // The holder denies writing, so a write open fails with the path and the system's reason,
        // while a reader that denies nothing may still open.
        EXPECT_TRUE(StartsStr("Cannot open file \"" + name + "\". The process cannot access the file",
                              MessageOf<EFOpenError>([&] { TFileStream(name, fmOpenWrite); })));
        EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone));
        EXPECT_FALSE(DeleteFile(name));
        EXPECT_FALSE(RenameFile(name, Path("moved.txt")));
        EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
    }
    // The refused opens, deletes and renames left the file as it was; once the holder is closed,
    // rename and delete work.
    EXPECT_EQ(ReadFileBytes(name), "data");
    EXPECT_TRUE(RenameFile(name, Path("moved.txt")));
    EXPECT_TRUE(DeleteFile(Path("moved.txt")));
}

TEST_F(ClassesFiles, MemoryStreamToAndFromFiles) {
    TMemoryStream memory;
    memory.WriteBuffer("abc", 3);
    memory.SaveToFile(Path("m.bin"));
    EXPECT_EQ(ReadFileBytes(Path("m.bin")), "abc");

    // The embedded NUL shows that the load is byte for byte, not stopped at a terminator.
    WriteFileBytesAtomic(Path("in.bin"), std::string("x\0y", 3));
    memory.LoadFromFile(Path("in.bin"));
    EXPECT_EQ(memory.GetSize(), 3);
    EXPECT_EQ(std::string(static_cast<const char*>(memory.GetMemory()), 3), std::string("x\0y", 3));
    EXPECT_THROW(memory.LoadFromFile(Path("missing")), EFOpenError);
}

// ---- Memory streams and copying ---------------------------------------------------------------

TEST(MemoryStream, WriteSeekReadAndSize) {
    TMemoryStream stream;
    EXPECT_EQ(stream.GetSize(), 0);
    stream.WriteBuffer("0123456789", 10);
    EXPECT_EQ(stream.GetPosition(), 10);
    // Four back from position 10 is 6, so a read of 8 gets only the 4 bytes "6789".
    EXPECT_EQ(stream.Seek(-4, TSeekOrigin::soCurrent), 6);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    stream.SetPosition(12); // writing past the end leaves zeros in the gap
    stream.WriteBuffer("Z", 1);
    EXPECT_EQ(stream.GetSize(), 13);
    // Bytes 10 and 11 in the gap are zero: 9, then two zeros, then Z.
    EXPECT_EQ(std::string(static_cast<const char*>(stream.GetMemory()) + 9, 4), std::string("9\0\0Z", 4));

    stream.SetSize(4); // a position past the new end moves to it
    EXPECT_EQ(stream.GetPosition(), 4);
    stream.SetSize(6); // growing again gives zeros, not the old bytes
    EXPECT_EQ(std::string(static_cast<const char*>(stream.GetMemory()), 6), std::string("0123\0\0", 6));

    // At a negative position Read and Write both move nothing and return 0.
    stream.SetPosition(-3);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    EXPECT_EQ(stream.Write("q", 1), 0);
    stream.SetPosition(5);
    // From position 5 of a 6-byte stream only 1 of 2 bytes is left, so ReadBuffer throws.
    EXPECT_THROW(stream.ReadBuffer(buffer, 2), EReadError);

    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_THROW(stream.SetSize(-1), EStreamError);
}

TEST(MemoryStream, CopyFrom) {
    TMemoryStream source;
    std::string data(100000, '\0');
    // Each byte is its index times 7, truncated to a char, so a misplaced copy would not match.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    source.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));

    TMemoryStream whole;
    EXPECT_EQ(whole.CopyFrom(source, 0), 100000); // 0: everything from the start
    EXPECT_EQ(std::string(static_cast<const char*>(whole.GetMemory()), 100000), data);

    source.SetPosition(99990);
    TMemoryStream part;
    // A nonzero count copies from the source's current position: the last 10 bytes from 99990.
    EXPECT_EQ(part.CopyFrom(source, 10), 10);
    EXPECT_EQ(std::string(static_cast<const char*>(part.GetMemory()), 10), data.substr(99990));
    source.SetPosition(99995);
    // From 99995 only 5 bytes remain, so asking for 10 throws.
    EXPECT_THROW(part.CopyFrom(source, 10), EReadError);
}

TEST(MemoryStream, StringListThroughStreamReadsFromPosition) {
    TMemoryStream stream;
    stream.WriteBuffer("skip\r\nline 1\r\nline 2", 20);
    // Loading starts at the stream's position; 6 skips "skip" and its CR LF.
    stream.SetPosition(6);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(Items(list), (Texts{"line 1", "line 2"}));
    TMemoryStream out;
    list.SaveToStream(out);
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetMemory()), static_cast<size_t>(out.GetSize())),
              "line 1\r\nline 2\r\n");
}

// ---- TList and TObjectList -------------------------------------------------------------------

class TWatchedList : public TList<int> {
public:
    // Each notification with the value pointed to, or -1 for a null item.
    std::vector<std::pair<int, TListNotification>> Seen;

protected:
    // Records every notification, so the test can check both their order and which kind each one
    // was.
    void Notify(int* item, TListNotification action) override {
        Seen.emplace_back(item ? *item : -1, action);
    }
};

TEST(PointerList, OperationsNotificationsAndErrors) {
    int v[5] = {0, 1, 2, 3, 4};
    TWatchedList list;
    list.Add(&v[1]);
    list.Add(&v[3]);
    list.Insert(1, &v[2]);
    list.Insert(0, &v[0]);
    EXPECT_EQ(list.IndexOf(&v[2]), 2);
    // Remove returns the index the item had, or -1 if absent; an absent item sends no
    // notification.
    EXPECT_EQ(list.Remove(&v[4]), -1);
    EXPECT_EQ(list.Remove(&v[1]), 1);
    // Extract gives the item back and notifies lnExtracted rather than lnDeleted; a second Extract
    // finds nothing.
    EXPECT_EQ(list.Extract(&v[3]), &v[3]);
    EXPECT_EQ(list.Extract(&v[3]), nullptr);
    using N = TListNotification;
    EXPECT_EQ(list.Seen, (std::vector<std::pair<int, N>>{{1, N::lnAdded},
                                                         {3, N::lnAdded},
                                                         {2, N::lnAdded},
                                                         {0, N::lnAdded},
                                                         {1, N::lnDeleted},
                                                         {3, N::lnExtracted}}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.First(), &v[0]);
    EXPECT_EQ(list.Last(), &v[2]);

    list.Add(nullptr);
    list.Add(&v[4]);
    // [0, 2, null, 4] packs to three items by dropping the null.
    list.Pack();
    EXPECT_EQ(list.GetCount(), 3);
    // [0, 2, 4] becomes [2, 4, 0] by moving 0 to the end; sorting by value restores [0, 2, 4].
    list.Move(0, 2);
    EXPECT_EQ(list[2], &v[0]);
    list.Sort([](const int* a, const int* b) { return *a - *b; });
    EXPECT_EQ(list[0], &v[0]);
    EXPECT_EQ(list[2], &v[4]);
    list.Exchange(0, 2);
    EXPECT_EQ(list[0], &v[4]);

    EXPECT_EQ(MessageOf<EListError>([&] { list.Get(3); }), "List index out of bounds (3)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.Insert(4, nullptr); }), "List index out of bounds (4)");
    list.Clear();
    // An empty list reports index 0 for First and -1, the count minus one, for Last.
    EXPECT_EQ(MessageOf<EListError>([&] { list.First(); }), "List index out of bounds (0)");
    EXPECT_EQ(MessageOf<EListError>([&] { list.Last(); }), "List index out of bounds (-1)");
}

class ObjectList : public ::testing::Test {
protected:
    // Starts every test of this fixture with no objects counted.
    void SetUp() override { gFreed = 0; }
};

TEST_F(ObjectList, OwnsItsObjects) {
    std::unique_ptr<TCounted> kept;
    {
        TObjectList<TCounted> list;
        for (int tag : {3, 1, 2, 4})
            list.Add(std::make_unique<TCounted>(tag));
        // The list becomes tags 3, 1, 2, 4, 5; Delete(0) frees 3, and removing the item at index
        // 1, tag 2, frees it.
        TCounted* made = list.Emplace(5);
        EXPECT_EQ(made->Tag, 5);
        list.Delete(0);
        EXPECT_EQ(gFreed, 1);
        EXPECT_EQ(list.Remove(list[1]), 1);
        EXPECT_EQ(gFreed, 2);
        // Extract hands ownership to the caller without freeing, leaving tags 4 and 5.
        auto extracted = list.Extract(list[0]);
        ASSERT_TRUE(extracted);
        EXPECT_EQ(extracted->Tag, 1);
        EXPECT_EQ(gFreed, 2);
        list.Put(0, std::move(extracted)); // replaces the 4, which is freed
        EXPECT_EQ(gFreed, 3);
        list.Insert(0, std::make_unique<TCounted>(7));
        list.Add(nullptr);
        // After inserting 7 and a null, Pack drops the null, leaving tags 7, 1, 5.
        list.Pack();
        std::vector<int> tags;
        for (TCounted* item : list)
            tags.push_back(item->Tag);
        EXPECT_EQ(tags, (std::vector<int>{7, 1, 5}));
        list.Sort([](const TCounted* a, const TCounted* b) { return a->Tag - b->Tag; });
        EXPECT_EQ(list.First()->Tag, 1);
        EXPECT_EQ(list.Last()->Tag, 7);
        // Sorted to 1, 5, 7; the 5 is taken out, so the list ends with 1 and 7, and index 2 is out
        // of range.
        kept = list.Extract(list[1]);
        EXPECT_EQ(MessageOf<EListError>([&] { list.Delete(2); }), "List index out of bounds (2)");
    }
    // The list freed 1 and 7 at its end: 3 + 2 = 5, with the extracted 5 still alive.
    EXPECT_EQ(gFreed, 5);
    EXPECT_EQ(kept->Tag, 5); // an extracted object outlives the list
    kept.reset();
    EXPECT_EQ(gFreed, 6);
}

// ---- TInterfaceList --------------------------------------------------------------------------

struct IListItem : IInterface {
    // The interface identity comes from its name at compile time.
    static constexpr TGUID IID = TGUID::FromName("IListItem");
    using Parent = IInterface;
    virtual int Tag() = 0;
};

// Counts TListItem objects alive, raised in the constructor and lowered in the destructor.
int gItemsAlive = 0;

class TListItem : public Implements<TInterfacedObject, IListItem> {
public:
    explicit TListItem(int tag) : FTag(tag) { ++gItemsAlive; }
    ~TListItem() override { --gItemsAlive; }
    int Tag() override { return FTag; }

private:
    int FTag;
};

// The counted object is handed straight to a ComPtr, so the returned pointer holds its reference.
ComPtr<IListItem> MakeItem(int tag) {
    return ComPtr<IListItem>(rtl::MakeCounted<TListItem>(tag));
}

TEST(InterfaceList, HoldsOneReferencePerItem) {
    gItemsAlive = 0;
    ComPtr<IListItem> a = MakeItem(1);
    {
        TInterfaceList list;
        list.Add(a);
        list.Add(MakeItem(2));
        // The list becomes items 3, a, 2, each held by one list reference, and a also by the
        // caller.
        list.Insert(0, MakeItem(3));
        EXPECT_EQ(gItemsAlive, 3);
        EXPECT_EQ(list.IndexOf(a.get()), 1);
        EXPECT_EQ(list.Get(2).As<IListItem>()->Tag(), 2);

        list.Delete(2); // the last reference goes
        EXPECT_EQ(gItemsAlive, 2);
        // taken keeps a alive after it leaves the list, so removing a again finds nothing and
        // returns -1.
        ComPtr<IInterface> taken = list.Extract(a.get());
        EXPECT_TRUE(taken);
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.Remove(a.get()), -1);
        list.Add(a);
        list.Move(1, 0);
        EXPECT_EQ(list.First().get(), static_cast<IInterface*>(a.get()));
        // Putting a over item 3 releases 3's last reference, leaving a as the only item alive.
        list.Put(1, a);
        EXPECT_EQ(gItemsAlive, 1);
        list.Exchange(0, 1);
        EXPECT_EQ(MessageOf<EListError>([&] { list.Get(2); }), "List index out of bounds (2)");
        list.Add(MakeItem(4));
    }
    EXPECT_EQ(gItemsAlive, 1); // only the caller's reference keeps one alive
    EXPECT_EQ(a->Tag(), 1);
    a.reset();
    EXPECT_EQ(gItemsAlive, 0);
}

} // namespace
} // namespace rtl
