// One state update asks each flow for its output once: stages that count how often they work out
// their output, in small trees with dependencies, refreshed with and without a kept scope.
#include "ProcessFlow_TestSupport.h"
#include "common/DeviceTestSupport.h"
#include "rtl/KeptAnswers.h"
#include "rtl/SysUtils.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using gorvik::IProcessFlow;
using gorvik::psNoOutput;
using gorvik::psOutOfDate;
using gorvik::psUpToDate;
using gorvik::TProcessFlowCategory;
using rtl::ComPtr;

// The scope the workspace's refresh of a link gives its flows.
class TStateUpdateScope : public rtl::TKeptScope {
public:
    // Answers kept while an object of this type lives are given back instead of being worked out
    // again, until the scope ends. The scope tests below show that a scope opened inside another
    // starts afresh.
    TStateUpdateScope() : rtl::TKeptScope("flow state update") {}
};

// A fixed base time; the cases compare only output dates counted from it.
const rtl::TDateTime kDay = rtl::EncodeDateTime(2026, 3, 1, 9, 0, 0, 0);

// TDateTime counts days, so one second is 1/86400 of a unit: AtSecond(3) is kDay plus about
// 0.0000347.
rtl::TDateTime AtSecond(int second) {
    return kDay + second / 86400.0;
}

// A stage whose output lives in memory and which counts each time it works its output out.
class TCountedStage : public gorvik::TProcessFlowStage {
public:
    static ComPtr<TCountedStage> Create(const std::string& name) {
        return rtl::MakeCounted<TCountedStage>(name);
    }

    gorvik::TProcessFlowResult Execute(gorvik::IProcessFlowRunner*) override { return gorvik::prDone; }
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return {}; }
    // Counts every call, so the tests can see whether an answer was worked out or given back from
    // a scope. An OutputDate of 0 means no output.
    bool HasOutput() override {
        ++HasOutputCount;
        return OutputDate != 0;
    }
    // A stage dated by its inputs answers with its input date, as an empty category does.
    rtl::TDateTime GetOutputDate() override {
        // The count rises on both paths, so a date read through the inputs also counts as one
        // working out.
        ++OutputDateCount;
        return DatedByInputs ? GetInputDate() : OutputDate;
    }
    // Busy makes the stage report itself as running whatever the base class says.
    bool IsRunning() override { return Busy || TProcessFlowStage::IsRunning(); }

    rtl::TDateTime OutputDate = 0; // 0: no output
    bool DatedByInputs = false;
    bool Busy = false;
    int HasOutputCount = 0;
    int OutputDateCount = 0;

protected:
    explicit TCountedStage(const std::string& name) : TProcessFlowStage(name, "&" + name, name) {}
};

// The trees the cases refresh.
enum class TTreeShape {
    // Root: Compile {c}, Synthesize {s} after Compile, stage b after Synthesize, stage m alone.
    Categories,
    // Root: First {x}, Second {y}; x depends on y, so x stands before what it depends on.
    ChildBeforeItsDependency,
};

// Owns one of the two trees. It keeps every stage by name, for setting outputs and reading counts,
// and every category, Root included, so its destructor can clear their children.
class TCountedTree {
public:
    explicit TCountedTree(TTreeShape shape)
        : Root(TProcessFlowCategory::Create("Process All", "&Process All", "")) {
        if (shape == TTreeShape::Categories)
            BuildCategories();
        else
            BuildChildBeforeItsDependency();
    }
    // Clearing each category's children breaks the owner cycles before the ComPtrs drop the tree;
    // the result of each clear is ignored.
    ~TCountedTree() {
        for (const ComPtr<TProcessFlowCategory>& category : Categories)
            (void)category->AsFlow()->ClearChildren();
    }
    // Not copyable, so only one owner clears a tree's categories.
    TCountedTree(const TCountedTree&) = delete;
    TCountedTree& operator=(const TCountedTree&) = delete;

    // A negative second means no output: {"s", -1} sets OutputDate to 0, and {"b", 3} sets it to
    // AtSecond(3). Stages.at throws on a name the tree lacks.
    void SetOutputs(const std::map<std::string, int>& seconds) {
        for (const auto& [name, second] : seconds)
            Stages.at(name)->OutputDate = second < 0 ? 0 : AtSecond(second);
    }
    // The stages' states by name, and the root's under "".
    std::map<std::string, int32_t> States() {
        std::map<std::string, int32_t> states{{"", devicestest::StateOf(Root->AsFlow())}};
        for (const auto& [name, stage] : Stages)
            states[name] = devicestest::StateOf(stage->AsFlow());
        return states;
    }
    // One UpdateState of the root; these tests do not use its changed flag.
    void Refresh() { (void)devicestest::Changed(Root->AsFlow()); }
    void ResetCounts() {
        for (const auto& [name, stage] : Stages)
            stage->HasOutputCount = stage->OutputDateCount = 0;
    }

