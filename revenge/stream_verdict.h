// SPDX-License-Identifier: MIT
// How sure isSupported is: the framing verdict that the wordmarc tool's
// probe gives, over a librevenge stream.
#ifndef WORDMARC_REVENGE_STREAM_VERDICT_H
#define WORDMARC_REVENGE_STREAM_VERDICT_H

#include <librevenge-stream/librevenge-stream.h>

#include "convert/detect/confidence.h"

namespace wordmarc::revenge {

// Judges the first bytes of `input` as the tool judges a file, with the
// ISO-8859-1 idea of printable text; a stream that cannot be read is
// judged `No`.  Moves the stream: the caller puts it back.
wordmarc::convert::Level JudgeStream(librevenge::RVNGInputStream &input);

// The same with the printable text of another character set; false when
// the stream cannot be read.  Moves the stream.
bool JudgeStreamIn(librevenge::RVNGInputStream &input, const wordmarc::convert::Printable &charset,
                   wordmarc::convert::Verdict *verdict);

}  // namespace wordmarc::revenge

#endif
