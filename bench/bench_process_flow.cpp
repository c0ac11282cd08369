// Refreshing the state of a process-flow tree: UpdateState over 30 stages (10 compile stages with
// 50 source files each, 10 synthesis stages each depending on its compile category, 10 build stages
// each depending on its synthesis category) whose output is up to date, reporting the number of
// file-status calls one refresh makes; once as a bare call and once inside a state update scope, as a
// device link refreshes its flows.
//
// The reference a user would know is GNU make asking the same question of an equivalent makefile
// (the same 500 sources and 30 targets, everything up to date), timed here as an external process
// (BM_MakeQuestion, skipped when make is not installed):
//     make -q -f Makefile all
// and, as a second variant, with make's built-in implicit rules switched off (-r), since most of
// make's time goes into looking for ways to remake each source file.
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/KeptAnswers.h"
#include "rtl/SysUtils.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kGroups = 10;
constexpr int kSourcesPerGroup = 50;

int64_t gFileStatusCalls = 0;

rtl::TDateTime CountedFileDate(const std::string& fileName) {
    ++gFileStatusCalls;
    return gorvik::GetFileDate(fileName);
}

// A stage whose output is one file and whose inputs are its sources and its dependencies.
class TBenchStage : public gorvik::TProcessFlowStage {
public:
    static rtl::ComPtr<TBenchStage> Create(const std::string& name, std::string output, std::vector<std::string> sources) {
        return rtl::MakeCounted<TBenchStage>(name, std::move(output), std::move(sources));
    }
    gorvik::TProcessFlowResult Execute(gorvik::IProcessFlowRunner*) override { return gorvik::prDone; }
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return FOutput; }
    bool HasOutput() override { return CountedFileDate(FOutput) != 0; }
    rtl::TDateTime GetOutputDate() override { return CountedFileDate(FOutput); }
    rtl::TDateTime GetInputDate() override {
        rtl::TDateTime date = TProcessFlowStage::GetInputDate();
        for (const std::string& source : FSources)
            date = gorvik::LaterDate(date, CountedFileDate(source));
        return date;
    }

protected:
    TBenchStage(const std::string& name, std::string output, std::vector<std::string> sources)
        : TProcessFlowStage(name, "&" + name, name), FOutput(std::move(output)), FSources(std::move(sources)) {}

private:
    std::string FOutput;
    std::vector<std::string> FSources;
};

void Touch(const std::string& fileName, rtl::TDateTime date) {
    std::ofstream(fileName) << fileName;
    if (!rtl::FileSetDate(fileName, date))
        throw std::runtime_error("cannot date " + fileName);
}

// The files of the tree on disk, everything up to date, and the equivalent makefile.
struct TBenchFolder {
    std::filesystem::path Root;
    std::vector<std::vector<std::string>> Sources;

