// A full disk, or another failing disk, for the writers of this process: while a fault lives,
// every write to a file whose path holds the fault's text fails with the fault's error, as the
// system's write would. The write is taken in place of the C library's and passed on to it
// otherwise. Include this header in one source file of a test program only (it brings the sync
// recorder's stand-ins along).
#pragma once

#include "common/FileSyncRecorder.h"

#include <atomic>
#include <cerrno>
#include <string>

namespace testfiles {

struct TWriteFault {
    std::string PathPart;
    int Error = 0;
};

inline std::atomic<const TWriteFault*>& ActiveWriteFault() {
    static std::atomic<const TWriteFault*> fault{nullptr};
    return fault;
}

class TFileWriteFault {
public:
    TFileWriteFault(std::string pathPart, int error) : FFault{std::move(pathPart), error} {
        ActiveWriteFault() = &FFault;
    }
    ~TFileWriteFault() { ActiveWriteFault() = nullptr; }
    TFileWriteFault(const TFileWriteFault&) = delete;
    TFileWriteFault& operator=(const TFileWriteFault&) = delete;

private:
    TWriteFault FFault;
};

} // namespace testfiles

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    if (const testfiles::TWriteFault* fault = testfiles::ActiveWriteFault().load();
        fault && testsync::PathOfDescriptor(fd).find(fault->PathPart) != std::string::npos) {
        errno = fault->Error;
        return -1;
    }
    return real(fd, buffer, count);
}
