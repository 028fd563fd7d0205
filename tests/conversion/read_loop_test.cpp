// SPDX-License-Identifier: MIT
// XfStreamRead as a whole: the prologue, the control bytes, the two breaks
// and their orders, the host's stop, and the end of the data.
#include <gtest/gtest.h>

#include "tests/support/run_document.h"
#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

// Each record adds four framing bytes, two before its data and two after, so the five-byte format
// block takes 9 bytes of the stream. The position checks further down count from that 9. An empty
// list leaves a document with no text, where a read meets the end at once.
Bytes WithFormatBlock(std::initializer_list<Bytes> records) {
    Bytes document = Record(kEmptyFormatBlock);
    for (const Bytes &data : records) document = Cat({document, Record(data)});
    return document;
}

TEST(ReadLoop, RawTraceExample) {
    // The format block makes no call of its own within the read. Answer 1 at byte 13 ends the
    // first read, and the second finds no data left, so it sends only its prologue and break 2.
    EXPECT_EQ(RunDocument(Document({{27, 3, 2, 0, 0}, {72, 105, 13}})),
              Lines({"open 0", "SoSection 0 0 0", "read", "SoSpacing 3 240 0 0",
                     "SoFormat 13 0 0 0", "SoChar 72", "SoChar 105", "SoBreak 1 0 -> 1", "read",
                     "SoSpacing 3 240 0 0", "SoFormat 13 0 0 0", "SoBreak 2 0 -> 1"}));
}

TEST(ReadLoop, PrologueSendsEverySetFlagInItsOrderAndKeepsThem) {
    Conversion doc(WithFormatBlock({}));
    doc.OpenOk();
    SavedState &s = doc.saved();
    s.attrOn2 = s.attrOn4 = s.attrOn11 = s.attrOn10 = s.attrOn3 = 1;
    // Spacing goes out multiplied by 120: 3 becomes 360 here, while the default prologue's 240
    // stands for 2.
    s.spacing = 3;
    s.indent = 288;
    EXPECT_EQ(doc.Read(), Lines({"SoFormat 8 2 1 0", "SoFormat 8 4 1 0", "SoFormat 8 11 1 0",
                                 "SoFormat 8 10 1 0", "SoFormat 8 3 1 0", "SoSpacing 3 360 0 0",
                                 "SoFormat 13 288 0 0", "SoBreak 2 0 -> 1"}));
    // The document holds no plain character, which would have switched attributes 2 and 3 off, so
    // the flags are still as set above.
    EXPECT_EQ(s.attrOn2 + s.attrOn4 + s.attrOn11 + s.attrOn10 + s.attrOn3, 5);
}

TEST(ReadLoop, EndOfInputIsAskedUntilTheHostAnswers1) {
    Conversion doc(WithFormatBlock({}));
    doc.OpenOk();
    // One answer is used per break. The two 0s make the same call ask again at the end of the
    // data, and the 1 lets it return.
    doc.SetAnswers({0, 0, 1});
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                {"SoBreak 2 0 -> 0", "SoBreak 2 0 -> 0", "SoBreak 2 0 -> 1"}}));
    // Every later call sends its prologue and the break only.
    doc.SetAnswers({1});
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kEndOfInput}));
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kEndOfInput}));
}

TEST(ReadLoop, AfterAFailedOpenAReadSeesTheDefaults) {
    Conversion doc(Bytes{});
    EXPECT_EQ(doc.Open(), -1);
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kEndOfInput}));
}

// A stop at 13 returns before the paragraph reset, so indent 144 comes back in every later
// prologue. tabIndex falls to 0 only in the third read, where 67 is the last byte of its record;
// that clears the tab index but not the indent.
TEST(ReadLoop, StopAt13KeepsIndentAndTabIndexForTheNextCall) {
    Conversion doc(WithFormatBlock({{65, 13}, {66, 13}, {67}}));
    doc.OpenOk();
    doc.saved().indent = 144;
    doc.saved().tabIndex = 2;
    EXPECT_EQ(doc.Read(), Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoChar 65",
                                 "SoBreak 1 0 -> 1"}));
    EXPECT_EQ(doc.saved().indent, 144);
    EXPECT_EQ(doc.saved().tabIndex, 2);
    EXPECT_EQ(doc.Read(), Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoChar 66",
                                 "SoBreak 1 0 -> 1"}));
    EXPECT_EQ(doc.Read(), Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoChar 67",
                                 "SoBreak 2 0 -> 1"}));
    EXPECT_EQ(doc.saved().tabIndex, 0) << "67 used up its record";
    EXPECT_EQ(doc.Read(),
              Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoBreak 2 0 -> 1"}));
}

