// SPDX-License-Identifier: MIT
// The public option and detail structures as the library reads and fills
// them: only the fields their caller's size covers, defaults for the rest.
#ifndef WORDMARC_REVENGE_PARSE_OPTIONS_H
#define WORDMARC_REVENGE_PARSE_OPTIONS_H

#include <cstddef>

#include "convert/charset/charset_advice.h"
#include "wordmarc/revenge.h"

namespace wordmarc::revenge {

// The character set a parse reads in when the options name none.
constexpr const char *kDefaultEncoding = "ISO-8859-1";

// Whether a structure of `size` bytes holds the field at `offset` of
// `bytes` bytes.
constexpr bool Holds(uint32_t size, size_t offset, size_t bytes) { return offset + bytes <= size; }

inline const char *EncodingOf(const ParseOptions &options) {
    bool given = Holds(options.size, offsetof(ParseOptions, encoding), sizeof options.encoding);
    return given && options.encoding ? options.encoding : kDefaultEncoding;
}

inline PageSize PageSizeOf(const ParseOptions &options) {
    bool given = Holds(options.size, offsetof(ParseOptions, pageSize), sizeof options.pageSize);
    return given && options.pageSize == PageSize::A4 ? PageSize::A4 : PageSize::Letter;
}

// Writes the flags and suggestion into the part of `details` its size
// covers; nothing when it is null.
inline void Report(DocumentDetails *details, uint32_t flags, const char *suggested) {
    if (!details) return;
    if (Holds(details->size, offsetof(DocumentDetails, flags), sizeof details->flags))
        details->flags = flags;
    if (Holds(details->size, offsetof(DocumentDetails, suggestedCharset),
              sizeof details->suggestedCharset))
        details->suggestedCharset = suggested;
}

}  // namespace wordmarc::revenge

#endif
