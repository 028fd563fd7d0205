// SPDX-License-Identifier: MIT
#include "convert/detect/record_walk.h"

#include <algorithm>

#include "convert/detect/framing_check.h"

namespace wordmarc::convert {

namespace {

// Escape sequences: the escape byte, a count, a code, then parameters.
constexpr uint8_t kEscape = 27;
constexpr size_t kEscapeHead = 3;

// Escape codes, by what their parameters are.
constexpr uint8_t kCodeFormatBlock = 2;
constexpr uint8_t kCodeAttrOn = 4;
constexpr uint8_t kCodeAttrOff = 5;
constexpr uint8_t kCodeOverstrike = 6;
constexpr uint8_t kCodeFlaggedChar = 7;
constexpr uint8_t kCodeLevelRun = 8;
constexpr uint8_t kCodeNumber = 10;
constexpr uint8_t kCodeSoftBreak = 11;
constexpr uint8_t kCodeNothing = 12;
constexpr uint8_t kCodeParaMode = 14;
constexpr uint8_t kCodeIndent = 15;
constexpr uint8_t kCodeChar = 16;
constexpr uint8_t kCodeSkip17 = 17;
constexpr uint8_t kCodeSkip19 = 19;
constexpr uint8_t kCodeSkip25 = 25;
constexpr uint8_t kCodeSkip27 = 27;
constexpr uint8_t kFirstCode = 1;
constexpr uint8_t kLastCode = 28;
// Bytes of the codes whose parameters do not follow their count.
constexpr size_t kFlaggedCharBytes = 2;  // flags, character
constexpr size_t kParaModeBytes = 2;
constexpr size_t kIndentBytes = 2;  // unused, columns
constexpr size_t kCharBytes = 1;
constexpr size_t kNumberBytes = 2;  // high, low

// Format block: two unused bytes after the code, then sub-blocks, each a
// type byte and a body, up to the end of the record's data.  Counts 1 and
// 2 mark a block that is not to be parsed.
constexpr size_t kFormatUnused = 2;
constexpr uint8_t kSkippedBlockCount1 = 1;
constexpr uint8_t kSkippedBlockCount2 = 2;
constexpr uint8_t kSubRuler = 1;
constexpr uint8_t kSubValues = 2;
constexpr uint8_t kSubLines = 3;
constexpr uint8_t kSubUnused5 = 5;
constexpr uint8_t kSubAlignChars = 7;
constexpr uint8_t kSubHalfLines = 8;
constexpr uint8_t kSubUnused9 = 9;
constexpr uint8_t kSubSized = 10;
constexpr size_t kSpacingBody = 3;  // types 3 and 8: two unused, a value
constexpr size_t kUnused5Body = 3;
constexpr size_t kUnused9Body = 5;
constexpr size_t kSizedUnused = 4;  // type 10: four unused, then a length
constexpr size_t kPairBytes = 2;    // entries of counted sub-blocks

// Bytes of the text that are layout, not characters.
bool IsControl(uint8_t byte) {
    switch (byte) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 13: return true;
    default: return false;
    }
}

// Escape codes whose handler throws away the rest of the record.
bool TakesRestOfRecord(uint8_t code) {
    return code == kCodeSoftBreak || code == kCodeSkip17 || code == kCodeSkip19 ||
           code == kCodeSkip25 || code == kCodeSkip27;
}

class Walker {
public:
    Walker(const uint8_t *data, const Printable &charset, WalkFacts &facts)
        : data_(data), charset_(charset), facts_(facts) {
        for (int b = 0; b < 256; ++b) {
            uint8_t byte = static_cast<uint8_t>(b);
            kind_[b] = IsControl(byte) ? kNotText : charset_(byte) ? kPrintable : kOtherText;
        }
    }

    // The data bytes [begin, end) of record number `record`; `cut` when the
    // record runs on past the bytes judged.
    void Record(size_t begin, size_t end, size_t record, bool cut) {
        size_t p = begin;
        while (p < end) {
            if (data_[p] != kEscape) {
                // The text up to the next escape, counted by the table of
                // what each byte is.
                size_t text = 0, printable = 0;
                for (; p < end && data_[p] != kEscape; ++p) {
                    uint8_t kind = kind_[data_[p]];
                    text += kind != kNotText;
                    printable += kind == kPrintable;
                }
                facts_.textBytes += text;
                facts_.printableBytes += printable;
                continue;
            }
            if (end - p < kEscapeHead) {
                // Count and code would come from the next record's bytes.
                if (!cut) Bad(p, facts_.overrunning);
                return;
            }
            uint8_t count = data_[p + 1];
            uint8_t code = data_[p + 2];
            size_t q = p + kEscapeHead;
            if (code == kCodeFormatBlock) {
                if (!facts_.format.found) FormatBlock(p, count, q, end, record, cut);
                return;  // a format block fills the rest of its record
            }
            ++facts_.escapes;
            if (code < kFirstCode || code > kLastCode) {
                // No handler: the bytes after the code are read as text.
                Bad(p, facts_.unknownCodes);
                p = q;
                continue;
            }
            if (TakesRestOfRecord(code)) return;
            size_t used = 0;
            if (!Parameters(count, code, q, end, &used)) {
                if (!cut) Bad(p, facts_.overrunning);
                return;
            }
            if (static_cast<size_t>(count) != used + 1) ++facts_.countMismatches;
            SentCharacters(code, q, used);
            p = q + used;
        }
    }

private:
    void Text(uint8_t byte) {
        if (IsControl(byte)) return;
        ++facts_.textBytes;
        if (charset_(byte)) ++facts_.printableBytes;
    }

