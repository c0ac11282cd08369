// Throughput of the XML form: a list of wide records written as XML text and read back, through
// the streaming writer and reader, and as a portal result list through the element tree. The
// 20,000-record document is also parsed by the XML peer in the same run; the figures are our time
// divided by the peer's parse of the same text (lower is better): ratio_pugixml for the parse into
// the element tree, ratio_pugixml_records for the streaming read into records and
// ratio_pugixml_round_trip for records to tree to text and back; tree_bytes_per_text_byte is the
// heap the parsed tree holds over the text's length.
#include "portal/PortalMachinery.h"
#include "serialisation/XMLElements.h"
#include "serialisation/XMLSerialiser.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace gorvik {
namespace {

// A record with 30 fields of the portal's value types.
class TWideRecord : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TWideRecord)
public:
    std::array<std::string, 18> Texts;
    std::array<int32_t, 6> Numbers{};
    std::array<double, 3> Amounts{};
    std::array<rtl::TDateTime, 3> Dates{};

    void WriteTo(TSerializer& s) override {
        for (size_t i = 0; i < Texts.size(); ++i)
            s.WriteString(kTextNames[i], Texts[i]);
        for (size_t i = 0; i < Numbers.size(); ++i)
            s.WriteInteger(kNumberNames[i], Numbers[i]);
        for (size_t i = 0; i < Amounts.size(); ++i)
            s.WriteDouble(kAmountNames[i], Amounts[i]);
        for (size_t i = 0; i < Dates.size(); ++i)
            s.WriteDateTime(kDateNames[i], Dates[i]);
    }
    void ReadFrom(TSerializer& s) override {
        for (size_t i = 0; i < Texts.size(); ++i)
            s.ReadString(kTextNames[i], Texts[i]);
        for (size_t i = 0; i < Numbers.size(); ++i)
            s.ReadInteger(kNumberNames[i], Numbers[i]);
        for (size_t i = 0; i < Amounts.size(); ++i)
            s.ReadDouble(kAmountNames[i], Amounts[i]);
        for (size_t i = 0; i < Dates.size(); ++i)
            s.ReadDateTime(kDateNames[i], Dates[i]);
    }

    static constexpr const char* kTextNames[18] = {
        "AccountNumber", "AccountName",       "CustomerNumber", "ParentGUID",
        "Site",          "Currency",          "RecordType",     "Phone",
        "Fax",           "Website",           "BillingCity",    "BillingCountry",
        "BillingCounty", "BillingPostalCode", "BillingState",   "BillingStreet",
        "ShippingCity",  "ShippingStreet"};
    static constexpr const char* kNumberNames[6] = {"Count1", "Count2", "Count3",
                                                    "Count4", "Count5", "Count6"};
    static constexpr const char* kAmountNames[3] = {"Rate", "Amount", "Balance"};
    static constexpr const char* kDateNames[3] = {"Created", "Modified", "Refreshed"};

protected:
    TWideRecord() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TWideRecord, TSerializable);

std::unique_ptr<TSerializableList> MakeRecords(int count) {
    auto list = TSerializableList::Create(&TWideRecord::ClassInfo, true);
    for (int r = 0; r < count; ++r) {
        list->AddNew();
        auto* record = static_cast<TWideRecord*>(list->GetItem(r));
        for (size_t i = 0; i < record->Texts.size(); ++i)
            record->Texts[i] = "value " + std::to_string(r) + " & " + std::to_string(i);
        for (size_t i = 0; i < record->Numbers.size(); ++i)
            record->Numbers[i] = r * 7 + static_cast<int32_t>(i);
        for (size_t i = 0; i < record->Amounts.size(); ++i)
            record->Amounts[i] = r * 1.25 + static_cast<double>(i);
        for (size_t i = 0; i < record->Dates.size(); ++i)
            record->Dates[i] = 40000.5 + r + static_cast<double>(i);
    }
    return list;
}

std::string WriteStream(TSerializableList& list) {
    auto out = TXMLStringSerializer::Create();
    out->SetStripTypes(true);
    for (int i = 0; i < list.GetCount(); ++i)
        out->WriteObject("Record", list.GetItem(i));
    return std::string(out->GetText());
}

void BM_StreamWrite(benchmark::State& state) {
    auto list = MakeRecords(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = WriteStream(*list);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StreamWrite)->Arg(100)->Arg(1000);

void BM_StreamRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto list = MakeRecords(count);
    const std::string text = WriteStream(*list);
    auto target = TSerializableList::Create(&TWideRecord::ClassInfo, true);
    for (int i = 0; i < count; ++i)
        target->AddNew();
    for (auto _ : state) {
        auto in = TXMLStringSerializer::CreateOver(text);
        for (int i = 0; i < count; ++i)
            in->ReadObject("Record", target->GetItem(i));
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StreamRead)->Arg(100)->Arg(1000);

} // namespace

// A wide portal record and its result list, declared as an area declares its classes.
GORVIK_PORTAL_CLASS(BCH_WideRecord, PRT_Object, (String, AccountNumber), (String, AccountName),
                    (String, CustomerNumber), (String, ParentGUID), (String, Site), (String, Currency),
                    (String, Phone), (String, Fax), (String, Website), (String, BillingCity),
                    (String, BillingCountry), (String, BillingPostalCode), (String, BillingStreet),
                    (String, ShippingCity), (String, ShippingCountry), (String, ShippingStreet),
                    (Integer, Employees), (Integer, Rating), (Double, Revenue), (Double, Balance),
                    (DateTime, Opened), (DateTime, Reviewed), (Boolean, IsActive), (Boolean, IsDeleted),
                    (Boolean, IsEducational), (Boolean, ShipInstallationDisks))
