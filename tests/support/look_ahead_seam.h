// SPDX-License-Identifier: MIT
// Control of the test build's aligned-tab look-ahead choice
// (plain_look_ahead.cpp): a test can make the look-ahead of one record read
// every line plainly, byte by byte to its end with no memory, to compare the
// usual way with it.
#ifndef WORDMARC_TESTS_SUPPORT_LOOK_AHEAD_SEAM_H
#define WORDMARC_TESTS_SUPPORT_LOOK_AHEAD_SEAM_H

struct FilterProc;

namespace wordmarc::test {

// Sets the choice for `proc` until it is set again.  A record that was never
// set reads the usual way; set it back to false before the record is freed,
// since a later record may be given the same address.
void SetPlainLookAhead(const FilterProc *proc, bool plain);

}  // namespace wordmarc::test

#endif
