// The desktop opener behind ShellExecute, and the per-context handler that tests put in its place.
#include "os/Shell.h"

#include "os/LastError.h"
#include "os/OsContext.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The environment the spawned opener inherits is this process's own, passed to posix_spawn
// unchanged.
extern char** environ;

namespace os {

namespace {

// Per-context state: the lock guards Handler, which stays empty until a test installs one, and
// then ShellExecute uses the desktop opener.
struct TShellState {
    std::mutex Lock;
    TShellExecuteHandler Handler;
};

TShellState& State() {
    return CurrentContext().Extension<TShellState>();
}

std::string TextOf(const char* text) {
    return text ? std::string(text) : std::string();
}

// Walks PATH from left to right and returns the first absolute folder that holds an executable
// xdg-open, or empty when none does. A missing or empty PATH yields one empty entry, which is
// skipped, as is the entry after a trailing ':'. Example: PATH "bin:/usr/bin" skips "bin" and
// tries "/usr/bin/xdg-open".
std::string FindOpener() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos)
            colon = folders.size();
        const std::string folder = folders.substr(start, colon - start);
        start = colon + 1;
        // A relative entry would make the opener depend on the current folder.
        if (folder.empty() || folder.front() != '/')
            continue;
        // A folder that already ends in '/' gets no second one.
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + "xdg-open";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts the opener on its own; its end is collected so that it leaves no zombie behind.
UINT_PTR Spawn(const std::string& program, const std::string& file, const std::string& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    // The file goes in as the single argument, so no shell parses it; the leading '-' check in
    // OpenWithDesktop keeps it from being read as an option.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return SE_ERR_ACCESSDENIED;
    // This thread only reaps the child: it retries waitpid while a signal interrupts it, and it
    // drops the exit status.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kShellExecuteSucceeded;
}

UINT_PTR OpenWithDesktop(const TShellExecuteRequest& request) {
    // The checks run in this order, so a request with an unknown verb and a bad folder reports
    // SE_ERR_NOASSOC, not SE_ERR_PNF.
    if (!request.Operation.empty() && request.Operation != "open")
        return SE_ERR_NOASSOC;
    if (!request.Parameters.empty())
        return SE_ERR_NOASSOC;
    if (request.File.empty() || request.File.front() == '-')
        return SE_ERR_FNF;
    // The folder is checked here, so a missing one reports SE_ERR_PNF and does not turn up later
    // as a failed start.
    if (!request.Directory.empty()) {
        struct stat info{};
        if (stat(request.Directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return SE_ERR_PNF;
    }
    const std::string program = FindOpener();
    if (program.empty())
        return SE_ERR_NOASSOC;
    return Spawn(program, request.File, request.Directory);
}

} // namespace

HINSTANCE ShellExecute(HWND window, const char* operation, const char* file, const char* parameters,
                       const char* directory, int showCommand) {
    const TShellExecuteRequest request{window, TextOf(operation), TextOf(file), TextOf(parameters),
                                       TextOf(directory), showCommand};
    // The handler is copied under the lock and called after the lock is released, so a handler may
    // itself call SetShellExecuteHandler without deadlocking.
    TShellExecuteHandler handler;
    {
        TShellState& state = State();
        std::lock_guard lock(state.Lock);
        handler = state.Handler;
    }
    const UINT_PTR result = handler ? handler(request) : OpenWithDesktop(request);
    // Any value up to 32 is an error code and becomes the last error; success leaves the last
    // error untouched.
    if (result <= 32)
        SetLastError(static_cast<DWORD>(result));
    return reinterpret_cast<HINSTANCE>(result);
}

TShellExecuteHandler SetShellExecuteHandler(TShellExecuteHandler handler) {
    TShellState& state = State();
    std::lock_guard lock(state.Lock);
    // After the swap, `handler` holds the previous handler, which is returned.
    std::swap(state.Handler, handler);
    return handler;
}

} // namespace os
