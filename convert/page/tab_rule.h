// SPDX-License-Identifier: MIT
// Tabs on a page of character columns: the stop a tab goes to and the
// blanks it leaves.  The tool's layout (text, HTML, EPUB) and
// libwordmarc-revenge's collector (OpenDocument) both follow these rules,
// so that a tab moves the line on alike in every output, and no tab lets
// the words on either side of it run together.
#ifndef WORDMARC_CONVERT_PAGE_TAB_RULE_H
#define WORDMARC_CONVERT_PAGE_TAB_RULE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wordmarc::convert {

// Stops every this many columns, used where the ruler has no stop further
// right.
constexpr int kDefaultTabWidth = 8;
// The least a tab moves the line on: even a tab whose stop the text has
// passed, or whose aligned segment does not fit before its stop, leaves a
// blank.
constexpr int kMinTabAdvance = 1;

// The column of a position in host units from the left margin: 0 at or
// left of the margin, kMaxPadColumn at most.
int ColumnOf(int32_t hostUnits);

// A tab stop in columns from the left margin; `alignChar` is the character
// an aligned stop aligns on.
struct ColumnStop {
    int column;
    bool aligned;
    uint16_t alignChar;
};

// The stop that a tab at `column` goes to: the nearest of `stops` right of
// the column, else the next default stop, never beyond kMaxPadColumn.  It
// is aligned only when it is an aligned stop of the ruler right of the
// column; a tab to it is resolved by AlignedTabBlanks once the text after
// it is known, any other by PlainTabBlanks.
ColumnStop NextTabStop(const ColumnStop *stops, size_t count, int column);

// NextTabStop's answers for one ruler, made once for every column a tab
// can stand at below kMaxPadColumn, so that a tab costs one lookup rather
// than a pass over the stops.  Made again only after the stops change.
class NextStopTable {
public:
    // Takes `count` stops in the order NextTabStop would be given them.
    void Build(const ColumnStop *stops, size_t count);
    // NextTabStop(stops, count, column) for the stops of the last Build.
    ColumnStop At(int column) const {
        if (column >= 0 && static_cast<size_t>(column) < next_.size()) return next_[column];
        return NextTabStop(stops_.data(), stops_.size(), column);
    }

private:
    std::vector<ColumnStop> stops_;
    std::vector<ColumnStop> next_;  // by column, 0 to kMaxPadColumn - 1
};

// Whether a tab to the stop at `stopColumn` ends the line instead, on a
// page whose lines are `width` columns wide (0 for lines as long as their
// paragraphs): the text after a plain stop would begin past the line's
// end, and an aligned stop's character would stand there.  The text after
// the tab then goes on at the start of the next line, as where a line
// wraps, and no line runs past the width for a stop's sake.
constexpr bool TabEndsLine(int stopColumn, int width) { return width > 0 && stopColumn >= width; }

// The blanks of a tab at `column` to the plain stop at `stopColumn`.
int PlainTabBlanks(int stopColumn, int column);

// The blanks of a tab at `column` to the aligned stop at `stopColumn`,
// where `before` columns of the text after the tab come before its
// alignment character (all of that text, up to the next tab or line end,
// when it has none).  The alignment character goes on the stop, or the
// text ends just before the stop.  A segment with no room for that follows
// the text before the tab after kMinTabAdvance blanks, as if the tab were
// a space.
int AlignedTabBlanks(int stopColumn, int before, int column);

// Whether such a segment has room before its stop.  A word processor
// shows a tab whose segment has none as no blank at all, so a writer of
// word-processor documents writes a space there instead of the tab.
bool AlignedSegmentFits(int stopColumn, int before, int column);

}  // namespace wordmarc::convert

#endif
