// SPDX-License-Identifier: MIT
// The head of an escape sequence (the escape byte, its count and its code) is
// taken straight from the window when it lies there with a data byte of its
// record after it, and byte by byte through the record layer otherwise; the
// parameters always go through the record layer.  The two ways must give the
// same calls wherever a sequence falls: here each sequence is placed at every
// distance from its record's end, and the document is read once with whole
// windows and once with one-byte reads, which never leave a head in the
// window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/records.h"
#include "support/run_document.h"

namespace wordmarc::test {
namespace {

TEST(EscapesInTheWindow, GiveTheCallsOfByteByByteReading) {
    const std::vector<Bytes> sequences = {
        {27, 1, 4},           {27, 2, 4, 0},        {27, 1, 5},
        {27, 2, 5, 9},        {27, 3, 6, 1, 65},    {27, 5, 6, 3, 65, 66, 67},
        {27, 3, 7, 0x60, 66}, {27, 3, 7, 0x40, 13}, {27, 4, 8, 3, 65, 66},
        {27, 4, 8, 9, 27, 8}, {27, 2, 8, 7},        {27, 2, 16, 67},
        {27, 2, 16, 13},      {27, 3, 6, 0, 8},     {27, 1, 8, 0},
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