    ComPtr<TProcessFlowCategory> Root;
    std::vector<ComPtr<TProcessFlowCategory>> Categories;
    std::map<std::string, ComPtr<TCountedStage>> Stages;

private:
    // Registers the stage under its name. The map, ordered by name, is what ResetCounts, States
    // and the tests iterate over.
    ComPtr<TCountedStage> AddStage(const std::string& name) {
        return Stages[name] = TCountedStage::Create(name);
    }
    // Each category is kept in Categories only so the destructor can clear it.
    ComPtr<TProcessFlowCategory> AddCategory(const std::string& name) {
        auto category = TProcessFlowCategory::Create(name, "&" + name, "");
        Categories.push_back(category);
        return category;
    }
    // An ASSERT inside a void helper returns from Check only, so a failed build step lets the
    // building go on. The message is the thread's error description.
    static void Check(rtl::HRESULT hr) { ASSERT_EQ(hr, rtl::S_OK) << devicestest::TakeErrorMessage(); }

    // Root goes into Categories first so its children are cleared too. Synthesize depends on
    // Compile, b depends on Synthesize, and m has no dependency.
    void BuildCategories() {
        Categories.push_back(Root);
        auto compile = AddCategory("Compile");
        Check(compile->AsFlow()->AddChild(AddStage("c")->AsFlow()));
        auto synthesize = AddCategory("Synthesize");
        Check(synthesize->AsFlow()->AddDependency(compile->AsFlow()));
        Check(synthesize->AsFlow()->AddChild(AddStage("s")->AsFlow()));
        auto build = AddStage("b");
        Check(build->AsFlow()->AddDependency(synthesize->AsFlow()));
        for (IProcessFlow* child :
             {compile->AsFlow(), synthesize->AsFlow(), build->AsFlow(), AddStage("m")->AsFlow()})
            Check(Root->AsFlow()->AddChild(child));
    }
    // First, holding x, is added to the root before Second, holding y, and only then does x get
    // its dependency on y. The tree therefore lists a flow before what it depends on.
    void BuildChildBeforeItsDependency() {
        Categories.push_back(Root);
        auto first = AddCategory("First");
        auto second = AddCategory("Second");
        auto x = AddStage("x");
        auto y = AddStage("y");
        Check(first->AsFlow()->AddChild(x->AsFlow()));
        Check(second->AsFlow()->AddChild(y->AsFlow()));
        Check(Root->AsFlow()->AddChild(first->AsFlow()));
        Check(Root->AsFlow()->AddChild(second->AsFlow()));
        Check(x->AsFlow()->AddDependency(y->AsFlow()));
    }
};

struct TStateUpdateCase {
    const char* Name;
    TTreeShape Shape;
    std::map<std::string, int> Outputs; // the second of each stage's output; -1: none
    // The expected state of each stage by name, and the root's under "", as States returns them.
    std::map<std::string, int32_t> States;
};

// Lets gtest print a case by its name.
void PrintTo(const TStateUpdateCase& c, std::ostream* out) {
    *out << c.Name;
}

// In CompileNewerThanSynthesis, c at second 5 is newer than s at 2, so s is expected out of date.
// b is out of date with it even though b is newer than s, while m, which has no dependency, stays
// up to date. In SynthesisMissing, b still counts as out of date despite having an output.
// DependencyBehindNewer puts y at 3 after x at 2, so x is out of date although it stands first.
const TStateUpdateCase kStateUpdateCases[] = {
    {"EverythingUpToDate",
     TTreeShape::Categories,
     {{"c", 1}, {"s", 2}, {"b", 3}, {"m", 1}},
     {{"", psUpToDate}, {"c", psUpToDate}, {"s", psUpToDate}, {"b", psUpToDate}, {"m", psUpToDate}}},
    {"SynthesisMissing",
     TTreeShape::Categories,
     {{"c", 1}, {"s", -1}, {"b", 3}, {"m", 1}},
     {{"", psOutOfDate}, {"c", psUpToDate}, {"s", psNoOutput}, {"b", psOutOfDate}, {"m", psUpToDate}}},
    {"CompileNewerThanSynthesis",
     TTreeShape::Categories,
     {{"c", 5}, {"s", 2}, {"b", 3}, {"m", 1}},
     {{"", psOutOfDate}, {"c", psUpToDate}, {"s", psOutOfDate}, {"b", psOutOfDate}, {"m", psUpToDate}}},
    {"NothingBuilt",
     TTreeShape::Categories,
     {{"c", -1}, {"s", -1}, {"b", -1}, {"m", -1}},
     {{"", psNoOutput}, {"c", psNoOutput}, {"s", psNoOutput}, {"b", psNoOutput}, {"m", psNoOutput}}},
    {"DependencyBehindUpToDate",
     TTreeShape::ChildBeforeItsDependency,
     {{"x", 2}, {"y", 1}},
     {{"", psUpToDate}, {"x", psUpToDate}, {"y", psUpToDate}}},
    {"DependencyBehindNewer",
     TTreeShape::ChildBeforeItsDependency,
     {{"x", 2}, {"y", 3}},
     {{"", psOutOfDate}, {"x", psOutOfDate}, {"y", psUpToDate}}},
};

