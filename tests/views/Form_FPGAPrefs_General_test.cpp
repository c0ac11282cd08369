// The preferences page "General": every preference shown and applied to the right place, the
// speed slider's tick table, the number fields following their boxes, the boxes a reported flow
// run locks, and the defaults.
#include "views/Form_FPGAPrefs_General.h"
#include "CaptionLayoutCheck.h"

#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"
#include "RTL/COMPONENTS/XP/XPGroups.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPTrackBar.h"
#include "common/DeviceDoubles.h"
#include "common/HelpTestSupport.h"
#include "os/TestInput.h"
#include "os/text/Text.h"
#include "views/Form_FPGAPrefs.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gorvik {
namespace {

using TFPGAPrefsGeneralPreferences = devicestest::TPreferencesDouble;

// A check box of the page and the preference it shows.
struct TFPGAPrefsGeneralBox {
    // The caption the box must carry, which also serves as its name in failure messages.
    const char* name;
    // A pointer to the page member holding the box, so one table can drive every box-to-preference
    // test.
    TXPCheckBox* TFPGAPrefsForm_General::*box;
    // A pointer to the matching flag in the preferences double. Some pairs differ in name, for
    // example the software timestamps box writes IgnoreMemoryCoreDates.
    bool TFPGAPrefsGeneralPreferences::*preference;
};

// Ten boxes, each paired with its own preference; the tests loop over this table rather than
// naming each box.
constexpr TFPGAPrefsGeneralBox kFPGAPrefsGeneralBoxes[] = {
    {"Live", &TFPGAPrefsForm_General::Check_Live, &TFPGAPrefsGeneralPreferences::Live},
    {"Go Live at startup", &TFPGAPrefsForm_General::Check_LiveAtStartup, &TFPGAPrefsGeneralPreferences::LiveAtStartup},
    {"Poll", &TFPGAPrefsForm_General::Check_Poll, &TFPGAPrefsGeneralPreferences::Poll},
    {"Allow Auto Show for Custom Instruments", &TFPGAPrefsForm_General::Check_AutoShowCustomInstruments,
     &TFPGAPrefsGeneralPreferences::AutoShowCustomInstruments},
    {"Ignore FPGA source file timestamps", &TFPGAPrefsForm_General::Check_IgnoreProjectSources,
     &TFPGAPrefsGeneralPreferences::IgnoreProjectSources},
    {"Ignore software timestamps in hardware flow", &TFPGAPrefsForm_General::Check_IgnoreSoftware,
     &TFPGAPrefsGeneralPreferences::IgnoreMemoryCoreDates},
    {"Ignore version of vendor tools", &TFPGAPrefsForm_General::Check_IgnoreVendorTools,
     &TFPGAPrefsGeneralPreferences::IgnoreVendorToolsVersion},
    {"Show results summary dialog at end of run", &TFPGAPrefsForm_General::Check_ShowSummary,
     &TFPGAPrefsGeneralPreferences::ShowResultsSummary},
    {"Use animation effects", &TFPGAPrefsForm_General::Check_UseAnimationEffects,
     &TFPGAPrefsGeneralPreferences::UseAnimationEffects},
    {"Expand flows (and its children) on mouse hover", &TFPGAPrefsForm_General::Check_ExpandOnMouseHover,
     &TFPGAPrefsGeneralPreferences::ExpandFlowsOnMouseHover},
};

// Slider position and JTAG clock ticks, slow to fast.
constexpr struct {
    int32_t position;
    // Each step halves the tick count, except position 1, which uses 255 rather than 256; for
    // example position 4 is 32 ticks and position 7 is 4.
    int32_t ticks;
} kFPGAPrefsGeneralTicks[] = {{1, 255}, {2, 128}, {3, 64}, {4, 32}, {5, 16}, {6, 8}, {7, 4}, {8, 2}, {9, 1}};

class FPGAPrefsGeneralTest : public helptest::HelpTest {
protected:
    // The workspace double is made first and then installed by UseWorkspace; declaration order
    // sets this order. The GUI thread and font settings are in place before the page is created.
    FPGAPrefsGeneralTest() : Workspace(devicestest::TWorkspaceDouble::Create()), UseWorkspace(Workspace) {
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        Page = vcl::CreateOwned<TFPGAPrefsForm_General>();
    }
    // The page is freed first, while the toolkit globals and text context it was made with still
    // exist.
    ~FPGAPrefsGeneralTest() override {
        Page.reset();
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
    }

    TFPGAPrefsGeneralPreferences& Preferences() { return *Workspace->Preferences; }

