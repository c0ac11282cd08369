// The configuration combo of a hard device panel: which projects it offers, its entries' texts and
// paths, the placeholder, the selection of the bound configuration, its enabled state, and binding
// a chosen configuration once the change handler has returned.
#include "DevicePanelsTestSupport.h"

#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/COMPONENTS/XP/XPLists.h"
#include "os/Screen.h"
#include "os/gdi/Surface.h"
#include "rtl/ErrorInfo.h"
#include "vcl/Graphics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace gorvik {
namespace {

using panelstest::TPanelHardLink;
using panelstest::TPanelProject;
using panelstest::TPanelProjectLink;
using rtl::ComPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Shown() puts plain items in brackets, so the placeholder, an item without an entry object,
// appears as "(" + this text + ")".
constexpr const char* kComboPlaceholderItem = "[No Compatible Project Configurations Found]";

// Each test gets a row, a hard link for device KL3S400 on a port, and a hard panel of width 276
// for that link. Combo is that panel's configuration combo.
class ConfigurationComboTest : public panelstest::DevicePanelsTestBase {
protected:
    ConfigurationComboTest() {
        MakeRow();
        Link = OnPort(TPanelHardLink::Create("KL3S400"));
        Panel = MakePanel<TDeviceLinkPanel_Hard>(Link.get(), 276);
        Combo = Panel->GetConfigurationCombo();
    }

    // A workspace project whose configurations for the device are `configurations`, as the model
    // words them.
    ComPtr<TPanelProjectLink> AddProject(const std::string& path, const std::string& configurations,
                                         ComPtr<TPanelProject> project = nullptr) {
        // Without a given project, a plain one is made for the path. The project link goes into
        // the workspace, and the configuration text is stored on the device link under the same
        // path.
        auto projectLink = TPanelProjectLink::Create(path, project ? project : TPanelProject::Create(path));
        Workspace->ProjectLinks.push_back(projectLink);
        Link->Configurations.emplace_back(path, configurations);
        return projectLink;
    }

    // The items as the list shows them: each entry's display text, or the item text without one.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        TXPListBoxStrings* items = Combo->GetItems();
        for (int i = 0; i < items->GetCount(); ++i) {
            // The entries the panel fills carry TProjectComboItemWrapper objects. An item without
            // one is bracketed so that a test can tell it from an entry.
            const auto* entry = dynamic_cast<TProjectComboItemWrapper*>(items->GetObject(i));
            shown.push_back(entry ? entry->GetDisplayText() : "(" + items->Get(i) + ")");
        }
        return shown;
    }

    ComPtr<TPanelHardLink> Link;
    TDeviceLinkPanel_Hard* Panel = nullptr;
    TXPComboBox* Combo = nullptr;
};

