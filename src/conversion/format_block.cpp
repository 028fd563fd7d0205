// SPDX-License-Identifier: MIT
// Parsing the sub-blocks of a format block.
#include "src/conversion/format_block.h"

#include "src/input/records.h"
#include "src/conversion/format_codes.h"
#include "src/conversion/rulers.h"

namespace wordmarc {

namespace {

inline int16_t ReadCount(LocalStream *stream, FilterProc *proc) {
    return static_cast<int16_t>(ReadRecordByte(stream, proc));
}

}  // namespace

void ParseFormatBlock(uint16_t count, LocalStream *stream, FilterProc *proc) {
    if (HasNoSubBlocks(count)) {
        SkipRecord(stream, proc);
        return;
    }
    SkipRecordBytes(stream, proc, kFormatBlockUnusedBytes);
    SavedState &saved = proc->saved;

    // The record's last data byte brings its trailer with it and sets
    // `remaining` to 0, which ends the loop; a sub-block that claims more than
    // the record holds reads on past it and ends the loop too.
    while (RecordRemaining(proc) > 0) {
        // The low byte of what was read: kEndOfData reads as type 255.
        int type = ReadRecordByte(stream, proc) & 0xFF;
        switch (type) {
        case kSubRuler:
            saved.rulerPos = TellStream(stream);
            ReadRuler(stream, proc, RulerMode::kOrdinary);
            break;
        case kSubValueList: {
            int16_t n = ReadCount(stream, proc);
            for (int i = 0; i < n; ++i) SkipRecordBytes(stream, proc, 2);
            break;
        }
        case kSubSpacingLines: {
            SkipRecordBytes(stream, proc, kSpacingUnusedBytes);
            uint16_t lines = ReadRecordByte(stream, proc);
            saved.spacing = static_cast<uint16_t>(2u * lines);
            SendSpacing(proc, uint32_t{saved.spacing} * HostUnitsPerHalfLine);
            break;
        }
        case kSubFixedShort: SkipRecordBytes(stream, proc, kFixedShortBytes); break;
        case kSubAlignChars: {
            int16_t n = ReadCount(stream, proc);
            for (int i = 0; i < n; ++i) {
                SkipRecordBytes(stream, proc, 1);
                uint16_t character = ReadRecordByte(stream, proc);
                if (i < kAlignChars) saved.alignChars[i] = static_cast<uint8_t>(character);
            }
            break;
        }
        case kSubSpacingHalfLines: {
            SkipRecordBytes(stream, proc, kSpacingUnusedBytes);
            uint16_t halfLines = ReadRecordByte(stream, proc);
            saved.spacing = halfLines;
            SendSpacing(proc, static_cast<uint16_t>(halfLines * uint32_t{HostUnitsPerHalfLine}));
            break;
        }
        case kSubFixedLong: SkipRecordBytes(stream, proc, kFixedLongBytes); break;
        case kSubSized: {
            SkipRecordBytes(stream, proc, kSizedUnusedBytes);
            uint32_t high = ReadRecordByte(stream, proc);
            uint32_t low = ReadRecordByte(stream, proc);
            int16_t length = static_cast<int16_t>(static_cast<uint16_t>(high * 256 + low));
            SkipRecordBytes(stream, proc, length);
            break;
        }
        default: {
            int16_t n = ReadCount(stream, proc);
            if (n > 0) SkipRecordBytes(stream, proc, static_cast<int16_t>(2 * n));
            break;
        }
        }
    }
}

}  // namespace wordmarc
