// The catalogue's indexer thread: when it runs passes, and the catalogue while passes run.
#include "firmware/Manage_FirmwareVersions.h"

#include "CatalogueTestSupport.h"

#include <atomic>
#include <set>
#include <thread>

namespace gorvik {
namespace {

using fwtest::CatalogueTest;
using fwtest::IndexXml;
using fwtest::WaitUntil;

class Indexer : public CatalogueTest {
protected:
    // The indexer has looked at its schedule a few more times than now.
    static bool LetItLook(const TFirmwareManager& manager) {
        const uint64_t seen = manager.GetScheduleChecks();
        return WaitUntil([&] { return manager.GetScheduleChecks() >= seen + 3; });
    }
    void ServeIndex(const std::string& folder, const std::string& classId, const std::string& version) {
        Server.Serve("/" + folder + "/fw.bin", 200, "x");
        Server.Serve("/" + folder + "/index.xml", 200,
                     IndexXml({{classId, {{version, Server.Url("/" + folder + "/fw.bin"), fwtest::DigestOf("x")}}}}));
    }
};

TEST_F(Indexer, NothingRunsBeforeStartAndAChangeOfLocationsRunsAPassAfterIt) {
    ServeIndex("feed", "B1", "1.2.0");
    TFirmwareManager manager(fwtest::ConnectMode);
    SetLocations(manager, {Server.Url("/feed")});
    EXPECT_EQ(manager.GetScheduleChecks(), 0u);
    manager.Start();
    ASSERT_TRUE(WaitUntil([&] { return manager.GetPassCount() >= 1; }));
    EXPECT_EQ(Latest(manager, "B1"), 0x010200);
    ASSERT_TRUE(LetItLook(manager));
    EXPECT_EQ(manager.GetPassCount(), 1u) << "the next pass waits for the interval";
}

TEST_F(Indexer, IntervalZeroRunsNoPassUntilAnIntervalIsSet) {
    ServeIndex("feed", "B1", "1.2.0");
    TFirmwareManager manager(fwtest::ConnectMode);
    manager.SetInterval(0);
    SetLocations(manager, {Server.Url("/feed")});
    manager.Start();
    ASSERT_TRUE(LetItLook(manager));
    EXPECT_EQ(manager.GetPassCount(), 0u);
    EXPECT_EQ(Server.Hits("/feed/index.xml"), 0);
    manager.SetInterval(5);
    ASSERT_TRUE(WaitUntil([&] { return manager.GetPassCount() >= 1; }));
    EXPECT_EQ(Latest(manager, "B1"), 0x010200);
}

TEST_F(Indexer, WithoutPermissionToConnectTheCatalogueStaysEmpty) {
    ServeIndex("feed", "B1", "1.2.0");
    TFirmwareManager manager(fwtest::DoNotConnectMode);
    SetLocations(manager, {Server.Url("/feed")});
    manager.Start();
    ASSERT_TRUE(LetItLook(manager));
    EXPECT_EQ(manager.GetPassCount(), 0u);
    EXPECT_EQ(Server.Hits("/feed/index.xml"), 0);
    EXPECT_EQ(Latest(manager, "B1"), -1);
}

TEST_F(Indexer, ALocationChangeMadeDuringAPassIsFetchedByTheNextPass) {
    Server.Serve("/first/fw.bin", 200, "x");
    Server.ServeAfterGate("/first/index.xml", 200,
                          IndexXml({{"B1", {{"1.0.0", Server.Url("/first/fw.bin"), fwtest::DigestOf("x")}}}}));
    ServeIndex("second", "B2", "2.0.0");
    SetTransferTimeouts({2000, 20000});
    TFirmwareManager manager(fwtest::ConnectMode);
    SetLocations(manager, {Server.Url("/first")});
    manager.Start();
    ASSERT_TRUE(Server.WaitForHits("/first/index.xml", 1)) << "the first pass fetches";
    SetLocations(manager, {Server.Url("/second")});
    Server.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return manager.GetPassCount() >= 2; }));
    EXPECT_EQ(Latest(manager, "B2"), 0x020000);
    EXPECT_EQ(Latest(manager, "B1"), -1);
}

