// The workspace on the host and JTAG stand-ins: start-up, live mode under the port mutex, polling
// and the unplug sequence, the routes of its notifications, notifications handled one after another,
// and the workspace-wide lists and lookups.
#include "WorkspaceTestSupport.h"

namespace workbenchtest {
namespace {

// ---- Start-up, live mode, polling ------------------------------------------------------------------

TEST_F(WorkspaceTest, StartUpGoesLiveScansChecksTheDriverThenArmsThePollTimer) {
    MakeWorkspace();
    // Clearing after MakeWorkspace leaves only the calls that Start makes.
    Services.Calls.clear();
    gorvik::NexusWorkspace->Start();

    EXPECT_TRUE(Preferences()->IsLive());
    EXPECT_EQ(PortCount(), 3);
    EXPECT_EQ(gorvik::NexusWorkspace->GetHardDeviceCount(), 3);
    // A start that went live reads 3; a start refused by another instance reads 4 in the next
    // test.
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 3);
    // The scan of going live ends before the driver check; the indexer starts last.
    const std::vector<std::string> calls = Services.Calls;
    EXPECT_LT(PositionOf(calls, "TFirmwareUpdateManager.CheckBoards"), PositionOf(calls, "CheckUSBJTAGDriver true"));
    EXPECT_LT(PositionOf(calls, "CheckUSBJTAGDriver true"), PositionOf(calls, "TFirmwareUpdateManager.Start"));
    // The firmware manager's Start is the very last service call of Start.
    EXPECT_EQ(PositionOf(calls, "TFirmwareUpdateManager.Start"), calls.size() - 1);

    // Empties the trace so that the idle time below sees only what polls send.
    TakeTrace();
    // 9999 ms is one short of the 10 s interval, so no poll has run yet.
    Idle(9999);
    EXPECT_THAT(Trace, IsEmpty());
    Idle(1);
    EXPECT_THAT(Trace, Contains("Module 1")) << "the poll after the preference's 10 s scans";
}

TEST_F(WorkspaceTest, GoingLiveIsRefusedWhileAnotherInstanceHoldsThePorts) {
    // Holds the ports for its whole lifetime, which here is the whole test.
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
    // Both adapters report no hardware from the next poll on.
    ApplyToBench(R"({"port": "USB0", "hardwarePresent": false})");
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": false})");

    // The first poll sees the hardware go; five more that began without it end live mode.
    for (int poll = 1; poll <= 5; ++poll) {
        // Each Idle(10000) is exactly one poll at the 10 s interval.
        Idle(10000);
        EXPECT_TRUE(Preferences()->IsLive()) << "after poll " << poll;
    }
    // Still live after five polls, yet GetLiveState already reads 0 rather than 3.
    EXPECT_EQ(gorvik::NexusWorkspace->GetLiveState(), 0);
    // The sixth poll without hardware ends live mode.
    Idle(10000);
    EXPECT_FALSE(Preferences()->IsLive());
}

TEST_F(WorkspaceTest, APollThatFindsHardwareAgainStartsTheCountAfresh) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    ApplyToBench(R"({"port": "USB0", "hardwarePresent": false})");
    ApplyToBench(R"({"port": "LPT1", "hardwarePresent": false})");
    // Four polls without hardware, which is one short of the five that count.
    for (int poll = 1; poll <= 4; ++poll)
        Idle(10000);
    // Hardware back for one poll restarts the count, so five more polls without it still leave
    // live mode on.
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
    // Only the first ScanJTagPorts fails; later scans succeed.
    InjectFault(R"({"call": "ScanJTagPorts", "count": 1})");
    MakeWorkspace();
    Services.Calls.clear();
    gorvik::NexusWorkspace->Start();

    // The failure is reported to the user, and Start still goes on to start the firmware manager.
    EXPECT_THAT(TakeMessages(), Contains(HasSubstr("could not be scanned")));
    EXPECT_THAT(Services.Calls, Contains("TFirmwareUpdateManager.Start"));
    // The poll timer runs at the preference's interval and the next poll finds the ports.
    Idle(9999);
    // Until the first poll, only the virtual port is listed.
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
    // A wrapped interval of 704 ms would have polled by here.
    Idle(704);
    // The 10 s default would have polled by here as well; since neither did, the interval is held
    // at the timer's longest.
    Idle(10000);
    EXPECT_THAT(Trace, Not(Contains("Module 1")));
}

TEST_F(WorkspaceTest, PreferencesLoadedAgainTakeEffect) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    // The save writes every general key first, so the reload below reads a full section with only
    // PollInterval changed.
    gorvik::NexusWorkspace->SaveGeneralSettings();
    Store("General", "PollInterval", "2");
    // Reloading applies the new 2 s interval to the running poll timer.
    gorvik::NexusWorkspace->LoadGeneralSettings();
    TakeTrace();
    Idle(2000);
    EXPECT_THAT(Trace, Contains("Module 1"));
}

// ---- Notifications ---------------------------------------------------------------------------------

