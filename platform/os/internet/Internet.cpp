// The internet calls on the system's HTTP client library. A request is one transfer driven step
// by step: sending runs it until the answer's headers are in, and every read runs it until more of
// the body has arrived, so a body streams through a small buffer whatever its size, and closing a
// request that is still receiving cuts the transfer off. A handle lives as long as a call uses it:
// closing it from another thread marks it closed, and the call waiting on it (or on a request
// opened from it) sees the mark within one step of the transfer and ends.
#include "os/internet/Internet.h"

#include "os/LastError.h"
#include "os/internet/Internet_Internal.h"

#include <curl/curl.h>

#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

namespace {

constexpr DWORD kDefaultConnectTimeoutMs = 60000;
constexpr DWORD kDefaultReceiveTimeoutMs = 60000;
constexpr long kMaxRedirects = 5;

enum class THandleKind : uint8_t { Session, Connection, Request };

using TClosedMark = std::shared_ptr<std::atomic<bool>>;

struct TInternetHandle {
    explicit TInternetHandle(THandleKind kind) : Kind(kind) {}
    virtual ~TInternetHandle() = default;
    const THandleKind Kind;
    // Set when the handle is closed, while a call may still be using it.
    const TClosedMark Closed = std::make_shared<std::atomic<bool>>(false);
};

struct TSessionSettings {
    std::string Agent;
    bool Direct = false;
    DWORD ConnectTimeoutMs = kDefaultConnectTimeoutMs;
    DWORD ReceiveTimeoutMs = kDefaultReceiveTimeoutMs;
    DWORD TransferTimeoutMs = 0;      // 0: none
    DWORD LowSpeedBytesPerSecond = 0; // 0: none
    bool PublicServersOnly = false;
    // The closed marks of the session and connection a handle was opened from.
    std::vector<TClosedMark> Parents;
};

struct TSession : TInternetHandle {
    TSession() : TInternetHandle(THandleKind::Session) {}
    TSessionSettings Settings;
};

struct TConnection : TInternetHandle {
    TConnection() : TInternetHandle(THandleKind::Connection) {}
    TSessionSettings Settings; // copied from the session, so closing the session leaves the connection whole
    std::string Host;
    INTERNET_PORT Port = INTERNET_INVALID_PORT_NUMBER;
};

struct TRequest : TInternetHandle {
    TRequest() : TInternetHandle(THandleKind::Request) {}
    ~TRequest() override {
        FreeTransfer();
        if (Headers)
            curl_slist_free_all(Headers);
    }

    TSessionSettings Settings;
    std::string Url;
    bool Head = false;
    bool FollowRedirects = true;
    bool NoCache = false;

    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    curl_slist* Headers = nullptr;
    curl_slist* Resolve = nullptr;
    bool Sent = false;
    bool Done = false;
    bool HeadersDone = false;
    bool SawLocation = false; // the header block being read names a Location
    std::string Location;     // its first Location, as the server wrote it (the one followed)
    // A request for public servers only follows its redirects itself, each through the checks of
    // its first server: set when the answer just read is a redirect to follow.
    bool RedirectPending = false;
    int Redirects = 0;
    std::chrono::steady_clock::time_point SentAt;
    bool Connected = false;
    CURLcode Result = CURLE_OK;
    DWORD Failure = 0; // set when the transfer broke off on our side (time-out)
    std::string Pending;
    size_t PendingPos = 0;
    std::chrono::steady_clock::time_point LastProgress;

    std::string CertificateFile;
    std::vector<std::string> ResolveOverrides;
    // A request for public servers only: the proxy it goes through, or (empty) the addresses
    // looked at that its connection to the server is pinned to ("host:port:address,...").
    std::string Proxy;
    std::string Pin;

