/*
 * Tests the wrappers that load companion libraries on demand (JTAG ports and device catalogue,
 * core generator, synthesizer, schematic server, driver installer) and forward calls to their
 * exports. Virtual modules registered with os::RegisterVirtualModule under a library's name answer
 * the export lookups through the free functions below, which read and record through the global
 * gExports, reset by each fixture. The JTAG library itself is linked into the installation's
 * System folder and driven through its OblenVaskorTest_ exports to load a bench, apply changes,
 * inject faults and read its report. The tests expect nil or neutral results with S_OK when a
 * library or export is absent, and export addresses that are kept until
 * FinalizeCompanionLibrariesUnit.
 */
#include "common/TestPaths.h"
#include "devices/RTL/Rt_CompanionLibraries.h"

#include "OblenVaskor/TestApi.h"
#include "common/DeviceTestSupport.h"
#include "common/HostFakes.h"
#include "RTL/RT_ClientServerInterface.h"
#include "os/Modules.h"
#include "rtl/ErrorInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace gorvik;
using rtl::ComPtr;
using rtl::HRESULT;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives every interface member the tests never call a body that answers E_NOTIMPL.
#define NOT_USED                                                                                            \
    { return rtl::E_NOTIMPL; }

// A device catalogue whose JTAG-id comparison answers as the test says.
class TFakeDeviceManager : public rtl::Implements<rtl::TInterfacedObject, IDeviceManager> {
public:
    // FSame is the answer SameJTagDevice gives for any pair of ids, so a test can make the
    // wrappers' comparison come from the manager.
    explicit TFakeDeviceManager(bool same) : FSame(same) {}
    HRESULT GetDevice(const std::u16string&, INexusDevice**) override NOT_USED;
    HRESULT ReleaseDevice(INexusDevice*) override NOT_USED;
    HRESULT GetDeviceInformation(const std::u16string&, IDeviceInformation**) override NOT_USED;
    HRESULT GetDeviceNamesForJTagId(uint32_t, std::u16string&) override NOT_USED;
    HRESULT GetDefaultDeviceName(std::u16string&) override NOT_USED;
    HRESULT ChooseDevice(const std::u16string&, const std::u16string&, std::u16string&) override NOT_USED;
    HRESULT ArePinCompatible(const std::u16string&, const std::u16string&, rtl::BOOL32&) override NOT_USED;
    // Both ids are ignored; only FSame decides.
    HRESULT SameJTagDevice(uint32_t, uint32_t, rtl::BOOL32& same) override {
        same = rtl::ToBool32(FSame);
        return rtl::S_OK;
    }
    HRESULT GetGenericDeviceMap(IGenericDeviceMap**) override NOT_USED;

private:
    bool FSame;
};

// A generator whose Generate reports success for any name.
class TFakeGenerator : public rtl::Implements<rtl::TInterfacedObject, IPeskWandomir> {
public:
    HRESULT Generate(const std::u16string&, rtl::BOOL32& succeeded) override {
        succeeded = rtl::kTrue32;
        return rtl::S_OK;
    }
};

class TFakeSynthesizer : public rtl::Implements<rtl::TInterfacedObject, IHDLSynthesizer> {
public:
    HRESULT Synthesize(IProject*, const std::u16string&, rtl::BOOL32&) override NOT_USED;
    HRESULT GetOutputExtension(IProject*, const std::u16string&, std::u16string&) override NOT_USED;
    HRESULT GetReport(IProject*, const std::u16string&, std::u16string&) override NOT_USED;
    HRESULT Cancel() override NOT_USED;
    HRESULT GetOutputFolder(IProject*, const std::u16string&, std::u16string&) override NOT_USED;
};

class TFakeSchematicModule : public rtl::Implements<hostfakes::TFakeServerModule, ISchematicServer> {
public:
    HRESULT GetSchematicDocument(const std::u16string&, ISchematicDocument**) override NOT_USED;
};

