// The device panels of a port row: their layout, the device link in every child, clicks,
// double-clicks and host context menus, the drag of a hard device, the soft panel's program state
// and buttons, the drag object's picture, and rows rebuilt while a panel's own handler runs.
#include "DevicePanelsTestSupport.h"

#include "views/Manage_FlowControls.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/RTL/Rt_NameTables.h"
#include "os/Input.h"
#include "os/SystemInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace gorvik {
namespace {

using panelstest::TPanelBoardLink;
using panelstest::TPanelChainDevice;
using panelstest::TPanelCore;
using panelstest::TPanelHardLink;
using panelstest::TPanelSoftLink;
using rtl::ComPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives device panels on a port row through the shared fixture, which supplies the row, its port,
// the view's site, the workspace, two call logs and a message pump. Each test makes a row with
// MakeRow, with or without a port kind, then either builds a panel directly with MakePanel or lets
// Row->RebuildRows create panels from the port's device lists. Panels record their effects in two
// places: Calls receives commands and menus, and Site->Calls receives selection and context-port
// changes. Work a panel posts only shows up after Pump, so tests clear the logs, act, pump and
// then compare. The rebuild fixture hooks Vanish into menus or commands so that panels are freed
// while their own handlers are still running.
class DevicePanelsTest : public panelstest::DevicePanelsTestBase {
protected:
    // Each of the view's pictures filled with a colour of its own, so a copy tells which it was.
    void ColourSiteImages() {
        // Each kViewImages entry gets a 24-bit bitmap filled edge to edge with its own colour, so
        // any single pixel of a copy identifies the image it came from.
        for (size_t i = 0; i < kViewImages.size(); ++i) {
            vcl::TBitmap* bitmap = Site->GetImage(kViewImages[i].Name).GetBitmap();
            bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
            bitmap->GetCanvas()->GetBrush()->SetColor(SiteImageColour(kViewImages[i].Name));
            bitmap->GetCanvas()->FillRect(vcl::Rect(0, 0, bitmap->GetWidth(), bitmap->GetHeight()));
        }
    }
    // Colours step by 0x040404 from 0x102030 with the list index: index 0 gives 0x102030 and index
    // 1 gives 0x142434. A name not in the list yields black.
    static vcl::TColor SiteImageColour(std::string_view name) {
        for (size_t i = 0; i < kViewImages.size(); ++i)
            if (name == kViewImages[i].Name)
                return static_cast<vcl::TColor>(0x102030 + 0x040404 * i);
        return vcl::clBlack;
    }

    // Collects the tags of the panel's direct children in the panel's control order; the tests
    // compare these with TagOf to see which link each child carries.
    static std::vector<intptr_t> ChildTags(vcl::TWinControl* panel) {
        std::vector<intptr_t> tags;
        for (int i = 0; i < panel->GetControlCount(); ++i)
            tags.push_back(panel->GetControl(i)->GetTag());
        return tags;
    }
    // A child's tag holds its link's address, so this pointer cast gives the value each tag should
    // equal; a detached child's tag is 0.
    static intptr_t TagOf(IDeviceLink* link) { return reinterpret_cast<intptr_t>(link); }

