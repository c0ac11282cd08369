// Device links over the simulated JTAG library and the host stand-in: binding and naming of the
// three link kinds, the hard link's flow tree for a design with processors, memories and clocks
// and its states through a run, and how project binding and matching follow the device.
#include "FaskGMKT/TestApi.h"
#include "NexusCore_TestSupport.h"
#include "PeskWandomir/TestApi.h"
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_NexusPorts.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/KeptAnswers.h"

#include <gmock/gmock.h>

#include <functional>

namespace devicestest {
namespace {

using gorvik::IDeviceLink;
using gorvik::IProcessFlow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Pin group FG320 holds the two Lumis parts; the -ES part shares the 400's device id under
// another version. The 400 brings its vendor flows.
constexpr const char* kLinkBench = R"({
  "parts": [
    { "name": "KL3S400", "jtagId": "0x0141436B", "vendor": "Lumetra", "family": "Lumis-3", "pinGroup": "FG320",
      "coreFileSuffix": ".EDN", "parameters": { "FlashFileNameExtension": "mcs" },
      "vendorTool": { "installed": true, "versionSupported": false, "text": "Lumetra tools 9" },
      "vendorFlows": { "build": { "name": "Vendor Build", "caption": "Build", "description": "Place and route" },
                       "download": { "name": "Vendor Download", "caption": "Program", "description": "Program" } } },
    { "name": "KL3S200", "jtagId": "0x0141336B", "vendor": "Lumetra", "family": "Lumis-3", "pinGroup": "FG320" },
    { "name": "KL3S400-ES", "jtagId": "0x1141436B", "vendor": "Lumetra", "family": "Lumis-3" },
    { "name": "KC2C64", "jtagId": "0x06C5A36B", "family": "Cordin-2" },
    { "name": "VRX4100A", "jtagId": "0x00C01473", "properties": ["SPROC"], "processor": {} }
  ],
  "ports": [
    { "id": "USB0", "boardChain": ["KC2C64"], "hardChain": ["KL3S400", "KC2C64"],
      "softChain": [{ "name": "VRX4100A", "processor": { "paused": true, "reset": true } }] }
  ]
})";

// Each test starts from the simulated library loaded with kLinkBench, a port scan, and a port
// double bound to the library's first JTAG port. That double is placed second in the workspace,
// after a virtual port, which is why the position texts seen here begin with 1.
class DeviceLinksTest : public NexusCoreTest {
protected:
    DeviceLinksTest() {
        // Keeps the module handle so Report can reach the library's test exports.
        Library = InstallJTagLibrary(kLinkBench);
        // The scan comes first; GetJTagPort then fetches port 0 of the scanned list into the
        // double's JtagPort.
        EXPECT_EQ(gorvik::ScanJTagPorts(), rtl::S_OK);
        Port = TPortDouble::Create("USB0");
        EXPECT_EQ(gorvik::GetJTagPort(0, Port->JtagPort.put()), rtl::S_OK);
        Workspace->Ports = {TPortDouble::Create("Virtual", gorvik::kPortKindVirtual), Port};
    }
    // Empties the workspace's port list and drops the fixture's own reference, so the port double
    // and the links it holds are let go at the end of each test.
    ~DeviceLinksTest() override {
        Workspace->Ports.clear();
        Port = nullptr;
    }

    // Creates a hard link for the named device on the fixture port, optionally bound to a project
    // and configuration. It appends the link to the port's hard-device list so the port holds it
    // as its own. The creation result is not checked, so a failed creation leaves a null link in
    // the list.
    ComPtr<gorvik::IDeviceLink_Hard> Hard(const std::string& device, gorvik::IProjectLink* project = nullptr,
                                          const std::string& configuration = {}) {
        ComPtr<gorvik::IDeviceLink_Hard> link;
        gorvik::CreateHardDeviceLink(device, Port.get(), project, configuration, link);
        Port->HardDevices.push_back(link);
        return link;
    }
    // Opens the board design, makes a project link for its path and registers it with the
    // workspace, so that workspace-wide matching and lookups can find it.
    ComPtr<gorvik::IProjectLink> BoardLink() {
        OpenBoard();
        auto link = gorvik::CreateProjectLink(BoardPath());
        Workspace->ProjectLinks.push_back(link);
        return link;
    }
    // The device objects the library handed out and got back, as "handed/released/outstanding".
    std::string DeviceCounts() {
        // Takes a single character after each key in the library's JSON report. At is where the
        // opening quote of "key": starts, and the value begins key length plus four characters
        // later: two quotes, the colon and the space. Counts of ten or more would be cut to their
        // first digit, and a missing key gives ?.
        const std::string report = Report();
        auto number = [&](const std::string& key) {
            const size_t at = report.find("\"" + key + "\": ");
            return at == std::string::npos ? std::string("?") : report.substr(at + key.size() + 4, 1);
        };
        // 16 is the length of "outstanding": [, so the character right after the bracket is ] only
        // when the array is empty.
        const size_t at = report.find("\"outstanding\": [");
        const bool none = at != std::string::npos && report[at + 16] == ']';
        return number("handedOut") + "/" + number("released") + "/" + (none ? "none" : "some");
    }
    std::string Report() {
        // Asks the export once with a null buffer to learn the length, then again with a buffer of
        // that size to fill it.
        auto get = TestExport<oblenvaskor::TGetReport>(Library, "OblenVaskorTest_GetReport");
        std::string text(static_cast<size_t>(get(nullptr, 0)), '\0');
        get(text.data(), static_cast<int32_t>(text.size()));
        return text;
    }
    // These wrappers turn each out-parameter getter into a plain string for comparison.
    static std::string DeviceName(IDeviceLink* link) {
        return Text([&](std::u16string& t) { return link->GetDeviceName(t); });
    }
    static std::string Configuration(IDeviceLink* link) {
        return Text([&](std::u16string& t) { return link->GetConfigurationName(t); });
    }
    static std::string Name(IProcessFlow* flow) { return Text([&](std::u16string& t) { return flow->GetName(t); }); }
    // Sizes the vector from GetChildCount and fetches each child by index. A failing call is
    // reported but the loop goes on, leaving that slot null.
    static std::vector<ComPtr<IProcessFlow>> Children(IProcessFlow* flow) {
        int32_t count = 0;
        EXPECT_EQ(flow->GetChildCount(count), rtl::S_OK);
        std::vector<ComPtr<IProcessFlow>> children(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(flow->GetChild(i, children[static_cast<size_t>(i)].put()), rtl::S_OK);
        return children;
    }
    // One line per flow, depth first: indentation, name and the names of its dependencies.
    static void Dump(IProcessFlow* flow, int depth, std::vector<std::string>& lines) {
        // Two spaces per depth level. The dependency list starts with " <- ", and later names
        // follow after commas in the flow's own dependency order.
        std::string line = std::string(static_cast<size_t>(depth) * 2, ' ') + Name(flow);
        int32_t count = 0;
        EXPECT_EQ(flow->GetDependencyCount(count), rtl::S_OK);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IProcessFlow> dependency;
            EXPECT_EQ(flow->GetDependency(i, dependency.put()), rtl::S_OK);
            line += (i == 0 ? " <- " : ", ") + Name(dependency.get());
        }
        lines.push_back(line);
        for (const auto& child : Children(flow))
            Dump(child.get(), depth + 1, lines);
    }
    // Dumps the link's root flow depth first; a link with no root flow gives an empty list.
    static std::vector<std::string> Tree(IDeviceLink* link) {
        ComPtr<IProcessFlow> root;
        EXPECT_EQ(link->GetProcessFlow(root.put()), rtl::S_OK);
        std::vector<std::string> lines;
        if (root)
            Dump(root.get(), 0, lines);
        return lines;
    }

