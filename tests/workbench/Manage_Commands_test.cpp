// The command set's own rules: the order of device names, the cached lists that menus index, the
// device a command acts on, the parameter readers and the show/hide-instrument message.
#include "CommandsTestSupport.h"

#include "os/Messages.h"
#include "workbench/Manage_Commands_Internal.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using gorvik::TCachedNameList;
using gorvik::TDevicesStringList;
using gorvik::TNexusWorkbenchCommandsExecutor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- Name lists ------------------------------------------------------------------------------------

TEST(DevicesStringListTest, GenericNamesSortFirstAndTheRestByName) {
    // Names starting with "generic" in any case come first; the rest follow. Names are compared
    // without regard to case, and "abc" is dropped as a duplicate of the earlier "ABC", so six
    // adds give five entries.
    TDevicesStringList list;
    for (const char* name :
         {"KL3S400", "ABC", "GenericDevice", "genericarm7device", "abc", "GenericARM920TDevice"})
        list.Add(name);
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.Get(i));
    EXPECT_THAT(names,
                ElementsAre("genericarm7device", "GenericARM920TDevice", "GenericDevice", "ABC", "KL3S400"));
}

// Returns an owned list, moved into the TCachedNameList constructors below.
std::unique_ptr<rtl::TStringList> Names(std::initializer_list<const char*> names) {
    auto list = std::make_unique<rtl::TStringList>();
    for (const char* name : names)
        list->Add(name);
    return list;
}

// Opens a new generation and fills it through Names(); nothing closes the rebuild, as the next
// call to EntryForMenu or EntryForRun works on it directly.
void Rebuild(TCachedNameList& list, std::initializer_list<const char*> names) {
    list.BeginRebuild();
    for (const char* name : names)
        list.Names().Add(name);
}

// Positions count from 1. Zero, negative, past-the-end, non-numeric, empty and fractional texts
// all fail, and a failed lookup leaves the output name as it was.
TEST(CachedNameListTest, PositionsOutsideTheListSelectNothing) {
    TCachedNameList list(Names({"KL3S200", "KL3S400"}));
    for (const char* text : {"0", "-1", "3", "x", "", "1.5"}) {
        std::string name = "untouched";
        EXPECT_FALSE(list.EntryForMenu(text, name)) << text;
        EXPECT_FALSE(list.EntryForRun(text, name)) << text;
        EXPECT_EQ(name, "untouched") << text;
    }
    std::string name;
    EXPECT_TRUE(list.EntryForRun("2", name));
    EXPECT_EQ(name, "KL3S400");
}

// EntryForMenu remembers what the menu showed at a position. After a rebuild, EntryForRun succeeds
// only if the fresh list still has that same name there; otherwise it fails and writes nothing,
// even at positions the menu never asked about.
TEST(CachedNameListTest, ARunAfterARebuildActsOnlyOnTheEntryTheMenuShowed) {
    TCachedNameList list(Names({}));
    Rebuild(list, {"KL3S200", "KL3S400"});
    std::string name;
    ASSERT_TRUE(list.EntryForMenu("2", name));
    EXPECT_EQ(name, "KL3S400");

    // The same generation: the menu's entry.
    EXPECT_TRUE(list.EntryForRun("2", name));
    // Rebuilt with another device in front: position 2 now names another device.
    Rebuild(list, {"KL3S100", "KL3S200", "KL3S400"});
    name.clear();
    EXPECT_FALSE(list.EntryForRun("2", name));
    EXPECT_EQ(name, "");
    // Position 1 still names what the menu showed there? No: it showed KL3S200 there.
    EXPECT_FALSE(list.EntryForRun("1", name));
    // Rebuilt with the same entries: the menu still means them.
    Rebuild(list, {"KL3S200", "KL3S400"});
    EXPECT_TRUE(list.EntryForRun("2", name));
    EXPECT_EQ(name, "KL3S400");
}

// With no menu lookup remembered, EntryForRun reads the latest generation, where position 1 is now
// KL3S100.
TEST(CachedNameListTest, WithoutAMenuARunTakesTheFreshList) {
    TCachedNameList list(Names({}));
    Rebuild(list, {"KL3S200"});
    Rebuild(list, {"KL3S100", "KL3S200"});
    std::string name;
    EXPECT_TRUE(list.EntryForRun("1", name));
    EXPECT_EQ(name, "KL3S100");
}

