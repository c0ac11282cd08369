// The process-flow engine on real files: a tree like a hard device's (compile, then synthesize
// depending on it, then build depending on that, beside an unrelated memory stage), run through the
// run entries with a recording reporter; dependency order, dates and states, failures, cancel,
// errors inside a stage and dependency cycles.
#include "ProcessFlow_TestSupport.h"
#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include <gmock/gmock.h>

namespace {

using devicestest::TFileStage;
using gorvik::IProcessFlow;
using gorvik::prCancelled;
using gorvik::prDone;
using gorvik::prFailed;
using gorvik::prNone;
using gorvik::psNoOutput;
using gorvik::psOutOfDate;
using gorvik::psUpToDate;
using gorvik::TProcessFlowCategory;
using rtl::ComPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Process All: Compile (compile stage on two sources), Synthesize (synthesis stage; the category
// depends on Compile), Build (depends on Synthesize) and Memory (its own source, nothing depends on
// it and it depends on nothing).
class FlowTree : public devicestest::DevicesTest {
protected:
    // The two design sources and the memory source are all dated at the log's clock, so a later
    // Log.Tick() makes a touched file strictly newer than any output written from them.
    FlowTree() {
        Sources = {WriteFile("src/top.vhd", "entity top"), WriteFile("src/alu.vhd", "entity alu")};
        MemorySource = WriteFile("src/memory.hex", ":00000001FF");
        for (const std::string& source : Sources)
            devicestest::SetFileDate(source, Log.Clock);
        devicestest::SetFileDate(MemorySource, Log.Clock);

        // The compile stage is the only stage reading the two design sources; it writes
        // out/top.FlwCmp and records each run in Log.
        CompileStage = TFileStage::Create("Compile Project", Temp / "out/top.FlwCmp", Sources, Log);
        Compile = TProcessFlowCategory::Create("Compile", "&Compile", "Compile Projects");
        Check(Compile->AddChild(CompileStage->AsFlow()));
        // The synthesis stage has no inputs of its own, so it reaches the compile output only
        // through the Synthesize category's dependency on Compile, not through a dependency of its
        // own.
        SynthStage = TFileStage::Create("Synthesize Design", Temp / "out/top.edf", {}, Log);
        Synthesize = TProcessFlowCategory::Create("Synthesize", "&Synthesize", "Synthesize EDIF");
        // The dependency sits on the category, so every child of Synthesize waits for Compile;
        // RunningAStageRunsWhatItAndItsCategoryDependOnFirst relies on this.
        Check(Synthesize->AddDependency(Compile->AsFlow()));
        Check(Synthesize->AddChild(SynthStage->AsFlow()));
        // Build is a bare stage in the root whose only dependency is a category, so its input date
        // comes from the Synthesize category rather than from a file.
        Build = TFileStage::Create("Build", Temp / "out/top.bit", {}, Log);
        Check(Build->AddDependency(Synthesize->AsFlow()));
        Memory = TFileStage::Create("Memory", Temp / "out/memory.core", {MemorySource}, Log);
        Root = TProcessFlowCategory::Create("Process All", "&Process All", "Create Programming File");
        Check(Root->AddChild(Compile->AsFlow()));
        Check(Root->AddChild(Synthesize->AsFlow()));
        Check(Root->AddChild(Build->AsFlow()));
        Check(Root->AddChild(Memory->AsFlow()));
        // The stages write into out/, which has to exist before any run; the smaller fixtures
        // create it themselves before running.
        std::filesystem::create_directories(Temp / "out");
        Runner = devicestest::TRunnerDouble::Create();
    }
    // Each category's children are cleared explicitly before the ComPtrs are released, and the
    // returned code is discarded.
    ~FlowTree() override {
        for (IProcessFlow* category : {Root->AsFlow(), Compile->AsFlow(), Synthesize->AsFlow()})
            (void)category->ClearChildren();
    }

    // ASSERT_EQ inside a helper returns only from the helper, so a failed Check marks the test
    // failed but lets the caller go on; the engine's pending error message is appended.
    static void Check(rtl::HRESULT hr) { ASSERT_EQ(hr, rtl::S_OK) << devicestest::TakeErrorMessage(); }

    // The result starts at -1, which is none of the pr values, so a call that never writes it
    // shows up in the comparison; EXPECT keeps the test running after a bad code.
    int32_t RunIfNeeded(IProcessFlow* flow) {
        int32_t result = -1;
        EXPECT_EQ(flow->RunIfNeeded(Runner.get(), result), rtl::S_OK) << devicestest::TakeErrorMessage();
        return result;
    }
    // States are read as they stood at the last refresh, so every test refreshes before reading a
    // state; whether anything changed is ignored here.
    void Refresh() { devicestest::Changed(Root->AsFlow()); }
    // Stage order Compile, Synthesize, Build, Memory, matching every expected vector of four
    // states in this fixture.
    std::vector<int32_t> StageStates() {
        return {devicestest::StateOf(CompileStage->AsFlow()), devicestest::StateOf(SynthStage->AsFlow()),
                devicestest::StateOf(Build->AsFlow()), devicestest::StateOf(Memory->AsFlow())};
    }
    // It refreshes before the run so the run sees real states, and afterwards so the states read
    // up to date. It then clears both logs so a test sees only what its own steps ran or began.
    void RunAllUpToDate() {
        Refresh();
        ASSERT_EQ(RunIfNeeded(Root->AsFlow()), prDone);
        Refresh();
        Log.Ran.clear();
        Runner->Begun.clear();
    }

    devicestest::TFlowLog Log;
    std::vector<std::string> Sources;
    std::string MemorySource;
    ComPtr<TFileStage> CompileStage, SynthStage, Build, Memory;
    ComPtr<TProcessFlowCategory> Compile, Synthesize, Root;
    ComPtr<devicestest::TRunnerDouble> Runner;
};

// The root's children are read through the public index in stored order, which reflects the
// dependency sort done by AddChild.
TEST_F(FlowTree, ChildrenStandInDependencyOrder) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Root->GetChildCount(); ++i) {
        std::u16string name;
        Check(Root->GetChild(i)->GetName(name));
        names.push_back(rtl::Utf16ToUtf8(name));
    }
    // Memory is unrelated to all and was added last, so the binary search puts it first.
    EXPECT_THAT(names, ElementsAre("Memory", "Compile", "Synthesize", "Build"));
}

