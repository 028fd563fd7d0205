// SPDX-License-Identifier: MIT
// What the filter's calls become in a librevenge document: paragraphs, their
// properties and tab stops, spans, and the characters inside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/revenge_recorder.h"
#include "revenge/text_collector.h"

namespace wordmarc::test {
namespace {

using revenge::CharSet;
using revenge::TextCollector;
using Lines = std::vector<std::string>;

constexpr uint16_t kTab = 1, kNoBreakSpace = 3, kNewLine = 4, kNbHyphen = 6, kSoftHyphen = 7;

void Chars(TextCollector &c, const std::string &text) {
    for (unsigned char ch : text) c.OnChar(ch);
}
void Attr(TextCollector &c, int32_t id, bool on) { c.OnFormat(FormatAttr, id, on ? 1 : 0); }
void Ruler(TextCollector &c, std::vector<TabStopRecord> stops) {
    c.OnFormat(FormatRulerBegin, 0, 0);
    for (const TabStopRecord &s : stops) c.OnTabStop(s);
    c.OnFormat(FormatRulerEnd, 0, 0);
}
TabStopRecord Plain(int32_t position) { return {TabStopPlain, 0, 32, position}; }
TabStopRecord Aligned(int32_t position) { return {TabStopAligned, '.', 32, position}; }

// The paragraph properties with the defaults.
const std::string kPlainParagraph =
    "openParagraph fo:line-height=100.0000% fo:margin-left=0.0000in";

struct Case {
    const char *name;
    std::function<void(TextCollector &)> calls;
    Lines body;
};

// The body of the document that `calls` make on a letter page, which must
// be a whole document.
Lines BodyOf(const std::function<void(TextCollector &)> &calls) {
    CharSet chars;
    if (!chars.Build("ISO-8859-1")) {
        ADD_FAILURE() << "no ISO-8859-1";
        return {};
    }
    RevengeRecorder recorder;
    TextCollector collector(recorder, chars, PageSize::Letter);
    collector.Begin();
    calls(collector);
    collector.End();
    EXPECT_EQ(recorder.fault(), "");
    EXPECT_TRUE(recorder.complete());
    return recorder.BodyLines();
}

class TextCollectorTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextCollectorTest, MakesTheDocument) {
    EXPECT_EQ(BodyOf(GetParam().calls), GetParam().body);
}

const Case kCases[] = {
    {"paragraphs_and_an_empty_line",
     [](TextCollector &c) {
         Chars(c, "Hi");
         EXPECT_EQ(c.OnBreak(BreakParagraph), 0) << "reading goes on past a paragraph";
         EXPECT_EQ(c.OnBreak(BreakParagraph), 0);
         Chars(c, "Yo");
         EXPECT_EQ(c.OnBreak(BreakEndOfInput), 1);
     },
     {kPlainParagraph, "openSpan", "insertText \"Hi\"", "closeSpan", "closeParagraph",
      kPlainParagraph, "closeParagraph", kPlainParagraph, "openSpan", "insertText \"Yo\"",
      "closeSpan", "closeParagraph"}},
    {"end_of_input_after_a_break_adds_no_paragraph",
     [](TextCollector &c) {
         Chars(c, "A");
         c.OnBreak(BreakParagraph);
         c.OnBreak(BreakEndOfInput);
     },
     {kPlainParagraph, "openSpan", "insertText \"A\"", "closeSpan", "closeParagraph"}},
    {"every_attribute_becomes_its_span",
     [](TextCollector &c) {
         const int32_t ids[] = {2, 3, 4, 10, 11, 12};
         for (int32_t id : ids) {
             Attr(c, id, true);
             Chars(c, "x");
             Attr(c, id, false);
         }
     },
     {kPlainParagraph,
      "openSpan style:text-underline-color=font-color style:text-underline-style=solid "
      "style:text-underline-type=single style:text-underline-width=auto",
      "insertText \"x\"", "closeSpan", "openSpan fo:font-style=italic", "insertText \"x\"",
      "closeSpan", "openSpan fo:font-weight=bold", "insertText \"x\"", "closeSpan",
      // Set smaller and spaced out to a column a character.
      "openSpan fo:letter-spacing=0.0420in style:text-position=super 58%", "insertText \"x\"",
      "closeSpan", "openSpan fo:letter-spacing=0.0420in style:text-position=sub 58%",
      "insertText \"x\"", "closeSpan",
      "openSpan style:text-line-through-style=solid style:text-line-through-type=single",
      "insertText \"x\"", "closeSpan", "closeParagraph"}},
    {"a_span_across_a_break_closes_and_reopens",
     [](TextCollector &c) {
         Attr(c, 4, true);
         Chars(c, "a");
         c.OnBreak(BreakParagraph);
         Chars(c, "b");
         Attr(c, 4, false);
         Chars(c, "c");
     },
     {kPlainParagraph, "openSpan fo:font-weight=bold", "insertText \"a\"", "closeSpan",
      "closeParagraph", kPlainParagraph, "openSpan fo:font-weight=bold", "insertText \"b\"",
      "closeSpan", "openSpan", "insertText \"c\"", "closeSpan", "closeParagraph"}},
    {"switches_without_text_between_make_no_span",
     [](TextCollector &c) {
         Chars(c, "a");
         Attr(c, 4, true);
         Attr(c, 4, false);
         Chars(c, "b");
     },
     {kPlainParagraph, "openSpan", "insertText \"ab\"", "closeSpan", "closeParagraph"}},
    {"specials",
     [](TextCollector &c) {
         Chars(c, "a");
         c.OnSpecial(kTab);
         Chars(c, "b");
         c.OnSpecial(kNewLine);
         c.OnSpecial(kNoBreakSpace);
         c.OnSpecial(kNbHyphen);
         c.OnSpecial(kSoftHyphen);
         c.OnChar(1);    // a control byte: its picture, as the text output shows it
         c.OnChar(300);  // beyond any byte
     },
     {kPlainParagraph, "openSpan", "insertText \"a\"", "insertTab", "insertText \"b\"",
      "insertLineBreak", "insertText \"\u00A0\u2011\u00AD\u2401\uFFFD\"", "closeSpan",
      "closeParagraph"}},
    {"spaces_that_a_word_processor_would_fold_are_explicit",
     [](TextCollector &c) {
         Chars(c, "  a  b ");
         c.OnSpecial(kTab);
         Chars(c, " c");
     },
     {kPlainParagraph, "openSpan", "insertSpace", "insertSpace", "insertText \"a \"", "insertSpace",
      "insertText \"b \"", "insertTab", "insertSpace", "insertText \"c\"", "closeSpan",
      "closeParagraph"}},
    {"indent_spacing_and_mode_of_the_paragraph",
     [](TextCollector &c) {
         c.OnFormat(FormatIndent, 8 * HostUnitsPerColumn, 0);
         c.OnSpacing(3, 4 * HostUnitsPerHalfLine);
         c.OnFormat(FormatParaMode, 3, 0);
         Chars(c, "a");
         c.OnBreak(BreakParagraph);
         // What the filter sends after a paragraph break.
         c.OnFormat(FormatParaMode, 1, 0);
         c.OnFormat(FormatIndent, 0, 0);
         c.OnSpacing(3, HostUnitsPerHalfLine);  // below single spacing: shown single
         Chars(c, "b");
     },
     {"openParagraph fo:background-color=#e8e8e8 fo:line-height=200.0000% fo:margin-left=0.8000in",
      "openSpan", "insertText \"a\"", "closeSpan", "closeParagraph", kPlainParagraph, "openSpan",
      "insertText \"b\"", "closeSpan", "closeParagraph"}},
    {"stops_from_the_paragraph_margin_and_aligned_ones_on_their_character",
     [](TextCollector &c) {
         Ruler(c, {Plain(0), Plain(2 * HostUnitsPerColumn), Plain(16 * HostUnitsPerColumn),
                   Aligned(28 * HostUnitsPerColumn)});
         c.OnFormat(FormatIndent, 4 * HostUnitsPerColumn, 0);
         Chars(c, "a");
     },
     {"openParagraph fo:line-height=100.0000% fo:margin-left=0.4000in style:tab-stops=["
      "{style:position=1.2000in style:type=left} "
      "{style:char=. style:position=2.4000in style:type=char} "
      // Beyond them, the page's default stops every 8 columns from the
      // page's margin, which an indent of 4 columns puts off the word
      // processor's grid of default stops from the paragraph's.
      "{style:position=2.8000in style:type=left} {style:position=3.6000in style:type=left} "
      "{style:position=4.4000in style:type=left} {style:position=5.2000in style:type=left} "
      "{style:position=6.0000in style:type=left}]",
      "openSpan", "insertText \"a\"", "closeSpan", "closeParagraph"}},
    {"a_ruler_inside_a_paragraph_applies_to_all_of_it_and_its_marks_stay",
     [](TextCollector &c) {
         Ruler(c, {Plain(16 * HostUnitsPerColumn)});
         Chars(c, "a");
         // The filter reports the aligned stops when it meets an aligned tab.
         Ruler(c, {Aligned(16 * HostUnitsPerColumn)});
         c.OnSpecial(kTab);
         c.OnBreak(BreakParagraph);
         // The next read call re-reports the ruler with plain stops.
         Ruler(c, {Plain(16 * HostUnitsPerColumn)});
         Chars(c, "b");
     },
     {"openParagraph fo:line-height=100.0000% fo:margin-left=0.0000in style:tab-stops=["
      "{style:char=. style:position=1.6000in style:type=char}]",
      "openSpan", "insertText \"a\"", "insertTab", "closeSpan", "closeParagraph",
      "openParagraph fo:line-height=100.0000% fo:margin-left=0.0000in style:tab-stops=["
      "{style:char=. style:position=1.6000in style:type=char}]",
      "openSpan", "insertText \"b\"", "closeSpan", "closeParagraph"}},
    // The mode is the paragraph's where its text begins, as the HTML page
    // shades it: one set inside a paragraph shades none of it, and one set
    // before a soft break's reset still shades its paragraph.
    {"the_mode_in_force_where_the_paragraph_begins",
     [](TextCollector &c) {
         Chars(c, "a");
         c.OnFormat(FormatParaMode, 3, 0);
         Chars(c, "b");
         c.OnBreak(BreakParagraph);
         c.OnFormat(FormatParaMode, 1, 0);
         c.OnFormat(FormatParaMode, 3, 0);
         Chars(c, "c");
         c.OnFormat(FormatParaMode, 1, 0);  // a byte 4 resets before its break
         c.OnBreak(BreakParagraph);
     },
     {kPlainParagraph, "openSpan", "insertText \"ab\"", "closeSpan", "closeParagraph",
      "openParagraph fo:background-color=#e8e8e8 fo:line-height=100.0000% "
      "fo:margin-left=0.0000in",
      "openSpan", "insertText \"c\"", "closeSpan", "closeParagraph"}},
    // An indent takes at most 70% of the page's 65 columns: 45.
    {"a_wide_indent_stays_on_the_page",
     [](TextCollector &c) {
         c.OnFormat(FormatIndent, 256 * HostUnitsPerColumn, 0);
         Chars(c, "a");
         c.OnBreak(BreakParagraph);
         c.OnFormat(FormatIndent, 44 * HostUnitsPerColumn, 0);
         Chars(c, "b");
     },
     {"openParagraph fo:line-height=100.0000% fo:margin-left=4.5000in style:tab-stops=["
      "{style:position=0.3000in style:type=left} {style:position=1.1000in style:type=left} "
      "{style:position=1.9000in style:type=left}]",
      "openSpan", "insertText \"a\"", "closeSpan", "closeParagraph",
      "openParagraph fo:line-height=100.0000% fo:margin-left=4.4000in style:tab-stops=["
      "{style:position=0.4000in style:type=left} {style:position=1.2000in style:type=left} "
      "{style:position=2.0000in style:type=left}]",
      "openSpan", "insertText \"b\"", "closeSpan", "closeParagraph"}},
};

std::string CaseName(const ::testing::TestParamInfo<Case> &param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Calls, TextCollectorTest, ::testing::ValuesIn(kCases), CaseName);

// Tabs as the word processor is to show them: each tab of `line` stays a
// tab, or becomes a space where its aligned segment has no room before its
// stop and a word processor would show it as no blank at all.
struct TabCase {
    const char *name;
    std::vector<TabStopRecord> ruler;
    int indentColumns;
    const char *line;  // '\t' a tab, '\n' a new line, '~' a soft hyphen
    Lines tabs;        // what each tab and new line became, in order
};

// Feeds `line` to the collector.
void Line(TextCollector &c, const char *line) {
    for (const char *p = line; *p; ++p) {
        switch (*p) {
        case '\t': c.OnSpecial(kTab); break;
        case '\n': c.OnSpecial(kNewLine); break;
        case '~': c.OnSpecial(kSoftHyphen); break;
        default: c.OnChar(static_cast<unsigned char>(*p)); break;
        }
    }
}

TabStopRecord At(int column) { return Aligned(column * HostUnitsPerColumn); }

class TabTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabTest, EveryTabLeavesABlank) {
    const TabCase &tab = GetParam();
    Lines tabs;
    for (const std::string &line : BodyOf([&tab](TextCollector &c) {
             Ruler(c, tab.ruler);
             c.OnFormat(FormatIndent, tab.indentColumns * HostUnitsPerColumn, 0);
             Line(c, tab.line);
         }))
        if (line == "insertTab" || line == "insertSpace" || line == "insertLineBreak")
            tabs.push_back(line);
    EXPECT_EQ(tabs, GetParam().tabs);
}

