// SPDX-License-Identifier: MIT
#include "convert/editable/epub_book.h"

#include <cstdio>
#include <ctime>

#include "convert/common/escape.h"

namespace wordmarc::convert {

// Writes the small files that surround an EPUB's one page, and digests the page's bytes as they
// pass through to the package. BeginEpub comes first, then the page under this entry name through
// a DigestSink, then EndEpub with the facts. The package document has to follow the page, since
// its identifier is made from the digest of the whole page.
const char *const kEpubPageEntry = "OEBPS/text.xhtml";

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr const char *kUndetermined = "und";

void Entry(PackageWriter &zip, const char *name, const std::string &text) {
    zip.BeginEntry(name);
    zip.Take(text.data(), text.size());
    zip.EndEntry();
}

// A UUID (version 4 layout, variant 1) from the page's digest.
std::string Uuid(const uint64_t digest[2]) {
    // The version digit replaces bits 12 to 15, so a low half of 0xABCD becomes 0x4BCD and the
    // third group starts with 4.
    uint64_t hi = (digest[0] & ~0xF000ull) | 0x4000ull;
    // The top two bits become binary 10: a leading 0xFFFF turns into 0xBFFF, and the fourth group
    // starts with 8, 9, a or b.
    uint64_t lo = (digest[1] & ~(0xC000000000000000ull)) | 0x8000000000000000ull;
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

std::string Timestamp(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // Remains the result if gmtime_r fails, as for a year too large for an int.
    char text[32] = "1970-01-01T00:00:00Z";
    if (gmtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

}  // namespace

// The hashes carry over from call to call, so the digest does not depend on how the page is cut
// into pieces.
void DigestSink::Take(const char *data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // Unsigned, or a byte such as 0xE9 would be sign-extended and alter the upper bits of the
        // hash.
        unsigned char c = static_cast<unsigned char>(data[i]);
        a_ = (a_ ^ c) * kFnvPrime;
        b_ = (b_ ^ c) * kFnvPrime;
    }
    next_.Take(data, size);
}

void BeginEpub(PackageWriter &zip) {
    zip.AddStored("mimetype", "application/epub+zip");
    Entry(zip, "META-INF/container.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
          "<rootfiles><rootfile full-path=\"OEBPS/content.opf\""
          " media-type=\"application/oebps-package+xml\"/></rootfiles>\n"
          "</container>\n");
}

void EndEpub(PackageWriter &zip, const EpubFacts &facts) {
    const std::string lang = facts.lang.empty() ? kUndetermined : facts.lang;
    std::string title;
    AppendNameAsMarkup(title, facts.title);
    Entry(zip, "OEBPS/nav.xhtml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE html>\n"
          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\""
          " lang=\"" +
              lang + "\" xml:lang=\"" + lang +
              "\">\n"
              "<head><meta charset=\"utf-8\"/><title>" +
              title +
              "</title></head>\n"
              "<body><nav epub:type=\"toc\"><ol><li><a href=\"text.xhtml\">" +
              title + "</a></li></ol></nav></body>\n</html>\n");
    // The hrefs are relative to OEBPS/, so text.xhtml here and in the navigation must match
    // kEpubPageEntry. The spine's idref names the manifest item, and unique-identifier names the
    // dc:identifier's id.
    Entry(zip, "OEBPS/content.opf",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\""
          " unique-identifier=\"id\">\n"
          "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
          "<dc:identifier id=\"id\">urn:uuid:" +
              Uuid(facts.digest) +
              "</dc:identifier>\n"
              "<dc:title>" +
              title +
              "</dc:title>\n"
              "<dc:language>" +
              lang +
              "</dc:language>\n"
              "<meta property=\"dcterms:modified\">" +
              Timestamp(facts.time) +
              "</meta>\n"
              "<meta name=\"generator\" content=\"wordmarc\"/>\n"
              "</metadata>\n"
              "<manifest>\n"
              "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\""
              " properties=\"nav\"/>\n"
              "<item id=\"text\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
              "</manifest>\n"
              "<spine><itemref idref=\"text\"/></spine>\n"
              "</package>\n");
    zip.Finish();
}

}  // namespace wordmarc::convert