TEST_F(WorkspaceTest, EachCodeTakesItsRoute) {
    MakeWorkspace();
    // Each code and the one receiver it reaches: "Module n" for the module, "Host n" for the host.
    const std::map<int32_t, std::string> routes = {
        {1, "Module 1"}, {2, "Module 2"}, {3, "Host 3"}, {4, "Module 4"}, {5, "Host 5"},
        {6, "Host 6"},   {7, "Module 7"}, {8, "Module 8"}, {9, "Host 9"}, {10, "Host 10"},
    };
    for (const auto& [code, route] : routes) {
        TakeTrace();
        gorvik::NexusWorkspace->SendNotification(gorvik::TNexusNotification::Create(code).get());
        // Each code is delivered exactly once, and to its own route only.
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
    // The first scan's announcements appear in this order, with nothing between them.
    EXPECT_NE(std::search(trace.begin(), trace.end(), firstScan.begin(), firstScan.end()), trace.end());
    // Every Module 1 is matched by a Module 2, so the update brackets balance over the whole
    // start.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 1"), std::count(trace.begin(), trace.end(), "Module 2"));
}

TEST_F(WorkspaceTest, AChainsNotificationRaisedWhileOneIsDeliveredIsDropped) {
    MakeWorkspace();
    rtl::ComPtr<gorvik::INexusPort> port;
    rtl::CheckResult(gorvik::NexusWorkspace->GetPort(0, port.put()));
    // Sends a second chains notification while the first is delivered; it is dropped, not
    // delivered in turn.
    Listener->OnNotification = [&](rtl::IInterface*) {
        gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Hard});
    };
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Soft});
    // A null port sends nothing.
    gorvik::NexusWorkspace->NotifyChainsChanged(nullptr, {gorvik::eChannel_Soft});
    // Nor does an empty channel set; the one trace left comes from the first call.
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
        // Keeps only the first notification; later ones pass through.
        if (!kept)
            kept = rtl::ComPtr<rtl::IInterface>(notification);
    };
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Soft});
    // The second send, with other channels, must not change the notification already kept.
    gorvik::NexusWorkspace->NotifyChainsChanged(port.get(), {gorvik::eChannel_Board, gorvik::eChannel_Hard});
    const auto data = kept.As<gorvik::INexusNotificationData>();
    ASSERT_TRUE(data);
    void* raw = nullptr;
    rtl::CheckResult(data->GetData(&raw));
    // GetData gives an untyped pointer, which is read as the port and channels of the send.
    const auto* chains = static_cast<const gorvik::TNexusPortChainsData*>(raw);
    ASSERT_NE(chains, nullptr);
    EXPECT_EQ(chains->Port.get(), port.get());
    EXPECT_EQ(chains->Channels, gorvik::TChannelSet({gorvik::eChannel_Soft}));
}

TEST_F(WorkspaceTest, ANotificationArrivingWhileAnotherIsHandledIsHandledAfterIt) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    // Each code-8 notification reaches the module once per hard device.
    const int32_t hardDevices = gorvik::NexusWorkspace->GetHardDeviceCount();
    ASSERT_GT(hardDevices, 0);
    // The module hands what it receives to the workspace, as the plug-in's module does; the first
    // link notice brings the host's second request to refresh the links.
    bool sentAgain = false;
    Module->OnNotification = [&](rtl::IInterface* notification) {
        gorvik::NexusWorkspace->HandleNotification(notification);
        // sentAgain limits the nested request to one; otherwise each delivery would send another.
        if (CodeOf(notification) == "8" && !sentAgain) {
            sentAgain = true;
            // Sent while the first request is still being handled, so it waits and is handled
            // after it.
            gorvik::NexusWorkspace->HandleNotification(HostSystem(8).get());
        }
    };
    TakeTrace();
    gorvik::NexusWorkspace->HandleNotification(HostSystem(8).get());
    const std::vector<std::string> trace = TakeTrace();
    // Two requests, each delivered once per hard device.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Module 8"), 2 * hardDevices);
}

// ---- Lists and lookups -----------------------------------------------------------------------------

TEST_F(WorkspaceTest, NotLiveOnlyTheVirtualPortIsShown) {
    MakeWorkspace();
    Store("General", "LiveAtStartup", "0");
    Store("General", "WasLiveAtShutdown", "0");
    // USB0 is stored, but is not listed while the workspace is not live.
    Store("Ports\\Port0", "PortID", "USB0");
    gorvik::NexusWorkspace->Start();
    ASSERT_FALSE(Preferences()->IsLive());

    EXPECT_EQ(PortCount(), 1);
    rtl::ComPtr<gorvik::INexusPort> port;
    // Index 1 is one past the only port: the call succeeds with a null port.
    EXPECT_EQ(gorvik::NexusWorkspace->GetPort(1, port.put()), rtl::S_OK);
    EXPECT_EQ(port.get(), nullptr);
    // Index 2 is beyond that and fails.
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
    // One past the last hard device gives null.
    EXPECT_EQ(gorvik::NexusWorkspace->GetHardDevice(hard).get(), nullptr);
    EXPECT_EQ(gorvik::NexusWorkspace->GetSoftDeviceCount(), 2);
    EXPECT_EQ(gorvik::NexusWorkspace->GetBoardCount(), 1);

    rtl::ComPtr<gorvik::INexusPort> second;
    rtl::CheckResult(gorvik::NexusWorkspace->GetPort(2, second.put()));
    EXPECT_EQ(gorvik::NexusWorkspace->IndexOfPort(second.get()), 2);
    // A null port is not found and gives -1.
    EXPECT_EQ(gorvik::NexusWorkspace->IndexOfPort(nullptr), -1);
}