// No output file exists yet, so every stage and the root start with no output rather than out of
// date.
TEST_F(FlowTree, AFreshTreeHasNoOutputAndRunIfNeededMakesItUpToDate) {
    Refresh();
    EXPECT_THAT(StageStates(), ElementsAre(psNoOutput, psNoOutput, psNoOutput, psNoOutput));
    EXPECT_EQ(devicestest::StateOf(Root->AsFlow()), psNoOutput);

    EXPECT_EQ(RunIfNeeded(Root->AsFlow()), prDone);
    // Memory runs first because it stands first among the root's children. Compile, Synthesize and
    // Build then follow their dependency chain.
    EXPECT_THAT(Log.Ran, ElementsAre("Memory", "Compile Project", "Synthesize Design", "Build"));
    // The runner gets one begin notice per category and per stage run, in tree order, named by the
    // ampersand captions. The root's notice comes first and each category's notice precedes its
    // child's.
    EXPECT_THAT(Runner->Begun, ElementsAre("&Process All", "&Memory", "&Compile", "&Compile Project", "&Synthesize",
                                           "&Synthesize Design", "&Build"));
    EXPECT_FALSE(Runner->SummaryEnabled) << "the summary is switched off when the entry ends";
    for (IProcessFlow* flow : {Root->AsFlow(), Compile->AsFlow(), CompileStage->AsFlow(), Build->AsFlow()})
        EXPECT_EQ(devicestest::ResultOf(flow), prDone);

    // The first refresh after a run reports a change because the stages now have output. The
    // second must report none, or a refresh would never settle.
    EXPECT_TRUE(devicestest::Changed(Root->AsFlow()));
    EXPECT_THAT(StageStates(), ElementsAre(psUpToDate, psUpToDate, psUpToDate, psUpToDate));
    EXPECT_EQ(devicestest::StateOf(Root->AsFlow()), psUpToDate);
    EXPECT_FALSE(devicestest::Changed(Root->AsFlow()));

    Log.Ran.clear();
    Runner->Begun.clear();
    // With every state up to date the run begins nothing on the runner, yet the entry still
    // answers prDone.
    EXPECT_EQ(RunIfNeeded(Root->AsFlow()), prDone);
    EXPECT_THAT(Log.Ran, IsEmpty()) << "an up-to-date tree runs nothing";
    EXPECT_THAT(Runner->Begun, IsEmpty());
    EXPECT_EQ(devicestest::ResultOf(Root->AsFlow()), prDone);
}

