// Device-list actions: adding, removing, changing and copying devices of the virtual port with the
// change notifications, the list dialog, the rule that edits stay on the virtual port, and the
// menu states and captions.
#include "CommandsTestSupport.h"

#include "OblenVaskor/TestApi.h"
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_NexusPorts.h"
#include "common/MessageDialogUser.h"
#include "os/MessageBox.h"
#include "os/Modules.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the device-list tests. It builds the bench's seven parts, then the virtual port and
// then a live port, and a view double that lists both ports. The executor gets that view, so
// menu-driven actions resolve their devices and popup port through the doubles here.
class DeviceListTest : public CommandsTest {
protected:
    DeviceListTest() {
        InstallJTagLibrary();
        // KL3S400, KL3S400A and KL3S400B share jtagId 0x1400, and the first two also share
        // pinGroup "A"; the switch tests below rely on that overlap. The chooser hands out its
        // answers one per call: the first add without a name gets KL3S800, and the second add gets
        // the empty answer and adds nothing.
        LoadBench(
            R"({"parts": [{"name": "KL3S050", "jtagId": "0x1050"}, {"name": "KL3S100", "jtagId": "0x1100"},
                                {"name": "KL3S200", "jtagId": "0x1200"}, {"name": "KL3S400", "jtagId": "0x1400", "pinGroup": "A"},
                                {"name": "KL3S800", "jtagId": "0x1800"},
                                {"name": "KL3S400A", "jtagId": "0x1400", "pinGroup": "A"},
                                {"name": "KL3S400B", "jtagId": "0x1400"}],
                      "chooserAnswers": ["KL3S800", ""]})");
        // The virtual port is added before the live one. MenuStates erases the first workspace
        // port to take the virtual port away, so this order matters.
        Virtual = AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        View = TViewDouble::Create();
        View->Ports = {ComPtr<INexusPort>(Virtual.get()), ComPtr<INexusPort>(Live.get())};
        Executor->SetDevicesView(View.get());
    }
    // Looks up the test entry point that OblenVaskor.dll exports by name and passes it the JSON
    // text. A nonzero result fails the test and prints whatever the loader wrote into the 512-byte
    // buffer. A failed ASSERT here returns only from this helper, so the constructor carries on.
    void LoadBench(const char* bench) {
        char message[512] = {};
        const auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        ASSERT_EQ(load(bench, message, sizeof message), 0) << message;
    }
    // Parameters are one string of Key=Value pairs joined by '|', passed unchanged to the
    // executor.
    void Run(const std::string& parameters) { Executor->RunDeviceListAction(parameters.c_str()); }
    // StateOf turns the action's state into the one-line string the tests compare: three flags,
    // then the caption in quotes.
    std::string ListState(const std::string& parameters) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceListActionState, parameters);
    }
    // Names are kept in the port's list order, so ElementsAre checks the order as well as the
    // contents.
    std::vector<std::string> HardNames(const ComPtr<devicestest::TPortDouble>& port) {
        std::vector<std::string> names;
        for (const auto& link : port->HardDevices)
            names.push_back(gorvik::commands::DeviceNameOf(link.get()));
        return names;
    }
    ComPtr<devicestest::TPortDouble> Virtual;
    ComPtr<devicestest::TPortDouble> Live;
    ComPtr<TViewDouble> View;
};

// Each add runs one ScanAndMatch on the virtual port. The first add, onto the empty port, yields
// 1,5,2; the second, onto a port that already has a device, yields only 1,2. So code 5 appears
// only when the port stops being empty. UpdateNesting back at 0 shows every begin was matched by
// an end.
TEST_F(DeviceListTest, AddingToAnEmptyVirtualPortAlsoAnnouncesChangedDevices) {
    Run("Action=AddHardDevice|DeviceName=KL3S400");
    Run("Action=AddHardDevice|DeviceName=KL3S200");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S400", "KL3S200"));
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 5, 2, 1, 2));
    EXPECT_THAT(Virtual->Calls, ElementsAre("ScanAndMatch 4 0 1 0", "ScanAndMatch 4 0 1 0"));
    EXPECT_EQ(Workspace->UpdateNesting, 0);
}

