// SPDX-License-Identifier: MIT
#include "convert/editable/odt_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "convert/common/error.h"
#include "convert/editable/read_document.h"
#include "convert/editable/zip_writer.h"
#include "convert/page/page_rules.h"
#include "convert/page/tab_rule.h"

namespace wordmarc::convert {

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

// Which bytes EscapeInto must look at: the end of the text, the markup
// characters and the C0 controls that XML has no place for.
struct EscapeTable {
    std::array<bool, 256> special{};
    EscapeTable() {
        for (unsigned c = 0; c < 0x20; ++c) special[c] = c != '\t' && c != '\n' && c != '\r';
        for (unsigned char c : {'&', '<', '>', '"'}) special[c] = true;
    }
};

void EscapeInto(std::string &out, const char *text, bool attribute) {
    static const EscapeTable table;
    const char *p = text;
    for (;;) {
        // The plain stretch up to the next byte to look at, in one append.
        const char *plain = p;
        while (!table.special[static_cast<unsigned char>(*p)]) ++p;
        out.append(plain, static_cast<size_t>(p - plain));
        switch (*p) {
        case '\0': return;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        // XML has no place for the other C0 controls.
        default: out += "\xEF\xBF\xBD"; break;  // U+FFFD, the replacement character
        }
        ++p;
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

using wordmarc::revenge::TextCollector;

struct ShapeHash {
    size_t operator()(const TextCollector::Shape &shape) const {
        uint64_t h = static_cast<uint32_t>(shape.indent);
        h = h * 1000003u ^ shape.spacing;
        h = h * 1000003u ^ (shape.paraMode ? 1u : 0u);
        for (const TextCollector::Stop &stop : shape.stops)
            h = (h * 1000003u ^ static_cast<uint32_t>(stop.position)) * 31u ^ stop.alignChar;
        return static_cast<size_t>(h);
    }
};

// The numbers of the paragraph styles, from 1 in the order first met, in a
// table of at most kMostShapes shapes: a document with more distinct
// shapes than that (a new ruler in every paragraph) would otherwise hold
// every one.  When the table is full it starts afresh, and a shape met
// again after that gets a new number and a style of its own, the same
// properties under another name.  Both readings number the same paragraphs
// in the same order, so the second finds every number the first gave
// without keeping any.
class StyleNumbers {
public:
    static constexpr size_t kMostShapes = 4096;

    // The number of `shape`'s style; `fresh` tells whether it is new.
    uint32_t Take(const TextCollector::Shape &shape, bool *fresh) {
        *fresh = false;
        if (last_ && shape == lastShape_) return last_;
        auto found = shapes_.find(shape);
        if (found != shapes_.end()) {
            last_ = found->second;
        } else {
            if (shapes_.size() >= kMostShapes) shapes_.clear();
            last_ = ++count_;
            shapes_.emplace(shape, last_);
            *fresh = true;
        }
        lastShape_ = shape;
        return last_;
    }
    uint32_t count() const { return count_; }

private:
    std::unordered_map<TextCollector::Shape, uint32_t, ShapeHash> shapes_;
    uint32_t count_ = 0;
    // Paragraphs mostly share the shape of the one before.
    TextCollector::Shape lastShape_;
    uint32_t last_ = 0;
};

// The styles' XML, written to an unnamed temporary file (in TMPDIR, else
// /tmp) as they are met and read back once, in order, into content.xml.
class StyleSpill {
public:
    StyleSpill() : file_(Unnamed()) {
        if (!file_) Fail("cannot make a temporary file for the styles");
    }
    ~StyleSpill() { std::fclose(file_); }
    StyleSpill(const StyleSpill &) = delete;
    StyleSpill &operator=(const StyleSpill &) = delete;

    void Put(const std::string &xml) {
        if (std::fwrite(xml.data(), 1, xml.size(), file_) != xml.size())
            Fail("cannot write the styles to a temporary file");
    }
    // Calls `take` with every piece of what was put, in order.
    template <typename Take>
    void ReadBack(Take take) {
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            Fail("cannot read the styles back from a temporary file");
        char buffer[kChunk];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) take(buffer, n);
        if (std::ferror(file_)) Fail("cannot read the styles back from a temporary file");
    }

private:
    static std::FILE *Unnamed() {
        const char *dir = std::getenv("TMPDIR");
        std::string where = dir && *dir ? dir : "/tmp";
        int fd = open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A file system without unnamed files: a named one, unlinked at once.
            std::string name = where + "/.wordmarc-styles-XXXXXX";
            fd = mkostemp(&name[0], O_CLOEXEC);
            if (fd >= 0) unlink(name.c_str());
        }
        if (fd < 0) return nullptr;
        std::FILE *file = fdopen(fd, "w+b");
        if (!file) close(fd);
        return file;
    }
    [[noreturn]] static void Fail(const char *what) {
        throw HostError(Status::CannotWrite, std::string(what) + ": " + ErrnoText(errno));
    }
    std::FILE *file_;
};

// The first reading: every paragraph shape and set of attributes the
// document uses, numbered in the order first met; the paragraph styles go
// to the spill as they come, the few text styles are kept.
class StyleGatherer : public TextCollector::ParagraphSink {
public:
    void Start(const TextCollector &collector) { collector_ = &collector; }

