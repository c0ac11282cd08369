// What the tests of the internet calls share: handles closed with their scope, a session against
// the loopback server with generous time-outs, and names resolved as a test says.
#pragma once

#include "os/LastError.h"
#include "os/internet/Internet.h"

#include "common/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace internettest {

using namespace os;
using testsupport::TLoopbackHttpServer;

// Handles closed at the end of the scope.
struct THandle {
    HINTERNET Value;
    explicit THandle(HINTERNET value) : Value(value) {}
    ~THandle() {
        if (Value)
            InternetCloseHandle(Value);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
};

class Internet : public ::testing::Test {
protected:
    Internet() : Session(InternetOpenA("test agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
        // Generous for loaded machines and sanitizer builds; the silence test shortens its own.
        const DWORD connectMs = 5000;
        const DWORD receiveMs = 5000;
        InternetSetOptionA(Session.Value, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
        InternetSetOptionA(Session.Value, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
    }

    // The body read in small blocks; false when a read failed (the error is in LastError).
    static bool ReadAll(HINTERNET request, std::string& body, DWORD& lastError) {
        body.clear();
        char block[7];
        for (;;) {
            DWORD read = 0;
            if (!InternetReadFile(request, block, sizeof block, &read)) {
                lastError = GetLastError();
                return false;
            }
            if (read == 0)
                return true;
            body.append(block, read);
        }
    }
    static int Status(HINTERNET request) {
        DWORD status = 0;
        DWORD length = sizeof status;
        if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length,
                            nullptr))
            return -1;
        return static_cast<int>(status);
    }

    TLoopbackHttpServer Server;
    THandle Session;
};

// Names resolved as the test says, for the length of the scope.
class TResolveOverrides {
public:
    explicit TResolveOverrides(const std::vector<std::string>& entries) {
        SetInternetResolveOverrides(entries);
    }
    ~TResolveOverrides() { SetInternetResolveOverrides({}); }
    TResolveOverrides(const TResolveOverrides&) = delete;
    TResolveOverrides& operator=(const TResolveOverrides&) = delete;
};

// Whether the attempt succeeds in a child process that ends at once: for what a test's child
// changes of its process for good (a view of the mounts or a network of its own), tried first.
inline bool SucceedsInAChild(bool (*attempt)()) {
    const pid_t child = fork();
    if (child == 0)
        _exit(attempt() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace internettest