TEST_F(DeviceListTest, WithoutANameTheLibrarysChooserIsAsked) {
    Run("Action=AddHardDevice");       // answers KL3S800
    // The chooser's second answer is empty, so this run adds nothing and sends no notifications;
    // only the first run's 1,5,2 is recorded.
    Run("Action=AddHardDeviceSearch"); // cancelled
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S800"));
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 5, 2));
}

TEST_F(DeviceListTest, AStaleMenuPositionAddsNothing) {
    View->PopupPort = Virtual;
    Workspace->RecentDevices = {"KL3S200", "KL3S400"};
    // Position 2 of the shown list {KL3S200, KL3S400} is KL3S400, so topical positions count from
    // 1.
    EXPECT_EQ(ListState("Action=AddHardDevice|TopicalIndex=2"), "E1 C0 S1 'KL3S400'");
    // Another menu invalidates the lists, and a device now sorts in front.
    Executor->InvalidateCachedLists();
    Workspace->RecentDevices = {"KL3S100", "KL3S200", "KL3S400"};
    // In the rebuilt list, position 2 would be KL3S200 rather than the KL3S400 the menu showed, so
    // the run refuses instead of adding the wrong device.
    Run("Action=AddHardDevice|TopicalIndex=2");
    EXPECT_THAT(HardNames(Virtual), IsEmpty());
    // The entry the menu showed at 1 is no longer there either; 3 was never shown.
    Run("Action=AddHardDevice|TopicalIndex=3");
    EXPECT_THAT(HardNames(Virtual), IsEmpty());
    // A fresh menu makes its positions good again.
    EXPECT_EQ(ListState("Action=AddHardDevice|TopicalIndex=3"), "E1 C0 S1 'KL3S400'");
    Run("Action=AddHardDevice|TopicalIndex=3");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S400"));
}

// With no view there is no menu to go stale, so the lists are built as the action runs. Position 1
// of {KL3S400} adds it; 0 and the non-number "x" add nothing.
TEST_F(DeviceListTest, AScriptIndexesTheListsBuiltWhenItRuns) {
    Executor->SetDevicesView(nullptr);
    Workspace->RecentDevices = {"KL3S400"};
    Run("Action=AddHardDevice|TopicalIndex=1");
    Run("Action=AddHardDevice|TopicalIndex=0");
    Run("Action=AddHardDevice|TopicalIndex=x");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S400"));
}

// Index here counts from 0 over the view's HardDevices, unlike TopicalIndex: Index=0 removes first
// (KL3S400). Proc32 and Counter, whose HardLink is first, go with it, and Other stays. The port
// still holds KL3S200, so only 1,2 is sent. Removing second through CurrentHardDevice then empties
// the port, which adds 1,5,2. Force, given as "true" or "True", skips the confirmation that
// RemovingAsksFirst shows.
TEST_F(DeviceListTest, RemovingTakesTheDeviceItsSoftDevicesAndAnnouncesAnEmptyPort) {
    auto first = AddHard(Virtual, "KL3S400");
    auto second = AddHard(Virtual, "KL3S200");
    AddSoft(Virtual, "Proc32")->HardLink = first;
    AddSoft(Virtual, "Other")->HardLink = second;
    AddSoft(Virtual, "Counter")->HardLink = first;
    View->HardDevices = {ComPtr<IDeviceLink>(first.get()), ComPtr<IDeviceLink>(second.get())};
    Run("Action=RemoveCurrentHardDevice|Index=0|Force=true");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S200"));
    ASSERT_EQ(Virtual->SoftDevices.size(), 1u);
    EXPECT_EQ(gorvik::commands::DeviceNameOf(Virtual->SoftDevices[0].get()), "Other");
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2));
    View->CurrentHardDevice = second;
    Run("Action=RemoveCurrentHardDevice|Force=True");
    EXPECT_THAT(HardNames(Virtual), IsEmpty());
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 2, 1, 5, 2));
}

