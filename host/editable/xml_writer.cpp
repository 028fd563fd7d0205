// SPDX-License-Identifier: MIT
#include "editable/xml_writer.h"

#include <utility>

namespace wmhost {

// Builds XML text in one string, leaving a start tag unfinished until the next call shows whether
// the element has content. startTagOpen_ carries that state: text or a child completes the tag,
// while an immediate EndElement turns it into an empty-element tag. Take hands over the text and
// leaves the writer empty for reuse.
void XmlWriter::Declaration() {
    CloseStartTag();
    text_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void XmlWriter::StartElement(const char *name, const librevenge::RVNGPropertyList &attributes) {
    CloseStartTag();
    text_ += '<';
    text_ += name;
    librevenge::RVNGPropertyList::Iter i(attributes);
    for (i.rewind(); i.next();) {
        // Nested lists are the generators' own bookkeeping, not attributes.
        if (i.child() || !i()) continue;
        text_ += ' ';
        text_ += i.key();
        text_ += "=\"";
        text_ += librevenge::RVNGString::escapeXML(i()->getStr()).cstr();
        text_ += '"';
    }
    startTagOpen_ = true;
}

void XmlWriter::EndElement(const char *name) {
    if (startTagOpen_) {
        text_ += "/>";
        startTagOpen_ = false;
        return;
    }
    text_ += "</";
    text_ += name;
    text_ += '>';
}

// Even an empty string completes the start tag, so the element then gets a separate end tag.
void XmlWriter::Characters(const librevenge::RVNGString &text) {
    CloseStartTag();
    text_ += librevenge::RVNGString::escapeXML(text).cstr();
}

void XmlWriter::CloseStartTag() {
    if (startTagOpen_) {
        text_ += '>';
        startTagOpen_ = false;
    }
}

std::string XmlWriter::Take() {
    CloseStartTag();
    std::string out = std::move(text_);
    // A moved-from string has no guaranteed content, hence the explicit clear.
    text_.clear();
    return out;
}

}  // namespace wmhost
