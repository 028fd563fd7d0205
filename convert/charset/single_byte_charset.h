// SPDX-License-Identifier: MIT
// A single-byte character set as a table of 256 UTF-8 strings, built with
// iconv: what the tool's text and HTML outputs and libwordmarc-revenge show
// for each byte of a document.
#ifndef WORDMARC_CONVERT_CHARSET_SINGLE_BYTE_CHARSET_H
#define WORDMARC_CONVERT_CHARSET_SINGLE_BYTE_CHARSET_H

#include <array>
#include <cstdint>
#include <string>

namespace wordmarc::convert {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr size_t kByteValues = 256;

enum class TableResult {
    Ok,
    Unknown,   // iconv does not know the set
    MultiByte  // a byte starts a longer sequence or only shifts state
};

// Fills `table` with the UTF-8 of every byte value in the set `name`.
// Control characters are made visible, since they would be layout (or
// invalid XML) if they reached an output as themselves: C0 controls and DEL
// become their Unicode control pictures (U+2400 to U+241F, U+2421), C1
// controls U+FFFD, as do bytes the set leaves undefined.  When `shown` is
// given, it says for every byte whether it shows as a character of its own:
// false for those made a control picture or U+FFFD.  On any result but Ok
// the tables are not usable.
TableResult BuildUtf8Table(const std::string &name, std::array<std::string, kByteValues> &table,
                           std::array<bool, kByteValues> *shown = nullptr);

// Appends the UTF-8 form of `codepoint` to `out`.
void AppendUtf8(std::string &out, uint32_t codepoint);

}  // namespace wordmarc::convert

#endif