// Each case starts from an up-to-date tree, makes one source newer with Log.Tick(), and checks
// that only the stages reading it, directly or through dependencies, turn out of date and rerun.
TEST_F(FlowTree, TouchingAnInputRerunsExactlyTheStagesThatDependOnIt) {
    struct TCase {
        const char* Touched;
        std::vector<int32_t> States;
        std::vector<std::string> Rerun;
    };
    // alu.vhd feeds Compile, so Compile, Synthesize and Build all go out of date while Memory
    // stays up to date. memory.hex feeds Memory alone.
    const TCase cases[] = {
        {"src/alu.vhd", {psOutOfDate, psOutOfDate, psOutOfDate, psUpToDate}, {"Compile Project", "Synthesize Design", "Build"}},
        {"src/memory.hex", {psUpToDate, psUpToDate, psUpToDate, psOutOfDate}, {"Memory"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Touched);
        // Rebuilding the up-to-date tree at the top of each case keeps the second case from seeing
        // the first case's touched file as still pending.
        RunAllUpToDate();
        devicestest::SetFileDate(Temp / c.Touched, Log.Tick());
        Refresh();
        EXPECT_EQ(StageStates(), c.States);
        // Whichever branch changed, the root reports out of date once any child is.
        EXPECT_EQ(devicestest::StateOf(Root->AsFlow()), psOutOfDate);
        EXPECT_EQ(RunIfNeeded(Root->AsFlow()), prDone);
        EXPECT_EQ(Log.Ran, c.Rerun);
        Refresh();
        EXPECT_THAT(StageStates(), ElementsAre(psUpToDate, psUpToDate, psUpToDate, psUpToDate));
    }
}

// 1.0 / 86400.0 is one second of a day-counted TDateTime. An input dated exactly at the output's
// date counts as up to date; one second later it does not.
TEST_F(FlowTree, AnOutputOfTheSameSecondAsItsInputIsUpToDateAndOneSecondOlderIsNot) {
    RunAllUpToDate();
    const rtl::TDateTime compiled = gorvik::GetFileDate(CompileStage->Output);
    devicestest::SetFileDate(Sources[0], compiled);
    Refresh();
    EXPECT_EQ(devicestest::StateOf(CompileStage->AsFlow()), psUpToDate);
    devicestest::SetFileDate(Sources[0], compiled + 1.0 / 86400.0);
    Refresh();
    EXPECT_EQ(devicestest::StateOf(CompileStage->AsFlow()), psOutOfDate);
}

// Removing the synthesis output leaves that stage without output. Build, which has its own output,
// is only out of date because what it depends on has none.
TEST_F(FlowTree, ADependencyWithoutOutputMakesAStageOutOfDateNotMissing) {
    RunAllUpToDate();
    std::filesystem::remove(SynthStage->Output);
    Refresh();
    EXPECT_EQ(devicestest::StateOf(SynthStage->AsFlow()), psNoOutput);
    EXPECT_EQ(devicestest::StateOf(Build->AsFlow()), psOutOfDate);
    EXPECT_EQ(devicestest::StateOf(Root->AsFlow()), psOutOfDate)
        << "only Build decides the root, and it has output";
}

// Answer makes the synthesis stage report prFailed from its work. Memory and Compile ran before
// it, and Build, which waits on Synthesize, never starts.
TEST_F(FlowTree, AFailingStageStopsTheRunAndFailedClimbsToTheRoot) {
    Refresh();
    SynthStage->Answer = prFailed;
    EXPECT_EQ(RunIfNeeded(Root->AsFlow()), prFailed);
    EXPECT_THAT(Log.Ran, ElementsAre("Memory", "Compile Project", "Synthesize Design"));
    EXPECT_EQ(devicestest::ResultOf(SynthStage->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Synthesize->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Root->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Build->AsFlow()), prNone) << "a flow after the failure keeps no result";
    // Compile finished before the failure, so its prDone survives while the failure climbs only
    // through Synthesize to the root.
    EXPECT_EQ(devicestest::ResultOf(Compile->AsFlow()), prDone);
}

// Running a stage on its own first runs its category's dependencies, so Compile runs although
// SynthStage has none of its own. The unrelated Memory is left untouched with prNone.
TEST_F(FlowTree, RunningAStageRunsWhatItAndItsCategoryDependOnFirst) {
    Refresh();
    EXPECT_EQ(RunIfNeeded(SynthStage->AsFlow()), prDone);
    EXPECT_THAT(Log.Ran, ElementsAre("Compile Project", "Synthesize Design"));
    EXPECT_EQ(devicestest::ResultOf(Memory->AsFlow()), prNone);
    EXPECT_EQ(devicestest::ResultOf(Root->AsFlow()), prDone) << "the stage's result climbed";
}

// The cancel is issued on the root while Compile's work is under way. Running Build pulls in
// Compile and then Synthesize, but the cancel stops the run before Synthesize's child starts.
TEST_F(FlowTree, CancelFromInsideAStageEndsTheRunBeforeTheNextFlow) {
    Refresh();
    CompileStage->During = [&] { ASSERT_EQ(Root->AsFlow()->Cancel(), rtl::S_OK); };
    EXPECT_EQ(RunIfNeeded(Build->AsFlow()), prCancelled);
    EXPECT_THAT(Log.Ran, ElementsAre("Compile Project"));
    EXPECT_EQ(devicestest::ResultOf(CompileStage->AsFlow()), prDone) << "work under way is not stopped";
    EXPECT_EQ(devicestest::ResultOf(Synthesize->AsFlow()), prCancelled)
        << "its dependencies finished after the cancel";
    EXPECT_EQ(devicestest::ResultOf(SynthStage->AsFlow()), prNone);
    EXPECT_EQ(devicestest::ResultOf(Build->AsFlow()), prNone);
}

// A Stop that comes as the category is told it begins, before any child ran: the category is
// cancelled, not done, so nothing that waits for it being done goes on.
TEST_F(FlowTree, CancelBeforeTheFirstChildCancelsTheCategory) {
    Refresh();
    // The hook fires on each begin notice. With Begun holding one caption, the cancel lands on the
    // root's own notice, before any child.
    Runner->OnBeginRun = [&] {
        if (Runner->Begun.size() == 1) {
            ASSERT_EQ(Root->AsFlow()->Cancel(), rtl::S_OK);
        }
    };
    int32_t result = -1;
    // RunForced is used so the cancel is tested on a run that would otherwise start every child
    // regardless of state.
    ASSERT_EQ(Root->AsFlow()->RunForced(Runner.get(), result), rtl::S_OK) << devicestest::TakeErrorMessage();
    EXPECT_EQ(result, prCancelled);
    EXPECT_EQ(devicestest::ResultOf(Root->AsFlow()), prCancelled);
    EXPECT_THAT(Log.Ran, IsEmpty());
    EXPECT_THAT(Runner->Begun, ElementsAre("&Process All"));
}

// Cancelled after its last child finished, a category has nothing left undone: it is done.
TEST_F(FlowTree, CancelAfterTheLastChildLeavesTheCategoryDone) {
    // Compile has a single child, so a cancel issued during that child's work comes after the last
    // child has started and leaves nothing skipped.
    Refresh();
    CompileStage->During = [&] { ASSERT_EQ(Compile->AsFlow()->Cancel(), rtl::S_OK); };
    EXPECT_EQ(RunIfNeeded(Compile->AsFlow()), prDone);
    EXPECT_THAT(Log.Ran, ElementsAre("Compile Project"));
}

TEST_F(FlowTree, TheRunningFlowIsTheStageAtWork) {
    RunAllUpToDate();
    std::string seen;
    // RunAll reruns everything, so the hook runs while the synthesis stage is at work. It then
    // asks the root which flow is running.
    SynthStage->During = [&] {
        ComPtr<IProcessFlow> running;
        ASSERT_EQ(Root->AsFlow()->GetRunningFlow(running.put()), rtl::S_OK);
        ASSERT_TRUE(running);
        std::u16string name;
        running->GetName(name);
        seen = rtl::Utf16ToUtf8(name);
        // The time is taken before the query: a dependency that is running dates Build's input at
        // the current time or later, so Build cannot count as up to date against it.
        const rtl::TDateTime before = rtl::Now();
        rtl::TDateTime input = 0;
        Build->AsFlow()->GetInputDate(input);
        EXPECT_GE(input, before) << "a running dependency dates the input now";
    };
    int32_t result = -1;
    Check(Root->AsFlow()->RunAll(Runner.get(), result));
    EXPECT_EQ(seen, "Synthesize Design");
    // Once the run has ended the root reports no running flow; the call still succeeds.
    ComPtr<IProcessFlow> running;
    EXPECT_EQ(Root->AsFlow()->GetRunningFlow(running.put()), rtl::S_OK);
    EXPECT_FALSE(running);
}

TEST_F(FlowTree, AnErrorInsideAStageBecomesTheEntrysFailure) {
    Refresh();
    // Throws makes the stage's work raise an error. The entry returns E_UNEXPECTED with the
    // stage's message instead of a run result.
    SynthStage->Throws = true;
    int32_t result = -1;
    EXPECT_EQ(Root->AsFlow()->RunIfNeeded(Runner.get(), result), rtl::E_UNEXPECTED);
    EXPECT_EQ(devicestest::TakeErrorMessage(), "The stage Synthesize Design broke down");
    EXPECT_EQ(devicestest::ResultOf(SynthStage->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Synthesize->AsFlow()), prFailed)
        << "the category's work was interrupted too";
    // Starting at -1, which is true as a flag, makes EXPECT_FALSE fail if IsRunning never writes
    // the value.
    rtl::BOOL32 running = -1;
    EXPECT_EQ(Root->AsFlow()->IsRunning(running), rtl::S_OK);
    EXPECT_FALSE(running);
    EXPECT_FALSE(Runner->SummaryEnabled);
}

// A stage missing what it needs to run fails as a stage whose work failed: the entry succeeds with
// the failed result, and the message is counted among the run's errors.
TEST_F(FlowTree, AStageThatCannotRunIsAFailedStageWithItsMessage) {
    Refresh();
    // CannotRun differs from Throws: the entry code stays S_OK, the result is prFailed, and the
    // message goes to the runner's error list in the Error|text form.
    SynthStage->CannotRun = true;
    int32_t result = -1;
    EXPECT_EQ(Root->AsFlow()->RunIfNeeded(Runner.get(), result), rtl::S_OK);
    EXPECT_EQ(result, prFailed);
    EXPECT_EQ(devicestest::ResultOf(SynthStage->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Root->AsFlow()), prFailed);
    EXPECT_EQ(devicestest::ResultOf(Build->AsFlow()), prNone) << "nothing runs after the failed stage";
    EXPECT_THAT(Runner->Errors, ElementsAre("Error|The stage Synthesize Design cannot run"));
}

TEST_F(FlowTree, AFinishThatFailsIsTheEntrysFailureAndTheSummaryIsSwitchedOffAllTheSame) {
    Refresh();
    // Memory finishes first among the root's children, so its failing finish ends the entry with
    // E_UNEXPECTED.
    Memory->FinishFails = true;
    int32_t result = -1;
    EXPECT_EQ(Root->AsFlow()->RunIfNeeded(Runner.get(), result), rtl::E_UNEXPECTED);
    EXPECT_EQ(devicestest::TakeErrorMessage(), "The stage Memory could not finish");
    EXPECT_FALSE(Runner->SummaryEnabled);

    // An error of the run itself is the one reported.
    SynthStage->Throws = true;
    // FinishFails is still set on Memory, which runs before Synthesize, yet the message reported
    // is the synthesis error.
    EXPECT_EQ(Root->AsFlow()->RunAll(Runner.get(), result), rtl::E_UNEXPECTED);
    EXPECT_EQ(devicestest::TakeErrorMessage(), "The stage Synthesize Design broke down");
    EXPECT_FALSE(Runner->SummaryEnabled);
}

// Starting from an up-to-date tree: a rebuild reruns the flow itself but leaves dependencies whose
// output is current, RunAll reruns the dependencies too, and a rebuild of a category reruns every
// child.
TEST_F(FlowTree, RebuildRunsTheFlowButItsDependenciesOnlyWhenNeededAndRunAllRunsEverything) {
    RunAllUpToDate();
    int32_t result = -1;
    Check(Build->AsFlow()->RunRebuild(Runner.get(), result));
    EXPECT_EQ(result, prDone);
    EXPECT_THAT(Log.Ran, ElementsAre("Build"));

    Log.Ran.clear();
    Check(Build->AsFlow()->RunAll(Runner.get(), result));
    EXPECT_THAT(Log.Ran, ElementsAre("Compile Project", "Synthesize Design", "Build"));

    Log.Ran.clear();
    Check(Root->AsFlow()->RunRebuild(Runner.get(), result));
    EXPECT_THAT(Log.Ran, ElementsAre("Memory", "Compile Project", "Synthesize Design", "Build"))
        << "a rebuilt category runs every child";
}

TEST_F(FlowTree, ForcedCategoryForcesOnlyChildrenNoRunnableChildDependsOn) {
    // A category whose child A depends on its sibling B: B runs only when needed, A is forced.
    auto b = TFileStage::Create("B", Temp / "out/b.out", {}, Log);
    // A is created after B and depends on it, so the group's dependency sort puts B before A.
    auto a = TFileStage::Create("A", Temp / "out/a.out", {}, Log);
    Check(a->AddDependency(b->AsFlow()));
    auto group = TProcessFlowCategory::Create("Group", "&Group", "Group");
    devicestest::TTreeGuard guard({group->AsFlow()});
    Check(group->AddChild(a->AsFlow()));
    Check(group->AddChild(b->AsFlow()));
    int32_t result = -1;
    // A null runner is accepted. This first run writes both outputs, and the refresh after it
    // marks both up to date before the forced run.
    Check(group->AsFlow()->RunIfNeeded(nullptr, result));
    devicestest::Changed(group->AsFlow());
    Log.Ran.clear();
    // Forcing the group forces only A, as no runnable child depends on A. B is a dependency of A
    // and is up to date, so it is skipped.
    Check(group->AsFlow()->RunForced(Runner.get(), result));
    EXPECT_EQ(result, prDone);
    EXPECT_THAT(Log.Ran, ElementsAre("A"));
}

TEST_F(FlowTree, FolderProjectAndCancelReachEveryChild) {
    // Both values are set on the root and must reach every stage under it, including stages nested
    // in categories, such as SynthStage under Synthesize.
    Check(Root->AsFlow()->SetOutputFolder(u"/designs/out/top.PrjFpg"));
    Check(Root->AsFlow()->SetProjectText(u"/designs/top.PrjFpg"));
    std::u16string text;
    Check(SynthStage->AsFlow()->GetOutputFolder(text));
    EXPECT_EQ(text, u"/designs/out/top.PrjFpg");
    EXPECT_EQ(SynthStage->ProjectText, "/designs/top.PrjFpg");
    EXPECT_EQ(Memory->ProjectText, "/designs/top.PrjFpg");

    // Cancel spreads to every child as well, and ResetRun clears the cancelled flag again.
    Check(Root->AsFlow()->Cancel());
    EXPECT_TRUE(SynthStage->Cancelled);
    EXPECT_TRUE(Memory->Cancelled);
    Check(Root->AsFlow()->ResetRun());
    EXPECT_FALSE(SynthStage->Cancelled);

    // The two extra arguments give the category its input and output file names. It has no
    // children, so index 0 is already out of range.
    auto files = TProcessFlowCategory::Create("Files", "&Files", "", "in.txt", "out.txt");
    Check(files->AsFlow()->GetInputFileName(text));
    EXPECT_EQ(text, u"in.txt");
    Check(files->AsFlow()->GetOutputFileName(text));
    EXPECT_EQ(text, u"out.txt");
    ComPtr<IProcessFlow> child;
    EXPECT_EQ(files->AsFlow()->GetChild(0, child.put()), rtl::E_UNEXPECTED) << "an index out of range";
}

// ---- Smaller trees ---------------------------------------------------------------------------------

class FlowEngine : public devicestest::DevicesTest {
protected:
    static void Check(rtl::HRESULT hr) { ASSERT_EQ(hr, rtl::S_OK) << devicestest::TakeErrorMessage(); }
    // Each such stage writes out/<name> and has no inputs, so its input date comes only from its
    // dependencies. Tests that run stages create out/ first.
    ComPtr<TFileStage> Stage(const std::string& name) {
        return TFileStage::Create(name, Temp / ("out/" + name), {}, Log);
    }
    // GetChild is called without checking its code, since the index stays within GetChildCount.
    std::vector<std::string> ChildNames(TProcessFlowCategory* category) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < category->GetChildCount(); ++i) {
            std::u16string name;
            category->GetChild(i)->GetName(name);
            names.push_back(rtl::Utf16ToUtf8(name));
        }
        return names;
    }
    devicestest::TFlowLog Log;
};

