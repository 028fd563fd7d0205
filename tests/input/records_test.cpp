// SPDX-License-Identifier: MIT
// The record and token layer: lengths, trailers, escape sequences and the
// end of the data wherever it falls.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <tuple>

#include "src/input/records.h"
#include "tests/input/stream_fixture.h"
#include "tests/support/records.h"

namespace wordmarc::test {
namespace {

constexpr uint16_t kUnwritten = 0xBEEF;

class TokenFixture : public StreamFixture {
protected:
    // Runs `script`, one operation per letter: T ReadToken, B ReadRecordByte,
    // S SkipRecord.  Each gives one word, followed by "@" and the stream
    // position after it: a token's value, "esc(count,code)" for 27, "end"
    // for -1; "b" and the byte, or "bEOD"; "skip".  A token other than 27
    // that writes its out-values is marked "!".
    std::string RunScript(const std::string &script) {
        std::ostringstream out;
        for (char op : script) {
            if (out.tellp() > 0) out << ' ';
            if (op == 'T') {
                uint16_t code = kUnwritten, count = kUnwritten;
                int16_t token = ReadToken(stream, &code, &count, proc);
                if (token == kTokenEscape) {
                    out << "esc(" << count << ',' << code << ')';
                } else {
                    if (token == kTokenEnd)
                        out << "end";
                    else
                        out << token;
                    if (code != kUnwritten || count != kUnwritten) out << '!';
                }
            } else if (op == 'B') {
                uint16_t byte = ReadRecordByte(stream, proc);
                if (byte == kEndOfData)
                    out << "bEOD";
                else
                    out << 'b' << byte;
            } else {
                SkipRecord(stream, proc);
                out << "skip";
            }
            out << '@' << TellStream(stream);
        }
        return out.str();
    }
};

class RecordsTest : public TokenFixture, public ::testing::Test {};

struct TokenCase {
    const char *name;
    Bytes file;
    const char *script;
    const char *expected;
    int16_t remaining;  // after the script
};

// Each case runs with windows as large as the host gives and with reads of
// one byte each, so that no result hangs on where a window ends.
class TokenTest : public TokenFixture,
                  public ::testing::TestWithParam<std::tuple<TokenCase, uint32_t>> {};

TEST_P(TokenTest, Script) {
    const auto &[c, readLimit] = GetParam();
    file.SetReadLimit(readLimit);
    Open(c.file);
    EXPECT_EQ(RunScript(c.script), c.expected);
    EXPECT_EQ(proc->remaining, c.remaining);
}

const TokenCase kTokenCases[] = {
    // A text byte, an escape whose handler reads its one parameter (and so
    // the trailer), then the next record.
    {"TwoRecordsWithAnEscape",
     {0, 9, 72, 27, 2, 16, 65, 170, 187, 0, 5, 66, 1, 2},
     "TTBTT",
     "72@3 esc(2,16)@6 b65@9 66@14 end@14",
     0},
    // The last data byte is given only after its trailer has been read.
    {"TrailerGoesWithTheLastDataByte",
     {0, 6, 65, 66, 170, 187, 0, 5, 67, 1, 2},
     "TTTT",
     "65@3 66@6 67@11 end@11",
     0},
    {"LengthFourIsOneByteAndATrailer",
     {0, 4, 65, 66, 170, 0, 5, 67, 1, 2},
     "TTT",
     "65@5 67@10 end@10",
     0},
    {"LengthThree", {0, 3, 65, 66, 170, 0, 5, 67, 1, 2}, "TTT", "65@5 67@10 end@10", 0},
    {"LengthOne", {0, 1, 65, 66, 170, 0, 5, 67, 1, 2}, "TTT", "65@5 67@10 end@10", 0},
    {"LengthZero", {0, 0, 65, 66, 170, 0, 5, 67, 1, 2}, "TTT", "65@5 67@10 end@10", 0},
    {"HighByteAboveFiveCountsAsZero", {7, 6, 65, 66, 1, 2}, "TTT", "65@3 66@6 end@6", 0},
    {"HighByte255CountsAsZero", {255, 6, 65, 66, 1, 2}, "TTT", "65@3 66@6 end@6", 0},
    {"EndBeforeALength", {}, "TT", "end@0 end@0", 0},
    {"EndBetweenTheLengthBytes", {1}, "T", "end@1", 256},
    // Later calls read as inside the record that was begun.
    {"EndBetweenTheLengthBytesThenMoreCalls", {1}, "TTT", "end@1 end@1 end@1", 254},
    {"RecordCutOffInItsData", {0, 10, 65, 66}, "TTT", "65@3 66@4 end@4", 5},
    {"SecondTrailerByteMissing", {0, 6, 65, 66, 170}, "TT", "65@3 end@5", 2},
    {"EscapeThenEndOfData", {0, 10, 27}, "TT", "esc(65535,65535)@3 end@3", 4},
    // Count and code are each read as a record of their own, three bytes,
    // from the length and data of the next record.
    {"EscapeEndsItsRecord", Document({{65, 27}, {66, 67, 68}}), "TTT", "65@3 esc(0,67)@12 end@13",
     0},
    {"EscapeWithNoParameters", Document({{27, 0, 9}, {66}}), "TT", "esc(0,9)@7 66@12", 0},
    // With no record open, a record byte takes the two bytes after it as
    // its trailer.
    {"RecordByteWithNoRecordOpen", {65, 66, 67, 68}, "BB", "b65@3 bEOD@4", -1},
    {"SkipWithNoRecordOpenReadsNothing", Document({{72}}), "ST", "skip@0 72@5", 0},
    {"SkipTheRestOfARecord",
     {0, 9, 72, 27, 2, 16, 65, 170, 187, 0, 5, 66, 1, 2},
     "TSTT",
     "72@3 skip@9 66@14 end@14",
     0},
    {"SkipPastTheEndOfData", {0, 20, 65}, "TST", "65@3 skip@3 end@3", 0},
};

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TokenCase, uint32_t>> &info) {
    uint32_t limit = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) +
           (limit == 0 ? "" : "_ReadsOf" + std::to_string(limit));
}

