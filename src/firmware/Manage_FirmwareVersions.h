// The firmware catalogue: for every board class, the firmware releases that exist and where each
// can be fetched, filled by a background thread from firmware index files ("index.xml") found in
// folders or on web servers. Look-ups never see a half-built catalogue: each pass builds a new one
// outside the lock and swaps it in whole. Fetching refuses what it cannot vouch for: only a 2xx
// answer with the whole body counts, a failed download leaves no file, an empty file is no
// firmware, and a release that names a "sha256" digest must match it. Every request has an end:
// a connect time-out, a longest silence, a total time and a lowest speed; the catalogue's stop
// cuts off a transfer in progress. An index read over https lists https releases only, and a
// release over plain http needs a digest.
#pragma once

#include "os/internet/Internet.h"
#include "rtl/Classes.h"
#include "rtl/Threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vcl {
class TXMLDocument;
class TXMLNode;
} // namespace vcl

namespace gorvik {

// ---- Packed versions ---------------------------------------------------------------------------------

// A firmware version a.b.c packed into one integer: a << 16 | b << 8 | c. 0 stands for no version.
constexpr int32_t PackFirmwareVersion(int32_t a, int32_t b, int32_t c) {
    return (a << 16) | (b << 8) | c;
}
// The parts of a packed version, most significant first.
constexpr int32_t FirmwareVersionMajor(int32_t packed) { return (packed >> 16) & 0xFF; }
constexpr int32_t FirmwareVersionMinor(int32_t packed) { return (packed >> 8) & 0xFF; }
constexpr int32_t FirmwareVersionRelease(int32_t packed) { return packed & 0xFF; }
// "a.b.c" of a packed version.
std::string FirmwareVersionToText(int32_t packed);

// ---- Addresses -----------------------------------------------------------------------------------------

// How a release or index location is reached.
enum class TLocationKind : uint8_t {
    LocalFile, // an absolute path or a file:// address of this system
    Web,       // an http:// or https:// address without user name or password
    Unusable,  // anything else (relative paths, other schemes, foreign hosts in file://, logins)
};
TLocationKind ClassifyLocation(std::string_view location);
// The local path of a LocalFile location ("file:///a/b" gives "/a/b", percent escapes decoded);
// empty for any other kind.
std::string LocalPathOfLocation(std::string_view location);

// The parts of a web address that a request needs.
struct TCrackedUrl {
    std::string Scheme; // "http" or "https", lower case
    std::string Host;
    int Port = 0;       // the address's port, else the scheme's default
    std::string Path;   // path and query, "/" at least
};
// The parts of an http(s) address; nullopt for anything else, a malformed address, and an address
// with a user name or password (a login is never sent, nor kept in the preferences).
std::optional<TCrackedUrl> CrackUrl(std::string_view url);
// True when the host (as CrackUrl gives it) is this machine or on a private network: "localhost"
// and names below it, loopback, private, link-local, shared and unspecified IPv4 addresses, and
// loopback, link-local, unique-local and IPv4-mapped forms of these IPv6 addresses. Other names
// count as public here; a request to public servers only (TServers::PublicOnly) looks at the
// addresses they resolve to before it is sent.
bool IsLocalNetworkHost(std::string_view host);

// Which servers a request may reach: any, or public ones only, by every address the server's name
// resolves to here before the request is sent (so also a public name that resolves to this machine
// or a private network is refused, and a redirect is looked at the same way). Both go through the
// proxy the environment names; a public-only request's name that does not resolve here is left
// to the proxy.
enum class TServers : uint8_t { Any, PublicOnly };

// ---- File transfer ---------------------------------------------------------------------------------

// Limits of every request: connecting, the longest silence while an answer arrives, the whole of
// the request from sending to the body's end, and the lowest speed (bytes per second) it may keep
// for ReceiveMs. A server that sends a byte now and then is cut off by the last two.
struct TTransferTimeouts {
    uint32_t ConnectMs = 15000;
    uint32_t ReceiveMs = 30000;
    uint32_t TotalMs = 600000;
    uint32_t LowSpeedBytesPerSecond = 256;
};
// The limits used from now on by every request of this unit (tests shorten them).
void SetTransferTimeouts(const TTransferTimeouts& timeouts);
TTransferTimeouts GetTransferTimeouts();

// Lets one thread cut off the transfers that another runs under it: Cancel closes every session
// open under it at once (a request waiting on one ends within a step of its transfer) and refuses
// every session opened later. Safe to call from any thread.
class TTransferCancel {
public:
    void Cancel();
    bool IsCancelled() const;
    // For the transfer routines. Join: the session is open under this; false when cancelled
    // already (the caller closes it unused). Leave: the session ends; false when Cancel has
    // closed it already (the caller must not close it again).
    bool Join(os::HINTERNET session);
    bool Leave(os::HINTERNET session);

private:
    mutable std::mutex FLock;
    bool FCancelled = false;
    std::vector<os::HINTERNET> FSessions;
};

// A local source file is copied over the destination; a web source is fetched with
// HttpDownloadToFile. False for any other source, for a file beyond 64 MiB, or when the copy or
// the download fails (the destination is then removed). Index files are fetched the same way,
// limited to the XML document's size cap. The transfer runs under the cancel when one is given.
bool CopyOrDownloadFile(std::string_view source, const std::string& destination, TTransferCancel* cancel = nullptr,
                        TServers servers = TServers::Any);
// HTTP(S) GET of the url into the destination. True only for a 2xx answer whose whole body
// arrived and holds at most 64 MiB; otherwise false and no file is left at the destination.
bool HttpDownloadToFile(std::string_view url, const std::string& destination, TTransferCancel* cancel = nullptr,
                        TServers servers = TServers::Any);
// True when a request for the url answers with status 200 or 401.
bool ProbeUrl(std::string_view url, TTransferCancel* cancel = nullptr, TServers servers = TServers::Any);
// The lower-case hexadecimal SHA-256 digest of the file; empty when it cannot be read.
std::string FileSha256(const std::string& fileName);

// ---- Releases and board classes -------------------------------------------------------------------

// One release of a board class's firmware: its packed version, where it lies and, when the index
// file gives it, the SHA-256 digest its file must have (lower-case hexadecimal).
class TFirmwareVersion : public rtl::TObject {
public:
    TFirmwareVersion() = default;
    TFirmwareVersion(const TFirmwareVersion& other) = default;
    TFirmwareVersion& operator=(const TFirmwareVersion& other) = default;
    // The version text is parsed with ParseVersion; a text with a part outside 0..255 gives 0.
    TFirmwareVersion(std::string_view versionText, std::string url);
    // A release from a "firmware" element; nullopt when it lacks "version" or "url", when a
    // version part lies outside 0..255, or when its "sha256" is not 64 hexadecimal digits.
    static std::optional<TFirmwareVersion> FromElement(const vcl::TXMLNode& firmware);