// The workspace's own port: its delete makes the soft devices forget the hard device they belong to.
TEST_F(DeviceListTest, RemovingFromTheRealVirtualPortAlsoTakesTheSoftDevicesOfTheDevice) {
    // Uses a stored port object instead of the double, so the port's own delete logic decides
    // which soft devices go.
    const auto port = gorvik::TNexusPort::CreateStored(u"VIRTUALPORT", u"", gorvik::kPortKindVirtual);
    auto hard = [&](const char* name) {
        ComPtr<gorvik::IDeviceLink_Hard> link;
        gorvik::CreateHardDeviceLink(name, port.get(), nullptr, "", link);
        port->AddHardDevice(link.get());
        return link;
    };
    auto soft = [&](gorvik::IDeviceLink_Hard* of) {
        ComPtr<gorvik::IDeviceLink_Soft> link;
        gorvik::CreateSoftDeviceLink("KL3S050", port.get(), nullptr, nullptr, of, link);
        port->AddSoftDevice(link.get());
        return link;
    };
    const auto first = hard("KL3S400");
    const auto second = hard("KL3S200");
    soft(first.get());
    const auto other = soft(second.get());
    soft(first.get());
    View->HardDevices = {ComPtr<IDeviceLink>(first.get()), ComPtr<IDeviceLink>(second.get())};

    Run("Action=RemoveCurrentHardDevice|Index=0|Force=true");

    using namespace gorvik::commands;
    ASSERT_EQ(HardDeviceCountOf(port.get()), 1);
    // SameObject compares identity, so the one remaining hard device must be the very link second,
    // not just a device with the same name.
    EXPECT_TRUE(rtl::SameObject(HardDeviceAt(port.get(), 0).get(), second.get()));
    ASSERT_EQ(SoftDeviceCountOf(port.get()), 1) << "the soft devices of the removed device go with it";
    EXPECT_TRUE(rtl::SameObject(SoftDeviceAt(port.get(), 0).get(), other.get()));
    port->ClearDevices();
}

// The end of the change bracket: code 2 goes also when code 5 fails, so the views redraw; the
// failure of code 5 is what the action raises.
TEST_F(DeviceListTest, AFailingDevicesChangedNoticeStillEndsTheChange) {
    // FailingCalls makes notification 5 throw. The action must raise that error, and code 5 is
    // still recorded before code 2 ends the bracket.
    auto link = AddHard(Virtual, "KL3S400");
    View->CurrentHardDevice = link;
    Workspace->FailingCalls = {"SendNotification 5"};
    try {
        Run("Action=RemoveCurrentHardDevice|Force=True");
        ADD_FAILURE() << "the failing notice did not raise";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.Message, "SendNotification 5 failed");
    }
    Workspace->FailingCalls.clear();
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 5, 2));
}

// No Force is given, so the message dialog asks first. Escape answers it as No, and the device and
// the notifications stay untouched. The message names the device in quotes.
TEST_F(DeviceListTest, RemovingAsksFirstAndNoLeavesEverything) {
    auto link = AddHard(Virtual, "KL3S400");
    View->CurrentHardDevice = link;
    os::TTestInput user;
    gorvik::test::TShownDialog shown;
    gorvik::test::AnswerNextDialog(user, shown, os::VK_ESCAPE);
    Run("Action=RemoveCurrentHardDevice");
    EXPECT_FALSE(user.RanDry());
    EXPECT_EQ(shown.ClassName, "TMessageForm");
    EXPECT_EQ(shown.Caption, "Confirmation");
    EXPECT_EQ(shown.Message, "Do you wish to remove 'KL3S400'?");
    EXPECT_EQ(shown.Buttons, "Yes No");
    EXPECT_THAT(TakeMessages(), IsEmpty()) << "asked through the message dialog alone";
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S400"));
    EXPECT_THAT(Workspace->Notifications, IsEmpty());
    // Yes removes it.
    gorvik::test::AnswerNextDialog(user, shown, os::VK_RETURN);
    Run("Action=RemoveCurrentHardDevice");
    EXPECT_FALSE(user.RanDry());
    EXPECT_THAT(HardNames(Virtual), IsEmpty());
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 5, 2));
}

