// The portal object bases and the record, result-list, plain result-list and class-info patterns,
// on the finance area and the test classes.
#include "PortalTestClasses.h"
#include "PortalTestSupport.h"
#include "common/SerialisationTestClasses.h"

#include "portal/PortalLibrary.h"
#include "portal/Portal_FIN.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::E_UNEXPECTED;
using rtl::S_OK;
using test::IResult_TST_Gauges;
using test::IResult_TST_Panel;
using test::ITST_Brief;
using test::ITST_Gauge;
using test::TResult_TST_Gauges;
using test::TResult_TST_Panel;
using test::TTST_Gauge;

using test::ChildNames;
using test::ReadTree;
using test::TextOf;
using test::WriteTree;

// Golden text of the named fixture file.
std::string Fixture(const std::string& name) {
    return test::PortalFixtureText(name);
}

// A new record with only code and rate set; every other field keeps its default.
ComPtr<IFIN_ExchangeRate> Rate(const char16_t* code, double rate) {
    auto record = NewPortalObject<IFIN_ExchangeRate>();
    record->SetCurrencyCode(code);
    record->SetRate(rate);
    return record;
}

// Also expects the getter to succeed.
std::u16string CodeOf(const ComPtr<IFIN_ExchangeRate>& record) {
    std::u16string code;
    EXPECT_EQ(record->GetCurrencyCode(code), S_OK);
    return code;
}

class PortalTest : public test::PortalTest {
protected:
    // The base set-up runs first, and then the test portal classes are registered for every test
    // in this file.
    void SetUp() override {
        test::PortalTest::SetUp();
        test::RegisterTestPortalClasses();
    }
};

// ---- Interfaces and registration --------------------------------------------------------------

TEST_F(PortalTest, InterfaceIdentifiers) {
    // The three base identifiers are fixed values, while the exchange-rate identifier is derived
    // from the interface name.
    EXPECT_EQ(IPortalObject::IID, rtl::TGUID::Parse("{35D59865-D841-4B74-A9A6-6CEB8FAB52C2}"));
    EXPECT_EQ(IPRT_Object::IID, rtl::TGUID::Parse("{7CAFBF0A-1195-4E9E-8C28-18357500EEB3}"));
    EXPECT_EQ(IPRT_Result::IID, rtl::TGUID::Parse("{73D4F9A4-8F4D-4E14-A3DE-204455484D2D}"));
    EXPECT_EQ(IFIN_ExchangeRate::IID, rtl::TGUID::FromName("IFIN_ExchangeRate"));
    const rtl::TGUID all[] = {IPortalObject::IID,
                              IPRT_Object::IID,
                              IPRT_Result::IID,
                              IFIN_ExchangeRate::IID,
                              IResult_GetFIN_ExchangeRates::IID,
                              IFIN_ClassInfo::IID,
                              ITST_Gauge::IID,
                              ITST_Brief::IID,
                              IResult_TST_Panel::IID,
                              IResult_TST_Gauges::IID};
    // Compared by string form: a set smaller than the array means two identifiers coincide.
    std::set<std::string> distinct;
    for (const auto& iid : all)
        distinct.insert(iid.ToString());
    EXPECT_EQ(distinct.size(), std::size(all));
}

TEST_F(PortalTest, RegistrationByNameWithoutTheLeadingT) {
    // Lookup uses the registered name, which drops the T; the second argument is returned when
    // nothing matches.
    EXPECT_EQ(FindSerializableClass("FIN_ExchangeRate", &TSerializable::ClassInfo),
              PortalClassOf(static_cast<IFIN_ExchangeRate*>(nullptr)));
    // Case matters: the lower-case name gets the fallback.
    EXPECT_EQ(FindSerializableClass("fin_exchangerate", &TSerializable::ClassInfo),
              &TSerializable::ClassInfo);
    // schema never resolves to a class, so the fallback comes back.
    EXPECT_EQ(FindSerializableClass("schema", &TPRT_Object::ClassInfo), &TPRT_Object::ClassInfo);
    // The bases and the test brief class are not registered.
    for (const char* base : {"PortalSerializable", "PRT_Object", "PRT_Result", "TST_Brief"})
        EXPECT_EQ(FindSerializableClass(base, &TSerializable::ClassInfo), &TSerializable::ClassInfo) << base;
    EXPECT_EQ(GetSerializableClassName(PortalSelf(test::TTST_Brief::Create().get())), "");
    EXPECT_TRUE(PortalClassOf(static_cast<IFIN_ExchangeRate*>(nullptr))->InheritsFrom(&TPRT_Object::ClassInfo));
    EXPECT_TRUE(PortalClassOf(static_cast<IFIN_ClassInfo*>(nullptr))->InheritsFrom(&TPRT_Result::ClassInfo));
    EXPECT_TRUE(TPRT_Result::ClassInfo.InheritsFrom(&TPortalSerializable::ClassInfo));

    // Finalising empties the registry, and initialising again puts the library back for the rest
    // of the fixture.
    FinalizePortalLibrary();
    EXPECT_TRUE(GetSerializableRegistry().empty());
    InitializePortalLibrary();
}

