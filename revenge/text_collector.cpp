// SPDX-License-Identifier: MIT
#include "text_collector.h"

#include <algorithm>

namespace wordmarc::revenge {

namespace {

constexpr double kUnitsPerInch = 1440.0;
// Line spacing in host units: 240 is single spacing.  Below single it is
// shown as single, and above four lines as four, as the text and HTML
// outputs show it.
constexpr uint32_t kSingleSpacing = 2 * HostUnitsPerHalfLine;
constexpr uint32_t kMaxSpacing = 8 * HostUnitsPerHalfLine;
// Indents and stops go no further right than the text layout pads.
constexpr int32_t kMaxColumn = 512;
constexpr int32_t kMaxPosition = kMaxColumn * HostUnitsPerColumn;

constexpr uint16_t kSpecialTab = 1;
constexpr uint16_t kSpecialNoBreakSpace = 3;
constexpr uint16_t kSpecialNewLine = 4;
constexpr uint16_t kSpecialNonBreakingHyphen = 6;
constexpr uint16_t kSpecialSoftHyphen = 7;
constexpr uint32_t kNoBreakSpace = 0x00A0;
constexpr uint32_t kNonBreakingHyphen = 0x2011;
constexpr uint32_t kSoftHyphen = 0x00AD;
constexpr uint32_t kSpacingKindLine = 3;
constexpr int32_t kParaModeSet = 3;
constexpr int32_t kNoMark = -1;

// Attribute ids and their bits in the attribute set.
constexpr int32_t kAttrUnderline = 2;
constexpr int32_t kAttrItalic = 3;
constexpr int32_t kAttrBold = 4;
constexpr int32_t kAttrSuperscript = 10;
constexpr int32_t kAttrSubscript = 11;
constexpr int32_t kAttrStrike = 12;
constexpr uint8_t kUnderline = 1 << 0;
constexpr uint8_t kItalic = 1 << 1;
constexpr uint8_t kBold = 1 << 2;
constexpr uint8_t kSuperscript = 1 << 3;
constexpr uint8_t kSubscript = 1 << 4;
constexpr uint8_t kStrike = 1 << 5;

uint8_t AttrBit(int32_t id) {
    switch (id) {
    case kAttrUnderline: return kUnderline;
    case kAttrItalic: return kItalic;
    case kAttrBold: return kBold;
    case kAttrSuperscript: return kSuperscript;
    case kAttrSubscript: return kSubscript;
    case kAttrStrike: return kStrike;
    default: return 0;
    }
}

// The body font: the documents were laid out at ten characters an inch, so
// text lined up with spaces must stay lined up.
constexpr const char *kBodyFont = "Liberation Mono";
constexpr double kBodyPoints = 12.0;
// A paragraph in paragraph mode is shaded, as the HTML output shades it.
constexpr const char *kParaModeShade = "#e8e8e8";

struct Page {
    double width, height;  // inches
};
constexpr Page kLetter{8.5, 11.0};
constexpr Page kA4{210.0 / 25.4, 297.0 / 25.4};
constexpr double kMarginInches = 1.0;

}  // namespace

TextCollector::TextCollector(librevenge::RVNGTextInterface &out, const CharSet &chars,
                             PageSize page)
    : out_(out), chars_(chars), page_(page) {
    marks_.fill(kNoMark);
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
    if (shape.paraMode) props.insert("fo:background-color", kParaModeShade);
    props.insert("fo:margin-left", shape.indent / kUnitsPerInch);
    props.insert("fo:line-height",
                 static_cast<double>(shape.spacing) / static_cast<double>(kSingleSpacing),
                 librevenge::RVNG_PERCENT);
    // Word processors measure stops from the paragraph's own left margin;
    // the ruler's are measured from the page's, and those at or left of the
    // indent can never be reached by a tab.
    librevenge::RVNGPropertyListVector tabs;
    for (const Stop &stop : shape.stops) {
        if (stop.position <= shape.indent) continue;
        librevenge::RVNGPropertyList tab;
        tab.insert("style:position", (stop.position - shape.indent) / kUnitsPerInch);
        if (stop.alignChar) {
            tab.insert("style:type", "char");
            tab.insert("style:char", chars_.Text(stop.alignChar).c_str());
        } else {
            tab.insert("style:type", "left");
        }
        tabs.append(tab);
    }
    if (tabs.count()) props.insert("style:tab-stops", tabs);
    return props;
}

const librevenge::RVNGPropertyList &TextCollector::SpanProperties(uint8_t attrs) {
    size_t set = attrs % kAttrSets;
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
    if (attrs & kUnderline) {
        props.insert("style:text-underline-type", "single");
        props.insert("style:text-underline-style", "solid");
        props.insert("style:text-underline-width", "auto");
        props.insert("style:text-underline-color", "font-color");
    }
    if (attrs & kItalic) props.insert("fo:font-style", "italic");
    if (attrs & kBold) props.insert("fo:font-weight", "bold");
    // A run both raised and lowered stays on the line, as in the HTML output.
    uint8_t raisedLowered = attrs & (kSuperscript | kSubscript);
    if (raisedLowered == kSuperscript)
        props.insert("style:text-position", "super 58%");
    else if (raisedLowered == kSubscript)
        props.insert("style:text-position", "sub 58%");
    if (attrs & kStrike) {
        props.insert("style:text-line-through-type", "single");
        props.insert("style:text-line-through-style", "solid");
    }
    return props;
}

void TextCollector::WriteParagraph() {
    if (direct_) {
        direct_->Paragraph(shape_, held_);
        held_.clear();
        heldBytes_ = 0;
        afterText_ = false;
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
        case PieceKind::Space: out_.insertSpace(); break;
        case PieceKind::Tab: out_.insertTab(); break;
        case PieceKind::LineBreak: out_.insertLineBreak(); break;
        }
    }
    if (spanOpen) out_.closeSpan();
    out_.closeParagraph();
    held_.clear();
    afterText_ = false;
}

