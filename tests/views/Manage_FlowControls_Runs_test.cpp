// The runs the flow strip's buttons start after the click, rebuilds under a running handler and the
// work of a bar that a rebuild freed, the strip outliving its parts, and a stage's report opened in
// the host.
#include "Manage_FlowControls_TestSupport.h"

#include "common/TempFolder.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace manage_flowcontrols_runs_test {
namespace {

using manage_flowcontrols_test::BarRef;
using manage_flowcontrols_test::FlowStrip;
using manage_flowcontrols_test::TFlowCategoryControl;
using manage_flowcontrols_test::TFlowStageControl;
using manage_flowcontrols_test::TStripFlowDouble;
using manage_flowcontrols_test::TXPGraphicButton;

// ---- Runs --------------------------------------------------------------------------------------------

TEST_F(FlowStrip, TheButtonsStartTheirRunsLater) {
    // Category 2 is marked built so that the download bar's buttons, download-existing included,
    // are enabled.
    Category(2).State = gorvik::psUpToDate;
    struct TCase {
        int Bar;
        // A member-function pointer, so that one table can drive different buttons of a bar.
        TXPGraphicButton* (TFlowCategoryControl::*Button)() const;
        const char* Call;
    };
    // On the download bar the two flags are upto and existing-file. On a category bar the run
    // carries the flow's name and the upto flag.
    const TCase cases[] = {
        {3, &TFlowCategoryControl::GetRunButton, "DownloadToHardDevice False False"},
        {3, &TFlowCategoryControl::GetRunUptoButton, "DownloadToHardDevice True False"},
        {3, &TFlowCategoryControl::GetDownloadExistingButton, "DownloadToHardDevice False True"},
        {1, &TFlowCategoryControl::GetRunButton, "RunProcessFlow Synthesize False"},
        {1, &TFlowCategoryControl::GetRunUptoButton, "RunProcessFlow Synthesize True"},
    };
    MakeStrip(1084);
    ShowForm();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        Commands->Calls.clear();
        Site->Calls.clear();
        (Bar(c.Bar)->*c.Button)()->Click();
        EXPECT_TRUE(Commands->Calls.empty()) << "nothing runs inside the click";
        // Pump runs the work the click queued. Each run first selects the fixture's link through
        // the site.
        Pump();
        EXPECT_EQ(Commands->Calls, (std::vector<std::string>{c.Call}));
        EXPECT_EQ(Site->Calls, (std::vector<std::string>{"SelectDeviceLink"}));
        EXPECT_EQ(Site->Selected.get(), static_cast<gorvik::IDeviceLink*>(Link.get()));
    }
}

TEST_F(FlowStrip, ADownloadOfTheExistingFileIsDroppedWhenItNoLongerHolds) {
    Category(2).State = gorvik::psUpToDate;
    MakeStrip(1084);
    ShowForm();
    Bar(3)->GetDownloadExistingButton()->Click();
    // The state changes between the click and the Pump. The queued download rechecks that the last
    // category is built and drops itself.
    Category(2).State = gorvik::psNoOutput;
    Pump();
    EXPECT_TRUE(Commands->Calls.empty());
}

TEST_F(FlowStrip, AStageRowRunsItsStage) {
    MakeStrip(1084);
    // Opens category 0's list so that its stage rows exist.
    Strip->OpenStageList(&Category(0), false);
    ShowForm();
    // The second row runs its own stage by name, without upto.
    ClickButton(Bar(0)->GetStageList()->GetStage(1)->GetRunButton());
    Pump();
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile Two False"}));
}

TEST_F(FlowStrip, ADoneRunRebuildsTheStripAndKeepsTheOpenList) {
    MakeStrip(300);
    Strip->ExpandCategory(&Category(1), false);
    ShowForm();
    // BarRef follows a bar; it tests false once that bar is freed, as the error test below relies
    // on.
    const BarRef kept(Bar(1));
    // Runs inside the command; the done result and the new state make the strip rebuild after the
    // run.
    Commands->OnRun = [this] {
        Category(1).Result = gorvik::prDone;
        Category(1).State = gorvik::psUpToDate;
    };
    ClickButton(Bar(1)->GetRunButton());
    Pump();
    ASSERT_EQ(Strip->GetBarCount(), 4);
    EXPECT_EQ(Bar(1), kept.Get()) << "the same flows: the bar is kept";
    // The kept bar's state hint follows the new up-to-date state.
    EXPECT_EQ(Bar(1)->GetStateButton()->GetHint(), "Up to Date");
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(1));
    EXPECT_EQ(Strip->GetMainCategory(), Bar(1));
    EXPECT_TRUE(Bar(1)->IsExpanded());
}

