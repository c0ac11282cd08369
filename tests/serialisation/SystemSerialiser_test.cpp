/*
 * Checks the serialisation layer from the bottom up: objects and their class references, the typed
 * TSerializableList, the class-name registry, and the text forms TSerializer gives every value
 * type. Writes and reads go through TTextMapSerializer, which keeps one text per element name in
 * Texts, so each case fills or inspects that map. Most value types have a null value, written as
 * NullMarker and read back to the same null. The registry tests depend on SetUp registering three
 * classes and TearDown finalizing, so each test starts from the same registry. The last test
 * compares the XML date and time parsers with plain reference parses on random texts.
 */
#include "serialisation/SystemSerialiser.h"

#include "common/SerialisationTestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace gorvik {
namespace {

using test::Journal;
using test::Make;
using test::TTestLabelledPoint;
using test::TTestOther;
using test::TTestPoint;
using test::TTextMapSerializer;

// ---- Objects and class references -------------------------------------------------------------

TEST(SerializableTest, CreationFromAClassReferenceRunsInitializeAndDestructionRunsFinalizeThenOnDestroy) {
    // Journal is shared by the test classes and outlives each test, so it is cleared before the
    // calls it should record.
    Journal().clear();
    // Create on a class reference builds an object of exactly that class and runs its Initialize,
    // which the Initialized flag shows.
    TSerializable* object = TTestLabelledPoint::ClassInfo.Create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassType(), &TTestLabelledPoint::ClassInfo);
    EXPECT_TRUE(static_cast<TTestPoint*>(object)->Initialized);
    object->OnDestroy = [](TSerializable* dying) {
        Journal().push_back(std::string("OnDestroy ") + dying->ClassType()->ClassName);
    };
    delete object;
    // The order is Initialize at creation, then Finalize, then the OnDestroy handler.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Initialize TTestLabelledPoint", "Finalize TTestLabelledPoint",
                                        "OnDestroy TTestLabelledPoint"}));
}

TEST(SerializableTest, XMLNameKeepsTheLeadingT) {
    // GetXMLName puts "XML" in front of the full class name, leading T included.
    EXPECT_EQ(Make<TTestPoint>()->GetXMLName(), "XMLTTestPoint");
    EXPECT_EQ(TSerializable::Create()->GetXMLName(), "XMLTSerializable");
}

TEST(SerializableTest, InheritsFromWalksTheParents) {
    // InheritsFrom walks parent links. The labelled point reaches TTestPoint and the root, and a
    // class counts as inheriting from itself. A parent never inherits from its child, an unrelated
    // class does not match, and nullptr never matches.
    EXPECT_TRUE(TTestLabelledPoint::ClassInfo.InheritsFrom(&TTestPoint::ClassInfo));
    EXPECT_TRUE(TTestLabelledPoint::ClassInfo.InheritsFrom(&TSerializable::ClassInfo));
    EXPECT_TRUE(TTestPoint::ClassInfo.InheritsFrom(&TTestPoint::ClassInfo));
    EXPECT_FALSE(TTestPoint::ClassInfo.InheritsFrom(&TTestLabelledPoint::ClassInfo));
    EXPECT_FALSE(TTestOther::ClassInfo.InheritsFrom(&TTestPoint::ClassInfo));
    EXPECT_FALSE(TTestOther::ClassInfo.InheritsFrom(nullptr));
}

// ---- Typed list -------------------------------------------------------------------------------

TEST(SerializableListTest, DefaultsAndAddNew) {
    auto list = TSerializableList::CreateDefault();
    EXPECT_EQ(list->GetItemClass(), &TSerializable::ClassInfo);
    EXPECT_FALSE(list->GetOwnsItems());
    EXPECT_EQ(list->GetCount(), 0);

    auto points = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    // AddNew builds an item of the item class and runs Initialize on it.
    points->AddNew();
    ASSERT_EQ(points->GetCount(), 1);
    EXPECT_EQ(points->GetItem(0)->ClassType(), &TTestPoint::ClassInfo);
    EXPECT_TRUE(static_cast<TTestPoint*>(points->GetItem(0))->Initialized);

    // With the item class cleared, AddNew has nothing to build and leaves the count at 1.
    points->SetItemClass(nullptr);
    points->AddNew();
    EXPECT_EQ(points->GetCount(), 1) << "no item class adds nothing";
}