    // Handle of the installed simulated JTAG library.
    os::HMODULE Library = nullptr;
    // The double for USB0, second in the workspace's port list.
    ComPtr<TPortDouble> Port;
};

// ---- Base and board link ----------------------------------------------------------------------------

TEST_F(DeviceLinksTest, BoardLinkBindsByNameShowsItselfAndRefreshesItsStatus) {
    // KC2C64 is the one device in USB0's board chain, so the link binds to it.
    ComPtr<gorvik::IDeviceLink_Board> board;
    gorvik::CreateBoardDeviceLink("KC2C64", Port.get(), board);
    Port->Boards.push_back(board);
    ComPtr<gorvik::INexusDevice> bound;
    ASSERT_EQ(board->GetDevice(bound.put()), rtl::S_OK);
    ASSERT_TRUE(bound);
    // The display text is the part name with its JTAG id in hex, without the 0x prefix; a board
    // link has an empty caption.
    EXPECT_EQ(Text([&](std::u16string& t) { return board->GetDisplayText(t); }), "KC2C64 (06C5A36B)");
    // Port index 1 in the workspace, then chain index 0.
    EXPECT_EQ(board->GetPositionText(), "1/0");
    EXPECT_EQ(Text([&](std::u16string& t) { return board->GetCaption(t); }), "");

    // The bound name in other letter case and an empty name keep the object.
    for (const char16_t* name : {u"kc2c64", u""}) {
        ASSERT_EQ(board->SetDeviceName(name), rtl::S_OK);
        ComPtr<gorvik::INexusDevice> now;
        board->GetDevice(now.put());
        EXPECT_EQ(now.get(), bound.get());
    }

    // A refresh after a detach reports the chain's texts as new; a second one sees no change.
    board->DetachFromChain();
    EXPECT_TRUE(board->RefreshStatus());
    EXPECT_FALSE(board->RefreshStatus());

    // A name the library does not know leaves no device; the default name shows alone.
    ASSERT_EQ(board->SetDeviceName(u"NoSuchPart"), rtl::S_OK);
    // Rebinding to an unknown name leaves no device, so the out pointer comes back null.
    board->GetDevice(bound.put());
    EXPECT_FALSE(bound);
    EXPECT_EQ(Text([&](std::u16string& t) { return board->GetDisplayText(t); }), "GenericDevice");
    // One device was handed out and one given back, with nothing outstanding: the renames in
    // between took no new device.
    EXPECT_EQ(DeviceCounts(), "1/1/none");
}

TEST_F(DeviceLinksTest, LinkBeyondTheChainAndLinkWithoutPort) {
    // Three board links on a board chain of one device.
    std::vector<ComPtr<gorvik::IDeviceLink_Board>> boards(3);
    for (auto& board : boards) {
        gorvik::CreateBoardDeviceLink("KC2C64", Port.get(), board);
        Port->Boards.push_back(board);
    }
    int32_t index = 0;
    // GetIndex is the link's place in the port's list, 2 here. GetChainIndex is -1 because the
    // board chain holds one device, so there is no chain device and the position ends in -1.
    ASSERT_EQ(boards[2]->GetIndex(index), rtl::S_OK);
    EXPECT_EQ(index, 2);
    ASSERT_EQ(boards[2]->GetChainIndex(index), rtl::S_OK);
    EXPECT_EQ(index, -1);
    ComPtr<gorvik::IJTagDevice> chainDevice;
    ASSERT_EQ(boards[2]->GetChainDevice(chainDevice.put()), rtl::S_OK);
    EXPECT_FALSE(chainDevice);
    EXPECT_EQ(boards[2]->GetPositionText(), "1/-1");

    // The owner that goes clears the back reference: the link keeps working without the port.
    gorvik::DetachDeviceLinkFromPort(boards[1].get());
    EXPECT_FALSE(boards[1]->GetPort());
    // Without a port GetIndex fails, and the position text falls back to -1 alone.
    EXPECT_NE(boards[1]->GetIndex(index), rtl::S_OK);
    EXPECT_EQ(boards[1]->GetPositionText(), "-1");
}

