// SPDX-License-Identifier: MIT
// Format blocks: each sub-block type, tables filled from the file kept to
// their size, bodies that run past their record or past the data.
#include <gtest/gtest.h>

#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

// A record holding a format block whose sub-blocks are `subBlocks`.
Bytes FormatBlock(const Bytes &subBlocks) { return Record(Cat({{27, 3, 2, 0, 0}, subBlocks})); }

// Sub-block 8 with 3 half-lines: it shows where the sub-block after a body
// really began.
const Bytes kMarker = {8, 0, 0, 3};
const std::string kMarkerCall = "SoSpacing 3 360 0 0";

Bytes Pairs(int n, int firstChar) {
    Bytes pairs;
    for (int i = 0; i < n; ++i) {
        pairs.push_back(0);
        pairs.push_back(static_cast<uint8_t>(firstChar + i));
    }
    return pairs;
}

struct BlockCase {
    std::string name;
    Bytes document;
    Lines calls;       // between the prologue and the end of input
    int spacing = -1;  // the spacing afterwards, when the case pins it
};

void PrintTo(const BlockCase &c, std::ostream *os) { *os << c.name; }

std::vector<BlockCase> BlockCases() {
    const Bytes text = Record({65});
    std::vector<BlockCase> cases = {
        {"empty", Cat({FormatBlock({}), text}), {"SoChar 65"}},
        {"count1_drops_the_record", Cat({Record({27, 1, 2, 8, 0, 0, 3}), text}), {"SoChar 65"}, 2},
        {"count2_drops_the_record",
         Cat({Record({27, 2, 2, 3, 0, 0, 1, 27}), text}),
         {"SoChar 65"},
         2},
        {"lines_1",
         Cat({FormatBlock({3, 0, 0, 1}), text}),
         {"SoSpacing 3 240 0 0", "SoChar 65"},
         2},
        {"lines_0", Cat({FormatBlock({3, 0, 0, 0}), text}), {"SoSpacing 3 0 0 0", "SoChar 65"}, 0},
        {"lines_255", FormatBlock({3, 0, 0, 255}), {"SoSpacing 3 61200 0 0"}, 510},
        {"half_lines_3", FormatBlock({8, 0, 0, 3}), {"SoSpacing 3 360 0 0"}, 3},
        {"half_lines_255", FormatBlock({8, 0, 0, 255}), {"SoSpacing 3 30600 0 0"}, 255},
        {"type5_three_unused", FormatBlock(Cat({{5, 8, 8, 8}, kMarker})), {kMarkerCall}},
        {"type9_five_unused", FormatBlock(Cat({{9, 8, 8, 8, 8, 8}, kMarker})), {kMarkerCall}},
        {"type10_negative_length",
         FormatBlock(Cat({{10, 8, 8, 8, 8, 128, 0}, kMarker})),
         {kMarkerCall}},
        {"type10_length_5",
         FormatBlock(Cat({{10, 0, 0, 0, 0, 0, 5, 8, 8, 8, 8, 8}, kMarker})),
         {kMarkerCall}},
        {"type10_length_0", FormatBlock(Cat({{10, 0, 0, 0, 0, 0, 0}, kMarker})), {kMarkerCall}},
        {"type2_values", FormatBlock(Cat({{2, 3, 8, 8, 8, 8, 8, 8}, kMarker})), {kMarkerCall}},
        {"type7_pairs", FormatBlock(Cat({{7, 3}, Pairs(3, 8), kMarker})), {kMarkerCall}},
        {"type7_120_pairs", FormatBlock(Cat({{7, 120}, Pairs(120, 1), kMarker})), {kMarkerCall}},
        {"default_count_0", FormatBlock(Cat({{0, 0}, kMarker})), {kMarkerCall}},
        {"default_count_255",
         FormatBlock(Cat({{11, 255}, Repeat(8, 510), kMarker})),
         {kMarkerCall}},
        {"spacings_in_file_order",
         FormatBlock({8, 0, 0, 1, 3, 0, 0, 2, 8, 0, 0, 5}),
         {"SoSpacing 3 120 0 0", "SoSpacing 3 480 0 0", "SoSpacing 3 600 0 0"},
         5},
        // Cut off by the end of the data: the bytes that are not there are
        // EndOfData, and the spacing arithmetic takes them as 65535.
        {"lines_cut_off", Bytes{0, 40, 27, 3, 2, 0, 0, 3, 0}, {"SoSpacing 3 7864080 0 0"}, 65534},
        {"half_lines_cut_off", Bytes{0, 40, 27, 3, 2, 0, 0, 8}, {"SoSpacing 3 65416 0 0"}, 65535},
        {"cut_off_inside_a_skip", Bytes{0, 40, 27, 3, 2, 0, 0, 10, 0, 0, 0, 0, 0, 30, 1}, {}},
        // A body that claims more than its record holds reads on with no
        // record open (each byte then brings two more as its trailer), and
        // the parser stops after it.  Type 5 has one of its three bytes left;
        // the other two take 0, 11, 65 and 66, 67, 68 of the next record, and
        // the read loop frames 69, 70 as a length.
        {"body_past_its_record",
         Cat({Record({27, 3, 2, 0, 0, 5, 0}), Record({65, 66, 67, 68, 69, 70, 71})}),
         {"SoChar 71", "SoChar 170", "SoChar 187"}},
    };
    for (uint8_t type : {0, 4, 6, 200, 255}) {
        cases.push_back({"default_type_" + std::to_string(type),
                         FormatBlock(Cat({{type, 3, 8, 8, 8, 8, 8, 8}, kMarker})),
                         {kMarkerCall}});
    }
    return cases;
}

class FormatBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FormatBlockTest, StepsOverEachSubBlockByItsLength) {
    const BlockCase &c = GetParam();
    Conversion doc(c.document);
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, c.calls, kEndOfInput}));
    if (c.spacing >= 0) {
        EXPECT_EQ(doc.saved().spacing, c.spacing);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FormatBlockTest, ::testing::ValuesIn(BlockCases()), CaseName());

TEST(FormatBlock, AlignmentTableOverwritesOnlyTheEntriesItHas) {
    Conversion doc(FormatBlock(Cat({{7, 5}, Pairs(5, 'a'), {7, 3}, Pairs(3, 'x')})));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(std::string(doc.saved().alignChars, doc.saved().alignChars + 6),
              std::string("xyzde\0", 6));
}

TEST(FormatBlock, AlignmentTableKeepsTheFirst100) {
    Conversion doc(FormatBlock(Cat({{7, 120}, Pairs(120, 1)})));
    doc.OpenOk();
    doc.Read();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(doc.saved().alignChars[i], i + 1) << i;
}

TEST(FormatBlock, CountOneDropsTheRecordAndChangesNothing) {
    Conversion doc(
        Cat({Record({27, 1, 2, 0, 0, 8, 0, 0, 3, 7, 1, 0, 46, 1, 1, 0, 10}), Record({65})}));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(doc.saved().spacing, 2);
    EXPECT_EQ(doc.saved().rulerPos, 0u);
    EXPECT_EQ(doc.saved().alignChars[0], 0);
    EXPECT_EQ(doc.proc()->remaining, 0);
}

TEST(FormatBlock, TwoRulersSpacingAndAnAlignmentTable) {
    // Offsets: the block's data starts at 2; the first ruler's count byte is
    // at 16, the second's at 28.
    Bytes block = FormatBlock({7, 3, 0, 46, 0, 44, 0, 58,  // alignment characters
                               1, 3, 0, 10, 0, 20, 0, 30,  // ruler 10, 20, 30
                               3, 0, 0, 2,                 // two lines
                               1, 2, 0, 5,  0, 15});       // ruler 5, 15
    Conversion doc(Cat({block, Record({65, 13}), Record({66})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                Ruler({PlainStop(10), PlainStop(20), PlainStop(30)}),
                                {"SoSpacing 3 480 0 0"},
                                Ruler({PlainStop(5), PlainStop(15)}),
                                {"SoChar 65", "SoBreak 1 0 -> 1"}}));
    const SavedState &s = doc.saved();
    EXPECT_EQ(s.rulerPos, 28u);
    EXPECT_EQ(s.spacing, 4);
    EXPECT_EQ(std::string(s.alignChars, s.alignChars + 3), ".,:");
    EXPECT_EQ(doc.proc()->tabPos[0], 5);
    EXPECT_EQ(doc.proc()->tabPos[1], 15);
    EXPECT_EQ(doc.proc()->tabPos[2], -1);
    // The next call re-reads the second ruler only.
    EXPECT_EQ(doc.Read(), Join({{"SoSpacing 3 480 0 0", "SoFormat 13 0 0 0"},
                                Ruler({PlainStop(5), PlainStop(15)}),
                                {"SoChar 66", "SoBreak 2 0 -> 1"}}));
}

}  // namespace
}  // namespace wordmarc::test
