// The operating system's internet calls: a session, a connection to one server, HTTP requests on
// it, reading their answers as a stream and the status query, and splitting an address into its
// parts. Only http and https are spoken; https always checks the server's certificate and name.
// Every request follows at most five redirects (to http or https only; an https request never to
// plain http), gives up after the session's connect time-out, after the receive time-out passes
// without any data, and, when the session sets them, after its transfer time-out or below its
// lowest speed; it reports a body cut short (fewer bytes than announced, a broken chunked body) as
// a failed read. A handle may be closed from another thread while a call on it (or on a request
// opened from it) waits: the call then ends with ERROR_INTERNET_OPERATION_CANCELLED.
#pragma once

#include "os/WinBase.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os {

using HINTERNET = void*;
using INTERNET_PORT = WORD;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

constexpr DWORD INTERNET_SERVICE_HTTP = 3;

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_RESYNCHRONIZE = 0x00000800;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

constexpr DWORD ICU_DECODE = 0x10000000;
constexpr DWORD ICU_ESCAPE = 0x80000000;

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// This system's own options: the longest a request may take from its sending to the end of its
// body, redirects included, in milliseconds; and the lowest speed in bytes per second that a
// request may keep for the length of the receive time-out. 0 (the default) sets no limit.
constexpr DWORD INTERNET_OPTION_TRANSFER_TIMEOUT = 0x00010001;
constexpr DWORD INTERNET_OPTION_LOW_SPEED_LIMIT = 0x00010002;
// This system's own option: with a DWORD 1, requests opened from the session later go to public
// servers only. Before a request is sent, and before each redirect is followed (the request follows
// its redirects itself, to the first Location of each), its server is looked at (LocateServer,
// within the connect time-out and within what is left of the transfer time-out, else
// ERROR_INTERNET_TIMEOUT): one on this machine or a private network, by its address or by a name
// that resolves here to any such address, is not asked, and the request fails with
// ERROR_INTERNET_CANNOT_CONNECT. The session's proxy is kept; one of a scheme the client does not
// know fails the request with ERROR_INTERNET_UNRECOGNIZED_SCHEME. A name is pinned to the addresses
// looked at wherever it is resolved here: without a proxy (the connection's address is looked at
// again as it opens) and through a SOCKS proxy that is handed addresses (socks://, socks4://,
// socks5://). A proxy that resolves names itself (http, https, socks4a://, socks5h://) is handed a
// name that does not resolve here only when the proxy runs on another machine; through one on this
// machine (a loopback address or one of this machine's own, or a name that resolves here to one or
// not at all) the request fails with ERROR_INTERNET_CANNOT_CONNECT, as that proxy may resolve the
// name to this machine. Where no proxy resolves it, such a name fails the request with
// ERROR_INTERNET_NAME_NOT_RESOLVED. The header lines Authorization, Cookie and Proxy-Authorization
// of the request are not sent on from a redirect to another scheme, host or port.
constexpr DWORD INTERNET_OPTION_PUBLIC_SERVERS_ONLY = 0x00010003;

constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR = 12040;
constexpr DWORD ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
constexpr DWORD ERROR_INTERNET_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;

enum INTERNET_SCHEME : int32_t {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
};

// The parts of an address. Each part has a buffer and its size in bytes; a null buffer skips the
// part. On return each length holds the part's length without the terminating zero.
struct URL_COMPONENTSA {
    DWORD dwStructSize = sizeof(URL_COMPONENTSA);
    char* lpszScheme = nullptr;
    DWORD dwSchemeLength = 0;
    INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
    char* lpszHostName = nullptr;
    DWORD dwHostNameLength = 0;
    INTERNET_PORT nPort = 0;
    char* lpszUserName = nullptr;
    DWORD dwUserNameLength = 0;
    char* lpszPassword = nullptr;
    DWORD dwPasswordLength = 0;
    char* lpszUrlPath = nullptr;
    DWORD dwUrlPathLength = 0;
    char* lpszExtraInfo = nullptr; // the query with its "?" and the fragment with its "#"
    DWORD dwExtraInfoLength = 0;
};

// Splits the address (urlLength 0: up to its terminating zero). The port is the address's own or
// the scheme's default. ICU_DECODE decodes percent escapes of the parts; ICU_ESCAPE is accepted.
// FALSE with ERROR_INTERNET_INVALID_URL (malformed), ERROR_INTERNET_UNRECOGNIZED_SCHEME or
// ERROR_INSUFFICIENT_BUFFER (a part does not fit its buffer with its zero).
BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components);

// A session with the user agent. Proxies: the environment's with PRECONFIG, none with DIRECT.
HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy, const char* proxyBypass,
                        DWORD flags);
