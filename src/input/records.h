// The WordMARC framing: length-prefixed records, the bytes inside them, and
// escape sequences.
//
// A record is two length bytes (high byte first, a high byte above 5 counts
// as 0), length - 4 data bytes and two trailer bytes.  `remaining` in the
// FilterProc counts what is left of the current record, trailer included;
// 0 means no record is open.
#ifndef WORDMARC_INPUT_RECORDS_H
#define WORDMARC_INPUT_RECORDS_H

#include <cstdint>

#include "input/local_stream.h"

namespace wordmarc {

constexpr int16_t kTokenEnd = -1;     // ReadToken at the end of the data
constexpr int16_t kTokenEscape = 27;  // ReadToken for an escape sequence

// The next byte of the current record, or kEndOfData.  The record's two
// trailer bytes are consumed together with its last data byte, so that the
// stream then stands at the next record's length.
inline uint16_t ReadRecordByte(LocalStream *stream, FilterProc *proc) {
    uint16_t byte = ReadStreamByte(stream);
    // Saturates rather than wraps: reads at the end of the data inside a
    // record keep lowering it, and a wrapped count would turn the next bytes
    // the file gains into a record of 32767.
    if (proc->remaining != INT16_MIN) --proc->remaining;
    if (proc->remaining > 2) return byte;
    if (ReadStreamByte(stream) == kEndOfData) return kEndOfData;
    if (ReadStreamByte(stream) == kEndOfData) return kEndOfData;
    proc->remaining = 0;
    return byte;
}

// ReadToken's general steps: it starts a record when none is open and reads
// the token's bytes one at a time through ReadRecordByte.
int16_t ReadTokenStepwise(LocalStream *stream, uint16_t *code, uint16_t *count,
                          FilterProc *proc);

// ReadToken for a caller that has just stored the stream's `next` and
// `unread` and the record's `remaining` and still holds them: the same
// values, passed on so that they need not be read back.
//
// When the token's bytes (and the length before them, when no record is
// open) all lie in the window and before the last data byte of the record,
// reading them one by one would only lower the two counts and move the window
// on, so that is done at once; everything else takes the general steps.
inline int16_t ReadTokenFrom(LocalStream *stream, FilterProc *proc, const uint8_t *next,
                             int16_t unread, int16_t remaining, uint16_t *code,
                             uint16_t *count) {
    if (remaining == 0 && unread >= 3) {
        // A length high byte above 5 counts as 0.
        int length = (next[0] > 5 ? 0 : next[0] * 256) + next[1];
        if (length - 2 >= 4) {
            next += 2;
            unread = static_cast<int16_t>(unread - 2);
            remaining = static_cast<int16_t>(length - 2);
            stream->next = next;
            stream->unread = unread;
            proc->remaining = remaining;
        }
    }
    if (remaining >= 4 && unread >= 1) {
        uint8_t byte = next[0];
        if (byte != kTokenEscape) {
            stream->next = next + 1;
            stream->unread = static_cast<int16_t>(unread - 1);
            proc->remaining = static_cast<int16_t>(remaining - 1);
            return byte;
        }
        if (remaining >= 6 && unread >= 3) {
            *count = next[1];
            *code = next[2];
            stream->next = next + 3;
            stream->unread = static_cast<int16_t>(unread - 3);
            proc->remaining = static_cast<int16_t>(remaining - 3);
            return kTokenEscape;
        }
    }
    return ReadTokenStepwise(stream, code, count, proc);
}

// The next token: a data byte (0 to 255, not 27), kTokenEscape with the
// sequence's count and code written through the pointers, or kTokenEnd.
// Expanded in place, since the read loop calls it for nearly every byte that
// is not plain text.
inline int16_t ReadToken(LocalStream *stream, uint16_t *code, uint16_t *count,
                         FilterProc *proc) {
    return ReadTokenFrom(stream, proc, stream->next, stream->unread, proc->remaining, code,
                         count);
}

// Throws away the rest of the current record, trailer included.
void SkipRecord(LocalStream *stream, FilterProc *proc);

// Reads and drops n record bytes; n of 0 or less reads nothing.
inline void SkipRecordBytes(LocalStream *stream, FilterProc *proc, int n) {
    for (int i = 0; i < n; ++i) ReadRecordByte(stream, proc);
}

}  // namespace wordmarc

#endif