const std::string kKept = "insertTab", kSpace = "insertSpace", kBreak = "insertLineBreak";

// `count` times each of `parts`, in order.
Lines Repeated(const std::vector<std::pair<size_t, std::string>> &parts) {
    Lines out;
    for (const auto &part : parts) out.insert(out.end(), part.first, part.second);
    return out;
}
// A run of tabs longer than the page's line.
const std::string kRunOfTabs = "a" + std::string(30, '\t') + "z";
const TabCase kTabCases[] = {
    // The segment overflows its stop; the next tab, past the ruler, goes to
    // a default stop.
    {"overflow_before_an_aligned_stop",
     {At(6), At(20)},
     0,
     "Description\tWidgets-and-gadgets-in-bulk\t1.5",
     {kSpace, kKept}},
    {"a_segment_that_fits", {At(10)}, 0, "ab\t12.5", {kKept}},
    // "123456" would start on the column the tab starts at: no blank.
    {"a_segment_that_fits_with_no_blank", {At(10)}, 0, "abcd\t123456.5", {kSpace}},
    {"a_segment_that_fits_with_one_blank", {At(10)}, 0, "ab\t1234567.5", {kKept}},
    {"no_alignment_character_ends_before_the_stop", {At(10)}, 0, "ab\txyz", {kKept}},
    {"the_stops_behind_the_column", {At(4)}, 0, "abcdef\tx", {kKept}},
    // From the start of the new line the tab goes to the stop at 12.
    {"a_new_line_starts_at_the_margin",
     {At(12), At(20)},
     0,
     "abcdefghij\nab\t123456789.5",
     {kBreak, kKept}},
    {"the_indent_is_where_lines_start", {At(10)}, 4, "ab\t1234.5", {kSpace}},
    {"a_soft_hyphen_takes_no_column", {At(10)}, 0, "abcd\tAB~CDE.5", {kKept}},
    // Before the tab too: two columns, one blank before the stop (three
    // columns would leave none).
    {"a_soft_hyphen_before_a_tab_takes_no_column", {At(10)}, 0, "a~b\t1234567.5", {kKept}},
    {"a_two_byte_character_takes_one_column", {At(10)}, 0, "a\xE9\t1234567.5", {kKept}},
    {"two_byte_characters_take_a_column_each",
     {At(20)},
     0,
     "\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\t1234567890.5",
     {kKept}},
    // A word processor would align "12-05" on its hyphen: the page's three
    // blanks are written instead.
    {"a_segment_a_word_processor_aligns_otherwise",
     {At(10)},
     0,
     "ab\t12-05",
     {kSpace, kSpace, kSpace}},
    // The second tab's segment does not fit; the first one's, which ended
    // before its stop at the second tab, would run on to the line's end.
    {"a_tab_before_one_that_becomes_a_space",
     {At(10), At(16)},
     0,
     "ab\tcd\tWidgets",
     {kSpace, kSpace, kSpace, kSpace, kSpace, kSpace, kSpace}},
    // Stops at or past the page's 65 columns end the line there, as the
    // text output does at its width; before any text the tab is dropped.
    {"a_far_stop_ends_the_line", {Plain(300 * HostUnitsPerColumn)}, 0, "ab\tcd", {kBreak}},
    {"an_aligned_stop_at_the_edge", {At(65)}, 0, "ab\t1.5", {kBreak}},
    {"a_stop_just_inside_the_edge", {Plain(64 * HostUnitsPerColumn)}, 0, "ab\tc", {kKept}},
    {"a_far_stop_before_any_text", {Plain(300 * HostUnitsPerColumn)}, 0, "\tab", {}},
    {"a_far_stop_after_the_capped_indent",
     {Plain(50 * HostUnitsPerColumn), Plain(70 * HostUnitsPerColumn)},
     256,
     "\tab\tcd",
     {kKept, kBreak}},
    // The run ends the line after "a" and goes on to the last stop of the
    // next one; the rest of it is dropped there, where the line holds
    // nothing but the blanks of tabs, and "z" follows on that line.
    {"a_run_of_tabs_under_few_stops",
     {Plain(4 * HostUnitsPerColumn), Plain(10 * HostUnitsPerColumn)},
     0,
     kRunOfTabs.c_str(),
     Repeated({{9, kKept}, {1, kBreak}, {9, kKept}})},
    {"a_run_of_tabs_under_the_default_stops",
     {},
     0,
     kRunOfTabs.c_str(),
     Repeated({{8, kKept}, {1, kBreak}, {8, kKept}})},
};