    // Builds a soft link on the fixture's port whose core has the given kind, program file and
    // state, and gives it a chain device with the same name; that matching chain name is what lets
    // Download be enabled on a live port that has hardware.
    ComPtr<TPanelSoftLink> LiveSoftLink(uint8_t kind, std::string programFile, int32_t state) {
        auto link = OnPort(
            TPanelSoftLink::Create("VRX4100A", TPanelCore::WithProgram(kind, std::move(programFile), state)));
        link->ChainDevice = TPanelChainDevice::Create("VRX4100A");
        return link;
    }
    // A panel on the row: 0 a board's, 1 a hard device's, 2 a soft processor's.
    TDeviceLinkPanel* MakePanelOfKind(int kind) {
        if (kind == 0)
            return MakePanel<TDeviceLinkPanel_Board>(OnPort(TPanelBoardLink::Create("TRB2")).get(), 210);
        if (kind == 1)
            return MakePanel<TDeviceLinkPanel_Hard>(OnPort(TPanelHardLink::Create("KL3S400")).get(), 276);
        return MakePanel<TDeviceLinkPanel_Soft>(LiveSoftLink(eCoreKind_Processor_OCDS, "", 5).get(), 150);
    }
};

// ---- Layout -------------------------------------------------------------------------------------------

TEST_F(DevicePanelsTest, BoardAndSoftPanelsLayTheirControlsOut) {
    MakeRow();
    auto* board = MakePanel<TDeviceLinkPanel_Board>(OnPort(TPanelBoardLink::Create("TRB2")).get(), 210);
    board->SetBounds(40, 0, 210, 102);
    // Board panel at width 210: the 80-wide button sits at (210 - 80) / 2 = 65, 8 from the top,
    // and the caption starts at 8 + 70 = 78 and spans the full width.
    EXPECT_EQ(board->GetDeviceButton()->GetBoundsRect(), vcl::Bounds(65, 8, 80, 70));
    EXPECT_EQ(board->GetCaptionLabel()->GetBoundsRect(), vcl::Bounds(0, 78, 210, 16));

    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(LiveSoftLink(eCoreKind_Processor_OCDS, "", 5).get(), 150);
    soft->SetBounds(40, 0, 150, 234);
    // Soft panel at width 150: each label is inset 8 on both sides, giving 150 - 16 = 134, and the
    // labels stack 16 apart from the top.
    EXPECT_EQ(soft->GetCaptionLabel()->GetBoundsRect(), vcl::Bounds(8, 0, 134, 16));
    EXPECT_EQ(soft->GetKindLabel()->GetBoundsRect(), vcl::Bounds(8, 16, 134, 16));
    EXPECT_EQ(soft->GetStatusLabel()->GetBoundsRect(), vcl::Bounds(8, 32, 134, 16));
    // Below the labels come the button at (150 - 80) / 2 = 35 with top 52, Compile at 52 + 70 + 8
    // = 130, the program label at 130 + 24 + 4 = 158, and Download at 158 + 16 + 4 = 178.
    EXPECT_EQ(soft->GetDeviceButton()->GetBoundsRect(), vcl::Bounds(35, 52, 80, 70));
    EXPECT_EQ(soft->GetCompileButton()->GetBoundsRect(), vcl::Bounds(35, 130, 80, 24));
    EXPECT_EQ(soft->GetProgramLabel()->GetBoundsRect(), vcl::Bounds(8, 158, 134, 16));
    EXPECT_EQ(soft->GetDownloadButton()->GetBoundsRect(), vcl::Bounds(35, 178, 80, 40));
    // The outline surrounds the button column with 8 extra on each side, so left is 35 - 8 = 27
    // and width is 80 + 16 = 96; it stops 8 short of the panel's 234 height.
    EXPECT_EQ(soft->GetOutline()->GetBoundsRect(), vcl::Bounds(27, 0, 96, 226));
}

TEST_F(DevicePanelsTest, HardPanelCentresTheButtonAndSizesTheComboByItsWidth) {
    MakeRow();
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(OnPort(TPanelHardLink::Create("KL3S400")).get(), 276);
    // The combo is the panel width less 16 until that reaches 326. It then stays 326 and is
    // centred until the area reaches 806, after which it is 806 and centred. At width 600 it sits
    // at (600 - 326) / 2 = 137; at 821 it sits at 247 after integer division; at 1000 it sits at
    // (1000 - 806) / 2 = 97.
    const struct {
        int Width;
        int ComboLeft;
        int ComboWidth;
    } cases[] = {
        {276, 8, 260},                  // narrower than 326 + 16: the panel less 16
        {342, 8, 326},                  // exactly 326 + 16
        {600, 137, 326},                // 326 until the area is 806 wide
        {821, 247, 326}, {822, 8, 806}, // 806 + 16
        {1000, 97, 806},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        hard->SetBounds(40, 0, c.Width, 230);
        EXPECT_EQ(hard->GetFlowStrip()->GetTop(), 8);
        EXPECT_EQ(hard->GetFlowStrip()->GetAreaWidth(), c.Width - 16);
        // The 96-square button is centred with top 56. The caption follows at 56 + 96 + 4 = 156,
        // the second label at 172 and the combo at 192, each inset 8.
        EXPECT_EQ(hard->GetDeviceButton()->GetBoundsRect(), vcl::Bounds((c.Width - 96) / 2, 56, 96, 96));
        EXPECT_EQ(hard->GetCaptionLabel()->GetBoundsRect(), vcl::Bounds(8, 156, c.Width - 16, 16));
        EXPECT_EQ(hard->GetSecondLabel()->GetBoundsRect(), vcl::Bounds(8, 172, c.Width - 16, 16));
        EXPECT_EQ(hard->GetConfigurationCombo()->GetBoundsRect(),
                  vcl::Bounds(c.ComboLeft, 192, c.ComboWidth, 22));
    }
}

// ---- The link in every child ----------------------------------------------------------------------------

TEST_F(DevicePanelsTest, EveryChildCarriesTheLinkAndFollowsANewOne) {
    MakeRow();
    auto first = OnPort(TPanelHardLink::Create("KL3S400"));
    auto second = OnPort(TPanelHardLink::Create("KL3S1000"));
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(first.get(), 276);
    auto softLink = LiveSoftLink(eCoreKind_Instrument, "", 5);
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(softLink.get(), 150);
    // Every child of the soft panel carries the link's address as its tag, not only the controls
    // the panel exposes.
    EXPECT_THAT(ChildTags(soft), ::testing::Each(TagOf(softLink.get())));
    for (vcl::TControl* child :
         std::initializer_list<vcl::TControl*>{hard->GetDeviceButton(), hard->GetCaptionLabel(),
                                               hard->GetSecondLabel(), hard->GetConfigurationCombo()})
        EXPECT_EQ(child->GetTag(), TagOf(first.get()));
    // The flow strip receives the link through its hard interface rather than through a tag.
    EXPECT_EQ(hard->GetFlowStrip()->GetHardLink(), static_cast<IDeviceLink_Hard*>(first.get()));

    // Setting a new link retags every child and repoints the flow strip, so no child still names
    // the first device.
    hard->SetDeviceLink(second.get());
    EXPECT_THAT(ChildTags(hard), ::testing::Each(TagOf(second.get())));
    EXPECT_EQ(hard->GetFlowStrip()->GetHardLink(), static_cast<IDeviceLink_Hard*>(second.get()));
}

TEST_F(DevicePanelsTest, PanelsHoldTheirLinkUntilDetachClearsLinkAndTags) {
    MakeRow();
    auto link = OnPort(TPanelHardLink::Create("KL3S400"));
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(link.get(), 276);
    IDeviceLink* held = link.get();
    // From here only the panel's reference keeps the link alive, so the successful GetDeviceName
    // below shows the panel holds a reference of its own.
    link = nullptr; // the panel's reference is now the only one
    std::u16string name;
    ASSERT_EQ(held->GetDeviceName(name), rtl::S_OK);
    EXPECT_EQ(name, u"KL3S400");

    // Detach clears the link, sets every child's tag to 0 and empties the flow strip.
    hard->Detach();
    EXPECT_EQ(hard->GetDeviceLink(), nullptr);
    EXPECT_THAT(ChildTags(hard), ::testing::Each(0));
    EXPECT_EQ(hard->GetFlowStrip()->GetHardLink(), nullptr);
    // Nothing is selected from a detached panel.
    hard->ButtonClick(hard->GetDeviceButton());
    EXPECT_THAT(Site->Calls, IsEmpty());
}

// ---- Clicks, double-clicks and menus ---------------------------------------------------------------------

TEST_F(DevicePanelsTest, AClickSelectsTheDeviceUnlessARunIsReported) {
    MakeRow();
    auto link = OnPort(TPanelHardLink::Create("KL3S400"));
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(link.get(), 276);
    // A click selects the link and wraps the selection between setting and then clearing the
    // site's context port.
    hard->ButtonClick(hard->GetDeviceButton());
    EXPECT_THAT(Site->Calls, ElementsAre("SelectDeviceLink", "SetContextPort port", "SetContextPort nil"));
    EXPECT_EQ(Site->Selected.get(), static_cast<IDeviceLink*>(link.get()));

    Site->Calls.clear();
    // While the site reports a run, a click does nothing at all, not even a selection.
    Site->RunReported = true;
    hard->ButtonClick(hard->GetDeviceButton());
    EXPECT_THAT(Site->Calls, IsEmpty());
}

TEST_F(DevicePanelsTest, ADoubleClickRunsTheDeviceActionOnLivePortsOnly) {
    const struct {
        int Kind; // 0 board, 1 hard, 2 soft
        uint8_t PortKind;
        std::vector<std::string> Commands;
        std::vector<std::string> SiteCalls;
    } cases[] = {
        {0,
         kPortKindLive,
         {"RunDeviceAction Target=BoardDevice|Action=OnDblClick"},
         {"SelectDeviceLink", "SetContextPort port", "SetContextPort nil"}},
        {1,
         kPortKindLive,
         {"RunDeviceAction Target=HardDevice|Action=OnDblClick"},
         {"SelectDeviceLink", "SetContextPort port", "SetContextPort nil"}},
        {2,
         kPortKindLive,
         {"RunDeviceAction Target=SoftDevice|Action=OnDblClick"},
         {"SelectDeviceLink", "SetContextPort port", "SetContextPort nil"}},
        // Elsewhere the device is only selected, and the context port stays.
        {1, kPortKindVirtual, {}, {"SelectDeviceLink", "SetContextPort port"}},
        {2, kPortKindStored, {}, {"SelectDeviceLink", "SetContextPort port"}},
    };
    // Each case builds a fresh row of its port kind, so panels from earlier cases do not reach the
    // logs.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " on port kind " + std::to_string(c.PortKind));
        MakeRow(c.PortKind);
        TDeviceLinkPanel* panel = MakePanelOfKind(c.Kind);
        // The logs are cleared after the panel is made, so only the double-click's effects are
        // compared.
        Calls.clear();
        Site->Calls.clear();
        panel->ButtonDblClick(panel->GetDeviceButton());
        EXPECT_THAT(Calls, IsEmpty()) << "the action waits for the mouse handler to return";
        // Pump delivers the posted work. Only on a live port does it run the device action and
        // clear the context port afterwards.
        Pump();
        EXPECT_EQ(Calls, c.Commands);
        EXPECT_EQ(Site->Calls, c.SiteCalls);
    }
}

