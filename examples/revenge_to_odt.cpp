// SPDX-License-Identifier: MIT
// revenge_to_odt: a WordMARC document to flat OpenDocument text (.fodt) on
// standard output, through libwordmarc-revenge and libodfgen.
//   revenge_to_odt letter.wmc > letter.fodt
#include <libodfgen/libodfgen.hxx>
#include <wordmarc/revenge.h>

#include <cstdio>

// libodfgen hands out XML as element calls; this one prints them.
struct Printer : OdfDocumentHandler {
    void startDocument() override { std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }
    void endDocument() override {}
    void startElement(const char *name, const librevenge::RVNGPropertyList &attrs) override {
        std::printf("<%s", name);
        librevenge::RVNGPropertyList::Iter i(attrs);
        // The iterator starts before the first property after rewind, so next() must succeed
        // before key() is read. Properties holding a child list are skipped, as they have no
        // single string to print as an attribute.
        for (i.rewind(); i.next();)
            if (!i.child())
                std::printf(" %s=\"%s\"", i.key(),
                            librevenge::RVNGString::escapeXML(i()->getStr()).cstr());
        // The tag is left open even for an element without content; endElement prints the matching
        // close.
        std::printf(">");
    }
    void endElement(const char *name) override { std::printf("</%s>", name); }
    void characters(const librevenge::RVNGString &text) override {
        // Going through "%s" keeps a percent sign in the document's text from being read as a
        // conversion.
        std::printf("%s", librevenge::RVNGString::escapeXML(text).cstr());
    }
};

int main(int argc, char **argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: revenge_to_odt FILE\n"), 2;
    librevenge::RVNGFileStream input(argv[1]);
    using wordmarc::WordMarcDocument;
    wordmarc::DocumentDetails details;
    if (WordMarcDocument::isSupported(&input, &details) < WordMarcDocument::Confidence::Supported)
        return std::fprintf(stderr, "%s: not a WordMARC document\n", argv[1]), 1;
    Printer printer;
    OdtGenerator odt;
    odt.addDocumentHandler(&printer, ODF_FLAT_XML);
    wordmarc::ParseOptions options;
    options.pageSize = wordmarc::PageSize::A4;
    // Text that ISO-8859-1 cannot show is read in the character set suggested.
    if ((details.flags & wordmarc::NeedsCharset) && details.suggestedCharset)
        options.encoding = details.suggestedCharset;
    return WordMarcDocument::parse(&input, &odt, options) == WordMarcDocument::Result::Ok ? 0 : 1;
}
