// SPDX-License-Identifier: MIT
#include "convert/render/html_renderer.h"

#include <cstring>
#include <string>

#include "convert/common/escape.h"
#include "convert/page/page_rules.h"
#include "convert/render/glyph_blocks.h"
#include "convert/render/text_renderer.h"

namespace wordmarc::convert {

namespace {

// The longest line held back to see whether it has tabs.
constexpr size_t kMaxHeldLine = 64 * 1024;
// The most of the page's width an indent takes.
constexpr int kMaxIndentPercent = 40;
constexpr unsigned kSingleSpacing = wordmarc::convert::kSingleSpacingHalfLines;
constexpr unsigned kMaxHalfLines = wordmarc::convert::kMaxSpacingHalfLines;
// CSS line heights for 0 to kMaxHalfLines half-lines, 0.6 per half-line.
const char *const kLineHeights[kMaxHalfLines + 1] = {"",  "",    "1.2", "1.8", "2.4",
                                                     "3", "3.6", "4.2", "4.8"};

const char *kHead1 = "<!DOCTYPE html>\n";
const char *kHead2 =
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"generator\" content=\"wordmarc\">\n"
    "<title>";
const char *kXhtmlHead1 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
const char *kXhtmlHead2 =
    "<head>\n"
    "<meta charset=\"utf-8\"/>\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
    "<meta name=\"generator\" content=\"wordmarc\"/>\n"
    "<title>";
// "monospace, monospace" keeps browsers from shrinking the font, as they
// do for "monospace" alone.
const char *kHead3 =
    "</title>\n"
    "<style>\n"
    "body { max-width: 48em; margin: 1em auto; padding: 0 1em; background: #fff; color: #111;"
    " line-height: 1.2; overflow-wrap: break-word; }\n"
    "p { margin: 0; }\n"
    "p.blank { min-height: 1.2em; }\n"
    "pre { margin: 0; font-family: monospace, monospace; line-height: 1.2; white-space: pre;"
    " overflow-x: auto; }\n"
    // A row keeps its columns as they are and wraps the text after its last
    // tab beside them, down to the width of its longest word; a block whose
    // rows do not fit even so scrolls on its own.
    ".row { display: flex; }\n"
    ".cols { flex: none; }\n"
    ".rest { flex: 1 1 0; white-space: pre-wrap; }\n"
    // A line of a paragraph with an indent of its own keeps it on every
    // line it wraps to.
    ".ln { display: inline-block; vertical-align: top; box-sizing: border-box; }\n"
    ".pm { background: #f3f3f3; }\n"
    "@media (max-width: 600px) { pre { font-size: 0.8em; } }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n";
const char *kTail = "</body>\n</html>\n";

// The attributes' tags, in the order they open.  Each is kept in a field
// of kTagField bytes and copied whole, the cursor moving on by its size:
// one fixed-size store instead of a copy of variable length.
constexpr size_t kTagField = 8;
struct Tag {
    uint8_t bit;
    char open[kTagField];
    uint8_t openSize;
    char close[kTagField];
    uint8_t closeSize;
};
constexpr Tag MakeTag(uint8_t bit, const char *open, const char *close) {
    Tag tag{bit,
            {},
            static_cast<uint8_t>(std::char_traits<char>::length(open)),
            {},
            static_cast<uint8_t>(std::char_traits<char>::length(close))};
    for (size_t i = 0; i < tag.openSize; ++i) tag.open[i] = open[i];
    for (size_t i = 0; i < tag.closeSize; ++i) tag.close[i] = close[i];
    return tag;
}
constexpr Tag kTags[] = {
    MakeTag(kBitBold, "<b>", "</b>"),
    MakeTag(kBitItalic, "<i>", "</i>"),
    MakeTag(kBitUnderline, "<u>", "</u>"),
    MakeTag(kBitOverstrike, "<s>", "</s>"),
    MakeTag(kBitSuperscript, "<sup>", "</sup>"),
    MakeTag(kBitSubscript, "<sub>", "</sub>"),
};
constexpr size_t kTagCount = sizeof kTags / sizeof kTags[0];
// Each attribute set as a set of tags: bit i for kTags[i].
struct TagSets {
    uint8_t of[kBitSets];
    constexpr uint8_t operator[](size_t attrs) const { return of[attrs]; }
};
constexpr TagSets MakeTagSets() {
    TagSets sets{};
    for (size_t attrs = 0; attrs < kBitSets; ++attrs)
        for (size_t i = 0; i < kTagCount; ++i)
            if (attrs & kTags[i].bit)
                sets.of[attrs] = static_cast<uint8_t>(sets.of[attrs] | 1u << i);
    return sets;
}
constexpr TagSets kTagSets = MakeTagSets();
constexpr unsigned kHighestBit = 31;  // of an unsigned, counted from 0
static_assert(sizeof(unsigned) * 8 == kHighestBit + 1, "32-bit unsigned");
// Room for closing and opening every tag at once, each copied as its
// whole field.
constexpr size_t kMaxTagBytes = 2 * kTagCount * kTagField;

// `columns` character widths, but never more than kMaxIndentPercent of the
// width there is: a wide indent gives way on a narrow window.
std::string CappedColumns(int columns) {
    return "min(" + std::to_string(columns) + "ch, " + std::to_string(kMaxIndentPercent) + "%)";
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The printable ASCII codes that HTML escapes.
constexpr char kMarkupChars[] = {'&', '<', '>', '"', '\''};

// The test of a block that copies its printable ASCII bytes but those as
// they are.
struct PlainHtml {
#if defined(__SSE2__)
    __m128i operator()(__m128i bytes) const {
        __m128i plain = PrintableAscii{}(bytes);
        for (char markup : kMarkupChars)
            plain = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(markup)), plain);
        return plain;
    }
#endif
};

// The most blanks put in one step.
constexpr size_t kBlankStep = 256;

// `count` blanks at `p`, which has room for them.
char *PutBlanks(char *p, size_t count) {
    std::memset(p, ' ', count);
    return p + count;
}

}  // namespace

