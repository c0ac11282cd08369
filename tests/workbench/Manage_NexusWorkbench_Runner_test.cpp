// The flow-run reporter: summary lines and distinct errors collected while the summary is on, the
// framed boxes in the host's Output panel and the results summary at the end of a run, the object
// being run, and the host's message display prepared before a run.
#include "WorkbenchTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "common/CaseNames.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "host/GUIManager.h"
#include "host/Workspace.h"
#include "workbench/Manage_NexusWorkbench_Runner.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using gorvik::IProcessFlowRunner_Internal;
using gorvik::TProcessFlowRunner;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;

// Converts the UTF-8 literals of the tests to the UTF-16 strings that the runner's interface
// takes.
std::u16string W(const std::string& text) { return rtl::Utf8ToUtf16(text); }
// Builds the rule of a box; for example, Dashes(35) is the rule of the 35-column boxes below.
std::string Dashes(int count) { return std::string(static_cast<size_t>(count), '-'); }

// A stage that reports to the run's reporter while it works.
class TReportingStage : public gorvik::TProcessFlowStage {
public:
    // The constructor is protected, so stages come only from here through rtl::MakeCounted; the
    // work is moved in and called on every Execute.
    static ComPtr<TReportingStage> Create(const std::string& name, std::function<void(gorvik::IProcessFlowRunner*)> work) {
        return rtl::MakeCounted<TReportingStage>(name, std::move(work));
    }
    // Calls the work with the runner that the flow tree passes in, then reports prDone, whatever
    // the work did.
    gorvik::TProcessFlowResult Execute(gorvik::IProcessFlowRunner* context) override {
        FWork(context);
        return gorvik::prDone;
    }
    // Names no input or output file, has no output and gives a zero output date, so the stage does
    // nothing but call its work.
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return {}; }
    bool HasOutput() override { return false; }
    rtl::TDateTime GetOutputDate() override { return 0; }

protected:
    // A name of "Compile" gives the caption "&Compile" and the description "Compile stage"; the
    // runner drops the ampersand when it names the flow.
    TReportingStage(const std::string& name, std::function<void(gorvik::IProcessFlowRunner*)> work)
        : TProcessFlowStage(name, "&" + name, name + " stage"), FWork(std::move(work)) {}

private:
    // The callback handed to Create, which may call AddSummaryLine and AddError on the runner it
    // is given.
    std::function<void(gorvik::IProcessFlowRunner*)> FWork;
};

// Sets the flag when it is freed.
class TRunTarget : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    // Writes through the reference, so the bool passed to the constructor must outlive the object;
    // the test reads it to see whether the last reference went.
    ~TRunTarget() override { FFreed = true; }
    // Succeeds and does nothing; the class only has to be an interface that the runner can take as
    // its context.
    rtl::HRESULT HandleNotification(rtl::IInterface*) override { return rtl::S_OK; }

protected:
    // Protected, so instances come from rtl::MakeCounted with the reference count that the test
    // drops to zero.
    explicit TRunTarget(bool& freed) : FFreed(freed) {}

private:
    bool& FFreed;
};

// Holds one runner over the base fixture's workspace; Output and LastShown read back what
// FinishRun wrote to the panel and handed to the results summary.
class RunnerTest : public WorkbenchTest {
protected:
    // A flow's own work begins under that caption.
    void Begin(const std::string& caption) {
        // A category named "Flow" with the given caption; BeginRun takes its flow and uses the
        // caption, without ampersands, as the name that later errors are counted under.
        const auto flow = gorvik::TProcessFlowCategory::Create("Flow", caption, "a flow");
        // An ASSERT in a void helper ends only the helper, so a failed BeginRun lets the calling
        // test go on to its later checks.
        ASSERT_EQ(Runner->BeginRun(flow->AsFlow()), rtl::S_OK);
    }
    void Line(const std::string& flow, const std::string& key, const std::string& value,
              const std::string& section = {}) {
        // Takes flow name, key, value and section; the section of a flow's first line becomes that
        // summary's report file name.
        ASSERT_EQ(Runner->AddSummaryLine(W(flow), W(key), W(value), W(section)), rtl::S_OK);
    }
    void Error(const std::string& kind, const std::string& text) {
        // The kind becomes the unit of the count, so "Error" gives "1 Error(s)"; the text,
        // compared without regard to letter case, is what repeats are dropped by.
        ASSERT_EQ(Runner->AddError(W(kind), W(text)), rtl::S_OK);
    }
    // A box is a blank line, a rule, the title, a rule, one line per key and a closing rule.
    const std::vector<std::string>& Output() const { return Host->Workspace().OutputLines(); }
    // The summaries the results summary dialog was given by the last run.
    const std::vector<TShownSummary>& LastShown() const { return Services.ShownSummaries.back(); }

