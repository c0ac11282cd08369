// The chain device list: its title per kind and count, the columns each kind shows, the rows of
// the chains and their devices (catalogue data, generic devices by their ID code, devices the
// library cannot name), the device window on a double click, and its closing.
#include "Form_DeviceInformation_TestSupport.h"
#include "CaptionLayoutCheck.h"
#include "os/text/Text.h"

#include "os/Input.h"
#include "os/Messages.h"
#include "os/SystemInfo.h"
#include "rtl/SysUtils.h"
#include "views/Form_DeviceInformation.h"

#include <gmock/gmock.h>

namespace devicelistformtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two adapters: the first with three board controllers, one FPGA and two soft processors, the
// second with an FPGA and a part known only by its ID code (maker code 0x49) on its FPGA chain.
constexpr const char* kDeviceListFormBench = R"({
  "parts": [
    {"name": "KL3S200", "jtagId": "0x01414093", "vendor": "Kestrel Logic", "family": "KL3S",
     "package": "PQ208", "speedGrade": "-4", "temperatureGrade": "Commercial"},
    {"name": "TR2CTL", "jtagId": "0x00018473", "vendor": "Veltrane", "family": "Board Controller"},
    {"name": "VRX4100A", "jtagId": "0x0A1B2C3D", "vendor": "Veltrane", "family": "Soft Processor"}
  ],
  "ports": [
    {"id": "USB1", "description": "USB JTAG Adapter 1", "boardChain": ["TR2CTL", "TR2CTL", "TR2CTL"],
     "hardChain": ["KL3S200"], "softChain": ["VRX4100A", "VRX4100A"]},
    {"id": "USB2", "description": "USB JTAG Adapter 2",
     "hardChain": ["KL3S200", {"id": "0x2A5C4093", "description": "KT7Q"}], "softChain": ["VRX4100A"]}
  ]
})";

// The rows read eight columns while at most seven are visible. The eighth holds the name the
// library gives the device, such as GenericDevice for the part known only by its ID code.
constexpr int kDeviceListFormColumns = 8;

class DeviceListFormTest : public DeviceListFormsTest {
protected:
    DeviceListFormTest() {
        LoadBench(kDeviceListFormBench);
        // Rewriting the map frees the cached one, so the next lookup reads this file. The 0093
        // entry matches the low twelve bits of the generic ID codes; a vendor showing as Wrong
        // Field would mean those bits were looked up instead of the maker code.
        WriteVendorMap("0049=Glimmer Semi\n0093=Wrong Field\n");
        Form = std::make_unique<gorvik::TDeviceListForm>(nullptr);
    }
    // The dialog is freed here, before the base class destroys the toolkit globals and stops the
    // host.
    ~DeviceListFormTest() override { Form.reset(); }

    std::vector<std::string> Rows() const { return DeviceListFormRows(*Form->MainGrid, kDeviceListFormColumns); }

    std::unique_ptr<gorvik::TDeviceListForm> Form;
};

TEST_F(DeviceListFormTest, TheTitleCountsTheDevicesOfAllChainsAndOnlyTheFpgaChainsShowPackageAndGrades) {
    const std::vector<std::string> allColumns = {"Vendor",      "Family",            "Device", "Package",
                                                 "Speed Grade", "Temperature Grade", "ID Code"};
    const std::vector<std::string> fewColumns = {"Vendor", "Family", "Device", "ID Code"};
    // Kind is 0 board, 1 hard, 2 soft, as Chain takes it. The title counts devices over every
    // chain given: the soft chains of both ports hold 2 + 1 = 3, and a single device is spelt One.
    struct TCase {
        int32_t Kind;
        std::vector<std::pair<int32_t, int32_t>> Chains; // port, kind
        const char* Caption;
        std::vector<std::string> Columns;
    };
    // One dialog loaded again and again: the grades come back for the FPGA chains.
    const TCase cases[] = {
        {0, {{0, 0}}, "Scanning Treskel JTAG Chains - Found 3 Devices", fewColumns},
        {1, {{0, 1}}, "Scanning Hard-Devices JTAG Chains - Found One Device", allColumns},
        {2, {{0, 2}, {1, 2}}, "Scanning Soft-Devices JTAG Chains - Found 3 Devices", fewColumns},
        {1, {{0, 1}, {1, 1}}, "Scanning Hard-Devices JTAG Chains - Found 3 Devices", allColumns},
    };
    // Form is reused across cases, so each load must replace the columns of the one before and
    // leave the grid's update closed.
    for (const TCase& c : cases) {
        std::vector<ComPtr<gorvik::IJTagChannel>> chains;
        for (const auto& [port, kind] : c.Chains)
            chains.push_back(Chain(port, kind));
        Form->LoadChains(chains, c.Kind);
        EXPECT_EQ(Form->GetCaption(), c.Caption);
        EXPECT_EQ(DeviceListFormVisibleColumns(*Form->MainGrid), c.Columns) << c.Caption;
        EXPECT_FALSE(Form->MainGrid->IsUpdating()) << c.Caption;
    }
}