    // The packed version of a.b.c (see PackFirmwareVersion): no "." gives 0, a single "." gives
    // a.0.0, a part that is not a decimal number reads as 0. nullopt when a part lies outside
    // 0..255, so that no part can spill into its neighbour.
    static std::optional<int32_t> ParseVersion(std::string_view text);

    // A local release is reachable when its file exists, a web release when ProbeUrl says so;
    // any other address never is.
    bool IsReachable(TTransferCancel* cancel = nullptr) const;
    // Fetches the release into the file: a local file is copied, a web release is probed and
    // downloaded, under the cancel when one is given. An empty file is refused, and with a digest
    // the fetched file must match it; on any failure (a cancelled transfer too) the file is
    // removed and the result is false.
    bool DownloadTo(const std::string& fileName, TTransferCancel* cancel = nullptr) const;

    int32_t Version = 0;
    std::string Url;
    std::string Sha256;
    // The servers its requests may reach: public ones only for a release that an index on a
    // public server listed.
    TServers Servers = TServers::Any;
};

// A release fetched into a file on a thread of its own, so that the caller stays free to answer
// the user meanwhile and may cut the transfer off at any moment. Cancel ends a transfer within
// one step of it (the file is then removed and the result is false). Destroying the download
// cancels it and waits for its thread.
class TBackgroundDownload {
public:
    TBackgroundDownload(TFirmwareVersion release, std::string fileName);
    ~TBackgroundDownload();
    TBackgroundDownload(const TBackgroundDownload&) = delete;
    TBackgroundDownload& operator=(const TBackgroundDownload&) = delete;

