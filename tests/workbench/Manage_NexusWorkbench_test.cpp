// The workspace on the host and JTAG stand-ins: start-up, live mode under the port mutex, polling
// and the unplug sequence, the routes of its notifications, the workspace-wide lists and lookups,
// the settings kept across a restart and never lost, and notifications handled one after another.
#include "WorkbenchTestSupport.h"

#include "RTL/RT_Notifications.h"
#include "common/FailingDeviceModel.h"
#include "common/HostFakes.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Notifications.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "host/Projects.h"
#include "host/Workspace.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/OsContext.h"
#include "os/Sync.h"
#include "vcl/Forms.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace workbenchtest {
namespace {

using gorvik::INexusWorkspace_Internal;
using gorvik::TNexusWorkbench;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Two ports: a board, two chips and two cores on the adapter, one chip on the parallel port.
constexpr const char* kBench = R"({
  "parts": [
    { "name": "TR2_CONTROLLER", "jtagId": "0x0001A473",
      "parameters": { "TreskelConfiguration": "UniqueId_TR=TR2-0001|ClassId_TR=TR2.QM7" },
      "userCode": "0x00010203" },
    { "name": "KL3S400", "jtagId": "0x0141436B", "family": "Lumis-3" },
    { "name": "KC2C64", "jtagId": "0x06C5A36B", "family": "Cordin-2" },
    { "name": "VRX4100A", "jtagId": "0x00C01473", "properties": ["SPROC"], "processor": {} },
    { "name": "LAX8", "jtagId": "0x00C30473", "properties": ["ShowViewer"], "instrument": { "custom": true } }
  ],
  "ports": [
    { "id": "USB0", "description": "USB JTAG Adapter", "boardChain": ["TR2_CONTROLLER"],
      "hardChain": ["KL3S400", "KC2C64"],
      "softChain": [{ "name": "VRX4100A", "instanceName": "U1" }, "LAX8"] },
    { "id": "LPT1", "description": "Parallel Port", "hardChain": ["KC2C64"] }
  ]
})";

rtl::ComPtr<rtl::IInterface> HostSystem(int32_t code) {
    return rtl::ComPtr<rtl::IInterface>(static_cast<gorvik::IHostSystemNotification*>(new host::THostSystemNotification(code)));
}

std::string CodeOf(rtl::IInterface* notification) {
    rtl::ComPtr<gorvik::INexusNotification> nexus;
    if (notification)
        notification->QueryInterface(gorvik::INexusNotification::IID, nexus.put_void());
    if (!nexus)
        return host::DescribeNotification(notification);
    int32_t code = 0;
    rtl::CheckResult(nexus->GetCode(code));
    return std::to_string(code);
}

// This plug-in's module as the workspace reaches it: records the workspace's own notifications,
// and hands each to the test's hook first.
class TModuleDouble : public gorvik::hostfakes::TFakeServerModule {
public:
    explicit TModuleDouble(std::vector<std::string>& trace) : FTrace(trace) {}
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override {
        FTrace.push_back("Module " + CodeOf(notification));
        return rtl::SafeCall([&] {
            if (OnNotification)
                OnNotification(notification);
        });
    }
    std::function<void(rtl::IInterface*)> OnNotification;

private:
    std::vector<std::string>& FTrace;
};

// What the host hands every server, recorded beside the module's part.
class THostListener : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    explicit THostListener(std::vector<std::string>& trace) : FTrace(trace) {}
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        FTrace.push_back("Host " + CodeOf(notification));
        return rtl::SafeCall([&] {
            if (OnNotification)
                OnNotification(notification);
        });
    }
    std::function<void(rtl::IInterface*)> OnNotification;

private:
    std::vector<std::string>& FTrace;
};

// The executor as the workspace uses it: device actions are recorded, those run on a link by the
// link's device name.
class TCommandsDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusWorkbenchCommands,
                             gorvik::INexusLinkActions> {
public:
    os::HWND GetWindowHandle() override { return nullptr; }
    void RunDeviceAction(const char* parameters) override { DeviceActions.emplace_back(parameters); }
    void RunDeviceActionOnLink(gorvik::IDeviceLink* link, const char* parameters) override {
        std::u16string name;
        if (link)
            rtl::CheckResult(link->GetDeviceName(name));
        DeviceActions.push_back(rtl::Utf16ToUtf8(name) + " " + parameters);
    }

    std::vector<std::string> DeviceActions;
};

// A project file as the host keeps it, by path and document kind; without a kind, asking for it
// fails.
class TProjectDocument : public gorvik::hostfakes::TFakeServerDocument {
public:
    TProjectDocument(std::string path, std::string kind) : FPath(std::move(path)), FKind(std::move(kind)) {}
    rtl::HRESULT GetFileName(std::u16string& fileName) override {
        fileName = rtl::Utf8ToUtf16(FPath);
        return rtl::S_OK;
    }
    rtl::HRESULT GetKind(std::u16string& kind) override {
        kind = rtl::Utf8ToUtf16(FKind);
        return FKind.empty() ? rtl::E_NOTIMPL : rtl::S_OK;
    }

private:
    std::string FPath;
    std::string FKind;
};