INSTANTIATE_TEST_SUITE_P(Cases, TokenTest,
                         ::testing::Combine(::testing::ValuesIn(kTokenCases),
                                            ::testing::Values(0u, 1u)),
                         CaseName);

// ---------------------------------------------------------------------------

TEST_F(RecordsTest, FramerWritesRecordsAsTheyLieInTheFile) {
    EXPECT_EQ(Cat({Record({72, 27, 2, 16, 65}, 170, 187), Record({66}, 1, 2)}),
              (Bytes{0, 9, 72, 27, 2, 16, 65, 170, 187, 0, 5, 66, 1, 2}));
    Bytes largest = Record(Repeat(65, 1531));
    EXPECT_EQ(largest.size(), 1535u);
    EXPECT_EQ(largest[0], 5);
    EXPECT_EQ(largest[1], 255);
}

TEST_F(RecordsTest, FourteenByteExampleAsTheHostSeesIt) {
    Open({0, 9, 72, 27, 2, 16, 65, 170, 187, 0, 5, 66, 1, 2});
    EXPECT_EQ(RunScript("TTBTTT"), "72@3 esc(2,16)@6 b65@9 66@14 end@14 end@14");
    EXPECT_EQ(file.Log(), (Lines{"io tell -> 0", "io read 2048 -> 0 14", "io tell -> 14",
                                 "io read 2048 -> 0 0", "io tell -> 14", "io read 2048 -> 0 0"}));
}

TEST_F(RecordsTest, LargestRecordGivesAllItsDataBytes) {
    Open(Document({Repeat(65, 1531), {66}}));
    int tokens = 0;
    uint16_t code = 0, count = 0;
    for (; tokens < 1531; ++tokens) {
        if (ReadToken(stream, &code, &count, proc) != 65) break;
    }
    EXPECT_EQ(tokens, 1531);
    EXPECT_EQ(TellStream(stream), 1535u);
    EXPECT_EQ(ReadToken(stream, &code, &count, proc), 66);
    EXPECT_EQ(ReadToken(stream, &code, &count, proc), kTokenEnd);
}

// A record cut off at its end still makes SkipRecord read as many bytes as
// the record had left, each one a fresh request to the host.
TEST_F(RecordsTest, SkipRecordAtEndOfDataAsksTheHostForEachByte) {
    Open({0, 20, 65});
    RunScript("T");
    ASSERT_EQ(proc->remaining, 17);
    file.ClearLog();
    SkipRecord(stream, proc);
    EXPECT_EQ(file.CountCalls(IoCall::Kind::Read), 17);
    EXPECT_EQ(proc->remaining, 0);
}

// Reads at the end of the data inside a record of negative length keep
// lowering `remaining`; it stops at its lowest value instead of wrapping to
// a large positive count that would make the bytes the file gains later one
// huge record.
TEST_F(RecordsTest, RemainingStopsAtItsLowestValueAtEndOfData) {
    Open({0, 1});
    uint16_t code = 0, count = 0;
    int notEnd = 0;
    for (int i = 0; i < 70000; ++i) notEnd += ReadToken(stream, &code, &count, proc) != kTokenEnd;
    EXPECT_EQ(notEnd, 0);
    EXPECT_EQ(proc->remaining, INT16_MIN);
    // The file gains a byte read with its pseudo-trailer, then a record.
    file.SetData(Cat({Bytes{0, 1}, Bytes{9, 8, 7}, Record({66})}));
    EXPECT_EQ(RunScript("TTT"), "9@5 66@10 end@10");
}

}  // namespace
}  // namespace wordmarc::test
