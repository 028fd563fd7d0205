// SPDX-License-Identifier: MIT
// The token layer takes a token's bytes at once when they lie inside the
// window and the record.  Over random framings (short, long and cut-off
// records, high length bytes above 5, escapes at record and window ends, odd
// read sizes) it must give what the general steps give, byte by byte: the
// same tokens, counts and codes, the same position and the same `remaining`.
#include <gtest/gtest.h>

#include <random>

#include "src/input/records.h"
#include "tests/support/fake_host_file.h"

namespace wordmarc::test {
namespace {

Bytes RandomFraming(std::mt19937 &random, std::size_t size) {
    Bytes bytes;
    while (bytes.size() < size) {
        switch (random() % 8) {
        case 0:  // a length that is small, odd or over the top
            bytes.push_back(static_cast<uint8_t>(random() % 9));
            bytes.push_back(static_cast<uint8_t>(random() % 8));
            break;
        case 1:  // a plausible record length
            bytes.push_back(static_cast<uint8_t>(random() % 2));
            bytes.push_back(static_cast<uint8_t>(random()));
            break;
        case 2:
        case 3:  // an escape with a count and a code
            bytes.push_back(27);
            bytes.push_back(static_cast<uint8_t>(random() % 6));
            bytes.push_back(static_cast<uint8_t>(random() % 30));
            break;
        default:  // text
            for (int i = random() % 40; i > 0; --i) bytes.push_back(static_cast<uint8_t>(random()));
            break;
        }
    }
    bytes.resize(size);
    return bytes;
}

struct Reader {
    explicit Reader(const Bytes &bytes, uint32_t readLimit) : file(bytes) {
        file.SetReadLimit(readLimit);
        proc = XfAllocProc();
        XfLocalUp(file.host(), &stream, proc);
    }
    ~Reader() {
        HostFile *back = nullptr;
        XfLocalDown(stream, &back);
        XfFreeProc(proc);
    }
    FakeHostFile file;
    FilterProc *proc = nullptr;
    LocalStream *stream = nullptr;
};

TEST(TokenFastPath, GivesWhatTheGeneralStepsGive) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bytes bytes = RandomFraming(random, 200 + random() % 5000);
        uint32_t limit = round % 3 == 0 ? 1 + random() % 300 : 0;
        SCOPED_TRACE("round " + std::to_string(round));
        Reader fast(bytes, limit);
        Reader stepwise(bytes, limit);
        for (int step = 0; step < 20000; ++step) {
            // Now and then a byte of the record as a handler would read it.
            if (random() % 5 == 0) {
                ASSERT_EQ(ReadRecordByte(fast.stream, fast.proc),
                          ReadRecordByte(stepwise.stream, stepwise.proc));
            } else {
                uint16_t fastCode = 1, fastCount = 1, stepCode = 1, stepCount = 1;
                int16_t token = ReadToken(fast.stream, &fastCode, &fastCount, fast.proc);
                ASSERT_EQ(token,
                          ReadTokenStepwise(stepwise.stream, &stepCode, &stepCount, stepwise.proc));
                ASSERT_EQ(fastCode, stepCode);
                ASSERT_EQ(fastCount, stepCount);
                if (token == kTokenEnd) break;
            }
            ASSERT_EQ(TellStream(fast.stream), TellStream(stepwise.stream));
            ASSERT_EQ(fast.proc->remaining, stepwise.proc->remaining);
        }
        EXPECT_EQ(fast.file.Log(), stepwise.file.Log());
    }
}

}  // namespace
}  // namespace wordmarc::test
