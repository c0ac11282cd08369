/*
 * Wraps the operating system's events, mutexes, critical sections and threads. THandleObject owns
 * a handle, closes it when destroyed and maps the outcome of a wait to TWaitResult. TEvent and
 * TMutex create their handle in the constructor and throw EOSError when creation fails. TThread
 * creates its thread suspended, with ThreadProc as entry point and the object itself as argument.
 * Start resumes it once; ThreadProc runs Execute, keeps the message of an escaping exception and
 * sets FFinished; the destructor makes sure the thread has ended before it closes the handle.
 */
#include "rtl/Threads.h"

#include "os/LastError.h"

namespace rtl {

// ---- THandleObject ----------------------------------------------------------------------------

THandleObject::~THandleObject() {
    if (FHandle)
        os::CloseHandle(FHandle);
}

TWaitResult THandleObject::WaitFor(os::DWORD timeout) {
    switch (os::WaitForSingleObject(FHandle, timeout)) {
    case os::WAIT_OBJECT_0: return TWaitResult::wrSignaled;
    case os::WAIT_ABANDONED: return TWaitResult::wrAbandoned;
    case os::WAIT_TIMEOUT: return TWaitResult::wrTimeout;
    default:
        // Only outcomes other than the three known ones record an error, so FLastError keeps its
        // old value through later successful waits.
        FLastError = os::GetLastError();
        return TWaitResult::wrError;
    }
}

// ---- TEvent -----------------------------------------------------------------------------------

TEvent::TEvent(bool manualReset, bool initialState) {
    FHandle = os::CreateEvent(nullptr, manualReset ? os::TRUE : os::FALSE, initialState ? os::TRUE : os::FALSE,
                              nullptr);
    if (!FHandle)
        throw EOSError("The event could not be created", static_cast<int32_t>(os::GetLastError()));
}

void TEvent::SetEvent() { os::SetEvent(FHandle); }
void TEvent::ResetEvent() { os::ResetEvent(FHandle); }
void TEvent::Acquire() { WaitFor(os::INFINITE); }
void TEvent::Release() { SetEvent(); }

// ---- TMutex -----------------------------------------------------------------------------------

TMutex::TMutex(const std::string& name, bool initialOwner) {
    FHandle = os::CreateMutex(nullptr, initialOwner ? os::TRUE : os::FALSE, name.empty() ? nullptr : name.c_str());
    if (!FHandle)
        throw EOSError("The mutex \"" + name + "\" could not be created", static_cast<int32_t>(os::GetLastError()));
    // After a successful creation the last error still tells whether a mutex of that name existed;
    // it is read before any other call can overwrite it.
    FAlreadyExisted = os::GetLastError() == static_cast<os::DWORD>(os::ERROR_ALREADY_EXISTS);
}

void TMutex::Acquire() { WaitFor(os::INFINITE); }
void TMutex::Release() { os::ReleaseMutex(FHandle); }

// ---- TCriticalSection -------------------------------------------------------------------------

TCriticalSection::TCriticalSection() { os::InitializeCriticalSection(&FSection); }
TCriticalSection::~TCriticalSection() { os::DeleteCriticalSection(&FSection); }
void TCriticalSection::Enter() { os::EnterCriticalSection(&FSection); }
void TCriticalSection::Leave() { os::LeaveCriticalSection(&FSection); }
bool TCriticalSection::TryEnter() { return os::TryEnterCriticalSection(&FSection) != os::FALSE; }

// ---- TThread ----------------------------------------------------------------------------------

TThread::TThread() {
    // The thread is created suspended, so nothing runs until Start, when the derived object is
    // complete; `this` reaches ThreadProc as its argument.
    FHandle = os::CreateThread(nullptr, 0, &TThread::ThreadProc, this, os::CREATE_SUSPENDED, &FThreadID);
    if (!FHandle)
        throw EThread("Thread creation error");
}

TThread::~TThread() {
    if (!FStarted) {
        // Never started: the thread ends without running Execute.
        FRunExecute = false;
        FStarted = true;
        os::ResumeThread(FHandle);
    }
    TerminateAndWait();
    os::CloseHandle(FHandle);
}

void TThread::Start() {
    // exchange tests and sets in one atomic step, so of two concurrent Start calls only one
    // resumes the thread.
    if (FStarted.exchange(true))
        throw EThread("Thread already started");
    os::ResumeThread(FHandle);
}

int32_t TThread::WaitFor() {
    os::WaitForSingleObject(FHandle, os::INFINITE);
    return FReturnValue;
}

void TThread::TerminateAndWait() {
    Terminate();
    // A thread never started stays suspended and would never be signalled, so it is not waited
    // for.
    if (FStarted)
        WaitFor();
}

os::DWORD TThread::ThreadProc(void* self) {
    auto* thread = static_cast<TThread*>(self);
    if (thread->FRunExecute) {
        try {
            thread->Execute();
        } catch (const std::exception& error) {
            thread->FFatalException = error.what();
        } catch (...) {
            thread->FFatalException = "Unknown exception in thread";
        }
    }
    thread->FFinished = true;
    // The exit code is the value given to SetReturnValue, or 0 when Execute never set one.
    return static_cast<os::DWORD>(thread->FReturnValue.load());
}

} // namespace rtl
