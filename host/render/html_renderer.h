// `wordmarc html`: the layout as one standalone HTML5 page.
#ifndef WORDMARC_HOST_HTML_RENDERER_H
#define WORDMARC_HOST_HTML_RENDERER_H

#include <string>

#include "files/output.h"
#include "page/layout.h"
#include "render/encoding.h"

namespace wmhost {

class HtmlRenderer : public LineWriter {
public:
    // Writes the page head at once; `title` is shown as the page title.
    HtmlRenderer(Output &out, const CharTable &chars, const std::string &title);
    void LineStart(unsigned halfLines, bool paraMode) override;
    void Cells(const Cell *cells, size_t count) override;
    void Spaces(size_t count) override;
    void LineEnd(unsigned halfLines, bool paraMode) override;
    // Writes the end of the page.
    void Finish();

private:
    void SetAttrs(uint8_t attrs);

    Output &out_;
    const CharTable &chars_;
    uint8_t open_ = 0;  // attributes of the open span, 0 for none
};

}  // namespace wmhost

#endif
