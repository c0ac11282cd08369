// The flow strip of a hard device panel on a plain panel of a test form, with doubles of the
// workspace, the link, its flows and the command set: the message without flows, the layout of
// narrow and wide strips, the state glyphs, the buttons by state, hover expansion on the test
// clock, animation on and off, the runs the buttons start, and rebuilds under a running handler.
#include "views/Manage_FlowControls.h"

#include "DevicesViewSiteStub.h"
#include "FlowStripTestSupport.h"

#include "common/DeviceDoubles.h"
#include "common/TempFolder.h"
#include "common/VclTestSupport.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Clock.h"
#include "os/OsContext.h"
#include "vcl/ComponentRef.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace manage_flowcontrols_test {
namespace {

using flowstriptest::TChainDeviceDouble;
using flowstriptest::TStripCommandsDouble;
using flowstriptest::TStripFlowDouble;
using flowstriptest::TStripLinkDouble;
using gorvik::TFlowCategoryControl;
// Tells a bar kept over a rebuild from one made anew: it empties when the bar is freed.
using BarRef = vcl::TComponentRef<TFlowCategoryControl>;
using gorvik::TFlowStageControl;
using gorvik::THardLinkFlowsControl;
using gorvik::TXPGraphicButton;
using rtl::ComPtr;

struct TBox {
    int Left;
    int Width;
    bool operator==(const TBox&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TBox& box) {
    return out << "(" << box.Left << ", " << box.Width << ")";
}

// Public: the case tables' set-up functions reach into it.
class FlowStrip : public vcltest::VclTest {
public:
    FlowStrip() {
        Workspace = devicestest::TWorkspaceDouble::Create();
        Workspace->Commands = Commands;
        Workspace->Preferences->UseAnimationEffects = false;
        Scope = std::make_unique<devicestest::TScopedWorkspace>(Workspace);
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBounds(0, 0, 1200, 300);
        HardPanel = vcl::Create<gorvik::TXPExtPanel>(Form);
        HardPanel->SetParent(Form);
        HardPanel->SetBounds(10, 10, 1100, 60);
        Site = std::make_unique<viewstest::TDevicesViewSiteStub>(Form);
        Port = devicestest::TPortDouble::Create("USB1", gorvik::kPortKindLive);
        Link->Project = devicestest::TProjectDouble::Create("/designs/Board.PrjFpg");
        Link->Port = Port;
        Link->ChainDevice = TChainDeviceDouble::Create();
        Link->ProcessFlow = Root;
        MakeFlows();
    }
    // The three categories of two stages each, and the download flow.
    void MakeFlows() {
        Root->Children.clear();
        for (const char* name : {"Compile", "Synthesize", "Build"}) {
            ComPtr<TStripFlowDouble> category = TStripFlowDouble::Create(name, true);
            category->AddStage(std::string(name) + " One");
            category->AddStage(std::string(name) + " Two");
            Root->Children.push_back(category);
        }
        Link->DownloadFlow = Download;
    }
    ~FlowStrip() override {
        Strip.reset();
        vcl::FreeObject(Form);
        // The smooth labels' work bitmaps belong to this test's screen.
        gorvik::ClearCache();
    }

    TStripFlowDouble& Category(int index) { return *Root->Children.at(static_cast<size_t>(index)); }
    THardLinkFlowsControl& MakeStrip(int width) {
        Strip = std::make_unique<THardLinkFlowsControl>(*Site, Link.get(), HardPanel);
        Strip->Rebuild();
        Strip->SetBounds(8, 8, width, 32);
        return *Strip;
    }
    TFlowCategoryControl* Bar(int index) { return Strip->GetBar(index); }
    std::vector<TBox> Boxes() {
        std::vector<TBox> boxes;
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            boxes.push_back({Bar(i)->GetLeft(), Bar(i)->GetWidth()});
        return boxes;
    }
    void ShowForm() {
        Form->Show();
        Pump();
    }
    // A click in the middle of a button of a bar or row.
    void ClickButton(TXPGraphicButton* button) {
        ASSERT_TRUE(button->GetVisible());
        const vcl::TRect r = button->GetBoundsRect();
        User.Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, button->GetParent()->GetHandle());
    }
    static void Advance(unsigned milliseconds) {
        os::CurrentContext().AdvanceTestClock(milliseconds);
        Pump();
    }

