// SPDX-License-Identifier: MIT
// Converting a whole document the way the reference host's raw mode does,
// into the list of trace lines it would print:
//
//   EXPECT_EQ(RunDocument(Document({{27, 3, 2, 0, 0}, {72, 105, 13}})),
//             Lines({"open 0", "SoSection 0 0 0", "read", ...}));
//
// Kept apart from the recording host so that tests which do not convert
// need none of the conversion entry points.
#ifndef WORDMARC_TESTS_SUPPORT_RUN_DOCUMENT_H
#define WORDMARC_TESTS_SUPPORT_RUN_DOCUMENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/support/fake_host_file.h"

namespace wordmarc::test {

struct RunOptions {
    std::vector<uint16_t> answers{1};  // answers to SoBreak, cycled
    uint32_t readLimit = 0;            // the host's read gives at most this many bytes; 0: no limit
    bool io = false;                   // interleave the host file's "io ..." lines
    // After every read call but the last, save position and state, release
    // stream and record, build new ones over the same file and restore
    // them ("resume P" before the next "read").
    bool resume = false;
    int maxReadCalls = 10000;  // a safety stop; reaching it adds a "!" line
    // Install a run routine too, whose characters show as SoChar lines.
    bool runs = false;
};

// What the run routine of a run with RunOptions::runs received.
struct RunCalls {
    long calls = 0;     // run routine calls
    long longRuns = 0;  // of them, calls with more than one character
};

// Runs the document in `file` (from its current state: position, read
// behaviour) and returns the trace.  Every block the filter allocated is
// released before it returns.
std::vector<std::string> RunDocument(FakeHostFile &file, const RunOptions &options = {},
                                     RunCalls *runCalls = nullptr);

// The same over a fresh fake file holding `document`.
std::vector<std::string> RunDocument(const Bytes &document, const RunOptions &options = {});

}  // namespace wordmarc::test

#endif
