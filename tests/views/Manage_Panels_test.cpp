// The port row of the Devices view over devices of the JTAG device library stand-in: the width and
// layout of its channels, panels reused by position, the captions of boards and hard devices, the
// status texts of hard and soft devices, the placeholders, the program names of soft devices, the
// drop of a hard device onto the virtual port, and the row after the host closed.
#include "Manage_Panels_TestSupport.h"

#include "common/MessageDialogUser.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_WindowHelpers.h"
#include "devices/RTL/Rt_NameTables.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "views/Manage_FlowControls.h"

#include <gtest/gtest.h>

namespace manage_panels_test {
namespace {

using gorvik::TDeviceLinkPanel;
using gorvik::TDeviceLinkPanel_Hard;
using gorvik::TDeviceLinkPanel_Soft;
using gorvik::TNexusPortPanel;

// Collects the bounds of one channel's panels in the row's own order, so a test can compare a
// whole channel layout against one vector of expected rectangles; a channel without panels gives
// an empty vector.
std::vector<vcl::TRect> PanelBounds(TNexusPortPanel* row, int32_t channel) {
    std::vector<vcl::TRect> bounds;
    for (int32_t i = 0; i < row->GetRowPanelCount(channel); ++i)
        bounds.push_back(row->GetRowPanel(channel, i)->GetBoundsRect());
    return bounds;
}

// Returns the soft channel's panel at the index as the soft panel type, or nullptr when the panel
// there is of another type; the soft status and program tests assert it is not null before using
// it.
TDeviceLinkPanel_Soft* SoftPanel(TNexusPortPanel* row, int32_t index) {
    return dynamic_cast<TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, index));
}

// Same as SoftPanel for the hard channel: nullptr when the panel at that index is not a hard
// panel.
TDeviceLinkPanel_Hard* HardPanel(TNexusPortPanel* row, int32_t index) {
    return dynamic_cast<TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::pcHard, index));
}

// ---- Firmware versions ---------------------------------------------------------------------------------

TEST(FirmwareVersion, ShowsThreeNumbersWithTheLastPaddedToTwoDigits) {
    // Each case pairs a packed version with its text: 0x00010203 gives V1.2.03 and 0x000A0B0C
    // gives V10.11.12, which are the three low bytes in decimal with the last padded to two
    // digits; 0 and 0xFFFFFFFF both give empty text.
    struct TCase {
        uint32_t Version;
        const char* Text;
    };
    for (const TCase& c : {TCase{0x00010203, "V1.2.03"}, TCase{0x00020100, "V2.1.00"}, TCase{0x000A0B0C, "V10.11.12"},
                           TCase{0x00FF0063, "V255.0.99"}, TCase{0, ""}, TCase{0xFFFFFFFF, ""}}) {
        // The version is printed with any failure, so the failing case can be told apart inside
        // the loop.
        SCOPED_TRACE(c.Version);
        EXPECT_EQ(gorvik::FormatFirmwareVersion(c.Version), c.Text);
    }
}

// ---- Width and layout ----------------------------------------------------------------------------------