    ComPtr<TStripCommandsDouble> Commands = TStripCommandsDouble::Create();
    ComPtr<devicestest::TWorkspaceDouble> Workspace;
    std::unique_ptr<devicestest::TScopedWorkspace> Scope;
    vcl::TForm* Form = nullptr;
    gorvik::TXPExtPanel* HardPanel = nullptr;
    std::unique_ptr<viewstest::TDevicesViewSiteStub> Site;
    ComPtr<devicestest::TPortDouble> Port;
    ComPtr<TStripLinkDouble> Link = TStripLinkDouble::Create();
    ComPtr<TStripFlowDouble> Root = TStripFlowDouble::Create("Root", true);
    ComPtr<TStripFlowDouble> Download = TStripFlowDouble::Create("Download", false);
    std::unique_ptr<THardLinkFlowsControl> Strip;
};

// ---- Without flows -----------------------------------------------------------------------------------

TEST_F(FlowStrip, WithoutAUsableFlowItShowsAMessageAndNoBars) {
    struct TCase {
        const char* Name;
        bool HasLink;
        bool HasProject;
        bool HasFlow;
        bool ToolUsable;
        bool ToolInstalled;
        bool NoFlowShown;
        const char* VendorText; // nullptr: the vendor-tool label is hidden
    };
    const TCase cases[] = {
        {"no link", false, true, true, true, true, true, nullptr},
        {"no project", true, false, true, true, true, true, nullptr},
        {"no process flow", true, true, false, true, true, true, nullptr},
        {"tool of an unsupported version", true, true, true, false, true, false, "Unsupported version of VTool 9"},
        {"tool missing", true, true, true, false, false, false, "VTool 9 could not be found"},
        {"no project, tool missing", true, false, true, false, false, false, "VTool 9 could not be found"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Link->Project = c.HasProject ? devicestest::TProjectDouble::Create("/designs/Board.PrjFpg") : nullptr;
        Link->ProcessFlow = c.HasFlow ? Root : nullptr;
        Link->VendorToolUsable = c.ToolUsable;
        Link->VendorToolInstalled = c.ToolInstalled;
        Link->VendorToolText = "VTool 9";
        Strip = std::make_unique<THardLinkFlowsControl>(*Site, c.HasLink ? Link.get() : nullptr, HardPanel);
        Strip->Rebuild();
        Strip->SetBounds(8, 8, 300, 32);
        EXPECT_EQ(Strip->GetBarCount(), 0);
        EXPECT_EQ(Strip->GetNoFlowLabel()->GetVisible(), c.NoFlowShown);
        EXPECT_EQ(Strip->GetVendorToolLabel()->GetVisible(), c.VendorText != nullptr);
        if (c.VendorText) {
            EXPECT_EQ(rtl::Utf16ToUtf8(Strip->GetVendorToolLabel()->GetUnicodeText()), c.VendorText);
        }
        EXPECT_EQ(rtl::Utf16ToUtf8(Strip->GetNoFlowLabel()->GetUnicodeText()), "No Process Flow");
        EXPECT_FALSE(Form->GetVisible()) << "a message shown on the strip leaves the hidden form hidden";
    }
}

TEST_F(FlowStrip, AUsableFlowHidesBothMessages) {
    Link->ProcessFlow = nullptr;
    MakeStrip(300);
    ASSERT_TRUE(Strip->GetNoFlowLabel()->GetVisible());
    Link->ProcessFlow = Root;
    Strip->Rebuild();
    EXPECT_EQ(Strip->GetBarCount(), 4);
    EXPECT_FALSE(Strip->GetNoFlowLabel()->GetVisible());
    EXPECT_FALSE(Strip->GetVendorToolLabel()->GetVisible());
}

// ---- Layout ------------------------------------------------------------------------------------------

TEST_F(FlowStrip, LaysOutNarrowAndWideStrips) {
    struct TCase {
        const char* Name;
        int Categories; // plus the download bar
        int Width;
        std::vector<TBox> Expected;
    };
    const TCase cases[] = {
        {"five bars in 300: the last one expanded, 300 - 42 x 4 wide, no margin", 4, 300,
         {{8, 40}, {50, 40}, {92, 40}, {134, 40}, {176, 132}}},
        {"four bars in 1084: all 200 wide, 806 in all, 139 in", 3, 1084,
         {{147, 200}, {349, 200}, {551, 200}, {753, 200}}},
        {"four bars in 500: 326 in the middle", 3, 500, {{95, 40}, {137, 40}, {179, 40}, {221, 200}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        while (static_cast<int>(Root->Children.size()) < c.Categories)
            Root->Children.push_back(TStripFlowDouble::Create("Extra", true));
        Root->Children.resize(static_cast<size_t>(c.Categories));
        MakeStrip(c.Width);
        EXPECT_EQ(Boxes(), c.Expected);
        EXPECT_EQ(Strip->IsNarrow(), c.Width < 806);
        for (int i = 0; i < Strip->GetBarCount(); ++i) {
            EXPECT_EQ(Bar(i)->GetTop(), 8);
            EXPECT_EQ(Bar(i)->GetHeight(), 24);
            EXPECT_EQ(Bar(i)->IsExpanded(), Bar(i)->GetWidth() != 40);
        }
        Strip->Relayout();
        EXPECT_EQ(Boxes(), c.Expected) << "laid out again";
    }
}

// Past seven bars in a small panel the expanded bar used to get a width below zero.
TEST_F(FlowStrip, AnExpandedBarKeepsRoomForItsButtonsInACrowdedStrip) {
    for (int i = 0; i < 4; ++i)
        Root->Children.push_back(TStripFlowDouble::Create("Extra", true));
    MakeStrip(276);
    ASSERT_EQ(Strip->GetBarCount(), 8);
    EXPECT_EQ(Strip->GetExpandedWidth(), gorvik::kMinExpandedFlowBarWidth);
    EXPECT_EQ(Bar(7)->GetWidth(), gorvik::kMinExpandedFlowBarWidth);
    EXPECT_EQ(Bar(0)->GetLeft(), 8) << "a strip too long for its area starts at the area's edge";
    const vcl::TRect run = Bar(7)->GetRunButton()->GetBoundsRect();
    EXPECT_GE(run.right - run.left, 40) << "the run button keeps a usable width";
}

// Centring used to shrink the stored width, so that laying out again turned a wide strip of three
// bars narrow.
TEST_F(FlowStrip, LayingOutAgainKeepsAWideStripWide) {
    Root->Children.resize(2);
    MakeStrip(1084);
    const std::vector<TBox> expected = {{248, 200}, {450, 200}, {652, 200}};
    EXPECT_EQ(Boxes(), expected);
    Strip->Relayout();
    EXPECT_EQ(Boxes(), expected);
    EXPECT_FALSE(Strip->IsNarrow());
    EXPECT_EQ(Strip->GetLeft(), 248);
    EXPECT_EQ(Strip->GetWidth(), 604);
}

TEST_F(FlowStrip, TheBarWithTheOpenListIsTheExpandedOne) {
    MakeStrip(300);
    Strip->OpenStageList(&Category(1), false);
    for (int i = 0; i < 4; ++i)
        Bar(i)->SetExpanded(false, nullptr);
    Strip->Relayout();
    EXPECT_EQ(Strip->GetMainCategory(), Bar(1));
    const std::vector<TBox> expected = {{8, 40}, {50, 174}, {226, 40}, {268, 40}};
    EXPECT_EQ(Boxes(), expected);
    gorvik::TFlowGroupControl* list = Bar(1)->GetStageList();
    EXPECT_TRUE(list->GetVisible());
    EXPECT_EQ(list->GetHeight(), 22 * 2 + 2);
    EXPECT_EQ(list->GetWidth(), 174 + 42);
    EXPECT_EQ(list->GetLeft(), HardPanel->GetLeft() + 50) << "on the row, under the bar";
    EXPECT_EQ(list->GetTop(), HardPanel->GetTop() + 8 + 24 + 2);
}

// ---- State -------------------------------------------------------------------------------------------

TEST_F(FlowStrip, StateGlyphsFollowRunThenResultThenState) {
    struct TCase {
        bool Running;
        int32_t Result;
        int32_t State;
        const char* Image;
        const char* Text;
    };
    const TCase cases[] = {
        {true, gorvik::prFailed, gorvik::psUpToDate, "Image_Running", "Running"},
        {true, gorvik::prCancelled, gorvik::psNoOutput, "Image_Running", "Running"},
        {false, gorvik::prCancelled, gorvik::psUpToDate, "Image_Cancelled", "Cancelled"},
        {false, gorvik::prFailed, gorvik::psOutOfDate, "Image_Failed", "Failed"},
        {false, gorvik::prDone, gorvik::psUpToDate, "Image_UpToDate", "Up to Date"},
        {false, gorvik::prNone, gorvik::psOutOfDate, "Image_OutOfDate", "Out of Date"},
        {false, gorvik::prDone, gorvik::psNoOutput, "Image_Missing", "Missing"},
        {false, gorvik::prNone, 3, "Image_Disabled", ""},
    };
    MakeStrip(1084);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Image);
        Category(0).Running = c.Running;
        Category(0).Result = c.Result;
        Category(0).State = c.State;
        std::string image, text;
        Bar(0)->GetStateGlyphAndText(image, text);
        EXPECT_EQ(image, c.Image);
        EXPECT_EQ(text, c.Text);
        Bar(0)->UpdateControl();
        EXPECT_EQ(Bar(0)->GetStateButton()->GetHint(), c.Text);
        EXPECT_EQ(Bar(0)->IsHighlighted(), c.Running) << "a running flow is highlighted";
    }
}

TEST_F(FlowStrip, ADisabledFlowShowsNoStateText) {
    Category(2).Children.clear(); // a category without stages does not run
    Category(2).State = gorvik::psUpToDate;
    MakeStrip(1084);
    Bar(2)->UpdateControl();
    EXPECT_FALSE(Bar(2)->GetStateButton()->GetEnabled());
    EXPECT_EQ(Bar(2)->GetStateButton()->GetHint(), "");
    EXPECT_EQ(Bar(2)->GetRunButton()->GetCaption(), "&Build") << "the flow's caption";
    EXPECT_EQ(Bar(2)->GetRunButton()->GetHint(), "Build stage");
}

TEST_F(FlowStrip, CategoryPicturesComeFromTheNameWithoutAccelerators) {
    const std::pair<const char*, const char*> cases[] = {
        {"Compile", "Image_Compile"},   {"&Synthesize", "Image_Synthesize"}, {"BUILD", "Image_Build"},
        {"Download", "Image_DownloadCollapsed"}, {"download to flash", "Image_DownloadCollapsed"},
        {"Place", ""},                  {"Down", ""},
    };
    for (const auto& [name, image] : cases) {
        Root->Children = {TStripFlowDouble::Create(name, true)};
        MakeStrip(300);
        EXPECT_EQ(Bar(0)->GetCategoryGlyph(), image) << name;
    }
}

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
    constexpr TButtonState on{true, true}, off{true, false}, hidden{false, false}, hiddenOn{false, true};
    struct TCase {
        const char* Name;
        std::function<void(FlowStrip&)> Setup;
        int Bar; // in a 300-pixel strip; bar 3 (download) is expanded unless the setup expands another
        // state, run, category, run-upto, expand/collapse, download-existing
        std::vector<TButtonState> Expected;
    };
    const TCase cases[] = {
        {"a collapsed category", [](FlowStrip&) {}, 0, {on, hiddenOn, on, hiddenOn, hiddenOn, hidden}},
        {"an expanded category with stages",
         [](FlowStrip& t) { t.Strip->ExpandCategory(&t.Category(0), false); }, 0, {on, on, hiddenOn, on, on, hidden}},
        {"an expanded category without stages",
         [](FlowStrip& t) {
             t.Category(1).Children.clear();
             t.Strip->ExpandCategory(&t.Category(1), false);
         },
         1, {off, off, hidden, off, hidden, hidden}},
        {"the download bar, the last category built", [](FlowStrip& t) { t.Category(2).State = gorvik::psOutOfDate; },
         3, {on, on, hiddenOn, on, hidden, on}},
        {"the download bar, the last category not built", [](FlowStrip&) {}, 3, {on, on, hiddenOn, on, hidden, off}},
        {"the download bar, the last runnable category built",
         [](FlowStrip& t) {
             t.Category(1).State = gorvik::psUpToDate;
             t.Category(2).Children.clear(); // not runnable: skipped
         },
         3, {on, on, hiddenOn, on, hidden, on}},
        {"the download bar on a stored port",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             t.Port->PortKind = gorvik::kPortKindStored;
         },
         3, {off, off, hidden, off, hidden, off}},
        {"the download bar without the device on the chain",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             t.Link->ChainDevice = nullptr;
         },
         3, {off, off, hidden, off, hidden, off}},
        {"a busy workspace",
         [](FlowStrip& t) {
             t.Category(2).State = gorvik::psUpToDate;
             t.Workspace->Busy = true;
             t.Strip->ExpandCategory(&t.Category(0), false);
         },
         0, {on, off, hidden, off, off, hidden}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->Busy = false;
        Port->PortKind = gorvik::kPortKindLive;
        Link->ChainDevice = TChainDeviceDouble::Create();
        for (int i = 0; i < 3; ++i) {
            Category(i).State = gorvik::psNoOutput;
            if (Category(i).Children.empty())
                Category(i).AddStage("Again");
        }
        MakeStrip(300);
        c.Setup(*this);
        Strip->Relayout();
        TFlowCategoryControl* bar = Bar(c.Bar);
        const std::vector<TButtonState> actual = {
            StateOf(bar->GetStateButton()),    StateOf(bar->GetRunButton()),
            StateOf(bar->GetCategoryButton()), StateOf(bar->GetRunUptoButton()),
            StateOf(bar->GetExpandButton()),   StateOf(bar->GetDownloadExistingButton())};
        EXPECT_EQ(actual, c.Expected);
    }
}

