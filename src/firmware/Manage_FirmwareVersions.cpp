// The firmware catalogue, its indexer thread and the fetching of index and firmware files. Index
// files and release probes are fetched without the catalogue's lock; only the finished catalogue
// is swapped in under it, so a look-up waits at most for that swap.
#include "firmware/Manage_FirmwareVersions.h"

#include "firmware/Manage_PortalConnection.h"

#include "RTL/RT_ProductFolders.h"
#include "os/Clock.h"
#include "os/internet/Internet.h"
#include "rtl/SysUtils.h"
#include "vcl/XMLDoc.h"

#include <openssl/evp.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace gorvik {

namespace {

// Sent as the user agent of every session OpenSession opens.
constexpr const char* kUserAgent = "Veltrane Designer firmware download agent";
// Shared by WhyNotListed and by the reading of a class, so a release refused for its literal
// address and one refused for where its name resolves carry the same reason.
constexpr const char* kLocalNetworkRefused =
    "an index on a public server may not name this machine or a private network";
// Appended by NormaliseLocation to a location that does not already name an ".xml" file.
constexpr const char* kIndexFileName = "index.xml";
// Bytes per read in ReceiveInto and per digest update in FileSha256.
constexpr uint32_t kBlockSize = 8192;
// No board holds a firmware image near this size; a larger answer is refused, not stored.
constexpr uint64_t kMaxFirmwareFileBytes = 64ull * 1024 * 1024;
// Every request goes to the server: answers are neither taken from the cache nor written to it.
constexpr os::DWORD kRequestFlags = os::INTERNET_FLAG_RELOAD | os::INTERNET_FLAG_NO_CACHE_WRITE |
                                    os::INTERNET_FLAG_KEEP_CONNECTION | os::INTERNET_FLAG_RESYNCHRONIZE |
                                    os::INTERNET_FLAG_PRAGMA_NOCACHE;

// Atomics, so SetTransferTimeouts may run on one thread while the indexer thread opens sessions;
// they start at TTransferTimeouts' own defaults and are read once per session.
std::atomic<uint32_t> gConnectTimeoutMs{TTransferTimeouts{}.ConnectMs};
std::atomic<uint32_t> gReceiveTimeoutMs{TTransferTimeouts{}.ReceiveMs};
std::atomic<uint32_t> gTotalTimeoutMs{TTransferTimeouts{}.TotalMs};
std::atomic<uint32_t> gLowSpeedBytesPerSecond{TTransferTimeouts{}.LowSpeedBytesPerSecond};

// Maps only A to Z, so comparisons do not depend on the locale and bytes outside ASCII stay as
// they are.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal length first, then byte by byte: "Index.XML" equals "index.xml", "index.xmlx" does not.
bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The length test comes before substr, so a text shorter than the prefix is simply false.
bool StartsWithAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameAscii(text.substr(0, prefix.size()), prefix);
}

// Only space, tab, carriage return and line feed count as blank.
std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The catalogue's lock held for a scope.
class TLockScope {
public:
    // Enter in the constructor and Leave in the destructor, so an exception inside the scope still
    // releases the catalogue's lock.
    explicit TLockScope(rtl::TCriticalSection& lock) : FLock(lock) { FLock.Enter(); }
    ~TLockScope() { FLock.Leave(); }
    TLockScope(const TLockScope&) = delete;
    TLockScope& operator=(const TLockScope&) = delete;

private:
    rtl::TCriticalSection& FLock;
};

// An internet handle closed when the scope ends, also when an exception passes.
class TInternetScope {
public:
    // A null handle is allowed and closes nothing; the bool test lets DownloadCapped skip each
    // later open once one step failed.
    explicit TInternetScope(os::HINTERNET handle) : FHandle(handle) {}
    ~TInternetScope() {
        if (FHandle)
            os::InternetCloseHandle(FHandle);
    }
    TInternetScope(const TInternetScope&) = delete;
    TInternetScope& operator=(const TInternetScope&) = delete;
    os::HINTERNET Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }

private:
    os::HINTERNET FHandle;
};

// Every limit is set on the new session from the atomics above; a failed InternetOpenA or any
// refused option gives nil, which callers treat as a failed transfer.
os::HINTERNET OpenSession(os::DWORD accessType) {
    os::HINTERNET session = os::InternetOpenA(kUserAgent, accessType, nullptr, nullptr, 0);
    if (!session)
        return nullptr;
    const std::pair<os::DWORD, os::DWORD> limits[] = {
        {os::INTERNET_OPTION_CONNECT_TIMEOUT, gConnectTimeoutMs.load()},
        {os::INTERNET_OPTION_RECEIVE_TIMEOUT, gReceiveTimeoutMs.load()},
        {os::INTERNET_OPTION_TRANSFER_TIMEOUT, gTotalTimeoutMs.load()},
        {os::INTERNET_OPTION_LOW_SPEED_LIMIT, gLowSpeedBytesPerSecond.load()},
    };
    // A session without its limits could run for ever: it is not used.
    for (const auto& [option, value] : limits) {
        if (!os::InternetSetOptionA(session, option, &value, sizeof value)) {
            os::InternetCloseHandle(session);
            return nullptr;
        }
    }
    return session;
}

// A session of the transfer routines, open under the cancel (when one is given) for its life and
// closed at the end of the scope unless the cancel has closed it already.
class TSessionScope {
public:
    TSessionScope(os::DWORD accessType, TTransferCancel* cancel, TServers servers)
        : FCancel(cancel), FHandle(OpenSession(accessType)) {
        // The public-only option is set before the cancel is joined, so any session the cancel
        // holds is fully set up; a cancel that has already fired refuses Join, and the session is
        // closed before any request.
        const os::DWORD publicOnly = 1;
        if (FHandle && servers == TServers::PublicOnly &&
            !os::InternetSetOptionA(FHandle, os::INTERNET_OPTION_PUBLIC_SERVERS_ONLY, &publicOnly, sizeof publicOnly)) {
            os::InternetCloseHandle(FHandle);
            FHandle = nullptr;
        }
        if (FHandle && FCancel && !FCancel->Join(FHandle)) {
            os::InternetCloseHandle(FHandle);
            FHandle = nullptr;
        }
    }
    ~TSessionScope() {
        // Leave is false when Cancel has already taken the handle from its list and closed it, so
        // the handle is closed once, by whichever side got it first.
        if (FHandle && (!FCancel || FCancel->Leave(FHandle)))
            os::InternetCloseHandle(FHandle);
    }
    TSessionScope(const TSessionScope&) = delete;
    TSessionScope& operator=(const TSessionScope&) = delete;
    os::HINTERNET Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }

private:
    TTransferCancel* FCancel;
    os::HINTERNET FHandle;
};

// The answer's status code, -1 when it has none that reads as a number.
int StatusOf(os::HINTERNET request) {
    // The query writes at most 512 characters and a terminator; from_chars must use every
    // character it returned, so "200" gives 200 while "20x" or an empty answer gives -1.
    char text[513] = {};
    os::DWORD length = sizeof text;
    if (!os::HttpQueryInfoA(request, os::HTTP_QUERY_STATUS_CODE, text, &length, nullptr))
        return -1;
    int status = -1;
    const auto [end, error] = std::from_chars(text, text + length, status);
    return error == std::errc() && end == text + length ? status : -1;
}

// Decodes %XX escapes; false for a broken escape or an escaped zero byte.
bool PercentDecode(std::string_view text, std::string& decoded) {
    // Example: "a%20b" gives "a b"; "a%2" fails because two digits do not follow, "%zz" fails in
    // from_chars and "%00" fails as a zero byte. After a failure decoded holds a partial result.
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        int value = 0;
        if (i + 2 >= text.size())
            return false;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (error != std::errc() || end != text.data() + i + 3 || value == 0)
            return false;
        decoded += static_cast<char>(value);
        i += 2;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    // The error-code overload never throws; a missing path, a folder or an empty string are all
    // false.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Removes the file; a folder of that name stays.
void RemoveFile(const std::string& path) {
    // Errors are ignored, so removing a file already gone does nothing; callers remove their
    // destination again after failures without checking.
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored))
        std::filesystem::remove(path, ignored);
}