TEST_F(PortRowTest, PanelsShareTheWidthBetweenTheMarginsRoundedHalvesToEven) {
    // Each case fixes how many devices the virtual port gets, the row width, the channel to
    // inspect and the rectangles its panels must have.
    struct TCase {
        const char* Name;
        int32_t Hard;
        int32_t Soft;
        int32_t Width;
        int32_t Channel;
        std::vector<vcl::TRect> Expected;
    };
    // A 40-pixel margin on each side leaves the width minus 80. 530 gives 450, split into three
    // soft panels of 150 at 40, 190 and 340. 633 gives 553, and half of it, 276.5, rounds to the
    // even 276. 635 gives 555, and 277.5 rounds to the even 278, so the second panel starts at
    // 318. 356 gives one panel of 276.
    const std::vector<TCase> cases = {
        {"three soft devices in 530", 0, 3, 530, gorvik::pcSoft,
         {vcl::Bounds(40, 354, 150, 234), vcl::Bounds(190, 354, 150, 234), vcl::Bounds(340, 354, 150, 234)}},
        {"two hard devices in 633 (276.5)", 2, 0, 633, gorvik::pcHard,
         {vcl::Bounds(40, 124, 276, 230), vcl::Bounds(316, 124, 276, 230)}},
        {"two hard devices in 635 (277.5)", 2, 0, 635, gorvik::pcHard,
         {vcl::Bounds(40, 124, 278, 230), vcl::Bounds(318, 124, 278, 230)}},
        {"one hard device at its natural width", 1, 0, 356, gorvik::pcHard, {vcl::Bounds(40, 124, 276, 230)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The virtual port is emptied each round so that a case's devices do not add to those of
        // the case before.
        Virtual->ClearDevices();
        for (int32_t i = 0; i < c.Hard; ++i)
            AddHard(Virtual, i, "KX100");
        for (int32_t i = 0; i < c.Soft; ++i)
            AddSoft(Virtual, i, "VRX4100A");
        TNexusPortPanel* row = MakeRow(Virtual.get());
        // Left 12 and the case's width are set here; the row keeps its own top and takes the fixed
        // row height, which the next check compares.
        gorvik::SetPortPanelBounds(row, 12, c.Width);
        EXPECT_TRUE(row->GetVisible());
        EXPECT_EQ(row->GetBoundsRect(), vcl::Bounds(12, row->GetTop(), c.Width, gorvik::kPortRowHeight));
        EXPECT_EQ(PanelBounds(row, c.Channel), c.Expected);
        // Each row is freed at the end of its round so that rows of earlier cases do not stay on
        // the form.
        vcl::FreeObject(row);
    }
}

TEST_F(PortRowTest, NaturalWidthIsTheWidestChannelPlusMarginsElseWhatThePortKindGives) {
    // A live port without devices is hidden; with one hard device it is 276 + 80 wide.
    TNexusPortPanel* empty = MakeRow(Live.get());
    EXPECT_EQ(empty->GetNaturalWidth(), 0);
    // The row is placed with width 0 before its visibility is checked, because the check follows
    // the layout step.
    gorvik::SetPortPanelBounds(empty, 0, 0);
    EXPECT_FALSE(empty->GetVisible());

    AddHard(Live, 0, "KX100");
    TNexusPortPanel* one = MakeRow(Live.get());
    EXPECT_EQ(one->GetNaturalWidth(), 356);

    // Three soft panels (450) are wider than one hard panel (276).
    for (int32_t i = 0; i < 3; ++i)
        AddSoft(Live, i, "VRX4100A");
    // Only the soft channel is rebuilt, because the hard panel already exists from construction.
    // The natural width then follows the wider soft channel: 3 × 150 + 80 = 530.
    one->RebuildRows(gorvik::kChannelSoftFlag);
    EXPECT_EQ(one->GetNaturalWidth(), 3 * 150 + 80);

    // The placeholder port (stored, no devices) and a row without port are 1 wide.
    const auto stored = TRowPortDouble::Create("", gorvik::kPortKindStored);
    // The stored port has an empty id and no devices; a row made with nullptr has no port at all,
    // and both give 1.
    EXPECT_EQ(MakeRow(stored.get())->GetNaturalWidth(), 1);
    EXPECT_EQ(MakeRow(nullptr)->GetNaturalWidth(), 1);

    // The empty virtual port is as wide as its widest visible label and 16.
    TNexusPortPanel* virtualRow = MakeRow(Virtual.get());
    // Only visible labels count toward the widest, so a hidden placeholder's width never widens
    // the empty virtual row.
    int widest = 0;
    for (gorvik::TXPLabel* label : {virtualRow->GetCaptionLabel(), virtualRow->GetBoardPlaceholder(),
                                    virtualRow->GetHardPlaceholder(), virtualRow->GetSoftPlaceholder()})
        if (label->GetVisible())
            widest = std::max(widest, label->GetWidth());
    EXPECT_GT(widest, 0);
    EXPECT_EQ(virtualRow->GetNaturalWidth(), widest + 16);
}

// Channels without panels are left alone (no division by their count of zero), and a row narrower
// than its margins gives its panels no width rather than a negative one.
TEST_F(PortRowTest, LayoutSkipsEmptyChannelsAndNeverMakesANegativeWidth) {
    // Two hard panels in 356: 356 − 80 = 276, halved to 138, so the panels sit at 40 and 178.
    AddHard(Virtual, 0, "KX100");
    AddHard(Virtual, 1, "KX200");
    TNexusPortPanel* row = MakeRow(Virtual.get());
    gorvik::SetPortPanelBounds(row, 0, 356);
    EXPECT_EQ(PanelBounds(row, gorvik::pcHard),
              (std::vector<vcl::TRect>{vcl::Bounds(40, 124, 138, 230), vcl::Bounds(178, 124, 138, 230)}));

    // At width 50 the room between the margins is 50 − 80 = −30. It is clamped to 0, so both
    // panels keep left 40 with width 0, and the row stays visible because it still has devices.
    gorvik::SetPortPanelBounds(row, 0, 50);
    EXPECT_TRUE(row->GetVisible());
    for (const vcl::TRect& bounds : PanelBounds(row, gorvik::pcHard))
        EXPECT_EQ(bounds, vcl::Bounds(40, 124, 0, 230));
}

// ---- Rebuilding --------------------------------------------------------------------------------------

TEST_F(PortRowTest, TheSameDevicesMakeNoNewPanelsAndFewerFreeTheLastOnes) {
    // The first link is kept so that, after it is deleted from the port, a lookup by it can be
    // shown to find no panel.
    const auto first = AddHard(Live, 0, "KX100");
    AddHard(Live, 1, "KX200");
    AddSoft(Live, 0, "VRX4100A");
    TNexusPortPanel* row = MakeRow(Live.get());
    ASSERT_EQ(row->GetRowPanelCount(gorvik::pcHard), 2);
    const std::vector<TDeviceLinkPanel*> before = {row->GetRowPanel(gorvik::pcHard, 0),
                                                   row->GetRowPanel(gorvik::pcHard, 1)};
    // The form's component count shows whether a rebuild created or freed panels.
    const int components = Form->GetComponentCount();

    // With unchanged devices, a full rebuild leaves the component count and both panel pointers as
    // they were: panels are reused by their position.
    row->RebuildRows(gorvik::kAllChannelFlags);
    EXPECT_EQ(Form->GetComponentCount(), components);
    EXPECT_EQ(row->GetRowPanel(gorvik::pcHard, 0), before[0]);
    EXPECT_EQ(row->GetRowPanel(gorvik::pcHard, 1), before[1]);

    // One hard device fewer: the first panel takes the remaining link, the second goes.
    Live->DeleteHardDevice(0);
    row->RebuildRows(gorvik::kChannelHardFlag);
    ASSERT_EQ(row->GetRowPanelCount(gorvik::pcHard), 1);
    EXPECT_EQ(row->GetRowPanel(gorvik::pcHard, 0), before[0]);
    // The reused first panel now holds the link that moved to index 0, the one that used to be
    // second.
    EXPECT_TRUE(rtl::SameObject(row->GetRowPanel(gorvik::pcHard, 0)->GetDeviceLink(), Live->HardDevices[0].get()));
    // A lookup by the deleted link finds nothing, while the surviving link maps to the reused
    // panel.
    EXPECT_EQ(row->FindDevicePanel(gorvik::pcHard, first.get()), nullptr);
    EXPECT_EQ(row->FindDevicePanel(gorvik::pcHard, Live->HardDevices[0].get()), before[0]);
    // The second panel is freed from the form, so the count drops below the earlier one.
    EXPECT_LT(Form->GetComponentCount(), components);
    // Only the hard flag was passed, so the soft panel built with the row is untouched.
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcSoft), 1) << "the soft channel was not rebuilt";
}

