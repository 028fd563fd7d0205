// SPDX-License-Identifier: MIT
// Writing JSON strings from byte strings that need not be UTF-8, such as
// file names.
#ifndef WORDMARC_CONVERT_COMMON_JSON_H
#define WORDMARC_CONVERT_COMMON_JSON_H

#include <string>

namespace wordmarc::convert {

// Appends `bytes` to `out` as a quoted JSON string.  Quotes, backslashes
// and control bytes are escaped; valid UTF-8 is kept as it is; every byte
// that is not part of a valid UTF-8 sequence becomes U+FFFD, so the result
// is always valid JSON.  Returns false when such a replacement was made,
// that is when the string does not give the bytes back exactly.
bool AppendJsonString(std::string &out, const std::string &bytes);

// The bytes as lower-case hexadecimal digits, two per byte: an exact
// record of a name that AppendJsonString could not keep.
std::string HexOf(const std::string &bytes);

}  // namespace wordmarc::convert

#endif
