// What the firmware tests share: a fresh framework context with a loopback HTTP server, short
// transfer time-outs, and index files written from a compact description.
#pragma once

#include "common/FrameworkTestSupport.h"
#include "common/LoopbackHttpServer.h"
#include "firmware/Manage_FirmwareVersions.h"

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

class FirmwareTest : public s1test::S1Test {
protected:
    // Long enough for loaded machines and sanitizer builds, short enough for the silent servers.
    FirmwareTest() { gorvik::SetTransferTimeouts({5000, 1500}); }
    ~FirmwareTest() override { gorvik::SetTransferTimeouts({}); }

    // A file in the test's folder; the path is absolute.
    std::string LocalFile(const std::string& name, const std::string& content) {
        const std::string path = Temp / name;
        WriteFile(path, content);
        return path;
    }
    // Files left in the temporary folder (fetched index files must all be gone).
    std::vector<std::string> TempFilesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Temp / "temp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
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

} // namespace fwtest
