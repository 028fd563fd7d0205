// SPDX-License-Identifier: MIT
#include "convert/common/escape.h"

#include "convert/common/utf8.h"

namespace wordmarc::convert {

namespace {
// Rewrites names byte by byte for two kinds of output: backslash escapes for messages, entities
// for markup. The two forms share the constants below but treat bytes from 0x80 up differently.
// The message form copies them unchecked, while the markup form asks Utf8SequenceLength which of
// them make up a character.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
}  // namespace

std::string EscapeControls(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= kFirstPrintable && c != kDelete && c != '\\') {
            out += ch;
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            // Both digits are written even for small values: ESC (0x1B) gives 1 and 11, so \x1b,
            // and NUL gives \x00.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        }
    }
    return out;
}

void AppendNameAsMarkup(std::string &out, const std::string &name) {
    constexpr unsigned char kFirstNonAscii = 0x80;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= kFirstNonAscii) {
            // A character as it is; a byte that begins none, as U+FFFD.
            const size_t length = Utf8SequenceLength(name, i);
            if (length == 0) {
                out += "&#65533;";
            } else {
                out.append(name, i, length);
                // The loop's own ++i takes the last step: a 3-byte character at i = 5 leaves i at
                // 7 here and at 8 for the next round.
                i += length - 1;
            }
            continue;
        }
        if (c < kFirstPrintable) {
            out += "&#65533;";
            continue;
        }
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch; break;
        }
    }
}

}  // namespace wordmarc::convert
