// SPDX-License-Identifier: MIT
// The shipped allocator: a handle is the block's own address, so locking
// costs nothing and a locked block never moves.
#include "src/platform/global_memory.h"

#include <cstdlib>
#include <cstring>

namespace wordmarc {

MemHandle GlobalAlloc(unsigned flags, std::size_t size) {
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr && (flags & kZeroInit) != 0) std::memset(block, 0, size);
    return block;
}

void *GlobalLock(MemHandle handle) { return handle; }

bool GlobalUnlock(MemHandle) { return false; }

MemHandle GlobalFree(MemHandle handle) {
    std::free(handle);
    return nullptr;
}

}  // namespace wordmarc