// LaterDate returns the larger date, and a zero date, the date of a missing file, never wins over
// a real one. The file date is compared with a tolerance rather than exactly.
TEST_F(FlowEngine, LaterDateAndFileDates) {
    EXPECT_EQ(gorvik::LaterDate(0, 0), 0);
    EXPECT_EQ(gorvik::LaterDate(0, 5), 5);
    EXPECT_EQ(gorvik::LaterDate(5, 0), 5);
    EXPECT_EQ(gorvik::LaterDate(4, 5), 5);
    EXPECT_EQ(gorvik::LaterDate(6, 5), 6);
    EXPECT_EQ(gorvik::GetFileDate(Temp / "missing.txt"), 0);
    const std::string file = WriteFile("dated.txt", "x");
    devicestest::SetFileDate(file, Log.Clock);
    EXPECT_NEAR(gorvik::GetFileDate(file), Log.Clock, 1e-9);
}

// The chain A ← B ← C must come out as A, B, C whether added in order or reversed.
TEST_F(FlowEngine, ChildrenAreSortedByDependencyWhateverTheOrderOfAdding) {
    auto a = Stage("A"), b = Stage("B"), c = Stage("C");
    Check(b->AddDependency(a->AsFlow()));
    Check(c->AddDependency(b->AsFlow()));
    for (auto order : {std::vector<TFileStage*>{a.get(), b.get(), c.get()}, {c.get(), b.get(), a.get()}}) {
        auto category = TProcessFlowCategory::Create("Group", "&Group", "");
        devicestest::TTreeGuard guard({category->AsFlow()});
        for (TFileStage* stage : order)
            Check(category->AddChild(stage->AsFlow()));
        EXPECT_THAT(ChildNames(category.get()), ElementsAre("A", "B", "C"));
    }
    auto unrelated = TProcessFlowCategory::Create("Unrelated", "&Unrelated", "");
    devicestest::TTreeGuard guard({unrelated->AsFlow()});
    // Two unrelated stages end up with the later-added Y first, as the sort puts an unrelated
    // newcomer ahead. AddChild rejects a null flow, whereas AddDependency accepts it and adds
    // nothing, as TheSameDependencyTwiceIsKeptTwiceAndRunOnce shows.
    Check(unrelated->AddChild(Stage("X")->AsFlow()));
    Check(unrelated->AddChild(Stage("Y")->AsFlow()));
    EXPECT_THAT(ChildNames(unrelated.get()), ElementsAre("Y", "X"));
    EXPECT_EQ(unrelated->AsFlow()->AddChild(nullptr), rtl::E_UNEXPECTED);
}