TEST_F(FlowStrip, ButtonHintsNameTheFlow) {
    MakeStrip(1084);
    TFlowCategoryControl* bar = Bar(1);
    EXPECT_EQ(bar->GetCategoryButton()->GetHint(), "Expand Synthesize Category");
    EXPECT_EQ(bar->GetRunUptoButton()->GetHint(), "Run Stages upto and including Synthesize");
    EXPECT_EQ(bar->GetExpandButton()->GetHint(), "Expand/Collapse");
    EXPECT_EQ(Bar(3)->GetDownloadExistingButton()->GetHint(), "Download Existing Bit File");
    TFlowStageControl* row = bar->GetStageList()->GetStage(0);
    EXPECT_EQ(row->GetPropertiesButton()->GetHint(), "Edit Synthesize One Properties");
    EXPECT_EQ(row->GetRunButton()->GetCaption(), "&Synthesize One");
}

TEST_F(FlowStrip, StageRowButtonsFollowTheirTable) {
    testsupport::TTempFolder folder;
    const std::string report = folder.Path() + "/synth.log";
    std::ofstream(report) << "report";
    struct TCase {
        const char* Name;
        std::string Report;
        bool Options;
        bool Busy;
        TButtonState ReportButton;
        TButtonState PropertiesButton;
    };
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
        MakeStrip(1084);
        TFlowStageControl* row = Bar(1)->GetStageList()->GetStage(0);
        EXPECT_EQ(StateOf(row->GetReportButton()), c.ReportButton);
        EXPECT_EQ(StateOf(row->GetPropertiesButton()), c.PropertiesButton);
        EXPECT_EQ(StateOf(row->GetRunButton()), (TButtonState{true, !c.Busy}));
        EXPECT_EQ(row->GetStateButton()->GetVisible(), true);
    }
}

