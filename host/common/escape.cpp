// SPDX-License-Identifier: MIT
#include "common/escape.h"

#include "common/utf8.h"

namespace wordmarc::host {

namespace {
// Rewrites text with awkward bytes for two kinds of output. EscapeControls keeps a message or name
// on one line by using backslash escapes, while AppendNameAsMarkup writes entities and puts U+FFFD
// where a byte cannot stand.
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
}  // namespace

std::string EscapeControls(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable. The backslash is
        // doubled below so that a typed \n differs from an escaped newline.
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
            // High digit first: 0x1B gives 1 and 11, hence \x1b.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        }
    }
    return out;
}

void AppendNameAsMarkup(std::string &out, const std::string &name) {
    constexpr unsigned char kFirstNonAscii = 0x80;
    // Decided for the whole name: one invalid sequence turns each of its non-ASCII bytes into
    // U+FFFD.
    const bool utf8 = IsUtf8(name);
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((!utf8 && c >= kFirstNonAscii) || c < kFirstPrintable) {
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

}  // namespace wordmarc::host
