// The workbench utilities: the match modes against the simulated device catalogue, configurations
// and cores matched to devices, the host project look-ups, the flow summary and the version text.
#include "NexusCore_TestSupport.h"

#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"

#include <gmock/gmock.h>

namespace devicestest {
namespace {

using gorvik::INexusCore;
using ::testing::ElementsAre;

#define NOT_USED                                                                                            \
    { return rtl::E_NOTIMPL; }

// A project link over a host project.
class TProjectLink : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProjectLink> {
public:
    explicit TProjectLink(gorvik::IProject* project) : FProject(project) {}
    HRESULT GetProject(gorvik::IProject** project) override {
        *project = ComPtr<gorvik::IProject>(FProject).detach();
        return rtl::S_OK;
    }
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override {
        *project = FProject.As<gorvik::IFPGAProject>().detach();
        return rtl::S_OK;
    }
    HRESULT GetEmbeddedProject(gorvik::IEmbeddedProject** project) override {
        *project = FProject.As<gorvik::IEmbeddedProject>().detach();
        return rtl::S_OK;
    }
    HRESULT GetProjectPath(std::u16string&) override NOT_USED;
    HRESULT GetProjectKind(std::u16string&) override NOT_USED;
    HRESULT UsesEmbeddedProject(const std::u16string&, BOOL32&) override NOT_USED;
    HRESULT ShowOptions() override NOT_USED;
    HRESULT FindCore(const std::u16string&, INexusCore**) override NOT_USED;
    HRESULT GetCoreCount(int32_t&) override NOT_USED;
    HRESULT GetProcessorCount(int32_t&) override NOT_USED;
    HRESULT GetCore(int32_t, INexusCore**) override NOT_USED;
    HRESULT GetProcessor(int32_t, INexusCore**) override NOT_USED;

private:
    ComPtr<gorvik::IProject> FProject;
};

// A soft link with a device; records the names it is given.
class TSoftLink : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDeviceLink> {
public:
    explicit TSoftLink(gorvik::INexusDevice* device) : FDevice(device) {}
    HRESULT GetDevice(gorvik::INexusDevice** device) override {
        *device = ComPtr<gorvik::INexusDevice>(FDevice).detach();
        return rtl::S_OK;
    }
    HRESULT SetDeviceName(const std::u16string& name) override {
        Names.push_back(Utf8(name));
        return rtl::S_OK;
    }
    HRESULT GetProcessFlow(gorvik::IProcessFlow**) override NOT_USED;
    HRESULT GetDownloadFlow(gorvik::IProcessFlow**) override NOT_USED;
    HRESULT IsRunning(BOOL32&) override NOT_USED;
    HRESULT GetCore(INexusCore**) override NOT_USED;
    HRESULT GetProject(gorvik::IProject**) override NOT_USED;
    HRESULT GetConfigurationName(std::u16string&) override NOT_USED;
    HRESULT GetChainDevice(gorvik::IJTagDevice**) override NOT_USED;
    HRESULT GetDeviceName(std::u16string&) override NOT_USED;
    HRESULT GetCaption(std::u16string&) override NOT_USED;
    HRESULT GetIndex(int32_t&) override NOT_USED;
    HRESULT GetChainIndex(int32_t&) override NOT_USED;
    HRESULT GetDisplayText(std::u16string&) override NOT_USED;
    HRESULT GetFPGAProject(gorvik::IFPGAProject**) override NOT_USED;

