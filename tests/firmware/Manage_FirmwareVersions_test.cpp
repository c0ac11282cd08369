#include "firmware/Manage_FirmwareVersions.h"

#include "FirmwareTestSupport.h"
#include "common/EnvironmentVariable.h"
#include "rtl/Scope.h"

#include "vcl/XMLDoc.h"

#include <chrono>
#include <thread>

namespace gorvik {
namespace {

using fwtest::FirmwareTest;
using fwtest::IndexXml;
using fwtest::TClass;
using fwtest::TRelease;

// ---- Versions ----------------------------------------------------------------------------------

TEST(FirmwareVersionText, PartsAreReadAndPackedOrTheReleaseIsRefused) {
    struct TCase {
        const char* Text;
        std::optional<int32_t> Packed;
    };
    const TCase cases[] = {
        {"1.2.3", 0x010203},
        {"255.255.255", 0xFFFFFF},
        {"1.2", 0x010000}, // a single point: b and c are 0
        {"1.0.0", 0x010000},
        {"7", 0},          // no point at all
        {"", 0},
        {"x.2.3", 0x000203}, // a part that is no number reads as 0
        {"1.2.3.4", 0x010200},
        {" 2 . 5 . 9 ", 0x020509},
        {"256.0.0", std::nullopt}, // would spill into the next part
        {"1.300.0", std::nullopt},
        {"1.0.256", std::nullopt},
        {"-1.0.0", std::nullopt},
        {"99999999999999999999999.0.0", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFirmwareVersion::ParseVersion(c.Text), c.Packed) << c.Text;
    EXPECT_EQ(FirmwareVersionToText(0x010203), "1.2.3");
}

TEST(DeviceClass, ReleasesStaySortedWithOneEntryPerVersion) {
    TDeviceClass deviceClass("B1");
    EXPECT_EQ(deviceClass.GetLatestRelease(), nullptr);
    EXPECT_TRUE(deviceClass.AddRelease(TFirmwareVersion("1.5.0", "/a")));
    EXPECT_TRUE(deviceClass.AddRelease(TFirmwareVersion("1.0.0", "/b")));
    EXPECT_TRUE(deviceClass.AddRelease(TFirmwareVersion("2.0.1", "/c")));
    EXPECT_FALSE(deviceClass.AddRelease(TFirmwareVersion("1.5", "/d")));
    ASSERT_EQ(deviceClass.GetReleaseCount(), 3);
    EXPECT_EQ(deviceClass.GetRelease(0).Url, "/b");
    EXPECT_EQ(deviceClass.GetRelease(1).Url, "/a");
    EXPECT_EQ(deviceClass.GetLatestRelease()->Url, "/c");
    EXPECT_EQ(deviceClass.IndexOfRelease(TFirmwareVersion("1.5.0", "")), 1);
    EXPECT_EQ(deviceClass.IndexOfRelease(TFirmwareVersion("9.0.0", "")), -1);
    EXPECT_THROW(deviceClass.GetRelease(3), rtl::EListError);
}

// ---- Locations -----------------------------------------------------------------------------------

TEST_F(FirmwareTest, LocationsAreNormalisedToIndexFiles) {
    std::filesystem::create_directories(Temp / "Feeds");
    struct TCase {
        std::string Location;
        std::string Normalised;
    };
    const TCase cases[] = {
        {Temp / "Feeds", Temp / "Feeds/index.xml"},
        {Temp / "Feeds/", Temp / "Feeds/index.xml"},
        {Temp / "Feeds/my.XML", Temp / "Feeds/my.XML"},
        {"http://feeds.example/boards/", "http://feeds.example/boards/index.xml"},
        {"http://feeds.example/boards", "http://feeds.example/boards/index.xml"},
        {"http://feeds.example/boards/list.xml", "http://feeds.example/boards/list.xml"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFirmwareManager::NormaliseLocation(c.Location), c.Normalised) << c.Location;
}

TEST(FirmwareLocations, LocalFilesAreAbsolutePathsOrFileAddressesOfThisSystem) {
    struct TCase {
        const char* Location;
        TLocationKind Kind;
        const char* Path;
    };
    const TCase cases[] = {
        {"/srv/fw/b1.bin", TLocationKind::LocalFile, "/srv/fw/b1.bin"},
        {"file:///srv/fw/b1.bin", TLocationKind::LocalFile, "/srv/fw/b1.bin"},
        {"FILE:///srv/fw/b%201.bin", TLocationKind::LocalFile, "/srv/fw/b 1.bin"},
        {"file://localhost/srv/fw/b1.bin", TLocationKind::LocalFile, "/srv/fw/b1.bin"},
        {"file://fileserver/share/b1.bin", TLocationKind::Unusable, ""},
        {"file:///srv/fw/b%00.bin", TLocationKind::Unusable, ""},
        {"fw/b1.bin", TLocationKind::Unusable, ""},
        {"C:\\Feeds\\b1.bin", TLocationKind::Unusable, ""},
        {"ftp://feeds.example/b1.bin", TLocationKind::Unusable, ""},
        {"http://feeds.example/b1.bin", TLocationKind::Web, ""},
        {"HTTPS://feeds.example:8443/b1.bin", TLocationKind::Web, ""},
        // A login in the address is never sent nor kept.
        {"http://user@feeds.example/b1.bin", TLocationKind::Unusable, ""},
        {"https://user:secret@feeds.example/b1.bin", TLocationKind::Unusable, ""},
        {"https://:secret@feeds.example/b1.bin", TLocationKind::Unusable, ""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ClassifyLocation(c.Location), c.Kind) << c.Location;
        EXPECT_EQ(LocalPathOfLocation(c.Location), c.Path) << c.Location;
    }
}

TEST(FirmwareLocations, WebAddressesKeepTheirSchemeAndPort) {
    struct TCase {
        const char* Url;
        const char* Scheme;
        int Port;
        const char* Path;
    };
    const TCase cases[] = {
        {"http://feeds.example/a/index.xml", "http", 80, "/a/index.xml"},
        {"https://feeds.example/a/index.xml", "https", 443, "/a/index.xml"},
        {"http://feeds.example:8080/a?b=c#d", "http", 8080, "/a?b=c"},
        {"https://feeds.example:8443", "https", 8443, "/"},
    };
    for (const TCase& c : cases) {
        const std::optional<TCrackedUrl> cracked = CrackUrl(c.Url);
        ASSERT_TRUE(cracked) << c.Url;
        EXPECT_EQ(cracked->Scheme, c.Scheme);
        EXPECT_EQ(cracked->Host, "feeds.example");
        EXPECT_EQ(cracked->Port, c.Port);
        EXPECT_EQ(cracked->Path, c.Path);
    }
    EXPECT_FALSE(CrackUrl("file:///srv/index.xml"));
    EXPECT_FALSE(CrackUrl("/srv/index.xml"));
    EXPECT_FALSE(CrackUrl("http://user:secret@feeds.example/index.xml"));
}

TEST(FirmwareLocations, HostsOnThisMachineOrAPrivateNetworkAreKnownByTheirAddress) {
    struct TCase {
        const char* Host;
        bool Local;
    };
    const TCase cases[] = {
        {"localhost", true},       {"LocalHost.", true},       {"boards.localhost", true},
        {"127.0.0.1", true},       {"127.8.9.10", true},       {"127.1", true},
        {"2130706433", true},      {"0.0.0.0", true},          {"10.1.2.3", true},
        {"172.16.0.1", true},      {"172.31.255.255", true},   {"172.32.0.1", false},
        {"192.168.1.1", true},     {"169.254.0.5", true},      {"100.64.0.1", true},
        {"100.128.0.1", false},    {"8.8.8.8", false},         {"[::1]", true},
        {"[::]", true},            {"[fe80::1]", true},        {"[fd00::5]", true},
        {"[::ffff:127.0.0.1]", true}, {"[::ffff:8.8.8.8]", false}, {"[2001:db8::1]", false},
        {"feeds.example", false},  {"localhost.example", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsLocalNetworkHost(c.Host), c.Local) << c.Host;
}

// ---- Fetching releases ---------------------------------------------------------------------------

TEST_F(FirmwareTest, AReleaseIsFetchedOnlyWhenTheWholeFileArrivesWithSuccess) {
    const std::string body(20000, 'F');
    Server.Serve("/ok.bin", 200, body);
    Server.Serve("/denied.bin", 401, "login first");
    Server.Serve("/missing.bin", 404, "no such file");
    Server.Serve("/fault.bin", 500, "server fault");
    Server.CutShort("/short.bin", 50000, body);
    Server.Chunked("/chunked.bin", {"one ", "two"});
    Server.Chunked("/broken-chunks.bin", {"one ", "two"}, false);
    Server.Redirect("/moved.bin", "/ok.bin");
    Server.ServeAfterGate("/slow.bin", 200, body);
    struct TCase {
        const char* Path;
        bool Fetched;
        std::string Content;
    };
    const TCase cases[] = {
        {"/ok.bin", true, body},           {"/denied.bin", false, ""},  {"/missing.bin", false, ""},
        {"/fault.bin", false, ""},         {"/short.bin", false, ""},   {"/chunked.bin", true, "one two"},
        {"/broken-chunks.bin", false, ""}, {"/moved.bin", true, body},  {"/slow.bin", false, ""},
    };
    for (const TCase& c : cases) {
        const std::string target = Temp / "fetched.bin";
        fwtest::WriteFile(target, "an older file");
        const TFirmwareVersion release("1.0.0", Server.Url(c.Path));
        EXPECT_EQ(release.DownloadTo(target), c.Fetched) << c.Path;
        EXPECT_EQ(std::filesystem::exists(target), c.Fetched) << c.Path;
        if (c.Fetched) {
            EXPECT_TRUE(fwtest::ReadFile(target) == c.Content) << c.Path;
        }
    }
    Server.OpenGate();
    EXPECT_EQ(Server.Hits("/denied.bin"), 1) << "a 401 is probed but never downloaded";
}

TEST_F(FirmwareTest, ADigestGivenWithTheReleaseMustMatchTheFetchedFile) {
    Server.Serve("/b1.bin", 200, "firmware image");
    const std::string local = LocalFile("b1.bin", "firmware image");
    const std::string digest = FileSha256(local);
    ASSERT_EQ(digest.size(), 64u);
    const std::string wrong = std::string(63, '0') + "1";
    for (const std::string& url : {Server.Url("/b1.bin"), local, "file://" + local}) {
        const std::string target = Temp / "target.bin";
        TFirmwareVersion release("1.0.0", url);
        release.Sha256 = digest;
        EXPECT_TRUE(release.DownloadTo(target)) << url;
        EXPECT_EQ(fwtest::ReadFile(target), "firmware image");
        release.Sha256 = wrong;
        EXPECT_FALSE(release.DownloadTo(target)) << url;
        EXPECT_FALSE(std::filesystem::exists(target)) << url;
    }
}

TEST_F(FirmwareTest, ReachabilityProbesWebReleasesAndLooksForLocalFiles) {
    Server.Serve("/ok.bin", 200, "x");
    Server.Serve("/denied.bin", 401, "x");
    Server.Serve("/missing.bin", 404, "x");
    Server.Serve("/fault.bin", 500, "x");
    const std::string local = LocalFile("local.bin", "x");
    struct TCase {
        std::string Url;
        bool Reachable;
    };
    const TCase cases[] = {
        {Server.Url("/ok.bin"), true},       {Server.Url("/denied.bin"), true},
        {Server.Url("/missing.bin"), false}, {Server.Url("/fault.bin"), false},
        {local, true},                       {"file://" + local, true},
        {Temp / "absent.bin", false},        {Temp.Path(), false}, // a folder is no release
        {"local.bin", false},                {"ftp://127.0.0.1/local.bin", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFirmwareVersion("1.0.0", c.Url).IsReachable(), c.Reachable) << c.Url;
}

TEST_F(FirmwareTest, AnEmptyFirmwareFileIsRefused) {
    Server.Serve("/empty.bin", 200, "");
    const std::string local = LocalFile("empty.bin", "");
    for (const std::string& url : {Server.Url("/empty.bin"), local}) {
        const std::string target = Temp / "target.bin";
        TFirmwareVersion release("1.0.0", url);
        EXPECT_FALSE(release.DownloadTo(target)) << url;
        EXPECT_FALSE(std::filesystem::exists(target)) << url;
        release.Sha256 = fwtest::Sha256Of("");
        EXPECT_FALSE(release.DownloadTo(target)) << url << ": also when the digest matches";
    }
}

// A server that sends a byte every 100 ms never falls silent; the total time of the request ends
// the fetch (the wizard fetches on the main thread, which must not freeze).
TEST_F(FirmwareTest, AFetchFromADrippingServerEndsAtItsTotalTime) {
    Server.Drip("/drip.bin", std::chrono::milliseconds(100));
    SetTransferTimeouts({5000, 1500, 800, 0});
    const std::string target = Temp / "target.bin";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpDownloadToFile(Server.Url("/drip.bin"), target));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(FirmwareTest, ACancelCutsOffAFetchFromAnotherThreadAndRefusesLaterOnes) {
    Server.Drip("/drip.bin", std::chrono::milliseconds(100));
    SetTransferTimeouts({5000, 1500, 20000, 0});
    const std::string target = Temp / "target.bin";
    TTransferCancel cancel;
    std::thread canceller([&] {
        if (Server.WaitForHits("/drip.bin", 1))
            cancel.Cancel();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpDownloadToFile(Server.Url("/drip.bin"), target, &cancel));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(cancel.IsCancelled());
    EXPECT_FALSE(ProbeUrl(Server.Url("/drip.bin"), &cancel));
    EXPECT_EQ(Server.Hits("/drip.bin"), 1) << "a cancelled transfer asks nothing more";
}

// The wizard's fetch runs beside the dialog: it ends within one step of its transfer once
// cancelled, leaving no file, and otherwise brings the whole release.
TEST_F(FirmwareTest, ABackgroundDownloadEndsWhenCancelledAndBringsTheReleaseOtherwise) {
    Server.Drip("/drip.bin", std::chrono::milliseconds(100));
    Server.Serve("/fw.bin", 200, "firmware");
    SetTransferTimeouts({5000, 20000, 20000, 0});
    const std::string target = Temp / "target.bin";
    TFirmwareVersion dripping("1.0.0", Server.Url("/drip.bin"));
    dripping.Sha256 = fwtest::Sha256Of("x");
    {
        TBackgroundDownload download(dripping, target);
        ASSERT_TRUE(Server.WaitForHits("/drip.bin", 2)) << "the probe and the fetch";
        EXPECT_FALSE(download.WaitFor(0));
        download.Cancel();
        ASSERT_TRUE(download.WaitFor(10000));
        EXPECT_FALSE(download.Succeeded());
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    TFirmwareVersion whole("1.0.0", Server.Url("/fw.bin"));
    whole.Sha256 = fwtest::Sha256Of("firmware");
    TBackgroundDownload download(whole, target);
    ASSERT_TRUE(download.WaitFor(10000));
    EXPECT_TRUE(download.Succeeded());
    EXPECT_EQ(fwtest::ReadFile(target), "firmware");
}

TEST_F(FirmwareTest, CopyOrDownloadLeavesNoFileWhenItFails) {
    Server.Serve("/fault.bin", 500, "server fault");
    const std::string target = Temp / "target.bin";
    for (const std::string& source : {Server.Url("/fault.bin"), Temp / "absent.bin", std::string("relative.bin")}) {
        fwtest::WriteFile(target, "old");
        EXPECT_FALSE(CopyOrDownloadFile(source, target)) << source;
        EXPECT_FALSE(std::filesystem::exists(target)) << source;
    }
    EXPECT_TRUE(CopyOrDownloadFile(LocalFile("source.bin", "new"), target));
    EXPECT_EQ(fwtest::ReadFile(target), "new");
}

// ---- Index passes ----------------------------------------------------------------------------------

class IndexPass : public FirmwareTest {
protected:
    // A manager whose indexer is never released: the tests run the passes themselves.
    TFirmwareManager Manager{fwtest::ConnectMode};
};

TEST_F(IndexPass, TheFirstLocationThatListsAClassWinsForIt) {
    const std::string b1Old = LocalFile("fw/b1-old.bin", "x");
    const std::string b1New = LocalFile("fw/b1-new.bin", "x");
    const std::string b2 = LocalFile("fw/b2.bin", "x");
    fwtest::WriteFile(Temp / "first/index.xml", IndexXml({{"B1", {{"1.0.0", b1Old}}}}));
    fwtest::WriteFile(Temp / "second/index.xml", IndexXml({{"b1", {{"3.0.0", b1New}}}, {"B2", {{"2.1.0", b2}}}}));
    SetLocations(Manager, {Temp / "first", Temp / "second/"});
    Manager.RunIndexPass();
    EXPECT_EQ(LatestUrl(Manager, "B1"), b1Old);
    EXPECT_EQ(Latest(Manager, "b1"), 0x010000) << "ids match ignoring case";
    EXPECT_EQ(Latest(Manager, "B2"), 0x020100);
    EXPECT_EQ(Latest(Manager, "B3"), -1);
    EXPECT_TRUE(TempFilesLeft().empty()) << "fetched index files are removed";
}

TEST_F(IndexPass, EachClassKeepsItsFirstReachableReleaseOfEachVersion) {
    const std::string first = LocalFile("fw/first.bin", "x");
    const std::string second = LocalFile("fw/second.bin", "x");
    const std::string older = LocalFile("fw/older.bin", "x");
    const std::string index = LocalFile("index.xml", IndexXml({
        {"B1", {{"1.2.3", first}, {"1.2.3", second}, {"1.0.0", older}}},
        {"B2", {{"1.0.0", Temp / "fw/absent.bin"}, {"2.0.0", "fw/relative.bin"}}},
        {"B3", {{"1.0.0", older}, {"256.0.0", second}, {"1.0.300", second}}},
        {"B4", {{"1.0.0", older}, {"2.0.0", first, "<sha256>not a digest</sha256>"}}},
        {"B5", {{"1.0.0", "file://" + first}}},
    }));
    SetLocations(Manager, {index});
    Manager.RunIndexPass();
    EXPECT_EQ(LatestUrl(Manager, "B1"), first);
    EXPECT_EQ(Latest(Manager, "B1"), 0x010203);
    EXPECT_EQ(Latest(Manager, "B2"), -1) << "a class whose releases are all unreachable has none";
    EXPECT_EQ(Latest(Manager, "B3"), 0x010000) << "versions with parts beyond 255 are skipped";
    EXPECT_EQ(Latest(Manager, "B4"), 0x010000) << "a malformed digest refuses the release";
    EXPECT_EQ(LatestUrl(Manager, "B5"), "file://" + first);
}

TEST_F(IndexPass, AnIndexFromAWebServerListsOnlyWebReleases) {
    const std::string local = LocalFile("fw/local.bin", "x");
    const std::string digest = fwtest::DigestOf("x");
    Server.Serve("/fw/b1.bin", 200, "x");
    Server.Serve("/fw/b2.bin", 401, "x");
    Server.Serve("/fw/b3.bin", 404, "x");
    Server.Serve("/feed/index.xml", 200,
                 IndexXml({{"B1", {{"1.0.0", Server.Url("/fw/b1.bin"), digest}, {"2.0.0", local}, {"3.0.0", "file://" + local}}},
                           {"B2", {{"1.1.0", Server.Url("/fw/b2.bin"), digest}}},
                           {"B3", {{"1.0.0", Server.Url("/fw/b3.bin"), digest}}}}));
    SetLocations(Manager, {Server.Url("/feed")});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "B1"), 0x010000) << "a web index may not point at this system's files";
    EXPECT_EQ(Latest(Manager, "B2"), 0x010100) << "a 401 probe lists the release";
    EXPECT_EQ(Latest(Manager, "B3"), -1);
    EXPECT_EQ(Server.Hits("/feed/index.xml"), 1);
}

TEST_F(IndexPass, BadIndexFilesContributeNothingAndSpoilNoOtherLocation) {
    const std::string release = LocalFile("fw/good.bin", "x");
    const std::string good = IndexXml({{"GOOD", {{"1.0.0", release}}}});
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE releases [\n <!ENTITY a \"aaaaaaaaaa\">\n"
                             " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                             " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                             " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n]>\n<releases><class id=\"&f;\">"
                             "<firmware><version>1.0.0</version><url>" +
                             release + "</url></firmware></class></releases>";
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE releases [ <!ENTITY x SYSTEM \"file:///etc/passwd\"> ]>"
                                 "<releases><class id=\"&x;\"/></releases>";
    const std::vector<std::string> bad = {
        good.substr(0, good.size() / 2),                                     // truncated
        "",                                                                  // empty
        "<catalogue>" + good.substr(good.find("<releases>")) + "</catalogue>", // wrong root
        "<?xml version=\"1.0\"?><Releases><class id=\"BAD\"/></Releases>",   // root name is exact
        bomb,
        external,
        "not xml at all",
    };
    for (const std::string& content : bad) {
        const std::string badIndex = LocalFile("bad.xml", content);
        const std::string goodIndex = LocalFile("good.xml", good);
        SetLocations(Manager, {badIndex, Temp / "absent/index.xml", goodIndex});
        Manager.RunIndexPass();
        EXPECT_EQ(Latest(Manager, "GOOD"), 0x010000) << content.substr(0, 60);
        EXPECT_EQ(Latest(Manager, "BAD"), -1);
        EXPECT_TRUE(TempFilesLeft().empty());
    }
    const std::string huge = LocalFile("huge.xml", "<releases>" + std::string(5 * 1024 * 1024, ' ') + "</releases>");
    SetLocations(Manager, {huge});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "GOOD"), -1) << "a rebuilt catalogue replaces the last one whole";
}

TEST_F(IndexPass, UnansweredIndexRequestsContributeNothing) {
    const std::string release = LocalFile("fw/good.bin", "x");
    Server.Serve("/good/index.xml", 200,
                 IndexXml({{"GOOD", {{"1.0.0", Server.Url("/good.bin"), fwtest::DigestOf("x")}}}}));
    Server.Serve("/good.bin", 200, "x");
    Server.Serve("/fault/index.xml", 500, IndexXml({{"BAD", {{"1.0.0", Server.Url("/good.bin")}}}}));
    Server.CutShort("/short/index.xml", 4000, IndexXml({{"BAD", {{"1.0.0", Server.Url("/good.bin")}}}}));
    Server.ServeAfterGate("/slow/index.xml", 200, IndexXml({{"BAD", {{"1.0.0", Server.Url("/good.bin")}}}}));
    Server.Serve("/huge/index.xml", 200, std::string(5 * 1024 * 1024, ' ') + IndexXml({{"BAD", {}}}));
    SetLocations(Manager, {Server.Url("/fault/"), Server.Url("/short"), Server.Url("/slow"), Server.Url("/huge"),
                           Server.Url("/good")});
    Manager.RunIndexPass();
    Server.OpenGate();
    EXPECT_EQ(Latest(Manager, "GOOD"), 0x010000);
    EXPECT_EQ(Latest(Manager, "BAD"), -1);
    EXPECT_TRUE(TempFilesLeft().empty());
}

// What an index may list, by where it was read from; nothing here is probed.
TEST(IndexOrigin, ReleasesFollowTheIndexsSchemeAndNetwork) {
    const std::string digest(64, 'a');
    struct TCase {
        const char* Index;
        const char* Release;
        bool Digest;
        bool Listed;
    };
    const TCase cases[] = {
        {"/srv/feed/index.xml", "/srv/fw/b1.bin", false, true},
        {"/srv/feed/index.xml", "https://feeds.example/b1.bin", false, true},
        {"/srv/feed/index.xml", "http://feeds.example/b1.bin", false, false}, // plain http needs a digest
        {"/srv/feed/index.xml", "http://feeds.example/b1.bin", true, true},
        {"http://feeds.example/index.xml", "/srv/fw/b1.bin", true, false},
        {"http://feeds.example/index.xml", "https://cdn.example/b1.bin", false, true},
        {"https://feeds.example/index.xml", "https://cdn.example/b1.bin", false, true},
        {"https://feeds.example/index.xml", "http://cdn.example/b1.bin", true, false}, // no step down to http
        {"https://feeds.example/index.xml", "file:///srv/fw/b1.bin", true, false},
        {"https://feeds.example/index.xml", "https://127.0.0.1/b1.bin", false, false}, // public to loopback
        {"https://feeds.example/index.xml", "https://192.168.0.9/b1.bin", false, false},
        {"https://feeds.example/index.xml", "https://[::1]:8443/b1.bin", false, false},
        {"https://feeds.example/index.xml", "https://localhost/b1.bin", false, false},
        {"https://192.168.0.2/index.xml", "https://192.168.0.9/b1.bin", false, true}, // within the network
        {"http://127.0.0.1:8080/index.xml", "http://127.0.0.1:8080/b1.bin", true, true},
        {"https://feeds.example/index.xml", "https://user:pw@cdn.example/b1.bin", false, false},
        {"https://feeds.example/index.xml", "ftp://cdn.example/b1.bin", true, false},
    };
    for (const TCase& c : cases) {
        TFirmwareVersion release("1.0.0", c.Release);
        if (c.Digest)
            release.Sha256 = digest;
        EXPECT_EQ(TIndexOrigin::Of(c.Index).MayList(release), c.Listed) << c.Index << " lists " << c.Release;
    }
}

TEST_F(IndexPass, AnIndexOnAPublicServerProbesNothingOnThisMachine) {
    Server.Serve("/fw/b1.bin", 200, "x");
    const std::string xml = IndexXml({{"B1", {{"1.0.0", Server.Url("/fw/b1.bin"), fwtest::DigestOf("x")}}}});
    vcl::TXMLDocument document;
    document.LoadFromXML(xml);
    TIndexPass pass(nullptr, nullptr);
    TIndexReading reading{TIndexOrigin::Of("https://feeds.example/index.xml"), pass};
    const vcl::TXMLNode releases = document.GetDocumentNode().FindNode("releases");
    vcl::TXMLNode classElement;
    for (int i = 0; i < releases.GetChildCount() && !classElement; ++i)
        if (releases.GetChild(i).GetNodeType() == vcl::TNodeType::ntElement)
            classElement = releases.GetChild(i);
    ASSERT_TRUE(classElement);
    const auto fromPublic = TDeviceClass::FromElement(classElement, reading);
    EXPECT_EQ(fromPublic->GetReleaseCount(), 0);
    EXPECT_EQ(Server.Hits("/fw/b1.bin"), 0) << "nothing was asked of the loopback server";
    TIndexReading fromLoopback{TIndexOrigin::Of(Server.Url("/index.xml")), pass};
    EXPECT_EQ(TDeviceClass::FromElement(classElement, fromLoopback)->GetReleaseCount(), 1);
}

// A name is judged by what it resolves to when the client connects: a public index that names
// this machine through a public-looking name still gets nothing asked of it, while an index on
// this machine may name the same release.
TEST_F(IndexPass, AReleaseNameThatResolvesToThisMachineIsNotAskedForByAPublicIndex) {
    const std::string port = std::to_string(Server.Port());
    os::SetInternetResolveOverrides({"feeds.test:" + port + ":127.0.0.1", "firmware.test:" + port + ":127.0.0.1"});
    const std::string release = "http://firmware.test:" + port + "/fw/b1.bin";
    Server.Serve("/fw/b1.bin", 200, "x");
    Server.Serve("/public/index.xml", 200, IndexXml({{"B1", {{"1.0.0", release, fwtest::DigestOf("x")}}}}));
    Server.Serve("/local/index.xml", 200, IndexXml({{"B2", {{"1.0.0", release, fwtest::DigestOf("x")}}}}));
    SetLocations(Manager, {"http://feeds.test:" + port + "/public/index.xml"});
    Manager.RunIndexPass();
    EXPECT_EQ(Server.Hits("/public/index.xml"), 1) << "the index itself is the user's own choice";
    EXPECT_EQ(Latest(Manager, "B1"), -1);
    EXPECT_EQ(Server.Hits("/fw/b1.bin"), 0);
    TFirmwareVersion listedByPublic("1.0.0", release);
    listedByPublic.Sha256 = fwtest::Sha256Of("x");
    listedByPublic.Servers = TServers::PublicOnly;
    EXPECT_FALSE(listedByPublic.DownloadTo(Temp / "target.bin"));
    EXPECT_EQ(Server.Hits("/fw/b1.bin"), 0);

    SetLocations(Manager, {Server.Url("/local/index.xml")});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "B2"), 0x010000);
    EXPECT_GT(Server.Hits("/fw/b1.bin"), 0);
    os::SetInternetResolveOverrides({});
}

// Where only a proxy reaches the internet, the releases of an index on a public server are probed
// and fetched through the proxy, as the index itself was; those on this machine or a private
// network, by their address or by a name that resolves there, are asked of nobody, nor is a name
// that does not resolve here while the proxy runs on this machine, and each leaves the same line
// for the user.
TEST_F(IndexPass, AnIndexOnAPublicServerGetsItsReleasesThroughTheProxy) {
    ASSERT_EQ(os::LocateServer("fw.nowhere.example", 80), os::TServerPlace::Unresolved)
        << "this test needs a name that has no address here";
    testsupport::TLoopbackHttpServer& proxy = Server;
    os::SetInternetResolveOverrides({"fw.public.example:80:192.0.2.10", "fw.local.test:80:127.0.0.1"});
    const rtl::TScopeExit resolveAsUsual([] { os::SetInternetResolveOverrides({}); });
    const testsupport::TEnvironmentVariable viaProxy("http_proxy", proxy.ProxyAddress());
    const std::string index = "http://fw.public.example/pub-index.xml";
    const std::string release = "http://fw.public.example/priv/19";
    const std::string loopback = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/priv/17";
    const std::string privateAddress = "http://10.1.2.3/priv/18";
    const std::string localName = "http://fw.local.test/priv/20";
    // The proxy runs on this machine: it could resolve the name to this machine.
    const std::string unresolved = "http://fw.nowhere.example/priv/21";
    const std::string digest = fwtest::DigestOf("x");
    proxy.Serve(index, 200,
                IndexXml({{"B1", {{"1.9.0", release, digest}}},
                          {"B2", {{"1.7.0", loopback, digest}}},
                          {"B3", {{"1.8.0", privateAddress, digest}}},
                          {"B4", {{"2.0.0", localName, digest}}},
                          {"B5", {{"2.1.0", unresolved, digest}}}}));
    proxy.Serve(release, 200, "x");
    SetLocations(Manager, {index});
    Manager.RunIndexPass();

    EXPECT_EQ(Latest(Manager, "B1"), 0x010900);
    for (const char* id : {"B2", "B3", "B4", "B5"})
        EXPECT_EQ(Latest(Manager, id), -1) << id;
    EXPECT_EQ(proxy.Targets(), (std::vector<std::string>{index, release})) << "the index, then the probe";
    const auto skipped = [&](const std::string& version, const std::string& id, const std::string& url) {
        return "Firmware release " + version + " of board class \"" + id + "\" at " + url + ", listed by " + index +
               ", was skipped: an index on a public server may not name this machine or a private network.";
    };
    EXPECT_EQ(
        Manager.TakeNotes(),
        (std::vector<std::string>{skipped("1.7.0", "B2", loopback), skipped("1.8.0", "B3", privateAddress),
                                  skipped("2.0.0", "B4", localName), skipped("2.1.0", "B5", unresolved)}));
    const std::unique_ptr<TFirmwareVersion> latest = Manager.GetLatest("B1");
    ASSERT_TRUE(latest);
    EXPECT_TRUE(latest->DownloadTo(Temp / "b1.bin"));
    EXPECT_EQ(fwtest::ReadFile(Temp / "b1.bin"), "x");
    EXPECT_EQ(proxy.Targets(), (std::vector<std::string>{index, release, release, release}))
        << "the download probes and fetches through the proxy";
}

// Every release a pass refuses to list, and every location that gives no index, leaves one line
// for the user, once.
TEST_F(IndexPass, SkippedReleasesAndIndexesLeaveOneLineEach) {
    const std::string digest = fwtest::DigestOf("x");
    Server.Serve("/fw/b1.bin", 200, "x");
    Server.Serve("/feed/index.xml", 200,
                 IndexXml({{"B1", {{"1.0.0", Server.Url("/fw/b1.bin")}, {"1.1.0", Server.Url("/fw/b1.bin"), digest}}},
                           {"B2", {{"2.0.0", "/srv/fw/b2.bin", digest}}}}));
    Server.Serve("/html/index.xml", 200, "<html>not an index</html>");
    Server.Serve("/gone/index.xml", 404, "");
    const std::string feed = Server.Url("/feed/index.xml");
    SetLocations(Manager, {feed, Server.Url("/html/index.xml"), Server.Url("/gone/index.xml")});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "B1"), 0x010100) << "the release with a digest is listed";
    const std::vector<std::string> expected = {
        "Firmware index " + Server.Url("/gone/index.xml") + " was skipped: it could not be read.",
        "Firmware release 1.0.0 of board class \"B1\" at " + Server.Url("/fw/b1.bin") + ", listed by " + feed +
            ", was skipped: it is offered over plain http without a \"sha256\" digest of its file.",
        "Firmware release 2.0.0 of board class \"B2\" at /srv/fw/b2.bin, listed by " + feed +
            ", was skipped: an index on a web server may not name files of this system.",
        "Firmware index " + Server.Url("/html/index.xml") +
            " was skipped: it is no XML document with a \"releases\" element.",
    };
    EXPECT_EQ(Manager.TakeNotes(), expected);
    Manager.RunIndexPass();
    EXPECT_TRUE(Manager.TakeNotes().empty()) << "a line is given once";
}

// Over TLS on loopback, with a certificate the test makes and trusts.
TEST_F(IndexPass, AnIndexReadOverHttpsGetsItsReleasesOverHttpsOnly) {
    testsupport::TLoopbackHttpServer secure(testsupport::TLoopbackHttpServer::TScheme::Https);
    os::SetInternetTrustedCertificates(secure.CertificateFile());
    const std::string digest = fwtest::DigestOf("x");
    secure.Serve("/fw/b1.bin", 200, "x");
    Server.Serve("/fw/plain.bin", 200, "x");
    secure.Redirect("/fw/b3.bin", Server.Url("/fw/plain.bin"));
    secure.Serve("/feed/index.xml", 200,
                 IndexXml({{"B1", {{"1.0.0", secure.Url("/fw/b1.bin")}}},
                           {"B2", {{"1.0.0", Server.Url("/fw/plain.bin"), digest}}},
                           {"B3", {{"1.0.0", secure.Url("/fw/b3.bin"), digest}}}}));
    secure.Redirect("/moved/index.xml", Server.Url("/plain/index.xml"));
    Server.Serve("/plain/index.xml", 200, IndexXml({{"P1", {{"1.0.0", Server.Url("/fw/plain.bin"), digest}}}}));
    SetLocations(Manager, {secure.Url("/feed"), secure.Url("/moved")});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "B1"), 0x010000);
    EXPECT_EQ(Latest(Manager, "B2"), -1) << "an https index lists no plain http release";
    EXPECT_EQ(Latest(Manager, "B3"), -1) << "nor one that redirects to plain http";
    EXPECT_EQ(Latest(Manager, "P1"), -1) << "an https location is not read over plain http";
    EXPECT_EQ(Server.Hits("/plain/index.xml"), 0);
    EXPECT_EQ(Server.Hits("/fw/plain.bin"), 0);
    const std::string target = Temp / "target.bin";
    TFirmwareVersion redirected("1.0.0", secure.Url("/fw/b3.bin"));
    EXPECT_FALSE(redirected.DownloadTo(target));
    EXPECT_EQ(Server.Hits("/fw/plain.bin"), 0);
    EXPECT_TRUE(TFirmwareVersion("1.0.0", secure.Url("/fw/b1.bin")).DownloadTo(target));
    EXPECT_EQ(fwtest::ReadFile(target), "x");
    os::SetInternetTrustedCertificates("");
}

