// SPDX-License-Identifier: MIT
#include "revenge/text_collector.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace wordmarc::revenge {

namespace {

using convert::AlignedMarks;
using convert::kBitBold;
using convert::kBitItalic;
using convert::kBitOverstrike;
using convert::kBitSubscript;
using convert::kBitSuperscript;
using convert::kBitUnderline;
using convert::kMaxPadPosition;

constexpr double kUnitsPerInch = 1440.0;
// The body font's characters are a column wide, and the page's stops and
// indents stand on whole columns, as the text output places them.
constexpr double kInchesPerColumn = HostUnitsPerColumn / kUnitsPerInch;
// Line spacing in host units: 240 is single spacing.
constexpr uint32_t kSingleSpacing = convert::kSingleSpacingHalfLines * HostUnitsPerHalfLine;

constexpr uint32_t kNoBreakSpace = 0x00A0;
constexpr uint32_t kNonBreakingHyphen = 0x2011;
constexpr uint32_t kSoftHyphen = 0x00AD;

// The body font: the documents were laid out at ten characters an inch, so
// text lined up with spaces must stay lined up.
constexpr const char *kBodyFont = "Liberation Mono";
constexpr double kBodyPoints = 12.0;
// A raised or lowered run is set at this share of the body size.
constexpr int kRaisedPercent = 58;

struct Page {
    double width, height;  // inches
};
constexpr Page kLetter{8.5, 11.0};
constexpr Page kA4{210.0 / 25.4, 297.0 / 25.4};
constexpr double kMarginInches = 1.0;

// The columns of the page's text, between its margins.
int TextColumns(PageSize page) {
    double inches = (page == PageSize::A4 ? kA4 : kLetter).width - 2 * kMarginInches;
    return static_cast<int>(inches / kInchesPerColumn);
}

}  // namespace

TextCollector::TextCollector(librevenge::RVNGTextInterface &out, const CharSet &chars,
                             PageSize page)
    : out_(out), chars_(chars), page_(page), tabs_(chars, TextColumns(page)) {
    for (size_t code = 0; code < glyphs_.size(); ++code) {
        const std::string &glyph = chars_.Text(static_cast<uint16_t>(code));
        space_[code] = glyph == " ";
        if (glyph.size() > kPackedGlyphBytes) {
            packed_ = false;
            continue;
        }
        std::memcpy(glyphs_[code].data(), glyph.data(), glyph.size());
        glyphSize_[code] = static_cast<uint8_t>(glyph.size());
        if (glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) == code)
            kind_[code] = code == ' ' ? ByteKind::OwnSpace : ByteKind::Own;
    }
}

void TextCollector::Begin() {
    if (direct_) return;
    // The metadata follows startDocument, as import libraries send it:
    // libepubgen has nowhere to put it before.
    out_.startDocument(librevenge::RVNGPropertyList());
    librevenge::RVNGPropertyList meta;
    meta.insert("meta:generator", WordMarcDocument::generator());
    out_.setDocumentMetaData(meta);

    out_.openPageSpan(PageProperties(page_));
}

librevenge::RVNGPropertyList TextCollector::PageProperties(PageSize page) {
    const Page &size = page == PageSize::A4 ? kA4 : kLetter;
    librevenge::RVNGPropertyList span;
    span.insert("fo:page-width", size.width);
    span.insert("fo:page-height", size.height);
    span.insert("fo:margin-left", kMarginInches);
    span.insert("fo:margin-right", kMarginInches);
    span.insert("fo:margin-top", kMarginInches);
    span.insert("fo:margin-bottom", kMarginInches);
    return span;
}

void TextCollector::End() {
    if (!held_.empty()) WriteParagraph();
    if (direct_) return;
    out_.closePageSpan();
    out_.endDocument();
}

