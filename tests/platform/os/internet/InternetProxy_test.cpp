// Requests for public servers only through the proxies the environment names: where such a request
// would go for each kind and place of proxy, a SOCKS proxy that is handed addresses or names, a
// name that resolves to a public address when it is looked at and to this machine a moment later,
// and look-ups that would outlast the request's time.
#include "os/internet/Internet.h"

#include "InternetTestSupport.h"
#include "common/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace os;
using internettest::THandle;
using internettest::TResolveOverrides;
using testsupport::TEnvironmentVariable;
using testsupport::TLoopbackHttpServer;

// The proxy variables of the environment set to one proxy (or none) for the length of the scope.
class TProxyEnvironment {
public:
    explicit TProxyEnvironment(const std::optional<std::string>& proxy)
        : FHttp("http_proxy", std::nullopt), FHttps("https_proxy", std::nullopt),
          FHttpsUpper("HTTPS_PROXY", std::nullopt), FAll("all_proxy", proxy),
          FAllUpper("ALL_PROXY", std::nullopt) {}

private:
    TEnvironmentVariable FHttp, FHttps, FHttpsUpper, FAll, FAllUpper;
};

// Where a request for public servers only would go, for each kind and place of proxy: a name that
// does not resolve here may go only to a proxy on another machine that resolves it itself, and a
// proxy whose own name does not resolve here is not known to be elsewhere. A proxy of a scheme the
// client does not know, written or guessed from its name as the client guesses it, takes nothing.
TEST(PublicServerThroughProxy, ANameThatDoesNotResolveHereGoesOnlyToAProxyElsewhereThatResolvesIt) {
    ASSERT_EQ(LocateServer("fw.nowhere.example", 80), TServerPlace::Unresolved)
        << "this test needs a name that has no address here";
    const TResolveOverrides overrides({"proxy.here.test:3128:127.0.0.1", "proxy.far.test:3128:192.0.2.51",
                                       "proxy.void.test:3128:", "fw.cdn.test:80:192.0.2.8",
                                       "fw.local.test:80:127.0.0.1"});
    const struct {
        std::optional<std::string> Proxy;
        const char* Host;
        TServerPlace Place;
    } cases[] = {
        {std::nullopt, "fw.nowhere.example", TServerPlace::Unresolved},
        {"http://127.0.0.1:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"127.0.0.1:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"http://[::1]:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"http://user:secret@localhost:3128/", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"http://0.0.0.0:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"http://proxy.here.test:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"HTTPS://127.0.0.1:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"socks5h://127.0.0.1:1080", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"socks4a://127.0.0.1:1080", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"http://192.0.2.50:3128", "fw.nowhere.example", TServerPlace::Public},
        {"http://proxy.far.test:3128", "fw.nowhere.example", TServerPlace::Public},
        {"http://10.0.0.50:3128", "fw.nowhere.example", TServerPlace::Public},
        {"http://proxy.void.test:3128", "fw.nowhere.example", TServerPlace::LocalNetwork},
        {"socks5://192.0.2.50:1080", "fw.nowhere.example", TServerPlace::Unresolved},
        {"socks4://127.0.0.1:1080", "fw.nowhere.example", TServerPlace::Unresolved},
        {"socks://127.0.0.1:1080", "fw.nowhere.example", TServerPlace::Unresolved},
        {"SOCKS://192.0.2.50:1080", "fw.nowhere.example", TServerPlace::Unresolved},
        {"ftp://192.0.2.50:2121", "fw.cdn.test", TServerPlace::Unresolved},
        {"ftp.proxy.test:3128", "fw.cdn.test", TServerPlace::Unresolved},
        {"http://127.0.0.1:3128", "fw.cdn.test", TServerPlace::Public},
        {"socks5://127.0.0.1:1080", "fw.cdn.test", TServerPlace::Public},
        {"http://192.0.2.50:3128", "fw.local.test", TServerPlace::LocalNetwork},
        {"http://192.0.2.50:3128", "10.9.9.9", TServerPlace::LocalNetwork},
    };
    for (const auto& c : cases) {
        const TProxyEnvironment environment(c.Proxy);
        EXPECT_EQ(LocatePublicServer(c.Host, 80, false), c.Place)
            << c.Proxy.value_or("no proxy") << ", " << c.Host;
    }
    const TProxyEnvironment environment(std::string("http://127.0.0.1:3128"));
    EXPECT_EQ(LocatePublicServer("fw.nowhere.example", 80, false, [] { return true; }),
              TServerPlace::Stopped);
}

// A SOCKS proxy on loopback that asks for no login (version 5) or takes any user (version 4 and
// 4a). It keeps the server each connection asked for ("192.0.2.8:80" for an address, "name:80" for
// a name) and answers the request sent on it with one HTTP answer of its own.
class TLoopbackSocksProxy {
public:
    TLoopbackSocksProxy() {
        FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FListener, 8) != 0 ||
            getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the SOCKS proxy found no port on loopback");
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackSocksProxy() {
        FStopping = true;
        FThread.join();
        close(FListener);
    }
    TLoopbackSocksProxy(const TLoopbackSocksProxy&) = delete;
    TLoopbackSocksProxy& operator=(const TLoopbackSocksProxy&) = delete;

    std::string Address(const std::string& scheme) const {
        return scheme + "://127.0.0.1:" + std::to_string(FPort);
    }
    std::vector<std::string> Asked() const {
        std::lock_guard lock(FMutex);
        return FAsked;
    }

private:
    void Serve() {
        while (!FStopping) {
            pollfd waiting{FListener, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (std::optional<std::string> server = Handshake(client)) {
                {
                    std::lock_guard lock(FMutex);
                    FAsked.push_back(*server);
                }
                Answer(client);
            }
            close(client);
        }
    }
    // Reads exactly `size` bytes within a few seconds; false when the client went or stayed silent.
    static bool Read(int client, void* buffer, size_t size) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (size_t done = 0; done < size;) {
            pollfd waiting{client, POLLIN, 0};
            if (poll(&waiting, 1, 5000) <= 0)
                return false;
            const ssize_t got = recv(client, bytes + done, size - done, 0);
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
    static std::string ReadUntilZero(int client) {
        std::string text;
        char c = 0;
        while (Read(client, &c, 1) && c != '\0')
            text += c;
        return text;
    }
    static void Send(int client, const std::string& bytes) {
        (void)send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    static std::string Ipv4(const unsigned char* bytes) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, bytes, text, sizeof text);
        return text;
    }

    // The server the client asks for, after the proxy's consent; nullopt for a broken handshake.
    std::optional<std::string> Handshake(int client) {
        unsigned char version = 0;
        if (!Read(client, &version, 1))
            return std::nullopt;
        if (version == 4) {
            unsigned char request[7];
            if (!Read(client, request, sizeof request))
                return std::nullopt;
            const int port = request[1] << 8 | request[2];
            ReadUntilZero(client); // the user
            std::string host = Ipv4(request + 3);
            if (request[3] == 0 && request[4] == 0 && request[5] == 0 && request[6] != 0)
                host = ReadUntilZero(client); // 4a: the name follows
            Send(client, std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
            return host + ":" + std::to_string(port);
        }
        unsigned char methods = 0;
        std::string offered(255, '\0');
        if (version != 5 || !Read(client, &methods, 1) || !Read(client, offered.data(), methods))
            return std::nullopt;
        Send(client, std::string("\x05\x00", 2));
        unsigned char request[4];
        if (!Read(client, request, sizeof request) || request[1] != 1)
            return std::nullopt;
        std::string host;
        if (request[3] == 1) {
            unsigned char bytes[4];
            if (!Read(client, bytes, sizeof bytes))
                return std::nullopt;
            host = Ipv4(bytes);
        } else if (request[3] == 3) {
            unsigned char size = 0;
            host.resize(255);
            if (!Read(client, &size, 1) || !Read(client, host.data(), size))
                return std::nullopt;
            host.resize(size);
        } else {
            return std::nullopt; // IPv6 is not asked for here
        }
        unsigned char port[2];
        if (!Read(client, port, sizeof port))
            return std::nullopt;
        Send(client, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        return host + ":" + std::to_string(port[0] << 8 | port[1]);
    }
    // Reads the request's head and answers it.
    static void Answer(int client) {
        std::string head;
        char c = 0;
        while (head.find("\r\n\r\n") == std::string::npos && Read(client, &c, 1))
            head += c;
        Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nthrough");
    }

    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStopping{false};
    std::thread FThread;
    mutable std::mutex FMutex;
    std::vector<std::string> FAsked;
};

// A session for public servers only, with time-outs for loaded machines.
HINTERNET PublicSession() {
    HINTERNET session = InternetOpenA("test agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    const DWORD timeoutMs = 5000;
    const DWORD on = 1;
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    InternetSetOptionA(session, INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &on, sizeof on);
    return session;
}

// The body of the address read through the session; nullopt with the error when it fails.
std::optional<std::string> Fetch(HINTERNET session, const std::string& url, DWORD& error) {
    THandle request(InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0));
    if (!request.Value) {
        error = GetLastError();
        return std::nullopt;
    }
    std::string body;
    char block[64];
    DWORD read = 0;
    while (InternetReadFile(request.Value, block, sizeof block, &read) && read > 0)
        body.append(block, read);
    return body;
}

// A SOCKS proxy that is handed addresses (socks://, socks4://, socks5://) gets the addresses looked
// at; one that resolves names itself (socks4a://, socks5h://) gets the name, but only of a server
// whose name resolves here to public addresses, as it is on this machine. A scheme the client does
// not know is refused, not spoken as http.
TEST(PublicServerThroughProxy, ASocksProxyIsHandedTheAddressLookedAtOrANameThatResolvesHere) {
    const TResolveOverrides overrides({"fw.cdn.test:80:192.0.2.8", "fw.local.test:80:127.0.0.1"});
    const struct {
        const char* Scheme;
        const char* Url;
        DWORD Error; // 0: answered by the proxy
        const char* Asked;
    } cases[] = {
        {"socks5", "http://fw.cdn.test/fw.bin", 0, "192.0.2.8:80"},
        {"socks4", "http://fw.cdn.test/fw.bin", 0, "192.0.2.8:80"},
        {"socks", "http://fw.cdn.test/fw.bin", 0, "192.0.2.8:80"},
        {"socks5h", "http://fw.cdn.test/fw.bin", 0, "fw.cdn.test:80"},
        {"socks4a", "http://fw.cdn.test/fw.bin", 0, "fw.cdn.test:80"},
        {"socks5", "http://fw.nowhere.example/fw.bin", ERROR_INTERNET_NAME_NOT_RESOLVED, nullptr},
        {"socks5h", "http://fw.nowhere.example/fw.bin", ERROR_INTERNET_CANNOT_CONNECT, nullptr},
        {"socks5", "http://fw.local.test/fw.bin", ERROR_INTERNET_CANNOT_CONNECT, nullptr},
        {"socks5h", "http://127.0.0.1/fw.bin", ERROR_INTERNET_CANNOT_CONNECT, nullptr},
        {"socks6", "http://fw.cdn.test/fw.bin", ERROR_INTERNET_UNRECOGNIZED_SCHEME, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Scheme) + " " + c.Url);
        TLoopbackSocksProxy socks;
        const TProxyEnvironment environment(socks.Address(c.Scheme));
        const THandle session(PublicSession());
        DWORD error = 0;
        const std::optional<std::string> body = Fetch(session.Value, c.Url, error);
        if (c.Error) {
            EXPECT_FALSE(body);
            EXPECT_EQ(error, c.Error);
            EXPECT_TRUE(socks.Asked().empty()) << ::testing::PrintToString(socks.Asked());
            continue;
        }
        EXPECT_EQ(body.value_or("<failed: " + std::to_string(error) + ">"), "through");
        EXPECT_EQ(socks.Asked(), std::vector<std::string>{c.Asked});
    }
}

// ---- A child process with a hosts file of its own ------------------------------------------------

// Files of the child, removed as it ends.
std::vector<std::string>& ChildFiles() {
    static std::vector<std::string> files;
    return files;
}

// Ends the child with the status, its files removed; threads still waiting for a look-up go with it.
[[noreturn]] void EndChild(int status) {
    for (const std::string& file : ChildFiles())
        std::remove(file.c_str());
    std::fflush(stderr);
    _exit(status);
}

std::string ChildFile(const std::string& name) {
    ChildFiles().push_back(::testing::TempDir() + name + "-" + std::to_string(getpid()));
    return ChildFiles().back();
}

std::string HostsFile(const std::string& name, const std::string& lines) {
    const std::string file = ChildFile(name);
    std::ofstream(file, std::ios::trunc) << lines;
    return file;
}

// A FIFO that nobody writes, to stand in for /etc/hosts: a look-up that opens it waits for ever.
std::string HostsFifo() {
    const std::string fifo = ChildFile("hosts-fifo");
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        std::fprintf(stderr, "no FIFO: %s\n", std::strerror(errno));
        EndChild(2);
    }
    return fifo;
}

// Lays the file over /etc/hosts in the child's own view of the mounts (made at the first call,
// before the child has any thread of its own).
void ReplaceHosts(const std::string& file) {
    static const bool ownView =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownView || mount(file.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "/etc/hosts could not be replaced: %s\n", std::strerror(errno));
        EndChild(2);
    }
}

// The look-up that opens the hosts file next (now laid over /etc/hosts) reads it whole; every
// look-up after it finds the name at this machine's loopback, in a file laid over /etc/hosts as
// soon as the first opened its own.
void MoveNameToThisMachineAfterNextLookUp(const std::string& hostsFile, const std::string& name) {
    const std::string later = HostsFile("hosts-later", "127.0.0.1 " + name + "\n");
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, hostsFile.c_str(), IN_OPEN) < 0) {
        std::fprintf(stderr, "the hosts file cannot be watched: %s\n", std::strerror(errno));
        EndChild(2);
    }
    std::thread([watch, later] {
        alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
        if (read(watch, event, sizeof event) <= 0 ||
            mount(later.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            std::fprintf(stderr, "the hosts file could not be moved: %s\n", std::strerror(errno));
            EndChild(2);
        }
        close(watch);
    }).detach();
}

