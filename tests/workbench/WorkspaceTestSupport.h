// What the workspace's tests share: a bench of two ports, a module double that records the
// workspace's notifications, the command executor double, a flat options store, and the fixture
// that makes the workspace on the host and JTAG stand-ins.
#pragma once

#include "WorkbenchTestSupport.h"

#include "RTL/RT_Notifications.h"
#include "common/FailingDeviceModel.h"
#include "common/HostFakes.h"
#include "RTL/RT_ClientServerInterface.h"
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

using gorvik::INexusWorkspace_Internal;
using gorvik::TNexusWorkbench;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Two ports: a board, two chips and two cores on the adapter, one chip on the parallel port.
inline constexpr const char* kBench = R"({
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

// Wraps a host system notification carrying the given code; the static_cast makes the IInterface
// pointer the one reached through IHostSystemNotification, so code that asks it for that interface
// gets this object.
inline rtl::ComPtr<rtl::IInterface> HostSystem(int32_t code) {
    return rtl::ComPtr<rtl::IInterface>(static_cast<gorvik::IHostSystemNotification*>(new host::THostSystemNotification(code)));
}

// Gives the text a trace line uses: the decimal code of a Nexus notification, for example "7" for
// code 7, and for anything else, including null, the host's own description.
inline std::string CodeOf(rtl::IInterface* notification) {
    // Stays empty when the notification is null or does not offer INexusNotification, which picks
    // the fallback below.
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
    // The trace is held by reference and must outlive the double; WorkspaceTest declares Trace
    // before Module so it is destroyed after it.
    explicit TModuleDouble(std::vector<std::string>& trace) : FTrace(trace) {}
    // Shares its trace with THostListener, so module and host entries interleave in arrival order,
    // for example "Module 5" followed by "Host 5".
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override {
        // Recorded before the hook runs, so the entry is there even when the hook fails or throws.
        FTrace.push_back("Module " + CodeOf(notification));
        // Whatever rtl::SafeCall makes of the hook is what the workspace gets back as the
        // notification's result.
        return rtl::SafeCall([&] {
            if (OnNotification)
                OnNotification(notification);
        });
    }
    // Optional test hook; when empty the notification is only recorded.
    std::function<void(rtl::IInterface*)> OnNotification;

private:
    std::vector<std::string>& FTrace;
};

// What the host hands every server, recorded beside the module's part.
class THostListener : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    explicit THostListener(std::vector<std::string>& trace) : FTrace(trace) {}
    // Same pattern as the module double but tagged "Host", so one trace shows which side saw each
    // notification.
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
    // No window, so anything the workspace shows through the executor has no owner window.
    os::HWND GetWindowHandle() override { return nullptr; }
    void RunDeviceAction(const char* parameters) override { DeviceActions.emplace_back(parameters); }
    // With link "KL3S400" and parameters "Program" the entry is "KL3S400 Program"; a null link
    // leaves the name empty, so the entry starts with a space.
    void RunDeviceActionOnLink(gorvik::IDeviceLink* link, const char* parameters) override {
        std::u16string name;
        if (link)
            rtl::CheckResult(link->GetDeviceName(name));
        DeviceActions.push_back(rtl::Utf16ToUtf8(name) + " " + parameters);
    }

    // Actions in the order the workspace asked for them; links' actions are prefixed with the
    // device name, plain ones are stored as given.
    std::vector<std::string> DeviceActions;
};

