// The workspace's settings: kept across a restart and never lost, saved only when loaded, the
// port sections of the store, and the live state a refused start keeps.
#include "WorkspaceTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"

namespace workbenchtest {
namespace {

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

} // namespace
} // namespace workbenchtest
