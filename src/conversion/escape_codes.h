// SPDX-License-Identifier: MIT
// The handlers of the escape codes 1 to 28.
#ifndef WORDMARC_CONVERSION_ESCAPE_CODES_H
#define WORDMARC_CONVERSION_ESCAPE_CODES_H

#include <cstdint>

#include "src/input/local_stream.h"
#include "src/conversion/read_call_state.h"

namespace wordmarc {

// Reads the parameter bytes that the handler of `code` wants, makes its host
// calls and changes its fields.  Codes without a handler read nothing.
// `count` and `code` are the sequence's two bytes as ReadToken gives them
// (kEndOfData for one past the end of the data).
void HandleEscape(LocalStream *stream, FilterProc *proc, ReadCallState *state, unsigned count,
                  unsigned code);

// Writes the decimal digits of `value`, most significant first, into
// `digits` (room for 5) and returns how many it wrote.  The value is taken
// as unsigned 16-bit, so 32768 to 65535 print as their own digits.
int16_t NumberToDigits(uint16_t value, uint8_t digits[5]);

}  // namespace wordmarc

#endif