TEST_F(DeviceLinksTest, DevicesGoBackToTheLibraryOnceUnlessHandedOver) {
    ComPtr<gorvik::INexusDevice> handed;
    {
        ComPtr<gorvik::IDeviceLink_Board> old;
        gorvik::CreateBoardDeviceLink("KC2C64", Port.get(), old);
        // The device is handed out through GetDevice. ReleaseDevice then drops the link's claim
        // without giving the device back, and clears its port.
        old->GetDevice(handed.put());
        old->ReleaseDevice();
        EXPECT_FALSE(old->GetPort());
    }
    EXPECT_EQ(DeviceCounts(), "1/0/some") << "the released link gave nothing back";
    {
        ComPtr<gorvik::IDeviceLink_Board> successor;
        // The successor is built around the handed device and so takes over its single return to
        // the library. The local reference is dropped at once, leaving the successor as its
        // holder.
        gorvik::CreateBoardDeviceLinkForDevice(handed.get(), Port.get(), successor);
        handed = nullptr;
        ComPtr<gorvik::INexusDevice> bound;
        successor->GetDevice(bound.put());
        EXPECT_TRUE(bound);
    }
    EXPECT_EQ(DeviceCounts(), "1/1/none") << "handed over, then given back once";
}

// ---- Soft link ---------------------------------------------------------------------------------------

TEST_F(DeviceLinksTest, SoftLinkStateCaptionAndDisplayText) {
    OpenBoard();
    // A board core for processor U1 with library reference VRX, whose sub project is the soft
    // design.
    auto core = Core(BoardCore("NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|LibraryReference=VRX|"
                               "SubProjectPath=" + SoftPath()));
    auto hard = Hard("KL3S400");
    ComPtr<gorvik::IDeviceLink_Soft> soft;
    // Soft link for VRX4100A on USB0, with core passed for both core arguments and the hard link
    // as the link it belongs to.
    gorvik::CreateSoftDeviceLink("VRX4100A", Port.get(), core.get(), core.get(), hard.get(), soft);
    Port->SoftDevices.push_back(soft);

    // The first refresh reads the chain's processor state and reports a change; the bench marks
    // VRX4100A both paused and reset.
    EXPECT_TRUE(soft->RefreshStatus());
    auto* impl = static_cast<gorvik::TDeviceLink_Soft*>(soft.get());
    EXPECT_EQ(impl->StateText, "Paused") << "paused wins over reset";
    // The display text is designator-library reference. The caption adds the hard link's position,
    // 1/0.
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetDisplayText(t); }), "U1-VRX");
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetCaption(t); }), "U1 (Device 1/0)");
    EXPECT_EQ(Configuration(soft.get()), "");
    ComPtr<IProcessFlow> flow;
    EXPECT_EQ(soft->GetProcessFlow(flow.put()), rtl::S_OK);
    // A soft link has no process flow: the call succeeds and leaves the flow null.
    EXPECT_FALSE(flow);
    EXPECT_FALSE(soft->FindEmbeddedProject()) << "not open yet";
    ComPtr<gorvik::IProject> embedded;
    // GetProject opens the embedded project named by SubProjectPath; after that
    // FindEmbeddedProject finds it.
    ASSERT_EQ(soft->GetProject(embedded.put()), rtl::S_OK);
    EXPECT_TRUE(embedded);
    EXPECT_TRUE(soft->FindEmbeddedProject());

    // The port drops the hard link: the soft link forgets it and shows its own position.
    gorvik::ForgetHardDeviceLink(soft.get(), hard.get());
    // Drops the port double's and the test's references, as the port itself would.
    Port->HardDevices.clear();
    hard = nullptr;
    EXPECT_FALSE(soft->GetHardDeviceLink());
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetCaption(t); }), "1/0");

    // With no cores the display text is empty, while the caption keeps the link's own position.
    soft->SetCores(nullptr, nullptr);
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetDisplayText(t); }), "");
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetCaption(t); }), "1/0");
}

// A soft link that is no longer in its port's list (a rebuilt soft chain, a view holding it) when
// the real port drops the hard link it belongs to: the port cannot make it forget.
TEST_F(DeviceLinksTest, SoftLinkHeldOutsideItsPortNeverReachesAHardLinkThatWent) {
    OpenBoard();
    auto core = Core(BoardCore("NEXUS_CORE=Processor_Normal|ComponentDesignator=U1|LibraryReference=VRX"));
    // A real TNexusPort over the same JTAG port replaces the double at workspace index 1, so the
    // port's own deletion path runs.
    auto port = gorvik::TNexusPort::Create(Port->JtagPort.get(), gorvik::kPortKindLive);
    Workspace->Ports[1] = ComPtr<gorvik::INexusPort>(port.get());
    ComPtr<gorvik::IDeviceLink_Hard> hard;
    gorvik::CreateHardDeviceLink("KL3S400", port.get(), nullptr, "", hard);
    port->AddHardDevice(hard.get());
    ComPtr<gorvik::IDeviceLink_Soft> soft;
    gorvik::CreateSoftDeviceLink("VRX4100A", port.get(), core.get(), core.get(), hard.get(), soft);
    EXPECT_EQ(Text([&](std::u16string& t) { return soft->GetCaption(t); }), "U1 (Device 1/0)");

    // With the test's reference gone, deleting the port's entry lets the hard link go. The soft
    // link, which is not in the port's list, must still report no hard link.
    hard = nullptr;
    port->DeleteHardDevice(0);
    EXPECT_FALSE(soft->GetHardDeviceLink());
    const std::string caption = Text([&](std::u16string& t) { return soft->GetCaption(t); });
    EXPECT_THAT(caption, ::testing::Not(HasSubstr("Device"))) << "its own position, not the gone link's";
    // Clears the real port's device lists before the fixture tears down the workspace.
    port->ClearDevices();
}

// ---- Hard link: the tree -------------------------------------------------------------------------------

