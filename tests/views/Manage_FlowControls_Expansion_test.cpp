// How the flow strip expands a bar and opens its stage list: after the mouse rests on a bar (on the
// test clock) and on a click, with animation on and off.
#include "Manage_FlowControls_TestSupport.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "os/Clock.h"
#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace manage_flowcontrols_expansion_test {
namespace {

using manage_flowcontrols_test::FlowStrip;
using manage_flowcontrols_test::TBox;
using manage_flowcontrols_test::TFlowCategoryControl;

// ---- Hover expansion ---------------------------------------------------------------------------------

TEST_F(FlowStrip, RestingOnACollapsedBarExpandsItAfterTheDelay) {
    // The hover timer's interval is taken from this preference, as the 300u check below shows.
    Workspace->Preferences->MouseHoverDelay = 300;
    MakeStrip(300);
    ShowForm();
    TFlowCategoryControl* bar = Bar(0);
    // Puts the pointer at a point inside bar 0's own window.
    User.MoveTo({20, 12}, bar->GetHandle());
    // Pump delivers the queued mouse message, so the bar can start its timer.
    Pump();
    EXPECT_TRUE(bar->GetHoverTimer()->GetEnabled());
    EXPECT_EQ(bar->GetHoverTimer()->GetInterval(), 300u);
    // The test clock is moved forward by hand. At 299 ms nothing happens, and the expansion fires
    // exactly at the 300 ms interval.
    Advance(299);
    EXPECT_FALSE(bar->IsExpanded());
    Advance(1);
    EXPECT_TRUE(bar->IsExpanded());
    EXPECT_TRUE(bar->IsStageListOpen()) << "its stages drop down";
    EXPECT_FALSE(bar->GetHoverTimer()->GetEnabled());
    EXPECT_EQ(Strip->GetMainCategory(), bar);
    // 174 is the expanded width; collapsed bars are 40 wide, as the box tables below show.
    EXPECT_EQ(bar->GetWidth(), 174);
}

TEST_F(FlowStrip, RestingOnTheDownloadBarExpandsItWithoutAList) {
    MakeStrip(300);
    // Expanding category 0 first opens its list, so the test can check that resting on the
    // download bar closes it.
    Strip->ExpandCategory(&Category(0), false);
    ShowForm();
    TFlowCategoryControl* download = Bar(3);
    ASSERT_FALSE(download->IsExpanded());
    User.MoveTo({20, 12}, download->GetHandle());
    Pump();
    // No delay is set here, and 250 ms on the test clock is enough for the expansion.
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
        // Leaves bar 1 expanded but with its list closed, the one state in which hover only needs
        // to open the list.
        Strip->CloseStageList(&Category(1), false);
        ShowForm();
        TFlowCategoryControl* bar = Bar(1);
        // The bar is already wide, so the pointer is placed at half its width.
        User.MoveTo({bar->GetWidth() / 2, 12}, bar->GetHandle());
        Pump();
        Advance(250);
        EXPECT_TRUE(bar->IsExpanded());
        EXPECT_TRUE(bar->IsStageListOpen());
        EXPECT_TRUE(bar->GetStageList()->GetVisible());
        // 46 is two stage rows of 22 plus 2.
        EXPECT_EQ(bar->GetStageList()->GetHeight(), 46);
        // Moves the pointer off the bars so that the next pass starts with no bar under the mouse.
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
        // The open-list case probes the already expanded bar 1; the other cases probe collapsed
        // bar 0.
        const int index = c.OpenFirst ? 1 : 0;
        if (c.OpenFirst)
            Strip->ExpandCategory(&Category(1), false);
        // Set after MakeStrip so that the strip itself is built on an idle workspace.
        Workspace->Busy = c.Busy;
        ShowForm();
        TFlowCategoryControl* bar = Bar(index);
        const bool expandedBefore = bar->IsExpanded();
        User.MoveTo({20, 12}, bar->GetHandle());
        Pump();
        // The timer never starts, so advancing the clock below cannot expand anything.
        EXPECT_FALSE(bar->GetHoverTimer()->GetEnabled());
        Advance(1000);
        EXPECT_EQ(bar->IsExpanded(), expandedBefore);
        User.MoveTo({5, 200}, Form->GetHandle());
        Pump();
    }
}

// ---- Animation ---------------------------------------------------------------------------------------

