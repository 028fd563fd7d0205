// SPDX-License-Identifier: MIT
// A librevenge text interface that writes down every call as one line and
// checks that the calls nest: the document holds its metadata and one page span, the page
// span holds paragraphs, a paragraph holds spans, and text, tabs, spaces
// and line breaks come inside a span.  Every open is closed in order, and
// nothing else is ever called.
//
//   openParagraph fo:line-height=100% fo:margin-left=0.4in
//   openSpan fo:font-weight=bold ...
//   insertText "Total"
#ifndef WORDMARC_TESTS_SUPPORT_REVENGE_RECORDER_H
#define WORDMARC_TESTS_SUPPORT_REVENGE_RECORDER_H

#include <librevenge/librevenge.h>

#include <string>
#include <vector>

namespace wordmarc::test {

class RevengeRecorder : public librevenge::RVNGTextInterface {
public:
    // With `keepLines` false only the nesting is checked (for the fuzzer).
    explicit RevengeRecorder(bool keepLines = true) : keepLines_(keepLines) {}

    const std::vector<std::string> &lines() const { return lines_; }
    // The first nesting fault, "" when none.
    const std::string &fault() const { return fault_; }
    // Whether the document was started and ended, with everything closed.
    bool complete() const { return ended_ && stack_.empty(); }
    // The lines of the document's body, from the first paragraph to the end
    // of the page span.  Spans are shown without the body font that every
    // span carries.
    std::vector<std::string> BodyLines() const;

    void setDocumentMetaData(const librevenge::RVNGPropertyList &p) override;
    void startDocument(const librevenge::RVNGPropertyList &p) override;
    void endDocument() override;
    void openPageSpan(const librevenge::RVNGPropertyList &p) override;
    void closePageSpan() override;
    void openParagraph(const librevenge::RVNGPropertyList &p) override;
    void closeParagraph() override;
    void openSpan(const librevenge::RVNGPropertyList &p) override;
    void closeSpan() override;
    void insertTab() override;
    void insertSpace() override;
    void insertText(const librevenge::RVNGString &text) override;
    void insertLineBreak() override;
    void defineParagraphStyle(const librevenge::RVNGPropertyList &p) override;

#define WORDMARC_UNEXPECTED(name) \
    void name(const librevenge::RVNGPropertyList &) override { Unexpected(#name); }
#define WORDMARC_UNEXPECTED0(name) \
    void name() override { Unexpected(#name); }
    WORDMARC_UNEXPECTED(definePageStyle)
    WORDMARC_UNEXPECTED(defineEmbeddedFont)
    WORDMARC_UNEXPECTED(openHeader)
    WORDMARC_UNEXPECTED0(closeHeader)
    WORDMARC_UNEXPECTED(openFooter)
    WORDMARC_UNEXPECTED0(closeFooter)
    WORDMARC_UNEXPECTED(defineCharacterStyle)
    WORDMARC_UNEXPECTED(openLink)
    WORDMARC_UNEXPECTED0(closeLink)
    WORDMARC_UNEXPECTED(defineSectionStyle)
    WORDMARC_UNEXPECTED(openSection)
    WORDMARC_UNEXPECTED0(closeSection)
    WORDMARC_UNEXPECTED(insertField)
    WORDMARC_UNEXPECTED(openOrderedListLevel)
    WORDMARC_UNEXPECTED(openUnorderedListLevel)
    WORDMARC_UNEXPECTED0(closeOrderedListLevel)
    WORDMARC_UNEXPECTED0(closeUnorderedListLevel)
    WORDMARC_UNEXPECTED(openListElement)
    WORDMARC_UNEXPECTED0(closeListElement)
    WORDMARC_UNEXPECTED(openFootnote)
    WORDMARC_UNEXPECTED0(closeFootnote)
    WORDMARC_UNEXPECTED(openEndnote)
    WORDMARC_UNEXPECTED0(closeEndnote)
    WORDMARC_UNEXPECTED(openComment)
    WORDMARC_UNEXPECTED0(closeComment)
    WORDMARC_UNEXPECTED(openTextBox)
    WORDMARC_UNEXPECTED0(closeTextBox)
    WORDMARC_UNEXPECTED(openTable)
    WORDMARC_UNEXPECTED(openTableRow)
    WORDMARC_UNEXPECTED0(closeTableRow)
    WORDMARC_UNEXPECTED(openTableCell)
    WORDMARC_UNEXPECTED0(closeTableCell)
    WORDMARC_UNEXPECTED(insertCoveredTableCell)
    WORDMARC_UNEXPECTED0(closeTable)
    WORDMARC_UNEXPECTED(openFrame)
    WORDMARC_UNEXPECTED0(closeFrame)
    WORDMARC_UNEXPECTED(insertBinaryObject)
    WORDMARC_UNEXPECTED(insertEquation)
    WORDMARC_UNEXPECTED(openGroup)
    WORDMARC_UNEXPECTED0(closeGroup)
    WORDMARC_UNEXPECTED(defineGraphicStyle)
    WORDMARC_UNEXPECTED(drawRectangle)
    WORDMARC_UNEXPECTED(drawEllipse)
    WORDMARC_UNEXPECTED(drawPolygon)
    WORDMARC_UNEXPECTED(drawPolyline)
    WORDMARC_UNEXPECTED(drawPath)
    WORDMARC_UNEXPECTED(drawConnector)
#undef WORDMARC_UNEXPECTED
#undef WORDMARC_UNEXPECTED0

private:
    enum class Level { Document, PageSpan, Paragraph, Span };
    void Record(const std::string &line, const librevenge::RVNGPropertyList *props = nullptr);
    void Open(Level level, Level inside, const char *name);
    void Close(Level level, const char *name);
    void Need(Level level, const char *name);
    void Unexpected(const char *name);
    void Fault(const std::string &what);

    bool keepLines_;
    bool started_ = false;
    bool ended_ = false;
    std::vector<Level> stack_;
    std::vector<std::string> lines_;
    std::string fault_;
};

// The properties of a list as "key=value" words in key order; a nested
// vector as key=[{...} {...}].
std::string PropertiesText(const librevenge::RVNGPropertyList &props);

}  // namespace wordmarc::test

#endif
