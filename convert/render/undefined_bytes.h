// SPDX-License-Identifier: MIT
// Counting the characters that a conversion shows as U+FFFD because the
// chosen character set leaves their byte values undefined, so that the
// user hears of text that was lost in the reading.
#ifndef WORDMARC_CONVERT_RENDER_UNDEFINED_BYTES_H
#define WORDMARC_CONVERT_RENDER_UNDEFINED_BYTES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/render/encoding.h"

namespace wordmarc::convert {

// What a conversion found: how many characters were undefined, and which
// byte values they had.
struct UndefinedTally {
    uint64_t count = 0;
    std::array<bool, 256> values{};

    // Adds `found` undefined characters among `count` codes that `glyphs`
    // (by code) wrote, and their values.
    void Add(const Glyph *glyphs, const uint16_t *codes, size_t count, uint32_t found);
    // The same for `count` bytes of the document.
    void Add(const Glyph *glyphs, const uint8_t *codes, size_t count, uint32_t found);
};

}  // namespace wordmarc::convert

#endif
