// SPDX-License-Identifier: MIT
// The page layout that `text` and `html` share: lines, indents, tab
// stops and aligned tabs in character columns, wrapping at a width, line
// spacing, character attributes carried along with the characters.  The
// layout knows columns and characters, never the bytes a writer makes of
// them.
#ifndef WORDMARC_CONVERT_PAGE_LAYOUT_H
#define WORDMARC_CONVERT_PAGE_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/driver/sink.h"
#include "convert/page/page_rules.h"
#include "convert/page/tab_rule.h"

namespace wordmarc::convert {

// What the layout hands its writer for each character: a character code
// of the document from 0 to 255 as it is, or one of these.
enum PageCode : uint16_t {
    kCodeUnknown = 256,      // a code above 255, or a special character without a meaning here
    kCodeNoBreakSpace,       // a space at which a line never breaks
    kCodeNonBreakingHyphen,  // a hyphen at which a line never breaks
    kCodeSoftHyphen,         // where a word may break; takes no column
    kCodeBreakHyphen,        // the hyphen shown where a line breaks at a soft hyphen
    kPageCodeCount
};
// The document's space: where wrapped lines break.
constexpr uint16_t kCodeSpace = 32;

// How an output line begins.
struct LineInfo {
    int indent;          // columns before its first character
    unsigned halfLines;  // the line spacing in force
    bool paraMode;       // whether the paragraph mode is set
    bool continuation;   // it goes on with a line the layout wrapped
};

// Where the layout goes.  The renderers implement it.  Between LineStart
// and LineEnd come the line's characters, in runs that share their
// attributes, and the blanks of its tabs.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // False for a writer that shows no attributes: the layout then hands it
    // longer runs, without ending them where the attributes change.
    virtual bool ShowsAttributes() const { return true; }
    virtual void LineStart(const LineInfo &line) = 0;
    // `count` characters, each a page code below kPageCodeCount, all with
    // the attribute bits `attrs`.
    virtual void Text(const uint16_t *codes, size_t count, uint8_t attrs) = 0;
    // The same for `count` plain characters of the document, codes 1 to
    // 255 one byte each (their own page codes), handed on as the filter
    // gave them where the layout need not hold them; by default widened to
    // page codes for Text.
    virtual void TextBytes(const uint8_t *chars, size_t count, uint8_t attrs);
    // The blanks that take the line to a tab stop; 0 for a tab that needs
    // none.
    virtual void TabBlanks(size_t count) = 0;
    // Ends the current line, with the spacing and mode in force now.
    virtual void LineEnd(unsigned halfLines, bool paraMode) = 0;
    // The paragraph that the last line belongs to has ended.
    virtual void ParagraphEnd() {}
};

class Layout : public Sink {
public:
    // Columns beyond which the layout never pads: tab stops and indents
    // further out are taken as standing at this column.
    static constexpr int kMaxPadColumn = wordmarc::convert::kMaxPadColumn;
    // The widest wrapping width.
    static constexpr int kMaxWidth = 1024;

    // `width` is the column at which lines wrap, 0 for lines as long as
    // their paragraphs; wider than kMaxWidth is taken as kMaxWidth.  With
    // a width no line is longer than it but for a single word longer than
    // a line: an indent takes at most kMaxPageIndentPercent of it, a tab to a
    // stop at or past it ends the line (TabEndsLine), and a word that does
    // not fit after a tab begins the next line.
    explicit Layout(LineWriter &writer, int width = 0);

    SoCharRoutine CharRoutine() override { return &FastChar; }
    SoRunRoutine RunRoutine() override { return &FastRun; }
    SoFormatRoutine FormatRoutine() override { return &FastFormat; }

    void OnChar(uint16_t character) override;
    void OnSpecial(uint16_t code) override;
    void OnTabStop(const TabStopRecord &stop) override;
    uint16_t OnBreak(uint16_t kind, uint16_t zero) override;
    void OnSection(uint32_t, uint32_t, uint32_t) override {}
    void OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) override;
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) override;

