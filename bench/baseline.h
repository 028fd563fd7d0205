// SPDX-License-Identifier: MIT
// The least any filter of this interface must do with a document: read its
// bytes through the HostFile in 2048-byte windows and hand each byte to the
// host's character routine through the routine table.  Two forms: the
// tightest loop that does it, against which the filter's ratios are given,
// and a plain loop that loads the routine afresh for every byte, kept as a
// second row for comparison with earlier figures.
#ifndef WORDMARC_BENCH_BASELINE_H
#define WORDMARC_BENCH_BASELINE_H

#include <cstdint>

#include "bench/counting_host.h"

namespace wordmarc::bench {

// A table of routine slots laid out as the filter keeps its own: slot id - 1
// holds the routine with that id, called with the two user values last.
struct RoutineTable {
    XfProc routines[XfRoutineCount];
    uint32_t user1;
    uint32_t user2;
};

void InstallCountingRoutines(RoutineTable *table);

// Reads the whole file from offset 0 and calls SoChar for every byte, with
// the routine and the user values taken once per window and the loop
// unrolled: the floor for any filter of this interface.
void TightBaselineRead(MemoryFile *file, const RoutineTable *table);

// The same with the routine and the user values loaded for every byte.
void ReloadingBaselineRead(MemoryFile *file, const RoutineTable *table);

}  // namespace wordmarc::bench

#endif
