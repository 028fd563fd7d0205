#include "render/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace wmhost {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

Glyph MakeGlyph(const std::string &bytes) {
    return GlyphOf(bytes.c_str());
}

// The first code point of a UTF-8 string, and how many there are.
uint32_t FirstCodePoint(const std::string &s, int *count) {
    *count = 0;
    uint32_t first = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (*count == 0) {
            uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1Fu : len == 3 ? c & 0x0Fu : c & 0x07u;
            for (size_t k = 1; k < len && i + k < s.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
            first = cp;
        }
        ++*count;
        i += len;
    }
    return first;
}

// What the document's control characters become: C0 controls and DEL are
// shown as their Unicode control pictures (U+2400 to U+241F, U+2421), C1
// controls as U+FFFD.  Layout never reaches the renderers as a character.
std::string Visible(const std::string &utf8) {
    int count = 0;
    uint32_t cp = FirstCodePoint(utf8, &count);
    std::string out;
    if (count != 1) return utf8;
    if (cp < 0x20)
        AppendUtf8(out, 0x2400 + cp);
    else if (cp == 0x7F)
        AppendUtf8(out, 0x2421);
    else if (cp >= 0x80 && cp < 0xA0)
        AppendUtf8(out, kReplacement);
    else
        return utf8;
    return out;
}

std::string HtmlEscaped(const std::string &utf8) {
    if (utf8 == "&") return "&amp;";
    if (utf8 == "<") return "&lt;";
    if (utf8 == ">") return "&gt;";
    if (utf8 == "\"") return "&quot;";
    if (utf8 == "'") return "&#39;";
    return utf8;
}

}  // namespace

Glyph GlyphOf(const char *utf8) {
    Glyph g{};
    size_t size = std::strlen(utf8);
    g.size = static_cast<uint8_t>(size < sizeof g.text ? size : sizeof g.text);
    std::memcpy(g.text, utf8, g.size);
    return g;
}

void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

CharTable::CharTable(const std::string &name) : name_(name) {
    std::string rep;
    AppendUtf8(rep, kReplacement);
    replacement_ = MakeGlyph(rep);

    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw HostError(Status::Usage, "--encoding: unknown character set '" + name + "'");
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
        char in[1] = {static_cast<char>(b)};
        char out[32];
        char *inp = in;
        size_t inLeft = 1;
        char *outp = out;
        size_t outLeft = sizeof out;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        int err = errno;
        if (r != static_cast<size_t>(-1))
            iconv(cd, nullptr, nullptr, &outp, &outLeft);  // any closing shift
        std::string utf8(out, static_cast<size_t>(outp - out));
        bool single = true;
        if (r == static_cast<size_t>(-1)) {
            if (err == EINVAL) single = false;  // the byte starts a longer sequence
            utf8 = rep;                         // EILSEQ: the set leaves it undefined
        } else if (utf8.empty()) {
            single = false;  // a byte that only shifts state
        }
        if (!single) {
            iconv_close(cd);
            throw HostError(Status::Usage, "--encoding: '" + name +
                                               "' is not a single-byte character set");
        }
        utf8 = Visible(utf8);
        if (utf8.size() > sizeof(Glyph::text)) utf8 = rep;
        text_[static_cast<size_t>(b)] = MakeGlyph(utf8);
        html_[static_cast<size_t>(b)] = MakeGlyph(HtmlEscaped(utf8));
    }
    iconv_close(cd);
}

}  // namespace wmhost
