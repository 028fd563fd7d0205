// SPDX-License-Identifier: MIT
// The detector's verdicts over a run of generated documents, tallied by
// level: the figures the tests hold the detector to and the detection
// report prints.
#ifndef WORDMARC_TESTS_DETECT_CORPUS_H
#define WORDMARC_TESTS_DETECT_CORPUS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/detect/confidence.h"
#include "tests/support/bytes.h"

namespace wordmarc::test {

// Whether the filter's own open accepts the document.
bool FilterOpens(const Bytes &document);

struct LevelTally {
    std::array<size_t, 4> byLevel{};  // indexed by wordmarc::convert::Level
    size_t total = 0;
    void Add(wordmarc::convert::Level level) {
        ++byLevel[static_cast<size_t>(level)];
        ++total;
    }
    size_t AtLeast(wordmarc::convert::Level level) const;
};

struct CorpusFigures {
    size_t generated = 0;
    LevelTally wellFormed;              // generated documents that the filter opens
    LevelTally cut;                     // cut short copies that the filter opens
    LevelTally overwritten;             // copies with bytes overwritten that the filter opens
    std::vector<uint32_t> belowLikely;  // seeds of well-formed ones judged weak or no
};

// Generates the documents of seeds first to first + count - 1, a cut and an
// overwritten copy of each, and judges all that the filter opens.
CorpusFigures JudgeGeneratedCorpus(uint32_t first, uint32_t count);

}  // namespace wordmarc::test

#endif