    bool Modified() {
        rtl::BOOL32 modified = rtl::kFalse32;
        EXPECT_EQ(Page->GetModified(modified), rtl::S_OK);
        return rtl::FromBool32(modified);
    }
    void Load() { ASSERT_EQ(Page->LoadValues(), rtl::S_OK); }
    void Apply() { ASSERT_EQ(Page->SaveValues(), rtl::S_OK); }

    // The page on the screen, for the user's clicks.
    void ShowPage() {
        Page->Show();
        os::TTestInput::PumpUntilIdle();
    }
    // Clicks at a fixed point inside the box's own window, so the box toggles through real input
    // handling and not through SetChecked.
    void ClickBox(TXPCheckBox* box) { User.Click(os::POINT{6, 8}, box->GetHandle()); }

    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace;
    devicestest::TScopedWorkspace UseWorkspace;
    vcl::TOwned<TFPGAPrefsForm_General> Page;
    os::TTestInput User;
};

// ---- Layout -------------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, BoxesAndGroupsCarryTheirCaptions) {
    // Dereferences the member pointer on the page to reach each box.
    for (const auto& entry : kFPGAPrefsGeneralBoxes)
        EXPECT_EQ(((*Page).*entry.box)->GetCaption(), entry.name);
    const struct {
        TXPGroupBox* group;
        const char* caption;
    } groups[] = {{Page->Group_Options, "Options"},
                  {Page->Group_FlowOptions, "Flow Options"},
                  {Page->Group_FlowGUIOptions, "Flow GUI Options"},
                  {Page->Group_JTagTicks, "USB JTag Speed"}};
    for (const auto& entry : groups)
        EXPECT_EQ(entry.group->GetCaption(), entry.caption);
    // The slider range 1 to 9 matches the nine rows of the tick table.
    EXPECT_EQ(Page->TrackBar_JTagTicks->GetMin(), 1);
    EXPECT_EQ(Page->TrackBar_JTagTicks->GetMax(), 9);
    // Both number fields accept 1 to 3600; the apply test below relies on these limits.
    for (TXPSpinEdit* field : {Page->Edit_Interval, Page->Edit_MouseHoverDelay}) {
        EXPECT_EQ(field->GetMinValue(), 1);
        EXPECT_EQ(field->GetMaxValue(), 3600);
    }
    EXPECT_EQ(Page->Check_Poll->GetParent(), Page->Group_Options);
    EXPECT_EQ(Page->Check_IgnoreSoftware->GetParent(), Page->Group_FlowOptions);
    EXPECT_EQ(Page->Check_ExpandOnMouseHover->GetParent(), Page->Group_FlowGUIOptions);
    EXPECT_EQ(Page->TrackBar_JTagTicks->GetParent(), Page->Group_JTagTicks);
}

// The module's creation function must hand the page to the owner it was given, and the page
// reports the flags value 15.
TEST_F(FPGAPrefsGeneralTest, TheModuleMakesThePageWithTheOwnerGiven) {
    vcl::TForm owner(nullptr);
    rtl::TObject* made = CreateFPGAPrefsForm_General(&owner);
    auto* page = dynamic_cast<TFPGAPrefsForm_General*>(made);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetOwner(), &owner) << "the owner frees it";
    int32_t flags = 0;
    EXPECT_EQ(page->GetPageFlags(flags), rtl::S_OK);
    EXPECT_EQ(flags, 15);
}

// ---- Check boxes ---------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, EachBoxShowsAndAppliesItsOwnPreference) {
    for (const auto& entry : kFPGAPrefsGeneralBoxes) {
        for (const bool value : {true, false}) {
            SCOPED_TRACE(std::string(entry.name) + (value ? " on" : " off"));
            // Every other preference is set to the opposite value, so a box wired to the wrong
            // preference shows up as a mismatch.
            for (const auto& other : kFPGAPrefsGeneralBoxes)
                Preferences().*other.preference = !value;
            Preferences().*entry.preference = value;
            Load();
            for (const auto& other : kFPGAPrefsGeneralBoxes)
                EXPECT_EQ(((*Page).*other.box)->GetChecked(), &other == &entry ? value : !value) << other.name;
            EXPECT_FALSE(Modified()) << "loaded values count as unchanged";

            // The other way: every box the opposite of what it loaded, then applied.
            for (const auto& other : kFPGAPrefsGeneralBoxes)
                ((*Page).*other.box)->SetChecked(!((*Page).*other.box)->GetChecked());
            EXPECT_TRUE(Modified());
            Apply();
            for (const auto& other : kFPGAPrefsGeneralBoxes)
                EXPECT_EQ(Preferences().*other.preference, &other == &entry ? !value : value) << other.name;
        }
    }
}