    void Cancel() { FCancel.Cancel(); }
    bool IsCancelled() const { return FCancel.IsCancelled(); }
    // Waits at most the milliseconds of real time for the end; true once it has ended.
    bool WaitFor(uint32_t milliseconds);
    // The fetch's result (TFirmwareVersion::DownloadTo) once it has ended; false before.
    bool Succeeded();

private:
    TTransferCancel FCancel;
    std::mutex FLock;
    std::condition_variable FEnded;
    bool FDone = false;
    bool FResult = false;
    std::thread FThread; // last: it starts once everything it uses is there
};

// ---- Index passes --------------------------------------------------------------------------------

// What one index file may contribute, and what one pass may probe.
constexpr int kMaxIndexClasses = 256;   // "class" elements read per index file
constexpr int kMaxIndexReleases = 1024; // "firmware" elements read per index file
constexpr int kMaxPassProbes = 128;     // web releases probed per pass

// Where an index file was read from, which decides the releases it may list.
struct TIndexOrigin {
    bool Web = false;            // from a web server: web releases only
    bool Secure = false;         // over https: https releases only
    bool OnLocalNetwork = false; // its server is on this machine or a private network
    static TIndexOrigin Of(std::string_view location);
    // Whether the release may be listed from here at all (before any probe): a web index may not
    // list files of this system, an https index no plain http release, a web index on a public
    // server no release on this machine or a private network; and a release over plain http
    // needs a digest from any index.
    bool MayList(const TFirmwareVersion& release) const { return WhyNotListed(release).empty(); }
    // Why the release may not be listed, for the user; empty when it may.
    std::string WhyNotListed(const TFirmwareVersion& release) const;
};

// Ends a pass early: raised before a request when the pass is stopped or may no longer connect.
class EIndexPassStopped : public rtl::Exception {
public:
    EIndexPassStopped() : rtl::Exception("The firmware index pass was stopped") {}
};

// What one index pass may still do. Every request of the pass asks BeforeRequest first; web
// releases are probed only while the probe budget lasts.
class TIndexPass {
public:
    TIndexPass(TTransferCancel* cancel, std::function<bool()> mayConnect, int probes = kMaxPassProbes)
        : FCancel(cancel), FMayConnect(std::move(mayConnect)), FProbesLeft(probes) {}
    // Raises EIndexPassStopped when the pass is cancelled or may not connect now.
    void BeforeRequest() const;
    // Takes one probe of the budget; false when none is left.
    bool TakeProbe();
    TTransferCancel* GetCancel() const { return FCancel; }

private:
    TTransferCancel* FCancel;
    std::function<bool()> FMayConnect;
    int FProbesLeft;
};

// One index file being read: its origin, its pass, and what it may still list. A release it may
// not list is told as one line in Notes (when given), naming the index's Location.
struct TIndexReading {
    TIndexOrigin Origin;
    TIndexPass& Pass;
    int ClassesLeft = kMaxIndexClasses;
    int ReleasesLeft = kMaxIndexReleases;
    std::string Location = "";
    std::vector<std::string>* Notes = nullptr;
};

// The releases of one board class, sorted ascending by version, one per version.
class TDeviceClass : public rtl::TObject {
public:
    explicit TDeviceClass(std::string id);
    // A class from a "class" element: its "id" attribute and the reachable releases of its
    // "firmware" children that the index may list (TIndexOrigin::MayList, and for an index on a
    // public server a name that does not resolve here to this machine or a private network), the
    // first of each version winning, while the reading has releases left; raises
    // EIndexPassStopped when the pass ends meanwhile.
    static std::unique_ptr<TDeviceClass> FromElement(const vcl::TXMLNode& classElement, TIndexReading& reading);

    const std::string& GetId() const { return FId; }
    // Index of the release with the same version, -1 when none.
    int IndexOfRelease(const TFirmwareVersion& release) const;
    // False when the version is present already; else adds it in version order.
    bool AddRelease(const TFirmwareVersion& release);
    int GetReleaseCount() const { return static_cast<int>(FReleases.size()); }
    const TFirmwareVersion& GetRelease(int index) const;
    // The newest release, nullptr when the class has none.
    const TFirmwareVersion* GetLatestRelease() const;

private:
    std::string FId;
    std::vector<TFirmwareVersion> FReleases;
};

// ---- The catalogue -----------------------------------------------------------------------------------

// Reads the portal connection mode (0 "Connect" allows index passes). It is called on the main
// thread only, when the catalogue is started, whenever its locations or interval are set and when
// the host announces a change of the preference (RefreshConnectionMode); the indexer thread sees
// the copy taken then, before every request. The default reads the portal connection preference.
using TConnectionModeReader = std::function<int32_t()>;

class TFirmwareManager;

// The catalogue's worker: waits for the start, then runs an index pass whenever the check interval
// has elapsed or the locations changed. It waits on events with time-outs in real time, never on
// the process clock, so Terminate ends it at once whatever clock the host runs; the interval is
// measured on the tick count, which it looks at again at least every kScheduleLookMs.
class TIndexerThread : public rtl::TThread {
public:
    static constexpr uint32_t kScheduleLookMs = 100;

    explicit TIndexerThread(TFirmwareManager* manager) : FManager(manager) {}

protected:
    void Execute() override;
    void TerminatedSet() override { FStop.SetEvent(); }

private:
    // Waits (in real time) for the stop or the other event (none: the stop alone); true when the
    // thread is to end.
    bool WaitForStopOr(rtl::TEvent* event, uint32_t milliseconds);
    // One look at the schedule: a pass when it is due or the locations changed. Returns the next
    // time it is due.
    uint64_t LookAtSchedule(uint64_t due);

