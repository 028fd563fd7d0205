// SPDX-License-Identifier: MIT
#include "convert/common/distinct_count.h"

#include <cmath>

namespace wordmarc::convert {

namespace {

// The finaliser of SplitMix64: every bit of the result depends on every
// bit of `x`.
uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

}  // namespace

uint64_t DistinctCount::DigestOf(const int32_t *values, size_t count) {
    uint64_t h = Mix(count + 0x9e3779b97f4a7c15ull);
    for (size_t i = 0; i < count; ++i) h = Mix(h ^ static_cast<uint32_t>(values[i]));
    return h;
}

void DistinctCount::Estimate(uint64_t digest) {
    // The register named by the digest's top bits keeps the longest run of
    // leading zeros (plus one) seen in the rest.
    size_t index = static_cast<size_t>(digest >> (64 - kRegisterBits));
    uint64_t rest = digest << kRegisterBits;
    uint8_t rank = rest == 0 ? static_cast<uint8_t>(64 - kRegisterBits + 1)
                             : static_cast<uint8_t>(__builtin_clzll(rest) + 1);
    if (rank > registers_[index]) registers_[index] = rank;
}

void DistinctCount::Add(uint64_t digest) {
    if (registers_.empty()) {
        exact_.insert(digest);
        if (exact_.size() <= kExact) return;
        // Past the exact bound: the values so far go into the estimate, and
        // the set is given back.
        registers_.assign(size_t{1} << kRegisterBits, 0);
        for (uint64_t d : exact_) Estimate(d);
        std::unordered_set<uint64_t>().swap(exact_);
        return;
    }
    Estimate(digest);
}

unsigned long long DistinctCount::Count() const {
    if (registers_.empty()) return exact_.size();
    const double m = static_cast<double>(registers_.size());
    double sum = 0;
    for (uint8_t r : registers_) sum += std::ldexp(1.0, -r);
    // The estimator's bias correction for this many registers.
    const double alpha = 0.7213 / (1 + 1.079 / m);
    auto estimate = static_cast<unsigned long long>(std::llround(alpha * m * m / sum));
    return estimate > kExact ? estimate : kExact + 1;
}

}  // namespace wordmarc::convert