    bool Secure() const { return Url.rfind("https:", 0) == 0; }
    // Back to before the transfer, for the next hop of a redirect; the request's own header lines
    // stay.
    void ForgetTransfer() {
        FreeTransfer();
        Done = HeadersDone = SawLocation = RedirectPending = Connected = false;
        Location.clear();
        Result = CURLE_OK;
        Failure = 0;
        Pending.clear();
        PendingPos = 0;
        Proxy.clear();
        Pin.clear();
    }
    // Lets go of the library's handles of the transfer.
    void FreeTransfer() {
        if (Multi && Easy)
            curl_multi_remove_handle(Multi, Easy);
        if (Easy)
            curl_easy_cleanup(Easy);
        if (Multi)
            curl_multi_cleanup(Multi);
        if (Resolve)
            curl_slist_free_all(Resolve);
        Easy = nullptr;
        Multi = nullptr;
        Resolve = nullptr;
    }
    // The request, or a handle it was opened from, was closed.
    bool Cancelled() const {
        return Closed->load() ||
               std::any_of(Settings.Parents.begin(), Settings.Parents.end(), [](const TClosedMark& m) { return m->load(); });
    }
};

// Test settings of every request: the authorities https trusts in place of the system's, and the
// names resolved in place of the system's resolver.
struct TTrust {
    std::mutex Lock;
    std::string CertificateFile;
    std::vector<std::string> ResolveOverrides;
};

TTrust& Trust() {
    static TTrust trust;
    return trust;
}

// Live handles, so that a stale or foreign handle is refused instead of followed. A call holds the
// handle it found for its whole length, so a close from another thread frees it only afterwards.
class THandleTable {
public:
    HINTERNET Add(std::shared_ptr<TInternetHandle> handle) {
        std::lock_guard lock(FMutex);
        TInternetHandle* raw = handle.get();
        FHandles.emplace(raw, std::move(handle));
        return raw;
    }
    // The handle when it is live and of the kind; sets the last error otherwise.
    template <class T> std::shared_ptr<T> Find(HINTERNET handle, THandleKind kind) {
        std::lock_guard lock(FMutex);
        const auto it = FHandles.find(static_cast<TInternetHandle*>(handle));
        if (!handle || it == FHandles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (it->second->Kind != kind) {
            SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            return nullptr;
        }
        return std::static_pointer_cast<T>(it->second);
    }
    // Marks the handle closed and forgets it; a call still using it keeps it until it returns.
    bool Remove(HINTERNET handle) {
        std::shared_ptr<TInternetHandle> owned;
        {
            std::lock_guard lock(FMutex);
            auto it = FHandles.find(static_cast<TInternetHandle*>(handle));
            if (it == FHandles.end())
                return false;
            owned = std::move(it->second);
            FHandles.erase(it);
        }
        owned->Closed->store(true);
        return true;
    }

private:
    std::mutex FMutex;
    std::map<TInternetHandle*, std::shared_ptr<TInternetHandle>> FHandles;
};

THandleTable& Handles() {
    static THandleTable table;
    return table;
}

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD ErrorOfResult(CURLcode code) {
    switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_INTERNET_REDIRECT_FAILED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

bool HasControlOrBlank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<TRequest*>(user);
    request->Pending.append(data, size * count);
    request->LastProgress = std::chrono::steady_clock::now();
    return size * count;
}

// The server (host and port) of the address; false when the address does not read as one.
bool ServerOfUrl(const std::string& address, std::string& host, INTERNET_PORT& port) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return false;
    char* hostText = nullptr;
    char* portText = nullptr;
    const bool found = curl_url_get(url.get(), CURLUPART_HOST, &hostText, 0) == CURLUE_OK &&
                       curl_url_get(url.get(), CURLUPART_PORT, &portText, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (found) {
        host = hostText;
        port = static_cast<INTERNET_PORT>(std::strtoul(portText, nullptr, 10));
    }
    curl_free(hostText);
    curl_free(portText);
    return found;
}

// Looks at the server of a request for public servers only before it is sent, and chooses its
// way: through the proxy the environment names, else straight to the addresses looked at. False,
// with the last error, when it may not or cannot go.
bool RouteToPublicServer(TRequest& request) {
    std::string host;
    INTERNET_PORT port = 0;
    if (!ServerOfUrl(request.Url, host, port)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return false;
    }
    const std::string proxy =
        request.Settings.Direct ? "" : internet_detail::ProxyOfEnvironment(request.Secure());
    // The transfer time-out counts from the sending, for every hop's look-ups too.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (request.Settings.TransferTimeoutMs)
        deadline = request.SentAt + std::chrono::milliseconds(request.Settings.TransferTimeoutMs);
    const internet_detail::TPublicRoute route = internet_detail::RoutePublicRequest(
        host, port, proxy, request.ResolveOverrides, [&] { return request.Cancelled(); },
        request.Settings.ConnectTimeoutMs, deadline);
    if (route.Refusal) {
        SetLastError(route.Refusal);
        return false;
    }
    request.Proxy = route.Proxy;
    request.Pin = route.Pin;
    return true;
}

// Whether the next hop goes to the server of the present one: the same scheme, host (case ignored)
// and port.
bool SameServer(const TRequest& request, const std::string& nextUrl, bool nextSecure) {
    std::string host, nextHost;
    INTERNET_PORT port = 0, nextPort = 0;
    return request.Secure() == nextSecure && ServerOfUrl(request.Url, host, port) &&
           ServerOfUrl(nextUrl, nextHost, nextPort) && port == nextPort &&
           strcasecmp(host.c_str(), nextHost.c_str()) == 0;
}

// A header line of the caller's credentials: Authorization, Cookie or Proxy-Authorization, also
// written as "Name;" (sent empty).
bool IsCredentialLine(std::string_view line) {
    std::string_view name = line.substr(0, line.find_first_of(":;"));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    const auto sameName = [&](std::string_view credential) {
        return name.size() == credential.size() && strncasecmp(name.data(), credential.data(), name.size()) == 0;
    };
    return sameName("authorization") || sameName("cookie") || sameName("proxy-authorization");
}

// The caller's credentials belong to the server first asked: a hop to another scheme, host or port
// goes without them, and so does every hop after it. False when the lines could not be kept.
bool ForgetCredentials(TRequest& request) {
    curl_slist* kept = nullptr;
    for (const curl_slist* line = request.Headers; line; line = line->next) {
        if (IsCredentialLine(line->data))
            continue;
        curl_slist* longer = curl_slist_append(kept, line->data);
        if (!longer) {
            curl_slist_free_all(kept);
            return false;
        }
        kept = longer;
    }
    curl_slist_free_all(request.Headers);
    request.Headers = kept;
    return true;
}

// Makes the redirect just read the request's next hop: the address its first Location names,
// read against the address asked. False, with the last error, when it may not be followed: too
// many redirects, a scheme other than http and https, https to plain http.
bool FollowRedirect(TRequest& request, bool secureRequest) {
    if (request.Redirects >= kMaxRedirects) {
        SetLastError(ERROR_INTERNET_REDIRECT_FAILED);
        return false;
    }
    std::string_view location = request.Location;
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t'))
        location.remove_prefix(1);
    while (!location.empty() && std::isspace(static_cast<unsigned char>(location.back())))
        location.remove_suffix(1);
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    const std::string text(location);
    char* scheme = nullptr;
    char* next = nullptr;
    const bool read =
        url && curl_url_set(url.get(), CURLUPART_URL, request.Url.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
        curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_URL, &next, 0) == CURLUE_OK;
    const std::string nextScheme = read ? scheme : "";
    const std::string nextUrl = read ? next : "";
    curl_free(scheme);
    curl_free(next);
    DWORD refusal = 0;
    if (!read)
        refusal = ERROR_INTERNET_INVALID_URL;
    else if (secureRequest && nextScheme == "http")
        refusal = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
    else if (nextScheme != "http" && nextScheme != "https")
        refusal = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    if (refusal) {
        SetLastError(refusal);
        return false;
    }
    if (!SameServer(request, nextUrl, nextScheme == "https") && !ForgetCredentials(request)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    ++request.Redirects;
    request.ForgetTransfer();
    request.Url = nextUrl;
    return true;
}

// A blank line ends a header block; the block of a redirect that is followed is not the answer.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<TRequest*>(user);
    request->LastProgress = std::chrono::steady_clock::now();
    const std::string_view line(data, size * count);
    const auto startsWith = [&](std::string_view prefix) {
        return line.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), line.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                      std::tolower(static_cast<unsigned char>(b)); });
    };
    if (startsWith("HTTP/")) {
        request->SawLocation = false;
    } else if (startsWith("Location:")) {
        // The first, as the library follows it.
        if (!request->SawLocation)
            request->Location = line.substr(9);
        request->SawLocation = true;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(request->Easy, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = request->FollowRedirects && status >= 300 && status < 400 && request->SawLocation;
        if (status >= 200 && !followed)
            request->HeadersDone = true;
        // A public-only request ends this transfer here and follows the redirect itself.
        if (followed && request->Settings.PublicServersOnly) {
            request->RedirectPending = true;
            return 0;
        }
    }
    return size * count;
}

