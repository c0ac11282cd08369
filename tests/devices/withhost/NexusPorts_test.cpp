// Ports over the simulated JTAG library and the host stand-in: scans of the sample bench, a chain
// change picked up by a rescan, an unplugged port, matching a changed chain against a source port
// and the remembered devices, and the port's settings section written and read through the host's
// options.
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_NexusPorts.h"
#include "devices/Manage_ProjectLinks.h"
#include "host/Options.h"
#include "rtl/KeptAnswers.h"
#include "NexusCore_TestSupport.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace devicestest {
namespace {

using gorvik::eChannel_Board;
using gorvik::eChannel_Hard;
using gorvik::eChannel_Soft;
using gorvik::IDeviceLink;
using gorvik::TChannelSet;
using gorvik::TNexusPort;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests drive each port through a fixture that loads the scripted JTAG library with a bench
// description, scans its ports, and places a live port and a virtual port in the workspace double.
// Each test then calls Scan, ScanAndMatch, SaveState or LoadState and checks three things: the
// link lists in Port->Lists, the calls and notifications the workspace double records, and the
// counters in the library's report. Scripted changes enter through the library's exported test
// functions, either at once through Apply or on a given rescan through the bench's "changes"
// array. Most scans use the rescan-and-match poll flags held in kPoll.
constexpr uint8_t kPoll = gorvik::kScanRescan | gorvik::kScanMatch;

// Two parts of one pin group, two CPLDs, a board controller and a soft processor; the changes
// are scripted by the test.
std::string PortBench(const std::string& changes = "[]") {
    // The changes text is spliced into the JSON as it stands, so it must itself be a valid JSON
    // array; the default "[]" scripts nothing. The two Lumis-3 parts share the pin group FG320,
    // which the binding tests use to let one part's configuration apply to the other.
    return R"({
  "parts": [
    { "name": "KL3S400", "jtagId": "0x0141436B", "family": "Lumis-3", "pinGroup": "FG320" },
    { "name": "KL3S200", "jtagId": "0x0141336B", "family": "Lumis-3", "pinGroup": "FG320" },
    { "name": "KC2C64", "jtagId": "0x06C5A36B", "family": "Cordin-2" },
    { "name": "KC2C128", "jtagId": "0x06C5B36B", "family": "Cordin-2" },
    { "name": "TR2_CONTROLLER", "jtagId": "0x0001A473", "family": "Board Controller" },
    { "name": "VRX4100A", "jtagId": "0x00C01473", "properties": ["SPROC"], "processor": {} }
  ],
  "ports": [
    { "id": "USB0", "description": "Bench adapter", "boardChain": ["TR2_CONTROLLER"],
      "hardChain": ["KL3S400", "KC2C64"], "softChain": [{ "name": "VRX4100A", "instanceName": "U1" }] }
  ],
  "changes": )" + changes + "}";
}

// Reads the whole file in binary mode; a file that cannot be opened inserts no characters and
// yields an empty string rather than throwing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a fresh workspace double from the base fixture; the members below hold the
// library handle and the two ports UseBench creates.
class NexusPortsTest : public NexusCoreTest {
protected:
    // Scans only reach the hardware while the workspace is live; the silent-port case turns this
    // off to check that a scan then reports nothing.
    NexusPortsTest() { Workspace->Preferences->Live = true; }
    ~NexusPortsTest() override {
        // The workspace's port list is emptied before the fixture's own references are dropped, so
        // neither port outlives the test through the workspace.
        Workspace->Ports.clear();
        Port = nullptr;
        Virtual = nullptr;
    }

    // The library with that bench, its first port live in the workspace after the virtual port.
    void UseBench(const std::string& bench) {
        // ASSERT_ failures here only leave this helper; the test body keeps running with whatever
        // was set up so far.
        Library = InstallJTagLibrary(bench);
        ASSERT_EQ(gorvik::ScanJTagPorts(), rtl::S_OK);
        ComPtr<gorvik::IJtagPort> jtag;
        ASSERT_EQ(gorvik::GetJTagPort(0, jtag.put()), rtl::S_OK);
        ASSERT_TRUE(jtag);
        // Only the first library port is wrapped; the virtual port has no JTAG port behind it and
        // gets its devices from links added by the tests.
        Port = TNexusPort::Create(jtag.get(), gorvik::kPortKindLive);
        Virtual = TNexusPort::Create(nullptr, gorvik::kPortKindVirtual);
        // The virtual port sits first and the live port second, the order the workspace is
        // expected to hold them in.
        Workspace->Ports = {Virtual, Port};
    }
    void Apply(const std::string& change) {
        // The library writes an error text into this buffer when the change is rejected, and the
        // assertion streams it out with the failure.
        char message[512] = {};
        ASSERT_EQ(TestExport<oblenvaskor::TApply>(Library, "OblenVaskorTest_Apply")(change.c_str(), message,
                                                                                     sizeof message),
                  0)
            << message;
    }
    std::string Report() {
        auto get = TestExport<oblenvaskor::TGetReport>(Library, "OblenVaskorTest_GetReport");
        // A two-call protocol: asking with no buffer returns the report's length, and the second
        // call fills a string of exactly that size.
        std::string text(static_cast<size_t>(get(nullptr, 0)), '\0');
        get(text.data(), static_cast<int32_t>(text.size()));
        return text;
    }
    // The number after "key": in the library's report.
    int Counted(const std::string& key) {
        const std::string report = Report();
        // Skips the key plus four characters (two quotes, the colon and the space). For
        // "handedOut", nine characters found at offset p, stoi starts reading at p + 13 and stops
        // at the first non-digit. An absent key gives -1.
        const size_t at = report.find("\"" + key + "\": ");
        return at == std::string::npos ? -1 : std::stoi(report.substr(at + key.size() + 4));
    }
    static std::vector<std::string> Names(const gorvik::TDeviceLinkList& list) {
        std::vector<std::string> names;
        // Text runs the getter against a UTF-16 string and returns it as UTF-8, so names compare
        // against plain string literals.
        for (const auto& link : list)
            names.push_back(Text([&](std::u16string& t) { return link->GetDeviceName(t); }));
        return names;
    }
    static std::string Configuration(IDeviceLink* link) {
        return Text([&](std::u16string& t) { return link->GetConfigurationName(t); });
    }
    static std::string ProjectPath(IDeviceLink* link) {
        // A link that is not a hard link, or a hard link without a project, gives "-", which keeps
        // "no project" apart from a project with an empty path.
        ComPtr<gorvik::IDeviceLink_Hard> hard = ComPtr<IDeviceLink>(link).As<gorvik::IDeviceLink_Hard>();
        ComPtr<gorvik::IProjectLink> project = hard ? hard->GetProjectLink() : nullptr;
        return project ? Text([&](std::u16string& t) { return project->GetProjectPath(t); }) : std::string("-");
    }
    ComPtr<gorvik::IProjectLink> BoardLink() {
        // The project link is also registered in the workspace, where matching during a scan can
        // find it.
        OpenBoard();
        auto link = gorvik::CreateProjectLink(BoardPath());
        Workspace->ProjectLinks.push_back(link);
        return link;
    }
    ComPtr<gorvik::IDeviceLink_Hard> HardAt(size_t index) {
        // at() throws when the hard list is shorter than the index, so a test on a missing link
        // fails rather than reading past the end.
        return Port->GetList(eChannel_Hard).at(index).As<gorvik::IDeviceLink_Hard>();
    }

