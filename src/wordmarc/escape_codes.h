// The handlers of the escape codes 1 to 28.
#ifndef WORDMARC_WORDMARC_ESCAPE_CODES_H
#define WORDMARC_WORDMARC_ESCAPE_CODES_H

#include <cstdint>

#include "input/local_stream.h"
#include "wordmarc/read_call_state.h"

namespace wordmarc {

// Reads the parameter bytes that the handler of `code` wants, makes its host
// calls and changes its fields.  Codes without a handler read nothing.
void HandleEscape(LocalStream *stream, FilterProc *proc, ReadCallState *state,
                  uint16_t count, uint16_t code);

// Writes the decimal digits of `value`, most significant first, into
// `digits` (room for 5) and returns how many it wrote.  The value is taken
// as unsigned 16-bit, so 32768 to 65535 print as their own digits.
int16_t NumberToDigits(uint16_t value, uint8_t digits[5]);

// The attributes that the escape codes switch.
constexpr int32_t kAttrFlagged40 = 2;
constexpr int32_t kAttrFlagged20 = 3;
constexpr int32_t kAttrCode45 = 4;
constexpr int32_t kAttrLevelHigh = 10;
constexpr int32_t kAttrLevelLow = 11;
constexpr int32_t kAttrCode6 = 12;

inline void SwitchAttrOn(FilterProc *proc, uint8_t &flag, int32_t attribute) {
    if (!flag) SendFormat(proc, FormatAttr, attribute, 1);
    flag = 1;
}

// Code 8's run: a level below 7 switches attribute 11 on, above 7 attribute
// 10, and the end of the run switches off the one that is on.
inline void BeginLevelRun(FilterProc *proc, int16_t level) {
    if (level < 7) SwitchAttrOn(proc, proc->saved.attrOn11, kAttrLevelLow);
    if (level > 7) SwitchAttrOn(proc, proc->saved.attrOn10, kAttrLevelHigh);
}

inline void EndLevelRun(FilterProc *proc) {
    SavedState &saved = proc->saved;
    if (saved.attrOn11) {
        SendFormat(proc, FormatAttr, kAttrLevelLow, 0);
    } else if (saved.attrOn10) {
        SendFormat(proc, FormatAttr, kAttrLevelHigh, 0);
    }
    saved.attrOn10 = 0;
    saved.attrOn11 = 0;
}

// Takes `n` record bytes that are known to lie in the window and before the
// last data byte of the record: reading them one by one would only lower the
// two counts and move the window on.
inline void TakeWindowBytes(LocalStream *stream, FilterProc *proc, int n) {
    stream->next += n;
    stream->unread = static_cast<int16_t>(stream->unread - n);
    proc->remaining = static_cast<int16_t>(proc->remaining - n);
}

// The sequences that running text is thick with (attribute 4 on and off, a
// flagged, marked or single character, a short level run), handled in place
// by the read loop when every byte their handler reads lies in the window and
// before the last data byte of the record.  They then need neither the call
// of HandleEscape nor a ReadRecordByte per byte, whose end-of-window and
// end-of-record tests cannot fail here.  The host calls, and the stream's
// position at each of them, are those HandleEscape makes.  Returns false,
// having read nothing, for every other sequence.
// Expanded in place even though it is long: as a call it was no faster than
// HandleEscape.
__attribute__((always_inline)) inline bool HandleEscapeInWindow(LocalStream *stream,
                                                                FilterProc *proc,
                                                                uint16_t count, uint16_t code) {
    const uint8_t *next = stream->next;
    // How many bytes can be taken without a refill and without reaching the
    // trailer, which ReadRecordByte reads together with the last data byte.
    int room = proc->remaining - 3;
    if (stream->unread < room) room = stream->unread;
    int16_t n = static_cast<int16_t>(count);
    SavedState &saved = proc->saved;
    switch (code) {
        case 4:
        case 5: {
            int taken = n >= 2 ? 1 : 0;
            if (room < taken) return false;
            TakeWindowBytes(stream, proc, taken);
            if (code == 4) {
                SwitchAttrOn(proc, saved.attrOn4, kAttrCode45);
            } else {
                if (saved.attrOn4) SendFormat(proc, FormatAttr, kAttrCode45, 0);
                saved.attrOn4 = 0;
            }
            return true;
        }
        case 16:
            if (room < 1) return false;
            TakeWindowBytes(stream, proc, 1);
            SendChar(proc, next[0]);
            return true;
        case 7: {
            if (room < 2) return false;
            uint8_t flags = next[0];
            TakeWindowBytes(stream, proc, 2);
            if (flags & 0x40) SwitchAttrOn(proc, saved.attrOn2, kAttrFlagged40);
            if (flags & 0x20) SwitchAttrOn(proc, saved.attrOn3, kAttrFlagged20);
            SendChar(proc, next[1]);
            AfterEmit(proc);
            return true;
        }
        case 6: {
            // Its first byte counts the bytes after it in place of the count.
            if (room < 2) return false;
            int skipped = next[0] - 1;
            if (skipped < 0) skipped = 0;
            if (room < 2 + skipped) return false;
            TakeWindowBytes(stream, proc, 2);
            SendFormat(proc, FormatAttr, kAttrCode6, 1);
            SendChar(proc, next[1]);
            SendFormat(proc, FormatAttr, kAttrCode6, 0);
            TakeWindowBytes(stream, proc, skipped);
            return true;
        }
        case 8: {
            int characters = n - 2;
            if (characters < 0) characters = 0;
            if (room < 1 + characters) return false;
            uint8_t level = next[0];
            TakeWindowBytes(stream, proc, 1);
            BeginLevelRun(proc, level);
            for (int i = 1; i <= characters; ++i) {
                TakeWindowBytes(stream, proc, 1);
                SendChar(proc, next[i]);
            }
            EndLevelRun(proc);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace wordmarc

#endif