    void Part(const TextCollector::Shape &,
              const std::vector<TextCollector::Piece> &pieces) override {
        parted_ = true;
        Attributes(pieces);
    }
    void Paragraph(const TextCollector::Shape &shape,
                   const std::vector<TextCollector::Piece> &pieces) override {
        bool fresh = false;
        uint32_t number = numbers_.Take(shape, &fresh);
        if (fresh)
            spill.Put("<style:style style:name=\"P" + std::to_string(number) +
                      "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">" +
                      ParagraphProperties(collector_->ParagraphProperties(shape)) +
                      "</style:style>");
        // The style of a paragraph that came in parts is wanted at its
        // start, before its final shape is known: kept by its number.
        if (parted_) parted[ordinal_] = number;
        parted_ = false;
        ++ordinal_;
        Attributes(pieces);
    }
    void Attributes(const std::vector<TextCollector::Piece> &pieces) {
        for (const TextCollector::Piece &piece : pieces) {
            uint8_t set = piece.attrs % kBitSets;
            if (spanNumber[set]) continue;
            spanNumber[set] = static_cast<uint32_t>(spans.size() + 1);
            spans.push_back(TextProperties(collector_->MakeSpanProperties(set)));
        }
    }
    // How many paragraph styles there are.
    uint32_t paragraphStyles() const { return numbers_.count(); }

    StyleSpill spill;                             // the paragraph styles' XML, in order
    std::vector<std::string> spans;               // by number - 1
    std::array<uint32_t, kBitSets> spanNumber{};  // by attribute set, 0 for unused
    // The styles of the paragraphs that came in parts, by their number
    // from 0 in the document: few, since each is a long paragraph.
    std::unordered_map<uint64_t, uint32_t> parted;

private:
    const TextCollector *collector_ = nullptr;
    bool parted_ = false;
    uint64_t ordinal_ = 0;
    StyleNumbers numbers_;
};

// The font the spans name, declared once.
std::string FontFaces(const TextCollector &collector) {
    librevenge::RVNGPropertyList props = collector.MakeSpanProperties(0);
    std::string x = "<office:font-face-decls>";
    if (props[kFontName]) {
        std::string font = props[kFontName]->getStr().cstr();
        x += "<style:font-face style:name=\"";
        EscapeInto(x, font.c_str(), true);
        x += "\" svg:font-family=\"'";
        EscapeInto(x, font.c_str(), true);
        x += "'\"";
        if (props[kFontGeneric])
            x += std::string(" style:font-family-generic=\"") +
                 props[kFontGeneric]->getStr().cstr() + "\"";
        if (props[kFontPitch])
            x += std::string(" style:font-pitch=\"") + props[kFontPitch]->getStr().cstr() + "\"";
        x += "/>";
    }
    return x + "</office:font-face-decls>";
}

// The second reading: content.xml, into the package as it comes.
class BodyWriter : public TextCollector::ParagraphSink {
public:
    BodyWriter(ZipWriter &zip, StyleGatherer &styles) : zip_(zip), styles_(styles) {}

