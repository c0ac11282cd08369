// What a request for public servers only learns before it is sent: where the server's name leads
// from this machine, the proxy the environment names for the request's scheme, and from both the
// way the request goes.
#pragma once

#include "os/internet/Internet.h"

#include <functional>
#include <string>
#include <vector>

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
    // machine or a private network; Unresolved when nobody could resolve its name; Stopped.
    TServerPlace Place = TServerPlace::Public;
    DWORD Refusal = 0; // the request's error when it may not go
    std::string Proxy; // the proxy it goes through; empty: straight to the server
    std::string Pin;   // "host:port:address,..." the name is resolved to, the addresses looked at
};

// The route of a request for public servers only to the host on the port, through the proxy
// (empty: none). A name is pinned to the addresses looked at wherever it is resolved here: going
// straight, or through a SOCKS proxy that is handed addresses (socks4://, socks5://). A proxy that
// resolves names itself (http, https, socks4a://, socks5h://) is handed a name that does not
// resolve here only when it runs on another machine: one on this machine may resolve the name to
// this machine's own loopback.
TPublicRoute RoutePublicRequest(const std::string& host, INTERNET_PORT port, const std::string& proxy,
                                const std::vector<std::string>& overrides,
                                const std::function<bool()>& stopped, DWORD waitMs);

} // namespace os::internet_detail
