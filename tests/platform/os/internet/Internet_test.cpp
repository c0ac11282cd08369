#include "os/internet/Internet.h"

#include "InternetTestSupport.h"
#include "common/EnvironmentVariable.h"
#include "common/LoopbackHttpServer.h"
#include "os/LastError.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace os;
using internettest::Internet;
using internettest::THandle;
using internettest::TResolveOverrides;
using testsupport::TLoopbackHttpServer;

// ---- Splitting addresses ---------------------------------------------------------------------

struct TCrackCase {
    const char* Url;
    DWORD Flags;
    INTERNET_SCHEME Scheme;
    const char* Host;
    INTERNET_PORT Port;
    const char* User;
    const char* Path;
    const char* Extra;
};

class CrackUrl : public ::testing::TestWithParam<TCrackCase> {};

TEST_P(CrackUrl, SplitsEveryPart) {
    const TCrackCase& c = GetParam();
    char scheme[32], host[256], user[128], password[128], path[2048], extra[1024];
    URL_COMPONENTSA parts;
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof scheme;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof user;
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof password;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof extra;
    ASSERT_TRUE(InternetCrackUrlA(c.Url, 0, c.Flags, &parts)) << c.Url;
    EXPECT_EQ(parts.nScheme, c.Scheme);
    EXPECT_STREQ(host, c.Host);
    EXPECT_EQ(parts.nPort, c.Port);
    EXPECT_STREQ(user, c.User);
    EXPECT_STREQ(path, c.Path);
    EXPECT_EQ(parts.dwUrlPathLength, std::string(c.Path).size());
    EXPECT_STREQ(extra, c.Extra);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CrackUrl,
    ::testing::Values(
        TCrackCase{"http://feeds.example/boards/index.xml", 0, INTERNET_SCHEME_HTTP, "feeds.example", 80, "",
                   "/boards/index.xml", ""},
        TCrackCase{"https://feeds.example/index.xml", 0, INTERNET_SCHEME_HTTPS, "feeds.example", 443, "",
                   "/index.xml", ""},
        TCrackCase{"http://feeds.example:8080/a?x=1#top", 0, INTERNET_SCHEME_HTTP, "feeds.example", 8080, "", "/a",
                   "?x=1#top"},
        TCrackCase{"http://kim:secret@feeds.example/", 0, INTERNET_SCHEME_HTTP, "feeds.example", 80, "kim", "/", ""},
        TCrackCase{"http://feeds.example", 0, INTERNET_SCHEME_HTTP, "feeds.example", 80, "", "/", ""},
        TCrackCase{"http://feeds.example/a%20b.bin", 0, INTERNET_SCHEME_HTTP, "feeds.example", 80, "",
                   "/a%20b.bin", ""},
        TCrackCase{"http://feeds.example/a%20b.bin", ICU_DECODE, INTERNET_SCHEME_HTTP, "feeds.example", 80, "",
                   "/a b.bin", ""},
        TCrackCase{"file:///srv/feeds/index.xml", 0, INTERNET_SCHEME_FILE, "", 0, "", "/srv/feeds/index.xml",
                   ""}));

