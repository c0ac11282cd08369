// The tree list with 10,000 nodes of three texts each: filling it inside one update (the nodes
// made, their texts set, the rows and indexes worked out once at the end), and painting one
// screen of it (an 800 x 600 window of rows, headers and grid lines, off-screen first); and with a
// preview under every row whose lines are worked out, measuring them all again after a change.
#include "BenchOsContext.h"

#include "grid/dxTL.h"

#include "vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;

// A fresh operating-system context over a temporary folder, with a form holding a tree list of
// three columns.
class TGridBench {
    TBenchOsContext FOs{"bench_grid"};

public:
    TGridBench() {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(0, 0, 800, 600);
        Grid = vcl::Create<grid::TdxTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        Grid->SetShowGrid(true);
        for (const char* caption : {"Designator", "Type", "Source"})
            Grid->CreateColumn()->SetCaption(caption);
        Form->Show();
    }
    ~TGridBench() {
        vcl::DestroyToolkitGlobals();
    }

    void Fill() {
        Grid->BeginUpdate();
        for (int i = 0; i < kNodes; ++i) {
            grid::TdxTreeListNode* node = Grid->Add();
            node->SetStrings(0, 'U' + std::to_string(i));
            node->SetStrings(1, i % 3 ? "Processor" : "Memory");
            node->SetStrings(2, "core_" + std::to_string(i) + ".SchDoc");
        }
        Grid->EndUpdate();
    }

    vcl::TForm* Form = nullptr;
    grid::TdxTreeList* Grid = nullptr;

};

void BM_FillTenThousandNodes(benchmark::State& state) {
    TGridBench bench;
    for (auto _ : state) {
        bench.Fill();
        benchmark::DoNotOptimize(bench.Grid->GetRowCount());
        state.PauseTiming();
        bench.Grid->ClearNodes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_FillTenThousandNodes)->Unit(benchmark::kMillisecond);

void BM_PaintScreenOfTenThousandNodes(benchmark::State& state) {
    TGridBench bench;
    bench.Fill();
    bench.Grid->SetTopRow(kNodes / 2);
    bench.Grid->Repaint();
    for (auto _ : state) {
        bench.Grid->Invalidate();
        bench.Grid->Update();
    }
    state.counters["rows_per_screen"] = bench.Grid->GetPageRowCount();
}
BENCHMARK(BM_PaintScreenOfTenThousandNodes)->Unit(benchmark::kMillisecond);

void BM_WorkOutPreviewLinesOfTenThousandNodes(benchmark::State& state) {
    TGridBench bench;
    bench.Fill();
    bench.Grid->BeginUpdate();
    for (int i = 0; i < kNodes; ++i)
        bench.Grid->GetItem(i)->SetStrings(3, "Soft core " + std::to_string(i) + " on the chain of the main board, with "
                                                   "its program memory, its clock and the link to the host");
    bench.Grid->EndUpdate();
    bench.Grid->SetPreviewColumn(3);
    bench.Grid->SetOptionsEx(bench.Grid->GetOptionsEx() + grid::TdxTreeListOptionsEx{grid::aoAutoCalcPreviewLines});
    int lines = 0;
    bool shortText = false;
    for (auto _ : state) {
        // A changed preview makes every row's preview be measured again: each run changes it.
        shortText = !shortText;
        bench.Grid->GetItem(0)->SetStrings(3, shortText ? "short" : "Soft core 0");
        lines = bench.Grid->GetPreviewLineCount();
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["preview_lines"] = lines;
}
BENCHMARK(BM_WorkOutPreviewLinesOfTenThousandNodes)->Unit(benchmark::kMillisecond);

} // namespace
