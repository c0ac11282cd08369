// Parameter texts: parsing a command text and repeated lookups through the shared cache, the
// path every host command and process launch takes.
#include "RTL/RT_Parameters.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds the two fixed pairs followed by `parts` numbered pairs; for example, 2 parts gives
// "Action=Program|ObjectKind=HardDevice|Key0=Value number 0|Key1=Value number 1".
std::string CommandText(int parts) {
    std::string text = "Action=Program|ObjectKind=HardDevice";
    for (int i = 0; i < parts; ++i)
        text += "|Key" + std::to_string(i) + "=Value number " + std::to_string(i);
    return text;
}

void BM_ParseText(benchmark::State& state) {
    const std::string text = CommandText(static_cast<int>(state.range(0)));
    // Made once outside the loop, so each SetText parses into the same list again.
    gorvik::TParameterList list;
    for (auto _ : state) {
        list.SetText(text);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseText)->Arg(4)->Arg(64);

void BM_CachedLookup(benchmark::State& state) {
    const std::string text = CommandText(static_cast<int>(state.range(0)));
    // The last key written, "Key3" for Arg(4) and "Key63" for Arg(64); it is looked up beside
    // "Action", the first key.
    const std::string last = "Key" + std::to_string(state.range(0) - 1);
    std::string value;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gorvik::FindParameterValue(text.c_str(), last, value));
        benchmark::DoNotOptimize(gorvik::FindParameterValue(text.c_str(), "Action", value));
    }
}
BENCHMARK(BM_CachedLookup)->Arg(4)->Arg(64);

void BM_SetParameterValue(benchmark::State& state) {
    const std::string base = CommandText(16);
    for (auto _ : state) {
        // Copied fresh each run, so every call changes Key8 in the unchanged 16-part text rather
        // than in an earlier result.
        std::string text = base;
        gorvik::SetParameterValue(text, "Key8", "Changed");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SetParameterValue);

} // namespace
