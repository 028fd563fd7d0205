// SPDX-License-Identifier: MIT
#include "bench/baseline.h"

#include <cstddef>

namespace wordmarc::bench {

void InstallCountingRoutines(RoutineTable *table) {
    for (XfProc &slot : table->routines) slot = nullptr;
    table->routines[SoChar - 1] = reinterpret_cast<XfProc>(&CountChar);
    table->user1 = 1;
    table->user2 = 2;
}

namespace {

constexpr uint32_t kWindowSize = 2048;
constexpr std::ptrdiff_t kUnroll = 8;

}  // namespace

void TightBaselineRead(MemoryFile *file, const RoutineTable *table) {
    HostFile *host = &file->base;
    host->seek(host, 0, 0);
    alignas(16)
        uint8_t window[kWindowSize];  // aligned as the filter's own window is, for the same copy
    for (;;) {
        uint32_t count = 0;
        if (host->read(host, window, sizeof(window), &count) != 0 || count == 0) return;
        // A filter may take the routine once per window: it reads the table
        // again after the host's read.
        auto soChar = reinterpret_cast<SoCharRoutine>(table->routines[SoChar - 1]);
        uint32_t user1 = table->user1;
        uint32_t user2 = table->user2;
        const uint8_t *next = window;
        const uint8_t *end = window + count;
        for (; end - next >= kUnroll; next += kUnroll) {
            soChar(next[0], user1, user2);
            soChar(next[1], user1, user2);
            soChar(next[2], user1, user2);
            soChar(next[3], user1, user2);
            soChar(next[4], user1, user2);
            soChar(next[5], user1, user2);
            soChar(next[6], user1, user2);
            soChar(next[7], user1, user2);
        }
        for (; next != end; ++next) soChar(*next, user1, user2);
    }
}

void ReloadingBaselineRead(MemoryFile *file, const RoutineTable *table) {
    HostFile *host = &file->base;
    host->seek(host, 0, 0);
    alignas(16) uint8_t window[kWindowSize];
    for (;;) {
        uint32_t count = 0;
        if (host->read(host, window, sizeof(window), &count) != 0 || count == 0) return;
        for (uint32_t i = 0; i < count; ++i) {
            // Loaded afresh for every byte, as if the routine could change
            // the table.
            auto soChar = reinterpret_cast<SoCharRoutine>(table->routines[SoChar - 1]);
            soChar(window[i], table->user1, table->user2);
        }
    }
}

}  // namespace wordmarc::bench
