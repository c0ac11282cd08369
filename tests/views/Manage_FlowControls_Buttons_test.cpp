// The flow strip's buttons: which ones a bar and a stage row show and enable in each state, their
// hints, and their colours under the mouse.
#include "Manage_FlowControls_TestSupport.h"

#include "common/TempFolder.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace manage_flowcontrols_buttons_test {
namespace {

using manage_flowcontrols_test::FlowStrip;
using manage_flowcontrols_test::TChainDeviceDouble;
using manage_flowcontrols_test::TFlowCategoryControl;
using manage_flowcontrols_test::TFlowStageControl;
using manage_flowcontrols_test::TStripFlowDouble;
using manage_flowcontrols_test::TXPGraphicButton;

// ---- Buttons by state --------------------------------------------------------------------------------

struct TButtonState {
    bool Visible;
    bool Enabled;
    bool operator==(const TButtonState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TButtonState& s) {
    return out << (s.Visible ? "shown" : "hidden") << "/" << (s.Enabled ? "enabled" : "disabled");
}

TButtonState StateOf(TXPGraphicButton* button) { return {button->GetVisible(), button->GetEnabled()}; }

TEST_F(FlowStrip, BarButtonsFollowTheirTables) {
    // The four states a table cell can hold. hiddenOn is a button that is hidden but still
    // enabled, for example the run button of a collapsed bar.
    constexpr TButtonState on{true, true}, off{true, false}, hidden{false, false}, hiddenOn{false, true};
    struct TCase {
        const char* Name;
        std::function<void(FlowStrip&)> Setup;
        int Bar; // in a 300-pixel strip; bar 3 (download) is expanded unless the setup expands another
        // state, run, category, run-upto, expand/collapse, download-existing
        std::vector<TButtonState> Expected;
    };
    // Each row names the case, runs a setup after the strip is built, picks the bar to read, and
    // lists six expected states in the order given in the comment above.
    const TCase cases[] = {
        {"a collapsed category", [](FlowStrip&) {}, 0, {on, hiddenOn, on, hiddenOn, hiddenOn, hidden}},
        {"an expanded category with stages",
         [](FlowStrip& t) { t.Strip->ExpandCategory(&t.Category(0), false); }, 0, {on, on, hiddenOn, on, on, hidden}},
        {"an expanded category without stages",
         [](FlowStrip& t) {
             // Emptying category 1 before expanding it gives an expanded bar with no stages. The
             // table expects state, run and run-upto to be disabled, and category, expand and
             // download-existing to be hidden.
             t.Category(1).Children.clear();
             t.Strip->ExpandCategory(&t.Category(1), false);
         },
         1, {off, off, hidden, off, hidden, hidden}},
        {"the download bar, the last category built", [](FlowStrip& t) { t.Category(2).State = gorvik::psOutOfDate; },
         3, {on, on, hiddenOn, on, hidden, on}},
        {"the download bar, the last category not built", [](FlowStrip&) {}, 3, {on, on, hiddenOn, on, hidden, off}},
        {"the download bar, the last runnable category built",
         [](FlowStrip& t) {
             // Category 2 has no stages here, so the download bar should take its cue from
             // category 1's up-to-date state. The table expects download-existing to be enabled.
             t.Category(1).State = gorvik::psUpToDate;
             t.Category(2).Children.clear(); // not runnable: skipped
         },
         3, {on, on, hiddenOn, on, hidden, on}},
        {"the download bar on a stored port",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             // A stored port disables every shown button of the download bar, even though the last
             // category is built.
             t.Port->PortKind = gorvik::kPortKindStored;
         },
         3, {off, off, hidden, off, hidden, off}},
        {"the download bar without the device on the chain",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             // With no device on the chain the download bar is disabled in the same way as on a
             // stored port.
             t.Link->ChainDevice = nullptr;
         },
         3, {off, off, hidden, off, hidden, off}},
        {"a busy workspace",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             // While busy only the state button stays enabled. Because the bar is expanded, the
             // category button is hidden and the expand button is shown but disabled.
             t.Workspace->Busy = true;
             t.Strip->ExpandCategory(&t.Category(0), false);
         },
         0, {on, off, hidden, off, off, hidden}},
    };
    // Setups change fixture state that outlives a case, so every case first restores an idle
    // workspace, a live port, a chain device, and NoOutput categories that each have at least one
    // stage.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->Busy = false;
        Port->PortKind = gorvik::kPortKindLive;
        Link->ChainDevice = TChainDeviceDouble::Create();
        for (int i = 0; i < 3; ++i) {
            Category(i).State = gorvik::psNoOutput;
            // A case that cleared a category's stages would otherwise leave it empty for every
            // later case.
            if (Category(i).Children.empty())
                Category(i).AddStage("Again");
        }
        // The strip is rebuilt before each setup so that every case starts from freshly made bars
        // in a 300-pixel strip.
        MakeStrip(300);
        c.Setup(*this);
        // Relayout after the setup pushes flow and workspace changes into the buttons. Without it,
        // state changes made only on the doubles would not show.
        Strip->Relayout();
        TFlowCategoryControl* bar = Bar(c.Bar);
        const std::vector<TButtonState> actual = {
            StateOf(bar->GetStateButton()),    StateOf(bar->GetRunButton()),
            StateOf(bar->GetCategoryButton()), StateOf(bar->GetRunUptoButton()),
            StateOf(bar->GetExpandButton()),   StateOf(bar->GetDownloadExistingButton())};
        // Compares the whole row at once. The operator<< above prints a failing cell as words such
        // as "hidden/enabled".
        EXPECT_EQ(actual, c.Expected);
    }
}