// Two processors of one embedded project and one base designator with a program memory each, a
// data memory and a clock manager.
std::string DesignStructure(const std::string& softPath) {
    // Both processor records share this prefix: record type, core kind, sub project, base
    // designator U1 and child core M1. Every record ends with CRLF.
    const std::string cpu = "Record=NEXUS_CORE|NEXUS_CORE=Processor_Normal|SubProjectPath=" + softPath +
                            "|BaseComponentDesignator=U1|ChildCore0=M1|";
    // U1A has JTAG index 0 and ASP designator A1; U1B has index 1 and no ASP.
    return cpu + "ComponentDesignator=U1A|NEXUS_JTAG_INDEX=0|AspComponentDesignator=A1\r\n" + cpu +
           "ComponentDesignator=U1B|NEXUS_JTAG_INDEX=1\r\n"
           "Record=NEXUS_CORE|NEXUS_CORE=Memory_Program|ComponentDesignator=M1|BaseComponentDesignator=M1|"
           "Memory_Type=ROM_SinglePortBlock\r\n"
           "Record=NEXUS_CORE|NEXUS_CORE=Memory_Data|ComponentDesignator=M2|BaseComponentDesignator=M2|"
           "Memory_Type=RAM_SinglePortBlock\r\n"
           "Record=NEXUS_CORE|NEXUS_CORE=ClockManager|ComponentDesignator=CLK1|BaseComponentDesignator=CLK1\r\n";
}

TEST_F(DeviceLinksTest, TreeOfADesignWithProcessorsMemoriesAndClocks) {
    auto project = BoardLink();
    // Writes the structure file for the board design; ReloadCores then reads it into the project
    // link.
    WriteWholeFile(gorvik::StructureFileName(BoardPath()), DesignStructure(SoftPath()));
    auto internal = project.As<gorvik::IProjectLink_Internal>();
    ASSERT_TRUE(internal->ReloadCores());
    ComPtr<gorvik::INexusCore> m1;
    project->FindCore(u"M1", m1.put());
    // Makes M1 known to the workspace as a project core.
    Workspace->ProjectCores = {{"M1", m1}};

    auto link = Hard("KL3S400", project.get(), "Bench");
    // Compile holds the board, soft and A1 ASP compiles, each depending on the one before.
    // Synthesize holds one stage per base designator, CLK1, M2 and U1, plus a final Synthesize
    // stage depending on all three. The bench's vendor build depends on the synthesis category.
    EXPECT_THAT(Tree(link.get()),
                ElementsAre("Process All", "  Compile", "    Compile Board", "    Compile Soft <- Compile Board",
                            "    Compile Configurable_A1ASP <- Compile Soft", "  Synthesize <- Compile",
                            "    Synthesize CLK1", "    Synthesize M2", "    Synthesize U1 (Soft.PrjEmb)",
                            "    Synthesize <- Synthesize U1 (Soft.PrjEmb), Synthesize M2, Synthesize CLK1",
                            "  Vendor Build <- Synthesize"))
        << "one group for both processors, one program-memory stage for their shared base designator, "
           "and no second stage for M1";
}

TEST_F(DeviceLinksTest, StagesSurviveRebuildsUntilTheConfigurationChanges) {
    auto project = BoardLink();
    auto link = Hard("KL3S400", project.get(), "Bench");
    auto* impl = static_cast<gorvik::TDeviceLink_Hard*>(link.get());
    // Keeps references to both stages so they can be compared by identity after a rebuild.
    ComPtr<IProcessFlow> compile = impl->CompileStage, synthesis = impl->SynthesisStage;
    ASSERT_TRUE(compile && synthesis);
    // A rebuild with the same binding keeps both stage objects.
    link->RebuildStages();
    EXPECT_EQ(impl->CompileStage.get(), compile.get());
    EXPECT_EQ(impl->SynthesisStage.get(), synthesis.get());

    // The other configuration targets a pin-compatible part: new stages and the configuration's device.
    EXPECT_TRUE(link->SetProjectLink(project.get(), "Field"));
    EXPECT_NE(impl->CompileStage.get(), compile.get());
    EXPECT_EQ(DeviceName(link.get()), "KL3S200");
    // SetProjectLink answers whether the binding changed; configuration names compare without
    // regard to letter case.
    EXPECT_FALSE(link->SetProjectLink(project.get(), "FIELD")) << "same binding, other letter case";

    // An unknown configuration is dropped.
    EXPECT_TRUE(link->SetProjectLink(project.get(), "Nowhere"));
    EXPECT_EQ(Configuration(link.get()), "");
}

TEST_F(DeviceLinksTest, EmbeddedBindingDropsSynthesisAndAnFPGABindingBringsItBack) {
    OpenSoft();
    // A project link for the embedded soft project, not registered with the workspace.
    auto soft = gorvik::CreateProjectLink(SoftPath());
    auto link = Hard("KL3S400", soft.get());
    // Bound to the embedded project, the tree is only a compile category with the soft compile,
    // and the download flow is the project's own.
    EXPECT_THAT(Tree(link.get()), ElementsAre("Process All", "  Compile", "    Compile Soft"));
    ComPtr<IProcessFlow> download;
    ASSERT_EQ(link->GetDownloadFlow(download.put()), rtl::S_OK);
    EXPECT_EQ(Name(download.get()), "Download Soft");

    auto project = BoardLink();
    // Rebinding to the board design reports a change.
    EXPECT_TRUE(link->SetProjectLink(project.get(), "Bench"));
    const auto moved = Tree(link.get());
    EXPECT_THAT(moved, ElementsAre("Process All", "  Compile", "    Compile Board", "  Synthesize <- Compile",
                                   "    Synthesize", "  Vendor Build <- Synthesize"))
        << "the synthesis category comes back, and the vendor build waits for it";
    // A freshly bound link gives the same tree, so nothing is left over from the embedded binding.
    EXPECT_EQ(moved, Tree(Hard("KL3S400", project.get(), "Bench").get())) << "as if bound so from the start";
    ASSERT_EQ(link->GetDownloadFlow(download.put()), rtl::S_OK);
    EXPECT_EQ(Name(download.get()), "Vendor Download") << "the device's own flow again";
}

