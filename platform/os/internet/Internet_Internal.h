// What a request for public servers only learns before it is sent: where the server's name leads
// from this machine, the proxy the environment names for the request's scheme, and from both the
// way the request goes.
#pragma once

#include "os/internet/Internet.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sockaddr;

namespace os::internet_detail {

struct TServerLocation {
    TServerPlace Place = TServerPlace::Unresolved;
    // For a name found Public: every address it resolved to, numeric (IPv6 in brackets), as a
    // connection may be pinned to them. Empty for an address given as such.
    std::vector<std::string> Addresses;
};

// LocateServer with the test's resolve entries ("name:port:address,...") in place of the system's
// resolver for the names they give.
TServerLocation LocateServerWith(const std::string& host, INTERNET_PORT port, const std::vector<std::string>& overrides,
                                 const std::function<bool()>& stopped, DWORD waitMs);

// The proxy the environment names for http or https ("<scheme>_proxy", then "all_proxy", as the
// client library reads them); empty when none.
std::string ProxyOfEnvironment(bool secure);

// The way a request for public servers only goes to its server, or why it may not go.
struct TPublicRoute {
    // Public when it may go (also for a name a proxy resolves); LocalNetwork when it would reach this
    // machine or a private network; Unresolved when nobody could resolve its name, the proxy is one
    // the client library cannot use or the request's time ran out; Stopped.
    TServerPlace Place = TServerPlace::Public;
    DWORD Refusal = 0; // the request's error when it may not go
    std::string Proxy; // the proxy it goes through; empty: straight to the server
    std::string Pin;   // "host:port:address,..." the name is resolved to, the addresses looked at
};

// The route of a request for public servers only to the host on the port, through the proxy
// (empty: none). The proxy's scheme is read as the client library reads it; one it does not know is
// refused (ERROR_INTERNET_UNRECOGNIZED_SCHEME, or ERROR_INTERNET_INVALID_URL when it cannot read the
// proxy at all). A name is pinned to the addresses looked at wherever it is resolved here: going
// straight, or through a SOCKS proxy that is handed addresses (socks://, socks4://, socks5://). A
// proxy that resolves names itself (http, https, socks4a://, socks5h://) is handed a name that does
// not resolve here only when it runs on another machine: one on this machine may resolve the name
// to this machine's own loopback, and one whose own name does not resolve here counts as on this
// machine. Each look-up waits at most waitMs and, with a deadline, at most what is left before it:
// ERROR_INTERNET_TIMEOUT when nothing is left, or a look-up ran out of it.
TPublicRoute RoutePublicRequest(const std::string& host, INTERNET_PORT port, const std::string& proxy,
                                const std::vector<std::string>& overrides,
                                const std::function<bool()>& stopped, DWORD waitMs,
                                std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// Whether a request for public servers only may connect to the socket address (IPv4 or IPv6): not
// an address of this machine's interfaces as they are now, nor of a private network by its range.
bool IsPublicSocketAddress(const sockaddr* address, size_t length);

} // namespace os::internet_detail