TEST_F(FlowStrip, ButtonHintsNameTheFlow) {
    MakeStrip(1084);
    TFlowCategoryControl* bar = Bar(1);
    // The hints embed the flow's name, here category 1, Synthesize.
    EXPECT_EQ(bar->GetCategoryButton()->GetHint(), "Expand Synthesize Category");
    EXPECT_EQ(bar->GetRunUptoButton()->GetHint(), "Run Stages upto and including Synthesize");
    EXPECT_EQ(bar->GetExpandButton()->GetHint(), "Expand/Collapse");
    EXPECT_EQ(Bar(3)->GetDownloadExistingButton()->GetHint(), "Download Existing Bit File");
    TFlowStageControl* row = bar->GetStageList()->GetStage(0);
    EXPECT_EQ(row->GetPropertiesButton()->GetHint(), "Edit Synthesize One Properties");
    // The run caption carries an accelerator ampersand before the stage's name.
    EXPECT_EQ(row->GetRunButton()->GetCaption(), "&Synthesize One");
}

TEST_F(FlowStrip, StageRowButtonsFollowTheirTable) {
    testsupport::TTempFolder folder;
    const std::string report = folder.Path() + "/synth.log";
    // Writes a real file, so the report button can be seen enabled for an existing path and
    // disabled for a missing one.
    std::ofstream(report) << "report";
    struct TCase {
        const char* Name;
        std::string Report;
        bool Options;
        bool Busy;
        TButtonState ReportButton;
        TButtonState PropertiesButton;
    };
    // Going by the table, a report button is shown once a path is set, and is enabled only when
    // the file exists and the workspace is idle. The properties button is always shown, and is
    // enabled only with options on an idle workspace.
    const TCase cases[] = {
        {"no report, no options", "", false, false, {false, false}, {true, false}},
        {"an existing report, options", report, true, false, {true, true}, {true, true}},
        {"a missing report", folder.Path() + "/none.log", false, false, {true, false}, {true, false}},
        {"a busy workspace", report, true, true, {true, false}, {true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->Busy = c.Busy;
        TStripFlowDouble& stage = *Category(1).Children[0];
        stage.Report = c.Report;
        stage.Options = c.Options;
        // Made after the stage's fields are set, so the row reads this case's report and options.
        MakeStrip(1084);
        TFlowStageControl* row = Bar(1)->GetStageList()->GetStage(0);
        EXPECT_EQ(StateOf(row->GetReportButton()), c.ReportButton);
        EXPECT_EQ(StateOf(row->GetPropertiesButton()), c.PropertiesButton);
        // The run button is always shown and is disabled only while busy.
        EXPECT_EQ(StateOf(row->GetRunButton()), (TButtonState{true, !c.Busy}));
        EXPECT_EQ(row->GetStateButton()->GetVisible(), true);
    }
}

// ---- Colours -----------------------------------------------------------------------------------------

TEST_F(FlowStrip, HoverLightensTheButtonsOfAnIdleWorkspaceOnly) {
    MakeStrip(1084);
    TFlowCategoryControl* bar = Bar(0);
    // ColorToRGB turns the system face colour into plain RGB so that its bytes can be split.
    const vcl::TColor face = vcl::ColorToRGB(vcl::clBtnFace);
    // Adds the amount to each of the low three bytes and clamps each at 255. For a channel of 200,
    // idle gives 215 and hover 230, while a channel of 240 gives 255 for both.
    auto raised = [face](int amount) {
        auto channel = [amount](int value) { return std::min(value + amount, 255); };
        return static_cast<vcl::TColor>(channel(face & 0xFF) | channel((face >> 8) & 0xFF) << 8 |
                                        channel((face >> 16) & 0xFF) << 16);
    };
    // An idle bar's buttons sit 15 above the face colour, and hover raises them to 30.
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
    EXPECT_EQ(bar->GetRunButton()->GetFont()->GetColor(), vcl::clBlack);
    bar->SetHover(true);
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(30));
    EXPECT_EQ(bar->GetExpandButton()->GetColor(), raised(30));
    bar->SetHover(false);
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
    // Once the workspace is busy, SetHover(true) is refused: GetHover stays false and the colour
    // stays at +15.
    Workspace->Busy = true;
    bar->SetHover(true);
    EXPECT_FALSE(bar->GetHover());
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
}

} // namespace
} // namespace manage_flowcontrols_buttons_test
