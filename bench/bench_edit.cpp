// The self-drawn edit with a text of 10,000 characters: typing one character in the middle (the
// text stored, the view counted again, the caret placed) against the bare insertion into a wide
// string (the floor), and moving the caret to the start, the end and one character on.
#include "BenchOsContext.h"

#include "RTL/COMPONENTS/XP/XPEdits2.h"

#include "os/Messages.h"
#include "vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kLength = 10000;

class TEditBench {
    TBenchOsContext FOs{"bench_edit"};

public:
    TEditBench() {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(0, 0, 400, 60);
        Edit = vcl::Create<Edit_>(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(8, 8, 300, 21);
        Form->Show();
        Edit->SetFocus();
        Reset();
    }
    ~TEditBench() {
        gorvik::FinalizeXPEdits();
        vcl::DestroyToolkitGlobals();
    }
    void Reset() {
        std::string text;
        for (int i = 0; i < kLength; ++i)
            text += static_cast<char>(i % 7 == 6 ? ' ' : 'a' + i % 26);
        Edit->SetText(text);
        Edit->MoveCaret(kLength / 2);
    }

    class Edit_ : public gorvik::TCustomXPEdit {
    public:
        using gorvik::TCustomXPEdit::TCustomXPEdit;
    };
    vcl::TForm* Form = nullptr;
    Edit_* Edit = nullptr;

};

void BM_TypeIntoTenThousandCharacters(benchmark::State& state) {
    TEditBench bench;
    std::u16string peer(kLength, u'a');
    double ours = 0, floor = 0;
    int typed = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench.Edit->Perform(os::WM_CHAR, 'x', 0);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        peer.insert(peer.size() / 2, 1, u'x');
        benchmark::DoNotOptimize(peer.data());
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (++typed == 1000) { // keep the text near its size
            state.PauseTiming();
            bench.Reset();
            peer.assign(kLength, u'a');
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.counters["ratio_memcpy"] = floor > 0 ? ours / floor : 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeIntoTenThousandCharacters);

void BM_CaretAcrossTenThousandCharacters(benchmark::State& state) {
    TEditBench bench;
    for (auto _ : state) {
        bench.Edit->MoveCaret(0);
        bench.Edit->MoveCaret(kLength);
        bench.Edit->MoveCaret(kLength / 2);
        bench.Edit->MoveCaret(kLength / 2 + 1);
        benchmark::DoNotOptimize(bench.Edit->GetFirstVisible());
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_CaretAcrossTenThousandCharacters);

} // namespace