TEST_F(DeviceListFormTest, EachChainIsARowOfItsPortWithItsDevicesExpandedUnderIt) {
    Form->LoadChains({Chain(0, 1), Chain(1, 1)}, 1);
    // A chain row carries only its port's description. Each device row is a child, two spaces in,
    // with the catalogue fields, the ID code in $ hex and the library's name last.
    EXPECT_THAT(Rows(), ElementsAre("USB JTAG Adapter 1|||||||",
                                    "  Kestrel Logic|KL3S|KL3S200|PQ208|-4|Commercial|$01414093|KL3S200",
                                    "USB JTAG Adapter 2|||||||",
                                    "  Kestrel Logic|KL3S|KL3S200|PQ208|-4|Commercial|$01414093|KL3S200",
                                    "  Glimmer Semi|Unknown|KT7Q(BSDL)|Unknown|Unknown|Unknown|$2A5C4093|GenericDevice"));
    // Five rows counted by the grid means both chain rows are expanded, not only present in the
    // tree.
    EXPECT_EQ(Form->MainGrid->GetRowCount(), 5) << "every row is shown";

    // Loading again replaces the rows.
    Form->LoadChains({Chain(0, 2)}, 2);
    EXPECT_THAT(Rows(), ElementsAre("USB JTAG Adapter 1|||||||",
                                    "  Veltrane|Soft Processor|VRX4100A||||$0A1B2C3D|VRX4100A",
                                    "  Veltrane|Soft Processor|VRX4100A||||$0A1B2C3D|VRX4100A"));
}

TEST_F(DeviceListFormTest, AGenericDeviceTakesItsVendorFromTheMakerCodeOfItsIdCode) {
    struct TCase {
        const char* Entry;
        const char* Row;
    };
    const TCase cases[] = {
        {R"({"id": "0x2A5C4093", "description": "KT7Q"})",
         "  Glimmer Semi|Unknown|KT7Q(BSDL)|Unknown|Unknown|Unknown|$2A5C4093|GenericDevice"},
        // Without a description object the device shows as the library names it.
        {R"({"id": "0x2A5C4093"})",
         "  Glimmer Semi|Unknown|GenericDevice|Unknown|Unknown|Unknown|$2A5C4093|GenericDevice"},
        // The maker code is 11 bits: bit 12 of the ID code is the part's, not the maker's.
        {R"({"id": "0xF0001093"})",
         "  Glimmer Semi|Unknown|GenericDevice|Unknown|Unknown|Unknown|$F0001093|GenericDevice"},
        // The name is compared ignoring letter case.
        {R"({"id": "0x2A5C4093", "name": "genericdevice"})",
         "  Glimmer Semi|Unknown|genericdevice|Unknown|Unknown|Unknown|$2A5C4093|genericdevice"},
        // A maker the vendor map does not list.
        {R"({"id": "0x0000A0BF"})", "  |Unknown|GenericDevice|Unknown|Unknown|Unknown|$0000A0BF|GenericDevice"},
    };
    for (const TCase& c : cases) {
        // Each case builds a fresh bench with one port whose only hard device is the case's entry,
        // and Chain then rescans it. Worked example: for 0x2A5C4093 the maker field is bits 1 to
        // 11, (0x093 >> 1) & 0x7FF = 0x49, which the map names Glimmer Semi; for 0x0000A0BF it is
        // 0x5F, which the map lacks, so Vendor stays empty.
        LoadBench(std::string(R"({"ports": [{"id": "USB1", "description": "Adapter", "hardChain": [)") + c.Entry +
                  "]}]}");
        Form->LoadChains({Chain(0, 1)}, 1);
        EXPECT_THAT(Rows(), ElementsAre("Adapter|||||||", c.Row)) << c.Entry;
    }
}