    // Made when the fixture is constructed, from the workspace the base fixture holds by then;
    // Create throws on null, as the first test shows.
    ComPtr<IProcessFlowRunner_Internal> Runner = TProcessFlowRunner::Create(Workspace.get());
};

TEST_F(RunnerTest, NeedsItsWorkspace) { EXPECT_THROW(TProcessFlowRunner::Create(nullptr), rtl::Exception); }

TEST_F(RunnerTest, BeginRunRefreshesTheLinksAndNamesTheFlowWithoutAmpersands) {
    // Lines and errors are kept only while the summary is on, so it is switched on before anything
    // is reported.
    Runner->EnableSummary();
    // Every ampersand is dropped, so "&Compile && Map" leaves the two blanks around the removed
    // pair: "Compile  Map".
    Begin("&Compile && Map");
    Error("Error", "Unknown port");
    Runner->FinishRun();
    // Beginning the run asked the workspace once, and only once, to refresh all links.
    EXPECT_THAT(Workspace->Calls, ElementsAre("RefreshAllLinks notify"));
    ASSERT_THAT(LastShown(), ::testing::SizeIs(1));
    EXPECT_THAT(LastShown()[0].Lines, ElementsAre(Pair("Compile  Map", "1 Error(s)")));
}

TEST_F(RunnerTest, BeginRunWithoutAFlowFailsAndRefreshesNothing) {
    // With no flow, BeginRun returns E_UNEXPECTED before it asks the workspace for anything.
    EXPECT_EQ(Runner->BeginRun(nullptr), rtl::E_UNEXPECTED);
    EXPECT_THAT(Workspace->Calls, IsEmpty());
}

TEST_F(RunnerTest, AnErrorTextCountsOncePerRunWhateverItsLetterCaseAndFlow) {
    Runner->EnableSummary();
    Begin("&Compile Design");
    Error("Error", "Missing top entity");
    // The same text in capitals is not counted again within the flow.
    Error("Error", "MISSING TOP ENTITY");
    Error("Error", "Clock pin unassigned");
    Begin("&Synthesize");
    // Already counted under Compile Design, so it adds nothing to Synthesize; the fatal error is
    // Synthesize's only count.
    Error("Error", "missing top entity");
    Error("Fatal Error", "Out of memory");
    Runner->FinishRun();

    // Each FinishRun records one call, with the titles it handed over in brackets; no summary
    // lines were added, so Errors is the only one.
    EXPECT_THAT(Services.Calls, ElementsAre("ShowResultsSummary [Errors]"));
    const TShownSummary& errors = LastShown().at(0);
    EXPECT_EQ(errors.Title, "Errors");
    EXPECT_EQ(errors.ReportFileName, "");
    EXPECT_THAT(errors.Lines,
                ElementsAre(Pair("Compile Design", "2 Error(s)"), Pair("Synthesize", "1 Fatal Error(s)")));
    // Keys of 14 and values of 16 characters: a rule of 35 dashes, keys padded to 19.
    EXPECT_THAT(Output(), ElementsAre("", Dashes(35), "Errors", Dashes(35), "Compile Design     2 Error(s)",
                                      "Synthesize         1 Fatal Error(s)", Dashes(35)));
}

// Keys "Port" (4) and "Programmed" (10) and the longest value (20 characters) give a rule of 10 +
// 5 + 20 = 35 and keys padded to 15.
TEST_F(RunnerTest, TheBoxRuleSpansTheLongestKeyAndValueWithFiveBlanksBetween) {
    Runner->EnableSummary();
    // No BeginRun is needed: lines group under the flow name passed with them.
    Line("Program Device", "Port", "USB0");
    Line("Program Device", "Programmed", "KL3S400 via USB0 (3)");
    Runner->FinishRun();
    EXPECT_THAT(Output(), ElementsAre("", Dashes(35), "Program Device", Dashes(35), "Port           USB0",
                                      "Programmed     KL3S400 via USB0 (3)", Dashes(35)));
}