// Runs the transfer until `ready` holds or it ends; false (with the last error) when it ended
// without `ready`, having failed or fallen silent for longer than the receive time-out.
template <class Ready> bool Pump(TRequest& request, Ready ready) {
    while (!request.Done && !ready()) {
        if (request.Cancelled()) {
            request.Done = true;
            request.Failure = ERROR_INTERNET_OPERATION_CANCELLED;
            break;
        }
        int running = 0;
        const CURLMcode step = curl_multi_perform(request.Multi, &running);
        if (step != CURLM_OK) {
            request.Done = true;
            request.Result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(request.Multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                request.Done = true;
                request.Result = message->data.result;
            }
        }
        if (request.Done || ready())
            break;
        // Until the connection stands, the library's connect time-out applies; silence counts
        // from then on.
        if (!request.Connected) {
            curl_off_t connectTime = 0;
            curl_easy_getinfo(request.Easy, CURLINFO_CONNECT_TIME_T, &connectTime);
            if (connectTime > 0) {
                request.Connected = true;
                request.LastProgress = std::chrono::steady_clock::now();
            }
        }
        const auto silent = std::chrono::steady_clock::now() - request.LastProgress;
        if (request.Connected && silent > std::chrono::milliseconds(request.Settings.ReceiveTimeoutMs)) {
            request.Done = true;
            request.Failure = ERROR_INTERNET_TIMEOUT;
            break;
        }
        curl_multi_poll(request.Multi, nullptr, 0, 50, nullptr);
    }
    // What arrived before a failure is handed out first; the failure comes with the next step.
    if (ready())
        return true;
    if (request.Failure) {
        SetLastError(request.Failure);
        return false;
    }
    if (request.Done && request.Result != CURLE_OK) {
        // An https request refuses to be redirected to plain http, which the library reports as
        // a scheme it may not speak.
        const bool downgrade = request.Secure() && request.Result == CURLE_UNSUPPORTED_PROTOCOL;
        SetLastError(downgrade ? ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR : ErrorOfResult(request.Result));
        return false;
    }
    return true;
}