    os::HMODULE Library = nullptr;
    ComPtr<TNexusPort> Port;
    ComPtr<TNexusPort> Virtual;
};

// ---- Creation and the published face ----------------------------------------------------------------

TEST_F(NexusPortsTest, CreationAttachAndIds) {
    // PortBench's single port "USB0" carries the id and description the first two checks expect.
    UseBench(PortBench());
    EXPECT_EQ(Utf8(Port->PortId), "USB0");
    EXPECT_EQ(Utf8(Port->Description), "Bench adapter");
    EXPECT_FALSE(Port->SoftChainMatchesProject()) << "a live port starts unmatched";
    EXPECT_EQ(Utf8(Virtual->PortId), "VIRTUALPORT");
    EXPECT_TRUE(Virtual->SoftChainMatchesProject());

    // A stored port keeps the id it is given even when that id is empty; only Attach replaces it.
    auto stored = gorvik::CreateStoredNexusPort(u"", u"Remembered", gorvik::kPortKindVirtual);
    EXPECT_EQ(Text([&](std::u16string& t) { return stored->GetPortId(t); }), "") << "a given empty id stays";
    EXPECT_EQ(Text([&](std::u16string& t) { return stored->GetDescription(t); }), "Remembered");
    auto internal = stored.As<gorvik::INexusPort_Internal>();
    // Attaching to no JTAG port as a virtual port sets the virtual id and clears the remembered
    // description.
    internal->Attach(nullptr, gorvik::kPortKindVirtual);
    EXPECT_EQ(Text([&](std::u16string& t) { return stored->GetPortId(t); }), "VIRTUALPORT");
    EXPECT_EQ(Text([&](std::u16string& t) { return stored->GetDescription(t); }), "");
}

// ---- Scans --------------------------------------------------------------------------------------------