TEST_F(RunnerTest, ARunWithoutErrorsWritesNoErrorsBox) {
    Runner->EnableSummary();
    Begin("&Compile");
    Line("Compile", "Result", "Done");
    Runner->FinishRun();
    EXPECT_THAT(Services.Calls, ElementsAre("ShowResultsSummary [Compile]"));
    // "Result" (6) + 5 + "Done" (4) gives 15 dashes, and no Errors box follows.
    EXPECT_THAT(Output(), ElementsAre("", Dashes(15), "Compile", Dashes(15), "Result     Done", Dashes(15)));
}

TEST_F(RunnerTest, SummariesGoByFlowNameIgnoringLetterCaseInTheOrderOfFirstUse) {
    Runner->EnableSummary();
    Line("Compile", "Sheets", "4", "Compile.rpt");
    Line("Synthesize", "Cells", "1200", "Synth.rpt");
    // "COMPILE" joins the first "Compile" summary, which keeps the name and section of its first
    // line, so Other.rpt is not used.
    Line("COMPILE", "Warnings", "2", "Other.rpt");
    Runner->FinishRun();
    ASSERT_THAT(LastShown(), ::testing::SizeIs(2));
    EXPECT_EQ(LastShown()[0].Name, "Compile");
    EXPECT_EQ(LastShown()[0].Title, "Compile");
    EXPECT_EQ(LastShown()[0].ReportFileName, "Compile.rpt") << "the section of the first line";
    EXPECT_THAT(LastShown()[0].Lines, ElementsAre(Pair("Sheets", "4"), Pair("Warnings", "2")));
    EXPECT_EQ(LastShown()[1].Title, "Synthesize");
    EXPECT_EQ(LastShown()[1].ReportFileName, "Synth.rpt");
}

TEST_F(RunnerTest, LinesAndErrorsWhileTheSummaryIsOffAreDropped) {
    Begin("&Compile");
    // The summary is still off, so this line and the next error are dropped.
    Line("Compile", "Before", "on");
    Error("Error", "Early");
    Runner->EnableSummary();
    Line("Compile", "While", "on");
    // Switching off keeps what was collected while on; only later reports are dropped.
    Runner->DisableSummary();
    Line("Compile", "After", "off");
    Error("Error", "Late");
    // Starts true, so the check shows that IsSummaryEnabled wrote false.
    rtl::BOOL32 enabled = rtl::kTrue32;
    EXPECT_EQ(Runner->IsSummaryEnabled(enabled), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(enabled));
    Runner->FinishRun();
    ASSERT_THAT(LastShown(), ::testing::SizeIs(1));
    EXPECT_THAT(LastShown()[0].Lines, ElementsAre(Pair("While", "on")));
}

TEST_F(RunnerTest, TheEndOfARunForgetsItsSummariesAndErrorsButNotTheSwitchOrTheFlow) {
    Runner->EnableSummary();
    Begin("&Download");
    Line("Download", "Bytes", "512");
    Error("Error", "Verify failed");
    Runner->FinishRun();
    // One summary for Download and one for Errors.
    EXPECT_THAT(LastShown(), ::testing::SizeIs(2));

    rtl::BOOL32 enabled = rtl::kFalse32;
    EXPECT_EQ(Runner->IsSummaryEnabled(enabled), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(enabled));
    // FinishRun cleared the texts already seen, so this differently cased copy of "Verify failed"
    // counts again.
    Error("Error", "verify FAILED");
    Runner->FinishRun();
    EXPECT_THAT(Services.Calls, ElementsAre("ShowResultsSummary [Download] [Errors]", "ShowResultsSummary [Errors]"));
    EXPECT_THAT(LastShown()[0].Lines, ElementsAre(Pair("Download", "1 Error(s)")))
        << "counted again in the new run, under the flow still named";

    Runner->FinishRun();
    // The third FinishRun, with nothing added since the second, handed over an empty list.
    EXPECT_THAT(LastShown(), IsEmpty());
}

