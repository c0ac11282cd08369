// Where a server's name leads from this machine, for the requests to public servers only: an
// address in any spelling the client would connect to, a "localhost" name, or a name resolved once
// for all its addresses, each judged by its range and against the addresses of this machine's own
// interfaces; and the proxy the environment names. The resolver runs on a thread of its own, so
// that a request closed from another thread need not wait for a slow name server.
#include "os/internet/Internet_Internal.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace os::internet_detail {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The host without IPv6 brackets and trailing dots, in lower case.
std::string PlainHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    std::string plain(host);
    std::transform(plain.begin(), plain.end(), plain.begin(), AsciiLower);
    return plain;
}

bool IsLocalhostName(std::string_view name) {
    constexpr std::string_view kBelow = ".localhost";
    return name == "localhost" || (name.size() > kBelow.size() && name.ends_with(kBelow));
}

// One numeric address: its bytes (4 or 16) and its text as a pinned connection names it.
struct TAddress {
    unsigned char Bytes[16] = {};
    size_t Size = 0;
    std::string Text;
};

bool ReadAddress(const std::string& text, TAddress& address) {
    const std::string plain = PlainHost(text);
    if (inet_pton(AF_INET, plain.c_str(), address.Bytes) == 1) {
        address.Size = 4;
        address.Text = plain;
        return true;
    }
    if (inet_pton(AF_INET6, plain.c_str(), address.Bytes) == 1) {
        address.Size = 16;
        address.Text = "[" + plain + "]";
        return true;
    }
    return false;
}

// The address a host written as one stands for. inet_aton also reads the short and numeric IPv4
// forms ("127.1", "2130706433", "0x7f.1") that the client connects to as well.
bool LiteralAddress(const std::string& plain, TAddress& address) {
    in_addr v4{};
    if (inet_aton(plain.c_str(), &v4) != 0) {
        std::memcpy(address.Bytes, &v4, 4);
        address.Size = 4;
        return true;
    }
    if (inet_pton(AF_INET6, plain.c_str(), address.Bytes) == 1) {
        address.Size = 16;
        return true;
    }
    return false;
}

// The addresses a test's entry gives the name on the port; false when no entry names them.
bool OverriddenAddresses(const std::string& name, INTERNET_PORT port, const std::vector<std::string>& overrides,
                         std::vector<TAddress>& addresses) {
    for (const std::string& entry : overrides) {
        const size_t first = entry.find(':');
        const size_t second = first == std::string::npos ? first : entry.find(':', first + 1);
        if (second == std::string::npos || PlainHost(entry.substr(0, first)) != name ||
            entry.substr(first + 1, second - first - 1) != std::to_string(port))
            continue;
        std::string_view list = std::string_view(entry).substr(second + 1);
        while (!list.empty()) {
            const size_t comma = list.find(',');
            TAddress address;
            if (ReadAddress(std::string(list.substr(0, comma)), address))
                addresses.push_back(address);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        return true;
    }
    return false;
}

// One resolution under way; the resolver's thread and the waiting caller share it.
struct TLookUp {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    std::vector<TAddress> Addresses;
};

void Resolve(const std::string& name, TLookUp& lookUp) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<TAddress> addresses;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* bytes = nullptr;
            if (entry->ai_family == AF_INET)
                bytes = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            else if (entry->ai_family == AF_INET6)
                bytes = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
            TAddress address;
            if (bytes && inet_ntop(entry->ai_family, bytes, text, sizeof text) && ReadAddress(text, address))
                addresses.push_back(address);
        }
        freeaddrinfo(found);
    }
    std::lock_guard lock(lookUp.Lock);
    lookUp.Addresses = std::move(addresses);
    lookUp.Done = true;
    lookUp.Ended.notify_all();
}

