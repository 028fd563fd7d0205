// SPDX-License-Identifier: MIT
#include "convert/render/text_renderer.h"

#include <cstring>

#include "convert/page/page_rules.h"
#include "convert/render/glyph_blocks.h"

namespace wordmarc::convert {

namespace {

// The most characters one Text call writes before it makes room again.
constexpr size_t kChunk = 1024;

}  // namespace

TextRenderer::TextRenderer(OutputBuffer &out, const CharTable &chars, SpecialChars specials,
                           LineSpacing spacing)
    : out_(out), spacingAsBlanks_(spacing == LineSpacing::BlankLines) {
    for (uint16_t code = 0; code < 256; ++code) glyphs_[code] = chars.Text(code);
    bool unicode = specials == SpecialChars::Unicode;
    glyphs_[kCodeUnknown] = GlyphOf("\xEF\xBF\xBD");  // U+FFFD
    glyphs_[kCodeNoBreakSpace] = GlyphOf(unicode ? "\xC2\xA0" : " ");
    glyphs_[kCodeNonBreakingHyphen] = GlyphOf(unicode ? "\xE2\x80\x91" : "-");
    glyphs_[kCodeSoftHyphen] = GlyphOf(unicode ? "\xC2\xAD" : "");
    glyphs_[kCodeBreakHyphen] = GlyphOf("-");
    asciiIsItself_ = AsciiIsItself(glyphs_);
}

template <typename Code>
void TextRenderer::Put(const Code *codes, size_t count) {
    while (count > 0) {
        size_t n = count < kChunk ? count : kChunk;
        out_.Reserve(n * sizeof(Glyph::text));
        char *start = out_.Cursor();
        uint32_t undefined = 0;
        char *p = asciiIsItself_
                      ? PutBlocksOrGlyphs(start, glyphs_, codes, n, &undefined, PrintableAscii{})
                      : PutGlyphs(start, glyphs_, codes, n, &undefined);
        if (undefined != 0) undefined_.Add(glyphs_, codes, n, undefined);
        out_.Advance(static_cast<size_t>(p - start));
        codes += n;
        count -= n;
    }
}

void TextRenderer::Text(const uint16_t *codes, size_t count, uint8_t) { Put(codes, count); }

void TextRenderer::TextBytes(const uint8_t *chars, size_t count, uint8_t) { Put(chars, count); }

void TextRenderer::Blanks(size_t count) { out_.Fill(' ', count); }

void TextRenderer::LineEnd(unsigned halfLines, bool) {
    // Blank lines for the spacing would split sentences for anyone who
    // reads or indexes the text, so they are written only when asked for:
    // (half-lines / 2) - 1 of the spacing as it is shown, so double spacing
    // shows one and four lines three.
    unsigned blank = spacingAsBlanks_ ? wordmarc::convert::ShownHalfLines(halfLines) / 2 - 1 : 0;
    out_.Write("\n\n\n\n", 1 + blank);
}

}  // namespace wordmarc::convert