private:
    // SoChar for layouts: a character that fits in the run is stored there
    // with no call at all.
    static uint16_t FastChar(uint16_t character, uint32_t user1, uint32_t user2);
    // The run routine for layouts: as much of the run as the run store has
    // room for is copied there at once, with one look at the user values;
    // the rest goes character by character as through FastChar.
    static uint16_t FastRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2);

    // SoFormat for layouts: an attribute switch is taken with no virtual
    // call where it needs no memory; everything else goes to OnFormat.
    static uint16_t FastFormat(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                               uint32_t user2);
    // Switches attribute `id` on or off; false, with nothing changed, when
    // the run's record of changes would have to grow and `mayGrow` is not
    // set.  Inline: the fast routine's whole work.
    bool SwitchAttr(int32_t id, bool on, bool mayGrow) {
        bool record = splitAtAttrs_ && runLen_ != 0 &&
                      (changes_.empty() || changes_.back().at != runLen_);
        if (record && !mayGrow && changes_.size() == changes_.capacity()) return false;
        uint8_t bit = wordmarc::convert::AttrBitFor(id);
        attrs_ = static_cast<uint8_t>(on ? attrs_ | bit : attrs_ & ~bit);
        if (!splitAtAttrs_) return true;
        // The run keeps where its attributes change, for the writer.
        if (runLen_ == 0)
            runAttrs_ = attrs_;
        else if (record)
            changes_.push_back(AttrChange{runLen_, attrs_});
        else
            changes_.back().attrs = attrs_;
        return true;
    }

    // Hands a run of plain characters to the writer as it came: the line
    // is started and does not wrap, the run store is empty and no aligned
    // segment waits, so the characters would only pass through the store.
    void PassOn(const uint8_t *chars, uint32_t count);

    // Places one character that the run has no room for, or that is not a
    // plain byte.
    void Add(uint16_t code);
    // Makes room in the run for `code`; false when `code` is used up (a
    // space at which the line broke).
    bool MakeRoom(uint16_t code);
    bool Wrap(uint16_t code);
    // Columns the run's first `count` characters take.
    int Columns(size_t count) const;
    int CountColumns(size_t count) const;
    int Column() const { return runColumn_ + static_cast<int>(runLen_ - runShy_); }
    // Hands the run's first `count` characters to the writer.
    void Emit(size_t count);
    // Drops the run's first `count` characters, which are on the line now.
    void Shift(size_t count);
    // Drops them without moving the column: a line break took them.
    void Drop(size_t count);
    // The attributes of the run's character at `index`.
    uint8_t AttrsAt(size_t index) const;
    void Commit(size_t count) {
        Emit(count);
        Shift(count);
    }
    void UpdateCap();
    void StartLine();
    void EndLine(bool paragraphEnds);
    void Tab();
    void ResolveAligned();
    void ApplyRuler(std::vector<TabStopRecord> &stops);

    LineWriter &writer_;
    const bool splitAtAttrs_;  // the writer shows attributes: the run keeps them
    const int width_;
    bool lineStarted_ = false;
    bool wrapped_ = false;      // the line in hand continues a wrapped one
    bool lineHasText_ = false;  // something is on the line before the run
    // Characters of the document's are on the line before the run, not
    // only the blanks of tabs.
    bool lineHasChars_ = false;
    bool overrun_ = false;  // a word longer than the line runs over on it
    int indentColumns_ = 0;
    unsigned halfLines_ = 2;
    bool paraMode_ = false;
    uint8_t attrs_ = 0;

    std::vector<wordmarc::convert::ColumnStop> stops_;
    // The stop of a tab at each column, made from stops_ at the first tab
    // after they change.
    wordmarc::convert::NextStopTable nextStops_;
    bool nextStopsStale_ = true;
    bool collecting_ = false;
    std::vector<TabStopRecord> pending_;
    wordmarc::convert::AlignedMarks marks_;

    // Text after an aligned tab waits in the run until the next tab or
    // line end shows where the alignment character falls.
    bool aligning_ = false;
    int alignColumn_ = 0;
    uint16_t alignChar_ = 0;

    // The line's characters not yet handed to the writer: the whole line
    // while it may still wrap, otherwise up to kRun at a time.
    static constexpr uint32_t kRun = 4096;
    uint16_t run_[kRun];
    uint32_t runLen_ = 0;
    // Characters the run takes before a call is needed: its room within
    // the line's width or its buffer, 0 while no line is started.  The
    // fast path's one test.
    uint32_t runCap_ = 0;
    uint32_t runShy_ = 0;  // soft hyphens in the run
    int runColumn_ = 0;    // the column at which the run begins
    // The attributes of the run's first character, and where they change
    // further on; kept only for a writer that shows them.
    struct AttrChange {
        uint32_t at;
        uint8_t attrs;
    };
    uint8_t runAttrs_ = 0;
    std::vector<AttrChange> changes_;
};

}  // namespace wordmarc::convert

#endif