// The live device is reached three ways: as the current device, by Index=0 in the view list, and
// through ChangeDevice. None of them changes it or sends a notification.
TEST_F(DeviceListTest, EditsStayOnTheVirtualPort) {
    auto live = AddHard(Live, "KL3S400");
    View->HardDevices = {ComPtr<IDeviceLink>(live.get())};
    View->CurrentHardDevice = live;
    Workspace->RecentDevices = {"KL3S200"};
    Run("Action=RemoveCurrentHardDevice|Force=True");
    Run("Action=RemoveCurrentHardDevice|Index=0|Force=True");
    Run("Action=ChangeDevice|TopicalIndex=1");
    EXPECT_THAT(HardNames(Live), ElementsAre("KL3S400"));
    EXPECT_THAT(Workspace->Notifications, IsEmpty());
    // The same on the virtual port changes the device.
    auto design = AddHard(Virtual, "KL3S400");
    View->CurrentHardDevice = design;
    // RecentDevices holds only KL3S200, so topical position 1 replaces the virtual KL3S400 with
    // KL3S200.
    Run("Action=ChangeDevice|TopicalIndex=1");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S200"));
}

// The services double receives the current names and returns EditedDeviceNames when accepted.
// {KL3S050, KL3S200} over three devices rewrites position 0, keeps position 1 and drops the third
// from the end. The next edit appends KL3S800. When the dialog is declined it is still called, the
// list stays and no ScanAndMatch runs, so there are two scans for three calls.
TEST_F(DeviceListTest, TheListDialogChangesInPlaceAppendsAndRemovesFromTheEnd) {
    AddHard(Virtual, "KL3S400");
    AddHard(Virtual, "KL3S200");
    AddHard(Virtual, "KL3S100");
    Services.DeviceListAccepted = true;
    Services.EditedDeviceNames = {"KL3S050", "KL3S200"};
    Run("Action=EditDeviceList");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S050", "KL3S200"));
    Services.EditedDeviceNames = {"KL3S050", "KL3S200", "KL3S800"};
    Run("Action=EditDeviceList");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S050", "KL3S200", "KL3S800"));
    Services.DeviceListAccepted = false;
    Run("Action=EditDeviceList");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S050", "KL3S200", "KL3S800"));
    EXPECT_THAT(Services.Calls, ElementsAre("EditPhysicalDeviceList KL3S400 KL3S200 KL3S100",
                                            "EditPhysicalDeviceList KL3S050 KL3S200",
                                            "EditPhysicalDeviceList KL3S050 KL3S200 KL3S800"));
    EXPECT_THAT(Virtual->Calls, ElementsAre("ScanAndMatch 4 0 1 0", "ScanAndMatch 4 0 1 0"));
}

// The state is all off with an empty caption, yet the action still runs when invoked. The copy
// keeps the live link's configuration "Default" and announces 1,5,2 because the virtual port was
// empty.
TEST_F(DeviceListTest, ALiveDeviceIsCopiedWithItsProjectButTheMenuItemStaysHidden) {
    auto live = AddHard(Live, "KL3S400");
    live->Configuration = "Default";
    View->CurrentHardDevice = live;
    EXPECT_EQ(ListState("Action=AddCurrentHardDeviceCopyToVirtualPort"), "E0 C0 S0 ''");
    Run("Action=AddCurrentHardDeviceCopyToVirtualPort");
    EXPECT_THAT(HardNames(Virtual), ElementsAre("KL3S400"));
    EXPECT_EQ(gorvik::commands::ConfigurationNameOf(Virtual->HardDevices[0].get()), "Default");
    EXPECT_THAT(Workspace->Notifications, ElementsAre(1, 5, 2));
    // A device of the virtual port is not copied again.
    Executor->CopyHardDeviceToVirtualPort(Virtual->HardDevices[0].As<gorvik::IDeviceLink_Hard>().get());
    EXPECT_EQ(Virtual->HardDevices.size(), 1u);
}