TEST_F(PortalTest, ClassNameKeepsTheT) {
    // Preset so the check shows that the getter overwrites it.
    std::u16string name = u"old";
    EXPECT_EQ(NewPortalObject<IFIN_ExchangeRate>()->GetClassName(name), S_OK);
    EXPECT_EQ(name, u"TFIN_ExchangeRate");
    // GetClassName keeps the T, while the registry name drops it.
    EXPECT_EQ(GetSerializableClassName(PortalSelf(NewPortalObject<IFIN_ExchangeRate>().get())), "FIN_ExchangeRate");
}

// ---- The record --------------------------------------------------------------------------------

TEST_F(PortalTest, ExchangeRateElementLinesMatchTheGoldenTexts) {
    auto record = NewPortalObject<IFIN_ExchangeRate>();
    record->SetGUID(u"a1");
    record->SetRate(1.25);
    // Untyped and typed golden texts; only GUID and Rate differ from a new record's defaults.
    EXPECT_EQ(TextOf(*WriteTree(record)), Fixture("FIN_ExchangeRate.xml"));
    EXPECT_EQ(TextOf(*WriteTree(record, true)), Fixture("FIN_ExchangeRate_typed.xml"));
}

TEST_F(PortalTest, ExchangeRateRoundTrip) {
    auto tree = WriteTree(Rate(u"EUR", 1.25));
    auto back = NewPortalObject<IFIN_ExchangeRate>();
    // The source never set AutoName, so reading must replace this value with an empty one.
    back->SetAutoName(u"stale");
    ReadTree(back, *tree);
    double rate = 0;
    std::u16string autoName = u"x";
    back->GetRate(rate);
    back->GetAutoName(autoName);
    EXPECT_EQ(CodeOf(back), u"EUR");
    EXPECT_EQ(rate, 1.25);
    EXPECT_EQ(autoName, u"") << "a missing or empty string element empties the field";
}

TEST_F(PortalTest, NullValuesLeaveNoElementAndReadBackAsZero) {
    // A kNullDouble rate and a LastModifiedDate left at zero both write no element.
    auto record = Rate(u"X", kNullDouble);
    auto tree = WriteTree(record);
    EXPECT_EQ(tree->FindChild("Rate"), nullptr);
    EXPECT_EQ(tree->FindChild("LastModifiedDate"), nullptr);
    auto back = NewPortalObject<IFIN_ExchangeRate>();
    ReadTree(back, *tree);
    // Non-zero starting values show that the getters report zero.
    double rate = 9;
    rtl::TDateTime modified = 9;
    back->GetRate(rate);
    back->GetLastModifiedDate(modified);
    EXPECT_EQ(rate, 0);
    EXPECT_EQ(modified, 0);

    auto kept = NewPortalObject<IFIN_ExchangeRate>();
    kept->SetRate(3);
    kept->SetGUID(u"g");
    // Preset values on kept show which kinds of field a read from an element with no children
    // touches.
    auto empty = TXMLElement::Create("Result");
    ReadTree(kept, *empty);
    kept->GetRate(rate);
    std::u16string guid;
    kept->GetGUID(guid);
    EXPECT_EQ(rate, 3) << "a missing number stays";
    EXPECT_EQ(guid, u"") << "a missing string empties";
}