TEST(CrackUrlErrors, BadAddressesAndSmallBuffersAreRefusedWithTheReason) {
    struct TCase {
        const char* Url;
        DWORD Error;
    };
    const TCase cases[] = {
        {"feeds.example/index.xml", ERROR_INTERNET_INVALID_URL},
        {"http://feeds.example/a b", ERROR_INTERNET_INVALID_URL},
        {"http://feeds.example/a\r\nX-Evil: 1", ERROR_INTERNET_INVALID_URL},
        {"http://feeds.example:99999/", ERROR_INTERNET_INVALID_URL},
        {"gopher://feeds.example/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"", ERROR_INTERNET_INVALID_URL},
    };
    for (const TCase& c : cases) {
        char host[256];
        URL_COMPONENTSA parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = sizeof host;
        SetLastError(0);
        EXPECT_FALSE(InternetCrackUrlA(c.Url, 0, 0, &parts)) << c.Url;
        EXPECT_EQ(GetLastError(), c.Error) << c.Url;
    }
    char tiny[4];
    URL_COMPONENTSA parts;
    parts.lpszHostName = tiny;
    parts.dwHostNameLength = sizeof tiny;
    EXPECT_FALSE(InternetCrackUrlA("http://feeds.example/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(parts.dwHostNameLength, std::string("feeds.example").size() + 1);
}

// ---- Requests against the loopback server ----------------------------------------------------------

TEST_F(Internet, AnswersOfEveryStatusAreReadWithTheirBodies) {
    struct TCase {
        const char* Path;
        int Status;
        const char* Body;
    };
    const TCase cases[] = {
        {"/ok", 200, "firmware bytes"}, {"/denied", 401, "who are you"}, {"/missing", 404, "not here"},
        {"/broken", 500, "server fault"}, {"/empty", 204, ""},
    };
    for (const TCase& c : cases)
        Server.Serve(c.Path, c.Status, c.Body);
    THandle connection(InternetConnectA(Session.Value, "127.0.0.1", static_cast<INTERNET_PORT>(Server.Port()),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_TRUE(connection.Value);
    for (const TCase& c : cases) {
        THandle request(HttpOpenRequestA(connection.Value, "GET", c.Path, nullptr, nullptr, nullptr, 0, 0));
        ASSERT_TRUE(request.Value) << c.Path;
        ASSERT_TRUE(HttpSendRequestA(request.Value, nullptr, 0, nullptr, 0)) << c.Path << " " << GetLastError();
        EXPECT_EQ(Status(request.Value), c.Status) << c.Path;
        std::string body;
        DWORD error = 0;
        EXPECT_TRUE(ReadAll(request.Value, body, error)) << c.Path << " " << error;
        EXPECT_EQ(body, c.Body) << c.Path;
    }
}

TEST_F(Internet, TheStatusComesAsTextWithItsLengthAndTheNeededSize) {
    Server.Serve("/denied", 401, "");
    const std::string url = Server.Url("/denied");
    THandle request(InternetOpenUrlA(Session.Value, url.c_str(), nullptr, 0, INTERNET_FLAG_NO_UI, 0));
    ASSERT_TRUE(request.Value);
    char text[513];
    DWORD length = sizeof text;
    ASSERT_TRUE(HttpQueryInfoA(request.Value, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
    EXPECT_STREQ(text, "401");
    EXPECT_EQ(length, 3u);
    char small[2];
    length = sizeof small;
    EXPECT_FALSE(HttpQueryInfoA(request.Value, HTTP_QUERY_STATUS_CODE, small, &length, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(length, 4u);
}

TEST_F(Internet, LargeBodiesStreamWhole) {
    std::string large(300000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 251);
    Server.Serve("/large", 200, large);
    const std::string url = Server.Url("/large");
    THandle request(InternetOpenUrlA(Session.Value, url.c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.Value);
    std::string body;
    DWORD error = 0;
    ASSERT_TRUE(ReadAll(request.Value, body, error)) << error;
    EXPECT_TRUE(body == large);
}

TEST_F(Internet, ChunkedBodiesAreJoinedAndABrokenOneFailsTheRead) {
    Server.Chunked("/whole", {"first ", "second ", "third"});
    Server.Chunked("/broken", {"first ", "second "}, false);
    std::string body;
    DWORD error = 0;
    {
        THandle request(InternetOpenUrlA(Session.Value, Server.Url("/whole").c_str(), nullptr, 0, 0, 0));
        ASSERT_TRUE(request.Value);
        EXPECT_TRUE(ReadAll(request.Value, body, error));
        EXPECT_EQ(body, "first second third");
    }
    THandle request(InternetOpenUrlA(Session.Value, Server.Url("/broken").c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.Value);
    EXPECT_FALSE(ReadAll(request.Value, body, error));
    EXPECT_NE(error, 0u);
}

TEST_F(Internet, ABodyShorterThanAnnouncedFailsTheRead) {
    Server.CutShort("/short", 1000, "only a part");
    THandle request(InternetOpenUrlA(Session.Value, Server.Url("/short").c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.Value);
    std::string body;
    DWORD error = 0;
    EXPECT_FALSE(ReadAll(request.Value, body, error));
    EXPECT_EQ(error, ERROR_INTERNET_CONNECTION_ABORTED);
}

TEST_F(Internet, ASilentServerEndsTheRequestAfterTheReceiveTimeOut) {
    Server.ServeAfterGate("/slow", 200, "late");
    const DWORD receiveMs = 300;
    ASSERT_TRUE(InternetSetOptionA(Session.Value, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs));
    SetLastError(0);
    THandle request(InternetOpenUrlA(Session.Value, Server.Url("/slow").c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(request.Value);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
    Server.OpenGate();
}

TEST_F(Internet, RedirectsAreFollowedToHttpOnlyAndNotForever) {
    Server.Serve("/target", 200, "moved here");
    Server.Redirect("/moved", "/target");
    Server.Redirect("/loop", "/loop");
    Server.Redirect("/to-file", "file:///etc/passwd");
    std::string body;
    DWORD error = 0;
    {
        THandle request(InternetOpenUrlA(Session.Value, Server.Url("/moved").c_str(), nullptr, 0, 0, 0));
        ASSERT_TRUE(request.Value);
        EXPECT_EQ(Status(request.Value), 200);
        EXPECT_TRUE(ReadAll(request.Value, body, error));
        EXPECT_EQ(body, "moved here");
    }
    THandle loop(InternetOpenUrlA(Session.Value, Server.Url("/loop").c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(loop.Value);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_REDIRECT_FAILED);
    EXPECT_LE(Server.Hits("/loop"), 6);
    THandle toFile(InternetOpenUrlA(Session.Value, Server.Url("/to-file").c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(toFile.Value);
}

TEST_F(Internet, ARedirectIsReportedAsSuchWhenNotToBeFollowed) {
    Server.Redirect("/moved", "/target", 301);
    THandle connection(InternetConnectA(Session.Value, "127.0.0.1", static_cast<INTERNET_PORT>(Server.Port()),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    THandle request(HttpOpenRequestA(connection.Value, "GET", "/moved", nullptr, nullptr, nullptr,
                                     INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
    ASSERT_TRUE(HttpSendRequestA(request.Value, nullptr, 0, nullptr, 0));
    EXPECT_EQ(Status(request.Value), 301);
}

TEST_F(Internet, HttpsIsSpokenWhereAskedAndNeverFallsBackToPlainHttp) {
    Server.Serve("/index.xml", 200, "<releases/>");
    THandle connection(InternetConnectA(Session.Value, "127.0.0.1", static_cast<INTERNET_PORT>(Server.Port()),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    THandle request(HttpOpenRequestA(connection.Value, "GET", "/index.xml", nullptr, nullptr, nullptr,
                                     INTERNET_FLAG_SECURE, 0));
    ASSERT_TRUE(request.Value);
    EXPECT_FALSE(HttpSendRequestA(request.Value, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_SEC_CERT_ERRORS);
    EXPECT_EQ(Server.Hits("/index.xml"), 0);
}

TEST_F(Internet, NoServerOnThePortIsACannotConnect) {
    int freePort = 0;
    {
        TLoopbackHttpServer other;
        freePort = other.Port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(freePort) + "/";
    THandle request(InternetOpenUrlA(Session.Value, url.c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(request.Value);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

// The address a name resolves to decides, not the name: a session for public servers only does
// not connect to this machine, be it named by a public-looking name, by its address or reached
// through a redirect; an ordinary session reaches the same server by the same name.
TEST_F(Internet, ASessionForPublicServersOnlyRefusesANameThatResolvesToThisMachine) {
    Server.Serve("/fw.bin", 200, "firmware");
    Server.Redirect("/moved", "/fw.bin");
    const std::string port = std::to_string(Server.Port());
    const TResolveOverrides overrides({"firmware.test:" + port + ":127.0.0.1"});
    const std::string byName = "http://firmware.test:" + port + "/fw.bin";
    {
        THandle request(InternetOpenUrlA(Session.Value, byName.c_str(), nullptr, 0, 0, 0));
        ASSERT_TRUE(request.Value) << GetLastError();
        EXPECT_EQ(Status(request.Value), 200);
    }
    ASSERT_EQ(Server.Hits("/fw.bin"), 1);
    const DWORD on = 1;
    ASSERT_TRUE(InternetSetOptionA(Session.Value, INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &on, sizeof on));
    for (const std::string& url : {byName, Server.Url("/fw.bin"), "http://firmware.test:" + port + "/moved"}) {
        THandle refused(InternetOpenUrlA(Session.Value, url.c_str(), nullptr, 0, 0, 0));
        EXPECT_FALSE(refused.Value) << url;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT) << url;
    }
    EXPECT_EQ(Server.Hits("/fw.bin"), 1);
    EXPECT_EQ(Server.Hits("/moved"), 0);
}

// Where a server's name leads: an address in any spelling the client connects to, a "localhost"
// name, and a name by every address it resolves to; a name with no address here is unresolved.
TEST(ServerPlace, AddressesAndNamesAreJudgedByEveryAddressTheyLeadTo) {
    const TResolveOverrides overrides({"fw.local.test:80:127.0.0.1", "fw.mixed.test:80:192.0.2.7,[fd00::9]",
                                       "fw.cdn.test:80:192.0.2.8,[2001:db8::8]", "fw.cdn.test:8080:10.0.0.8"});
    const struct {
        const char* Host;
        INTERNET_PORT Port;
        TServerPlace Place;
    } cases[] = {
        {"127.0.0.1", 80, TServerPlace::LocalNetwork},   {"127.1", 80, TServerPlace::LocalNetwork},
        {"2130706433", 80, TServerPlace::LocalNetwork},  {"0x7f.1", 80, TServerPlace::LocalNetwork},
        {"10.1.2.3", 80, TServerPlace::LocalNetwork},    {"169.254.1.1", 80, TServerPlace::LocalNetwork},
        {"[::1]", 80, TServerPlace::LocalNetwork},       {"::ffff:192.168.0.1", 80, TServerPlace::LocalNetwork},
        {"[fe80::1]", 80, TServerPlace::LocalNetwork},   {"LocalHost.", 80, TServerPlace::LocalNetwork},
        {"boards.localhost", 80, TServerPlace::LocalNetwork}, {"192.0.2.1", 80, TServerPlace::Public},
        {"[2001:db8::1]", 80, TServerPlace::Public},     {"FW.Local.Test", 80, TServerPlace::LocalNetwork},
        {"fw.mixed.test", 80, TServerPlace::LocalNetwork}, {"fw.cdn.test", 80, TServerPlace::Public},
        {"fw.cdn.test", 8080, TServerPlace::LocalNetwork}, {"fw.public.example", 80, TServerPlace::Unresolved},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocateServer(c.Host, c.Port), c.Place) << c.Host << ":" << c.Port;
    EXPECT_EQ(LocateServer("fw.public.example", 80, [] { return true; }), TServerPlace::Stopped);
    EXPECT_EQ(LocateServer("127.0.0.1", 80, [] { return true; }), TServerPlace::LocalNetwork)
        << "an address needs no resolver";
}

// A session for public servers only keeps the environment's proxy: a name that resolves here to
// public addresses only is asked of the proxy, redirects too, each judged where it leads; a server
// on this machine or a private network, by its address or by its name, is asked of nobody, nor is
// a name that does not resolve here, which a proxy on this machine could resolve to this machine.
// Of a redirect with two places the first is followed, as it is judged. Without a proxy the name
// that does not resolve is not reached at all.
TEST_F(Internet, ASessionForPublicServersOnlyGoesThroughTheProxyToPublicServersAlone) {
    ASSERT_EQ(LocateServer("fw.nowhere.example", 80), TServerPlace::Unresolved)
        << "this test needs a name that has no address here";
    TLoopbackHttpServer& proxy = Server;
    proxy.Serve("http://fw.public.example/priv/19", 200, "release 19");
    proxy.Serve("http://fw.cdn.test/priv/20", 200, "release 20");
    proxy.Serve("http://fw.public.example/fine", 200, "fine");
    proxy.Serve("http://10.9.9.9/secret", 200, "secret");
    proxy.Redirect("http://fw.public.example/moved", "/priv/19");
    proxy.Redirect("http://fw.public.example/to-private", "http://10.9.9.9/fw.bin");
    proxy.Redirect("http://fw.public.example/to-local-name", "http://fw.local.test/fw.bin");
    proxy.Redirect("http://fw.public.example/to-nowhere", "http://fw.nowhere.example/fw.bin");
    proxy.Redirect("http://fw.public.example/loop", "/loop");
    proxy.Redirect("http://fw.public.example/to-file", "file:///etc/passwd");
    proxy.RedirectWithLocations("http://fw.public.example/two-places",
                                {"http://10.9.9.9/secret", "http://fw.public.example/fine"});
    proxy.RedirectWithLocations("http://fw.public.example/two-places-public-first",
                                {"http://fw.public.example/fine", "http://10.9.9.9/secret"});
    const std::string port = std::to_string(proxy.Port());
    const TResolveOverrides overrides({"fw.public.example:80:192.0.2.10", "fw.local.test:80:127.0.0.1",
                                       "fw.mixed.test:80:192.0.2.7,10.0.0.9", "fw.cdn.test:80:192.0.2.8"});
    const testsupport::TEnvironmentVariable viaProxy("http_proxy", proxy.ProxyAddress());
    const DWORD on = 1;
    ASSERT_TRUE(InternetSetOptionA(Session.Value, INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &on, sizeof on));

    const struct {
        std::string Url;
        DWORD Error; // 0: answered with the body
        const char* Body;
    } cases[] = {
        {"http://fw.public.example/priv/19", 0, "release 19"},
        {"http://fw.cdn.test/priv/20", 0, "release 20"},
        {"http://fw.public.example/moved", 0, "release 19"},
        {"http://127.0.0.1:" + port + "/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://10.1.2.3/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://[::1]:" + port + "/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://2130706433:" + port + "/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://localhost:" + port + "/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.local.test/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.mixed.test/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.nowhere.example/priv/19", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.public.example/to-private", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.public.example/to-local-name", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.public.example/to-nowhere", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.public.example/two-places", ERROR_INTERNET_CANNOT_CONNECT, ""},
        {"http://fw.public.example/two-places-public-first", 0, "fine"},
        {"http://fw.public.example/loop", ERROR_INTERNET_REDIRECT_FAILED, ""},
        {"http://fw.public.example/to-file", ERROR_INTERNET_UNRECOGNIZED_SCHEME, ""},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        THandle request(InternetOpenUrlA(Session.Value, c.Url.c_str(), nullptr, 0, 0, 0));
        if (c.Error) {
            EXPECT_FALSE(request.Value) << c.Url;
            EXPECT_EQ(GetLastError(), c.Error) << c.Url;
            continue;
        }
        ASSERT_TRUE(request.Value) << c.Url << ": " << GetLastError();
        std::string body;
        DWORD error = 0;
        EXPECT_TRUE(ReadAll(request.Value, body, error)) << c.Url << ": " << error;
        EXPECT_EQ(body, c.Body) << c.Url;
    }
    std::vector<std::string> asked = {
        "http://fw.public.example/priv/19",    "http://fw.cdn.test/priv/20",
        "http://fw.public.example/moved",      "http://fw.public.example/priv/19",
        "http://fw.public.example/to-private", "http://fw.public.example/to-local-name",
        "http://fw.public.example/to-nowhere", "http://fw.public.example/two-places",
        "http://fw.public.example/two-places-public-first", "http://fw.public.example/fine"};
    asked.insert(asked.end(), 6, "http://fw.public.example/loop"); // the first and five redirects
    asked.push_back("http://fw.public.example/to-file");
    EXPECT_EQ(proxy.Targets(), asked);

    const testsupport::TEnvironmentVariable noProxy("http_proxy", std::nullopt);
    const testsupport::TEnvironmentVariable noneForAll("all_proxy", std::nullopt);
    const testsupport::TEnvironmentVariable noneForAllUpper("ALL_PROXY", std::nullopt);
    THandle direct(InternetOpenUrlA(Session.Value, "http://fw.nowhere.example/priv/19", nullptr, 0, 0, 0));
    EXPECT_FALSE(direct.Value);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
    EXPECT_EQ(proxy.Targets(), asked);
}

// A request for public servers only sends the caller's credentials to the server asked and to the
// places it redirects to on that server alone: once a redirect leads to another host or port, the
// Authorization, Cookie and Proxy-Authorization lines stay behind, and the other lines go on.
TEST_F(Internet, ThePublicOnlyRequestsCredentialsStayWithTheServerAsked) {
    TLoopbackHttpServer& proxy = Server;
    proxy.Redirect("http://fw.public.example/same-server", "/fw.bin");
    proxy.Redirect("http://fw.public.example/other-host", "http://fw.cdn.test/fw.bin");
    proxy.Redirect("http://fw.public.example/other-port", "http://fw.public.example:8080/fw.bin");
    proxy.Redirect("http://fw.public.example/there-and-back", "http://fw.cdn.test/back");
    proxy.Redirect("http://fw.cdn.test/back", "http://fw.public.example/home");
    for (const char* target : {"http://fw.public.example/fw.bin", "http://fw.cdn.test/fw.bin",
                               "http://fw.public.example:8080/fw.bin", "http://fw.public.example/home"})
        proxy.Serve(target, 200, "release");
    const TResolveOverrides overrides({"fw.public.example:80:192.0.2.10", "fw.public.example:8080:192.0.2.10",
                                       "fw.cdn.test:80:192.0.2.8"});
    const testsupport::TEnvironmentVariable viaProxy("http_proxy", proxy.ProxyAddress());
    const DWORD on = 1;
    ASSERT_TRUE(InternetSetOptionA(Session.Value, INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &on, sizeof on));
    const char* lines = "Authorization: Bearer t0ken\r\ncookie: session=s3cret\r\n"
                        "Proxy-Authorization: Basic cHJveHk=\r\nX-Board-Class: tr";
    const struct {
        const char* Url;
        const char* Reached;
        bool Credentials;
    } cases[] = {
        {"http://fw.public.example/same-server", "http://fw.public.example/fw.bin", true},
        {"http://fw.public.example/other-host", "http://fw.cdn.test/fw.bin", false},
        {"http://fw.public.example/other-port", "http://fw.public.example:8080/fw.bin", false},
        {"http://fw.public.example/there-and-back", "http://fw.public.example/home", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Url);
        THandle request(InternetOpenUrlA(Session.Value, c.Url, lines, 0, 0, 0));
        ASSERT_TRUE(request.Value) << GetLastError();
        EXPECT_EQ(Status(request.Value), 200);
        EXPECT_EQ(proxy.HeaderValues(c.Url, "Cookie"), std::vector<std::string>{"session=s3cret"});
        const auto expected = [&](const char* value) {
            return c.Credentials ? std::vector<std::string>{value} : std::vector<std::string>{};
        };
        EXPECT_EQ(proxy.HeaderValues(c.Reached, "Authorization"), expected("Bearer t0ken"));
        EXPECT_EQ(proxy.HeaderValues(c.Reached, "Cookie"), expected("session=s3cret"));
        EXPECT_EQ(proxy.HeaderValues(c.Reached, "Proxy-Authorization"), expected("Basic cHJveHk="));
        EXPECT_EQ(proxy.HeaderValues(c.Reached, "X-Board-Class"), std::vector<std::string>{"tr"});
    }
}

TEST(LocalNetworkAddress, LoopbackPrivateAndLinkLocalAddressesAreLocal) {
    const struct {
        const char* Address;
        bool Local;
    } cases[] = {
        {"127.0.0.1", true}, {"10.1.2.3", true},    {"172.16.0.1", true},  {"172.32.0.1", false},
        {"192.168.1.1", true}, {"169.254.9.9", true}, {"100.64.0.1", true}, {"100.128.0.1", false},
        {"0.0.0.0", true},   {"8.8.4.4", false},    {"::1", true},         {"::", true},
        {"fd00::1", true},   {"fe80::1", true},     {"::ffff:10.0.0.1", true}, {"::ffff:9.9.9.9", false},
        {"2001:db8::1", false},
    };
    for (const auto& c : cases) {
        unsigned char bytes[16] = {};
        const bool v4 = inet_pton(AF_INET, c.Address, bytes) == 1;
        ASSERT_TRUE(v4 || inet_pton(AF_INET6, c.Address, bytes) == 1) << c.Address;
        EXPECT_EQ(IsLocalNetworkAddress(bytes, v4 ? 4 : 16), c.Local) << c.Address;
    }
    const unsigned char five[5] = {127, 0, 0, 1, 0};
    EXPECT_FALSE(IsLocalNetworkAddress(five, sizeof five));
}

TEST_F(Internet, PartsThatCouldChangeTheRequestAreRefused) {
    THandle connection(InternetConnectA(Session.Value, "127.0.0.1", static_cast<INTERNET_PORT>(Server.Port()),
                                        nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    for (const char* object : {"/a\r\nHost: elsewhere", "/a b", "relative"}) {
        EXPECT_FALSE(HttpOpenRequestA(connection.Value, "GET", object, nullptr, nullptr, nullptr, 0, 0)) << object;
        EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
    }
    EXPECT_FALSE(HttpOpenRequestA(connection.Value, "DELETE", "/a", nullptr, nullptr, nullptr, 0, 0));
    THandle request(HttpOpenRequestA(connection.Value, "GET", "/a", nullptr, nullptr, nullptr, 0, 0));
    EXPECT_FALSE(HttpSendRequestA(request.Value, "X-One: 1\r\nX-Two: 2\rX-Three: 3", 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InternetConnectA(Session.Value, "127.0.0.1", 80, "kim", "secret", INTERNET_SERVICE_HTTP, 0, 0));
}

TEST_F(Internet, HandlesAreCheckedForLifeAndKind) {
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD read = 5;
    char byte;
    EXPECT_FALSE(InternetReadFile(Session.Value, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_EQ(read, 0u);
    HINTERNET closed = InternetOpenA("x", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_TRUE(InternetCloseHandle(closed));
    EXPECT_FALSE(InternetConnectA(closed, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Limits of a whole transfer, and cancelling from another thread ----------------------------------

// Reads until the request fails; false when it is still receiving after `most` bytes, which a
// dripping server reaches only when no limit ended the request.
bool ReadsUntilFailure(HINTERNET request, size_t most, DWORD& error) {
    char byte = 0;
    for (size_t received = 0; received <= most;) {
        DWORD read = 0;
        if (!InternetReadFile(request, &byte, 1, &read)) {
            error = GetLastError();
            return true;
        }
        if (read == 0)
            return false;
        received += read;
    }
    return false;
}

TEST_F(Internet, ADrippingServerIsCutOffByTheTransferTimeOutOrTheLowestSpeed) {
    // A byte every 50 ms keeps the receive time-out from ever passing; without a limit the request
    // would still run after 200 bytes (10 s).
    Server.Drip("/drip", std::chrono::milliseconds(50));
    const struct {
        const char* Name;
        DWORD Option;
        DWORD Value;
        DWORD ReceiveMs;
    } cases[] = {
        {"transfer time-out", INTERNET_OPTION_TRANSFER_TIMEOUT, 700, 5000},
        {"lowest speed", INTERNET_OPTION_LOW_SPEED_LIMIT, 1000, 1000},
    };
    for (const auto& c : cases) {
        THandle session(InternetOpenA("test agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        ASSERT_TRUE(InternetSetOptionA(session.Value, c.Option, &c.Value, sizeof c.Value)) << c.Name;
        ASSERT_TRUE(InternetSetOptionA(session.Value, INTERNET_OPTION_RECEIVE_TIMEOUT, &c.ReceiveMs, sizeof c.ReceiveMs));
        THandle request(InternetOpenUrlA(session.Value, Server.Url("/drip").c_str(), nullptr, 0, 0, 0));
        ASSERT_TRUE(request.Value) << c.Name;
        DWORD error = 0;
        EXPECT_TRUE(ReadsUntilFailure(request.Value, 200, error)) << c.Name;
        EXPECT_EQ(error, ERROR_INTERNET_TIMEOUT) << c.Name;
    }
}

TEST_F(Internet, ClosingTheSessionFromAnotherThreadCutsOffARequestThatWaits) {
    Server.Drip("/drip", std::chrono::milliseconds(50));
    THandle request(InternetOpenUrlA(Session.Value, Server.Url("/drip").c_str(), nullptr, 0, 0, 0));
    ASSERT_TRUE(request.Value);
    std::thread closer([this] {
        InternetCloseHandle(Session.Value);
        Session.Value = nullptr;
    });
    closer.join();
    DWORD error = 0;
    EXPECT_TRUE(ReadsUntilFailure(request.Value, 200, error));
    EXPECT_EQ(error, ERROR_INTERNET_OPERATION_CANCELLED);
    char byte = 0;
    DWORD read = 0;
    EXPECT_FALSE(InternetReadFile(request.Value, &byte, 1, &read)) << "the request stays cut off";
}

TEST_F(Internet, ACloseWhileAnotherThreadReadsEndsTheRead) {
    Server.Drip("/drip", std::chrono::milliseconds(50));
    HINTERNET request = InternetOpenUrlA(Session.Value, Server.Url("/drip").c_str(), nullptr, 0, 0, 0);
    ASSERT_TRUE(request);
    std::atomic<bool> reading{false};
    DWORD error = 0;
    bool failed = false;
    std::thread reader([&] {
        reading = true;
        failed = ReadsUntilFailure(request, 200, error);
    });
    while (!reading)
        std::this_thread::yield();
    EXPECT_TRUE(InternetCloseHandle(request));
    reader.join();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(error == ERROR_INTERNET_OPERATION_CANCELLED || error == ERROR_INVALID_HANDLE) << error;
}

// ---- https on loopback, with a certificate the test trusts --------------------------------------------

class InternetOverTls : public Internet {
protected:
    InternetOverTls() : Secure(TLoopbackHttpServer::TScheme::Https) {
        SetInternetTrustedCertificates(Secure.CertificateFile());
    }
    ~InternetOverTls() override { SetInternetTrustedCertificates(""); }

    TLoopbackHttpServer Secure;
};

TEST_F(InternetOverTls, HttpsIsSpokenAndRedirectsStayOnHttps) {
    Secure.Serve("/index.xml", 200, "<releases/>");
    Secure.Redirect("/moved", Secure.Url("/index.xml"));
    Secure.Redirect("/down", Server.Url("/plain"));
    Server.Serve("/plain", 200, "plain");
    std::string body;
    DWORD error = 0;
    for (const char* path : {"/index.xml", "/moved"}) {
        THandle request(InternetOpenUrlA(Session.Value, Secure.Url(path).c_str(), nullptr, 0, 0, 0));
        ASSERT_TRUE(request.Value) << path << ": " << GetLastError();
        EXPECT_EQ(Status(request.Value), 200) << path;
        EXPECT_TRUE(ReadAll(request.Value, body, error)) << path;
        EXPECT_EQ(body, "<releases/>") << path;
    }
    THandle down(InternetOpenUrlA(Session.Value, Secure.Url("/down").c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(down.Value) << "an https address never leads to plain http";
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
    EXPECT_EQ(Server.Hits("/plain"), 0);
    SetInternetTrustedCertificates("");
    THandle untrusted(InternetOpenUrlA(Session.Value, Secure.Url("/index.xml").c_str(), nullptr, 0, 0, 0));
    EXPECT_FALSE(untrusted.Value) << "without the test's trust the certificate is refused";
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_SEC_CERT_ERRORS);
}

TEST_F(Internet, ClosingARequestThatStillReceivesCutsItOff) {
    std::string large(2 * 1024 * 1024, 'x');
    Server.Serve("/large", 200, large);
    HINTERNET request = InternetOpenUrlA(Session.Value, Server.Url("/large").c_str(), nullptr, 0, 0, 0);
    ASSERT_TRUE(request);
    char block[16];
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, block, sizeof block, &read));
    EXPECT_EQ(read, sizeof block);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetReadFile(request, block, sizeof block, &read));
}

} // namespace
