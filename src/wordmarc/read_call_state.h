// The state that lives for one read call, and the tab-index rule for a
// character that uses up its record.
#ifndef WORDMARC_WORDMARC_READ_CALL_STATE_H
#define WORDMARC_WORDMARC_READ_CALL_STATE_H

#include "interface/filter_proc.h"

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
    if (proc->remaining == 0) proc->saved.tabIndex = 0;
}

}  // namespace wordmarc

#endif
