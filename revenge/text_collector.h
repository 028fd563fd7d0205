// SPDX-License-Identifier: MIT
// What the filter's calls become in a librevenge text document: paragraphs
// with their margins, line height and tab stops, and spans of attributes
// that never cross a paragraph.
//
// A paragraph is held until its break and then written whole, with the
// indent, line spacing and tab stops in force at its end and the paragraph
// mode in force where it began:
// the filter reports the aligned stops of a ruler only when it meets the
// first aligned tab, inside the paragraph, and a word processor's
// paragraph has one set of stops.  Its tabs are laid out with those stops
// first (TabResolver), so that a word processor shows each where the text
// output has it.
#ifndef WORDMARC_REVENGE_TEXT_COLLECTOR_H
#define WORDMARC_REVENGE_TEXT_COLLECTOR_H

#include <librevenge/librevenge.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "revenge/char_set.h"
#include "convert/page/page_rules.h"
#include "convert/page/tab_rule.h"
#include "revenge/paragraph_piece.h"
#include "revenge/tab_resolver.h"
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
    // `count` plain characters of the text, codes 1 to 255 one byte each,
    // taken as OnChar would take them one by one.
    void OnRun(const uint8_t *chars, uint32_t count);
    void OnSpecial(uint16_t code);
    void OnTabStop(const TabStopRecord &stop);
    // The answer to the filter: 1 at the end of the input, 0 at a paragraph
    // break so that the filter goes on and resets the paragraph state itself.
    uint16_t OnBreak(uint16_t kind);
    void OnSpacing(uint16_t kind, uint32_t value);
    void OnFormat(uint32_t code, int32_t a, int32_t b);

    // Whether the end of the input has been reported.
    bool ended() const { return ended_; }

    struct Stop {
        int32_t position;    // host units from the left margin
        uint16_t alignChar;  // 0 for a plain stop
        bool operator==(const Stop &o) const {
            return position == o.position && alignChar == o.alignChar;
        }
    };
    // What a paragraph is written with.
    struct Shape {
        int32_t indent = 0;
        uint32_t spacing = convert::kSingleSpacingHalfLines * HostUnitsPerHalfLine;
        bool paraMode = false;
        std::vector<Stop> stops;
        bool operator==(const Shape &o) const {
            return indent == o.indent && spacing == o.spacing && paraMode == o.paraMode &&
                   stops == o.stops;
        }
    };
    // What the held paragraph holds, in order.
    using PieceKind = revenge::PieceKind;
    using Piece = revenge::Piece;

    // A consumer of whole paragraphs, for writers that want no librevenge
    // calls: each paragraph with its shape and its pieces, whose attribute
    // sets MakeSpanProperties describes.
    class ParagraphSink {
    public:
        virtual void Paragraph(const Shape &shape, const std::vector<Piece> &pieces) = 0;
        // A paragraph too long to hold comes in parts: its first pieces,
        // with the shape in force so far, then the rest and its end through
        // Paragraph, with its final shape.
        virtual void Part(const Shape &shape, const std::vector<Piece> &pieces) = 0;

    protected:
        ~ParagraphSink() = default;
    };
    // Paragraphs go to `sink` instead of the text interface, which then
    // gets no call at all.
    void DirectTo(ParagraphSink *sink) { direct_ = sink; }
    // Text pieces then come without their text: for a receiver that looks
    // only at shapes and attributes.
    void SkipText(bool skip) { skipText_ = skip; }
    bool skipsText() const { return skipText_; }

    // The properties of a paragraph of `shape`, of a span with `attrs` and
    // of the page span, as the text interface gets them.
    librevenge::RVNGPropertyList ParagraphProperties(const Shape &shape) const;
    librevenge::RVNGPropertyList MakeSpanProperties(uint8_t attrs) const;
    static librevenge::RVNGPropertyList PageProperties(PageSize page);

private:
    void Add(PieceKind kind);
    void AddText(const std::string &utf8);
    // AddText for the glyphs of the bytes from `from` up to `to` or to the
    // first space that OnChar would keep as a space, whichever comes
    // first, the parts falling where AddText would pass them.  Returns
    // where it stopped.
    const uint8_t *AddGlyphs(const uint8_t *from, const uint8_t *to);
    // Writes the held paragraph, also when it is empty.
    void WriteParagraph();
    // After a paragraph is written: the next takes the mode in force.
    void NextParagraph();
    // The column of a shape's indent, capped to a share of the page's text
    // width (CappedIndentColumn), as the text output caps it at its width.
    int IndentColumn(const Shape &shape) const;
    // The span properties of each set of attributes, made once.
    const librevenge::RVNGPropertyList &SpanProperties(uint8_t attrs);
    void ApplyRuler();

    librevenge::RVNGTextInterface &out_;
    const CharSet &chars_;
    PageSize page_;

    bool ended_ = false;
    uint8_t attrs_ = 0;        // attributes in force, one bit each
    std::vector<Piece> held_;  // the paragraph so far
    bool afterText_ = false;   // the last thing held is a visible character

    // Paragraph properties in force, but for the paragraph mode: the
    // shape's is the one in force where the paragraph began (`begun_`),
    // `paraMode_` the one in force now.
    Shape shape_;
    bool paraMode_ = false;
    bool begun_ = false;
    ParagraphSink *direct_ = nullptr;
    bool skipText_ = false;
    // A paragraph is handed to a ParagraphSink in parts once it holds this
    // many pieces or bytes of text, so that no paragraph is held whole.
    static constexpr size_t kMostHeldPieces = 4096;
    static constexpr size_t kMostHeldBytes = 64 * 1024;
    size_t heldBytes_ = 0;
    void PassPart();
    // Lays out the held paragraph's tabs with the shape in force (see
    // TabResolver); returns how many held pieces are settled.
    size_t SettleTabs(bool ends);
    TabResolver tabs_;
    std::vector<convert::ColumnStop> columnStops_;

    // The glyph of every byte value, up to four bytes, with its length;
    // `packed_` is false for a set with a longer glyph, whose runs go
    // through OnChar.
    static constexpr size_t kPackedGlyphBytes = 4;
    std::array<std::array<char, kPackedGlyphBytes>, 256> glyphs_{};
    // The bytes that are their own glyph (the space apart), whose
    // stretches join the text as they are.
    enum class ByteKind : uint8_t { Other, Own, OwnSpace };
    std::array<ByteKind, 256> kind_{};
    std::array<uint8_t, 256> glyphSize_{};
    std::array<bool, 256> space_{};  // the glyph is a plain space
    bool packed_ = true;

    bool collecting_ = false;
    std::vector<TabStopRecord> pending_;
    convert::AlignedMarks marks_;

    std::array<librevenge::RVNGPropertyList, convert::kBitSets> spanProps_;
    std::array<bool, convert::kBitSets> spanPropsMade_{};
};

}  // namespace wordmarc::revenge

#endif
