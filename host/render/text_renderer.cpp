// SPDX-License-Identifier: MIT
#include "render/text_renderer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hostkit/page/page_rules.h"

namespace wordmarc::host {

namespace {

// The most characters one Text call writes before it makes room again.
constexpr size_t kChunk = 1024;

// The printable ASCII codes.
constexpr uint16_t kFirstPrintable = 32;
constexpr uint16_t kPastPrintable = 127;

// Writes the glyphs of `count` codes at `out` and returns the end: blocks of
// sixteen (then eight) printable ASCII codes are narrowed to their bytes in
// one step, anything else goes through the table.
char *PutAsciiOrGlyphs(char *out, const Glyph *table, const uint16_t *codes, size_t count,
                       uint32_t *undefined) {
#if defined(__SSE2__)
    constexpr size_t kBlock = 16;
    const __m128i belowFirst = _mm_set1_epi8(static_cast<char>(kFirstPrintable - 1));
    const __m128i past = _mm_set1_epi8(static_cast<char>(kPastPrintable));
    while (count >= kBlock) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + 8));
        // Codes of 256 and more saturate to 255, which fails the test below.
        __m128i bytes = _mm_packus_epi16(low, high);
        // Signed compares: bytes of 128 and more count as negative.
        __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, belowFirst),
                                          _mm_cmplt_epi8(bytes, past));
        if (_mm_movemask_epi8(printable) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            out += kBlock;
        } else {
            out = PutGlyphs(out, table, codes, kBlock, undefined);
        }
        codes += kBlock;
        count -= kBlock;
    }
    // Runs are often short (a word, a cell): eight more in one step.
    constexpr size_t kHalfBlock = 8;
    if (count >= kHalfBlock) {
        __m128i bytes = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(codes)),
                                         _mm_setzero_si128());
        __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, belowFirst),
                                          _mm_cmplt_epi8(bytes, past));
        constexpr int kLowEight = 0xFF;
        if ((_mm_movemask_epi8(printable) & kLowEight) == kLowEight) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(out), bytes);
            out += kHalfBlock;
        } else {
            out = PutGlyphs(out, table, codes, kHalfBlock, undefined);
        }
        codes += kHalfBlock;
        count -= kHalfBlock;
    }
#endif
    return PutGlyphs(out, table, codes, count, undefined);
}

// The same for bytes of the document: sixteen a step.
char *PutAsciiOrGlyphs(char *out, const Glyph *table, const uint8_t *codes, size_t count,
                       uint32_t *undefined) {
#if defined(__SSE2__)
    constexpr size_t kBlock = 16;
    const __m128i belowFirst = _mm_set1_epi8(static_cast<char>(kFirstPrintable - 1));
    const __m128i past = _mm_set1_epi8(static_cast<char>(kPastPrintable));
    while (count >= kBlock) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes));
        __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(bytes, belowFirst),
                                          _mm_cmplt_epi8(bytes, past));
        if (_mm_movemask_epi8(printable) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
            out += kBlock;
        } else {
            out = PutGlyphs(out, table, codes, kBlock, undefined);
        }
        codes += kBlock;
        count -= kBlock;
    }
#endif
    return PutGlyphs(out, table, codes, count, undefined);
}

}  // namespace

TextRenderer::TextRenderer(Output &out, const CharTable &chars, SpecialChars specials,
                           LineSpacing spacing)
    : out_(out), spacingAsBlanks_(spacing == LineSpacing::BlankLines) {
    for (uint16_t code = 0; code < 256; ++code) glyphs_[code] = chars.Text(code);
    bool unicode = specials == SpecialChars::Unicode;
    glyphs_[kCodeUnknown] = GlyphOf("\xEF\xBF\xBD");  // U+FFFD
    glyphs_[kCodeNoBreakSpace] = GlyphOf(unicode ? "\xC2\xA0" : " ");
    glyphs_[kCodeNonBreakingHyphen] = GlyphOf(unicode ? "\xE2\x80\x91" : "-");
    glyphs_[kCodeSoftHyphen] = GlyphOf(unicode ? "\xC2\xAD" : "");
    glyphs_[kCodeBreakHyphen] = GlyphOf("-");
    asciiIsItself_ = true;
    for (uint16_t code = kFirstPrintable; code < kPastPrintable; ++code)
        if (glyphs_[code].size != 1 || glyphs_[code].text[0] != static_cast<char>(code))
            asciiIsItself_ = false;
}

template <typename Code>
void TextRenderer::Put(const Code *codes, size_t count) {
    while (count > 0) {
        size_t n = count < kChunk ? count : kChunk;
        out_.Reserve(n * sizeof(Glyph::text));
        char *start = out_.Cursor();
        uint32_t undefined = 0;
        char *p = asciiIsItself_ ? PutAsciiOrGlyphs(start, glyphs_, codes, n, &undefined)
                                 : PutGlyphs(start, glyphs_, codes, n, &undefined);
        if (undefined != 0) undefined_.Add(glyphs_, codes, n, undefined);
        out_.Advance(static_cast<size_t>(p - start));
        codes += n;
        count -= n;
    }
}

void TextRenderer::Text(const uint16_t *codes, size_t count, uint8_t) { Put(codes, count); }

void TextRenderer::TextBytes(const uint8_t *chars, size_t count, uint8_t) { Put(chars, count); }

void TextRenderer::Blanks(size_t count) {
    // Sixteen blanks a store: room is made for the last store whole, and
    // the cursor moves on by `count` alone.
    constexpr size_t kStore = 16;
    constexpr size_t kMostBlanks = kChunk * sizeof(Glyph::text) - kStore;
    static const char kBlanks[kStore] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                         ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count > 0) {
        size_t n = count < kMostBlanks ? count : kMostBlanks;
        out_.Reserve(n + kStore);
        char *p = out_.Cursor();
        for (size_t i = 0; i < n; i += kStore) std::memcpy(p + i, kBlanks, kStore);
        out_.Advance(n);
        count -= n;
    }
}

void TextRenderer::LineEnd(unsigned halfLines, bool) {
    // Blank lines for the spacing would split sentences for anyone who
    // reads or indexes the text, so they are written only when asked for:
    // (half-lines / 2) - 1 of the spacing as it is shown, so double spacing
    // shows one and four lines three.
    unsigned blank = spacingAsBlanks_ ? wordmarc::hostkit::ShownHalfLines(halfLines) / 2 - 1 : 0;
    out_.Write("\n\n\n\n", 1 + blank);
}

}  // namespace wordmarc::host