TEST_F(Indexer, ReleasesAreProbedWithoutHoldingTheCatalogue) {
    Server.ServeAfterGate("/feed/fw.bin", 200, "x");
    Server.Serve("/feed/index.xml", 200,
                 IndexXml({{"B1", {{"1.0.0", Server.Url("/feed/fw.bin"), fwtest::DigestOf("x")}}}}));
    SetTransferTimeouts({2000, 20000});
    TFirmwareManager manager(fwtest::ConnectMode);
    SetLocations(manager, {Server.Url("/feed")});
    manager.Start();
    ASSERT_TRUE(Server.WaitForHits("/feed/fw.bin", 1)) << "the pass probes the release";
    // Were the probe made under the catalogue's lock, these would wait for the pass to end.
    EXPECT_EQ(Latest(manager, "B1"), -1);
    SetLocations(manager, {Server.Url("/feed")});
    EXPECT_EQ(manager.GetPassCount(), 0u) << "the pass is still probing";
    Server.OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return manager.GetPassCount() >= 1; }));
}

// Ticks past the 32-bit range: the schedule keeps its interval instead of passing again and again.
TEST_F(Indexer, TheScheduleHoldsWhereTheTickCountLeavesThirtyTwoBits) {
    ServeIndex("feed", "B1", "1.0.0");
    Context().UseTestClock(0xFFFFFFFFull - 30000, 0);
    TFirmwareManager manager(fwtest::ConnectMode);
    manager.SetInterval(1);
    SetLocations(manager, {Server.Url("/feed")});
    manager.Start();
    // One step of the indexer: the clock moves, it looks at its schedule again. The second look
    // after the move is the first one certain to have read the moved clock.
    const auto step = [&](uint64_t milliseconds) {
        const uint64_t seen = manager.GetScheduleChecks();
        Context().AdvanceTestClock(milliseconds);
        ASSERT_TRUE(WaitUntil([&] { return manager.GetScheduleChecks() >= seen + 2; }));
    };
    step(10);
    EXPECT_EQ(manager.GetPassCount(), 1u) << "the changed locations run the first pass";
    for (int i = 0; i < 5; ++i)
        step(10000); // past the 32-bit wrap, still within the minute
    EXPECT_EQ(manager.GetPassCount(), 1u);
    step(20000);
    EXPECT_EQ(manager.GetPassCount(), 2u) << "a minute after the first pass";
    Context().UseRealClock();
}

// A host on its test clock moves it only from its main thread, which is the one that destroys the
// catalogue: the indexer must end without the clock moving, and must never count as a thread
// waiting for that clock.
TEST_F(Indexer, DestroyingTheCatalogueEndsItsIndexerWhileATestClockStandsStill) {
    ServeIndex("feed", "B1", "1.0.0");
    Context().UseTestClock(1000, 0);
    auto manager = std::make_unique<TFirmwareManager>(fwtest::ConnectMode);
    SetLocations(*manager, {Server.Url("/feed")});
    manager->Start();
    ASSERT_TRUE(WaitUntil([&] { return manager->GetPassCount() >= 1; }));
    EXPECT_TRUE(LetItLook(*manager)) << "the indexer stands still with the test clock";
    EXPECT_FALSE(Context().WaitForClockWaiters(1, 200)) << "the indexer waits on the test clock";
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        manager.reset();
        destroyed = true;
    });
    const bool ended = WaitUntil([&] { return destroyed.load(); });
    Context().UseRealClock(); // frees an indexer stuck on the test clock, so the test can end
    destroyer.join();
    EXPECT_TRUE(ended) << "the catalogue's destruction waited for the test clock";
}

TEST_F(Indexer, DestroyingAManagerNeverStartedEndsItsThread) {
    auto manager = std::make_unique<TFirmwareManager>(fwtest::ConnectMode);
    SetLocations(*manager, {Server.Url("/feed")});
    manager.reset();
    EXPECT_EQ(Server.Hits("/feed/index.xml"), 0);
}

