// SPDX-License-Identifier: MIT
#include "editable/odt_stream.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "editable/null_text.h"
#include "editable/read_document.h"
#include "editable/zip_writer.h"

namespace wmhost {

namespace {

constexpr const char *kOdtMimeType = "application/vnd.oasis.opendocument.text";
constexpr const char *kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " office:version=\"1.2\"";
constexpr const char *kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The collector names its one font with these; they belong to the font's
// declaration, not to the text's properties.
constexpr const char *kFontName = "style:font-name";
constexpr const char *kFontGeneric = "style:font-family-generic";
constexpr const char *kFontPitch = "style:font-pitch";
constexpr const char *kTabStops = "style:tab-stops";
// Text is handed to the package in pieces of about this size.
constexpr size_t kChunk = 64 * 1024;

void EscapeInto(std::string &out, const char *text, bool attribute) {
    for (const char *p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            // XML has no place for the other C0 controls.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

// The plain properties of a list as attributes, leaving out `skip`.
void AttributesInto(std::string &out, const librevenge::RVNGPropertyList &props,
                    const std::vector<std::string> &skip = {}) {
    librevenge::RVNGPropertyList::Iter i(props);
    for (i.rewind(); i.next();) {
        if (i.child() || !i()) continue;
        bool skipped = false;
        for (const std::string &s : skip) skipped = skipped || s == i.key();
        if (skipped) continue;
        out += ' ';
        out += i.key();
        out += "=\"";
        EscapeInto(out, i()->getStr().cstr(), true);
        out += '"';
    }
}

std::string ParagraphProperties(const librevenge::RVNGPropertyList &props) {
    std::string x = "<style:paragraph-properties";
    AttributesInto(x, props);
    const librevenge::RVNGPropertyListVector *tabs = props.child(kTabStops);
    if (!tabs || tabs->count() == 0) return x + "/>";
    x += "><style:tab-stops>";
    for (unsigned long t = 0; t < tabs->count(); ++t) {
        x += "<style:tab-stop";
        AttributesInto(x, (*tabs)[t]);
        x += "/>";
    }
    return x + "</style:tab-stops></style:paragraph-properties>";
}

std::string TextProperties(const librevenge::RVNGPropertyList &props) {
    std::string x = "<style:text-properties";
    AttributesInto(x, props, {kFontGeneric, kFontPitch});
    return x + "/>";
}

// Distinct style properties, numbered in the order first met.
class StyleTable {
public:
    uint32_t Intern(std::string properties) {
        auto found = index_.find(properties);
        if (found != index_.end()) return found->second;
        uint32_t n = static_cast<uint32_t>(list_.size());
        index_.emplace(properties, n);
        list_.push_back(std::move(properties));
        return n;
    }
    // The number a style got, which the first reading gave every one.
    uint32_t Find(const std::string &properties) const {
        auto found = index_.find(properties);
        return found == index_.end() ? 0 : found->second;
    }
    const std::vector<std::string> &list() const { return list_; }

private:
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<std::string> list_;
};

// The first reading: the styles, the page and the generator.
class StyleGatherer : public NullText {
public:
    void setDocumentMetaData(const librevenge::RVNGPropertyList &props) override {
        if (props["meta:generator"]) generator = props["meta:generator"]->getStr().cstr();
    }
    void openPageSpan(const librevenge::RVNGPropertyList &props) override {
        page = "<style:page-layout-properties";
        AttributesInto(page, props);
        page += "/>";
    }
    void openParagraph(const librevenge::RVNGPropertyList &props) override {
        paragraphs.Intern(ParagraphProperties(props));
    }
    void openSpan(const librevenge::RVNGPropertyList &props) override {
        spans.Intern(TextProperties(props));
        if (props[kFontName]) {
            font = props[kFontName]->getStr().cstr();
            fontGeneric = props[kFontGeneric] ? props[kFontGeneric]->getStr().cstr() : "";
            fontPitch = props[kFontPitch] ? props[kFontPitch]->getStr().cstr() : "";
        }
    }

    StyleTable paragraphs, spans;
    std::string page, generator, font, fontGeneric, fontPitch;
};

std::string FontFaces(const StyleGatherer &styles) {
    std::string x = "<office:font-face-decls>";
    if (!styles.font.empty()) {
        x += "<style:font-face style:name=\"";
        EscapeInto(x, styles.font.c_str(), true);
        x += "\" svg:font-family=\"'";
        EscapeInto(x, styles.font.c_str(), true);
        x += "'\"";
        if (!styles.fontGeneric.empty()) x += " style:font-family-generic=\"" + styles.fontGeneric + "\"";
        if (!styles.fontPitch.empty()) x += " style:font-pitch=\"" + styles.fontPitch + "\"";
        x += "/>";
    }
    return x + "</office:font-face-decls>";
}

// The second reading: content.xml, into the package as it comes.
class BodyWriter : public NullText {
public:
    BodyWriter(ZipWriter &zip, const StyleGatherer &styles) : zip_(zip), styles_(styles) {}

    void Head() {
        text_ = kDeclaration;
        text_ += "<office:document-content";
        text_ += kNamespaces;
        text_ += '>';
        text_ += FontFaces(styles_);
        text_ += "<office:automatic-styles>";
        const std::vector<std::string> &p = styles_.paragraphs.list();
        for (size_t i = 0; i < p.size(); ++i) {
            text_ += "<style:style style:name=\"P" + std::to_string(i + 1) +
                     "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">";
            text_ += p[i];
            text_ += "</style:style>";
            Pace();
        }
        const std::vector<std::string> &t = styles_.spans.list();
        for (size_t i = 0; i < t.size(); ++i) {
            text_ += "<style:style style:name=\"T" + std::to_string(i + 1) +
                     "\" style:family=\"text\">";
            text_ += t[i];
            text_ += "</style:style>";
        }
        text_ += "</office:automatic-styles><office:body><office:text>";
    }
    void Tail() {
        text_ += "</office:text></office:body></office:document-content>\n";
        zip_.Take(text_.data(), text_.size());
        text_.clear();
    }

    void openParagraph(const librevenge::RVNGPropertyList &props) override {
        text_ += "<text:p text:style-name=\"P";
        text_ += std::to_string(styles_.paragraphs.Find(ParagraphProperties(props)) + 1);
        text_ += "\">";
    }
    void closeParagraph() override {
        text_ += "</text:p>\n";
        Pace();
    }
    void openSpan(const librevenge::RVNGPropertyList &props) override {
        text_ += "<text:span text:style-name=\"T";
        text_ += std::to_string(styles_.spans.Find(TextProperties(props)) + 1);
        text_ += "\">";
    }
    void closeSpan() override { text_ += "</text:span>"; }
    void insertTab() override { text_ += "<text:tab/>"; }
    void insertSpace() override { text_ += "<text:s/>"; }
    void insertLineBreak() override { text_ += "<text:line-break/>"; }
    void insertText(const librevenge::RVNGString &text) override {
        EscapeInto(text_, text.cstr(), false);
        Pace();
    }

private:
    // Hands what is held to the package once it is a chunk's worth.
    void Pace() {
        if (text_.size() < kChunk) return;
        zip_.Take(text_.data(), text_.size());
        text_.clear();
    }

    ZipWriter &zip_;
    const StyleGatherer &styles_;
    std::string text_;
};

void Entry(ZipWriter &zip, const char *name, const std::string &text) {
    zip.BeginEntry(name);
    zip.Take(text.data(), text.size());
    zip.EndEntry();
}

std::string Styles(const StyleGatherer &styles) {
    std::string x = kDeclaration;
    x += "<office:document-styles";
    x += kNamespaces;
    x += '>';
    x += FontFaces(styles);
    x += "<office:styles><style:default-style style:family=\"paragraph\">"
         "<style:paragraph-properties style:tab-stop-distance=\"0.5in\"/></style:default-style>"
         "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>"
         "</office:styles><office:automatic-styles><style:page-layout style:name=\"PM1\">";
    x += styles.page;
    x += "</style:page-layout></office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Standard\" style:page-layout-name=\"PM1\"/>"
         "</office:master-styles></office:document-styles>\n";
    return x;
}

std::string Meta(const StyleGatherer &styles) {
    std::string x = kDeclaration;
    x += "<office:document-meta";
    x += kNamespaces;
    x += "><office:meta><meta:generator>";
    EscapeInto(x, styles.generator.c_str(), false);
    x += "</meta:generator></office:meta></office:document-meta>\n";
    return x;
}

constexpr const char *kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
    " manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\""
    " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

}  // namespace

void WriteOdt(const EditableJob &job, ByteSink &out) {
    wordmarc::ParseOptions options;
    options.encoding = job.encoding;
    options.pageSize = job.page == EditablePage::A4 ? wordmarc::PageSize::A4
                                                     : wordmarc::PageSize::Letter;
    // The first reading, before anything is written: a file that is not
    // WordMARC, or that cannot be read, is refused with nothing made.
    StyleGatherer styles;
    ReadDocument(*job.filter, *job.file, options, styles);

    ZipWriter zip(out, job.time);
    // Readers recognise the package by this first, uncompressed entry.
    zip.AddStored("mimetype", kOdtMimeType);
    zip.BeginEntry("content.xml");
    BodyWriter body(zip, styles);
    body.Head();
    ReadDocument(*job.filter, *job.file, options, body);
    body.Tail();
    zip.EndEntry();
    Entry(zip, "styles.xml", Styles(styles));
    Entry(zip, "meta.xml", Meta(styles));
    // No settings of its own: the reader's defaults.
    Entry(zip, "settings.xml",
          std::string(kDeclaration) +
              "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
              "office:1.0\" office:version=\"1.2\"/>\n");
    Entry(zip, "META-INF/manifest.xml", kManifest);
    zip.Finish();
}

}  // namespace wmhost
