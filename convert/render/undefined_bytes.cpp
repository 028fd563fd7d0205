// SPDX-License-Identifier: MIT
#include "convert/render/undefined_bytes.h"

namespace wordmarc::convert {

void UndefinedTally::Add(const Glyph *glyphs, const uint16_t *codes, size_t n, uint32_t found) {
    count += found;
    // Only byte values carry the mark: codes above 255 are no bytes of the
    // document.
    for (size_t i = 0; i < n; ++i)
        if (glyphs[codes[i]].undefined) values[codes[i] & 0xFF] = true;
}

void UndefinedTally::Add(const Glyph *glyphs, const uint8_t *codes, size_t n, uint32_t found) {
    count += found;
    for (size_t i = 0; i < n; ++i)
        if (glyphs[codes[i]].undefined) values[codes[i]] = true;
}

}  // namespace wordmarc::convert
