// SPDX-License-Identifier: MIT
// XfStreamRead: the prologue that sends the formatting in force, and the loop
// that turns tokens into host calls until the host answers a break with 1.
#include <cstring>

#include "src/input/byte_blocks.h"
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

// Every byte that is not plain is one that a block's test marks: what lets
// a block of text be judged at once.
constexpr bool EveryNonPlainByteIsMarked() {
    for (int byte = 0; byte < 256; ++byte)
        if (!kPlainBytes.plain[byte] && byte >= kFirstUnmarkedByte && byte != kTokenEscape)
            return false;
    return true;
}
static_assert(EveryNonPlainByteIsMarked(), "a byte that is not plain goes unmarked");

// Where the plain characters from `next` end: at `end` or the first byte
// that is not one.  A block a test: the first byte a block marks is looked
// at, and the run goes on after it when it is a plain one after all.  The
// window's bytes start at `window`.
inline const uint8_t *PlainRunEnd(const uint8_t *next, const uint8_t *end, const uint8_t *window) {
    while (end - next >= kBlock) {
        Marks marks = BlockMarks(next);
        if (marks == 0) {
            next += kBlock;
            continue;
        }
        next += FirstMarked(next, marks);
        if (!IsPlain(*next)) return next;
        ++next;
    }
    if (kMarksInOrder && end - window >= kBlock) {
        while (next != end) {
            Marks marks = PartBlockMarks(next, end);
            if (marks == 0) return end;
            next += FirstMarked(next, marks);
            if (!IsPlain(*next)) return next;
            ++next;
        }
        return next;
    }
    while (next != end && IsPlain(*next)) ++next;
    return next;
}

// The characters of a block, one call each with no test between them.
inline void SendBlock(const uint8_t *chars, SoCharRoutine soChar, uint32_t user1, uint32_t user2) {
    soChar(chars[0], user1, user2);
    soChar(chars[1], user1, user2);
    soChar(chars[2], user1, user2);
    soChar(chars[3], user1, user2);
    soChar(chars[4], user1, user2);
    soChar(chars[5], user1, user2);
    soChar(chars[6], user1, user2);
    soChar(chars[7], user1, user2);
    if constexpr (kBlock == 16) {
        soChar(chars[8], user1, user2);
        soChar(chars[9], user1, user2);
        soChar(chars[10], user1, user2);
        soChar(chars[11], user1, user2);
        soChar(chars[12], user1, user2);
        soChar(chars[13], user1, user2);
        soChar(chars[14], user1, user2);
        soChar(chars[15], user1, user2);
    }
}
static_assert(kBlock == 8 || kBlock == 16, "SendBlock sends 8 or 16 characters");

// Sends the characters from `next` up to `mark`, fewer than a block, in
// their order, with one jump into a row of calls: the last part block of a
// run that ends at its record's end (a paragraph's last words) pays no loop
// for its characters.
__attribute__((always_inline)) inline void SendBefore(const uint8_t *next, const uint8_t *mark,
                                                      SoCharRoutine soChar, uint32_t user1,
                                                      uint32_t user2) {
    switch (mark - next) {
    case 15: soChar(mark[-15], user1, user2); [[fallthrough]];
    case 14: soChar(mark[-14], user1, user2); [[fallthrough]];
    case 13: soChar(mark[-13], user1, user2); [[fallthrough]];
    case 12: soChar(mark[-12], user1, user2); [[fallthrough]];
    case 11: soChar(mark[-11], user1, user2); [[fallthrough]];
    case 10: soChar(mark[-10], user1, user2); [[fallthrough]];
    case 9: soChar(mark[-9], user1, user2); [[fallthrough]];
    case 8: soChar(mark[-8], user1, user2); [[fallthrough]];
    case 7: soChar(mark[-7], user1, user2); [[fallthrough]];
    case 6: soChar(mark[-6], user1, user2); [[fallthrough]];
    case 5: soChar(mark[-5], user1, user2); [[fallthrough]];
    case 4: soChar(mark[-4], user1, user2); [[fallthrough]];
    case 3: soChar(mark[-3], user1, user2); [[fallthrough]];
    case 2: soChar(mark[-2], user1, user2); [[fallthrough]];
    case 1: soChar(mark[-1], user1, user2); [[fallthrough]];
    default: break;
    }
}
static_assert(kBlock <= 16, "SendBefore sends fewer than 16 characters");

// Sends the plain characters from `next` up to `end` or the first byte that
// is not one, and returns where it stopped; the window's bytes start at
// `window`.  Kept out of line so that its loop has the registers to itself:
// the routine and the user values are taken once, since no other call for
// the document runs while it does.
//
// While a whole block lies before `end` it is judged at once: a block of
// plain bytes (nearly every block of running text) is sent with no test
// between its calls, and a block that marks a byte has the bytes before
// the mark sent and the marked one looked at.  The bytes before `end` that
// fill no block (a run's last, or a short run's all) are judged at once
// too, from the block of the window that ends at `end`, when the window
// holds one there; else one by one.  The bytes are the filter's own, which
// no routine can change, so judging them ahead of the calls sends what
// judging each before its call would.
__attribute__((noinline)) const uint8_t *SendPlainChars(const uint8_t *next, const uint8_t *end,
                                                        const uint8_t *window,
                                                        const FilterProc *proc) {
    SoCharRoutine soChar = RoutineAt<SoCharRoutine>(proc, SoChar);
    uint32_t user1 = proc->user1;
    uint32_t user2 = proc->user2;
    while (end - next >= kBlock) {
        Marks marks = BlockMarks(next);
        if (marks == 0) {
            SendBlock(next, soChar, user1, user2);
            next += kBlock;
            continue;
        }
        // A loop, not SendBefore's jump: a short run between escapes or
        // tabs stops here, and a jump that goes somewhere else after every
        // word is one the processor rarely foresees.
        const uint8_t *mark = next + FirstMarked(next, marks);
        for (; next != mark; ++next) soChar(*next, user1, user2);
        if (!IsPlain(*next)) return next;
        soChar(*next, user1, user2);
        ++next;
    }
    if (kMarksInOrder && end - window >= kBlock) {
        while (next != end) {
            Marks marks = PartBlockMarks(next, end);
            const uint8_t *mark = marks == 0 ? end : next + FirstMarked(next, marks);
            SendBefore(next, mark, soChar, user1, user2);
            next = mark;
            if (next == end || !IsPlain(*next)) return next;
            soChar(*next, user1, user2);
            ++next;
        }
        return next;
    }
    // The loop is laid out with the plain byte as the straight path.
    for (; next != end; ++next) {
        uint8_t byte = *next;
        if (__builtin_expect(!IsPlain(byte), 0)) break;
        soChar(byte, user1, user2);
    }
    return next;
}

// The same run for a host with a run routine: one call for all of it,
// straight from the window.
__attribute__((noinline)) const uint8_t *SendPlainRun(const uint8_t *next, const uint8_t *end,
                                                      const uint8_t *window,
                                                      const FilterProc *proc) {
    const uint8_t *stop = PlainRunEnd(next, end, window);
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
        const uint8_t *end = at.next + n;
        const uint8_t *stop = proc->runRoutine ? SendPlainRun(at.next, end, stream->window, proc)
                                               : SendPlainChars(at.next, end, stream->window, proc);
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
