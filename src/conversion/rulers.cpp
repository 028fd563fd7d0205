// SPDX-License-Identifier: MIT
// Reading, re-reading and reporting tab rulers.
#include "src/conversion/rulers.h"

#include <cstring>

#include "src/input/records.h"
#include "src/conversion/carried_state.h"

namespace wordmarc {

namespace {

constexpr int kColumnBytes = 2;           // a ruler entry: a big-endian column
constexpr int16_t kRereadCountFrame = 5;  // the record count a re-read ruler starts with
constexpr uint32_t kTabFillChar = 32;     // every stop is filled with blanks

}  // namespace

void ZeroFillTabPos(FilterProc *proc) {
    std::memset(proc->tabPos, 0, sizeof(proc->tabPos));
    proc->tabPosFromRuler = false;
    StoreStopsSource(&proc->saved, StopsSource{});
}

namespace {

// Reads a ruler's count and entries into tabPos and returns the count.
uint16_t ReadColumns(LocalStream *stream, FilterProc *proc, RulerMode mode) {
    uint16_t n = ReadRecordByte(stream, proc);
    // Away from a record, the entries are read as the data of one whose
    // trailer follows them, so the record layer counts them out exactly.
    if (mode == RulerMode::kReread) {
        FrameRecordRest(proc, static_cast<int16_t>(kColumnBytes * n + kTrailerBytes));
    }

    // A count of 0 keeps the previous columns.
    if (n != 0) {
        for (int32_t &column : proc->tabPos) column = -1;
        proc->tabPosFromRuler = true;
    }
    int16_t entries = static_cast<int16_t>(n);
    int i = 0;
    // All but the last byte straight from the window when they lie there:
    // none of them can be kEndOfData.  The last byte brings the trailer with
    // it (or the end of the data), so it always goes through the record layer.
    const uint8_t *bytes = entries > 0
                               ? TakeRecordBytesInWindow(stream, proc, kColumnBytes * entries - 1)
                               : nullptr;
    if (bytes != nullptr) {
        for (; i < entries - 1; ++i, bytes += kColumnBytes) {
            if (i < kTabStops) proc->tabPos[i] = bytes[0] * 256 + bytes[1];
        }
        int32_t high = bytes[0];
        int32_t low = static_cast<int16_t>(ReadRecordByte(stream, proc));
        if (i < kTabStops) proc->tabPos[i] = high * 256 + low;
        return n;
    }
    for (; i < entries; ++i) {
        int32_t high = static_cast<int16_t>(ReadRecordByte(stream, proc));
        int32_t low = static_cast<int16_t>(ReadRecordByte(stream, proc));
        if (i < kTabStops) proc->tabPos[i] = high * 256 + low;
    }
    return n;
}

// Makes tabPos hold the stops in force as the saved state has them, so that
// a record restored from a saved state holds what a record that read on
// holds: the zero fill, or the columns read again, framed as they were read
// the first time.  Leaves the stream anywhere.
void ReloadStopsInForce(LocalStream *stream, FilterProc *proc) {
    StopsSource source = LoadStopsSource(proc->saved);
    if (source.position == 0) {
        ZeroFillTabPos(proc);
        return;
    }
    SeekStream(stream, source.position);
    FrameRecordRest(proc, source.remaining);
    ReadColumns(stream, proc, source.reread ? RulerMode::kReread : RulerMode::kOrdinary);
}

}  // namespace

void ReadRuler(LocalStream *stream, FilterProc *proc, RulerMode mode) {
    StopsSource source;
    source.position = TellStream(stream);
    source.remaining = RecordRemaining(proc);
    source.reread = mode == RulerMode::kReread;
    if (ReadColumns(stream, proc, mode) != 0) {
        StoreStopsSource(&proc->saved, source);
    } else if (mode == RulerMode::kReread) {
        // The read call's first report: the record may be a fresh one that
        // holds none of the stops in force.  Inside the call tabPos holds
        // them already.
        ReloadStopsInForce(stream, proc);
    }
    // A count of 0 reports the stops in force again.
    ReportRuler(proc, false);
}

void RestoreRuler(LocalStream *stream, FilterProc *proc) {
    SavedState &saved = proc->saved;
    if (saved.rulerPos == 0) {
        ZeroFillTabPos(proc);
        std::memset(saved.alignChars, 0, sizeof(saved.alignChars));
        std::memset(saved.alignedBits, 0, sizeof(saved.alignedBits));
        return;
    }
    // The count byte is read as an ordinary record byte; ReadRuler then frames
    // the entries as the rest of a record.
    FrameRecordRest(proc, kRereadCountFrame);
    uint32_t resumeAt = TellStream(stream);
    SeekStream(stream, saved.rulerPos);
    ReadRuler(stream, proc, RulerMode::kReread);
    ForgetRecord(proc);
    SeekStream(stream, resumeAt);
}

void ReportRuler(const FilterProc *proc, bool withMarks) {
    SendFormat(proc, FormatRulerBegin, 0, 0);
    // The zero fill is no ruler: reporting it as 100 stops at the left
    // margin would give the host stops that no document set.
    if (proc->tabPosFromRuler) {
        for (int i = 0; i < kTabStops && proc->tabPos[i] != -1; ++i) {
            TabStopRecord stop;
            bool aligned = withMarks && AlignedBit(proc, i);
            stop.type = aligned ? TabStopAligned : TabStopPlain;
            stop.alignChar = aligned ? proc->saved.alignChars[i] : 0;
            stop.fillChar = kTabFillChar;
            stop.position = proc->tabPos[i] * HostUnitsPerColumn;
            SendTabStop(proc, &stop);
        }
    }
    SendFormat(proc, FormatRulerEnd, 0, 0);
}

}  // namespace wordmarc