TEST(ReadLoop, ReadingOnAfter13ResetsTheParagraph) {
    Conversion doc(WithFormatBlock({{65, 13}, {66, 13}, {67}}));
    doc.OpenOk();
    doc.saved().indent = 144;
    doc.saved().tabIndex = 2;
    // The answers start over when used up: the first read takes 0 and 1, and the second takes 0
    // and 1 again for its two end breaks.
    doc.SetAnswers({0, 1});
    // With answer 0 the reset follows the break, so the indent goes from 144 to 0 before 66 is
    // sent. The second 13 stops the call.
    EXPECT_EQ(doc.Read(),
              Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoChar 65", "SoBreak 1 0 -> 0",
                     "SoFormat 13 0 0 0", "SoChar 66", "SoBreak 1 0 -> 1"}));
    EXPECT_EQ(doc.saved().tabIndex, 0);
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, {"SoChar 67", "SoBreak 2 0 -> 0"}, {"SoBreak 2 0 -> 1"}}));
}

// Only exactly 1 stops; a test for nonzero would already end the call at 2. No SoFormat 13 follows
// these breaks because the indent is 0 already, so the reset has nothing to send.
TEST(ReadLoop, AnyAnswerBut1LetsReadingGoOn) {
    Conversion doc(WithFormatBlock({{65, 13}, {66, 13}, {67}}));
    doc.OpenOk();
    doc.SetAnswers({2, 65535, 1});
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                {"SoChar 65", "SoBreak 1 0 -> 2", "SoChar 66",
                                 "SoBreak 1 0 -> 65535", "SoChar 67", "SoBreak 2 0 -> 1"}}));
}

TEST(ReadLoop, ParagraphModeResetAfter13OnlyWhenReadingGoesOn) {
    {
        // An escape is 27, a count, then that many bytes starting with the code: 3 covers code 14
        // and its two zeros. Byte 65 is therefore text again.
        Conversion doc(WithFormatBlock({{27, 3, 14, 0, 0, 65, 13, 66}}));
        doc.OpenOk();
        doc.SetAnswers({0, 1});
        EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                    {"SoFormat 12 3 0 0", "SoChar 65", "SoBreak 1 0 -> 0",
                                     "SoFormat 12 1 0 0", "SoChar 66", "SoBreak 2 0 -> 1"}}));
    }
    {
        // The stop drops the reset: neither this call nor the next sends it.
        Conversion doc(WithFormatBlock({{27, 3, 14, 0, 0, 65, 13}, {66}}));
        doc.OpenOk();
        EXPECT_EQ(doc.Read(),
                  Join({kDefaultPrologue, {"SoFormat 12 3 0 0", "SoChar 65", "SoBreak 1 0 -> 1"}}));
        EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 66", "SoBreak 2 0 -> 1"}}));
    }
}

TEST(ReadLoop, Byte4BreaksOnlyWhenArmed) {
    {
        Conversion doc(WithFormatBlock({{65, 4, 66}}));
        doc.OpenOk();
        EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 65", "SoChar 66"}, kEndOfInput}));
    }
    {
        Conversion doc(WithFormatBlock({{4, 65, 4, 66}}));
        doc.OpenOk();
        // Arming is good for one break. The first 4 resets the indent and breaks, which disarms
        // it, so the 4 between 65 and 66 makes no call.
        doc.saved().softBreakArmed = 1;
        doc.saved().indent = 144;
        doc.SetAnswers({0, 1});
        EXPECT_EQ(doc.Read(),
                  Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoFormat 13 0 0 0",
                         "SoBreak 1 0 -> 0", "SoChar 65", "SoChar 66", "SoBreak 2 0 -> 1"}));
    }
}

