// SPDX-License-Identifier: MIT
// The instance record and the setup entry points: allocation and release,
// installing routines and user values, copying the saved state.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "src/interface/filter_proc.h"
#include "tests/support/fake_host_file.h"
#include "tests/support/memory_seam.h"
#include "tests/support/recording_host.h"

namespace wordmarc::test {
namespace {

using Lines = std::vector<std::string>;

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMemoryStats();
        proc = XfAllocProc();
        ASSERT_NE(proc, nullptr);
    }
    void TearDown() override {
        XfFreeProc(proc);
        EXPECT_EQ(GetMemoryStats().live, 0);
        EXPECT_EQ(GetMemoryStats().badHandles, 0);
    }

    uint8_t *Bytes() { return reinterpret_cast<uint8_t *>(proc); }

    FilterProc *proc = nullptr;
};

// ---------------------------------------------------------------------------
// Allocation and release

TEST_F(SetupTest, AllocProcGivesOneZeroFilledBlock) {
    EXPECT_EQ(GetMemoryStats().allocations, 1);
    EXPECT_EQ(GetMemoryStats().live, 1);
    FilterProc copy;
    std::memcpy(&copy, proc, sizeof copy);
    copy.memHandle = nullptr;
    std::array<uint8_t, sizeof(FilterProc)> zero{};
    EXPECT_EQ(std::memcmp(&copy, zero.data(), sizeof copy), 0);
}

TEST_F(SetupTest, FreeProcReleasesTheBlock) {
    XfFreeProc(proc);
    proc = nullptr;
    EXPECT_EQ(GetMemoryStats().frees, 1);
    EXPECT_EQ(GetMemoryStats().live, 0);
}

TEST_F(SetupTest, AllocProcWithoutMemoryGivesNull) {
    RefuseAllocation(1);
    EXPECT_EQ(XfAllocProc(), nullptr);
    EXPECT_EQ(GetMemoryStats().refusals, 1);
    EXPECT_EQ(GetMemoryStats().live, 1);  // only the fixture's record
}

TEST_F(SetupTest, FreeProcLeavesARecordWithoutHandleAlone) {
    auto *unowned = new FilterProc{};
    XfFreeProc(unowned);
    XfFreeProc(nullptr);
    EXPECT_EQ(GetMemoryStats().frees, 0);
    EXPECT_EQ(GetMemoryStats().badHandles, 0);
    delete unowned;
}

// ---------------------------------------------------------------------------
// Routine slots

void Marker() {}

struct SlotCase {
    const char *name;
    int16_t id;
    int slot;  // the slot that changes; -1: nothing changes
};

class SetSoRtnTest : public SetupTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SetSoRtnTest, ChangesOnlyTheSlotOfItsId) {
    const SlotCase &c = GetParam();
    std::vector<uint8_t> before(Bytes(), Bytes() + sizeof(FilterProc));
    XfSetSoRtn(c.id, &Marker, proc);
    if (c.slot >= 0) {
        EXPECT_EQ(proc->routines[c.slot], &Marker);
        proc->routines[c.slot] = nullptr;  // as it was in the zero-filled record
    }
    EXPECT_EQ(std::vector<uint8_t>(Bytes(), Bytes() + sizeof(FilterProc)), before);
}

INSTANTIATE_TEST_SUITE_P(Ids, SetSoRtnTest,
                         ::testing::Values(SlotCase{"Zero", 0, -1}, SlotCase{"MinusOne", -1, -1},
                                           SlotCase{"OnePastTheLast", 103, -1},
                                           SlotCase{"Lowest", INT16_MIN, -1},
                                           SlotCase{"Highest", INT16_MAX, -1},
                                           SlotCase{"First", 1, 0}, SlotCase{"Break", SoBreak, 4},
                                           SlotCase{"Last", 102, 101}),
                         [](const auto &p) { return std::string(p.param.name); });

// Calls each of the seven routines once through the record, as the filter
// does, and returns SoBreak's answer.
uint16_t CallAll(const FilterProc *proc) {
    TabStopRecord stop{TabStopAligned, 46, 32, 1440};
    SendChar(proc, 72);
    SendSpecial(proc, 1);
    SendTabStop(proc, &stop);
    uint16_t answer = SendBreak(proc, BreakParagraph);
    SendSection(proc);
    SendSpacing(proc, 240);
    SendFormat(proc, FormatIndent, 288, 0);
    return answer;
}

