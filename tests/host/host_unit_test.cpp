// SPDX-License-Identifier: MIT
// The host's own logic, below the command line: answer lists, character
// tables, and the layout that text and HTML share.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/common/distinct_count.h"
#include "convert/common/error.h"
#include "convert/driver/host_file.h"
#include "host/files/open_input.h"
#include "host/files/output.h"
#include "host/files/target.h"
#include "convert/page/layout.h"
#include "convert/render/encoding.h"
#include "convert/render/html_renderer.h"
#include "convert/render/raw_trace.h"

namespace wordmarc::host {
namespace {

TEST(ParseAnswers, AcceptsListsWithAOne) {
    EXPECT_EQ(ParseAnswers("1"), (std::vector<uint16_t>{1}));
    EXPECT_EQ(ParseAnswers("0,0,1"), (std::vector<uint16_t>{0, 0, 1}));
    EXPECT_EQ(ParseAnswers("65535,1"), (std::vector<uint16_t>{65535, 1}));
}

TEST(ParseAnswers, RefusesWhatCouldNeverStopOrIsNoList) {
    for (const char *bad : {"0", "0,2,3", "", "1,", ",1", "1,x", "-1,1", "65536,1", "1 ,0"}) {
        try {
            ParseAnswers(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const HostError &e) {
            EXPECT_EQ(e.status(), Status::Usage) << bad;
        }
    }
}

std::string Text(const CharTable &t, uint16_t code) {
    const Glyph &g = t.Text(code);
    return std::string(g.text, g.size);
}

// The trace's own SoChar routine: every byte value and codes above 255, in
// more lines than the output buffer holds, so that lines fall on either
// side of every flush; a call with user values of no registered sink
// writes nothing.
TEST(RawTrace, CharRoutineWritesEveryCodesLineAcrossBufferFlushes) {
    char dir[] = "/tmp/raw_trace_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/trace";
    std::string expected;
    {
        Output out(path);
        RawTrace trace(out, {1});
        SinkRegistration registration(&trace);
        SoCharRoutine routine = trace.CharRoutine();
        ASSERT_NE(routine, nullptr);
        uint32_t user1, user2;
        UserValuesFor(&trace, &user1, &user2);
        for (int round = 0; round < 300; ++round) {
            for (uint32_t code : {0u, 9u, 10u, 99u, 100u, 255u, 256u, 65535u}) {
                routine(static_cast<uint16_t>(code), user1, user2);
                expected += "SoChar " + std::to_string(code) + "\n";
            }
            for (uint32_t code = 0; code < 256; ++code) {
                routine(static_cast<uint16_t>(code), user1, user2);
                expected += "SoChar " + std::to_string(code) + "\n";
            }
            routine('x', user1 + 1, user2);
        }
        uint32_t stray1, stray2;
        EXPECT_TRUE(TakeStrayCall(&stray1, &stray2));
        EXPECT_EQ(stray1, user1 + 1);
        out.Commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), expected);
    unlink(path.c_str());
    rmdir(dir);
}

// The file object's read-ahead keeps two blocks: reads that jump back and
// forth between two places, across block ends and past the end of the
// file, must still give the file's bytes at each position, and bytes the
// file gains after its end was read must be seen.
// Paths that reach one directory entry have one identity, whether their
// directories exist yet or not; other entries have others.
TEST(EntryIdentity, SameForPathsToOneEntryOnly) {
    char dir[] = "/tmp/wordmarc_entry_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    ASSERT_EQ(mkdir((d + "/a").c_str(), 0777), 0);
    ASSERT_EQ(symlink("a", (d + "/b").c_str()), 0);
    const std::string x = EntryIdentity(d + "/a/x.txt");
    const std::string deep = EntryIdentity(d + "/a/new/deeper/x.txt");
    const std::string linkItself = EntryIdentity(d + "/b");
    ASSERT_FALSE(x.empty());
    struct Case {
        std::string path, identity;
    } cases[] = {
        {d + "/b/x.txt", x},  // through a linked directory
        {d + "/./a/../b/x.txt", x},
        {d + "//a/x.txt", x},
        {d + "/b/new/deeper/x.txt", deep},  // directories not made yet
        {d + "/a/./new/deeper/x.txt", deep},
        {d + "/b/", EntryIdentity(d + "/a/.")},  // a directory step: the directory
    };
    for (const Case &c : cases) EXPECT_EQ(EntryIdentity(c.path), c.identity) << c.path;
    // The last component is not followed: the link is an entry of its own.
    EXPECT_NE(linkItself, EntryIdentity(d + "/a"));
    EXPECT_NE(x, EntryIdentity(d + "/a/y.txt"));
    EXPECT_NE(deep, EntryIdentity(d + "/a/new/x.txt"));
    EXPECT_EQ(EntryIdentity(std::string(5000, 'd') + "/x"), "");  // too long to look at
    unlink((d + "/b").c_str());
    rmdir((d + "/a").c_str());
    rmdir(dir);
}

TEST(HostFileObject, ReadsJumpingBetweenPlacesGiveTheFilesBytes) {
    char dir[] = "/tmp/host_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/doc";
    std::string content(700 * 1024 + 123, '\0');
    uint32_t state = 12345;
    for (char &c : content) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    std::unique_ptr<HostFileObject> opened = wordmarc::host::OpenInput(path);
    HostFileObject &file = *opened;
    HostFile *hf = file.hostFile();
    auto readAt = [&](uint32_t position, uint32_t size) {
        EXPECT_EQ(hf->seek(hf, 0, position), 0);
        // A read may stop short at the end of a block; the rest follows.
        std::string got;
        uint8_t buffer[HostFileObject::kMaxRead];
        uint32_t count = 0;
        do {
            EXPECT_EQ(hf->read(hf, buffer, size - static_cast<uint32_t>(got.size()), &count), 0);
            got.append(reinterpret_cast<const char *>(buffer), count);
        } while (count > 0 && got.size() < size);
        return got;
    };
    const uint32_t end = static_cast<uint32_t>(content.size());
    for (uint32_t far : {2048u, 262000u, 262144u, 300000u, 524287u, end - 100, end}) {
        for (uint32_t near : {8u, 262100u}) {
            SCOPED_TRACE(std::to_string(near) + " and " + std::to_string(far));
            EXPECT_EQ(readAt(near, 2048), content.substr(near, 2048));
            EXPECT_EQ(readAt(far, 2048), content.substr(far, 2048));
            EXPECT_EQ(readAt(near, 2048), content.substr(near, 2048));
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::app).write("grown", 5);
    EXPECT_EQ(readAt(end - 3, 2048), content.substr(end - 3) + "grown");
    unlink(path.c_str());
    rmdir(dir);
}

// A file smaller than a read-ahead block is held in a buffer of about its
// own size: every byte is still read, and bytes added after the open are
// seen, also many more than the buffer has room for.
TEST(HostFileObject, SmallFilesGiveEveryByteAndWhatTheyGrewBy) {
    struct Case {
        uint32_t size;
        uint32_t growth;
    };
    const Case cases[] = {{0, 10},        {1, 5000},   {585, 9000},     {4095, 1},  {4096, 4096},
                          {5000, 300000}, {258047, 2}, {258048, 70000}, {262143, 1}};
    char dir[] = "/tmp/host_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/doc";
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", growth " + std::to_string(c.growth));
        std::string content(c.size + c.growth, '\0');
        uint32_t state = c.size + 7;
        for (char &ch : content) {
            state = state * 1103515245u + 12345u;
            ch = static_cast<char>(state >> 24);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(c.size));
        std::unique_ptr<HostFileObject> opened = wordmarc::host::OpenInput(path);
        HostFileObject &file = *opened;
        HostFile *hf = file.hostFile();
        // Reads to the end from `position`, as the filter does.
        auto readFrom = [&](uint32_t position) {
            EXPECT_EQ(hf->seek(hf, 0, position), 0);
            std::string got;
            uint8_t buffer[HostFileObject::kMaxRead];
            uint32_t count = 0;
            do {
                EXPECT_EQ(hf->read(hf, buffer, sizeof buffer, &count), 0);
                got.append(reinterpret_cast<const char *>(buffer), count);
            } while (count > 0);
            return got;
        };
        EXPECT_EQ(readFrom(0), content.substr(0, c.size));
        std::ofstream(path, std::ios::binary | std::ios::app)
            .write(content.data() + c.size, static_cast<std::streamsize>(c.growth));
        const uint32_t from = c.size > 3 ? c.size - 3 : 0;
        EXPECT_EQ(readFrom(from), content.substr(from));
    }
    unlink(path.c_str());
    rmdir(dir);
}

TEST(CharTable, Latin1MapsEveryByteToItsCodePointAndShowsControls) {
    CharTable t("ISO-8859-1");
    EXPECT_EQ(Text(t, 'A'), "A");
    EXPECT_EQ(Text(t, 0xE9), "\xC3\xA9");
    EXPECT_EQ(Text(t, 0xFF), "\xC3\xBF");
    EXPECT_EQ(Text(t, 0x01), "\xE2\x90\x81");  // U+2401
    EXPECT_EQ(Text(t, 0x7F), "\xE2\x90\xA1");  // U+2421
    EXPECT_EQ(Text(t, 0x85), "\xEF\xBF\xBD");  // C1 control: U+FFFD
    EXPECT_EQ(Text(t, 300), "\xEF\xBF\xBD");   // no byte value
    const Glyph &amp = t.Html('&');
    EXPECT_EQ(std::string(amp.text, amp.size), "&amp;");
    const Glyph &lt = t.Html('<');
    EXPECT_EQ(std::string(lt.text, lt.size), "&lt;");
}

// The default set's table is built without iconv; iconv builds the same
// set's table under another of its names.
TEST(CharTable, Latin1IsTheTableIconvBuilds) {
    const CharTable own("ISO-8859-1");
    const CharTable byIconv("LATIN1");
    for (uint16_t code = 0; code < 256; ++code) {
        EXPECT_EQ(Text(own, code), Text(byIconv, code)) << "byte " << code;
        const Glyph &ownHtml = own.Html(code), &iconvHtml = byIconv.Html(code);
        EXPECT_EQ(std::string(ownHtml.text, ownHtml.size),
                  std::string(iconvHtml.text, iconvHtml.size))
            << "byte " << code;
        EXPECT_EQ(own.Text(code).undefined, byIconv.Text(code).undefined) << "byte " << code;
        EXPECT_EQ(own.printable()[code], byIconv.printable()[code]) << "byte " << code;
    }
}

TEST(CharTable, OtherSingleByteSets) {
    CharTable cp1252("CP1252");
    EXPECT_EQ(Text(cp1252, 0x80), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Text(cp1252, 0x81), "\xEF\xBF\xBD");  // undefined in the set
    CharTable cp437("CP437");
    EXPECT_EQ(Text(cp437, 0xC8), "\xE2\x95\x9A");  // box drawing
}

// The detector counts a byte as text only when the set shows it as a
// character of its own.
TEST(CharTable, PrintableBytesAreThoseTheSetShowsAsCharacters) {
    struct Case {
        const char *set;
        uint8_t byte;
        bool printable;
    };
    const Case cases[] = {
        {"ISO-8859-1", 'A', true},   {"ISO-8859-1", 0xE9, true},  {"ISO-8859-1", 0xA0, true},
        {"ISO-8859-1", 0x01, false}, {"ISO-8859-1", 0x7F, false}, {"ISO-8859-1", 0x85, false},
        {"CP1252", 0x80, true},      {"CP1252", 0x81, false},     {"CP437", 0xC8, true},
        {"ISO-8859-7", 0xAE, false},  // undefined in the set
    };
    for (const Case &c : cases) {
        CharTable t(c.set);
        EXPECT_EQ(t.printable()[c.byte], c.printable) << c.set << " byte " << int(c.byte);
    }
}

TEST(CharTable, RefusesUnknownAndMultiByteSets) {
    // "" would be the locale's own set to iconv, whatever the locale.
    for (const char *name : {"NO-SUCH-SET", "UTF-8", "UTF-16", "SHIFT_JIS", "UCS-4", ""}) {
        try {
            CharTable t(name);
            ADD_FAILURE() << "accepted " << name;
        } catch (const HostError &e) {
            EXPECT_EQ(e.status(), Status::Usage) << name;
        }
    }
}

// Writes the layout as a string: characters as themselves, a no-break
// space as '_', a non-breaking hyphen as '=', a soft hyphen as '~' (where
// the line does not break at it), other specials as '#', blanks of indents
// and tabs as '.', line ends as '|' followed by the spacing in force when
// it is not single.
class StringWriter : public LineWriter {
public:
    std::string out;
    void LineStart(const LineInfo &line) override {
        out.append(static_cast<size_t>(line.indent), '.');
    }
    void Text(const uint16_t *codes, size_t count, uint8_t) override {
        for (size_t i = 0; i < count; ++i) {
            switch (codes[i]) {
            case kCodeNoBreakSpace: out += '_'; break;
            case kCodeNonBreakingHyphen: out += '='; break;
            case kCodeSoftHyphen: out += '~'; break;
            case kCodeBreakHyphen: out += '-'; break;
            default: out += codes[i] < 256 ? static_cast<char>(codes[i]) : '#'; break;
            }
        }
    }
    void TabBlanks(size_t count) override { out.append(count, '.'); }
    void LineEnd(unsigned halfLines, bool) override {
        out += '|';
        if (halfLines != 2) out += std::to_string(halfLines);
    }
};

// Gives `layout` a document: '\t' a tab, '\n' a paragraph end, '\r' a new
// line in the paragraph, '_' a no-break space, '^' a non-breaking hyphen,
// '~' a soft hyphen, '>' an indent of 2 more columns from the next line on,
// '*' the paragraph mode set, '!' reset.
void Feed(Layout &layout, const char *s) {
    int indent = 0;
    for (; *s; ++s) {
        switch (*s) {
        case '\t': layout.OnSpecial(1); break;
        case '\n': layout.OnBreak(BreakParagraph, 0); break;
        case '\r': layout.OnSpecial(4); break;
        case '_': layout.OnSpecial(3); break;
        case '^': layout.OnSpecial(6); break;
        case '~': layout.OnSpecial(7); break;
        case '*': layout.OnFormat(FormatParaMode, 3, 0, 0); break;
        case '!': layout.OnFormat(FormatParaMode, 1, 0, 0); break;
        case '>':
            indent += 2;
            layout.OnFormat(FormatIndent, indent * HostUnitsPerColumn, 0, 0);
            break;
        default: layout.OnChar(static_cast<uint8_t>(*s)); break;
        }
    }
}

void SetRuler(Layout &layout, const std::vector<TabStopRecord> &stops) {
    layout.OnFormat(FormatRulerBegin, 0, 0, 0);
    for (const TabStopRecord &s : stops) layout.OnTabStop(s);
    layout.OnFormat(FormatRulerEnd, 0, 0, 0);
}

struct Doc {
    explicit Doc(int width = 0) : layout(w, width) {}
    StringWriter w;
    Layout layout;
    void Ruler(std::vector<TabStopRecord> stops) { SetRuler(layout, stops); }
    void Text(const char *s) { Feed(layout, s); }
};

TabStopRecord Plain(int column) { return {TabStopPlain, 0, 32, column * HostUnitsPerColumn}; }
TabStopRecord Aligned(int column, char c) {
    return {TabStopAligned, static_cast<uint32_t>(c), 32, column * HostUnitsPerColumn};
}

TEST(Layout, TabsGoToTheNextStopOrTheNextEighthColumn) {
    Doc d;
    d.Ruler({Plain(4), Plain(10)});
    d.Text("a\tb\tc\td\n\tx\n");
    // After the last stop the default stops every 8 columns take over.
    EXPECT_EQ(d.w.out, "a...b.....c.....d|....x|");
}

// The table a layout looks tabs up in gives NextTabStop's answer at every
// column, for rulers out of order, with equal stops of both kinds, stops at
// and past the last padded column, and none at all; and after it is made
// again for other stops.
TEST(NextStopTable, AnswersAsNextTabStopAtEveryColumn) {
    using wordmarc::convert::ColumnStop;
    using wordmarc::convert::kMaxPadColumn;
    const std::vector<std::vector<ColumnStop>> rulers = {
        {},
        {{4, false, 0}, {10, false, 0}},
        {{30, true, '.'}, {12, false, 0}, {20, true, ','}},
        {{16, true, '.'}, {16, false, 0}, {8, false, 0}, {16, true, ','}},
        {{0, false, 0}, {1, true, '.'}, {kMaxPadColumn - 1, true, '.'}},
        {{kMaxPadColumn, true, '.'}, {kMaxPadColumn + 40, false, 0}},
    };
    wordmarc::convert::NextStopTable table;
    for (size_t r = 0; r < rulers.size(); ++r) {
        const std::vector<ColumnStop> &stops = rulers[r];
        table.Build(stops.data(), stops.size());
        for (int column = -2; column <= kMaxPadColumn + 20; ++column) {
            ColumnStop want = wordmarc::convert::NextTabStop(stops.data(), stops.size(), column);
            ColumnStop got = table.At(column);
            ASSERT_EQ(got.column, want.column) << "ruler " << r << ", column " << column;
            ASSERT_EQ(got.aligned, want.aligned) << "ruler " << r << ", column " << column;
            ASSERT_EQ(got.alignChar, want.alignChar) << "ruler " << r << ", column " << column;
        }
    }
}

TEST(Layout, AlignedStopPutsTheAlignmentCharacterOnTheStop) {
    Doc d;
    d.Ruler({Aligned(8, '.'), Aligned(16, '.')});
    d.Text("\t12.5\t3.25\n\t1234.5\t7\n\t\t.5\n");
    EXPECT_EQ(d.w.out,
              "......12.5.....3.25|"   // '.' on 8 and on 16
              "....1234.5.....7|"      // without a '.', the text ends before the stop
              ".................5|");  // an empty segment, then ".5" with '.' on 16
}

TEST(Layout, ATabNeverJoinsTheWordsAroundIt) {
    struct Case {
        const char *what;
        int width;
        std::vector<TabStopRecord> ruler;
        const char *text;
        const char *want;
    };
    // A run of tabs longer than the line: the line it ends after "a" and
    // the next one, blanks of tabs alone, where the rest of the run is
    // dropped and "z" goes on.
    const std::string run = "a" + std::string(30, '\t') + "z\n";
    const std::string dots71 = std::string(71, '.'), dots72 = std::string(72, '.');
    const std::string fewStops = "a" + dots71 + "|" + dots72 + "z|";
    const std::string narrow = "a" + std::string(31, '.') + "|" + std::string(32, '.') + "z|";
    const std::string unwrapped = "a" + std::string(239, '.') + "z|";
    const std::string longWord = "a" + dots71 + "|" + dots72 + "|abcdefghij|";
    const std::string longWordIn = "a" + std::string(30, '\t') + "abcdefghij\n";
    const Case cases[] = {
        {"a run of tabs under few stops", 80, {Plain(4), Plain(10)}, run.c_str(), fewStops.c_str()},
        {"a run of tabs under the default stops", 80, {}, run.c_str(), fewStops.c_str()},
        {"a run of tabs on a narrow line", 40, {}, run.c_str(), narrow.c_str()},
        {"a run of tabs with no width", 0, {}, run.c_str(), unwrapped.c_str()},
        // After the blanks a word that does not fit wraps as after any tab.
        {"a run of tabs before a long word", 80, {}, longWordIn.c_str(), longWord.c_str()},
        {"a segment that ends where the tab began",
         0,
         {Aligned(6, '.')},
         "ab\tcdef.5\n",
         "ab.cdef.5|"},
        {"a segment wider than the room to its stop",
         0,
         {Aligned(8, '.')},
         "Item\t123456789012.5\n",
         "Item.123456789012.5|"},
        {"a segment without its character that overflows",
         0,
         {Aligned(8, '.')},
         "Description\tWidgets\n",
         "Description.....Widgets|"},
        {"overflow before the second aligned stop",
         0,
         {Plain(4), Aligned(12, '.')},
         "ab\tWidgets-and-gadgets\t1.5\n",
         "ab..Widgets-and-gadgets.1.5|"},
        {"an aligned segment at the start of a line",
         0,
         {Aligned(4, '.')},
         "\t12345.5\n",
         ".12345.5|"},
        {"stops behind the column give way to the eighths",
         0,
         {Plain(4), Plain(6)},
         "abcdefghij\tk\n",
         "abcdefghij......k|"},
        {"a column on a stop goes to the next one",
         0,
         {Plain(4), Plain(8)},
         "abcd\tx\n",
         "abcd....x|"},
        {"the last stop passed, then the padding cap",
         0,
         {Aligned(4, '.')},
         "abcdef\t1.5\n",
         "abcdef..1.5|"},
        {"a tab to a stop past the wrap width ends the line",
         10,
         {Plain(4), Plain(8), Plain(12)},
         "abcdefghij\tk\n",
         "abcdefghij|k|"},
        {"an aligned stop at the wrap width ends the line",
         10,
         {Aligned(10, '.')},
         "abcdefgh\t12345.5 xy\n",
         "abcdefgh|12345.5 xy|"},
        {"a far stop before any text is dropped", 10, {Plain(40)}, "\tab\n", "ab|"},
        {"a far stop after a near one", 20, {Plain(4), Plain(300)}, "a\tb\tc d\n", "a...b|c d|"},
        {"a long aligned segment wraps",
         10,
         {Aligned(4, '.')},
         "ab\tone two three four\n",
         "ab.one two|three four|"},
    };
    for (const Case &c : cases) {
        Doc d(c.width);
        d.Ruler(c.ruler);
        d.Text(c.text);
        EXPECT_EQ(d.w.out, c.want) << c.what;
    }
}

TEST(Layout, MarksOfAnAlignedReportStayWithTheStopIndex) {
    Doc d;
    d.Ruler({Aligned(6, ',')});
    d.Ruler({Plain(6)});  // the same ruler reported plain again
    d.Text("\t1,5\n");
    EXPECT_EQ(d.w.out, ".....1,5|");
}

TEST(Layout, IndentLeadsEveryLineAndEndsWithTheParagraph) {
    Doc d;
    d.layout.OnFormat(FormatIndent, 3 * HostUnitsPerColumn, 0, 0);
    d.Text("ab");
    d.layout.OnSpecial(4);  // a new line keeps the indent
    d.Text("c\n");
    d.layout.OnFormat(FormatIndent, 0, 0, 0);
    d.Text("d\n\n");
    EXPECT_EQ(d.w.out, "...ab|...c|d||");
}

TEST(Layout, PaddingNeverGoesBeyondTheCap) {
    Doc d;
    d.Ruler({Plain(65535), Aligned(65534, '.')});
    d.layout.OnFormat(FormatIndent, 256 * HostUnitsPerColumn, 0, 0);
    d.Text("\tx\t\ty\n");
    d.layout.OnFormat(FormatIndent, 100000 * HostUnitsPerColumn, 0, 0);
    d.Text("z\n");
    const std::string pad(Layout::kMaxPadColumn, '.');
    EXPECT_EQ(d.w.out, pad + "x..y|" + pad + "z|");
}

// With a width, whatever the document's indents, stops and tabs, no line
// is longer than the width unless it holds, after its blanks, one word
// too long for the room after its indent.
TEST(Layout, NoLineIsWiderThanTheWidthButForAWordTooLongForIt) {
    const char kAlphabet[] = "aaab  \t\t\r>";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int width : {8, 20, 40, 80}) {
        for (int doc = 0; doc < 200; ++doc) {
            Doc d(width);
            std::vector<TabStopRecord> ruler;
            for (int stop = 0, n = static_cast<int>(next() % 6); stop < n; ++stop) {
                int column = static_cast<int>(next() % 200);
                ruler.push_back(next() % 3 == 0 ? Aligned(column, '.') : Plain(column));
            }
            std::sort(ruler.begin(), ruler.end(),
                      [](const TabStopRecord &x, const TabStopRecord &y) {
                          return x.position < y.position;
                      });
            d.Ruler(ruler);
            std::string text;
            for (int i = 0; i < 300; ++i) text += kAlphabet[next() % (sizeof kAlphabet - 1)];
            d.Text((text + "\n").c_str());
            size_t start = 0;
            for (size_t end; (end = d.w.out.find('|', start)) != std::string::npos;
                 start = end + 1) {
                std::string line = d.w.out.substr(start, end - start);
                if (line.size() <= static_cast<size_t>(width)) continue;
                std::string word = line.substr(line.find_first_not_of('.'));
                EXPECT_EQ(word.find_first_of(". "), std::string::npos)
                    << "width " << width << ": line \"" << line << "\" of \"" << text << "\"";
            }
        }
    }
}