// Added as A, B (on A), X, C (on A), D (on B), the binary search puts D before its dependency B.
class ChildBeforeItsDependency : public FlowEngine {
protected:
    // Only A reads a file, so touching Source must reach B, C and D through their dependencies,
    // while X stays unaffected.
    ChildBeforeItsDependency() {
        std::filesystem::create_directories(Temp / "out");
        Source = WriteFile("src/a.vhd", "entity a");
        devicestest::SetFileDate(Source, Log.Clock);
        A = TFileStage::Create("A", Temp / "out/A", {Source}, Log);
        B = Stage("B");
        X = Stage("X");
        C = Stage("C");
        D = Stage("D");
        Check(B->AddDependency(A->AsFlow()));
        Check(C->AddDependency(A->AsFlow()));
        Check(D->AddDependency(B->AsFlow()));
        Group = TProcessFlowCategory::Create("Group", "&Group", "");
        for (TFileStage* stage : {A.get(), B.get(), X.get(), C.get(), D.get()})
            Check(Group->AddChild(stage->AsFlow()));
    }
    // The group's children are cleared when each test ends, and the returned code is discarded.
    ~ChildBeforeItsDependency() override { (void)Group->AsFlow()->ClearChildren(); }

    // No runner is passed, so these runs report to nothing.
    int32_t RunIfNeeded() {
        int32_t result = -1;
        EXPECT_EQ(Group->AsFlow()->RunIfNeeded(nullptr, result), rtl::S_OK)
            << devicestest::TakeErrorMessage();
        return result;
    }
    // A, B, C, D, X and the category.
    std::vector<int32_t> States() {
        // The fixed order keeps the category's own state last in every expected vector.
        std::vector<int32_t> states;
        for (IProcessFlow* flow : {A->AsFlow(), B->AsFlow(), C->AsFlow(), D->AsFlow(), X->AsFlow(), Group->AsFlow()})
            states.push_back(devicestest::StateOf(flow));
        return states;
    }