// What the exports of the virtual modules below answer and were asked.
struct TVirtualExports {
    // VirtualPortCount hands this out; a test that sees 3 knows the count came from a virtual
    // module, not from the JTAG library.
    int32_t PortCount = 3;
    // VirtualGenerator returns this after it has already set its out pointer, so a failing value
    // shows whether the wrapper clears the out value.
    HRESULT GeneratorResult = rtl::S_OK;
    int32_t InstallerCalls = 0;
    std::vector<std::u16string> InstallerMessages;
};
// The exports are plain functions with fixed signatures and no context argument, so they share
// this global; CompanionLibrariesTest resets it before each test.
TVirtualExports gExports;

HRESULT VirtualPortCount(int32_t* count) {
    *count = gExports.PortCount;
    return rtl::S_OK;
}
HRESULT VirtualDeviceManagerSaysSame(IDeviceManager** manager) {
    *manager = ComPtr<IDeviceManager>(rtl::MakeCounted<TFakeDeviceManager>(true)).detach();
    return rtl::S_OK;
}
HRESULT VirtualGenerator(IPeskWandomir** generator) {
    *generator = ComPtr<IPeskWandomir>(rtl::MakeCounted<TFakeGenerator>()).detach();
    // The out pointer is set even when GeneratorResult is a failure.
    return gExports.GeneratorResult;
}
HRESULT VirtualSynthesizer(IHDLSynthesizer** synthesizer) {
    *synthesizer = ComPtr<IHDLSynthesizer>(rtl::MakeCounted<TFakeSynthesizer>()).detach();
    return rtl::S_OK;
}
// The installer calls its call-backs in order: start, each message, end.
int32_t VirtualInstall(TUSBDriverProgressProc onStart, TUSBDriverProgressProc onEnd, TUSBDriverMessageProc onMessage) {
    // Counting calls lets a test see that an address found earlier still reaches this function
    // after its module is unregistered.
    ++gExports.InstallerCalls;
    onStart();
    for (const std::u16string& message : gExports.InstallerMessages)
        onMessage(message.c_str());
    onEnd();
    // The test expects the wrapper to report this 1 as true.
    return 1;
}
// 0 makes IsLatestVeltraneUSBJTAGDriverInstalled report false.
int32_t VirtualIsLatest() { return 0; }

// A host whose server start loads the synthesizer module, as the host's HDL server does.
class TSynthesizerHost : public hostfakes::TFakeClient {
public:
    // Records the server name as UTF-8 and registers the synthesizer module, so the wrapper's next
    // lookup of GetFaskGMKTSynthesizer succeeds although the module out value stays nil.
    HRESULT StartServer(const std::u16string& name, IServerModule** module) override {
        *module = nullptr;
        Started.push_back(rtl::Utf16ToUtf8(name));
        os::RegisterVirtualModule("FaskGMKT.DLL", {{"GetFaskGMKTSynthesizer", reinterpret_cast<void*>(&VirtualSynthesizer)}});
        return rtl::S_OK;
    }
    // Only "SCH" answers, with a new reference to SchematicModule, which is nil until a test sets
    // it.
    HRESULT GetServerModuleByName(const std::u16string& name, IServerModule** module) override {
        *module = name == u"SCH" ? ComPtr<IServerModule>(SchematicModule).detach() : nullptr;
        return rtl::S_OK;
    }
    std::vector<std::string> Started;
    ComPtr<IServerModule> SchematicModule;
};

class CompanionLibrariesTest : public devicestest::DevicesTest {
protected:
    // gExports is global, so each test starts from the defaults: three ports, a succeeding
    // generator and no installer calls or messages.
    CompanionLibrariesTest() { gExports = TVirtualExports(); }