    void Bad(size_t offset, size_t &counter) {
        ++counter;
        if (!facts_.anyBadEscape) facts_.firstBadEscape = offset;
        facts_.anyBadEscape = true;
    }

    // How many bytes after the code the handler of `code` reads; false when
    // they do not all lie in [q, end).
    bool Parameters(uint8_t count, uint8_t code, size_t q, size_t end, size_t *used) const {
        size_t countDriven = count > 0 ? count - 1u : 0u;
        switch (code) {
        case kCodeAttrOn:
        case kCodeAttrOff: *used = count >= 2 ? 1 : 0; break;
        case kCodeOverstrike:
            if (q >= end) return false;
            *used = 2 + (data_[q] >= 2 ? data_[q] - 1u : 0u);  // a, b, then a - 1
            break;
        case kCodeFlaggedChar: *used = kFlaggedCharBytes; break;
        case kCodeLevelRun: *used = count >= 2 ? countDriven : 1; break;  // the level at least
        case kCodeNumber: *used = count >= 3 ? countDriven : kNumberBytes; break;
        case kCodeNothing: *used = 0; break;
        case kCodeParaMode: *used = kParaModeBytes; break;
        case kCodeIndent: *used = kIndentBytes; break;
        case kCodeChar: *used = kCharBytes; break;
        default: *used = countDriven; break;
        }
        return *used <= end - q;
    }

    // The characters that codes 6, 7, 8 and 16 send count as text.
    void SentCharacters(uint8_t code, size_t q, size_t used) {
        switch (code) {
        case kCodeOverstrike:
        case kCodeFlaggedChar: Text(data_[q + 1]); break;
        case kCodeChar: Text(data_[q]); break;
        case kCodeLevelRun:
            for (size_t i = 1; i < used; ++i) Text(data_[q + i]);
            break;
        default: break;
        }
    }

    // Parses the sub-blocks of the first format block, which start after
    // two unused bytes at `q` and must end exactly at `end`.
    void FormatBlock(size_t at, uint8_t count, size_t q, size_t end, size_t record, bool cut) {
        FormatBlockFacts &f = facts_.format;
        f.found = true;
        f.offset = at;
        f.record = record;
        if (count == kSkippedBlockCount1 || count == kSkippedBlockCount2) {
            f.skippedWhole = true;
            return;
        }
        if (end - q < kFormatUnused) return;
        size_t r = q + kFormatUnused;
        while (r < end) {
            uint8_t type = data_[r++];
            size_t body = 0;
            if (!SubBlockBody(type, r, end, &body)) {
                f.parsesExactly = cut;  // a record cut by the window may go on fine
                return;
            }
            ++f.subBlocks;
            r += body;
        }
        f.parsesExactly = r == end;
    }

    // The body length of a sub-block of `type` whose body starts at `r`;
    // false when it does not fit in [r, end).
    bool SubBlockBody(uint8_t type, size_t r, size_t end, size_t *body) {
        FormatBlockFacts &f = facts_.format;
        switch (type) {
        case kSubLines:
        case kSubHalfLines: *body = kSpacingBody; break;
        case kSubUnused5: *body = kUnused5Body; break;
        case kSubUnused9: *body = kUnused9Body; break;
        case kSubSized: {
            if (end - r < kSizedUnused + 2) return false;
            int length = static_cast<int16_t>((data_[r + kSizedUnused] << 8) |
                                              data_[r + kSizedUnused + 1]);
            if (length < 0) ++f.unknownTypes;  // the filter reads nothing more
            *body = kSizedUnused + 2 + static_cast<size_t>(std::max(length, 0));
            break;
        }
        default:
            // A count, then that many pairs of bytes.  Types without a
            // meaning have this shape too, but no writer needs them.
            if (type != kSubRuler && type != kSubValues && type != kSubAlignChars) ++f.unknownTypes;
            if (r >= end) return false;
            *body = 1 + kPairBytes * data_[r];
            break;
        }
        return *body <= end - r;
    }

    const uint8_t *data_;
    const Printable &charset_;
    WalkFacts &facts_;
    // What each byte value is: a control byte of the format, or text that
    // is printable or not in the character set.
    static constexpr uint8_t kNotText = 0, kPrintable = 1, kOtherText = 2;
    uint8_t kind_[256];
};

}  // namespace

WalkFacts WalkRecords(const uint8_t *data, size_t size, bool complete, const Printable &charset) {
    WalkFacts facts;
    Walker walker(data, charset, facts);
    size_t pos = 0;
    for (;;) {
        if (size - pos < kLengthBytes) {
            if (pos == size || !complete) {
                facts.chainEnd = complete ? ChainEnd::FileEnd : ChainEnd::BeyondWindow;
            } else {
                facts.breakOffset = pos;
                facts.breakWhy = "one byte after the last record";
            }
            return facts;
        }
        uint8_t high = data[pos];
        size_t length = static_cast<size_t>(high) << 8 | data[pos + 1];
        std::string fault = LengthFault(high, data[pos + 1]);
        if (!fault.empty()) {
            facts.breakOffset = pos;
            facts.breakWhy = fault;
            return facts;
        }
        if (length > size - pos) {
            // The last record runs past the bytes there are: past the
            // window, or past the end of a file that has been cut short.
            ++facts.records;
            walker.Record(pos + kLengthBytes, size, facts.records - 1, true);
            facts.chainEnd = complete ? ChainEnd::CutShort : ChainEnd::BeyondWindow;
            facts.breakOffset = pos;
            return facts;
        }
        ++facts.records;
        walker.Record(pos + kLengthBytes, pos + length - kTrailerBytes, facts.records - 1, false);
        pos += length;
    }
}

}  // namespace wordmarc::convert
