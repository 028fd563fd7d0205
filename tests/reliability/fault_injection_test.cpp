// SPDX-License-Identifier: MIT
// Faults a host can inject: reads that fail, short reads, seeks that fail,
// memory that runs out, a host that will not let the end of the data go, and
// a file that grows while the filter waits at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/reliability/documents.h"
#include "fuzz/filter_harness.h"
#include "src/input/local_stream.h"
#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"
#include "tests/support/run_document.h"

namespace wordmarc::test {
namespace {

using harness::Call;
using harness::Fault;
using harness::Plan;
using harness::Result;

Result RunPlan(const Bytes &doc, const Plan &plan) {
    Result result = harness::Run(doc.data(), doc.size(), plan);
    EXPECT_EQ(result.problems, std::vector<std::string>{});
    EXPECT_EQ(result.liveAfter, 0);
    return result;
}

bool IsEndOfInputRefusal(const Call &c) { return c.routine == SoBreak && c.a == 2 && c.c != 1; }

// --- Host reads that fail ----------------------------------------------

TEST(FailingRead, FirstReadMakesTheFileUnreadable) {
    Plan plan;
    plan.fault = Fault::kRead;
    plan.faultAt = 1;
    Result result = RunPlan(MixedDocument(10), plan);
    EXPECT_EQ(result.openResult, -1);
    EXPECT_TRUE(result.calls.empty());
    EXPECT_EQ(result.allocations, 2);
}

// A failed read is the end of the data for that moment only: a host that
// answers 0 to the end-of-input break it causes gets the rest of the
// document, exactly as if nothing had failed, with that one break added.
// The records here are as long as a read, so every read begins a record: a
// failure inside a record would cost a byte of its count, since every read
// there counts, data or not.  Read 1 is the open's.
class FailingReadMidway : public ::testing::TestWithParam<int> {};

TEST_P(FailingReadMidway, LosesNothingWhenTheHostWaits) {
    const Bytes doc = TextDocument(20, 300);
    Plan plain;
    plain.answers = {1};
    plain.readLimit = 300;
    Result expected = RunPlan(doc, plain);

    Plan failing = plain;
    failing.answers = {0, 1};
    failing.endOfInputRefusals = 1;
    failing.fault = Fault::kRead;
    failing.faultAt = GetParam();
    Result result = RunPlan(doc, failing);

    ASSERT_EQ(std::count_if(result.calls.begin(), result.calls.end(), IsEndOfInputRefusal), 1);
    std::vector<Call> without;
    std::copy_if(result.calls.begin(), result.calls.end(), std::back_inserter(without),
                 [](const Call &c) { return !IsEndOfInputRefusal(c); });
    for (size_t i = 0; i < without.size() && i < expected.calls.size(); ++i) {
        ASSERT_EQ(without[i], expected.calls[i]) << "call " << i;
    }
    EXPECT_EQ(without.size(), expected.calls.size());
    EXPECT_EQ(result.allocations, 2);
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingReadMidway, ::testing::Values(2, 3, 7, 12, 20));

// A failing read that writes a count: the count is not trusted.
TEST(FailingRead, CountWrittenByAFailedReadIsIgnored) {
    const Bytes doc = Document({{27, 3, 2, 0, 0}, {72, 105, 13}});
    FakeHostFile file(doc);
    file.SetReadLimit(4);
    file.FailRead(3, 2048);  // reads 1 and 2 are the open's
    RunOptions options;
    options.answers = {0, 1, 1};
    std::vector<std::string> lines = RunDocument(file, options);
    // The conversion's first read fails: the end of the data, for a moment.
    std::vector<std::string> head(lines.begin(), lines.begin() + 7);
    EXPECT_EQ(head,
              (std::vector<std::string>{"open 0", "SoSection 0 0 0", "read", "SoSpacing 3 240 0 0",
                                        "SoFormat 13 0 0 0", "SoBreak 2 0 -> 0", "SoChar 72"}));
}

// --- Short reads ---------------------------------------------------------

TEST(ShortReads, EverySizeGivesTheSameConversion) {
    const Bytes doc = MixedDocument(80);  // about 5 windows
    RunOptions full;
    full.answers = {1, 0, 0};
    const std::vector<std::string> expected = RunDocument(doc, full);
    for (uint32_t limit = 1; limit <= 2048; ++limit) {
        RunOptions options = full;
        options.readLimit = limit;
        ASSERT_EQ(RunDocument(doc, options), expected) << "read limit " << limit;
    }
}

TEST(ShortReads, WithResumptionGiveTheSameCallsAsAPlainHost) {
    const Bytes doc = MixedDocument(80);
    Plan plain;
    plain.answers = {1, 0};
    plain.plainLookAhead = true;
    Result expected = RunPlan(doc, plain);
    for (uint32_t limit : {1u, 2u, 3u, 5u, 64u, 511u, 1000u, 2047u, 2048u}) {
        Plan plan;
        plan.answers = plain.answers;
        plan.readLimit = limit;
        plan.resumeMask = 0xFFFFFFFF;
        Result result = RunPlan(doc, plan);
        ASSERT_GT(result.resumptions, 10u);
        EXPECT_EQ(result.calls, expected.calls) << "read limit " << limit;
        EXPECT_EQ(result.allocations, 2 * (1 + long{result.resumptions}));
    }
}

// --- Seeks that fail -------------------------------------------------------

TEST(FailingSeek, StreamStandsAtTheTargetAndTheNextRefillPutsTheFileRight) {
    Bytes data(6000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    FakeHostFile file(data);
    FilterProc *proc = XfAllocProc();
    LocalStream *stream = nullptr;
    XfLocalUp(file.host(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(ReadStreamByte(stream), data[0]);

    file.FailSeek(1);
    file.ClearLog();
    uint32_t target = 5000;
    EXPECT_EQ(XfStreamSeek(stream, &target), -1);
    uint32_t told = 0;
    XfStreamTell(stream, &told);
    EXPECT_EQ(told, 5000u);
    EXPECT_EQ(file.position(), 2048u);  // the failed seek left the host file alone

    EXPECT_EQ(ReadStreamByte(stream), data[5000]);
    EXPECT_EQ(file.Log(),
              (std::vector<std::string>{"io seek 0 5000 -> -1", "io tell -> 2048",
                                        "io seek 0 5000 -> 0", "io read 2048 -> 0 1000"}));
    HostFile *back = nullptr;
    XfLocalDown(stream, &back);
    XfFreeProc(proc);
}

// A resumption whose seek fails still goes on from the saved position.
TEST(FailingSeek, ResumptionThroughAFailedSeekLosesNothing) {
    const Bytes doc = MixedDocument(60);
    Plan plain;
    plain.plainLookAhead = true;
    Result expected = RunPlan(doc, plain);
    for (int n : {1, 2, 5, 30}) {
        Plan plan;
        plan.readLimit = 700;
        plan.resumeMask = 0xFFFFFFFF;
        plan.fault = Fault::kSeek;
        plan.faultAt = n;
        Result result = RunPlan(doc, plan);
        EXPECT_EQ(result.calls, expected.calls) << "seek " << n;
    }
}

// --- Memory exhausted --------------------------------------------------------

uint16_t CountingChar(uint16_t, uint32_t, uint32_t) { return 0; }

TEST(MemoryExhausted, RecordRefused) {
    ResetMemoryStats();
    RefuseAllocation(1);
    EXPECT_EQ(XfAllocProc(), nullptr);
    EXPECT_EQ(GetMemoryStats().refusals, 1);
    EXPECT_EQ(GetMemoryStats().live, 0);
}

TEST(MemoryExhausted, StreamRefusedStillResetsTheRoutines) {
    ResetMemoryStats();
    FakeHostFile file(Document({{27, 3, 2, 0, 0}}));
    FilterProc *proc = XfAllocProc();
    ASSERT_NE(proc, nullptr);
    for (int id = 1; id <= XfRoutineCount; ++id) {
        XfSetSoRtn(static_cast<int16_t>(id), reinterpret_cast<XfProc>(&CountingChar), proc);
    }
    RefuseAllocation(1);
    LocalStream *stream = reinterpret_cast<LocalStream *>(&file);
    XfLocalUp(file.host(), &stream, proc);
    EXPECT_EQ(stream, nullptr);
    for (int id = 1; id <= XfRoutineCount; ++id) {
        EXPECT_EQ(proc->routines[id - 1], NoOpFor(id)) << "slot " << id;
    }
    XfFreeProc(proc);
    EXPECT_EQ(GetMemoryStats().live, 0);
    EXPECT_EQ(GetMemoryStats().badHandles, 0);
}

// Refusing each allocation of a conversion with resumptions in turn: the
// host stops cleanly there and nothing is left allocated.
TEST(MemoryExhausted, EachAllocationOfAResumedConversion) {
    const Bytes doc = MixedDocument(6);
    Plan plan;
    plan.resumeMask = 0xFFFFFFFF;
    ResetMemoryStats();
    Result full = RunPlan(doc, plan);
    ASSERT_GT(full.allocations, 6);
    for (long n = 1; n <= full.allocations; ++n) {
        ResetMemoryStats();
        RefuseAllocation(n);
        Result result = harness::Run(doc.data(), doc.size(), plan);
        EXPECT_EQ(GetMemoryStats().refusals, 1) << "allocation " << n;
        EXPECT_EQ(result.liveAfter, 0) << "allocation " << n;
        EXPECT_EQ(result.allocations, n - 1) << "allocation " << n;
        EXPECT_EQ(GetMemoryStats().badHandles, 0);
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_NE(result.problems[0].find("memory refused"), std::string::npos);
    }
    ResetMemoryStats();
}

// --- A host that will not let the end of the data go ------------------------

TEST(EndOfInput, HundredThousandRefusalsThenStop) {
    const Bytes doc = Document({{27, 3, 2, 0, 0}, {72, 105}});
    std::vector<uint16_t> answers(100000, 0);
    answers.push_back(1);
    RunOptions options;
    options.answers = answers;
    std::vector<std::string> lines = RunDocument(doc, options);
    std::vector<std::string> expected = {
        "open 0",    "SoSection 0 0 0", "read", "SoSpacing 3 240 0 0", "SoFormat 13 0 0 0",
        "SoChar 72", "SoChar 105"};
    expected.insert(expected.end(), 100000, "SoBreak 2 0 -> 0");
    expected.push_back("SoBreak 2 0 -> 1");
    EXPECT_EQ(lines, expected);
}

// --- A file that grows while the host waits at its end ------------------

TEST(GrowingFile, DataAddedAfterTheEndIsRead) {
    const Bytes start = Document({{27, 3, 2, 0, 0}, {72, 105}});
    const Bytes added = Document({{33, 13}, {63}});
    for (uint32_t limit : {0u, 1u, 5u}) {
        Plan plan;
        plan.answers = {0, 1};
        plan.endOfInputRefusals = 1;
        plan.readLimit = limit;
        bool grown = false;
        plan.onBreak = [&](uint16_t kind, FakeHostFile &file) {
            if (kind == BreakEndOfInput && !grown) {
                file.Append(added);
                grown = true;
            }
        };
        Result result = RunPlan(start, plan);
        std::vector<Call> chars;
        for (const Call &c : result.calls) {
            if (c.routine == SoChar) chars.push_back(c);
        }
        EXPECT_EQ(chars, (std::vector<Call>{{SoChar, 72, 0, 0, 0},
                                            {SoChar, 105, 0, 0, 0},
                                            {SoChar, 33, 0, 0, 0},
                                            {SoChar, 63, 0, 0, 0}}))
            << "read limit " << limit;
        EXPECT_EQ(result.readCalls, 2u);
    }
}

}  // namespace
}  // namespace wordmarc::test
