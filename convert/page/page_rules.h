// SPDX-License-Identifier: MIT
// The rules both hosts follow when they turn the filter's calls into a
// page: which attribute ids are shown and as which bit, which paragraph
// mode argument sets the mode, how far right the page reaches, which line
// spacings are shown, and the aligned marks a host keeps by stop index.
// The tool's layout and libwordmarc-revenge's collector both take them
// from here, so that text, HTML, OpenDocument and EPUB agree.
#ifndef WORDMARC_CONVERT_PAGE_PAGE_RULES_H
#define WORDMARC_CONVERT_PAGE_PAGE_RULES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "wordmarc/wordmarc.h"

namespace wordmarc::convert {

// The bit of each shown attribute in a set of attributes.
enum AttrBit : uint8_t {
    kBitUnderline = 1 << 0,    // AttributeUnderline
    kBitItalic = 1 << 1,       // AttributeItalic
    kBitBold = 1 << 2,         // AttributeBold
    kBitSuperscript = 1 << 3,  // AttributeSuperscript
    kBitSubscript = 1 << 4,    // AttributeSubscript
    kBitOverstrike = 1 << 5,   // AttributeOverstrike
};
// How many sets of attributes there are: six attributes, one bit each.
constexpr size_t kBitSets = 64;

// The bit of FormatAttr's attribute id, 0 for an attribute not shown.
// Inline: the layout takes it at every attribute switch.
constexpr uint8_t AttrBitFor(int32_t attributeId) {
    switch (attributeId) {
    case AttributeUnderline: return kBitUnderline;
    case AttributeItalic: return kBitItalic;
    case AttributeBold: return kBitBold;
    case AttributeSuperscript: return kBitSuperscript;
    case AttributeSubscript: return kBitSubscript;
    case AttributeOverstrike: return kBitOverstrike;
    default: return 0;
    }
}

// FormatParaMode's ParaModeSet sets the paragraph mode; any other value
// clears it.
// How a paragraph in paragraph mode is shaded in the word-processor
// outputs.
constexpr const char *kParaModeShade = "#e8e8e8";

// The column beyond which no host pads: tab stops and indents further out
// are taken as standing at this column.
constexpr int kMaxPadColumn = 512;
// The same in host units, from the left margin.
constexpr int32_t kMaxPadPosition = kMaxPadColumn * HostUnitsPerColumn;

// On a page of a fixed width in columns (the OpenDocument text, `text
// --width`), an indent takes at most this share of the width, in percent:
// the line keeps room for its text, and a wide indent never pushes it off
// the page.  The share keeps the indents that documents give their address
// blocks and signatures where they are; the HTML page, which a narrow
// window may show, caps indents at a smaller share of its own.
constexpr int kMaxPageIndentPercent = 70;
// The indent of `column` columns on a page `width` columns wide, 0 for a
// page without a width: as it is, or capped as above.
constexpr int CappedIndentColumn(int column, int width) {
    return width > 0 ? std::min(column, width * kMaxPageIndentPercent / 100) : column;
}

// Line spacing is shown from single spacing up to four lines: closer
// spacing as single, wider as four lines.
constexpr unsigned kSingleSpacingHalfLines = 2;
constexpr unsigned kMaxSpacingHalfLines = 8;
// A spacing in half-lines as it is shown.
unsigned ShownHalfLines(unsigned halfLines);
// A spacing in host units as it is shown.
uint32_t ShownSpacing(uint32_t hostUnits);

// Stop indices that a ruler report has shown aligned, with their
// characters.  The filter re-reports rulers with plain stops and keeps its
// own marks by stop index, never clearing one, so a host keeps them the
// same way.  The filter marks at most kStops stops; a ruler report or a
// ruler in force holds no more than that many stops either.
class AlignedMarks {
public:
    static constexpr size_t kStops = 104;
    static constexpr int32_t kNoMark = -1;

    AlignedMarks() { marks_.fill(kNoMark); }

    // Takes in entry `index` of a ruler report: an aligned entry marks its
    // index with its character.  Returns the character that the stop at
    // `index` aligns on, or kNoMark for a plain stop.
    int32_t Take(size_t index, const TabStopRecord &entry) {
        if (index >= kStops) return kNoMark;
        if (entry.type == TabStopAligned)
            marks_[index] = static_cast<int32_t>(entry.alignChar & 0xFFFF);
        return marks_[index];
    }

private:
    std::array<int32_t, kStops> marks_;
};

}  // namespace wordmarc::convert

#endif