TEST_F(PortRowTest, LinksWithoutADeviceAndSoftDevicesWithoutViewerOrActionGetNoPanel) {
    // This hard link is created with no device and joined to the live port by hand; it must get no
    // panel.
    const auto withoutDevice = THardLinkDouble::Create();
    withoutDevice->Port = Live;
    Live->AddHardDevice(withoutDevice.get());
    AddHard(Live, 0, "KX100");
    AddSoft(Live, 3, "CUSTOMCORE");
    AddSoft(Live, 4, "PLAINCORE");
    AddBoard(Live, 0, "KX200"); // a device, but no board controller
    TNexusPortPanel* row = MakeRow(Live.get());
    // The board added below the links has a device but no board controller, so the board channel
    // stays empty.
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcBoard), 0);
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 1);
    // Of the two soft devices added above, exactly one panel is made, and it shows the first soft
    // link.
    ASSERT_EQ(row->GetRowPanelCount(gorvik::pcSoft), 1);
    EXPECT_TRUE(rtl::SameObject(row->GetRowPanel(gorvik::pcSoft, 0)->GetDeviceLink(), Live->SoftDevices[0].get()));
}

// A panel freed by its owner before the row (the form goes first) leaves the row's lists.
TEST_F(PortRowTest, APanelFreedElsewhereLeavesTheRow) {
    AddHard(Live, 0, "KX100");
    AddHard(Live, 1, "KX200");
    TNexusPortPanel* row = MakeRow(Live.get());
    // The panel is freed directly, as its owner would free it, and must leave the row's list at
    // once. The count and the natural width then reflect one panel: 276 + 80 = 356.
    vcl::FreeObject(row->GetRowPanel(gorvik::pcHard, 1));
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 1);
    EXPECT_EQ(row->GetNaturalWidth(), 356);
    // A rebuild makes a fresh panel for the device whose panel was freed.
    row->RebuildRows(gorvik::kAllChannelFlags);
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 2);
}

// While a row is rebuilt, whoever asks reads its counts as 0; the flag clears also when the rebuild
// fails.
TEST_F(PortRowTest, WhileARowIsRebuiltItsCountsReadZero) {
    AddHard(Live, 0, "KX100");
    AddHard(Live, 1, "KX200");
    TNexusPortPanel* row = MakeRow(Live.get());
    std::vector<int32_t> seen;
    bool fail = false;
    // The callback runs on each hard device read during a rebuild and records the count that any
    // caller sees at that moment.
    Live->OnReadHardDevice = [&] {
        seen.push_back(row->GetRowPanelCount(gorvik::pcHard));
        if (fail)
            throw rtl::Exception("The chain could not be read");
    };
    row->RebuildRows(gorvik::kChannelHardFlag);
    // Two devices give two reads, and both saw 0 while the rebuild was under way; afterwards the
    // real count of 2 reads again.
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 2);

    fail = true;
    // The exception from the device read passes out of RebuildRows to the caller.
    EXPECT_THROW(row->RebuildRows(gorvik::kChannelHardFlag), rtl::Exception);
    Live->OnReadHardDevice = nullptr;
    // After the failed rebuild the count reads 2 again and not 0, so the rebuilding flag was
    // cleared on the exception path too.
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 2);
}

// ---- Captions --------------------------------------------------------------------------------------------

TEST_F(PortRowTest, HardDevicesAreCaptionedByFamilyAndNameOrAsGenericWithTheLibrarysName) {
    AddHard(Live, 0, "KX100");
    AddHard(Live, 2, "GenericDevice");
    TNexusPortPanel* row = MakeRow(Live.get());
    // A known device is captioned by family and name; the generic one is captioned by its id in
    // eight hex digits after a dollar sign.
    EXPECT_EQ(Text(row->GetRowPanel(gorvik::pcHard, 0)->GetCaptionLabel()), "Kestrel KX100");
    EXPECT_EQ(Text(row->GetRowPanel(gorvik::pcHard, 1)->GetCaptionLabel()), "Generic Device $0A0B0C0D");

    // The name map comes from the device manager. A name assigned there for the id and position
    // appears in parentheses after the next rebuild of the hard channel.
    ComPtr<gorvik::IGenericDeviceMap> map;
    rtl::CheckResult(Manager->GetIdNameMap(map.put()));
    ASSERT_NE(map, nullptr);
    rtl::CheckResult(map->AssignDeviceName(0x0A0B0C0D, 2, u"KL3S200"));
    row->RebuildRows(gorvik::kChannelHardFlag);
    EXPECT_EQ(Text(row->GetRowPanel(gorvik::pcHard, 1)->GetCaptionLabel()), "Generic Device $0A0B0C0D (KL3S200)");
}

