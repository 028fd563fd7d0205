// SPDX-License-Identifier: MIT
// Counting the characters that a conversion shows as U+FFFD because the
// chosen character set leaves their byte values undefined, so that the
// user hears of text that was lost in the reading.
#ifndef WORDMARC_HOST_UNDEFINED_BYTES_H
#define WORDMARC_HOST_UNDEFINED_BYTES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "page/layout.h"
#include "render/encoding.h"

namespace wmhost {

// What a conversion found: how many characters were undefined, and which
// byte values they had.
struct UndefinedTally {
    uint64_t count = 0;
    std::array<bool, 256> values{};
};

// Whether `chars` gives byte value `byte` a character of its own rather
// than U+FFFD.
bool Defines(const CharTable &chars, uint8_t byte);

class UndefinedCounter {
public:
    explicit UndefinedCounter(const CharTable &chars);
    // Counts the undefined bytes among `count` page codes.  The common
    // case, none, costs one table look-up per code.
    void Count(const uint16_t *codes, size_t count) {
        uint32_t found = 0;
        for (size_t i = 0; i < count; ++i) found += undefined_[codes[i]];
        if (found != 0) Note(codes, count, found);
    }
    const UndefinedTally &tally() const { return tally_; }

private:
    void Note(const uint16_t *codes, size_t count, uint32_t found);

    // By page code: 1 for a byte value the character set leaves undefined.
    // Codes above 255 are not bytes of the document and no character set
    // would read them, so they are not counted.
    uint8_t undefined_[kPageCodeCount] = {};
    UndefinedTally tally_;
};

}  // namespace wmhost

#endif