TEST_F(DevicePanelsTest, ContextMenusAreNamedByKindAndTheSoftDevicesPlace) {
    const struct {
        int Kind; // 0 board, 1 hard, 2 soft
        int32_t SoftIndex;
        bool RunReported;
        std::vector<std::string> Calls;
        bool Handled;
    } cases[] = {
        {0, -1, false, {"InvalidateCachedLists", "Menu MNGorvik_CurrentBoard"}, true},
        {1, -1, false, {"InvalidateCachedLists", "Menu MNGorvik_CurrentDevice"}, true},
        {2, 0, false, {"InvalidateCachedLists", "Menu MNGorvik_Processor_1"}, true},
        {2, 2, false, {"InvalidateCachedLists", "Menu MNGorvik_Processor_3"}, true},
        // A soft device that is not among the shown ones has no menu.
        {2, -1, false, {}, true},
        {1, -1, true, {}, false},
    };
    // Soft menus are named by the site's current soft index plus one, so index 0 gives
    // MNGorvik_Processor_1 and index 2 gives MNGorvik_Processor_3. Every menu shown is preceded by
    // InvalidateCachedLists.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " at " + std::to_string(c.SoftIndex));
        MakeRow(kPortKindVirtual);
        TDeviceLinkPanel* panel = MakePanelOfKind(c.Kind);
        Calls.clear();
        Site->Calls.clear();
        Site->CurrentSoftDeviceIndex = c.SoftIndex;
        Site->RunReported = c.RunReported;
        bool handled = false;
        // The popup counts as handled even when a soft device outside the shown list gets no menu;
        // only a reported run leaves it unhandled.
        panel->ButtonContextPopup(panel->GetDeviceButton(), vcl::Point(5, 5), handled);
        EXPECT_EQ(Calls, c.Calls);
        EXPECT_EQ(handled, c.Handled);
        // Unless a run is reported, the device is selected and the context port is set and
        // cleared, whether or not a menu follows.
        if (c.RunReported)
            EXPECT_THAT(Site->Calls, IsEmpty());
        else
            EXPECT_THAT(Site->Calls,
                        ElementsAre("SelectDeviceLink", "SetContextPort port", "SetContextPort nil"));
    }
}

TEST_F(DevicePanelsTest, ARightClickOnTheButtonOpensTheDevicesMenu) {
    MakeRow(kPortKindVirtual);
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(OnPort(TPanelHardLink::Create("KL3S400")).get(), 276);
    // Pending messages are pumped before synthetic input is sent to the button.
    Pump();
    os::TTestInput input;
    // A right click through the input layer reaches the panel's popup handler and opens the hard
    // device's menu.
    input.Click(hard->GetDeviceButton()->ClientToScreen(vcl::Point(48, 48)), nullptr,
                os::input::EButton::Right);
    EXPECT_THAT(Calls, ElementsAre("InvalidateCachedLists", "Menu MNGorvik_CurrentDevice"));
}

