// SPDX-License-Identifier: MIT
// Telling well-formed UTF-8 in byte strings that need not be UTF-8, such as
// file names.
#ifndef WORDMARC_CONVERT_COMMON_UTF8_H
#define WORDMARC_CONVERT_COMMON_UTF8_H

#include <cstddef>
#include <string>

namespace wordmarc::convert {

// Length of the valid UTF-8 sequence starting at `s[i]` (i < s.size()), or
// 0 when the bytes there are not one: overlong forms, UTF-16 surrogates,
// code points above U+10FFFF and cut-off sequences are all refused.
size_t Utf8SequenceLength(const std::string &s, size_t i);

// True when all of `s` is well-formed UTF-8.
bool IsUtf8(const std::string &s);

}  // namespace wordmarc::convert

#endif
