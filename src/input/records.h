// SPDX-License-Identifier: MIT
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

#include "src/input/local_stream.h"

namespace wordmarc {

constexpr int16_t kTokenEnd = -1;     // ReadToken at the end of the data
constexpr int16_t kTokenEscape = 27;  // ReadToken for an escape sequence

constexpr int kLengthBytes = 2;        // a record's length, high byte first
constexpr int kTrailerBytes = 2;       // a record's trailer, never examined
constexpr int16_t kMaxLengthHigh = 5;  // a length high byte above it counts as 0

// The stream's position is the start of a record: the next token is read
// behind a fresh record length.
inline void ForgetRecord(FilterProc *proc) { proc->remaining = 0; }

// What is left of the current record, trailer included; 0 or less when no
// record is open.
inline int16_t RecordRemaining(const FilterProc *proc) { return proc->remaining; }

// Frames the next bytes read with ReadRecordByte as the rest of a record of
// which `left` bytes remain, trailer included, wherever the stream stands.
inline void FrameRecordRest(FilterProc *proc, int16_t left) { proc->remaining = left; }

// The next byte of the current record, or kEndOfData.  The record's two
// trailer bytes are consumed together with its last data byte, so that the
// stream then stands at the next record's length.
inline uint16_t ReadRecordByte(LocalStream *stream, FilterProc *proc) {
    uint16_t byte = ReadStreamByte(stream);
    // Saturates rather than wraps: reads at the end of the data inside a
    // record keep lowering it, and a wrapped count would turn the next bytes
    // the file gains into a record of 32767.
    if (proc->remaining != INT16_MIN) --proc->remaining;
    if (proc->remaining > kTrailerBytes) return byte;
    if (ReadStreamByte(stream) == kEndOfData) return kEndOfData;
    if (ReadStreamByte(stream) == kEndOfData) return kEndOfData;
    proc->remaining = 0;
    return byte;
}

// ReadToken's general steps: it starts a record when none is open and reads
// the token's bytes one at a time through ReadRecordByte.
int16_t ReadTokenStepwise(LocalStream *stream, uint16_t *code, uint16_t *count, FilterProc *proc);

// Where reading stands, taken once so that a reader can work from registers:
// the window's next byte and its count of unread bytes, and what is left of
// the current record.  A cursor is valid until the stream or the record is
// moved by anything but the calls below that take and return it.
struct ReadCursor {
    const uint8_t *next;
    int16_t unread;
    int16_t remaining;
};

inline ReadCursor CursorAt(const LocalStream *stream, const FilterProc *proc) {
    return ReadCursor{stream->next, stream->unread, proc->remaining};
}

// How many bytes from the cursor on lie in the window and before the last
// data byte of the record (which brings the trailer with it).  Taking such a
// byte does nothing but lower the two counts, so a run of them can be taken
// at once with TakeRecordBytes.  0 or less when there are none.
inline int RecordBytesInWindow(ReadCursor at) {
    int n = at.remaining - kTrailerBytes - 1;
    return at.unread < n ? at.unread : n;
}

// Takes n of the bytes that RecordBytesInWindow counts, stores the moved
// position and returns it.
inline ReadCursor TakeRecordBytes(LocalStream *stream, FilterProc *proc, ReadCursor at, int n) {
    at.next += n;
    at.unread = static_cast<int16_t>(at.unread - n);
    at.remaining = static_cast<int16_t>(at.remaining - n);
    stream->next = at.next;
    stream->unread = at.unread;
    proc->remaining = at.remaining;
    return at;
}

// Takes the next n record bytes at once and gives where they lie, when all
// of them lie in the window before the record's last data byte: reading
// them one by one would only lower the two counts.  Otherwise takes nothing
// and gives null, and the caller reads them with ReadRecordByte.
inline const uint8_t *TakeRecordBytesInWindow(LocalStream *stream, FilterProc *proc, int n) {
    ReadCursor at = CursorAt(stream, proc);
    if (RecordBytesInWindow(at) < n) return nullptr;
    const uint8_t *bytes = at.next;
    TakeRecordBytes(stream, proc, at, n);
    return bytes;
}

// ReadToken from a cursor that matches the stream and the record.
//
// When the token's bytes (and the length before them, when no record is
// open) all lie in the window and before the last data byte of the record,
// reading them one by one would only lower the two counts and move the window
// on, so that is done at once; everything else takes the general steps.
inline int16_t ReadTokenAt(LocalStream *stream, FilterProc *proc, ReadCursor at, uint16_t *code,
                           uint16_t *count) {
    if (at.remaining == 0 && at.unread >= 3) {
        // A length high byte above kMaxLengthHigh counts as 0.
        int length = (at.next[0] > kMaxLengthHigh ? 0 : at.next[0] * 256) + at.next[1];
        if (length - kLengthBytes >= kTrailerBytes + 2) {
            at.next += kLengthBytes;
            at.unread = static_cast<int16_t>(at.unread - kLengthBytes);
            at.remaining = static_cast<int16_t>(length - kLengthBytes);
            stream->next = at.next;
            stream->unread = at.unread;
            proc->remaining = at.remaining;
        }
    }
    // A byte, or the three of an escape's head, with at least one data byte
    // of the record after them.
    if (at.remaining >= kTrailerBytes + 2 && at.unread >= 1) {
        uint8_t byte = at.next[0];
        if (byte != kTokenEscape) {
            TakeRecordBytes(stream, proc, at, 1);
            return byte;
        }
        if (at.remaining >= kTrailerBytes + 4 && at.unread >= 3) {
            *count = at.next[1];
            *code = at.next[2];
            TakeRecordBytes(stream, proc, at, 3);
            return kTokenEscape;
        }
    }
    return ReadTokenStepwise(stream, code, count, proc);
}

// The next token: a data byte (0 to 255, not 27), kTokenEscape with the
// sequence's count and code written through the pointers, or kTokenEnd.
// Expanded in place, since the read loop calls it for nearly every byte that
// is not plain text.
inline int16_t ReadToken(LocalStream *stream, uint16_t *code, uint16_t *count, FilterProc *proc) {
    return ReadTokenAt(stream, proc, CursorAt(stream, proc), code, count);
}

// Throws away the rest of the current record, trailer included.
void SkipRecord(LocalStream *stream, FilterProc *proc);

// Reads and drops n record bytes; n of 0 or less reads nothing.  Bytes
// that all lie in the window before the record's last data byte are taken
// at once.
inline void SkipRecordBytes(LocalStream *stream, FilterProc *proc, int n) {
    if (n <= 0) return;
    ReadCursor at = CursorAt(stream, proc);
    if (RecordBytesInWindow(at) >= n) {
        TakeRecordBytes(stream, proc, at, n);
        return;
    }
    for (int i = 0; i < n; ++i) ReadRecordByte(stream, proc);
}

}  // namespace wordmarc

#endif
