// SPDX-License-Identifier: MIT
// File names in messages, which stay one line on a terminal whatever the
// names hold, and in the pages the tool writes.
#ifndef WORDMARC_CONVERT_COMMON_ESCAPE_H
#define WORDMARC_CONVERT_COMMON_ESCAPE_H

#include <string>

namespace wordmarc::convert {

// `text` with every control character written as an escape (\n, \t, \r,
// or \xHH) and every backslash doubled, so that the escapes can be told
// from the characters.  Everything else, UTF-8 included, is left as it is.
std::string EscapeControls(const std::string &text);

// Appends `name` (a file name, or a title made of one) to `out` as text of
// an HTML or XML page: `&`, `<`, `>` and `"` as entities, and as U+FFFD
// (`&#65533;`) each byte at 0x80 and above that is not part of a UTF-8
// character and each control character, which XML does not allow; the
// UTF-8 characters of a name that is not all UTF-8 stay as they are.
void AppendNameAsMarkup(std::string &out, const std::string &name);

}  // namespace wordmarc::convert

#endif
