// SPDX-License-Identifier: MIT
// The test build of the memory layer: the same four calls as the shipped
// allocator, with counters and a refusal that tests can arm (memory_seam.h).
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "src/platform/global_memory.h"
#include "tests/support/memory_seam.h"

namespace {

// What a handle points at.  The block itself is a separate allocation, so a
// handle never equals the address GlobalLock gives.
struct Block {
    void *memory;
    long locks;
};

struct Seam {
    wordmarc::test::MemoryStats stats;
    long refuseCountdown = 0;
    std::unordered_set<Block *> live;
};

Seam &TheSeam() {
    static Seam seam;
    return seam;
}

Block *LiveBlock(wordmarc::MemHandle handle) {
    Seam &seam = TheSeam();
    auto *block = static_cast<Block *>(handle);
    if (seam.live.count(block) == 0) {
        ++seam.stats.badHandles;
        return nullptr;
    }
    return block;
}

}  // namespace

namespace wordmarc {

MemHandle GlobalAlloc(unsigned flags, std::size_t size) {
    Seam &seam = TheSeam();
    if (seam.refuseCountdown > 0 && --seam.refuseCountdown == 0) {
        ++seam.stats.refusals;
        return nullptr;
    }
    void *memory = std::malloc(size == 0 ? 1 : size);
    auto *block = new Block{memory, 0};
    std::memset(memory, (flags & kZeroInit) != 0 ? 0 : 0xA5, size);
    seam.live.insert(block);
    ++seam.stats.allocations;
    ++seam.stats.live;
    return block;
}

void *GlobalLock(MemHandle handle) {
    Block *block = LiveBlock(handle);
    if (block == nullptr) return nullptr;
    ++block->locks;
    return block->memory;
}

bool GlobalUnlock(MemHandle handle) {
    Block *block = LiveBlock(handle);
    if (block == nullptr || block->locks == 0) return false;
    return --block->locks > 0;
}

MemHandle GlobalFree(MemHandle handle) {
    Block *block = LiveBlock(handle);
    if (block == nullptr) return handle;
    Seam &seam = TheSeam();
    seam.live.erase(block);
    std::free(block->memory);
    delete block;
    ++seam.stats.frees;
    --seam.stats.live;
    return nullptr;
}

}  // namespace wordmarc

namespace wordmarc::test {

MemoryStats GetMemoryStats() { return TheSeam().stats; }

void ResetMemoryStats() {
    Seam &seam = TheSeam();
    long live = seam.stats.live;
    seam.stats = MemoryStats{};
    seam.stats.live = live;
    seam.refuseCountdown = 0;
}

void RefuseAllocation(long n) { TheSeam().refuseCountdown = n < 0 ? 0 : n; }

}  // namespace wordmarc::test
