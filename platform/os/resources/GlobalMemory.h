// Global memory blocks: the movable memory handles that clipboard data travels in.
#pragma once

#include "os/WinBase.h"

#include <cstddef>

namespace os {

constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr LONG ERROR_NOT_LOCKED = 158;

// A new block of `bytes` bytes (zeroed; GMEM_ZEROINIT is implied), always reached through
// GlobalLock; nullptr with ERROR_NOT_ENOUGH_MEMORY when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// The block's first byte (it never moves); counts the locks. nullptr for an invalid handle.
void* GlobalLock(HGLOBAL memory);
// TRUE while the block is still locked; FALSE when this unlocked it (last error ERROR_SUCCESS) or
// it was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL memory);
// The size asked for; 0 for an invalid handle.
size_t GlobalSize(HGLOBAL memory);
// nullptr when freed, the handle itself when it was not a block.
HGLOBAL GlobalFree(HGLOBAL memory);

} // namespace os