std::string TabCaseName(const ::testing::TestParamInfo<TabCase> &param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Tabs, TabTest, ::testing::ValuesIn(kTabCases), TabCaseName);

// A paragraph too long to hold goes to a paragraph sink in parts; a tab
// whose segment is still open where a part ends is decided with its whole
// segment, and nothing is lost or doubled.
TEST(TextCollector, AnOpenTabWaitsForItsSegmentAcrossParts) {
    struct Collected : TextCollector::ParagraphSink {
        void Part(const TextCollector::Shape &,
                  const std::vector<TextCollector::Piece> &p) override {
            ++parts;
            pieces.insert(pieces.end(), p.begin(), p.end());
        }
        void Paragraph(const TextCollector::Shape &,
                       const std::vector<TextCollector::Piece> &p) override {
            pieces.insert(pieces.end(), p.begin(), p.end());
        }
        int parts = 0;
        std::vector<TextCollector::Piece> pieces;
    } sink;
    CharSet chars;
    ASSERT_TRUE(chars.Build("ISO-8859-1"));
    RevengeRecorder recorder;
    TextCollector collector(recorder, chars, PageSize::Letter);
    collector.DirectTo(&sink);
    Ruler(collector, {At(10)});
    // Lines of one character fill the paragraph up to just before a part
    // ends; then a tab whose segment, one piece a character, runs past it.
    std::string text;
    for (int i = 0; i < 2046; ++i) {
        Line(collector, "y\n");
        text += "y";
    }
    Line(collector, "abcd\t");
    text += "abcd";
    for (char ch : std::string("123456.5")) {
        Attr(collector, 4, ch % 2 != 0);
        collector.OnChar(static_cast<unsigned char>(ch));
        text += ch;
    }
    collector.OnBreak(BreakEndOfInput);
    ASSERT_GT(sink.parts, 0) << "the paragraph never came in parts";
    std::string got;
    size_t tabs = 0, spaces = 0;
    for (const TextCollector::Piece &piece : sink.pieces) {
        got += piece.text;
        tabs += piece.kind == TextCollector::PieceKind::Tab;
        spaces += piece.kind == TextCollector::PieceKind::Space;
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(tabs, 0u);
    EXPECT_EQ(spaces, 1u) << "the tab's segment fits with no blank: a space";
}

// Plain characters taken in runs make what they make one by one: the same
// pieces (a space kept as a space where OnChar keeps it, a run split
// anywhere), and a paragraph too long to hold comes in the same parts,
// whether the text is kept or skipped.
struct RunCase {
    const char *name;
    std::string text;  // plain characters; '|' switches bold
    size_t run;        // the characters of a run, the last one shorter
    bool direct;       // to a paragraph sink, else to the text interface
    bool skipText;
    bool inParts;  // the paragraph comes in parts
};
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

// What a collector made of `text`, fed one character at a time or in runs.
std::string Collect(const RunCase &c, bool runs) {
    struct Recorded : TextCollector::ParagraphSink {
        void Part(const TextCollector::Shape &,
                  const std::vector<TextCollector::Piece> &p) override {
            Add("part", p);
        }
        void Paragraph(const TextCollector::Shape &,
                       const std::vector<TextCollector::Piece> &p) override {
            Add("paragraph", p);
        }
        void Add(const char *what, const std::vector<TextCollector::Piece> &pieces) {
            log += what;
            for (const TextCollector::Piece &p : pieces)
                log += " " + std::to_string(static_cast<int>(p.kind)) + "/" +
                       std::to_string(p.attrs) + "/" + std::to_string(p.count) + "[" + p.text + "]";
            log += "\n";
        }
        std::string log;
    } sink;
    CharSet chars;
    if (!chars.Build("ISO-8859-1")) return "no ISO-8859-1";
    RevengeRecorder recorder;
    TextCollector collector(recorder, chars, PageSize::Letter);
    if (c.direct) collector.DirectTo(&sink);
    collector.SkipText(c.skipText);
    collector.Begin();
    bool bold = false;
    std::string pending;
    auto flush = [&] {
        const auto *bytes = reinterpret_cast<const uint8_t *>(pending.data());
        for (size_t at = 0; at < pending.size(); at += c.run) {
            uint32_t n = static_cast<uint32_t>(std::min(c.run, pending.size() - at));
            if (runs) {
                collector.OnRun(bytes + at, n);
            } else {
                for (uint32_t i = 0; i < n; ++i) collector.OnChar(bytes[at + i]);
            }
        }
        pending.clear();
    };
    for (char ch : c.text) {
        if (ch != '|') {
            pending += ch;
            continue;
        }
        flush();
        bold = !bold;
        Attr(collector, 4, bold);
    }
    flush();
    collector.OnBreak(BreakEndOfInput);
    collector.End();
    return sink.log + (c.direct ? "" : ::testing::PrintToString(recorder.BodyLines()));
}

// A paragraph over the held bytes, with two-byte glyphs and spaces kept as
// spaces spread through it, so that parts end inside runs.
std::string LongText() {
    std::string text;
    for (int i = 0; i < 9000; ++i) text += i % 7 == 0 ? "ab\xE9  cd \xFF" : "word\xE0 ";
    return text;
}
std::string Repeated(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}
// A paragraph of so many pieces that it comes in parts by their number,
// the last before a part a text of two characters that it ends inside.
std::string ManyPieces() {
    std::string text = " ";
    for (int i = 0; i < 5000; ++i) text += "a  ";
    return text;
}

// Printable ASCII in words of every alignment, with single, double and
// triple spaces, a tilde, DEL, a control byte and bytes above it.
std::string AsciiText() {
    std::string text;
    const char *words[] = {"The",   "quick",  "brown~fox", "\x7F",
                           "jumps", "{over}", "\x1F",      "\xE9t\xE9"};
    const char *gaps[] = {" ", "  ", " ", "   ", " "};
    for (int i = 0; i < 400; ++i) text += std::string(words[i % 8]) + gaps[i % 5];
    return text;
}

class RunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunTest, MakesWhatCharactersMake) {
    const std::string one = Collect(GetParam(), false);
    EXPECT_NE(one, "") << "nothing was collected";
    EXPECT_EQ(one.find("part ") != std::string::npos, GetParam().inParts);
    EXPECT_EQ(Collect(GetParam(), true), one);
}