TEST_F(NexusPortsTest, SampleBenchScanBuildsTheListsAndAnUnchangedPollMakesNoLinks) {
    // The sample bench shipped with the examples, read from the path the test environment names.
    UseBench(ReadAll(gorvik::test::TestPath("GORVIK_EXAMPLES") + "/bench/hardware.json"));
    // The first scan of a new port reports every requested channel as changed, because all lists
    // start empty.
    EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet::All());
    EXPECT_THAT(Names(Port->GetList(eChannel_Board)), ElementsAre("TR2_CONTROLLER"));
    EXPECT_THAT(Names(Port->GetList(eChannel_Hard)), ElementsAre("KL3S400-4FG320C", "KC2C64-VQ44"));
    EXPECT_THAT(Names(Port->GetList(eChannel_Soft)),
                ElementsAre("VRX4100A", "NXMEM_SP32K", "NXMEM_DP8K", "CLKGEN_PLL", "LAX8"));
    // The whole scan runs inside a single begin/end update bracket, and the project refresh is
    // suspended around it.
    EXPECT_EQ(Workspace->Notifications, (std::vector<int32_t>{gorvik::kNexusBeginUpdate, gorvik::kNexusEndUpdate}));
    EXPECT_EQ(Workspace->UpdateNesting, 0);
    EXPECT_EQ(Workspace->Calls.front(), "SuspendProjectRefresh");
    EXPECT_EQ(Workspace->Calls.back(), "ResumeProjectRefresh");
    EXPECT_THAT(Workspace->Calls, ::testing::Contains("SetHardwarePresent true"));
    EXPECT_FALSE(Port->SoftChainMatchesProject()) << "no project holds these cores";
    EXPECT_FALSE(Port->Scanning);

    // Processors: the soft processor and, with part information, the instruments are not "SPROC".
    int32_t processors = 0;
    // Only the core with the "SPROC" property counts as a processor; the other four soft links are
    // instruments.
    ASSERT_EQ(Port->GetSoftProcessorCount(processors), rtl::S_OK);
    EXPECT_EQ(processors, 1);
    ComPtr<IDeviceLink> link;
    ASSERT_EQ(Port->GetSoftProcessor(0, link.put()), rtl::S_OK);
    EXPECT_EQ(link.get(), Port->GetList(eChannel_Soft)[0].get());
    // An index past the processor count still succeeds but gives a null link, whereas
    // GetSoftDevice with an index past the list fails; both leave the output null.
    ASSERT_EQ(Port->GetSoftProcessor(1, link.put()), rtl::S_OK);
    EXPECT_FALSE(link);
    EXPECT_NE(Port->GetSoftDevice(5, link.put()), rtl::S_OK);
    EXPECT_FALSE(link);

    // Copies the vectors of link pointers, so the comparisons after the next scan test object
    // identity, not only names.
    const auto before = Port->Lists;
    // handedOut counts the device objects the library has given out; the unchanged poll must not
    // raise it.
    const int handedOut = Counted("handedOut");
    ComPtr<gorvik::INexusDevice> device;
    // Takes the first hard link's device object before the poll, so the forced scan below has a
    // live device to hand over.
    ASSERT_EQ(before[eChannel_Hard][0]->GetDevice(device.put()), rtl::S_OK);
    EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet()) << "nothing changed";
    for (auto channel : {eChannel_Board, eChannel_Hard, eChannel_Soft})
        EXPECT_EQ(Port->Lists[channel], before[channel]) << "the same link objects, channel " << int(channel);
    EXPECT_EQ(Counted("handedOut"), handedOut) << "no device object asked for";

    // Outstanding device objects are those handed out but not yet released; after the forced
    // rebuild the count must stay the same.
    const int outstanding = Counted("handedOut") - Counted("released");
    // A forced poll counts every requested channel as changed and rebuilds, handing the devices on.
    EXPECT_EQ(Port->Scan({eChannel_Hard}, kPoll | gorvik::kScanForce, nullptr, 0), TChannelSet({eChannel_Hard}));
    // A forced rebuild always creates new link objects, even though the chain is the same.
    EXPECT_NE(Port->Lists[eChannel_Hard][0], before[eChannel_Hard][0]);
    ComPtr<gorvik::INexusDevice> handed;
    ASSERT_EQ(Port->Lists[eChannel_Hard][0]->GetDevice(handed.put()), rtl::S_OK);
    EXPECT_EQ(handed.get(), device.get()) << "the device object was handed over";
    EXPECT_EQ(Counted("handedOut") - Counted("released"), outstanding)
        << "the candidates made from the remembered devices gave theirs back";
}

TEST_F(NexusPortsTest, ScriptedChainChangeReportsExactlyTheChangedChannel) {
    // The second rescan of the hard chain finds the CPLD replaced by another one.
    UseBench(PortBench(R"([{ "onRescan": 2, "port": "USB0", "chain": "hard", "devices": ["KL3S400", "KC2C128"] }])"));
    ASSERT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet::All());
    auto oldFirst = HardAt(0);
    auto soft = Port->GetList(eChannel_Soft)[0].As<gorvik::IDeviceLink_Soft>();
    // With no project bound, a soft link attaches to the first hard link of its port.
    EXPECT_EQ(soft->GetHardDeviceLink().get(), oldFirst.get()) << "without projects the first hard link holds";
    ComPtr<gorvik::INexusDevice> device;
    ASSERT_EQ(oldFirst->GetDevice(device.put()), rtl::S_OK);

    // Only the hard channel comes back, and kScanNotify makes the port report the change to the
    // workspace with its id.
    EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll | gorvik::kScanNotify, nullptr, 0), TChannelSet({eChannel_Hard}));
    EXPECT_THAT(Names(Port->GetList(eChannel_Hard)), ElementsAre("KL3S400", "KC2C128"));
    EXPECT_THAT(Workspace->Calls, ::testing::Contains("NotifyChainsChanged USB0 2"));

    // The device that stayed went to a new link; the old link is cut off.
    auto newFirst = HardAt(0);
    EXPECT_NE(newFirst.get(), oldFirst.get());
    ComPtr<gorvik::INexusDevice> handed;
    ASSERT_EQ(newFirst->GetDevice(handed.put()), rtl::S_OK);
    EXPECT_EQ(handed.get(), device.get());
    // The replaced link loses its port and its device, so code holding it cannot reach the
    // hardware through it.
    EXPECT_FALSE(oldFirst->GetPort());
    ComPtr<gorvik::INexusDevice> left;
    ASSERT_EQ(oldFirst->GetDevice(left.put()), rtl::S_OK);
    EXPECT_FALSE(left);
    // The soft list was not rebuilt, and its link no longer reaches the hard link that went.
    EXPECT_EQ(Port->GetList(eChannel_Soft)[0].get(), static_cast<IDeviceLink*>(soft.get()));
    EXPECT_FALSE(soft->GetHardDeviceLink());
    std::u16string caption;
    // A soft link whose hard link went away still produces a caption.
    EXPECT_EQ(soft->GetCaption(caption), rtl::S_OK);
}

TEST_F(NexusPortsTest, PinCompatibleBindingStaysUnchangedOnLaterPolls) {
    UseBench(PortBench());
    Port->Scan(TChannelSet::All(), kPoll, nullptr, 0);
    // The configuration "Field" names the pin-compatible KL3S200, the chain reports KL3S400.
    auto project = BoardLink();
    // Binding to "Field" succeeds and renames the link to the configured part, although the chain
    // still reports KL3S400.
    EXPECT_TRUE(HardAt(0)->SetProjectLink(project.get(), "Field"));
    ASSERT_THAT(Names(Port->GetList(eChannel_Hard)), ElementsAre("KL3S200", "KC2C64"));

    // The first poll sees the new status texts; none rebuilds.
    const auto before = Port->Lists;
    // The result of this first poll after binding is not checked, since the changed status texts
    // may count as a change.
    Port->Scan(TChannelSet::All(), kPoll, nullptr, 0);
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet()) << poll;
    EXPECT_EQ(Port->Lists[eChannel_Hard], before[eChannel_Hard]) << "no new link objects";
}