TEST_F(DeviceLinksTest, UnknownDeviceHasNoTreeAndNoFlash) {
    // NoSuchPart is not in the library, so the link has no device: no flows, the default display
    // text, and no flash extension to look for.
    auto link = Hard("NoSuchPart", BoardLink().get(), "Bench");
    EXPECT_TRUE(Tree(link.get()).empty());
    EXPECT_EQ(Text([&](std::u16string& t) { return link->GetDisplayText(t); }), "GenericDevice");
    EXPECT_FALSE(link->HasFlashFile());
    EXPECT_TRUE(link->UpdateFlowStates()) << "missing flows count as a change";
}

TEST_F(DeviceLinksTest, StatesThroughARun) {
    // Loads the FaskGMKT companion from the path the test environment gives and resets its state,
    // so results of earlier runs do not carry over.
    auto faskgmkt = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
    TestExport<faskgmkt::TReset>(faskgmkt, "FaskGMKTTest_Reset")();
    auto link = Hard("KL3S400", BoardLink().get(), "Bench");
    // KL3S400's vendor tool is installed but its version is unsupported, so the tool is usable
    // exactly when the preference to ignore versions is on.
    EXPECT_TRUE(link->CanUseVendorTool() == Workspace->Preferences->IgnoreVendorToolsVersion);
    Workspace->Preferences->IgnoreVendorToolsVersion = true;
    EXPECT_TRUE(link->CanUseVendorTool());
    // The text comes from the bench's vendorTool entry.
    EXPECT_EQ(link->GetVendorToolText(), "Lumetra tools 9");

    // The first update reports a change, and a second one with nothing new reports none; before
    // any run the root has no output.
    EXPECT_TRUE(link->UpdateFlowStates()) << "first call after construction";
    EXPECT_FALSE(link->UpdateFlowStates());
    ComPtr<IProcessFlow> root;
    ASSERT_EQ(link->GetProcessFlow(root.put()), rtl::S_OK);
    int32_t state = -1;
    root->GetState(state);
    EXPECT_EQ(state, gorvik::psNoOutput);

    int32_t result = 0;
    // Runs the whole tree through the workspace's runner, streaming the last error on failure.
    ASSERT_EQ(root->RunForced(Workspace->Runner.get(), result), rtl::S_OK) << LastError();
    EXPECT_EQ(result, gorvik::prDone);
    // The run changes the states again and leaves the root up to date; the library's report
    // records a BuildFlow call.
    EXPECT_TRUE(link->UpdateFlowStates());
    root->GetState(state);
    EXPECT_EQ(state, gorvik::psUpToDate);
    EXPECT_THAT(Report(), HasSubstr("BuildFlow"));

    // A reset forgets the run results but not the outputs; the project path goes down.
    link->ResetFlows();
    root->GetResult(result);
    EXPECT_EQ(result, gorvik::prNone);
    // The flash file is the board project file in the output folder with its extension changed to
    // mcs, KL3S400's FlashFileNameExtension. HasFlashFile checks it on disk: false before the
    // write and true after.
    const std::string flash = rtl::ChangeFileExt(
        static_cast<gorvik::TDeviceLink_Hard*>(link.get())->GetOutputFolderText() + "Board.PrjFpg", "mcs");
    EXPECT_FALSE(link->HasFlashFile());
    WriteWholeFile(flash, "image");
    EXPECT_TRUE(link->HasFlashFile());
}

