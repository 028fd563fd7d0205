// SPDX-License-Identifier: MIT
// Tab rulers: read from a format block, reported, and read again from the
// file at the start of every read call.
#include <gtest/gtest.h>

#include "tests/support/run_document.h"
#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

Bytes FormatBlock(const Bytes &subBlocks) { return Record(Cat({{27, 3, 2, 0, 0}, subBlocks})); }

const Bytes kThreeStops = {1, 3, 0, 10, 0, 20, 0, 30};
const Lines kThreeStopReport = Ruler({PlainStop(10), PlainStop(20), PlainStop(30)});

Bytes Entries(int n) {
    Bytes entries;
    for (int i = 0; i < n; ++i) {
        entries.push_back(0);
        entries.push_back(static_cast<uint8_t>(i + 1));
    }
    return entries;
}

TEST(Ruler, IsStoredAndReportedPlain) {
    Conversion doc(FormatBlock(kThreeStops));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kThreeStopReport, kEndOfInput}));
    const int32_t *tabPos = doc.proc()->tabPos;
    EXPECT_EQ(tabPos[0], 10);
    EXPECT_EQ(tabPos[1], 20);
    EXPECT_EQ(tabPos[2], 30);
    EXPECT_EQ(tabPos[3], -1);
    EXPECT_EQ(doc.saved().rulerPos, 8u) << "the offset of the ruler's count byte";
}

TEST(Ruler, CountZeroReportsTheStopsHeld) {
    Conversion doc(FormatBlock(Cat({kThreeStops, {1, 0}})));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, kThreeStopReport, kThreeStopReport, kEndOfInput}));
    EXPECT_EQ(doc.saved().rulerPos, 16u);
}

TEST(Ruler, CountZeroBeforeAnyRulerReportsNoStops) {
    Conversion doc(FormatBlock({1, 0}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, Ruler({}), kEndOfInput}));
}

TEST(Ruler, HighestColumnIsAColumnNotAnEnd) {
    Conversion doc(FormatBlock({1, 2, 255, 255, 0, 1}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, Ruler({"SoTabStop 1 0 32 9437040", PlainStop(1)}),
                                kEndOfInput}));
}

TEST(Ruler, KeepsTheFirst100EntriesAndReadsPastTheRest) {
    Conversion doc(FormatBlock(Cat({{1, 120}, Entries(120), {8, 0, 0, 3}})));
    doc.OpenOk();
    Lines report{"SoFormat 21 0 0 0"};
    for (int i = 0; i < 100; ++i) report.push_back(PlainStop(i + 1));
    report.push_back("SoFormat 23 0 0 0");
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, report, {"SoSpacing 3 360 0 0"}, kEndOfInput}));
}

TEST(Ruler, ExactlyOneHundredEntriesHaveNoEndMark) {
    Conversion doc(FormatBlock(Cat({{1, 100}, Entries(100)})));
    doc.OpenOk();
    Lines lines = doc.Read();
    EXPECT_EQ(lines.size(), kDefaultPrologue.size() + 102 + 1);
    EXPECT_EQ(doc.proc()->tabPos[99], 100);
}

TEST(Ruler, CutOffInsideItsEntries) {
    // The missing bytes count as -1 each: -1 * 256 + -1.
    Conversion doc(Bytes{0, 40, 27, 3, 2, 0, 0, 1, 3, 0, 10});
    doc.OpenOk();
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue,
                    Ruler({PlainStop(10), "SoTabStop 1 0 32 -37008", "SoTabStop 1 0 32 -37008"}),
                    kEndOfInput}));
    EXPECT_EQ(doc.proc()->tabPos[1], -257);
    EXPECT_EQ(doc.proc()->tabPos[3], -1);
}

TEST(Ruler, CountCutOffEmptiesTheTable) {
    Conversion doc(Cat({FormatBlock(kThreeStops), Bytes{0, 40, 27, 3, 2, 0, 0, 1}}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kThreeStopReport, Ruler({}), kEndOfInput}));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(doc.proc()->tabPos[i], -1) << i;
}

// Ruler entries that lie in the window are taken from it at once, all but
// the last byte; one-byte reads never leave them there.  Both must give the
// same calls, for rulers read in a format block and re-read at every read
// call, whole, cut off by the end of the data, and with the ruler running
// past its record.
TEST(Ruler, EntriesFromTheWindowGiveTheCallsOfByteByByteReading) {
    std::vector<Bytes> documents;
    for (int n : {1, 2, 3, 7, 100, 120}) {
        documents.push_back(Cat({FormatBlock(Cat({{1, static_cast<uint8_t>(n)}, Entries(n)})),
                                 Record({65, 13}), Record({66, 13, 67})}));
        Bytes cut = FormatBlock(Cat({{1, static_cast<uint8_t>(n)}, Entries(n)}));
        cut.resize(cut.size() - 3);  // the last entry's low byte and the trailer are missing
        documents.push_back(cut);
        documents.push_back(
            Cat({Record(Cat({{27, 3, 2, 0, 0, 1, static_cast<uint8_t>(n + 2)}, Entries(n)})),
                 Record({65, 13}), Record({66})}));
    }
    for (std::size_t i = 0; i < documents.size(); ++i) {
        RunOptions whole;
        RunOptions byteByByte;
        byteByByte.readLimit = 1;
        EXPECT_EQ(RunDocument(documents[i], whole), RunDocument(documents[i], byteByByte))
            << "document " << i;
    }
}