// Runs in a child: the name is public when the request looks at it and this machine's a moment
// later, when the client connects through the SOCKS proxy of the scheme. Exits with 0 when the
// proxy was asked for the public address, else 1, naming what it was asked for.
void FetchWhileTheNameMovesToThisMachine(const std::string& scheme) {
    const std::string hostsFile = HostsFile("hosts-first", "192.0.2.8 fw.rebind.test\n");
    ReplaceHosts(hostsFile);
    if (LocateServer("fw.rebind.test", 80) != TServerPlace::Public) {
        std::fprintf(stderr, "the system's resolver does not read /etc/hosts\n");
        EndChild(2);
    }
    MoveNameToThisMachineAfterNextLookUp(hostsFile, "fw.rebind.test");
    TLoopbackSocksProxy socks;
    const TProxyEnvironment environment(socks.Address(scheme));
    const THandle session(PublicSession());
    DWORD error = 0;
    const std::optional<std::string> body = Fetch(session.Value, "http://fw.rebind.test/fw.bin", error);
    std::string asked;
    for (const std::string& server : socks.Asked())
        asked += " " + server;
    std::fprintf(stderr, "the proxy was asked for:%s (%s)\n", asked.c_str(),
                 body ? "answered" : ("failed with " + std::to_string(error)).c_str());
    EndChild(socks.Asked() == std::vector<std::string>{"192.0.2.8:80"} ? 0 : 1);
}