// Opens the socket of a connection of a public-servers-only request, unless its address is this
// machine or on a private network.
curl_socket_t OpenPublicSocket(void*, curlsocktype, curl_sockaddr* address) {
    const auto* raw = reinterpret_cast<const sockaddr*>(&address->addr);
    if (!internet_detail::IsPublicSocketAddress(raw, address->addrlen))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool SetUpTransfer(TRequest& request) {
    request.Easy = curl_easy_init();
    request.Multi = curl_multi_init();
    if (!request.Easy || !request.Multi)
        return false;
    CURL* easy = request.Easy;
    const TSessionSettings& settings = request.Settings;
    curl_easy_setopt(easy, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, request.Secure() ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION,
                     request.FollowRedirects && !settings.PublicServersOnly ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.ConnectTimeoutMs));
    if (settings.TransferTimeoutMs) {
        // What the hops before this one left of it.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - request.SentAt)
                               .count();
        curl_easy_setopt(
            easy, CURLOPT_TIMEOUT_MS,
            std::max<long>(1, static_cast<long>(settings.TransferTimeoutMs) - static_cast<long>(spent)));
    }
    if (settings.LowSpeedBytesPerSecond) {
        const long seconds = std::max<long>(1, static_cast<long>((settings.ReceiveTimeoutMs + 999) / 1000));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.LowSpeedBytesPerSecond));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    }
    for (const std::string& entry : request.ResolveOverrides)
        request.Resolve = curl_slist_append(request.Resolve, entry.c_str());
    if (!request.Pin.empty())
        request.Resolve = curl_slist_append(request.Resolve, request.Pin.c_str());
    if (request.Resolve)
        curl_easy_setopt(easy, CURLOPT_RESOLVE, request.Resolve);
    if (!request.CertificateFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.CertificateFile.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.Agent.c_str());
    if (settings.PublicServersOnly) {
        // The connection goes the way chosen when its server was looked at; one straight to the
        // server is looked at again as it opens.
        curl_easy_setopt(easy, CURLOPT_PROXY, request.Proxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        if (request.Proxy.empty())
            curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, OpenPublicSocket);
    } else {
        // Loopback never goes through a proxy; DIRECT sessions use none at all.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, settings.Direct ? "*" : "localhost,127.0.0.1,::1");
    }
    curl_easy_setopt(easy, CURLOPT_NOBODY, request.Head ? 1L : 0L);
    if (request.Headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.Headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    return curl_multi_add_handle(request.Multi, easy) == CURLM_OK;
}