// A flat options store in memory (a section's name is just its name) that cannot hold the value
// of one key.
class TFlatOptions : public rtl::Implements<rtl::TInterfacedObject, gorvik::IOptionsManager, gorvik::IOptionsReader,
                                            gorvik::IOptionsWriter> {
public:
    using TSections = std::map<std::u16string, std::map<std::u16string, std::u16string>>;
    TSections Sections;
    std::u16string RefusedKey;

    rtl::HRESULT GetReader(const std::u16string&, const std::u16string&, gorvik::IOptionsReader** reader) override {
        *reader = rtl::ComPtr<gorvik::IOptionsReader>(this).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetWriter(const std::u16string&, gorvik::IOptionsWriter** writer) override {
        *writer = rtl::ComPtr<gorvik::IOptionsWriter>(this).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT OptionsExist(const std::u16string&, const std::u16string&, rtl::BOOL32& exist) override {
        exist = rtl::ToBool32(!Sections.empty());
        return rtl::S_OK;
    }
    rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 defaultValue,
                          rtl::BOOL32& value) override {
        const std::u16string* text = Find(section, key);
        value = text ? rtl::ToBool32(*text != u"0") : defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadFloat(const std::u16string&, const std::u16string&, double defaultValue, double& value) override {
        value = defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue,
                             int32_t& value) override {
        const std::u16string* text = Find(section, key);
        value = text ? std::stoi(rtl::Utf16ToUtf8(*text)) : defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue, std::u16string& value) override {
        const std::u16string* text = Find(section, key);
        value = text ? *text : defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadSectionKeys(const std::u16string& section, std::u16string& keys) override {
        keys.clear();
        if (const auto found = Sections.find(section); found != Sections.end())
            for (const auto& [key, value] : found->second)
                keys += key + u"\r\n";
        return rtl::S_OK;
    }
    rtl::HRESULT SectionExists(const std::u16string& section, rtl::BOOL32& exists) override {
        exists = rtl::ToBool32(Sections.count(section) != 0);
        return rtl::S_OK;
    }
    rtl::HRESULT ValueExists(const std::u16string& section, const std::u16string& key, rtl::BOOL32& exists) override {
        exists = rtl::ToBool32(Find(section, key) != nullptr);
        return rtl::S_OK;
    }
    rtl::HRESULT EraseSection(const std::u16string& section) override {
        Sections.erase(section);
        return rtl::S_OK;
    }
    rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 value) override {
        return Write(section, key, value != 0 ? u"1" : u"0");
    }
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key, double value) override {
        return Write(section, key, rtl::Utf8ToUtf16(std::to_string(value)));
    }
    rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value) override {
        return Write(section, key, rtl::Utf8ToUtf16(std::to_string(value)));
    }
    rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& value) override {
        return Write(section, key, value);
    }

private:
    const std::u16string* Find(const std::u16string& section, const std::u16string& key) const {
        const auto found = Sections.find(section);
        if (found == Sections.end())
            return nullptr;
        const auto value = found->second.find(key);
        return value == found->second.end() ? nullptr : &value->second;
    }
    rtl::HRESULT Write(const std::u16string& section, const std::u16string& key, const std::u16string& value) {
        if (key == RefusedKey)
            return rtl::E_UNEXPECTED;
        Sections[section][key] = value;
        return rtl::S_OK;
    }
};

// A host that offers nothing but its options.
class TOptionsOnlyClient : public gorvik::hostfakes::TFakeClient {
public:
    explicit TOptionsOnlyClient(rtl::ComPtr<TFlatOptions> options) : FOptions(std::move(options)) {}
    rtl::HRESULT GetOptionsManager(gorvik::IOptionsManager** manager) override {
        *manager = rtl::ComPtr<gorvik::IOptionsManager>(FOptions).detach();
        return rtl::S_OK;
    }

private:
    rtl::ComPtr<TFlatOptions> FOptions;
};

class WorkspaceTest : public WorkbenchTest {
protected:
    WorkspaceTest() {
        os::CurrentContext().UseTestClock(1000, 0);
        InstallJTagLibrary();
        LoadBench(kBench);
        Module = rtl::MakeCounted<TModuleDouble>(Trace);
        gorvik::SetServerModule(Module.get());
        Listener = rtl::MakeCounted<THostListener>(Trace);
        Host->RegisterNotificationHandler(Listener.get());
        Commands = rtl::MakeCounted<TCommandsDouble>();
    }
    ~WorkspaceTest() override {
        gorvik::ReleaseNexusWorkspace();
        Host->UnregisterNotificationHandler(Listener.get());
        gorvik::SetServerModule(nullptr);
    }

    void LoadBench(const char* bench) {
        char message[512] = {};
        const auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        ASSERT_EQ(load(bench, message, sizeof message), 0) << message;
    }
    void ApplyToBench(const std::string& change) {
        char message[512] = {};
        const auto apply = reinterpret_cast<oblenvaskor::TApply>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_Apply"));
        ASSERT_EQ(apply(change.c_str(), message, sizeof message), 0) << message;
    }
    void InjectFault(const std::string& fault) {
        char message[512] = {};
        const auto inject = reinterpret_cast<oblenvaskor::TInjectFault>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_InjectFault"));
        ASSERT_EQ(inject(fault.c_str(), message, sizeof message), 0) << message;
    }

    // A fresh workbench as the process-wide workspace, with the plug-in's ports, the executor
    // double and the firmware double.
    TNexusWorkbench& MakeWorkspace() {
        gorvik::TNexusWorkbenchParts parts = gorvik::DefaultNexusWorkbenchParts();
        parts.MakeFirmwareUpdates = MakeFirmwareUpdatesDouble;
        parts.MakeCommands = [this](INexusWorkspace_Internal*) {
            return rtl::ComPtr<gorvik::INexusWorkbenchCommands>(Commands);
        };
        gorvik::NexusWorkspace = TNexusWorkbench::Create(std::move(parts));
        return Workbench();
    }
    static TNexusWorkbench& Workbench() { return static_cast<TNexusWorkbench&>(*gorvik::NexusWorkspace); }
    static rtl::ComPtr<gorvik::INexusWorkbenchPreferences_Internal> Preferences() {
        rtl::ComPtr<gorvik::INexusWorkbenchPreferences> preferences;
        rtl::CheckResult(gorvik::NexusWorkspace->GetPreferences(preferences.put()));
        return preferences.As<gorvik::INexusWorkbenchPreferences_Internal>();
    }
    // Lets the clock run and the idle pass come: a due poll runs.
    static void Idle(unsigned milliseconds) {
        os::CurrentContext().AdvanceTestClock(milliseconds);
        os::MSG msg;
        while (os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE))
            os::DispatchMessage(&msg);
        if (gorvik::NexusWorkspace)
            gorvik::NexusWorkspace->ProcessPendingPoll();
    }
    std::vector<std::string> TakeTrace() {
        std::vector<std::string> trace = std::move(Trace);
        Trace.clear();
        return trace;
    }
    static int32_t PortCount() {
        int32_t count = 0;
        rtl::CheckResult(gorvik::NexusWorkspace->GetPortCount(count));
        return count;
    }
    // The stored options of the plug-in as the host keeps them.
    std::string StoredText(const std::string& section, const std::string& key) {
        rtl::ComPtr<gorvik::IOptionsManager> manager;
        rtl::CheckResult(Host->Client()->GetOptionsManager(manager.put()));
        rtl::ComPtr<gorvik::IOptionsReader> reader;
        rtl::CheckResult(manager->GetReader(u"Gorvik", u"", reader.put()));
        std::u16string value;
        rtl::CheckResult(reader->ReadString(rtl::Utf8ToUtf16(section), rtl::Utf8ToUtf16(key), u"<none>", value));
        return rtl::Utf16ToUtf8(value);
    }
    void Store(const std::string& section, const std::string& key, const std::string& value) {
        rtl::ComPtr<gorvik::IOptionsManager> manager;
        rtl::CheckResult(Host->Client()->GetOptionsManager(manager.put()));
        rtl::ComPtr<gorvik::IOptionsWriter> writer;
        rtl::CheckResult(manager->GetWriter(u"Gorvik", writer.put()));
        rtl::CheckResult(writer->WriteString(rtl::Utf8ToUtf16(section), rtl::Utf8ToUtf16(key), rtl::Utf8ToUtf16(value)));
    }

    std::vector<std::string> Trace;
    rtl::ComPtr<TModuleDouble> Module;
    rtl::ComPtr<THostListener> Listener;
    rtl::ComPtr<TCommandsDouble> Commands;
};

