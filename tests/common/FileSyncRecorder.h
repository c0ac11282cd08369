// Records the syncs and renames this process makes, in order, while a recorder lives: the file
// writers' durability (content synced before the rename, the folder synced after it) is an order
// of calls that nothing on the disk shows afterwards. The calls are taken in place of the C
// library's and passed on to it. Include this header in one source file of a test program only.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsync {

// "sync <path>" and "rename <from> -> <to>", as the process made them.
inline std::vector<std::string>*& Recorded() {
    static std::vector<std::string>* calls = nullptr;
    return calls;
}

inline std::string PathOfDescriptor(int fd) {
    char target[4096] = {};
    const ssize_t length =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
}

class TFileSyncRecorder {
public:
    TFileSyncRecorder() { Recorded() = &FCalls; }
    ~TFileSyncRecorder() { Recorded() = nullptr; }
    TFileSyncRecorder(const TFileSyncRecorder&) = delete;
    TFileSyncRecorder& operator=(const TFileSyncRecorder&) = delete;

    const std::vector<std::string>& Calls() const { return FCalls; }

private:
    std::vector<std::string> FCalls;
};

} // namespace testsync

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (std::vector<std::string>* calls = testsync::Recorded())
        calls->push_back("sync " + testsync::PathOfDescriptor(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (std::vector<std::string>* calls = testsync::Recorded())
        calls->push_back(std::string("rename ") + from + " -> " + to);
    return real(from, to);
}