    // Installs the JTAG device library stand-in in the installation's "System" folder.
    void InstallJTagLibrary() {
        std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), InstallFolder + "System/OblenVaskor.so");
    }
    // Resolves an export of the module loaded under "OblenVaskor.dll"; the tests call
    // LoadJTagLibrary first. A missing export throws with its name rather than calling through a
    // null pointer.
    template <class F>
    F TestExport(const char* name) {
        auto address = reinterpret_cast<F>(os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), name));
        if (!address)
            throw std::runtime_error(std::string("the library does not export ") + name);
        return address;
    }
    // LoadBench, Apply and InjectFault pass a 512-byte buffer for the library's message; a
    // non-zero return fails the assertion and shows that message. ASSERT_EQ in a void helper
    // returns only from the helper.
    void LoadBench(const std::string& text) {
        char message[512] = {};
        ASSERT_EQ(TestExport<oblenvaskor::TLoadBenchText>("OblenVaskorTest_LoadBenchText")(text.c_str(), message,
                                                                                            sizeof message),
                  0)
            << message;
    }
    void Apply(const std::string& change) {
        char message[512] = {};
        ASSERT_EQ(TestExport<oblenvaskor::TApply>("OblenVaskorTest_Apply")(change.c_str(), message, sizeof message), 0)
            << message;
    }
    void InjectFault(const std::string& fault) {
        char message[512] = {};
        ASSERT_EQ(TestExport<oblenvaskor::TInjectFault>("OblenVaskorTest_InjectFault")(fault.c_str(), message,
                                                                                          sizeof message),
                  0)
            << message;
    }
    std::string Report() {
        auto report = TestExport<oblenvaskor::TGetReport>("OblenVaskorTest_GetReport");
        // The first call, with no buffer and length 0, answers the report's length; the second
        // fills a string of exactly that size.
        std::string text(static_cast<size_t>(report(nullptr, 0)), '\0');
        report(text.data(), static_cast<int32_t>(text.size()));
        return text;
    }
    static std::u16string PortId(IJtagPort* port) {
        std::u16string id;
        rtl::CheckResult(port->GetPortId(id));
        return id;
    }
};

