// SPDX-License-Identifier: MIT
#include "editable/epub_writer.h"

#include <libepubgen/libepubgen.h>

#include <memory>
#include <vector>

#include "editable/read_document.h"
#include "editable/xml_writer.h"
#include "editable/zip_package.h"

namespace wmhost {

namespace {

// Gathers the files libepubgen generates in memory and packs them into a zip, returned as one
// string. MakeEpub lets ReadDocument drive the generator, which calls EpubFiles to open a file,
// add its content and close it. One file is open at a time: XML builds up in xml_, other content
// in text_, and Close stores either under the name given to Open. The zip is made only after the
// generator is gone.
constexpr const char *kMimeTypeEntry = "mimetype";
constexpr const char *kEpubMimeType = "application/epub+zip";
constexpr int kEpubVersion = 30;

// The files libepubgen makes, in the order it makes them.
class EpubFiles : public libepubgen::EPUBPackage {
public:
    void openXMLFile(const char *name) override {
        Open(name);
        xml_.Declaration();
    }
    void openElement(const char *name, const librevenge::RVNGPropertyList &attributes) override {
        xml_.StartElement(name, attributes);
    }
    void closeElement(const char *name) override { xml_.EndElement(name); }
    void insertCharacters(const librevenge::RVNGString &characters) override {
        xml_.Characters(characters);
    }
    void closeXMLFile() override { Close(xml_.Take()); }

    void openCSSFile(const char *name) override { Open(name); }
    // Writes one rule with a property to a line: selector p with margin 0 becomes "p {", "
    // margin: 0;" and "}". Nested lists and properties without a value are left out.
    void insertRule(const librevenge::RVNGString &selector,
                    const librevenge::RVNGPropertyList &properties) override {
        text_ += selector.cstr();
        text_ += " {\n";
        librevenge::RVNGPropertyList::Iter i(properties);
        for (i.rewind(); i.next();) {
            if (i.child() || !i()) continue;
            text_ += "  ";
            text_ += i.key();
            text_ += ": ";
            text_ += i()->getStr().cstr();
            text_ += ";\n";
        }
        text_ += "}\n";
    }
    void closeCSSFile() override { Close(std::move(text_)); }

    void openBinaryFile(const char *name) override { Open(name); }
    void insertBinaryData(const librevenge::RVNGBinaryData &data) override {
        if (data.size())
            text_.append(reinterpret_cast<const char *>(data.getDataBuffer()), data.size());
    }
    void closeBinaryFile() override { Close(std::move(text_)); }

    void openTextFile(const char *name) override { Open(name); }
    void insertText(const librevenge::RVNGString &characters) override {
        text_ += characters.cstr();
    }
    void insertLineBreak() override { text_ += '\n'; }
    void closeTextFile() override { Close(std::move(text_)); }

    // The package: `mimetype` first and stored, as readers require.
    // libepubgen leaves that entry to the package.
    ZipPackage Package() {
        ZipPackage zip;
        zip.Add(kMimeTypeEntry, kEpubMimeType, ZipPackage::Storage::Stored);
        // The data is moved out of files_, so Package can be called only once. A generated file
        // named mimetype is passed over, as the entry would otherwise be there twice.
        for (File &f : files_)
            if (f.name != kMimeTypeEntry) zip.Add(f.name, std::move(f.data));
        return zip;
    }

private:
    struct File {
        std::string name;
        std::string data;
    };
    void Open(const char *name) {
        name_ = name;
        text_.clear();
    }
    void Close(std::string data) {
        files_.push_back(File{name_, std::move(data)});
        // Also needed after the callers' std::move, which leaves text_ in an unspecified state.
        text_.clear();
    }

    std::vector<File> files_;
    std::string name_;
    std::string text_;
    XmlWriter xml_;
};

}  // namespace

std::string MakeEpub(const FilterLibrary &filter, HostFileObject &file,
                     const wordmarc::ParseOptions &options) {
    // Declared outside the block so that it outlives the generator, whose destructor may still
    // write into it.
    EpubFiles files;
    {
        // The generator writes the package when it is destroyed, if not
        // already at endDocument.
        libepubgen::EPUBTextGenerator generator(&files, kEpubVersion);
        // Without splitting, the text is not divided over several chapter files.
        generator.setOption(libepubgen::EPUB_GENERATOR_OPTION_SPLIT,
                            libepubgen::EPUB_SPLIT_METHOD_NONE);
        ReadDocument(filter, file, options, generator);
    }
    return files.Package().Bytes();
}

}  // namespace wmhost
