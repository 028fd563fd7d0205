// SPDX-License-Identifier: MIT
#include "render/printable.h"

#include <string>

namespace wmhost {

namespace {

// Code points the table uses for what does not show as a character.
constexpr uint32_t kFirstControlPicture = 0x2400;
constexpr uint32_t kLastControlPicture = 0x2421;
constexpr uint32_t kReplacement = 0xFFFD;

bool Shows(const Glyph &glyph) {
    if (glyph.size == 0) return false;
    std::string text(glyph.text, glyph.size);
    auto is = [&text](uint32_t cp) {
        std::string bytes;
        AppendUtf8(bytes, cp);
        return text == bytes;
    };
    if (is(kReplacement)) return false;
    for (uint32_t cp = kFirstControlPicture; cp <= kLastControlPicture; ++cp)
        if (is(cp)) return false;
    return true;
}

}  // namespace

wmdetect::Printable PrintableIn(const CharTable &chars) {
    std::array<bool, 256> table{};
    for (size_t b = 0; b < table.size(); ++b) table[b] = Shows(chars.Text(static_cast<uint16_t>(b)));
    return wmdetect::Printable(chars.name(), table);
}

}  // namespace wmhost