TEST_F(DevicePanelsTest, TheHardPanelsBackgroundLabelAndComboOpenThePortRowsMenu) {
    MakeRow(kPortKindVirtual);
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(OnPort(TPanelHardLink::Create("KL3S400")).get(), 276);
    // The panel itself, its second label and its combo pass their popups to the port row instead
    // of opening the device menu, which is why Calls stays empty.
    for (vcl::TControl* control :
         std::initializer_list<vcl::TControl*>{hard, hard->GetSecondLabel(), hard->GetConfigurationCombo()}) {
        Site->Calls.clear();
        bool handled = false;
        ASSERT_TRUE(control->OnContextPopup);
        control->OnContextPopup(control, vcl::Point(1, 1), handled);
        EXPECT_THAT(Site->Calls, ElementsAre("PortRowContextPopup"));
    }
    EXPECT_THAT(Calls, IsEmpty());
}

// ---- Dragging a hard device ----------------------------------------------------------------------------

TEST_F(DevicePanelsTest, AHardDeviceIsDraggedFromLivePortsAfterEightPixelsWithoutModifiers) {
    const struct {
        const char* Name;
        uint8_t PortKind;
        os::input::EButton Button;
        int Modifier; // a virtual key held, 0 for none
        int Dx, Dy;
        bool Drags;
    } cases[] = {
        {"eight across", kPortKindLive, os::input::EButton::Left, 0, 8, 0, true},
        {"eight down", kPortKindLive, os::input::EButton::Left, 0, 0, -8, true},
        {"seven each way", kPortKindLive, os::input::EButton::Left, 0, 7, 7, false},
        {"with Shift", kPortKindLive, os::input::EButton::Left, os::VK_SHIFT, 20, 0, false},
        {"with Ctrl", kPortKindLive, os::input::EButton::Left, os::VK_CONTROL, 20, 0, false},
        {"with Alt", kPortKindLive, os::input::EButton::Left, os::VK_MENU, 20, 0, false},
        {"right button", kPortKindLive, os::input::EButton::Right, 0, 20, 0, false},
        {"virtual port", kPortKindVirtual, os::input::EButton::Left, 0, 20, 0, false},
        {"stored port", kPortKindStored, os::input::EButton::Left, 0, 20, 0, false},
    };
    // A drag needs a live port, the left button, none of Shift, Ctrl or Alt, and a move of eight
    // pixels along one axis. Moving 8 across or 8 up starts one, but 7 on each axis does not, even
    // though that is about 9.9 pixels diagonally.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeRow(c.PortKind);
        auto link = OnPort(TPanelHardLink::Create("KL3S400"));
        auto* hard = MakePanel<TDeviceLinkPanel_Hard>(link.get(), 276);
        Pump();
        Site->Calls.clear();
        os::TTestInput input;
        const vcl::TPoint start = hard->GetDeviceButton()->ClientToScreen(vcl::Point(48, 48));
        // The modifier goes down before the press, so it is held for the whole gesture.
        if (c.Modifier)
            input.KeyDown(c.Modifier);
        input.MoveTo(start);
        input.Press(c.Button);
        input.MoveTo(vcl::Point(start.x + c.Dx, start.y + c.Dy));
        // When a drag starts, the site is asked exactly once to prepare the drag object; otherwise
        // it is never asked.
        const bool asked = std::count(Site->Calls.begin(), Site->Calls.end(), "PrepareDragObject") == 1;
        EXPECT_EQ(asked, c.Drags);
        EXPECT_EQ(hard->GetDeviceButton()->Dragging(), c.Drags);
        if (c.Drags) {
            // The prepared drag object carries the dragged link.
            EXPECT_EQ(Site->DragObject->GetDeviceLink(), static_cast<IDeviceLink*>(link.get()));
        }
        // Releasing the button ends any drag, and releasing the modifier means the next case
        // starts with no keys down.
        input.Release(c.Button);
        if (c.Modifier)
            input.KeyUp(c.Modifier);
        EXPECT_FALSE(hard->GetDeviceButton()->Dragging());
    }
}

TEST_F(DevicePanelsTest, ReleasingTheButtonDisarmsTheDrag) {
    MakeRow();
    auto* hard = MakePanel<TDeviceLinkPanel_Hard>(OnPort(TPanelHardLink::Create("KL3S400")).get(), 276);
    TXPButton* button = hard->GetDeviceButton();
    // After a press and a release, the later move finds nothing armed, so no drag starts and the
    // site is never asked to prepare one.
    hard->ButtonMouseDown(button, vcl::mbLeft, {}, 10, 10);
    hard->ButtonMouseUp(button, vcl::mbLeft, {}, 10, 10);
    hard->ButtonMouseMove(button, {}, 40, 40);
    EXPECT_FALSE(button->Dragging());
    EXPECT_THAT(Site->Calls, IsEmpty());
}

// The drop may come after a rebuild let the dragged link go: the drag object holds it.
TEST_F(DevicePanelsTest, TheDragObjectHoldsTheDraggedLinkUntilTheNextDrag) {
    auto link = TPanelHardLink::Create("KL3S400");
    // The count before the drag object takes the link is the baseline. SetDeviceLink adds one
    // reference, and replacing the link gives that reference back.
    const int32_t unheld = link->RefCount();
    TDragDeviceObject drag;
    drag.SetDeviceLink(link.get());
    EXPECT_EQ(link->RefCount(), unheld + 1);
    auto other = TPanelHardLink::Create("KL3S1000");
    drag.SetDeviceLink(other.get());
    EXPECT_EQ(link->RefCount(), unheld);
    // Clearing with nullptr is accepted and leaves the drag object without a link.
    drag.SetDeviceLink(nullptr);
    EXPECT_EQ(drag.GetDeviceLink(), nullptr);
}

