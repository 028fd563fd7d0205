// SPDX-License-Identifier: MIT
// Opening a document: the description written, the search for the first
// format block, the rewind, and the reading defaults; and the section start.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

struct OpenCase {
    std::string name;
    Bytes document;
    int16_t result;
};

void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.name; }

class StreamOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(StreamOpenTest, FindsTheFirstFormatBlock) {
    const OpenCase &c = GetParam();
    Conversion doc(c.document);
    EXPECT_EQ(doc.Open(), c.result);
    EXPECT_EQ(doc.description().code, 120u);
    EXPECT_EQ(doc.description().flags, 0x00010100u);
    EXPECT_EQ(std::memcmp(doc.description().name, "WORDMARC", 9), 0);
    EXPECT_TRUE(doc.host().lines().empty()) << "the open calls no output routine";
    // A success rewinds; a failure stays where the data ended.
    EXPECT_EQ(doc.Tell(), c.result == 0 ? 0u : c.document.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamOpenTest,
    ::testing::Values(
        OpenCase{"format_block_first", Document({{27, 0, 2}}), 0},
        OpenCase{"format_block_count1", Document({{65, 27, 1, 2}}), 0},
        OpenCase{"format_block_count2", Document({{65}, {27, 2, 2, 0}}), 0},
        OpenCase{"format_block_in_a_later_record", Document({{65, 66}, {67}, {27, 3, 2, 0, 0}}), 0},
        OpenCase{"empty_file", Bytes{}, -1},
        OpenCase{"plain_text", Document({{65, 66, 13}, {67}}), -1},
        OpenCase{"not_wordmarc", Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', 10, 37, 226}, -1},
        // Parameters of other escapes are skipped by their count, so a 27, 2
        // among them does not count.
        OpenCase{"code2_among_parameters", Document({{27, 5, 9, 27, 2, 0, 0}}), -1},
        OpenCase{"code2_after_parameters", Document({{27, 5, 9, 27, 2, 0, 0, 27, 3, 2, 0, 0}}), 0},
        OpenCase{"count0_skips_nothing", Document({{27, 0, 9, 27, 3, 2, 0, 0}}), 0},
        OpenCase{"count1_skips_nothing", Document({{27, 1, 9, 27, 3, 2, 0, 0}}), 0},
        OpenCase{"escape_cut_off", Cat({Bytes{0, 30, 65, 27}}), -1}),
    CaseName());

// Fills every reading field with something other than its default.
void Dirty(FilterProc *proc) {
    SavedState &s = proc->saved;
    s.rulerPos = 77;
    s.attrOn2 = s.attrOn4 = s.attrOn11 = s.attrOn10 = s.attrOn3 = 1;
    s.tabIndex = 9;
    s.softBreakArmed = 1;
    s.spacing = 7;
    s.indent = 432;
    std::memset(s.alignChars, '.', sizeof(s.alignChars));
    std::memset(s.alignedBits, 0xFF, sizeof(s.alignedBits));
    for (int32_t &column : proc->tabPos) column = 5;
    proc->remaining = 3;
}

void ExpectDefaults(const FilterProc *proc) {
    const SavedState &s = proc->saved;
    EXPECT_EQ(s.rulerPos, 0u);
    EXPECT_EQ(s.attrOn2 + s.attrOn4 + s.attrOn11 + s.attrOn10 + s.attrOn3, 0);
    EXPECT_EQ(s.tabIndex, 0);
    EXPECT_EQ(s.softBreakArmed, 0u);
    EXPECT_EQ(s.spacing, 2);
    EXPECT_EQ(s.indent, 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(s.alignChars[i], 0) << i;
        EXPECT_EQ(proc->tabPos[i], 0) << i;
    }
    for (int i = 0; i < 13; ++i) EXPECT_EQ(s.alignedBits[i], 0) << i;
}

TEST(StreamOpen, GivesTheDefaultsWhateverTheResult) {
    for (const Bytes &document : {Document({{27, 3, 2, 0, 0}}), Bytes{}}) {
        Conversion doc(document);
        Dirty(doc.proc());
        doc.Open();
        ExpectDefaults(doc.proc());
        EXPECT_EQ(doc.proc()->user1, RecordingHost::kUser1);
        EXPECT_EQ(doc.proc()->user2, RecordingHost::kUser2);
    }
}

TEST(StreamOpen, KeepsTheRoutines) {
    Conversion doc(Document({{27, 3, 2, 0, 0}, {65}}));
    Dirty(doc.proc());
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 65"}, kEndOfInput}));
}

TEST(StreamOpen, TheFirstReadParsesTheBlockAgain) {
    // Sub-block 8: two bytes not used, then 3 half-lines.
    Conversion doc(Document({{27, 3, 2, 0, 0, 8, 0, 0, 3}, {65}}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, {"SoSpacing 3 360 0 0", "SoChar 65"}, kEndOfInput}));
    EXPECT_EQ(doc.saved().spacing, 3);
}

TEST(StreamOpen, SeekFailureAtTheRewindStillSucceeds) {
    Conversion doc(Document({{27, 3, 2, 0, 0}, {65}}));
    // A window holds the whole file, so the rewind calls the host only when
    // the scan went past the window; make the window small to force it.
    doc.file().SetReadLimit(4);
    doc.file().SetSeeksFail(true);
    EXPECT_EQ(doc.Open(), 0);
}

TEST(StreamSection, SendsOneSectionAndReturnsZero) {
    Conversion doc(Document({{27, 3, 2, 0, 0}}));
    EXPECT_EQ(XfStreamSection(doc.stream(), doc.proc()), 0);
    EXPECT_EQ(doc.host().TakeLines(), Lines({"SoSection 0 0 0"}));
    // Nothing of the reading state changes.
    doc.OpenOk();
    SavedState before = doc.saved();
    EXPECT_EQ(XfStreamSection(nullptr, doc.proc()), 0);
    EXPECT_EQ(std::memcmp(&before, &doc.saved(), sizeof(before)), 0);
    EXPECT_EQ(doc.Tell(), 0u);
}

}  // namespace
}  // namespace wordmarc::test