TEST(Layout, SpacingSpecialsAndTheEndOfInput) {
    Doc d;
    d.layout.OnSpacing(3, 4 * HostUnitsPerHalfLine, 0, 0);
    d.Text("a_~b");
    EXPECT_EQ(d.layout.OnBreak(BreakEndOfInput, 0), 1);
    EXPECT_EQ(d.w.out, "a_~b|4");
}

TEST(Layout, WrapsAtSpacesAndSoftHyphensOnly) {
    struct Case {
        const char *what;
        int width;
        int indent;
        const char *text;
        const char *want;
    };
    const Case cases[] = {
        {"at the last space that fits", 10, 0, "aaa bbb ccc ddd\n", "aaa bbb|ccc ddd|"},
        {"spaces at the break vanish", 10, 0, "aaaa      bbbb\n", "aaaa|bbbb|"},
        {"a full line, then a space", 10, 0, "abcdefghij klm\n", "abcdefghij|klm|"},
        {"the indent on every line", 10, 2, "aaa bbb ccc\rdd\n", "..aaa bbb|..ccc|..dd|"},
        {"a soft hyphen at the break", 10, 0, "aaa re~opened\n", "aaa re-|opened|"},
        {"a soft hyphen away from it", 20, 0, "aaa re~opened\n", "aaa re~opened|"},
        {"a soft hyphen takes no column", 8, 0, "re~op~en~ed\n", "re~op~en~ed|"},
        {"the hyphen must fit too", 6, 0, "ab cdef~gh\n", "ab|cdef~gh|"},
        {"a no-break space holds", 6, 0, "ab No._42\n", "ab|No._42|"},
        {"a non-breaking hyphen holds", 6, 0, "ab cd^ef\n", "ab|cd=ef|"},
        {"a long word on its own line", 5, 0, "ab abcdefghij cd\n", "ab|abcdefghij|cd|"},
        {"a long word after the indent", 5, 3, "abcdefg\n", "...abcdefg|"},
        {"trailing spaces make no line", 5, 0, "abcde   \nx\n", "abcde|x|"},
        {"tab lines only after the last tab", 10, 0, "ab\tcd\tef gh ij\n", "ab..cd..ef|gh ij|"},
        {"before a word that does not fit after a tab", 6, 0, "ab\tcdefgh\tij\n",
         "ab..|cdefgh|ij|"},
        {"a word longer than the line after a tab", 6, 0, "ab\tcdefghij k\n", "ab..|cdefghij|k|"},
        {"a word that fits after a tab stays", 10, 0, "ab\tcd ef gh\n", "ab..cd ef|gh|"},
        {"the indent capped at 70% of the width", 10, 9, "ab cd\n", ".......ab|.......cd|"},
        {"an indent within the cap stays", 10, 6, "abc\n", "......abc|"},
        {"0: one line per paragraph", 0, 0, "aaa bbb ccc ddd\n", "aaa bbb ccc ddd|"},
    };
    for (const Case &c : cases) {
        Doc d(c.width);
        d.Ruler({Plain(4), Plain(8), Plain(12)});
        d.layout.OnFormat(FormatIndent, c.indent * HostUnitsPerColumn, 0, 0);
        d.Text(c.text);
        EXPECT_EQ(d.w.out, c.want) << c.what;
    }
}

