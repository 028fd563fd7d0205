// SPDX-License-Identifier: MIT
// The document's bytes as UTF-8: a 256-entry table built once per parse
// from a single-byte character set that iconv knows.
#ifndef WORDMARC_REVENGE_CHAR_SET_H
#define WORDMARC_REVENGE_CHAR_SET_H

#include <array>
#include <cstdint>
#include <string>

#include "convert/charset/charset_advice.h"
#include "convert/charset/single_byte_charset.h"

namespace wordmarc::revenge {

class CharSet {
public:
    // Builds the table for `name`.  False when iconv does not know the set
    // or when it is not a single-byte set; the table is then unusable.
    bool Build(const std::string &name);

    // UTF-8 for a character code the filter reports.  Control characters
    // come out as what the text output shows for them (the Unicode control
    // pictures for C0 and DEL, U+FFFD for C1), as do bytes the set leaves
    // undefined and codes above 255 (U+FFFD).
    const std::string &Text(uint16_t code) const {
        return code < text_.size() ? text_[code] : replacement_;
    }
    // The byte values the set leaves undefined (shown as U+FFFD).
    const convert::ByteSet &undefined() const { return undefined_; }

private:
    std::array<std::string, convert::kByteValues> text_;
    std::string replacement_;
    convert::ByteSet undefined_{};
};

using convert::AppendUtf8;

}  // namespace wordmarc::revenge

#endif