// Byte 4 works in the opposite order to 13: mode and indent are reset first, then the host is
// asked. A stop therefore leaves indent 0 in the saved state, yet tabIndex stays 3.
TEST(ReadLoop, Byte4ResetsTheParagraphBeforeAskingTheHost) {
    Conversion doc(WithFormatBlock({{27, 3, 14, 0, 0, 4, 65}}));
    doc.OpenOk();
    doc.saved().softBreakArmed = 1;
    doc.saved().indent = 144;
    doc.saved().tabIndex = 3;
    EXPECT_EQ(doc.Read(), Lines({"SoSpacing 3 240 0 0", "SoFormat 13 144 0 0", "SoFormat 12 3 0 0",
                                 "SoFormat 12 1 0 0", "SoFormat 13 0 0 0", "SoBreak 1 0 -> 1"}));
    EXPECT_EQ(doc.saved().softBreakArmed, 0u);
    EXPECT_EQ(doc.saved().indent, 0);
    EXPECT_EQ(doc.saved().tabIndex, 3);
}

TEST(ReadLoop, Code11ArmsAByte4InALaterRecord) {
    // Byte 66 follows code 11 in the same record and produces no SoChar. The arming outlives that
    // record and takes effect at the 4 after 67.
    Conversion doc(WithFormatBlock({{65, 27, 1, 11, 66}, {67, 4}, {68, 4}}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 65", "SoChar 67", "SoBreak 1 0 -> 1"}}));
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 68", "SoBreak 2 0 -> 1"}}))
        << "the break disarmed it";
}

TEST(ReadLoop, SpecialBytesKeepAttributes2And3UpToThePlainCharacter) {
    // The count 3 takes in 7, 0x60 and 65, so 65 belongs to the escape and is sent with attributes
    // 2 and 3 on. They go off just before 66, the first plain character outside it.
    Conversion doc(WithFormatBlock({{27, 3, 7, 0x60, 65, 5, 6, 7, 9, 11, 0, 66}}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                {"SoFormat 8 2 1 0", "SoFormat 8 3 1 0", "SoChar 65", "SoSpecial 7",
                                 "SoSpecial 6", "SoSpecial 3", "SoSpecial 1", "SoFormat 8 2 0 0",
                                 "SoFormat 8 3 0 0", "SoChar 66"},
                                kEndOfInput}));
}

TEST(ReadLoop, EveryOtherByteIsAPlainCharacter) {
    // The values sit on both sides of the control bytes, such as 12 and 14 around 13, and 26 and
    // 28 around 27. 128 and 255 must arrive as positive numbers, not sign-extended.
    Conversion doc(WithFormatBlock({{1, 2, 3, 10, 12, 14, 26, 28, 127, 128, 255}}));
    doc.OpenOk();
    Lines chars;
    for (int c : {1, 2, 3, 10, 12, 14, 26, 28, 127, 128, 255})
        chars.push_back("SoChar " + std::to_string(c));
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, chars, kEndOfInput}));
}

TEST(ReadLoop, AttributesSwitchedOnAreSentAgainByTheNextCall) {
    // 0x40 switches on attribute 2 alone, and code 4 switches on attribute 4. The stop comes
    // before any plain character outside the escape, so both flags are still set when the second
    // call begins.
    Conversion doc(WithFormatBlock({{27, 3, 7, 0x40, 65, 27, 1, 4, 13}, {66}}));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(doc.Read(),
              Lines({"SoFormat 8 2 1 0", "SoFormat 8 4 1 0", "SoSpacing 3 240 0 0",
                     "SoFormat 13 0 0 0", "SoFormat 8 2 0 0", "SoChar 66", "SoBreak 2 0 -> 1"}));
    EXPECT_EQ(doc.saved().attrOn4, 1) << "only code 5 switches attribute 4 off";
}