TEST(SerializableListTest, IndexesOutOfRange) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->AddNew();
    // ItemRef answers an out-of-range index with nullptr instead of throwing. In range, it points
    // at the stored slot.
    EXPECT_EQ(list->ItemRef(-1), nullptr);
    EXPECT_EQ(list->ItemRef(2), nullptr);
    ASSERT_NE(list->ItemRef(1), nullptr);
    EXPECT_EQ(*list->ItemRef(1), list->GetItem(1));

    auto serializer = TTextMapSerializer::Create();
    for (int index : {-1, 2}) {
        // With two items, -1 and 2 are the first invalid indexes on each side, and every indexed
        // call throws EListError.
        EXPECT_THROW(list->GetItem(index), rtl::EListError) << index;
        EXPECT_THROW(list->Delete(index), rtl::EListError) << index;
        EXPECT_THROW(list->WriteItem("_listitem_", index, *serializer), rtl::EListError) << index;
        EXPECT_THROW(list->ReadItem("_listitem_", index, *serializer), rtl::EListError) << index;
    }
    try {
        list->GetItem(5);
    } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message, "List index out of bounds (5)");
    }
    // None of the failed calls changed the list.
    EXPECT_EQ(list->GetCount(), 2);
}

TEST(SerializableListTest, DeleteAndClearOfANonOwningListFreeNothing) {
    auto a = Make<TTestPoint>();
    auto b = Make<TTestPoint>();
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, false);
    // Add returns the index of the new entry and accepts nullptr as an entry.
    EXPECT_EQ(list->Add(a.get()), 0);
    EXPECT_EQ(list->Add(nullptr), 1);
    EXPECT_EQ(list->Add(b.get()), 2);
    // Delete(0) shifts later entries down, so the null moves to 0 and b to 1.
    list->Delete(0);
    EXPECT_EQ(list->GetItem(0), nullptr);
    EXPECT_EQ(list->GetItem(1), b.get());
    Journal().clear();
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    // A non-owning list frees nothing on Clear. a and b stay with the test.
    EXPECT_TRUE(Journal().empty()) << "nothing freed";
}

TEST(SerializableListTest, ClearAndFreeFreesTheItemsOfANonOwningListAndKeepsItNonOwning) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, false);
    list->AddNew();
    list->Add(nullptr);
    list->AddNew();
    Journal().clear();
    // ClearAndFree frees every non-null entry even though the list does not own them: two Finalize
    // entries for two points, with the null skipped.
    list->ClearAndFree();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Finalize TTestPoint", "Finalize TTestPoint"}));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_FALSE(list->GetOwnsItems());
}

TEST(SerializableListTest, AnOwningListFreesItsItemsWhenDestroyed) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->AddNew();
    Journal().clear();
    list.reset();
    // Destroying an owning list frees both items, one journal entry each.
    EXPECT_EQ(Journal().size(), 2u);
}

TEST(SerializableListTest, WriteItemAndReadItemSkipEmptyEntries) {
    auto list = TSerializableList::Create(&TTestPoint::ClassInfo, true);
    list->AddNew();
    list->Add(nullptr);
    static_cast<TTestPoint*>(list->GetItem(0))->X = 7;
    auto serializer = TTextMapSerializer::Create();
    // Writing the null entry writes nothing, so X keeps the "7" written from item 0.
    list->WriteItem("_listitem_", 0, *serializer);
    list->WriteItem("_listitem_", 1, *serializer);
    EXPECT_EQ(serializer->Texts["X"], "7");
    serializer->Texts["X"] = "9";
    list->ReadItem("_listitem_", 0, *serializer);
    // Reading into the null entry creates nothing, and only item 0 takes the new X of 9.
    list->ReadItem("_listitem_", 1, *serializer);
    EXPECT_EQ(static_cast<TTestPoint*>(list->GetItem(0))->X, 9);
}

// ---- Class registry ---------------------------------------------------------------------------

class RegistryTest : public ::testing::Test {
protected:
    // Three names are registered on a freshly initialized registry. TearDown finalizes it, so
    // registrations from one test do not reach the next.
    void SetUp() override {
        InitializeSystemSerialiser();
        RegisterSerializableClass("TestPoint", &TTestPoint::ClassInfo);
        RegisterSerializableClass("TestLabelledPoint", &TTestLabelledPoint::ClassInfo);
        RegisterSerializableClass("TestOther", &TTestOther::ClassInfo);
    }
    void TearDown() override { FinalizeSystemSerialiser(); }
};

TEST_F(RegistryTest, FindSerializableClass) {
    struct Case {
        const char* Name;
        TSerializableClass Expected;
        TSerializableClass Result;
    } cases[] = {
        {"TestPoint", &TSerializable::ClassInfo, &TTestPoint::ClassInfo},
        {"TestLabelledPoint", &TTestPoint::ClassInfo, &TTestLabelledPoint::ClassInfo},
        {"testpoint", &TSerializable::ClassInfo, &TSerializable::ClassInfo},
        {"TestOther", &TTestPoint::ClassInfo, &TTestPoint::ClassInfo},
        {"TestPoint", &TTestLabelledPoint::ClassInfo, &TTestLabelledPoint::ClassInfo},
        {"Missing", &TTestPoint::ClassInfo, &TTestPoint::ClassInfo},
        {"", &TTestPoint::ClassInfo, &TTestPoint::ClassInfo},
    };
    // The registered class is returned only if it inherits from the expected class; otherwise the
    // expected class comes back. So "TestOther" asked for as TTestPoint gives TTestPoint. Names
    // match case-sensitively, so "testpoint" falls back.
    for (const auto& c : cases)
        EXPECT_EQ(FindSerializableClass(c.Name, c.Expected), c.Result)
            << c.Name << " / " << c.Expected->ClassName;
}