// Every address the system's resolver gives the name within waitMs (none when it has none, or
// gives none in time); nullopt when `stopped` held first. The resolver's thread ends on its own
// after a caller that went.
std::optional<std::vector<TAddress>> ResolveName(const std::string& name, const std::function<bool()>& stopped,
                                                 DWORD waitMs) {
    if (stopped && stopped())
        return std::nullopt;
    auto lookUp = std::make_shared<TLookUp>();
    try {
        std::thread([lookUp, name] { Resolve(name, *lookUp); }).detach();
    } catch (const std::system_error&) {
        Resolve(name, *lookUp); // no thread to spare: the caller waits for the resolver itself
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::unique_lock lock(lookUp->Lock);
    while (!lookUp->Ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return lookUp->Done; })) {
        if (stopped && stopped())
            return std::nullopt;
        if (waitMs != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return std::vector<TAddress>();
    }
    return std::move(lookUp->Addresses);
}

constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// The address with an IPv4-mapped IPv6 address read as its IPv4 address.
TAddress Unmapped(const unsigned char* bytes, size_t size) {
    TAddress address;
    if (size == 16 && std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        std::memcpy(address.Bytes, bytes + 12, 4);
        address.Size = 4;
    } else if (size == 4 || size == 16) {
        std::memcpy(address.Bytes, bytes, size);
        address.Size = size;
    }
    return address;
}

// The bytes of a socket address of IPv4 or IPv6 (size: 4 or 16); null for any other.
const unsigned char* BytesOfSocketAddress(const sockaddr* address, size_t length, size_t& size) {
    if (address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        size = 4;
        return reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    }
    if (address && address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        size = 16;
        return reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    }
    return nullptr;
}

// The addresses of this machine's interfaces, as the system lists them when it is made. When they
// cannot be listed, every address counts as this machine's, so that nothing goes unchecked.
class TInterfaceAddresses {
public:
    TInterfaceAddresses() {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return;
        FListed = true;
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            size_t size = 0;
            if (const unsigned char* bytes = BytesOfSocketAddress(entry->ifa_addr, sizeof(sockaddr_in6), size))
                FAddresses.push_back(Unmapped(bytes, size));
        }
        freeifaddrs(list);
    }
    // Whether the address (4 or 16 bytes, IPv4-mapped or not) is one of them.
    bool Has(const unsigned char* bytes, size_t size) const {
        if (!FListed)
            return true;
        const TAddress wanted = Unmapped(bytes, size);
        return std::any_of(FAddresses.begin(), FAddresses.end(), [&](const TAddress& own) {
            return own.Size == wanted.Size && std::memcmp(own.Bytes, wanted.Bytes, own.Size) == 0;
        });
    }
    bool Has(const TAddress& address) const { return Has(address.Bytes, address.Size); }

private:
    bool FListed = false;
    std::vector<TAddress> FAddresses;
};

// An address of this machine or of a private network: by its range, or as an address of one of
// this machine's interfaces (a public address it carries counts as this machine too).
bool IsLocal(const TAddress& address, const TInterfaceAddresses& own) {
    return IsLocalNetworkAddress(address.Bytes, address.Size) || own.Has(address);
}

// An address that reaches this machine itself: loopback, unspecified (which connects here), or an
// address of one of its interfaces.
bool IsThisMachine(const TAddress& address, const TInterfaceAddresses& own) {
    const TAddress plain = Unmapped(address.Bytes, address.Size);
    if (plain.Size == 4 && (plain.Bytes[0] == 127 || plain.Bytes[0] == 0))
        return true;
    static constexpr unsigned char kZeroes[15] = {};
    if (plain.Size == 16 && std::memcmp(plain.Bytes, kZeroes, sizeof kZeroes) == 0 && plain.Bytes[15] <= 1)
        return true;
    return own.Has(plain);
}

// How the client library speaks to a proxy, by the proxy's scheme.
enum class TProxyKind : uint8_t {
    ResolvesHere,   // the library resolves the server's name here and hands the proxy an address
    ResolvesItself, // the proxy is handed the server's name
    Unknown,        // a scheme the library refuses
    Unreadable,     // the library cannot read the proxy at all
};

// A proxy as the environment names it: "[scheme://][user[:password]@]host[:port][/...]".
struct TProxyParts {
    TProxyKind Kind = TProxyKind::ResolvesItself;
    std::string Host;
    INTERNET_PORT Port = 1080; // the client library's default for a proxy
};

