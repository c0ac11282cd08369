// Throughput of the XML form: a list of wide records written as XML text and read back, through
// the streaming writer and reader, and as a portal result list through the element tree. The
// 20,000-record document is also handled by the XML peer in the same run; the figures are our time
// divided by the peer's on the same work (lower is better): ratio_pugixml for the parse into the
// element tree and its free against the peer's parse and free of the same text,
// ratio_pugixml_records for the streaming read into fresh records against the peer's parse and
// read of the same fields into fresh records through the same conversions, and
// ratio_pugixml_round_trip for records to tree to text and back to records against the peer doing
// the same with its own tree (the same document written, the same records read back). Each ratio
// comes twice: with the allocator's pages held (the name as it stands) and free-running (the name
// with "_free"). tree_bytes_per_text_byte is the heap the parsed tree holds over the text's length.
//
// The writers' growth: BM_WriteGrowth reports the cost per record at 10,000 records over the cost
// per record at 1,000 (1 when writing is linear in the records), each the median of several runs
// after a warm-up, both texts far above the size from which the allocator maps blocks of their own
// (a 100-record text lies near it, and its figure swung with the allocator's state); with the
// allocator's pages held (the name as it stands) and free-running ("_free").
//
// Every held measurement runs in a child process of its own: the allocator's settings that hold
// its pages stay off its automatic sizing for the rest of the process, so no case after it, nor
// the free-running part of any case, runs with them; the order of the cases changes no figure.
#include "BenchBrief.h"
#include "portal/PortalMachinery.h"
#include "serialisation/XMLElements.h"
#include "serialisation/XMLSerialiser.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
BENCHMARK(BM_StreamWrite)->Arg(1000)->Arg(10000);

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

// GCC 12 at -O3 devirtualises the record's setters reached through its interface and then takes
// the write of a field for a write past the interface's own 8 bytes of the object: a known false
// positive of that compiler; the address checks of the sanitised build see these writes as sound.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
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
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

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
BENCHMARK(BM_ResultListWrite)->Arg(1000)->Arg(10000);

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

// The records of the large document; fewer in a brief run.
int gLargeDocument = 20000;

using TClock = std::chrono::steady_clock;

template <class Fn>
double Seconds(Fn&& fn) {
    const auto begin = TClock::now();
    fn();
    return std::chrono::duration<double>(TClock::now() - begin).count();
}

// The median of `runs` timed runs, after one untimed run.
template <class Fn>
double MedianSeconds(int runs, Fn&& fn) {
    fn();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(Seconds(fn));
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<size_t>(runs / 2)];
}


// Our cost over the peer's on the same work, measured twice. Free-running: the allocator as it
// comes, each side run once untimed first. Held: the allocator keeps every page it once had, and
// each side runs once untimed before the timed runs, so neither side's timed runs touch a page for
// the first time (on a virtual machine first touches swing by ten times from run to run). An
// allocator that takes no such settings (a checking build's) runs both as they come.
struct TSideBySide {
    double OursFree = 0, PeerFree = 0, OursHeld = 0, PeerHeld = 0;
    double Runs = 0;
};

// The allocator's pages held for its lifetime; afterwards the allocator's settings are its defaults
// again and the pages it held go back, so that benchmarks after it run free.
class THeldPages {
public:
    THeldPages() {
        if (mallopt(M_MMAP_MAX, 0) == 1)
            mallopt(M_TRIM_THRESHOLD, -1);
    }
    ~THeldPages() {
        constexpr int kDefaultThreshold = 128 * 1024;
        constexpr int kDefaultMappedBlocks = 65536;
        mallopt(M_MMAP_MAX, kDefaultMappedBlocks);
        mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
        malloc_trim(0);
    }
    THeldPages(const THeldPages&) = delete;
    THeldPages& operator=(const THeldPages&) = delete;
};

