// `wordmarc text`: the layout as plain UTF-8 text.
#ifndef WORDMARC_HOST_TEXT_RENDERER_H
#define WORDMARC_HOST_TEXT_RENDERER_H

#include "files/output.h"
#include "page/layout.h"
#include "render/encoding.h"

namespace wmhost {

// Blank lines after a line are (half-lines / 2) - 1, so double spacing
// shows one; never more than this many.
constexpr unsigned kMaxBlankLines = 3;

// UTF-8 of the special characters 3, 6 and 7; other codes give U+FFFD.
const char *SpecialText(uint32_t code);

class TextRenderer : public LineWriter {
public:
    TextRenderer(Output &out, const CharTable &chars) : out_(out), chars_(chars) {
        directOut = &out;
        directGlyphs = chars.TextTable();
    }
    void Cells(const Cell *cells, size_t count) override;
    void Spaces(size_t count) override;
    void LineEnd(unsigned halfLines, bool paraMode) override;

private:
    Output &out_;
    const CharTable &chars_;
};

}  // namespace wmhost

#endif