// AssignTo copies only between objects of the same interface; otherwise it returns S_OK and leaves
// the target as it was.
TEST_F(PortalTest, CopyIsOnlyOntoTheSameInterface) {
    auto record = Rate(u"EUR", 2);
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->SetMessage(u"m");
    const std::string before = TextOf(*WriteTree(list));
    EXPECT_EQ(record->AssignTo(list.get()), S_OK);
    EXPECT_EQ(TextOf(*WriteTree(list)), before);

    auto bundle = NewPortalObject<IFIN_ClassInfo>();
    const std::string bundleBefore = TextOf(*WriteTree(bundle));
    EXPECT_EQ(list->AssignTo(bundle.get()), S_OK);
    // Message, a base field both share, is not copied either.
    EXPECT_EQ(TextOf(*WriteTree(bundle)), bundleBefore) << "both results, but no common interface";
    // A null target also succeeds.
    EXPECT_EQ(record->AssignTo(nullptr), S_OK);

    auto target = NewPortalObject<IFIN_ExchangeRate>();
    // Base fields travel with a same-interface copy.
    record->SetLastRefreshed(40000.25);
    EXPECT_EQ(record->AssignTo(target.get()), S_OK);
    rtl::TDateTime refreshed = 0;
    target->GetLastRefreshed(refreshed);
    EXPECT_EQ(CodeOf(target), u"EUR");
    EXPECT_EQ(refreshed, 40000.25);
}

// A rate whose rate cannot be set.
class TFailingRate : public TFIN_ExchangeRate {
    GORVIK_SERIALIZABLE_CLASS(TFailingRate)
public:
    // Every rate assignment fails, so any copy onto this class fails at its Rate step.
    rtl::HRESULT SetRate(double) override { return E_UNEXPECTED; }

protected:
    // Protected, so instances come only from the creation helpers.
    TFailingRate() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TFailingRate, TFIN_ExchangeRate);

TEST_F(PortalTest, AFailingStepFailsTheWholeCopyAndKeepsWhatWasCopied) {
    auto source = Rate(u"EUR", 2);
    source->SetAutoName(u"auto");
    auto target = CreatePortalObject<TFailingRate, IFIN_ExchangeRate>();
    // The copy stops at the failing SetRate and returns its error; fields copied before it, such
    // as the currency code, are not rolled back.
    EXPECT_EQ(source->AssignTo(target.get()), E_UNEXPECTED);
    EXPECT_EQ(CodeOf(target), u"EUR") << "set before the failing step";

    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->AddRecord(source.get());
    // A list whose only item is the failing record.
    auto into = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    into->AddRecord(target.get());
    ComPtr<IPortalObject> clone;
    EXPECT_EQ(into->Clone(clone), E_UNEXPECTED) << "cloning the failing record fails the clone";
}

// ---- The result list ---------------------------------------------------------------------------

TEST_F(PortalTest, ResultListIndexesOutOfRangeFail) {
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->AddRecord(Rate(u"A", 1).get());
    list->AddRecord(Rate(u"B", 2).get());
    // Both indexes lie just outside a two-record list: -1 below it, and 2 one past the end.
    for (int32_t index : {-1, 2}) {
        // Preset non-null for each index so the get's effect on the out-parameter shows.
        ComPtr<IFIN_ExchangeRate> record = Rate(u"preset", 0);
        EXPECT_EQ(list->GetRecord(index, record), E_UNEXPECTED) << index;
        EXPECT_FALSE(record) << "the out-parameter is cleared first";
        EXPECT_EQ(list->DeleteRecord(index), E_UNEXPECTED) << index;
    }
    int32_t count = 0;
    list->GetRecordCount(count);
    EXPECT_EQ(count, 2);
    // Deleting shifts later records down, so B moves to index 0.
    EXPECT_EQ(list->DeleteRecord(0), S_OK);
    ComPtr<IFIN_ExchangeRate> first;
    ASSERT_EQ(list->GetRecord(0, first), S_OK);
    EXPECT_EQ(CodeOf(first), u"B");
}

