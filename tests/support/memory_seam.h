// SPDX-License-Identifier: MIT
// Control of the test build of the memory layer (test_global_memory.cpp).
//
// The test build implements GlobalAlloc, GlobalLock, GlobalUnlock and
// GlobalFree of platform/global_memory.h with counters, and can refuse a
// chosen allocation so that the out-of-memory paths can be reached.  Its
// handles are not the blocks' addresses, so code that mixes up a handle and
// a locked pointer is caught (as a bad handle, or by the sanitizers).  A
// block allocated without kZeroInit is filled with 0xA5 rather than zero, so
// code that relies on a zero fill it did not ask for shows up too.
#ifndef WORDMARC_TESTS_SUPPORT_MEMORY_SEAM_H
#define WORDMARC_TESTS_SUPPORT_MEMORY_SEAM_H

namespace wordmarc::test {

struct MemoryStats {
    long allocations = 0;  // GlobalAlloc calls that gave a block
    long refusals = 0;     // GlobalAlloc calls answered with null
    long frees = 0;        // blocks released by GlobalFree
    long live = 0;         // blocks allocated and not yet freed
    long badHandles = 0;   // GlobalLock/Unlock/Free calls with no live block behind the handle
};

MemoryStats GetMemoryStats();

// Zeroes every counter but `live` (blocks still held stay counted) and
// cancels a pending refusal.
void ResetMemoryStats();

// Makes the n-th GlobalAlloc call from now return null (1: the next one).
// 0 cancels.  Only that one call is refused.
void RefuseAllocation(long n);

}  // namespace wordmarc::test

#endif