TEST_F(DevicePanelsTest, TheDragImageIsACopyOfTheDevicesImageAndOnlyWhenThereIsOne) {
    auto pictured = TPanelHardLink::Create("KL3S400");
    // Only this device has an image, 40 by 30; the other has none.
    pictured->Device->MakeImage(40, 30, 0x00FF00, 0x0000FF);
    auto bare = TPanelHardLink::Create("KL3S1000");
    TDragDeviceObject drag;

    drag.SetDeviceLink(bare.get());
    EXPECT_EQ(drag.GetDeviceLink(), static_cast<IDeviceLink*>(bare.get()));
    // A link without an image leaves the drag image list empty.
    EXPECT_EQ(drag.GetDragImages()->GetCount(), 0);

    drag.SetDeviceLink(pictured.get());
    // With an image, the list holds a single entry of the same size, and its pixel at (5, 5) has
    // the second colour given to MakeImage.
    ASSERT_EQ(drag.GetDragImages()->GetCount(), 1);
    EXPECT_EQ(drag.GetDragImages()->GetWidth(), 40);
    EXPECT_EQ(drag.GetDragImages()->GetHeight(), 30);
    vcl::TBitmap image;
    drag.GetDragImages()->GetBitmap(0, &image);
    EXPECT_EQ(image.GetCanvas()->GetPixel(5, 5), static_cast<vcl::TColor>(0x0000FF));
    os::BITMAP info{};
    // GetObject can still read the device's bitmap handle afterwards, so the list holds a copy and
    // the device's image is untouched.
    EXPECT_NE(os::GetObject(pictured->Device->Image, sizeof info, &info), 0) << "the device keeps its image";

    // The next device without a picture does not show the previous one's.
    drag.SetDeviceLink(bare.get());
    EXPECT_EQ(drag.GetDragImages()->GetCount(), 0);
}

// ---- The soft panel ------------------------------------------------------------------------------------

TEST_F(DevicePanelsTest, TheSoftPanelsDownloadButtonFollowsTheProgramState) {
    const struct {
        uint8_t Kind;
        int32_t State;
        const char* Image;
        const char* Hint;
        bool Enabled;
    } cases[] = {
        {eCoreKind_Instrument, cpsUpToDate, "Image_DownloadUpToDate", "Download Up To Date: /fw/app.hex",
         true},
        {eCoreKind_Processor_OCDS, cpsOutOfDate, "Image_DownloadOutOfDate", "Download Old: /fw/app.hex",
         true},
        {eCoreKind_Processor_OCDS, cpsFileMissing, "Image_MissingNotFound", "Missing File: /fw/app.hex",
         true},
        {eCoreKind_Instrument, cpsNotComputed, "Image_HexNotSpecified", "", false},
        {eCoreKind_Processor_Normal, cpsUpToDate, "Image_NonDownloadUpToDate", "/fw/app.hex", true},
        {eCoreKind_Processor_Normal, cpsOutOfDate, "Image_NonDownloadOutOfDate", "/fw/app.hex", true},
        {eCoreKind_Processor_Normal, cpsFileMissing, "Image_MissingNotFound", "Missing File: /fw/app.hex",
         true},
        {eCoreKind_Processor_Normal, cpsNotComputed, "Image_HexNotSpecified", "", false},
    };
    MakeRow();
    // The site images are coloured once before the cases, so the pixel read from the download
    // button shows which image the refresh copied.
    ColourSiteImages();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Image) + " " + std::to_string(c.Kind));
        auto* soft =
            MakePanel<TDeviceLinkPanel_Soft>(LiveSoftLink(c.Kind, "/fw/app.hex", c.State).get(), 150);
        // The button starts in the opposite enabled state to the expected one, which proves that
        // Refresh sets it rather than leaving it as it was.
        soft->GetDownloadButton()->SetEnabled(!c.Enabled);
        soft->Refresh();
        // Compile stays enabled in every state.
        EXPECT_TRUE(soft->GetCompileButton()->GetEnabled());
        // The hint prefixes the program file according to the state, and a normal processor's
        // up-to-date or out-of-date hint is the bare path. With no computed state the hint is
        // empty and the button is disabled.
        EXPECT_EQ(soft->GetDownloadButton()->GetHint(), c.Hint);
        EXPECT_EQ(soft->GetDownloadButton()->GetEnabled(), c.Enabled);
        EXPECT_EQ(soft->GetDownloadButton()->GetBitmap()->GetCanvas()->GetPixel(3, 3),
                  SiteImageColour(c.Image));
    }
}

// Each device's refresh comes with every flow notice: the same state keeps the picture shown, and
// only a changed one is copied again.
TEST_F(DevicePanelsTest, TheDownloadPictureIsCopiedOnlyWhenTheProgramStateChangesIt) {
    MakeRow();
    ColourSiteImages();
    const auto link = LiveSoftLink(eCoreKind_Instrument, "/fw/app.hex", cpsUpToDate);
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(link.get(), 150);
    // The first Refresh copies the up-to-date picture; painting one pixel white then reveals
    // whether a later Refresh copies it again.
    soft->Refresh();
    vcl::TCanvas* shown = soft->GetDownloadButton()->GetBitmap()->GetCanvas();
    shown->SetPixel(3, 3, vcl::clWhite);
    soft->Refresh();
    EXPECT_EQ(shown->GetPixel(3, 3), vcl::clWhite) << "the same picture is not copied again";
    // Changing the core's program state makes the next Refresh copy the out-of-date picture over
    // the marked one.
    link->Core->ProgramState = cpsOutOfDate;
    soft->Refresh();
    EXPECT_EQ(soft->GetDownloadButton()->GetBitmap()->GetCanvas()->GetPixel(3, 3),
              SiteImageColour("Image_DownloadOutOfDate"));
}