    TBenchFolder() {
        Root = std::filesystem::temp_directory_path() / ("gorvik-bench-flow-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Root / "src");
        const rtl::TDateTime sourceDate = rtl::EncodeDateTime(2026, 3, 1, 9, 0, 0, 0);
        const rtl::TDateTime second = 1.0 / 86400.0;
        std::ofstream makefile(Root / "Makefile");
        makefile << "all:";
        for (int g = 0; g < kGroups; ++g)
            makefile << " build" << g << ".bit";
        makefile << "\n";
        Sources.resize(kGroups);
        for (int g = 0; g < kGroups; ++g) {
            for (int s = 0; s < kSourcesPerGroup; ++s) {
                const std::string source = (Root / "src" / ("unit" + std::to_string(g) + "_" + std::to_string(s) + ".vhd")).string();
                Touch(source, sourceDate);
                Sources[g].push_back(source);
            }
            Touch(Path("compile", g, ".FlwCmp"), sourceDate + second);
            Touch(Path("synth", g, ".edf"), sourceDate + 2 * second);
            Touch(Path("build", g, ".bit"), sourceDate + 3 * second);
            makefile << "compile" << g << ".FlwCmp:";
            for (const std::string& source : Sources[g])
                makefile << " " << std::filesystem::path(source).lexically_relative(Root).string();
            makefile << "\n\ttouch $@\n";
            makefile << "synth" << g << ".edf: compile" << g << ".FlwCmp\n\ttouch $@\n";
            makefile << "build" << g << ".bit: synth" << g << ".edf\n\ttouch $@\n";
        }
    }
    ~TBenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    std::string Path(const char* stem, int group, const char* extension) const {
        return (Root / (stem + std::to_string(group) + extension)).string();
    }
};

const TBenchFolder& Folder() {
    static const TBenchFolder folder;
    return folder;
}

void BM_UpdateStateOfThirtyStages(benchmark::State& state) {
    const TBenchFolder& folder = Folder();
    auto root = gorvik::TProcessFlowCategory::Create("Process All", "&Process All", "Create Programming File");
    std::vector<rtl::ComPtr<gorvik::TProcessFlowCategory>> categories{root};
    for (int g = 0; g < kGroups; ++g) {
        auto compile = gorvik::TProcessFlowCategory::Create("Compile" + std::to_string(g), "&Compile", "Compile Projects");
        compile->AsFlow()->AddChild(TBenchStage::Create("Compile", folder.Path("compile", g, ".FlwCmp"), folder.Sources[g])->AsFlow());
        auto synth = gorvik::TProcessFlowCategory::Create("Synthesize" + std::to_string(g), "&Synthesize", "Synthesize EDIF");
        synth->AsFlow()->AddDependency(compile->AsFlow());
        synth->AsFlow()->AddChild(TBenchStage::Create("Synthesize", folder.Path("synth", g, ".edf"), {})->AsFlow());
        auto build = TBenchStage::Create("Build" + std::to_string(g), folder.Path("build", g, ".bit"), {});
        build->AsFlow()->AddDependency(synth->AsFlow());
        root->AsFlow()->AddChild(compile->AsFlow());
        root->AsFlow()->AddChild(synth->AsFlow());
        root->AsFlow()->AddChild(build->AsFlow());
        categories.push_back(compile);
        categories.push_back(synth);
    }
    rtl::BOOL32 changed = 0;
    root->AsFlow()->UpdateState(changed);
    int32_t rootState = -1;
    root->AsFlow()->GetState(rootState);
    if (rootState != gorvik::psUpToDate)
        state.SkipWithError("the tree is not up to date");
    const bool inUpdateScope = state.range(0) != 0;
    gFileStatusCalls = 0;
    for (auto _ : state) {
        if (inUpdateScope) {
            const rtl::TKeptScope update("flow state update");
            root->AsFlow()->UpdateState(changed);
        } else {
            root->AsFlow()->UpdateState(changed);
        }
        benchmark::DoNotOptimize(changed);
    }
    state.counters["file_status_calls_per_refresh"] =
        benchmark::Counter(static_cast<double>(gFileStatusCalls) / static_cast<double>(state.iterations()));
    state.counters["source_files"] = kGroups * kSourcesPerGroup;
    for (auto& category : categories)
        category->AsFlow()->ClearChildren();
}
BENCHMARK(BM_UpdateStateOfThirtyStages)
    ->ArgName("update_scope")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_MakeQuestion(benchmark::State& state) {
    const TBenchFolder& folder = Folder();
    const std::string makefile = (folder.Root / "Makefile").string();
    const std::string directory = folder.Root.string();
    const bool noBuiltinRules = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<char*> argv{const_cast<char*>("make"), const_cast<char*>("-q")};
        if (noBuiltinRules)
            argv.push_back(const_cast<char*>("-r"));
        argv.insert(argv.end(), {const_cast<char*>("-C"), const_cast<char*>(directory.c_str()), const_cast<char*>("-f"),
                                 const_cast<char*>(makefile.c_str()), const_cast<char*>("all"), nullptr});
        pid_t child = 0;
        if (posix_spawnp(&child, "make", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("make is not installed");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("make does not find the targets up to date");
            break;
        }
    }
    state.counters["source_files"] = kGroups * kSourcesPerGroup;
}
BENCHMARK(BM_MakeQuestion)->ArgName("no_builtin_rules")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