TEST_F(FlowStrip, ExpandingEndsWhereTheLayoutPutsItWithOrWithoutAnimation) {
    // After bar 1 expands: bars are 40 wide, bar 1 is 174, and there is a 2-pixel gap between bars
    // (8+40+2=50, 50+174+2=226, 226+40+2=268).
    const std::vector<TBox> expected = {{8, 40}, {50, 174}, {226, 40}, {268, 40}};
    for (bool animate : {false, true}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        Workspace->Preferences->UseAnimationEffects = animate;
        MakeStrip(300);
        ShowForm();
        // Read before the click so that the test-clock time the animation uses can be measured.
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
        // The list lines up with its bar, offset from the hard panel's left edge.
        EXPECT_EQ(list->GetLeft(), HardPanel->GetLeft() + 50);
        // The list is 42 pixels wider than the expanded bar, 216 in all.
        EXPECT_EQ(list->GetWidth(), 174 + 42);
        // Without animation the click uses no test-clock time at all.
        EXPECT_EQ(os::GetTickCount() - before, animate ? 4u : 0u) << "five frames one millisecond apart";
    }
}

TEST_F(FlowStrip, AnAnimatedExpandToTheRightSlidesTheBarsBetweenToTheLeft) {
    Workspace->Preferences->UseAnimationEffects = true;
    MakeStrip(300);
    Strip->ExpandCategory(&Category(0), false);
    // The starting layout with bar 0 expanded: 8+174+2=184.
    ASSERT_EQ(Boxes(), (std::vector<TBox>{{8, 174}, {184, 40}, {226, 40}, {268, 40}}));
    // The second argument asks for the animated path.
    Strip->ExpandCategory(&Category(2), true);
    // Bars 0 and 1 slide left to 8 and 50, bar 2 grows to 174 at 92, and the download bar stays at
    // 268.
    EXPECT_EQ(Boxes(), (std::vector<TBox>{{8, 40}, {50, 40}, {92, 174}, {268, 40}}));
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    EXPECT_FALSE(Bar(0)->GetStageList()->GetVisible()) << "the old list folds away";
    EXPECT_TRUE(Bar(2)->IsStageListOpen());
    EXPECT_EQ(Bar(2)->GetStageList()->GetLeft(), HardPanel->GetLeft() + 92);
    EXPECT_TRUE(Bar(0)->GetCategoryButton()->GetVisible()) << "collapsed after the frames";
    EXPECT_FALSE(Bar(2)->GetCategoryButton()->GetVisible());
    // A fresh layout leaves every box where the animation left it.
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
    // On Show the list comes back at full height, two rows of 22 plus 2.
    EXPECT_EQ(list->GetHeight(), 22 * 2 + 2);
}

TEST_F(FlowStrip, OpeningAndClosingAListAnimatesInTenFrames) {
    Workspace->Preferences->UseAnimationEffects = true;
    MakeStrip(1084);
    ShowForm();
    gorvik::TFlowGroupControl* list = Bar(2)->GetStageList();
    ASSERT_FALSE(list->GetVisible());
    os::DWORD before = os::GetTickCount();
    // The expand button toggles the list, first opening it and then closing it on the second
    // click.
    ClickButton(Bar(2)->GetExpandButton());
    Pump();
    EXPECT_TRUE(Bar(2)->IsStageListOpen());
    EXPECT_TRUE(list->GetVisible());
    EXPECT_EQ(list->GetHeight(), 46);
    // In the 1084-pixel strip the list is 200 wide, unlike the 216 of the 300-pixel strip.
    EXPECT_EQ(list->GetWidth(), 200);
    EXPECT_EQ(os::GetTickCount() - before, 18u) << "ten frames two milliseconds apart";
    // GetOpenFlow names the flow whose list is open, and holds null once the list is closed.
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
    // Dropping the scope takes the workspace away; after that, opening, expanding and relayout
    // leave the buttons inactive.
    Scope.reset();
    Strip->OpenStageList(&Category(0), false);
    Strip->ExpandCategory(&Category(0), false);
    EXPECT_FALSE(Bar(0)->IsStageListOpen());
    EXPECT_FALSE(Bar(0)->IsExpanded());
    Strip->Relayout();
    EXPECT_FALSE(Bar(3)->GetRunButton()->GetEnabled());
}

} // namespace
} // namespace manage_flowcontrols_expansion_test