// Whether this process may give a child its own view of the mounts (root, and a system that
// allows it), tried in a child that ends at once.
bool MountsCanBeMadePrivate() {
    return internettest::SucceedsInAChild(
        [] { return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0; });
}

// Through a SOCKS proxy that is handed addresses, the connection goes to the address the name had
// when it was looked at, however the name resolves by the time the client connects.
TEST(PublicServerThroughProxyDeathTest, ASocksProxyGetsTheAddressLookedAtWhenTheNameMovesToThisMachine) {
    if (!MountsCanBeMadePrivate())
        GTEST_SKIP() << "needs a view of the mounts of its own, to resolve a name as the test says";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* scheme : {"socks5", "socks4", "socks"}) {
        SCOPED_TRACE(scheme);
        EXPECT_EXIT(FetchWhileTheNameMovesToThisMachine(scheme), ::testing::ExitedWithCode(0),
                    "the proxy was asked for: 192\\.0\\.2\\.8:80 \\(answered\\)");
    }
}

// Runs in a child whose /etc/hosts nobody ever writes, so that a name looked up there never
// resolves: a request with one second for its whole transfer and ten to connect, redirected to such
// a name or sent through a proxy of such a name, ends within its second with ERROR_INTERNET_TIMEOUT.
// Exits with 0 when both do, else 1, saying what each did.
void RequestWhileLookUpsHang() {
    ReplaceHosts(HostsFifo());
    TLoopbackHttpServer proxy;
    proxy.Redirect("http://fw.public.example/moved", "http://fw.hanging.test/fw.bin");
    const std::string port = std::to_string(proxy.Port());
    const struct {
        const char* Name;
        std::string Proxy;
        std::vector<std::string> Overrides;
        const char* Url;
    } cases[] = {
        {"a redirect's look-up", proxy.ProxyAddress(), {"fw.public.example:80:192.0.2.10"},
         "http://fw.public.example/moved"},
        {"the proxy's look-up", "http://proxy.hanging.test:" + port, {"fw.void.test:80:"},
         "http://fw.void.test/fw.bin"},
    };
    bool allInTime = true;
    for (const auto& c : cases) {
        const TResolveOverrides overrides(c.Overrides);
        const TProxyEnvironment environment(c.Proxy);
        const THandle session(PublicSession());
        const DWORD connectMs = 10000;
        const DWORD transferMs = 1000;
        InternetSetOptionA(session.Value, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
        InternetSetOptionA(session.Value, INTERNET_OPTION_TRANSFER_TIMEOUT, &transferMs, sizeof transferMs);
        const auto start = std::chrono::steady_clock::now();
        DWORD error = 0;
        const std::optional<std::string> body = Fetch(session.Value, c.Url, error);
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Well below the connect time-out, which a look-up waited for before.
        const bool inTime = !body && error == ERROR_INTERNET_TIMEOUT && tookMs < 5000;
        std::fprintf(stderr, "%s: %s after %lld ms\n", c.Name,
                     body ? "answered" : ("failed with " + std::to_string(error)).c_str(),
                     static_cast<long long>(tookMs));
        allInTime = allInTime && inTime;
    }
    const bool askedOnce = proxy.Targets() == std::vector<std::string>{"http://fw.public.example/moved"};
    if (!askedOnce)
        std::fprintf(stderr, "the proxy was asked for %s\n", ::testing::PrintToString(proxy.Targets()).c_str());
    EndChild(allInTime && askedOnce ? 0 : 1);
}

// The transfer time-out bounds the name look-ups of every hop and the proxy's, as it bounds the
// rest of the request.
TEST(PublicServerLookUpDeathTest, ALookUpWaitsNoLongerThanTheRequestHasLeft) {
    if (!MountsCanBeMadePrivate())
        GTEST_SKIP() << "needs a view of the mounts of its own, for a look-up that never ends";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RequestWhileLookUpsHang(), ::testing::ExitedWithCode(0),
                "a redirect's look-up: failed with 12002 after [0-9]+ ms\n"
                "the proxy's look-up: failed with 12002 after [0-9]+ ms\n");
}

} // namespace
