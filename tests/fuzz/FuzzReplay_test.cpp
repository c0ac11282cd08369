// Replays through every fuzz target's entry the inputs that once failed (regressions/<name>/) and
// its seeds (corpus/<name>/), in the normal build and without the fuzzer: a fault found once
// stays mended, and every round trip the targets check holds for the seeds.
#include "common/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define FUZZ_ENTRY(name)                                                                             \
    extern "C" int FuzzEntry_##name(const uint8_t* data, size_t size);                               \
    extern "C" int FuzzInitialize_##name(int* argc, char*** argv) __attribute__((weak));
#include "FuzzEntries.inc"
#undef FUZZ_ENTRY

namespace {

struct TTarget {
    const char* Name;
    int (*Entry)(const uint8_t*, size_t);
    int (*Initialize)(int*, char***); // null when the target has none
};

const std::vector<TTarget>& Targets() {
    static const std::vector<TTarget> targets = {
#define FUZZ_ENTRY(name) {#name, &FuzzEntry_##name, &FuzzInitialize_##name},
#include "FuzzEntries.inc"
#undef FUZZ_ENTRY
    };
    return targets;
}

// The files of a folder in name order; none when it does not exist.
std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzReplay : public ::testing::TestWithParam<TTarget> {};

TEST_P(FuzzReplay, KeptInputsAndSeedsPassTheTarget) {
    const TTarget& target = GetParam();
    const std::filesystem::path root = gorvik::test::TestPath("GORVIK_FUZZ_INPUTS");
    std::vector<std::filesystem::path> inputs = InputsIn(root / "regressions" / target.Name);
    const std::vector<std::filesystem::path> seeds = InputsIn(root / "corpus" / target.Name);
    ASSERT_FALSE(seeds.empty()) << "the target " << target.Name << " has no seeds in corpus/" << target.Name;
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());

    if (target.Initialize) {
        int argc = 0;
        char** argv = nullptr;
        ASSERT_EQ(target.Initialize(&argc, &argv), 0);
    }
    for (const auto& input : inputs) {
        // A target that finds a fault ends the program; the last name shown is the input's.
        std::fprintf(stderr, "replaying %s\n", input.string().c_str());
        const std::string bytes = ReadBytes(input);
        EXPECT_EQ(target.Entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0) << input;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<TTarget>& info) { return std::string(info.param.Name); });

} // namespace