TEST_F(ConfigurationComboTest, EntriesNameProjectAndConfigurationWithoutFoldersAndExtensions) {
    // "cfg/Release.Cfg" shows as Release: the display text drops the folder and extension of both
    // the configuration and the project file, while the entry keeps the configuration name whole.
    const auto project = AddProject("/designs/lcd/Board.PrjFpg", "\"Debug\", \"cfg/Release.Cfg\"");
    Panel->FillConfigurationCombo();
    EXPECT_THAT(Shown(), ElementsAre("Board / Debug", "Board / Release"));
    // Without a clash, the item text equals the display text.
    EXPECT_EQ(Combo->GetItems()->Get(0), "Board / Debug");
    const auto* entry = dynamic_cast<TProjectComboItemWrapper*>(Combo->GetItems()->GetObject(1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetProjectLink(), static_cast<IProjectLink*>(project.get()));
    EXPECT_EQ(entry->GetConfigurationName(), "cfg/Release.Cfg");
    EXPECT_EQ(Combo->GetStyle(), TXPComboBoxStyle::csOwnerDrawFixed);
    EXPECT_EQ(Combo->GetDropDownCount(), 20);
}

// The model joins the names with ", ": a name with blanks (or a quoted ", ") stays one entry.
TEST_F(ConfigurationComboTest, ConfigurationNamesWithBlanksStayWhole) {
    // Each case pairs the configuration text, as the model gives it, with the entries it must
    // produce. Unquoted names split at ", " and keep their inner blanks, and quotes keep a ", "
    // inside one name.
    const struct {
        const char* Text;
        std::vector<std::string> Shown;
    } cases[] = {
        {"Debug Build, Release", {"Board / Debug Build", "Board / Release"}},
        {"\"Debug Build\", \"Fast, Small\", Release",
         {"Board / Debug Build", "Board / Fast, Small", "Board / Release"}},
        {"\"Debug\"", {"Board / Debug"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Both the workspace and the link are cleared so that each case fills from a single
        // project.
        Workspace->ProjectLinks.clear();
        Link->Configurations.clear();
        AddProject("/designs/Board.PrjFpg", c.Text);
        Panel->FillConfigurationCombo();
        EXPECT_EQ(Shown(), c.Shown);
    }
}

TEST_F(ConfigurationComboTest, LikeNamedEntriesShowTheirProjectsPath) {
    // Two projects share the file name Board. Only the entries whose display text would clash, the
    // two "Board / Debug", get their project's path, while "Board / Release" and "Other / Debug"
    // stay bare. Entries follow the order in which projects were added.
    AddProject("/designs/a/Board.PrjFpg", "\"Debug\", \"Release\"");
    AddProject("/designs/b/Board.PrjFpg", "\"Debug\"");
    AddProject("/designs/c/Other.PrjFpg", "\"Debug\"");
    Panel->FillConfigurationCombo();
    EXPECT_THAT(Shown(), ElementsAre("Board / Debug [/designs/a/Board.PrjFpg]", "Board / Release",
                                     "Board / Debug [/designs/b/Board.PrjFpg]", "Other / Debug"));
    // The closed combo shows the chosen entry's item text: the path is there as well.
    for (int i : {2, 1}) {
        // Indices 2 and 1 cover a clashing entry and a bare one.
        Combo->SetItemIndex(i);
        EXPECT_EQ(Combo->GetText(), Shown()[static_cast<size_t>(i)]);
    }
}

TEST_F(ConfigurationComboTest, EmbeddedProjectsAreOfferedByTargetDeviceOrProcessor) {
    // Each case sets the embedded project's target device and processor, and the device's
    // processor. The results show that matches ignore case ("kl3s400" against KL3S400, "vrx4100a"
    // against VRX4100A) and that an empty processor on either side matches nothing.
    const struct {
        const char* Name;
        const char* TargetDevice;
        const char* ProjectProcessor;
        const char* DeviceProcessor; // the device's processor part; "" for none
        bool Offered;
    } cases[] = {
        {"targets the device", "kl3s400", "", "", true},
        {"targets another device", "KL3S1000", "", "", false},
        {"built for the device's processor", "KL3S1000", "vrx4100a", "VRX4100A", true},
        {"built for another processor", "KL3S1000", "VRX51", "VRX4100A", false},
        {"the device has no processor", "KL3S1000", "VRX4100A", "", false},
        {"a processor without name", "KL3S1000", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->ProjectLinks.clear();
        Link->Configurations.clear();
        Link->Device->ProcessorName = c.DeviceProcessor;
        auto embedded = TPanelProject::Create("/sw/App.PrjEmb", true);
        embedded->TargetDevice = c.TargetDevice;
        embedded->Processor = c.ProjectProcessor;
        // The embedded project is added first, so when it is offered it is listed first. The Board
        // project is added after it in every case and is always listed.
        AddProject("/sw/App.PrjEmb", "\"VRX4100A\"", embedded);
        AddProject("/designs/Board.PrjFpg", "\"Debug\"");
        Panel->FillConfigurationCombo();
        if (c.Offered)
            EXPECT_THAT(Shown(), ElementsAre("App / VRX4100A", "Board / Debug"));
        else
            EXPECT_THAT(Shown(), ElementsAre("Board / Debug"));
    }
}

TEST_F(ConfigurationComboTest, WithoutConfigurationsTheDisabledPlaceholderIsSelected) {
    // An empty configuration text gives no entries, so the fill adds only the placeholder, selects
    // it and disables the combo; Refresh must keep the combo disabled.
    AddProject("/designs/Board.PrjFpg", "");
    Panel->FillConfigurationCombo();
    EXPECT_THAT(Shown(), ElementsAre(std::string("(") + kComboPlaceholderItem + ")"));
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_FALSE(Combo->GetEnabled());
    Panel->Refresh();
    EXPECT_FALSE(Combo->GetEnabled());
    // Choosing the placeholder binds nothing.
    Panel->ConfigurationComboChange(Combo);
    // The handler queues nothing for the placeholder: even after Pump, no binding is recorded.
    Pump();
    EXPECT_THAT(Link->Assigned, IsEmpty());
}

TEST_F(ConfigurationComboTest, TheBoundConfigurationIsSelectedWithItsProjectAsHint) {
    AddProject("/designs/a/Board.PrjFpg", "\"Debug\", \"Release\"");
    AddProject("/designs/b/Board.PrjFpg", "\"Release\"");
    // Entries: index 0 is a's Debug, 1 is a's Release and 2 is b's Release. The bound path and
    // configuration are compared without case, so "/designs/B/board.prjfpg" with "RELEASE" selects
    // 2, and the hint is the path as the workspace holds it. An unknown configuration, or no bound
    // project, selects -1 and clears the hint.
    const struct {
        const char* ProjectPath; // "" for no bound project
        const char* Configuration;
        int Selected;
        const char* Hint;
    } cases[] = {
        {"/designs/B/board.prjfpg", "RELEASE", 2, "/designs/b/Board.PrjFpg"},
        {"/designs/a/Board.PrjFpg", "Release", 1, "/designs/a/Board.PrjFpg"},
        {"/designs/a/Board.PrjFpg", "Slow", -1, ""},
        {"", "Release", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ProjectPath) + " " + c.Configuration);
        Link->Project = *c.ProjectPath ? TPanelProject::Create(c.ProjectPath) : nullptr;
        Link->Configuration = c.Configuration;
        Panel->FillConfigurationCombo();
        EXPECT_EQ(Combo->GetItemIndex(), c.Selected);
        EXPECT_EQ(Combo->GetHint(), c.Hint);
    }
}

TEST_F(ConfigurationComboTest, TheComboIsEnabledWhileIdleWithAMatchingProject) {
    AddProject("/designs/Board.PrjFpg", "\"Debug\"");
    // The combo is enabled only when the workspace is not busy and the link has a matching
    // project.
    const struct {
        bool Busy;
        bool Matching;
        bool Enabled;
    } cases[] = {
        {false, true, true},
        {true, true, false},
        {false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Busy) + " " + std::to_string(c.Matching));
        Workspace->Busy = c.Busy;
        Link->MatchingProject = c.Matching;
        Panel->FillConfigurationCombo();
        EXPECT_EQ(Combo->GetEnabled(), c.Enabled);
        // The state is flipped by hand so that Refresh must work it out again instead of keeping
        // what the fill set.
        Combo->SetEnabled(!c.Enabled);
        Panel->Refresh();
        EXPECT_EQ(Combo->GetEnabled(), c.Enabled);
    }
}

// The binding rebuilds the rows and with them the combo, so it waits for the handler to return.
TEST_F(ConfigurationComboTest, AChosenConfigurationIsBoundAfterTheChangeHandlerReturned) {
    AddProject("/designs/Board.PrjFpg", "\"Debug\", \"Release\"");
    Panel->FillConfigurationCombo();
    // Pump runs the queued work, and filling has queued no binding.
    Pump();
    EXPECT_THAT(Link->Assigned, IsEmpty()) << "filling binds nothing";
    Combo->SetItemIndex(1);
    Panel->ConfigurationComboChange(Combo);
    // Right after the handler returns, nothing is bound and no notification has been sent; the
    // work runs only from the queue on Pump.
    EXPECT_THAT(Link->Assigned, IsEmpty());
    EXPECT_THAT(Workspace->Notifications, IsEmpty());
    Pump();
    // The double records each binding as "path | configuration", and the workspace receives
    // notifications 1 and 2 in that order.
    EXPECT_THAT(Link->Assigned, ElementsAre("/designs/Board.PrjFpg | Release"));
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2));

    // Another sender than the combo changes nothing.
    Panel->ConfigurationComboChange(Panel);
    Pump();
    EXPECT_EQ(Link->Assigned.size(), 1u);
}

