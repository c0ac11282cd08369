// Handles, events, threads, waits, critical sections and the current process.
#include "os/Sync.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Sync_Internal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace os {

namespace {

// How often a wait rechecks objects that can change without notifying this process's condition
// variable, such as a mutex held through a lock file.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// The pseudo-handle -1. Table handles are ids shifted left by two, so this value, with its low
// bits set, is never found in the table.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t{-1});

// Sets the last error and returns WAIT_FAILED for the early exits of a wait.
DWORD Fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

// Takes the lowest-indexed object that is ready; returns its result or -1.
long TakeAny(const std::vector<std::shared_ptr<TWaitableObject>>& objects) {
    // The result is the object's own code plus its index: an event ready at index 2 gives
    // WAIT_OBJECT_0 + 2, and an abandoned mutex at index 1 gives WAIT_ABANDONED + 1. Objects after
    // the first one taken are not tried.
    for (size_t i = 0; i < objects.size(); ++i) {
        const int taken = objects[i]->TryTake();
        if (taken != TWaitableObject::kNotReady)
            return static_cast<long>(taken + i);
    }
    return -1;
}

// Takes every object or none of them.
long TakeAll(const std::vector<std::shared_ptr<TWaitableObject>>& objects) {
    bool abandoned = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int taken = objects[i]->TryTake();
        if (taken == TWaitableObject::kNotReady) {
            // At the first object that is not ready, each object taken so far is given back in
            // reverse order: an automatic event is signalled again and a mutex is released.
            while (i-- > 0)
                objects[i]->Untake();
            return -1;
        }
        // One abandoned mutex makes the whole result WAIT_ABANDONED, with no index added, unlike
        // TakeAny.
        abandoned = abandoned || taken == static_cast<int>(WAIT_ABANDONED);
    }
    return abandoned ? static_cast<long>(WAIT_ABANDONED) : static_cast<long>(WAIT_OBJECT_0);
}

// A single object that needs polling makes the whole wait poll.
bool AnyNeedsPolling(const std::vector<std::shared_ptr<TWaitableObject>>& objects) {
    for (const auto& object : objects)
        if (object->NeedsPolling())
            return true;
    return false;
}

// Finds the event behind the handle and applies the change under the sync lock. It then wakes
// every waiter after unlocking so they can recheck. Fails with ERROR_INVALID_HANDLE when the
// handle is not an event.
template <typename F>
BOOL WithEvent(HANDLE handle, F change) {
    TOsContext::TState& state = Ctx();
    auto event = state.Handles.FindAs<TEventObject>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(state.Sync->Lock);
        change(*event);
    }
    state.Sync->Changed.notify_all();
    return TRUE;
}

} // namespace

// ---- Handle table -----------------------------------------------------------------------------

HANDLE THandleTable::Add(std::shared_ptr<TKernelObject> object) {
    std::lock_guard lock(FLock);
    // Ids are handed out in increasing order, so a later Add does not reuse a closed handle's
    // value. Shifting by two leaves the low bits zero, which Find and Remove require.
    const uintptr_t id = FNextId++;
    FObjects[id] = std::move(object);
    return reinterpret_cast<HANDLE>(id << 2);
}

std::shared_ptr<TKernelObject> THandleTable::Find(HANDLE handle) const {
    std::lock_guard lock(FLock);
    // A handle with either low bit set is never found, even when its shifted id matches.
    const auto it = FObjects.find(reinterpret_cast<uintptr_t>(handle) >> 2);
    if (it == FObjects.end() || (reinterpret_cast<uintptr_t>(handle) & 3) != 0)
        return nullptr;
    return it->second;
}