TEST_F(PortRowTest, BoardsShowTheirFirmwareVersionAndARedCaptionWhenAnUpdateIsAvailable) {
    AddBoard(Live, 0, "TR9_CONTROLLER");
    AddBoard(Virtual, 0, "TR9_CONTROLLER");
    struct TCase {
        const char* Name;
        bool Update;
        vcl::TColor Colour;
    };
    // The update flag is set before each row is built, and the caption colour follows it: window
    // text when the firmware is current, red when an update is available.
    for (const TCase& c : {TCase{"current", false, vcl::clWindowText}, TCase{"update available", true, vcl::clRed}}) {
        SCOPED_TRACE(c.Name);
        Workspace->FirmwareUpdateAvailable = c.Update;
        TNexusPortPanel* row = MakeRow(Live.get());
        gorvik::TXPLabel* caption = row->GetRowPanel(gorvik::pcBoard, 0)->GetCaptionLabel();
        // The version follows the board's name after two blanks, in the V
        // major.minor.two-digit-patch form checked by the firmware version test.
        EXPECT_EQ(Text(caption), "TR9_CONTROLLER  V2.1.00");
        EXPECT_EQ(caption->GetFont()->GetColor(), c.Colour);
        // Off a chain the version is not read.
        TNexusPortPanel* detached = MakeRow(Virtual.get());
        EXPECT_EQ(Text(detached->GetRowPanel(gorvik::pcBoard, 0)->GetCaptionLabel()), "TR9_CONTROLLER");
    }
}

TEST_F(PortRowTest, ButtonsShowACopyOfTheDeviceImage) {
    const auto link = AddHard(Live, 0, "KX100");
    TNexusPortPanel* row = MakeRow(Live.get());
    vcl::TBitmap* shown = row->GetRowPanel(gorvik::pcHard, 0)->GetDeviceButton()->GetBitmap();
    os::HBITMAP image = nullptr;
    rtl::CheckResult(link->Device->GetImage(image));
    ASSERT_NE(image, nullptr);
    // The handles differ: the button holds its own copy of the bitmap, not the device's image
    // itself.
    EXPECT_NE(shown->GetHandle(), image);
    EXPECT_EQ(shown->GetWidth(), 96);
    // The pixel colour tells which device's image the button shows.
    EXPECT_EQ(vcl::ColorToRGB(shown->GetCanvas()->GetPixel(10, 10)), os::RGB(0x33, 0x66, 0xCC));
    // A panel taken over by another device shows that one's image, also when a soft panel
    // let its picture go with its previous device.
    Live->ClearDevices();
    AddHard(Live, 1, "KX200");
    const auto firstSoft = AddSoft(Live, 0, "VRX4100A", Core(1));
    row->RebuildRows(gorvik::kAllChannelFlags);
    // The same bitmap object now shows the other hard device's colour, because hard panel 0 was
    // reused for the new link and took its image.
    EXPECT_EQ(vcl::ColorToRGB(shown->GetCanvas()->GetPixel(10, 10)), os::RGB(0xCC, 0x66, 0x33));
    Live->SoftDevices = {};
    // The soft device list is replaced with a new link at another position, so the reused soft
    // panel must load the new device's picture.
    AddSoft(Live, 1, "VRX4100A", Core(1));
    row->RebuildRows(gorvik::kChannelSoftFlag);
    vcl::TBitmap* soft = row->GetRowPanel(gorvik::pcSoft, 0)->GetDeviceButton()->GetBitmap();
    // The soft picture must not be empty before a pixel is read from it.
    ASSERT_FALSE(soft->GetEmpty());
    EXPECT_EQ(vcl::ColorToRGB(soft->GetCanvas()->GetPixel(10, 10)), os::RGB(0x40, 0xA0, 0x40));
    // The device's image survives its panel.
    vcl::FreeObject(row);
    os::BITMAP info{};
    // GetObject returns nonzero only for a live GDI object, so the device's image outlives the
    // freed row and the copies its buttons held.
    EXPECT_NE(os::GetObject(image, sizeof info, &info), 0);
}

// ---- Status texts ----------------------------------------------------------------------------------------

TEST_F(PortRowTest, HardDevicesOnLivePortsShowTheirUserCodeOrElseTheirProgrammingState) {
    AddHard(Live, 0, "KX100"); // user code -1, programmed
    AddHard(Live, 1, "KX200"); // user code C0FFEE
    const auto offChain = AddHard(Live, 2, "GenericDevice");
    // The third device has no chain device, so its second label is shown but empty.
    offChain->ChainDevice = nullptr;
    TNexusPortPanel* row = MakeRow(Live.get());
    // The user code C0FFEE is padded with zeros to eight hex digits; a user code of −1 shows the
    // programming state instead.
    const std::vector<std::string> expected = {"Programmed", "User-Code:00C0FFEE", ""};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(HardPanel(row, i)->GetSecondLabel()->GetVisible());
        EXPECT_EQ(Text(HardPanel(row, i)->GetSecondLabel()), expected[static_cast<size_t>(i)]);
    }

    Workspace->HardwarePresent = false;
    // With hardware absent, a status update of the hard channel hides the second label.
    row->UpdateStatusTexts(gorvik::kChannelHardFlag);
    EXPECT_FALSE(HardPanel(row, 0)->GetSecondLabel()->GetVisible());
}

