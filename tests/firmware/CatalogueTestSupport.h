// What the catalogue's tests share without the framework: index files written from a compact
// description, a bounded wait for the indexer, and the catalogue's side of a test (a loopback HTTP
// server, short transfer time-outs, look-ups), on a fresh operating-system context. The indexer's
// tests run on this alone, so that they can be built under ThreadSanitizer with few units.
#pragma once

#include "common/LoopbackHttpServer.h"
#include "common/OsTestSupport.h"
#include "firmware/Manage_FirmwareVersions.h"

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {


// One release line of an index file.
struct TRelease {
    std::string Version;
    std::string Url;
    std::string Extra = ""; // further children, written as they are
};
struct TClass {
    std::string Id;
    std::vector<TRelease> Releases;
};

inline std::string IndexXml(const std::vector<TClass>& classes) {
    std::string xml = "<?xml version=\"1.0\"?>\n<releases>\n";
    for (const TClass& c : classes) {
        xml += "  <class id=\"" + c.Id + "\">\n";
        for (const TRelease& r : c.Releases)
            xml += "    <firmware><version>" + r.Version + "</version><url>" + r.Url + "</url>" + r.Extra +
                   "</firmware>\n";
        xml += "  </class>\n";
    }
    return xml + "</releases>\n";
}

// The lower-case hexadecimal SHA-256 digest of the bytes.
inline std::string Sha256Of(const std::string& content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return "";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}
// The "sha256" child of a release whose file holds the bytes (a release over plain http needs it).
inline std::string DigestOf(const std::string& content) { return "<sha256>" + Sha256Of(content) + "</sha256>"; }

inline void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits (a bounded real time) until the condition holds.
template <class Condition> bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline int32_t ConnectMode() { return 0; }
inline int32_t DoNotConnectMode() { return 2; }

// The catalogue's side of a test: a loopback server and transfer time-outs long enough for loaded
// machines and sanitizer builds, short enough for the silent servers.
class CatalogueParts {
protected:
    CatalogueParts() { gorvik::SetTransferTimeouts({5000, 1500}); }
    ~CatalogueParts() { gorvik::SetTransferTimeouts({}); }

    static int32_t Latest(const gorvik::TFirmwareManager& manager, const std::string& id) {
        auto latest = manager.GetLatest(id);
        return latest ? latest->Version : -1;
    }
    static std::string LatestUrl(const gorvik::TFirmwareManager& manager, const std::string& id) {
        auto latest = manager.GetLatest(id);
        return latest ? latest->Url : "<none>";
    }
    static void SetLocations(gorvik::TFirmwareManager& manager, const std::vector<std::string>& locations) {
        rtl::TStringList list;
        for (const std::string& location : locations)
            list.Add(location);
        manager.SetLocations(list);
    }

    testsupport::TLoopbackHttpServer Server;
};

// The catalogue on a fresh operating-system context of its own.
class CatalogueTest : public ostest::OsTest, protected CatalogueParts {};

} // namespace fwtest