// One case of the parameterised silent-port test; Name becomes the test name suffix, so it must
// hold only identifier characters.
struct TSilentCase {
    const char* Name;
    bool Live;
    const char* Change; // applied to the port after the first scan; empty for none
};

class NexusPortsSilentTest : public NexusPortsTest, public ::testing::WithParamInterface<TSilentCase> {};

TEST_P(NexusPortsSilentTest, PortThatDoesNotAnswerKeepsItsListsAndReportsNothing) {
    UseBench(PortBench());
    ASSERT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet::All());
    const auto before = Port->Lists;
    Workspace->Preferences->Live = GetParam().Live;
    // Checks only the first character, so an empty Change string skips Apply.
    if (*GetParam().Change)
        Apply(GetParam().Change);
    // Clears the record so the checks below see only the calls of the second scan.
    Workspace->Calls.clear();
    EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll | gorvik::kScanNotify, nullptr, 0), TChannelSet());
    EXPECT_EQ(Port->Lists, before);
    EXPECT_THAT(Workspace->Calls, ::testing::Not(::testing::Contains(HasSubstr("NotifyChainsChanged"))));
    EXPECT_THAT(Workspace->Calls, ::testing::Not(::testing::Contains(HasSubstr("SetHardwarePresent"))));
    EXPECT_TRUE(TakeMessages().empty());
    // The connection test fails either way; only on a live workspace does it show the error
    // message.
    EXPECT_FALSE(Port->TestConnection(true));
    EXPECT_EQ(TakeMessages(), GetParam().Live ? std::vector<std::string>{"Error: JTAG Port Not Found."}
                                              : std::vector<std::string>{});
}

// Two cases: the port reports itself disconnected, or the workspace is not live while the port
// still answers.
INSTANTIATE_TEST_SUITE_P(Cases, NexusPortsSilentTest,
                         ::testing::Values(TSilentCase{"Unplugged", true, R"({ "port": "USB0", "connected": false })"},
                                           TSilentCase{"WorkspaceNotLive", false, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NexusPortsTest, BoardChainWithAnotherDeviceBeforeTheController) {
    // The controller is not first in the board chain here, so the board list holds it at index 0
    // while it sits at chain position 1.
    UseBench(R"({ "parts": [
        { "name": "KC2C64", "jtagId": "0x06C5A36B" }, { "name": "TR2_CONTROLLER", "jtagId": "0x0001A473" } ],
      "ports": [ { "id": "USB0", "boardChain": ["KC2C64", "TR2_CONTROLLER"] } ] })");
    EXPECT_TRUE(Port->Scan({eChannel_Board}, kPoll, nullptr, 0).Contains(eChannel_Board));
    EXPECT_THAT(Names(Port->GetList(eChannel_Board)), ElementsAre("TR2_CONTROLLER"));
    const auto before = Port->GetList(eChannel_Board);
    EXPECT_EQ(Port->Scan({eChannel_Board}, kPoll, nullptr, 0), TChannelSet()) << "the chain did not change";
    EXPECT_EQ(Port->GetList(eChannel_Board), before);

    // A forced scan compares the controller at chain position 1 with the board link at index 1,
    // which does not exist: the controller gets a new device object.
    ComPtr<gorvik::INexusDevice> device, renewed;
    ASSERT_EQ(before[0]->GetDevice(device.put()), rtl::S_OK);
    // The first scan below changed nothing; only a forced scan exposes the mismatch between chain
    // positions and list indexes.
    EXPECT_TRUE(Port->Scan({eChannel_Board}, kPoll | gorvik::kScanForce, nullptr, 0).Contains(eChannel_Board));
    ASSERT_EQ(Port->GetList(eChannel_Board).size(), 1u);
    ASSERT_EQ(Port->GetList(eChannel_Board)[0]->GetDevice(renewed.put()), rtl::S_OK);
    // The controller's link holds a device object, and it is not the one handed out before.
    EXPECT_TRUE(renewed && renewed.get() != device.get());
}

TEST_F(NexusPortsTest, ConnectionTestShowsThePortsStatusText) {
    // The status text is set at once through Apply, so no scan is needed before the connection
    // test.
    UseBench(PortBench());
    Apply(R"({ "port": "USB0", "status": "Adapter firmware 3.1" })");
    // Passing false tests quietly: success with no message.
    EXPECT_TRUE(Port->TestConnection(false));
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_TRUE(Port->TestConnection(true));
    EXPECT_THAT(TakeMessages(), ElementsAre(HasSubstr("Adapter firmware 3.1")));
    EXPECT_EQ(Workspace->UpdateNesting, 0);
}

TEST_F(NexusPortsTest, EmptyHardChainIsReportedOnEveryScanAndForcedNotifyReportsTheRequest) {
    // A port with no chains at all: the empty hard chain is never taken as unchanged.
    UseBench(R"({ "parts": [], "ports": [ { "id": "USB0" } ] })");
    for (int scan = 0; scan < 2; ++scan)
        EXPECT_EQ(Port->Scan({eChannel_Hard}, kPoll, nullptr, 0), TChannelSet({eChannel_Hard})) << scan;
    // Option 8 alone: nothing matched, the requested channels announced as they are.
    Workspace->Calls.clear();
    // Without rescan or match flags nothing is compared, and the requested soft channel is
    // returned and announced as given.
    EXPECT_EQ(Port->Scan({eChannel_Soft}, gorvik::kScanNotify, nullptr, 0), TChannelSet({eChannel_Soft}));
    EXPECT_THAT(Workspace->Calls, ::testing::Contains("NotifyChainsChanged USB0 4"));
}