TEST_F(FlowStrip, ARunThatDidNotEndDoneKeepsTheBars) {
    MakeStrip(1084);
    ShowForm();
    const BarRef kept(Bar(0));
    // A failed result means no rebuild follows the run.
    Category(0).Result = gorvik::prFailed;
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    EXPECT_EQ(Bar(0), kept.Get());
}

TEST_F(FlowStrip, ARebuildOpensTheListOfTheRunningFlow) {
    struct TCase {
        const char* Name;
        std::function<void(FlowStrip&)> Setup;
        // A function rather than a pointer, since each case's expected flow lives in the fixture.
        gorvik::IProcessFlow* (*Expected)(FlowStrip&);
    };
    const TCase cases[] = {
        {"the open list by name", [](FlowStrip&) {},
         [](FlowStrip& t) -> gorvik::IProcessFlow* { return &t.Category(0); }},
        {"a running category wins, the last one",
         [](FlowStrip& t) {
             t.Category(1).Running = true;
             t.Category(2).Running = true;
         },
         [](FlowStrip& t) -> gorvik::IProcessFlow* { return &t.Category(2); }},
        {"the running download flow (no list to open)", [](FlowStrip& t) { t.Download->Running = true; },
         [](FlowStrip&) -> gorvik::IProcessFlow* { return nullptr; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the running flags left over from earlier cases.
        for (int i = 0; i < 3; ++i)
            Category(i).Running = false;
        Download->Running = false;
        MakeStrip(300);
        // Opens category 0's list before the setup, so the first case can check that the list
        // comes back after the rebuild.
        Strip->OpenStageList(&Category(0), false);
        c.Setup(*this);
        Strip->Rebuild();
        EXPECT_EQ(Strip->GetOpenFlow().get(), c.Expected(*this));
    }
}

// A rebuild keeps the bars while the link shows the same flows, each with the same stages, and
// brings their states up to date; any other change makes every bar anew.
TEST_F(FlowStrip, ARebuildKeepsTheBarsOfTheSameFlowsAndMakesNewOnesForOthers) {
    struct TCase {
        const char* Name;
        std::function<void(FlowStrip&)> Change;
        bool Kept;
    };
    const TCase cases[] = {
        {"nothing changed", [](FlowStrip&) {}, true},
        {"a state changed", [](FlowStrip& t) { t.Category(0).State = gorvik::psUpToDate; }, true},
        {"a stage more", [](FlowStrip& t) { t.Category(1).AddStage("Synthesize Three"); }, false},
        {"a stage replaced",
         [](FlowStrip& t) { t.Category(2).Children[1] = TStripFlowDouble::Create("Build Two"); }, false},
        {"a category fewer", [](FlowStrip& t) { t.Root->Children.pop_back(); }, false},
        {"no download flow", [](FlowStrip& t) { t.Link->DownloadFlow = nullptr; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Restores the flows, since each Change mutates them.
        MakeFlows();
        MakeStrip(300);
        Strip->ExpandCategory(&Category(1), false);
        std::vector<BarRef> before;
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            before.emplace_back(Bar(i));
        c.Change(*this);
        // Reset just before the rebuild so that only the rebuild's questions are counted.
        Link->DownloadFlowAsked = 0;
        Strip->Rebuild();
        // Every bar and stage asks whether it shows the download flow: the link is asked once.
        EXPECT_EQ(Link->DownloadFlowAsked, 1);
        // A bar counts as kept only when the same index holds the same pointer. With a category
        // fewer, the index check keeps the comparison inside the old list.
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            EXPECT_EQ(i < static_cast<int>(before.size()) && Bar(i) == before[static_cast<size_t>(i)].Get(),
                      c.Kept)
                << "bar " << i;
        // Kept and new bars alike must show the current state of category 0.
        EXPECT_EQ(Bar(0)->GetStateButton()->GetHint(), Category(0).State == gorvik::psUpToDate ? "Up to Date" : "Missing");
        EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(1)) << "the open list stays open";
        EXPECT_EQ(Strip->GetMainCategory(), Bar(1));
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            EXPECT_EQ(Bar(i)->IsExpanded(), i == 1) << "bar " << i;
    }
}

// Kept bars are laid out as new ones would be: the running flow's bar takes the open list and is
// the expanded one; without an open list the last bar is.
TEST_F(FlowStrip, KeptBarsAreLaidOutAsNewOnes) {
    MakeStrip(300);
    Strip->ExpandCategory(&Category(0), false);
    // Marking category 2 running makes the rebuild give it the open list and the expansion, and
    // collapse bar 0.
    Category(2).Running = true;
    Strip->Rebuild();
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(2));
    EXPECT_TRUE(Bar(2)->IsExpanded());
    EXPECT_FALSE(Bar(0)->IsExpanded());
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    Category(2).Running = false;
    // With nothing running and no list open, the rebuild makes the download bar, bar 3, the main
    // one.
    Strip->CloseStageList(&Category(2), false);
    Strip->Rebuild();
    EXPECT_EQ(Strip->GetOpenFlow(), nullptr);
    EXPECT_EQ(Strip->GetMainCategory(), Bar(3));
    EXPECT_TRUE(Bar(3)->IsExpanded());
    EXPECT_FALSE(Bar(2)->IsExpanded());
}

// ---- Work after the strip changed --------------------------------------------------------------------

// The run's notifications rebuild the strip while the bar's handler still runs; the strip then
// rebuilds once more for the done result. The freed bar must not be touched afterwards.
TEST_F(FlowStrip, ARebuildUnderTheRunningHandlerLeavesTheFreedBarAlone) {
    MakeStrip(1084);
    ShowForm();
    const BarRef first(Bar(0));
    BarRef second;
    bool madeAnew = false;
    // Inside the run: the added stage makes the rebuild free bar 0 and make a new one. The done
    // result then asks for one more rebuild after the handler returns.
    Commands->OnRun = [this, &first, &second, &madeAnew] {
        Category(0).AddStage("Compile Three");
        Strip->Rebuild();
        madeAnew = Bar(0) != first.Get();
        second.Reset(Bar(0));
        Category(0).Result = gorvik::prDone;
    };
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    // One command only, even though the bar that started it was freed mid-run.
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile False"}));
    ASSERT_EQ(Strip->GetBarCount(), 4);
    EXPECT_TRUE(madeAnew) << "a stage more: made anew";
    EXPECT_EQ(Bar(0), second.Get()) << "the rebuild for the done result keeps the new bar";
    // Two original stages plus Compile Three.
    EXPECT_EQ(Bar(0)->GetStageList()->GetStageCount(), 3);
}

TEST_F(FlowStrip, WorkPostedByABarThatWasRebuiltSinceIsDropped) {
    MakeStrip(1084);
    ShowForm();
    // Queues work from bar 0 and bar 3. The stage added below makes the rebuild free every bar, so
    // both pieces of work are dropped.
    Bar(0)->GetRunButton()->Click();
    Bar(3)->GetRunButton()->Click();
    Category(2).AddStage("Build Three");
    Strip->Rebuild();
    Pump();
    EXPECT_TRUE(Commands->Calls.empty());
}

TEST_F(FlowStrip, WorkPostedByABarThatARebuildKeptStillRuns) {
    MakeStrip(1084);
    ShowForm();
    Bar(0)->GetRunButton()->Click();
    // A rebuild with no change keeps bar 0, so its queued run still goes through.
    Strip->Rebuild();
    Pump();
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile False"}));
}

TEST_F(FlowStrip, AStripFreedDuringTheRunIsNotRebuilt) {
    MakeStrip(1084);
    ShowForm();
    // Freeing the strip inside the run leaves nothing to rebuild for the done result.
    Commands->OnRun = [this] {
        Category(0).Result = gorvik::prDone;
        Strip.reset();
    };
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    EXPECT_EQ(Strip, nullptr);
    EXPECT_EQ(Commands->Calls.size(), 1u);
}

TEST_F(FlowStrip, AnErrorOfTheRunStillRebuildsADoneStrip) {
    MakeStrip(1084);
    ShowForm();
    std::vector<std::string> handled;
    vcl::SetApplicationHandleException([&handled](vcl::TObject*) {
        try {
            throw;
        } catch (const std::exception& e) {
            handled.push_back(e.what());
        }
    });
    Commands->OnRun = [this] {
        Category(0).Result = gorvik::prDone;
        Category(0).AddStage("Compile Three");
        // The throw comes after the done result and the new stage. The strip must still rebuild,
        // which makes bar 0 anew with three stages.
        throw rtl::Exception("no licence");
    };
    const BarRef before(Bar(0));
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    vcl::SetApplicationHandleException(nullptr);
    EXPECT_EQ(handled, (std::vector<std::string>{"no licence"}));
    EXPECT_FALSE(before) << "made anew";
    EXPECT_EQ(Bar(0)->GetStageList()->GetStageCount(), 3);
}

// The refresh after editing a stage's properties rebuilds the strip under the clicked row.
TEST_F(FlowStrip, EditingPropertiesRefreshesTheLinksAfterTheClick) {
    TStripFlowDouble& stage = *Category(1).Children[1];
    // Options on make the properties button enabled.
    stage.Options = true;
    MakeStrip(1084);
    Strip->OpenStageList(&Category(1), false);
    ShowForm();
    // The rebuild runs while the clicked row is still handling the click.
    stage.OnShowOptions = [this] { Strip->Rebuild(); };
    // A real click: the row's button is still inside its mouse handling when the click handler
    // returns.
    ClickButton(Bar(1)->GetStageList()->GetStage(1)->GetPropertiesButton());
    Pump();
    EXPECT_EQ(stage.Calls, (std::vector<std::string>{"Synthesize Two.ShowOptions"}));
    EXPECT_EQ(Workspace->Calls.back(), "RefreshAllLinks notify");
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(1));
}

// ---- Lifetime ---------------------------------------------------------------------------------------

// The row or the hard panel may free their children (bars, labels, spacer, stage lists) before the
// panel frees its strip.
TEST_F(FlowStrip, TheStripOutlivesThePartsThatItsPanelOrRowFreed) {
    for (bool wholeRow : {false, true}) {
        SCOPED_TRACE(wholeRow ? "the row went" : "the hard panel went");
        MakeStrip(300);
        Strip->OpenStageList(&Category(0), false);
        // Leaves a run queued by a bar that is about to be freed.
        Bar(0)->GetRunButton()->Click(); // work still queued
        if (wholeRow) {
            vcl::FreeObject(Form);
            Form = nullptr;
        } else {
            vcl::FreeObject(HardPanel);
            HardPanel = nullptr;
        }
        // The strip has let go of every part its owner freed.
        EXPECT_EQ(Strip->GetBarCount(), 0);
        EXPECT_EQ(Strip->GetNoFlowLabel(), nullptr);
        EXPECT_EQ(Strip->GetSpacer(), nullptr);
        Pump();
        // The queued run is dropped, since its bar is gone.
        EXPECT_TRUE(Commands->Calls.empty());
        Strip.reset();
        // Recreates the form and hard panel for the next pass and for the fixture's teardown.
        if (!Form)
            Form = vcl::Create<vcl::TForm>(&vcl::Application());
        HardPanel = vcl::Create<gorvik::TXPExtPanel>(Form);
        HardPanel->SetParent(Form);
        HardPanel->SetBounds(10, 10, 1100, 60);
    }
}

// ---- Reports ----------------------------------------------------------------------------------------

TEST_F(FlowStrip, AReportClickOpensTheExistingReportInTheHost) {
    testsupport::TTempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/install/System");
    host::KeepHostExports();
    gorvik::BindClientAPI();
    host::THostSettings settings;
    settings.InstallRoot = folder.Path() + "/install/";
    settings.SettingsFolder = folder.Path() + "/settings";
    auto started = std::make_unique<host::THost>(settings);
    // The host's client is set so that the row's report click reaches this host and is logged
    // there.
    gorvik::SetClient(started->Client());
    const std::string report = folder.Path() + "/synth.log";
    std::ofstream(report) << "report";
    TStripFlowDouble& stage = *Category(1).Children[0];
    stage.Report = report;
    MakeStrip(1084);
    Strip->OpenStageList(&Category(1), false);
    ShowForm();
    TFlowStageControl* row = Bar(1)->GetStageList()->GetStage(0);
    ClickButton(row->GetReportButton());
    Pump();
    // The client calls the host logged, in order: the kind lookup, the open, then a show.
    const std::vector<std::string> opened = started->Log().Texts("Client");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "Client.GetDocumentKindOfFile(\"" + report + "\")");
    EXPECT_EQ(opened[1], "Client.OpenDocument(\"TEXT\", \"" + report + "\")");
    // rfind from position 0 checks only that the text starts with the prefix.
    EXPECT_EQ(opened[2].rfind("Client.ShowDocument(", 0), 0u) << opened[2];
    EXPECT_EQ(Site->Calls, (std::vector<std::string>{"SelectDeviceLink"}));
    started->Log().Clear();
    stage.Report = folder.Path() + "/gone.log";
    // Called directly with no sender, now that the report path points to a file that does not
    // exist.
    row->ReportClick(nullptr);
    EXPECT_TRUE(started->Log().Texts("Client").empty()) << "a missing report is skipped";
    // The client is cleared before the host is freed.
    gorvik::SetClient(nullptr);
    started.reset();
}

} // namespace
} // namespace manage_flowcontrols_runs_test