// ---- Number fields ---------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, IntervalAndDelayAreShownAndAppliedWithinTheirLimits) {
    Preferences().PollInterval = 42;
    Preferences().MouseHoverDelay = 900;
    Load();
    EXPECT_EQ(Page->Edit_Interval->GetValue(), 42);
    EXPECT_EQ(Page->Edit_MouseHoverDelay->GetValue(), 900);

    const struct {
        const char* interval;
        const char* delay;
        int32_t storedInterval;
        int32_t storedDelay;
    } cases[] = {
        {"7", "1234", 7, 1234},
        {"3600", "1", 3600, 1},
        {"99999", "0", 3600, 1}, // typed past the limits: as leaving the field would make them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interval) + " / " + c.delay);
        Page->Edit_Interval->SetText(c.interval);
        Page->Edit_MouseHoverDelay->SetText(c.delay);
        Apply();
        EXPECT_EQ(Preferences().PollInterval, c.storedInterval);
        EXPECT_EQ(Preferences().MouseHoverDelay, c.storedDelay);
    }
}

TEST_F(FPGAPrefsGeneralTest, EachNumberFieldIsEnabledExactlyWhileItsBoxIsTicked) {
    const struct {
        const char* name;
        TXPCheckBox* box;
        TXPSpinEdit* field;
        bool TFPGAPrefsGeneralPreferences::*preference;
    } cases[] = {
        {"Poll", Page->Check_Poll, Page->Edit_Interval, &TFPGAPrefsGeneralPreferences::Poll},
        {"Expand", Page->Check_ExpandOnMouseHover, Page->Edit_MouseHoverDelay,
         &TFPGAPrefsGeneralPreferences::ExpandFlowsOnMouseHover},
    };
    // The page must be on screen, because the clicks go to the boxes' window handles.
    ShowPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool loaded : {false, true}) {
            Preferences().*c.preference = loaded;
            Load();
            EXPECT_EQ(c.field->GetEnabled(), loaded) << "as loaded";
            // Each click flips the box, and the field follows at once without an Apply. A second
            // click restores the loaded state.
            ClickBox(c.box);
            EXPECT_EQ(c.box->GetChecked(), !loaded);
            EXPECT_EQ(c.field->GetEnabled(), !loaded) << "at once after the click";
            ClickBox(c.box);
            EXPECT_EQ(c.field->GetEnabled(), loaded);
        }
    }
}

// ---- The speed slider ---------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, TheSliderShowsAndAppliesTheTicksOfItsTable) {
    for (const auto& row : kFPGAPrefsGeneralTicks) {
        SCOPED_TRACE("position " + std::to_string(row.position));
        Preferences().JTagTicks = row.ticks;
        Load();
        EXPECT_EQ(Page->TrackBar_JTagTicks->GetPosition(), row.position);
        // The store is cleared before Apply, so the value written back can only come from the
        // slider's position.
        Preferences().JTagTicks = 0;
        Apply();
        EXPECT_EQ(Preferences().JTagTicks, row.ticks);
    }
}

TEST_F(FPGAPrefsGeneralTest, TicksOutsideTheTableShowPosition7AndApplyAs4) {
    // None of these tick counts is in the table, so each shows position 7 and applies as 4.
    // Positions outside 1 to 9 also convert to 4.
    for (const int32_t ticks : {5, 0, 3, 256, -1}) {
        SCOPED_TRACE(ticks);
        Preferences().JTagTicks = ticks;
        Load();
        EXPECT_EQ(Page->TrackBar_JTagTicks->GetPosition(), 7);
        Apply();
        EXPECT_EQ(Preferences().JTagTicks, 4);
    }
    for (const int32_t position : {0, 10, -3})
        EXPECT_EQ(TFPGAPrefsForm_General::PositionToTicks(position), 4) << position;
}

TEST_F(FPGAPrefsGeneralTest, MovingTheSliderCountsAsAChange) {
    // 32 ticks is position 4. Moving to position 5 counts as a change and applies as 16 ticks.
    Preferences().JTagTicks = 32;
    Load();
    EXPECT_FALSE(Modified());
    Page->TrackBar_JTagTicks->SetPosition(5);
    EXPECT_TRUE(Modified());
    Apply();
    EXPECT_EQ(Preferences().JTagTicks, 16);
}

