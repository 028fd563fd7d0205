// SPDX-License-Identifier: MIT
// Messages that stay one line on a terminal whatever the file names in
// them hold.
#ifndef WORDMARC_HOST_ESCAPE_H
#define WORDMARC_HOST_ESCAPE_H

#include <string>

namespace wordmarc::host {

// `text` with every control character written as an escape (\n, \t, \r,
// or \xHH) and every backslash doubled, so that the escapes can be told
// from the characters.  Everything else, UTF-8 included, is left as it is.
std::string EscapeControls(const std::string &text);

}  // namespace wordmarc::host

#endif