// The work's figures, taken in a child process of its own with the allocator's pages held (the
// allocator of this process keeps its own settings).
template <size_t N, class Work>
std::array<double, N> HeldInChildProcess(Work&& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe for the held measurement");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("no process for the held measurement");
    if (child == 0) {
        close(pipeEnds[0]);
        std::array<double, N> figures{};
        {
            THeldPages held;
            figures = work();
        }
        const bool written = write(pipeEnds[1], figures.data(), sizeof figures) == static_cast<ssize_t>(sizeof figures);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::array<double, N> figures{};
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(figures.data());
    for (ssize_t n; got < sizeof figures && (n = read(pipeEnds[0], bytes + got, sizeof figures - got)) > 0;)
        got += static_cast<size_t>(n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof figures || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the held measurement failed");
    return figures;
}

// The cost per record of both writers at 1,000 and at 10,000 records, free-running and with the
// allocator's pages held: the larger texts and trees outgrow what the allocator keeps between runs,
// so free-running their runs take fresh pages where the smaller ones reuse theirs.
void BM_WriteGrowth(benchmark::State& state) {
    const int kSmall = gLargeDocument / 20, kLarge = gLargeDocument / 2;
    const auto smallList = MakeRecords(kSmall), largeList = MakeRecords(kLarge);
    const auto smallResult = MakeResult(kSmall), largeResult = MakeResult(kLarge);
    auto perRecord = [](int records, int runs, auto&& write) {
        return MedianSeconds(runs, [&] { benchmark::DoNotOptimize(write().data()); }) / records;
    };
    struct TGrowth {
        double StreamSmall = 0, StreamLarge = 0, TreeSmall = 0, TreeLarge = 0;
    };
    auto measure = [&] {
        TGrowth g;
        g.StreamSmall = perRecord(kSmall, 21, [&] { return WriteStream(*smallList); });
        g.StreamLarge = perRecord(kLarge, 5, [&] { return WriteStream(*largeList); });
        g.TreeSmall = perRecord(kSmall, 21, [&] { return WriteTree(smallResult); });
        g.TreeLarge = perRecord(kLarge, 5, [&] { return WriteTree(largeResult); });
        return g;
    };
    TGrowth free, held;
    for (auto _ : state) {
        free = measure();
        const std::array<double, 4> figures = HeldInChildProcess<4>([&] {
            const TGrowth g = measure();
            return std::array<double, 4>{g.StreamSmall, g.StreamLarge, g.TreeSmall, g.TreeLarge};
        });
        held = {figures[0], figures[1], figures[2], figures[3]};
    }
    auto report = [&](const TGrowth& g, const std::string& suffix) {
        state.counters["stream_us_per_record" + suffix] = 1e6 * g.StreamLarge;
        state.counters["tree_us_per_record" + suffix] = 1e6 * g.TreeLarge;
        state.counters["stream_growth_10000_over_1000" + suffix] = g.StreamLarge / std::max(g.StreamSmall, 1e-15);
        state.counters["tree_growth_10000_over_1000" + suffix] = g.TreeLarge / std::max(g.TreeSmall, 1e-15);
    };
    report(held, "");
    report(free, "_free");
}
BENCHMARK(BM_WriteGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// Free-running runs in the benchmark's own loop, then as many held ones.
template <class Ours, class Peer>
TSideBySide RunSideBySide(benchmark::State& state, Ours&& ours, Peer&& peer) {
    TSideBySide times;
    ours();
    peer();
    for (auto _ : state) {
        times.OursFree += Seconds(ours);
        times.PeerFree += Seconds(peer);
    }
    times.Runs = static_cast<double>(state.iterations());
    const benchmark::IterationCount runs = state.iterations();
    const std::array<double, 2> held = HeldInChildProcess<2>([&] {
        std::array<double, 2> sums{};
        ours();
        peer();
        for (benchmark::IterationCount i = 0; i < runs; ++i) {
            sums[0] += Seconds(ours);
            sums[1] += Seconds(peer);
        }
        return sums;
    });
    times.OursHeld = held[0];
    times.PeerHeld = held[1];
    return times;
}

void ReportSideBySide(benchmark::State& state, const TSideBySide& times, const std::string& ratio) {
    if (times.Runs == 0)
        return;
    state.counters["ours_ms"] = 1000 * times.OursHeld / times.Runs;
    state.counters["peer_ms"] = 1000 * times.PeerHeld / times.Runs;
    state.counters["ours_free_ms"] = 1000 * times.OursFree / times.Runs;
    state.counters["peer_free_ms"] = 1000 * times.PeerFree / times.Runs;
    state.counters[ratio] = times.OursHeld / std::max(times.PeerHeld, 1e-12);
    state.counters[ratio + "_free"] = times.OursFree / std::max(times.PeerFree, 1e-12);
}

// The peer's load_buffer copies the text into memory of its own before it parses, so its time
// holds a copy of the whole text; our readers here read over the text in place, as a caller that
// keeps its text alive does. The document is freed inside, as ours is.
void PeerParse(const std::string& text) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        std::abort();
    benchmark::DoNotOptimize(document.first_child());
}

// The tree parsed from the text and freed again, as a user pays for it.
void BM_TreeParseVsPugixml(benchmark::State& state) {
    const std::string text = WriteTree(MakeResult(gLargeDocument));
    auto parse = [&] {
        auto root = TXMLElement::Create();
        auto in = TXMLStringSerializer::CreateOver(text);
        root->ReadFrom(*in);
        return root;
    };
    double treeBytes = 0;
    {
        const size_t before = mallinfo2().uordblks;
        const auto root = parse();
        treeBytes = static_cast<double>(mallinfo2().uordblks - before);
    }
    const TSideBySide times = RunSideBySide(state, [&] { benchmark::DoNotOptimize(parse().get()); },
                                            [&] { PeerParse(text); });
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["tree_bytes_per_text_byte"] = treeBytes / static_cast<double>(text.size());
    ReportSideBySide(state, times, "ratio_pugixml");
}
BENCHMARK(BM_TreeParseVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(5);

// The streamed records as the peer reads them: the same fields, in plain members.
struct TPeerWideRecord {
    std::array<std::string, 18> Texts;
    std::array<int32_t, 6> Numbers{};
    std::array<double, 3> Amounts{};
    std::array<rtl::TDateTime, 3> Dates{};
    bool operator==(const TPeerWideRecord&) const = default;
};

TPeerWideRecord PeerRecordOf(const TWideRecord& record) {
    return {record.Texts, record.Numbers, record.Amounts, record.Dates};
}

// A field's value from its text, as our typed reads convert it: a missing or empty text leaves the
// value as it was.
void PeerReadNumber(const char* text, int32_t& value) {
    if (!*text)
        return;
    if (text == NullMarker) {
        value = kNullInteger;
        return;
    }
    int32_t v = 0;
    value = rtl::TryStrToInt(text, v) ? v : 0;
}

void PeerReadAmount(const char* text, double& value) {
    if (!*text)
        return;
    double v = 0;
    value = text == NullMarker ? kNullDouble : (rtl::TryStrToFloat(text, v) ? v : 0);
}

// The peer's streaming read: the text parsed, then every record's fields read by walking its
// children in order into a fresh record.
std::vector<TPeerWideRecord> PeerReadStream(TSerializer& forms, const std::string& text) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        std::abort();
    std::vector<TPeerWideRecord> records;
    for (const pugi::xml_node record : document.children("Record")) {
        TPeerWideRecord& r = records.emplace_back();
        pugi::xml_node field = record.first_child();
        auto next = [&](const char* name) {
            while (field && std::strcmp(field.name(), name) != 0)
                field = field.next_sibling();
            const char* value = field ? field.child_value() : "";
            if (field)
                field = field.next_sibling();
            return value;
        };
        for (size_t i = 0; i < r.Texts.size(); ++i)
            r.Texts[i] = next(TWideRecord::kTextNames[i]);
        for (size_t i = 0; i < r.Numbers.size(); ++i)
            PeerReadNumber(next(TWideRecord::kNumberNames[i]), r.Numbers[i]);
        for (size_t i = 0; i < r.Amounts.size(); ++i)
            PeerReadAmount(next(TWideRecord::kAmountNames[i]), r.Amounts[i]);
        for (size_t i = 0; i < r.Dates.size(); ++i)
            if (const char* value = next(TWideRecord::kDateNames[i]); *value)
                r.Dates[i] = forms.TextToDateTime(value, TDateTimeKind::DateTime);
    }
    return records;
}

void BM_StreamReadVsPugixml(benchmark::State& state) {
    auto list = MakeRecords(gLargeDocument);
    const std::string text = WriteStream(*list);
    const auto forms = TSerializer::Create();
    // Both sides read into fresh records.
    auto read = [&] {
        auto target = TSerializableList::Create(&TWideRecord::ClassInfo, true);
        auto in = TXMLStringSerializer::CreateOver(text);
        for (int i = 0; i < gLargeDocument; ++i) {
            target->AddNew();
            in->ReadObject("Record", target->GetItem(i));
        }
        return target;
    };
    // Both read the records that were written.
    const auto ours = read();
    const std::vector<TPeerWideRecord> peers = PeerReadStream(*forms, text);
    bool same = ours->GetCount() == gLargeDocument && peers.size() == static_cast<size_t>(gLargeDocument);
    for (int i = 0; same && i < gLargeDocument; ++i)
        same = PeerRecordOf(*static_cast<TWideRecord*>(ours->GetItem(i))) == peers[static_cast<size_t>(i)] &&
               peers[static_cast<size_t>(i)] == PeerRecordOf(*static_cast<TWideRecord*>(list->GetItem(i)));
    if (!same) {
        state.SkipWithError("the two readers read different records");
        return;
    }
    const TSideBySide times = RunSideBySide(state, [&] { benchmark::DoNotOptimize(read().get()); },
                                            [&] { benchmark::DoNotOptimize(PeerReadStream(*forms, text).data()); });
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
    state.counters["text_bytes"] = static_cast<double>(text.size());
    ReportSideBySide(state, times, "ratio_pugixml_records");
}
BENCHMARK(BM_StreamReadVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer's round trip does the same work as ours: the records' values (converted to text and back
// by the same routines ours use) built into the peer's tree, saved as indented text, parsed back and
// read out by name into plain records. Only the XML machinery differs between the two sides.
struct TPeerField {
    const char* Name;
    const char* Type;
    char Kind; // S string, I integer, F double, D date-time, B boolean
    int Slot;  // the index among the record's values of its kind
};
constexpr TPeerField kPeerFields[] = {
    {"LastModifiedDate", "xsd:dateTime", 'D', 0}, {"LastRefreshed", "xsd:dateTime", 'D', 1},
    {"GUID", "xsd:string", 'S', 0}, {"OwnerGUID", "xsd:string", 'S', 1},
    {"AccountNumber", "xsd:string", 'S', 2}, {"AccountName", "xsd:string", 'S', 3},
    {"CustomerNumber", "xsd:string", 'S', 4}, {"ParentGUID", "xsd:string", 'S', 5},
    {"Site", "xsd:string", 'S', 6}, {"Currency", "xsd:string", 'S', 7}, {"Phone", "xsd:string", 'S', 8},
    {"Fax", "xsd:string", 'S', 9}, {"Website", "xsd:string", 'S', 10}, {"BillingCity", "xsd:string", 'S', 11},
    {"BillingCountry", "xsd:string", 'S', 12}, {"BillingPostalCode", "xsd:string", 'S', 13},
    {"BillingStreet", "xsd:string", 'S', 14}, {"ShippingCity", "xsd:string", 'S', 15},
    {"ShippingCountry", "xsd:string", 'S', 16}, {"ShippingStreet", "xsd:string", 'S', 17},
    {"Employees", "xsd:int", 'I', 0}, {"Rating", "xsd:int", 'I', 1}, {"Revenue", "xsd:double", 'F', 0},
    {"Balance", "xsd:double", 'F', 1}, {"Opened", "xsd:dateTime", 'D', 2}, {"Reviewed", "xsd:dateTime", 'D', 3},
    {"IsActive", "xsd:boolean", 'B', 0}, {"IsDeleted", "xsd:boolean", 'B', 1},
    {"IsEducational", "xsd:boolean", 'B', 2}, {"ShipInstallationDisks", "xsd:boolean", 'B', 3}};

struct TPeerRecord {
    std::array<std::u16string, 18> S;
    std::array<int32_t, 2> I{};
    std::array<double, 2> F{};
    std::array<rtl::TDateTime, 4> D{};
    std::array<uint8_t, 4> B{};
    bool operator==(const TPeerRecord&) const = default;
};

struct TPeerResult {
    std::u16string Message;
    uint8_t Success = 0;
    rtl::TDateTime ExecutionDate = 0;
    std::vector<TPeerRecord> Records;
    bool operator==(const TPeerResult&) const = default;
};

// The peer's records, taken from ours through the records' own interface.
TPeerResult PeerResultOf(const rtl::ComPtr<IResult_GetBCH_WideRecords>& result) {
    TPeerResult peer;
    result->GetMessage(peer.Message);
    result->GetSuccess(peer.Success);
    result->GetExecutionDate(peer.ExecutionDate);
    int32_t count = 0;
    result->GetRecordCount(count);
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IBCH_WideRecord> r;
        result->GetRecord(i, r);
        TPeerRecord& p = peer.Records.emplace_back();
        r->GetLastModifiedDate(p.D[0]);
        r->GetLastRefreshed(p.D[1]);
        std::u16string* texts[] = {&p.S[0],  &p.S[1],  &p.S[2],  &p.S[3],  &p.S[4],  &p.S[5],
                                   &p.S[6],  &p.S[7],  &p.S[8],  &p.S[9],  &p.S[10], &p.S[11],
                                   &p.S[12], &p.S[13], &p.S[14], &p.S[15], &p.S[16], &p.S[17]};
        r->GetGUID(*texts[0]);
        r->GetOwnerGUID(*texts[1]);
        r->GetAccountNumber(*texts[2]);
        r->GetAccountName(*texts[3]);
        r->GetCustomerNumber(*texts[4]);
        r->GetParentGUID(*texts[5]);
        r->GetSite(*texts[6]);
        r->GetCurrency(*texts[7]);
        r->GetPhone(*texts[8]);
        r->GetFax(*texts[9]);
        r->GetWebsite(*texts[10]);
        r->GetBillingCity(*texts[11]);
        r->GetBillingCountry(*texts[12]);
        r->GetBillingPostalCode(*texts[13]);
        r->GetBillingStreet(*texts[14]);
        r->GetShippingCity(*texts[15]);
        r->GetShippingCountry(*texts[16]);
        r->GetShippingStreet(*texts[17]);
        r->GetEmployees(p.I[0]);
        r->GetRating(p.I[1]);
        r->GetRevenue(p.F[0]);
        r->GetBalance(p.F[1]);
        r->GetOpened(p.D[2]);
        r->GetReviewed(p.D[3]);
        r->GetIsActive(p.B[0]);
        r->GetIsDeleted(p.B[1]);
        r->GetIsEducational(p.B[2]);
        r->GetShipInstallationDisks(p.B[3]);
    }
    return peer;
}

// The peer's output grows as ours does: through the allocator's reallocation, which moves a large
// block by remapping its pages instead of copying them; both are given room for the whole text
// before they are written.
class TPeerWriter : public pugi::xml_writer {
public:
    TPeerWriter() = default;
    TPeerWriter(const TPeerWriter&) = delete;
    TPeerWriter& operator=(const TPeerWriter&) = delete;
    ~TPeerWriter() override { std::free(FData); }
    void Reserve(size_t capacity) {
        if (capacity > FCapacity)
            Grow(capacity);
    }
    void write(const void* data, size_t size) override {
        if (size > FCapacity - FSize)
            Grow(std::max(FCapacity * 2, FSize + size));
        std::memcpy(FData + FSize, data, size);
        FSize += size;
    }
    char* Data() const { return FData; }
    size_t Size() const { return FSize; }

private:
    void Grow(size_t capacity) {
        FCapacity = capacity;
        FData = static_cast<char*>(std::realloc(FData, FCapacity));
        if (!FData)
            std::abort();
    }

    char* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// The value texts as ours writes them; false for a null value, which is not written.
bool PeerValueText(TSerializer& forms, const TPeerRecord& r, const TPeerField& f, std::string& text) {
    switch (f.Kind) {
    case 'S':
        text = rtl::Utf16ToUtf8(r.S[f.Slot]);
        return true;
    case 'I':
        text = rtl::IntToStr(r.I[f.Slot]);
        return r.I[f.Slot] != kNullInteger;
    case 'F':
        text = GeneralFloatText(r.F[f.Slot]);
        return text != GeneralFloatText(kNullDouble);
    case 'D':
        forms.DateTimeToText(TDateTimeKind::DateTime, r.D[f.Slot], text);
        return text != NullMarker;
    default:
        text = r.B[f.Slot] != 0 ? "true" : "false";
        return r.B[f.Slot] != kNullBoolean;
    }
}

void PeerAppend(pugi::xml_node parent, const char* name, const char* type, const std::string& text) {
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("xsi:type").set_value(type);
    if (!text.empty())
        node.text().set(text.c_str());
}

void PeerWrite(TSerializer& forms, const TPeerResult& result, TPeerWriter& writer) {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Result");
    std::string text;
    PeerAppend(root, "Message", "xsd:string", rtl::Utf16ToUtf8(result.Message));
    PeerAppend(root, "Success", "xsd:boolean", result.Success != 0 ? "true" : "false");
    forms.DateTimeToText(TDateTimeKind::DateTime, result.ExecutionDate, text);
    PeerAppend(root, "ExecutionDate", "xsd:dateTime", text);
    pugi::xml_node records = root.append_child("Records");
    for (const TPeerRecord& r : result.Records) {
        pugi::xml_node item = records.append_child("item");
        for (const TPeerField& f : kPeerFields)
            if (PeerValueText(forms, r, f, text))
                PeerAppend(item, f.Name, f.Type, text);
    }
    document.save(writer, "    ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
}

// Reads as ours does: a missing or empty text leaves a value as it was, except a string's.
void PeerReadValue(TSerializer& forms, TPeerRecord& r, const TPeerField& f, const char* text) {
    if (f.Kind == 'S') {
        r.S[f.Slot] = rtl::Utf8ToUtf16(text);
        return;
    }
    if (!*text)
        return;
    switch (f.Kind) {
    case 'I': {
        int32_t v = 0;
        r.I[f.Slot] = rtl::TryStrToInt(text, v) ? v : 0;
        break;
    }
    case 'F': {
        double v = 0;
        r.F[f.Slot] = rtl::TryStrToFloat(text, v) ? v : 0;
        break;
    }
    case 'D':
        r.D[f.Slot] = forms.TextToDateTime(text, TDateTimeKind::DateTime);
        break;
    default:
        r.B[f.Slot] = (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0) ? 1 : 0;
    }
}

TPeerResult PeerRead(TSerializer& forms, TPeerWriter& text) {
    pugi::xml_document document;
    if (!document.load_buffer_inplace(text.Data(), text.Size()))
        std::abort();
    TPeerResult result;
    const pugi::xml_node root = document.child("Result");
    result.Message = rtl::Utf8ToUtf16(root.child("Message").child_value());
    result.Success = std::strcmp(root.child("Success").child_value(), "true") == 0 ? 1 : 0;
    result.ExecutionDate = forms.TextToDateTime(root.child("ExecutionDate").child_value(), TDateTimeKind::DateTime);
    for (const pugi::xml_node item : root.child("Records").children("item")) {
        TPeerRecord& r = result.Records.emplace_back();
        // The fields come in the table's order; one not written (a null value) is passed over.
        size_t from = 0;
        for (const pugi::xml_node node : item.children())
            for (size_t f = from; f < std::size(kPeerFields); ++f)
                if (std::strcmp(node.name(), kPeerFields[f].Name) == 0) {
                    PeerReadValue(forms, r, kPeerFields[f], node.child_value());
                    from = f + 1;
                    break;
                }
    }
    return result;
}

// Records to tree to text and back to records, ours and the peer's.
void BM_RoundTripVsPugixml(benchmark::State& state) {
    const auto result = MakeResult(gLargeDocument);
    const TPeerResult peerSource = PeerResultOf(result);
    const auto forms = TSerializer::Create();
    // Each round trip hands back the records it read and keeps its text for the check.
    std::unique_ptr<TXMLStringSerializer> ourText;
    size_t reserved = 0; // the text's length, once known
    auto ourRoundTrip = [&] {
        auto root = TXMLElement::Create("Result");
        root->SetWriteTypeAttributes(true);
        PortalSelf(result.get())->WriteTo(*root);
        ourText = TXMLStringSerializer::Create();
        ourText->Reserve(reserved);
        root->WriteTo(*ourText);
        root = TXMLElement::Create();
        auto in = TXMLStringSerializer::CreateOver(ourText->GetText());
        root->ReadFrom(*in);
        auto back = NewPortalObject<IResult_GetBCH_WideRecords>();
        PortalSelf(back.get())->ReadFrom(*root);
        return back;
    };
    auto peerRoundTrip = [&] {
        TPeerWriter text;
        text.Reserve(reserved);
        PeerWrite(*forms, peerSource, text);
        return PeerRead(*forms, text); // parsed in place: the text is the peer's own
    };

    // Both sides write the same document (but for the line ends) and read the same records back.
    const TPeerResult peerBack = peerRoundTrip();
    const TPeerResult ourBack = PeerResultOf(ourRoundTrip());
    TPeerWriter written;
    PeerWrite(*forms, peerSource, written);
    const std::string peerText(written.Data(), written.Size());
    std::string ourTextAsPeers(ourText->GetText());
    std::erase(ourTextAsPeers, '\r');
    if (ourTextAsPeers != peerText || !(peerBack == peerSource) || !(ourBack == peerSource)) {
        state.SkipWithError("the two round trips differ");
        return;
    }
    const size_t bytes = ourText->GetText().size();
    reserved = std::max(bytes, written.Size());

    const TSideBySide times =
        RunSideBySide(state, [&] { benchmark::DoNotOptimize(ourRoundTrip().get()); },
                      [&] { benchmark::DoNotOptimize(peerRoundTrip().Records.data()); });
    state.counters["text_bytes"] = static_cast<double>(bytes);
    ReportSideBySide(state, times, "ratio_pugixml_round_trip");
}
BENCHMARK(BM_RoundTripVsPugixml)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace gorvik

// The large document is smaller in a brief run.
int main(int argc, char** argv) {
    if (benchbrief::IsBriefRun(argc, argv))
        gorvik::gLargeDocument = 1000;
    return benchbrief::RunBenchmarks(argc, argv);
}