// A server that sends a byte now and then never falls silent: without its stop cutting the
// transfer off, destroying the catalogue would wait for the transfer's total time (here 20 s).
TEST_F(Indexer, DestroyingTheCatalogueCutsOffAnIndexThatDrips) {
    Server.Drip("/drip/index.xml", std::chrono::milliseconds(100));
    SetTransferTimeouts({5000, 1500, 20000, 0});
    auto manager = std::make_unique<TFirmwareManager>(fwtest::ConnectMode);
    SetLocations(*manager, {Server.Url("/drip")});
    manager->Start();
    ASSERT_TRUE(Server.WaitForHits("/drip/index.xml", 1));
    const auto before = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST_F(Indexer, APassAsksForPermissionBeforeEachRequest) {
    int32_t connectionMode = 0; // read on the main thread only
    Server.ServeAfterGate("/first/index.xml", 200, IndexXml({{"B1", {}}}));
    ServeIndex("second", "B2", "2.0.0");
    SetTransferTimeouts({2000, 20000});
    TFirmwareManager manager([&connectionMode] { return connectionMode; });
    SetLocations(manager, {Server.Url("/first"), Server.Url("/second")});
    manager.Start();
    ASSERT_TRUE(Server.WaitForHits("/first/index.xml", 1));
    // The host's preference now forbids connecting; the main thread takes the new copy.
    connectionMode = 2;
    manager.RefreshConnectionMode();
    Server.OpenGate();
    ASSERT_TRUE(LetItLook(manager));
    EXPECT_EQ(Server.Hits("/second/index.xml"), 0) << "no request after the preference changed";
    EXPECT_EQ(manager.GetPassCount(), 0u) << "the stopped pass swapped nothing in";
    EXPECT_EQ(Latest(manager, "B2"), -1);
}

// Passes run back to back while the main thread changes the locations and looks releases up:
// every release looked up is one whole entry of one of the two catalogues.
TEST_F(Indexer, LookUpsSeeWholeReleasesWhilePassesRun) {
    ServeIndex("a", "B1", "1.0.0");
    Server.Serve("/b/fw.bin", 200, "x");
    Server.Serve("/b/index.xml", 200,
                 IndexXml({{"B1", {{"2.0.0", Server.Url("/b/fw.bin"), fwtest::DigestOf("x")}}},
                           {"B2", {{"2.0.0", Server.Url("/b/fw.bin"), fwtest::DigestOf("x")}}}}));
    const std::set<std::pair<int32_t, std::string>> releases = {
        {-1, "<none>"}, {0x010000, Server.Url("/a/fw.bin")}, {0x020000, Server.Url("/b/fw.bin")}};
    TFirmwareManager manager(fwtest::ConnectMode);
    SetLocations(manager, {Server.Url("/a")});
    manager.Start();
    std::set<std::pair<int32_t, std::string>> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; manager.GetPassCount() < 12 && std::chrono::steady_clock::now() < deadline; ++round) {
        if (round % 50 == 0)
            SetLocations(manager, {Server.Url(round % 100 == 0 ? "/b" : "/a")});
        for (const char* id : {"B1", "b2"}) {
            const std::unique_ptr<TFirmwareVersion> latest = manager.GetLatest(id);
            seen.insert(latest ? std::make_pair(latest->Version, latest->Url) : std::make_pair(-1, std::string("<none>")));
        }
        rtl::TStringList locations;
        manager.GetLocations(locations);
        ASSERT_EQ(locations.GetCount(), 1);
    }
    EXPECT_GE(manager.GetPassCount(), 12u);
    for (const auto& release : seen)
        EXPECT_TRUE(releases.count(release)) << release.first << " " << release.second;
    EXPECT_TRUE(seen.count({0x020000, Server.Url("/b/fw.bin")})) << "passes of both locations were seen";
}

} // namespace
} // namespace gorvik