TEST_F(DevicePanelsTest, TheSoftDeviceCanBeDownloadedOnlyWhenItIsReachable) {
    const struct {
        const char* Name;
        const char* ChainName; // nullptr: not on the chain
        uint8_t PortKind;
        bool Hardware;
        bool Enabled;
    } cases[] = {
        {"on the chain", "vrx4100a", kPortKindLive, true, true},
        {"another name on the chain", "VRX2000", kPortKindLive, true, false},
        {"not on the chain", nullptr, kPortKindLive, true, false},
        {"stored port", "VRX4100A", kPortKindStored, true, false},
        {"no hardware", "VRX4100A", kPortKindLive, false, false},
    };
    // The chain name is matched regardless of case, so vrx4100a matches the soft device VRX4100A
    // while VRX2000 does not. A missing chain device, a stored port or absent hardware each leave
    // Download disabled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeRow(c.PortKind);
        Workspace->HardwarePresent = c.Hardware;
        auto link = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
        // This replaces the matching chain device that LiveSoftLink supplied, or removes it when
        // the case has no chain name.
        link->ChainDevice = c.ChainName ? TPanelChainDevice::Create(c.ChainName) : nullptr;
        auto* soft = MakePanel<TDeviceLinkPanel_Soft>(link.get(), 150);
        soft->Refresh();
        EXPECT_EQ(soft->GetDownloadButton()->GetEnabled(), c.Enabled);
    }
}

TEST_F(DevicePanelsTest, ASoftDeviceWithoutCoreCanBeCompiledButNotDownloaded) {
    MakeRow();
    auto link = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(link.get(), 150);
    soft->Refresh();
    ASSERT_TRUE(soft->GetDownloadButton()->GetEnabled());
    // Without a core the panel still refreshes: Compile is re-enabled even after being switched
    // off by hand, while Download goes off.
    link->Core = nullptr;
    soft->GetCompileButton()->SetEnabled(false);
    soft->Refresh();
    EXPECT_TRUE(soft->GetCompileButton()->GetEnabled());
    EXPECT_FALSE(soft->GetDownloadButton()->GetEnabled());
}

TEST_F(DevicePanelsTest, CompileAndDownloadActOnTheCurrentSoftDevice) {
    MakeRow();
    auto link = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(link.get(), 150);
    // The commands act on the site's current soft device, which is set to this panel's link so the
    // logged names match it.
    Site->CurrentSoftDevice = link;
    soft->CompileClick(soft->GetCompileButton());
    EXPECT_THAT(Calls, IsEmpty()) << "the command waits for the mouse handler to return";
    Pump();
    // Download posts its work the same way; pumping after each button keeps the two commands in
    // order.
    soft->DownloadClick(soft->GetDownloadButton());
    Pump();
    EXPECT_THAT(Calls,
                ElementsAre("CompileSoftDeviceProgram VRX4100A", "DownloadSoftDeviceProgram VRX4100A"));
    // Each button selects the link and sets and clears the context port, giving one triple per
    // command.
    EXPECT_THAT(Site->Calls, ElementsAre("SelectDeviceLink", "SetContextPort port", "SetContextPort nil",
                                         "SelectDeviceLink", "SetContextPort port", "SetContextPort nil"));

    Calls.clear();
    // With a run reported, neither button posts anything.
    Site->RunReported = true;
    soft->CompileClick(soft->GetCompileButton());
    soft->DownloadClick(soft->GetDownloadButton());
    Pump();
    EXPECT_THAT(Calls, IsEmpty());
}

TEST_F(DevicePanelsTest, SoftPanelsStartWithTheirLabelsAndStyledButtons) {
    MakeRow();
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(LiveSoftLink(eCoreKind_Processor_OCDS, "", 5).get(), 150);
    // Before any Refresh the labels show placeholder captions, and both the program label and the
    // outline are hidden.
    EXPECT_EQ(soft->GetCaptionLabel()->GetCaption(), "Name");
    EXPECT_EQ(soft->GetKindLabel()->GetCaption(), "Kind");
    EXPECT_EQ(soft->GetStatusLabel()->GetCaption(), "Status");
    EXPECT_FALSE(soft->GetProgramLabel()->GetVisible());
    EXPECT_FALSE(soft->GetOutline()->GetVisible());
    EXPECT_EQ(soft->GetOutline()->GetPen()->GetStyle(), vcl::TPenStyle::psDot);
    EXPECT_EQ(soft->GetOutline()->GetPen()->GetColor(), ScaleColor(vcl::clBtnFace, 0.5));
    // Both buttons take colours derived from the button face: the frame is darkened by 40, the
    // body lightened by 15, and the hot states darken each of these further.
    for (TXPButton* button : {soft->GetCompileButton(), soft->GetDownloadButton()}) {
        EXPECT_TRUE(button->GetShowHint());
        EXPECT_EQ(button->GetFrameColor(), DarkenColor(vcl::clBtnFace, 40));
        EXPECT_EQ(button->GetColor(), LightenColor(vcl::clBtnFace, 15));
        EXPECT_EQ(button->GetHotColor(), DarkenColor(LightenColor(vcl::clBtnFace, 15), 15));
        EXPECT_EQ(button->GetHotFrameColor(), DarkenColor(DarkenColor(vcl::clBtnFace, 40), 20));
        EXPECT_EQ(button->GetDownColor(), vcl::clBtnFace);
        EXPECT_EQ(button->GetPressedColor(), vcl::clBtnFace);
    }
    EXPECT_EQ(soft->GetCompileButton()->GetCaption(), "Compile");
    EXPECT_EQ(soft->GetDownloadButton()->GetCaption(), "Download");
}