const RunCase kRunCases[] = {
    {"spaces_kept_and_folded", "  a b  c   d ", 100, true, false, false},
    {"a_run_split_at_every_character", "  a b  c   d ", 1, true, false, false},
    {"a_run_split_between_two_spaces", "ab  cd", 3, true, false, false},
    {"glyphs_of_two_and_three_bytes", "caf\xE9 \x80\x9F \xFF", 4, true, false, false},
    {"attributes_between_runs", "one |two|  three| |x", 100, true, false, false},
    {"to_the_text_interface", "ab  c|d\xE9 |e", 2, false, false, false},
    {"ascii_words", AsciiText(), 1000, true, false, false},
    {"ascii_words_in_short_runs", AsciiText(), 13, true, false, false},
    {"ascii_words_to_the_text_interface", " " + AsciiText(), 97, false, false, false},
    {"a_long_paragraph_in_parts", LongText(), 1000, true, false, true},
    {"a_long_paragraph_skipped", LongText(), 777, true, true, true},
    // One stretch of text a run, across the held bytes' limit.
    {"a_long_ascii_paragraph_in_parts", Repeated("abcdefghij ", 7000), 1000, true, false, true},
    {"a_long_ascii_paragraph_skipped", Repeated("abcdefghij ", 7000), 999, true, true, true},
    {"many_pieces_in_parts", ManyPieces(), 1000, true, false, true},
    {"many_pieces_skipped", ManyPieces(), 999, true, true, true},
};

