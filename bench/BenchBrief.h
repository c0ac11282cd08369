// A brief run: the minimum time asked on the command line (--benchmark_min_time=S) is so short that
// the run only shows that a benchmark still works (scripts/test); the benchmarks whose work is fixed
// then take less of it. A program that sets itself up so has its own main, which ends in
// RunBenchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <charconv>
#include <string_view>

namespace benchbrief {

// A minimum time below this asks for a brief run.
constexpr double kBriefMinTime = 0.1;

// The minimum time asked on the command line; the default otherwise.
inline double MinTimeAsked(int argc, char** argv) {
    constexpr std::string_view kFlag = "--benchmark_min_time=";
    double seconds = 0.5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.rfind(kFlag, 0) == 0)
            std::from_chars(argument.data() + kFlag.size(), argument.data() + argument.size(), seconds);
    }
    return seconds;
}

inline bool IsBriefRun(int argc, char** argv) { return MinTimeAsked(argc, argv) < kBriefMinTime; }

// The body of a benchmark program's own main, once it has set itself up for the run asked.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchbrief
