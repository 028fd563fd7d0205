// SPDX-License-Identifier: MIT
// XfStreamRead: the prologue that sends the formatting in force, and the loop
// that turns tokens into host calls until the host answers a break with 1.
#include <cstring>

#include "src/input/records.h"
#include "src/conversion/carried_state.h"
#include "src/conversion/escape_codes.h"
#include "src/conversion/format_codes.h"
#include "src/conversion/rulers.h"

using namespace wordmarc;

namespace {

void SendPrologue(LocalStream *stream, FilterProc *proc) {
    const SavedState &saved = proc->saved;
    if (saved.attrOn2) SendFormat(proc, FormatAttr, AttributeUnderline, 1);
    if (saved.attrOn4) SendFormat(proc, FormatAttr, AttributeBold, 1);
    if (saved.attrOn11) SendFormat(proc, FormatAttr, AttributeSubscript, 1);
    if (saved.attrOn10) SendFormat(proc, FormatAttr, AttributeSuperscript, 1);
    if (saved.attrOn3) SendFormat(proc, FormatAttr, AttributeItalic, 1);
    SendSpacing(proc, uint32_t{saved.spacing} * HostUnitsPerHalfLine);
    SendFormat(proc, FormatIndent, saved.indent, 0);
    RestoreRuler(stream, proc);
}

void ClearIndent(FilterProc *proc) {
    if (proc->saved.indent != 0) SendFormat(proc, FormatIndent, 0, 0);
    proc->saved.indent = 0;
}

// Attributes 2 and 3 last up to the next plain character.
inline void SendPlainChar(FilterProc *proc, uint16_t character) {
    SavedState &saved = proc->saved;
    if (saved.attrOn2) {
        saved.attrOn2 = 0;
        SendFormat(proc, FormatAttr, AttributeUnderline, 0);
    }
    if (saved.attrOn3) {
        saved.attrOn3 = 0;
        SendFormat(proc, FormatAttr, AttributeItalic, 0);
    }
    if (proc->runRoutine) {
        const uint8_t byte = static_cast<uint8_t>(character);
        SendRun(proc, &byte, 1);
    } else {
        SendChar(proc, character);
    }
    AfterEmit(proc);
}

// The bytes that are plain characters: all but the control bytes 0, 4, 5,
// 6, 7, 8, 9, 11 and 13 and the escape byte 27.  A table, so that telling a
// byte costs one load and one well-predicted branch.
struct PlainByteTable {
    bool plain[256];
    constexpr PlainByteTable() : plain() {
        for (int byte = 0; byte < 256; ++byte) plain[byte] = true;
        const int control[] = {
            kIgnoredByte, kSoftBreak, kSoftHyphenByte, kNoBreakHyphenByte, kNoBreakSpaceByte,
            kAlignedTab,  kTab,       kInvisibleByte,  kParagraphEnd,      kTokenEscape};
        for (int byte : control) plain[byte] = false;
    }
};
constexpr PlainByteTable kPlainBytes;

inline bool IsPlain(uint8_t byte) { return kPlainBytes.plain[byte]; }

// Every byte that is not plain lies below kFirstAlwaysPlain or is the
// escape byte: what lets a word of text be judged at once.
constexpr int kFirstAlwaysPlain = 14;
constexpr bool OnlyLowBytesAndEscapeAreNotPlain() {
    for (int byte = kFirstAlwaysPlain; byte < 256; ++byte)
        if (byte != kTokenEscape && !kPlainBytes.plain[byte]) return false;
    return true;
}
static_assert(OnlyLowBytesAndEscapeAreNotPlain(), "a byte above the low ones is not plain");

constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kEveryHighBit = 0x8080808080808080;

// The high bit of each byte of `word` that lies below kFirstAlwaysPlain or
// is the escape byte: the bytes that may be not plain (some of the low ones
// are plain).  A borrow may also mark a byte above one that matches, never
// one below, so the lowest mark is always a true match.
inline uint64_t MaybeNonPlain(uint64_t word) {
    uint64_t low = (word - kEveryByte * kFirstAlwaysPlain) & ~word & kEveryHighBit;
    uint64_t escapes = word ^ (kEveryByte * kTokenEscape);
    uint64_t escape = (escapes - kEveryByte) & ~escapes & kEveryHighBit;
    return low | escape;
}

// Where the plain characters from `next` end: at `end` or the first byte
// that is not one.  Eight bytes a test: the first byte a word marks is
// looked at, and the run goes on after it when it is a plain one after all.
// The lowest mark is the first byte where the first byte is the lowest
// (little-endian); elsewhere a marked word is read byte by byte.
inline const uint8_t *PlainRunEnd(const uint8_t *next, const uint8_t *end) {
    constexpr std::ptrdiff_t kWord = sizeof(uint64_t);
    while (end - next >= kWord) {
        uint64_t word;
        std::memcpy(&word, next, sizeof word);
        uint64_t marks = MaybeNonPlain(word);
        if (marks == 0) {
            next += kWord;
            continue;
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        next += __builtin_ctzll(marks) / 8;
        if (!IsPlain(*next)) return next;
        ++next;
#else
        const uint8_t *wordEnd = next + kWord;
        while (next != wordEnd && IsPlain(*next)) ++next;
        if (next != wordEnd) return next;
#endif
    }
    while (next != end && IsPlain(*next)) ++next;
    return next;
}

constexpr std::ptrdiff_t kPlainRunUnroll = 8;
constexpr std::ptrdiff_t kPlainRunPrelude = 16;

// Sends the plain characters from `next` up to `stop` or the first byte that
// is not one, and returns where it stopped.
inline const uint8_t *SendWhilePlain(const uint8_t *next, const uint8_t *stop, SoCharRoutine soChar,
                                     uint32_t user1, uint32_t user2) {
    // The loop is laid out with the plain byte as the straight path.
    while (next != stop) {
        uint8_t byte = *next;
        if (__builtin_expect(!IsPlain(byte), 0)) break;
        soChar(byte, user1, user2);
        ++next;
    }
    return next;
}

// The rest of a long run of plain characters from `next`, up to `end` or the
// first byte that is not one; returns where it stopped.  The run's end is
// found first, eight bytes a test, and the characters up to it are then
// sent eight calls a turn with no test between them: as tight as a loop
// that knew every byte was plain.  Out of line, so that the short runs'
// loop keeps its registers.
__attribute__((noinline)) const uint8_t *SendLongPlainRun(const uint8_t *next, const uint8_t *end,
                                                          SoCharRoutine soChar, uint32_t user1,
                                                          uint32_t user2) {
    const uint8_t *stop = PlainRunEnd(next, end);
    for (; stop - next >= kPlainRunUnroll; next += kPlainRunUnroll) {
        soChar(next[0], user1, user2);
        soChar(next[1], user1, user2);
        soChar(next[2], user1, user2);
        soChar(next[3], user1, user2);
        soChar(next[4], user1, user2);
        soChar(next[5], user1, user2);
        soChar(next[6], user1, user2);
        soChar(next[7], user1, user2);
    }
    for (; next != stop; ++next) soChar(*next, user1, user2);
    return stop;
}

// Sends the plain characters from `next` up to `end` or the first byte that
// is not one, and returns where it stopped.  Kept out of line so that its
// loop has the registers to itself: the routine and the user values are
// taken once, since no other call for the document runs while it does.
//
// A run that outlasts its first kPlainRunPrelude bytes (running text, not a
// word between escapes or a table cell) goes on through SendLongPlainRun.
// Short runs never reach it, whose set-up would only cost them.  The bytes
// are the filter's own, which no routine can change.
__attribute__((noinline)) const uint8_t *SendPlainChars(const uint8_t *next, const uint8_t *end,
                                                        const FilterProc *proc) {
    SoCharRoutine soChar = RoutineAt<SoCharRoutine>(proc, SoChar);
    uint32_t user1 = proc->user1;
    uint32_t user2 = proc->user2;
    const uint8_t *preludeEnd = end - next > kPlainRunPrelude ? next + kPlainRunPrelude : end;
    next = SendWhilePlain(next, preludeEnd, soChar, user1, user2);
    if (next != preludeEnd || next == end) return next;
    return SendLongPlainRun(next, end, soChar, user1, user2);
}

// The same run for a host with a run routine: one call for all of it,
// straight from the window.
__attribute__((noinline)) const uint8_t *SendPlainRun(const uint8_t *next, const uint8_t *end,
                                                      const FilterProc *proc) {
    const uint8_t *stop = PlainRunEnd(next, end);
    SendRun(proc, next, static_cast<uint32_t>(stop - next));
    return stop;
}

// The usual case of the text, taken without the token layer: plain characters
// that lie inside the window and before the last data byte of their record.
// For such a byte ReadToken only lowers the two counts and moves the window
// on, and the plain-character path only calls SoChar or the run routine
// (attributes 2 and 3 are
// off, and the record is not used up, so AfterEmit changes nothing).  The run
// stops at the first byte that would do anything else, and that byte and
// those after it are read as the next token.
//
// The counts are kept in registers while the run lasts and stored when it
// ends; the host's character routine is a call for one document like every
// other, made while no other is running, so it cannot look at them.
inline int16_t SendPlainRunThenReadToken(LocalStream *stream, FilterProc *proc, uint16_t *code,
                                         uint16_t *count) {
    ReadCursor at = CursorAt(stream, proc);
    int n = RecordBytesInWindow(at);
    if (n > 0 && IsPlain(*at.next) && !(proc->saved.attrOn2 | proc->saved.attrOn3)) {
        const uint8_t *stop = proc->runRoutine ? SendPlainRun(at.next, at.next + n, proc)
                                               : SendPlainChars(at.next, at.next + n, proc);
        at = TakeRecordBytes(stream, proc, at, static_cast<int>(stop - at.next));
    }
    return ReadTokenAt(stream, proc, at, code, count);
}

// A stop at a break with data bytes of its record after it: notes where the
// stream stands and what is left of the record, so that the next read call
// can go on inside the record instead of reading the bytes after the break
// as a record length.
void NoteOpenRecord(const LocalStream *stream, FilterProc *proc) {
    if (RecordRemaining(proc) <= 0) return;
    OpenRecordNote note;
    note.position = TellStream(stream);
    note.remaining = RecordRemaining(proc);
    StoreOpenRecordNote(&proc->saved, note);
}

}  // namespace

extern "C" XF_API uint16_t XfStreamRead(LocalStream *stream, FilterProc *proc) {
    // A call that starts where an earlier one stopped inside a record goes
    // on inside it; a call anywhere else starts a record at its position.
    // The note is cleared either way, so that it serves one call only.
    const OpenRecordNote note = TakeOpenRecordNote(&proc->saved);
    const bool insideRecord = note.remaining > 0 && TellStream(stream) == note.position;
    ForgetRecord(proc);
    ReadCallState state;
    // The ruler step reads away from any record and leaves the stream where
    // it found it.
    SendPrologue(stream, proc);
    if (insideRecord) FrameRecordRest(proc, note.remaining);

    uint16_t code = 0;
    uint16_t count = 0;
    for (;;) {
        int16_t token = SendPlainRunThenReadToken(stream, proc, &code, &count);
        // The two usual tokens first, ahead of the table of the rest.
        if (token == kTokenEscape) {
            HandleEscape(stream, proc, &state, count, code);
            continue;
        }
        if (token >= 0 && IsPlain(static_cast<uint8_t>(token))) {
            SendPlainChar(proc, static_cast<uint16_t>(token));
            continue;
        }
        // Every token left is the end of the data or a control byte.
        switch (token) {
        case kTokenEnd:
            if (SendBreak(proc, BreakEndOfInput) == 1) return 0;
            break;
        case kIgnoredByte: break;
        case kSoftBreak:
            // The state is reset before the host is asked.
            if (!proc->saved.softBreakArmed) break;
            proc->saved.softBreakArmed = 0;
            SendDueParaModeReset(proc, &state);
            ClearIndent(proc);
            if (SendBreak(proc, BreakParagraph) == 1) {
                NoteOpenRecord(stream, proc);
                return 0;
            }
            break;
        case kSoftHyphenByte:
            SendSpecial(proc, SpecialSoftHyphen);
            AfterEmit(proc);
            break;
        case kNoBreakHyphenByte:
            SendSpecial(proc, SpecialNoBreakHyphen);
            AfterEmit(proc);
            break;
        case kNoBreakSpaceByte:
            SendSpecial(proc, SpecialNoBreakSpace);
            AfterEmit(proc);
            break;
        case kAlignedTab:
            AlignedTabScan(stream, proc, &state);
            SendSpecial(proc, SpecialTab);
            AfterEmit(proc);
            break;
        case kTab:
            SendSpecial(proc, SpecialTab);
            AfterEmit(proc);
            break;
        case kInvisibleByte: AfterEmit(proc); break;
        case kParagraphEnd:
            // A stop here leaves the paragraph state for the next call,
            // which sends the indent again; the state is reset only when
            // the host lets reading go on.
            if (SendBreak(proc, BreakParagraph) == 1) {
                NoteOpenRecord(stream, proc);
                return 0;
            }
            EndLine(proc, &state);
            ClearIndent(proc);
            break;
        }
    }
}