bool IsLanguageTag(const std::string &tag) {
    constexpr size_t kMaxSubtag = 8;
    size_t start = 0;
    for (bool first = true;; first = false) {
        size_t end = tag.find('-', start);
        if (end == std::string::npos) end = tag.size();
        if (end == start || end - start > kMaxSubtag) return false;
        for (size_t i = start; i < end; ++i)
            if (!IsAsciiLetter(tag[i]) && (first || !IsAsciiDigit(tag[i]))) return false;
        if (end == tag.size()) return true;
        start = end + 1;
    }
}

HtmlRenderer::HtmlRenderer(OutputBuffer &out, const CharTable &chars, const std::string &title,
                           const std::string &lang, Syntax syntax)
    : out_(out), lineBreak_(syntax == Syntax::Xhtml ? "<br/>\n" : "<br>\n") {
    for (uint16_t code = 0; code < 256; ++code) glyphs_[code] = chars.Html(code);
    glyphs_[kCodeUnknown] = GlyphOf("&#65533;");
    glyphs_[kCodeNoBreakSpace] = GlyphOf("&nbsp;");
    glyphs_[kCodeNonBreakingHyphen] = GlyphOf("&#8209;");
    glyphs_[kCodeSoftHyphen] = GlyphOf("&shy;");
    glyphs_[kCodeBreakHyphen] = GlyphOf("-");
    held_.resize(4096);
    asciiIsItself_ = AsciiIsItself(glyphs_, kMarkupChars, sizeof kMarkupChars);

    std::string head;
    if (syntax == Syntax::Xhtml) {
        // XML knows no named references but its own five.
        glyphs_[kCodeNoBreakSpace] = GlyphOf("&#160;");
        glyphs_[kCodeSoftHyphen] = GlyphOf("&#173;");
        head = kXhtmlHead1;
        head += lang.empty() ? ">\n" : " lang=\"" + lang + "\" xml:lang=\"" + lang + "\">\n";
        head += kXhtmlHead2;
    } else {
        head = kHead1;
        // Without a language given, the page claims none.
        head += lang.empty() ? "<html>\n" : "<html lang=\"" + lang + "\">\n";
        head += kHead2;
    }
    AppendNameAsMarkup(head, title);
    head += kHead3;
    out_.Write(head);
}

void HtmlRenderer::Grow(size_t size) { held_.resize(2 * (heldLen_ + size)); }

void HtmlRenderer::Append(const char *text, size_t size) {
    if (streaming_) {
        out_.Write(text, size);
        return;
    }
    char *p = Room(size);
    std::memcpy(p, text, size);
    Used(p + size);
}

void HtmlRenderer::Append(const char *text) { Append(text, std::strlen(text)); }

void HtmlRenderer::Blanks(size_t count) {
    while (count > 0) {
        size_t n = count < kBlankStep ? count : kBlankStep;
        Used(PutBlanks(Room(n), n));
        count -= n;
    }
}

void HtmlRenderer::LineStart(const LineInfo &line) {
    line_ = line;
    // A paragraph is shaded or not as a whole, by the mode in force where
    // it begins, as in the word-processor outputs: the mode set inside a
    // paragraph would otherwise shade text written before it was set.
    if (paragraphStarts_) paragraphPm_ = line.paraMode;
    paragraphStarts_ = false;
    line_.paraMode = paragraphPm_;
    heldLen_ = 0;
    streaming_ = false;
    textSeen_ = false;
    leadBlanks_ = 0;
    tabbed_ = false;
    restAt_ = 0;
    shifted_ = false;
    rowStarted_ = false;
    restStreaming_ = false;
    column_ = line.indent;
    restColumn_ = 0;
}