// ---- Parameter readers -----------------------------------------------------------------------------

TEST(CommandParametersTest, TargetScopeAndIndex) {
    struct TCase {
        const char* Parameters;
        int32_t Scope;
        bool HasIndex;
        int32_t Index;
    };
    // An empty text gives scope 1 and an unknown target 0, and the lower-case "virtual" still maps
    // to 3. A non-numeric TargetIndex still counts as present and reads as 0.
    const TCase cases[] = {
        {"", 1, false, 0},
        {"Target=SinglePort|TargetIndex=3", 4, true, 3},
        {"Target=Stored|TargetIndex=x", 5, true, 0},
        {"Target=Nowhere", 0, false, 0},
        {"Target=virtual", 3, false, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TNexusWorkbenchCommandsExecutor::GetTargetScope(c.Parameters), c.Scope) << c.Parameters;
        // Starts at -7 so a reader that reports an index visibly overwrites it; the value is only
        // checked when an index is reported.
        int32_t index = -7;
        EXPECT_EQ(TNexusWorkbenchCommandsExecutor::GetTargetIndex(c.Parameters, index), c.HasIndex)
            << c.Parameters;
        if (c.HasIndex) {
            EXPECT_EQ(index, c.Index) << c.Parameters;
        }
    }
    EXPECT_EQ(TNexusWorkbenchCommandsExecutor::GetDevicesDocumentName("Target=Live"), "Devices.Gorvik");
}

