// SPDX-License-Identifier: MIT
// How many distinct values a stream holds, in bounded memory: counted
// exactly up to kExact distinct values, and estimated past that (a
// HyperLogLog of 2^14 registers, about 1% off), so that a document with a
// new ruler in every paragraph costs no more memory than one with a few.
#ifndef WORDMARC_CONVERT_COMMON_DISTINCT_COUNT_H
#define WORDMARC_CONVERT_COMMON_DISTINCT_COUNT_H

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace wordmarc::convert {

class DistinctCount {
public:
    // Distinct values counted exactly; 8 bytes and a node of the set each.
    static constexpr size_t kExact = 65536;

    // Takes one value, given by a well-mixed 64-bit digest (DigestOf).
    void Add(uint64_t digest);
    // The number of distinct digests taken: exact while at most kExact,
    // else the estimate, never below kExact + 1.
    unsigned long long Count() const;

    // A digest of `count` 32-bit values for Add: equal lists give equal
    // digests, and others differ in all bits alike.
    static uint64_t DigestOf(const int32_t *values, size_t count);

private:
    static constexpr unsigned kRegisterBits = 14;
    void Estimate(uint64_t digest);

    std::unordered_set<uint64_t> exact_;
    std::vector<uint8_t> registers_;  // empty while counting exactly
};

}  // namespace wordmarc::convert

#endif