void HtmlRenderer::SetAttrs(uint8_t attrs) {
    if (attrs == open_) return;
    // Tags open in the table's order, so the ones before the first that
    // changes stay open; the others close in reverse and open again.
    unsigned from = kTagSets[open_ & (kBitSets - 1)];
    unsigned to = kTagSets[attrs & (kBitSets - 1)];
    if (from != to) {
        unsigned changed = from ^ to;
        unsigned fromKeep = ~((changed & -changed) - 1);  // the first changed tag and after
        char *p = Room(kMaxTagBytes);
        for (unsigned closing = from & fromKeep; closing != 0;) {
            unsigned i = kHighestBit - static_cast<unsigned>(__builtin_clz(closing));
            std::memcpy(p, kTags[i].close, kTagField);
            p += kTags[i].closeSize;
            closing &= ~(1u << i);
        }
        for (unsigned opening = to & fromKeep; opening != 0; opening &= opening - 1) {
            unsigned i = static_cast<unsigned>(__builtin_ctz(opening));
            std::memcpy(p, kTags[i].open, kTagField);
            p += kTags[i].openSize;
        }
        Used(p);
    }
    open_ = attrs;
}

void HtmlRenderer::Text(const uint16_t *codes, size_t count, uint8_t attrs) {
    PutText(codes, count, attrs);
}

void HtmlRenderer::TextBytes(const uint8_t *chars, size_t count, uint8_t attrs) {
    PutText(chars, count, attrs);
}

template <typename Code>
void HtmlRenderer::PutText(const Code *codes, size_t count, uint8_t attrs) {
    if (count == 0) return;
    textSeen_ = true;
    column_ += static_cast<int>(count);
    if (attrs != open_) SetAttrs(attrs);
    constexpr size_t kChunk = 1024;
    while (count > 0) {
        size_t n = count < kChunk ? count : kChunk;
        uint32_t undefined = 0;
        char *room = Room(n * sizeof(Glyph::text));
        Used(asciiIsItself_ ? PutBlocksOrGlyphs(room, glyphs_, codes, n, &undefined, PlainHtml{})
                            : PutGlyphs(room, glyphs_, codes, n, &undefined));
        if (undefined != 0) undefined_.Add(glyphs_, codes, n, undefined);
        codes += n;
        count -= n;
    }
    if (!streaming_ && heldLen_ > kMaxHeldLine) tabbed_ ? StreamRow() : StreamLine();
}

void HtmlRenderer::TabBlanks(size_t count) {
    column_ += static_cast<int>(count);
    if (!textSeen_) {
        // Tabs before the text, as typists indented paragraphs: an indent.
        // The layout pads no further than its bound, so this stays small.
        leadBlanks_ += static_cast<int>(count);
        return;
    }
    SetAttrs(0);
    tabbed_ = true;
    // A prose line already written as it came keeps the tab's blanks as
    // they are.
    if (streaming_) Append("<span style=\"white-space: pre\">");
    Blanks(count);
    if (streaming_) Append("</span>");
    restAt_ = heldLen_;
    restColumn_ = column_;
    if (!streaming_ && heldLen_ > kMaxHeldLine) StreamRow();
}

void HtmlRenderer::BeginProseLine() {
    ClosePre();
    std::string tag;
    if (!paragraphOpen_) {
        tag = "<p";
        if (line_.paraMode && heldLen_ == 0)
            tag += " class=\"pm blank\"";
        else if (line_.paraMode)
            tag += " class=\"pm\"";
        else if (heldLen_ == 0)
            tag += " class=\"blank\"";
        unsigned halfLines = wordmarc::convert::ShownHalfLines(line_.halfLines);
        std::string style;
        // A wide indent gives way on a narrow window.
        if (line_.indent > 0) style += "margin-left: " + CappedColumns(line_.indent);
        if (leadBlanks_ > 0) {
            if (!style.empty()) style += "; ";
            style += "text-indent: " + CappedColumns(leadBlanks_);
        }
        if (halfLines != kSingleSpacing) {
            if (!style.empty()) style += "; ";
            style += std::string("line-height: ") + kLineHeights[halfLines];
        }
        if (!style.empty()) tag += " style=\"" + style + "\"";
        tag += ">";
        paragraphOpen_ = true;
        paragraphIndent_ = line_.indent;
    } else {
        tag = lineBreak_;
        int shift = line_.indent - paragraphIndent_;
        if ((shift != 0 || leadBlanks_ > 0) && heldLen_ > 0) {
            // A line of the paragraph with an indent of its own: a box as
            // wide as the rest of the paragraph's width, so that the indent
            // holds on every line the text wraps to.
            std::string margin = shift > 0 ? CappedColumns(shift) : std::to_string(shift) + "ch";
            tag += "<span class=\"ln\" style=\"";
            tag += shift == 0 ? "width: 100%"
                              : "margin-left: " + margin + "; width: calc(100% - " + margin + ")";
            if (leadBlanks_ > 0) tag += "; text-indent: " + CappedColumns(leadBlanks_);
            tag += "\">";
            shifted_ = true;
        }
    }
    out_.Write(tag);
}