// In a refresh's kept scope, as the workspace updates a link's flow states.
TEST_F(DeviceLinksTest, OneStateUpdateAsksTheHostForItsProjectAndDocumentKindsOnce) {
    auto faskgmkt = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
    TestExport<faskgmkt::TReset>(faskgmkt, "FaskGMKTTest_Reset")();
    auto link = Hard("KL3S400", BoardLink().get(), "Bench");
    ComPtr<IProcessFlow> root;
    ASSERT_EQ(link->GetProcessFlow(root.put()), rtl::S_OK);
    int32_t result = 0;
    ASSERT_EQ(root->RunForced(Workspace->Runner.get(), result), rtl::S_OK) << LastError();
    ASSERT_EQ(result, gorvik::prDone);
    // The first update after the run changes states, so the tree is refreshed pass after pass;
    // the second finds nothing changed. Both ask the host the same.
    std::vector<std::vector<std::string>> kindsAsked;
    for (const char* update : {"after the run", "again"}) {
        // The host log is cleared before each update, so the counts belong to that update alone.
        Host->Log().Clear();
        {
            // The kept scope closes before the log is read.
            const rtl::TKeptScope refresh("link refresh");
            link->UpdateFlowStates();
        }
        // Within a kept scope the project is looked up by path once, however many stages ask for
        // it.
        EXPECT_THAT(Host->Log().Texts("Workspace", "GetProjectByPath"), ::testing::SizeIs(1)) << update;
        kindsAsked.push_back(Host->Log().Texts("Client", "GetDocumentKindOfFile"));
        int32_t state = -1;
        root->GetState(state);
        EXPECT_EQ(state, gorvik::psUpToDate) << update;
    }
    // The second update, with no state change, must still ask for document kinds, and the same
    // ones as the first.
    EXPECT_THAT(kindsAsked[1], ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(kindsAsked[0], kindsAsked[1]);
}

// Every stage and link asks for its project at each state update: in a kept scope the host is
// asked once for a project that is open, and again each time for one that is not (it may open).
TEST_F(DeviceLinksTest, AnOpenProjectIsLookedUpOnceInAScopeAndAMissingOneEachTime) {
    OpenBoard();
    const std::string missing = Designs + "/Nowhere/Nowhere.PrjFpg";
    Host->Log().Clear();
    {
        const rtl::TKeptScope refresh("link refresh");
        for (int i = 0; i < 3; ++i) {
            // Over three rounds the open board path is looked up once and the missing one each
            // time, giving 1 + 3 = 4 lookups.
            EXPECT_TRUE(gorvik::FindOpenProject(BoardPath()));
            EXPECT_FALSE(gorvik::FindOpenProject(missing));
        }
    }
    EXPECT_THAT(Host->Log().Texts("Workspace", "GetProjectByPath"), ::testing::SizeIs(4));
    Host->Log().Clear();
    // Outside a scope nothing is kept: two calls make two lookups.
    gorvik::FindOpenProject(BoardPath());
    gorvik::FindOpenProject(BoardPath());
    EXPECT_THAT(Host->Log().Texts("Workspace", "GetProjectByPath"), ::testing::SizeIs(2))
        << "outside a scope";
}

// Calls OnBegin with every flow whose own work starts, while it runs.
class TProbeRunner : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessFlowRunner_Internal> {
public:
    // Built through MakeCounted because the constructor is protected.
    static ComPtr<TProbeRunner> Create() { return rtl::MakeCounted<TProbeRunner>(); }

    // A flow calls BeginRun as its own work starts; the probe calls OnBegin there and answers
    // success.
    HRESULT BeginRun(IProcessFlow* flow) override {
        OnBegin(flow);
        return rtl::S_OK;
    }
    // Summary and error calls are accepted and ignored. The summary reports itself disabled, and
    // the context is always null.
    HRESULT AddSummaryLine(const std::u16string&, const std::u16string&, const std::u16string&,
                           const std::u16string&) override {
        return rtl::S_OK;
    }
    HRESULT AddError(const std::u16string&, const std::u16string&) override { return rtl::S_OK; }
    HRESULT EnableSummary() override { return rtl::S_OK; }
    HRESULT DisableSummary() override { return rtl::S_OK; }
    HRESULT IsSummaryEnabled(BOOL32& enabled) override {
        enabled = rtl::kFalse32;
        return rtl::S_OK;
    }
    HRESULT GetContext(rtl::IInterface** context) override {
        *context = nullptr;
        return rtl::S_OK;
    }
    HRESULT SetContext(rtl::IInterface*) override { return rtl::S_OK; }
    void FinishRun() override {}

    // Does nothing by default, so a runner without a probe still works.
    std::function<void(IProcessFlow*)> OnBegin = [](IProcessFlow*) {};

protected:
    TProbeRunner() = default;
};

// Starts from true, so a failing IsRunning that leaves the value unset reads as running.
bool Running(IDeviceLink* link) {
    BOOL32 running = rtl::kTrue32;
    EXPECT_EQ(link->IsRunning(running), rtl::S_OK);
    return rtl::FromBool32(running);
}

TEST_F(DeviceLinksTest, DuringARunTheTreeIsRebuiltOnlyWhileTheCompileCategoryRuns) {
    auto faskgmkt = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
    TestExport<faskgmkt::TReset>(faskgmkt, "FaskGMKTTest_Reset")();
    Workspace->Preferences->IgnoreVendorToolsVersion = true;
    auto link = Hard("KL3S400", BoardLink().get(), "Bench");
    // The implementation gives direct access to the categories a rebuild sets up.
    auto* impl = static_cast<gorvik::TDeviceLink_Hard*>(link.get());
    EXPECT_FALSE(Running(link.get()));

    // At the start of each stage's work: is the link running, and does a rebuild get as far as the
    // synthesis category (which loses its dependencies, a marker among them, on every rebuild)?
    const auto rebuild = [&] {
        // Adds a marker dependency to the synthesis category, then rebuilds. If the marker is
        // still there, the rebuild stopped before the synthesis category, and the dependency is
        // set back to the compile category as a rebuild would leave it.
        const ComPtr<IProcessFlow> marker = gorvik::TProcessFlowCategory::Create("Marker", "&Marker", "")->AsFlow();
        rtl::CheckResult(impl->SynthesizeCategory->AddDependency(marker.get()));
        link->RebuildStages();
        int32_t count = 0;
        rtl::CheckResult(impl->SynthesizeCategory->GetDependencyCount(count));
        bool kept = false;
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IProcessFlow> dependency;
            rtl::CheckResult(impl->SynthesizeCategory->GetDependency(i, dependency.put()));
            kept = kept || dependency.get() == marker.get();
        }
        if (kept) { // as the rebuild would have left it
            rtl::CheckResult(impl->SynthesizeCategory->ClearDependencies());
            rtl::CheckResult(impl->SynthesizeCategory->AddDependency(impl->CompileCategory.get()));
        }
        return kept ? " kept" : " rebuilt";
    };
    std::vector<std::string> seen;
    auto runner = TProbeRunner::Create();
    // Each stage start records the flow's name, whether the link runs, and whether a rebuild
    // reached the synthesis category.
    runner->OnBegin = [&](IProcessFlow* flow) {
        const std::string running = Running(link.get()) ? "running" : "idle";
        seen.push_back(Name(flow) + " " + running + rebuild());
    };
    ComPtr<IProcessFlow> root;
    ASSERT_EQ(link->GetProcessFlow(root.put()), rtl::S_OK);
    int32_t result = 0;
    ASSERT_EQ(root->RunForced(runner.get(), result), rtl::S_OK) << LastError();
    EXPECT_EQ(result, gorvik::prDone);
    // Process All starts before its compile category; the first "Synthesize" is the category.
    EXPECT_THAT(seen, ElementsAre("Process All running kept", "Compile running rebuilt", "Compile Board running rebuilt",
                                  "Synthesize running kept", "Synthesize running kept", "Vendor Build running kept"));
    // After the run the link is idle, and a rebuild reaches the synthesis category again.
    EXPECT_FALSE(Running(link.get()));
    EXPECT_STREQ(rebuild(), " rebuilt") << "after the run the tree is rebuilt again";
}

TEST_F(DeviceLinksTest, RunningDownloadFlowMakesTheLinkRun) {
    OpenSoft();
    // Bound to the embedded project, the link's download flow is Download Soft.
    auto link = Hard("KL3S400", gorvik::CreateProjectLink(SoftPath()).get());
    std::vector<std::string> seen;
    auto runner = TProbeRunner::Create();
    runner->OnBegin = [&](IProcessFlow* flow) {
        seen.push_back(Name(flow) + (Running(link.get()) ? " running" : " idle"));
    };
    ComPtr<IProcessFlow> download;
    ASSERT_EQ(link->GetDownloadFlow(download.put()), rtl::S_OK);
    int32_t result = 0;
    download->RunForced(runner.get(), result); // the downloader's answer does not matter here
    // Its one stage sees the link running; once the run returns, the link is idle.
    EXPECT_THAT(seen, ElementsAre("Download Soft running"));
    EXPECT_FALSE(Running(link.get()));
}