// A project file as the host keeps it, by path and document kind; without a kind, asking for it
// fails.
class TProjectDocument : public gorvik::hostfakes::TFakeServerDocument {
public:
    // An empty kind is how a test makes the document unable to report its kind.
    TProjectDocument(std::string path, std::string kind) : FPath(std::move(path)), FKind(std::move(kind)) {}
    rtl::HRESULT GetFileName(std::u16string& fileName) override {
        fileName = rtl::Utf8ToUtf16(FPath);
        return rtl::S_OK;
    }
    rtl::HRESULT GetKind(std::u16string& kind) override {
        // The kind is written even when the call then fails, so callers must look at the result,
        // not at the text.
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
    // Section name to key to stored text; tests may fill or inspect it directly.
    TSections Sections;
    // Only writes are refused for this key; a value already placed in Sections under it is still
    // read.
    std::u16string RefusedKey;

    // The section and product names are ignored and the store hands out itself, so every reader
    // and writer sees the same single map.
    rtl::HRESULT GetReader(const std::u16string&, const std::u16string&, gorvik::IOptionsReader** reader) override {
        *reader = rtl::ComPtr<gorvik::IOptionsReader>(this).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetWriter(const std::u16string&, gorvik::IOptionsWriter** writer) override {
        *writer = rtl::ComPtr<gorvik::IOptionsWriter>(this).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT OptionsExist(const std::u16string&, const std::u16string&, rtl::BOOL32& exist) override {
        // True as soon as any section exists, whatever names are asked about.
        exist = rtl::ToBool32(!Sections.empty());
        return rtl::S_OK;
    }
    rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 defaultValue,
                          rtl::BOOL32& value) override {
        const std::u16string* text = Find(section, key);
        // Any stored text other than "0" reads as true, for example "1" or "yes".
        value = text ? rtl::ToBool32(*text != u"0") : defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadFloat(const std::u16string&, const std::u16string&, double defaultValue, double& value) override {
        // Stored text is not consulted; the default is always returned.
        value = defaultValue;
        return rtl::S_OK;
    }
    rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue,
                             int32_t& value) override {
        const std::u16string* text = Find(section, key);
        // std::stoi throws std::invalid_argument on text such as "abc", so integer keys must hold
        // digits.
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
        // Keys come out in std::map order, each followed by CR LF: keys "B" and "A" give
        // "A\r\nB\r\n"; a missing section gives an empty string.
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
        // Any nonzero BOOL32 is stored as "1", so ReadBool gives it back as true.
        return Write(section, key, value != 0 ? u"1" : u"0");
    }
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key, double value) override {
        // std::to_string keeps six decimals, so 1.5 is stored as "1.500000".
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
        // Every Write... method comes through here, so the refusal covers all value kinds and
        // leaves the map unchanged.
        if (key == RefusedKey)
            return rtl::E_UNEXPECTED;
        // operator[] creates the section on first write, which makes SectionExists and
        // OptionsExist report true afterwards.
        Sections[section][key] = value;
        return rtl::S_OK;
    }
};

// A host that offers nothing but its options.
class TOptionsOnlyClient : public gorvik::hostfakes::TFakeClient {
public:
    explicit TOptionsOnlyClient(rtl::ComPtr<TFlatOptions> options) : FOptions(std::move(options)) {}
    // Hands out the test's own TFlatOptions, so the test can inspect Sections after the code under
    // test writes options.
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
        // The test clock is set before anything is created, so every timestamp and due poll in the
        // test follows AdvanceTestClock.
        os::CurrentContext().UseTestClock(1000, 0);
        // Must come before LoadBench, which finds the library's test exports through the already
        // loaded module.
        InstallJTagLibrary();
        LoadBench(kBench);
        // The module double is made and set before the listener is registered; both write into the
        // same Trace.
        Module = rtl::MakeCounted<TModuleDouble>(Trace);
        gorvik::SetServerModule(Module.get());
        Listener = rtl::MakeCounted<THostListener>(Trace);
        Host->RegisterNotificationHandler(Listener.get());
        // Made here but only handed out once MakeWorkspace builds a workbench.
        Commands = rtl::MakeCounted<TCommandsDouble>();
    }
    ~WorkspaceTest() override {
        // The workspace goes first, while the module and listener it may still reach are in place;
        // the base destructor then unregisters its own listener and resets the host.
        gorvik::ReleaseNexusWorkspace();
        Host->UnregisterNotificationHandler(Listener.get());
        gorvik::SetServerModule(nullptr);
    }

    void LoadBench(const char* bench) {
        // Zeroed so the failure message is an empty string when the library writes nothing into
        // it.
        char message[512] = {};
        const auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        // A failing ASSERT_EQ only leaves this helper; the calling test keeps running, so callers
        // that depend on the bench should check HasFatalFailure.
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
        // Starts from the model's usual parts and swaps only the firmware and executor factories.
        gorvik::TNexusWorkbenchParts parts = gorvik::NexusWorkbenchModelParts();
        parts.MakeFirmwareUpdates = MakeFirmwareUpdatesDouble;
        // The workspace argument is ignored and the same Commands double is returned every time,
        // so all its device actions land in one list.
        parts.MakeCommands = [this](INexusWorkspace_Internal*) {
            return rtl::ComPtr<gorvik::INexusWorkbenchCommands>(Commands);
        };
        // Replaces any workspace already held in the process-wide slot.
        gorvik::NexusWorkspace = TNexusWorkbench::Create(std::move(parts));
        return Workbench();
    }
    // Only valid after MakeWorkspace has filled the slot with a TNexusWorkbench.
    static TNexusWorkbench& Workbench() { return static_cast<TNexusWorkbench&>(*gorvik::NexusWorkspace); }
    static rtl::ComPtr<gorvik::INexusWorkbenchPreferences_Internal> Preferences() {
        rtl::ComPtr<gorvik::INexusWorkbenchPreferences> preferences;
        rtl::CheckResult(gorvik::NexusWorkspace->GetPreferences(preferences.put()));
        return preferences.As<gorvik::INexusWorkbenchPreferences_Internal>();
    }
    // Lets the clock run and the idle pass come: a due poll runs.
    static void Idle(unsigned milliseconds) {
        // The clock moves before messages are dispatched, so timers and polls that come due in
        // that span see the new time.
        os::CurrentContext().AdvanceTestClock(milliseconds);
        os::MSG msg;
        while (os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE))
            os::DispatchMessage(&msg);
        // The check lets Idle run before MakeWorkspace or after the workspace is released.
        if (gorvik::NexusWorkspace)
            gorvik::NexusWorkspace->ProcessPendingPoll();
    }
    std::vector<std::string> TakeTrace() {
        // A moved-from vector is only valid, not necessarily empty, so clear() gives the next
        // entries a fresh start.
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
        // Uses the same u"Gorvik" name as Store, so what Store writes is read back here.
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

    // Declared before Module and Listener so it outlives both, which hold references to it.
    std::vector<std::string> Trace;
    rtl::ComPtr<TModuleDouble> Module;
    rtl::ComPtr<THostListener> Listener;
    rtl::ComPtr<TCommandsDouble> Commands;
};

// Index of the first match; an absent call gives calls.size(): in {"A","B","A"}, "A" gives 0 and
// "C" gives 3.
inline size_t PositionOf(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

} // namespace workbenchtest
