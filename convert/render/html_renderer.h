// SPDX-License-Identifier: MIT
// `wordmarc html`: the layout as one standalone HTML5 page that a browser
// wraps to its window: a paragraph is a <p>, tabs before a line's text are
// its indent, a line with a tab after text keeps its columns as a row of a
// <pre> block whose text after the last tab wraps, and the attributes are
// <b>, <i>, <u>, <s>, <sup> and <sub>.
#ifndef WORDMARC_CONVERT_RENDER_HTML_RENDERER_H
#define WORDMARC_CONVERT_RENDER_HTML_RENDERER_H

#include <string>
#include <vector>

#include "convert/common/output_buffer.h"
#include "convert/page/layout.h"
#include "convert/render/encoding.h"
#include "convert/render/undefined_bytes.h"

namespace wordmarc::convert {

// True for a language tag as `<html lang>` takes it: subtags of 1 to 8
// letters or digits joined by '-', the first of letters ("en", "de-CH",
// "sr-Latn").
bool IsLanguageTag(const std::string &tag);

class HtmlRenderer : public LineWriter {
public:
    // HTML, or XHTML (the same page in XML syntax: the namespace, empty
    // elements closed, numeric character references) for an EPUB.
    enum class Syntax { Html, Xhtml };
    // Writes the page head at once; `title` is shown as the page title,
    // `lang` (a language tag, or empty for none) is the page's language.
    HtmlRenderer(OutputBuffer &out, const CharTable &chars, const std::string &title,
                 const std::string &lang, Syntax syntax = Syntax::Html);
    void LineStart(const LineInfo &line) override;
    void Text(const uint16_t *codes, size_t count, uint8_t attrs) override;
    void TextBytes(const uint8_t *chars, size_t count, uint8_t attrs) override;
    void TabBlanks(size_t count) override;
    void LineEnd(unsigned halfLines, bool paraMode) override;
    void ParagraphEnd() override;
    // Writes the end of the page.
    void Finish();
    // The characters written as U+FFFD for want of a character set that
    // defines them.
    const UndefinedTally &undefined() const { return undefined_; }

private:
    // Where the next `size` bytes of the line go, and the end of what was
    // put there.
    char *Room(size_t size) {
        if (streaming_) {
            out_.Reserve(size);
            return out_.Cursor();
        }
        if (held_.size() - heldLen_ < size) Grow(size);
        return held_.data() + heldLen_;
    }
    void Used(char *end) {
        if (streaming_)
            out_.Advance(static_cast<size_t>(end - out_.Cursor()));
        else
            heldLen_ = static_cast<size_t>(end - held_.data());
    }
    void Grow(size_t size);
    template <typename Code>
    void PutText(const Code *codes, size_t count, uint8_t attrs);
    void Append(const char *text, size_t size);
    void Append(const char *text);
    void Blanks(size_t count);
    void SetAttrs(uint8_t attrs);
    void BeginProseLine();
    void WriteRow();
    void BeginRow();
    void StreamRow();
    void StreamLine();
    void CloseParagraph();
    void ClosePre();

    OutputBuffer &out_;
    UndefinedTally undefined_;
    const char *lineBreak_;         // the markup of a new line inside a paragraph
    Glyph glyphs_[kPageCodeCount];  // by page code, escaped
    // Every printable ASCII code that HTML does not escape is its own
    // one-byte glyph: blocks of them are copied as bytes.
    bool asciiIsItself_ = false;
    LineInfo line_{};
    // A line is held until its end shows whether it has tabs, unless it
    // grows past a bound: then it is prose, and written as it comes.
    std::vector<char> held_;
    size_t heldLen_ = 0;
    bool streaming_ = false;
    bool textSeen_ = false;       // the line has had text: a tab from now on is a column
    int leadBlanks_ = 0;          // blanks of the tabs before the line's text: its own indent
    bool tabbed_ = false;         // a tab came after text
    size_t restAt_ = 0;           // where in the held line the text after its last tab begins
    bool shifted_ = false;        // the line sits in a span that moves it to its own indent
    bool rowStarted_ = false;     // the line is a row whose start is written already
    bool restStreaming_ = false;  // and so is its rest, which goes out as it comes
    uint8_t open_ = 0;            // attributes whose tags are open
    bool preOpen_ = false;        // a <pre> of tab lines is open
    bool prePm_ = false;          // its lines are in paragraph mode
    // The column at which the last row's text after its tabs began; a line
    // that begins with tabs reaching that far goes on in the block.
    int rowRestColumn_ = 0;
    int column_ = 0;      // where the line in hand has got to, in columns
    int restColumn_ = 0;  // the column of restAt_
    bool paragraphOpen_ = false;
    int paragraphIndent_ = 0;
    bool paragraphStarts_ = true;  // the next line is a paragraph's first
    bool paragraphPm_ = false;     // the paragraph mode of the paragraph in hand
};

}  // namespace wordmarc::convert

#endif