// tabIndex 5 before the record; the record is the last of the document but
// one whose byte 13 stops the call.
struct AfterEmitCase {
    std::string name;
    Bytes record;
    // Either 0, when the record's end reset the index, or the 5 it started with.
    int16_t tabIndexAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AfterEmitCase; failures then show the case name instead of raw bytes.
void PrintTo(const AfterEmitCase &c, std::ostream *os) { *os << c.name; }

class AfterEmitTest : public ::testing::TestWithParam<AfterEmitCase> {};

TEST_P(AfterEmitTest, ResetsTheTabIndexWhenACharacterUsesUpItsRecord) {
    const AfterEmitCase &c = GetParam();
    // The closing 13 stops the read without touching tabIndex, so the value checked is the one the
    // tested record left.
    Conversion doc(WithFormatBlock({c.record, {13}}));
    doc.OpenOk();
    doc.saved().tabIndex = 5;
    doc.Read();
    EXPECT_EQ(doc.saved().tabIndex, c.tabIndexAfter);
}

// What counts is the byte that ends the record. In {65, 66} the 66 does, giving 0; in {65, 0} the
// 65 is not last and the 0 sends nothing, so 5 stays.
INSTANTIATE_TEST_SUITE_P(
    Table, AfterEmitTest,
    ::testing::Values(AfterEmitCase{"char_uses_up_record", {65, 66}, 0},
                      AfterEmitCase{"byte11_uses_up_record", {65, 11}, 0},
                      AfterEmitCase{"byte0_makes_none", {65, 0}, 5},
                      AfterEmitCase{"byte4_makes_none", {65, 4}, 5}, AfterEmitCase{"byte5", {5}, 0},
                      AfterEmitCase{"byte6", {6}, 0}, AfterEmitCase{"byte7", {7}, 0},
                      AfterEmitCase{"byte9", {9}, 0},
                      AfterEmitCase{"escape_last_makes_none", {65, 27, 1, 12}, 5}),
    CaseName());

TEST(ReadLoop, StopAt13KeepsTheTabIndex) {
    Conversion doc(WithFormatBlock({{65, 13}}));
    doc.OpenOk();
    doc.saved().tabIndex = 5;
    doc.Read();
    EXPECT_EQ(doc.saved().tabIndex, 5);
}

TEST(ReadLoop, StopMidRecordGoesOnInsideTheRecord) {
    // The bytes after the 13 are data of the same record: 0 is ignored, 6 a
    // non-breaking hyphen, then 66 and 67, not a record length of 6.
    Conversion doc(WithFormatBlock({{65, 13, 0, 6, 66, 67}}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 65", "SoBreak 1 0 -> 1"}}));
    // Four bytes into the second record: two of length, then 65 and 13.
    EXPECT_EQ(doc.Tell(), 9u + 4u);
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue,
                                {"SoSpecial 6", "SoChar 66", "SoChar 67", "SoBreak 2 0 -> 1"}}));
}

TEST(ReadLoop, StopAtTheLastByteLeavesTheStreamAtTheNextRecord) {
    Conversion doc(WithFormatBlock({{65, 13}, {66}}));
    doc.OpenOk();
    doc.Read();
    // All six bytes are used: length, 65, 13 and the two trailing bytes. Stopping short of the
    // trailer would make the next call take it for a record length.
    EXPECT_EQ(doc.Tell(), 9u + 6u);
}

TEST(ReadLoop, WithoutABreakRoutineEveryBreakStops) {
    Conversion doc(WithFormatBlock({{65, 13}, {66}}));
    doc.OpenOk();
    // With no routine there is no answer to wait for, so a break counts as a stop. Otherwise the
    // last read would ask at the end of the data forever.
    XfSetSoRtn(SoBreak, nullptr, doc.proc());
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 65"}}));
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 66"}}));
    EXPECT_EQ(doc.Read(), kDefaultPrologue);
}

TEST(ReadLoop, ReturnsZero) {
    Conversion doc(WithFormatBlock({{65, 13}}));
    doc.OpenOk();
    // Called directly because doc.Read() hands back the trace, not the return value. The first
    // call ends at 13 and the second at the end of the data; both give 0.
    EXPECT_EQ(XfStreamRead(doc.stream(), doc.proc()), 0);
    EXPECT_EQ(XfStreamRead(doc.stream(), doc.proc()), 0);
}

TEST(ReadLoop, ShortHostReadsGiveTheSameCalls) {
    Bytes document = WithFormatBlock({{27, 3, 7, 0x40, 65, 27, 3, 15, 0, 1, 13},
                                      {27, 4, 8, 3, 66, 67, 9, 68, 13},
                                      {27, 3, 10, 1, 44, 13}});
    Lines whole = RunDocument(document);
    // A limit of 1 splits every two-byte length and every escape across host reads; the larger
    // limits move the cuts to other places.
    for (uint32_t limit : {1u, 2u, 3u, 7u}) {
        RunOptions options;
        options.readLimit = limit;
        EXPECT_EQ(RunDocument(document, options), whole) << "read limit " << limit;
    }
}

}  // namespace
}  // namespace wordmarc::test