// What CallAll records with every routine installed, by id; SoBreak is
// answered 0 so that a stand-in's answer shows.
const std::vector<std::pair<int16_t, std::string>> kLineOf = {{SoChar, "SoChar 72"},
                                                              {SoSpecial, "SoSpecial 1"},
                                                              {SoTabStop, "SoTabStop 4 46 32 1440"},
                                                              {SoBreak, "SoBreak 1 0 -> 0"},
                                                              {SoSection, "SoSection 0 0 0"},
                                                              {SoSpacing, "SoSpacing 3 240 0 0"},
                                                              {SoFormat, "SoFormat 13 288 0 0"}};

class NullRoutineTest : public SetupTest, public ::testing::WithParamInterface<int16_t> {};

// A null routine puts a stand-in of the slot's own type in its place; the
// stand-in for SoBreak answers 1, so reading still stops at each break.
TEST_P(NullRoutineTest, InstallsAStandInThatDoesNothing) {
    int16_t id = GetParam();
    RecordingHost host;
    host.SetAnswers({0});
    host.Install(proc);
    XfSetSoRtn(id, nullptr, proc);
    uint16_t answer = CallAll(proc);
    Lines expected;
    for (const auto &[lineId, line] : kLineOf) {
        if (lineId != id) expected.push_back(line);
    }
    EXPECT_EQ(host.lines(), expected);
    EXPECT_EQ(answer, id == SoBreak ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(TheSevenRoutines, NullRoutineTest,
                         ::testing::Values(SoChar, SoSpecial, SoTabStop, SoBreak, SoSection,
                                           SoSpacing, SoFormat));

// XfLocalUp puts stand-ins into every slot: routines installed before it
// are gone, the user values stay.
TEST_F(SetupTest, LocalUpResetsTheRoutinesAndKeepsTheUserValues) {
    RecordingHost host;
    host.Install(proc);
    FakeHostFile file;
    LocalStream *stream = nullptr;
    XfLocalUp(file.host(), &stream, proc);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(CallAll(proc), 1);
    EXPECT_EQ(host.lines(), Lines{});
    EXPECT_EQ(proc->user1, RecordingHost::kUser1);
    EXPECT_EQ(proc->user2, RecordingHost::kUser2);
    for (int id = 1; id <= XfRoutineCount; ++id) {
        EXPECT_NE(proc->routines[id - 1], nullptr) << "id " << id;
    }
    HostFile *returned = nullptr;
    XfLocalDown(stream, &returned);
}

// ---------------------------------------------------------------------------
// The saved state

constexpr std::size_t kGuard = 16;

TEST_F(SetupTest, GetDataCopiesTheFirst160BytesOfTheRecord) {
    for (std::size_t i = 0; i < SavedStateSize + kGuard; ++i) Bytes()[i] = static_cast<uint8_t>(i);
    std::array<uint8_t, SavedStateSize + kGuard> buffer;
    buffer.fill(0xEE);
    XfGetData(buffer.data(), proc);
    for (std::size_t i = 0; i < SavedStateSize; ++i) {
        ASSERT_EQ(buffer[i], static_cast<uint8_t>(i)) << "byte " << i;
    }
    for (std::size_t i = SavedStateSize; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written past the saved state";
    }
}

TEST_F(SetupTest, SetDataOverwritesTheFirst160BytesOfTheRecordOnly) {
    std::memset(Bytes(), 0x5A, SavedStateSize + kGuard);
    std::array<uint8_t, SavedStateSize + kGuard> buffer;
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i + 1);
    XfSetData(buffer.data(), proc);
    EXPECT_EQ(std::memcmp(Bytes(), buffer.data(), SavedStateSize), 0);
    for (std::size_t i = SavedStateSize; i < SavedStateSize + kGuard; ++i) {
        ASSERT_EQ(Bytes()[i], 0x5A) << "byte " << i << " of the record changed";
    }
}

// State copied out of one record and into another makes the second read on
// exactly as the first would; tabPos is not part of it.
TEST_F(SetupTest, StateMovesBetweenRecordsOfTheSameDocument) {
    FilterProc *other = XfAllocProc();
    other->saved.rulerPos = 1234;
    other->saved.attrOn4 = 1;
    other->saved.spacing = 3;
    other->saved.indent = -288;
    other->saved.alignChars[99] = 46;
    other->saved.alignedBits[12] = 0x80;
    other->tabPos[0] = 17;
    std::array<uint8_t, SavedStateSize> state;
    XfGetData(state.data(), other);
    XfSetData(state.data(), proc);
    EXPECT_EQ(std::memcmp(&proc->saved, &other->saved, sizeof proc->saved), 0);
    EXPECT_EQ(proc->tabPos[0], 0);
    XfFreeProc(other);
}

}  // namespace
}  // namespace wordmarc::test
