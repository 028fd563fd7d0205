// SPDX-License-Identifier: MIT
#include "tests/support/revenge_recorder.h"

#include <algorithm>

namespace wordmarc::test {

namespace {

// Every span carries the body font; leaving it out of the lines keeps
// expectations short.
const char *const kFontProperties[] = {"style:font-name", "style:font-family-generic",
                                       "style:font-pitch", "fo:font-size"};

}  // namespace

std::string PropertiesText(const librevenge::RVNGPropertyList &props) {
    std::vector<std::string> words;
    librevenge::RVNGPropertyList::Iter i(props);
    for (i.rewind(); i.next();) {
        std::string word = std::string(i.key()) + "=";
        if (const librevenge::RVNGPropertyListVector *child = i.child()) {
            word += "[";
            for (unsigned k = 0; k < child->count(); ++k) {
                if (k) word += " ";
                word += "{" + PropertiesText((*child)[k]) + "}";
            }
            word += "]";
        } else if (i()) {
            word += i()->getStr().cstr();
        }
        words.push_back(word);
    }
    std::sort(words.begin(), words.end());
    std::string text;
    for (const std::string &w : words) {
        if (!text.empty()) text += " ";
        text += w;
    }
    return text;
}

std::vector<std::string> RevengeRecorder::BodyLines() const {
    std::vector<std::string> body;
    bool inBody = false;
    for (const std::string &line : lines_) {
        if (line.rfind("openParagraph", 0) == 0) inBody = true;
        if (line == "closePageSpan") inBody = false;
        if (inBody) body.push_back(line);
    }
    return body;
}

void RevengeRecorder::Record(const std::string &line, const librevenge::RVNGPropertyList *props) {
    if (!keepLines_) return;
    std::string text = props ? PropertiesText(*props) : std::string();
    lines_.push_back(text.empty() ? line : line + " " + text);
}

void RevengeRecorder::Fault(const std::string &what) {
    if (fault_.empty()) fault_ = what;
}

void RevengeRecorder::Unexpected(const char *name) {
    Record(name);
    Fault(std::string(name) + " is never expected");
}

void RevengeRecorder::Open(Level level, Level inside, const char *name) {
    if (stack_.empty() || stack_.back() != inside)
        Fault(std::string(name) + " outside its container");
    stack_.push_back(level);
}

void RevengeRecorder::Close(Level level, const char *name) {
    if (stack_.empty() || stack_.back() != level)
        Fault(std::string(name) + " closes what is not open");
    else
        stack_.pop_back();
}

void RevengeRecorder::Need(Level level, const char *name) {
    if (stack_.empty() || stack_.back() != level) Fault(std::string(name) + " outside a span");
}

void RevengeRecorder::setDocumentMetaData(const librevenge::RVNGPropertyList &p) {
    Record("setDocumentMetaData", &p);
    if (stack_.size() != 1 || stack_.back() != Level::Document)
        Fault("setDocumentMetaData outside the document or inside its content");
}

void RevengeRecorder::startDocument(const librevenge::RVNGPropertyList &p) {
    Record("startDocument", &p);
    if (started_) Fault("startDocument twice");
    started_ = true;
    stack_.push_back(Level::Document);
}

void RevengeRecorder::endDocument() {
    Record("endDocument");
    Close(Level::Document, "endDocument");
    if (!stack_.empty()) Fault("endDocument with elements open");
    ended_ = true;
}

void RevengeRecorder::defineParagraphStyle(const librevenge::RVNGPropertyList &p) {
    Record("defineParagraphStyle", &p);
    if (stack_.empty() || stack_.back() != Level::Document)
        Fault("defineParagraphStyle outside the document");
}

void RevengeRecorder::openPageSpan(const librevenge::RVNGPropertyList &p) {
    Record("openPageSpan", &p);
    Open(Level::PageSpan, Level::Document, "openPageSpan");
}
void RevengeRecorder::closePageSpan() {
    Record("closePageSpan");
    Close(Level::PageSpan, "closePageSpan");
}
void RevengeRecorder::openParagraph(const librevenge::RVNGPropertyList &p) {
    Record("openParagraph", &p);
    Open(Level::Paragraph, Level::PageSpan, "openParagraph");
}
void RevengeRecorder::closeParagraph() {
    Record("closeParagraph");
    Close(Level::Paragraph, "closeParagraph");
}
void RevengeRecorder::openSpan(const librevenge::RVNGPropertyList &p) {
    librevenge::RVNGPropertyList shown(p);
    for (const char *key : kFontProperties) shown.remove(key);
    Record("openSpan", &shown);
    Open(Level::Span, Level::Paragraph, "openSpan");
}
void RevengeRecorder::closeSpan() {
    Record("closeSpan");
    Close(Level::Span, "closeSpan");
}
void RevengeRecorder::insertTab() {
    Record("insertTab");
    Need(Level::Span, "insertTab");
}
void RevengeRecorder::insertSpace() {
    Record("insertSpace");
    Need(Level::Span, "insertSpace");
}
void RevengeRecorder::insertText(const librevenge::RVNGString &text) {
    Record(std::string("insertText \"") + text.cstr() + "\"");
    Need(Level::Span, "insertText");
}
void RevengeRecorder::insertLineBreak() {
    Record("insertLineBreak");
    Need(Level::Span, "insertLineBreak");
}

}  // namespace wordmarc::test
