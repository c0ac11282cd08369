// Keeping the selected, focused and top rows of the library's grid across a rebuild of 10,000
// nodes of three texts each, a tenth of them selected: the keys kept, the nodes made again, and
// every node matched against the kept keys. The rebuild alone runs beside it as the floor the
// keeping adds to, reported as ratio_rebuild.
#include "BenchOsContext.h"

#include "RTL/COMPONENTS/XP/XPTreeList.h"

#include "vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;

class TTreeStateBench {
    TBenchOsContext FOs{"bench_tree_state"};

public:
    TTreeStateBench() {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(0, 0, 800, 600);
        Grid = vcl::Create<gorvik::TXPTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        for (const char* caption : {"Core", "Kind", "Chain"})
            Grid->CreateColumn()->SetCaption(caption);
        Form->Show();
        Rebuild();
        for (int i = 0; i < kNodes; i += 10)
            Grid->GetItem(i)->SetSelected(true);
        Grid->SetFocusedNode(Grid->GetItem(kNodes / 2));
        Grid->SetTopIndex(kNodes / 2 - 5);
    }
    ~TTreeStateBench() {
        gorvik::FinalizeXPTreeList();
        vcl::DestroyToolkitGlobals();
    }

    void Rebuild() {
        Grid->BeginUpdate();
        Grid->ClearNodes();
        for (int i = 0; i < kNodes; ++i) {
            grid::TdxTreeListNode* node = Grid->Add();
            node->SetStrings(0, "Core" + std::to_string(i));
            node->SetStrings(1, i % 3 ? "Processor" : "Memory");
            node->SetStrings(2, "Chain " + std::to_string(i / 100));
        }
        Grid->EndUpdate();
    }

    vcl::TForm* Form = nullptr;
    gorvik::TXPTreeList* Grid = nullptr;

};

void BM_KeepStateAcrossRebuildOfTenThousandNodes(benchmark::State& state) {
    TTreeStateBench bench;
    double kept = 0;
    double plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        gorvik::SaveTreeListState(bench.Grid);
        bench.Rebuild();
        gorvik::RestoreTreeListState(bench.Grid);
        kept += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (bench.Grid->GetSelectedCount() != kNodes / 10)
            state.SkipWithError("the selection did not come back");

        // The same rebuild without keeping anything.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        bench.Rebuild();
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < kNodes; i += 10)
            bench.Grid->GetItem(i)->SetSelected(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["ratio_rebuild"] = plain > 0 ? kept / plain : 0;
}
BENCHMARK(BM_KeepStateAcrossRebuildOfTenThousandNodes)->Unit(benchmark::kMillisecond);

} // namespace