TEST(CommandStateTest, CaptionIsCutToTheBufferAndAlwaysEnded) {
    BOOL32 enabled = 0, flag2 = 0, flag3 = 0;
    uint8_t flag5 = 0;
    char caption[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The state refers to the caller's flags and buffer, so even a const state writes its caption
    // into caption.
    const gorvik::TCommandState state{enabled, flag2, flag3, caption, sizeof(caption), flag5};
    // With a six-byte buffer at most five characters are copied before the terminator: "KL3S4".
    state.SetCaption("KL3S400 (Board/Default)");
    EXPECT_STREQ(caption, "KL3S4");
    // The shorter caption is terminated right after "A", hiding the bytes left by the first call.
    state.SetCaption("A");
    EXPECT_STREQ(caption, "A");
}

// ---- The device a command acts on --------------------------------------------------------------

class ResolveTargetTest : public CommandsTest {
protected:
    // Two live ports carry KL3S200 and KL3S400, and the view lists only the second as current. The
    // view is not installed here; each case chooses.
    ResolveTargetTest() {
        AddPort("Virtual", gorvik::kPortKindVirtual);
        First = AddHard(AddPort("USB1", gorvik::kPortKindLive), "KL3S200");
        Second = AddHard(AddPort("USB2", gorvik::kPortKindLive), "KL3S400");
        View = TViewDouble::Create();
        View->HardDevices = {ComPtr<IDeviceLink>(Second.get())};
        View->CurrentHardDevice = Second;
    }
    std::string Resolve(const std::string& parameters) {
        auto* executor = static_cast<TNexusWorkbenchCommandsExecutor*>(Executor.get());
        const auto link = executor->ResolveTargetLink(parameters.c_str(), gorvik::eTarget_HardDevice);
        // "nil" stands for an unresolved target.
        return link ? gorvik::commands::DeviceNameOf(link.get()) : "nil";
    }
    ComPtr<THardLinkDouble> First;
    ComPtr<THardLinkDouble> Second;
    ComPtr<TViewDouble> View;
};

TEST_F(ResolveTargetTest, IndexRunsOverTheViewOrOverAllPorts) {
    struct TCase {
        bool WithView;
        const char* Parameters;
        const char* Expected;
    };
    // With a view, Index counts from 1 over the view's hard devices, and an absent Index or
    // Index=0 means the current device. Without a view, Index counts over the devices of all ports
    // in port order, and there is no current device.
    const TCase cases[] = {
        {true, "", "KL3S400"},        // the current device
        {true, "Index=1", "KL3S400"}, // the view shows only the second
        {true, "Index=2", "nil"},
        {true, "Index=0", "KL3S400"},
        {true, "Index=first", "nil"}, // no number: refused, never the current device
        {false, "", "nil"},           // no current device without a view
        {false, "Index=1", "KL3S200"},
        {false, "Index=2", "KL3S400"},
        {false, "Index=x", "nil"},
    };
    for (const TCase& c : cases) {
        Executor->SetDevicesView(c.WithView ? View.get() : nullptr);
        EXPECT_EQ(Resolve(c.Parameters), c.Expected) << c.WithView << " " << c.Parameters;
    }
    auto* executor = static_cast<TNexusWorkbenchCommandsExecutor*>(Executor.get());
    // The hard-chain target resolves nothing for Index=1 here, with no view installed after the
    // last case.
    EXPECT_FALSE(executor->ResolveTargetLink("Index=1", gorvik::eTarget_HardChain));
}

// ---- Show/hide-instrument message --------------------------------------------------------------

class InstrumentMessageTest : public CommandsTest {
protected:
    InstrumentMessageTest() {
        AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        // Only the live port gets a JTAG port double; the virtual port has none.
        Live->JtagPort = TJtagPortDouble::Create(Calls, "USB1", 0, 1, 2);
    }
    // A soft device on the live port reporting that instrument index.
    ComPtr<TSoftLinkDouble> AddInstrument(const std::string& name, int32_t index,
                                          std::set<std::string> properties) {
        auto link = AddSoft(Live, name, std::move(properties));
        // The part info's index is what the instrument message selects a device by.
        DeviceOf(link->Device)->PartInfo = TInstrumentInfoDouble::Create(index);
        return link;
    }
    // SendMessage returns only after the window has handled the message, so its effects are logged
    // by then.
    os::LRESULT Post(os::UINT message, os::WPARAM index, os::LPARAM request) {
        return os::SendMessage(Executor->GetWindowHandle(), message, index, request);
    }
    ComPtr<devicestest::TPortDouble> Live;
};

// The message's wparam selects the instrument by index and lparam the request: 0 shows, 1 hides,
// and 0x101 acts as 1. For a device with a custom action the request becomes the custom action's
// argument. These soft links have no hard link, so each refresh names an empty device.
TEST_F(InstrumentMessageTest, ShowAndHideActOnTheLinkOfThatInstrumentIndex) {
    AddInstrument("Counter", 4, {"CustomAction"});
    AddInstrument("Scope", 7, {"ShowViewer"}); // no "HideViewer": hides what it showed
    // A view that shows other devices must not redirect the request.
    auto view = TViewDouble::Create();
    // The view's current soft devices are ignored; the message looks the instrument up by index
    // across the ports.
    view->SoftDevices = {ComPtr<IDeviceLink>(AddSoft(Live, "Other", {"ShowViewer", "HideViewer"}).get())};
    Executor->SetDevicesView(view.get());

    Post(gorvik::kShowInstrumentMessage, 0x107, 0); // only the low byte counts
    Post(gorvik::kShowInstrumentMessage, 7, 0x101);
    Post(gorvik::kShowInstrumentMessage, 4, 0);
    Post(gorvik::kShowInstrumentMessage, 4, 1);
    EXPECT_THAT(Services.Calls, ElementsAre("TInstrumentHolderForm.ShowInstrument Scope",
                                            "TInstrumentHolderForm.HideInstrument Scope"));
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshHardDeviceLink ", "EndUpdate", //
                                   "BeginUpdate", "RefreshHardDeviceLink ", "EndUpdate", //
                                   "BeginUpdate", "Counter.RunCustomAction 0", "RefreshHardDeviceLink ",
                                   "EndUpdate", "BeginUpdate", "Counter.RunCustomAction 1",
                                   "RefreshHardDeviceLink ", "EndUpdate"));
    // Every soft-device action ends by announcing the soft chain of its port.
    EXPECT_THAT(Live->Calls, ElementsAre("Scan 4 8 0", "Scan 4 8 0", "Scan 4 8 0", "Scan 4 8 0"));
}

