// SPDX-License-Identifier: MIT
// The look-ahead at a line's first aligned tab (byte 8): which stops it
// marks, when it reports, and that it leaves the reading where it was.
#include <gtest/gtest.h>

#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

// Alignment characters . , : ; and a ruler at columns 10, 20, 30 (and 40
// with four stops).
Bytes Layout(int stops) {
    Bytes block = {
        27, 3, 2, 0, 0, 7, 4, 0, '.', 0, ',', 0, ':', 0, ';', 1, static_cast<uint8_t>(stops)};
    for (int i = 0; i < stops; ++i) {
        block.push_back(0);
        block.push_back(static_cast<uint8_t>(10 * (i + 1)));
    }
    return Record(block);
}

const Lines kPlain3 = Ruler({PlainStop(10), PlainStop(20), PlainStop(30)});

// A report of the three stops, aligned where `aligned` says.
Lines Marked3(bool a0, bool a1, bool a2) {
    return Ruler({a0 ? AlignedStop(10, '.') : PlainStop(10),
                  a1 ? AlignedStop(20, ',') : PlainStop(20),
                  a2 ? AlignedStop(30, ':') : PlainStop(30)});
}

TEST(AlignedTabScan, MarksTheStopsOfTheLineAfterTheRulerIsReRead) {
    Conversion doc(
        Cat({Layout(3), Record({65, 13}), Record({8, 65, 9, 66, 8, 67, 13}), Record({68})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kPlain3, {"SoChar 65", "SoBreak 1 0 -> 1"}}));
    doc.file().ClearLog();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                kPlain3,
                                Marked3(true, false, true),
                                {"SoSpecial 1", "SoChar 65", "SoSpecial 1", "SoChar 66",
                                 "SoSpecial 1", "SoChar 67", "SoBreak 1 0 -> 1"}}));
    EXPECT_TRUE(Marked(doc.saved(), 0));
    EXPECT_FALSE(Marked(doc.saved(), 1));
    EXPECT_TRUE(Marked(doc.saved(), 2));
    EXPECT_EQ(doc.saved().tabIndex, 3);
    // The look-ahead and the ruler's re-read seek back inside the window:
    // the host file was not asked for anything.
    EXPECT_EQ(doc.file().Log(), Lines{});
    // The next call reports the ruler plain again, marks or not.
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kPlain3, {"SoChar 68"}, kEndOfInput}));
}

TEST(AlignedTabScan, ALineWhoseStopsAreMarkedAlreadyIsNotReported) {
    Conversion doc(
        Cat({Layout(3), Record({8, 65, 9, 66, 8, 67, 13}), Record({8, 65, 9, 66, 8, 67, 13})}));
    doc.OpenOk();
    Lines line = {"SoSpecial 1", "SoChar 65", "SoSpecial 1",     "SoChar 66",
                  "SoSpecial 1", "SoChar 67", "SoBreak 1 0 -> 0"};
    doc.SetAnswers({0, 0, 1});
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                kPlain3,
                                Marked3(true, false, true),
                                line,
                                line,
                                {"SoBreak 2 0 -> 1"}}));
}

TEST(AlignedTabScan, PlainTabsBeforeTheFirstAlignedOneAreNotCounted) {
    Conversion doc(Cat({Layout(3), Record({9, 9, 8, 13})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                kPlain3,
                                {"SoSpecial 1", "SoSpecial 1"},
                                Marked3(true, false, false),
                                {"SoSpecial 1", "SoBreak 1 0 -> 1"}}));
}

struct RawCase {
    std::string name;
    Bytes lineRecords;
    Lines marks;    // the report the look-ahead sends
    Lines afterIt;  // what the read loop sends for the line
    int16_t tabIndexAfter;
};

void PrintTo(const RawCase &c, std::ostream *os) { *os << c.name; }

class AlignedTabRawTest : public ::testing::TestWithParam<RawCase> {};

// The look-ahead reads the file raw: escape parameters, record lengths and
// trailers are looked at like text.
TEST_P(AlignedTabRawTest, LooksAtEveryByteUpToTheLineEnd) {
    const RawCase &c = GetParam();
    Conversion doc(Cat({Layout(3), c.lineRecords}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kPlain3, c.marks, c.afterIt}));
    EXPECT_EQ(doc.saved().tabIndex, c.tabIndexAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlignedTabRawTest,
    ::testing::Values(RawCase{"escape_parameter",
                              Record({8, 27, 2, 16, 8, 13}),
                              Marked3(true, true, false),
                              {"SoSpecial 1", "SoChar 8", "SoBreak 1 0 -> 1"},
                              2},
                      RawCase{"line_end_in_escape_parameter",
                              Record({8, 27, 2, 16, 13, 8, 13}),
                              Marked3(true, false, false),
                              {"SoSpecial 1", "SoChar 13", "SoSpecial 1", "SoBreak 1 0 -> 1"},
                              1},
                      // The next record has four data bytes: its low length byte is 8.
                      RawCase{"record_length",
                              Cat({Record({8, 65}), Record({66, 67, 68, 13})}),
                              Marked3(true, true, false),
                              {"SoSpecial 1", "SoChar 65", "SoChar 66", "SoChar 67", "SoChar 68",
                               "SoBreak 1 0 -> 1"},
                              0},
                      RawCase{"trailer",
                              Cat({Record({8, 65}, 9, 8), Record({66, 13})}),
                              Marked3(true, false, true),
                              {"SoSpecial 1", "SoChar 65", "SoChar 66", "SoBreak 1 0 -> 1"},
                              0},
                      RawCase{"once_per_line",
                              Record({8, 8, 13}),
                              Marked3(true, true, false),
                              {"SoSpecial 1", "SoSpecial 1", "SoBreak 1 0 -> 1"},
                              2},
                      // The data ends before a byte 13: the look-ahead stops there and the
                      // reading goes on behind the tab.
                      RawCase{"end_of_data",
                              Record({8, 65}),
                              Marked3(true, false, false),
                              {"SoSpecial 1", "SoChar 65", "SoBreak 2 0 -> 1"},
                              0}),
    CaseName());