// Setting the device's JTagId to 0x1400 makes the bench parts sharing that id the alternatives.
// KL3S400A, which also shares the pin group, is captioned "pin compatible"; KL3S400B is captioned
// "same ID code". IDIndex=3 is past both. ConfigIndex finds nothing because no project is
// configured.
TEST_F(DeviceListTest, LiveDevicesSwitchToOtherNamesOfTheirJTagId) {
    auto live = AddHard(Live, "KL3S400");
    DeviceOf(live->Device)->JTagId = 0x1400;
    View->CurrentHardDevice = live;
    EXPECT_EQ(ListState("Action=SwitchDevices|IDIndex=1"), "E1 C0 S1 'KL3S400A (pin compatible)'");
    EXPECT_EQ(ListState("Action=SwitchDevices|IDIndex=2"), "E1 C0 S1 'KL3S400B (same ID code)'");
    EXPECT_EQ(ListState("Action=SwitchDevices|IDIndex=3"), "E0 C0 S0 ''");
    EXPECT_EQ(ListState("Action=SwitchDevices|ConfigIndex=1"), "E0 C0 S0 ''");
    TakeCalls();
    // The switch changes the device on the link, notifies the USB1 chain, then refreshes the
    // renamed link with notification and once more without it, all inside a single update bracket.
    Run("Action=SwitchDevices|IDIndex=2");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400.ChangeDevice KL3S400B",
                                   "NotifyChainsChanged USB1 6", "RefreshHardDeviceLink KL3S400B notify",
                                   "RefreshHardDeviceLink KL3S400B", "EndUpdate"));
}

// A name some project of the workspace is configured for is offered with that project and
// configuration; the configured list and the list by id are indexed each by its own parameter.
TEST_F(DeviceListTest, LiveDevicesSwitchToConfiguredNamesWithTheirProject) {
    auto live = AddHard(Live, "KL3S400");
    DeviceOf(live->Device)->JTagId = 0x1400;
    View->CurrentHardDevice = live;
    // Maps one project path to configuration "Board". The caption shows the project file name
    // without its extension, a slash, and the configuration.
    Workspace->ProjectConfiguration.emplace(TProjectPathDouble::Create("/designs/Lumis/Lumis.PrjFpg"), "Board");
    struct TCase {
        const char* Parameters;
        const char* Expected;
    };
    // With a configured project, the two names appear under ConfigIndex 1 and 2, and IDIndex=1 is
    // then off. A non-numeric ConfigIndex turns the item off even when a valid IDIndex is given,
    // and no index at all turns it off too.
    for (const TCase& c : {TCase{"Action=SwitchDevices|ConfigIndex=1", "E1 C0 S1 'KL3S400A (Lumis/Board)'"},
                           TCase{"Action=SwitchDevices|ConfigIndex=2", "E1 C0 S1 'KL3S400B (Lumis/Board)'"},
                           TCase{"Action=SwitchDevices|ConfigIndex=3", "E0 C0 S0 ''"},
                           TCase{"Action=SwitchDevices|IDIndex=1", "E0 C0 S0 ''"},
                           TCase{"Action=SwitchDevices|ConfigIndex=x|IDIndex=1", "E0 C0 S0 ''"},
                           TCase{"Action=SwitchDevices", "E0 C0 S0 ''"}})
        EXPECT_EQ(ListState(c.Parameters), c.Expected) << c.Parameters;
}

// The soft device's own name, KL3S400A, is left out of the list. The two other parts sharing
// 0x1400 fill positions 1 and 2, and position 3 is past them.
TEST_F(DeviceListTest, SoftDevicesAreNeverOfferedTheGenericNameOrTheirOwn) {
    auto soft = AddSoft(Live, "KL3S400A");
    DeviceOf(soft->Device)->JTagId = 0x1400;
    View->CurrentSoftDevice = soft;
    EXPECT_EQ(ListState("Action=SwitchSoftDevices|IDIndex=1"), "E1 C0 S1 'KL3S400'");
    EXPECT_EQ(ListState("Action=SwitchSoftDevices|IDIndex=2"), "E1 C0 S1 'KL3S400B'");
    EXPECT_EQ(ListState("Action=SwitchSoftDevices|IDIndex=3"), "E0 C0 S0 ''");
    TakeCalls();
    // A soft switch renames the device in place and refreshes its status rather than calling
    // ChangeDevice. The logged link name is empty here.
    Run("Action=SwitchSoftDevices|IDIndex=2");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400B.SetDeviceName", "KL3S400B.RefreshStatus",
                                   "NotifyChainsChanged USB1 4", "RefreshHardDeviceLink  notify",
                                   "RefreshHardDeviceLink ", "EndUpdate"));
}