size_t PositionOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

// ---- Start-up, live mode, polling ------------------------------------------------------------------

TEST_F(WorkspaceTest, StartUpGoesLiveScansChecksTheDriverThenArmsThePollTimer) {
    MakeWorkspace();
    Services.Calls.clear();
    gorvik::NexusWorkspace->Start();

    EXPECT_TRUE(Preferences()->IsLive());
    EXPECT_EQ(PortCount(), 3);
    EXPECT_EQ(gorvik::NexusWorkspace->GetHardDeviceCount(), 3);
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 3);
    // The scan of going live ends before the driver check; the indexer starts last.
    const std::vector<std::string> calls = Services.Calls;
    EXPECT_LT(PositionOf(calls, "TFirmwareUpdateManager.CheckBoards"), PositionOf(calls, "CheckUSBJTAGDriver true"));
    EXPECT_LT(PositionOf(calls, "CheckUSBJTAGDriver true"), PositionOf(calls, "TFirmwareUpdateManager.Start"));
    EXPECT_EQ(PositionOf(calls, "TFirmwareUpdateManager.Start"), calls.size() - 1);

    TakeTrace();
    Idle(9999);
    EXPECT_THAT(Trace, IsEmpty());
    Idle(1);
    EXPECT_THAT(Trace, Contains("Module 1")) << "the poll after the preference's 10 s scans";
}

TEST_F(WorkspaceTest, GoingLiveIsRefusedWhileAnotherInstanceHoldsThePorts) {
    TOtherInstance other;
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();

    EXPECT_FALSE(Preferences()->IsLive());
    EXPECT_TRUE(Preferences()->ArePortsHeldElsewhere());
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 4);
    EXPECT_EQ(PortCount(), 1) << "only the virtual port is shown";
    // The offline state was still shown: the refresh ran.
    EXPECT_THAT(Trace, Contains("Module 1"));
    EXPECT_THAT(Trace, Contains("Host 5"));
}

TEST_F(WorkspaceTest, AnUnpluggedAdapterLeavesLiveModeOnTheSixthPoll) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_TRUE(Preferences()->IsLive());
    ApplyToBench(R"({"port": "USB0", "hardwarePresent": false})");
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": false})");

    // The first poll sees the hardware go; five more that began without it end live mode.
    for (int poll = 1; poll <= 5; ++poll) {
        Idle(10000);
        EXPECT_TRUE(Preferences()->IsLive()) << "after poll " << poll;
    }
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 0);
    Idle(10000);
    EXPECT_FALSE(Preferences()->IsLive());
}

TEST_F(WorkspaceTest, APollThatFindsHardwareAgainStartsTheCountAfresh) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ApplyToBench(R"({"port": "USB0", "hardwarePresent": false})");
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": false})");
    for (int poll = 1; poll <= 4; ++poll)
        Idle(10000);
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": true})");
    Idle(10000);
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": false})");
    for (int poll = 1; poll <= 5; ++poll) {
        Idle(10000);
        EXPECT_TRUE(Preferences()->IsLive()) << "after poll " << poll << " of the new count";
    }
    Idle(10000);
    EXPECT_FALSE(Preferences()->IsLive());
}

TEST_F(WorkspaceTest, AFailingFirstScanIsToldAndStartUpStillFinishes) {
    InjectFault(R"({"call": "ScanJTagPorts", "count": 1})");
    MakeWorkspace();
    Services.Calls.clear();
    gorvik::NexusWorkspace->Start();

    EXPECT_THAT(TakeMessages(), Contains(HasSubstr("could not be scanned")));
    EXPECT_THAT(Services.Calls, Contains("TFirmwareUpdateManager.Start"));
    // The poll timer runs at the preference's interval and the next poll finds the ports.
    Idle(9999);
    EXPECT_EQ(PortCount(), 1);
    Idle(1);
    EXPECT_EQ(PortCount(), 3);
}

TEST_F(WorkspaceTest, APollIntervalBeyondTheTimerIsHeldAtItsLongest) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    // 4294968 s in milliseconds wraps to 704 ms in 32 bits.
    Preferences()->SetPollInterval(4294968);
    TakeTrace();
    Idle(704);
    Idle(10000);
    EXPECT_THAT(Trace, Not(Contains("Module 1")));
}

TEST_F(WorkspaceTest, PreferencesLoadedAgainTakeEffect) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    gorvik::NexusWorkspace->SaveGeneralSettings();
    Store("General", "PollInterval", "2");
    gorvik::NexusWorkspace->LoadGeneralSettings();
    TakeTrace();
    Idle(2000);
    EXPECT_THAT(Trace, Contains("Module 1"));
}

// ---- Notifications ---------------------------------------------------------------------------------