// ---- Colours -----------------------------------------------------------------------------------------

TEST_F(FlowStrip, HoverLightensTheButtonsOfAnIdleWorkspaceOnly) {
    MakeStrip(1084);
    TFlowCategoryControl* bar = Bar(0);
    const vcl::TColor face = vcl::ColorToRGB(vcl::clBtnFace);
    auto raised = [face](int amount) {
        auto channel = [amount](int value) { return std::min(value + amount, 255); };
        return static_cast<vcl::TColor>(channel(face & 0xFF) | channel((face >> 8) & 0xFF) << 8 |
                                        channel((face >> 16) & 0xFF) << 16);
    };
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
    EXPECT_EQ(bar->GetRunButton()->GetFont()->GetColor(), vcl::clBlack);
    bar->SetHover(true);
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(30));
    EXPECT_EQ(bar->GetExpandButton()->GetColor(), raised(30));
    bar->SetHover(false);
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
    Workspace->Busy = true;
    bar->SetHover(true);
    EXPECT_FALSE(bar->GetHover());
    EXPECT_EQ(bar->GetRunButton()->GetColor(), raised(15));
}

// ---- Hover expansion ---------------------------------------------------------------------------------

TEST_F(FlowStrip, RestingOnACollapsedBarExpandsItAfterTheDelay) {
    Workspace->Preferences->MouseHoverDelay = 300;
    MakeStrip(300);
    ShowForm();
    TFlowCategoryControl* bar = Bar(0);
    User.MoveTo({20, 12}, bar->GetHandle());
    Pump();
    EXPECT_TRUE(bar->GetHoverTimer()->GetEnabled());
    EXPECT_EQ(bar->GetHoverTimer()->GetInterval(), 300u);
    Advance(299);
    EXPECT_FALSE(bar->IsExpanded());
    Advance(1);
    EXPECT_TRUE(bar->IsExpanded());
    EXPECT_TRUE(bar->IsStageListOpen()) << "its stages drop down";
    EXPECT_FALSE(bar->GetHoverTimer()->GetEnabled());
    EXPECT_EQ(Strip->GetMainCategory(), bar);
    EXPECT_EQ(bar->GetWidth(), 174);
}