bool THandleTable::Remove(HANDLE handle) {
    std::shared_ptr<TKernelObject> object; // destroyed after the lock is released
    std::lock_guard lock(FLock);
    const auto it = FObjects.find(reinterpret_cast<uintptr_t>(handle) >> 2);
    if (it == FObjects.end() || (reinterpret_cast<uintptr_t>(handle) & 3) != 0)
        return false;
    object = std::move(it->second);
    FObjects.erase(it);
    return true;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == kCurrentProcess)
        return TRUE;
    TOsContext::TState& state = Ctx();
    // Because this function holds its own reference, Remove does not drop the last one while the
    // table lock is held; the last reference is dropped here instead.
    std::shared_ptr<TKernelObject> object = state.Handles.Find(handle);
    if (!object || !state.Handles.Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (std::dynamic_pointer_cast<TMutexObject>(object)) {
        // The last handle of a mutex ends its core under the sync lock, which guards the table.
        std::lock_guard lock(state.Sync->Lock);
        object.reset();
    }
    return TRUE;
}

// ---- Events -----------------------------------------------------------------------------------

int TEventObject::TryTake() {
    // When the event is not signalled, nothing changes and the wait goes on.
    if (!FSignalled)
        return kNotReady;
    // The taker consumes an automatic event, so each SetEvent releases one waiter; a manual event
    // stays signalled for every waiter.
    if (!FManualReset)
        FSignalled = false;
    return WAIT_OBJECT_0;
}

void TEventObject::Untake() {
    // Undoes TryTake for TakeAll. Only an automatic event was cleared, so only an automatic event
    // is signalled again.
    if (!FManualReset)
        FSignalled = true;
}

HANDLE CreateEvent(const SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, const char* name) {
    if (name && *name) {
        // Events are never shared by name here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // Each call creates a new unnamed event, so the last error is cleared to show that no existing
    // object was opened.
    SetLastError(ERROR_SUCCESS);
    return Ctx().Handles.Add(std::make_shared<TEventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    return WithEvent(event, [](TEventObject& e) { e.Set(); });
}

BOOL ResetEvent(HANDLE event) {
    return WithEvent(event, [](TEventObject& e) { e.Reset(); });
}

// ---- Waits ------------------------------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // A single wait is a wait for any of one object, so it follows every rule of
    // WaitForMultipleObjects.
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

namespace {

DWORD WaitForObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, TDeadline::TBasis basis) {
    // No handles, more than MAXIMUM_WAIT_OBJECTS or a null array fails at once. So does any handle
    // that is not waitable, and that check comes before anything is taken.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return Fail(ERROR_INVALID_PARAMETER);
    TOsContext::TState& state = Ctx();
    std::vector<std::shared_ptr<TWaitableObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = state.Handles.FindAs<TWaitableObject>(handles[i]);
        if (!object)
            return Fail(ERROR_INVALID_HANDLE);
        objects.push_back(std::move(object));
    }
    const bool poll = AnyNeedsPolling(objects);
    const TDeadline deadline(state.Clock, milliseconds, basis);
    // These copies of the sync core and the objects keep them alive for the whole wait, even if
    // their handles are closed meanwhile.
    std::shared_ptr<TSyncCore> sync = state.Sync;
    std::unique_lock lock(sync->Lock);
    std::optional<TClockWaiter> waiter;
    for (;;) {
        // Taking is tried before the deadline is checked, so even a time-out of 0 makes one
        // attempt.
        const long taken = waitAll ? TakeAll(objects) : TakeAny(objects);
        if (taken >= 0)
            return static_cast<DWORD>(taken);
        if (deadline.Expired())
            return WAIT_TIMEOUT;
        // The waiter is created only after the first attempt fails and is kept for the rest of the
        // wait, so a wait that succeeds at once creates none.
        if (!waiter)
            waiter.emplace(*sync, deadline.OnTestClock());
        // When an object needs polling, the loop retries every kPollInterval. Otherwise 0 is
        // passed and the loop relies on Changed being notified by SetEvent, ResumeThread or a
        // finishing thread.
        deadline.Wait(sync->Changed, lock, poll ? kPollInterval : std::chrono::milliseconds(0));
    }
}

} // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    // The time-out runs on the context's clock, which a test may drive.
    return WaitForObjects(count, handles, waitAll, milliseconds, TDeadline::TBasis::ContextClock);
}

