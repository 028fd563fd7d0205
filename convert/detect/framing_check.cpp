// SPDX-License-Identifier: MIT
#include "convert/detect/framing_check.h"

namespace wordmarc::convert {

namespace {

// The bytes old systems fill the rest of a disk block with.
constexpr uint8_t kPadZero = 0;
constexpr uint8_t kPadCtrlZ = 26;
constexpr unsigned kBitsPerByte = 8;

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

// Takes the high byte first, so the second test only ever fails with a high byte of 0. Bytes 1 and
// 44 make 300, which is sound. WalkRecords uses the same test, so both framings break at the same
// lengths.
std::string LengthFault(uint8_t high, uint8_t low) {
    if (high > kMaxLengthHigh) return "length high byte " + std::to_string(high) + " above 5";
    size_t length = static_cast<size_t>(high) << kBitsPerByte | low;
    if (length < kMinRecordLength) return "record length " + std::to_string(length) + " below 5";
    return "";
}

// Finish writes these words out again at the head of its reasons; a change here has to be made
// there too.
const char *DamageName(Damage damage) {
    switch (damage) {
    case Damage::CutShort: return "cut short";
    case Damage::BadLength: return "bad length";
    case Damage::Trailing: return "trailing bytes";
    case Damage::None: break;
    }
    return "";
}

// Everything needed between calls is kept in members, so the file may be split anywhere, even
// between the two bytes of a length. Each pass of the loop uses up at least one byte.
void FramingCheck::Take(const uint8_t *data, size_t size) {
    const uint8_t *end = data + size;
    while (data < end) {
        switch (state_) {
        case State::InRecord: {
            // Most bytes lie inside records: skipped in one step.
            uint64_t step = static_cast<uint64_t>(end - data) < left_
                                ? static_cast<uint64_t>(end - data)
                                : left_;
            data += step;
            offset_ += step;
            left_ -= step;
            // Switched as soon as the last byte is taken, so that Finish finds State::High when
            // the file ends exactly on a record.
            if (left_ == 0) state_ = State::High;
            continue;
        }
        case State::High:
            // Noted before offset_ moves on, so it names the high byte of the length.
            recordStart_ = offset_;
            high_ = *data++;
            ++offset_;
            state_ = State::Low;
            continue;
        case State::Low: {
            uint8_t low = *data++;
            ++offset_;
            std::string why = LengthFault(high_, low);
            if (!why.empty()) {
                state_ = State::Broken;
                breakOffset_ = recordStart_;
                breakWhy_ = why;
                padByte_ = high_;
                // Both fill bytes make a faulty length when doubled (0 0 is length 0, 26 26 has a
                // high byte above 5), so padding that starts on a record boundary ends up here.
                padding_ = (high_ == kPadZero || high_ == kPadCtrlZ) && low == high_;
                continue;
            }
            recordLength_ = static_cast<size_t>(high_) << kBitsPerByte | low;
            // Cannot wrap, since LengthFault has refused lengths below 5; a length of 300 leaves
            // 298 bytes to come.
            left_ = recordLength_ - kLengthBytes;
            state_ = State::InRecord;
            continue;
        }
        case State::Broken:
            // Nothing after the first fault is framed; only whether it is
            // all padding is still asked.
            if (padding_) {
                // One differing byte settles it for good: padding_ is not set again, and later
                // calls skip this scan.
                for (const uint8_t *p = data; p < end; ++p)
                    if (*p != padByte_) {
                        padding_ = false;
                        break;
                    }
            }
            // Still counted after the break, because taken() and the length of the padding in
            // Finish depend on it.
            offset_ += static_cast<uint64_t>(end - data);
            data = end;
            continue;
        }
    }
}

FramingVerdict FramingCheck::Finish() const {
    FramingVerdict verdict;
    switch (state_) {
    case State::High: break;  // ended exactly after a record (or the file is empty)
    case State::Low:
        verdict.damage = Damage::Trailing;
        verdict.offset = recordStart_;
        verdict.reason = "trailing bytes: 1 byte after the last record, at offset " +
                         std::to_string(recordStart_);
        break;
    case State::InRecord:
        verdict.damage = Damage::CutShort;
        verdict.offset = recordStart_;
        // A record of 300 bytes at offset 290 in a file of 550 has had 258 of its 298 bytes after
        // the length, so left_ is 40.
        verdict.reason = "cut short: the last record, at offset " + std::to_string(recordStart_) +
                         ", runs " + Bytes(left_) + " past the end of the file";
        break;
    case State::Broken:
        verdict.offset = breakOffset_;
        if (padding_) {
            verdict.damage = Damage::Trailing;
            // The two bytes read as a length are part of the padding: a break at 590 in a file of
            // 1024 bytes gives 434.
            verdict.reason = "trailing bytes: " + Bytes(offset_ - breakOffset_) +
                             " of padding (byte " + std::to_string(padByte_) +
                             ") after the last record, at offset " + std::to_string(breakOffset_);
        } else {
            verdict.damage = Damage::BadLength;
            verdict.reason = "bad length: a record length that cannot be, at offset " +
                             std::to_string(breakOffset_) + " (" + breakWhy_ +
                             "); what follows is read out of step";
        }
        break;
    }
    return verdict;
}

}  // namespace wordmarc::convert
