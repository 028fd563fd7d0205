#include "render/text_renderer.h"

#include <cstring>

namespace wmhost {

const char *SpecialText(uint32_t code) {
    switch (code) {
    case 3: return "\xC2\xA0";      // U+00A0 no-break space
    case 6: return "\xE2\x80\x91";  // U+2011 non-breaking hyphen
    case 7: return "\xC2\xAD";      // U+00AD soft hyphen
    default: return "\xEF\xBF\xBD"; // U+FFFD
    }
}

void TextRenderer::Cells(const Cell *cells, size_t count) {
    // Every glyph is copied as its full 8 bytes and the cursor moves on by
    // its size: one fixed-size store instead of a copy of variable length.
    while (count > 0) {
        size_t n = count < 1024 ? count : 1024;
        out_.Reserve(n * sizeof(Glyph::text));
        char *p = out_.Cursor();
        char *start = p;
        for (size_t i = 0; i < n; ++i) {
            uint32_t code = cells[i].code;
            if (code < kSpecialBase) {
                const Glyph &g = chars_.Text(static_cast<uint16_t>(code));
                std::memcpy(p, g.text, sizeof g.text);
                p += g.size;
            } else {
                const char *s = SpecialText(code - kSpecialBase);
                size_t len = std::strlen(s);
                std::memcpy(p, s, len);
                p += len;
            }
        }
        out_.Advance(static_cast<size_t>(p - start));
        cells += n;
        count -= n;
    }
}

void TextRenderer::Spaces(size_t count) {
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
    unsigned blank = halfLines >= 4 ? halfLines / 2 - 1 : 0;
    if (blank > kMaxBlankLines) blank = kMaxBlankLines;
    out_.Write("\n\n\n\n", 1 + blank);
}

}  // namespace wmhost