GORVIK_PORTAL_RESULT_LIST(Result_GetBCH_WideRecords, BCH_WideRecord)

namespace {

rtl::ComPtr<IResult_GetBCH_WideRecords> MakeResult(int count) {
    auto result = NewPortalObject<IResult_GetBCH_WideRecords>();
    result->SetMessage(u"ok");
    result->SetExecutionDate(40000.5);
    for (int r = 0; r < count; ++r) {
        auto record = TBCH_WideRecord::Create();
        const std::u16string n = rtl::Utf8ToUtf16(std::to_string(r));
        record->SetGUID(u"{GUID-" + n + u"}");
        record->SetAccountNumber(u"A-" + n);
        record->SetAccountName(u"Account & Sons " + n);
        record->SetBillingStreet(u"1 High Street");
        record->SetShippingStreet(u"2 Low Street");
        record->SetEmployees(r);
        record->SetRevenue(r * 1234.5);
        record->SetOpened(40000 + r);
        record->SetIsActive(1);
        result->AddRecord(record.get());
    }
    return result;
}

std::string WriteTree(const rtl::ComPtr<IResult_GetBCH_WideRecords>& result) {
    auto root = TXMLElement::Create("Result");
    root->SetWriteTypeAttributes(true);
    PortalSelf(result.get())->WriteTo(*root);
    auto out = TXMLStringSerializer::Create();
    root->WriteTo(*out);
    return std::string(out->GetText());
}

void BM_ResultListWrite(benchmark::State& state) {
    const auto result = MakeResult(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = WriteTree(result);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResultListWrite)->Arg(100)->Arg(1000);

void BM_ResultListRead(benchmark::State& state) {
    const std::string text = WriteTree(MakeResult(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto root = TXMLElement::Create();
        auto in = TXMLStringSerializer::CreateOver(text);
        root->ReadFrom(*in);
        auto result = NewPortalObject<IResult_GetBCH_WideRecords>();
        PortalSelf(result.get())->ReadFrom(*root);
        benchmark::DoNotOptimize(result.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResultListRead)->Arg(100)->Arg(1000);

constexpr int kLargeDocument = 20000;

using TClock = std::chrono::steady_clock;

template <class Fn>
double Seconds(Fn&& fn) {
    const auto begin = TClock::now();
    fn();
    return std::chrono::duration<double>(TClock::now() - begin).count();
}

// The peer's load_buffer copies the text into memory of its own before it parses, so its time
// holds a copy of the whole text; our readers here read over the text in place, as a caller that
// keeps its text alive does.
double PeerParse(const std::string& text) {
    return Seconds([&] {
        pugi::xml_document document;
        if (!document.load_buffer(text.data(), text.size()))
            std::abort();
        benchmark::DoNotOptimize(document.first_child());
    });
}

void BM_TreeParseVsPugixml(benchmark::State& state) {
    const std::string text = WriteTree(MakeResult(kLargeDocument));
    double ours = 0, peer = 0, treeBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto root = TXMLElement::Create();
        ours += Seconds([&] {
            auto in = TXMLStringSerializer::CreateOver(text);
            root->ReadFrom(*in);
        });
        treeBytes = static_cast<double>(mallinfo2().uordblks - before);
        root.reset();
        peer += PeerParse(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["tree_bytes_per_text_byte"] = treeBytes / static_cast<double>(text.size());
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["peer_ms"] = 1000 * peer / static_cast<double>(state.iterations());
    state.counters["ratio_pugixml"] = ours / std::max(peer, 1e-12);
}
BENCHMARK(BM_TreeParseVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StreamReadVsPugixml(benchmark::State& state) {
    auto list = MakeRecords(kLargeDocument);
    const std::string text = WriteStream(*list);
    auto target = TSerializableList::Create(&TWideRecord::ClassInfo, true);
    for (int i = 0; i < kLargeDocument; ++i)
        target->AddNew();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += Seconds([&] {
            auto in = TXMLStringSerializer::CreateOver(text);
            for (int i = 0; i < kLargeDocument; ++i)
                in->ReadObject("Record", target->GetItem(i));
        });
        peer += PeerParse(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["peer_ms"] = 1000 * peer / static_cast<double>(state.iterations());
    state.counters["ratio_pugixml_records"] = ours / std::max(peer, 1e-12);
}
BENCHMARK(BM_StreamReadVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(5);

// Records to tree to text and back to records, against the peer parsing the text.
void BM_RoundTripVsPugixml(benchmark::State& state) {
    const auto result = MakeResult(kLargeDocument);
    double ours = 0, peer = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        ours += Seconds([&] {
            text = WriteTree(result);
            auto root = TXMLElement::Create();
            auto in = TXMLStringSerializer::CreateOver(text);
            root->ReadFrom(*in);
            auto back = TResult_GetBCH_WideRecords::Create();
            PortalSelf(back.get())->ReadFrom(*root);
            benchmark::DoNotOptimize(back.get());
        });
        bytes = text.size();
        peer += PeerParse(text);
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["peer_ms"] = 1000 * peer / static_cast<double>(state.iterations());
    state.counters["ratio_pugixml_round_trip"] = ours / std::max(peer, 1e-12);
}
BENCHMARK(BM_RoundTripVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace gorvik
