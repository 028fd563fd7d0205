// SPDX-License-Identifier: MIT
// Walks the records of a window of bytes as a writer of WordMARC would have
// laid them out, and collects what it finds.  The judge turns the findings
// into a level; keeping them apart lets each be tested on its own.
#ifndef WORDMARC_CONVERT_DETECT_RECORD_WALK_H
#define WORDMARC_CONVERT_DETECT_RECORD_WALK_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/detect/confidence.h"

namespace wordmarc::convert {

// Where the chain of record lengths from offset 0 ended.
enum class ChainEnd {
    FileEnd,       // exactly on the last byte of the file
    BeyondWindow,  // in a record that runs on past the bytes judged
    CutShort,      // in a last record that runs past the end of the file
    Broken,        // at a length no writer gives, or one that overruns the file
};

// The first format block: its place and whether its sub-blocks parse.
struct FormatBlockFacts {
    bool found = false;
    size_t offset = 0;           // of its escape byte
    size_t record = 0;           // index of the record that holds it, from 0
    bool skippedWhole = false;   // count 1 or 2: the filter does not parse it
    bool parsesExactly = false;  // its sub-blocks end on its record's data end
    size_t subBlocks = 0;
    size_t unknownTypes = 0;  // sub-blocks of a type with no meaning
};

struct WalkFacts {
    ChainEnd chainEnd = ChainEnd::Broken;
    size_t records = 0;      // records that chained, whole or running past the window
    size_t breakOffset = 0;  // for Broken and CutShort: where the last length lies
    std::string breakWhy;    // for Broken: what is wrong there

    FormatBlockFacts format;

    size_t escapes = 0;          // escape sequences outside format blocks
    size_t unknownCodes = 0;     // of them, with a code that has no meaning
    size_t overrunning = 0;      // of them, with bytes past their record's data
    size_t countMismatches = 0;  // of them, whose count disagrees with their bytes
    size_t firstBadEscape = 0;   // offset of the first unknown or overrunning one
    bool anyBadEscape = false;

    size_t textBytes = 0;       // characters, control bytes of the format excepted
    size_t printableBytes = 0;  // of them, printable in the character set
};

// Walks `data[0, size)`; `complete` says whether it is the whole file.
WalkFacts WalkRecords(const uint8_t *data, size_t size, bool complete, const Printable &charset);

}  // namespace wordmarc::convert

#endif
