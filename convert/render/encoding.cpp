// SPDX-License-Identifier: MIT
#include "convert/render/encoding.h"

#include <cstring>

#include "convert/common/error.h"
#include "convert/charset/single_byte_charset.h"

namespace wordmarc::convert {

namespace {

Glyph MakeGlyph(const std::string &bytes) { return GlyphOf(bytes.c_str()); }

// The entity of a character that HTML text and attribute values must not
// hold as it is, or null for any other.
const char *HtmlEntity(const std::string &utf8) {
    // UTF-8 uses ASCII bytes only for ASCII characters, so longer text cannot be markup; empty
    // text also leaves here.
    if (utf8.size() != 1) return nullptr;
    switch (utf8[0]) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
    }
}

}  // namespace

Glyph GlyphOf(const char *utf8) {
    // Zeroed whole because PutGlyphs copies all eight bytes whatever the size, and `undefined`
    // must start at 0.
    Glyph g{};
    size_t size = std::strlen(utf8);
    // Longer text is cut at eight bytes, possibly inside a character, so the constructor checks
    // the length before it comes here.
    g.size = static_cast<uint8_t>(size < sizeof g.text ? size : sizeof g.text);
    std::memcpy(g.text, utf8, g.size);
    return g;
}

CharTable::CharTable(const std::string &name) : name_(name) {
    std::string rep;
    AppendUtf8(rep, wordmarc::convert::kReplacement);
    replacement_ = MakeGlyph(rep);

    std::array<std::string, wordmarc::convert::kByteValues> table;
    switch (wordmarc::convert::BuildUtf8Table(name, table, &printable_)) {
    case wordmarc::convert::TableResult::Unknown:
        throw HostError(Status::Usage, "--encoding: unknown character set '" + name + "'");
    case wordmarc::convert::TableResult::MultiByte:
        throw HostError(Status::Usage,
                        "--encoding: '" + name + "' is not a single-byte character set");
    case wordmarc::convert::TableResult::Ok: break;
    }
    for (size_t b = 0; b < table.size(); ++b) {
        // A nine-byte entry, for example, becomes U+FFFD whole instead of losing its last byte.
        const bool tooLong = table[b].size() > sizeof(Glyph::text);
        if (tooLong) printable_[b] = false;
        const std::string &utf8 = tooLong ? rep : table[b];
        text_[b] = MakeGlyph(utf8);
        const char *entity = HtmlEntity(utf8);
        // The longest entity, &quot;, takes six bytes and so fits a glyph.
        html_[b] = entity ? GlyphOf(entity) : text_[b];
        // Set last, as the assignments above overwrite whole glyphs; entries replaced for their
        // length count as undefined too.
        text_[b].undefined = html_[b].undefined = utf8 == rep ? 1 : 0;
    }
}

}  // namespace wordmarc::convert
