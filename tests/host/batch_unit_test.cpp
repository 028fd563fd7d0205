// SPDX-License-Identifier: MIT
// The pieces of a batch below the command line: where outputs go, the
// report's JSON, lists of names and the progress line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/batch/batch.h"
#include "host/batch/batch_report.h"
#include "host/batch/file_list.h"
#include "host/batch/output_tree.h"
#include "host/batch/progress_bar.h"
#include "host/batch/report_merge.h"
#include "convert/common/error.h"
#include "convert/common/json.h"

namespace wordmarc::host {
namespace {

TEST(OutputTree, PathsStayInsideTheOutputDirectory) {
    struct Case {
        const char *input;
        const char *relative;
    } cases[] = {
        {"a/x.wmc", "a/x.wmc"},
        {"./a//b/./x.wmc", "a/b/x.wmc"},
        {"/srv/docs/x.wmc", "srv/docs/x.wmc"},
        {"../x.wmc", "x.wmc"},
        {"../../a/../../x.wmc", "x.wmc"},
        {"a/../../b/x.wmc", "b/x.wmc"},
        {"a/b/../x.wmc", "a/x.wmc"},
        {"..", ""},
        {"/", ""},
        {"...", "..."},  // a name, not a step up
    };
    for (const Case &c : cases) EXPECT_EQ(ContainedRelativePath(c.input), c.relative) << c.input;
}

TEST(OutputTree, TheExtensionOfTheLastComponentIsReplaced) {
    struct Case {
        const char *dir;
        const char *input;
        const char *output;
    } cases[] = {
        {"out", "a/x.wmc", "out/a/x.txt"},
        {"out/", "x", "out/x.txt"},
        {"out", "a.d/x", "out/a.d/x.txt"},          // a dot in a directory is no extension
        {"out", "a/.hidden", "out/a/.hidden.txt"},  // nor is a leading dot
        {"out", "x.tar.wmc", "out/x.tar.txt"},
        {"", "x.wmc", "./x.txt"},
        {"out", "/", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MirroredOutputPath(c.dir, c.input, ".txt"), c.output) << c.input;
}

TEST(OutputTree, NamedFilesAreCutAtTheLastMarker) {
    struct Case {
        const char *input;
        const char *place;
    } cases[] = {
        {"/srv/./docs/x.wmc", "docs/x.wmc"},
        {"a/./b/./x.wmc", "x.wmc"},    // the last marker cuts
        {"./a/x.wmc", "a/x.wmc"},      // a leading "./" is no marker
        {"/srv/./../x.wmc", "x.wmc"},  // what follows the cut stays contained
        {"a/./", ""},
        {"/srv/x.wmc", "srv/x.wmc"},
    };
    for (const Case &c : cases) EXPECT_EQ(NamedFilePlace(c.input), c.place) << c.input;
}

TEST(OutputTree, ATreeIsPlacedUnderItsDirectorysOwnName) {
    struct Case {
        const char *dir;
        const char *place;
    } cases[] = {
        {"/abs/dir/a", "a"}, {"a", "a"}, {"a/b", "b"}, {"../up", "up"}, {"a/", ""},
        {"/abs/a//", ""},    {".", ""},  {"a/..", ""}, {"/", ""},       {"..", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(TreeRootPlace(c.dir), c.place) << c.dir;
}

TEST(Summary, OneFileIsNotCountedAsOneOfOne) {
    struct Case {
        size_t total, converted, skipped, failed;
        const char *line;
    } cases[] = {
        {1, 1, 0, 0, "1 file converted"},
        {1, 0, 1, 0, "1 file skipped"},
        {1, 0, 0, 1, "1 file failed"},
        {2, 1, 0, 1, "1 of 2 files converted, 1 failed"},
        {5, 3, 2, 0, "3 of 5 files converted, 2 skipped, 0 failed"},
        {0, 0, 0, 0, "0 of 0 files converted, 0 failed"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SummaryLine(c.total, c.converted, c.skipped, c.failed), c.line) << c.line;
}

TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
    struct Case {
        std::string bytes;
        const char *json;
        bool exact;
    } cases[] = {
        {"plain name.wmc", "\"plain name.wmc\"", true},
        {"q\"b\\s", "\"q\\\"b\\\\s\"", true},
        {"t\tn\nr\r", "\"t\\tn\\nr\\r\"", true},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\"", true},
        {std::string("nul\0end", 7), "\"nul\\u0000end\"", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", true},
        {"n\xFF.wmc", "\"n\xEF\xBF\xBD.wmc\"", false},                        // not a UTF-8 byte
        {"\xC3", "\"\xEF\xBF\xBD\"", false},                                  // cut short
        {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", false},                  // overlong NUL
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},  // overlong '/'
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", false},  // a surrogate
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         false},                                                // above U+10FFFF
        {"\xE2\x82x", "\"\xEF\xBF\xBD\xEF\xBF\xBDx\"", false},  // continuation missing
    };
    for (const Case &c : cases) {
        std::string out;
        EXPECT_EQ(AppendJsonString(out, c.bytes), c.exact) << c.json;
        EXPECT_EQ(out, c.json);
    }
}

TEST(Report, LinesKeepNamesExactlyAndSayWhatHappened) {
    ReportEntry converted;
    converted.input = "a/x.wmc";
    converted.output = "out/a/x.txt";
    converted.status = "converted";
    converted.bytesIn = 585;
    converted.bytesOut = 569;
    converted.seconds = 0.25;
    EXPECT_EQ(ReportLine(converted),
              "{\"input\":\"a/x.wmc\",\"output\":\"out/a/x.txt\",\"status\":\"converted\","
              "\"bytes_in\":585,\"bytes_out\":569,\"seconds\":0.250000,"
              "\"error\":null}");

    ReportEntry skipped;
    skipped.input = "n\xFF.doc";
    skipped.status = "skipped";
    skipped.reason = "not a WordMARC document";
    EXPECT_EQ(ReportLine(skipped),
              "{\"input\":\"n\xEF\xBF\xBD.doc\",\"input_hex\":\"6eff2e646f63\",\"output\":null,"
              "\"status\":\"skipped\",\"reason\":\"not a WordMARC document\","
              "\"bytes_in\":0,\"bytes_out\":0,\"seconds\":0.000000,\"error\":null}");

    ReportEntry failed;
    failed.input = "x.wmc";
    failed.output = "out/x.txt";
    failed.status = "failed";
    failed.error = "x.wmc: not a \"WordMARC\" document";
    EXPECT_NE(ReportLine(failed).find(",\"error\":\"x.wmc: not a \\\"WordMARC\\\" document\"}"),
              std::string::npos);
}

// A file with the given bytes, removed at the end of the test.
class ListFile {
public:
    explicit ListFile(const std::string &bytes) {
        char name[] = "/tmp/wordmarc-list-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
        path_ = name;
    }
    ~ListFile() { unlink(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

TEST(FileList, NamesEndAtTheSeparatorAndKeepEveryOtherByte) {
    struct Case {
        std::string bytes;
        char separator;
        std::vector<std::string> names;
    } cases[] = {
        {"a.wmc\n b c.wmc \n\n\nlast", '\n', {"given", "a.wmc", " b c.wmc ", "last"}},
        {"dos.wmc\r\n", '\n', {"given", "dos.wmc\r"}},
        {std::string("a\nb\0c\0\0", 7), '\0', {"given", "a\nb", "c"}},
        {"", '\n', {"given"}},
    };
    for (const Case &c : cases) {
        ListFile list(c.bytes);
        std::vector<std::string> names{"given"};
        ReadFileList(list.path(), c.separator, names);
        EXPECT_EQ(names, c.names);
    }
}

TEST(FileList, RefusesNulBytesInALineListAndAMissingList) {
    ListFile list(std::string("a.wmc\0b.wmc\0", 12));
    std::vector<std::string> names;
    try {
        ReadFileList(list.path(), '\n', names);
        ADD_FAILURE() << "a NUL-separated list was read as lines";
    } catch (const HostError &e) {
        EXPECT_EQ(e.status(), Status::Usage);
    }
    try {
        ReadFileList("/nonexistent/list", '\n', names);
        ADD_FAILURE() << "a missing list was read";
    } catch (const HostError &e) {
        EXPECT_EQ(e.status(), Status::CannotRead);
        EXPECT_NE(std::string(e.what()).find("/nonexistent/list"), std::string::npos);
    }
}

TEST(ReportMerge, ReadsTheLinesTheReportWritesAndNothingCutShort) {
    ReportEntry odd;
    odd.input = std::string("n\xFF\n\"q\".wmc");
    odd.output = "out/n.txt";
    odd.status = "failed";
    odd.error = odd.input + ": cannot read: Input/output error";
    odd.document = "\"reasons\":[\"a, b\",{\"x\":[1,2]}],\"words\":null";
    const std::string line = ReportLine(odd);
    struct Case {
        std::string line;
        bool ok;
        const char *input;
        const char *status;
    } cases[] = {
        {line, true, odd.input.c_str(), "failed"},
        {line.substr(0, line.size() - 1), false, "", ""},  // cut before its brace
        {line.substr(0, line.size() / 2), false, "", ""},
        {R"({"input":"\u00e9\ud83d\ude00 a","status":"converted"})", true,
         "\xC3\xA9\xF0\x9F\x98\x80 a", "converted"},
        {R"({"input":"a","status":"skipped"} {})", false, "", ""},  // more after the object
        {R"({"status":"skipped"})", false, "", ""},                 // no input
        {R"({"input":1,"status":"skipped"})", false, "", ""},       // not a string
        {R"({"input":"a\x","status":"skipped"})", false, "", ""},   // no such escape
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        ReportFacts facts;
        ASSERT_EQ(ParseReportLine(c.line, facts), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(facts.input, c.input) << c.line;
        EXPECT_EQ(facts.status, c.status) << c.line;
    }
    ReportFacts facts;
    ASSERT_TRUE(ParseReportLine(line, facts));
    EXPECT_EQ(FailureReason(facts), "cannot read: Input/output error");
}

TEST(ReportMerge, TheLastLineOfAnInputCountsAcrossReports) {
    auto entry = [](const char *input, const char *status, const char *why) {
        ReportEntry e;
        e.input = input;
        e.output = std::string("out/") + input;
        e.status = status;
        if (std::string(status) == "failed")
            e.error = e.output + ": " + why;
        else
            e.reason = why;
        return ReportLine(e) + "\n";
    };
    // The first attempt failed a.wmc on a full disk and was cut off
    // mid-line; the retry converted it; b.wmc is skipped in both.
    ListFile first(entry("a.wmc", "failed", "cannot write: No space left on device") +
                   entry("b.wmc", "skipped", "not a WordMARC document") +
                   entry("c.wmc", "failed", "not a WordMARC document") + "{\"input\":\"d.w");
    ListFile second(entry("a.wmc", "converted", "") +
                    entry("b.wmc", "skipped", "not a WordMARC document"));
    ReportMerge merge;
    merge.AddReport(first.path(), false);
    merge.AddReport(second.path(), false);
    EXPECT_EQ(merge.Inputs(), 3u);
    EXPECT_EQ(merge.UnreadableLines(), 1u);
    std::string counts;
    for (const ReportMerge::Count &status : merge.Counts()) {
        counts += status.name + "=" + std::to_string(status.count) + ";";
        for (const ReportMerge::Count &reason : status.reasons)
            counts += " " + reason.name + "=" + std::to_string(reason.count) + ";";
    }
    EXPECT_EQ(counts,
              "converted=1; =1;skipped=1; not a WordMARC document=1;failed=1; not a WordMARC "
              "document=1;");
    try {
        merge.AddReport("/nonexistent/report", false);
        ADD_FAILURE() << "a missing report was read";
    } catch (const HostError &e) {
        EXPECT_EQ(e.status(), Status::CannotRead);
    }
}

TEST(ProgressBar, FitsEveryWidthWithoutReachingTheLastColumn) {
    ProgressFigures f;
    f.done = 123456;
    f.total = 1000000;
    f.bytesPerSecond = 98.7e6;
    f.secondsLeft = 3725;
    for (int columns = 1; columns <= 200; ++columns) {
        std::string line = ProgressLine(f, columns);
        EXPECT_LT(static_cast<int>(line.size()), columns) << line;
    }
    EXPECT_EQ(ProgressLine(f, 80),
              "[###---------------------------] 123456/1000000 files  98.7 MB/s  62:05 left");
    EXPECT_EQ(ProgressLine(f, 60), "[#------------] 123456/1000000 files  98.7 MB/s  62:05 left");
    EXPECT_EQ(ProgressLine(f, 40), "[#---------------] 123456/1000000 files");
    EXPECT_EQ(ProgressLine(f, 10), "123456/10");
}

}  // namespace
}  // namespace wordmarc::host
