// SPDX-License-Identifier: MIT
#include "render/undefined_bytes.h"

#include <cstring>

namespace wmhost {

namespace {

bool SameGlyph(const Glyph &a, const Glyph &b) {
    return a.size == b.size && std::memcmp(a.text, b.text, a.size) == 0;
}

}  // namespace

bool Defines(const CharTable &chars, uint8_t byte) {
    return !SameGlyph(chars.Text(byte), chars.Text(kCodeUnknown));
}

UndefinedCounter::UndefinedCounter(const CharTable &chars) {
    for (unsigned b = 0; b < 256; ++b) undefined_[b] = Defines(chars, static_cast<uint8_t>(b)) ? 0 : 1;
}

void UndefinedCounter::Note(const uint16_t *codes, size_t count, uint32_t found) {
    tally_.count += found;
    for (size_t i = 0; i < count; ++i)
        if (undefined_[codes[i]]) tally_.values[codes[i]] = true;
}

}  // namespace wmhost
