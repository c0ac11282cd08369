#include "os/SetAside.h"

#include "os/Registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace os {

namespace {

struct TSetAsideState {
    std::mutex Lock;
    TSetAsideReport Report;
};

TSetAsideState& SetAsideState() {
    static TSetAsideState state;
    return state;
}

void Report(const std::string& file, std::string_view what, const std::string& keptAs) {
    TSetAsideState& state = SetAsideState();
    std::lock_guard lock(state.Lock);
    if (state.Report) {
        state.Report(file, keptAs);
        return;
    }
    std::fprintf(stderr, "The %.*s %s cannot be read; it is kept as %s and a new one is started\n",
                 static_cast<int>(what.size()), what.data(), file.c_str(), keptAs.c_str());
}

// "<file>.unreadable-YYYYMMDD-HHMMSS", with a number after it when that name is taken.
std::string SetAsideName(const std::string& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file + ".unreadable-" + stamp;
    std::string name = base;
    struct stat st {};
    for (int n = 2; lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

} // namespace

bool SetAsideUnreadableFile(const std::string& file, std::string_view what, std::string& keptAs) {
    keptAs = SetAsideName(file);
    if (rename(file.c_str(), keptAs.c_str()) != 0) {
        keptAs.clear();
        return false;
    }
    Report(file, what, keptAs);
    return true;
}

void SetSetAsideReport(TSetAsideReport report) {
    TSetAsideState& state = SetAsideState();
    std::lock_guard lock(state.Lock);
    state.Report = std::move(report);
}

// The registry's own name for the same report.
void SetRegistrySetAsideReport(TRegistrySetAsideReport report) {
    SetSetAsideReport(std::move(report));
}

} // namespace os