TEST_F(WorkspaceTest, EachCodeTakesItsRoute) {
    MakeWorkspace();
    const std::map<int32_t, std::string> routes = {
        {1, "Module 1"}, {2, "Module 2"}, {3, "Host 3"}, {4, "Module 4"}, {5, "Host 5"},
        {6, "Host 6"},   {7, "Module 7"}, {8, "Module 8"}, {9, "Host 9"}, {10, "Host 10"},
    };
    for (const auto& [code, route] : routes) {
        TakeTrace();
        gorvik::NexusWorkspace->SendNotification(gorvik::TNexusNotification::Create(code).get());
        EXPECT_THAT(Trace, ElementsAre(route)) << "code " << code;
    }
}

TEST_F(WorkspaceTest, TheFirstScanAnnouncesThePortsThenTheirChainsInsideOneBracket) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const std::vector<std::string> trace = TakeTrace();
    // The port list is new: the ports, the identified boards, then the chains of each of the
    // three ports, between begin and end update.
    const std::vector<std::string> firstScan = {"Module 1", "Host 5", "Host SoftDesign 1", "Host 6",
                                                "Host 6",   "Host 6", "Module 2"};
    EXPECT_NE(std::search(trace.begin(), trace.end(), firstScan.begin(), firstScan.end()), trace.end());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 1"), std::count(trace.begin(), trace.end(), "Module 2"));
}

TEST_F(WorkspaceTest, AChainsNotificationRaisedWhileOneIsDeliveredIsDropped) {
    MakeWorkspace();
    rtl::ComPtr<gorvik::INexusPort> port;
    rtl::CheckResult(gorvik::NexusWorkspace->GetPort(0, port.put()));
    Listener->OnNotification = [&](rtl::IInterface*) {
        gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Hard});
    };
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Soft});
    gorvik::NexusWorkspace->NotifyChainsChanged(nullptr, {gorvik::eChannel_Soft});
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {});
    EXPECT_THAT(TakeTrace(), ElementsAre("Host 6"));
}

TEST_F(WorkspaceTest, AChainsNotificationKeptByAReceiverStillCarriesItsPortAndChains) {
    MakeWorkspace();
    rtl::ComPtr<gorvik::INexusPort> port;
    rtl::CheckResult(gorvik::NexusWorkspace->GetPort(0, port.put()));
    // A receiver that handles the notification later keeps it past the send.
    rtl::ComPtr<rtl::IInterface> kept;
    Listener->OnNotification = [&](rtl::IInterface* notification) {
        if (!kept)
            kept = rtl::ComPtr<rtl::IInterface>(notification);
    };
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Soft});
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Board, gorvik::eChannel_Hard});
    const auto data = kept.As<gorvik::INexusNotificationData>();
    ASSERT_TRUE(data);
    void* raw = nullptr;
    rtl::CheckResult(data->GetData(&raw));
    const auto* chains = static_cast<const gorvik::TNexusPortChainsData*>(raw);
    ASSERT_NE(chains, nullptr);
    EXPECT_EQ(chains->Port.get(), port.get());
    EXPECT_EQ(chains->Channels, gorvik::TChannelSet({gorvik::eChannel_Soft}));
}

TEST_F(WorkspaceTest, ANotificationArrivingWhileAnotherIsHandledIsHandledAfterIt) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const int32_t hardDevices = gorvik::NexusWorkspace->GetHardDeviceCount();
    ASSERT_GT(hardDevices, 0);
    // The module hands what it receives to the workspace, as the plug-in's module does; the first
    // link notice brings the host's second request to refresh the links.
    bool sentAgain = false;
    Module->OnNotification = [&](rtl::IInterface* notification) {
        gorvik::NexusWorkspace->HandleNotification(notification);
        if (CodeOf(notification) == "8" && !sentAgain) {
            sentAgain = true;
            gorvik::NexusWorkspace->HandleNotification(HostSystem(8).get());
        }
    };
    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(HostSystem(8).get());
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 8"), 2 * hardDevices);
}

// ---- Lists and lookups -----------------------------------------------------------------------------

TEST_F(WorkspaceTest, NotLiveOnlyTheVirtualPortIsShown) {
    MakeWorkspace();
    Store("General", "LiveAtStartup", "0");
    Store("General", "WasLiveAtShutdown", "0");
    Store("Ports\\Port0", "PortID", "USB0");
    gorvik::NexusWorkspace->Start();
    ASSERT_FALSE(Preferences()->IsLive());

    EXPECT_EQ(PortCount(), 1);
    rtl::ComPtr<gorvik::INexusPort> port;
    EXPECT_EQ(gorvik::NexusWorkspace->GetPort(1, port.put()), rtl::S_OK);
    EXPECT_EQ(port.get(), nullptr);
    EXPECT_NE(gorvik::NexusWorkspace->GetPort(2, port.put()), rtl::S_OK);
    EXPECT_EQ(gorvik::NexusWorkspace->FindPortById("USB0").get(), nullptr);
    EXPECT_NE(gorvik::NexusWorkspace->FindPortById("VIRTUALPORT").get(), nullptr);
}

TEST_F(WorkspaceTest, TheDeviceListsRunOverAllPortsAndEndInNil) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const int32_t hard = gorvik::NexusWorkspace->GetHardDeviceCount();
    ASSERT_EQ(hard, 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < hard; ++i) {
        std::u16string name;
        rtl::CheckResult(gorvik::NexusWorkspace->GetHardDevice(i)->GetDeviceName(name));
        names.push_back(rtl::Utf16ToUtf8(name));
    }
    EXPECT_THAT(names, ElementsAre("KL3S400", "KC2C64", "KC2C64"));
    EXPECT_EQ(gorvik::NexusWorkspace->GetHardDevice(hard).get(), nullptr);
    EXPECT_EQ(gorvik::NexusWorkspace->GetSoftDeviceCount(), 2);
    EXPECT_EQ(gorvik::NexusWorkspace->GetBoardCount(), 1);

    rtl::ComPtr<gorvik::INexusPort> second;
    rtl::CheckResult(gorvik::NexusWorkspace->GetPort(2, second.put()));
    EXPECT_EQ(gorvik::NexusWorkspace->IndexOfPort(second.get()), 2);
    EXPECT_EQ(gorvik::NexusWorkspace->IndexOfPort(nullptr), -1);
}

