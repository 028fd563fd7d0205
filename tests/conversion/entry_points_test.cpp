// SPDX-License-Identifier: MIT
// The entry-point table and the information items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/conversion/conversion.h"

namespace wordmarc::test {
namespace {

// Checks which bytes and table slots the conversion entry points write, and which they leave
// alone. The table tests fill an array with a sentinel function pointer, call XfGetRtns with a
// count, then compare the slots it must write and the ones it must not. The information tests do
// the same with a patterned buffer and XfGetInfo, where a return of 1 goes with a written item and
// 0 with an untouched buffer. The last test pins the entry points that return zero whatever they
// are given.
void Sentinel() {}
const XfProc kSentinel = &Sentinel;

// Brings functions of different signatures to one pointer type so that they can share a vector and
// be compared. The results are only compared here, never called.
template <typename Entry>
XfProc P(Entry entry) {
    return reinterpret_cast<XfProc>(entry);
}

// What slots 0 to 17 must hold.
std::vector<XfProc> FixedSlots() {
    // The position in this list is the slot number, so the order matters. Slots 15 and 16 are
    // expected to be written as null, not skipped.
    return {P(&XfStreamOpen), P(&XfStreamSection),   P(&XfStreamRead),  P(&XfStreamTell),
            P(&XfStreamSeek), P(&XfGetInfo),         P(&XfGetData),     P(&XfSetData),
            P(&XfLocalUp),    P(&XfLocalDown),       P(&XfAllocProc),   P(&XfFreeProc),
            P(&XfSetUser),    P(&XfSetSoRtn),        P(&XfStreamClose), nullptr,
            nullptr,          P(&XfStreamReadRecord)};
}

struct TableCase {
    std::string name;
    uint16_t count;
    std::vector<XfProc> beyond17;  // slots from 18 on that must be written
};

void PrintTo(const TableCase &c, std::ostream *os) { *os << c.name; }

class GetRtnsTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(GetRtnsTest, WritesItsSlotsAndLeavesTheRestAlone) {
    const TableCase &c = GetParam();
    XfProc table[40];
    // The sentinel is not null, so a slot that was set to null can be told from one that was never
    // written.
    for (XfProc &slot : table) slot = kSentinel;
    XfGetRtns(table, c.count);
    std::vector<XfProc> fixed = FixedSlots();
    for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(table[i], fixed[i]) << "slot " << i;
    for (std::size_t i = 0; i < c.beyond17.size(); ++i) {
        EXPECT_EQ(table[18 + i], c.beyond17[i]) << "slot " << 18 + i;
    }
    // With count 22 the four extra entries fill slots 18 to 21, so 22 to 39 must still hold the
    // sentinel. Count 65535 expects the same, which shows that a huge count does not run on past
    // slot 21.
    for (std::size_t i = 18 + c.beyond17.size(); i < 40; ++i) {
        EXPECT_EQ(table[i], kSentinel) << "slot " << i << " was touched";
    }
}

// Count 0 still expects slots 0 to 17. Counts 19 and 21 both add slot 18 alone, and the three
// nulls appear only from 22.
INSTANTIATE_TEST_SUITE_P(
    Table, GetRtnsTest,
    ::testing::Values(
        TableCase{"count_0", 0, {}}, TableCase{"count_18", 18, {}},
        TableCase{"count_19", 19, {P(&XfDoSpecial)}}, TableCase{"count_21", 21, {P(&XfDoSpecial)}},
        TableCase{"count_22", 22, {P(&XfDoSpecial), nullptr, nullptr, nullptr}},
        TableCase{"count_40", 40, {P(&XfDoSpecial), nullptr, nullptr, nullptr}},
        TableCase{"count_65535", 65535, {P(&XfDoSpecial), nullptr, nullptr, nullptr}}),
    CaseName());

struct InfoCase {
    std::string name;
    uint16_t item;
    std::vector<uint8_t> value;  // the bytes written, in host byte order
};

void PrintTo(const InfoCase &c, std::ostream *os) { *os << c.name; }

// Copying the integer's own bytes keeps the expected value right on either byte order. The
// vector's length also tells the test how wide the item is.
std::vector<uint8_t> U16(uint16_t v) {
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &v, 2);
    return bytes;
}
std::vector<uint8_t> U32(uint32_t v) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
}

class GetInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetInfoTest, WritesTheItemAndNothingAfterIt) {
    const InfoCase &c = GetParam();
    uint8_t out[16];
    std::memset(out, 0xAB, sizeof(out));
    EXPECT_EQ(XfGetInfo(out, c.item), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + c.value.size()), c.value);
    for (std::size_t i = c.value.size(); i < sizeof(out); ++i) EXPECT_EQ(out[i], 0xAB) << i;
}

// Items 8 and 9 are absent because their text changes with the build; they have tests of their own
// below.
INSTANTIATE_TEST_SUITE_P(
    Table, GetInfoTest,
    ::testing::Values(InfoCase{"saved_state_size", 1, U16(160)}, InfoCase{"item2", 2, U16(580)},
                      InfoCase{"item3", 3, U16(0)}, InfoCase{"item4", 4, U16(400)},
                      InfoCase{"item5", 5, U16(440)}, InfoCase{"item6", 6, U16(1)},
                      InfoCase{"type_ids", 7, U16(1018)}, InfoCase{"item10", 10, U16(0)},
                      InfoCase{"item11", 11, U16(0)}, InfoCase{"item12", 12, U32(0x12345678)},
                      InfoCase{"item13", 13, U32(0)}),
    CaseName());

TEST(GetInfo, OtherItemsWriteNothing) {
    // 0 and 14 lie just outside the range of items 1 to 13 that the other tests cover.
    for (uint16_t item : {0, 14, 15, 255, 65535}) {
        uint8_t out[16];
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_EQ(XfGetInfo(out, item), 0) << item;
        for (uint8_t byte : out) EXPECT_EQ(byte, 0xAB) << item;
    }
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

TEST(GetInfo, BuildDateIsMonthDayYear) {
    char out[16];
    std::memset(out, '#', sizeof(out));
    ASSERT_EQ(XfGetInfo(out, 8), 1);
    std::string date(out, 11);
    EXPECT_EQ(out[11], '\0');
    EXPECT_EQ(out[12], '#');
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::size_t month = months.find(date.substr(0, 3));
    // The remainder check rejects a match that straddles two names: "anF" is found at 1, while
    // "Feb" is found at 3.
    EXPECT_TRUE(month != std::string::npos && month % 3 == 0) << date;
    EXPECT_EQ(date[3], ' ');
    // A day below 10 may be padded with a space instead of a zero.
    EXPECT_TRUE(date[4] == ' ' || Digit(date[4])) << date;
    EXPECT_TRUE(Digit(date[5])) << date;
    EXPECT_EQ(date[6], ' ');
    EXPECT_TRUE(Digit(date[7]) && Digit(date[8]) && Digit(date[9]) && Digit(date[10])) << date;
}

TEST(GetInfo, BuildTimeIsHoursMinutesSeconds) {
    char out[16];
    std::memset(out, '#', sizeof(out));
    ASSERT_EQ(XfGetInfo(out, 9), 1);
    std::string time(out, 8);
    EXPECT_EQ(out[8], '\0');
    EXPECT_EQ(out[9], '#');
    for (int i : {0, 1, 3, 4, 6, 7}) EXPECT_TRUE(Digit(time[i])) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    EXPECT_LT(std::stoi(time.substr(0, 2)), 24);
    EXPECT_LT(std::stoi(time.substr(3, 2)), 60);
    // The bound is 61 so that a leap second, written as 60, passes.
    EXPECT_LT(std::stoi(time.substr(6, 2)), 61);
}

TEST(NoOpEntryPoints, TakeAnyArgumentsAndReturnZero) {
    int dummy = 0;
    EXPECT_EQ(XfStreamClose(), 0);
    EXPECT_EQ(XfStreamClose(&dummy, &dummy), 0);
    EXPECT_EQ(XfStreamReadRecord(&dummy, 1, 2), 0);
    EXPECT_EQ(XfDoSpecial(&dummy, 3, &dummy), 0);
    EXPECT_EQ(XfGetSectionData(&dummy, &dummy), 0);
    EXPECT_EQ(XfSetSectionData(&dummy), 0);
    // The calls above were given this variable's address, so a zero here shows that none of them
    // left a changed value in it.
    EXPECT_EQ(dummy, 0);
}

}  // namespace
}  // namespace wordmarc::test