    void Head(const TextCollector &collector) {
        text_ = kDeclaration;
        text_ += "<office:document-content";
        text_ += kNamespaces;
        text_ += '>';
        text_ += FontFaces(collector);
        text_ += "<office:automatic-styles>";
        styles_.spill.ReadBack([this](const char *xml, size_t size) {
            text_.append(xml, size);
            Pace();
        });
        for (size_t i = 0; i < styles_.spans.size(); ++i) {
            text_ += "<style:style style:name=\"T" + std::to_string(i + 1) +
                     "\" style:family=\"text\">";
            text_ += styles_.spans[i];
            text_ += "</style:style>";
        }
        text_ += "</office:automatic-styles><office:body><office:text>";
    }
    void Tail() {
        text_ += "</office:text></office:body></office:document-content>\n";
        zip_.Take(text_.data(), text_.size());
        text_.clear();
    }

    void Part(const TextCollector::Shape &,
              const std::vector<TextCollector::Piece> &pieces) override {
        if (!open_) {
            auto found = styles_.parted.find(ordinal_);
            Open(found == styles_.parted.end() ? 1 : found->second);
        }
        Pieces(pieces);
    }
    void Paragraph(const TextCollector::Shape &shape,
                   const std::vector<TextCollector::Piece> &pieces) override {
        // Numbered as the first reading numbered it, for every paragraph,
        // so that both keep the same table.
        bool fresh = false;
        uint32_t number = numbers_.Take(shape, &fresh);
        if (number > styles_.paragraphStyles()) number = 1;
        if (!open_) Open(number);
        Pieces(pieces);
        text_ += "</text:p>\n";
        open_ = false;
        ++ordinal_;
        Pace();
    }

private:
    void Open(uint32_t style) {
        text_ += "<text:p text:style-name=\"P";
        text_ += std::to_string(style);
        text_ += "\">";
        open_ = true;
    }
    void Pieces(const std::vector<TextCollector::Piece> &pieces) {
        bool spanOpen = false;
        uint8_t spanAttrs = 0;
        for (const TextCollector::Piece &piece : pieces) {
            if (!spanOpen || piece.attrs != spanAttrs) {
                if (spanOpen) text_ += "</text:span>";
                text_ += SpanTag(piece.attrs);
                spanOpen = true;
                spanAttrs = piece.attrs;
            }
            switch (piece.kind) {
            case TextCollector::PieceKind::Text:
                EscapeInto(text_, piece.text.c_str(), false);
                break;
            case TextCollector::PieceKind::Space:
                if (piece.count > 1) {
                    text_ += "<text:s text:c=\"";
                    text_ += std::to_string(piece.count);
                    text_ += "\"/>";
                } else {
                    text_ += "<text:s/>";
                }
                break;
            case TextCollector::PieceKind::Tab: text_ += "<text:tab/>"; break;
            case TextCollector::PieceKind::LineBreak: text_ += "<text:line-break/>"; break;
            }
            Pace();
        }
        if (spanOpen) text_ += "</text:span>";
    }

    // The start tag of a span with `attrs`, made once for each set.
    const std::string &SpanTag(uint8_t attrs) {
        std::string &tag = spanTags_[attrs % kBitSets];
        if (tag.empty())
            tag = "<text:span text:style-name=\"T" +
                  std::to_string(std::max<uint32_t>(1, styles_.spanNumber[attrs % kBitSets])) +
                  "\">";
        return tag;
    }