TEST_F(WorkspaceTest, SoftDevicesAreFoundByInstanceNameAndNeverByAnAbsentDevice) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    rtl::ComPtr<gorvik::IDeviceLink> found;
    rtl::CheckResult(gorvik::NexusWorkspace->FindSoftDeviceLink(u"U1", found.put()));
    ASSERT_NE(found.get(), nullptr);
    rtl::CheckResult(gorvik::NexusWorkspace->FindProcessorLink(u"U1", found.put()));
    EXPECT_NE(found.get(), nullptr);
    rtl::CheckResult(gorvik::NexusWorkspace->FindSoftDeviceLink(u"U9", found.put()));
    EXPECT_EQ(found.get(), nullptr);

    rtl::ComPtr<gorvik::IProject> project;
    EXPECT_EQ(gorvik::NexusWorkspace->LookupSoftDeviceByName(nullptr, project.put()), rtl::S_OK);
    EXPECT_EQ(project.get(), nullptr);
    rtl::ComPtr<gorvik::INexusCore> core;
    rtl::CheckResult(gorvik::NexusWorkspace->LookupSoftDeviceByDevice(nullptr, core.put()));
    EXPECT_EQ(core.get(), nullptr);
}

TEST_F(WorkspaceTest, TheRecentDevicesKeepElevenNamesTheNewestLast) {
    for (int n = 1; n <= 13; ++n)
        Store("General", "RecentDevice" + std::to_string(n), "STORED" + std::to_string(n));
    MakeWorkspace();
    gorvik::NexusWorkspace->LoadGeneralSettings();
    ASSERT_EQ(gorvik::NexusWorkspace->GetRecentDeviceCount(), 11);
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(0), "STORED3");

    for (int n = 1; n <= 12; ++n)
        gorvik::NexusWorkspace->AddRecentDevice("PART" + std::to_string(n));
    ASSERT_EQ(gorvik::NexusWorkspace->GetRecentDeviceCount(), 11);
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(0), "PART2");
    gorvik::NexusWorkspace->AddRecentDevice("part5");
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDeviceCount(), 11);
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(10), "part5");
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(3), "PART6");
    EXPECT_THROW(gorvik::NexusWorkspace->GetRecentDevice(11), rtl::Exception);
}

TEST_F(WorkspaceTest, CustomInstrumentsOpenThroughTheExecutorOnTheirOwnLink) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Preferences()->SetAutoShowCustomInstruments(true);
    gorvik::NexusWorkspace->HandleNotification(HostSystem(6).get());
    // LAX8 is the custom instrument among the soft devices of the first live port.
    EXPECT_THAT(Commands->DeviceActions, ElementsAre("LAX8 Action=OnDblClick"));
}

// ---- Settings --------------------------------------------------------------------------------------

TEST_F(WorkspaceTest, SettingsComeBackAfterARestart) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Preferences()->SetPollInterval(30);
    gorvik::NexusWorkspace->AddRecentDevice("KL3S400\nrev B");
    gorvik::NexusWorkspace->SetStoredConfiguration("Bench A", "PortID=USB0|Description=USB JTAG Adapter");
    gorvik::ReleaseNexusWorkspace();

    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    EXPECT_EQ(Preferences()->GetPollInterval(), 30);
    const int32_t recent = gorvik::NexusWorkspace->GetRecentDeviceCount();
    ASSERT_GT(recent, 0);
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(recent - 1), "KL3S400\nrev B");
    EXPECT_EQ(StoredText("Stored Configurations", "Bench A"), "PortID=USB0|Description=USB JTAG Adapter");
    EXPECT_EQ(StoredText("Ports\\Port0", "PortID"), "VIRTUALPORT");
    EXPECT_EQ(StoredText("Ports\\Port1", "PortID"), "USB0");
    EXPECT_EQ(StoredText("Ports\\Port2", "PortID"), "LPT1");
}

TEST_F(WorkspaceTest, PortsNotShownOrGoneAreKeptWhenSaving) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    gorvik::ReleaseNexusWorkspace();
    // Started offline: the stored ports are not shown, yet are saved again.
    Store("General", "LiveAtStartup", "0");
    Store("General", "WasLiveAtShutdown", "0");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_FALSE(Preferences()->IsLive());
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("Ports\\Port1", "PortID"), "USB0");
    EXPECT_EQ(StoredText("Ports\\Port2", "PortID"), "LPT1");

    // Live, and the parallel port unplugged before the host closes.
    Store("General", "LiveAtStartup", "1");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_TRUE(Preferences()->IsLive());
    ApplyToBench(R"({"port": "LPT1", "remove": true})");
    gorvik::NexusWorkspace->ScanPorts(true);
    ASSERT_EQ(PortCount(), 2);
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("Ports\\Port2", "PortID"), "LPT1");
}

TEST_F(WorkspaceTest, AWorkspaceThatNeverLoadedItsSettingsSavesNothing) {
    Store("General", "PollInterval", "42");
    Store("Stored Configurations", "Bench A", "PortID=USB0");
    Store("Ports\\Port0", "PortID", "VIRTUALPORT");
    Store("Ports\\Port1", "PortID", "USB0");
    MakeWorkspace();
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("General", "PollInterval"), "42");
    EXPECT_EQ(StoredText("Stored Configurations", "Bench A"), "PortID=USB0");
    EXPECT_EQ(StoredText("Ports\\Port1", "PortID"), "USB0");
}

TEST_F(WorkspaceTest, APortListThatGotShorterLeavesNoSectionsBehind) {
    // Sections without an id are skipped when loading, so the list written back is shorter.
    Store("Ports\\Port0", "PortID", "VIRTUALPORT");
    for (int n = 1; n <= 5; ++n)
        Store("Ports\\Port" + std::to_string(n), "Description", "old");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Workbench().SavePorts();
    EXPECT_EQ(StoredText("Ports\\Port2", "PortID"), "LPT1");
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(StoredText("Ports\\Port" + std::to_string(n), "Description"), "<none>") << "section " << n;
}