    std::string Source;
    ComPtr<TFileStage> A, B, X, C, D;
    ComPtr<TProcessFlowCategory> Group;
};

TEST_F(ChildBeforeItsDependency, OneRefreshAfterARunShowsEverythingUpToDate) {
    // The sorted order X, A, D, C, B has D ahead of B. Yet a single refresh after the run must
    // still leave D up to date, not waiting on B's older state.
    ASSERT_THAT(ChildNames(Group.get()), ElementsAre("X", "A", "D", "C", "B"));
    devicestest::Changed(Group->AsFlow());
    ASSERT_EQ(RunIfNeeded(), prDone);
    EXPECT_TRUE(devicestest::Changed(Group->AsFlow()));
    EXPECT_THAT(States(), ElementsAre(psUpToDate, psUpToDate, psUpToDate, psUpToDate, psUpToDate, psUpToDate));
    EXPECT_FALSE(devicestest::Changed(Group->AsFlow())) << "a second refresh finds nothing new";
}

TEST_F(ChildBeforeItsDependency, OneRefreshAfterATouchedSourceShowsEveryDependentOutOfDateAndTheRunRebuildsIt) {
    devicestest::Changed(Group->AsFlow());
    ASSERT_EQ(RunIfNeeded(), prDone);
    for (int refresh = 0; refresh < 3; ++refresh) // settled, however many refreshes that takes
        devicestest::Changed(Group->AsFlow());
    ASSERT_THAT(States(), ::testing::Each(psUpToDate));
    Log.Ran.clear();

    // Ticking A's only source makes A, B, C and D out of date in one refresh, and the group with
    // them, while X stays up to date.
    devicestest::SetFileDate(Source, Log.Tick());
    EXPECT_TRUE(devicestest::Changed(Group->AsFlow()));
    EXPECT_THAT(States(), ElementsAre(psOutOfDate, psOutOfDate, psOutOfDate, psOutOfDate, psUpToDate, psOutOfDate));
    EXPECT_EQ(RunIfNeeded(), prDone);
    // Walking X, A, D, C, B: X is skipped, A runs, and D first runs its dependency B, then itself.
    // C runs next, and B, already holding a result, is skipped. That gives A, B, D, C.
    EXPECT_THAT(Log.Ran, ElementsAre("A", "B", "D", "C"));
    devicestest::Changed(Group->AsFlow());
    EXPECT_THAT(States(), ElementsAre(psUpToDate, psUpToDate, psUpToDate, psUpToDate, psUpToDate, psUpToDate));
}

// D in Targets depends on B in Sources. The two categories are unrelated, so Targets sorts first,
// yet one refresh after the run must still settle D, Targets and the root.
TEST_F(FlowEngine, OneRefreshSettlesAStageThatDependsOnAStageOfALaterCategory) {
    std::filesystem::create_directories(Temp / "out");
    auto a = Stage("A"), b = Stage("B"), d = Stage("D");
    Check(b->AddDependency(a->AsFlow()));
    Check(d->AddDependency(b->AsFlow()));
    auto sources = TProcessFlowCategory::Create("Sources", "&Sources", "");
    auto targets = TProcessFlowCategory::Create("Targets", "&Targets", "");
    auto root = TProcessFlowCategory::Create("Root", "&Root", "");
    devicestest::TTreeGuard guard({root->AsFlow(), sources->AsFlow(), targets->AsFlow()});
    Check(sources->AddChild(a->AsFlow()));
    Check(sources->AddChild(b->AsFlow()));
    Check(targets->AddChild(d->AsFlow()));
    Check(root->AddChild(sources->AsFlow()));
    Check(root->AddChild(targets->AsFlow()));
    ASSERT_THAT(ChildNames(root.get()), ElementsAre("Targets", "Sources")) << "unrelated categories";
    int32_t result = -1;
    Check(root->AsFlow()->RunIfNeeded(nullptr, result));
    ASSERT_EQ(result, prDone);
    EXPECT_TRUE(devicestest::Changed(root->AsFlow()));
    for (IProcessFlow* flow : {d->AsFlow(), targets->AsFlow(), root->AsFlow()})
        EXPECT_EQ(devicestest::StateOf(flow), psUpToDate);
}