TEST_F(DevicePanelsTest, TheOutlineShowsOnRequestAndHidesForAnotherLink) {
    MakeRow();
    auto* soft = MakePanel<TDeviceLinkPanel_Soft>(LiveSoftLink(eCoreKind_Processor_OCDS, "", 5).get(), 150);
    // SetOutlineVisible shows the outline; handing the panel another link hides it again and
    // resets the flag.
    soft->SetOutlineVisible(true);
    EXPECT_TRUE(soft->GetOutlineVisible());
    EXPECT_TRUE(soft->GetOutline()->GetVisible());
    soft->SetDeviceLink(LiveSoftLink(eCoreKind_Instrument, "", 5).get());
    EXPECT_FALSE(soft->GetOutlineVisible());
    EXPECT_FALSE(soft->GetOutline()->GetVisible());
}

// A soft panel the row reuses for a core it does not fill shows nothing of the previous device.
TEST_F(DevicePanelsTest, AReusedSoftPanelStartsBlankForACoreOfAnotherKind) {
    MakeRow();
    auto nexus = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
    nexus->Core->Designator = "U7";
    nexus->Device->MakeImage(80, 70, 0x00FF00, 0x0000FF);
    // The row builds the panel from the port's soft list, so the second rebuild can hand the same
    // panel a new link.
    Port->SoftDevices = {nexus};
    Row->RebuildRows(kChannelSoftFlag);
    ASSERT_EQ(Row->GetRowPanelCount(pcSoft), 1);
    auto* soft = static_cast<TDeviceLinkPanel_Soft*>(Row->GetRowPanel(pcSoft, 0));
    // Filled from a processor core with a designator, a program and an image, every part checked
    // later starts out non-empty.
    soft->Refresh();
    ASSERT_EQ(soft->GetCaptionLabel()->GetCaption(), "U7");
    ASSERT_TRUE(soft->GetDownloadButton()->GetVisible());
    ASSERT_TRUE(soft->GetDownloadButton()->GetEnabled());
    ASSERT_TRUE(soft->GetCompileButton()->GetEnabled());
    ASSERT_FALSE(soft->GetDeviceButton()->GetBitmap()->GetEmpty());
    ASSERT_FALSE(soft->GetProgramLabel()->GetCaption().empty());

    // A data memory core, a kind the panel does not fill, goes through the same slot.
    auto memory = LiveSoftLink(eCoreKind_Memory_Data, "/fw/data.hex", cpsUpToDate);
    Port->SoftDevices = {memory};
    Row->RebuildRows(kChannelSoftFlag);
    ASSERT_EQ(Row->GetRowPanel(pcSoft, 0), soft) << "the panel is reused";
    // The panel must clear the captions and hints it does not fill for this kind instead of
    // keeping the processor's.
    for (TXPLabel* label :
         {soft->GetCaptionLabel(), soft->GetKindLabel(), soft->GetStatusLabel(), soft->GetProgramLabel()}) {
        EXPECT_EQ(label->GetCaption(), "");
        EXPECT_EQ(label->GetHint(), "");
    }
    // Every button's hint and picture are cleared as well.
    for (TXPButton* button : {soft->GetDeviceButton(), soft->GetCompileButton(), soft->GetDownloadButton()}) {
        EXPECT_EQ(button->GetHint(), "");
        EXPECT_TRUE(button->GetBitmap()->GetEmpty());
    }
    // Compile and Download of the previous core are gone: nothing can be clicked for it.
    for (TXPButton* button : {soft->GetCompileButton(), soft->GetDownloadButton()}) {
        SCOPED_TRACE(button->GetCaption());
        EXPECT_FALSE(button->GetVisible());
        EXPECT_FALSE(button->GetEnabled());
    }
}

// ---- Rows rebuilt while a panel's handler runs ------------------------------------------------------------

class DevicePanelsRebuildTest : public DevicePanelsTest {
protected:
    // A live row whose hard channel shows a device.
    TDeviceLinkPanel_Hard* HardPanelOfRow() {
        // The panel comes from the row's rebuild rather than from MakePanel, so Vanish can free it
        // through the row.
        MakeRow();
        Port->HardDevices = {OnPort(TPanelHardLink::Create("KL3S400"))};
        Row->RebuildRows(kChannelHardFlag);
        Pump();
        return static_cast<TDeviceLinkPanel_Hard*>(Row->GetRowPanel(pcHard, 0));
    }
    // Takes every device off the port and rebuilds the row, freeing its panels.
    std::function<void()> Vanish() {
        // The lambda captures the fixture, so it reads the current Port and Row whenever it runs,
        // whether inside a menu or inside a command.
        return [this] {
            Port->HardDevices.clear();
            Port->SoftDevices.clear();
            Row->RebuildRows(kAllChannelFlags);
        };
    }
};

TEST_F(DevicePanelsRebuildTest, TheMenusCommandsMayFreeThePanel) {
    TDeviceLinkPanel_Hard* hard = HardPanelOfRow();
    // MenuShowing runs while the menu is up, so the rebuild frees the panel whose popup handler is
    // still on the stack.
    MenuShowing = Vanish();
    os::TTestInput input;
    input.Click(hard->GetDeviceButton()->ClientToScreen(vcl::Point(48, 48)), nullptr,
                os::input::EButton::Right);
    // The panel is gone, yet the menu was logged and the selection triple completed, including
    // clearing the context port after the free.
    EXPECT_EQ(Row->GetRowPanelCount(pcHard), 0);
    EXPECT_THAT(Calls, ElementsAre("InvalidateCachedLists", "Menu MNGorvik_CurrentDevice"));
    EXPECT_THAT(Site->Calls, ElementsAre("SelectDeviceLink", "SetContextPort port", "SetContextPort nil"));
}