bool CopyLocalFile(const std::string& source, const std::string& destination, uint64_t maxBytes) {
    std::error_code error;
    // The size is checked before anything is copied, so an oversized source leaves the destination
    // untouched; an existing destination, such as a temporary file made beforehand, is
    // overwritten.
    const uintmax_t size = std::filesystem::file_size(source, error);
    if (error || size > maxBytes)
        return false;
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// Streams the body of a sent request into the file; false when a read fails, the body grows
// beyond maxBytes or the file cannot take the bytes.
bool ReceiveInto(os::HINTERNET request, const std::string& destination, uint64_t maxBytes) {
    // Truncated on opening, so nothing of earlier content remains; after a failure the partial
    // file is left for the caller, which removes it.
    std::ofstream file(destination, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    std::array<char, kBlockSize> block;
    uint64_t received = 0;
    for (;;) {
        os::DWORD read = 0;
        if (!os::InternetReadFile(request, block.data(), kBlockSize, &read))
            return false;
        if (read == 0)
            break;
        // Counted before writing: with maxBytes 10, a first block of 8 is written, and a second of
        // 8 makes 16 and fails before it is written.
        received += read;
        if (received > maxBytes || !file.write(block.data(), read))
            return false;
    }
    // Closing before the last test catches a failure while the buffered bytes are flushed.
    file.close();
    return !file.fail();
}

// The first child element of the name (ASCII case ignored); empty handle when none.
vcl::TXMLNode ChildElement(const vcl::TXMLNode& parent, std::string_view name) {
    // Only direct children are looked at, in document order; text and comment nodes are passed
    // over.
    const int count = parent.GetChildCount();
    for (int i = 0; i < count; ++i) {
        vcl::TXMLNode child = parent.GetChild(i);
        if (child.GetNodeType() == vcl::TNodeType::ntElement && SameAscii(child.GetNodeName(), name))
            return child;
    }
    return vcl::TXMLNode();
}

bool IsSha256Text(std::string_view text) {
    // Exactly 64 hex digits in either case; FromElement lowers them so they compare with
    // FileSha256's lower-case text.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

// A version part: 0 when the text is no decimal number, nullopt when the number lies outside
// 0..255.
std::optional<int32_t> VersionPart(std::string_view text) {
    // Examples: " 7 " gives 7, "x", "" and "-" give 0, "+5" gives 5 and "-0" gives 0, while "-3",
    // "256" and a number too long for 64 bits give nullopt.
    text = TrimBlanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt; // too large to read at all
    if (negative && value != 0)
        return std::nullopt;
    if (value > 255)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

// ---- Packed versions and addresses ------------------------------------------------------------------

std::string FirmwareVersionToText(int32_t packed) {
    return std::to_string(FirmwareVersionMajor(packed)) + "." + std::to_string(FirmwareVersionMinor(packed)) +
           "." + std::to_string(FirmwareVersionRelease(packed));
}

TLocationKind ClassifyLocation(std::string_view location) {
    if (StartsWithAscii(location, "http://") || StartsWithAscii(location, "https://"))
        return CrackUrl(location) ? TLocationKind::Web : TLocationKind::Unusable;
    if (StartsWithAscii(location, "file://"))
        return LocalPathOfLocation(location).empty() ? TLocationKind::Unusable : TLocationKind::LocalFile;
    if (!location.empty() && location.front() == '/' && location.find('\0') == std::string_view::npos)
        return TLocationKind::LocalFile;
    return TLocationKind::Unusable;
}

std::string LocalPathOfLocation(std::string_view location) {
    // A bare absolute path is returned as written, its escapes not decoded.
    if (!location.empty() && location.front() == '/')
        return location.find('\0') == std::string_view::npos ? std::string(location) : std::string();
    if (!StartsWithAscii(location, "file://"))
        return "";
    std::string_view rest = location.substr(7);
    // Only this system's files: no host, or "localhost".
    if (StartsWithAscii(rest, "localhost/"))
        rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
        return "";
    std::string path;
    // "?" and "#" are looked for after decoding, so "%3F" is refused too, while "%20" becomes a
    // space.
    if (!PercentDecode(rest, path) || path.find('?') != std::string::npos || path.find('#') != std::string::npos)
        return "";
    return path;
}

std::optional<TCrackedUrl> CrackUrl(std::string_view url) {
    if (!StartsWithAscii(url, "http://") && !StartsWithAscii(url, "https://"))
        return std::nullopt;
    const std::string text(url);
    // Each component gets its own zeroed buffer, so a component the crack does not fill reads as
    // empty below.
    char scheme[32] = {};
    char host[256] = {};
    char user[128] = {};
    char password[128] = {};
    char path[2048] = {};
    char extra[1024] = {};
    os::URL_COMPONENTSA parts;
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
    // Escapes stay as they are: the path goes to the server exactly as the address spells it.
    if (!os::InternetCrackUrlA(text.c_str(), 0, 0, &parts) || host[0] == '\0')
        return std::nullopt;
    // An address carrying a user name or password is refused outright.
    if (user[0] != '\0' || password[0] != '\0')
        return std::nullopt;
    if (parts.nScheme != os::INTERNET_SCHEME_HTTP && parts.nScheme != os::INTERNET_SCHEME_HTTPS)
        return std::nullopt;
    TCrackedUrl cracked;
    // Only the two schemes pass the test above, so anything not https is http here.
    cracked.Scheme = parts.nScheme == os::INTERNET_SCHEME_HTTPS ? "https" : "http";
    cracked.Host = host;
    cracked.Port = parts.nPort;
    std::string query(extra);
    query = query.substr(0, query.find('#'));
    cracked.Path = std::string(path[0] ? path : "/") + query;
    return cracked;
}

bool IsLocalNetworkHost(std::string_view host) {
    // Brackets, trailing dots and letter case go first, so "LOCALHOST." and "dev.localhost" count
    // as local and "[::1]" is looked at as the address ::1.
    std::string name(host);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
    if (name == "localhost" || (name.size() > 10 && name.compare(name.size() - 10, 10, ".localhost") == 0))
        return true;
    // inet_aton also reads the short and numeric forms ("127.1", "2130706433") that a client
    // would connect to as well.
    in_addr address{};
    if (inet_aton(name.c_str(), &address) != 0)
        return os::IsLocalNetworkAddress(reinterpret_cast<const unsigned char*>(&address.s_addr), 4);
    // Only a literal IPv6 address goes on; any other name is false without a lookup, and where
    // such a name leads is left to the public-only lookup and session.
    unsigned char v6[16] = {};
    if (inet_pton(AF_INET6, name.c_str(), v6) != 1)
        return false;
    return os::IsLocalNetworkAddress(v6, sizeof v6);
}

// ---- File transfer ---------------------------------------------------------------------------------

void SetTransferTimeouts(const TTransferTimeouts& timeouts) {
    // Each limit is stored on its own; sessions opened afterwards use the new values, open ones
    // keep theirs.
    gConnectTimeoutMs = timeouts.ConnectMs;
    gReceiveTimeoutMs = timeouts.ReceiveMs;
    gTotalTimeoutMs = timeouts.TotalMs;
    gLowSpeedBytesPerSecond = timeouts.LowSpeedBytesPerSecond;
}

TTransferTimeouts GetTransferTimeouts() {
    return {gConnectTimeoutMs.load(), gReceiveTimeoutMs.load(), gTotalTimeoutMs.load(), gLowSpeedBytesPerSecond.load()};
}

void TTransferCancel::Cancel() {
    std::vector<os::HINTERNET> sessions;
    {
        std::lock_guard lock(FLock);
        // FCancelled is set under the lock before the list is taken, so a later Join is refused;
        // the handles are closed outside the lock, and being unlisted, their TSessionScope's Leave
        // returns false and does not close them again.
        FCancelled = true;
        sessions.swap(FSessions);
    }
    for (os::HINTERNET session : sessions)
        os::InternetCloseHandle(session);
}

bool TTransferCancel::IsCancelled() const {
    std::lock_guard lock(FLock);
    return FCancelled;
}

bool TTransferCancel::Join(os::HINTERNET session) {
    std::lock_guard lock(FLock);
    // Refused once cancelled, so a session opened after Cancel is closed by its scope before any
    // request.
    if (FCancelled)
        return false;
    FSessions.push_back(session);
    return true;
}

bool TTransferCancel::Leave(os::HINTERNET session) {
    std::lock_guard lock(FLock);
    // Not listed means Cancel has taken and closed the handle, so false tells the caller not to
    // close it.
    const auto it = std::find(FSessions.begin(), FSessions.end(), session);
    if (it == FSessions.end())
        return false;
    FSessions.erase(it);
    return true;
}

namespace {

// Declared ahead because FetchCapped, defined before it, calls it.
bool DownloadCapped(std::string_view url, const std::string& destination, uint64_t maxBytes, TTransferCancel* cancel,
                    TServers servers);

// CopyOrDownloadFile with a limit on the file's size.
bool FetchCapped(std::string_view source, const std::string& destination, uint64_t maxBytes, TTransferCancel* cancel,
                 TServers servers = TServers::Any) {
    bool done = false;
    // The destination is removed on every failure, also for an unusable location never fetched, so
    // no stale or partial file is left behind.
    switch (ClassifyLocation(source)) {
    case TLocationKind::LocalFile: {
        const std::string path = LocalPathOfLocation(source);
        done = IsRegularFile(path) && CopyLocalFile(path, destination, maxBytes);
        break;
    }
    // Only web fetches take the servers restriction and the cancel; a local copy uses neither.
    case TLocationKind::Web: done = DownloadCapped(source, destination, maxBytes, cancel, servers); break;
    case TLocationKind::Unusable: break;
    }
    if (!done)
        RemoveFile(destination);
    return done;
}

bool DownloadCapped(std::string_view url, const std::string& destination, uint64_t maxBytes, TTransferCancel* cancel,
                    TServers servers) {
    const std::optional<TCrackedUrl> cracked = CrackUrl(url);
    bool done = false;
    if (cracked) {
        // Opened with the preconfigured proxy settings, whereas ProbeStatus opens its session
        // without automatic proxy detection.
        TSessionScope session(os::INTERNET_OPEN_TYPE_PRECONFIG, cancel, servers);
        // Each step opens only when the one before it did, so one failure leaves the rest nil and
        // nothing is sent; the scopes then close request, connection and session in that order.
        TInternetScope connection(session ? os::InternetConnectA(session.Get(), cracked->Host.c_str(),
                                                                 static_cast<os::INTERNET_PORT>(cracked->Port),
                                                                 nullptr, nullptr, os::INTERNET_SERVICE_HTTP,
                                                                 kRequestFlags, 0)
                                          : nullptr);
        // https adds the secure flag; the port comes from the cracked address.
        const os::DWORD flags = kRequestFlags | (cracked->Scheme == "https" ? os::INTERNET_FLAG_SECURE : 0);
        TInternetScope request(connection ? os::HttpOpenRequestA(connection.Get(), "GET", cracked->Path.c_str(),
                                                                 nullptr, nullptr, nullptr, flags, 0)
                                          : nullptr);
        if (request && os::HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) {
            const int status = StatusOf(request.Get());
            // Only a 2xx status reads the body: a 404 writes nothing, and the destination is
            // removed below.
            done = status >= 200 && status <= 299 && ReceiveInto(request.Get(), destination, maxBytes);
        }
    }
    if (!done)
        RemoveFile(destination);
    return done;
}

} // namespace

bool CopyOrDownloadFile(std::string_view source, const std::string& destination, TTransferCancel* cancel,
                        TServers servers) {
    // Both public entry points cap the file at kMaxFirmwareFileBytes, 64 MiB.
    return FetchCapped(source, destination, kMaxFirmwareFileBytes, cancel, servers);
}

bool HttpDownloadToFile(std::string_view url, const std::string& destination, TTransferCancel* cancel,
                        TServers servers) {
    // Unlike CopyOrDownloadFile this takes web addresses only; a local path fails in CrackUrl.
    return DownloadCapped(url, destination, kMaxFirmwareFileBytes, cancel, servers);
}

namespace {

// The status a request for the url answers with; -1 when none came. The body is not read.
int ProbeStatus(std::string_view url, TTransferCancel* cancel, TServers servers) {
    // Local and unusable locations have no status.
    if (ClassifyLocation(url) != TLocationKind::Web)
        return -1;
    TSessionScope session(os::INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY, cancel, servers);
    if (!session)
        return -1;
    const std::string text(url);
    // InternetOpenUrlA sends the request; only its status is looked at, and the scope closes the
    // handle with the body unread.
    TInternetScope request(
        os::InternetOpenUrlA(session.Get(), text.c_str(), nullptr, 0, kRequestFlags | os::INTERNET_FLAG_NO_UI, 0));
    return request ? StatusOf(request.Get()) : -1;
}

} // namespace

bool ProbeUrl(std::string_view url, TTransferCancel* cancel, TServers servers) {
    const int status = ProbeStatus(url, cancel, servers);
    // 401 counts as there, so a release behind a login is listed as reachable, though DownloadTo
    // fetches only on 200.
    return status == 200 || status == 401;
}

std::string FileSha256(const std::string& fileName) {
    // Any failure gives the empty text, which never equals a stored digest, since DownloadTo
    // compares only when one is stored.
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return "";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return "";
    std::array<char, kBlockSize> block;
    // A read at the end of the file sets the fail state yet may have filled a short final block;
    // gcount is used before the loop ends, so that block is hashed too, and bad() then tells a
    // read error from the normal end.
    while (file) {
        file.read(block.data(), block.size());
        if (file.gcount() > 0 && EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(file.gcount())) != 1)
            return "";
    }
    if (file.bad())
        return "";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1)
        return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Two lower-case hex digits per byte, high nibble first: 32 bytes of SHA-256 give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// ---- TFirmwareVersion ------------------------------------------------------------------------------

TFirmwareVersion::TFirmwareVersion(std::string_view versionText, std::string url)
    : Version(ParseVersion(versionText).value_or(0)), Url(std::move(url)) {}

std::optional<int32_t> TFirmwareVersion::ParseVersion(std::string_view text) {
    const size_t first = text.find('.');
    if (first == std::string_view::npos)
        return 0;
    const std::optional<int32_t> a = VersionPart(text.substr(0, first));
    std::optional<int32_t> b = 0;
    std::optional<int32_t> c = 0;
    const std::string_view rest = text.substr(first + 1);
    if (const size_t second = rest.find('.'); second != std::string_view::npos) {
        b = VersionPart(rest.substr(0, second));
        c = VersionPart(rest.substr(second + 1));
    }
    if (!a || !b || !c)
        return std::nullopt;
    return PackFirmwareVersion(*a, *b, *c);
}

std::optional<TFirmwareVersion> TFirmwareVersion::FromElement(const vcl::TXMLNode& firmware) {
    // "version" and "url" are required and "sha256" is optional, but a malformed digest drops the
    // release rather than listing it unchecked; a version parsing to nullopt drops it too, while a
    // text without a dot lists it as 0.
    const vcl::TXMLNode versionNode = ChildElement(firmware, "version");
    const vcl::TXMLNode urlNode = ChildElement(firmware, "url");
    if (!versionNode || !urlNode)
        return std::nullopt;
    const std::string versionText = versionNode.GetText();
    const std::optional<int32_t> version = ParseVersion(TrimBlanks(versionText));
    if (!version)
        return std::nullopt;
    TFirmwareVersion release;
    release.Version = *version;
    const std::string urlText = urlNode.GetText();
    // The address is only trimmed; an empty one classifies as unusable and WhyNotListed refuses
    // it.
    release.Url = std::string(TrimBlanks(urlText));
    if (const vcl::TXMLNode digestNode = ChildElement(firmware, "sha256")) {
        const std::string digestText = digestNode.GetText();
        const std::string_view digest = TrimBlanks(digestText);
        if (!IsSha256Text(digest))
            return std::nullopt;
        release.Sha256.resize(digest.size());
        std::transform(digest.begin(), digest.end(), release.Sha256.begin(), AsciiLower);
    }
    return release;
}

bool TFirmwareVersion::IsReachable(TTransferCancel* cancel) const {
    // A local release counts when its file exists, a web release when the probe under its own
    // server restriction answers 200 or 401.
    switch (ClassifyLocation(Url)) {
    case TLocationKind::LocalFile: return IsRegularFile(LocalPathOfLocation(Url));
    case TLocationKind::Web: return ProbeUrl(Url, cancel, Servers);
    case TLocationKind::Unusable: return false;
    }
    return false;
}

bool TFirmwareVersion::DownloadTo(const std::string& fileName, TTransferCancel* cancel) const {
    bool done = false;
    switch (ClassifyLocation(Url)) {
    case TLocationKind::LocalFile:
        // The existence test comes first, so a folder or missing file fails without a copy being
        // tried.
        done = IsRegularFile(LocalPathOfLocation(Url)) && CopyOrDownloadFile(Url, fileName);
        break;
    // A release behind a login (401) may be listed, but is not fetched: nothing is even asked for.
    case TLocationKind::Web:
        // Two requests: the probe must answer 200, then the file is fetched under the same cancel
        // and restriction.
        done = ProbeStatus(Url, cancel, Servers) == 200 && CopyOrDownloadFile(Url, fileName, cancel, Servers);
        break;
    case TLocationKind::Unusable: break;
    }
    // An empty file holds no firmware, whatever its digest says.
    if (done) {
        std::error_code error;
        // file_size reports an error as the largest value, which would pass "> 0"; the error test
        // makes a vanished file fail.
        done = std::filesystem::file_size(fileName, error) > 0 && !error;
    }
    // With a stored digest, a file whose FileSha256 differs or cannot be computed fails and is
    // removed below.
    if (done && !Sha256.empty())
        done = FileSha256(fileName) == Sha256;
    if (!done)
        RemoveFile(fileName);
    return done;
}

// ---- Index origins and passes ------------------------------------------------------------------------

TIndexOrigin TIndexOrigin::Of(std::string_view location) {
    // A local or unusable index leaves every flag false, so its releases are held to the rules for
    // local indexes.
    TIndexOrigin origin;
    if (const std::optional<TCrackedUrl> cracked = ClassifyLocation(location) == TLocationKind::Web
                                                       ? CrackUrl(location)
                                                       : std::nullopt) {
        origin.Web = true;
        origin.Secure = cracked->Scheme == "https";
        origin.OnLocalNetwork = IsLocalNetworkHost(cracked->Host);
    }
    return origin;
}

std::string TIndexOrigin::WhyNotListed(const TFirmwareVersion& release) const {
    const TLocationKind kind = ClassifyLocation(release.Url);
    const std::optional<TCrackedUrl> cracked = kind == TLocationKind::Web ? CrackUrl(release.Url) : std::nullopt;
    if (kind == TLocationKind::Unusable || (kind == TLocationKind::Web && !cracked))
        return "its address is neither a file of this system nor an http or https address";
    if (kind == TLocationKind::LocalFile)
        return Web ? "an index on a web server may not name files of this system" : "";
    // Firmware is code the board runs: nothing vouches for what plain http delivers.
    if (cracked->Scheme == "http" && release.Sha256.empty())
        return "it is offered over plain http without a \"sha256\" digest of its file";
    if (Secure && cracked->Scheme != "https")
        return "an index read over https may not offer it over plain http";
    // IsLocalNetworkHost catches literal addresses and localhost names only; names resolving to
    // such a place are left to the public-only restriction set while reading.
    if (Web && !OnLocalNetwork && IsLocalNetworkHost(cracked->Host))
        return kLocalNetworkRefused;
    return "";
}

void TIndexPass::BeforeRequest() const {
    // Called before each request of a pass; the throw leaves the pass at once, from whichever file
    // or release it was at.
    if ((FCancel && FCancel->IsCancelled()) || (FMayConnect && !FMayConnect()))
        throw EIndexPassStopped();
}

bool TIndexPass::TakeProbe() {
    // The budget belongs to the pass and so to every index file: with 2 left, two web releases are
    // probed and every later one counts as unreachable and is not listed.
    if (FProbesLeft <= 0)
        return false;
    --FProbesLeft;
    return true;
}

// ---- TDeviceClass ----------------------------------------------------------------------------------

TDeviceClass::TDeviceClass(std::string id) : FId(std::move(id)) {}

namespace {

// OnLocalNetwork is kept apart from Unreachable because only it leaves a note for the user.
enum class TReach : uint8_t { Reachable, Unreachable, OnLocalNetwork };

// Whether the release is there to fetch: a local file is looked for, a web release probed while
// the pass has probes left. A release for public servers only that its request would refuse as
// this machine or a private network (a name that resolves here to one, or one that does not
// resolve here and would go to a proxy on this machine) is not probed.
TReach ReachInPass(const TFirmwareVersion& release, TIndexPass& pass) {
    // Local releases take neither a probe nor the stop check.
    if (ClassifyLocation(release.Url) != TLocationKind::Web)
        return release.IsReachable() ? TReach::Reachable : TReach::Unreachable;
    // The stop check and the budget come before the lookup, so a stopped pass or spent budget
    // makes no network traffic for this release.
    pass.BeforeRequest();
    if (!pass.TakeProbe())
        return TReach::Unreachable;
    if (release.Servers == TServers::PublicOnly) {
        const std::optional<TCrackedUrl> cracked = CrackUrl(release.Url);
        TTransferCancel* cancel = pass.GetCancel();
        // The lookup may wait up to the connect timeout and gives up once the pass's cancel fires;
        // an address that does not crack counts as unresolved and goes on to the probe.
        const os::TServerPlace place =
            cracked ? os::LocatePublicServer(
                          cracked->Host, static_cast<os::INTERNET_PORT>(cracked->Port),
                          cracked->Scheme == "https", [cancel] { return cancel && cancel->IsCancelled(); },
                          gConnectTimeoutMs.load())
                    : os::TServerPlace::Unresolved;
        // Checked again because the pass may have been stopped while the lookup ran.
        pass.BeforeRequest();
        if (place == os::TServerPlace::LocalNetwork)
            return TReach::OnLocalNetwork;
    }
    return release.IsReachable(pass.GetCancel()) ? TReach::Reachable : TReach::Unreachable;
}

// The line for the user about a release the reading skips.
void NoteSkippedRelease(const TIndexReading& reading, const TDeviceClass& deviceClass,
                        const TFirmwareVersion& release, std::string_view why) {
    if (reading.Notes)
        reading.Notes->push_back("Firmware release " + FirmwareVersionToText(release.Version) + " of board class \"" +
                                 deviceClass.GetId() + "\" at " + release.Url + ", listed by " + reading.Location +
                                 ", was skipped: " + std::string(why) + ".");
}

} // namespace

std::unique_ptr<TDeviceClass> TDeviceClass::FromElement(const vcl::TXMLNode& classElement, TIndexReading& reading) {
    auto deviceClass = std::make_unique<TDeviceClass>(classElement.GetAttribute("id"));
    const int count = classElement.GetChildCount();
    // ReleasesLeft drops for every "firmware" element, also ones later dropped as invalid or
    // duplicate, so a long list cannot force unbounded parsing or probing; the counter spans the
    // whole index file.
    for (int i = 0; i < count && reading.ReleasesLeft > 0; ++i) {
        const vcl::TXMLNode child = classElement.GetChild(i);
        if (child.GetNodeType() != vcl::TNodeType::ntElement || !SameAscii(child.GetNodeName(), "firmware"))
            continue;
        --reading.ReleasesLeft;
        std::optional<TFirmwareVersion> release = TFirmwareVersion::FromElement(child);
        // A version already kept in this class is skipped before any probe, so the first listing
        // of a version wins.
        if (!release || deviceClass->IndexOfRelease(*release) >= 0)
            continue;
        if (const std::string why = reading.Origin.WhyNotListed(*release); !why.empty()) {
            NoteSkippedRelease(reading, *deviceClass, *release, why);
            continue;
        }
        // A public index may not send the client to this machine or a private network, also not
        // through a name that resolves there.
        if (reading.Origin.Web && !reading.Origin.OnLocalNetwork)
            release->Servers = TServers::PublicOnly;
        // An unreachable release is dropped without a note; a later pass probes it again.
        switch (ReachInPass(*release, reading.Pass)) {
        case TReach::Reachable: deviceClass->AddRelease(*release); break;
        case TReach::OnLocalNetwork: NoteSkippedRelease(reading, *deviceClass, *release, kLocalNetworkRefused); break;
        case TReach::Unreachable: break;
        }
    }
    // Returned even when no release was kept; the caller adds it anyway, so a later index's class
    // of that id is not read in this pass.
    return deviceClass;
}

int TDeviceClass::IndexOfRelease(const TFirmwareVersion& release) const {
    // Releases are told apart by packed version only; two addresses for one version count as one.
    for (size_t i = 0; i < FReleases.size(); ++i)
        if (FReleases[i].Version == release.Version)
            return static_cast<int>(i);
    return -1;
}

bool TDeviceClass::AddRelease(const TFirmwareVersion& release) {
    if (IndexOfRelease(release) >= 0)
        return false;
    // upper_bound keeps the list ascending: with 1.0.0 and 1.2.0 stored, 1.1.0 goes between them,
    // and the back stays the newest.
    const auto place = std::upper_bound(FReleases.begin(), FReleases.end(), release.Version,
                                        [](int32_t version, const TFirmwareVersion& r) { return version < r.Version; });
    FReleases.insert(place, release);
    return true;
}

const TFirmwareVersion& TDeviceClass::GetRelease(int index) const {
    // Indices outside 0..count-1 throw EListError.
    if (index < 0 || index >= GetReleaseCount())
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FReleases[static_cast<size_t>(index)];
}

const TFirmwareVersion* TDeviceClass::GetLatestRelease() const {
    // The pointer points into the list and is good only until the next insert or the class's
    // release; GetLatest copies it under the lock.
    return FReleases.empty() ? nullptr : &FReleases.back();
}

// ---- TIndexerThread --------------------------------------------------------------------------------

namespace {

// Minutes to milliseconds: 5 minutes after tick 1000 is 301000; an interval of 0 gives now.
uint64_t DueAfter(uint64_t now, int32_t minutes) { return now + static_cast<uint64_t>(minutes) * 60000u; }

} // namespace

bool TIndexerThread::WaitForStopOr(rtl::TEvent* event, uint32_t milliseconds) {
    // The stop event is the first handle, so WAIT_OBJECT_0 means stop; the optional event or a
    // timeout gives false unless the thread is terminated, and a failed wait counts as stop so the
    // loop cannot spin on it.
    const os::HANDLE handles[] = {FStop.GetHandle(), event ? event->GetHandle() : nullptr};
    const os::DWORD result = os::WaitForMultipleObjectsRealTime(event ? 2 : 1, handles, os::FALSE, milliseconds);
    return result == os::WAIT_OBJECT_0 || result == os::WAIT_FAILED || Terminated();
}

uint64_t TIndexerThread::LookAtSchedule(uint64_t due) {
    // With an interval of 0 or less no pass runs; only the count of looks goes up.
    const int32_t interval = FManager->FInterval.load();
    if (interval > 0) {
        const uint64_t now = os::GetTickCount64();
        // Polled without waiting.
        const bool changed = FManager->FLocationsChanged.WaitFor(0) == rtl::TWaitResult::wrSignaled;
        if (now >= due || changed) {
            // The next due time is set from now before the pass, so the pass's own length counts
            // toward the interval: interval 60 at tick 0 gives due 3600000 however long the pass
            // lasts.
            due = DueAfter(now, interval);
            // Without an allowed connection the event is reset, so the thread does not wake again
            // at once for the same change; the stored locations are read by the next pass that may
            // connect.
            if (FManager->ConnectionAllowed())
                FManager->RunIndexPass();
            else
                FManager->FLocationsChanged.ResetEvent();
        }
    }
    // Counted on every look, also without an interval.
    ++FManager->FScheduleChecks;
    return due;
}

void TIndexerThread::Execute() {
    // Waits without limit for Start or the destructor; a stop first ends the thread before any
    // pass.
    if (WaitForStopOr(&FManager->FStartEvent, os::INFINITE))
        return;
    // When ApplyPreferences stored locations before Start their change is still signalled, so the
    // first look runs a pass at once, connection allowing, instead of after the interval.
    uint64_t due = DueAfter(os::GetTickCount64(), FManager->FInterval.load());
    for (;;) {
        due = LookAtSchedule(due);
        // A change of locations wakes the thread at once; the tick count is looked at again after
        // kScheduleLookMs of real time at most, which also sees a test clock that was moved on.
        // Without an interval a change waits (still signalled) for one to be set.
        const int32_t interval = FManager->FInterval.load();
        uint64_t wait = kScheduleLookMs;
        if (interval > 0) {
            const uint64_t now = os::GetTickCount64();
            // Example: a due time 200 ms ahead gives a wait of 200 ms when that is below
            // kScheduleLookMs; an overdue time gives 0, and the next look runs the pass.
            wait = std::min<uint64_t>(wait, due > now ? due - now : 0);
        }
        // Without an interval only the stop event is waited on, so a change stays signalled until
        // an interval is set.
        if (WaitForStopOr(interval > 0 ? &FManager->FLocationsChanged : nullptr, static_cast<uint32_t>(wait)))
            return;
    }
}

// ---- TFirmwareManager ------------------------------------------------------------------------------

TFirmwareManager::TFirmwareManager(TConnectionModeReader connectionMode)
    : FClasses(NewCatalogue()), FConnectionModeReader(connectionMode ? connectionMode : GetPortalConnectionMode) {
    // The thread starts here but waits for FStartEvent, which Start sets; without a reader given,
    // the mode comes from GetPortalConnectionMode.
    FThread = std::make_unique<TIndexerThread>(this);
    FThread->Start();
}

TFirmwareManager::~TFirmwareManager() {
    // Terminate sets the thread's stop event, which ends any of its waits, started or not; the
    // cancel cuts off a transfer the thread is in and stops its pass before the next request.
    FThread->Terminate();
    FCancel.Cancel();
    // Joined before the members go, so the thread no longer touches the catalogue, lock or events
    // once they are freed.
    FThread->WaitFor();
}

std::unique_ptr<TFirmwareManager::TCatalogue> TFirmwareManager::NewCatalogue() {
    // The catalogue owns its TDeviceClass objects and frees them with itself; kept sorted,
    // case-insensitive and without duplicates, so Find locates a class id in any letter case.
    auto catalogue = std::make_unique<TCatalogue>(rtl::TObjectOwnership::Owned);
    catalogue->SetCaseSensitive(false);
    catalogue->SetDuplicates(rtl::TDuplicates::dupIgnore);
    catalogue->SetSorted(true);
    return catalogue;
}

std::string TFirmwareManager::NormaliseLocation(std::string_view location) {
    if (SameAscii(rtl::ExtractFileExt(location), ".xml"))
        return std::string(location);
    if (rtl::DirectoryExists(location))
        return rtl::IncludeTrailingPathDelimiter(location) + kIndexFileName;
    if (!location.empty() && location.back() == '/')
        return std::string(location) + kIndexFileName;
    return std::string(location) + "/" + kIndexFileName;
}

void TFirmwareManager::SetLocations(const rtl::TStrings& locations) {
    // Normalised outside the lock, since DirectoryExists touches the file system.
    std::vector<std::string> normalised;
    for (int i = 0; i < locations.GetCount(); ++i) {
        // A blank line names no location (it would become the file "/index.xml").
        const std::string location = locations.Get(i);
        if (!TrimBlanks(location).empty())
            normalised.push_back(NormaliseLocation(location));
    }
    // The connection preference is reread with every change of settings.
    RefreshConnectionMode();
    TLockScope lock(FLock);
    FLocations = std::move(normalised);
    // Set under the lock that TakeLocations also holds for its copy and reset, so a change cannot
    // slip between the two.
    FLocationsChanged.SetEvent();
}

void TFirmwareManager::SetLocationsText(std::string_view text) {
    rtl::TStringList lines;
    // One location per line of the text.
    lines.SetText(text);
    SetLocations(lines);
}

void TFirmwareManager::GetLocations(rtl::TStrings& locations) const {
    std::vector<std::string> copy;
    {
        // Copied under the lock, handed to the caller's list outside it.
        TLockScope lock(FLock);
        copy = FLocations;
    }
    locations.Clear();
    for (const std::string& location : copy)
        locations.Add(location);
}

void TFirmwareManager::SetInterval(int32_t minutes) {
    RefreshConnectionMode();
    // No event is set: the new interval is read at the next look, and the due time already set
    // stays until the next pass sets one.
    FInterval = minutes;
}

std::unique_ptr<TFirmwareVersion> TFirmwareManager::GetLatest(std::string_view classId) const {
    // Copied under the lock, so the indexer's swap of FClasses cannot free the release while it is
    // copied.
    TLockScope lock(FLock);
    std::unique_ptr<TFirmwareVersion> latest;
    int index = -1;
    if (FClasses->Find(classId, index)) {
        const auto* deviceClass = static_cast<const TDeviceClass*>(FClasses->GetObject(index));
        if (const TFirmwareVersion* release = deviceClass->GetLatestRelease())
            latest = std::make_unique<TFirmwareVersion>(*release);
    }
    return latest;
}

void TFirmwareManager::Start() {
    RefreshConnectionMode();
    // The event the indexer thread waits on first in Execute.
    FStartEvent.SetEvent();
    os::Sleep(0);
}

void TFirmwareManager::RefreshConnectionMode() {
    // An unreadable preference allows no connection.
    int32_t mode = kPortalDoNotConnect;
    try {
        mode = FConnectionModeReader();
    } catch (const std::exception&) {
        mode = kPortalDoNotConnect;
    }
    FConnectionMode = mode;
}

std::vector<std::string> TFirmwareManager::TakeLocations() {
    TLockScope lock(FLock);
    // Reset and copy under one lock, so a SetLocations after this copy signals again and its
    // locations go to the next pass.
    FLocationsChanged.ResetEvent();
    return FLocations;
}

namespace {

std::string SkippedIndexNote(const std::string& location, std::string_view why) {
    return "Firmware index " + location + " was skipped: " + std::string(why) + ".";
}

} // namespace

void TFirmwareManager::FetchIndexFiles(const std::vector<std::string>& locations, TIndexPass& pass,
                                       std::vector<TFetchedIndex>& fetched, std::vector<std::string>& notes) {
    for (const std::string& location : locations) {
        // The stop check before each fetch ends the pass between locations.
        pass.BeforeRequest();
        // A location whose temporary file name cannot be made is skipped without a note.
        const std::string fileName = CreateTempFileName();
        if (fileName.empty())
            continue;
        // Index files are capped at the XML document's default size and fetched with no servers
        // restriction; the restriction applies to releases only.
        if (FetchCapped(location, fileName, vcl::TXMLDocument::kDefaultMaxSize, pass.GetCancel())) {
            // The origin comes from the location as given and decides which releases this file may
            // list.
            fetched.push_back({fileName, TIndexOrigin::Of(location), location});
            continue;
        }
        // FetchCapped has removed it already; removing again does nothing.
        RemoveFile(fileName);
        // A fetch cut off because the pass ends is no fault of the location.
        pass.BeforeRequest();
        notes.push_back(SkippedIndexNote(location, "it could not be read"));
    }
}

std::unique_ptr<vcl::TXMLDocument> TFirmwareManager::LoadIndexDocument(const std::string& fileName) {
    auto document = std::make_unique<vcl::TXMLDocument>();
    // Only parse and open errors count as no index; any other exception leaves the pass.
    try {
        document->LoadFromFile(fileName);
    } catch (const vcl::EDOMParseError&) {
        return nullptr; // not an index file: contributes nothing
    } catch (const rtl::EFOpenError&) {
        return nullptr;
    }
    return document;
}

bool TFirmwareManager::AddClass(TCatalogue& catalogue, std::unique_ptr<TDeviceClass> deviceClass) {
    int index = -1;
    // A class already present is refused, and the unique_ptr argument frees it when the call ends.
    if (catalogue.Find(deviceClass->GetId(), index))
        return false;
    // Copied before the call, because the order in which the arguments are evaluated is
    // unspecified and the move could empty deviceClass before GetId was read.
    const std::string id = deviceClass->GetId();
    catalogue.AddObject(id, std::move(deviceClass));
    return true;
}

void TFirmwareManager::ReadIndexDocument(TCatalogue& catalogue, const vcl::TXMLDocument* document,
                                         TIndexReading& reading) {
    if (!document)
        return;
    const vcl::TXMLNode releases = document->GetDocumentNode().FindNode("releases");
    const int count = releases.GetChildCount();
    // Both counters span the file: each "class" element counts against ClassesLeft even when
    // skipped as a duplicate, and reading stops once either is spent.
    for (int i = 0; i < count && reading.ClassesLeft > 0 && reading.ReleasesLeft > 0; ++i) {
        const vcl::TXMLNode child = releases.GetChild(i);
        if (child.GetNodeType() != vcl::TNodeType::ntElement || !SameAscii(child.GetNodeName(), "class"))
            continue;
        --reading.ClassesLeft;
        // The first index that lists an id wins; a later class of that id is not even probed.
        int index = -1;
        // The look-up follows the catalogue's case-insensitive order, so "ABC" and "abc" are one
        // class.
        if (catalogue.Find(child.GetAttribute("id"), index))
            continue;
        AddClass(catalogue, TDeviceClass::FromElement(child, reading));
    }
}

std::unique_ptr<TFirmwareManager::TCatalogue> TFirmwareManager::BuildCatalogue(const std::vector<TFetchedIndex>& files,
                                                                               TIndexPass& pass,
                                                                               std::vector<std::string>& notes) {
    // A new catalogue per pass; the old one stays in use until the swap.
    auto catalogue = NewCatalogue();
    for (const TFetchedIndex& file : files) {
        const std::unique_ptr<vcl::TXMLDocument> document = LoadIndexDocument(file.FileName);
        if (!document || !document->GetDocumentNode().FindNode("releases")) {
            notes.push_back(SkippedIndexNote(file.Location, "it is no XML document with a \"releases\" element"));
            continue;
        }
        // Each file gets its own reading with its origin and location, while the pass, and with it
        // the probe budget and the cancel, is shared by all files.
        TIndexReading reading{file.Origin, pass};
        reading.Location = file.Location;
        reading.Notes = &notes;
        ReadIndexDocument(*catalogue, document.get(), reading);
    }
    return catalogue;
}

void TFirmwareManager::RunIndexPass() {
    std::vector<TFetchedIndex> files;
    // The fetched files go whatever happens to the pass.
    struct TRemoveFetched {
        // The remover is declared after files and destroyed before it, so the temporary index
        // files are removed on every way out of the pass, a throw included.
        std::vector<TFetchedIndex>& Files;
        ~TRemoveFetched() {
            for (const TFetchedIndex& file : Files)
                RemoveFile(file.FileName);
        }
    } removeFetched{files};
    // A failed or stopped pass keeps the catalogue of the last good one; the indexer goes on with
    // its schedule, and the next pass tries again.
    TIndexPass pass(&FCancel, [this] { return ConnectionAllowed(); });
    std::vector<std::string> notes;
    // A std::exception from fetching, parsing or a stopped pass ends the pass here: the old
    // catalogue stays, FPassCount does not rise and this pass's notes are dropped.
    try {
        FetchIndexFiles(TakeLocations(), pass, files, notes);
        std::unique_ptr<TCatalogue> catalogue = BuildCatalogue(files, pass, notes);
        {
            TLockScope lock(FLock);
            // Only the swap holds the lock; the old catalogue, now in the local pointer, is freed
            // when the try block ends, outside the lock.
            FClasses.swap(catalogue);
        }
        ++FPassCount;
    } catch (const std::exception&) {
        return;
    }
    // FNotesGiven keeps every note ever queued, so a release skipped on every pass is reported
    // once in the manager's life.
    std::lock_guard lock(FNotesLock);
    for (std::string& note : notes) {
        if (std::find(FNotesGiven.begin(), FNotesGiven.end(), note) != FNotesGiven.end())
            continue;
        FNotesGiven.push_back(note);
        FNotes.push_back(std::move(note));
    }
}

std::vector<std::string> TFirmwareManager::TakeNotes() {
    std::lock_guard lock(FNotesLock);
    std::vector<std::string> taken;
    // The swap empties the list, so each note is handed out once.
    taken.swap(FNotes);
    return taken;
}

} // namespace gorvik
