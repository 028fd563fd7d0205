// SPDX-License-Identifier: MIT
// Global memory blocks, the allocator the filter's two blocks come from.
//
// The filter was made for a platform whose global-memory calls hand out
// movable blocks that are addressed through a handle and locked to get a
// pointer.  This is the same four-call interface with the semantics the
// filter needs: GlobalAlloc with kZeroInit gives a zero-filled block (a null
// handle means no memory), GlobalLock gives its address, which stays valid
// until GlobalFree; GlobalUnlock and GlobalFree release it.
//
// The shipped library links global_memory.cpp; the tests link a counting
// build of the same interface that can also refuse allocations.
#ifndef WORDMARC_PLATFORM_GLOBAL_MEMORY_H
#define WORDMARC_PLATFORM_GLOBAL_MEMORY_H

#include <cstddef>

namespace wordmarc {

using MemHandle = void *;

constexpr unsigned kZeroInit = 0x0040;

MemHandle GlobalAlloc(unsigned flags, std::size_t size);
void *GlobalLock(MemHandle handle);
bool GlobalUnlock(MemHandle handle);
MemHandle GlobalFree(MemHandle handle);  // null on success

}  // namespace wordmarc

#endif
