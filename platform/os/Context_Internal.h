// The state behind a context, shared by the units of this library.
#pragma once

#include "os/Clock_Internal.h"
#include "os/Handles_Internal.h"
#include "os/Modules_Internal.h"
#include "os/OsContext.h"
#include "os/Registry_Internal.h"
#include "os/Windows_Internal.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace os {

struct TOsContext::TState {
    mutable std::mutex SettingsLock;
    TOsSettings Settings;
    TSystemFacts Facts;
    std::array<std::atomic<bool>, 256> KeysDown{};

    TClockState Clock;
    std::shared_ptr<TSyncCore> Sync = std::make_shared<TSyncCore>();
    THandleTable Handles;
    TNamedMutexTable NamedMutexes;
    TRegistryState Registry;
    TModuleState Modules;
    TWindowState Windows;

    TOsSettings SettingsCopy() const {
        std::lock_guard lock(SettingsLock);
        return Settings;
    }
    TSystemFacts FactsCopy() const {
        std::lock_guard lock(SettingsLock);
        return Facts;
    }
};

// The current context's state.
inline TOsContext::TState& Ctx() { return CurrentContext().State(); }

// Wakes every wait that looks at the clock (after the test clock moved).
void NotifyClockChanged(TOsContext::TState& state);

// Last error from an errno value of a file-system call.
DWORD ErrorFromErrno(int error);

} // namespace os
