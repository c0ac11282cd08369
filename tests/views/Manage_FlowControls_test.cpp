// The flow strip of a hard device panel on a plain panel of a test form, with doubles of the
// workspace, the link, its flows and the command set: the message without flows, the layout of
// narrow and wide strips, the state glyphs, and the updates that switch drawing of the row off and
// on. Its buttons, expansion and runs have files of their own.
#include "Manage_FlowControls_TestSupport.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "os/Messages.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace manage_flowcontrols_layout_test {
namespace {

using manage_flowcontrols_test::FlowStrip;
using manage_flowcontrols_test::TBox;
using manage_flowcontrols_test::THardLinkFlowsControl;
using manage_flowcontrols_test::TStripFlowDouble;

// ---- Without flows -----------------------------------------------------------------------------------

TEST_F(FlowStrip, WithoutAUsableFlowItShowsAMessageAndNoBars) {
    // Each case sets up the link one way and names what the strip must show: NoFlowShown is the
    // no-flow label's visibility and VendorText the vendor-tool label's text. In these cases the
    // two messages never show together, and an unusable tool shows its own message even when the
    // project is missing as well.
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
    // Link is the fixture's single double, so every field the cases vary is set again in each
    // round instead of being left over from the case before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Link->Project = c.HasProject ? devicestest::TProjectDouble::Create("/designs/Board.PrjFpg") : nullptr;
        Link->ProcessFlow = c.HasFlow ? Root : nullptr;
        Link->VendorToolUsable = c.ToolUsable;
        Link->VendorToolInstalled = c.ToolInstalled;
        Link->VendorToolText = "VTool 9";
        // Assigning the new strip frees the previous case's strip first. In the "no link" case the
        // strip gets a null link while the double still holds a project and a flow, so the missing
        // link alone explains the message.
        Strip = std::make_unique<THardLinkFlowsControl>(*Site, c.HasLink ? Link.get() : nullptr, HardPanel);
        Strip->Rebuild();
        Strip->SetBounds(8, 8, 300, 32);
        EXPECT_EQ(Strip->GetBarCount(), 0);
        EXPECT_EQ(Strip->GetNoFlowLabel()->GetVisible(), c.NoFlowShown);
        EXPECT_EQ(Strip->GetVendorToolLabel()->GetVisible(), c.VendorText != nullptr);
        if (c.VendorText) {
            EXPECT_EQ(rtl::Utf16ToUtf8(Strip->GetVendorToolLabel()->GetUnicodeText()), c.VendorText);
        }
        // The no-flow label's text is checked in every case, including those where the label is
        // hidden.
        EXPECT_EQ(rtl::Utf16ToUtf8(Strip->GetNoFlowLabel()->GetUnicodeText()), "No Process Flow");
        // This test never shows the form, and a strip that shows a message must not show it
        // either.
        EXPECT_FALSE(Form->GetVisible()) << "a message shown on the strip leaves the hidden form hidden";
    }
}

TEST_F(FlowStrip, AUsableFlowHidesBothMessages) {
    // The strip is first built without a flow so that the message is up before the same strip is
    // rebuilt.
    Link->ProcessFlow = nullptr;
    MakeStrip(300);
    ASSERT_TRUE(Strip->GetNoFlowLabel()->GetVisible());
    Link->ProcessFlow = Root;
    // Rebuild on the same object reads the link again.
    Strip->Rebuild();
    // Four bars: the fixture's three categories and the download bar.
    EXPECT_EQ(Strip->GetBarCount(), 4);
    EXPECT_FALSE(Strip->GetNoFlowLabel()->GetVisible());
    EXPECT_FALSE(Strip->GetVendorToolLabel()->GetVisible());
}

// ---- Layout ------------------------------------------------------------------------------------------