TEST_F(PortalTest, ResultListHoldsAnythingButWritesOnlyItsRecords) {
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->AddRecord(Rate(u"A", 1).get());
    // A bundle, a null and, below, a non-portal serializable are all accepted and counted, giving
    // 4.
    list->AddRecord(NewPortalObject<IFIN_ClassInfo>().get());
    list->AddRecord(nullptr);
    rtl::IInterface* plain = NewSerializable<test::TTestPoint>(); // counted, but no portal object
    list->AddRecord(plain);

    int32_t count = 0;
    EXPECT_EQ(list->GetRecordCount(count), S_OK);
    EXPECT_EQ(count, 4);
    // Indexes 1 to 3 hold no exchange rate: the get succeeds and yields null.
    for (int32_t index : {1, 2, 3}) {
        ComPtr<IFIN_ExchangeRate> record = Rate(u"preset", 0);
        EXPECT_EQ(list->GetRecord(index, record), S_OK) << index;
        EXPECT_FALSE(record) << index;
    }
    auto tree = WriteTree(list);
    // Only the exchange rate is written under Records.
    EXPECT_EQ(tree->FindChild("Records")->ChildCount(), 1);

    auto target = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    // Of the four items, the rate and the bundle make up the expected 2; index 1 then holds the
    // bundle's clone, which the exchange-rate get returns as null.
    EXPECT_EQ(list->AssignTo(target.get()), S_OK);
    target->GetRecordCount(count);
    EXPECT_EQ(count, 2) << "portal objects are cloned whatever their class; the rest is skipped";
    ComPtr<IFIN_ExchangeRate> none;
    EXPECT_EQ(target->GetRecord(1, none), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(PortalTest, ResultListWritesItsElementsInOrder) {
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    // 2009-02-10 13:45:07.250, which is written below with milliseconds and a Z.
    list->SetExecutionDate(rtl::EncodeDateTime(2009, 2, 10, 13, 45, 7, 250));
    list->AddRecord(Rate(u"A", 1).get());
    auto tree = WriteTree(list, true);
    // The base result fields come first, then ExecutionDate, then the Records wrapper.
    EXPECT_EQ(ChildNames(*tree),
              (std::vector<std::string>{"Message", "Success", "ExecutionDate", "Records"}));
    EXPECT_EQ(tree->GetChildText("ExecutionDate"), "2009-02-10T13:45:07.250Z");
    EXPECT_EQ(tree->FindChild("Records")->GetAttributes(), nullptr) << "the wrapper carries no attributes";
    // A new list writes no ExecutionDate because its zero date is the null value. Message and
    // Records are empty elements and Success is false, with four-space indent and CRLF lines.
    EXPECT_EQ(
        TextOf(*WriteTree(NewPortalObject<IResult_GetFIN_ExchangeRates>())),
        "<Result>\r\n    <Message />\r\n    <Success>false</Success>\r\n    <Records />\r\n</Result>\r\n");
}

TEST_F(PortalTest, ReadingAResultListAppends) {
    auto source = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    for (const char16_t* code : {u"C", u"D", u"E"})
        source->AddRecord(Rate(code, 1).get());
    source->SetMessage(u"read");
    auto tree = WriteTree(source);

    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->AddRecord(Rate(u"A", 1).get());
    list->AddRecord(Rate(u"B", 1).get());
    // Reading adds C, D and E after the held A and B instead of replacing them, while the message
    // is overwritten.
    ReadTree(list, *tree);
    int32_t count = 0;
    list->GetRecordCount(count);
    ASSERT_EQ(count, 5);
    std::u16string codes;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IFIN_ExchangeRate> record;
        list->GetRecord(i, record);
        codes += CodeOf(record);
    }
    EXPECT_EQ(codes, u"ABCDE");
    std::u16string message;
    list->GetMessage(message);
    EXPECT_EQ(message, u"read");
}

TEST_F(PortalTest, CopyClearsTheTargetThenCopiesDeeply) {
    auto source = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    source->SetMessage(u"m");
    source->SetSuccess(1);
    source->SetExecutionDate(40000.5);
    const auto a = Rate(u"A", 1);
    source->AddRecord(a.get());
    source->AddRecord(Rate(u"B", 2).get());

    auto target = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    // Four old records that the copy must remove.
    for (int i = 0; i < 4; ++i)
        target->AddRecord(Rate(u"old", 0).get());
    // The target is emptied before copying, so four old records plus two copied end as two.
    ASSERT_EQ(source->AssignTo(target.get()), S_OK);
    int32_t count = 0;
    target->GetRecordCount(count);
    ASSERT_EQ(count, 2);
    ComPtr<IFIN_ExchangeRate> copied;
    target->GetRecord(0, copied);
    // Different objects: the copy made new records.
    EXPECT_NE(PortalSelf(copied.get()), PortalSelf(a.get())) << "a new record";
    // A later change to the source record does not reach the copy.
    a->SetCurrencyCode(u"changed");
    EXPECT_EQ(CodeOf(copied), u"A");
    uint8_t success = 0;
    rtl::TDateTime executed = 0;
    target->GetSuccess(success);
    target->GetExecutionDate(executed);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(executed, 40000.5);

    ComPtr<IPortalObject> clone;
    // Clone is deep as well: a's code is still "changed" from above after the clone's first record
    // is altered.
    ASSERT_EQ(source->Clone(clone), S_OK);
    auto cloned = clone.As<IResult_GetFIN_ExchangeRates>();
    ASSERT_TRUE(cloned);
    cloned->GetRecordCount(count);
    EXPECT_EQ(count, 2);
    ComPtr<IFIN_ExchangeRate> clonedFirst;
    cloned->GetRecord(0, clonedFirst);
    clonedFirst->SetCurrencyCode(u"clone");
    EXPECT_EQ(CodeOf(a), u"changed") << "the clone's records are its own";
}

TEST_F(PortalTest, CopyOntoItselfKeepsTheRecords) {
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->AddRecord(Rate(u"A", 1).get());
    // The copy empties its target first, and here the target is also the source; the record must
    // still survive.
    EXPECT_EQ(list->AssignTo(list.get()), S_OK);
    int32_t count = 0;
    list->GetRecordCount(count);
    ASSERT_EQ(count, 1);
    ComPtr<IFIN_ExchangeRate> record;
    list->GetRecord(0, record);
    EXPECT_EQ(CodeOf(record), u"A");
}

TEST_F(PortalTest, RecordsLiveAsLongAsAReference) {
    int destroyed = 0;
    auto countDestruction = [&](const ComPtr<IFIN_ExchangeRate>& record) {
        // OnDestroy counts each record's destruction.
        PortalSelf(record.get())->OnDestroy = [&](TSerializable*) { ++destroyed; };
    };
    auto kept = Rate(u"kept", 1);
    countDestruction(kept);
    {
        auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
        auto dropped = Rate(u"dropped", 1);
        countDestruction(dropped);
        list->AddRecord(dropped.get());
        list->AddRecord(kept.get());
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(CodeOf(kept), u"kept");
}

TEST_F(PortalTest, TheStreamingFormLeavesTheRecordsOut) {
    auto list = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    list->SetMessage(u"hello");
    list->AddRecord(Rate(u"A", 1).get());
    auto out = TXMLStringSerializer::Create();
    // Written by the serializer with type attributes stripped.
    out->SetStripTypes(true);
    out->WriteObject("Result", PortalSelf(list.get()));
    const std::string text(out->GetText());
    // No Records element and no record content appear in this form.
    EXPECT_EQ(text.find("Records"), std::string::npos);
    EXPECT_EQ(text.find("FIN"), std::string::npos);

    auto back = NewPortalObject<IResult_GetFIN_ExchangeRates>();
    back->AddRecord(Rate(u"held", 1).get());
    auto in = TXMLStringSerializer::Create(text);
    // Reading the text back fills the message and leaves the held record in place, so the count
    // stays 1.
    in->ReadObject("Result", PortalSelf(back.get()));
    std::u16string message;
    back->GetMessage(message);
    EXPECT_EQ(message, u"hello");
    int32_t count = 0;
    back->GetRecordCount(count);
    EXPECT_EQ(count, 1);

    auto typed = TXMLStringSerializer::Create();
    // Without SetStripTypes, the serializer writes xsi:type attributes, as on Message here.
    typed->WriteObject("Result", PortalSelf(list.get()));
    EXPECT_NE(typed->GetText().find("<Message xsi:type=\"xsd:string\">hello</Message>"),
              std::string_view::npos);
}

// ---- The class-info bundle ---------------------------------------------------------------------

TEST_F(PortalTest, ClassInfoBundle) {
    auto bundle = NewPortalObject<IFIN_ClassInfo>();
    bundle->AddExchangeRate(Rate(u"A", 1).get());
    bundle->AddExchangeRate(Rate(u"B", 2).get());
    auto tree = WriteTree(bundle, true);
    // The bundle writes the base result fields and then its ExchangeRates wrapper, here with two
    // records.
    EXPECT_EQ(ChildNames(*tree), (std::vector<std::string>{"Message", "Success", "ExchangeRates"}));
    EXPECT_EQ(tree->FindChild("ExchangeRates")->ChildCount(), 2);

    int32_t count = 0;
    ComPtr<IFIN_ExchangeRate> record = Rate(u"preset", 0);
    // Index 2 is one past the end of two: the get fails and clears the out-parameter.
    EXPECT_EQ(bundle->GetExchangeRate(2, record), E_UNEXPECTED);
    EXPECT_FALSE(record);
    EXPECT_EQ(bundle->DeleteExchangeRate(-1), E_UNEXPECTED);
    // Deleting index 0 removes A and leaves B.
    EXPECT_EQ(bundle->DeleteExchangeRate(0), S_OK);
    bundle->GetExchangeRateCount(count);
    EXPECT_EQ(count, 1);

    auto copy = NewPortalObject<IFIN_ClassInfo>();
    copy->AddExchangeRate(Rate(u"old", 0).get());
    // The copy replaces the target's old record with a copy of B.
    EXPECT_EQ(bundle->AssignTo(copy.get()), S_OK);
    copy->GetExchangeRateCount(count);
    ASSERT_EQ(count, 1);
    copy->GetExchangeRate(0, record);
    EXPECT_EQ(CodeOf(record), u"B");

    // tree still holds A and B from before the deletion; reading adds both to the copy's one
    // record, which gives 3.
    ReadTree(copy, *tree);
    copy->GetExchangeRateCount(count);
    EXPECT_EQ(count, 3) << "reading appends";
    EXPECT_EQ(copy->ClearExchangeRates(), S_OK);
    copy->GetExchangeRateCount(count);
    EXPECT_EQ(count, 0);
}

// ---- The plain result list ---------------------------------------------------------------------

ComPtr<ITST_Gauge> Gauge(const char16_t* label) {
    // A gauge with only its label set.
    auto gauge = TTST_Gauge::Create();
    gauge->SetLabel(label);
    return gauge;
}

TEST_F(PortalTest, PlainResultList) {
    auto list = TResult_TST_Gauges::Create();
    // The plain list writes its items under Gauges rather than Records.
    EXPECT_EQ(ChildNames(*WriteTree(list)), (std::vector<std::string>{"Message", "Success", "Gauges"}));

    list->AddRecord(Gauge(u"a").get());
    // An exchange rate is accepted in a gauge list and counted.
    list->AddRecord(Rate(u"R", 1).get());
    int32_t count = 0;
    list->GetRecordCount(count);
    EXPECT_EQ(count, 2);
    ComPtr<ITST_Gauge> gauge;
    // Index 1 holds the rate, not a gauge, so the get returns S_OK with null; index 2 is out of
    // range.
    EXPECT_EQ(list->GetRecord(1, gauge), S_OK);
    EXPECT_FALSE(gauge);
    EXPECT_EQ(list->GetRecord(2, gauge), E_UNEXPECTED);
    auto tree = WriteTree(list);
    // Only the gauge is written.
    EXPECT_EQ(tree->FindChild("Gauges")->ChildCount(), 1);

    auto target = TResult_TST_Gauges::Create();
    for (int i = 0; i < 4; ++i)
        target->AddRecord(Gauge(u"old").get());
    // Unlike writing, the copy keeps the rate as well, and the target's four old gauges are gone.
    EXPECT_EQ(list->AssignTo(target.get()), S_OK);
    target->GetRecordCount(count);
    EXPECT_EQ(count, 2) << "both items are copied";

    auto reader = TResult_TST_Gauges::Create();
    reader->AddRecord(Gauge(u"x").get());
    // The tree holds only gauge a; reading appends it after x, so index 1 is a.
    ReadTree(reader, *tree);
    reader->GetRecordCount(count);
    EXPECT_EQ(count, 2);
    reader->GetRecord(1, gauge);
    std::u16string label;
    gauge->GetLabel(label);
    EXPECT_EQ(label, u"a");
}

// ---- Sub-objects and enumerations --------------------------------------------------------------

TEST_F(PortalTest, SubObjectsAreMadeWithTheOwnerAndCopiedIntoTheTargetsOwn) {
    auto panel = TResult_TST_Panel::Create();
    ComPtr<ITST_Gauge> main, again;
    // The sub-object exists from creation, and each get returns the same held object.
    ASSERT_EQ(panel->GetMain(main), S_OK);
    ASSERT_TRUE(main);
    panel->GetMain(again);
    EXPECT_EQ(main.get(), again.get()) << "the held object itself";
    main->SetLabel(u"through the getter");
    // A change made through the getter is what the panel writes.
    EXPECT_EQ(WriteTree(panel)->FindChild("Main")->GetChildText("Label"), "through the getter");

    auto target = TResult_TST_Panel::Create();
    ComPtr<ITST_Gauge> targetMain;
    // Taken before the copy; AssignTo fills this same object instead of replacing it.
    target->GetMain(targetMain);
    EXPECT_NE(targetMain.get(), main.get());
    ASSERT_EQ(panel->AssignTo(target.get()), S_OK);
    std::u16string label;
    targetMain->GetLabel(label);
    EXPECT_EQ(label, u"through the getter") << "the target keeps its own sub-object";

    ComPtr<ITST_Brief> owner;
    panel->GetOwner(owner);
    owner->SetEmail(u"e");
    auto tree = WriteTree(panel);
    auto read = TResult_TST_Panel::Create();
    ComPtr<ITST_Brief> readOwner;
    // Taken from the new panel before ReadTree and checked afterwards.
    read->GetOwner(readOwner);
    ReadTree(read, *tree);
    std::u16string email;
    readOwner->GetEmail(email);
    EXPECT_EQ(email, u"e") << "read in place into the held object";

    auto released = TResult_TST_Panel::Create();
    ComPtr<ITST_Gauge> survivor;
    released->GetMain(survivor);
    // The panel is released while a reference to its sub-object is still held, and the sub-object
    // stays usable.
    released.reset();
    EXPECT_EQ(survivor->SetLabel(u"still here"), S_OK);
}

TEST_F(PortalTest, EnumerationsAreWrittenByName) {
    auto gauge = Gauge(u"g");
    // Mode 2 is written by its value name and typed with the enumeration type name.
    gauge->SetMode(2);
    auto tree = WriteTree(gauge, true);
    EXPECT_EQ(tree->GetChildText("Mode"), "gmHigh");
    EXPECT_EQ(tree->FindChild("Mode")->GetAttributeValue("xsi:type"), "GaugeMode");

    auto read = TTST_Gauge::Create();
    read->SetMode(1);
    auto empty = TXMLElement::Create("Result");
    ReadTree(read, *empty);
    uint8_t mode = 0;
    read->GetMode(mode);
    EXPECT_EQ(mode, 1) << "a missing element leaves the value";
    // This spelling differs from the written name only in case.
    tree->SetChildText("Mode", "GMHIGH");
    ReadTree(read, *tree);
    read->GetMode(mode);
    EXPECT_EQ(mode, 0) << "an unknown name gives the first value";
}

TEST_F(PortalTest, OperationsOfTheBases) {
    auto gauge = Gauge(u"g");
    TSerializable* self = nullptr;
    // GetSelf yields the implementing object, whose class info is the gauge's.
    EXPECT_EQ(gauge->GetSelf(self), S_OK);
    EXPECT_EQ(self->ClassType(), &TTST_Gauge::ClassInfo);

    ComPtr<IPortalObject> created;
    // CreateNew makes a fresh object of the same class, distinct from the gauge itself.
    EXPECT_EQ(static_cast<TTST_Gauge*>(self)->CreateNew(created), S_OK);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created.As<ITST_Gauge>());
    EXPECT_NE(PortalSelf(created.get()), self);

    ComPtr<IPortalObject> base = TPortalSerializable::Create();
    ComPtr<IPortalObject> baseClone;
    // Cloning the bare base gives another bare base.
    EXPECT_EQ(base->Clone(baseClone), S_OK);
    EXPECT_EQ(PortalSelf(baseClone.get())->ClassType(), &TPortalSerializable::ClassInfo);
    // The base shares no interface with the gauge, and the copy still succeeds.
    EXPECT_EQ(base->AssignTo(gauge.get()), S_OK);
}

} // namespace
} // namespace gorvik