TEST(AlignedTabScan, RunsAgainAfterALineEndThatReadingGoesOnFrom) {
    Conversion doc(Cat({Layout(3), Record({8, 13}), Record({8, 9, 8, 13})}));
    doc.OpenOk();
    doc.SetAnswers({0, 1});
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue,
                    kPlain3,
                    Marked3(true, false, false),
                    {"SoSpecial 1", "SoBreak 1 0 -> 0"},
                    Marked3(true, false, true),
                    {"SoSpecial 1", "SoSpecial 1", "SoSpecial 1", "SoBreak 1 0 -> 1"}}));
}

TEST(AlignedTabScan, RunsAgainInANewCallCountingOnFromTheStop) {
    // The stop at the 13 keeps tabIndex 1, so the next line's tabs count on
    // from there.
    Conversion doc(Cat({Layout(3), Record({8, 13}), Record({8, 9, 8, 13})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                kPlain3,
                                Marked3(true, false, false),
                                {"SoSpecial 1", "SoBreak 1 0 -> 1"}}));
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue,
                    kPlain3,
                    Marked3(true, true, false),
                    {"SoSpecial 1", "SoSpecial 1", "SoSpecial 1", "SoBreak 1 0 -> 1"}}));
    EXPECT_TRUE(Marked(doc.saved(), 3));
    EXPECT_EQ(doc.saved().tabIndex, 4);
}

TEST(AlignedTabScan, Code3StartsANewLineForTheTabs) {
    Conversion doc(Cat({Layout(4), Record({8, 27, 1, 3, 8, 9, 8, 13})}));
    doc.OpenOk();
    auto stops = [](bool a2) {
        return Ruler({AlignedStop(10, '.'), AlignedStop(20, ','),
                      a2 ? AlignedStop(30, ':') : PlainStop(30), AlignedStop(40, ';')});
    };
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue,
                    Ruler({PlainStop(10), PlainStop(20), PlainStop(30), PlainStop(40)}),
                    stops(false),
                    {"SoSpecial 1", "SoSpecial 4"},
                    stops(true),
                    {"SoSpecial 1", "SoSpecial 1", "SoSpecial 1", "SoBreak 1 0 -> 1"}}));
    EXPECT_EQ(doc.saved().tabIndex, 3);
}

TEST(AlignedTabScan, BeforeAnyRulerReportsNoStops) {
    Conversion doc(Cat({Record(kEmptyFormatBlock), Record({8, 13})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, Ruler({}), {"SoSpecial 1", "SoBreak 1 0 -> 1"}}));
    EXPECT_TRUE(Marked(doc.saved(), 0));
}

struct IndexCase {
    std::string name;
    int16_t tabIndexBefore;
    Bytes line;
    bool reported;
    int16_t tabIndexAfter;
};

void PrintTo(const IndexCase &c, std::ostream *os) { *os << c.name; }

class AlignedTabIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(AlignedTabIndexTest, MarksOnlyInsideTheBitsAndNeverWraps) {
    const IndexCase &c = GetParam();
    Conversion doc(Cat({Layout(3), Record({65, 13}), Record(c.line)}));
    doc.OpenOk();
    doc.Read();
    doc.saved().tabIndex = c.tabIndexBefore;
    Lines lines = doc.Read();
    Lines prefix = Join({kDefaultPrologue, kPlain3});
    ASSERT_GE(lines.size(), prefix.size());
    bool reported = lines.size() > prefix.size() && lines[prefix.size()] == "SoFormat 21 0 0 0";
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(doc.saved().tabIndex, c.tabIndexAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlignedTabIndexTest,
    ::testing::Values(IndexCase{"index_103_is_marked", 103, {8, 13}, true, 104},
                      IndexCase{"index_104_is_not", 104, {8, 13}, false, 105},
                      IndexCase{"negative_index_is_not", -1, {8, 13}, false, 0},
                      IndexCase{"negative_then_0", -1, {8, 8, 13}, true, 1},
                      IndexCase{"saturates", 32766, {8, 9, 9, 8, 13}, false, 32767}),
    CaseName());

TEST(AlignedTabScan, Index103IsMarkedButNeverShown) {
    Conversion doc(Cat({Layout(3), Record({65, 13}), Record({8, 13})}));
    doc.OpenOk();
    doc.Read();
    doc.saved().tabIndex = 103;
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, kPlain3, kPlain3, {"SoSpecial 1", "SoBreak 1 0 -> 1"}}));
    EXPECT_TRUE(Marked(doc.saved(), 103));
}

}  // namespace
}  // namespace wordmarc::test
