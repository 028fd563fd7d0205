// SPDX-License-Identifier: MIT
// A run of plain characters inside the window and the record is sent
// straight from the window, four bytes at a time once it outlasts its first
// bytes; reading one byte per host read never lets a run form.  The two must
// give the same calls whatever ends the run and wherever: here a run of every
// length up to a few unrolled steps past the prelude is ended by each kind of
// byte that is not plain, and by the record's end, the window's end and the
// attributes that the next plain character switches off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/run_document.h"

namespace wordmarc::test {
namespace {

struct Ending {
    const char *name;
    Bytes bytes;  // what follows the run in its record
};

TEST(PlainRun, GivesTheCallsOfByteByByteReading) {
    const std::vector<Ending> endings = {
        {"nothing", {}},
        {"paragraph end", {13, 66}},
        {"tab", {9, 66}},
        {"aligned tab", {8, 66, 8, 67}},
        {"control bytes", {0, 4, 5, 6, 7, 11, 66}},
        {"escape", {27, 2, 4, 0, 66, 27, 2, 5, 0}},
        {"flagged character", {27, 3, 7, 0x60, 66, 67, 68}},
    };
    const Bytes head = Record({27, 13, 2, 0, 0, 1, 2, 0, 10, 0, 20, 7, 1, 0, '.'});
    for (const Ending &ending : endings) {
        for (std::size_t length = 0; length < 40; ++length) {
            Bytes run;
            for (std::size_t i = 0; i < length; ++i)
                run.push_back(static_cast<uint8_t>('a' + i % 26));
            Bytes document = Cat({head, Record(Cat({run, ending.bytes})), Record({69, 13, 70})});
            RunOptions whole;
            whole.answers = {0, 1};
            RunOptions byteByByte = whole;
            byteByByte.readLimit = 1;
            ASSERT_EQ(RunDocument(document, whole), RunDocument(document, byteByByte))
                << "a run of " << length << " ended by " << ending.name;
        }
    }
}

// Runs that cross the window's end at every distance from the point where
// the run would go four bytes at a time.
TEST(PlainRun, AcrossTheWindowsEndGivesTheCallsOfByteByByteReading) {
    for (std::size_t first = 950; first < 990; ++first) {
        Bytes document = Cat({Record({27, 3, 2, 0, 0}), Record(Cat({Repeat('w', first), {13}})),
                              Record(Cat({Repeat('x', 1200), {9}, Repeat('y', 100), {13}})),
                              Record({65})});
        RunOptions whole;
        whole.answers = {0, 1};
        RunOptions byteByByte = whole;
        byteByByte.readLimit = 1;
        ASSERT_EQ(RunDocument(document, whole), RunDocument(document, byteByByte))
            << first << " bytes in the first record";
    }
}

}  // namespace
}  // namespace wordmarc::test
