// SPDX-License-Identifier: MIT
// Building WordMARC documents from their records, as the format describes
// them: each record is framed from its data bytes, so a test states a
// document as its list of records.
//
//   Document({{72, 27, 2, 16, 65}, {66}})
//     == 0, 9, 72, 27, 2, 16, 65, 170, 187,  0, 5, 66, 170, 187
//
// Malformed documents (a length that lies, a cut-off trailer) are written as
// raw bytes and joined with Cat.
#ifndef WORDMARC_TESTS_SUPPORT_RECORDS_H
#define WORDMARC_TESTS_SUPPORT_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tests/support/bytes.h"

namespace wordmarc::test {

// The trailer bytes Record uses unless told otherwise.  They are never
// examined by the filter; these values stand out when they are misread.
constexpr uint8_t kTrailer1 = 170;
constexpr uint8_t kTrailer2 = 187;

// One record: length (data + 4) high byte first, the data, two trailer bytes.
// The data may be at most 1531 bytes, the largest record a length can give.
Bytes Record(const Bytes &data, uint8_t trailer1 = kTrailer1, uint8_t trailer2 = kTrailer2);

// Records one after another, each framed by Record.
Bytes Document(std::initializer_list<Bytes> records);

// Raw byte strings one after another.
Bytes Cat(std::initializer_list<Bytes> parts);

// n copies of one byte.
Bytes Repeat(uint8_t byte, std::size_t n);

// An escape sequence: 27, count, code, then the parameter bytes.
Bytes Escape(uint8_t count, uint8_t code, const Bytes &parameters = {});

}  // namespace wordmarc::test

#endif
