// SPDX-License-Identifier: MIT
#include "render/text_renderer.h"

#include <cstring>

#include "hostkit/page/page_rules.h"

namespace wmhost {

namespace {

// The most characters one Text call writes before it makes room again.
constexpr size_t kChunk = 1024;

}  // namespace

TextRenderer::TextRenderer(Output &out, const CharTable &chars, SpecialChars specials)
    : out_(out) {
    for (uint16_t code = 0; code < 256; ++code) glyphs_[code] = chars.Text(code);
    bool unicode = specials == SpecialChars::Unicode;
    glyphs_[kCodeUnknown] = GlyphOf("\xEF\xBF\xBD");  // U+FFFD
    glyphs_[kCodeNoBreakSpace] = GlyphOf(unicode ? "\xC2\xA0" : " ");
    glyphs_[kCodeNonBreakingHyphen] = GlyphOf(unicode ? "\xE2\x80\x91" : "-");
    glyphs_[kCodeSoftHyphen] = GlyphOf(unicode ? "\xC2\xAD" : "");
    glyphs_[kCodeBreakHyphen] = GlyphOf("-");
}

void TextRenderer::Text(const uint16_t *codes, size_t count, uint8_t) {
    while (count > 0) {
        size_t n = count < kChunk ? count : kChunk;
        out_.Reserve(n * sizeof(Glyph::text));
        char *start = out_.Cursor();
        char *p = PutGlyphs(start, glyphs_, codes, n);
        out_.Advance(static_cast<size_t>(p - start));
        codes += n;
        count -= n;
    }
}

void TextRenderer::Blanks(size_t count) {
    static const char kBlanks[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count > 0) {
        size_t n = count < sizeof kBlanks ? count : sizeof kBlanks;
        out_.Write(kBlanks, n);
        count -= n;
    }
}

void TextRenderer::LineEnd(unsigned halfLines, bool) {
    // Blank lines after a line are (half-lines / 2) - 1 of the spacing as it
    // is shown, so double spacing shows one and four lines three.
    unsigned blank = wordmarc::hostkit::ShownHalfLines(halfLines) / 2 - 1;
    out_.Write("\n\n\n\n", 1 + blank);
}

}  // namespace wmhost
