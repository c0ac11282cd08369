// Requests for public servers only on a machine that carries public addresses on its own
// interfaces: those addresses are this machine, whatever their range says, where a server is looked
// at, where a connection opens and where a proxy's place is judged. The machine is a child process
// with a network of its own, whose loopback interface carries them.
#include "os/internet/Internet.h"
#include "os/internet/Internet_Internal.h"

#include "InternetTestSupport.h"
#include "common/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace os;
using internettest::THandle;
using internettest::TResolveOverrides;
using testsupport::TEnvironmentVariable;

// Public addresses by their range, given to the child's loopback interface.
constexpr const char* kOwnV4 = "198.51.100.34";
constexpr const char* kOwnV6 = "2001:db8:c17:1::5";
// A public address the child does not carry.
constexpr const char* kOtherV4 = "198.51.100.35";

// The request for the kernel to give an interface an IPv6 address.
struct TIpv6InterfaceRequest {
    in6_addr Address;
    uint32_t PrefixLength;
    int InterfaceIndex;
};

// Gives this process a network of its own whose loopback interface is up and carries kOwnV4/32
// and kOwnV6/128; false, saying why on the error output, when it cannot.
bool OwnNetworkWithPublicAddresses() {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
        return false;
    };
    if (unshare(CLONE_NEWNET) != 0)
        return fail("no network of its own");
    const int v4 = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int v6 = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (v4 < 0 || v6 < 0)
        return fail("no socket to set the interface with");
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(v4, SIOCGIFFLAGS, &up) != 0)
        return fail("the loopback interface's flags");
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP);
    if (ioctl(v4, SIOCSIFFLAGS, &up) != 0)
        return fail("the loopback interface could not be brought up");
    ifreq alias{};
    std::strncpy(alias.ifr_name, "lo:1", IFNAMSIZ - 1);
    auto* address = reinterpret_cast<sockaddr_in*>(&alias.ifr_addr);
    address->sin_family = AF_INET;
    inet_pton(AF_INET, kOwnV4, &address->sin_addr);
    if (ioctl(v4, SIOCSIFADDR, &alias) != 0)
        return fail("the IPv4 address could not be added");
    inet_pton(AF_INET, "255.255.255.255", &address->sin_addr);
    if (ioctl(v4, SIOCSIFNETMASK, &alias) != 0)
        return fail("the IPv4 address's mask could not be set");
    TIpv6InterfaceRequest request{};
    inet_pton(AF_INET6, kOwnV6, &request.Address);
    request.PrefixLength = 128;
    request.InterfaceIndex = static_cast<int>(if_nametoindex("lo"));
    if (ioctl(v6, SIOCSIFADDR, &request) != 0)
        return fail("the IPv6 address could not be added");
    close(v4);
    close(v6);
    return true;
}

// A listener on every address of the child (IPv4 and IPv6) that never answers; it tells whether
// anybody connected.
class TSilentListener {
public:
    TSilentListener() {
        FSocket = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int no = 0;
        setsockopt(FSocket, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        socklen_t length = sizeof address;
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(FSocket, 8) == 0 &&
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            FPort = ntohs(address.sin6_port);
    }
    ~TSilentListener() { close(FSocket); }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;

    int Port() const { return FPort; }
    bool Connected() const {
        pollfd waiting{FSocket, POLLIN, 0};
        return poll(&waiting, 1, 0) > 0;
    }

private:
    int FSocket = -1;
    int FPort = 0;
};

sockaddr_storage SocketAddress(const char* text) {
    sockaddr_storage storage{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1)
        v4->sin_family = AF_INET;
    else if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1)
        v6->sin6_family = AF_INET6;
    return storage;
}

