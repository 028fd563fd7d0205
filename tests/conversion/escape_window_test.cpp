// SPDX-License-Identifier: MIT
// The head of an escape sequence (the escape byte, its count and its code),
// and the parameters of the common kinds of escape, are taken straight from
// the window when they lie there before their record's last data byte, and
// byte by byte through the record layer otherwise.  The two ways must give
// the same calls wherever a sequence falls: here each sequence is placed at
// every distance from its record's end, and the document is read once with
// whole windows and once with one-byte reads, which never leave a head in
// the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/run_document.h"

namespace wordmarc::test {
namespace {

TEST(EscapesInTheWindow, GiveTheCallsOfByteByByteReading) {
    const std::vector<Bytes> sequences = {
        {27, 1, 4},
        {27, 2, 4, 0},
        {27, 1, 5},
        {27, 2, 5, 9},
        {27, 3, 6, 1, 65},
        {27, 5, 6, 3, 65, 66, 67},
        {27, 3, 7, 0x60, 66},
        {27, 3, 7, 0x40, 13},
        {27, 4, 8, 3, 65, 66},
        {27, 4, 8, 9, 27, 8},
        {27, 2, 8, 7},
        {27, 2, 16, 67},
        {27, 2, 16, 13},
        {27, 3, 6, 0, 8},
        {27, 1, 8, 0},
        // Counts that skip more or fewer bytes than the sequence holds, a
        // marked character that skips the rest of its record, a level run
        // whose characters are control bytes, and the kinds that only skip.
        {27, 0, 4},
        {27, 0, 5},
        {27, 2, 7, 0x20, 66},
        {27, 2, 6, 9, 65},
        {27, 0, 16, 65},
        {27, 6, 8, 6, 13, 9, 8, 27},
        {27, 3, 3, 1, 2},
        {27, 4, 10, 1, 2, 3},
        {27, 3, 15, 0, 4},
        {27, 3, 14, 0, 0},
        {27, 4, 1, 0, 0, 0},
        {27, 3, 6, 200, 65},
    };
    for (const Bytes &sequence : sequences) {
        for (std::size_t before = 0; before < 6; ++before) {
            for (std::size_t after = 0; after < 6; ++after) {
                Bytes data = Cat({Repeat('a', before), sequence, Repeat('z', after)});
                Bytes document = Cat({Record({27, 3, 2, 0, 0}), Record(data), Record({13, 66})});
                RunOptions whole;
                RunOptions byteByByte;
                byteByByte.readLimit = 1;
                ASSERT_EQ(RunDocument(document, whole), RunDocument(document, byteByByte))
                    << "sequence of " << sequence.size() << " bytes, " << before << " before, "
                    << after << " after";
            }
        }
    }
}

}  // namespace
}  // namespace wordmarc::test
