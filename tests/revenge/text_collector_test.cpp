// SPDX-License-Identifier: MIT
// What the filter's calls become in a librevenge document: paragraphs, their
// properties and tab stops, spans, and the characters inside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/revenge_recorder.h"
#include "text_collector.h"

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

class TextCollectorTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextCollectorTest, MakesTheDocument) {
    CharSet chars;
    ASSERT_TRUE(chars.Build("ISO-8859-1"));
    RevengeRecorder recorder;
    TextCollector collector(recorder, chars, PageSize::Letter);
    collector.Begin();
    GetParam().calls(collector);
    collector.End();
    EXPECT_EQ(recorder.fault(), "");
    EXPECT_TRUE(recorder.complete());
    EXPECT_EQ(recorder.BodyLines(), GetParam().body);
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
      "insertText \"x\"",
      "closeSpan",
      "openSpan fo:font-style=italic",
      "insertText \"x\"",
      "closeSpan",
      "openSpan fo:font-weight=bold",
      "insertText \"x\"",
      "closeSpan",
      "openSpan style:text-position=super 58%",
      "insertText \"x\"",
      "closeSpan",
      "openSpan style:text-position=sub 58%",
      "insertText \"x\"",
      "closeSpan",
      "openSpan style:text-line-through-style=solid style:text-line-through-type=single",
      "insertText \"x\"",
      "closeSpan",
      "closeParagraph"}},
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
         c.OnFormat(FormatIndent, 4 * HostUnitsPerColumn, 0);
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
     {"openParagraph fo:background-color=#e8e8e8 fo:line-height=200.0000% fo:margin-left=0.4000in",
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
      "{style:char=. style:position=2.4000in style:type=char}]",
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
};

std::string CaseName(const ::testing::TestParamInfo<Case> &param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Calls, TextCollectorTest, ::testing::ValuesIn(kCases), CaseName);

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