TEST_F(FlowStrip, RestingOnTheDownloadBarExpandsItWithoutAList) {
    MakeStrip(300);
    Strip->ExpandCategory(&Category(0), false);
    ShowForm();
    TFlowCategoryControl* download = Bar(3);
    ASSERT_FALSE(download->IsExpanded());
    User.MoveTo({20, 12}, download->GetHandle());
    Pump();
    Advance(250);
    EXPECT_TRUE(download->IsExpanded());
    EXPECT_FALSE(download->IsStageListOpen());
    EXPECT_FALSE(Bar(0)->IsStageListOpen()) << "the other list closes";
}

TEST_F(FlowStrip, RestingOnAnExpandedBarOpensItsClosedList) {
    for (bool animate : {false, true}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        Workspace->Preferences->UseAnimationEffects = animate;
        MakeStrip(300);
        Strip->ExpandCategory(&Category(1), false);
        Strip->CloseStageList(&Category(1), false);
        ShowForm();
        TFlowCategoryControl* bar = Bar(1);
        User.MoveTo({bar->GetWidth() / 2, 12}, bar->GetHandle());
        Pump();
        Advance(250);
        EXPECT_TRUE(bar->IsExpanded());
        EXPECT_TRUE(bar->IsStageListOpen());
        EXPECT_TRUE(bar->GetStageList()->GetVisible());
        EXPECT_EQ(bar->GetStageList()->GetHeight(), 46);
        User.MoveTo({5, 200}, Form->GetHandle());
        Pump();
    }
}

