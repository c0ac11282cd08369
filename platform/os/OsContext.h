// The process-wide state of the operating-system stand-in, held in one explicit context: the
// registry, handles, modules, windows, message queue, clock and the facts about the machine.
// Every operating-system call goes to the current context; the process starts with one built from
// the environment, and a test makes its own with temporary roots and an injected clock.
#pragma once

#include "os/WinBase.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

namespace os {

// Where the context keeps its files. Each root can be set by an environment variable:
// GORVIK_REGISTRY_ROOT, GORVIK_RUNTIME_DIR, GORVIK_TEMP_DIR (else TMPDIR), GORVIK_MODULE_PATH
// (folders separated by ':') and GORVIK_SPECIAL_FOLDER_<number> for each special folder.
struct TOsSettings {
    std::string RegistryRoot;  // folder of the hive files
    std::string RuntimeFolder; // lock files of the named mutexes
    std::string TempFolder;    // the temporary folder, with a trailing '/'
    std::map<int, std::string> SpecialFolders; // special folder number -> folder
    std::vector<std::string> ModuleFolders;    // searched by LoadLibrary after the executable's folder
};

// What the operating system tells about the machine and the session.
struct TSystemFacts {
    std::string ComputerName;
    std::string UserName;
    DWORD ProcessId = 0;
    LCID LocaleId = 0x0409;
    DWORD MajorVersion = 6;
    DWORD MinorVersion = 1;
    DWORD BuildNumber = 7601;
    // The elevation type of the process's token: 1 default (no split token), 2 full, 3 limited;
    // 0 for a system without elevation, where the query of it fails.
    DWORD TokenElevationType = 1;
};

// Settings read from the environment, with the XDG folders as defaults.
TOsSettings SettingsFromEnvironment();
// The facts of this machine and process.
TSystemFacts FactsOfThisMachine();

class TOsContext {
public:
    explicit TOsContext(TOsSettings settings = SettingsFromEnvironment(),
                        TSystemFacts facts = FactsOfThisMachine());
    ~TOsContext();
    TOsContext(const TOsContext&) = delete;
    TOsContext& operator=(const TOsContext&) = delete;

    TOsSettings GetSettings() const;
    void SetRegistryRoot(const std::string& folder);
    void SetRuntimeFolder(const std::string& folder);
    void SetTempFolder(const std::string& folder);
    void SetSpecialFolder(int folderNumber, const std::string& folder);
    void SetModuleFolders(const std::vector<std::string>& folders);

    TSystemFacts GetFacts() const;
    void SetFacts(const TSystemFacts& facts);

    // Key state as GetKeyState and GetAsyncKeyState report it (virtual-key codes 0..255).
    void SetKeyDown(int virtualKey, bool down);
    bool IsKeyDown(int virtualKey) const;

    // Time: the real clock, or a test clock that only moves when told. The thread that switches
    // to the test clock drives it: its Sleep advances the clock; other threads' sleeps and timed
    // waits last until the driver has advanced the clock far enough.
    void UseTestClock(ULONGLONG tickCount, LONGLONG localUnixMilliseconds);
    void UseRealClock();
    void AdvanceTestClock(ULONGLONG milliseconds);
    bool IsTestClock() const;
    // Waits (at most `realTimeout` ms of real time) until `count` threads sleep or wait on the
    // test clock, so that a test advances the clock only once they do; false on time-out.
    bool WaitForClockWaiters(int count, DWORD realTimeout);

    // The one thread that owns windows and the message queue; by default the first thread that
    // creates a window or reads messages.
    void SetGuiThread();

    // State that other parts of the library keep per context (created on first use).
    template <typename T>
    T& Extension() {
        std::lock_guard lock(FExtensionLock);
        auto& slot = FExtensions[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    struct TState;
    TState& State() { return *FState; }

private:
    std::unique_ptr<TState> FState;
    std::mutex FExtensionLock;
    std::map<std::type_index, std::shared_ptr<void>> FExtensions; // destroyed before FState
};

// The context the operating-system calls use; the process context is made on first use.
TOsContext& CurrentContext();
// Makes `context` current (nullptr returns to the process context); returns the previous one.
TOsContext* SetCurrentContext(TOsContext* context);

// A fresh context made current for a scope (tests), the previous one restored afterwards.
class TScopedOsContext {
public:
    explicit TScopedOsContext(TOsSettings settings, TSystemFacts facts = FactsOfThisMachine())
        : FContext(std::move(settings), std::move(facts)), FPrevious(SetCurrentContext(&FContext)) {}
    ~TScopedOsContext() { SetCurrentContext(FPrevious); }
    TScopedOsContext(const TScopedOsContext&) = delete;
    TScopedOsContext& operator=(const TScopedOsContext&) = delete;

    TOsContext& Context() { return FContext; }

private:
    TOsContext FContext;
    TOsContext* FPrevious;
};

} // namespace os
