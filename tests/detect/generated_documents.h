// SPDX-License-Identifier: MIT
// Seeded random WordMARC documents as a writer lays them out: every escape
// code with its parameters, every kind of format sub-block, text in the
// whole of ISO-8859-1, records from 1 to 1531 data bytes, documents from a
// lone format block to several times the detector's window, and the
// freedoms the format leaves a writer (text records before the first format
// block, any trailer bytes, format-block counts that say nothing, a count
// of 0 where 1 would do).  Escape sequences never straddle two records.
//
// Damaged copies (cut short, bytes overwritten) model files that suffered
// after they were written.
#ifndef WORDMARC_TESTS_DETECT_GENERATED_DOCUMENTS_H
#define WORDMARC_TESTS_DETECT_GENERATED_DOCUMENTS_H

#include <cstdint>
#include <random>

#include "tests/support/bytes.h"

namespace wordmarc::test {

// The same seed gives the same document on every machine.
Bytes GeneratedDocument(uint32_t seed);

// The document cut at a random offset (at least one byte kept).
Bytes CutShort(const Bytes &document, std::mt19937 &rng);

// The document with 1 to 8 bytes overwritten by random values.
Bytes BytesOverwritten(const Bytes &document, std::mt19937 &rng);

}  // namespace wordmarc::test

#endif