TEST_F(FlowStrip, HoverDoesNothingOnAnOpenList_WhileBusy_OrWhenSwitchedOff) {
    struct TCase {
        const char* Name;
        bool Busy;
        bool HoverOn;
        bool OpenFirst;
    };
    const TCase cases[] = {{"an open list", false, true, true},
                           {"a busy workspace", true, true, false},
                           {"hover expansion off", false, false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->Busy = false;
        Workspace->Preferences->ExpandFlowsOnMouseHover = c.HoverOn;
        MakeStrip(300);
        const int index = c.OpenFirst ? 1 : 0;
        if (c.OpenFirst)
            Strip->ExpandCategory(&Category(1), false);
        Workspace->Busy = c.Busy;
        ShowForm();
        TFlowCategoryControl* bar = Bar(index);
        const bool expandedBefore = bar->IsExpanded();
        User.MoveTo({20, 12}, bar->GetHandle());
        Pump();
        EXPECT_FALSE(bar->GetHoverTimer()->GetEnabled());
        Advance(1000);
        EXPECT_EQ(bar->IsExpanded(), expandedBefore);
        User.MoveTo({5, 200}, Form->GetHandle());
        Pump();
    }
}

// ---- Animation ---------------------------------------------------------------------------------------

TEST_F(FlowStrip, ExpandingEndsWhereTheLayoutPutsItWithOrWithoutAnimation) {
    const std::vector<TBox> expected = {{8, 40}, {50, 174}, {226, 40}, {268, 40}};
    for (bool animate : {false, true}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        Workspace->Preferences->UseAnimationEffects = animate;
        MakeStrip(300);
        ShowForm();
        const os::DWORD before = os::GetTickCount();
        Site->Calls.clear();
        ClickButton(Bar(1)->GetCategoryButton());
        Pump();
        EXPECT_EQ(Site->Calls, (std::vector<std::string>{"SelectDeviceLink"}));
        EXPECT_EQ(Boxes(), expected);
        EXPECT_TRUE(Bar(1)->IsExpanded());
        EXPECT_FALSE(Bar(3)->IsExpanded());
        EXPECT_FALSE(Bar(1)->IsAnimating());
        gorvik::TFlowGroupControl* list = Bar(1)->GetStageList();
        EXPECT_TRUE(list->GetVisible());
        EXPECT_EQ(list->GetHeight(), 46);
        EXPECT_EQ(list->GetLeft(), HardPanel->GetLeft() + 50);
        EXPECT_EQ(list->GetWidth(), 174 + 42);
        EXPECT_EQ(os::GetTickCount() - before, animate ? 4u : 0u) << "five frames one millisecond apart";
    }
}

TEST_F(FlowStrip, AnAnimatedExpandToTheRightSlidesTheBarsBetweenToTheLeft) {
    Workspace->Preferences->UseAnimationEffects = true;
    MakeStrip(300);
    Strip->ExpandCategory(&Category(0), false);
    ASSERT_EQ(Boxes(), (std::vector<TBox>{{8, 174}, {184, 40}, {226, 40}, {268, 40}}));
    Strip->ExpandCategory(&Category(2), true);
    EXPECT_EQ(Boxes(), (std::vector<TBox>{{8, 40}, {50, 40}, {92, 174}, {268, 40}}));
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    EXPECT_FALSE(Bar(0)->GetStageList()->GetVisible()) << "the old list folds away";
    EXPECT_TRUE(Bar(2)->IsStageListOpen());
    EXPECT_EQ(Bar(2)->GetStageList()->GetLeft(), HardPanel->GetLeft() + 92);
    EXPECT_TRUE(Bar(0)->GetCategoryButton()->GetVisible()) << "collapsed after the frames";
    EXPECT_FALSE(Bar(2)->GetCategoryButton()->GetVisible());
    Strip->Relayout();
    EXPECT_EQ(Boxes(), (std::vector<TBox>{{8, 40}, {50, 40}, {92, 174}, {268, 40}})) << "where the layout puts it";
}

TEST_F(FlowStrip, AHiddenBarHidesItsOpenList) {
    MakeStrip(1084);
    Strip->OpenStageList(&Category(1), false);
    gorvik::TFlowGroupControl* list = Bar(1)->GetStageList();
    ASSERT_TRUE(list->GetVisible());
    Bar(1)->Hide();
    EXPECT_FALSE(list->GetVisible());
    Bar(1)->Show();
    EXPECT_TRUE(list->GetVisible());
    EXPECT_EQ(list->GetHeight(), 22 * 2 + 2);
}

TEST_F(FlowStrip, OpeningAndClosingAListAnimatesInTenFrames) {
    Workspace->Preferences->UseAnimationEffects = true;
    MakeStrip(1084);
    ShowForm();
    gorvik::TFlowGroupControl* list = Bar(2)->GetStageList();
    ASSERT_FALSE(list->GetVisible());
    os::DWORD before = os::GetTickCount();
    ClickButton(Bar(2)->GetExpandButton());
    Pump();
    EXPECT_TRUE(Bar(2)->IsStageListOpen());
    EXPECT_TRUE(list->GetVisible());
    EXPECT_EQ(list->GetHeight(), 46);
    EXPECT_EQ(list->GetWidth(), 200);
    EXPECT_EQ(os::GetTickCount() - before, 18u) << "ten frames two milliseconds apart";
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(2));
    before = os::GetTickCount();
    ClickButton(Bar(2)->GetExpandButton());
    Pump();
    EXPECT_FALSE(Bar(2)->IsStageListOpen());
    EXPECT_FALSE(list->GetVisible());
    EXPECT_EQ(list->GetHeight(), 0);
    EXPECT_EQ(os::GetTickCount() - before, 18u);
    EXPECT_EQ(Strip->GetOpenFlow().get(), nullptr);
}

