// SPDX-License-Identifier: MIT
// Which bytes of a character set show as characters, for the detector's
// printable-text check.
#ifndef WORDMARC_CONVERT_RENDER_PRINTABLE_H
#define WORDMARC_CONVERT_RENDER_PRINTABLE_H

#include "convert/detect/confidence.h"
#include "convert/render/encoding.h"

namespace wordmarc::convert {

// A byte is printable when the table shows it as a character of its own:
// not as a control picture and not as U+FFFD (undefined or a C1 control).
wordmarc::convert::Printable PrintableIn(const CharTable &chars);

}  // namespace wordmarc::convert

#endif