void TextCollector::PassPart() {
    direct_->Part(shape_, held_);
    held_.clear();
    heldBytes_ = 0;
}

void TextCollector::Add(PieceKind kind) {
    if (direct_ && held_.size() >= kMostHeldPieces) PassPart();
    held_.push_back(Piece{kind, attrs_, std::string()});
    afterText_ = false;
}

void TextCollector::AddText(const std::string &utf8) {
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

void TextCollector::OnSpecial(uint16_t code) {
    uint32_t character = 0;
    switch (code) {
    case kSpecialTab: Add(PieceKind::Tab); return;
    case kSpecialNewLine: Add(PieceKind::LineBreak); return;
    case kSpecialNoBreakSpace: character = kNoBreakSpace; break;
    case kSpecialNonBreakingHyphen: character = kNonBreakingHyphen; break;
    case kSpecialSoftHyphen: character = kSoftHyphen; break;
    default: return;  // no other special is ever sent
    }
    std::string utf8;
    AppendUtf8(utf8, character);
    AddText(utf8);
    afterText_ = true;
}

void TextCollector::OnTabStop(const TabStopRecord &stop) {
    if (collecting_) {
        if (pending_.size() < kMaxStops) pending_.push_back(stop);
    } else if (stop.position > 0 && shape_.stops.size() < kMaxStops) {
        // A stop outside a ruler report adds to the ruler in force.
        bool aligned = stop.type == TabStopAligned;
        shape_.stops.push_back(Stop{std::min(stop.position, kMaxPosition),
                              static_cast<uint16_t>(aligned ? stop.alignChar : 0)});
    }
}

void TextCollector::ApplyRuler() {
    shape_.stops.clear();
    for (size_t i = 0; i < pending_.size(); ++i) {
        const TabStopRecord &r = pending_[i];
        if (r.type == TabStopAligned) marks_[i] = static_cast<int32_t>(r.alignChar & 0xFFFF);
        if (r.position <= 0) continue;  // a stop at the left edge is never reached
        uint16_t mark = marks_[i] == kNoMark ? 0 : static_cast<uint16_t>(marks_[i]);
        shape_.stops.push_back(Stop{std::min(r.position, kMaxPosition), mark});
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
    if (kind != kSpacingKindLine) return;
    shape_.spacing = std::clamp(value, kSingleSpacing, kMaxSpacing);
}

void TextCollector::OnFormat(uint32_t code, int32_t a, int32_t b) {
    switch (code) {
    case FormatAttr: {
        uint8_t bit = AttrBit(a);
        uint8_t attrs = b ? static_cast<uint8_t>(attrs_ | bit) : static_cast<uint8_t>(attrs_ & ~bit);
        attrs_ = attrs;
        return;
    }
    case FormatParaMode:
        shape_.paraMode = a == kParaModeSet;
        return;
    case FormatIndent:
        shape_.indent = std::clamp(a, 0, kMaxPosition);
        return;
    case FormatRulerBegin:
        collecting_ = true;
        pending_.clear();
        return;
    case FormatRulerEnd:
        collecting_ = false;
        ApplyRuler();
        return;
    default:
        return;
    }
}

}  // namespace wordmarc::revenge