TEST_F(DeviceListFormTest, ADeviceTheLibraryCannotNameOrDoesNotKnowKeepsOnlyItsName) {
    LoadBench(R"({"ports": [{"id": "USB1", "description": "Adapter", "softChain": [
                   {"id": "0x0BADF00D", "name": ""}, {"id": "0x0BADF00D", "name": "Mystery9"}]}]})");
    Form->LoadChains({Chain(0, 2)}, 2);
    // An empty name leaves every column empty and shows Unknown only in the last one. A name the
    // catalogue lacks fills only that last column.
    EXPECT_THAT(Rows(), ElementsAre("Adapter|||||||", "  |||||||Unknown", "  |||||||Mystery9"));
}

TEST_F(DeviceListFormTest, AnUnknownKindIsRefusedAndTheDialogStaysAsItWas) {
    Form->LoadChains({Chain(0, 1)}, 1);
    const std::vector<std::string> before = Rows();
    // -1 and 3 lie just outside the kinds 0 to 2. The refusal must come before the caption or the
    // rows change.
    for (const int32_t kind : {-1, 3}) {
        EXPECT_THROW(Form->LoadChains({Chain(0, 0)}, kind), rtl::EArgumentException) << kind;
        EXPECT_EQ(Form->GetCaption(), "Scanning Hard-Devices JTAG Chains - Found One Device") << kind;
        EXPECT_EQ(Rows(), before) << kind;
    }
}

TEST_F(DeviceListFormTest, AFailingLibraryCallEndsTheGridsUpdate) {
    InjectFault(R"({"call": "IJTagDevice.GetName"})");
    // The fault makes the device name call fail partway through loading; IsUpdating then shows the
    // grid's update was still ended.
    EXPECT_THROW(Form->LoadChains({Chain(0, 1)}, 1), rtl::Exception);
    EXPECT_FALSE(Form->MainGrid->IsUpdating());
}

TEST_F(DeviceListFormTest, ADoubleClickOnADeviceShowsItsWindowAndOnAChainRowDoesNothing) {
    Form->LoadChains({Chain(0, 1), Chain(1, 1)}, 1);
    Form->Show();
    Pump();
    os::TTestInput user;
    // Item 1 of the top level is the second port's chain row. Its children are KL3S200 at 0 and
    // the generic KT7Q part at 1.
    grid::TdxTreeListNode* chainRow = Form->MainGrid->GetItem(1);
    // Column 2 is the Device column. A double click there on a chain row only focuses it and hands
    // out no device object.
    user.DoubleClick(DeviceListFormCellPoint(*Form->MainGrid, chainRow, 2));
    EXPECT_EQ(Form->MainGrid->GetFocusedNode(), chainRow);
    EXPECT_THAT(DeviceActions(), IsEmpty());
    EXPECT_EQ(Report()["devices"]["handedOut"], 0);

    user.DoubleClick(DeviceListFormCellPoint(*Form->MainGrid, chainRow->GetItem(1), 2));
    user.DoubleClick(DeviceListFormCellPoint(*Form->MainGrid, chainRow->GetItem(0), 2));
    // Actions come in click order and name each device by the library's name, which is why the
    // KT7Q part shows as GenericDevice.
    EXPECT_THAT(DeviceActions(), ElementsAre("GenericDevice ShowDeviceWindow", "KL3S200 ShowDeviceWindow"));
    const nlohmann::json devices = Report()["devices"];
    EXPECT_EQ(devices["released"], 2);
    EXPECT_THAT(devices["outstanding"], IsEmpty()) << "every device object goes back to the library";
}

TEST_F(DeviceListFormTest, ShowingADeviceTheLibraryDoesNotKnowDoesNothing) {
    // A name the library does not know is never handed out, so nothing has to be released.
    Form->ShowDevice("Mystery9");
    EXPECT_THAT(DeviceActions(), IsEmpty());
    EXPECT_EQ(Report()["devices"]["handedOut"], 0);
}