TEST_F(ConfigurationComboTest, TheUpdateIsClosedWhenTheBindingFails) {
    AddProject("/designs/Board.PrjFpg", "\"Debug\"");
    Panel->FillConfigurationCombo();
    Combo->SetItemIndex(0);
    // The link double's Assigning hook runs during the binding, and here it throws.
    Link->Assigning = [] { throw std::runtime_error("the project cannot be bound"); };
    Panel->ConfigurationComboChange(Combo);
    std::vector<std::string> errors;
    // The application's exception handler is swapped for a recorder so that the failure is caught
    // once it reaches the application from the pumped work.
    vcl::SetApplicationHandleException([&errors](vcl::TObject*) { errors.push_back("raised"); });
    Pump();
    // The usual handler is put back because the recorder refers to this test's local vector.
    vcl::SetApplicationHandleException(
        [](vcl::TObject* sender) { vcl::Application().HandleException(sender); });
    // Both notifications are still sent although the binding threw, and the error reaches the
    // handler exactly once.
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2));
    EXPECT_THAT(errors, ElementsAre("raised"));
}

TEST_F(ConfigurationComboTest, TheBindingsErrorWinsOverAFailingEndOfTheUpdate) {
    AddProject("/designs/Board.PrjFpg", "\"Debug\"");
    Panel->FillConfigurationCombo();
    Combo->SetItemIndex(0);
    Link->Assigning = [] { throw std::runtime_error("the project cannot be bound"); };
    // Notification 2 throws as well, so the binding and the step after it both fail.
    Workspace->OnNotification = [](int32_t code) {
        if (code == 2)
            throw std::runtime_error("the rows cannot be redrawn");
    };
    Panel->ConfigurationComboChange(Combo);
    std::vector<std::string> errors;
    vcl::SetApplicationHandleException([&errors](vcl::TObject*) {
        try {
            // Rethrowing the current exception inside the handler is how the recorder reads its
            // message.
            throw;
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    });
    Pump();
    vcl::SetApplicationHandleException(
        [](vcl::TObject* sender) { vcl::Application().HandleException(sender); });
    // The hook is cleared so that nothing later in the test or in teardown throws from it.
    Workspace->OnNotification = nullptr;
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2));
    // Only the binding's error reaches the handler; the later one, from notification 2, is left in
    // the thread's error info.
    EXPECT_THAT(errors, ElementsAre("the project cannot be bound"));
    rtl::TErrorInfo kept;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(kept)) << "the second error is kept, not lost";
    EXPECT_EQ(kept.Description, "the rows cannot be redrawn");
}