TEST_F(RegistryTest, TheFirstRegistrationDecides) {
    // Registering a name or a class again adds an entry without any check: 3 + 2 = 5. Lookups take
    // the first match, so "TestPoint" still gives TTestPoint, and TTestPoint keeps its first name.
    RegisterSerializableClass("TestPoint", &TTestOther::ClassInfo);
    RegisterSerializableClass("SecondName", &TTestPoint::ClassInfo);
    EXPECT_EQ(GetSerializableRegistry().size(), 5u) << "duplicates are added, not checked";
    EXPECT_EQ(FindSerializableClass("TestPoint", &TSerializable::ClassInfo), &TTestPoint::ClassInfo);
    EXPECT_EQ(GetSerializableClassName(Make<TTestPoint>().get()), "TestPoint");
}

TEST_F(RegistryTest, GetSerializableClassNameMatchesTheExactClassOnly) {
    EXPECT_EQ(GetSerializableClassName(Make<TTestLabelledPoint>().get()), "TestLabelledPoint");
    // nullptr and the unregistered root class both give an empty name.
    EXPECT_EQ(GetSerializableClassName(nullptr), "");
    EXPECT_EQ(GetSerializableClassName(TSerializable::Create().get()), "");
}

TEST_F(RegistryTest, AnUnregisteredSubclassHasNoName) {
    FreeSerializableRegistry();
    // With only TTestPoint registered, its subclass gets no name, because the lookup does not fall
    // back to a parent's name.
    RegisterSerializableClass("TestPoint", &TTestPoint::ClassInfo);
    EXPECT_EQ(GetSerializableClassName(Make<TTestLabelledPoint>().get()), "");
}

TEST_F(RegistryTest, FreeingEmptiesTheRegistry) {
    FreeSerializableRegistry();
    // After freeing, every lookup falls back to the expected class.
    EXPECT_EQ(FindSerializableClass("TestPoint", &TSerializable::ClassInfo), &TSerializable::ClassInfo);
    EXPECT_TRUE(GetSerializableRegistry().empty());
}

// ---- Names and flags --------------------------------------------------------------------------

TEST(SerializerTest, FlagsAndNames) {
    auto s = TSerializer::Create();
    EXPECT_TRUE(s->GetUseXMLFormats());
    EXPECT_FALSE(s->GetStripTypes());
    EXPECT_FALSE(s->GetWriteTypeAttributes());
    // TagName cuts at the first space, dropping a type attribute. NameAsWritten keeps the whole
    // name until StripTypes is set.
    EXPECT_EQ(TSerializer::TagName("Success xsi:type=\"xsd:boolean\""), "Success");
    EXPECT_EQ(TSerializer::TagName("Plain"), "Plain");
    EXPECT_EQ(s->NameAsWritten("Success xsi:type=\"xsd:boolean\""), "Success xsi:type=\"xsd:boolean\"");
    s->SetStripTypes(true);
    EXPECT_EQ(s->NameAsWritten("Success xsi:type=\"xsd:boolean\""), "Success");
}

TEST(SerializerTest, TheBaseReadsNothingAndDropsEverything) {
    auto s = TSerializer::Create();
    std::string line = "x";
    // The base serializer has no storage. ReadLine and HasValue answer true, the Emit calls answer
    // false, typed reads leave their value, and ReadNewObject builds nothing.
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_FALSE(s->EmitLine("a"));
    EXPECT_FALSE(s->Emit("a"));
    EXPECT_TRUE(s->HasValue("Anything"));
    EXPECT_NO_THROW(s->Error("ignored"));
    int32_t value = 5;
    s->ReadInteger("X", value);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(s->ReadNewObject("X", &TTestPoint::ClassInfo), nullptr);
}

TEST(SerializerTest, NullMarkerBytes) {
    // Five bytes: "NIL" between two 0xFF bytes. A text equal to it stands for null.
    ASSERT_EQ(NullMarker.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(NullMarker[0]), 0xFF);
    EXPECT_EQ(NullMarker.substr(1, 3), "NIL");
    EXPECT_EQ(static_cast<unsigned char>(NullMarker[4]), 0xFF);
}

// ---- Value text forms, writing ----------------------------------------------------------------