    TFirmwareManager* FManager; // plain back pointer; the manager owns the thread
    rtl::TEvent FStop{true, false};
};

class TFirmwareManager {
public:
    // Empty catalogue, no locations, interval 10 minutes; the indexer starts at once and waits
    // for Start.
    explicit TFirmwareManager(TConnectionModeReader connectionMode = nullptr);
    // Ends the indexer (also one never released by Start), cutting off a transfer in progress,
    // and waits for it.
    ~TFirmwareManager();
    TFirmwareManager(const TFirmwareManager&) = delete;
    TFirmwareManager& operator=(const TFirmwareManager&) = delete;

    // Replaces the locations by the normalised forms of the list's entries (blank entries are
    // dropped) and wakes the indexer.
    void SetLocations(const rtl::TStrings& locations);
    // One location per line.
    void SetLocationsText(std::string_view text);
    // Copies the (normalised) locations into the list.
    void GetLocations(rtl::TStrings& locations) const;
    // Minutes between passes; 0 stops the passes.
    void SetInterval(int32_t minutes);
    int32_t GetInterval() const { return FInterval.load(); }
    // A copy of the newest release of the class (id compared ignoring case); nullptr when the
    // class is unknown or has no release.
    std::unique_ptr<TFirmwareVersion> GetLatest(std::string_view classId) const;
    // Releases the indexer.
    void Start();
    // Takes a fresh copy of the portal connection mode for the indexer (main thread only).
    void RefreshConnectionMode();
    // Whether the copy allows connections.
    bool IsConnectionAllowed() const { return FConnectionMode.load() == 0; }

    // The location an index file is read from: an ".xml" location as it is, an existing folder
    // or an address with "index.xml" appended.
    static std::string NormaliseLocation(std::string_view location);

    // One index pass now, on the calling thread: fetches every location's index file, builds a
    // new catalogue from them and swaps it in. A pass that is stopped, or whose connection is no
    // longer allowed before one of its requests, ends without swapping. The indexer calls it;
    // tests call it directly.
    void RunIndexPass();
    // Number of passes that swapped in a catalogue, and number of times the indexer has looked at
    // its schedule since Start, for waiting on the indexer.
    uint64_t GetPassCount() const { return FPassCount.load(); }
    uint64_t GetScheduleChecks() const { return FScheduleChecks.load(); }
    // The lines for the user that the passes have left since the last call, oldest first: one per
    // index location that gave no index and one per release an index may not list. A line is
    // given once while the catalogue lives, however many passes meet the same thing again.
    std::vector<std::string> TakeNotes();

private:
    friend class TIndexerThread;
    struct TFetchedIndex {
        std::string FileName;
        TIndexOrigin Origin;
        std::string Location;
    };
    using TCatalogue = rtl::TStringList; // class id -> owned TDeviceClass, sorted, ignoring case

    static std::unique_ptr<TCatalogue> NewCatalogue();
    // Adds each location's fetched index file to `fetched` (which the caller removes, also when
    // the pass stops half-way).
    static void FetchIndexFiles(const std::vector<std::string>& locations, TIndexPass& pass,
                                std::vector<TFetchedIndex>& fetched, std::vector<std::string>& notes);
    static std::unique_ptr<TCatalogue> BuildCatalogue(const std::vector<TFetchedIndex>& files, TIndexPass& pass,
                                                      std::vector<std::string>& notes);
    // Adds the class unless one of that id (ignoring case) is there; false then.
    static bool AddClass(TCatalogue& catalogue, std::unique_ptr<TDeviceClass> deviceClass);
    static void ReadIndexDocument(TCatalogue& catalogue, const vcl::TXMLDocument* document, TIndexReading& reading);
    static std::unique_ptr<vcl::TXMLDocument> LoadIndexDocument(const std::string& fileName);
    bool ConnectionAllowed() const { return IsConnectionAllowed(); }
    // Clears the locations-changed mark and copies the locations, both under the lock, so that a
    // change made during the pass that follows is seen by the next one.
    std::vector<std::string> TakeLocations();

    rtl::TEvent FLocationsChanged{true, false};
    rtl::TEvent FStartEvent{true, false};
    mutable rtl::TCriticalSection FLock;
    std::unique_ptr<TCatalogue> FClasses;
    std::vector<std::string> FLocations;
    std::unique_ptr<TIndexerThread> FThread;
    std::atomic<int32_t> FInterval{10};
    std::atomic<uint64_t> FPassCount{0};
    std::atomic<uint64_t> FScheduleChecks{0};
    std::atomic<int32_t> FConnectionMode{0};
    TConnectionModeReader FConnectionModeReader;
    // Cuts off the indexer's transfers when the catalogue goes.
    TTransferCancel FCancel;
    // The notes not taken yet, and every note given so far.
    std::mutex FNotesLock;
    std::vector<std::string> FNotes;
    std::vector<std::string> FNotesGiven;
};

} // namespace gorvik