TEST(RestoreRuler, ReReadsTheRulerAtTheStartOfEveryCall) {
    Conversion doc(
        Cat({FormatBlock(kThreeStops), Record({65, 13}), Record({66, 13}), Record({67})}));
    doc.OpenOk();
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, kThreeStopReport, {"SoChar 65", "SoBreak 1 0 -> 1"}}));
    // Both seeks of the re-read stay inside the window: the host is asked
    // for nothing but the refill at the end of the data.
    doc.file().ClearLog();
    EXPECT_EQ(doc.Read(),
              Join({kDefaultPrologue, kThreeStopReport, {"SoChar 66", "SoBreak 1 0 -> 1"}}));
    EXPECT_EQ(doc.file().CountCalls(IoCall::Kind::Seek), 0);
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kThreeStopReport, {"SoChar 67"}, kEndOfInput}));
    EXPECT_EQ(doc.file().CountCalls(IoCall::Kind::Seek), 0);
}

TEST(RestoreRuler, ReReadsALongRulerWholeAndComesBack) {
    // 120 entries: the re-read counts all 240 bytes out, keeps 100 stops,
    // and the call goes on at the record after the stop.
    Conversion doc(
        Cat({FormatBlock(Cat({{1, 120}, Entries(120)})), Record({65, 13}), Record({66})}));
    doc.OpenOk();
    Lines report{"SoFormat 21 0 0 0"};
    for (int i = 0; i < 100; ++i) report.push_back(PlainStop(i + 1));
    report.push_back("SoFormat 23 0 0 0");
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, report, {"SoChar 65", "SoBreak 1 0 -> 1"}}));
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, report, {"SoChar 66"}, kEndOfInput}));
}

TEST(RestoreRuler, ReportsPlainEvenWithMarks) {
    Conversion doc(Cat({FormatBlock(kThreeStops), Record({65, 13}), Record({66})}));
    doc.OpenOk();
    doc.Read();
    doc.saved().alignedBits[0] = 0x07;
    doc.saved().alignChars[0] = '.';
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kThreeStopReport, {"SoChar 66"}, kEndOfInput}));
    EXPECT_EQ(doc.saved().alignedBits[0], 0x07) << "marks are kept";
    EXPECT_EQ(doc.saved().alignChars[0], '.');
}

TEST(RestoreRuler, RemembersACountZeroRulerWithTheStopsHeld) {
    // rulerPos ends at the count-0 ruler; the record that read the first one
    // still holds its stops.
    Conversion doc(Cat({FormatBlock(Cat({kThreeStops, {1, 0}})), Record({65, 13}), Record({66})}));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, kThreeStopReport, {"SoChar 66"}, kEndOfInput}));
}

TEST(RestoreRuler, WithoutARulerClearsTheTables) {
    // An alignment table in the first call; the second starts with rulerPos 0.
    Conversion doc(Cat({FormatBlock({7, 1, 0, '.'}), Record({65, 13}), Record({66})}));
    doc.OpenOk();
    doc.Read();
    EXPECT_EQ(doc.saved().alignChars[0], '.');
    doc.saved().alignedBits[3] = 0x10;
    for (int32_t &column : doc.proc()->tabPos) column = 7;
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, {"SoChar 66"}, kEndOfInput}));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(doc.saved().alignChars[i], 0) << i;
        EXPECT_EQ(doc.proc()->tabPos[i], 0) << i;
    }
    for (int i = 0; i < 13; ++i) EXPECT_EQ(doc.saved().alignedBits[i], 0) << i;
}

TEST(RestoreRuler, PositionPastTheDataReportsNoStopsAndReadsOnFromWhereItWas) {
    Conversion doc(Cat({FormatBlock(kThreeStops), Record({65, 13}), Record({66})}));
    doc.OpenOk();
    doc.Read();
    doc.saved().rulerPos = 5000;
    EXPECT_EQ(doc.Read(), Join({kDefaultPrologue, Ruler({}), {"SoChar 66"}, kEndOfInput}));
}

TEST(RestoreRuler, LeavesTheStreamAndTheFramingAsTheyWere) {
    // The re-read reads two bytes after the ruler as its trailer; the call
    // must still start at the record after the stop.
    Conversion doc(
        Cat({FormatBlock(Cat({kThreeStops, {8, 0, 0, 4}})), Record({65, 13}), Record({66, 67})}));
    doc.OpenOk();
    doc.Read();
    uint32_t before = doc.Tell();
    EXPECT_EQ(doc.Read(), Join({{"SoSpacing 3 480 0 0", "SoFormat 13 0 0 0"},
                                kThreeStopReport,
                                {"SoChar 66", "SoChar 67"},
                                kEndOfInput}));
    EXPECT_GT(doc.Tell(), before);
}

}  // namespace
}  // namespace wordmarc::test