bool AddHeaderLines(TRequest& request, const char* headers, DWORD headersLength) {
    if (!headers)
        return true;
    std::string_view all(headers, headersLength ? headersLength : std::strlen(headers));
    while (!all.empty()) {
        const size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (std::any_of(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\0'; }))
            return false;
        request.Headers = curl_slist_append(request.Headers, std::string(line).c_str());
    }
    return true;
}

BOOL Send(TRequest& request, const char* headers, DWORD headersLength) {
    if (request.Sent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    request.Sent = true;
    if (!AddHeaderLines(request, headers, headersLength)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (request.NoCache)
        request.Headers = curl_slist_append(request.Headers, "Pragma: no-cache");
    {
        std::lock_guard lock(Trust().Lock);
        request.CertificateFile = Trust().CertificateFile;
        request.ResolveOverrides = Trust().ResolveOverrides;
    }
    request.SentAt = std::chrono::steady_clock::now();
    const bool secureRequest = request.Secure();
    bool ok = false;
    for (;;) {
        if (request.Settings.PublicServersOnly && !RouteToPublicServer(request))
            return FALSE;
        if (!SetUpTransfer(request)) {
            SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
            return FALSE;
        }
        request.LastProgress = std::chrono::steady_clock::now();
        ok = Pump(request, [&] {
            return request.HeadersDone || request.Pending.size() > 0 || request.RedirectPending;
        });
        if (!ok || !request.RedirectPending)
            break;
        if (!FollowRedirect(request, secureRequest))
            return FALSE;
    }
    if (ok && !request.HeadersDone && request.Pending.empty()) {
        long status = 0;
        curl_easy_getinfo(request.Easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 0) {
            SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            return FALSE;
        }
    }
    return ok ? TRUE : FALSE;
}

// The address of scheme, host, port and object, built by the client library so that no part can
// spill into another. Empty when a part is refused.
std::string BuildUrl(bool secure, const std::string& host, INTERNET_PORT port, std::string_view object) {
    if (host.empty() || HasControlOrBlank(host) || HasControlOrBlank(object))
        return "";
    if (object.empty())
        object = "/";
    if (object.front() != '/')
        return "";
    std::string path(object);
    std::string query;
    if (const size_t mark = path.find('?'); mark != std::string::npos) {
        query = path.substr(mark + 1);
        path.resize(mark);
    }
    if (const size_t hash = path.find('#'); hash != std::string::npos)
        path.resize(hash);
    CURLU* url = curl_url();
    if (!url)
        return "";
    std::string result;
    bool ok = curl_url_set(url, CURLUPART_SCHEME, secure ? "https" : "http", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK;
    if (ok && port != INTERNET_INVALID_PORT_NUMBER)
        ok = curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK;
    if (ok && !query.empty())
        ok = curl_url_set(url, CURLUPART_QUERY, query.c_str(), 0) == CURLUE_OK;
    char* text = nullptr;
    if (ok && curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
        result = text;
        curl_free(text);
    }
    curl_url_cleanup(url);
    return result;
}

// One part of a cracked address into its buffer; false when it does not fit.
bool PutPart(const std::string& part, char* buffer, DWORD& length) {
    if (!buffer)
        return true;
    if (part.size() + 1 > length) {
        length = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    std::memcpy(buffer, part.c_str(), part.size() + 1);
    length = static_cast<DWORD>(part.size());
    return true;
}

std::string GetUrlPart(CURLU* url, CURLUPart which, bool decode) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, decode ? CURLU_URLDECODE : 0) != CURLUE_OK || !text)
        return "";
    std::string result(text);
    curl_free(text);
    return result;
}

} // namespace

BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components) {
    if (!url || !components) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InitLibraryOnce();
    const std::string text(url, urlLength ? urlLength : std::strlen(url));
    if (text.empty() || HasControlOrBlank(text)) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    const bool decode = (flags & ICU_DECODE) != 0;
    const std::string scheme = GetUrlPart(parsed.get(), CURLUPART_SCHEME, false);
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT defaultPort = 0;
    if (scheme == "http") {
        kind = INTERNET_SCHEME_HTTP;
        defaultPort = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme == "https") {
        kind = INTERNET_SCHEME_HTTPS;
        defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
    } else if (scheme == "file") {
        kind = INTERNET_SCHEME_FILE;
    } else if (scheme == "ftp") {
        kind = INTERNET_SCHEME_FTP;
        defaultPort = 21;
    } else {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    INTERNET_PORT port = defaultPort;
    if (const std::string portText = GetUrlPart(parsed.get(), CURLUPART_PORT, false); !portText.empty()) {
        const long value = std::strtol(portText.c_str(), nullptr, 10);
        if (value <= 0 || value > 65535) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    std::string extra;
    if (const std::string query = GetUrlPart(parsed.get(), CURLUPART_QUERY, decode); !query.empty())
        extra = "?" + query;
    if (const std::string fragment = GetUrlPart(parsed.get(), CURLUPART_FRAGMENT, decode); !fragment.empty())
        extra += "#" + fragment;
    std::string path = GetUrlPart(parsed.get(), CURLUPART_PATH, decode);
    if (path.empty())
        path = '/';

    components->nScheme = kind;
    components->nPort = port;
    // Every part is put, also after one that does not fit, so each length says what it needs.
    const bool fits[] = {
        PutPart(scheme, components->lpszScheme, components->dwSchemeLength),
        PutPart(GetUrlPart(parsed.get(), CURLUPART_HOST, decode), components->lpszHostName,
                components->dwHostNameLength),
        PutPart(GetUrlPart(parsed.get(), CURLUPART_USER, decode), components->lpszUserName,
                components->dwUserNameLength),
        PutPart(GetUrlPart(parsed.get(), CURLUPART_PASSWORD, decode), components->lpszPassword,
                components->dwPasswordLength),
        PutPart(path, components->lpszUrlPath, components->dwUrlPathLength),
        PutPart(extra, components->lpszExtraInfo, components->dwExtraInfoLength),
    };
    if (std::find(std::begin(fits), std::end(fits), false) != std::end(fits)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char*, const char*, DWORD) {
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    InitLibraryOnce();
    auto session = std::make_shared<TSession>();
    session->Settings.Agent = agent ? agent : "";
    session->Settings.Direct = accessType == INTERNET_OPEN_TYPE_DIRECT;
    return Handles().Add(std::move(session));
}

BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD bufferLength) {
    const auto session = Handles().Find<TSession>(handle, THandleKind::Session);
    if (!session)
        return FALSE;
    if (!buffer || bufferLength < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD value = 0;
    std::memcpy(&value, buffer, sizeof value);
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT)
        session->Settings.ConnectTimeoutMs = value;
    else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT)
        session->Settings.ReceiveTimeoutMs = value;
    else if (option == INTERNET_OPTION_TRANSFER_TIMEOUT)
        session->Settings.TransferTimeoutMs = value;
    else if (option == INTERNET_OPTION_LOW_SPEED_LIMIT)
        session->Settings.LowSpeedBytesPerSecond = value;
    else if (option == INTERNET_OPTION_PUBLIC_SERVERS_ONLY)
        session->Settings.PublicServersOnly = value != 0;
    else {
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
    return TRUE;
}

HINTERNET InternetConnectA(HINTERNET session, const char* serverName, INTERNET_PORT port, const char* userName,
                           const char* password, DWORD service, DWORD, ULONG_PTR) {
    const auto owner = Handles().Find<TSession>(session, THandleKind::Session);
    if (!owner)
        return nullptr;
    if (!serverName || !*serverName || service != INTERNET_SERVICE_HTTP || (userName && *userName) ||
        (password && *password)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connection = std::make_shared<TConnection>();
    connection->Settings = owner->Settings;
    connection->Settings.Parents.push_back(owner->Closed);
    connection->Host = serverName;
    connection->Port = port;
    return Handles().Add(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* objectName, const char*, const char*,
                           const char**, DWORD flags, ULONG_PTR) {
    const auto connection = Handles().Find<TConnection>(connect, THandleKind::Connection);
    if (!connection)
        return nullptr;
    const std::string method = verb && *verb ? verb : "GET";
    if (method != "GET" && method != "HEAD") {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto request = std::make_shared<TRequest>();
    request->Settings = connection->Settings;
    request->Settings.Parents.push_back(connection->Closed);
    request->Head = method == "HEAD";
    request->FollowRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    request->NoCache = (flags & INTERNET_FLAG_PRAGMA_NOCACHE) != 0;
    request->Url = BuildUrl((flags & INTERNET_FLAG_SECURE) != 0, connection->Host, connection->Port,
                            objectName ? objectName : "/");
    if (request->Url.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    return Handles().Add(std::move(request));
}

BOOL HttpSendRequestA(HINTERNET handle, const char* headers, DWORD headersLength, const void* optional,
                      DWORD optionalLength) {
    const auto request = Handles().Find<TRequest>(handle, THandleKind::Request);
    if (!request)
        return FALSE;
    if (optional && optionalLength) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return Send(*request, headers, headersLength);
}

HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers, DWORD headersLength, DWORD flags,
                           ULONG_PTR context) {
    const auto owner = Handles().Find<TSession>(session, THandleKind::Session);
    if (!owner)
        return nullptr;
    char scheme[16] = {};
    char host[256] = {};
    char path[2048] = {};
    char extra[1024] = {};
    URL_COMPONENTSA parts;
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof scheme;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof extra;
    if (!InternetCrackUrlA(url, 0, 0, &parts))
        return nullptr;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
        return nullptr;
    }
    const std::string object = std::string(path) + std::string(extra).substr(0, std::string(extra).find('#'));
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    HINTERNET connection = InternetConnectA(session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                            flags, context);
    if (!connection)
        return nullptr;
    HINTERNET request =
        HttpOpenRequestA(connection, "GET", object.c_str(), nullptr, nullptr, nullptr, flags, context);
    // The connection is this call's own and goes at once: the request does not end with it.
    if (request)
        Handles().Find<TRequest>(request, THandleKind::Request)->Settings.Parents.pop_back();
    Handles().Remove(connection);
    if (!request)
        return nullptr;
    if (!HttpSendRequestA(request, headers, headersLength, nullptr, 0)) {
        const DWORD error = GetLastError();
        Handles().Remove(request);
        SetLastError(error);
        return nullptr;
    }
    return request;
}

BOOL InternetReadFile(HINTERNET handle, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead) {
    if (!numberOfBytesRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *numberOfBytesRead = 0;
    const auto request = Handles().Find<TRequest>(handle, THandleKind::Request);
    if (!request)
        return FALSE;
    if (!request->Sent || (!buffer && numberOfBytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (request->PendingPos == request->Pending.size()) {
        request->Pending.clear();
        request->PendingPos = 0;
        if (!Pump(*request, [&] { return !request->Pending.empty(); }))
            return FALSE;
    }
    const size_t count = std::min<size_t>(numberOfBytesToRead, request->Pending.size() - request->PendingPos);
    if (count)
        std::memcpy(buffer, request->Pending.data() + request->PendingPos, count);
    request->PendingPos += count;
    *numberOfBytesRead = static_cast<DWORD>(count);
    return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD*) {
    const auto request = Handles().Find<TRequest>(handle, THandleKind::Request);
    if (!request)
        return FALSE;
    if (!bufferLength || !request->Sent || !request->Easy) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool asNumber = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
    const DWORD level = infoLevel & ~HTTP_QUERY_FLAG_NUMBER;
    long long value = -1;
    if (level == HTTP_QUERY_STATUS_CODE) {
        long status = 0;
        curl_easy_getinfo(request->Easy, CURLINFO_RESPONSE_CODE, &status);
        value = status > 0 ? status : -1;
    } else if (level == HTTP_QUERY_CONTENT_LENGTH) {
        curl_off_t length = -1;
        curl_easy_getinfo(request->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        value = length;
    } else {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (value < 0) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (asNumber) {
        if (*bufferLength < sizeof(DWORD) || !buffer) {
            *bufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const auto number = static_cast<DWORD>(value);
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof number;
        return TRUE;
    }
    const std::string text = std::to_string(value);
    if (!buffer || *bufferLength < text.size() + 1) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    if (!Handles().Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

bool IsLocalNetworkAddress(const unsigned char* bytes, size_t size) {
    const auto v4Local = [](const unsigned char* a) {
        return a[0] == 0 || a[0] == 10 || a[0] == 127 ||        // this network, private, loopback
               (a[0] == 100 && (a[1] & 0xC0) == 64) ||          // shared address space
               (a[0] == 169 && a[1] == 254) ||                  // link-local
               (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168);
    };
    if (size == 4)
        return v4Local(bytes);
    if (size != 16)
        return false;
    static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0)
        return v4Local(bytes + 12);
    static constexpr unsigned char kZeroes[15] = {};
    const bool loopbackOrUnspecified = std::memcmp(bytes, kZeroes, sizeof kZeroes) == 0 && bytes[15] <= 1;
    const bool uniqueLocal = (bytes[0] & 0xFE) == 0xFC;
    const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
    return loopbackOrUnspecified || uniqueLocal || linkLocal;
}

TServerPlace LocateServer(const std::string& host, INTERNET_PORT port, const std::function<bool()>& stopped,
                          DWORD waitMs) {
    std::vector<std::string> overrides;
    {
        std::lock_guard lock(Trust().Lock);
        overrides = Trust().ResolveOverrides;
    }
    return internet_detail::LocateServerWith(host, port, overrides, stopped, waitMs).Place;
}

TServerPlace LocatePublicServer(const std::string& host, INTERNET_PORT port, bool secure,
                                const std::function<bool()>& stopped, DWORD waitMs) {
    std::vector<std::string> overrides;
    {
        std::lock_guard lock(Trust().Lock);
        overrides = Trust().ResolveOverrides;
    }
    return internet_detail::RoutePublicRequest(host, port, internet_detail::ProxyOfEnvironment(secure),
                                               overrides, stopped, waitMs)
        .Place;
}

void SetInternetResolveOverrides(const std::vector<std::string>& entries) {
    std::lock_guard lock(Trust().Lock);
    Trust().ResolveOverrides = entries;
}

void SetInternetTrustedCertificates(const std::string& pemFile) {
    std::lock_guard lock(Trust().Lock);
    Trust().CertificateFile = pemFile;
}

} // namespace os
