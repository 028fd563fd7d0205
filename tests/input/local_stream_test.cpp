// SPDX-License-Identifier: MIT
// The local stream: byte reads over the host file's windows, refills,
// position and seek, and how it meets a host that misbehaves.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <tuple>

#include "src/input/local_stream.h"
#include "tests/input/stream_fixture.h"

namespace wordmarc::test {
namespace {

class LocalStreamTest : public StreamFixture, public ::testing::Test {};

// ---------------------------------------------------------------------------
// Whole files, whatever sizes the host's reads come in

class WholeFileTest : public StreamFixture,
                      public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

TEST_P(WholeFileTest, EveryByteOnceThenEndOfData) {
    auto [size, readLimit] = GetParam();
    file.SetReadLimit(readLimit);
    Open(Numbered(size));
    Bytes data = Numbered(size);
    for (uint32_t i = 0; i < size; ++i) {
        ASSERT_EQ(ReadStreamByte(stream), data[i]) << "offset " << i;
        ASSERT_EQ(TellStream(stream), i + 1);
    }
    EXPECT_EQ(Read(3), EndsOfData(3));
    EXPECT_EQ(TellStream(stream), size);
}

INSTANTIATE_TEST_SUITE_P(SizesAndReadLimits, WholeFileTest,
                         ::testing::Combine(::testing::Values(0u, 1u, 10u, 2047u, 2048u, 2049u,
                                                              5000u),
                                            ::testing::Values(0u, 1u, 100u, 2047u)));

// ---------------------------------------------------------------------------
// What the host is asked

TEST_F(LocalStreamTest, NewStreamStartsAtZeroWhereverTheHostFileStands) {
    file.SetPosition(5);
    Open(Numbered(20));
    EXPECT_EQ(TellStream(stream), 0u);
    EXPECT_EQ(ReadStreamByte(stream), 0);
    EXPECT_EQ(file.Log(), (Lines{"io tell -> 5", "io seek 0 0 -> 0", "io read 2048 -> 0 20"}));
}

TEST_F(LocalStreamTest, ShortReadsAreNotEndOfData) {
    file.SetReadSchedule({100, 50, 0});
    Open(Numbered(300));
    EXPECT_EQ(Read(150), Widen(Numbered(150)));
    EXPECT_EQ(ReadStreamByte(stream), kEndOfData);
    EXPECT_EQ(TellStream(stream), 150u);
    EXPECT_EQ(file.Log(), (Lines{"io tell -> 0", "io read 2048 -> 0 100", "io tell -> 100",
                                 "io read 2048 -> 0 50", "io tell -> 150", "io read 2048 -> 0 0"}));
}

TEST_F(LocalStreamTest, TheHostFileIsPutBackWhenItWasMovedBetweenRefills) {
    Open(Numbered(3000));
    Read(2048);
    file.SetPosition(7);
    file.ClearLog();
    EXPECT_EQ(ReadStreamByte(stream), Numbered(3000)[2048]);
    EXPECT_EQ(file.Log(), (Lines{"io tell -> 7", "io seek 0 2048 -> 0", "io read 2048 -> 0 952"}));
}

// ---------------------------------------------------------------------------
// Failing reads

struct FailingRead {
    const char *name;
    uint32_t size;                  // bytes in the file
    int failingCall;                // which read call fails
    std::optional<uint32_t> count;  // what the failing read writes as its count
    uint32_t delivered;             // bytes read before the end of data
};

class FailingReadTest : public StreamFixture, public ::testing::TestWithParam<FailingRead> {};

TEST_P(FailingReadTest, IsEndOfDataWhateverCountItWrote) {
    const FailingRead &c = GetParam();
    file.FailRead(c.failingCall, c.count);
    Open(Numbered(c.size));
    EXPECT_EQ(Read(c.delivered), Widen(Numbered(c.delivered)));
    EXPECT_EQ(ReadStreamByte(stream), kEndOfData);
    EXPECT_EQ(TellStream(stream), c.delivered);
    // The failure was not the end of the file: the next refill reads on.
    EXPECT_EQ(ReadStreamByte(stream), Numbered(c.size)[c.delivered]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingReadTest,
    ::testing::Values(FailingRead{"FirstWritesTheWholeFile", 10, 1, 10u, 0},
                      FailingRead{"FirstWritesNothing", 10, 1, std::nullopt, 0},
                      FailingRead{"FirstWritesAnAbsurdCount", 10, 1, 0xFFFFFFFFu, 0},
                      FailingRead{"SecondWritesAFullWindow", 3000, 2, 2048u, 2048}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(LocalStreamTest, FailingReadIsLoggedWithTheCountItWrote) {
    file.FailRead(1, 10);
    Open(Numbered(10));
    EXPECT_EQ(ReadStreamByte(stream), kEndOfData);
    EXPECT_EQ(file.Log(), (Lines{"io tell -> 0", "io read 2048 -> -1 10"}));
}

// A host that reports more bytes than a window holds gets no more than a
// window's worth believed: the stream never reads past its buffer.
TEST_F(LocalStreamTest, ReadReportingMoreThanTheWindowIsTakenAsAFullWindow) {
    file.SetOverReport(5000);
    Open(Numbered(4096));
    EXPECT_EQ(Read(2048), Widen(Numbered(2048)));
    EXPECT_EQ(TellStream(stream), 2048u);
    EXPECT_EQ(ReadStreamByte(stream), Numbered(4096)[2048]);
    Read(2047);
    EXPECT_EQ(ReadStreamByte(stream), kEndOfData);
    EXPECT_EQ(TellStream(stream), 4096u);
    EXPECT_EQ(file.Log(),
              (Lines{"io tell -> 0", "io read 2048 -> 0 7048", "io tell -> 2048",
                     "io read 2048 -> 0 7048", "io tell -> 4096", "io read 2048 -> 0 0"}));
}

// ---------------------------------------------------------------------------
// Seeks

struct SeekCase {
    const char *name;
    uint32_t size;  // bytes in the file; one byte has been read before the seek
    uint32_t target;
    bool callsHost;  // the target lies outside the window
};

class SeekTest : public StreamFixture, public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, InsideTheWindowCallsNothing) {
    const SeekCase &c = GetParam();
    Open(Numbered(c.size));
    ReadStreamByte(stream);
    file.ClearLog();
    EXPECT_EQ(SeekStream(stream, c.target), 0);
    EXPECT_EQ(TellStream(stream), c.target);
    if (c.callsHost) {
        EXPECT_EQ(file.Log(), (Lines{"io seek 0 " + std::to_string(c.target) + " -> 0"}));
    } else {
        EXPECT_EQ(file.Log(), Lines{});
    }
    uint16_t expected = c.target < c.size ? Numbered(c.size)[c.target] : kEndOfData;
    EXPECT_EQ(ReadStreamByte(stream), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekTest,
    ::testing::Values(SeekCase{"Ahead", 100, 50, false}, SeekCase{"Back", 100, 0, false},
                      SeekCase{"ToTheLastByte", 100, 99, false},
                      SeekCase{"ToTheEndOfTheData", 100, 100, true},
                      SeekCase{"BeyondTheEndOfTheData", 100, 1000, true},
                      SeekCase{"ToTheLastByteOfAFullWindow", 3000, 2047, false},
                      SeekCase{"JustPastAFullWindow", 3000, 2048, true}),
    [](const auto &p) { return std::string(p.param.name); });

class SeekAtEndOfDataTest : public StreamFixture, public ::testing::TestWithParam<uint32_t> {};

TEST_P(SeekAtEndOfDataTest, AlwaysCallsTheHost) {
    uint32_t target = GetParam();
    Open(Numbered(10));
    Read(11);
    file.ClearLog();
    EXPECT_EQ(SeekStream(stream, target), 0);
    EXPECT_EQ(file.Log(), (Lines{"io seek 0 " + std::to_string(target) + " -> 0"}));
    uint16_t expected = target < 10 ? Numbered(10)[target] : kEndOfData;
    EXPECT_EQ(ReadStreamByte(stream), expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, SeekAtEndOfDataTest, ::testing::Values(0u, 5u, 9u, 10u));

TEST_F(LocalStreamTest, FailedSeekLeavesTheStreamAtTheTarget) {
    file.FailSeek(1);
    Open(Numbered(3000));
    ReadStreamByte(stream);
    file.ClearLog();
    uint32_t target = 2500;
    EXPECT_EQ(XfStreamSeek(stream, &target), -1);
    uint32_t position = 0;
    EXPECT_EQ(XfStreamTell(stream, &position), 0);
    EXPECT_EQ(position, 2500u);
    // The next refill finds the host file elsewhere and seeks again.
    EXPECT_EQ(ReadStreamByte(stream), Numbered(3000)[2500]);
    EXPECT_EQ(file.Log(), (Lines{"io seek 0 2500 -> -1", "io tell -> 2048", "io seek 0 2500 -> 0",
                                 "io read 2048 -> 0 500"}));
}

// ---------------------------------------------------------------------------
// End of data

// However many reads are made at the end of the data, they return EndOfData
// and none of them takes a byte from the old window; data the file gains
// afterwards is read from where the data ended.
TEST_F(LocalStreamTest, ReadsAtEndOfDataNeverWrapIntoTheOldWindow) {
    Open(Numbered(10));
    Read(10);
    int notEnd = 0;
    for (int i = 0; i < 70000; ++i) notEnd += ReadStreamByte(stream) != kEndOfData;
    EXPECT_EQ(notEnd, 0);
    EXPECT_EQ(TellStream(stream), 10u);
    file.SetData(Numbered(15));
    EXPECT_EQ(Read(6), (std::vector<uint16_t>{10, 11, 12, 13, 14, kEndOfData}));
}

// The position at the end of the data is the end of the data itself, so a
// host that notes it and seeks back to it later reads what the file gained.
TEST_F(LocalStreamTest, PositionNotedAtEndOfDataFindsDataAddedLater) {
    Open(Numbered(10));
    Read(13);
    uint32_t noted = 0;
    XfStreamTell(stream, &noted);
    EXPECT_EQ(noted, 10u);
    file.SetData(Numbered(15));
    EXPECT_EQ(XfStreamSeek(stream, &noted), 0);
    EXPECT_EQ(Read(2), (std::vector<uint16_t>{10, 11}));
}

// A tell that writes nothing is taken as the host file standing where the
// window ends: no seek.
TEST_F(LocalStreamTest, TellThatWritesNothingMakesNoSeek) {
    file.SetTellWritesNothing(true);
    Open(Numbered(3000));
    EXPECT_EQ(Read(3001), [] {
        std::vector<uint16_t> expected = Widen(Numbered(3000));
        expected.push_back(kEndOfData);
        return expected;
    }());
    EXPECT_EQ(file.CountCalls(IoCall::Kind::Seek), 0);
}

// ---------------------------------------------------------------------------
// Creating and releasing

TEST_F(LocalStreamTest, LocalDownGivesBackTheHostFileWithoutCallingIt) {
    Open(Numbered(10));
    ReadStreamByte(stream);
    file.ClearLog();
    HostFile *returned = nullptr;
    XfLocalDown(stream, &returned);
    stream = nullptr;
    EXPECT_EQ(returned, file.host());
    EXPECT_EQ(file.Log(), Lines{});
    EXPECT_EQ(GetMemoryStats().frees, 1);
}

TEST_F(LocalStreamTest, LocalDownOfANullStreamGivesANullFile) {
    HostFile *returned = file.host();
    XfLocalDown(nullptr, &returned);
    EXPECT_EQ(returned, nullptr);
}

uint16_t MarkerChar(uint16_t, uint32_t, uint32_t) { return 7; }

TEST_F(LocalStreamTest, LocalUpWithoutMemoryGivesNullAndStillResetsEveryRoutine) {
    // The routines of a record that XfLocalUp has reset normally.
    FakeHostFile otherFile;
    FilterProc *reference = XfAllocProc();
    LocalStream *referenceStream = nullptr;
    XfLocalUp(otherFile.host(), &referenceStream, reference);

    for (int id = 1; id <= XfRoutineCount; ++id) {
        XfSetSoRtn(static_cast<int16_t>(id), reinterpret_cast<XfProc>(&MarkerChar), proc);
    }
    RefuseAllocation(1);
    LocalStream *noStream = referenceStream;  // anything but null
    XfLocalUp(file.host(), &noStream, proc);
    EXPECT_EQ(noStream, nullptr);
    EXPECT_EQ(GetMemoryStats().refusals, 1);
    for (int id = 1; id <= XfRoutineCount; ++id) {
        EXPECT_EQ(proc->routines[id - 1], reference->routines[id - 1]) << "id " << id;
        EXPECT_NE(proc->routines[id - 1], reinterpret_cast<XfProc>(&MarkerChar)) << "id " << id;
    }
    EXPECT_EQ(SendBreak(proc, BreakParagraph), 1);
    EXPECT_EQ(file.Log(), Lines{});

    HostFile *returned = nullptr;
    XfLocalDown(referenceStream, &returned);
    XfFreeProc(reference);
}

}  // namespace
}  // namespace wordmarc::test