// ---- A reported flow run -------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, AReportedFlowRunLocksLiveAndTheIgnoreBoxesForTheLifeOfThePage) {
    // Only these four boxes are meant to lock; Show Summary, Live at Startup and Poll stay
    // enabled.
    const std::vector<TXPCheckBox*> locked = {Page->Check_Live, Page->Check_IgnoreProjectSources,
                                              Page->Check_IgnoreSoftware, Page->Check_IgnoreVendorTools};
    Load();
    for (TXPCheckBox* box : locked)
        EXPECT_TRUE(box->GetEnabled()) << box->GetName() << " without a run";

    // With the runner's summary flag set, loading disables the four boxes.
    Workspace->Runner->SummaryEnabled = true;
    Load();
    for (TXPCheckBox* box : locked)
        EXPECT_FALSE(box->GetEnabled()) << box->GetName();
    for (TXPCheckBox* box : {Page->Check_ShowSummary, Page->Check_LiveAtStartup, Page->Check_Poll})
        EXPECT_TRUE(box->GetEnabled()) << box->GetName() << " stays enabled";

    // Clearing the flag, loading again and resetting to defaults all leave the boxes disabled;
    // once locked, they stay locked for the life of the page.
    Workspace->Runner->SummaryEnabled = false;
    Load();
    ASSERT_EQ(Page->SetDefaults(), rtl::S_OK);
    for (TXPCheckBox* box : locked)
        EXPECT_FALSE(box->GetEnabled()) << box->GetName() << " is never enabled again";
}

// ---- Defaults ---------------------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, DefaultsThenApplyStoreThePagesDefaults) {
    TFPGAPrefsGeneralPreferences& stored = Preferences();
    // Every flag is inverted and the numbers are set off their defaults, so applying the defaults
    // has something to change in each value.
    for (const auto& entry : kFPGAPrefsGeneralBoxes)
        stored.*entry.preference = !(stored.*entry.preference);
    // Poll and Expand start off, so their number fields start disabled. SetDefaults must turn both
    // boxes on, which re-enables the fields.
    stored.Poll = false;
    stored.ExpandFlowsOnMouseHover = false;
    stored.PollInterval = 77;
    stored.MouseHoverDelay = 5;
    // 4 ticks is position 7. The page's default is position 4, which applies as 32.
    stored.JTagTicks = 4; // the workbench's own first value
    Load();

    ASSERT_EQ(Page->SetDefaults(), rtl::S_OK);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Page->Edit_Interval->GetEnabled());
    EXPECT_TRUE(Page->Edit_MouseHoverDelay->GetEnabled());
    Apply();

    EXPECT_EQ(stored.PollInterval, 10);
    EXPECT_TRUE(stored.Poll);
    EXPECT_FALSE(stored.Live);
    EXPECT_TRUE(stored.LiveAtStartup);
    EXPECT_TRUE(stored.IgnoreProjectSources) << "on, unlike the workbench's first value";
    EXPECT_TRUE(stored.IgnoreMemoryCoreDates);
    EXPECT_FALSE(stored.IgnoreVendorToolsVersion);
    EXPECT_TRUE(stored.ShowResultsSummary);
    EXPECT_EQ(stored.JTagTicks, 32) << "position 4, unlike the workbench's first value";
    EXPECT_TRUE(stored.UseAnimationEffects);
    EXPECT_TRUE(stored.ExpandFlowsOnMouseHover);
    EXPECT_EQ(stored.MouseHoverDelay, 250);
    EXPECT_FALSE(stored.AutoShowCustomInstruments);
}

// ---- Without a workspace ---------------------------------------------------------------------------------------

TEST_F(FPGAPrefsGeneralTest, WithoutAWorkspaceLoadingAndApplyingFailAndChangeNothing) {
    Preferences().PollInterval = 42;
    Load();
    // The workspace is removed after a successful load. Load and Save then both fail; the field
    // keeps the typed 8 and the stored 42 is left as it was.
    gorvik::NexusWorkspace = nullptr;
    Page->Edit_Interval->SetText("8");
    EXPECT_NE(Page->LoadValues(), rtl::S_OK);
    EXPECT_EQ(Page->Edit_Interval->GetValue(), 8) << "the page keeps what it shows";
    EXPECT_NE(Page->SaveValues(), rtl::S_OK);
    EXPECT_EQ(Preferences().PollInterval, 42);
}

// With the installed fonts in the host's face: the boxes, groups and their labels stay apart.
TEST_F(FPGAPrefsGeneralTest, NoTwoCaptionsRunIntoEachOther) {
    // The page is rebuilt after the text context is reset, so it is laid out under that context
    // before it is loaded and shown.
    Page.reset();
    os::text::ResetTextContext();
    Page = vcl::CreateOwned<TFPGAPrefsForm_General>();
    Load();
    ShowPage();
    // An empty result means the check found no pair of captions overlapping.
    EXPECT_EQ(captionlayout::OverlappingCaptions(Page.get()), "");
}

} // namespace
} // namespace gorvik
