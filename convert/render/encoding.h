// SPDX-License-Identifier: MIT
// Byte values of the document to UTF-8, through a 256-entry table that is
// built once per character set with iconv.
#ifndef WORDMARC_CONVERT_RENDER_ENCODING_H
#define WORDMARC_CONVERT_RENDER_ENCODING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace wordmarc::convert {

// One byte value as the renderers write it.
struct Glyph {
    uint8_t size;  // bytes in text, 0 to 8
    char text[8];
    // 1 for U+FFFD standing for a byte value the character set leaves
    // undefined, so that writing a run counts them on the way.
    uint8_t undefined;
};

// A glyph of the UTF-8 text `utf8`, of at most 8 bytes.
Glyph GlyphOf(const char *utf8);

// Writes the glyphs of `count` codes from `table` at `out` and returns the
// end.  Every glyph is copied as its full 8 bytes and the cursor moves on
// by its size: one fixed-size store instead of a copy of variable length,
// so `out` needs room for 8 bytes per code.
// `Code` is uint16_t for page codes, uint8_t for the document's own bytes.
template <typename Code>
inline char *PutGlyphs(char *out, const Glyph *table, const Code *codes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Glyph &g = table[codes[i]];
        std::memcpy(out, g.text, sizeof g.text);
        out += g.size;
    }
    return out;
}

// The same, adding to `*undefined` the number of glyphs that stand for
// undefined bytes.
template <typename Code>
inline char *PutGlyphs(char *out, const Glyph *table, const Code *codes, size_t count,
                       uint32_t *undefined) {
    uint32_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        const Glyph &g = table[codes[i]];
        std::memcpy(out, g.text, sizeof g.text);
        out += g.size;
        found += g.undefined;
    }
    *undefined += found;
    return out;
}

class CharTable {
public:
    // Builds the table for the single-byte character set `name` (any name
    // iconv knows).  Throws HostError (Usage) when iconv does not know it
    // or when it is not a single-byte set.
    explicit CharTable(const std::string &name);

    // UTF-8 for a character code the filter reports.  Codes above 255
    // cannot be decoded and give U+FFFD.
    const Glyph &Text(uint16_t code) const { return code < 256 ? text_[code] : replacement_; }
    // The same, escaped for HTML text and attribute values.
    const Glyph &Html(uint16_t code) const { return code < 256 ? html_[code] : replacement_; }
    const std::string &name() const { return name_; }
    // Whether each byte shows as a character of its own, as the character
    // set says: not as a control picture and not as U+FFFD (undefined, a C1
    // control, or too long for a glyph).
    const std::array<bool, 256> &printable() const { return printable_; }

private:
    std::array<Glyph, 256> text_{};
    std::array<Glyph, 256> html_{};
    std::array<bool, 256> printable_{};
    Glyph replacement_{};
    std::string name_;
};

}  // namespace wordmarc::convert

#endif
