// What a request for public servers only learns before it is sent: where the server's name leads
// from this machine, and the proxy the environment names for the request's scheme.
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

} // namespace os::internet_detail
