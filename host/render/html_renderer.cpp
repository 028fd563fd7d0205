#include "render/html_renderer.h"

#include <cstring>

#include "render/text_renderer.h"

namespace wmhost {

namespace {

// Half-lines of spacing beyond single spacing are shown as space below a
// line, 0.6em each, as far as the text output's blank lines go.
constexpr unsigned kMaxExtraHalfLines = 2 * kMaxBlankLines;

const char *kHead1 =
    "<!DOCTYPE html>\n"
    "<html>\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"wordmarc\">\n"
    "<title>";
const char *kHead2 =
    "</title>\n"
    "<style>\n"
    "body { margin: 2em; background: #fff; color: #111; }\n"
    ".doc { font-family: monospace; line-height: 1.2em; }\n"
    ".l { white-space: pre; min-height: 1.2em; }\n"
    ".pm { background: #f3f3f3; }\n"
    ".b { font-weight: bold; }\n"
    ".i { font-style: italic; }\n"
    ".u { text-decoration: underline; }\n"
    ".o { text-decoration: line-through; }\n"
    ".u.o { text-decoration: underline line-through; }\n"
    ".sup { position: relative; bottom: 0.4em; }\n"
    ".sub { position: relative; top: 0.3em; }\n"
    ".sup.sub { position: static; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<div class=\"doc\">\n";
const char *kTail = "</div>\n</body>\n</html>\n";

const char *SpecialHtml(uint32_t code) {
    switch (code) {
    case 3: return "&nbsp;";
    case 6: return "&#8209;";
    case 7: return "&shy;";
    default: return "&#65533;";
    }
}

// True when `text` is well-formed UTF-8.
bool IsUtf8(const std::string &text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || (len > 1 && c < 0xC2) || i + len > text.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Escapes a file name for the page.  A name that is not UTF-8 keeps its
// ASCII characters and shows each other byte as U+FFFD.
void EscapeInto(std::string &out, const std::string &text) {
    bool utf8 = IsUtf8(text);
    for (char c : text) {
        if (!utf8 && static_cast<unsigned char>(c) >= 0x80) {
            out += "&#65533;";
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
}

}  // namespace

HtmlRenderer::HtmlRenderer(Output &out, const CharTable &chars, const std::string &title)
    : out_(out), chars_(chars) {
    std::string head = kHead1;
    EscapeInto(head, title);
    head += kHead2;
    out_.Write(head);
}

void HtmlRenderer::LineStart(unsigned halfLines, bool paraMode) {
    out_.Write(paraMode ? "<div class=\"l pm\"" : "<div class=\"l\"");
    if (halfLines > 2) {
        unsigned extra = halfLines - 2;
        if (extra > kMaxExtraHalfLines) extra = kMaxExtraHalfLines;
        static const char *kMargins[] = {"", "0.6", "1.2", "1.8", "2.4", "3", "3.6"};
        out_.Write(" style=\"margin-bottom: ");
        out_.Write(kMargins[extra], std::strlen(kMargins[extra]));
        out_.Write("em\"");
    }
    out_.Put('>');
}

void HtmlRenderer::SetAttrs(uint8_t attrs) {
    if (attrs == open_) return;
    if (open_) out_.Write("</span>", 7);
    open_ = attrs;
    if (!attrs) return;
    std::string tag = "<span class=\"";
    const char *sep = "";
    auto add = [&](uint8_t bit, const char *name) {
        if (attrs & bit) {
            tag += sep;
            tag += name;
            sep = " ";
        }
    };
    add(kAttrBold, "b");
    add(kAttrItalic, "i");
    add(kAttrUnderline, "u");
    add(kAttrOverstrike, "o");
    add(kAttrSuperscript, "sup");
    add(kAttrSubscript, "sub");
    tag += "\">";
    out_.Write(tag);
}

void HtmlRenderer::Cells(const Cell *cells, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SetAttrs(cells[i].attrs);
        uint32_t code = cells[i].code;
        if (code < kSpecialBase) {
            const Glyph &g = chars_.Html(static_cast<uint16_t>(code));
            out_.Write(g.text, g.size);
        } else {
            const char *s = SpecialHtml(code - kSpecialBase);
            out_.Write(s, std::strlen(s));
        }
    }
}

void HtmlRenderer::Spaces(size_t count) {
    SetAttrs(0);
    for (size_t i = 0; i < count; ++i) out_.Put(' ');
}

void HtmlRenderer::LineEnd(unsigned, bool) {
    SetAttrs(0);
    out_.Write("</div>\n", 7);
}

void HtmlRenderer::Finish() {
    out_.Write(kTail, std::strlen(kTail));
}

}  // namespace wmhost