TEST(SerializerTest, GeneralFloatText) {
    struct Case {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {1.25, "1.25"},
        {-2.5, "-2.5"},
        {100, "100"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.00001, "0.00001"},
        {0.000015, "0.000015"},
        {1e-6, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.17e38, "-1.17E38"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {999999999999999.9, "1E15"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {INFINITY, "INF"},
        {-INFINITY, "-INF"},
    };
    // Up to 15 significant digits: 1/3 gives fifteen 3s, and 2/3 rounds the last digit to 7. The
    // exponent form starts at 1E15 and below 1E-5, with no plus sign or leading zeros.
    // 999999999999999.9 rounds to 15 digits and carries over into "1E15".
    for (const auto& c : cases)
        EXPECT_EQ(GeneralFloatText(c.Value), c.Text) << c.Text;
}

TEST(SerializerTest, TypedWrites) {
    auto s = TTextMapSerializer::Create();
    // NullMarker is copied into a std::string to compare with the written texts.
    const std::string null(NullMarker);
    struct Case {
        const char* Label;
        std::function<void(TSerializer&)> Write;
        std::string Text;
    } cases[] = {
        {"integer", [](TSerializer& w) { w.WriteInteger("V", -5); }, "-5"},
        {"integer max", [](TSerializer& w) { w.WriteInteger("V", INT32_MAX); }, "2147483647"},
        {"integer null", [](TSerializer& w) { w.WriteInteger("V", INT32_MIN); }, null},
        {"boolean false", [](TSerializer& w) { w.WriteBoolean("V", 0); }, "false"},
        {"boolean true", [](TSerializer& w) { w.WriteBoolean("V", 1); }, "true"},
        {"boolean other byte", [](TSerializer& w) { w.WriteBoolean("V", 7); }, "true"},
        {"boolean null", [](TSerializer& w) { w.WriteBoolean("V", 255); }, null},
        {"single widened", [](TSerializer& w) { w.WriteSingle("V", 0.1f); }, "0.100000001490116"},
        {"single", [](TSerializer& w) { w.WriteSingle("V", 2.5f); }, "2.5"},
        {"single null", [](TSerializer& w) { w.WriteSingle("V", kNullSingle); }, null},
        {"double", [](TSerializer& w) { w.WriteDouble("V", 1.25); }, "1.25"},
        {"double null", [](TSerializer& w) { w.WriteDouble("V", -1.17e38); }, null},
        {"double near null", [](TSerializer& w) { w.WriteDouble("V", -1.1700000000000001e38); }, null},
        {"double zero", [](TSerializer& w) { w.WriteDouble("V", 0); }, "0"},
        {"int64 smallest", [](TSerializer& w) { w.WriteInt64("V", INT64_MIN); }, "-9223372036854775808"},
        {"currency", [](TSerializer& w) { w.WriteCurrency("V", TCurrency{15000}); }, "1.5"},
        {"currency whole", [](TSerializer& w) { w.WriteCurrency("V", TCurrency{20000}); }, "2"},
        {"currency negative", [](TSerializer& w) { w.WriteCurrency("V", TCurrency{-2500}); }, "-0.25"},
        {"currency four decimals", [](TSerializer& w) { w.WriteCurrency("V", TCurrency{12345}); }, "1.2345"},
        {"currency smallest", [](TSerializer& w) { w.WriteCurrency("V", TCurrency{INT64_MIN}); },
         "-922337203685477.5808"},
        {"enum", [](TSerializer& w) { w.WriteEnum("V", 1, "Low|Normal|High"); }, "Normal"},
        {"enum past the last", [](TSerializer& w) { w.WriteEnum("V", 5, "Low|Normal|High"); }, "High"},
        {"enum without names", [](TSerializer& w) { w.WriteEnum("V", 0, ""); }, ""},
    };
    // INT32_MIN, boolean byte 255, kNullSingle and -1.17e38 are written as NullMarker, and so is a
    // double literal just past -1.17e38. Any other nonzero boolean byte gives "true". Currency is
    // scaled by 10000: 15000 gives 1.5, 12345 gives 1.2345, and INT64_MIN converts without
    // overflow. An enum index past the last name gives the last name, and an empty name list gives
    // "".
    for (const auto& c : cases) {
        s->Texts.clear();
        c.Write(*s);
        EXPECT_EQ(s->Texts["V"], c.Text) << c.Label;
    }
}

TEST(SerializerTest, DateTimeWrites) {
    const rtl::TDateTime value = rtl::EncodeDateTime(2009, 2, 10, 13, 45, 7, 250);
    const std::string null(NullMarker);
    struct Case {
        bool XML;
        void (TSerializer::*Write)(std::string_view, rtl::TDateTime);
        rtl::TDateTime Value;
        std::string Text;
    } cases[] = {
        {true, &TSerializer::WriteDateTime, value, "2009-02-10T13:45:07.250Z"},
        {true, &TSerializer::WriteDate, value, "2009-02-10"},
        {true, &TSerializer::WriteTime, value, "13:45:07.250Z"},
        {true, &TSerializer::WriteDateTime, rtl::EncodeDate(1, 1, 1), "0001-01-01T00:00:00.000Z"},
        {false, &TSerializer::WriteDateTime, value, "2009/02/10 13:45:07"},
        {false, &TSerializer::WriteDate, value, "2009/02/10 13:45:07"},
        {false, &TSerializer::WriteTime, value, "13:45:07"},
        {true, &TSerializer::WriteDateTime, 0, null},
        {true, &TSerializer::WriteTime, 0, null},
        {false, &TSerializer::WriteDate, 0, null},
    };
    for (const auto& c : cases) {
        auto s = TTextMapSerializer::Create();
        s->SetUseXMLFormats(c.XML);
        ((*s).*c.Write)("V", c.Value);
        // The XML forms carry milliseconds and Z, and WriteDate writes the date alone. The locale
        // form drops milliseconds and writes date and time even for WriteDate. Zero is NullMarker
        // in both forms, and year one keeps four digits.
        EXPECT_EQ(s->Texts["V"], c.Text) << c.Text;
    }
}

// ---- Value text forms, reading ----------------------------------------------------------------

template <class T>
T ReadWith(void (TSerializer::*read)(std::string_view, T&), std::string_view text, T initial,
           bool present = true, bool xml = true) {
    // Puts one text under V unless present is false, and starts the value at initial, so a result
    // equal to initial means the read left it alone.
    auto s = TTextMapSerializer::Create();
    s->SetUseXMLFormats(xml);
    if (present)
        s->Texts["V"] = std::string(text);
    T value = initial;
    ((*s).*read)("V", value);
    return value;
}

TEST(SerializerTest, IntegerReads) {
    struct Case {
        std::string Text;
        int32_t Value;
    } cases[] = {
        {"42", 42},
        {" 42", 42},
        {"-7", -7},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"x1F", 31},
        {"12abc", 0},
        {"42 ", 0},
        {"abc", 0},
        {"2147483648", 0},
        {"-2147483648", INT32_MIN},
        {std::string(NullMarker), INT32_MIN},
    };
    // A leading space, a sign, and the hex prefixes $, 0x and x are accepted. A trailing space,
    // letters, and values past INT32_MAX give 0. The text of INT32_MIN and NullMarker both give
    // INT32_MIN.
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith<int32_t>(&TSerializer::ReadInteger, c.Text, 99), c.Value) << c.Text;
    // Empty text behaves like a missing element.
    EXPECT_EQ(ReadWith<int32_t>(&TSerializer::ReadInteger, "", 99), 99) << "empty text leaves the value";
    EXPECT_EQ(ReadWith<int32_t>(&TSerializer::ReadInteger, "", 99, false), 99) << "missing leaves the value";
}