TEST_F(PortRowTest, SoftDevicesCompareTheChainWithTheDesign) {
    struct TCase {
        const char* Name;
        int32_t Position; // on the live chain; -1: no chain device
        uint8_t ExpectedKind; // 0: no expected core
        std::string Configuration;
        bool Project;
        std::string Status;
        vcl::TColor Colour;
        bool Bold;
        std::string NameLabel;
    };
    // Every failed comparison shows bold red: another core found, a missing processor, or nothing
    // expected while a project exists. With no configuration text, the expected name comes from
    // the library. A missing device of kind 2 shows no status, and the name label is empty when
    // another core is found.
    const std::vector<TCase> cases = {
        {"as designed", 0, 1, "VRX4100A", false, "Running", vcl::clWindowText, false, "U1"},
        {"another core found", 2, 1, "VRX4100A", false, "Expected: VRX4100A", vcl::clRed, true, ""},
        {"the library reference when no configuration", 2, 2, "", false, "Expected: VRX4100A", vcl::clRed, true, ""},
        {"a missing processor", -1, 1, "VRX4100A", false, "Missing", vcl::clRed, true, "U1"},
        {"a missing plain processor", -1, 2, "VRX4100A", false, "", vcl::clWindowText, false, "U1"},
        {"nothing expected with a project", 0, 0, "", true, "Expected: Nothing", vcl::clRed, true, "U1"},
        {"nothing expected without a project", 0, 0, "", false, "Running", vcl::clWindowText, false, "U1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Live->ClearDevices();
        // A position of −1 is clamped to 0 so the link still gets a place; the chain device is
        // then removed to make the device missing.
        const auto link = AddSoft(Live, std::max(c.Position, 0), "VRX4100A", Core(1));
        if (c.Position < 0)
            link->ChainDevice = nullptr;
        if (c.ExpectedKind != 0) {
            // The expected core gets the case's configuration text, and the status's expected name
            // comes from that text.
            link->SecondCore = Core(c.ExpectedKind);
            static_cast<TCoreDouble*>(link->SecondCore.get())->ConfigurationText = c.Configuration;
        }
        if (c.Project)
            link->Project = devicestest::TProjectDouble::Create("/work/Soft.PrjEmb");
        TNexusPortPanel* row = MakeRow(Live.get());
        TDeviceLinkPanel_Soft* panel = SoftPanel(row, 0);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->GetStatusLabel()->GetVisible());
        EXPECT_EQ(Text(panel->GetStatusLabel()), c.Status);
        EXPECT_EQ(panel->GetStatusLabel()->GetFont()->GetColor(), c.Colour);
        EXPECT_EQ(panel->GetStatusLabel()->GetFont()->GetStyle().Contains(vcl::fsBold), c.Bold);
        EXPECT_EQ(Text(panel->GetCaptionLabel()), c.NameLabel);
        EXPECT_EQ(Text(panel->GetKindLabel()), "VRX4100A");
        // Each device notice refreshes the texts: a status that stays shown is not hidden on the way.
        gorvik::TXPLabel* status = panel->GetStatusLabel();
        std::vector<os::WPARAM> changes;
        auto inherited = status->WindowProc;
        // Records the WParam of each visibility change message the status label gets, and passes
        // every message on to the previous handler.
        status->WindowProc = [&changes, inherited](vcl::TMessage& message) {
            if (message.Msg == vcl::CM_VISIBLECHANGED)
                changes.push_back(message.WParam);
            inherited(message);
        };
        row->UpdateStatusTexts(gorvik::kChannelSoftFlag);
        // The previous handler is restored before the loop ends, because the hook captures the
        // local vector by reference.
        status->WindowProc = inherited;
        // No message at all means the label was neither hidden nor shown again during the refresh.
        EXPECT_EQ(changes, std::vector<os::WPARAM>{});
        EXPECT_EQ(Text(status), c.Status);
        vcl::FreeObject(row);
    }
}

TEST_F(PortRowTest, SoftStatusIsHiddenWithoutLiveHardware) {
    AddSoft(Live, 0, "VRX4100A", Core(1));
    // Hardware is switched off before the row is built, so the soft panel is made with its status
    // hidden.
    Workspace->HardwarePresent = false;
    TNexusPortPanel* row = MakeRow(Live.get());
    EXPECT_FALSE(SoftPanel(row, 0)->GetStatusLabel()->GetVisible());
}

// ---- Soft device panels ----------------------------------------------------------------------------------