// The plain answer: the flows the link gives now, asked whether they run.
bool PlainRunning(IDeviceLink* link) {
    // A null flow counts as not running.
    const auto runs = [](IProcessFlow* flow) {
        BOOL32 running = rtl::kFalse32;
        if (flow) {
            EXPECT_EQ(flow->IsRunning(running), rtl::S_OK);
        }
        return rtl::FromBool32(running);
    };
    ComPtr<IProcessFlow> process, download;
    EXPECT_EQ(link->GetProcessFlow(process.put()), rtl::S_OK);
    EXPECT_EQ(link->GetDownloadFlow(download.put()), rtl::S_OK);
    // Running if either the process flow or the download flow the link gives now says so.
    return runs(process.get()) || runs(download.get());
}

TEST_F(DeviceLinksTest, WhetherTheLinkRunsIsThePlainAnswerDuringAndAfterEachRun) {
    auto faskgmkt = InstallCompanion(gorvik::test::TestPath("GORVIK_FASKGMKT"), "FaskGMKT.so");
    TestExport<faskgmkt::TReset>(faskgmkt, "FaskGMKTTest_Reset")();
    Workspace->Preferences->IgnoreVendorToolsVersion = true;
    OpenSoft();
    // Each case names a way to build the link and the member function that yields the flow to run.
    struct TCase {
        const char* Name;
        std::function<ComPtr<gorvik::IDeviceLink_Hard>()> Link;
        HRESULT (IDeviceLink::*Flow)(IProcessFlow**);
    };
    const TCase cases[] = {
        {"the process flow", [&] { return Hard("KL3S400", BoardLink().get(), "Bench"); }, &IDeviceLink::GetProcessFlow},
        {"the embedded project's download",
         [&] { return Hard("KL3S400", gorvik::CreateProjectLink(SoftPath()).get()); }, &IDeviceLink::GetDownloadFlow},
        {"the library's download", [&] { return Hard("KL3S400", BoardLink().get(), "Bench"); },
         &IDeviceLink::GetDownloadFlow},
        {"the library's download of a link whose embedded download is made",
         [&] {
             // This case first makes the embedded download flow, then rebinds to the board, so the
             // library's download is the one that must be watched.
             auto link = Hard("KL3S400", gorvik::CreateProjectLink(SoftPath()).get());
             ComPtr<IProcessFlow> made;
             EXPECT_EQ(link->GetDownloadFlow(made.put()), rtl::S_OK);
             EXPECT_TRUE(link->SetProjectLink(BoardLink().get(), "Bench"));
             return link;
         },
         &IDeviceLink::GetDownloadFlow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto link = c.Link();
        EXPECT_FALSE(Running(link.get()));
        EXPECT_FALSE(PlainRunning(link.get()));
        std::vector<std::string> seen;
        auto runner = TProbeRunner::Create();
        runner->OnBegin = [&](IProcessFlow*) {
            seen.push_back(std::string(Running(link.get()) ? "running" : "idle") + "/" +
                           (PlainRunning(link.get()) ? "running" : "idle"));
        };
        ComPtr<IProcessFlow> flow;
        // Calls the case's member function on the link to get the flow to run.
        ASSERT_EQ(((*link).*c.Flow)(flow.put()), rtl::S_OK);
        ASSERT_TRUE(flow);
        int32_t result = 0;
        flow->RunForced(runner.get(), result); // the tools' answers do not matter here
        ASSERT_FALSE(seen.empty());
        // The first stage start must see the link running by both answers. Later starts may see
        // either state, but the two answers must agree every time.
        EXPECT_EQ(seen.front(), "running/running");
        for (const std::string& probe : seen)
            EXPECT_TRUE(probe == "running/running" || probe == "idle/idle") << probe;
        EXPECT_FALSE(Running(link.get()));
        EXPECT_FALSE(PlainRunning(link.get()));
    }
}

TEST_F(DeviceLinksTest, RunningVendorDownloadMakesTheLinkRun) {
    // Without an embedded project the link asks the device for its download flow on every call.
    auto link = Hard("KL3S400", BoardLink().get(), "Bench");
    ComPtr<IProcessFlow> download;
    ASSERT_EQ(link->GetDownloadFlow(download.put()), rtl::S_OK);
    ASSERT_TRUE(download);
    std::vector<std::string> seen;
    auto runner = TProbeRunner::Create();
    runner->OnBegin = [&](IProcessFlow*) { seen.push_back(Running(link.get()) ? "running" : "idle"); };
    int32_t result = 0;
    download->RunForced(runner.get(), result); // the downloader's answer does not matter here
    ASSERT_FALSE(seen.empty());
    // The first stage start sees the link running, and the link is idle once the run returns.
    EXPECT_EQ(seen.front(), "running");
    EXPECT_FALSE(Running(link.get()));
}

// ---- Hard link: binding and matching -----------------------------------------------------------------

struct TMatchCase {
    // Device the link is created with.
    const char* Device;
    // Configuration passed to MatchProjectConfiguration; empty names none.
    const char* Configuration;
    // Kind the port double reports during the match.
    uint8_t PortKind;
    // Whether matching binds the project.
    bool Matched;
    // Configuration the link holds afterwards.
    const char* BoundConfiguration;
    // Device the link is bound to afterwards.
    const char* DeviceAfter;
};

TEST_F(DeviceLinksTest, MatchProjectConfigurationAcrossTheModes) {
    const TMatchCase cases[] = {
        {"KL3S400", "", gorvik::kPortKindLive, true, "Bench", "KL3S400"},
        {"KL3S200", "", gorvik::kPortKindLive, true, "Field", "KL3S200"},
        // Pin compatible with the named configuration: the configuration's device wins.
        {"KL3S200", "Bench", gorvik::kPortKindStored, true, "Bench", "KL3S400"},
        // The same JTAG device only on a live port when no configuration is named.
        {"KL3S400-ES", "", gorvik::kPortKindLive, true, "Bench", "KL3S400"},
        {"KL3S400-ES", "", gorvik::kPortKindStored, false, "", "KL3S400-ES"},
        {"KL3S400-ES", "Bench", gorvik::kPortKindStored, true, "Bench", "KL3S400"},
        {"KC2C64", "Bench", gorvik::kPortKindLive, false, "", "KC2C64"},
    };
    auto project = BoardLink();
    for (const TMatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.Device) + " / " + c.Configuration);
        // The port kind changes per case, and Calls is cleared so only this case's scan is
        // checked.
        Port->PortKind = c.PortKind;
        Port->Calls.clear();
        auto link = Hard(c.Device);
        EXPECT_EQ(link->MatchProjectConfiguration(project.get(), c.Configuration), c.Matched);
        EXPECT_EQ(Configuration(link.get()), c.BoundConfiguration);
        EXPECT_EQ(DeviceName(link.get()), c.DeviceAfter);
        EXPECT_EQ(link->GetProjectLink().get() != nullptr, c.Matched);
        if (c.Matched) {
            EXPECT_THAT(Port->Calls, ElementsAre("Scan 6 8 0")) << "hard and soft, notify only";
        }
        // Clears the port's hard list so each case's link is the only one.
        Port->HardDevices.clear();
    }
}

