// SPDX-License-Identifier: MIT
// Bounded work: the filter allocates its two blocks per document whatever
// the size, and its output calls and host file calls grow linearly with the
// document.  Checked by counting over generated documents, never by timing:
// each family is converted at two sizes, and the counts must stay within the
// stated bounds (filter_harness.h) and grow no faster than the size.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/reliability/documents.h"
#include "fuzz/filter_harness.h"
#include "tests/support/memory_seam.h"

namespace wordmarc::test {
namespace {

using harness::Plan;
using harness::Result;

// Records of `unit` repeated to fill about `size` bytes, after a format
// block with a ruler of 255 stops (re-read at the start of every read call).
Bytes Repeated(const Bytes &unit, size_t size) {
    Bytes ruler = {27, 0, 2, 0, 0, 1, 255};
    for (int i = 0; i < 255; ++i) ruler.insert(ruler.end(), {0, static_cast<uint8_t>(i)});
    Bytes doc = Record(ruler);
    Bytes data;
    while (doc.size() < size) {
        data.insert(data.end(), unit.begin(), unit.end());
        if (data.size() + unit.size() > 1500) {
            doc = Cat({doc, Record(data)});
            data.clear();
        }
    }
    if (!data.empty()) doc = Cat({doc, Record(data)});
    return doc;
}

struct Family {
    const char *name;
    std::function<Bytes(size_t)> make;
    std::vector<uint16_t> answers;
};

std::vector<Family> Families() {
    return {
        // A long line without a byte 13, its aligned tabs behind escape code 3.
        {"aligned tabs behind code 3",
         [](size_t n) {
             return Repeated({8, 27, 1, 3}, n);
         },
         {1}},
        // An armed soft break after every aligned tab, the host stopping at each.
        {"soft breaks",
         [](size_t n) {
             return Repeated({27, 1, 11, 8, 4}, n);
         },
         {1}},
        // Paragraphs of one letter, each a read call that re-reads the ruler.
        {"short paragraphs",
         [](size_t n) {
             return Repeated({65, 13}, n);
         },
         {1}},
        // Empty paragraphs inside records, each a read call that goes on in
        // the record and re-reads the ruler: one byte a call.
        {"empty paragraphs", [](size_t n) { return Repeated({13}, n); }, {1}},
        // The same behind a ruler of count 0, which sends every re-read to
        // the stops in force as well.
        {"empty paragraphs after a count 0",
         [](size_t n) {
             Bytes ruler = Repeated({}, 0);
             Bytes body = Repeated({13}, n);
             body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(ruler.size()));
             return Cat({ruler, Record({27, 0, 2, 0, 0, 1, 0}), body});
         },
         {1}},
        // Rulers of count 0, each reported with the stops held.
        {"empty rulers",
         [](size_t n) {
             return Repeated({27, 7, 2, 0, 0, 1, 0, 1, 0}, n);
         },
         {1}},
        // Tabs of both kinds on lines ended by byte 13, the host reading on.
        {"tab lines",
         [](size_t n) {
             return Repeated({8, 9, 65, 8, 13}, n);
         },
         {0, 0, 1}},
        // Plain text.
        {"text",
         [](size_t n) {
             return Repeated({72, 101, 108, 108, 111, 32}, n);
         },
         {1}},
    };
}

TEST(BoundedWork, CallsGrowLinearlyAndTwoBlocksAtAnySize) {
    constexpr size_t kSmall = 8 * 1024;
    constexpr size_t kLarge = 4 * kSmall;
    for (const Family &family : Families()) {
        for (uint32_t limit : {0u, 1u}) {
            SCOPED_TRACE(std::string(family.name) + ", read limit " + std::to_string(limit));
            Plan plan;
            plan.answers = family.answers;
            plan.readLimit = limit;
            Result counts[2];
            size_t sizes[2];
            for (int i = 0; i < 2; ++i) {
                Bytes doc = family.make(i == 0 ? kSmall : kLarge);
                sizes[i] = doc.size();
                ResetMemoryStats();
                counts[i] = harness::Run(doc.data(), doc.size(), plan);
                EXPECT_TRUE(counts[i].problems.empty());
                EXPECT_EQ(counts[i].allocations, 2);
                EXPECT_EQ(counts[i].allocationsDuringReads, 0);
                EXPECT_EQ(counts[i].liveAfter, 0);
                EXPECT_LE(counts[i].outputCalls, harness::OutputCallBound(doc.size()));
                EXPECT_LE(counts[i].hostCalls, harness::HostCallBound(doc.size()));
            }
            // Four times the size, about four times the work: the calls per
            // byte may rise a little (seeks near the ruler at the start cost
            // nothing while it shares their window), but work that grows with
            // the square of the size would double them and more.
            auto perByte = [&](uint64_t calls, int i) { return double(calls) / double(sizes[i]); };
            EXPECT_LE(perByte(counts[1].outputCalls, 1), 1.25 * perByte(counts[0].outputCalls, 0));
            EXPECT_LE(perByte(counts[1].hostCalls, 1), 1.25 * perByte(counts[0].hostCalls, 0));
        }
    }
}

// A megabyte: still two blocks, and within the bounds.
TEST(BoundedWork, MegabyteLine) {
    Bytes doc = Repeated({8, 27, 1, 3}, 1 << 20);
    Plan plan;
    plan.readLimit = 512;
    Result result = harness::Run(doc.data(), doc.size(), plan);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.allocations, 2);
    EXPECT_LE(result.outputCalls, harness::OutputCallBound(doc.size()));
    EXPECT_LE(result.hostCalls, harness::HostCallBound(doc.size()));
}

}  // namespace
}  // namespace wordmarc::test
