// Kernel objects behind handles and the ways to wait for them: events, mutexes (named ones shared
// with other processes through a lock file each in the runtime folder), threads, plus critical
// sections. Timed waits follow the context's clock.
#pragma once

#include "os/WinBase.h"

#include <cstddef>

namespace os {

// Closes a handle of any kind (events, mutexes, threads, files).
BOOL CloseHandle(HANDLE handle);

// An event: manual-reset events stay signalled until reset; automatic ones release one waiter.
HANDLE CreateEvent(const SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                   const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex, owned by one thread at a time and re-entrant for it. A named one is one object for
// every process of the user: when it exists already the handle refers to it, GetLastError gives
// ERROR_ALREADY_EXISTS and `initialOwner` is ignored. A holder that ended without releasing it
// leaves it abandoned: the next wait obtains it and reports WAIT_ABANDONED.
HANDLE CreateMutex(const SECURITY_ATTRIBUTES* security, BOOL initialOwner, const char* name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex left by a holder that ended), WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Waits for one (the lowest index ready is reported) or all of up to 64 objects.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// The same wait with a time-out in real time even while the context runs a test clock: for a
// worker whose own schedule must neither hang on a clock that stands still nor count as a thread
// waiting for that clock.
DWORD WaitForMultipleObjectsRealTime(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Threads. A thread handle is signalled once the thread function has returned.
using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
HANDLE CreateThread(const SECURITY_ATTRIBUTES* security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
// Releases a thread created suspended; returns the previous suspend count (1 or 0), or 0xFFFFFFFF.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();

// The current process: a pseudo-handle, and its end.
HANDLE GetCurrentProcess();
// Ends the current process at once with the exit code (only the current process can be ended).
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// A critical section: a re-entrant lock within the process.
struct CRITICAL_SECTION {
    void* Impl = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

} // namespace os