// Unknown indexes, devices with neither viewer nor custom action, and unknown requests log
// nothing, not even an update frame.
TEST_F(InstrumentMessageTest, UnknownIndexOrRequestChangesNothingButIsHandled) {
    AddInstrument("Plain", 2, {});
    AddInstrument("Scope", 3, {"ShowViewer"});
    // Drops the setup's port calls, so only the messages' effects would appear.
    Live->Calls.clear();
    Post(gorvik::kShowInstrumentMessage, 9, 0); // no such instrument
    Post(gorvik::kShowInstrumentMessage, 2, 0); // neither viewer nor custom action
    Post(gorvik::kShowInstrumentMessage, 3, 2); // no such request
    EXPECT_THAT(Services.Calls, IsEmpty());
    EXPECT_THAT(Calls, IsEmpty());
    // Another message is left to the default window procedure.
    EXPECT_EQ(Post(gorvik::kShowInstrumentMessage + 1, 3, 0), 0);
    EXPECT_THAT(Calls, IsEmpty());
}

TEST_F(InstrumentMessageTest, PortsWithoutJtagHardwareAreNotSearched) {
    auto virtualPort = devicestest::TPortDouble::Create("Virtual", gorvik::kPortKindVirtual);
    // Replaces the first workspace port with a fresh virtual port, which has no JTAG port double.
    Workspace->Ports[0] = virtualPort;
    auto link = AddSoft(virtualPort, "OnVirtual", {"ShowViewer"});
    DeviceOf(link->Device)->PartInfo = TInstrumentInfoDouble::Create(5);
    Post(gorvik::kShowInstrumentMessage, 5, 0);
    EXPECT_THAT(Services.Calls, IsEmpty());
}

// Empty and Live targets are enabled and shown. SinglePort is enabled only with an index inside
// the two ports and is then captioned "<port> port". Out-of-range, negative or missing indexes and
// Stored are disabled and hidden, and an unknown target keeps the preset state.
TEST_F(CommandsTest, TheDevicesViewItemsByPortScope) {
    AddPort("Virtual", gorvik::kPortKindVirtual);
    AddPort("USB1", gorvik::kPortKindLive);
    struct TCase {
        const char* Parameters;
        const char* Expected;
    };
    const TCase cases[] = {
        {"", "E1 C0 S1 ''"},
        {"Target=Live", "E1 C0 S1 ''"},
        {"Target=SinglePort|TargetIndex=0", "E1 C0 S1 'Virtual port'"},
        {"Target=SinglePort|TargetIndex=1", "E1 C0 S1 'USB1 port'"},
        {"Target=SinglePort|TargetIndex=2", "E0 C0 S0 ''"},
        {"Target=SinglePort|TargetIndex=-1", "E0 C0 S0 ''"},
        {"Target=SinglePort", "E0 C0 S0 ''"},
        {"Target=Stored", "E0 C0 S0 ''"},
        {"Target=Elsewhere", "E1 C0 S1 ''"}, // as preset
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StateOf(&gorvik::INexusWorkbenchCommands::GetShowDevicesViewState, c.Parameters),
                  c.Expected)
            << c.Parameters;
}

// The list for the view's popup port is built once from the recent devices and reused by later
// menu queries. It changes only after InvalidateCachedLists, when the next query rebuilds it;
// TopicalIndex=1 is its first entry.
TEST_F(CommandsTest, InvalidatedListsAreRebuiltForTheNextMenu) {
    auto virtualPort = AddPort("Virtual", gorvik::kPortKindVirtual);
    auto view = TViewDouble::Create();
    view->PopupPort = virtualPort;
    Executor->SetDevicesView(view.get());
    Workspace->RecentDevices = {"KL3S400"};
    EXPECT_EQ(StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceListActionState,
                      "Action=AddHardDevice|TopicalIndex=1"),
              "E1 C0 S1 'KL3S400'");
    // Until the lists are invalidated the menu keeps what it was built from.
    Workspace->RecentDevices = {"KL3S200"};
    EXPECT_EQ(StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceListActionState,
                      "Action=AddHardDevice|TopicalIndex=1"),
              "E1 C0 S1 'KL3S400'");
    Executor->InvalidateCachedLists();
    EXPECT_EQ(StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceListActionState,
                      "Action=AddHardDevice|TopicalIndex=1"),
              "E1 C0 S1 'KL3S200'");
}

} // namespace
} // namespace workbenchtest
