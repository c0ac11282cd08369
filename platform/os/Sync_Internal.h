// The waitable kernel objects: events, threads and mutexes.
#pragma once

#include "os/Handles_Internal.h"

#include <string>
#include <thread>

namespace os {

class TEventObject : public TWaitableObject {
public:
    TEventObject(bool manualReset, bool signalled) : FManualReset(manualReset), FSignalled(signalled) {}
    int TryTake() override;
    void Untake() override;
    void Set() { FSignalled = true; }
    void Reset() { FSignalled = false; }

private:
    bool FManualReset;
    bool FSignalled;
};

class TThreadObject : public TWaitableObject {
public:
    int TryTake() override { return Finished ? WAIT_OBJECT_0 : kNotReady; }

    // Guarded by the sync lock.
    bool Suspended = false;
    bool Finished = false;
    DWORD ExitCode = 259; // still active
    DWORD ThreadId = 0;
};

// One mutex, shared by every handle of this process that refers to it. A named mutex also holds
// a lock file in the runtime folder with open-file-description locks on three bytes: the owner's
// byte (locked exclusively by the owning process), the presence byte (locked shared by every
// process with a handle) and a gate (serialises creation). The file holds the owner's process id
// while owned, so a holder that ended without releasing leaves a trace: the mutex is abandoned.
class TMutexCore {
public:
    TMutexCore(std::string name, int fd) : FName(std::move(name)), FFd(fd) {}
    ~TMutexCore();
    TMutexCore(const TMutexCore&) = delete;
    TMutexCore& operator=(const TMutexCore&) = delete;

    // With the sync lock held.
    int TryTake();
    bool Release(); // false when the calling thread is not the owner
    bool CrossProcess() const { return FFd >= 0; }

private:
    std::string FName;
    int FFd;
    std::thread::id FOwner;
    int FRecursion = 0;
};

class TMutexObject : public TWaitableObject {
public:
    explicit TMutexObject(std::shared_ptr<TMutexCore> core) : Core(std::move(core)) {}
    int TryTake() override { return Core->TryTake(); }
    void Untake() override { Core->Release(); }
    bool NeedsPolling() const override { return Core->CrossProcess(); }

    std::shared_ptr<TMutexCore> Core;
};

// Opens the lock file of a named mutex: creates the runtime folder and the file, takes the
// presence lock; `existed` tells whether another process had the mutex open. -1 on failure with
// the last error set.
int OpenNamedMutexFile(const std::string& runtimeFolder, const std::string& name, bool& existed);

// Open-file-description locks on one byte.
bool LockByte(int fd, short type, long long offset, bool wait);
void UnlockByte(int fd, long long offset);
// True when an open file description other than `fd`'s holds a lock that conflicts with `type`.
bool ByteLockedByOther(int fd, short type, long long offset);

} // namespace os
