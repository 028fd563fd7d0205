// XfStreamRead: the prologue that sends the formatting in force, and the loop
// that turns tokens into host calls until the host answers a break with 1.
#include "input/records.h"
#include "wordmarc/escape_codes.h"
#include "wordmarc/rulers.h"

using namespace wordmarc;

namespace {

// Control bytes of the text; every other byte but 27 is a plain character.
enum ControlByte : int16_t {
    kIgnored = 0,
    kSoftBreak = 4,
    kSpecial5 = 5,
    kSpecial6 = 6,
    kSpecial7 = 7,
    kAlignedTab = 8,
    kTab = 9,
    kInvisible = 11,
    kParagraphEnd = 13,
};

// SoSpecial codes for the control bytes.
constexpr uint16_t kSpecialTab = 1;
constexpr uint16_t kSpecialFor7 = 3;
constexpr uint16_t kSpecialFor6 = 6;
constexpr uint16_t kSpecialFor5 = 7;

void SendPrologue(LocalStream *stream, FilterProc *proc) {
    const SavedState &saved = proc->saved;
    if (saved.attrOn2) SendFormat(proc, FormatAttr, 2, 1);
    if (saved.attrOn4) SendFormat(proc, FormatAttr, 4, 1);
    if (saved.attrOn11) SendFormat(proc, FormatAttr, 11, 1);
    if (saved.attrOn10) SendFormat(proc, FormatAttr, 10, 1);
    if (saved.attrOn3) SendFormat(proc, FormatAttr, 3, 1);
    SendSpacing(proc, uint32_t{saved.spacing} * HostUnitsPerHalfLine);
    SendFormat(proc, FormatIndent, saved.indent, 0);
    RestoreRuler(stream, proc);
}

// Ends the paragraph state: a due paragraph-mode reset and the indent.
void EndParagraph(FilterProc *proc, ReadCallState *state) {
    if (state->paraModePending) {
        SendFormat(proc, FormatParaMode, 1, 0);
        state->paraModePending = false;
    }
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
        SendFormat(proc, FormatAttr, 2, 0);
    }
    if (saved.attrOn3) {
        saved.attrOn3 = 0;
        SendFormat(proc, FormatAttr, 3, 0);
    }
    SendChar(proc, character);
    AfterEmit(proc);
}

}  // namespace

extern "C" XF_API uint16_t XfStreamRead(LocalStream *stream, FilterProc *proc) {
    proc->remaining = 0;  // the call's position is the start of a record
    ReadCallState state;
    SendPrologue(stream, proc);

    uint16_t code = 0;
    uint16_t count = 0;
    for (;;) {
        int16_t token = ReadToken(stream, &code, &count, proc);
        switch (token) {
            case kTokenEnd:
                if (SendBreak(proc, BreakEndOfInput) == 1) return 0;
                break;
            case kTokenEscape:
                HandleEscape(stream, proc, &state, count, code);
                break;
            case kIgnored:
                break;
            case kSoftBreak:
                // The state is reset before the host is asked.
                if (!proc->saved.softBreakArmed) break;
                proc->saved.softBreakArmed = 0;
                EndParagraph(proc, &state);
                ClearIndent(proc);
                if (SendBreak(proc, BreakParagraph) == 1) return 0;
                break;
            case kSpecial5:
                SendSpecial(proc, kSpecialFor5);
                AfterEmit(proc);
                break;
            case kSpecial6:
                SendSpecial(proc, kSpecialFor6);
                AfterEmit(proc);
                break;
            case kSpecial7:
                SendSpecial(proc, kSpecialFor7);
                AfterEmit(proc);
                break;
            case kAlignedTab:
                AlignedTabScan(stream, proc, &state);
                SendSpecial(proc, kSpecialTab);
                AfterEmit(proc);
                break;
            case kTab:
                SendSpecial(proc, kSpecialTab);
                AfterEmit(proc);
                break;
            case kInvisible:
                AfterEmit(proc);
                break;
            case kParagraphEnd:
                // A stop here leaves the paragraph state for the next call,
                // which sends the indent again; the state is reset only when
                // the host lets reading go on.
                if (SendBreak(proc, BreakParagraph) == 1) return 0;
                EndParagraph(proc, &state);
                proc->saved.tabIndex = 0;
                state.tabScanDone = false;
                ClearIndent(proc);
                break;
            default:
                SendPlainChar(proc, static_cast<uint16_t>(token));
                break;
        }
    }
}