    std::vector<std::string> Names;

private:
    ComPtr<gorvik::INexusDevice> FDevice;
};

// The HDL synthesizer's output folder: the configuration's folder below the project's.
class TSynthesizer : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHDLSynthesizer> {
public:
    HRESULT Synthesize(gorvik::IProject*, const std::u16string&, BOOL32&) override NOT_USED;
    HRESULT GetOutputExtension(gorvik::IProject*, const std::u16string&, std::u16string&) override NOT_USED;
    HRESULT GetReport(gorvik::IProject*, const std::u16string&, std::u16string&) override NOT_USED;
    HRESULT Cancel() override NOT_USED;
    HRESULT GetOutputFolder(gorvik::IProject* project, const std::u16string& configuration,
                            std::u16string& folder) override {
        std::u16string path;
        rtl::CheckResult(project->GetFullPath(path));
        folder = Wide(rtl::ExtractFilePath(Utf8(path))) + u"Out/" + configuration + u"/";
        return rtl::S_OK;
    }
};

HRESULT VirtualSynthesizer(gorvik::IHDLSynthesizer** synthesizer) {
    *synthesizer = ComPtr<gorvik::IHDLSynthesizer>(rtl::MakeCounted<TSynthesizer>()).detach();
    return rtl::S_OK;
}

#undef NOT_USED

// The host's project as the plug-in sees it.
gorvik::IProject* AsProject(host::THostProject& project) { return static_cast<gorvik::IFPGAProject*>(&project); }

class Workbench : public NexusCoreTest {
protected:
    void WithCatalogue() { InstallJTagLibrary(kCoreBench); }
    ComPtr<gorvik::IProjectLink> LinkOf(host::THostProject& project) {
        return ComPtr<gorvik::IProjectLink>(rtl::MakeCounted<TProjectLink>(AsProject(project)));
    }
};

TEST_F(Workbench, DeviceNamesMatchByMode) {
    WithCatalogue();
    struct TCase {
        const char* A;
        const char* B;
        uint8_t Mode;
        bool Match;
    };
    const TCase cases[] = {
        {"kl3s400", "KL3S400", 0, true},       {"KL3S400", "KL3S200", 0, false},
        {"KL3S400", "KL3S200", 1, true},       {"KL3S400", "KC2C64", 1, false},
        {"KL3S400", "KL3S400-ES", 2, true},    {"KL3S400", "KL3S200", 2, false},
        {"KL3S400", "Unknown", 2, false},      {"Unknown", "Unknown", 2, false},
        {"KL3S400", "KL3S400", 3, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gorvik::DeviceNamesMatch(c.A, c.B, c.Mode), c.Match) << c.A << " " << c.B << " " << int(c.Mode);
}

TEST_F(Workbench, ConfigurationsTargetDevicesOfTheirProject) {
    WithCatalogue();
    auto board = LinkOf(OpenBoard());
    std::string configuration = "stale";
    EXPECT_TRUE(gorvik::FindConfigurationForDevice("KL3S200", board.get(), 0, configuration));
    EXPECT_EQ(configuration, "Field");
    EXPECT_TRUE(gorvik::FindConfigurationForDevice("KL3S200", board.get(), 1, configuration));
    EXPECT_EQ(configuration, "Bench") << "the first in project order";
    EXPECT_TRUE(gorvik::FindConfigurationForDevice("KL3S400-ES", board.get(), 2, configuration));
    EXPECT_EQ(configuration, "Bench");
    EXPECT_FALSE(gorvik::FindConfigurationForDevice("KC2C64", board.get(), 1, configuration));
    EXPECT_EQ(configuration, "");
    EXPECT_FALSE(gorvik::FindConfigurationForDevice("KL3S400", nullptr, 0, configuration));
    EXPECT_TRUE(gorvik::ConfigurationTargetsDevice("kl3s400", board.get(), "Bench", 0));
    EXPECT_FALSE(gorvik::ConfigurationTargetsDevice("KL3S400", board.get(), "Field", 0));

    WriteWholeFile(Designs + "/Empty/Empty.PrjFpg", "[Project]\r\n");
    auto empty = LinkOf(Host->Workspace().OpenProject(Designs + "/Empty/Empty.PrjFpg"));
    EXPECT_FALSE(gorvik::FindConfigurationForDevice("KL3S400", empty.get(), 0, configuration));
}

TEST_F(Workbench, AnEmbeddedProjectTargetsItsDeviceOrItsToolChain) {
    WithCatalogue();
    WriteWholeFile(Designs + "/Soft/Soft.PrjEmb", std::string(kSoftProject) + "[Configuration1]\r\nName=Any\r\n");
    auto soft = LinkOf(OpenSoft());
    EXPECT_TRUE(gorvik::ConfigurationTargetsDevice("vrx4100a", soft.get(), "ignored", 0));
    EXPECT_FALSE(gorvik::ConfigurationTargetsDevice("VRX4100A", soft.get(), "Any", 1));
    // Mode 2: the device's catalogue data names the project's tool chain ("Tools32").
    EXPECT_TRUE(gorvik::ConfigurationTargetsDevice("KL3S400", soft.get(), "Any", 2));
    EXPECT_FALSE(gorvik::ConfigurationTargetsDevice("KL3S200", soft.get(), "Any", 2));
    std::string configuration;
    EXPECT_TRUE(gorvik::FindConfigurationForDevice("VRX4100A", soft.get(), 0, configuration));
    EXPECT_EQ(configuration, "Any");
}

TEST_F(Workbench, DevicesMatchCoresByNameOrByJTagId) {
    WithCatalogue();
    auto core = Core("NEXUS_CORE=Instrument|LibraryReference=kl3s400");
    auto other = Core("NEXUS_CORE=Instrument|LibraryReference=Gadget");
    struct TCase {
        const char* Name;
        uint32_t Id;
        INexusCore* Core;
        uint8_t Match;
    };
    const TCase cases[] = {
        {"KL3S400", 0, core.get(), 2},
        {"KL3S400-ES", 0x1141436B, core.get(), 1},
        {"Other", 0x0141436B, core.get(), 1},
        {"KL3S200", 0x0141336B, core.get(), 0},
        {"KL3S400", 0x0141436B, other.get(), 0},
        {"KL3S400", 0x0141436B, nullptr, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gorvik::MatchDeviceToCore(c.Name, c.Id, c.Core), c.Match) << c.Name;
    EXPECT_EQ(gorvik::MatchChainDeviceToCore(nullptr, core.get()), 0);
}

TEST_F(Workbench, ASoftLinkTakesTheNameTheCoreAsksFor) {
    WithCatalogue();
    auto names = gorvik::GetDeviceNamesForJTagId(0x1141436B);
    ASSERT_EQ(names->GetCount(), 2);
    EXPECT_EQ(names->Get(0), "KL3S400");
    EXPECT_EQ(names->Get(1), "KL3S400-ES");

    rtl::ComPtr<gorvik::IDeviceManager> manager;
    rtl::CheckResult(gorvik::GetDeviceManager(manager.put()));
    rtl::ComPtr<gorvik::INexusDevice> device;
    rtl::CheckResult(manager->GetDevice(u"KL3S400", device.put()));
    rtl::ComPtr<TSoftLink> link(rtl::MakeCounted<TSoftLink>(device.get()));
    gorvik::RenameToCoreDevice(link.get(), Core("NEXUS_CORE=Instrument|LibraryReference=kl3s400-es").get());
    gorvik::RenameToCoreDevice(link.get(), Core("NEXUS_CORE=Instrument|LibraryReference=KC2C64").get());
    gorvik::RenameToCoreDevice(link.get(), nullptr);
    EXPECT_THAT(link->Names, ElementsAre("KL3S400-ES"));
    rtl::CheckResult(manager->ReleaseDevice(device.get()));
}

TEST_F(Workbench, OutputFoldersOfProjects) {
    host::THostProject& board = OpenBoard();
    EXPECT_EQ(Utf8(gorvik::GetProjectOutputFolder(AsProject(board))), Designs + "/Board/Out/");
    WriteWholeFile(Designs + "/Pcb/Pcb.PrjPcb", "[Project]\r\n");
    EXPECT_EQ(gorvik::GetProjectOutputFolder(AsProject(Host->Workspace().OpenProject(Designs + "/Pcb/Pcb.PrjPcb"))), u"");
    EXPECT_EQ(gorvik::GetProjectOutputFolder(AsProject(Host->Workspace().FreeDocuments())), u"");
    EXPECT_EQ(gorvik::GetProjectOutputFolder(nullptr), u"");
    EXPECT_EQ(gorvik::GetConfigurationOutputFolder(AsProject(board), u"Bench"), u"") << "no synthesizer";
}

TEST_F(Workbench, TheSynthesizerNamesTheConfigurationsOutputFolder) {
    host::THostProject& board = OpenBoard();
    const os::HMODULE module = os::RegisterVirtualModule(
        "FaskGMKT.DLL", {{"GetFaskGMKTSynthesizer", reinterpret_cast<void*>(&VirtualSynthesizer)}});
    EXPECT_EQ(Utf8(gorvik::GetConfigurationOutputFolder(AsProject(board), u"Field")), Designs + "/Board/Out/Field/");
    os::UnregisterVirtualModule(module);
}

TEST_F(Workbench, DocumentsOfKindsKeepTheProjectOrder) {
    host::THostProject& soft = OpenSoft();
    rtl::TStringList kinds;
    kinds.SetCommaText(gorvik::kProgramSourceKinds);
    auto sources = gorvik::GetProjectDocumentsOfKinds(kinds, AsProject(soft));
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->GetText(), Designs + "/Soft/main.c\r\n" + Designs + "/Soft/util.h\r\n");
    kinds.SetCommaText("VHDL");
    EXPECT_FALSE(gorvik::GetProjectDocumentsOfKinds(kinds, AsProject(soft)));
    EXPECT_FALSE(gorvik::GetProjectDocumentsOfKinds(kinds, nullptr));
}

TEST_F(Workbench, TheEmbeddedServicesComeFromTheHostWorkspace) {
    rtl::ComPtr<gorvik::IEmbeddedDownloader> downloader;
    gorvik::GetEmbeddedDownloader(downloader);
    EXPECT_TRUE(downloader);
    rtl::ComPtr<gorvik::IEmbeddedToolchainManager> toolchains;
    gorvik::GetEmbeddedToolchainManager(toolchains);
    EXPECT_TRUE(toolchains);
}

TEST(WorkbenchTexts, VersionTexts) {
    struct TCase {
        int32_t Version;
        const char* Text;
    };
    const TCase cases[] = {
        {0, ""}, {-1, ""}, {0x010203, "V1_2_03"}, {0x020A0F, "V2_10_15"}, {255, "V0_0_255"},
        {0x7F000000, "V0_0_00"}, {0x12FF6405, "V255_100_05"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gorvik::FormatVersionText(c.Version), c.Text) << c.Version;
}

TEST(WorkbenchTexts, AFlowSummaryKeepsItsWidestEntries) {
    gorvik::TFlowSummary summary("Errors", "");
    EXPECT_EQ(summary.GetCount(), 0);
    summary.AddLine("Compile", "Failed with 3 errors");
    summary.AddLine("Map", "Ok");
    summary.AddLine("Synthesize everything", "Ok");
    EXPECT_EQ(summary.GetCount(), 3);
    EXPECT_EQ(summary.KeyWidth, 21);
    EXPECT_EQ(summary.ValueWidth, 20);
    EXPECT_EQ(summary.GetKey(1), "Map");
    EXPECT_EQ(summary.GetValue(2), "Ok");
    EXPECT_EQ(summary.Title, "Errors");
}

TEST(WorkbenchTexts, AFlowSummaryMeasuresItsColumnsInCharacters) {
    gorvik::TFlowSummary summary("Synthese", "");
    summary.AddLine("Größe", "合成 fertig"); // 5 characters in 7 bytes; 9 in 13
    summary.AddLine("Map", "Überprüft!"); // 10 characters in 12 bytes
    EXPECT_EQ(summary.KeyWidth, 5);
    EXPECT_EQ(summary.ValueWidth, 10);
    // Keys padded to the widest key and five more put every value in the same column.
    for (int32_t i = 0; i < summary.GetCount(); ++i)
        EXPECT_EQ(rtl::Utf8ToUtf16(gorvik::PadRight(summary.GetKey(i), summary.KeyWidth + 5)).size(), 10u) << i;
}

} // namespace
} // namespace devicestest