TEST_F(DeviceListFormTest, ADeviceWhoseWindowFailsStillGoesBackToTheLibrary) {
    InjectFault(R"({"call": "INexusDevice.ShowDeviceWindow"})");
    EXPECT_THROW(Form->ShowDevice("KL3S200"), rtl::Exception);
    const nlohmann::json devices = Report()["devices"];
    // Even though the window call throws, the one device handed out is released and none is left
    // outstanding.
    EXPECT_EQ(devices["handedOut"], 1);
    EXPECT_EQ(devices["released"], 1);
    EXPECT_THAT(devices["outstanding"], IsEmpty());
}

TEST_F(DeviceListFormTest, TheLayoutHasTheGridOverTheButtonPanelAndAShadedIdCodeColumn) {
    EXPECT_EQ(Form->GetCaption(), "Device List");
    EXPECT_EQ(Form->GetClientWidth(), 839);
    EXPECT_EQ(Form->GetClientHeight(), 348);
    EXPECT_EQ(Form->Panel_Button->GetHeight(), 39);
    EXPECT_EQ(Form->Panel_Button->GetTop(), 348 - 39);
    EXPECT_EQ(Form->MainGrid->GetHeight(), 348 - 39);
    EXPECT_EQ(Form->Button_OK->GetCaption(), "Close");
    // ColorToRGB turns the grid colour, which may be a system colour, into plain RGB before
    // comparing. Each of the three 8-bit channels of the ID code column is 12 lower, so a grid of
    // 0xFFFFFF gives 0xF3F3F3.
    const vcl::TColor grid = vcl::ColorToRGB(Form->MainGrid->GetColor());
    const vcl::TColor shaded = Form->Column_IdCode->GetColor();
    for (const int shift : {0, 8, 16})
        EXPECT_EQ(int(grid >> shift & 0xFF) - int(shaded >> shift & 0xFF), 12) << "channel at bit " << shift;
    EXPECT_EQ(Form->Column_Device->GetColor(), vcl::clNone) << "the other columns take the grid's colour";
}

TEST_F(DeviceListFormTest, EnterEscapeAndTheCloseButtonEndTheDialogWithResultOneTheCloseBoxWithCancel) {
    const struct {
        const char* Way;
        std::function<void(os::TTestInput&, gorvik::TDeviceListForm&)> Close;
        int Result;
    } cases[] = {
        {"Enter", [](os::TTestInput& user, gorvik::TDeviceListForm&) { user.QueueKey(os::VK_RETURN); }, vcl::mrOk},
        {"Escape", [](os::TTestInput& user, gorvik::TDeviceListForm&) { user.QueueKey(os::VK_ESCAPE); }, vcl::mrOk},
        {"Close button",
         [](os::TTestInput& user, gorvik::TDeviceListForm& form) {
             user.QueueClick(DeviceListFormControlPoint(*form.Button_OK));
         },
         vcl::mrOk},
        {"close box",
         [](os::TTestInput&, gorvik::TDeviceListForm& form) {
             // Posting WM_CLOSE is what the close box does. Unlike the keys and the button, it
             // ends the dialog with mrCancel.
             os::PostMessage(form.GetHandle(), os::WM_CLOSE, 0, 0);
         },
         vcl::mrCancel},
    };
    // The same dialog is shown modally once per case, and each case gets a fresh scripted user.
    Form->LoadChains({Chain(0, 1)}, 1);
    for (const auto& c : cases) {
        os::TTestInput user;
        // The closing step runs only once the modal loop is idle, so the dialog is up and ready
        // for input when it comes.
        user.WhenIdle([&] { c.Close(user, *Form); });
        EXPECT_EQ(Form->ShowModal(), c.Result) << c.Way;
        EXPECT_FALSE(user.RanDry()) << c.Way;
    }
}

// With the installed fonts in the host's face: the dialog's buttons and texts stay apart.
TEST_F(DeviceListFormTest, NoTwoCaptionsRunIntoEachOther) {
    // The dialog is built again after the text context is reset, so its captions are laid out
    // under the reset context rather than the one the fixture's dialog was built with.
    Form.reset();
    os::text::ResetTextContext();
    Form = std::make_unique<gorvik::TDeviceListForm>(nullptr);
    Form->Show();
    Pump();
    // An empty string from OverlappingCaptions means no two captions overlap.
    EXPECT_EQ(captionlayout::OverlappingCaptions(Form.get()), "");
}

} // namespace
} // namespace devicelistformtest