TEST_F(DevicePanelsRebuildTest, TheDoubleClicksActionMayFreeThePanel) {
    TDeviceLinkPanel_Hard* hard = HardPanelOfRow();
    // The command hook frees the panel from inside the posted device action.
    Commands->OnRun = Vanish();
    os::TTestInput input;
    // Once this real double click returns, the posted action has already run and the panel has
    // already been freed.
    input.DoubleClick(hard->GetDeviceButton()->ClientToScreen(vcl::Point(48, 48)));
    EXPECT_EQ(Row->GetRowPanelCount(pcHard), 0);
    EXPECT_THAT(Calls, ElementsAre("RunDeviceAction Target=HardDevice|Action=OnDblClick"));
    // The context port is still cleared last, after the panel has gone.
    EXPECT_EQ(Site->Calls.back(), "SetContextPort nil");
}

// A rebuild that frees the panel between the click and its work leaves the work to run all the same:
// it is the view's, holding the link and its port, and the context port goes afterwards.
TEST_F(DevicePanelsRebuildTest, WorkPostedByAPanelRunsAfterARebuildFreedIt) {
    const struct {
        const char* Name;
        bool Soft;
        const char* Command;
    } cases[] = {{"double-click", false, "RunDeviceAction Target=HardDevice|Action=OnDblClick"},
                 {"Compile", true, "CompileSoftDeviceProgram VRX4100A"}};
    // Each case makes a row holding one hard and one soft device, so either kind of panel can post
    // work.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Calls.clear();
        MakeRow();
        auto hardLink = OnPort(TPanelHardLink::Create("KL3S400"));
        auto softLink = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
        Port->HardDevices = {hardLink};
        Port->SoftDevices = {softLink};
        Row->RebuildRows(kAllChannelFlags);
        Pump();
        Site->CurrentSoftDevice = softLink;
        Site->Calls.clear();
        // The double-click or Compile only posts its work; Vanish then frees both panels before
        // any of it runs.
        if (c.Soft) {
            auto* soft = static_cast<TDeviceLinkPanel_Soft*>(Row->GetRowPanel(pcSoft, 0));
            soft->CompileClick(soft->GetCompileButton());
        } else {
            TDeviceLinkPanel* hard = Row->GetRowPanel(pcHard, 0);
            hard->ButtonDblClick(hard->GetDeviceButton());
        }
        Vanish()();
        ASSERT_EQ(Row->GetRowPanelCount(pcHard) + Row->GetRowPanelCount(pcSoft), 0);
        // Pumping afterwards still runs the single posted command, and the context port is cleared
        // last.
        Pump();
        EXPECT_THAT(Calls, ElementsAre(c.Command));
        EXPECT_EQ(Site->Calls.back(), "SetContextPort nil");
    }
}

// Work still waiting when the view goes is dropped with it, and lets go of its link there and then.
TEST_F(DevicePanelsRebuildTest, WorkPendingWhenTheViewGoesIsDroppedWithIt) {
    TDeviceLinkPanel_Hard* hard = HardPanelOfRow();
    // The test's own reference keeps the link alive through the view's free, so its count can
    // still be read.
    const ComPtr<TPanelHardLink> link(static_cast<TPanelHardLink*>(hard->GetDeviceLink()));
    Calls.clear();
    hard->ButtonDblClick(hard->GetDeviceButton());
    // Freeing the form while the double-click is still pending drops that work.
    vcl::FreeObject(Form);
    Form = nullptr;
    // The count is taken after the free. Because Pump then neither logs a command nor lowers the
    // count, the work had already released the link when the form went.
    const int32_t held = link->RefCount();
    Pump();
    EXPECT_THAT(Calls, IsEmpty());
    EXPECT_EQ(link->RefCount(), held) << "the work let the link go with the view";
}

TEST_F(DevicePanelsRebuildTest, TheSoftDevicesDownloadMayFreeThePanel) {
    MakeRow();
    auto link = LiveSoftLink(eCoreKind_Processor_OCDS, "/fw/app.hex", cpsUpToDate);
    Port->SoftDevices = {link};
    Row->RebuildRows(kChannelSoftFlag);
    Pump();
    auto* soft = static_cast<TDeviceLinkPanel_Soft*>(Row->GetRowPanel(pcSoft, 0));
    ASSERT_TRUE(soft->GetDownloadButton()->GetVisible());
    Site->CurrentSoftDevice = link;
    // Running the download command frees the row's soft panel from inside the button's own click.
    Commands->OnRun = Vanish();
    os::TTestInput input;
    input.Click(soft->GetDownloadButton()->ClientToScreen(vcl::Point(40, 20)));
    // The panel is gone, yet exactly one download ran and the context port was still cleared.
    EXPECT_EQ(Row->GetRowPanelCount(pcSoft), 0);
    EXPECT_THAT(Calls, ElementsAre("DownloadSoftDeviceProgram VRX4100A"));
    EXPECT_THAT(Site->Calls, ElementsAre("SelectDeviceLink", "SetContextPort port", "SetContextPort nil"));
}

TEST_F(DevicePanelsRebuildTest, TheFormMayFreeThePanelsChildrenFirst) {
    TDeviceLinkPanel_Hard* hard = HardPanelOfRow();
    auto project = panelstest::TPanelProjectLink::Create("/designs/Board.PrjFpg");
    // The project link is listed on the workspace and named in the device's configuration, so
    // filling the combo creates entries that reference it.
    Workspace->ProjectLinks = {project};
    static_cast<TPanelHardLink*>(hard->GetDeviceLink())->Configurations = {{project->Path, "\"Debug\""}};
    // The count before filling is the baseline the form's free must return to.
    const int32_t unused = project->RefCount();
    hard->FillConfigurationCombo();
    // Filling the combo holds the project link through its entries.
    ASSERT_GT(project->RefCount(), unused);
    // The form frees what it owns from the last made: the combo and labels before their panel.
    vcl::FreeObject(Form);
    Form = nullptr;
    EXPECT_EQ(project->RefCount(), unused) << "the combo's entries went with the panel";
}

} // namespace
} // namespace gorvik
