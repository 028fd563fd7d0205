// SPDX-License-Identifier: MIT
#include "convert/common/utf8.h"

#include <cstdint>

namespace wordmarc::convert {

// The lead byte fixes the length and narrows the second byte's range; bytes after that need only
// lie in 80..BF.
size_t Utf8SequenceLength(const std::string &s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t lead = byte(i);
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of U+0000..U+007F, so leads of two start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // Must come before byte(i + 1) is read; i < s.size() keeps the subtraction from wrapping.
    if (s.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

bool IsUtf8(const std::string &s) {
    // An empty string passes.
    for (size_t i = 0; i < s.size();) {
        size_t length = Utf8SequenceLength(s, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace wordmarc::convert
