// SPDX-License-Identifier: MIT
// Which way the aligned-tab look-ahead reads a line: the usual way, with its
// memory of earlier look-aheads and a walk over the window, or the plain way,
// byte by byte to the line's end with no memory.  The plain way exists so
// that tests can check that the usual way gives the same calls.
//
// The choice is made at link time: the shipped library links
// look_ahead_choice.cpp, which always answers false; the test builds link a
// version of their own that tests can switch per record.
#ifndef WORDMARC_CONVERSION_LOOK_AHEAD_CHOICE_H
#define WORDMARC_CONVERSION_LOOK_AHEAD_CHOICE_H

#include "src/interface/filter_proc.h"

namespace wordmarc {

// True when the look-ahead for this record is to read plainly.
bool UsePlainLookAhead(const FilterProc *proc);

}  // namespace wordmarc

#endif