TEST_F(IndexPass, AnIndexFileIsReadOnlyUpToItsCapsAndAPassProbesOnlyUpToItsBudget) {
    const std::string release = LocalFile("fw/b.bin", "x");
    // Classes: one more than the cap, each with one local release.
    std::vector<fwtest::TClass> classes;
    for (int i = 0; i <= kMaxIndexClasses; ++i)
        classes.push_back({"C" + std::to_string(i), {{"1.0.0", release}}});
    // Releases: one class listing more than the cap, versions rising.
    std::vector<fwtest::TRelease> many;
    for (int i = 0; i < kMaxIndexReleases + 50; ++i)
        many.push_back({std::to_string(i / 256) + "." + std::to_string(i % 256) + ".0", release});
    // Probes: more web classes than the budget, on the loopback server.
    Server.Serve("/fw/w.bin", 200, "x");
    std::vector<fwtest::TClass> web;
    for (int i = 0; i < kMaxPassProbes + 20; ++i)
        web.push_back({"W" + std::to_string(i), {{"1.0.0", Server.Url("/fw/w.bin"), fwtest::DigestOf("x")}}});
    SetLocations(Manager, {LocalFile("classes.xml", IndexXml(classes)), LocalFile("many.xml", IndexXml({{"MANY", many}})),
                           LocalFile("web.xml", IndexXml(web))});
    Manager.RunIndexPass();
    EXPECT_EQ(Latest(Manager, "C" + std::to_string(kMaxIndexClasses - 1)), 0x010000);
    EXPECT_EQ(Latest(Manager, "C" + std::to_string(kMaxIndexClasses)), -1) << "beyond the classes' cap";
    const int last = kMaxIndexReleases - 1;
    EXPECT_EQ(Latest(Manager, "MANY"), TFirmwareVersion::ParseVersion(std::to_string(last / 256) + "." +
                                                                        std::to_string(last % 256) + ".0"))
        << "the releases after the cap are not read";
    EXPECT_EQ(Server.Hits("/fw/w.bin"), kMaxPassProbes);
    EXPECT_EQ(Latest(Manager, "W" + std::to_string(kMaxPassProbes - 1)), 0x010000);
    EXPECT_EQ(Latest(Manager, "W" + std::to_string(kMaxPassProbes)), -1) << "beyond the probes' budget";
}

TEST_F(IndexPass, BlankLinesOfTheProviderListAreDropped) {
    Manager.SetLocationsText("http://feeds.example/a\r\n\r\n   \n\t\nhttp://feeds.example/b\n\n");
    rtl::TStringList locations;
    Manager.GetLocations(locations);
    ASSERT_EQ(locations.GetCount(), 2);
    EXPECT_EQ(locations[0], "http://feeds.example/a/index.xml");
    EXPECT_EQ(locations[1], "http://feeds.example/b/index.xml");
}

TEST_F(IndexPass, LocationsAreKeptNormalisedInTheUsersOrder) {
    Manager.SetLocationsText("http://feeds.example/b\r\n" + Temp.Path() + "\nhttp://feeds.example/a/\n");
    rtl::TStringList locations;
    Manager.GetLocations(locations);
    ASSERT_EQ(locations.GetCount(), 3);
    EXPECT_EQ(locations[0], "http://feeds.example/b/index.xml");
    EXPECT_EQ(locations[1], Temp / "index.xml");
    EXPECT_EQ(locations[2], "http://feeds.example/a/index.xml");
}

} // namespace
} // namespace gorvik
