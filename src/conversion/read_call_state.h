// SPDX-License-Identifier: MIT
// The state that lives for one read call, the tab-index rule for a
// character that uses up its record, and the end-of-line rule.
#ifndef WORDMARC_CONVERSION_READ_CALL_STATE_H
#define WORDMARC_CONVERSION_READ_CALL_STATE_H

#include "src/input/records.h"
#include "src/interface/filter_proc.h"
#include "src/conversion/format_codes.h"

namespace wordmarc {

// Created clear at the start of every XfStreamRead and lost when it returns;
// nothing of it is saved, so a paragraph-mode reset still due when a call
// stops is never sent.
struct ReadCallState {
    bool paraModePending = false;  // a FormatParaMode reset (1) is due
    bool tabScanDone = false;      // the aligned-tab scan has run on this line
    // The aligned-tab scan has looked past a remembered end of data in this
    // call: the file can grow between read calls, not within one.
    bool dataEndRechecked = false;
};

// A character that was the last data byte of its record ends the line as far
// as the tab index goes.  The trailer is read together with that byte, so
// `remaining` is 0 right after it.
inline void AfterEmit(FilterProc *proc) {
    if (RecordRemaining(proc) == 0) proc->saved.tabIndex = 0;
}

// Sends the paragraph-mode reset that escape code 14 left due, if any.
inline void SendDueParaModeReset(const FilterProc *proc, ReadCallState *state) {
    if (state->paraModePending) {
        SendFormat(proc, FormatParaMode, ParaModeReset, 0);
        state->paraModePending = false;
    }
}

// The end of a line when reading goes on after it (a byte 13 the host did not
// stop at, or escape code 3): the due paragraph-mode reset, and the next tab
// is the line's first, so that the next aligned tab looks ahead again.
inline void EndLine(FilterProc *proc, ReadCallState *state) {
    SendDueParaModeReset(proc, state);
    proc->saved.tabIndex = 0;
    state->tabScanDone = false;
}

}  // namespace wordmarc

#endif