TEST_F(ConfigurationComboTest, TheBindingMayFreeThePanelAndItsCombo) {
    // The link is put on the port's hard devices and the rows are rebuilt, so this panel belongs
    // to the row; the fixture's own Panel is not used here.
    Port->HardDevices = {Link};
    Row->RebuildRows(kChannelHardFlag);
    auto* shown = static_cast<TDeviceLinkPanel_Hard*>(Row->GetRowPanel(pcHard, 0));
    AddProject("/designs/Board.PrjFpg", "\"Debug\"");
    shown->FillConfigurationCombo();
    shown->GetConfigurationCombo()->SetItemIndex(0);
    // The binding removes the device and rebuilds the rows, which frees the panel whose handler
    // queued it.
    Link->Assigning = [this] {
        Port->HardDevices.clear();
        Row->RebuildRows(kChannelHardFlag);
    };
    shown->ConfigurationComboChange(shown->GetConfigurationCombo());
    Pump();
    // After Pump the row has no hard panel, yet the binding is recorded and both notifications are
    // sent, so the queued work runs to its end after the panel is gone.
    EXPECT_EQ(Row->GetRowPanelCount(pcHard), 0);
    EXPECT_THAT(Link->Assigned, ElementsAre("/designs/Board.PrjFpg | Debug"));
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2));
}