// Each case sets the current hard device and the popup port before the query, so no case inherits
// the previous one's selection.
TEST_F(DeviceListTest, MenuStates) {
    auto design = AddHard(Virtual, "KL3S400");
    auto live = AddHard(Live, "KL3S200");
    View->HardDevices = {ComPtr<IDeviceLink>(design.get()), ComPtr<IDeviceLink>(live.get())};
    Workspace->RecentDevices = {"KL3S400", "KL3S800"};
    struct TCase {
        const char* Parameters;
        ComPtr<IDeviceLink> Current;
        ComPtr<INexusPort> Popup;
        const char* Expected;
    };
    // RecentDevices is {KL3S400, KL3S800}. ChangeDevice at position 1 would give design its own
    // name, so it is off, while position 2 offers KL3S800. RemoveCurrentHardDevice with Index=1
    // points at the live link, whose last flag is 0. AddHardDevice at position 3 runs past the two
    // recent names.
    const TCase cases[] = {
        {"Action=EditDeviceList", nullptr, nullptr, "E1 C0 S1 ''"},
        {"Action=EditCurrentHardDevice", design, nullptr, "E1 C0 S1 ''"},
        {"Action=EditCurrentHardDevice", live, nullptr, "E1 C0 S0 ''"},
        {"Action=RemoveCurrentHardDevice|Index=1", nullptr, nullptr, "E1 C0 S0 ''"},
        {"Action=RemoveCurrentHardDevice|Index=0", nullptr, nullptr, "E1 C0 S1 ''"},
        {"Action=ChooseCompatibleHardDevice", nullptr, Live, "E1 C0 S1 ''"},
        {"Action=ChooseCompatibleHardDevice", nullptr, Virtual, "E1 C0 S0 ''"},
        {"Action=AddHardDevice", nullptr, Virtual, "E1 C0 S1 ''"},
        {"Action=AddHardDevice", nullptr, Live, "E0 C0 S0 ''"},
        {"Action=AddHardDevice|TopicalIndex=3", nullptr, Virtual, "E0 C0 S0 ''"},
        {"Action=ChangeDevice|TopicalIndex=1", design, nullptr, "E0 C0 S0 ''"}, // its own name
        {"Action=ChangeDevice|TopicalIndex=2", design, nullptr, "E1 C0 S1 'KL3S800'"},
        {"Action=ChangeDevice|TopicalIndex=2", live, nullptr, "E0 C0 S0 ''"},
        {"Action=SwitchDevices|IDIndex=1", design, nullptr, "E0 C0 S0 ''"}, // not live
        {"Action=SwitchSoftDevices|IDIndex=1", nullptr, nullptr, "E0 C0 S0 ''"},
        {"Action=VendorToolSupport", nullptr, nullptr, "E1 C0 S1 ''"},
    };
    for (const TCase& c : cases) {
        View->CurrentHardDevice = c.Current;
        View->PopupPort = c.Popup;
        EXPECT_EQ(ListState(c.Parameters), c.Expected) << c.Parameters;
    }
    // With the virtual port gone from both the workspace and the view, EditDeviceList drops its
    // first flag but keeps its last.
    Workspace->Ports.erase(Workspace->Ports.begin());
    View->Ports = {ComPtr<INexusPort>(Live.get())};
    EXPECT_EQ(ListState("Action=EditDeviceList"), "E0 C0 S1 ''");
}

} // namespace
} // namespace workbenchtest