TEST_F(FlowEngine, AFlowThatReportsAChangeOnEveryRefreshDoesNotHoldTheRefreshUp) {
    std::filesystem::create_directories(Temp / "out");
    auto base = Stage("Base"), top = Stage("Top");
    Check(top->AddDependency(base->AsFlow()));
    // Restless makes Base report a change on every refresh. The refresh must still end, and Top
    // and the group must read up to date.
    base->Restless = true;
    auto group = TProcessFlowCategory::Create("Group", "&Group", "");
    devicestest::TTreeGuard guard({group->AsFlow()});
    Check(group->AddChild(base->AsFlow()));
    Check(group->AddChild(top->AsFlow()));
    int32_t result = -1;
    Check(group->AsFlow()->RunIfNeeded(nullptr, result));
    EXPECT_TRUE(devicestest::Changed(group->AsFlow()));
    EXPECT_EQ(devicestest::StateOf(top->AsFlow()), psUpToDate);
    EXPECT_EQ(devicestest::StateOf(group->AsFlow()), psUpToDate);
}

TEST_F(FlowEngine, AnEmptyCategoryAndALoneStage) {
    // With no children an empty category is not runnable, yet it counts as having output and as up
    // to date. A forced run of it answers prDone.
    auto empty = TProcessFlowCategory::Create("Empty", "&Empty", "");
    rtl::BOOL32 flag = 0;
    Check(empty->AsFlow()->IsRunnable(flag));
    EXPECT_FALSE(flag);
    Check(empty->AsFlow()->HasOutput(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(devicestest::Changed(empty->AsFlow()));
    EXPECT_EQ(devicestest::StateOf(empty->AsFlow()), psUpToDate);
    int32_t result = -1;
    Check(empty->AsFlow()->RunForced(nullptr, result));
    EXPECT_EQ(result, prDone);

    // A stage with no dependencies has every dependency up to date and with output, an input date
    // of zero, and nothing to run before it.
    auto lone = Stage("Lone");
    Check(lone->AsFlow()->DependenciesUpToDate(flag));
    EXPECT_TRUE(flag);
    Check(lone->AsFlow()->DependenciesHaveOutput(flag));
    EXPECT_TRUE(flag);
    rtl::TDateTime date = -1;
    Check(lone->AsFlow()->GetInputDate(date));
    EXPECT_EQ(date, 0);
    Check(lone->AsFlow()->RunDependencies(0, nullptr, result));
    EXPECT_EQ(result, prDone);
}

TEST_F(FlowEngine, ACategoryIsUpToDateOnlyWhileItsOwnDependenciesAre) {
    // Children none, or one up to date on its own dependency, so only the category's own check can
    // find the category's dependency out of date.
    struct TCase {
        const char* Name;
        bool WithChild;
        bool DependencyUpToDate;
        int32_t State;
    };
    const TCase cases[] = {
        {"empty, dependency up to date", false, true, psUpToDate},
        {"empty, dependency out of date", false, false, psOutOfDate},
        {"child up to date, dependency up to date", true, true, psUpToDate},
        {"child up to date, dependency out of date", true, false, psOutOfDate},
    };
    std::filesystem::create_directories(Temp / "out");
    const std::string source = WriteFile("src/dependency.vhd", "entity dependency");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case ticks the source before the forced runs. Only the out-of-date cases tick it
        // again afterwards, leaving it newer than the dependency's output.
        devicestest::SetFileDate(source, Log.Tick());
        auto dependency = TFileStage::Create("Dependency", Temp / "out/dependency", {source}, Log);
        auto base = Stage("Base");
        auto child = Stage("Child");
        Check(child->AddDependency(base->AsFlow()));
        auto category = TProcessFlowCategory::Create("Group", "&Group", "");
        devicestest::TTreeGuard guard({category->AsFlow()});
        Check(category->AddDependency(dependency->AsFlow()));
        if (c.WithChild)
            Check(category->AddChild(child->AsFlow()));
        int32_t result = -1;
        // The forced runs write all three outputs whatever their states, so the child is up to
        // date on its own dependency Base.
        for (TFileStage* stage : {dependency.get(), base.get(), child.get()})
            Check(stage->AsFlow()->RunForced(nullptr, result));
        if (!c.DependencyUpToDate)
            devicestest::SetFileDate(source, Log.Tick());
        // The dependency and Base are refreshed before the category, so the category reads their
        // current states when it judges itself.
        devicestest::Changed(dependency->AsFlow());
        devicestest::Changed(base->AsFlow());
        devicestest::Changed(category->AsFlow());
        if (c.WithChild) {
            ASSERT_EQ(devicestest::StateOf(child->AsFlow()), psUpToDate);
        }
        EXPECT_EQ(devicestest::StateOf(category->AsFlow()), c.State);
    }
}

// A category without children has no output of its own, so its output date is the date of what it
// depends on.
TEST_F(FlowEngine, AnEmptyCategoryIsDatedByItsInputs) {
    std::filesystem::create_directories(Temp / "out");
    auto dependency = Stage("Dependency");
    int32_t result = -1;
    Check(dependency->AsFlow()->RunForced(nullptr, result));
    const rtl::TDateTime built = gorvik::GetFileDate(dependency->Output);
    ASSERT_NE(built, 0);
    auto empty = TProcessFlowCategory::Create("Empty", "&Empty", "");
    Check(empty->AddDependency(dependency->AsFlow()));
    rtl::TDateTime date = 0;
    Check(empty->AsFlow()->GetOutputDate(date));
    EXPECT_EQ(date, built);

    // A stage that depends on the empty category compares with that date.
    auto after = Stage("After");
    Check(after->AddDependency(empty->AsFlow()));
    Check(after->AsFlow()->RunForced(nullptr, result));
    devicestest::Changed(dependency->AsFlow());
    devicestest::Changed(empty->AsFlow());
    devicestest::Changed(after->AsFlow());
    EXPECT_EQ(devicestest::StateOf(after->AsFlow()), psUpToDate);
    // Dating After's output one second before the dependency's output makes it older than the
    // empty category's date, and therefore out of date.
    devicestest::SetFileDate(after->Output, built - 1.0 / 86400.0);
    devicestest::Changed(after->AsFlow());
    EXPECT_EQ(devicestest::StateOf(after->AsFlow()), psOutOfDate);
}

TEST_F(FlowEngine, AStageIsOutOfDateWhenADependencyLostItsOutputSinceItsLastRefresh) {
    // The dependency still reads up to date, as states are read as they were last refreshed.
    std::filesystem::create_directories(Temp / "out");
    // Top's only dependency is Base, and Top is run by itself, so both outputs come from one
    // forced run.
    auto base = Stage("Base"), top = Stage("Top");
    Check(top->AddDependency(base->AsFlow()));
    int32_t result = -1;
    Check(top->AsFlow()->RunForced(nullptr, result));
    devicestest::Changed(base->AsFlow());
    devicestest::Changed(top->AsFlow());
    ASSERT_EQ(devicestest::StateOf(top->AsFlow()), psUpToDate);
    std::filesystem::remove(base->Output);
    // Only Top is refreshed after Base's output is removed. Top still finds it missing, although
    // Base, not refreshed, still reads up to date.
    EXPECT_TRUE(devicestest::Changed(top->AsFlow()));
    EXPECT_EQ(devicestest::StateOf(base->AsFlow()), psUpToDate);
    EXPECT_EQ(devicestest::StateOf(top->AsFlow()), psOutOfDate);
}

TEST_F(FlowEngine, TheSameDependencyTwiceIsKeptTwiceAndRunOnce) {
    // Adding Base twice keeps two entries, while the null dependency adds none, so the count is 2
    // and index 2 is out of range.
    auto base = Stage("Base"), top = Stage("Top");
    Check(top->AddDependency(base->AsFlow()));
    Check(top->AddDependency(base->AsFlow()));
    Check(top->AddDependency(nullptr));
    int32_t count = 0;
    Check(top->AsFlow()->GetDependencyCount(count));
    EXPECT_EQ(count, 2);
    ComPtr<IProcessFlow> dependency;
    EXPECT_EQ(top->AsFlow()->GetDependency(2, dependency.put()), rtl::E_UNEXPECTED);
    std::filesystem::create_directories(Temp / "out");
    int32_t result = -1;
    Check(top->AsFlow()->RunIfNeeded(nullptr, result));
    EXPECT_THAT(Log.Ran, ElementsAre("Base", "Top")) << "the second entry finds a result and is skipped";
    Log.Ran.clear();
    Check(top->AsFlow()->RunAll(nullptr, result));
    EXPECT_THAT(Log.Ran, ElementsAre("Top")) << "a dependency outside the tree is not reset by its run";
}

// A and B depend on each other. The run finds the cycle before running anything and fails the
// entry with E_UNEXPECTED and a message naming the first flow.
TEST_F(FlowEngine, ADependencyCycleFailsTheRunWithAMessage) {
    auto a = Stage("A"), b = Stage("B");
    Check(a->AddDependency(b->AsFlow()));
    Check(b->AddDependency(a->AsFlow()));
    int32_t result = -1;
    EXPECT_EQ(a->AsFlow()->RunIfNeeded(nullptr, result), rtl::E_UNEXPECTED);
    EXPECT_EQ(devicestest::TakeErrorMessage(),
              "The process flow \"A\" depends on itself through its dependencies");
    EXPECT_THAT(Log.Ran, IsEmpty());
    // The cycle is broken afterwards so both flows can be released.
    EXPECT_EQ(gorvik::CompareFlowsByDependency(a->AsFlow(), b->AsFlow()), 1) << "the order query ends too";
    // Break the cycle so both can go.
    Check(a->AsFlow()->ClearDependencies());
}

TEST_F(FlowEngine, AnUpToDateStageRunsNothingButItsResultClimbs) {
    // The output is written by hand, so the stage is up to date without ever having run.
    auto stage = Stage("Done");
    auto group = TProcessFlowCategory::Create("Group", "&Group", "");
    devicestest::TTreeGuard guard({group->AsFlow()});
    Check(group->AddChild(stage->AsFlow()));
    std::filesystem::create_directories(Temp / "out");
    std::ofstream(stage->Output) << "x";
    devicestest::Changed(group->AsFlow());
    ASSERT_EQ(devicestest::StateOf(stage->AsFlow()), psUpToDate);
    auto runner = devicestest::TRunnerDouble::Create();
    int32_t result = -1;
    // Run with a runner, the up-to-date stage begins nothing on it and runs no work, yet its
    // prDone still reaches the enclosing group.
    Check(stage->AsFlow()->RunIfNeeded(runner.get(), result));
    EXPECT_EQ(result, prDone);
    EXPECT_THAT(Log.Ran, IsEmpty());
    EXPECT_THAT(runner->Begun, IsEmpty());
    EXPECT_EQ(devicestest::ResultOf(group->AsFlow()), prDone);
}

} // namespace