TEST_F(FlowStrip, LaysOutNarrowAndWideStrips) {
    // Categories counts the flows under Root, and the strip adds the download bar to them. Width
    // is the strip's width at left 8, and Expected gives each bar's left in the same coordinates
    // as the strip's own left, hence the 8.
    struct TCase {
        const char* Name;
        int Categories; // plus the download bar
        int Width;
        std::vector<TBox> Expected;
    };
    // Case two: four bars of 200 with gaps of 2 take 4 x 200 + 3 x 2 = 806, and 8 + (1084 - 806) /
    // 2 = 147. Case three: three collapsed bars at 42 each plus one of 200 take 326, and 8 + (500
    // - 326) / 2 = 95.
    const TCase cases[] = {
        {"five bars in 300: the last one expanded, 300 - 42 x 4 wide, no margin", 4, 300,
         {{8, 40}, {50, 40}, {92, 40}, {134, 40}, {176, 132}}},
        {"four bars in 1084: all 200 wide, 806 in all, 139 in", 3, 1084,
         {{147, 200}, {349, 200}, {551, 200}, {753, 200}}},
        {"four bars in 500: 326 in the middle", 3, 500, {{95, 40}, {137, 40}, {179, 40}, {221, 200}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Root keeps its children from case to case, so the loop pads with "Extra" categories up
        // to the count and resize cuts any surplus an earlier case left.
        while (static_cast<int>(Root->Children.size()) < c.Categories)
            Root->Children.push_back(TStripFlowDouble::Create("Extra", true));
        Root->Children.resize(static_cast<size_t>(c.Categories));
        MakeStrip(c.Width);
        EXPECT_EQ(Boxes(), c.Expected);
        // 806 is the width four full bars need, and every case here lies on one side of it.
        EXPECT_EQ(Strip->IsNarrow(), c.Width < 806);
        for (int i = 0; i < Strip->GetBarCount(); ++i) {
            EXPECT_EQ(Bar(i)->GetTop(), 8);
            EXPECT_EQ(Bar(i)->GetHeight(), 24);
            // A bar counts as expanded exactly when it is not at the collapsed width of 40.
            EXPECT_EQ(Bar(i)->IsExpanded(), Bar(i)->GetWidth() != 40);
        }
        // A second layout with nothing changed must give the same boxes, so the layout depends on
        // no state that the first pass leaves behind.
        Strip->Relayout();
        EXPECT_EQ(Boxes(), c.Expected) << "laid out again";
    }
}

// Past seven bars in a small panel the expanded bar used to get a width below zero.
TEST_F(FlowStrip, AnExpandedBarKeepsRoomForItsButtonsInACrowdedStrip) {
    // Four more categories make seven, and with the download bar eight in all; seven collapsed
    // bars at 42 already take 294 of the 276.
    for (int i = 0; i < 4; ++i)
        Root->Children.push_back(TStripFlowDouble::Create("Extra", true));
    MakeStrip(276);
    ASSERT_EQ(Strip->GetBarCount(), 8);
    // The expanded width is held at the minimum instead of at the negative remainder.
    EXPECT_EQ(Strip->GetExpandedWidth(), gorvik::kMinExpandedFlowBarWidth);
    EXPECT_EQ(Bar(7)->GetWidth(), gorvik::kMinExpandedFlowBarWidth);
    EXPECT_EQ(Bar(0)->GetLeft(), 8) << "a strip too long for its area starts at the area's edge";
    // The run button is measured inside the clamped bar to show that the minimum leaves it room.
    const vcl::TRect run = Bar(7)->GetRunButton()->GetBoundsRect();
    EXPECT_GE(run.right - run.left, 40) << "the run button keeps a usable width";
}

// Centring used to shrink the stored width, so that laying out again turned a wide strip of three
// bars narrow.
TEST_F(FlowStrip, LayingOutAgainKeepsAWideStripWide) {
    // Only Compile and Synthesize remain, so with the download bar there are three: 3 x 200 + 2 x
    // 2 = 604, centred in 1084 at 8 + (1084 - 604) / 2 = 248.
    Root->Children.resize(2);
    MakeStrip(1084);
    const std::vector<TBox> expected = {{248, 200}, {450, 200}, {652, 200}};
    EXPECT_EQ(Boxes(), expected);
    Strip->Relayout();
    EXPECT_EQ(Boxes(), expected);
    // 604 is below the 806 of four bars, yet the strip stays wide: its own bounds become the bars'
    // span, 248 and 604, and laying out again must not read that span as the available width.
    EXPECT_FALSE(Strip->IsNarrow());
    EXPECT_EQ(Strip->GetLeft(), 248);
    EXPECT_EQ(Strip->GetWidth(), 604);
}

TEST_F(FlowStrip, TheBarWithTheOpenListIsTheExpandedOne) {
    MakeStrip(300);
    // Opening the second category's list and then collapsing every bar by hand shows that Relayout
    // picks the expanded bar from the open list and not from the bars' own flags.
    Strip->OpenStageList(&Category(1), false);
    for (int i = 0; i < 4; ++i)
        Bar(i)->SetExpanded(false, nullptr);
    Strip->Relayout();
    EXPECT_EQ(Strip->GetMainCategory(), Bar(1));
    // In 300 the three collapsed bars take 3 x 42 = 126, leaving 174 for bar 1 at 8 + 42 = 50;
    // bars 2 and 3 follow at 50 + 176 = 226 and 226 + 42 = 268.
    const std::vector<TBox> expected = {{8, 40}, {50, 174}, {226, 40}, {268, 40}};
    EXPECT_EQ(Boxes(), expected);
    gorvik::TFlowGroupControl* list = Bar(1)->GetStageList();
    EXPECT_TRUE(list->GetVisible());
    // Two stages of 22 each plus 2. The list is 42 wider than its bar, 216 in all.
    EXPECT_EQ(list->GetHeight(), 22 * 2 + 2);
    EXPECT_EQ(list->GetWidth(), 174 + 42);
    // The position is measured from the hard panel's origin: left 50 is the bar's left, and the
    // top is the bar's top 8, plus its height 24, plus a gap of 2.
    EXPECT_EQ(list->GetLeft(), HardPanel->GetLeft() + 50) << "on the row, under the bar";
    EXPECT_EQ(list->GetTop(), HardPanel->GetTop() + 8 + 24 + 2);
}

// ---- State -------------------------------------------------------------------------------------------

TEST_F(FlowStrip, StateGlyphsFollowRunThenResultThenState) {
    // The cases order the rule: Running overrides any result and state, and a Cancelled or Failed
    // result overrides the state. prDone and prNone fall through to the state, which gives up to
    // date, out of date or missing. State 3 gives the disabled glyph with no text.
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
        // Only the first category's double changes, and the bar reads it again on each call.
        Category(0).Running = c.Running;
        Category(0).Result = c.Result;
        Category(0).State = c.State;
        std::string image, text;
        Bar(0)->GetStateGlyphAndText(image, text);
        EXPECT_EQ(image, c.Image);
        EXPECT_EQ(text, c.Text);
        // UpdateControl carries the text to the state button's hint and sets the highlight from
        // Running.
        Bar(0)->UpdateControl();
        EXPECT_EQ(Bar(0)->GetStateButton()->GetHint(), c.Text);
        EXPECT_EQ(Bar(0)->IsHighlighted(), c.Running) << "a running flow is highlighted";
    }
}

TEST_F(FlowStrip, ADisabledFlowShowsNoStateText) {
    // Its state is set to up to date so that the disabled button and the empty hint can come only
    // from the missing stages.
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
        // Root's children are replaced by one category in each round, so Bar(0) is that category's
        // bar. The cases drop the "&" and ignore case; "Download" and "download to flash" both
        // give the collapsed download picture, while "Down" and an unknown name give none.
        Root->Children = {TStripFlowDouble::Create(name, true)};
        MakeStrip(300);
        EXPECT_EQ(Bar(0)->GetCategoryGlyph(), image) << name;
    }
}