std::string RunCaseName(const ::testing::TestParamInfo<RunCase> &param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Runs, RunTest, ::testing::ValuesIn(kRunCases), RunCaseName);

TEST(TextCollector, FramesTheDocumentWithMetadataAndOnePageSpan) {
    CharSet chars;
    ASSERT_TRUE(chars.Build("ISO-8859-1"));
    for (PageSize page : {PageSize::Letter, PageSize::A4}) {
        RevengeRecorder recorder;
        TextCollector collector(recorder, chars, page);
        collector.Begin();
        collector.End();
        const std::string size = page == PageSize::A4
                                     ? "fo:page-height=11.6929in fo:page-width=8.2677in"
                                     : "fo:page-height=11.0000in fo:page-width=8.5000in";
        EXPECT_EQ(recorder.lines(),
                  Lines({"startDocument",
                         "setDocumentMetaData meta:generator=wordmarc-revenge/1.0.0",
                         "openPageSpan fo:margin-bottom=1.0000in fo:margin-left=1.0000in "
                         "fo:margin-right=1.0000in fo:margin-top=1.0000in " +
                             size,
                         "closePageSpan", "endDocument"}));
    }
}

TEST(CharSet, RefusesUnknownAndMultiByteSets) {
    CharSet chars;
    EXPECT_FALSE(chars.Build("NO-SUCH-SET"));
    EXPECT_FALSE(chars.Build("UTF-8"));
    ASSERT_TRUE(chars.Build("CP437"));
    EXPECT_EQ(chars.Text(0xC4), "\u2500");  // a box-drawing line in CP437
}

}  // namespace
}  // namespace wordmarc::test