TEST_F(RunnerTest, TheObjectBeingRunIsHandedBackButNotKeptAlive) {
    bool freed = false;
    // Only target holds the object, so freed turns true only if the runner adds no reference of
    // its own.
    ComPtr<rtl::IInterface> target(rtl::MakeCounted<TRunTarget>(freed));
    EXPECT_EQ(Runner->SetContext(target.get()), rtl::S_OK);
    ComPtr<rtl::IInterface> context;
    // Gives back the same object; the reference it adds is dropped when context is set to null.
    EXPECT_EQ(Runner->GetContext(context.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(context.get(), target.get()));
    context = nullptr;
    target = nullptr;
    EXPECT_TRUE(freed) << "the reporter holds no reference";
    // After the context is cleared, GetContext succeeds and gives a null pointer.
    EXPECT_EQ(Runner->SetContext(nullptr), rtl::S_OK);
    EXPECT_EQ(Runner->GetContext(context.put()), rtl::S_OK);
    EXPECT_FALSE(context);
}

TEST_F(RunnerTest, WithoutHostWorkspaceTheRunStillEndsAndIsForgotten) {
    // With no host workspace there is no Output panel: no box is written, yet the summary is still
    // handed over and then forgotten.
    RestartHostWithoutWorkspace();
    Runner->EnableSummary();
    Line("Compile", "Result", "Done");
    Runner->FinishRun();
    EXPECT_THAT(Output(), IsEmpty());
    EXPECT_THAT(Services.Calls, ElementsAre("ShowResultsSummary [Compile]"));
    Runner->FinishRun();
    EXPECT_THAT(LastShown(), IsEmpty());
}

TEST_F(RunnerTest, FlowsOfARealTreeReportThroughTheRunner) {
    // Compile's error counts under the flow being run; Map's differently cased copy of the same
    // text is dropped, leaving Map only its warning.
    auto compile = TReportingStage::Create("Compile", [](gorvik::IProcessFlowRunner* runner) {
        rtl::CheckResult(runner->AddSummaryLine(u"Compile", u"Sheets", u"3", u""));
        rtl::CheckResult(runner->AddError(u"Error", u"Net clk has no driver"));
    });
    auto map = TReportingStage::Create("Map", [](gorvik::IProcessFlowRunner* runner) {
        rtl::CheckResult(runner->AddSummaryLine(u"Map", u"Slices", u"120 of 3072", u"map.rpt"));
        rtl::CheckResult(runner->AddError(u"Error", u"Net CLK has no driver"));
        rtl::CheckResult(runner->AddError(u"Warning", u"Unused input"));
    });
    auto build = gorvik::TProcessFlowCategory::Create("Build", "&Build", "build the design");
    rtl::CheckResult(build->AsFlow()->AddChild(compile->AsFlow()));
    rtl::CheckResult(build->AsFlow()->AddChild(map->AsFlow()));
    // Map depends on Compile, so Compile's work runs and reports first.
    rtl::CheckResult(map->AsFlow()->AddDependency(compile->AsFlow()));

    int32_t result = 0;
    // RunAll writes the tree's outcome into result: prDone, as every stage returns.
    EXPECT_EQ(build->AsFlow()->RunAll(Runner.get(), result), rtl::S_OK);
    EXPECT_EQ(result, gorvik::prDone);
    rtl::CheckResult(build->AsFlow()->ClearChildren()); // the children hold their owner
    rtl::BOOL32 enabled = rtl::kTrue32;
    Runner->IsSummaryEnabled(enabled);
    EXPECT_FALSE(rtl::FromBool32(enabled)) << "the run entry switched it off again";
    Runner->FinishRun();

    // Flow summaries come in order of first use, and Errors comes last.
    EXPECT_THAT(Services.Calls, ElementsAre("ShowResultsSummary [Compile] [Map] [Errors]"));
    EXPECT_THAT(LastShown().at(2).Lines, ElementsAre(Pair("Compile", "1 Error(s)"), Pair("Map", "1 Warning(s)")));
    // Compile's rule is 6 + 5 + 1 = 12, Map's 6 + 5 + 11 = 22, and Errors' is "Compile" (7) + 5 +
    // "1 Warning(s)" (12) = 24.
    EXPECT_THAT(Output(), ElementsAre("", Dashes(12), "Compile", Dashes(12), "Sheets     3", Dashes(12),  //
                                      "", Dashes(22), "Map", Dashes(22), "Slices     120 of 3072", Dashes(22),  //
                                      "", Dashes(24), "Errors", Dashes(24), "Compile     1 Error(s)",
                                      "Map         1 Warning(s)", Dashes(24)));
}

// ---- Before a run ------------------------------------------------------------------------------------

struct TPanelCase {
    // Passed to CaseName to name the instantiated test.
    std::string Name;
    // Set on the host's Output panel before the call.
    bool OutputVisible;
    bool MessagesVisible;
    // The GUIManager calls that ShowMessagesPanel is expected to make, in order.
    std::vector<std::string> GUICalls;
};

// Lets gtest print a failing case by its two panel states.
void PrintTo(const TPanelCase& c, std::ostream* os) {
    *os << "Output " << (c.OutputVisible ? "visible" : "hidden") << ", Messages "
        << (c.MessagesVisible ? "visible" : "hidden");
}

class MessagesPanel : public WorkbenchTest, public ::testing::WithParamInterface<TPanelCase> {};

TEST_P(MessagesPanel, IsShownUnlessAPanelOfMessagesIsVisibleAlready) {
    // Two projects are opened so that PrepareForRun can be seen once per project, in the order
    // they were opened.
    devicestest::WriteWholeFile(Temp / "designs/Board/Board.PrjFpg", "[Project]\r\n");
    devicestest::WriteWholeFile(Temp / "designs/Soft/Soft.PrjEmb", "[Project]\r\n");
    Host->Workspace().OpenProject(Temp / "designs/Board/Board.PrjFpg");
    Host->Workspace().OpenProject(Temp / "designs/Soft/Soft.PrjEmb");
    // A message from the last run, which ShowMessagesPanel is expected to clear.
    Host->Workspace().Messages().Add("Error", "From the last run");
    rtl::CheckResult(Host->GUI().SetPanelVisible(u"Output", rtl::ToBool32(GetParam().OutputVisible)));
    rtl::CheckResult(Host->GUI().SetPanelVisible(u"Messages", rtl::ToBool32(GetParam().MessagesVisible)));
    // Clearing the log keeps the setup's own project and GUI calls out of HostCalls.
    Host->Log().Clear();

    gorvik::ShowMessagesPanel();

    EXPECT_THAT(HostCalls("Project"),
                ElementsAre("Project.PrepareForRun(\"" + Temp / "designs/Board/Board.PrjFpg" + "\")",
                            "Project.PrepareForRun(\"" + Temp / "designs/Soft/Soft.PrjEmb" + "\")"));
    EXPECT_THAT(HostCalls("MessageList"), ElementsAre("MessageList.Clear()"));
    EXPECT_THAT(Host->Workspace().Messages().Items(), IsEmpty());
    // When Output is visible nothing more is asked; otherwise Messages is checked and shown only
    // if it is hidden.
    EXPECT_THAT(HostCalls("GUIManager"), ElementsAreArray(GetParam().GUICalls));
}

INSTANTIATE_TEST_SUITE_P(
    Panels, MessagesPanel,
    ::testing::Values(TPanelCase{"NeitherVisible", false, false,
                                 {R"(GUIManager.IsPanelVisible("Output"))", R"(GUIManager.IsPanelVisible("Messages"))",
                                  R"(GUIManager.SetPanelVisible("Messages", true))"}},
                      TPanelCase{"OutputVisible", true, false, {R"(GUIManager.IsPanelVisible("Output"))"}},
                      TPanelCase{"MessagesVisible", false, true,
                                 {R"(GUIManager.IsPanelVisible("Output"))", R"(GUIManager.IsPanelVisible("Messages"))"}}),
    [](const auto& info) { return testsupport::CaseName(info.param.Name); });

TEST_F(WorkbenchTest, ShowMessagesPanelWithoutHostWorkspaceOrHostAsksNothing) {
    RestartHostWithoutWorkspace();
    // With no client and no host workspace, ShowMessagesPanel makes no host call at all, not even
    // PrepareForRun or Clear.
    gorvik::SetClient(nullptr);
    gorvik::ShowMessagesPanel();
    EXPECT_THAT(HostCalls(""), IsEmpty());
}

} // namespace
} // namespace workbenchtest