librevenge::RVNGPropertyList TextCollector::ParagraphProperties(const Shape &shape) const {
    librevenge::RVNGPropertyList props;
    if (shape.paraMode) props.insert("fo:background-color", convert::kParaModeShade);
    int indent = IndentColumn(shape);
    props.insert("fo:margin-left", indent * kInchesPerColumn);
    props.insert("fo:line-height",
                 static_cast<double>(shape.spacing) / static_cast<double>(kSingleSpacing),
                 librevenge::RVNG_PERCENT);
    // Word processors measure stops from the paragraph's own left margin;
    // the ruler's are measured from the page's, and those at or left of the
    // indent can never be reached by a tab.
    librevenge::RVNGPropertyListVector tabs;
    int last = indent;
    for (const Stop &stop : shape.stops) {
        int column = convert::ColumnOf(stop.position);
        if (column <= indent) continue;
        last = std::max(last, column);
        librevenge::RVNGPropertyList tab;
        tab.insert("style:position", (column - indent) * kInchesPerColumn);
        if (stop.alignChar) {
            tab.insert("style:type", "char");
            tab.insert("style:char", chars_.Text(stop.alignChar).c_str());
        } else {
            tab.insert("style:type", "left");
        }
        tabs.append(tab);
    }
    // Past the ruler's stops a tab goes to the next default stop, which
    // the page counts from its left margin and word processors from the
    // paragraph's: for an indent off their grid, the page's default stops
    // across the line are written out.
    if (indent % convert::kDefaultTabWidth != 0) {
        int width = TextColumns(page_);
        for (int column = (last / convert::kDefaultTabWidth + 1) * convert::kDefaultTabWidth;
             column < width; column += convert::kDefaultTabWidth) {
            librevenge::RVNGPropertyList tab;
            tab.insert("style:position", (column - indent) * kInchesPerColumn);
            tab.insert("style:type", "left");
            tabs.append(tab);
        }
    }
    if (tabs.count()) props.insert("style:tab-stops", tabs);
    return props;
}

int TextCollector::IndentColumn(const Shape &shape) const {
    return convert::CappedIndentColumn(convert::ColumnOf(shape.indent), TextColumns(page_));
}

const librevenge::RVNGPropertyList &TextCollector::SpanProperties(uint8_t attrs) {
    size_t set = attrs % convert::kBitSets;
    if (!spanPropsMade_[set]) {
        spanProps_[set] = MakeSpanProperties(attrs);
        spanPropsMade_[set] = true;
    }
    return spanProps_[set];
}

librevenge::RVNGPropertyList TextCollector::MakeSpanProperties(uint8_t attrs) const {
    librevenge::RVNGPropertyList props;
    props.insert("style:font-name", kBodyFont);
    props.insert("style:font-family-generic", "modern");
    props.insert("style:font-pitch", "fixed");
    props.insert("fo:font-size", kBodyPoints, librevenge::RVNG_POINT);
    if (attrs & kBitUnderline) {
        props.insert("style:text-underline-type", "single");
        props.insert("style:text-underline-style", "solid");
        props.insert("style:text-underline-width", "auto");
        props.insert("style:text-underline-color", "font-color");
    }
    if (attrs & kBitItalic) props.insert("fo:font-style", "italic");
    if (attrs & kBitBold) props.insert("fo:font-weight", "bold");
    // A run both raised and lowered stays on the line, as in the HTML output.
    uint8_t raisedLowered = attrs & (kBitSuperscript | kBitSubscript);
    if (raisedLowered == kBitSuperscript || raisedLowered == kBitSubscript) {
        std::string position = raisedLowered == kBitSuperscript ? "super " : "sub ";
        position += std::to_string(kRaisedPercent) + "%";
        props.insert("style:text-position", position.c_str());
        // The smaller characters are spaced out to a column each, so that
        // what follows them on the line stays in its column.
        props.insert("fo:letter-spacing", kInchesPerColumn * (100 - kRaisedPercent) / 100.0,
                     librevenge::RVNG_INCH);
    }
    if (attrs & kBitOverstrike) {
        props.insert("style:text-line-through-type", "single");
        props.insert("style:text-line-through-style", "solid");
    }
    return props;
}

size_t TextCollector::SettleTabs(bool ends) {
    columnStops_.clear();
    for (const Stop &stop : shape_.stops)
        columnStops_.push_back(convert::ColumnStop{convert::ColumnOf(stop.position),
                                                   stop.alignChar != 0, stop.alignChar});
    return tabs_.Settle(held_, columnStops_, IndentColumn(shape_), ends);
}

void TextCollector::WriteParagraph() {
    // Without its text a paragraph's tabs cannot be laid out; a receiver
    // that skips the text looks only at shapes and attributes.
    if (!skipText_) SettleTabs(true);
    if (direct_) {
        direct_->Paragraph(shape_, held_);
        held_.clear();
        heldBytes_ = 0;
        afterText_ = false;
        NextParagraph();
        return;
    }
    out_.openParagraph(ParagraphProperties(shape_));
    bool spanOpen = false;
    uint8_t spanAttrs = 0;
    for (const Piece &piece : held_) {
        if (!spanOpen || piece.attrs != spanAttrs) {
            if (spanOpen) out_.closeSpan();
            out_.openSpan(SpanProperties(piece.attrs));
            spanOpen = true;
            spanAttrs = piece.attrs;
        }
        switch (piece.kind) {
        case PieceKind::Text: out_.insertText(librevenge::RVNGString(piece.text.c_str())); break;
        case PieceKind::Space:
            for (uint16_t i = 0; i < piece.count; ++i) out_.insertSpace();
            break;
        case PieceKind::Tab: out_.insertTab(); break;
        case PieceKind::LineBreak: out_.insertLineBreak(); break;
        }
    }
    if (spanOpen) out_.closeSpan();
    out_.closeParagraph();
    held_.clear();
    afterText_ = false;
    NextParagraph();
}

