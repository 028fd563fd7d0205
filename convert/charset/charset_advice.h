// SPDX-License-Identifier: MIT
// Which character set to suggest for a document whose text has bytes the
// chosen set leaves undefined: the tool's warning after a conversion and
// libwordmarc-revenge's isSupported and parse give the same advice.
#ifndef WORDMARC_CONVERT_CHARSET_CHARSET_ADVICE_H
#define WORDMARC_CONVERT_CHARSET_CHARSET_ADVICE_H

#include <array>
#include <cstddef>
#include <functional>

#include "convert/charset/single_byte_charset.h"
#include "convert/detect/confidence.h"

namespace wordmarc::convert {

// Byte values, each marked or not.
using ByteSet = std::array<bool, kByteValues>;

// How much of a document's judged text shows as characters when its bytes
// are read in the set `printable` describes; 0 when that cannot be told
// (standard input that is gone, a stream that fails).
using PrintableShare = std::function<size_t(const convert::Printable &printable)>;

// The name of the suggested set that defines every byte value in
// `undefined` and shows the most of the document's text as characters
// (`share` is asked once per such set), the earliest of the sets offered
// when several show as much: CP1252, CP437, CP850, MACINTOSH, ISO-8859-1.
// Null when none defines them all.  The name is a literal, valid for the
// life of the program.  Sets iconv lacks are not offered.
const char *SuggestCharset(const ByteSet &undefined, const PrintableShare &share);

// The byte values `table` (as BuildUtf8Table fills it) leaves undefined:
// those it shows as U+FFFD.
ByteSet UndefinedIn(const std::array<std::string, kByteValues> &table);

}  // namespace wordmarc::convert

#endif