// The proxy as the library reads it: its scheme (written, else guessed from the host's name, as
// "ftp." or "dict." are not http), host and port.
TProxyParts SplitProxy(const std::string& proxy) {
    TProxyParts parts;
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    char* scheme = nullptr;
    char* host = nullptr;
    const unsigned int asTheLibraryReadsIt = CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME;
    if (!url || curl_url_set(url.get(), CURLUPART_URL, proxy.c_str(), asTheLibraryReadsIt) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        curl_free(scheme);
        parts.Kind = TProxyKind::Unreadable;
        return parts;
    }
    const std::string name = PlainHost(scheme);
    parts.Host = host;
    curl_free(scheme);
    curl_free(host);
    char* port = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PORT, &port, 0) == CURLUE_OK)
        parts.Port = static_cast<INTERNET_PORT>(std::strtoul(port, nullptr, 10));
    curl_free(port);
    if (name == "socks" || name == "socks4" || name == "socks5")
        parts.Kind = TProxyKind::ResolvesHere;
    else if (name == "http" || name == "https" || name == "socks4a" || name == "socks5h")
        parts.Kind = TProxyKind::ResolvesItself;
    else
        parts.Kind = TProxyKind::Unknown;
    return parts;
}

// Whether the proxy runs on this machine: at an address that reaches it, by a name that resolves
// here to one, or by a name that does not resolve here (in time), as nobody can say where it leads.
// Nullopt when `stopped` held first.
std::optional<bool> ProxyIsOnThisMachine(const TProxyParts& proxy, const std::vector<std::string>& overrides,
                                         const std::function<bool()>& stopped, DWORD waitMs) {
    const std::string name = PlainHost(proxy.Host);
    TAddress literal;
    if (IsLocalhostName(name))
        return true;
    if (LiteralAddress(name, literal))
        return IsThisMachine(literal, TInterfaceAddresses());
    std::vector<TAddress> addresses;
    if (!OverriddenAddresses(name, proxy.Port, overrides, addresses)) {
        std::optional<std::vector<TAddress>> resolved = ResolveName(name, stopped, waitMs);
        if (!resolved)
            return std::nullopt;
        addresses = std::move(*resolved);
    }
    const TInterfaceAddresses own;
    return addresses.empty() || std::any_of(addresses.begin(), addresses.end(), [&](const TAddress& address) {
               return IsThisMachine(address, own);
           });
}

} // namespace

TServerLocation LocateServerWith(const std::string& host, INTERNET_PORT port, const std::vector<std::string>& overrides,
                                 const std::function<bool()>& stopped, DWORD waitMs) {
    const std::string name = PlainHost(host);
    TServerLocation location;
    TAddress literal;
    if (IsLocalhostName(name) || (LiteralAddress(name, literal) && IsLocal(literal, TInterfaceAddresses()))) {
        location.Place = TServerPlace::LocalNetwork;
        return location;
    }
    if (literal.Size) {
        location.Place = TServerPlace::Public;
        return location;
    }
    std::vector<TAddress> addresses;
    if (!OverriddenAddresses(name, port, overrides, addresses)) {
        std::optional<std::vector<TAddress>> resolved = ResolveName(name, stopped, waitMs);
        if (!resolved) {
            location.Place = TServerPlace::Stopped;
            return location;
        }
        addresses = std::move(*resolved);
    }
    if (addresses.empty()) {
        location.Place = TServerPlace::Unresolved;
        return location;
    }
    const TInterfaceAddresses own;
    if (std::any_of(addresses.begin(), addresses.end(),
                    [&](const TAddress& address) { return IsLocal(address, own); })) {
        location.Place = TServerPlace::LocalNetwork;
        return location;
    }
    location.Place = TServerPlace::Public;
    for (const TAddress& address : addresses)
        location.Addresses.push_back(address.Text);
    return location;
}

std::string ProxyOfEnvironment(bool secure) {
    // Plain http reads only the lower-case name: a server-side program may be handed an upper-case
    // HTTP_PROXY by whoever sends it a request.
    const std::vector<const char*> names = secure ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy",
                                                                             "ALL_PROXY"}
                                                  : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* name : names)
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "";
}