TEST_F(FlowStrip, WithoutWorkspaceListsAndExpandingDoNothing) {
    MakeStrip(300);
    Scope.reset();
    Strip->OpenStageList(&Category(0), false);
    Strip->ExpandCategory(&Category(0), false);
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    EXPECT_FALSE(Bar(0)->IsExpanded());
    Strip->Relayout();
    EXPECT_FALSE(Bar(3)->GetRunButton()->GetEnabled());
}

// ---- Runs --------------------------------------------------------------------------------------------

TEST_F(FlowStrip, TheButtonsStartTheirRunsLater) {
    Category(2).State = gorvik::psUpToDate;
    struct TCase {
        int Bar;
        TXPGraphicButton* (TFlowCategoryControl::*Button)() const;
        const char* Call;
    };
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
    Category(2).State = gorvik::psNoOutput;
    Pump();
    EXPECT_TRUE(Commands->Calls.empty());
}

TEST_F(FlowStrip, AStageRowRunsItsStage) {
    MakeStrip(1084);
    Strip->OpenStageList(&Category(0), false);
    ShowForm();
    ClickButton(Bar(0)->GetStageList()->GetStage(1)->GetRunButton());
    Pump();
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile Two False"}));
}

TEST_F(FlowStrip, ADoneRunRebuildsTheStripAndKeepsTheOpenList) {
    MakeStrip(300);
    Strip->ExpandCategory(&Category(1), false);
    ShowForm();
    const BarRef kept(Bar(1));
    Commands->OnRun = [this] {
        Category(1).Result = gorvik::prDone;
        Category(1).State = gorvik::psUpToDate;
    };
    ClickButton(Bar(1)->GetRunButton());
    Pump();
    ASSERT_EQ(Strip->GetBarCount(), 4);
    EXPECT_EQ(Bar(1), kept.Get()) << "the same flows: the bar is kept";
    EXPECT_EQ(Bar(1)->GetStateButton()->GetHint(), "Up to Date");
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(1));
    EXPECT_EQ(Strip->GetMainCategory(), Bar(1));
    EXPECT_TRUE(Bar(1)->IsExpanded());
}

TEST_F(FlowStrip, ARunThatDidNotEndDoneKeepsTheBars) {
    MakeStrip(1084);
    ShowForm();
    const BarRef kept(Bar(0));
    Category(0).Result = gorvik::prFailed;
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    EXPECT_EQ(Bar(0), kept.Get());
}

