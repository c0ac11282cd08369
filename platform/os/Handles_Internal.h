// Kernel objects behind handles: the handle table of a context and the objects that can be
// waited for.
#pragma once

#include "os/WinBase.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace os {

class TKernelObject {
public:
    virtual ~TKernelObject() = default;
};

// An object a wait can take. The methods run with the context's sync lock held.
class TWaitableObject : public TKernelObject {
public:
    static constexpr int kNotReady = -1;
    // kNotReady, or WAIT_OBJECT_0 / WAIT_ABANDONED once taken (an automatic event reset, a mutex
    // owned by the calling thread).
    virtual int TryTake() = 0;
    // Gives back what TryTake took, for a wait for all objects that could not take them all.
    virtual void Untake() {}
    // Changes in other processes are not signalled: waits poll such objects.
    virtual bool NeedsPolling() const { return false; }
};

class THandleTable {
public:
    HANDLE Add(std::shared_ptr<TKernelObject> object);
    std::shared_ptr<TKernelObject> Find(HANDLE handle) const;
    bool Remove(HANDLE handle);

    template <typename T>
    std::shared_ptr<T> FindAs(HANDLE handle) const {
        return std::dynamic_pointer_cast<T>(Find(handle));
    }

private:
    mutable std::mutex FLock;
    std::map<uintptr_t, std::shared_ptr<TKernelObject>> FObjects;
    uintptr_t FNextId = 1;
};

class TMutexCore;

// Named mutexes of the context that have open handles, by name.
struct TNamedMutexTable {
    std::map<std::string, std::weak_ptr<TMutexCore>> Cores; // guarded by the sync lock
};

} // namespace os