// The library's port, whose connection test scans the port once more from inside its scan.
class TReenteringJtagPort : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJtagPort> {
public:
    // The protected constructor leaves Create as the only way to build one, through the
    // reference-counted factory.
    static ComPtr<TReenteringJtagPort> Create(gorvik::IJtagPort* inner) {
        ComPtr<TReenteringJtagPort> port(rtl::MakeCounted<TReenteringJtagPort>());
        port->Inner = inner;
        return port;
    }
    HRESULT GetPortId(std::u16string& id) override { return Inner->GetPortId(id); }
    HRESULT GetDescription(std::u16string& text) override { return Inner->GetDescription(text); }
    HRESULT GetStatusText(std::u16string& text) override { return Inner->GetStatusText(text); }
    // On the first connection check it scans its own port once more, guarded by Entered, and
    // records the nested result and how many workspace calls that scan made.
    HRESULT IsConnected(BOOL32& connected) override {
        if (Port && !Entered) {
            Entered = true;
            const size_t calls = Workspace->Calls.size();
            NestedResult = Port->Scan(TChannelSet::All(), kPoll | gorvik::kScanForce, nullptr, 0);
            NestedCalls = Workspace->Calls.size() - calls;
        }
        // Every call, nested or not, ends by forwarding to the library's port.
        return Inner->IsConnected(connected);
    }
    HRESULT DetectHardware(BOOL32 force, BOOL32& present) override { return Inner->DetectHardware(force, present); }
    HRESULT GetBoardChain(gorvik::IJTagChannel** chain) override { return Inner->GetBoardChain(chain); }
    HRESULT GetHardChain(gorvik::IJTagChannel** chain) override { return Inner->GetHardChain(chain); }
    HRESULT GetSoftChain(gorvik::IJTagChannel** chain) override { return Inner->GetSoftChain(chain); }

    ComPtr<gorvik::IJtagPort> Inner;
    TNexusPort* Port = nullptr;
    TWorkspaceDouble* Workspace = nullptr;
    bool Entered = false;
    // The defaults are values a nested scan that ran and did nothing cannot produce, so the test
    // can tell that it ran.
    TChannelSet NestedResult = TChannelSet::All();
    size_t NestedCalls = 99;

protected:
    TReenteringJtagPort() = default;
};

TEST_F(NexusPortsTest, ScanEnteredAgainFromItsOwnScanDoesNothing) {
    UseBench(PortBench());
    ComPtr<gorvik::IJtagPort> library;
    // Takes the library port back out of the fixture's live port so the wrapper can forward to it.
    ASSERT_EQ(Port->GetJtagPort(library.put()), rtl::S_OK);
    auto jtag = TReenteringJtagPort::Create(library.get());
    auto port = TNexusPort::Create(jtag.get(), gorvik::kPortKindLive);
    // Port and Workspace are raw pointers set after creation; the wrapper does not keep either
    // alive.
    jtag->Port = port.get();
    jtag->Workspace = Workspace.get();
    EXPECT_EQ(port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet::All());
    EXPECT_TRUE(jtag->Entered);
    // The inner scan returns an empty set and makes no workspace calls while the outer scan is
    // running.
    EXPECT_EQ(jtag->NestedResult, TChannelSet());
    EXPECT_EQ(jtag->NestedCalls, 0u) << "not even the project refresh was suspended again";
    // Clears the raw pointer before the port goes away at the end of the test, so a later
    // connection check through the wrapper finds no port to rescan.
    jtag->Port = nullptr;
}

TEST_F(NexusPortsTest, FailingScanStillClosesEveryBracket) {
    UseBench(PortBench());
    auto inject = TestExport<oblenvaskor::TInjectFault>(Library, "OblenVaskorTest_InjectFault");
    char message[256] = {};
    // The fault hits only the next IJTagChannel.Rescan call on USB0 (count 1), so only the first
    // scan below fails.
    ASSERT_EQ(inject(R"({ "call": "IJTagChannel.Rescan", "port": "USB0", "count": 1 })", message, sizeof message), 0)
        << message;
    EXPECT_THROW(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), std::exception);
    EXPECT_FALSE(Port->Scanning);
    EXPECT_EQ(Workspace->UpdateNesting, 0);
    // The last three recorded calls must close, in order, what the scan opened: the notification,
    // the update and the suspended refresh.
    const std::vector<std::string> tail(Workspace->Calls.end() - 3, Workspace->Calls.end());
    EXPECT_THAT(tail, ElementsAre("SendNotification 2", "EndUpdate", "ResumeProjectRefresh"));
    // The fault is used up and the scan state was reset, so a new scan rebuilds every channel.
    EXPECT_EQ(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0), TChannelSet::All()) << "the next scan works";
}

// ---- Matching a changed hard chain --------------------------------------------------------------------