void TextCollector::NextParagraph() {
    begun_ = false;
    shape_.paraMode = paraMode_;
}

void TextCollector::PassPart() {
    size_t settled = skipText_ ? held_.size() : SettleTabs(false);
    // The pieces from a tab whose segment is still open stay held until
    // it closes, within a few hundred characters; what is held before the
    // tab always goes.
    std::vector<Piece> open(std::make_move_iterator(held_.begin() + settled),
                            std::make_move_iterator(held_.end()));
    held_.resize(settled);
    direct_->Part(shape_, held_);
    held_ = std::move(open);
    heldBytes_ = 0;
    for (const Piece &piece : held_) heldBytes_ += piece.text.size();
}

void TextCollector::Add(PieceKind kind) {
    begun_ = true;
    if (direct_ && held_.size() >= kMostHeldPieces) PassPart();
    held_.push_back(Piece{kind, attrs_, std::string()});
    afterText_ = false;
}

void TextCollector::AddText(const std::string &utf8) {
    begun_ = true;
    if (direct_ && (held_.size() >= kMostHeldPieces || heldBytes_ >= kMostHeldBytes)) PassPart();
    if (held_.empty() || held_.back().kind != PieceKind::Text || held_.back().attrs != attrs_)
        held_.push_back(Piece{PieceKind::Text, attrs_, std::string()});
    // Counted also when the text is skipped: the parts must fall where
    // they fall when it is kept.
    heldBytes_ += utf8.size();
    if (!skipText_) held_.back().text += utf8;
}

// A space after a visible character is text; a space at the start of a
// paragraph or line, or after another space or a tab, is an explicit space
// so that the document keeps it: word processors fold such spaces away, and
// text aligned with spaces must stay aligned.
void TextCollector::OnChar(uint16_t code) {
    const std::string &glyph = chars_.Text(code);
    if (glyph.size() == 1 && glyph[0] == ' ') {
        if (afterText_) {
            AddText(glyph);
            afterText_ = false;
        } else {
            Add(PieceKind::Space);
        }
        return;
    }
    AddText(glyph);
    afterText_ = true;
}

void TextCollector::OnRun(const uint8_t *chars, uint32_t count) {
    const uint8_t *at = chars;
    const uint8_t *end = chars + count;
    if (!packed_) {
        for (; at < end; ++at) OnChar(*at);
        return;
    }
    while (at < end) {
        if (space_[*at] && !afterText_) {
            Add(PieceKind::Space);
            ++at;
            continue;
        }
        at = AddGlyphs(at, end);
    }
}

const uint8_t *TextCollector::AddGlyphs(const uint8_t *from, const uint8_t *to) {
    bool after = afterText_;
    // Whether the glyph of `code` ends the text: a space OnChar keeps as a
    // space.  Otherwise it is taken, and `after` follows it.
    auto ends = [this, &after](uint8_t code) {
        if (space_[code] && !after) return true;
        after = !space_[code];
        return false;
    };
    while (from < to && !ends(*from)) {
        begun_ = true;
        // The same test as AddText's, before every glyph: the parts fall
        // where they fall when the characters come one by one.
        if (direct_ && (held_.size() >= kMostHeldPieces || heldBytes_ >= kMostHeldBytes))
            PassPart();
        if (held_.empty() || held_.back().kind != PieceKind::Text || held_.back().attrs != attrs_)
            held_.push_back(Piece{PieceKind::Text, attrs_, std::string()});
        // The glyphs up to the next test that would pass a part.
        const uint8_t *stop = to;
        size_t most = SIZE_MAX;
        if (direct_) {
            if (held_.size() >= kMostHeldPieces) stop = from + 1;
            most = kMostHeldBytes;
        }
        // The count of held bytes is kept in a local while the glyphs are
        // copied: stores through a char pointer could change a member.
        size_t held = heldBytes_;
        std::string *text = skipText_ ? nullptr : &held_.back().text;
        auto take = [&](uint8_t code) {
            if (text) text->append(glyphs_[code].data(), glyphSize_[code]);
            held += glyphSize_[code];
        };
        // The first glyph has passed the rule already.
        take(*from++);
        bool spaceEnds = false;
        while (from < stop && held < most) {
            // A stretch of bytes that are their own glyphs (ASCII, in most
            // sets), found by the rule alone and copied in one append: each
            // adds one byte, so the stretch stops where the held bytes
            // would reach the limit.
            const uint8_t *limit = from + std::min(static_cast<size_t>(stop - from), most - held);
            const uint8_t *at = from;
            bool a = after;
            for (; at < limit; ++at) {
                const ByteKind kind = kind_[*at];
                if (kind == ByteKind::Own) {
                    a = true;
                } else if (kind == ByteKind::OwnSpace && a) {
                    a = false;
                } else {
                    break;
                }
            }
            if (at != from) {
                const size_t n = static_cast<size_t>(at - from);
                if (text) text->append(reinterpret_cast<const char *>(from), n);
                held += n;
                from = at;
                after = a;
                continue;
            }
            // Any other glyph, or a space to keep, which ends the text.
            if (ends(*from)) {
                spaceEnds = true;
                break;
            }
            take(*from++);
        }
        heldBytes_ = held;
        if (spaceEnds) break;
    }
    afterText_ = after;
    return from;
}