TEST(SerializerTest, Int64Reads) {
    struct Case {
        std::string Text;
        int64_t Value;
    } cases[] = {
        {"12abc", 12},  {"9000000000", 9000000000LL},
        {"  -15", -15}, {"-0x10zz", -16},
        {"$ff", 255},   {"abc", 0},
        {"-", 0},       {std::string(NullMarker), 0},
    };
    // Int64 reads take the leading number and ignore what follows: "12abc" gives 12 and "-0x10zz"
    // gives -16. No digits, or NullMarker, give 0, so int64 has no null value.
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith<int64_t>(&TSerializer::ReadInt64, c.Text, 99), c.Value) << c.Text;
    EXPECT_EQ(ReadWith<int64_t>(&TSerializer::ReadInt64, "", 99, false), 99);
}

TEST(SerializerTest, BooleanReads) {
    struct Case {
        std::string Text;
        uint8_t Value;
    } cases[] = {
        {"true", 1},  {"1", 1},   {"True", 0}, {"TRUE", 0},
        {"false", 0}, {"yes", 0}, {"0", 0},    {std::string(NullMarker), 255},
    };
    // Only "true" and "1" read as 1, matched case-sensitively. Other text gives 0, NullMarker
    // gives 255, and empty text keeps 7.
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith<uint8_t>(&TSerializer::ReadBoolean, c.Text, 7), c.Value) << c.Text;
    EXPECT_EQ(ReadWith<uint8_t>(&TSerializer::ReadBoolean, "", 7), 7);
}