TEST_F(NexusPortsTest, SourcePortGivesProjectsFromTheOffset) {
    UseBench(R"({ "parts": [
        { "name": "KL3S400", "jtagId": "0x0141436B", "pinGroup": "FG320" },
        { "name": "KL3S200", "jtagId": "0x0141336B", "pinGroup": "FG320" },
        { "name": "KC2C64", "jtagId": "0x06C5A36B" } ],
      "ports": [ { "id": "USB0", "hardChain": ["KC2C64", "KL3S200"] } ] })");
    auto project = BoardLink();
    // The virtual port: a device of an earlier live port, then the one for this port.
    for (const char* configuration : {"Field", "Bench"}) {
        ComPtr<gorvik::IDeviceLink_Hard> link;
        // Both candidates belong to the virtual port and name the same part and project, and
        // differ only in configuration.
        gorvik::CreateHardDeviceLink("KL3S400", Virtual.get(), project.get(), configuration, link);
        Virtual->AddHardDevice(link.get());
    }
    // Offset 1 skips the virtual port's first hard device, so only the "Bench" candidate is
    // offered to this port's chain.
    EXPECT_TRUE(Port->ScanAndMatch({eChannel_Hard}, true, false, Virtual.get(), 1).Contains(eChannel_Hard));
    // KL3S200 takes the pin-compatible candidate's binding; the CPLD finds nothing.
    EXPECT_EQ(ProjectPath(HardAt(0).get()), "-");
    EXPECT_EQ(ProjectPath(HardAt(1).get()), BoardPath());
    EXPECT_EQ(Configuration(HardAt(1).get()), "Bench");
    // A device that finds no candidate falls back to looking up a configuration through the
    // workspace.
    EXPECT_THAT(Workspace->Calls, ::testing::Contains("FindProjectConfiguration KC2C64 2"));

    // An offset past the source port's devices gives no candidates.
    Port->ClearDevices();
    Workspace->Calls.clear();
    // The virtual port holds two hard devices, so offset 5 gives no candidate and KL3S200 also
    // falls back to the workspace lookup.
    Port->ScanAndMatch({eChannel_Hard}, false, false, Virtual.get(), 5);
    EXPECT_EQ(ProjectPath(HardAt(1).get()), "-");
    EXPECT_THAT(Workspace->Calls, ::testing::Contains("FindProjectConfiguration KL3S200 2"));
}

TEST_F(NexusPortsTest, RememberedDevicesFollowTheirDevicesAlongTheChain) {
    UseBench(R"({ "parts": [
        { "name": "KL3S400", "jtagId": "0x0141436B" }, { "name": "KC2C64", "jtagId": "0x06C5A36B" } ],
      "ports": [ { "id": "USB0", "hardChain": ["KL3S400", "KC2C64"] } ] })");
    Port->Scan(TChannelSet::All(), kPoll, nullptr, 0);
    auto project = BoardLink();
    // Assigning a project records the port's devices in the workspace's last-state manager, both
    // of them, as the count shows.
    HardAt(0)->AssignProject(project.get(), "Bench");
    ASSERT_EQ(Workspace->LastStateManager->GetDeviceCount("USB0"), 2);

    // The cable is moved: the FPGA now sits second. Even after the list was emptied the manager
    // gives it its project back.
    Apply(R"({ "port": "USB0", "chain": "hard", "devices": ["KC2C64", "KL3S400"] })");
    Port->ClearDevices();
    // The manager matches its remembered entries to the chain by device name, so KL3S400 gets its
    // project at its new position.
    EXPECT_TRUE(Port->Scan(TChannelSet::All(), kPoll, nullptr, 0).Contains(eChannel_Hard));
    EXPECT_THAT(Names(Port->GetList(eChannel_Hard)), ElementsAre("KC2C64", "KL3S400"));
    EXPECT_EQ(ProjectPath(HardAt(0).get()), "-");
    EXPECT_EQ(ProjectPath(HardAt(1).get()), BoardPath());
    EXPECT_EQ(Configuration(HardAt(1).get()), "Bench");
    std::string name, path, configuration;
    // After the scan the manager's entry at index 1 is the FPGA, not the CPLD it held before.
    Workspace->LastStateManager->GetDevice("USB0", 1, name, path, configuration);
    EXPECT_EQ(name + "|" + configuration, "KL3S400|Bench") << "the manager learnt the new order";
}

// ---- The virtual port -----------------------------------------------------------------------------------

// A design with two processors of the embedded project "Soft".
std::string TwoProcessorDesign(const std::string& softPath) {
    // Both records share the sub-project path and base designator; they differ in designator and
    // JTAG index, 0 and 1.
    const std::string cpu = "Record=NEXUS_CORE|NEXUS_CORE=Processor_Normal|SubProjectPath=" + softPath +
                            "|BaseComponentDesignator=U1|";
    return cpu + "ComponentDesignator=U1A|NEXUS_JTAG_INDEX=0\r\n" + cpu + "ComponentDesignator=U1B|NEXUS_JTAG_INDEX=1\r\n";
}

