// SPDX-License-Identifier: MIT
// `wordmarc text`: the layout as plain UTF-8 text.
#ifndef WORDMARC_CONVERT_RENDER_TEXT_RENDERER_H
#define WORDMARC_CONVERT_RENDER_TEXT_RENDERER_H

#include "convert/common/output_buffer.h"
#include "convert/page/layout.h"
#include "convert/render/encoding.h"
#include "convert/render/undefined_bytes.h"

namespace wordmarc::convert {

// How the special characters are written.
enum class SpecialChars {
    Searchable,  // a no-break space as a space, a non-breaking hyphen as '-', a soft hyphen as nothing
    Unicode,     // as U+00A0, U+2011 and U+00AD
};

// What the document's line spacing becomes.
enum class LineSpacing {
    Ignored,     // every line follows the one before it
    BlankLines,  // (half-lines / 2) - 1 blank lines after each line, up to four-line spacing
};

class TextRenderer : public LineWriter {
public:
    TextRenderer(OutputBuffer &out, const CharTable &chars, SpecialChars specials,
                 LineSpacing spacing = LineSpacing::Ignored);
    bool ShowsAttributes() const override { return false; }
    void LineStart(const LineInfo &line) override { Blanks(static_cast<size_t>(line.indent)); }
    void Text(const uint16_t *codes, size_t count, uint8_t attrs) override;
    void TextBytes(const uint8_t *chars, size_t count, uint8_t attrs) override;
    void TabBlanks(size_t count) override { Blanks(count); }
    void LineEnd(unsigned halfLines, bool paraMode) override;
    // The characters written as U+FFFD for want of a character set that
    // defines them.
    const UndefinedTally &undefined() const { return undefined_; }

private:
    void Blanks(size_t count);
    // Writes page codes or the document's bytes through the glyph table.
    template <typename Code>
    void Put(const Code *codes, size_t count);

    OutputBuffer &out_;
    const bool spacingAsBlanks_;
    UndefinedTally undefined_;
    Glyph glyphs_[kPageCodeCount];  // by page code
    // Every printable ASCII code is its own one-byte glyph (as in every
    // character set that extends ASCII): blocks of them are copied as bytes.
    bool asciiIsItself_ = false;
};

}  // namespace wordmarc::convert

#endif
