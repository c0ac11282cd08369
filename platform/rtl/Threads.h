// Threads and synchronisation objects of the run-time library: a thread class with an Execute to
// override, events, critical sections and (named) mutexes, all on the operating system's objects.
#pragma once

#include "os/Sync.h"
#include "rtl/Classes.h"

#include <atomic>
#include <string>

namespace rtl {

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

class TSynchroObject : public TObject {
public:
    virtual void Acquire() = 0;
    virtual void Release() = 0;
};

// An object with an operating-system handle that can be waited for.
class THandleObject : public TSynchroObject {
public:
    ~THandleObject() override;
    THandleObject(const THandleObject&) = delete;
    THandleObject& operator=(const THandleObject&) = delete;

    // Waits on the context's clock; wrError keeps the last error in GetLastError().
    TWaitResult WaitFor(os::DWORD timeout);
    os::HANDLE GetHandle() const { return FHandle; }
    os::DWORD GetLastError() const { return FLastError; }

protected:
    THandleObject() = default;
    os::HANDLE FHandle = nullptr;
    os::DWORD FLastError = 0;
};

class TEvent : public THandleObject {
public:
    TEvent(bool manualReset, bool initialState);
    void SetEvent();
    void ResetEvent();
    // Acquire waits for the event; Release sets it.
    void Acquire() override;
    void Release() override;
};

// A manual-reset event, initially clear.
class TSimpleEvent : public TEvent {
public:
    TSimpleEvent() : TEvent(true, false) {}
};

// A mutex, named ones shared with other processes. GetAlreadyExisted tells whether the name
// referred to an existing mutex, in which case initialOwner was ignored.
class TMutex : public THandleObject {
public:
    explicit TMutex(const std::string& name = "", bool initialOwner = false);
    bool GetAlreadyExisted() const { return FAlreadyExisted; }
    // Acquire waits without a time-out.
    void Acquire() override;
    void Release() override;

private:
    bool FAlreadyExisted = false;
};

// A re-entrant lock within the process.
class TCriticalSection : public TSynchroObject {
public:
    TCriticalSection();
    ~TCriticalSection() override;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Acquire() override { Enter(); }
    void Release() override { Leave(); }
    void Enter();
    void Leave();
    bool TryEnter();

private:
    os::CRITICAL_SECTION FSection;
};

// A thread that runs Execute once it is started. It never starts by itself, so a derived class is
// complete before its Execute runs. An exception leaving Execute is kept (GetFatalException).
// Destroying a thread that runs terminates it and waits for it; a thread whose Execute uses
// members of a derived class must be terminated and waited for before those are destroyed
// (TerminateAndWait in the derived destructor or by the owner). A thread never started is
// destroyed without running Execute.
class TThread : public TObject {
public:
    TThread();
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Runs Execute on the thread; raises EThread "Thread already started" a second time.
    void Start();
    // Asks Execute to end: Terminated() is true from now on, then TerminatedSet runs.
    void Terminate() {
        FTerminated = true;
        TerminatedSet();
    }
    bool Terminated() const { return FTerminated; }
    bool Started() const { return FStarted; }
    bool Finished() const { return FFinished; }
    // Waits until Execute has returned and gives the return value.
    int32_t WaitFor();
    void TerminateAndWait();

    int32_t GetReturnValue() const { return FReturnValue; }
    os::HANDLE GetHandle() const { return FHandle; }
    os::DWORD GetThreadID() const { return FThreadID; }
    // The message of the exception that ended Execute, "" when none did.
    const std::string& GetFatalException() const { return FFatalException; }

protected:
    virtual void Execute() = 0;
    // Called by Terminate on the terminating thread, so that an Execute waiting for something can
    // be woken. The termination by ~TThread reaches only this empty one: the derived class has
    // gone by then.
    virtual void TerminatedSet() {}
    void SetReturnValue(int32_t value) { FReturnValue = value; }

private:
    static os::DWORD ThreadProc(void* self);

    os::HANDLE FHandle = nullptr;
    os::DWORD FThreadID = 0;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FRunExecute{true};
    std::atomic<int32_t> FReturnValue{0};
    std::string FFatalException;
};

RTL_EXCEPTION_CLASS(EThread, Exception);

} // namespace rtl