TEST_F(NexusPortsTest, VirtualPortTakesItsSoftDevicesFromTheLinkedProjects) {
    UseBench(PortBench());
    auto project = BoardLink();
    WriteWholeFile(gorvik::StructureFileName(BoardPath()), TwoProcessorDesign(SoftPath()));
    // Reloading reads the structure file just written, so the project then offers the two
    // processor cores.
    ASSERT_TRUE(project.As<gorvik::IProjectLink_Internal>()->ReloadCores());
    ComPtr<gorvik::IDeviceLink_Hard> link;
    gorvik::CreateHardDeviceLink("KL3S400", Virtual.get(), project.get(), "Bench", link);
    Virtual->AddHardDevice(link.get());

    // The virtual port has no chain to scan; its soft list comes from the processors of the
    // projects bound to its hard devices.
    EXPECT_EQ(Virtual->ScanAndMatch({eChannel_Soft}, true, false, nullptr, 0), TChannelSet({eChannel_Soft}));
    // The reference is read again after DeleteHardDevice, before the next ScanAndMatch rebuilds
    // the list.
    const auto& soft = Virtual->GetList(eChannel_Soft);
    ASSERT_EQ(soft.size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        ComPtr<gorvik::INexusCore> expected, core;
        ASSERT_EQ(project->GetProcessor(i, expected.put()), rtl::S_OK);
        ASSERT_EQ(soft[static_cast<size_t>(i)]->GetCore(core.put()), rtl::S_OK);
        EXPECT_EQ(core.get(), expected.get()) << i;
        // Every soft link made from the project is tied to the hard link that brought that project
        // in.
        EXPECT_EQ(soft[static_cast<size_t>(i)].As<gorvik::IDeviceLink_Soft>()->GetHardDeviceLink().get(), link.get());
    }
    EXPECT_TRUE(Virtual->SoftChainMatchesProject());
    const auto before = Virtual->Lists;
    // A second match against the same projects makes no new links.
    EXPECT_EQ(Virtual->ScanAndMatch({eChannel_Soft}, true, false, nullptr, 0), TChannelSet()) << "projects unchanged";
    EXPECT_EQ(Virtual->Lists, before);

    // Removing the hard device leaves soft links that no longer reach it.
    Virtual->DeleteHardDevice(0);
    EXPECT_FALSE(soft[0].As<gorvik::IDeviceLink_Soft>()->GetHardDeviceLink());
    EXPECT_FALSE(link->GetPort());
    EXPECT_EQ(Virtual->ScanAndMatch({eChannel_Soft}, false, false, nullptr, 0), TChannelSet({eChannel_Soft}));
    EXPECT_TRUE(Virtual->GetList(eChannel_Soft).empty());
}

// Who keeps what it found among the links (the racks, for every notice of a refresh) finds it again
// after every change of a list or of a link's device: each forgets the kept answers.
TEST_F(NexusPortsTest, ChangesOfTheListsForgetTheKeptAnswers) {
    UseBench(ReadAll(gorvik::test::TestPath("GORVIK_EXAMPLES") + "/bench/hardware.json"));
    // While this scope lives, kept answers are remembered under the "link refresh" name, and each
    // of the changes below must forget them.
    const rtl::TKeptScope refresh("link refresh");
    rtl::TKeptAnswer<int> kept;
    int workedOut = 0;
    // True when exactly one of the two Get calls worked out a value. From workedOut 0: the first
    // Get computes 1, the second returns the kept 1, and 1 == 0 + 1. If an answer was already
    // kept, neither call computes and the result is false.
    const auto forgotten = [&] {
        const int before = workedOut;
        kept.Get([&] { return ++workedOut; });
        kept.Get([&] { return ++workedOut; });
        return workedOut == before + 1;
    };
    EXPECT_TRUE(forgotten()) << "the first ask";
    EXPECT_FALSE(forgotten()) << "kept while nothing changed";
    Port->Scan(TChannelSet::All(), kPoll, nullptr, 0);
    EXPECT_TRUE(forgotten()) << "a scan that found the devices";
    ComPtr<gorvik::IDeviceLink_Hard> link;
    // Creating a link on a port already counts as a change, before it is added to any list.
    gorvik::CreateHardDeviceLink("KL3S400", Virtual.get(), nullptr, "", link);
    EXPECT_TRUE(forgotten()) << "a new link on its port";
    Virtual->AddHardDevice(link.get());
    EXPECT_TRUE(forgotten()) << "added";
    Virtual->DeleteHardDevice(0);
    EXPECT_TRUE(forgotten()) << "deleted";
}

// ---- Settings section ------------------------------------------------------------------------------------