// Nothing is installed: every JTAG wrapper returns S_OK with a count of 0, a nil port or manager
// and an index of -1, and shows no message.
TEST_F(CompanionLibrariesTest, WithoutTheJTagLibraryEveryWrapperAnswersNeutrally) {
    int32_t count = -1;
    EXPECT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ScanJTagPorts(), rtl::S_OK);
    EXPECT_EQ(ReleaseJTagPorts(), rtl::S_OK);
    EXPECT_EQ(SetJTagTicks(7), rtl::S_OK);
    ComPtr<IJtagPort> port;
    EXPECT_EQ(GetJTagPort(0, port.put()), rtl::S_OK);
    EXPECT_FALSE(port);
    ComPtr<IDeviceManager> manager;
    EXPECT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    EXPECT_FALSE(manager);
    int32_t index = 5;
    EXPECT_EQ(FindJTagPortIndex(nullptr, index), rtl::S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(LoadJTagLibrary());
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(CompanionLibrariesTest, WithoutTheOtherLibrariesTheLoadersAnswerNil) {
    ComPtr<IPeskWandomir> generator;
    EXPECT_EQ(GetPeskWandomir(generator.put()), rtl::S_OK);
    EXPECT_FALSE(generator);
    ComPtr<IConfiguratorManager> configurators;
    EXPECT_EQ(GetConfiguratorManager(configurators.put()), rtl::S_OK);
    EXPECT_FALSE(configurators);
    // No client is set, so nothing can start the synthesizer server.
    EXPECT_FALSE(GetSynthesizer()) << "without host nobody starts the synthesizer";
    EXPECT_FALSE(GetSchematicServer());
    EXPECT_FALSE(UninstallOldVeltraneUSBJTAGDrivers());
    EXPECT_FALSE(IsLatestVeltraneUSBJTAGDriverInstalled());
    EXPECT_FALSE(InstallLatestVeltraneUSBJTAGDriver());
}

TEST_F(CompanionLibrariesTest, PortsComeFromTheLibraryInTheSystemFolder) {
    InstallJTagLibrary();
    ASSERT_TRUE(LoadJTagLibrary());
    LoadBench(R"({"ports": [{"id": "USB-1"}, {"id": "USB-2"}]})");
    int32_t count = -1;
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    // A bench load alone lists no port; ScanJTagPorts makes the library's ports countable.
    EXPECT_EQ(count, 0) << "no port is known before the first scan";
    ASSERT_EQ(ScanJTagPorts(), rtl::S_OK);
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    ASSERT_EQ(count, 2);
    ComPtr<IJtagPort> second;
    ASSERT_EQ(GetJTagPort(1, second.put()), rtl::S_OK);
    ASSERT_TRUE(second);
    EXPECT_EQ(PortId(second.get()), u"USB-2");
    int32_t index = -1;
    ASSERT_EQ(FindJTagPortIndex(second.get(), index), rtl::S_OK);
    EXPECT_EQ(index, 1);

    // The port leaves the PC: its object is no longer listed.
    Apply(R"({"port": "USB-2", "remove": true})");
    // The held port object stays alive, but after the rescan it is no longer found among the
    // listed ports, so its index becomes -1.
    ASSERT_EQ(ScanJTagPorts(), rtl::S_OK);
    ASSERT_EQ(FindJTagPortIndex(second.get(), index), rtl::S_OK);
    EXPECT_EQ(index, -1);

    ASSERT_EQ(SetJTagTicks(7), rtl::S_OK);
    // The ticks passed to SetJTagTicks show up in the library's report as a one-element array.
    EXPECT_THAT(Report(), ::testing::ContainsRegex(R"("jtagTicks": \[\s*7\s*\])"));
    ComPtr<IDeviceManager> manager;
    ASSERT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    EXPECT_TRUE(manager);
}

TEST_F(CompanionLibrariesTest, ALibraryInstalledLaterIsPickedUpByTheNextCall) {
    int32_t count = -1;
    // This first call runs before the library exists; a later call still finds the library once it
    // is installed, so the earlier miss is not kept.
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    InstallJTagLibrary();
    ASSERT_TRUE(LoadJTagLibrary());
    LoadBench(R"({"ports": [{"id": "USB-1"}]})");
    ASSERT_EQ(ScanJTagPorts(), rtl::S_OK);
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(CompanionLibrariesTest, AFailingExportBecomesTheWrappersErrorWithItsMessage) {
    InstallJTagLibrary();
    ASSERT_TRUE(LoadJTagLibrary());
    LoadBench(R"({"ports": [{"id": "USB-1"}]})");
    InjectFault(R"({"call": "ScanJTagPorts"})");
    // The thread error info is cleared first, so the info taken afterwards can only come from this
    // ScanJTagPorts call.
    rtl::ClearThreadErrorInfo();
    EXPECT_EQ(ScanJTagPorts(), rtl::E_UNEXPECTED);
    rtl::TErrorInfo info;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
    EXPECT_THAT(info.Description, ::testing::HasSubstr("ScanJTagPorts"));
    EXPECT_THAT(TakeMessages(), IsEmpty()) << "nothing is shown";
}

TEST_F(CompanionLibrariesTest, ALoadedModuleOfTheBareNameIsUsedFirst) {
    InstallJTagLibrary();
    // A module already loaded under the bare name wins over the library installed in the System
    // folder: the count of 3 comes from VirtualPortCount.
    os::RegisterVirtualModule("OblenVaskor.dll", {{"GetJTagPortCount", reinterpret_cast<void*>(&VirtualPortCount)}});
    int32_t count = -1;
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 3);
    ComPtr<IDeviceManager> manager;
    EXPECT_EQ(GetDeviceManager(manager.put()), rtl::S_OK) << "a missing export answers nil";
    EXPECT_FALSE(manager);
}

// ---- JTAG ids ----------------------------------------------------------------------------------------

struct TIdCase {
    uint32_t Id;
    bool Controller;
    int32_t BoardType;
};

// Lets gtest print a case as hex id, controller flag and board type.
void PrintTo(const TIdCase& c, std::ostream* os) {
    *os << "id $" << rtl::IntToHex(c.Id, 8) << (c.Controller ? ", board controller" : ", no board controller")
        << ", board type " << c.BoardType;
}

class BoardIdTest : public CompanionLibrariesTest, public ::testing::WithParamInterface<TIdCase> {};

// No device manager is loaded, so both answers come from the normalized ids alone.
TEST_P(BoardIdTest, WithoutLibraryTheNormalizedIdsDecide) {
    EXPECT_EQ(IsBoardControllerId(GetParam().Id), GetParam().Controller);
    EXPECT_EQ(GetBoardTypeIndex(GetParam().Id), GetParam().BoardType);
}

// Each case is named after its id in eight hex digits, such as Id0001A473.
INSTANTIATE_TEST_SUITE_P(Table, BoardIdTest,
                         ::testing::Values(TIdCase{0x18473, true, 0}, TIdCase{0x1A473, true, 2},
                                           TIdCase{0x1C473, true, 3}, TIdCase{0x25473, true, 11},
                                           TIdCase{0x26473, true, 12},
                                           // The version field does not count.
                                           TIdCase{0xF0021473, true, 7},
                                           // No board controller: the desktop board's type.
                                           TIdCase{0x27473, false, 2}, TIdCase{0x0141436B, false, 2},
                                           TIdCase{0, false, 2}),
                         [](const auto& info) { return "Id" + rtl::IntToHex(info.param.Id, 8); });

TEST_F(CompanionLibrariesTest, NormalizedIdsKeepTheVersionOfOneManufacturer) {
    // 0x1141436B loses its top four bits and becomes 0x0141436B, while 0x500000DD keeps them; so
    // only the first pair below compares as the same device.
    EXPECT_EQ(NormalizeJTagId(0x1141436B), 0x0141436Bu);
    EXPECT_EQ(NormalizeJTagId(0x500000DD), 0x500000DDu) << "manufacturer 0x6E";
    EXPECT_TRUE(SameJTagDevice(0x1141436B, 0x0141436B));
    EXPECT_FALSE(SameJTagDevice(0x100000DD, 0x000000DD));
    EXPECT_FALSE(SameJTagDevice(0x0141436B, 0x0141336B));
}

TEST_F(CompanionLibrariesTest, WithADeviceManagerItsComparisonDecides) {
    os::RegisterVirtualModule("OblenVaskor.dll",
                              {{"GetDeviceManager", reinterpret_cast<void*>(&VirtualDeviceManagerSaysSame)}});
    // The ids differ, yet the manager's answer wins; with a manager present, 0x12345 also counts
    // as a board controller of type 0.
    EXPECT_TRUE(SameJTagDevice(0x0141436B, 0x0141336B));
    EXPECT_TRUE(IsBoardControllerId(0x12345));
    EXPECT_EQ(GetBoardTypeIndex(0x12345), 0);
}

TEST_F(CompanionLibrariesTest, AnExportIsLookedUpOncePerLibrary) {
    // A module that is gone answers no lookup, so only an address found before can answer.
    const os::HMODULE jtag = os::RegisterVirtualModule(
        "OblenVaskor.dll", {{"GetDeviceManager", reinterpret_cast<void*>(&VirtualDeviceManagerSaysSame)}});
    const os::HMODULE synthesis = os::RegisterVirtualModule(
        "FaskGMKT.DLL", {{"GetFaskGMKTSynthesizer", reinterpret_cast<void*>(&VirtualSynthesizer)}});
    // The first calls find the device manager and synthesizer exports and miss GetJTagPortCount;
    // all three outcomes are kept.
    ComPtr<IDeviceManager> manager;
    ASSERT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    EXPECT_TRUE(manager);
    EXPECT_TRUE(GetSynthesizer());
    int32_t count = -1;
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 0) << "a missing export";

    // Once the modules are gone, no lookup can succeed, so the manager and synthesizer that still
    // answer come from the addresses kept from the first calls.
    os::UnregisterVirtualModule(jtag);
    os::UnregisterVirtualModule(synthesis);
    ASSERT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    EXPECT_TRUE(manager) << "the device manager's export was looked up again";
    EXPECT_TRUE(GetSynthesizer()) << "the synthesizer's export was looked up again";
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 0) << "a missing export stays missing";

    // Finalizing the unit forgets the libraries and their addresses: the next ones are asked.
    gorvik::FinalizeCompanionLibrariesUnit();
    os::RegisterVirtualModule("OblenVaskor.dll", {{"GetJTagPortCount", reinterpret_cast<void*>(&VirtualPortCount)}});
    ASSERT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    EXPECT_FALSE(manager);
    ASSERT_EQ(GetJTagPortCount(count), rtl::S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(CompanionLibrariesTest, BoardControllerDevices) {
    InstallJTagLibrary();
    ASSERT_TRUE(LoadJTagLibrary());
    LoadBench(R"({"parts": [{"name": "TR2_CONTROLLER", "jtagId": "0x0001A473"},
                            {"name": "KL3S400", "jtagId": "0x0141436B"}]})");
    ComPtr<IDeviceManager> manager;
    ASSERT_EQ(GetDeviceManager(manager.put()), rtl::S_OK);
    ASSERT_TRUE(manager);
    // CheckResult turns a failing GetDeviceInformation into an exception, so an unknown part name
    // fails the test.
    auto information = [&](const char16_t* name) {
        ComPtr<IDeviceInformation> info;
        rtl::CheckResult(manager->GetDeviceInformation(name, info.put()));
        return info;
    };
    // Only the part whose JTAG id the bench gives as 0x0001A473 counts as a board controller; a
    // null information answers false.
    EXPECT_TRUE(IsBoardController(information(u"TR2_CONTROLLER").get()));
    EXPECT_FALSE(IsBoardController(information(u"KL3S400").get()));
    EXPECT_FALSE(IsBoardController(nullptr));
}

