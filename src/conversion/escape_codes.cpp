// SPDX-License-Identifier: MIT
// Escape codes: attribute switches, characters sent under an attribute,
// numbers, indents, paragraph modes, the format block and skipped records.
//
// Counts and parameter bytes are compared as signed 16-bit values, so a byte
// that is kEndOfData, because the data ended inside the sequence, counts as
// -1.  A parameter that is missing that way is not sent and changes nothing:
// a character is dropped, a number or an indent is not reported, a flags
// byte switches nothing on, a level selects no attribute.
#include "src/conversion/escape_codes.h"

#include <cstddef>

#include "src/input/records.h"
#include "src/conversion/format_block.h"
#include "src/conversion/format_codes.h"

namespace wordmarc {

namespace {

// Codes that have no handler of their own but skip what follows them, as
// bit sets over the code.
constexpr uint32_t CodeSet(const uint8_t *codes, std::size_t n) {
    uint32_t set = 0;
    for (std::size_t i = 0; i < n; ++i) set |= uint32_t{1} << codes[i];
    return set;
}
constexpr uint32_t kParameterSkipping = CodeSet(kParameterSkippingCodes,
                                                sizeof(kParameterSkippingCodes));
constexpr uint32_t kRecordSkipping = CodeSet(kRecordSkippingCodes, sizeof(kRecordSkippingCodes));
static_assert(kEscLastHandled < 32, "the code sets hold every handled code");

inline bool InSet(uint32_t set, uint16_t code) { return code < 32 && ((set >> code) & 1) != 0; }

inline int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

inline void SwitchOn(FilterProc *proc, uint8_t &flag, int32_t attribute) {
    if (!flag) SendFormat(proc, FormatAttr, attribute, 1);
    flag = 1;
}

// Code 6: one character under attribute 12; its first byte counts the bytes
// that follow it in place of the escape's count.
void SendMarkedChar(LocalStream *stream, FilterProc *proc) {
    int16_t length = Signed(ReadRecordByte(stream, proc));
    uint16_t character = ReadRecordByte(stream, proc);
    if (character != kEndOfData) {
        SendFormat(proc, FormatAttr, AttributeOverstrike, 1);
        SendChar(proc, character);
        SendFormat(proc, FormatAttr, AttributeOverstrike, 0);
    }
    SkipRecordBytes(stream, proc, length - 1);
}

// Code 7: a character with attributes 2 and/or 3 switched on; they stay on
// up to the next plain character.
void SendFlaggedChar(LocalStream *stream, FilterProc *proc) {
    uint16_t flags = ReadRecordByte(stream, proc);
    uint16_t character = ReadRecordByte(stream, proc);
    if (flags == kEndOfData) flags = 0;
    SavedState &saved = proc->saved;
    if (flags & kFlagAttr40) SwitchOn(proc, saved.attrOn2, AttributeUnderline);
    if (flags & kFlagAttr20) SwitchOn(proc, saved.attrOn3, AttributeItalic);
    if (character == kEndOfData) return;
    SendChar(proc, character);
    AfterEmit(proc);
}

// Code 8: a run of count - 2 characters under attribute 11 (level below 7)
// or 10 (level above 7); level 7 sends them plain.
// The attribute that a level run's level switches on, before its
// characters, and off after them.
inline void StartLevelRun(FilterProc *proc, int16_t level) {
    SavedState &saved = proc->saved;
    if (level < kLevelPlain) SwitchOn(proc, saved.attrOn11, AttributeSubscript);
    if (level > kLevelPlain) SwitchOn(proc, saved.attrOn10, AttributeSuperscript);
}
inline void EndLevelRun(FilterProc *proc) {
    SavedState &saved = proc->saved;
    if (saved.attrOn11) {
        SendFormat(proc, FormatAttr, AttributeSubscript, 0);
    } else if (saved.attrOn10) {
        SendFormat(proc, FormatAttr, AttributeSuperscript, 0);
    }
    saved.attrOn10 = 0;
    saved.attrOn11 = 0;
}

void SendLevelRun(LocalStream *stream, FilterProc *proc, int16_t count) {
    int16_t level = Signed(ReadRecordByte(stream, proc));
    if (level != -1) StartLevelRun(proc, level);
    for (int i = 0; i < count - 2; ++i) {
        uint16_t character = ReadRecordByte(stream, proc);
        if (character != kEndOfData) SendChar(proc, character);
    }
    EndLevelRun(proc);
}

// Code 10: a big-endian 16-bit number printed in decimal.
void SendNumber(LocalStream *stream, FilterProc *proc, int16_t count) {
    uint16_t high = ReadRecordByte(stream, proc);
    uint16_t low = ReadRecordByte(stream, proc);
    SkipRecordBytes(stream, proc, count - 3);
    if (high == kEndOfData || low == kEndOfData) return;
    uint8_t digits[5];
    int16_t length = NumberToDigits(static_cast<uint16_t>(high * 256 + low), digits);
    for (int i = 0; i < length; ++i) SendChar(proc, digits[i]);
}

// Code 15: the indent, in columns less one.
void SetIndent(LocalStream *stream, FilterProc *proc) {
    SkipRecordBytes(stream, proc, 1);
    uint16_t columns = ReadRecordByte(stream, proc);
    if (columns == kEndOfData) return;
    proc->saved.indent = (columns + 1) * HostUnitsPerColumn;
    SendFormat(proc, FormatIndent, proc->saved.indent, 0);
}

}  // namespace

int16_t NumberToDigits(uint16_t value, uint8_t digits[5]) {
    if (value == 0) {
        digits[0] = '0';
        return 1;
    }
    int16_t length = 0;
    for (; value != 0; value /= 10) digits[length++] = static_cast<uint8_t>('0' + value % 10);
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        uint8_t t = digits[i];
        digits[i] = digits[j];
        digits[j] = t;
    }
    return length;
}

namespace {

// Every escape code, its parameters read byte by byte through the record
// layer, which frames them wherever they fall: across windows, into the
// record's last data byte, past the end of the data.  Out of line, so that
// the common escapes do not pay for the registers its cases need.
__attribute__((noinline)) void HandleEscapeStepwise(LocalStream *stream, FilterProc *proc,
                                                    ReadCallState *state, unsigned count,
                                                    unsigned code) {
    int16_t n = Signed(static_cast<uint16_t>(count));
    SavedState &saved = proc->saved;
    switch (code) {
    case kEscFormatBlock: ParseFormatBlock(count, stream, proc); break;
    case kEscNewLine:
        SkipRecordBytes(stream, proc, n - 1);
        SendSpecial(proc, SpecialNewLine);
        EndLine(proc, state);
        break;
    case kEscAttrOn:
        if (n >= 2) SkipRecordBytes(stream, proc, 1);
        SwitchOn(proc, saved.attrOn4, AttributeBold);
        break;
    case kEscAttrOff:
        if (n >= 2) SkipRecordBytes(stream, proc, 1);
        if (saved.attrOn4) SendFormat(proc, FormatAttr, AttributeBold, 0);
        saved.attrOn4 = 0;
        break;
    case kEscMarkedChar: SendMarkedChar(stream, proc); break;
    case kEscFlaggedChar: SendFlaggedChar(stream, proc); break;
    case kEscLevelRun: SendLevelRun(stream, proc, n); break;
    case kEscNumber: SendNumber(stream, proc, n); break;
    case kEscArmSoftBreak:
        saved.softBreakArmed = 1;
        SkipRecord(stream, proc);
        break;
    case kEscParaMode:
        SkipRecordBytes(stream, proc, 2);
        SendFormat(proc, FormatParaMode, ParaModeSet, 0);
        state->paraModePending = true;
        break;
    case kEscIndent: SetIndent(stream, proc); break;
    case kEscLiteralChar: {
        uint16_t character = ReadRecordByte(stream, proc);
        if (character != kEndOfData) SendChar(proc, character);
        break;
    }
    case kEscNothing: break;
    default:
        // The codes that only skip, and those with no handler, which read
        // nothing.
        if (InSet(kParameterSkipping, code)) {
            SkipRecordBytes(stream, proc, n - 1);
        } else if (InSet(kRecordSkipping, code)) {
            SkipRecord(stream, proc);
        }
        break;
    }
}

// Code 8 with its level and characters at `bytes`, already taken.  Out of
// line: its loop needs registers that the other common escapes would
// otherwise save and restore.
// The common kinds of escape, each with the parameters it reads taken
// straight from the window when all of them lie there before their
// record's last data byte: reading them one by one would only lower the two
// counts (as for the plain characters of the read loop).  The calls, their
// order and what is left of the record are those of HandleEscapeStepwise;
// the bytes are taken before the calls that follow them, so the stream
// stands where it would.  When the parameters are not all there, each hands
// the sequence to HandleEscapeStepwise, having taken and sent nothing.
//
// Each kind is a routine of its own with HandleEscape's parameters, so that
// HandleEscape only jumps to it and each saves no more registers than its
// own calls need.
#define WORDMARC_ESCAPE_ARGS \
    LocalStream *stream, FilterProc *proc, ReadCallState *state, unsigned count, unsigned code
#define WORDMARC_STEPWISE HandleEscapeStepwise(stream, proc, state, count, code)

// Codes 4 and 5 read one parameter byte, and none when the count says there
// is none.
inline int AttrSwitchBytes(unsigned count) { return Signed(static_cast<uint16_t>(count)) >= 2; }

__attribute__((noinline)) void AttrOnEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    int skipped = AttrSwitchBytes(count);
    if (RecordBytesInWindow(at) < skipped) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, skipped);
    SwitchOn(proc, proc->saved.attrOn4, AttributeBold);
}

