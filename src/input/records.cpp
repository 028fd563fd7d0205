// SPDX-License-Identifier: MIT
// Starting records, reading tokens byte by byte, and skipping what is left
// of a record.
#include "src/input/records.h"

namespace wordmarc {

int16_t ReadTokenStepwise(LocalStream *stream, uint16_t *code, uint16_t *count, FilterProc *proc) {
    if (proc->remaining == 0) {
        // As a signed value the end-of-data mark is negative, so it passes the test for a high
        // byte above 5 and is caught after it.
        int16_t high = static_cast<int16_t>(ReadStreamByte(stream));
        if (high > kMaxLengthHigh) high = 0;
        if (high == kTokenEnd) return kTokenEnd;
        proc->remaining = static_cast<int16_t>(high * 256);
        uint16_t low = ReadStreamByte(stream);
        if (low == kEndOfData) return kTokenEnd;
        // The length counts its own two bytes: bytes 1 and 4 give 260, leaving 258, which is 256
        // data bytes and the trailer.
        proc->remaining = static_cast<int16_t>(proc->remaining + low - kLengthBytes);
    }
    uint16_t byte = ReadRecordByte(stream, proc);
    if (byte == kEndOfData) return kTokenEnd;
    if (byte == kTokenEscape) {
        *count = ReadRecordByte(stream, proc);
        *code = ReadRecordByte(stream, proc);
    }
    return static_cast<int16_t>(byte);
}

void SkipRecord(LocalStream *stream, FilterProc *proc) {
    // ReadStreamByte leaves `remaining` alone, so the loop's bound holds still; ReadRecordByte
    // would lower it.
    for (int16_t i = 0; i < proc->remaining; ++i) ReadStreamByte(stream);
    proc->remaining = 0;
}

}  // namespace wordmarc