TPublicRoute RoutePublicRequest(const std::string& host, INTERNET_PORT port, const std::string& proxy,
                                const std::vector<std::string>& overrides,
                                const std::function<bool()>& stopped, DWORD waitMs,
                                std::optional<std::chrono::steady_clock::time_point> deadline) {
    TPublicRoute route;
    const auto refuse = [&route](TServerPlace place, DWORD error) {
        route.Place = place;
        route.Refusal = error;
        return route;
    };
    const TProxyParts parts = proxy.empty() ? TProxyParts() : SplitProxy(proxy);
    if (!proxy.empty() && parts.Kind == TProxyKind::Unreadable)
        return refuse(TServerPlace::Unresolved, ERROR_INTERNET_INVALID_URL);
    if (!proxy.empty() && parts.Kind == TProxyKind::Unknown)
        return refuse(TServerPlace::Unresolved, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    // A look-up waits at most what is left of the request's time; none when nothing is.
    const auto lookUpWait = [&]() -> std::optional<DWORD> {
        if (!deadline)
            return waitMs;
        using std::chrono::milliseconds;
        const auto left =
            std::chrono::duration_cast<milliseconds>(*deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        return static_cast<DWORD>(std::min<long long>(left, waitMs));
    };
    const auto outOfTime = [&] { return deadline && std::chrono::steady_clock::now() >= *deadline; };

    const std::optional<DWORD> serverWait = lookUpWait();
    if (!serverWait)
        return refuse(TServerPlace::Unresolved, ERROR_INTERNET_TIMEOUT);
    const TServerLocation where = LocateServerWith(host, port, overrides, stopped, *serverWait);
    const bool resolvedHere = proxy.empty() || parts.Kind == TProxyKind::ResolvesHere;
    switch (where.Place) {
    case TServerPlace::LocalNetwork:
        return refuse(TServerPlace::LocalNetwork, ERROR_INTERNET_CANNOT_CONNECT);
    case TServerPlace::Stopped:
        return refuse(TServerPlace::Stopped, ERROR_INTERNET_OPERATION_CANCELLED);
    case TServerPlace::Unresolved: {
        if (outOfTime())
            return refuse(TServerPlace::Unresolved, ERROR_INTERNET_TIMEOUT);
        if (resolvedHere)
            return refuse(TServerPlace::Unresolved, ERROR_INTERNET_NAME_NOT_RESOLVED);
        const std::optional<DWORD> proxyWait = lookUpWait();
        if (!proxyWait)
            return refuse(TServerPlace::Unresolved, ERROR_INTERNET_TIMEOUT);
        const std::optional<bool> onThisMachine = ProxyIsOnThisMachine(parts, overrides, stopped, *proxyWait);
        if (!onThisMachine)
            return refuse(TServerPlace::Stopped, ERROR_INTERNET_OPERATION_CANCELLED);
        if (outOfTime())
            return refuse(TServerPlace::Unresolved, ERROR_INTERNET_TIMEOUT);
        if (*onThisMachine)
            return refuse(TServerPlace::LocalNetwork, ERROR_INTERNET_CANNOT_CONNECT);
        route.Proxy = proxy;
        return route;
    }
    case TServerPlace::Public:
        break;
    }
    route.Proxy = proxy;
    if (resolvedHere && !where.Addresses.empty()) {
        route.Pin = host + ":" + std::to_string(port) + ":";
        for (size_t i = 0; i < where.Addresses.size(); ++i)
            route.Pin += (i ? "," : "") + where.Addresses[i];
    }
    return route;
}

bool IsPublicSocketAddress(const sockaddr* address, size_t length) {
    size_t size = 0;
    const unsigned char* bytes = BytesOfSocketAddress(address, length, size);
    // An address of another family is not looked at, so not public.
    return bytes && !IsLocalNetworkAddress(bytes, size) && !TInterfaceAddresses().Has(bytes, size);
}

} // namespace os::internet_detail
