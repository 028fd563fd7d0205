// SPDX-License-Identifier: MIT
#include "convert/common/json.h"

#include <cstdint>

#include "convert/common/utf8.h"

namespace wordmarc::convert {

namespace {

// Turns byte strings that may not be UTF-8 into text JSON can carry, in two forms that complement
// each other. AppendJsonString goes through the input once and reports whether a byte had to be
// replaced. HexOf then offers a form of the same bytes that loses nothing.
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

}  // namespace

bool AppendJsonString(std::string &out, const std::string &bytes) {
    bool exact = true;
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t c = static_cast<uint8_t>(bytes[i]);
        // Each case advances i itself and continues the for loop, whose header has no step; only
        // the default goes on to the tests below.
        switch (c) {
        case '"':
            out += "\\\"";
            ++i;
            continue;
        case '\\':
            out += "\\\\";
            ++i;
            continue;
        case '\n':
            out += "\\n";
            ++i;
            continue;
        case '\r':
            out += "\\r";
            ++i;
            continue;
        case '\t':
            out += "\\t";
            ++i;
            continue;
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
        const uint8_t c = static_cast<uint8_t>(ch);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 0xF];
    }
    return out;
}

}  // namespace wordmarc::convert