TEST_F(PortRowTest, SoftPanelsShowTheCoreAndItsProgramFileNames) {
    struct TCase {
        const char* Name;
        std::string Program;
        bool Matching;
        std::string Label;
        bool Download;
    };
    // A path with a blank stays one file: only the commas the model puts between files separate.
    const std::vector<TCase> cases = {
        {"one file", "/work/Soft/Out/main.hex", true, "main.hex", true},
        {"a path with blanks", "/work/My Programs/main app.hex", true, "\"main app.hex\"", true},
        {"two files", "/work/a/one.hex,\"/work/b c/two.elf\"", true, "one.hex,two.elf", true},
        {"no program", "", true, "", false},
        {"a soft chain that does not match", "/work/Soft/Out/main.hex", false, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Live->ClearDevices();
        Live->SoftChainMatching = c.Matching;
        // The core gets designator U7 and kind VRX4100A, which make up the caption and the device
        // button's hint below.
        const auto core = Core(1, "U7", "VRX4100A");
        core->ProgramFilePath = c.Program;
        AddSoft(Live, 0, "VRX4100A", core);
        TNexusPortPanel* row = MakeRow(Live.get());
        TDeviceLinkPanel_Soft* panel = SoftPanel(row, 0);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Text(panel->GetProgramLabel()), c.Label);
        // The hint carries the full program text only where downloading is offered.
        EXPECT_EQ(panel->GetProgramLabel()->GetHint(), c.Download ? c.Program : "");
        EXPECT_EQ(panel->GetDownloadButton()->GetVisible(), c.Download);
        EXPECT_EQ(Text(panel->GetCaptionLabel()), "U7");
        EXPECT_EQ(panel->GetDeviceButton()->GetHint(), "Nexus Device: U7 (VRX4100A)");
        vcl::FreeObject(row);
    }
}

