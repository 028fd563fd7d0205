// SPDX-License-Identifier: MIT
// The batch's progress bar on standard error: one line, redrawn in place,
// that fits the terminal.
#ifndef WORDMARC_HOST_BATCH_PROGRESS_BAR_H
#define WORDMARC_HOST_BATCH_PROGRESS_BAR_H

#include <cstddef>
#include <string>

namespace wordmarc::host {

// The width to draw the bar in, read afresh each time so that a resized
// terminal is followed: the terminal's columns (TIOCGWINSZ), else
// $COLUMNS, else 80.  0 means no bar at all: standard error is not a
// terminal, or TERM is unset or "dumb" (a terminal that cannot move the
// cursor back).
int ProgressColumns();

struct ProgressFigures {
    size_t done = 0;
    size_t total = 0;
    double bytesPerSecond = 0;
    double secondsLeft = 0;
};

// The bar's text for a terminal `columns` wide: never more than
// columns - 1 characters, so the cursor never reaches the last column and
// the terminal never wraps it.  The bar narrows first, then the rate and
// time are dropped; the count alone is cut short if need be.
std::string ProgressLine(const ProgressFigures &figures, int columns);

}  // namespace wordmarc::host

#endif