    // Hands what is held to the package once it is a chunk's worth.
    void Pace() {
        if (text_.size() < kChunk) return;
        zip_.Take(text_.data(), text_.size());
        text_.clear();
    }

    ZipWriter &zip_;
    StyleGatherer &styles_;
    StyleNumbers numbers_;
    std::string text_;
    std::array<std::string, kBitSets> spanTags_;
    bool open_ = false;     // a paragraph that came in parts is open
    uint64_t ordinal_ = 0;  // the paragraph's number from 0
};

void Entry(ZipWriter &zip, const char *name, const std::string &text) {
    zip.BeginEntry(name);
    zip.Take(text.data(), text.size());
    zip.EndEntry();
}

// The default stops' distance in inches: kDefaultTabWidth columns of the
// body font, ten to the inch.
std::string TabStopDistance() {
    constexpr double kHostUnitsPerInch = 1440.0;
    char inches[32];
    std::snprintf(inches, sizeof inches, "%.4fin",
                  wordmarc::convert::kDefaultTabWidth * HostUnitsPerColumn / kHostUnitsPerInch);
    return inches;
}

std::string Styles(const std::string &fonts, wordmarc::PageSize page) {
    std::string x = kDeclaration;
    x += "<office:document-styles";
    x += kNamespaces;
    x += '>';
    x += fonts;
    // Default stops every kDefaultTabWidth columns of the body font, where
    // the text output has them.
    x += "<office:styles><style:default-style style:family=\"paragraph\">"
         "<style:paragraph-properties style:tab-stop-distance=\"";
    x += TabStopDistance();
    x += "\"/></style:default-style>"
         "<style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\"/>"
         "</office:styles><office:automatic-styles><style:page-layout style:name=\"PM1\">";
    x += "<style:page-layout-properties";
    AttributesInto(x, TextCollector::PageProperties(page));
    x += "/>";
    x += "</style:page-layout></office:automatic-styles><office:master-styles>"
         "<style:master-page style:name=\"Standard\" style:page-layout-name=\"PM1\"/>"
         "</office:master-styles></office:document-styles>\n";
    return x;
}

std::string Meta() {
    std::string x = kDeclaration;
    x += "<office:document-meta";
    x += kNamespaces;
    x += "><office:meta><meta:generator>";
    EscapeInto(x, wordmarc::WordMarcDocument::generator(), false);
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
    options.encoding = job.encoding.c_str();
    options.pageSize = job.page == EditablePage::A4 ? wordmarc::PageSize::A4
                                                    : wordmarc::PageSize::Letter;
    // The first reading, before anything is written: a file that is not
    // WordMARC, or that cannot be read, is refused with nothing made.
    StyleGatherer styles;
    std::string fonts;
    ReadParagraphs(*job.filter, *job.file, options, styles, [&](TextCollector &c) {
        c.SkipText(true);
        styles.Start(c);
        fonts = FontFaces(c);
    });

    ZipWriter zip(out, job.time);
    // Readers recognise the package by this first, uncompressed entry.
    zip.AddStored("mimetype", kOdtMimeType);
    zip.BeginEntry("content.xml");
    BodyWriter body(zip, styles);
    ReadParagraphs(*job.filter, *job.file, options, body, [&](TextCollector &c) { body.Head(c); });
    body.Tail();
    zip.EndEntry();
    Entry(zip, "styles.xml", Styles(fonts, options.pageSize));
    Entry(zip, "meta.xml", Meta());
    // No settings of its own: the reader's defaults.
    Entry(zip, "settings.xml",
          std::string(kDeclaration) +
              "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:"
              "office:1.0\" office:version=\"1.2\"/>\n");
    Entry(zip, "META-INF/manifest.xml", kManifest);
    zip.Finish();
}

}  // namespace wordmarc::convert
