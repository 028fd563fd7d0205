// Escape codes: attribute switches, characters sent under an attribute,
// numbers, indents, paragraph modes, the format block and skipped records.
//
// Counts and parameter bytes are compared as signed 16-bit values, so a byte
// that is kEndOfData, because the data ended inside the sequence, counts as
// -1.  A parameter that is missing that way is not sent and changes nothing:
// a character is dropped, a number or an indent is not reported, a flags
// byte switches nothing on, a level selects no attribute.
#include "wordmarc/escape_codes.h"

#include "input/records.h"
#include "wordmarc/format_block.h"
#include "wordmarc/format_codes.h"

namespace wordmarc {

namespace {

// What HandleEscape does for a code.  The table maps every code that has a
// handler to its action, so that the dispatch names each one.
enum class EscapeAction : uint8_t {
    kNone,  // no handler: nothing is read or sent
    kSkipParameters,
    kSkipRecord,
    kFormatBlock,
    kNewLine,
    kAttrOn,
    kAttrOff,
    kMarkedChar,
    kFlaggedChar,
    kLevelRun,
    kNumber,
    kArmSoftBreak,
    kParaMode,
    kIndent,
    kLiteralChar,
};

struct EscapeActionTable {
    EscapeAction action[kEscLastHandled + 1];
    constexpr EscapeActionTable() : action() {
        for (uint8_t code : kParameterSkippingCodes) action[code] = EscapeAction::kSkipParameters;
        for (uint8_t code : kRecordSkippingCodes) action[code] = EscapeAction::kSkipRecord;
        action[kEscFormatBlock] = EscapeAction::kFormatBlock;
        action[kEscNewLine] = EscapeAction::kNewLine;
        action[kEscAttrOn] = EscapeAction::kAttrOn;
        action[kEscAttrOff] = EscapeAction::kAttrOff;
        action[kEscMarkedChar] = EscapeAction::kMarkedChar;
        action[kEscFlaggedChar] = EscapeAction::kFlaggedChar;
        action[kEscLevelRun] = EscapeAction::kLevelRun;
        action[kEscNumber] = EscapeAction::kNumber;
        action[kEscArmSoftBreak] = EscapeAction::kArmSoftBreak;
        action[kEscNothing] = EscapeAction::kNone;
        action[kEscParaMode] = EscapeAction::kParaMode;
        action[kEscIndent] = EscapeAction::kIndent;
        action[kEscLiteralChar] = EscapeAction::kLiteralChar;
    }
};
constexpr EscapeActionTable kEscapeActions;

inline EscapeAction ActionFor(uint16_t code) {
    return code <= kEscLastHandled ? kEscapeActions.action[code] : EscapeAction::kNone;
}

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
        SendFormat(proc, FormatAttr, kAttrMarked, 1);
        SendChar(proc, character);
        SendFormat(proc, FormatAttr, kAttrMarked, 0);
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
    if (flags & kFlagAttr40) SwitchOn(proc, saved.attrOn2, kAttrFlag40);
    if (flags & kFlagAttr20) SwitchOn(proc, saved.attrOn3, kAttrFlag20);
    if (character == kEndOfData) return;
    SendChar(proc, character);
    AfterEmit(proc);
}

// Code 8: a run of count - 2 characters under attribute 11 (level below 7)
// or 10 (level above 7); level 7 sends them plain.
void SendLevelRun(LocalStream *stream, FilterProc *proc, int16_t count) {
    int16_t level = Signed(ReadRecordByte(stream, proc));
    SavedState &saved = proc->saved;
    if (level != -1) {
        if (level < kLevelPlain) SwitchOn(proc, saved.attrOn11, kAttrLevelBelow);
        if (level > kLevelPlain) SwitchOn(proc, saved.attrOn10, kAttrLevelAbove);
    }
    for (int i = 0; i < count - 2; ++i) {
        uint16_t character = ReadRecordByte(stream, proc);
        if (character != kEndOfData) SendChar(proc, character);
    }
    if (saved.attrOn11) {
        SendFormat(proc, FormatAttr, kAttrLevelBelow, 0);
    } else if (saved.attrOn10) {
        SendFormat(proc, FormatAttr, kAttrLevelAbove, 0);
    }
    saved.attrOn10 = 0;
    saved.attrOn11 = 0;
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

void HandleEscape(LocalStream *stream, FilterProc *proc, ReadCallState *state,
                  uint16_t count, uint16_t code) {
    int16_t n = Signed(count);
    SavedState &saved = proc->saved;
    switch (ActionFor(code)) {
        case EscapeAction::kNone:
            break;
        case EscapeAction::kSkipParameters:
            SkipRecordBytes(stream, proc, n - 1);
            break;
        case EscapeAction::kSkipRecord:
            SkipRecord(stream, proc);
            break;
        case EscapeAction::kFormatBlock:
            ParseFormatBlock(count, stream, proc);
            break;
        case EscapeAction::kNewLine:
            SkipRecordBytes(stream, proc, n - 1);
            SendSpecial(proc, SpecialNewLine);
            EndLine(proc, state);
            break;
        case EscapeAction::kAttrOn:
            if (n >= 2) SkipRecordBytes(stream, proc, 1);
            SwitchOn(proc, saved.attrOn4, kAttrSwitched);
            break;
        case EscapeAction::kAttrOff:
            if (n >= 2) SkipRecordBytes(stream, proc, 1);
            if (saved.attrOn4) SendFormat(proc, FormatAttr, kAttrSwitched, 0);
            saved.attrOn4 = 0;
            break;
        case EscapeAction::kMarkedChar:
            SendMarkedChar(stream, proc);
            break;
        case EscapeAction::kFlaggedChar:
            SendFlaggedChar(stream, proc);
            break;
        case EscapeAction::kLevelRun:
            SendLevelRun(stream, proc, n);
            break;
        case EscapeAction::kNumber:
            SendNumber(stream, proc, n);
            break;
        case EscapeAction::kArmSoftBreak:
            saved.softBreakArmed = 1;
            SkipRecord(stream, proc);
            break;
        case EscapeAction::kParaMode:
            SkipRecordBytes(stream, proc, 2);
            SendFormat(proc, FormatParaMode, kParaModeSet, 0);
            state->paraModePending = true;
            break;
        case EscapeAction::kIndent:
            SetIndent(stream, proc);
            break;
        case EscapeAction::kLiteralChar: {
            uint16_t character = ReadRecordByte(stream, proc);
            if (character != kEndOfData) SendChar(proc, character);
            break;
        }
    }
}

}  // namespace wordmarc
