// SPDX-License-Identifier: MIT
// Reading a document with a stop at every break, once in the same record
// and once moving before each read call to a new record and stream restored
// from the saved state and position: the host sees the same calls.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/run_document.h"
#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

Bytes FormatBlock(const Bytes &subBlocks) { return Record(Cat({{27, 3, 2, 0, 0}, subBlocks})); }

Lines WithoutResumeLines(Lines lines) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string &line) {
                                   return line.rfind("resume ", 0) == 0;
                               }),
                lines.end());
    return lines;
}

int CountResumes(const Lines &lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("resume ", 0) == 0;
    }));
}

struct ResumeCase {
    std::string name;
    Bytes document;
    std::vector<uint16_t> answers;
    uint32_t readLimit;
};

Bytes Formatting() {
    return Cat({
        FormatBlock({7, 3, 0, '.', 0, ',', 0, ':',   // alignment characters
                     1, 3, 0, 10,  0, 20,  0, 30,    // ruler
                     8, 0, 0, 3}),                   // spacing
        Record({27, 1, 4, 27, 3, 7, 0x60, 65, 13}),  // attributes 4, 2, 3 on across the stop
        Record({66, 27, 3, 15, 0, 2, 67, 13}),       // an indent across the stop
        Record({8, 68, 9, 69, 8, 70, 13}),           // aligned tabs
        Record({71, 27, 1, 11}),                     // arms the byte 4
        Record({8, 72, 4}),                          // a stop mid-line, with tabs counted
        Record({8, 73, 9, 8, 74, 13}),               // the same line goes on
        Record({27, 3, 14, 0, 0, 75, 13}),           // a paragraph-mode reset dropped
        Record({27, 3, 8, 3, 76, 27, 5, 10, 0, 7, 1, 2, 13}),
        Record({77, 13, 0, 6, 78, 79}),                // a stop with data after it
        FormatBlock({1, 2, 0, 5, 0, 15, 3, 0, 0, 1}),  // a second ruler and spacing
        Record({9, 8, 80, 27, 1, 3, 8, 81, 13}),       // code 3 inside a line
        Record({82}),
    });
}

// Records long enough that lines and rulers lie across window boundaries.
Bytes LongLines() {
    Bytes text = Cat({Repeat('x', 700), {13}, Repeat('y', 700), {13}});
    Bytes line1 = Cat({{8}, Repeat('a', 700), {9, 8}, Repeat('b', 700), {13}});
    return Cat({FormatBlock({7, 2, 0, '.', 0, ',', 1, 2, 0, 4, 0, 8}), Record(text), Record(line1),
                Record(Cat({Repeat('c', 1200), {27, 3, 15, 0, 3, 8, 9, 8, 13}})), Record({65})});
}

// Paragraphs to stop at after the format blocks of the ruler cases.
Bytes Paragraphs() {
    return Cat({Record({8, 65, 13}), Record({66, 13}), Record({67, 9, 8, 13}), Record({68, 13}),
                Record({69})});
}

// A ruler of count 0 keeps the stops in force; a read call that starts in a
// fresh record must find them again where they were set.
Bytes CountZeroAfterStopsInOneBlock() {
    return Cat(
        {FormatBlock({7, 2, 0, '.', 0, ',', 1, 3, 0, 10, 0, 20, 0, 30, 1, 0}), Paragraphs()});
}

// The stops come from a ruler that an earlier read call re-read, the count 0
// from a later format block.
Bytes CountZeroInALaterBlock() {
    return Cat(
        {FormatBlock({1, 2, 0, 12, 0, 24}), Record({65, 13}), FormatBlock({1, 0}), Paragraphs()});
}

// A count 0 before any ruler with stops: the zero fill, which has none.
Bytes CountZeroFirst() { return Cat({FormatBlock({1, 0}), Paragraphs()}); }

// A ruler with stops, then one of count 0, then one with other stops.
Bytes CountZeroBetweenRulers() {
    return Cat({FormatBlock({1, 1, 0, 7}), Record({65, 13}), FormatBlock({1, 0}), Record({66, 13}),
                FormatBlock({1, 2, 0, 9, 0, 11}), Paragraphs()});
}

void PrintTo(const ResumeCase &c, std::ostream *os) { *os << c.name; }

class ResumptionTest : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumptionTest, SameCallsInANewRecord) {
    const ResumeCase &c = GetParam();
    RunOptions straight;
    straight.answers = c.answers;
    straight.readLimit = c.readLimit;
    RunOptions resumed = straight;
    resumed.resume = true;
    Lines expected = RunDocument(c.document, straight);
    Lines got = RunDocument(c.document, resumed);
    EXPECT_GT(CountResumes(got), 3) << "the document should stop several times";
    EXPECT_EQ(WithoutResumeLines(got), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResumptionTest,
    ::testing::Values(
        ResumeCase{"formatting_stop_everywhere", Formatting(), {1}, 0},
        ResumeCase{"formatting_every_other_break", Formatting(), {0, 1}, 0},
        ResumeCase{"formatting_short_reads", Formatting(), {1}, 5},
        ResumeCase{"long_lines", LongLines(), {1}, 0},
        ResumeCase{"long_lines_short_reads", LongLines(), {1}, 300},
        ResumeCase{"count_zero_after_stops", CountZeroAfterStopsInOneBlock(), {1}, 0},
        ResumeCase{"count_zero_after_stops_short_reads", CountZeroAfterStopsInOneBlock(), {1}, 3},
        ResumeCase{"count_zero_in_a_later_block", CountZeroInALaterBlock(), {1}, 0},
        ResumeCase{"count_zero_first", CountZeroFirst(), {1}, 0},
        ResumeCase{"count_zero_between_rulers", CountZeroBetweenRulers(), {1}, 0}),
    CaseName());

TEST(Resumption, ARememberedCountZeroRulerReportsTheStopsInForceInAFreshRecord) {
    Bytes document = Cat({FormatBlock({1, 3, 0, 10, 0, 20, 0, 30, 1, 0}), Record({65, 13}),
                          Record({66, 13}), Record({67})});
    Lines plain3 = Ruler({PlainStop(10), PlainStop(20), PlainStop(30)});
    Lines head = {"open 0", "SoSection 0 0 0", "read"};
    Lines first = Join({kDefaultPrologue, plain3, plain3, {"SoChar 65", "SoBreak 1 0 -> 1"}});
    Lines expected = Join({head,
                           first,
                           {"read"},
                           kDefaultPrologue,
                           plain3,
                           {"SoChar 66", "SoBreak 1 0 -> 1"},
                           {"read"},
                           kDefaultPrologue,
                           plain3,
                           {"SoChar 67"},
                           kEndOfInput});

    EXPECT_EQ(RunDocument(document), expected);
    RunOptions resumed;
    resumed.resume = true;
    EXPECT_EQ(WithoutResumeLines(RunDocument(document, resumed)), expected);
}

TEST(Resumption, ResumeLinesGiveTheSavedPositions) {
    // Record lengths 9, 6, 6: the stops stand at 15 and 21.
    Bytes document = Cat(
        {Record(kEmptyFormatBlock), Record({65, 13}), Record({66, 13}), Record({67})});
    RunOptions resumed;
    resumed.resume = true;
    Lines lines = RunDocument(document, resumed);
    Lines resumes;
    for (const std::string &line : lines) {
        if (line.rfind("resume ", 0) == 0) resumes.push_back(line);
    }
    EXPECT_EQ(resumes, Lines({"resume 15", "resume 21"}));
}

}  // namespace
}  // namespace wordmarc::test