DWORD WaitForMultipleObjectsRealTime(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    // The time-out runs in real time, whatever the context's clock does.
    return WaitForObjects(count, handles, waitAll, milliseconds, TDeadline::TBasis::RealTime);
}

// ---- Threads ----------------------------------------------------------------------------------

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// Starts a detached thread and returns only after that thread has stored its id, so `threadId` is
// set on return. The thread captures the object and the sync core, so both outlive a closed
// handle. A failure to start the thread is reported as ERROR_NOT_ENOUGH_MEMORY.
HANDLE CreateThread(const SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    TOsContext::TState& state = Ctx();
    auto object = std::make_shared<TThreadObject>();
    object->Suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    std::shared_ptr<TSyncCore> sync = state.Sync;
    try {
        // The new thread publishes its id first. It then blocks under the sync lock until
        // ResumeThread clears Suspended; a thread that is not suspended passes straight through.
        std::thread([object, sync, start, parameter] {
            {
                std::unique_lock lock(sync->Lock);
                object->ThreadId = GetCurrentThreadId();
                sync->Changed.notify_all();
                sync->Changed.wait(lock, [&] { return !object->Suspended; });
            }
            // The start routine runs without the sync lock.
            const DWORD exitCode = start(parameter);
            {
                std::lock_guard lock(sync->Lock);
                object->ExitCode = exitCode;
                // Finished makes the thread handle signalled, and the notify below wakes any wait
                // on it.
                object->Finished = true;
            }
            sync->Changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock lock(sync->Lock);
        // ThreadId stays 0 until the new thread sets it.
        sync->Changed.wait(lock, [&] { return object->ThreadId != 0; });
        if (threadId)
            *threadId = object->ThreadId;
    }
    // The handle is added only after the thread has started, so no handle is made for a thread
    // that failed to start.
    return state.Handles.Add(object);
}

DWORD ResumeThread(HANDLE thread) {
    TOsContext::TState& state = Ctx();
    auto object = state.Handles.FindAs<TThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    DWORD previous = 0;
    {
        std::lock_guard lock(state.Sync->Lock);
        // The suspend count is only 1 or 0, so a second ResumeThread returns 0.
        previous = object->Suspended ? 1 : 0;
        object->Suspended = false;
    }
    state.Sync->Changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    TOsContext::TState& state = Ctx();
    auto object = state.Handles.FindAs<TThreadObject>(thread);
    if (!object || !exitCode) {
        // A missing thread is reported first; only a valid thread with a null output gets
        // ERROR_INVALID_PARAMETER.
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // ExitCode is read under the lock because the thread writes it under the lock. It reads 259,
    // STILL_ACTIVE, until the thread function returns.
    std::lock_guard lock(state.Sync->Lock);
    *exitCode = object->ExitCode;
    return TRUE;
}

// ---- Process ----------------------------------------------------------------------------------

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // _exit ends the process without running atexit handlers or static destructors.
    _exit(static_cast<int>(exitCode));
}

// ---- Critical sections ------------------------------------------------------------------------

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->Impl = new std::recursive_mutex(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    // Destroying a recursive_mutex that is still locked is undefined behaviour, so each Enter must
    // be matched by a Leave before this call.
    delete static_cast<std::recursive_mutex*>(section->Impl);
    section->Impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    // The lock is re-entrant: the owning thread may enter again and must leave once for each
    // entry.
    static_cast<std::recursive_mutex*>(section->Impl)->lock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    // Never blocks: it returns FALSE while another thread holds the lock, and TRUE when the owner
    // re-enters.
    return static_cast<std::recursive_mutex*>(section->Impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->Impl)->unlock();
}

} // namespace os
