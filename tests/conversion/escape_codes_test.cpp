// SPDX-License-Identifier: MIT
// Escape sequences as the read loop meets them: what each code reads, what it
// sends, and what the bytes it leaves behind become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conversion/conversion.h"
#include "src/conversion/escape_codes.h"

namespace wordmarc::test {
namespace {

// Data that claims 60 bytes but ends after `data`: the file runs out inside
// the record, so a parameter read there is EndOfData.
Bytes CutOff(const Bytes &data) { return Cat({Bytes{0, 64}, data}); }

struct EscapeCase {
    std::string name;
    Bytes afterFormatBlock;  // the document after its first record, raw
    Lines calls;             // what the read call sends between prologue and end
};

void PrintTo(const EscapeCase &c, std::ostream *os) { *os << c.name; }

std::vector<EscapeCase> EscapeCases() {
    std::vector<EscapeCase> cases = {
        // Codes that only skip count - 1 bytes.
        {"code1_count1_reads_nothing", Document({{27, 1, 9, 65}}), {"SoChar 65"}},
        {"code1_count0_skips_nothing", Document({{27, 0, 1, 65}}), {"SoChar 65"}},
        {"code1_count1_skips_nothing", Document({{27, 1, 1, 65}}), {"SoChar 65"}},
        {"code1_count4_skips_three", Document({{27, 4, 1, 65, 66, 67, 68}}), {"SoChar 68"}},
        // No handler: nothing read, the bytes after the code are text.
        {"code12_reads_nothing", Document({{27, 3, 12, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        {"code40_has_no_handler", Document({{27, 2, 40, 65}}), {"SoChar 65"}},
        {"code0_has_no_handler", Document({{27, 3, 0, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        {"code29_has_no_handler", Document({{27, 3, 29, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        {"code255_has_no_handler", Document({{27, 3, 255, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        // Attribute 4.
        {"code4_switches_on_once",
         Document({{27, 1, 4, 27, 2, 4, 0, 65}}),
         {"SoFormat 8 4 1 0", "SoChar 65"}},
        {"code4_count3_reads_one_byte",
         Document({{27, 3, 4, 0, 65}}),
         {"SoFormat 8 4 1 0", "SoChar 65"}},
        {"code5_while_off_sends_nothing", Document({{27, 1, 5, 65}}), {"SoChar 65"}},
        {"code5_switches_off_once",
         Document({{27, 1, 4, 27, 2, 5, 0, 27, 1, 5, 65}}),
         {"SoFormat 8 4 1 0", "SoFormat 8 4 0 0", "SoChar 65"}},
        // Code 6: its first byte counts in place of the escape's count.
        {"code6_one_char",
         Document({{27, 3, 6, 1, 65, 66}}),
         {"SoFormat 8 12 1 0", "SoChar 65", "SoFormat 8 12 0 0", "SoChar 66"}},
        {"code6_skips_a_minus_1",
         Document({{27, 5, 6, 3, 65, 66, 67, 68}}),
         {"SoFormat 8 12 1 0", "SoChar 65", "SoFormat 8 12 0 0", "SoChar 68"}},
        {"code6_a0_skips_nothing",
         Document({{27, 3, 6, 0, 65, 66}}),
         {"SoFormat 8 12 1 0", "SoChar 65", "SoFormat 8 12 0 0", "SoChar 66"}},
        // Code 7: attributes 2 and 3 stay on up to the next plain character.
        {"code7_flags",
         Document({{27, 3, 7, 0x60, 65, 27, 3, 7, 0x40, 66, 27, 3, 7, 0, 67, 68}}),
         {"SoFormat 8 2 1 0", "SoFormat 8 3 1 0", "SoChar 65", "SoChar 66", "SoChar 67",
          "SoFormat 8 2 0 0", "SoFormat 8 3 0 0", "SoChar 68"}},
        {"code7_flag20_alone",
         Document({{27, 3, 7, 0x20, 65, 66}}),
         {"SoFormat 8 3 1 0", "SoChar 65", "SoFormat 8 3 0 0", "SoChar 66"}},
        {"code7_ignores_its_count", Document({{27, 9, 7, 0, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        // Code 8: a run of count - 2 characters at a level.
        {"code8_low_level",
         Document({{27, 4, 8, 3, 65, 66, 67}}),
         {"SoFormat 8 11 1 0", "SoChar 65", "SoChar 66", "SoFormat 8 11 0 0", "SoChar 67"}},
        {"code8_high_level",
         Document({{27, 4, 8, 9, 65, 66}}),
         {"SoFormat 8 10 1 0", "SoChar 65", "SoChar 66", "SoFormat 8 10 0 0"}},
        {"code8_level_255_is_high",
         Document({{27, 3, 8, 255, 65}}),
         {"SoFormat 8 10 1 0", "SoChar 65", "SoFormat 8 10 0 0"}},
        {"code8_level7_plain", Document({{27, 4, 8, 7, 65, 66}}), {"SoChar 65", "SoChar 66"}},
        {"code8_count2_no_chars",
         Document({{27, 2, 8, 0, 65}}),
         {"SoFormat 8 11 1 0", "SoFormat 8 11 0 0", "SoChar 65"}},
        {"code8_count1_reads_level",
         Document({{27, 1, 8, 0, 65}}),
         {"SoFormat 8 11 1 0", "SoFormat 8 11 0 0", "SoChar 65"}},
        {"code8_runs_in_a_row",
         Document({{27, 3, 8, 1, 65, 27, 3, 8, 1, 66}}),
         {"SoFormat 8 11 1 0", "SoChar 65", "SoFormat 8 11 0 0", "SoFormat 8 11 1 0", "SoChar 66",
          "SoFormat 8 11 0 0"}},
        // Code 10: a number in decimal.
        {"code10_300", Document({{27, 3, 10, 1, 44}}), {"SoChar 51", "SoChar 48", "SoChar 48"}},
        {"code10_zero", Document({{27, 3, 10, 0, 0}}), {"SoChar 48"}},
        {"code10_32767",
         Document({{27, 3, 10, 127, 255}}),
         {"SoChar 51", "SoChar 50", "SoChar 55", "SoChar 54", "SoChar 55"}},
        {"code10_32768_unsigned",
         Document({{27, 3, 10, 128, 0}}),
         {"SoChar 51", "SoChar 50", "SoChar 55", "SoChar 54", "SoChar 56"}},
        {"code10_65535_unsigned",
         Document({{27, 3, 10, 255, 255}}),
         {"SoChar 54", "SoChar 53", "SoChar 53", "SoChar 51", "SoChar 53"}},
        {"code10_skips_count_minus_3",
         Document({{27, 5, 10, 0, 7, 1, 2, 65}}),
         {"SoChar 55", "SoChar 65"}},
        {"code10_count1_reads_both", Document({{27, 1, 10, 0, 5, 65}}), {"SoChar 53", "SoChar 65"}},
        // Codes 14 and 3: paragraph mode and its reset.
        {"code14_twice_then_3",
         Document({{27, 3, 14, 0, 0, 27, 3, 14, 0, 0, 27, 1, 3}}),
         {"SoFormat 12 3 0 0", "SoFormat 12 3 0 0", "SoSpecial 4", "SoFormat 12 1 0 0"}},
        {"code3_nothing_pending", Document({{27, 1, 3, 27, 1, 3}}), {"SoSpecial 4", "SoSpecial 4"}},
        {"code3_skips_count_minus_1",
         Document({{27, 3, 3, 65, 66, 67}}),
         {"SoSpecial 4", "SoChar 67"}},
        // Code 15: the indent, every time.
        {"code15_indent",
         Document({{27, 3, 15, 0, 0, 27, 3, 15, 0, 1, 27, 3, 15, 9, 1}}),
         {"SoFormat 13 144 0 0", "SoFormat 13 288 0 0", "SoFormat 13 288 0 0"}},
        {"code15_widest", Document({{27, 3, 15, 0, 255}}), {"SoFormat 13 36864 0 0"}},
        // Code 16 and bytes that a count promises but a handler does not read.
        {"code16_char", Document({{27, 2, 16, 65}}), {"SoChar 65"}},
        {"code16_escape_byte_is_a_parameter",
         Document({{27, 2, 16, 27, 66}}),
         {"SoChar 27", "SoChar 66"}},
        {"code16_rest_is_text",
         Document({{27, 5, 16, 65, 66, 67, 68}}),
         {"SoChar 65", "SoChar 66", "SoChar 67", "SoChar 68"}},
        {"code16_rest_starts_a_sequence",
         Document({{27, 4, 16, 65, 27, 1, 4}}),
         {"SoChar 65", "SoFormat 8 4 1 0"}},
        // Codes that drop the rest of their record.
        {"code11_last_in_record", Document({{65, 27, 1, 11}, {66}}), {"SoChar 65", "SoChar 66"}},
        {"code11_drops_the_rest", Document({{27, 1, 11, 67, 68}, {66}}), {"SoChar 66"}},
        {"code17_drops_the_rest", Document({{27, 1, 17, 67, 68}, {66}}), {"SoChar 66"}},
        {"code19_drops_the_rest", Document({{27, 9, 19, 67}, {66}}), {"SoChar 66"}},
        {"code25_drops_the_rest", Document({{27, 0, 25, 67}, {66}}), {"SoChar 66"}},
        {"code27_drops_the_rest", Document({{27, 1, 27, 67}, {66}}), {"SoChar 66"}},
        // A handler that reads past its record's end reads with no record
        // open: each byte brings two more as its trailer.  Code 16's
        // character is the next record's high length byte, and the framing
        // is out of step from there on.
        {"code16_at_record_end", Document({{27, 2, 16}, {65, 66}}), {"SoChar 0", "SoChar 187"}},
        // The data ends inside the sequence: a missing parameter is not sent
        // and changes nothing.
        {"escape_byte_then_end", CutOff({65, 27}), {"SoChar 65"}},
        {"code6_char_missing", CutOff({27, 3, 6, 1}), {}},
        {"code6_length_missing", CutOff({27, 3, 6}), {}},
        {"code7_flags_missing", CutOff({27, 3, 7}), {}},
        {"code7_char_missing", CutOff({27, 3, 7, 0x60}), {"SoFormat 8 2 1 0", "SoFormat 8 3 1 0"}},
        {"code8_level_missing", CutOff({27, 4, 8}), {}},
        {"code8_run_cut_short",
         CutOff({27, 5, 8, 3, 65}),
         {"SoFormat 8 11 1 0", "SoChar 65", "SoFormat 8 11 0 0"}},
        {"code10_low_byte_missing", CutOff({27, 3, 10, 1}), {}},
        {"code10_both_missing", CutOff({27, 3, 10}), {}},
        {"code15_indent_missing", CutOff({27, 3, 15, 0}), {}},
        {"code16_char_missing", CutOff({27, 2, 16}), {}},
    };
    // Every code whose handler only skips count - 1 bytes.
    for (uint8_t code : {1, 9, 13, 18, 20, 21, 22, 23, 24, 26, 28}) {
        cases.push_back({"skip_code_" + std::to_string(code),
                         Document({{27, 3, code, 65, 66, 67}}),
                         {"SoChar 67"}});
    }
    return cases;
}

class EscapeCodeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeCodeTest, SendsTheCallsOfItsRow) {
    const EscapeCase &c = GetParam();
    Conversion doc(Cat({Record(kEmptyFormatBlock), c.afterFormatBlock}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, c.calls, kEndOfInput}));
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeCodeTest, ::testing::ValuesIn(EscapeCases()), CaseName());

// Each sequence is the last data of its record, with tabIndex 5 before it:
// only code 7 ends the line for the tab index when it uses up the record.
struct TabIndexCase {
    const char *name;
    Bytes record;
    int16_t tabIndexAfter;
};

void PrintTo(const TabIndexCase &c, std::ostream *os) { *os << c.name; }

class EscapeTabIndexTest : public ::testing::TestWithParam<TabIndexCase> {};

TEST_P(EscapeTabIndexTest, OnlyCode7CallsAfterEmit) {
    const TabIndexCase &c = GetParam();
    Conversion doc(Document({kEmptyFormatBlock, c.record, {13}}));
    doc.OpenOk();
    doc.saved().tabIndex = 5;
    doc.Read();  // stops at the 13, which keeps tabIndex
    EXPECT_EQ(doc.saved().tabIndex, c.tabIndexAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EscapeTabIndexTest,
    ::testing::Values(TabIndexCase{"code7_uses_up_record", {27, 3, 7, 0, 65}, 0},
                      TabIndexCase{"code7_mid_record", {27, 3, 7, 0, 65, 0}, 5},
                      TabIndexCase{"code6", {27, 3, 6, 1, 65}, 5},
                      TabIndexCase{"code8", {27, 3, 8, 3, 65}, 5},
                      TabIndexCase{"code10", {27, 3, 10, 0, 7}, 5},
                      TabIndexCase{"code16", {27, 2, 16, 65}, 5},
                      TabIndexCase{"code3_clears", {27, 1, 3, 0}, 0}),
    CaseName());

TEST(EscapeCodeState, Code11ArmsTheSoftBreakAndOthersDoNot) {
    for (uint8_t code : {11, 17, 19, 25, 27}) {
        Conversion doc(Document({kEmptyFormatBlock, {27, 1, code, 4}, {13}}));
        doc.OpenOk();
        doc.Read();
        EXPECT_EQ(doc.saved().softBreakArmed, code == 11 ? 1u : 0u) << "code " << int{code};
    }
}

TEST(EscapeCodeState, Code15StoresTheIndentAndCode8LeavesBothLevelFlagsClear) {
    Conversion doc(Document({kEmptyFormatBlock, {27, 3, 15, 0, 2, 27, 4, 8, 3, 65, 66, 13}}));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(doc.saved().indent, 3 * 144);
    EXPECT_EQ(doc.saved().attrOn10, 0);
    EXPECT_EQ(doc.saved().attrOn11, 0);
}

TEST(EscapeCodeState, MissingParametersChangeNothing) {
    // Flags, level and indent cut off by the end of the data.
    for (const Bytes &cut : {CutOff({27, 3, 7}), CutOff({27, 4, 8}), CutOff({27, 3, 15, 0})}) {
        Conversion doc(Cat({Record(kEmptyFormatBlock), cut}));
        doc.OpenOk();
        doc.saved().indent = 288;
        doc.Read();
        EXPECT_EQ(doc.saved().attrOn2, 0);
        EXPECT_EQ(doc.saved().attrOn3, 0);
        EXPECT_EQ(doc.saved().attrOn10, 0);
        EXPECT_EQ(doc.saved().attrOn11, 0);
        EXPECT_EQ(doc.saved().indent, 288);
    }
}

TEST(NumberToDigits, WritesTheDigitsMostSignificantFirst) {
    struct Case {
        uint16_t value;
        std::string digits;
    };
    for (const Case &c : {Case{0, "0"}, Case{7, "7"}, Case{10, "10"}, Case{300, "300"},
                          Case{32767, "32767"}, Case{32768, "32768"}, Case{65535, "65535"}}) {
        uint8_t buffer[5] = {};
        int16_t n = NumberToDigits(c.value, buffer);
        EXPECT_EQ(std::string(buffer, buffer + n), c.digits) << c.value;
    }
}

}  // namespace
}  // namespace wordmarc::test