TEST(SerializerTest, FloatingPointReads) {
    struct Case {
        std::string Text;
        double Value;
    } cases[] = {
        {"1.25", 1.25},  {"-2.5", -2.5},       {"1E-6", 1e-6},
        {"1.5e3", 1500}, {"0.00001", 0.00001}, {"abc", 0},
        {"1,5", 0},      {"1e999", 0},         {std::string(NullMarker), -1.17e38},
    };
    // A comma as decimal separator and an overflow such as 1e999 give 0. NullMarker gives
    // -1.17e38.
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith<double>(&TSerializer::ReadDouble, c.Text, 99), c.Value) << c.Text;
    EXPECT_EQ(ReadWith<double>(&TSerializer::ReadDouble, "", 99, false), 99);

    // The 15-digit text of a widened 0.1f reads back to 0.1f exactly. A value beyond float range
    // gives 0.
    EXPECT_EQ(ReadWith<float>(&TSerializer::ReadSingle, "0.100000001490116", 9), 0.1f);
    EXPECT_EQ(ReadWith<float>(&TSerializer::ReadSingle, std::string(NullMarker), 9), kNullSingle);
    EXPECT_EQ(ReadWith<float>(&TSerializer::ReadSingle, "1e300", 9), 0.0f) << "beyond the single range";
    EXPECT_EQ(ReadWith<float>(&TSerializer::ReadSingle, "x", 9), 0.0f);
}

TEST(SerializerTest, CurrencyReads) {
    struct Case {
        std::string Text;
        int64_t Scaled;
    } cases[] = {
        {"1.5", 15000},
        {"-0.25", -2500},
        {"2", 20000},
        {"1.23456", 12346},
        {"1.23455", 12346},
        {"1.23465", 12346},
        {"1e2", 1000000},
        {" 3 ", 30000},
        {"abc", 0},
        {"1.5x", 0},
        {"922337203685477.5807", INT64_MAX},
        {"922337203685477.5808", 0},
        {std::string(NullMarker), 0},
    };
    // Text is rounded to four decimals and scaled by 10000: 1.23456, 1.23455 and 1.23465 all give
    // 12346. Surrounding spaces and exponents are accepted. Trailing letters, anything above
    // INT64_MAX, and NullMarker give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ReadWith<TCurrency>(&TSerializer::ReadCurrency, c.Text, TCurrency{99}).Scaled, c.Scaled)
            << c.Text;
    EXPECT_EQ(ReadWith<TCurrency>(&TSerializer::ReadCurrency, "", TCurrency{99}, false).Scaled, 99);
}

TEST(SerializerTest, DateTimeReads) {
    using rtl::EncodeDate;
    using rtl::EncodeDateTime;
    using rtl::EncodeTime;
    // Reads start at 99, so it shows when a failed parse sets 0 instead of keeping the old value.
    auto readKind = [](void (TSerializer::*read)(std::string_view, rtl::TDateTime&), std::string_view text,
                       bool xml = true) { return ReadWith<rtl::TDateTime>(read, text, 99, true, xml); };
    struct Case {
        void (TSerializer::*Read)(std::string_view, rtl::TDateTime&);
        std::string Text;
        rtl::TDateTime Value;
        bool XML = true;
    } cases[] = {
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07.250Z", EncodeDateTime(2009, 2, 10, 13, 45, 7, 250)},
        {&TSerializer::ReadDateTime, "2009-02-10", EncodeDate(2009, 2, 10)},
        {&TSerializer::ReadDateTime, "13:45:07.5", EncodeTime(13, 45, 7, 500)},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07.123456Z",
         EncodeDateTime(2009, 2, 10, 13, 45, 7, 123)},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07.000+02:00",
         EncodeDateTime(2009, 2, 10, 13, 45, 7, 0)},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07+02:00", 0},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07", EncodeDateTime(2009, 2, 10, 13, 45, 7, 0)},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07.12", EncodeDateTime(2009, 2, 10, 13, 45, 7, 120)},
        {&TSerializer::ReadDateTime, "13:45:07Z", 0},
        {&TSerializer::ReadDateTime, "13:45", 0},
        {&TSerializer::ReadDateTime, "25:00:00", 0},
        {&TSerializer::ReadDateTime, "2009-02-30", 0},
        {&TSerializer::ReadDateTime, "2009-02-10Tx", 0},
        {&TSerializer::ReadDateTime, "garbage", 0},
        {&TSerializer::ReadDateTime, std::string(NullMarker), 0},
        {&TSerializer::ReadDate, "2009-02-10", EncodeDate(2009, 2, 10)},
        {&TSerializer::ReadDate, "2009-02-10T13:45:07.250Z", 0},
        {&TSerializer::ReadTime, "13:45:07.250Z", EncodeTime(13, 45, 7, 250)},
        {&TSerializer::ReadTime, "13:45:07.250Z junk", EncodeTime(13, 45, 7, 250)},
        {&TSerializer::ReadDateTime, "2009/02/10 13:45:07", EncodeDateTime(2009, 2, 10, 13, 45, 7, 0), false},
        {&TSerializer::ReadDate, "2009/02/10 13:45:07", EncodeDateTime(2009, 2, 10, 13, 45, 7, 0), false},
        {&TSerializer::ReadDateTime, "2009/02/10", EncodeDate(2009, 2, 10), false},
        {&TSerializer::ReadTime, "13:45:07", EncodeTime(13, 45, 7, 0), false},
        {&TSerializer::ReadDateTime, "2009-02-10T13:45:07.250Z", 0, false},
        {&TSerializer::ReadTime, "2009/02/10 13:45:07", 0, false},
    };
    // In XML form, fractions longer than three digits are cut (.123456 gives 123 ms) and shorter
    // ones padded (.12 gives 120 ms). An offset after a fraction is ignored, but an offset or Z
    // directly after whole seconds fails. Bad fields and NullMarker give 0, ReadDate rejects a
    // time part, and ReadTime ignores text after Z. The locale form reads '/' dates, ReadDate
    // takes the time too, and ISO text fails.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readKind(c.Read, c.Text, c.XML), c.Value)
            << c.Text << (c.XML ? " (XML)" : " (locale)");
    // Empty text keeps 99, unlike a failed parse.
    EXPECT_EQ(ReadWith<rtl::TDateTime>(&TSerializer::ReadDateTime, "", 99), 99);
}