TEST_F(FlowStrip, ARebuildOpensTheListOfTheRunningFlow) {
    struct TCase {
        const char* Name;
        std::function<void(FlowStrip&)> Setup;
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
        for (int i = 0; i < 3; ++i)
            Category(i).Running = false;
        Download->Running = false;
        MakeStrip(300);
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
        MakeFlows();
        MakeStrip(300);
        Strip->ExpandCategory(&Category(1), false);
        std::vector<BarRef> before;
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            before.emplace_back(Bar(i));
        c.Change(*this);
        Link->DownloadFlowAsked = 0;
        Strip->Rebuild();
        // Every bar and stage asks whether it shows the download flow: the link is asked once.
        EXPECT_EQ(Link->DownloadFlowAsked, 1);
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            EXPECT_EQ(i < static_cast<int>(before.size()) && Bar(i) == before[static_cast<size_t>(i)].Get(),
                      c.Kept)
                << "bar " << i;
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
    Category(2).Running = true;
    Strip->Rebuild();
    EXPECT_EQ(Strip->GetOpenFlow().get(), &Category(2));
    EXPECT_TRUE(Bar(2)->IsExpanded());
    EXPECT_FALSE(Bar(0)->IsExpanded());
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    Category(2).Running = false;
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
    Commands->OnRun = [this, &first, &second, &madeAnew] {
        Category(0).AddStage("Compile Three");
        Strip->Rebuild();
        madeAnew = Bar(0) != first.Get();
        second.Reset(Bar(0));
        Category(0).Result = gorvik::prDone;
    };
    ClickButton(Bar(0)->GetRunButton());
    Pump();
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile False"}));
    ASSERT_EQ(Strip->GetBarCount(), 4);
    EXPECT_TRUE(madeAnew) << "a stage more: made anew";
    EXPECT_EQ(Bar(0), second.Get()) << "the rebuild for the done result keeps the new bar";
    EXPECT_EQ(Bar(0)->GetStageList()->GetStageCount(), 3);
}

TEST_F(FlowStrip, WorkPostedByABarThatWasRebuiltSinceIsDropped) {
    MakeStrip(1084);
    ShowForm();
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
    Strip->Rebuild();
    Pump();
    EXPECT_EQ(Commands->Calls, (std::vector<std::string>{"RunProcessFlow Compile False"}));
}

TEST_F(FlowStrip, AStripFreedDuringTheRunIsNotRebuilt) {
    MakeStrip(1084);
    ShowForm();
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
    stage.Options = true;
    MakeStrip(1084);
    Strip->OpenStageList(&Category(1), false);
    ShowForm();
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
        Bar(0)->GetRunButton()->Click(); // work still queued
        if (wholeRow) {
            vcl::FreeObject(Form);
            Form = nullptr;
        } else {
            vcl::FreeObject(HardPanel);
            HardPanel = nullptr;
        }
        EXPECT_EQ(Strip->GetBarCount(), 0);
        EXPECT_EQ(Strip->GetNoFlowLabel(), nullptr);
        EXPECT_EQ(Strip->GetSpacer(), nullptr);
        Pump();
        EXPECT_TRUE(Commands->Calls.empty());
        Strip.reset();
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
    const std::vector<std::string> opened = started->Log().Texts("Client");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "Client.GetDocumentKindOfFile(\"" + report + "\")");
    EXPECT_EQ(opened[1], "Client.OpenDocument(\"TEXT\", \"" + report + "\")");
    EXPECT_EQ(opened[2].rfind("Client.ShowDocument(", 0), 0u) << opened[2];
    EXPECT_EQ(Site->Calls, (std::vector<std::string>{"SelectDeviceLink"}));
    started->Log().Clear();
    stage.Report = folder.Path() + "/gone.log";
    row->ReportClick(nullptr);
    EXPECT_TRUE(started->Log().Texts("Client").empty()) << "a missing report is skipped";
    gorvik::SetClient(nullptr);
    started.reset();
}

// ---- Update nesting ----------------------------------------------------------------------------------

TEST_F(FlowStrip, OnlyTheOutermostUpdateSwitchesDrawingOfTheRow) {
    MakeStrip(1084);
    ShowForm();
    std::vector<os::WPARAM> redraw;
    auto inherited = Form->WindowProc;
    Form->WindowProc = [&redraw, inherited](vcl::TMessage& message) {
        if (message.Msg == os::WM_SETREDRAW)
            redraw.push_back(message.WParam);
        inherited(message);
    };
    Strip->BeginUpdate();
    Strip->BeginUpdate();
    Strip->EndUpdate();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0}));
    Strip->EndUpdate();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0, 1}));
    redraw.clear();
    Strip->Rebuild();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0, 1})) << "a rebuild is one update";
    Form->WindowProc = inherited;
}

// The end of the outermost update repaints the row only where the view says it can be seen.
TEST_F(FlowStrip, TheEndOfAnUpdateRepaintsTheRowOnlyInSight) {
    MakeStrip(1084);
    ShowForm();
    for (bool inSight : {true, false}) {
        SCOPED_TRACE(inSight ? "in sight" : "out of sight");
        Site->RowsInSight = inSight;
        int paints = 0;
        auto inherited = Form->WindowProc;
        Form->WindowProc = [&paints, inherited](vcl::TMessage& message) {
            if (message.Msg == os::WM_PAINT)
                ++paints;
            inherited(message);
        };
        Strip->BeginUpdate();
        Strip->EndUpdate();
        Form->WindowProc = inherited;
        EXPECT_EQ(paints > 0, inSight) << paints << " paints";
    }
}

} // namespace
} // namespace manage_flowcontrols_test
