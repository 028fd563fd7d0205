// SPDX-License-Identifier: MIT
// What the conversion remembers from one read call to the next beyond the
// saved state's documented fields, kept in the saved state's spare room and
// the gaps between those fields, so that a record restored from a saved
// state has it too:
//
//   - the aligned-tab look-ahead's memory of the last line it read to the
//     end, so that a later look-ahead on the same line need not read it again;
//   - where the tab stops in force were read from, so that a read call that
//     starts in a fresh record can read them again when the remembered ruler
//     has a count of 0 and keeps them;
//   - the open record a read call stopped in: where the stream stood after
//     the break it stopped at and what was left of the record, so that the
//     next read call, when it starts there, goes on inside the record.
//
// The spare room has no alignment, so the fields are copied in and out.
#ifndef WORDMARC_CONVERSION_CARRIED_STATE_H
#define WORDMARC_CONVERSION_CARRIED_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "src/interface/filter_proc.h"

namespace wordmarc {

// The look-ahead's memory: the stretch [start, end) holds no byte 13 and
// `tabs` tab bytes, and ends at a byte 13, or at the end of the data when
// kScanOpenEnd is set.  Meaningful only while kScanValid is set.
constexpr uint8_t kScanValid = 1;
constexpr uint8_t kScanOpenEnd = 2;

struct LineScanMemory {
    uint8_t flags = 0;  // kScanValid, kScanOpenEnd
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t tabs = 0;
};

// How the ruler that set the stops in force was read: the position of its
// count byte (0: no ruler has set them, they are the zero fill), the record
// count before that byte, and whether it was re-read away from any record.
// Reading the same bytes again from the same count reads the same stops.
struct StopsSource {
    uint32_t position = 0;
    int16_t remaining = 0;
    uint8_t reread = 0;

    bool operator==(const StopsSource &o) const {
        return position == o.position && remaining == o.remaining && reread == o.reread;
    }
    bool operator!=(const StopsSource &o) const { return !(*this == o); }
};

// The record a read call stopped in, when data bytes of it were left: the
// stream position right after the break, and the record count there
// (trailer included, so at least one data byte and the trailer).  A count
// of 0 means there is none.
struct OpenRecordNote {
    uint32_t position = 0;
    int16_t remaining = 0;
};

namespace carried {

// Offsets in the whole state, all in its spare room or in the gaps between
// its documented fields.  The flags byte holds the look-ahead's flags and
// kStopsReread.
constexpr uint8_t kStopsReread = 4;
constexpr uint8_t kScanFlagBits = kScanValid | kScanOpenEnd;
static_assert((kScanFlagBits & kStopsReread) == 0, "one flags byte, distinct bits");

constexpr std::size_t kFlagsAt = kSpareAt + 0;
constexpr std::size_t kStopsRemainingAt = kSpareAt + 1;
constexpr std::size_t kScanStartAt = kSpareAt + 3;
constexpr std::size_t kScanEndAt = kSpareAt + 7;
constexpr std::size_t kScanTabsAt = kSpareAt + 11;
constexpr std::size_t kStopsPositionAt = kSpareAt + 15;
constexpr std::size_t kNotePositionAt = kSpareAt + 19;
constexpr std::size_t kNoteRemainingAt = offsetof(SavedState, gapAfterSpacing);
static_assert(kNotePositionAt + sizeof(uint32_t) == SavedStateSize, "the spare room holds it");
static_assert(sizeof(int16_t) == sizeof(SavedState::gapAfterSpacing), "the gap holds the count");

template <typename T>
inline T Get(const SavedState &saved, std::size_t at) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t *>(&saved) + at, sizeof(value));
    return value;
}

template <typename T>
inline void Put(SavedState *saved, std::size_t at, T value) {
    std::memcpy(reinterpret_cast<uint8_t *>(saved) + at, &value, sizeof(value));
}

// Sets the bits of `mask` in the flags byte to those of `bits`.
inline void PutFlags(SavedState *saved, uint8_t mask, uint8_t bits) {
    uint8_t flags = Get<uint8_t>(*saved, kFlagsAt);
    Put(saved, kFlagsAt, static_cast<uint8_t>((flags & ~mask) | (bits & mask)));
}

}  // namespace carried

inline LineScanMemory LoadLineScanMemory(const SavedState &saved) {
    LineScanMemory memory;
    memory.flags = carried::Get<uint8_t>(saved, carried::kFlagsAt) & carried::kScanFlagBits;
    memory.start = carried::Get<uint32_t>(saved, carried::kScanStartAt);
    memory.end = carried::Get<uint32_t>(saved, carried::kScanEndAt);
    memory.tabs = carried::Get<uint32_t>(saved, carried::kScanTabsAt);
    return memory;
}

inline void StoreLineScanMemory(SavedState *saved, const LineScanMemory &memory) {
    carried::PutFlags(saved, carried::kScanFlagBits, memory.flags);
    carried::Put(saved, carried::kScanStartAt, memory.start);
    carried::Put(saved, carried::kScanEndAt, memory.end);
    carried::Put(saved, carried::kScanTabsAt, memory.tabs);
}

inline StopsSource LoadStopsSource(const SavedState &saved) {
    StopsSource source;
    source.position = carried::Get<uint32_t>(saved, carried::kStopsPositionAt);
    source.remaining = carried::Get<int16_t>(saved, carried::kStopsRemainingAt);
    source.reread = (carried::Get<uint8_t>(saved, carried::kFlagsAt) & carried::kStopsReread) != 0;
    return source;
}

inline void StoreStopsSource(SavedState *saved, const StopsSource &source) {
    carried::Put(saved, carried::kStopsPositionAt, source.position);
    carried::Put(saved, carried::kStopsRemainingAt, source.remaining);
    carried::PutFlags(saved, carried::kStopsReread, source.reread ? carried::kStopsReread : 0);
}

// Gives the note and clears it: every read call starts with none.
inline OpenRecordNote TakeOpenRecordNote(SavedState *saved) {
    OpenRecordNote note;
    note.position = carried::Get<uint32_t>(*saved, carried::kNotePositionAt);
    note.remaining = carried::Get<int16_t>(*saved, carried::kNoteRemainingAt);
    carried::Put(saved, carried::kNotePositionAt, uint32_t{0});
    carried::Put(saved, carried::kNoteRemainingAt, int16_t{0});
    return note;
}

inline void StoreOpenRecordNote(SavedState *saved, const OpenRecordNote &note) {
    carried::Put(saved, carried::kNotePositionAt, note.position);
    carried::Put(saved, carried::kNoteRemainingAt, note.remaining);
}

}  // namespace wordmarc

#endif