// The session's time-outs in milliseconds and its lowest speed (a DWORD buffer), for handles opened
// from it later.
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD bufferLength);
// A connection to the server on the port (INTERNET_INVALID_PORT_NUMBER: the default port of the
// request's scheme). Nothing is sent yet. User names and passwords are refused
// (ERROR_INVALID_PARAMETER).
HINTERNET InternetConnectA(HINTERNET session, const char* serverName, INTERNET_PORT port, const char* userName,
                           const char* password, DWORD service, DWORD flags, ULONG_PTR context);
// A request of the verb ("GET" or "HEAD") for the object (path and query) on the connection;
// INTERNET_FLAG_SECURE makes it https. Nothing is sent yet.
HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* objectName, const char* version,
                           const char* referrer, const char** acceptTypes, DWORD flags, ULONG_PTR context);
// Sends the request with the extra header lines (CR LF separated) and waits for the answer's
// headers. FALSE with the reason (no connection, time-out, certificate refused...) otherwise.
// A request body is not supported (ERROR_NOT_SUPPORTED).
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength, const void* optional,
                      DWORD optionalLength);
// Opens the http(s) address and sends a GET for it, as InternetConnectA, HttpOpenRequestA and
// HttpSendRequestA together.
HINTERNET InternetOpenUrlA(HINTERNET session, const char* url, const char* headers, DWORD headersLength,
                           DWORD flags, ULONG_PTR context);
// Reads the next bytes of the answer's body; *read is 0 at its end. FALSE when the answer broke
// off, ran short of its announced length or fell silent beyond the receive time-out.
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD numberOfBytesToRead, DWORD* numberOfBytesRead);
// The status code or the content length of the answer, as text or (HTTP_QUERY_FLAG_NUMBER) as a
// DWORD. *bufferLength is the text's length without its zero on success and the size needed
// (ERROR_INSUFFICIENT_BUFFER) when the buffer is too small.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* index);
// Closes any handle of these calls; a request still receiving is cut off, and so are the requests
// opened from a closed session or connection, also while another thread waits in a call on them.
BOOL InternetCloseHandle(HINTERNET handle);

// True when the address (4 bytes of IPv4 or 16 of IPv6, in network order) is this machine or on a
// private network by its range alone: this-network, private, loopback, shared, link-local IPv4
// addresses, and the loopback, unspecified, unique-local and link-local IPv6 addresses and the
// IPv4-mapped forms of the IPv4 ones. False for any other size. LocateServer also counts the
// addresses of this machine's own interfaces.
bool IsLocalNetworkAddress(const unsigned char* bytes, size_t size);

// Where a server's name leads, seen from this machine.
enum class TServerPlace : uint8_t {
    Public,       // an address, or a name with addresses here, none of them local (IsLocalNetworkAddress)
    LocalNetwork, // "localhost" or a name below it, an address of this machine (one of its interfaces'
                  // addresses as they are at the time, IPv4-mapped or not, included) or of a private
                  // network in any spelling, or a name that resolves here to at least one such address
    Unresolved,   // a name with no address here (a proxy may still reach it)
    Stopped,      // `stopped` held before the name was resolved
};
// Where the host (a name or an address, IPv6 in brackets or not) leads for a request on the port.
// A name is resolved once, for every address it has; one the resolver gives no address within
// waitMs milliseconds is Unresolved. `stopped` (when given) is asked while the resolver works, so
// that a closing handle need not wait for it.
TServerPlace LocateServer(const std::string& host, INTERNET_PORT port, const std::function<bool()>& stopped = nullptr,
                          DWORD waitMs = INFINITE);

// Where a request for public servers only to the host on the port would go, judged as the request
// judges it before it is sent through the proxy the environment names for its scheme (secure:
// https): Public when it may go; LocalNetwork when it is refused as reaching this machine or a
// private network, also for a name that does not resolve here and would go to a proxy on this
// machine; Unresolved when no one could resolve the name, or the proxy is of a scheme the client
// does not know; Stopped as LocateServer.
TServerPlace LocatePublicServer(const std::string& host, INTERNET_PORT port, bool secure,
                                const std::function<bool()>& stopped = nullptr, DWORD waitMs = INFINITE);

// Tests: names resolve as the entries say ("name:port:address[,address...]", as many as given)
// in place of the system's resolver, for requests opened later and for LocateServer; none gives
// the system's resolver back.
void SetInternetResolveOverrides(const std::vector<std::string>& entries);

// Tests: https requests trust the certificates of the PEM file in place of the system's bundle of
// authorities; an empty name gives the system's bundle back.
void SetInternetTrustedCertificates(const std::string& pemFile);

} // namespace os