// Compile shows with a program to download on a matching chain, and without one for a processor on
// a matching chain; its hint names the embedded project when that exists.
TEST_F(PortRowTest, CompileShowsWithAProgramOrForAProcessorOnAMatchingChain) {
    const std::string project = WriteFile("Soft/Soft.PrjEmb", "project");
    // This names a file that is never written, so the project's existence check fails for it.
    const std::string missing = Temp / "No.PrjEmb";
    struct TCase {
        const char* Name;
        uint8_t Kind;
        std::string Project;
        std::string Program;
        bool Matching;
        bool Compile;
        const char* Hint;
    };
    // Compile shows for a processor on a matching chain even without a program, for an instrument
    // only with a program, and never on a chain that does not match. The hint names the project
    // only when its file exists, so the missing project gives an empty hint.
    const TCase cases[] = {
        {"processor", gorvik::eCoreKind_Processor_Normal, project, "", true, true, "project"},
        {"processor without its project", gorvik::eCoreKind_Processor_Normal, missing, "", true, true, ""},
        {"instrument without program", gorvik::eCoreKind_Instrument, project, "", true, false, "project"},
        {"chain does not match", gorvik::eCoreKind_Processor_OCDS, project, "", false, false, "project"},
        {"chain does not match, with a program", gorvik::eCoreKind_Processor_OCDS, project, "/fw/app.hex", false, false,
         "project"},
        {"instrument with a program", gorvik::eCoreKind_Instrument, "", "/fw/app.hex", true, true, ""},
        {"processor with a program", gorvik::eCoreKind_Processor_OCDS, project, "/fw/app.hex", true, true, "project"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Live->ClearDevices();
        Live->SoftChainMatching = c.Matching;
        const auto core = Core(c.Kind);
        core->EmbeddedProjectPath = c.Project;
        core->ProgramFilePath = c.Program;
        AddSoft(Live, 0, "VRX4100A", core);
        TNexusPortPanel* row = MakeRow(Live.get());
        TDeviceLinkPanel_Soft* panel = SoftPanel(row, 0);
        EXPECT_EQ(panel->GetCompileButton()->GetVisible(), c.Compile);
        // The button is enabled in every case, whether it is shown or not.
        EXPECT_TRUE(panel->GetCompileButton()->GetEnabled());
        EXPECT_EQ(panel->GetCompileButton()->GetHint(),
                  std::string(c.Hint) == "project" ? "Compile: " + project : std::string());
        vcl::FreeObject(row);
    }
}

// Without live hardware: the status texts of a live chain show the device's image again.
TEST_F(PortRowTest, NonNexusCoresShowTheNonNexusPicture) {
    Workspace->HardwarePresent = false;
    AddSoft(Live, 0, "VRX4100A", Core(2, "U3", "VRX51"));
    // The site's non-Nexus picture is painted lime, so a lime pixel on the button proves that
    // picture is shown.
    vcl::TBitmap* picture = Site->GetImage("Image_NonNexusDevice").GetBitmap();
    picture->GetCanvas()->GetBrush()->SetColor(vcl::clLime);
    picture->GetCanvas()->FillRect(vcl::Bounds(0, 0, 80, 70));
    TNexusPortPanel* row = MakeRow(Live.get());
    gorvik::TXPButton* button = SoftPanel(row, 0)->GetDeviceButton();
    // The hint names the core as non-Nexus, with its designator and its kind.
    EXPECT_EQ(button->GetHint(), "Non-Nexus Core: U3 (VRX51)");
    EXPECT_EQ(vcl::ColorToRGB(button->GetBitmap()->GetCanvas()->GetPixel(5, 5)), vcl::ColorToRGB(vcl::clLime));
}

// ---- Placeholders --------------------------------------------------------------------------------------

TEST_F(PortRowTest, PlaceholdersFollowThePortAndItsDevices) {
    struct TCase {
        const char* Name;
        ComPtr<TRowPortDouble> Port;
        bool HardwarePresent;
        std::string Caption;
        bool CaptionShown;
        vcl::TColor CaptionColour;
        bool BoardShown;
    };
    const auto stored = TRowPortDouble::Create("", gorvik::kPortKindStored);
    // The virtual port's caption is muted; the other ports use the warning colour. Only a live
    // port with hardware hides the caption and shows the board placeholder, and the hard and soft
    // placeholders show in every case.
    const std::vector<TCase> cases = {
        {"virtual port", Virtual, true, "Virtual Device List", true, TNexusPortPanel::GetMutedColor(), false},
        {"placeholder port in live mode", stored, true, "Not Connected To Any Physical Devices", true,
         gorvik::GetWarningTextColor(), false},
        {"live port with hardware", Live, true, "Not Connected To Any Physical Devices", false,
         gorvik::GetWarningTextColor(), true},
        {"live port without hardware", Live, false, "Not Connected To Any Physical Devices", true,
         gorvik::GetWarningTextColor(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Workspace->HardwarePresent = c.HardwarePresent;
        TNexusPortPanel* row = MakeRow(c.Port.get());
        gorvik::SetPortPanelBounds(row, 0, 600);
        EXPECT_EQ(Text(row->GetCaptionLabel()), c.Caption);
        EXPECT_EQ(row->GetCaptionLabel()->GetVisible(), c.CaptionShown);
        EXPECT_EQ(row->GetCaptionLabel()->GetFont()->GetColor(), c.CaptionColour);
        EXPECT_EQ(row->GetBoardPlaceholder()->GetVisible(), c.BoardShown);
        EXPECT_TRUE(row->GetHardPlaceholder()->GetVisible());
        EXPECT_TRUE(row->GetSoftPlaceholder()->GetVisible());
        // Centred in their channels.
        gorvik::TXPLabel* hard = row->GetHardPlaceholder();
        // Horizontally centred in the row's client width, with integer division.
        EXPECT_EQ(hard->GetLeft(), (row->GetClientWidth() - hard->GetWidth()) / 2);
        // The vertical centre lies at 220, which is 96 below the hard channel's top of 124.
        EXPECT_EQ(hard->GetTop(), 124 + 96 - hard->GetHeight() / 2);
        EXPECT_EQ(Text(row->GetSoftPlaceholder()), "No Soft Devices");
        vcl::FreeObject(row);
    }
    // Off live mode the caption is muted.
    Workspace->Preferences->Live = false;
    TNexusPortPanel* row = MakeRow(stored.get());
    EXPECT_EQ(row->GetCaptionLabel()->GetFont()->GetColor(), TNexusPortPanel::GetMutedColor());
}

TEST_F(PortRowTest, TheDescriptionSitsInTheTopRightCorner) {
    TNexusPortPanel* row = MakeRow(Live.get());
    gorvik::SetPortPanelBounds(row, 0, 500);
    gorvik::TXPLabel* description = row->GetDescriptionLabel();
    EXPECT_EQ(Text(description), "USB JTAG Port 1");
    EXPECT_TRUE(description->GetVisible());
    // The right edge sits 4 pixels inside the row's right edge, and the top 4 pixels down.
    EXPECT_EQ(description->GetLeft(), 500 - description->GetWidth() - 4);
    EXPECT_EQ(description->GetTop(), 4);
}

// ---- The drop onto the virtual port ----------------------------------------------------------------------

TEST_F(PortRowTest, OnlyTheVirtualPortTakesHardDevicesOfLivePortsAndAsksOnce) {
    const auto live = AddHard(Live, 0, "KX100");
    const auto offline = AddHard(Virtual, 0, "KX200");
    TNexusPortPanel* virtualRow = MakeRow(Virtual.get());
    TNexusPortPanel* liveRow = MakeRow(Live.get());
    // Only the virtual row gets a drag-over handler.
    EXPECT_TRUE(static_cast<bool>(virtualRow->OnDragOver));
    EXPECT_FALSE(static_cast<bool>(liveRow->OnDragOver)) << "only the virtual port takes drops";

    // accept starts true, so a false result means PanelDragOver refused the source.
    auto accepts = [&](vcl::TObject* source) {
        bool accept = true;
        virtualRow->PanelDragOver(virtualRow, source, 10, 10, vcl::TDragState::dsDragMove, accept);
        return accept;
    };
    gorvik::TDragDeviceObject* drag = Site->PrepareDragObject(live.get());
    EXPECT_TRUE(accepts(drag));
    // A hard device already on the virtual port is refused, and so is the row itself, which is not
    // a drag object.
    EXPECT_FALSE(accepts(Site->PrepareDragObject(offline.get())));
    EXPECT_FALSE(accepts(virtualRow));

    // No: nothing is copied.
    gorvik::test::TShownDialog declined;
    // Queues Escape as the answer to the next dialog and records in declined what that dialog
    // showed.
    gorvik::test::AnswerNextDialog(User, declined, os::VK_ESCAPE);
    virtualRow->PanelDragDrop(virtualRow, Site->PrepareDragObject(live.get()), 10, 10);
    EXPECT_EQ(declined.Message, "Do you wish to add 'KX100' to virtual port?");
    EXPECT_TRUE(Commands->Copied.empty());

    // Yes: copied once, after one question.
    gorvik::test::TShownDialog accepted;
    gorvik::test::AnswerNextDialog(User, accepted, os::VK_RETURN);
    // Return answers Yes, so the drop copies the live device.
    virtualRow->PanelDragDrop(virtualRow, Site->PrepareDragObject(live.get()), 10, 10);
    EXPECT_FALSE(User.RanDry()) << "a second question went unanswered";
    // The question offered exactly Yes and No.
    EXPECT_EQ(accepted.Buttons, "Yes No");
    ASSERT_EQ(Commands->Copied.size(), 1u);
    EXPECT_TRUE(rtl::SameObject(Commands->Copied[0].get(), live.get()));

    // Anything else asks nothing.
    virtualRow->PanelDragDrop(virtualRow, Site->PrepareDragObject(offline.get()), 10, 10);
    virtualRow->PanelDragDrop(virtualRow, virtualRow, 10, 10);
    EXPECT_EQ(Commands->Copied.size(), 1u);
}

// ---- Clicks and the host closing -------------------------------------------------------------------------

TEST_F(PortRowTest, AfterTheHostClosedTheRowLetsGoOfTheModelAndIgnoresInput) {
    const auto live = AddHard(Live, 0, "KX100");
    AddHard(Virtual, 0, "KX200");
    TNexusPortPanel* row = MakeRow(Virtual.get());
    gorvik::TDragDeviceObject* drag = Site->PrepareDragObject(live.get());
    // Detaching drops the row's port and the hard panel's link in its flow strip. The strip may be
    // absent, so the strip's link is checked only when the strip exists.
    row->DetachDevicePanels();
    EXPECT_EQ(row->GetPort(), nullptr);
    auto* hard = dynamic_cast<TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::pcHard, 0));
    ASSERT_NE(hard, nullptr);
    if (hard->GetFlowStrip()) {
        EXPECT_EQ(hard->GetFlowStrip()->GetHardLink(), nullptr);
    }

    // A drop asks nothing and copies nothing.
    bool accept = true;
    row->PanelDragOver(row, drag, 0, 0, vcl::TDragState::dsDragMove, accept);
    // Once detached, even a live device's drag object is refused.
    EXPECT_FALSE(accept);
    row->PanelDragDrop(row, drag, 0, 0);
    // Nothing was asked; if a question had been asked, it would have found no queued answer and
    // the user object would have run dry.
    EXPECT_FALSE(User.RanDry()) << "a question was asked";
    EXPECT_TRUE(Commands->Copied.empty());

    // The model may go now; the row does not reach for it again.
    Virtual->ClearDevices();
    // The global workspace is cleared, so every call below must work without reaching the model.
    gorvik::NexusWorkspace = nullptr;
    row->RebuildRows(gorvik::kAllChannelFlags);
    row->UpdatePlaceholders(gorvik::kAllChannelFlags);
    row->UpdateStatusTexts(gorvik::kAllChannelFlags);
    row->PanelClick(row);
    // The panels built before the detach stay in the row.
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 1) << "the panels stay until the row goes";
}

