// SPDX-License-Identifier: MIT
// The tabs of a held paragraph laid out on a page of character columns,
// as the tool's text and HTML outputs lay them out, so that a word
// processor given the paragraph shows every tab as they do.
//
// A word processor shows a tab to an aligned stop whose segment (the text
// up to the next tab or line end) has no room before the stop as no blank
// at all, and the words on either side of it run together; the page leaves
// one blank there.  Such a tab is written as a space instead.  Word
// processors also align a segment on other characters than the stop's:
// the first that follows a digit and is neither a digit nor, depending on
// the reader's language, a digit group separator ("12-05", "1985.35" under
// a ':' stop); and they narrow a tab whose segment would reach past the
// line's right edge.  Such a tab is written as the page's blanks, so that
// every reader shows it where the page does.  The collector's body font has one width for every
// character (a raised or lowered run is set smaller and spaced out to
// it), so the columns are known up to the right edge of the page's text: a
// word processor wraps longer lines at a place of its own choosing, and an
// aligned tab after that, whose column is not known, is written as one
// space.  A tab to a stop past the right edge of the page's text ends the
// line there (a line break), as the text output ends it at its width.
#ifndef WORDMARC_REVENGE_TAB_RESOLVER_H
#define WORDMARC_REVENGE_TAB_RESOLVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "revenge/char_set.h"
#include "convert/page/tab_rule.h"
#include "revenge/paragraph_piece.h"

namespace wordmarc::revenge {

class TabResolver {
public:
    // `width` is the columns of the page's text, where lines wrap.
    TabResolver(const CharSet &chars, int width) : chars_(chars), width_(width) {}

    // Lays out `pieces`, which follow the pieces of the same paragraph
    // settled before, with the paragraph's tab stops and the column of its
    // indent, and turns every tab whose aligned segment does not fit into
    // a space.  When the paragraph `ends` there, every piece is settled and
    // the next call starts a new paragraph.  Otherwise the pieces from a
    // tab whose segment is still open are not settled yet: the next call
    // must begin with them again.  Returns the number of pieces settled.
    size_t Settle(std::vector<Piece> &pieces, const std::vector<convert::ColumnStop> &stops,
                  int indentColumn, bool ends);

private:
    struct Open {
        size_t piece;        // the tab's piece
        int column;          // the column the tab starts at
        bool lineHasChars;   // and whether the line holds text before it
        int stop;            // the aligned stop's column
        uint32_t alignChar;  // as a code point, kNoChar for none
        int columns = 0;     // the segment's columns so far
        int characters = 0;  // and its characters, soft hyphens too
        int before = -1;     // columns before the alignment character, once met
        bool digit = false;  // a digit came before it
        // A character that a word processor may align on came before it.
        bool otherAlignment = false;
    };
    static constexpr uint32_t kNoChar = 0xFFFFFFFF;

    void Character(uint32_t codePoint, std::vector<Piece> &pieces);
    void Tab(size_t piece, const std::vector<convert::ColumnStop> &stops,
             std::vector<Piece> &pieces);
    // Decides the open tab, if any, with what its segment holds so far.
    void Close(std::vector<Piece> &pieces);
    // Writes the tab at `piece` as `blanks` spaces, and the tabs of the
    // chain before it too.
    void Blanks(std::vector<Piece> &pieces, size_t piece, int blanks);

    // A tab kept whose segment, without its alignment character, ends just
    // before its stop: where a word processor puts it depends on the
    // segment ending at the next tab.
    struct Kept {
        size_t piece;
        int column;         // the column the tab starts at
        bool lineHasChars;  // and whether the line holds text before it
        int blanks;         // the page's blanks for it
    };

    const CharSet &chars_;
    const int width_;
    int column_ = -1;  // where the next piece starts; -1 before a line's first
    int indent_ = 0;
    // Text is on the line before the next piece, not only the blanks of
    // tabs.
    bool lineHasChars_ = false;
    bool open_ = false;
    Open tab_{};
    // The kept tabs of the line, one after another, each of whose segment
    // ends at the next: all become blanks when the last one's next tab
    // does.
    std::vector<Kept> chain_;
};

}  // namespace wordmarc::revenge

#endif
