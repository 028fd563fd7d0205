// SPDX-License-Identifier: MIT
// XML text from librevenge's element calls: what libodfgen's document
// handlers and libepubgen's package hand out, written into a string.
#ifndef WORDMARC_HOST_EDITABLE_XML_WRITER_H
#define WORDMARC_HOST_EDITABLE_XML_WRITER_H

#include <librevenge/librevenge.h>

#include <string>

namespace wmhost {

class XmlWriter {
public:
    // The XML declaration, at the start of a file.
    void Declaration();
    // A start tag with the list's plain properties as attributes.
    void StartElement(const char *name, const librevenge::RVNGPropertyList &attributes);
    // An element with nothing inside is written as one empty-element tag.
    void EndElement(const char *name);
    void Characters(const librevenge::RVNGString &text);

    const std::string &text() const { return text_; }
    std::string Take();

private:
    void CloseStartTag();

    std::string text_;
    bool startTagOpen_ = false;
};

}  // namespace wmhost

#endif
