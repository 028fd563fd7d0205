// SPDX-License-Identifier: MIT
// What the filter's calls become in a librevenge text document: paragraphs
// with their margins, line height and tab stops, and spans of attributes
// that never cross a paragraph.
//
// A paragraph is held until its break and then written whole, with the
// indent, line spacing, paragraph mode and tab stops in force at its end:
// the filter reports the aligned stops of a ruler only when it meets the
// first aligned tab, inside the paragraph, and a word processor's
// paragraph has one set of stops.
#ifndef WORDMARC_REVENGE_TEXT_COLLECTOR_H
#define WORDMARC_REVENGE_TEXT_COLLECTOR_H

#include <librevenge/librevenge.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "char_set.h"
#include "hostkit/page/page_rules.h"
#include "wordmarc/revenge.h"
#include "wordmarc/wordmarc.h"

namespace wordmarc::revenge {

class TextCollector {
public:
    TextCollector(librevenge::RVNGTextInterface &out, const CharSet &chars, PageSize page);

    // The metadata, the document and its page span; before the first call
    // of the filter.
    void Begin();
    // Closes whatever is open, then the page span and the document.
    void End();

    void OnChar(uint16_t code);
    void OnSpecial(uint16_t code);
    void OnTabStop(const TabStopRecord &stop);
    // The answer to the filter: 1 at the end of the input, 0 at a paragraph
    // break so that the filter goes on and resets the paragraph state itself.
    uint16_t OnBreak(uint16_t kind);
    void OnSpacing(uint16_t kind, uint32_t value);
    void OnFormat(uint32_t code, int32_t a, int32_t b);

    // Whether the end of the input has been reported.
    bool ended() const { return ended_; }

private:
    struct Stop {
        int32_t position;   // host units from the left margin
        uint16_t alignChar; // 0 for a plain stop
    };
    // What the held paragraph holds, in order.
    enum class PieceKind : uint8_t { Text, Space, Tab, LineBreak };
    struct Piece {
        PieceKind kind;
        uint8_t attrs;     // the attributes in force
        std::string text;  // UTF-8, for Text
    };

    void Add(PieceKind kind);
    void AddText(const std::string &utf8);
    // Writes the held paragraph, also when it is empty.
    void WriteParagraph();
    librevenge::RVNGPropertyList ParagraphProperties() const;
    // The span properties of each set of attributes, made once.
    const librevenge::RVNGPropertyList &SpanProperties(uint8_t attrs);
    librevenge::RVNGPropertyList MakeSpanProperties(uint8_t attrs) const;
    void ApplyRuler();

    librevenge::RVNGTextInterface &out_;
    const CharSet &chars_;
    PageSize page_;

    bool ended_ = false;
    uint8_t attrs_ = 0;       // attributes in force, one bit each
    std::vector<Piece> held_; // the paragraph so far
    bool afterText_ = false;  // the last thing held is a visible character

    // Paragraph properties in force.
    int32_t indent_ = 0;
    uint32_t spacing_ = hostkit::kSingleSpacingHalfLines * HostUnitsPerHalfLine;
    bool paraMode_ = false;
    std::vector<Stop> stops_;

    bool collecting_ = false;
    std::vector<TabStopRecord> pending_;
    hostkit::AlignedMarks marks_;

    std::array<librevenge::RVNGPropertyList, hostkit::kAttrSets> spanProps_;
    std::array<bool, hostkit::kAttrSets> spanPropsMade_{};
};

}  // namespace wordmarc::revenge

#endif