TEST_F(ConfigurationComboTest, TheOpenListDrawsEntriesWithTheirPathAndTheSelectionHighlighted) {
    AddProject("/designs/a/Board.PrjFpg", "\"Debug\"");
    AddProject("/designs/b/Board.PrjFpg", "\"Debug\"");
    Panel->FillConfigurationCombo();
    Combo->SetItemIndex(0);
    Combo->SetWidth(300);
    Pump();
    // The list is dropped down and pumped so that its window exists and has painted before the
    // capture.
    Combo->SetDroppedDown(true);
    Pump();
    auto* list = static_cast<TXPPopupListBox*>(Combo->GetPopupList());
    const auto shot = os::screen::CaptureWindow(list->GetHandle(), true);
    ASSERT_NE(shot, nullptr);
    const int rowHeight = list->RowHeight();
    const uint32_t highlight = os::gdi::ColorToPixel(vcl::ColorToRGB(vcl::clHighlight));
    const uint32_t window = os::gdi::ColorToPixel(vcl::ColorToRGB(vcl::clWindow));
    // The sampled column is 3 pixels in from the captured list's right edge, clear of the text.
    // The top byte is masked off so only the colour is compared: row 0, the selected one, must be
    // the highlight colour and row 1 the window colour.
    const int right = shot->Width() - 3;
    EXPECT_EQ(shot->Get(right, rowHeight / 2) & 0xFFFFFF, highlight);
    EXPECT_EQ(shot->Get(right, rowHeight + rowHeight / 2) & 0xFFFFFF, window);
    // The second row's text runs on past the bare entry text: its project's path follows.
    vcl::TCanvas* canvas = list->GetCanvas();
    // The canvas takes the panel's font so that the bare text's width is measured in that font.
    canvas->GetFont()->Assign(Panel->GetFont());
    const int bareWidth = canvas->TextWidth("Board / Debug");
    int lastInk = -1;
    // The loop finds the last column of any non-window pixel in row 1, leaving out the rightmost 2
    // columns. That column must lie more than 20 pixels past the bare text's width, which only the
    // appended path can reach.
    for (int x = 0; x < shot->Width() - 2; ++x)
        for (int y = rowHeight; y < 2 * rowHeight; ++y)
            if ((shot->Get(x, y) & 0xFFFFFF) != window)
                lastInk = std::max(lastInk, x);
    EXPECT_GT(lastInk, bareWidth + 20);
    // The list is closed again so that it is not left open for teardown.
    Combo->SetDroppedDown(false);
}

TEST_F(ConfigurationComboTest, EnteringTheComboMakesItsDeviceCurrent) {
    // Entering the combo calls the site's SelectDeviceLink once, with this panel's link.
    Panel->ConfigurationComboEnter(Combo);
    EXPECT_THAT(Site->Calls, ElementsAre("SelectDeviceLink"));
    EXPECT_EQ(Site->Selected.get(), static_cast<IDeviceLink*>(Link.get()));
}

} // namespace
} // namespace gorvik