// ---- Update nesting ----------------------------------------------------------------------------------

TEST_F(FlowStrip, OnlyTheOutermostUpdateSwitchesDrawingOfTheRow) {
    MakeStrip(1084);
    // The form is shown first so that it has a window to receive the messages being counted.
    ShowForm();
    std::vector<os::WPARAM> redraw;
    auto inherited = Form->WindowProc;
    // The hook records the WParam of each WM_SETREDRAW that reaches the form: 0 switches drawing
    // off and 1 switches it on.
    Form->WindowProc = [&redraw, inherited](vcl::TMessage& message) {
        if (message.Msg == os::WM_SETREDRAW)
            redraw.push_back(message.WParam);
        inherited(message);
    };
    Strip->BeginUpdate();
    Strip->BeginUpdate();
    // The inner EndUpdate sends nothing, so only the outermost pair switches drawing.
    Strip->EndUpdate();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0}));
    Strip->EndUpdate();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0, 1}));
    redraw.clear();
    Strip->Rebuild();
    EXPECT_EQ(redraw, (std::vector<os::WPARAM>{0, 1})) << "a rebuild is one update";
    // The hook captures the local vector by reference, so it is put back before the vector goes
    // away and before teardown frees the form.
    Form->WindowProc = inherited;
}

// The end of the outermost update repaints the row only where the view says it can be seen.
TEST_F(FlowStrip, TheEndOfAnUpdateRepaintsTheRowOnlyInSight) {
    MakeStrip(1084);
    ShowForm();
    for (bool inSight : {true, false}) {
        SCOPED_TRACE(inSight ? "in sight" : "out of sight");
        // RowsInSight is the site stub's answer to whether the row can be seen, and the loop tries
        // both answers on one shown strip.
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
        // The hook is restored inside each round because it refers to that round's counter.
        Form->WindowProc = inherited;
        EXPECT_EQ(paints > 0, inSight) << paints << " paints";
    }
}

} // namespace
} // namespace manage_flowcontrols_layout_test