TEST(SerializerTest, DateTimeRoundTrips) {
    for (bool xml : {true, false}) {
        auto s = TTextMapSerializer::Create();
        s->SetUseXMLFormats(xml);
        // The XML form keeps milliseconds and the locale form drops them, so only the XML pass
        // uses 250.
        const rtl::TDateTime value = rtl::EncodeDateTime(2009, 2, 10, 13, 45, 7, xml ? 250 : 0);
        s->WriteDateTime("V", value);
        rtl::TDateTime back = 99;
        s->ReadDateTime("V", back);
        EXPECT_DOUBLE_EQ(back, value) << xml;
    }
}

TEST(SerializerTest, EnumReads) {
    const char* names = "Low|Normal|High";
    auto read = [&](const char* text, bool present = true) {
        auto s = TTextMapSerializer::Create();
        if (present)
            s->Texts["V"] = text;
        uint8_t value = 9;
        s->ReadEnum("V", value, names);
        return value;
    };
    EXPECT_EQ(read("High"), 2);
    EXPECT_EQ(read("Low"), 0);
    // Names match exactly, case included. Unknown text gives 0, and a missing element keeps 9.
    EXPECT_EQ(read("high"), 0);
    EXPECT_EQ(read("Medium"), 0);
    EXPECT_EQ(read("", false), 9);

    auto s = TTextMapSerializer::Create();
    s->Texts["V"] = "B";
    uint8_t value = 9;
    // The trailing '|' leaves an empty last name, and B is still found at 1.
    s->ReadEnum("V", value, "A|B|");
    EXPECT_EQ(value, 1);
}

TEST(SerializerTest, NullValuesRoundTrip) {
    auto s = TTextMapSerializer::Create();
    // Each null written is read into a zeroed variable and comes back as the same null.
    s->WriteInteger("I", INT32_MIN);
    s->WriteBoolean("B", 255);
    s->WriteDouble("D", kNullDouble);
    s->WriteSingle("S", kNullSingle);
    int32_t i = 0;
    uint8_t b = 0;
    double d = 0;
    float f = 0;
    s->ReadInteger("I", i);
    s->ReadBoolean("B", b);
    s->ReadDouble("D", d);
    s->ReadSingle("S", f);
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(d, kNullDouble);
    EXPECT_EQ(f, kNullSingle);
}

// A serializer whose texts lead to reads of other values before they are given.
class TNestingSerializer : public TTextMapSerializer {
public:
    // Reading "Outer" first reads Inner and When before its own text. Since ReadInteger("Outer")
    // passes through this override, one typed read runs inside another.
    void ReadString(std::string_view name, std::string& text) override {
        if (name == "Outer") {
            ReadInteger("Inner", Inner);
            ReadDateTime("When", When);
        }
        TTextMapSerializer::ReadString(name, text);
    }
    int32_t Inner = 0;
    rtl::TDateTime When = 0;
};

TEST(SerializerTest, ATypedReadWithinATypedReadKeepsBothTexts) {
    std::unique_ptr<TNestingSerializer> s(new TConstructed<TNestingSerializer>());
    s->Texts = {{"Outer", "12"}, {"Inner", "3456789"}, {"When", "2009-07-06T12:30:00.000Z"}};
    int32_t outer = 0;
    s->ReadInteger("Outer", outer);
    EXPECT_EQ(outer, 12);
    // The outer value 12 and the nested 3456789 both survive, so the nested read's longer text did
    // not overwrite the outer one.
    EXPECT_EQ(s->Inner, 3456789);
    rtl::TDateTime expected = 0;
    ASSERT_TRUE(XMLTextToDateTime("2009-07-06T12:30:00.000Z", expected));
    EXPECT_EQ(s->When, expected);
    // A long text read before leaves nothing behind in a shorter one read after.
    double rate = 0;
    s->Texts["Rate"] = "2.5";
    s->ReadDouble("Rate", rate);
    EXPECT_EQ(rate, 2.5);
}