TEST_F(WorkspaceTest, SoftDevicesAreFoundByInstanceNameAndNeverByAnAbsentDevice) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    rtl::ComPtr<gorvik::IDeviceLink> found;
    rtl::CheckResult(gorvik::NexusWorkspace->FindSoftDeviceLink(u"U1", found.put()));
    ASSERT_NE(found.get(), nullptr);
    // U1 is found both as a soft device link and as a processor link.
    rtl::CheckResult(gorvik::NexusWorkspace->FindProcessorLink(u"U1", found.put()));
    EXPECT_NE(found.get(), nullptr);
    // An unknown name still succeeds, so CheckResult does not throw, but gives null.
    rtl::CheckResult(gorvik::NexusWorkspace->FindSoftDeviceLink(u"U9", found.put()));
    EXPECT_EQ(found.get(), nullptr);

    rtl::ComPtr<gorvik::IProject> project;
    // A null name succeeds and gives no project.
    EXPECT_EQ(gorvik::NexusWorkspace->LookupSoftDeviceByName(nullptr, project.put()), rtl::S_OK);
    EXPECT_EQ(project.get(), nullptr);
    rtl::ComPtr<gorvik::INexusCore> core;
    rtl::CheckResult(gorvik::NexusWorkspace->LookupSoftDeviceByDevice(nullptr, core.put()));
    EXPECT_EQ(core.get(), nullptr);
}

// Busy from a run's begin to its end, also when runs nest and when the ports (and the link whose
// flow runs) go meanwhile; an end without its begin leaves the workspace idle.
TEST_F(WorkspaceTest, TheWorkspaceIsBusyFromARunsBeginToItsEnd) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    const auto workspace = gorvik::NexusWorkspace;
    EXPECT_FALSE(workspace->IsBusy());
    workspace->BeginFlowRun();
    EXPECT_TRUE(workspace->IsBusy());
    workspace->BeginFlowRun();
    // Ending the inner run leaves the outer one going.
    workspace->EndFlowRun();
    EXPECT_TRUE(workspace->IsBusy()) << "the outer run goes on";
    // Going offline removes the live ports but does not end the run.
    Preferences()->SetLive(false);
    ASSERT_EQ(PortCount(), 1);
    EXPECT_TRUE(workspace->IsBusy()) << "the run goes on without its port";
    workspace->EndFlowRun();
    EXPECT_FALSE(workspace->IsBusy());
    // An end without a begin leaves the workspace idle, so the next begin makes it busy and the
    // next end idle again.
    workspace->EndFlowRun();
    workspace->BeginFlowRun();
    EXPECT_TRUE(workspace->IsBusy());
    workspace->EndFlowRun();
    EXPECT_FALSE(workspace->IsBusy());
}

TEST_F(WorkspaceTest, TheRecentDevicesKeepElevenNamesTheNewestLast) {
    // RecentDevice1 to 13 are stored; loading keeps only the last 11, STORED3 to STORED13, with
    // the oldest at index 0.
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
    // "part5" matches PART5 without regard to letter case: it moves to the end under the new
    // spelling, and the count stays 11.
    gorvik::NexusWorkspace->AddRecentDevice("part5");
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDeviceCount(), 11);
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(10), "part5");
    // With PART5 gone from index 3, PART6 moves up into it.
    EXPECT_EQ(gorvik::NexusWorkspace->GetRecentDevice(3), "PART6");
    // Index 11 is past the end and throws.
    EXPECT_THROW(gorvik::NexusWorkspace->GetRecentDevice(11), rtl::Exception);
}

TEST_F(WorkspaceTest, CustomInstrumentsOpenThroughTheExecutorOnTheirOwnLink) {
    MakeWorkspace();
    gorvik::NexusWorkspace->Start();
    Preferences()->SetAutoShowCustomInstruments(true);
    // With auto show on, the host's code-6 notification opens the custom instruments.
    gorvik::NexusWorkspace->HandleNotification(HostSystem(6).get());
    // LAX8 is the custom instrument among the soft devices of the first live port.
    EXPECT_THAT(Commands->DeviceActions, ElementsAre("LAX8 Action=OnDblClick"));
}

} // namespace
} // namespace workbenchtest