TEST_F(WorkspaceTest, ASaveTheStoreRefusesLeavesTheSectionAsItWasAndIsTold) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const rtl::ComPtr<TFlatOptions> options(rtl::MakeCounted<TFlatOptions>());
    options->Sections[u"General"] = {{u"Poll", u"1"}, {u"PollInterval", u"42"}, {u"RecentDevice1", u"KC2C64"}};
    const TFlatOptions::TSections before = options->Sections;
    options->RefusedKey = u"CheckUSBDriver";
    const rtl::ComPtr<gorvik::IClient> optionsOnly(rtl::MakeCounted<TOptionsOnlyClient>(options));
    gorvik::SetClient(optionsOnly.get());

    EXPECT_THROW(gorvik::NexusWorkspace->SaveGeneralSettings(), rtl::Exception);
    EXPECT_EQ(options->Sections, before);
    // The whole save is one change: nothing passes, the user is told, and no section is written.
    Workbench().SaveSettings();
    gorvik::SetClient(Host->Client());
    EXPECT_EQ(options->Sections, before);
    EXPECT_THAT(TakeMessages(), Contains(HasSubstr("could not be saved")));
}

TEST_F(WorkspaceTest, ErasingThePortsOnAFlatStoreTakesEveryPortSectionWithIt) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const rtl::ComPtr<TFlatOptions> options(rtl::MakeCounted<TFlatOptions>());
    for (int n = 0; n <= 6; ++n)
        options->Sections[u"Ports\\Port" + rtl::Utf8ToUtf16(std::to_string(n))] = {{u"Description", u"old"}};
    const rtl::ComPtr<gorvik::IClient> optionsOnly(rtl::MakeCounted<TOptionsOnlyClient>(options));
    gorvik::SetClient(optionsOnly.get());
    Workbench().SavePorts();
    gorvik::SetClient(Host->Client());
    std::vector<std::string> sections;
    for (const auto& [section, keys] : options->Sections)
        sections.push_back(rtl::Utf16ToUtf8(section) + " " + rtl::Utf16ToUtf8(keys.count(u"PortID") ? keys.at(u"PortID") : u"-"));
    EXPECT_THAT(sections, ElementsAre("Ports\\Port0 VIRTUALPORT", "Ports\\Port1 USB0", "Ports\\Port2 LPT1"));
}

// Stale sections beyond a gap in the numbering would load again as ports once the gap is filled.
TEST_F(WorkspaceTest, SavingThePortsLeavesNoPortSectionBehindEvenBeyondAGap) {
    Store("Ports\\Port0", "PortID", "VIRTUALPORT");
    for (const char* stale : {"Ports\\Port4", "Ports\\Port7", "Ports\\Port12"})
        Store(stale, "PortID", "OLD");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Workbench().SavePorts();
    EXPECT_EQ(StoredText("Ports\\Port2", "PortID"), "LPT1");
    for (const char* stale : {"Ports\\Port3", "Ports\\Port4", "Ports\\Port7", "Ports\\Port12"})
        EXPECT_EQ(StoredText(stale, "PortID"), "<none>") << stale;
}

// A save is one replacement of the options file, and a load reads it a fixed number of times,
// however many ports are remembered.
TEST_F(WorkspaceTest, ASaveWritesTheOptionsOnceAndALoadReadsThemAFewTimes) {
    for (int n = 0; n < 40; ++n)
        Store("Ports\\Port" + std::to_string(n), "PortID", n == 0 ? "VIRTUALPORT" : "OLD" + std::to_string(n));
    Host->Log().Clear();
    MakeWorkspace();
    Workbench().LoadSettings();
    EXPECT_LE(HostCalls("OptionsManager", "GetReader").size(), 4u);
    Host->Log().Clear();
    Workbench().SaveSettingsAtClose();
    EXPECT_EQ(HostCalls("OptionsManager", "GetWriter").size(), 1u);
    EXPECT_EQ(HostCalls("OptionsWriter", "Commit").size(), 1u);
    EXPECT_LE(HostCalls("OptionsManager", "GetReader").size(), 1u);
    EXPECT_EQ(StoredText("Ports\\Port39", "PortID"), "OLD39");
    Host->Log().Clear();
    gorvik::ReleaseNexusWorkspace();
    EXPECT_THAT(HostCalls("OptionsManager"), IsEmpty()) << "saved at close already";
}

// "General" found lacking a key (a save that never ended, an older version): the default read in
// its place is not written back, and a value another host wrote meanwhile stays.
// A "General" that lacks keys (a fresh file with only the firmware feed in it): the save writes
// every key, so that live mode comes back at the next start.
TEST_F(WorkspaceTest, ASaveWritesEveryKeyAlsoThoseGeneralLacked) {
    Store("General", "PollInterval", "42");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_TRUE(Preferences()->IsLive());
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("General", "PollInterval"), "42");
    for (const char* key :
         {"WasLiveAtShutdown", "CheckUSBDriver", "FirmwareProviderList", "LiveAtStartup", "RecentDevice1"})
        EXPECT_NE(StoredText("General", key), "<none>") << key;
    EXPECT_EQ(StoredText("General", "WasLiveAtShutdown"), "1");
    EXPECT_EQ(StoredText("General", "FirmwareProviderList"), gorvik::kDefaultFirmwareProviderList);

    // The next start reads it back and goes live again.
    Store("General", "LiveAtStartup", "0");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    EXPECT_TRUE(Preferences()->IsLive());
}

// The start-up could not go live (the ports were held by another instance): closing then does not
// record the user as having left live mode.
TEST_F(WorkspaceTest, AStartThatCouldNotGoLiveKeepsTheLiveStateOfTheLastClose) {
    Store("General", "WasLiveAtShutdown", "1");
    Store("General", "LiveAtStartup", "0");
    {
        TOtherInstance other;
        MakeWorkspace();
        gorvik::NexusWorkspace->Start();
        ASSERT_EQ(gorvik::NexusWorkspace->GetLiveState(), 4);
        gorvik::ReleaseNexusWorkspace();
    }
    EXPECT_EQ(StoredText("General", "WasLiveAtShutdown"), "1");

    // Closed before the first scan: the same.
    MakeWorkspace();
    Workbench().LoadSettings();
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("General", "WasLiveAtShutdown"), "1");

    // The user leaving live mode is recorded.
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_TRUE(Preferences()->IsLive());
    Preferences()->SetLive(false);
    gorvik::ReleaseNexusWorkspace();
    EXPECT_EQ(StoredText("General", "WasLiveAtShutdown"), "0");
}