// The body of the HTML page of a document (between <body> and </body>):
// `text` as Feed takes it, with plain stops at 4 and 8, then `fill`
// characters 'x', a tab and "y" when `fill` is not 0.
std::string HtmlBodyOf(const char *text, size_t fill = 0) {
    // One file per test: the tests run at the same time in processes of
    // their own.
    const std::string path = testing::TempDir() + "/wordmarc_html_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".html";
    {
        CharTable chars("ISO-8859-1");
        Output out(path);
        HtmlRenderer html(out, chars, "t", "");
        Layout layout(html);
        SetRuler(layout, {Plain(4), Plain(8)});
        Feed(layout, text);
        if (fill > 0) {
            for (size_t i = 0; i < fill; ++i) layout.OnChar('x');
            layout.OnSpecial(1);
            layout.OnChar('y');
        }
        layout.OnBreak(BreakEndOfInput, 0);
        html.Finish();
        out.Commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    size_t from = page.find("<body>\n");
    size_t to = page.find("</body>");
    return from == std::string::npos || to == std::string::npos
               ? page
               : page.substr(from + 7, to - from - 7);
}

TEST(HtmlRenderer, TabsBeforeTextIndentAndTabsAfterTextMakeColumns) {
    const std::string row = "<span class=\"row\"><span class=\"cols\">";
    struct Case {
        const char *what;
        const char *text;
        std::string want;
    };
    const Case cases[] = {
        {"a tab after text: a row whose text after the tab wraps", "ab\tcd\n",
         "<pre>" + row + "ab  </span><span class=\"rest\">cd</span>\n</span></pre>\n"},
        {"a tab as the first-line indent", "\tIndented paragraph\n",
         "<p style=\"text-indent: min(4ch, 40%)\">Indented paragraph</p>\n"},
        {"two tabs before text, then one after it", "\t\tab\tcd\n",
         "<pre>" + row + "        ab      </span><span class=\"rest\">cd</span>\n</span></pre>\n"},
        {"a line ending in a tab keeps its columns", "ab\t\n",
         "<pre>" + row + "ab  </span>\n</span></pre>\n"},
        {"tabs that reach the row's text above go on in its block", "ab\tcd\r\tef\n",
         "<pre>" + row + "ab  </span><span class=\"rest\">cd</span>\n</span>" + row +
             "    </span><span class=\"rest\">ef</span>\n</span></pre>\n"},
        {"an indent of its own holds on every wrapped line", "ab\r>cd\n",
         "<p>ab<br>\n<span class=\"ln\" style=\"margin-left: min(2ch, 40%); width: calc(100% - "
         "min(2ch, 40%))\">cd</span></p>\n"},
        // A paragraph is shaded by the mode in force where it begins, in
        // all its lines, as the word-processor outputs shade it.
        {"a mode set inside a paragraph shades none of it", "ab*\rcd\tef\n!",
         "<p>ab</p>\n<pre>" + row + "cd  </span><span class=\"rest\">ef</span>\n</span></pre>\n"},
        {"a mode at the paragraph's start shades all of it", "*ab\r!cd\tef\n",
         "<p class=\"pm\">ab</p>\n<pre class=\"pm\">" + row +
             "cd  </span><span class=\"rest\">ef</span>\n</span></pre>\n"},
        {"a tab after a new line in a paragraph", "ab\r\tcd\n",
         "<p>ab<br>\n<span class=\"ln\" style=\"width: 100%; text-indent: min(4ch, 40%)\">cd"
         "</span></p>\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(HtmlBodyOf(c.text), c.want) << c.what;
}

TEST(HtmlRenderer, LongLinesAreNotHeldWhole) {
    // A line too long to hold until its end goes out as prose as it comes;
    // a tab after that keeps its blanks in a span (one blank: the line is
    // past the last column the layout pads to).
    const size_t longLine = 100000;
    const std::string want = "<p>" + std::string(longLine, 'x') +
                             "<span style=\"white-space: pre\"> </span>y</p>\n";
    const std::string body = HtmlBodyOf("", longLine);
    EXPECT_TRUE(body == want) << "got " << body.size() << " bytes, ending "
                              << body.substr(body.size() < 80 ? 0 : body.size() - 80);
}

TEST(HtmlRenderer, LongRowsAreNotHeldWhole) {
    const std::string row = "<pre><span class=\"row\"><span class=\"cols\">";
    // The text after the row's last tab outgrows the bound: it is the
    // row's rest, written as it comes, and a tab after it keeps its blank
    // there (one blank: past the last column the layout pads to).
    const size_t longRest = 100000;
    const std::string want = row + "ab  </span><span class=\"rest\">" + std::string(longRest, 'x') +
                             "<span style=\"white-space: pre\"> </span>y</span>\n</span></pre>\n";
    const std::string body = HtmlBodyOf("ab\t", longRest);
    EXPECT_TRUE(body == want) << "got " << body.size() << " bytes, ending "
                              << body.substr(body.size() < 80 ? 0 : body.size() - 80);

    // A row of many short cells, longer than the bound: one row whose
    // columns go out as they come, every tag closed, every cell in it.
    std::string cells, words;
    for (int i = 0; i < 40000; ++i) {
        cells += "xc\t";
        words += "xc";
    }
    const std::string rows = HtmlBodyOf((cells + "end\n").c_str());
    EXPECT_EQ(rows.rfind(row, 0), 0u);
    EXPECT_EQ(rows.find(row, 1), std::string::npos) << "more than one row";
    std::string text;
    bool inTag = false;
    for (char ch : rows) {
        if (ch == '<') inTag = true;
        if (!inTag && ch != ' ' && ch != '\n') text += ch;
        if (ch == '>') inTag = false;
    }
    EXPECT_TRUE(text == words + "end") << "the row's text differs";
    const std::string tail = "</span><span class=\"rest\">end</span>\n</span></pre>\n";
    EXPECT_EQ(rows.substr(rows.size() - tail.size()), tail);
}

TEST(DistinctCount, ExactUpToItsBoundThenCloseEstimates) {
    struct Case {
        uint64_t distinct;  // values 0 .. distinct - 1, each given three times
        bool exact;
    };
    const Case cases[] = {{0, true},
                          {1, true},
                          {1000, true},
                          {DistinctCount::kExact, true},
                          {DistinctCount::kExact + 1, false},
                          {300000, false}};
    for (const Case &c : cases) {
        DistinctCount count;
        for (int pass = 0; pass < 3; ++pass)
            for (uint64_t v = 0; v < c.distinct; ++v) {
                int32_t values[2] = {static_cast<int32_t>(v), static_cast<int32_t>(v >> 31)};
                count.Add(DistinctCount::DigestOf(values, 2));
            }
        if (c.exact) {
            EXPECT_EQ(count.Count(), c.distinct);
        } else {
            EXPECT_GT(count.Count(), DistinctCount::kExact);
            EXPECT_NEAR(static_cast<double>(count.Count()), static_cast<double>(c.distinct),
                        0.03 * static_cast<double>(c.distinct))
                << c.distinct;
        }
    }
    // Lists that differ only in order or length are different values.
    const int32_t a[] = {1, 2}, b[] = {2, 1};
    EXPECT_NE(DistinctCount::DigestOf(a, 2), DistinctCount::DigestOf(b, 2));
    EXPECT_NE(DistinctCount::DigestOf(a, 1), DistinctCount::DigestOf(a, 2));
}

TEST(IsLanguageTag, TakesSubtagsOfLettersAndDigits) {
    for (const char *good : {"en", "de-CH", "sr-Latn-RS", "es-419", "x-klingon"})
        EXPECT_TRUE(IsLanguageTag(good)) << good;
    for (const char *bad :
         {"", "en-", "-en", "en--GB", "1en", "toolongtag", "en\"x", "en GB", "en_GB", "<b>"})
        EXPECT_FALSE(IsLanguageTag(bad)) << bad;
}

}  // namespace
}  // namespace wordmarc::host
