// SPDX-License-Identifier: MIT
// The record framing of a whole file, checked as its bytes pass by once,
// in order: whether the chain of record lengths from offset 0 ends exactly
// at the end of the file, and if not, what is wrong and where.  A
// conversion feeds it the bytes the filter reads, so the check costs no
// read of its own; the first fault found is the one reported.
#ifndef WORDMARC_CONVERT_DETECT_FRAMING_CHECK_H
#define WORDMARC_CONVERT_DETECT_FRAMING_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace wordmarc::convert {

// Record framing: two length bytes, high first, that count the whole
// record including themselves and a two-byte trailer.
constexpr size_t kLengthBytes = 2;
constexpr size_t kTrailerBytes = 2;
// The largest length has high byte 5; a larger high byte is no length a
// writer gives (the filter reads it as 0).
constexpr uint8_t kMaxLengthHigh = 5;
// Lengths, trailer included, of a record that holds at least one byte.
constexpr size_t kMinRecordLength = kLengthBytes + 1 + kTrailerBytes;

// Why the length with these two bytes is none a writer gives ("length high
// byte 7 above 5", "record length 3 below 5"); "" for a sound length.
std::string LengthFault(uint8_t high, uint8_t low);

// What a file's framing shows.
enum class Damage {
    None,       // the records chain from offset 0 to the last byte
    CutShort,   // the last record runs past the end of the file
    BadLength,  // a record length no writer gives
    Trailing,   // bytes after the last record that are no record
};

// "cut short", "bad length", "trailing bytes"; "" for None.
const char *DamageName(Damage damage);

struct FramingVerdict {
    Damage damage = Damage::None;
    uint64_t offset = 0;  // where the faulty length, or the bytes after the last record, begin
    // One phrase naming what (DamageName first) and where, "" when there
    // is no damage: "cut short: the last record, at offset 290, runs 40
    // bytes past the end of the file".
    std::string reason;
    bool damaged() const { return damage != Damage::None; }
};

class FramingCheck {
public:
    // The next `size` bytes of the file, in order from offset 0.
    void Take(const uint8_t *data, size_t size);
    // The bytes taken so far.
    uint64_t taken() const { return offset_; }
    // The verdict once every byte of the file has been taken.
    FramingVerdict Finish() const;

private:
    enum class State { High, Low, InRecord, Broken };
    State state_ = State::High;
    uint64_t offset_ = 0;       // of the next byte
    uint64_t recordStart_ = 0;  // of the length of the record in hand
    size_t recordLength_ = 0;
    uint64_t left_ = 0;  // bytes of the record in hand still to come
    uint8_t high_ = 0;
    // After a faulty length: where and why, and whether every byte from
    // there on is one and the same (padding to a block's end: 0 or ^Z).
    uint64_t breakOffset_ = 0;
    std::string breakWhy_;
    bool padding_ = true;
    uint8_t padByte_ = 0;
};

}  // namespace wordmarc::convert

#endif
