// SPDX-License-Identifier: MIT
// The host side of the benchmarks: a HostFile over bytes in memory and
// output routines that do nothing but count.
#ifndef WORDMARC_BENCH_COUNTING_HOST_H
#define WORDMARC_BENCH_COUNTING_HOST_H

#include <cstddef>
#include <cstdint>

#include "wordmarc/wordmarc.h"

namespace wordmarc::bench {

// A file in memory.  `read` copies up to 2048 bytes from the position;
// `seek` and `tell` move and report it.  Every call is counted.
struct MemoryFile {
    HostFile base;  // first, so the filter's pointer is this object's
    const uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    uint64_t reads = 0;
    uint64_t seeks = 0;
    uint64_t tells = 0;
};

void OpenMemoryFile(MemoryFile *file, const uint8_t *data, std::size_t size);

// What the counting routines saw.  One per thread would be needed for
// threads; the benchmarks run on one.
struct Counts {
    uint64_t chars = 0;
    uint64_t specials = 0;
    uint64_t tabStops = 0;
    uint64_t breaks = 0;
    uint64_t formats = 0;
    uint64_t spacings = 0;
    uint64_t sections = 0;
    uint16_t lastBreak = 0;
};
extern Counts gCounts;

// The routines to install.  The break routine answers 1 at the end of the
// data, and at every break when the host is set to stop at each one.
extern bool gStopAtEveryBreak;
uint16_t CountChar(uint16_t character, uint32_t user1, uint32_t user2);
uint16_t CountSpecial(uint16_t code, uint32_t user1, uint32_t user2);
uint16_t CountTabStop(const TabStopRecord *stop, uint32_t user1, uint32_t user2);
uint16_t CountBreak(uint16_t kind, uint16_t zero, uint32_t user1, uint32_t user2);
uint16_t CountSection(uint32_t, uint32_t, uint32_t, uint32_t user1, uint32_t user2);
uint16_t CountSpacing(uint16_t kind, uint32_t value, uint32_t, uint32_t, uint32_t user1,
                      uint32_t user2);
uint16_t CountFormat(uint32_t code, int32_t a, int32_t b, uint32_t zero, uint32_t user1,
                     uint32_t user2);

// Converts one whole document through the exported entry points: set up,
// open, section, read calls until the end-of-input break, release.  Returns
// false when the document does not open.
bool ConvertDocument(MemoryFile *file, bool stopAtEveryBreak);

}  // namespace wordmarc::bench

#endif
