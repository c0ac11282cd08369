// The round trip of a large answer of the component library: 20,000 permission records in their
// result list written into an element tree, the tree to XML text, the text parsed back into a tree
// and the records read from it. The parse is set against the XML peer parsing the same text in
// the same run: ratio_pugixml is our parse time over the peer's (lower is better).
#include "portal/PortalLibrary.h"
#include "portal/Portal_ULB_Lists.h"
#include "serialisation/XMLElements.h"
#include "serialisation/XMLSerialiser.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <string>

namespace gorvik {
namespace {

constexpr int kRecords = 20000;

template <class I> rtl::ComPtr<I> New() {
    return CreatePortalObjectOf(PortalClassOf(static_cast<I*>(nullptr))).template As<I>();
}

rtl::ComPtr<IResult_GetULB_Permissions> PermissionList() {
    auto list = New<IResult_GetULB_Permissions>();
    list->SetExecutionDate(40123.5);
    for (int i = 0; i < kRecords; ++i) {
        auto data = New<IULB_PermissionData>();
        const std::u16string n = rtl::Utf8ToUtf16(std::to_string(i));
        data->SetGUID(u"perm-" + n);
        data->SetAutoName(u"Permission " + n);
        data->SetContactGUID(u"contact-" + n);
        data->SetOwnerWorkspaceGUID(u"workspace-7");
        data->SetSecurityLevel_BomItems(i % 5);
        data->SetSecurityLevel_Documents(2.5);
        data->SetSecurityLevel_Workspace(i % 3 + 1);
        list->AddRecord(data.get());
    }
    return list;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_PermissionDataRoundTrip(benchmark::State& state) {
    InitializePortalLibrary();
    const auto list = PermissionList();
    double ourParse = 0, peerParse = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto tree = TXMLElement::Create("Result");
        PortalSelf(list.get())->WriteTo(*tree);
        auto out = TXMLStringSerializer::Create();
        tree->WriteTo(*out);
        std::string text(out->GetText());
        bytes = text.size();

        const auto start = std::chrono::steady_clock::now();
        auto parsed = TXMLElement::Create();
        auto in = TXMLStringSerializer::Create(text);
        parsed->ReadFrom(*in);
        ourParse += Seconds(std::chrono::steady_clock::now() - start);

        auto read = New<IResult_GetULB_Permissions>();
        PortalSelf(read.get())->ReadFrom(*parsed);
        int32_t count = 0;
        read->GetRecordCount(count);
        if (count != kRecords)
            state.SkipWithError("records lost in the round trip");

        state.PauseTiming();
        const auto peerStart = std::chrono::steady_clock::now();
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
        peerParse += Seconds(std::chrono::steady_clock::now() - peerStart);
        if (!result)
            state.SkipWithError(result.description());
        state.ResumeTiming();
    }
    state.counters["records"] = kRecords;
    state.counters["text_bytes"] = static_cast<double>(bytes);
    state.counters["ratio_pugixml"] = peerParse > 0 ? ourParse / peerParse : 0;
    state.SetItemsProcessed(state.iterations() * kRecords);
    FinalizePortalLibrary();
}
BENCHMARK(BM_PermissionDataRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gorvik