// Columns matter on this line: it keeps its blanks, its indent included,
// up to its last tab, and the text after that wraps beside them.  Its
// block is shared with the tab lines around it and scrolls rather than
// cuts when a row does not fit.  Each row ends with a line end of its own,
// so that a reader without styles still sees one line per row.
void HtmlRenderer::WriteRow() {
    if (!rowStarted_) BeginRow();
    out_.Write(held_.data(), restAt_);
    out_.Write("</span>");
    if (heldLen_ > restAt_) {
        out_.Write("<span class=\"rest\">");
        out_.Write(held_.data() + restAt_, heldLen_ - restAt_);
        out_.Write("</span>");
    }
    out_.Write("\n</span>");
    rowRestColumn_ = tabbed_ ? restColumn_ : line_.indent + leadBlanks_;
}

void HtmlRenderer::BeginRow() {
    CloseParagraph();
    if (!preOpen_ || prePm_ != line_.paraMode) {
        ClosePre();
        out_.Write(line_.paraMode ? "<pre class=\"pm\">" : "<pre>");
        preOpen_ = true;
        prePm_ = line_.paraMode;
    }
    out_.Write("<span class=\"row\"><span class=\"cols\">");
    int blanks = line_.indent + leadBlanks_;
    if (blanks > 0) out_.Fill(' ', static_cast<size_t>(blanks));
    rowStarted_ = true;
}

// A row too long to hold until its end (a paragraph of tabs with no line
// end) is written as it comes: its columns up to the last tab so far go
// out, and only the text after that tab stays held.  The attributes are
// all closed at a tab, so what goes out closes every tag it opens.  When
// the text after the last tab outgrows the bound too, it is the row's
// rest, written as it comes from then on; later tabs keep their blanks in
// it.
void HtmlRenderer::StreamRow() {
    if (!rowStarted_) BeginRow();
    out_.Write(held_.data(), restAt_);
    std::memmove(held_.data(), held_.data() + restAt_, heldLen_ - restAt_);
    heldLen_ -= restAt_;
    restAt_ = 0;
    if (heldLen_ <= kMaxHeldLine) return;
    out_.Write("</span><span class=\"rest\">");
    out_.Write(held_.data(), heldLen_);
    heldLen_ = 0;
    streaming_ = true;
    restStreaming_ = true;
}

void HtmlRenderer::StreamLine() {
    BeginProseLine();
    out_.Write(held_.data(), heldLen_);
    heldLen_ = 0;
    streaming_ = true;
}

void HtmlRenderer::ClosePre() {
    if (!preOpen_) return;
    out_.Write("</pre>\n");
    preOpen_ = false;
}

void HtmlRenderer::CloseParagraph() {
    if (!paragraphOpen_) return;
    out_.Write("</p>\n");
    paragraphOpen_ = false;
}

void HtmlRenderer::LineEnd(unsigned, bool) {
    SetAttrs(0);
    if (restStreaming_) {
        // A row written as it came: its rest ends here.
        out_.Write("</span>\n</span>");
        rowRestColumn_ = restColumn_;
    } else if (streaming_) {
        // Written already.
    } else if (rowStarted_ || tabbed_ ||
               (leadBlanks_ > 0 && preOpen_ && heldLen_ > 0 &&
                line_.indent + leadBlanks_ >= rowRestColumn_)) {
        // A line whose tabs take it under the text after the last tab of
        // the row above it goes on in that block, aligned with it.
        WriteRow();
    } else {
        BeginProseLine();
        out_.Write(held_.data(), heldLen_);
    }
    if (shifted_) out_.Write("</span>");
    heldLen_ = 0;
    streaming_ = false;
    rowStarted_ = false;
    restStreaming_ = false;
    textSeen_ = false;
    leadBlanks_ = 0;
    tabbed_ = false;
    restAt_ = 0;
    shifted_ = false;
}

void HtmlRenderer::ParagraphEnd() {
    CloseParagraph();
    paragraphStarts_ = true;
}

void HtmlRenderer::Finish() {
    CloseParagraph();
    ClosePre();
    out_.Write(kTail, std::strlen(kTail));
}

}  // namespace wordmarc::convert