TEST_F(DeviceLinksTest, MatchingConfigurationsAndMatchAnyProject) {
    auto project = BoardLink();
    OpenSoft();
    auto soft = gorvik::CreateProjectLink(SoftPath());
    // The embedded project goes first in the workspace's list.
    Workspace->ProjectLinks.insert(Workspace->ProjectLinks.begin(), soft);
    auto link = Hard("KL3S200");
    // KL3S200 fits both board configurations, given quoted and comma separated.
    EXPECT_EQ(link->GetMatchingConfigurations(project.get()), "\"Bench\", \"Field\"");
    EXPECT_EQ(link->GetMatchingConfigurations(soft.get()), "") << "no processor";
    // The workspace has a matching project for KL3S200 but none for KC2C64.
    EXPECT_TRUE(link->HasMatchingProject());
    EXPECT_FALSE(Hard("KC2C64")->HasMatchingProject());

    // The preferred embedded project does not fit; the next project does.
    EXPECT_TRUE(link->MatchAnyProject(soft.get(), ""));
    EXPECT_EQ(link->GetProjectLink().get(), project.get());
    EXPECT_EQ(Configuration(link.get()), "Field");
}

TEST_F(DeviceLinksTest, AssignProjectLetsPortAndWorkspaceCatchUp) {
    auto project = BoardLink();
    auto link = Hard("KL3S400");
    Workspace->Calls.clear();
    link->AssignProject(project.get(), "Bench");
    // Assigning makes one notify scan, then two scan-and-match calls as the double records them,
    // and the workspace refreshes the hard link once.
    EXPECT_THAT(Port->Calls, ElementsAre("Scan 6 8 0", "ScanAndMatch 2 0 0 0", "ScanAndMatch 4 0 1 0"));
    EXPECT_THAT(Workspace->Calls, ElementsAre("RefreshHardDeviceLink KL3S400 notify"));
    std::string device, path, configuration;
    // The state manager now holds the board path and Bench for USB0's device 0.
    Workspace->LastStateManager->GetDevice("USB0", 0, device, path, configuration);
    EXPECT_EQ(path, BoardPath());
    EXPECT_EQ(configuration, "Bench");
}

TEST_F(DeviceLinksTest, ChangeDeviceRebindsOrDropsTheProject) {
    auto project = BoardLink();
    auto link = Hard("KL3S400", project.get(), "Bench");

    // Named by no configuration but pin compatible with the bound one: project and configuration
    // stay and the configuration's device comes back.
    Workspace->Preferences->IgnoreVendorToolsVersion = false;
    link->ChangeDevice("KL3S200");
    EXPECT_EQ(link->GetProjectLink().get(), project.get());
    EXPECT_EQ(Configuration(link.get()), "Field") << "Field names KL3S200 exactly";

    // KC2C64 fits no configuration, so the project is dropped and the device is taken as named.
    // Each changed name goes to the recent devices in order.
    link->ChangeDevice("KC2C64");
    EXPECT_FALSE(link->GetProjectLink());
    EXPECT_EQ(DeviceName(link.get()), "KC2C64");
    EXPECT_THAT(Workspace->RecentDevices, ElementsAre("KL3S200", "KC2C64"));

    // A workspace project found for the name is taken.
    Workspace->ProjectConfiguration.emplace(project, "Bench");
    link->ChangeDevice("KL3S400");
    EXPECT_EQ(link->GetProjectLink().get(), project.get());
    EXPECT_EQ(Configuration(link.get()), "Bench");
}

TEST_F(DeviceLinksTest, BindScannedDeviceFallsBackToTheDefaultDevice) {
    auto link = Hard("KL3S400");
    ComPtr<gorvik::IJTagDevice> chainDevice;
    ASSERT_EQ(link->GetChainDevice(chainDevice.put()), rtl::S_OK);
    ASSERT_TRUE(chainDevice);
    // With no workspace project, binding the scanned chain device gives the default device for its
    // JTAG id, KL3S400, and no project.
    link->BindScannedDevice(chainDevice.get());
    EXPECT_EQ(DeviceName(link.get()), "KL3S400");
    EXPECT_FALSE(link->GetProjectLink());

    // A configuration by JTAG id binds the configuration's device.
    auto project = BoardLink();
    Workspace->ProjectConfiguration.emplace(project, "Bench");
    // Once the workspace maps the board project to Bench, the same scan binds Bench; each binding
    // adds KL3S400 to the recent devices.
    link->BindScannedDevice(chainDevice.get());
    EXPECT_EQ(Configuration(link.get()), "Bench");
    EXPECT_THAT(Workspace->RecentDevices, ElementsAre("KL3S400", "KL3S400"));
}

} // namespace
} // namespace devicestest