// ---- Other libraries ---------------------------------------------------------------------------------

TEST_F(CompanionLibrariesTest, CoreGeneratorFromAModuleOfItsName) {
    // The generator library is found by its own module name.
    os::RegisterVirtualModule("PeskWandomir.DLL", {{"GetPeskWandomir", reinterpret_cast<void*>(&VirtualGenerator)}});
    ComPtr<IPeskWandomir> generator;
    ASSERT_EQ(GetPeskWandomir(generator.put()), rtl::S_OK);
    ASSERT_TRUE(generator);
    gExports.GeneratorResult = rtl::E_FAIL;
    // The export set its out pointer and then failed: the wrapper answers E_UNEXPECTED and leaves
    // the out value nil.
    EXPECT_EQ(GetPeskWandomir(generator.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(generator) << "the out value stays cleared";
}

TEST_F(CompanionLibrariesTest, TheSynthesizerServerIsStartedOnceWhenItsModuleIsMissing) {
    ComPtr<TSynthesizerHost> host(rtl::MakeCounted<TSynthesizerHost>());
    SetClient(host.get());
    // The first call finds no synthesizer module and starts the server, whose start registers the
    // module; the second call uses the export it found, so the server is started once, under the
    // upper-case name.
    EXPECT_TRUE(GetSynthesizer());
    EXPECT_TRUE(GetSynthesizer());
    EXPECT_THAT(host->Started, ElementsAre("FASKGMKT"));
}

TEST_F(CompanionLibrariesTest, SchematicServerIsTheRunningSchematicModule) {
    ComPtr<TSynthesizerHost> host(rtl::MakeCounted<TSynthesizerHost>());
    SetClient(host.get());
    // GetServerModuleByName answers nil until SchematicModule is set; a running module counts only
    // if it supports ISchematicServer.
    EXPECT_FALSE(GetSchematicServer()) << "the module does not run";
    host->SchematicModule = new hostfakes::TFakeServerModule();
    EXPECT_FALSE(GetSchematicServer()) << "the module is no schematic server";
    host->SchematicModule = new TFakeSchematicModule();
    EXPECT_TRUE(GetSchematicServer());
}

TEST_F(CompanionLibrariesTest, DriverInstallerIsLookedUpOnceAndItsMessagesShown) {
    const os::HMODULE installer = os::RegisterVirtualModule(
        "QRVOlme.dll", {{"InstallLatestVeltraneUSBJTAGDriver", reinterpret_cast<void*>(&VirtualInstall)},
                        {"IsLatestVeltraneUSBJTAGDriverInstalled", reinterpret_cast<void*>(&VirtualIsLatest)}});
    // The empty message is not shown; the other one is shown with an "Error: " prefix.
    gExports.InstallerMessages = {u"", u"The driver could not be copied."};
    EXPECT_TRUE(InstallLatestVeltraneUSBJTAGDriver());
    EXPECT_FALSE(IsLatestVeltraneUSBJTAGDriverInstalled());
    // The virtual installer module has no uninstall export, so that wrapper answers false.
    EXPECT_FALSE(UninstallOldVeltraneUSBJTAGDrivers()) << "the export is missing";
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: The driver could not be copied."));

    os::UnregisterVirtualModule(installer);
    gExports.InstallerMessages.clear();
    // The module is gone, but the installer address found by the first call is still used, so the
    // virtual installer runs a second time.
    EXPECT_TRUE(InstallLatestVeltraneUSBJTAGDriver()) << "the address found first is kept";
    EXPECT_EQ(gExports.InstallerCalls, 2);
}

} // namespace
