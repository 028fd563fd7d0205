// Reading, re-reading and reporting tab rulers.
#include "wordmarc/rulers.h"

#include <cstring>

#include "input/records.h"

namespace wordmarc {

namespace {

constexpr int kColumnBytes = 2;        // a ruler entry: a big-endian column
constexpr int16_t kRereadCountFrame = 5;  // the record count a re-read ruler starts with
constexpr uint32_t kTabFillChar = 32;  // every stop is filled with blanks

}  // namespace

void ZeroFillTabPos(FilterProc *proc) {
    std::memset(proc->tabPos, 0, sizeof(proc->tabPos));
    proc->tabPosFromRuler = false;
}

void ReadRuler(LocalStream *stream, FilterProc *proc, RulerMode mode) {
    uint16_t n = ReadRecordByte(stream, proc);
    // Away from a record, the entries are read as the data of one whose
    // trailer follows them, so the record layer counts them out exactly.
    if (mode == RulerMode::kReread) {
        FrameRecordRest(proc, static_cast<int16_t>(kColumnBytes * n + kTrailerBytes));
    }

    // A count of 0 keeps the previous columns, and they are reported again.
    if (n != 0) {
        for (int32_t &column : proc->tabPos) column = -1;
        proc->tabPosFromRuler = true;
    }
    int16_t entries = static_cast<int16_t>(n);
    for (int i = 0; i < entries; ++i) {
        int32_t high = static_cast<int16_t>(ReadRecordByte(stream, proc));
        int32_t low = static_cast<int16_t>(ReadRecordByte(stream, proc));
        if (i < kTabStops) proc->tabPos[i] = high * 256 + low;
    }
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
