// SPDX-License-Identifier: MIT
// Format blocks: the escape sequence with code 2, a run of typed sub-blocks
// that fills the rest of its record.
#ifndef WORDMARC_CONVERSION_FORMAT_BLOCK_H
#define WORDMARC_CONVERSION_FORMAT_BLOCK_H

#include <cstdint>

#include "src/input/local_stream.h"

namespace wordmarc {

// Reads the format block whose escape count is `count`, with the stream just
// after the code: line spacing goes to the host, alignment characters and the
// ruler's position are remembered, rulers are reported, all else is stepped
// over by its length.
void ParseFormatBlock(uint16_t count, LocalStream *stream, FilterProc *proc);

}  // namespace wordmarc

#endif
