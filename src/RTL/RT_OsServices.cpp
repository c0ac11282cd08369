/*
 * Provides program starting, command-line splitting, an in-process table of DDE-style services,
 * small shell icons by extension, and opening a target with the desktop opener. All shared state
 * sits in one TOsServicesState per operating-system context and is guarded by its mutex. The
 * program starter and the shell opener can each be replaced by a hook. StartProgram and ShellOpen
 * copy the hook under the lock and call it after the lock is released. A TDdeClient reaches only
 * services registered in the same context, and Execute calls the registered handler directly.
 * Extensions without a registered icon get a generic page picture.
 */
#include "RTL/RT_OsServices.h"

#include "os/OsContext.h"
#include "rtl/SysUtils.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace gorvik {

namespace {

// One registration; service and topic are compared without regard to case.
struct TDdeService {
    std::string Service;
    std::string Topic;
    TDdeExecuteHandler Handler;
};

// What the current operating-system context knows about programs, conversations and icons.
struct TOsServicesState {
    std::mutex Lock;
    TProgramStarter Starter;
    TShellOpener Opener;
    std::vector<TDdeService> Services;
    // RegisterShellSmallIcon and GetShellSmallIcon both lower-case the key, so "TXT" and "txt"
    // share one entry.
    std::map<std::string, TBitmapImage> Icons; // by lower-case extension
};

// Each function works on the state of the context that is current at the call.
TOsServicesState& State() {
    return os::CurrentContext().Extension<TOsServicesState>();
}

bool SpawnProgram(const std::vector<std::string>& arguments) {
    // The pointers point into the strings of arguments, which outlive the spawn. The const_cast is
    // needed only because the signature takes char*.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The started program runs on its own; its end is collected so that it leaves nothing behind.
    std::thread([pid] {
        int status = 0;
        // Retries when interrupted by a signal. The thread is detached so the caller never waits
        // for the program to end.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

// The shell's picture for a file without an icon of its own: a white page with a grey border.
TBitmapImage GenericDocumentIcon() {
    // Columns 0-1 and 14-15 keep the fill value. For example, (2,5) and (7,0) are grey, and (7,7)
    // is white.
    TBitmapImage icon = TBitmapImage::Filled(16, 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 2; x < 14; ++x) {
            const bool border = x == 2 || x == 13 || y == 0 || y == 15;
            icon.SetPixel(x, y, border ? 0xFF808080u : 0xFFFFFFFFu);
        }
    return icon;
}

} // namespace

// ---- Programs ------------------------------------------------------------------------------------------

bool StartProgram(const std::vector<std::string>& arguments) {
    // An empty list or an empty program name is refused before any hook is asked.
    if (arguments.empty() || arguments.front().empty())
        return false;
    TProgramStarter starter;
    {
        TOsServicesState& state = State();
        std::lock_guard lock(state.Lock);
        // The hook is copied under the lock and called after it is released, so a starter may
        // itself call SetProgramStarter without deadlocking on the mutex.
        starter = state.Starter;
    }
    return starter ? starter(arguments) : SpawnProgram(arguments);
}

TProgramStarter SetProgramStarter(TProgramStarter starter) {
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    // Returns the previous starter so a caller can put it back. An empty starter brings back
    // posix_spawn.
    std::swap(state.Starter, starter);
    return starter;
}

// Quotes toggle quoting and are not kept, and there are no escapes. For example, a "b c" "" splits
// into a, b c and an empty argument, and x"y z" gives xy z.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Runs of blanks add nothing, because inArgument is already false after the first
            // blank.
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

// ---- Dynamic data exchange -------------------------------------------------------------------------------

void RegisterDdeService(std::string_view service, std::string_view topic, TDdeExecuteHandler handler) {
    // Removing first means a pair is registered once, and its new handler replaces the old one.
    UnregisterDdeService(service, topic);
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    state.Services.push_back({std::string(service), std::string(topic), std::move(handler)});
}

void UnregisterDdeService(std::string_view service, std::string_view topic) {
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    // Removes every entry that matches, without regard to case.
    std::erase_if(state.Services, [&](const TDdeService& entry) {
        return rtl::SameText(entry.Service, service) && rtl::SameText(entry.Topic, topic);
    });
}

TDdeClient::TDdeClient() : FInitialized(true) {}

TDdeClient::~TDdeClient() {
    Disconnect();
}

bool TDdeClient::Connect(std::string_view service, std::string_view topic, int32_t codePage) {
    // Dropping the old conversation first means a failed connect leaves the client unconnected.
    Disconnect();
    if (!FInitialized)
        return false;
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    for (const TDdeService& entry : state.Services)
        if (rtl::SameText(entry.Service, service) && rtl::SameText(entry.Topic, topic)) {
            // The handler is copied, so unregistering the service later does not end an open
            // conversation.
            FServer = entry.Handler;
            FConversation = {entry.Service, entry.Topic, "", codePage, false};
            FConnected = true;
            return true;
        }
    return false;
}

bool TDdeClient::Execute(std::string_view command, bool asynchronous) {
    if (!FConnected)
        return false;
    // Each execute starts from the connection's service, topic and code page, then takes this
    // command and mode.
    TDdeExecute execute = FConversation;
    execute.Command = std::string(command);
    execute.Asynchronous = asynchronous;
    // Reports true whenever connected, even with an empty handler.
    if (FServer)
        FServer(execute);
    return true;
}

void TDdeClient::Disconnect() {
    FConnected = false;
    FServer = nullptr;
}

// ---- Shell icons -----------------------------------------------------------------------------------------

bool GetShellSmallIcon(const std::string& fileName, TBitmapImage& icon) {
    // Only existing files get an icon; false leaves icon untouched.
    if (!rtl::FileExists(fileName))
        return false;
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    // An icon is found only when it was registered under the same form of the extension that
    // ExtractFileExt gives.
    const auto found = state.Icons.find(rtl::LowerCase(rtl::ExtractFileExt(fileName)));
    icon = found != state.Icons.end() ? found->second : GenericDocumentIcon();
    return true;
}

void RegisterShellSmallIcon(std::string_view extension, const TBitmapImage& icon) {
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    state.Icons[rtl::LowerCase(extension)] = icon;
}

// ---- Shell opening ---------------------------------------------------------------------------------------

std::string FindDesktopOpener() {
    // The first absolute PATH folder holding an executable xdg-open wins. For example, with PATH
    // "bin::/usr/bin", bin and the empty entry are skipped and /usr/bin is tried.
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        // With no colon left, this entry is the last one.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // A relative entry would make the program depend on the current folder.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = rtl::IncludeTrailingPathDelimiter(folder) + "xdg-open";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool ShellOpen(const std::string& target) {
    // A target starting with '-' is refused so the opener cannot read it as an option.
    if (target.empty() || target.front() == '-')
        return false;
    TShellOpener opener;
    {
        TOsServicesState& state = State();
        std::lock_guard lock(state.Lock);
        opener = state.Opener;
    }
    if (opener)
        return opener(target);
    const std::string program = FindDesktopOpener();
    // False when no opener is found or it cannot be started. True says only that the opener was
    // started.
    return !program.empty() && StartProgram({program, target});
}

TShellOpener SetShellOpener(TShellOpener opener) {
    TOsServicesState& state = State();
    std::lock_guard lock(state.Lock);
    // Like SetProgramStarter, this hands back the previous opener. An empty opener brings back the
    // PATH search.
    std::swap(state.Opener, opener);
    return opener;
}

} // namespace gorvik