// A flow asked for after a start-up that found the ports held elsewhere waits for them, goes live
// and finds the devices on their chains.
TEST_F(WorkspaceTest, AFlowAskedForAfterARefusedStartWaitsForThePortsAndGoesLive) {
    TOtherInstance other;
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ASSERT_EQ(gorvik::NexusWorkspace->GetLiveState(), 4);
    other.Leave();
    gorvik::WaitForNexusWorkspaceStartupScan();
    EXPECT_TRUE(Preferences()->IsLive());
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 3);
    EXPECT_EQ(PortCount(), 3);
}

// ---- Project links ---------------------------------------------------------------------------------

constexpr const char* kBoardProject = "[Project]\r\n"
                                      "OutputFolder=Out/\r\n"
                                      "[Configuration1]\r\n"
                                      "Name=Bench\r\n"
                                      "Device=KL3S400\r\n";

TEST_F(WorkspaceTest, ProjectLinksFollowTheProjectsTheHostOpensAndCloses) {
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    const auto configurationOfFirstChip = [] {
        std::u16string configuration;
        rtl::CheckResult(gorvik::NexusWorkspace->GetHardDevice(0)->GetConfigurationName(configuration));
        return rtl::Utf16ToUtf8(configuration);
    };

    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    int32_t links = 0;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    EXPECT_EQ(links, 1);
    EXPECT_EQ(configurationOfFirstChip(), "Bench");
    EXPECT_THAT(TakeTrace(), Contains("Module 7"));

    // Already linked: nothing changes, nothing is sent.
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    EXPECT_THAT(TakeTrace(), IsEmpty());

    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(8, document.get()).get());
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    EXPECT_EQ(links, 0);
    EXPECT_EQ(configurationOfFirstChip(), "");
}

TEST_F(WorkspaceTest, DocumentEventsCausedByTheHandlingAreIgnored) {
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    // While the opening is handled, the host reports the project closed (as if in answer to it).
    bool answered = false;
    Module->OnNotification = [&](rtl::IInterface*) {
        if (answered)
            return;
        answered = true;
        gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(8, document.get()).get());
    };
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    int32_t links = 0;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLinkCount(links));
    EXPECT_TRUE(answered);
    EXPECT_EQ(links, 1);
}

TEST_F(WorkspaceTest, ErrorsAndFatalErrorsOfTheHostsMessagesCountForTheRun) {
    MakeWorkspace();
    rtl::ComPtr<gorvik::IProcessFlowRunner> runner;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProcessFlowRunner(runner.put()));
    rtl::CheckResult(runner->EnableSummary());
    for (const char* messageClass : {"Warning", "Error", "Fatal Error", "Information"}) {
        Host->Workspace().Messages().Add(messageClass, std::string("about ") + messageClass);
        const rtl::ComPtr<rtl::IInterface> added(
            static_cast<gorvik::IHostMessageNotification*>(new host::THostMessageNotification(0)));
        gorvik::NexusWorkspace->HandleNotification(added.get());
    }
    gorvik::NexusWorkspace->FinishRun();
    ASSERT_FALSE(Services.ShownSummaries.empty());
    std::vector<std::string> counted;
    for (const TShownSummary& summary : Services.ShownSummaries.back())
        if (summary.Name == "Errors")
            for (const auto& line : summary.Lines)
                counted.push_back(line.second);
    EXPECT_THAT(counted, ElementsAre("1 Error(s)", "1 Fatal Error(s)"));
}

TEST_F(WorkspaceTest, TheHostsHandlerGivesAnErrorAsItsStatus) {
    MakeWorkspace();
    const auto handler = gorvik::NexusWorkspace.As<gorvik::INotificationHandler>();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->HandleNotification(HostSystem(8).get()), rtl::S_OK);
    // A project document whose kind cannot be told makes the handling fail.
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(rtl::MakeCounted<TProjectDocument>(path, ""));
    EXPECT_NE(handler->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get()), rtl::S_OK);
}

TEST_F(WorkspaceTest, MemoryAndClockGenerationNeedsAProject) {
    MakeWorkspace();
    EXPECT_NE(gorvik::NexusWorkspace->SynthesizeMemoriesAndClocks(nullptr, u"Bench"), rtl::S_OK);
    const std::string path = Temp / "designs/Board/Board.PrjFpg";
    devicestest::WriteWholeFile(path, kBoardProject);
    rtl::ComPtr<gorvik::IFPGAProject> project;
    Host->Workspace().OpenProject(path).QueryInterface(gorvik::IFPGAProject::IID, project.put_void());
    ASSERT_TRUE(project);
    // A design without memory or clock cores has nothing to generate.
    EXPECT_EQ(gorvik::NexusWorkspace->SynthesizeMemoriesAndClocks(project.get(), u"Bench"), rtl::S_OK);
}

TEST_F(WorkspaceTest, AReBindThatChangedNothingStillAnnouncesTheLinksTwice) {
    // A design for a chip that no chain holds: nothing is bound, before or after.
    const std::string path = Temp / "designs/Other/Other.PrjFpg";
    devicestest::WriteWholeFile(
        path, "[Project]\r\nOutputFolder=Out/\r\n[Configuration1]\r\nName=Lab\r\nDevice=KX9000\r\n");
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(path);
    const rtl::ComPtr<gorvik::IServerDocument> document(
        rtl::MakeCounted<TProjectDocument>(path, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, document.get()).get());
    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(9, document.get()).get());
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 7"), 2);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 1"), std::count(trace.begin(), trace.end(), "Module 2"));
}