__attribute__((noinline)) void AttrOffEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    int skipped = AttrSwitchBytes(count);
    if (RecordBytesInWindow(at) < skipped) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, skipped);
    SavedState &saved = proc->saved;
    if (saved.attrOn4) SendFormat(proc, FormatAttr, AttributeBold, 0);
    saved.attrOn4 = 0;
}

__attribute__((noinline)) void LiteralCharEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    if (RecordBytesInWindow(at) < 1) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, 1);
    SendChar(proc, at.next[0]);
}

__attribute__((noinline)) void FlaggedCharEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    if (RecordBytesInWindow(at) < 2) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, 2);
    SavedState &saved = proc->saved;
    uint8_t flags = at.next[0];
    if (flags & kFlagAttr40) SwitchOn(proc, saved.attrOn2, AttributeUnderline);
    if (flags & kFlagAttr20) SwitchOn(proc, saved.attrOn3, AttributeItalic);
    SendChar(proc, at.next[1]);
    AfterEmit(proc);
}

__attribute__((noinline)) void MarkedCharEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    if (RecordBytesInWindow(at) < 2) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, 2);
    const uint8_t *bytes = at.next;
    SendFormat(proc, FormatAttr, AttributeOverstrike, 1);
    SendChar(proc, bytes[1]);
    SendFormat(proc, FormatAttr, AttributeOverstrike, 0);
    SkipRecordBytes(stream, proc, bytes[0] - 1);
}

__attribute__((noinline)) void LevelRunEscape(WORDMARC_ESCAPE_ARGS) {
    ReadCursor at = CursorAt(stream, proc);
    int characters = Signed(static_cast<uint16_t>(count)) - 2;
    if (characters < 0) characters = 0;
    if (RecordBytesInWindow(at) < 1 + characters) return WORDMARC_STEPWISE;
    TakeRecordBytes(stream, proc, at, 1 + characters);
    const uint8_t *bytes = at.next;
    StartLevelRun(proc, bytes[0]);
    // The routine and the user values are taken once for the run, as for
    // the plain characters of the read loop: no other call for the document
    // runs while the host's does.
    SoCharRoutine soChar = RoutineAt<SoCharRoutine>(proc, SoChar);
    uint32_t user1 = proc->user1;
    uint32_t user2 = proc->user2;
    // Four calls a turn: a run is mostly a word or a few.
    const uint8_t *next = bytes + 1;
    const uint8_t *end = next + characters;
    for (; end - next >= 4; next += 4) {
        soChar(next[0], user1, user2);
        soChar(next[1], user1, user2);
        soChar(next[2], user1, user2);
        soChar(next[3], user1, user2);
    }
    for (; next != end; ++next) soChar(*next, user1, user2);
    EndLevelRun(proc);
}

#undef WORDMARC_STEPWISE
#undef WORDMARC_ESCAPE_ARGS

// The routine of every code a byte can hold: one load and one jump for an
// escape, where a switch over the codes takes a range test and a table of
// offsets as well.
using EscapeRoutine = void (*)(LocalStream *, FilterProc *, ReadCallState *, unsigned, unsigned);
constexpr std::size_t kByteCodes = 256;
struct EscapeRoutineTable {
    EscapeRoutine routine[kByteCodes];
    constexpr EscapeRoutineTable() : routine() {
        for (EscapeRoutine &r : routine) r = &HandleEscapeStepwise;
        routine[kEscAttrOn] = &AttrOnEscape;
        routine[kEscAttrOff] = &AttrOffEscape;
        routine[kEscLiteralChar] = &LiteralCharEscape;
        routine[kEscFlaggedChar] = &FlaggedCharEscape;
        routine[kEscMarkedChar] = &MarkedCharEscape;
        routine[kEscLevelRun] = &LevelRunEscape;
    }
};
constexpr EscapeRoutineTable kEscapeRoutines;

}  // namespace

void HandleEscape(LocalStream *stream, FilterProc *proc, ReadCallState *state, unsigned count,
                  unsigned code) {
    // A code read past the end of the data is kEndOfData, above every byte.
    if (code >= kByteCodes) return HandleEscapeStepwise(stream, proc, state, count, code);
    return kEscapeRoutines.routine[code](stream, proc, state, count, code);
}

}  // namespace wordmarc