void TextCollector::OnSpecial(uint16_t code) {
    uint32_t character = 0;
    switch (code) {
    case SpecialTab: Add(PieceKind::Tab); return;
    case SpecialNewLine: Add(PieceKind::LineBreak); return;
    case SpecialNoBreakSpace: character = kNoBreakSpace; break;
    case SpecialNoBreakHyphen: character = kNonBreakingHyphen; break;
    case SpecialSoftHyphen: character = kSoftHyphen; break;
    default: return;  // no other special is ever sent
    }
    std::string utf8;
    AppendUtf8(utf8, character);
    AddText(utf8);
    afterText_ = true;
}

void TextCollector::OnTabStop(const TabStopRecord &stop) {
    if (collecting_) {
        if (pending_.size() < AlignedMarks::kStops) pending_.push_back(stop);
    } else if (stop.position > 0 && shape_.stops.size() < AlignedMarks::kStops) {
        // A stop outside a ruler report adds to the ruler in force.
        bool aligned = stop.type == TabStopAligned;
        shape_.stops.push_back(Stop{std::min(stop.position, kMaxPadPosition),
                                    static_cast<uint16_t>(aligned ? stop.alignChar : 0)});
    }
}

void TextCollector::ApplyRuler() {
    shape_.stops.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        const TabStopRecord &r = pending_[i];
        int32_t marked = marks_.Take(i, r);
        if (r.position <= 0) continue;  // a stop at the left edge is never reached
        uint16_t mark = marked == AlignedMarks::kNoMark ? 0 : static_cast<uint16_t>(marked);
        shape_.stops.push_back(Stop{std::min(r.position, kMaxPadPosition), mark});
    }
    pending_.clear();
}

uint16_t TextCollector::OnBreak(uint16_t kind) {
    if (kind == BreakEndOfInput) {
        // Text after the last paragraph break is a last paragraph.
        if (!held_.empty()) WriteParagraph();
        ended_ = true;
        return 1;
    }
    // An empty paragraph is still a paragraph: an empty line.
    WriteParagraph();
    return 0;
}

void TextCollector::OnSpacing(uint16_t kind, uint32_t value) {
    if (kind != SpacingLine) return;
    shape_.spacing = convert::ShownSpacing(value);
}

void TextCollector::OnFormat(uint32_t code, int32_t a, int32_t b) {
    switch (code) {
    case FormatAttr: {
        uint8_t bit = convert::AttrBitFor(a);
        uint8_t attrs = b ? static_cast<uint8_t>(attrs_ | bit)
                          : static_cast<uint8_t>(attrs_ & ~bit);
        attrs_ = attrs;
        return;
    }
    case FormatParaMode:
        // A paragraph is shaded or not as a whole, by the mode in force
        // where it begins, as the HTML page shades it: the mode set inside
        // a paragraph would otherwise shade text written before it was set.
        paraMode_ = a == ParaModeSet;
        if (!begun_) shape_.paraMode = paraMode_;
        return;
    case FormatIndent: shape_.indent = std::clamp(a, 0, kMaxPadPosition); return;
    case FormatRulerBegin:
        collecting_ = true;
        pending_.clear();
        return;
    case FormatRulerEnd:
        collecting_ = false;
        ApplyRuler();
        return;
    default: return;
    }
}

}  // namespace wordmarc::revenge