class FlowStateUpdate : public devicestest::DevicesTest,
                        public ::testing::WithParamInterface<TStateUpdateCase> {};

// The plain tree, refreshed without a scope, checks the expected states. The second, identical
// tree is refreshed inside a scope and must reach the same states while asking each stage
// HasOutput exactly once. EXPECT_LE allows a stage whose date was never asked.
TEST_P(FlowStateUpdate, OneUpdateWorksOutEachOutputOnceAndGivesTheSameStates) {
    const TStateUpdateCase& c = GetParam();
    TCountedTree plain(c.Shape);
    plain.SetOutputs(c.Outputs);
    plain.Refresh();
    EXPECT_EQ(plain.States(), c.States) << "without a scope";

    TCountedTree kept(c.Shape);
    kept.SetOutputs(c.Outputs);
    {
        // The scope lives only for the refresh, so the states and counts below are read after it
        // has ended.
        const TStateUpdateScope update;
        kept.Refresh();
    }
    EXPECT_EQ(kept.States(), c.States) << "within a scope";
    for (const auto& [name, stage] : kept.Stages) {
        EXPECT_EQ(stage->HasOutputCount, 1) << name;
        EXPECT_LE(stage->OutputDateCount, 1) << name;
    }

    // The next update asks again: an output that went is seen.
    kept.ResetCounts();
    // The map's first stage is b in the category tree and x in the other. It loses its output, and
    // the next scope must ask it anew and see no output rather than reuse the previous scope's
    // answer.
    kept.SetOutputs({{kept.Stages.begin()->first, -1}});
    {
        const TStateUpdateScope update;
        kept.Refresh();
    }
    EXPECT_EQ(kept.Stages.begin()->second->HasOutputCount, 1);
    EXPECT_EQ(devicestest::StateOf(kept.Stages.begin()->second->AsFlow()), psNoOutput);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Trees, FlowStateUpdate, ::testing::ValuesIn(kStateUpdateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- What is kept, and for how long -------------------------------------------------------------------

class FlowStateUpdateScope : public devicestest::DevicesTest {
protected:
    // EXPECT rather than ASSERT lets these helpers return a value; a failed call reads as no
    // output or as date 0.
    static bool HasOutput(TCountedStage* stage) {
        rtl::BOOL32 answer = rtl::kFalse32;
        EXPECT_EQ(stage->AsFlow()->HasOutput(answer), rtl::S_OK);
        return answer != 0;
    }
    static rtl::TDateTime OutputDate(TCountedStage* stage) {
        rtl::TDateTime date = 0;
        EXPECT_EQ(gorvik::AsProcessFlowInternal(stage->AsFlow())->GetOutputDate(date), rtl::S_OK);
        return date;
    }
};

// Without a scope, each of the four calls works its answer out. Inside the scope, the first
// HasOutput and the first date are worked out (counts 3 and 3), and the date changed to second 2
// is not seen. After the scope, the next read works the date out again (count 4) and sees second
// 2.
TEST_F(FlowStateUpdateScope, OutsideAnUpdateEveryQuestionWorksItsAnswerOut) {
    auto stage = TCountedStage::Create("a");
    stage->OutputDate = AtSecond(1);
    HasOutput(stage.get());
    HasOutput(stage.get());
    OutputDate(stage.get());
    OutputDate(stage.get());
    EXPECT_EQ(stage->HasOutputCount, 2);
    EXPECT_EQ(stage->OutputDateCount, 2);
    {
        const TStateUpdateScope update;
        EXPECT_TRUE(HasOutput(stage.get()));
        EXPECT_EQ(OutputDate(stage.get()), AtSecond(1));
        stage->OutputDate = AtSecond(2);
        EXPECT_EQ(OutputDate(stage.get()), AtSecond(1)) << "kept for the update";
        EXPECT_EQ(stage->HasOutputCount, 3);
        EXPECT_EQ(stage->OutputDateCount, 3);
    }
    EXPECT_EQ(OutputDate(stage.get()), AtSecond(2)) << "the update is over";
    EXPECT_EQ(stage->OutputDateCount, 4);
}

// The counts are the outer scope's first read (1), the inner scope's read of second 2 (2), and the
// outer scope's read of second 3 after the inner one ended (3). The repeated read is then given
// back without a fourth working out.
TEST_F(FlowStateUpdateScope, AnUpdateWithinAnUpdateStartsAfreshAndTheOuterOneForgets) {
    auto stage = TCountedStage::Create("a");
    stage->OutputDate = AtSecond(1);
    const TStateUpdateScope outer;
    EXPECT_EQ(OutputDate(stage.get()), AtSecond(1));
    stage->OutputDate = AtSecond(2);
    {
        const TStateUpdateScope inner;
        EXPECT_EQ(OutputDate(stage.get()), AtSecond(2)) << "the inner update asks anew";
        stage->OutputDate = AtSecond(3);
    }
    EXPECT_EQ(OutputDate(stage.get()), AtSecond(3)) << "the outer update asks anew after the inner one";
    EXPECT_EQ(OutputDate(stage.get()), AtSecond(3));
    EXPECT_EQ(stage->OutputDateCount, 3);
}

// A stage dated by its inputs takes its date from its dependency. With the dependency idle, the
// first answer is kept and the second read gives second 1 without working it out again. With the
// dependency running, both reads work the date out, and the test only requires that the second is
// not earlier.
TEST_F(FlowStateUpdateScope, ADateThatReadThePresentTimeIsNotKept) {
    struct TCase {
        bool DependencyRuns;
        int Computations;
    };
    for (const TCase c : {TCase{false, 1}, TCase{true, 2}}) {
        SCOPED_TRACE(c.DependencyRuns ? "running dependency" : "idle dependency");
        auto dependency = TCountedStage::Create("dependency");
        dependency->OutputDate = AtSecond(1);
        dependency->Busy = c.DependencyRuns;
        auto dated = TCountedStage::Create("dated");
        dated->DatedByInputs = true;
        ASSERT_EQ(dated->AsFlow()->AddDependency(dependency->AsFlow()), rtl::S_OK);
        // The scope is declared in the loop body, so it ends with each case and the second case
        // starts with nothing kept.
        const TStateUpdateScope update;
        const rtl::TDateTime first = OutputDate(dated.get());
        const rtl::TDateTime second = OutputDate(dated.get());
        EXPECT_EQ(dated->OutputDateCount, c.Computations);
        if (c.DependencyRuns)
            EXPECT_GE(second, first);
        else
            EXPECT_EQ(second, AtSecond(1));
    }
}

// A stage whose output is a file, written behind the library's back as the tools of a stage write
// theirs.
class TToolStage : public gorvik::TProcessFlowStage {
public:
    static ComPtr<TToolStage> Create(std::string output) {
        return rtl::MakeCounted<TToolStage>(std::move(output));
    }

    // Writes the output file directly, as a stage's tools would, without telling any scope.
    gorvik::TProcessFlowResult Execute(gorvik::IProcessFlowRunner*) override {
        std::ofstream(Output, std::ios::binary) << "built";
        return gorvik::prDone;
    }
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return Output; }
    bool HasOutput() override { return rtl::FileExists(Output); }
    rtl::TDateTime GetOutputDate() override { return gorvik::GetFileDate(Output); }

    std::string Output;

protected:
    explicit TToolStage(std::string output)
        : TProcessFlowStage("file", "&File", "file"), Output(std::move(output)) {}
};

// An update inside another may run work that changes the files (a stage executed in it): when it
// ends, the outer update works its answers out again from the files as they are now, the flows'
// answers and the files' statuses alike.
TEST_F(FlowStateUpdateScope, AfterAnInnerUpdateTheOuterOneSeesWhatItsWorkWrote) {
    // The folder name carries gtest's random seed, so runs with different seeds use different
    // folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("flow_state_update_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    auto stage = TToolStage::Create((folder / "out.bit").string());
    // Any output left from an earlier run in the same folder is removed, so the stage starts
    // without output.
    std::filesystem::remove(stage->Output);
    {
        // The outer scope keeps the answer false. The inner scope asks again, still gets false,
        // and then runs the stage, which writes the file.
        const rtl::TKeptScope refresh("link refresh");
        EXPECT_FALSE(stage->AskHasOutput());
        {
            const TStateUpdateScope inner;
            EXPECT_FALSE(stage->AskHasOutput());
            EXPECT_EQ(stage->Execute(nullptr), gorvik::prDone);
        }
        EXPECT_TRUE(stage->AskHasOutput()) << "the file exists";
        EXPECT_NE(stage->AskOutputDate(), 0);
    }
    // Removes the folder together with the written output.
    std::filesystem::remove_all(folder);
}

} // namespace
