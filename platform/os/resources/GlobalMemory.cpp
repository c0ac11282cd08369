// Global memory blocks of the current context, by handle.
#include "os/resources/GlobalMemory.h"

#include "os/LastError.h"
#include "os/OsContext.h"

#include <map>
#include <memory>
#include <mutex>

namespace os {

namespace {

// The largest block is 1 GiB; a larger request fails before anything is allocated.
constexpr size_t kLargestBlock = size_t{1} << 30;

// Size is the byte count asked for. Data holds at least one byte, so even a zero-size block locks
// to a non-null pointer.
struct TBlock {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    int Locks = 0;
};

struct TGlobalMemory {
    std::mutex Lock;
    std::map<uintptr_t, TBlock> Blocks;
    // Handles count up from here in steps of 16 and are never reused within a context, so none is
    // null. The flags passed to GlobalAlloc are ignored.
    uintptr_t Next = 0x10000;
};

TGlobalMemory& Memory() { return CurrentContext().Extension<TGlobalMemory>(); }

uintptr_t KeyOf(HGLOBAL memory) { return reinterpret_cast<uintptr_t>(memory); }

} // namespace

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    if (bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    TGlobalMemory& memory = Memory();
    std::lock_guard lock(memory.Lock);
    const uintptr_t key = memory.Next;
    memory.Next += 16;
    TBlock& block = memory.Blocks[key];
    // The array form of make_unique zero-initialises, which is why every block starts zeroed.
    block.Data = std::make_unique<uint8_t[]>(bytes > 0 ? bytes : 1);
    block.Size = bytes;
    return reinterpret_cast<HGLOBAL>(key);
}

void* GlobalLock(HGLOBAL handle) {
    TGlobalMemory& memory = Memory();
    std::lock_guard lock(memory.Lock);
    const auto it = memory.Blocks.find(KeyOf(handle));
    if (it == memory.Blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The pointer is stable: a block's storage is never reallocated while it exists.
    ++it->second.Locks;
    return it->second.Data.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    TGlobalMemory& memory = Memory();
    std::lock_guard lock(memory.Lock);
    const auto it = memory.Blocks.find(KeyOf(handle));
    if (it == memory.Blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.Locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // Locked twice, the first unlock returns TRUE with one lock left. The second returns FALSE
    // with ERROR_SUCCESS.
    if (--it->second.Locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

size_t GlobalSize(HGLOBAL handle) {
    TGlobalMemory& memory = Memory();
    std::lock_guard lock(memory.Lock);
    const auto it = memory.Blocks.find(KeyOf(handle));
    if (it == memory.Blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.Size;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    TGlobalMemory& memory = Memory();
    std::lock_guard lock(memory.Lock);
    // The block is erased whatever its lock count, so pointers from GlobalLock no longer refer to
    // it.
    if (memory.Blocks.erase(KeyOf(handle)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return nullptr;
}

} // namespace os