TEST_F(WorkspaceTest, AMovedProjectKeepsItsLinkUnderTheNewPath) {
    const std::string oldPath = Temp / "designs/Board/Board.PrjFpg";
    const std::string newPath = Temp / "designs/Moved/Board.PrjFpg";
    devicestest::WriteWholeFile(oldPath, kBoardProject);
    devicestest::WriteWholeFile(newPath, kBoardProject);
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Host->Workspace().OpenProject(oldPath);
    const rtl::ComPtr<gorvik::IServerDocument> before(
        rtl::MakeCounted<TProjectDocument>(oldPath, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(gorvik::TDocumentNotification::Create(1, before.get()).get());
    Host->Workspace().OpenProject(newPath);
    const rtl::ComPtr<gorvik::IServerDocument> after(
        rtl::MakeCounted<TProjectDocument>(newPath, "FPGAPROJECT"));
    gorvik::NexusWorkspace->HandleNotification(
        gorvik::TDocumentNotification::CreateWithText(4, after.get(), oldPath).get());
    rtl::ComPtr<gorvik::IProjectLink> link;
    rtl::CheckResult(gorvik::NexusWorkspace->GetProjectLink(0, link.put()));
    std::u16string linkPath;
    rtl::CheckResult(link->GetProjectPath(linkPath));
    EXPECT_EQ(rtl::Utf16ToUtf8(linkPath), newPath);
}

TEST_F(WorkspaceTest, AProgrammedChipClosesAndReopensTheInstrumentsOfItsPort) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Preferences()->SetAutoShowCustomInstruments(true);
    gorvik::NexusWorkspace->HandleNotification(HostSystem(6).get());
    auto* rack = vcl::Create<gorvik::TInstrumentHolderForm>(&vcl::Application());
    gorvik::InstrumentHolder = rack;
    const auto hides = [this] {
        std::vector<std::string> calls;
        for (const std::string& call : Services.Calls)
            if (call.find("HideInstrument") != std::string::npos)
                calls.push_back(call);
        return calls;
    };

    // Told which chip: its port's instruments close and the custom one opens again.
    Services.Calls.clear();
    Commands->DeviceActions.clear();
    const rtl::ComPtr<gorvik::IDeviceLink> chip = gorvik::NexusWorkspace->GetHardDevice(0);
    gorvik::NexusWorkspace->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(10, chip.get()).get());
    EXPECT_THAT(hides(), ElementsAre("TInstrumentHolderForm.HideInstrument VRX4100A",
                                     "TInstrumentHolderForm.HideInstrument LAX8"));
    EXPECT_THAT(Commands->DeviceActions, ElementsAre("LAX8 Action=OnDblClick"));

    // Not told which: every instrument closes and none opens.
    Services.Calls.clear();
    Commands->DeviceActions.clear();
    gorvik::NexusWorkspace->HandleNotification(gorvik::TNexusNotification::Create(10).get());
    EXPECT_THAT(hides(), ElementsAre("TInstrumentHolderForm.HideInstrument VRX4100A",
                                     "TInstrumentHolderForm.HideInstrument LAX8"));
    EXPECT_THAT(Commands->DeviceActions, IsEmpty());

    gorvik::InstrumentHolder = nullptr;
    vcl::FreeAndNil(rack);
    vcl::DestroyToolkitGlobals();
}

// ---- Board firmware --------------------------------------------------------------------------------

// A board known by identity alone: the firmware double answers for it.
class TBoardDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusDevice> {
protected:
    TBoardDevice() = default;
};

TEST_F(WorkspaceTest, BoardFirmwareGoesByTheBoardsUniqueIdAndLeavesABoardWithoutOneAlone) {
    struct TCase {
        const char* Name;
        std::string UniqueId; // empty: the board has none
        bool NewerFirmware;
        bool InUpdateMode;
        bool Updatable;
        bool AutoCheck;
        bool Available; // expected answers from here on
        bool UpdatableAnswer;
        bool AutoCheckAnswer;
    };
    const TCase cases[] = {
        {"NewerFirmware", "TR2-0001", true, false, true, true, true, true, true},
        {"InUpdateMode", "TR2-0002", false, true, false, true, true, false, true},
        {"UpToDateCheckOff", "TR2-0003", false, false, true, false, false, true, false},
        {"WithoutId", "", true, true, true, true, false, false, false},
    };
    MakeWorkspace();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto board = rtl::MakeCounted<TBoardDevice>();
        Services.BoardUniqueIds = {{board.get(), c.UniqueId}};
        Services.BoardsWithUpdate.clear();
        Services.BoardsInUpdateMode.clear();
        Services.UpdatableBoards.clear();
        Services.AutoUpdateChecks = {{c.UniqueId, c.AutoCheck}};
        if (c.NewerFirmware)
            Services.BoardsWithUpdate.insert(c.UniqueId);
        if (c.InUpdateMode)
            Services.BoardsInUpdateMode.insert(board.get());
        if (c.Updatable)
            Services.UpdatableBoards.insert(c.UniqueId);
        auto& workspace = *gorvik::NexusWorkspace;

        EXPECT_EQ(workspace.IsFirmwareUpdateAvailable(board.get()), c.Available);
        EXPECT_EQ(workspace.IsFirmwareUpdatable(board.get()), c.UpdatableAnswer);
        EXPECT_EQ(workspace.IsFirmwareAutoCheckEnabled(board.get()), c.AutoCheckAnswer);
        Services.Calls.clear();
        workspace.ShowFirmwareUpdate(board.get());
        workspace.ToggleFirmwareAutoCheck(board.get());
        if (c.UniqueId.empty()) {
            EXPECT_THAT(Services.Calls, ElementsAre("GetBoardUniqueId", "GetBoardUniqueId"));
            continue;
        }
        EXPECT_THAT(Services.Calls,
                    ElementsAre("GetBoardUniqueId", "TFirmwareUpdateManager.ProgramFirmware " + c.UniqueId,
                                "GetBoardUniqueId", "TFirmwareUpdateManager.GetAutoUpdateCheck " + c.UniqueId,
                                "TFirmwareUpdateManager.SetAutoUpdateCheck " + c.UniqueId +
                                    (c.AutoCheck ? " false" : " true")));
    }
}

} // namespace
} // namespace workbenchtest
