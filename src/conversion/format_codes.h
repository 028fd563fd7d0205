// SPDX-License-Identifier: MIT
// The WordMARC format's own codes, in one place: the control bytes of the
// text, the escape codes, the format block's sub-block types and the
// character attributes the filter reports.  The framing bytes (record
// lengths, the escape byte itself) belong to the record layer
// (input/records.h).
#ifndef WORDMARC_CONVERSION_FORMAT_CODES_H
#define WORDMARC_CONVERSION_FORMAT_CODES_H

#include <cstdint>

namespace wordmarc {

// Control bytes of the text.  Every other data byte but the escape byte is
// a plain character.
enum ControlByte : uint8_t {
    kIgnoredByte = 0,        // nothing is sent
    kSoftBreak = 4,          // a break, only after escape code 11 has armed it
    kSoftHyphenByte = 5,     // SpecialSoftHyphen
    kNoBreakHyphenByte = 6,  // SpecialNoBreakHyphen
    kNoBreakSpaceByte = 7,   // SpecialNoBreakSpace
    kAlignedTab = 8,         // a tab whose stop aligns the text on a character
    kTab = 9,                // a plain tab
    kInvisibleByte = 11,     // sends nothing, but counts as a character for the tabs
    kParagraphEnd = 13,      // ends the paragraph, and the line for the tabs
};

// Escape codes that have a handler of their own.  The codes that only skip
// their parameters or the rest of their record are listed in the tables
// below; every code not named here or there has no handler.
enum EscapeCode : uint16_t {
    kEscFormatBlock = 2,    // sub-blocks up to the record's end
    kEscNewLine = 3,        // SpecialNewLine, which also ends the line for the tabs
    kEscAttrOn = 4,         // AttributeBold on
    kEscAttrOff = 5,        // AttributeBold off
    kEscMarkedChar = 6,     // one character under AttributeOverstrike
    kEscFlaggedChar = 7,    // a character that switches AttributeUnderline/AttributeItalic on
    kEscLevelRun = 8,       // characters under AttributeSubscript or AttributeSuperscript
    kEscNumber = 10,        // a 16-bit number printed in decimal
    kEscArmSoftBreak = 11,  // the next kSoftBreak breaks; the record is skipped
    kEscNothing = 12,       // reads and sends nothing
    kEscParaMode = 14,      // FormatParaMode set
    kEscIndent = 15,        // FormatIndent
    kEscLiteralChar = 16,   // one character, sent as it is
    kEscLastHandled = 28,   // codes above have no handler
};

// Codes that skip count - 1 parameter bytes and do nothing else.
constexpr uint8_t kParameterSkippingCodes[] = {1, 9, 13, 18, 20, 21, 22, 23, 24, 26, 28};
// Codes that skip the rest of their record and do nothing else.
constexpr uint8_t kRecordSkippingCodes[] = {17, 19, 25, 27};

// Bits of the flags byte of kEscFlaggedChar.
constexpr uint16_t kFlagAttr40 = 0x40;
constexpr uint16_t kFlagAttr20 = 0x20;
// The level of kEscLevelRun that sends its characters with no attribute.
constexpr int16_t kLevelPlain = 7;

// The attribute ids sent with FormatAttr (AttributeUnderline...) and
// FormatParaMode's values (ParaModeSet, ParaModeReset) are named in the
// public header, where every host reads them.

// Sub-block types of a format block.  Every other type is a count n and
// 2 x n bytes.
enum SubBlockType : uint8_t {
    kSubRuler = 1,             // a tab ruler
    kSubValueList = 2,         // a count and that many 16-bit values, dropped
    kSubSpacingLines = 3,      // line spacing in whole lines
    kSubFixedShort = 5,        // kFixedShortBytes bytes, not used
    kSubAlignChars = 7,        // the alignment character of each stop
    kSubSpacingHalfLines = 8,  // line spacing in half-lines
    kSubFixedLong = 9,         // kFixedLongBytes bytes, not used
    kSubSized = 10,            // a 16-bit length and that many bytes, not used
};

constexpr int kFormatBlockUnusedBytes = 2;  // between a format block's code and its sub-blocks
constexpr int kSpacingUnusedBytes = 2;      // before a spacing sub-block's value
constexpr int kFixedShortBytes = 3;
constexpr int kFixedLongBytes = 5;
constexpr int kSizedUnusedBytes = 4;  // before a sized sub-block's length
// A format block with the count 1 or 2 has no sub-blocks to parse: the rest
// of its record is thrown away.  Any other count, 0 included, is parsed.
constexpr bool HasNoSubBlocks(uint16_t count) { return count == 1 || count == 2; }

}  // namespace wordmarc

#endif