TEST(SerializerTest, SplitAtChar) {
    std::string text = "2009-02-10";
    EXPECT_EQ(SplitAtChar(text, '-'), "2009");
    // SplitAtChar returns the text before the first separator and leaves what follows it.
    EXPECT_EQ(text, "02-10");
    std::string none = "abc";
    EXPECT_EQ(SplitAtChar(none, '-'), "abc");
    // With no separator, the whole text is returned and the source is emptied.
    EXPECT_EQ(none, "");
}

// The XML date and time parses written plainly, piece by piece through SplitAtChar.
namespace reference {

bool Part(const std::string& part, int& value) {
    int32_t v = 0;
    // Parses with TryStrToInt, and leaves value untouched on failure.
    if (!rtl::TryStrToInt(part, v))
        return false;
    value = v;
    return true;
}

// Empty text reads as zero with success. Otherwise the year, month and day are split at '-', and
// TryEncodeDate rejects impossible dates.
bool Date(std::string_view text, rtl::TDateTime& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string rest(text);
    int year = 0, month = 0, day = 0;
    if (!Part(SplitAtChar(rest, '-'), year) || !Part(SplitAtChar(rest, '-'), month) || !Part(rest, day))
        return false;
    return rtl::TryEncodeDate(year, month, day, value);
}

bool Time(std::string_view text, rtl::TDateTime& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string rest(text);
    int hour = 0, minute = 0, second = 0;
    // The seconds end at '.' or at the text's end, so "07Z" fails TryStrToInt and Z is accepted
    // only after a fraction.
    if (!Part(SplitAtChar(rest, ':'), hour) || !Part(SplitAtChar(rest, ':'), minute) ||
        !Part(SplitAtChar(rest, '.'), second))
        return false;
    std::string digits;
    // Takes fraction digits up to the first non-digit, such as Z.
    for (char c : rest) {
        if (c < '0' || c > '9')
            break;
        digits += c;
    }
    // Pads with zeros and then cuts to three: "5" gives 500, "123456" gives 123, and no digits
    // give 000. So stoi always sees three digits.
    digits = (digits + "000").substr(0, 3);
    return rtl::TryEncodeTime(hour, minute, second, std::stoi(digits), value);
}

bool DateTime(std::string_view text, rtl::TDateTime& value) {
    std::string timePart(text);
    // Without a 'T', the whole text becomes datePart and timePart is empty.
    const std::string datePart = SplitAtChar(timePart, 'T');
    // Text with no '-' before the 'T' is read entirely as a time.
    if (datePart.find('-') == std::string::npos)
        return Time(text, value);
    if (timePart.empty())
        return Date(datePart, value);
    rtl::TDateTime date = 0, time = 0;
    if (!Date(datePart, date) || !Time(timePart, time))
        return false;
    value = date + time;
    return true;
}

} // namespace reference

TEST(SerializerTest, XMLDateAndTimeParsesMatchPlainParsesOnRandomTexts) {
    // A fixed seed makes any failing text come up again on the next run.
    std::mt19937 random(2009);
    // The pieces mix separators, digits in and out of range, junk and an overlong number, so
    // random texts hit valid, invalid and overflowing fields.
    static const char* const kPieces[] = {"2009", "02", "10", "1", "-", "-", ":", ":", ".", "T", "Z", "123",
                                          "45", "59", "60", "13", "x", " ", "+01:00", "0", "99999999999"};
    // Zero to nine pieces per text, so empty text occurs too.
    std::uniform_int_distribution<size_t> count(0, 9), piece(0, std::size(kPieces) - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (size_t n = count(random); n > 0; --n)
            text += kPieces[piece(random)];
        using TParse = bool (*)(std::string_view, rtl::TDateTime&);
        const std::pair<TParse, TParse> parses[] = {
            {XMLTextToDate, reference::Date}, {XMLTextToTime, reference::Time}, {XMLTextToDateTime, reference::DateTime}};
        for (const auto& [ours, plain] : parses) {
            rtl::TDateTime a = -1, b = -1;
            const bool okA = ours(text, a), okB = plain(text, b);
            // Both parses must agree on success, and their values are compared only when both
            // succeed.
            ASSERT_EQ(okA, okB) << text;
            if (okA) {
                ASSERT_EQ(a, b) << text;
            }
        }
    }
}

} // namespace
} // namespace gorvik
