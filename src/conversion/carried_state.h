// SPDX-License-Identifier: MIT
// What the conversion remembers from one read call to the next beyond the
// saved state's documented fields, kept in the saved state's spare room so
// that a record restored from a saved state has it too:
//
//   - the aligned-tab look-ahead's memory of the last line it read to the
//     end, so that a later look-ahead on the same line need not read it again;
//   - where the tab stops in force were read from, so that a read call that
//     starts in a fresh record can read them again when the remembered ruler
//     has a count of 0 and keeps them.
//
// The spare room has no alignment, so the fields are copied in and out.
#ifndef WORDMARC_CONVERSION_CARRIED_STATE_H
#define WORDMARC_CONVERSION_CARRIED_STATE_H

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

namespace carried {

// Offsets in the spare room.  The look-ahead's numbers begin on a 4-byte
// boundary of the whole state.
constexpr std::size_t kScanFlagsAt = 0;
constexpr std::size_t kScanStartAt = 3;
constexpr std::size_t kScanEndAt = 7;
constexpr std::size_t kScanTabsAt = 11;
constexpr std::size_t kStopsPositionAt = 15;
constexpr std::size_t kStopsRemainingAt = 19;
constexpr std::size_t kStopsRereadAt = 21;
static_assert(kStopsRereadAt + 1 <= SavedStateSize - kSpareAt, "the spare room holds it all");

template <typename T>
inline T Get(const SavedState &saved, std::size_t at) {
    T value;
    std::memcpy(&value, saved.spare + at, sizeof(value));
    return value;
}

template <typename T>
inline void Put(SavedState *saved, std::size_t at, T value) {
    std::memcpy(saved->spare + at, &value, sizeof(value));
}

}  // namespace carried

inline LineScanMemory LoadLineScanMemory(const SavedState &saved) {
    LineScanMemory memory;
    memory.flags = carried::Get<uint8_t>(saved, carried::kScanFlagsAt);
    memory.start = carried::Get<uint32_t>(saved, carried::kScanStartAt);
    memory.end = carried::Get<uint32_t>(saved, carried::kScanEndAt);
    memory.tabs = carried::Get<uint32_t>(saved, carried::kScanTabsAt);
    return memory;
}

inline void StoreLineScanMemory(SavedState *saved, const LineScanMemory &memory) {
    carried::Put(saved, carried::kScanFlagsAt, memory.flags);
    carried::Put(saved, carried::kScanStartAt, memory.start);
    carried::Put(saved, carried::kScanEndAt, memory.end);
    carried::Put(saved, carried::kScanTabsAt, memory.tabs);
}

inline StopsSource LoadStopsSource(const SavedState &saved) {
    StopsSource source;
    source.position = carried::Get<uint32_t>(saved, carried::kStopsPositionAt);
    source.remaining = carried::Get<int16_t>(saved, carried::kStopsRemainingAt);
    source.reread = carried::Get<uint8_t>(saved, carried::kStopsRereadAt);
    return source;
}

inline void StoreStopsSource(SavedState *saved, const StopsSource &source) {
    carried::Put(saved, carried::kStopsPositionAt, source.position);
    carried::Put(saved, carried::kStopsRemainingAt, source.remaining);
    carried::Put(saved, carried::kStopsRereadAt, source.reread);
}

}  // namespace wordmarc

#endif