// Runs in the child. Exits with 0 when every address of its own counts as this machine where the
// request looks at its server, opens its connection and judges its proxy, else 1, naming each
// verdict that was wrong.
void JudgeThisMachinesOwnPublicAddresses() {
    if (!OwnNetworkWithPublicAddresses())
        _exit(2);
    std::vector<std::string> wrong;
    const TResolveOverrides overrides({"fw.own.test:80:" + std::string(kOwnV4),
                                       "fw.own6.test:80:[" + std::string(kOwnV6) + "]",
                                       "proxy.own.test:3128:" + std::string(kOwnV4)});
    const TEnvironmentVariable noHttpProxy("http_proxy", std::nullopt);
    const TEnvironmentVariable noneForAll("all_proxy", std::nullopt);
    const TEnvironmentVariable noneForAllUpper("ALL_PROXY", std::nullopt);
    const auto expect = [&](const std::string& what, TServerPlace place, TServerPlace wanted) {
        static const char* const kNames[] = {"Public", "LocalNetwork", "Unresolved", "Stopped"};
        if (place != wanted)
            wrong.push_back(what + " is " + kNames[static_cast<int>(place)]);
    };

    for (const std::string& host :
         {std::string(kOwnV4), "[" + std::string(kOwnV6) + "]", "[::ffff:" + std::string(kOwnV4) + "]",
          std::string("fw.own.test"), std::string("fw.own6.test")})
        expect("the server " + host, LocatePublicServer(host, 80, false), TServerPlace::LocalNetwork);
    expect("the server " + std::string(kOtherV4), LocatePublicServer(kOtherV4, 80, false), TServerPlace::Public);

    for (const std::string& address : {std::string(kOwnV4), std::string(kOwnV6), "::ffff:" + std::string(kOwnV4)}) {
        const sockaddr_storage socketAddress = SocketAddress(address.c_str());
        if (internet_detail::IsPublicSocketAddress(reinterpret_cast<const sockaddr*>(&socketAddress),
                                                   sizeof socketAddress))
            wrong.push_back("a connection to " + address + " may open");
    }
    const sockaddr_storage other = SocketAddress(kOtherV4);
    if (!internet_detail::IsPublicSocketAddress(reinterpret_cast<const sockaddr*>(&other), sizeof other))
        wrong.push_back("a connection to " + std::string(kOtherV4) + " may not open");

    TSilentListener listener;
    THandle session(InternetOpenA("test agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    const DWORD timeoutMs = 2000;
    const DWORD on = 1;
    InternetSetOptionA(session.Value, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    InternetSetOptionA(session.Value, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    InternetSetOptionA(session.Value, INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &on, sizeof on);
    const std::string port = std::to_string(listener.Port());
    for (const std::string& url : {"http://" + std::string(kOwnV4) + ":" + port + "/fw.bin",
                                   "http://[" + std::string(kOwnV6) + "]:" + port + "/fw.bin"}) {
        THandle request(InternetOpenUrlA(session.Value, url.c_str(), nullptr, 0, 0, 0));
        const DWORD error = request.Value ? 0 : GetLastError();
        if (error != ERROR_INTERNET_CANNOT_CONNECT)
            wrong.push_back("a request to " + url + " ended with " + std::to_string(error));
    }
    if (listener.Connected())
        wrong.push_back("the server on this machine was connected to");

    for (const std::string& proxy : {"http://" + std::string(kOwnV4) + ":3128",
                                     "http://[" + std::string(kOwnV6) + "]:3128",
                                     std::string("http://proxy.own.test:3128")}) {
        const TEnvironmentVariable viaProxy("all_proxy", proxy);
        expect("a name that does not resolve, through " + proxy,
               LocatePublicServer("fw.nowhere.example", 80, false), TServerPlace::LocalNetwork);
    }
    const TEnvironmentVariable elsewhere("all_proxy", "http://" + std::string(kOtherV4) + ":3128");
    expect("a name that does not resolve, through a proxy elsewhere",
           LocatePublicServer("fw.nowhere.example", 80, false), TServerPlace::Public);

    for (const std::string& fault : wrong)
        std::fprintf(stderr, "%s\n", fault.c_str());
    std::fprintf(stderr, "%zu wrong verdicts\n", wrong.size());
    std::fflush(stderr);
    _exit(wrong.empty() ? 0 : 1);
}

// Whether this process may give a child a network of its own, tried in a child that ends at once.
bool NetworkCanBeMadePrivate() {
    return internettest::SucceedsInAChild([] { return unshare(CLONE_NEWNET) == 0; });
}

TEST(PublicServerThisMachineDeathTest, AnAddressOfThisMachinesInterfacesIsThisMachineWhateverItsRange) {
    if (!NetworkCanBeMadePrivate())
        GTEST_SKIP() << "needs a network of its own, to give this machine public addresses";
    ASSERT_EQ(LocateServer(kOwnV4, 80), TServerPlace::Public) << "this machine carries the test's address already";
    ASSERT_EQ(LocateServer(std::string("[") + kOwnV6 + "]", 80), TServerPlace::Public)
        << "this machine carries the test's address already";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(JudgeThisMachinesOwnPublicAddresses(), ::testing::ExitedWithCode(0), "(^|\n)0 wrong verdicts");
}

} // namespace
