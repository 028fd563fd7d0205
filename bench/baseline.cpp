#include "baseline.h"

namespace wordmarc_bench {

void InstallCountingRoutines(RoutineTable *table) {
    for (XfProc &slot : table->routines) slot = nullptr;
    table->routines[SoChar - 1] = reinterpret_cast<XfProc>(&CountChar);
    table->user1 = 1;
    table->user2 = 2;
}

void BaselineRead(MemoryFile *file, const RoutineTable *table) {
    HostFile *host = &file->base;
    host->seek(host, 0, 0);
    alignas(16) uint8_t window[2048];  // aligned as the filter's own window is, for the same copy
    for (;;) {
        uint32_t count = 0;
        if (host->read(host, window, sizeof(window), &count) != 0 || count == 0) return;
        for (uint32_t i = 0; i < count; ++i) {
            // Loaded afresh for every byte, as a filter must: the routine
            // could change the table.
            auto soChar = reinterpret_cast<SoCharRoutine>(table->routines[SoChar - 1]);
            soChar(window[i], table->user1, table->user2);
        }
    }
}

}  // namespace wordmarc_bench
