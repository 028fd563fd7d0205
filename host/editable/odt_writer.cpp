// SPDX-License-Identifier: MIT
#include "editable/odt_writer.h"

#include <libodfgen/libodfgen.hxx>

#include "editable/read_document.h"
#include "editable/xml_writer.h"
#include "editable/zip_package.h"

namespace wmhost {

namespace {

// Turns one document into the bytes of an .odt package. MakeOdt gives libodfgen's generator five
// XmlStream handlers, one for each XML part, and a single ReadDocument call drives the generator,
// which fills them. The texts are taken out and put into the zip only after that call has
// returned, so a failed read throws before any package is built.
constexpr const char *kOdtMimeType = "application/vnd.oasis.opendocument.text";

// One of libodfgen's XML streams, written into a string.
class XmlStream : public OdfDocumentHandler {
public:
    void startDocument() override { xml_.Declaration(); }
    // Nothing is left to write here: a start tag still open is closed by Take.
    void endDocument() override {}
    void startElement(const char *name, const librevenge::RVNGPropertyList &attributes) override {
        xml_.StartElement(name, attributes);
    }
    void endElement(const char *name) override { xml_.EndElement(name); }
    void characters(const librevenge::RVNGString &text) override { xml_.Characters(text); }
    std::string Take() { return xml_.Take(); }

private:
    XmlWriter xml_;
};

}  // namespace

std::string MakeOdt(const FilterLibrary &filter, HostFileObject &file,
                     const wordmarc::ParseOptions &options) {
    XmlStream content, styles, meta, settings, manifest;
    // The generator holds plain pointers to the handlers, so they are declared before it and
    // destroyed after it.
    OdtGenerator generator;
    generator.addDocumentHandler(&content, ODF_CONTENT_XML);
    generator.addDocumentHandler(&styles, ODF_STYLES_XML);
    generator.addDocumentHandler(&meta, ODF_META_XML);
    generator.addDocumentHandler(&settings, ODF_SETTINGS_XML);
    generator.addDocumentHandler(&manifest, ODF_MANIFEST_XML);
    ReadDocument(filter, file, options, generator);

    ZipPackage zip;
    // Readers recognise the package by this first, uncompressed entry.
    zip.Add("mimetype", kOdtMimeType, ZipPackage::Storage::Stored);
    zip.Add("content.xml", content.Take());
    zip.Add("styles.xml", styles.Take());
    zip.Add("meta.xml", meta.Take());
    zip.Add("settings.xml", settings.Take());
    zip.Add("META-INF/manifest.xml", manifest.Take());
    return zip.Bytes();
}

}  // namespace wmhost
