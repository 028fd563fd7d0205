// SPDX-License-Identifier: MIT
#include "common/json.h"

#include <cstdint>

namespace wmhost {

namespace {

// Turns arbitrary bytes into text that JSON can carry. One pass looks at the byte at the current
// index, writes an escape, copies a whole UTF-8 sequence or puts U+FFFD in its place, and moves on
// by what it consumed. The hex form is for callers told that a replacement lost something.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Length of the valid UTF-8 sequence starting at `s[i]`, or 0 when the
// bytes there are not one: overlong forms, UTF-16 surrogates, code points
// above U+10FFFF and cut-off sequences are all refused.
size_t Utf8SequenceLength(const std::string &s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t lead = byte(i);
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (lead < 0x80) return 1;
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
    if (s.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

bool AppendJsonString(std::string &out, const std::string &bytes) {
    bool exact = true;
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        switch (c) {
        case '"': out += "\\\""; ++i; continue;
        case '\\': out += "\\\\"; ++i; continue;
        case '\n': out += "\\n"; ++i; continue;
        case '\r': out += "\\r"; ++i; continue;
        case '\t': out += "\\t"; ++i; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
            ++i;
            continue;
        }
        size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) {
            out += kReplacement;
            exact = false;
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    out += '"';
    return exact;
}

std::string HexOf(const std::string &bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside the
        // digits.
        const uint8_t c = static_cast<uint8_t>(ch);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
    return out;
}

}  // namespace wmhost