class NexusPortsStateTest : public NexusPortsTest {
protected:
    ComPtr<gorvik::IOptionsWriter> Writer() {
        ComPtr<gorvik::IOptionsWriter> writer;
        // EXPECT_ rather than ASSERT_, because ASSERT_ cannot return a value; a failing call
        // returns a null writer.
        EXPECT_EQ(Host->Options().GetWriter(u"Gorvik", writer.put()), rtl::S_OK);
        return writer;
    }
    ComPtr<gorvik::IOptionsReader> Reader() {
        ComPtr<gorvik::IOptionsReader> reader;
        EXPECT_EQ(Host->Options().GetReader(u"Gorvik", u"", reader.put()), rtl::S_OK);
        return reader;
    }
    // The key lines of the stored options, in file order.
    std::vector<std::string> StoredLines() {
        std::vector<std::string> lines;
        // Reads the store file the host writes for the "Gorvik" options; trailing carriage returns
        // and blank lines are dropped so the checks see only keys and section headers.
        std::istringstream text(ReadAll(Host->Options().StoreFileName("Gorvik")));
        for (std::string line; std::getline(text, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(NexusPortsStateTest, LivePortWritesItsKeysInOrderAndAStoredPortReadsThemBack) {
    UseBench(PortBench());
    Port->Scan(TChannelSet::All(), kPoll, nullptr, 0);
    auto project = BoardLink();
    HardAt(0)->AssignProject(project.get(), "Bench");
    // A soft link without device is saved without its id.
    ComPtr<gorvik::IDeviceLink_Soft> unknown;
    // A soft link created with no device, no core and no hard link; it is saved under a generic
    // name.
    gorvik::CreateSoftDeviceLinkForDevice(nullptr, Port.get(), nullptr, nullptr, nullptr, unknown);
    Port->AddSoftDevice(unknown.get());

    Port->SaveState(Writer().get(), "Ports\\Port0");
    // Keys are written board, soft, then hard. Each soft entry has an id only if it has a device,
    // and each hard entry always writes Project and Configuration, empty when unbound.
    EXPECT_THAT(StoredLines(),
                ElementsAre("[Ports\\Port0]", "PortID=USB0", "Description=Bench adapter", "BoardDeviceName0=TR2_CONTROLLER",
                            "SoftDeviceName0=VRX4100A", "DeviceID0=12588147", "SoftDeviceName1=GenericDevice",
                            "HardDeviceName0=KL3S400", "Project0=" + BoardPath(), "Configuration0=Bench",
                            "HardDeviceName1=KC2C64", "Project1=", "Configuration1="));

    // A stored port is not attached to a JTAG port, so loading only rebuilds lists from the keys.
    auto stored = TNexusPort::CreateStored(u"USB0", u"Bench adapter", gorvik::kPortKindStored);
    EXPECT_EQ(stored->LoadState(Reader().get(), "Ports\\Port0"), TChannelSet()) << "a stored port scans nothing";
    EXPECT_THAT(Names(stored->GetList(eChannel_Board)), ElementsAre("TR2_CONTROLLER"));
    EXPECT_THAT(Names(stored->GetList(eChannel_Hard)), ElementsAre("KL3S400", "KC2C64"));
    EXPECT_EQ(ProjectPath(stored->GetList(eChannel_Hard)[0].get()), BoardPath());
    EXPECT_EQ(Configuration(stored->GetList(eChannel_Hard)[0].get()), "Bench");
    EXPECT_THAT(Names(stored->GetList(eChannel_Soft)), ElementsAre("VRX4100A", "GenericDevice"))
        << "the soft list from the keys stays";
    // Soft links read from keys bring no processor cores, so the soft chain does not count as
    // matching a project.
    EXPECT_FALSE(stored->SoftChainMatchesProject()) << "two soft links, no processor cores";
}

TEST_F(NexusPortsStateTest, VirtualPortWritesOnlyHardDevicesAndListsStopAtTheFirstGap) {
    UseBench(PortBench());
    ComPtr<gorvik::IDeviceLink_Hard> link;
    gorvik::CreateHardDeviceLink("KC2C64", Virtual.get(), nullptr, "", link);
    Virtual->AddHardDevice(link.get());
    Virtual->SaveState(Writer().get(), "Ports\\Port1");
    // A virtual port has no board or soft keys; an empty description is still written.
    EXPECT_THAT(StoredLines(), ElementsAre("[Ports\\Port1]", "PortID=VIRTUALPORT", "Description=",
                                           "HardDeviceName0=KC2C64", "Project0=", "Configuration0="));

    auto writer = Writer();
    ASSERT_EQ(writer->WriteString(u"Gap", u"HardDeviceName0", u"KL3S400"), rtl::S_OK);
    // Index 1 is missing, so the hard list reads KL3S400 only and HardDeviceName2 is never
    // reached.
    ASSERT_EQ(writer->WriteString(u"Gap", u"HardDeviceName2", u"KC2C64"), rtl::S_OK);
    ASSERT_EQ(writer->WriteString(u"Gap", u"BoardDeviceName0", u"KC2C64"), rtl::S_OK);
    writer = nullptr; // the writer's changes reach the store as it goes
    auto stored = TNexusPort::CreateStored(u"USB9", u"", gorvik::kPortKindStored);
    stored->LoadState(Reader().get(), "Gap");
    EXPECT_THAT(Names(stored->GetList(eChannel_Hard)), ElementsAre("KL3S400"));
    EXPECT_TRUE(stored->GetList(eChannel_Board).empty()) << "a board name that is no board controller is dropped";
}

TEST_F(NexusPortsStateTest, LoadingReplacesTheStoredSoftDevicesOfVirtualAndLivePorts) {
    UseBench(PortBench());
    auto project = BoardLink();
    WriteWholeFile(gorvik::StructureFileName(BoardPath()), TwoProcessorDesign(SoftPath()));
    ASSERT_TRUE(project.As<gorvik::IProjectLink_Internal>()->ReloadCores());
    auto writer = Writer();
    for (const char16_t* section : {u"Virtual", u"Live"}) {
        // Both sections hold the same keys: a bound hard device and one stored soft name, LAX8.
        ASSERT_EQ(writer->WriteString(section, u"HardDeviceName0", u"KL3S400"), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(section, u"Project0", Wide(BoardPath())), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(section, u"Configuration0", u"Bench"), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(section, u"SoftDeviceName0", u"LAX8"), rtl::S_OK);
    }
    writer = nullptr; // the writer's changes reach the store as it goes

    // The virtual port's soft list becomes the processors of its hard device's project at once.
    auto virtualPort = TNexusPort::CreateStored(u"VIRTUALPORT", u"", gorvik::kPortKindVirtual);
    // The stored soft name is ignored; the soft list is rebuilt from the bound project's two
    // processors, and loading reports the soft channel as changed.
    EXPECT_EQ(virtualPort->LoadState(Reader().get(), "Virtual"), TChannelSet({eChannel_Soft}));
    EXPECT_EQ(virtualPort->GetList(eChannel_Soft).size(), 2u);
    EXPECT_TRUE(virtualPort->SoftChainMatchesProject());

    // The live port's soft list is read from its soft chain at once.
    EXPECT_EQ(Port->LoadState(Reader().get(), "Live"), TChannelSet({eChannel_Soft}));
    EXPECT_THAT(Names(Port->GetList(eChannel_Soft)), ElementsAre("VRX4100A"));
    EXPECT_THAT(Names(Port->GetList(eChannel_Hard)), ElementsAre("KL3S400"));
    EXPECT_EQ(ProjectPath(HardAt(0).get()), BoardPath());
}

} // namespace
} // namespace devicestest
