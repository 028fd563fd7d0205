// SPDX-License-Identifier: MIT
// Tab rulers: reading them into tabPos, reporting them to the host, and the
// look-ahead that finds which stops a line's aligned tabs use.
#ifndef WORDMARC_CONVERSION_RULERS_H
#define WORDMARC_CONVERSION_RULERS_H

#include "src/input/local_stream.h"
#include "src/conversion/read_call_state.h"

namespace wordmarc {

enum class RulerMode {
    kOrdinary,  // inside a format block: the record's own framing counts the bytes
    kReread     // at the start of a read call, away from any record
};

// Reads the ruler that starts at the stream's position into tabPos and
// reports it plain, and notes in the saved state where the stops in force
// were read.  A count of 0 keeps the stops in force; re-read at the start of
// a read call, it first reads them again from where they were read, so that
// a fresh record reports them too.
void ReadRuler(LocalStream *stream, FilterProc *proc, RulerMode mode);

// The ruler step at the start of every read call: re-reads and reports the
// remembered ruler, or clears the tab tables when there is none.  Leaves the
// stream where it was and `remaining` at 0.
void RestoreRuler(LocalStream *stream, FilterProc *proc);

// Sends tabPos as FormatRulerBegin, one SoTabStop per stop, FormatRulerEnd;
// with marks, stops whose aligned bit is set go out aligned on their
// alignment character.
void ReportRuler(const FilterProc *proc, bool withMarks);

// At the first aligned tab (byte 8) of a line: looks ahead to the line's end,
// marks the stops its aligned tabs use, and reports the ruler with marks when
// a new stop was marked.  Leaves the stream where it was.
void AlignedTabScan(LocalStream *stream, FilterProc *proc, ReadCallState *state);

// Fills all 100 columns with 0: the table as it is before any ruler is read,
// which no ruler has set.
void ZeroFillTabPos(FilterProc *proc);

inline bool AlignedBit(const FilterProc *proc, int i) {
    return (proc->saved.alignedBits[i / 8] >> (i % 8)) & 1;
}

}  // namespace wordmarc

#endif