// A click on the row closes the open stage list of its hard devices, unless a run is reported.
TEST_F(PortRowTest, AClickClosesTheOpenStageListsUnlessARunIsReported) {
    // Animation effects are switched off before the strip is built.
    Workspace->Preferences->UseAnimationEffects = false;
    const auto hard = AddHard(Live, 0, "KX100");
    hard->Project = devicestest::TProjectDouble::Create("/work/Board.PrjFpg");
    // The hard link gets a project and both vendor tool flags before the row is built; the strip
    // is asserted to exist with them.
    hard->VendorToolInstalled = hard->VendorToolUsable = true;
    // A two-level flow: Root holds Compile, which holds Stage; the strip opens Compile's stage
    // list.
    const auto root = gorvik::TProcessFlowCategory::Create("Root", "Root", "");
    const auto compile = gorvik::TProcessFlowCategory::Create("Compile", "&Compile", "");
    rtl::CheckResult(compile->AddChild(gorvik::TProcessFlowCategory::Create("Stage", "&Stage", "").get()));
    rtl::CheckResult(root->AddChild(compile.get()));
    hard->ProcessFlow = root;
    TNexusPortPanel* row = MakeRow(Live.get());
    gorvik::SetPortPanelBounds(row, 0, 500);
    gorvik::THardLinkFlowsControl* strip = HardPanel(row, 0)->GetFlowStrip();
    ASSERT_NE(strip, nullptr);
    strip->Rebuild();
    strip->OpenStageList(compile.get(), false);
    ASSERT_TRUE(rtl::SameObject(strip->GetOpenFlow().get(), compile.get()));

    // While a run is reported, a click leaves the list open; once it is not, the next click closes
    // it.
    Site->RunReported = true;
    row->PanelClick(row);
    EXPECT_NE(strip->GetOpenFlow(), nullptr);
    Site->RunReported = false;
    row->PanelClick(row);
    EXPECT_EQ(strip->GetOpenFlow(), nullptr);

    vcl::FreeObject(row);
    // The children are cleared after the row is freed, to undo the links between the categories
    // built above.
    rtl::CheckResult(compile->ClearChildren());
    rtl::CheckResult(root->ClearChildren());
}

TEST_F(PortRowTest, TheRowHoldsItsPortCounted) {
    // The local pointer is the port's only holder outside the row; after it is reset, the row's
    // own count keeps the port alive, and its id can still be read.
    auto port = TRowPortDouble::Create("USB9", gorvik::kPortKindLive);
    TNexusPortPanel* row = MakeRow(port.get());
    port = nullptr;
    ASSERT_NE(row->GetPort(), nullptr);
    std::u16string id;
    rtl::CheckResult(row->GetPort()->GetPortId(id));
    EXPECT_EQ(id, u"USB9");
}

} // namespace
} // namespace manage_panels_test
