// SPDX-License-Identifier: MIT
// The detector's levels on documents and near-documents, its reasons, its
// read bound on a large file, and its verdicts over generated documents.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "convert/detect/confidence.h"
#include "convert/detect/framing_check.h"
#include "convert/driver/watched_file.h"
#include "tests/detect/corpus.h"
#include "tests/detect/generated_documents.h"
#include "convert/detect/judge_file.h"
#include "tests/reliability/documents.h"
#include "tests/support/records.h"

namespace wordmarc::test {
namespace {

using wordmarc::convert::Level;

// A format block with a line-spacing sub-block, as writers put first.
const Bytes kSpacing = {27, 7, 2, 0, 0, 8, 0, 0, 2};
const Bytes kHello = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', 13};

Bytes Text(size_t n, uint8_t first = 'a') {
    Bytes text;
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<uint8_t>(first + i % 26));
    return text;
}

// n records of text, each holding one good escape sequence.
Bytes TextWithEscapes(int n) {
    Bytes doc;
    for (int i = 0; i < n; ++i) doc = Cat({doc, Record(Cat({Text(20), Escape(3, 15, {0, 2})}))});
    return doc;
}

wordmarc::convert::Verdict Judge(const Bytes &bytes, uint64_t fileSize) {
    return wordmarc::convert::JudgeBytes(bytes.data(), bytes.size(), fileSize,
                                         wordmarc::convert::Printable::Latin1());
}
wordmarc::convert::Verdict Judge(const Bytes &bytes) { return Judge(bytes, bytes.size()); }

std::string Reasons(const wordmarc::convert::Verdict &v) {
    std::string all;
    for (const std::string &r : v.reasons) all += r + "\n";
    return all;
}

struct LevelCase {
    const char *name;
    Bytes bytes;
    Level level;
};

TEST(DetectLevels, EachCheckDecidesItsLevel) {
    std::mt19937 rng(7);
    Bytes noise(3000);
    for (uint8_t &b : noise) b = static_cast<uint8_t>(rng());
    // A PNG-like header, then noise with a format-block escape that the
    // filter's open would accept.
    Bytes binaryWithEscape = Cat({{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, noise, {27, 5, 2}, noise});
    Bytes document = Document({kSpacing, kHello, Text(200)});

    const LevelCase cases[] = {
        {"a format block and text", document, Level::Certain},
        {"a lone format block", Record(kSpacing), Level::Certain},
        {"text records before the format block", Document({Text(30), Text(30), kSpacing, kHello}),
         Level::Certain},
        {"good escapes throughout", Cat({Record(kSpacing), TextWithEscapes(40)}), Level::Certain},

        {"a sub-block type with no meaning",
         Document({{27, 9, 2, 0, 0, 4, 1, 0, 0, 8, 0, 0, 2}, kHello}), Level::Likely},
        {"one escape code out of range among many",
         Cat({Record(kSpacing), TextWithEscapes(30), Record(Cat({Text(5), Escape(1, 40)}))}),
         Level::Likely},
        {"an escape count that disagrees",
         Document({kSpacing, Cat({Text(20), Escape(5, 15, {0, 2})})}), Level::Likely},
        {"cut short inside the last record", Bytes(document.begin(), document.end() - 30),
         Level::Likely},

        {"format block not near the start",
         Cat({Record(Text(1500)), Record(Text(1500)), Record(Text(1500)), Record(kSpacing)}),
         Level::Weak},
        {"format block with count 1, not parsed", Document({{27, 1, 2, 0, 0, 8, 0, 0, 2}, kHello}),
         Level::Weak},
        {"sub-blocks run past the record", Document({{27, 7, 2, 0, 0, 1, 9, 0, 5}, kHello}),
         Level::Weak},
        {"sub-blocks stop short of the record's end",
         Document({{27, 7, 2, 0, 0, 8, 0, 0, 2, 5}, kHello}), Level::Weak},
        {"text mostly unprintable", Document({kSpacing, Text(100, 0x80)}), Level::Weak},
        {"escapes mostly malformed",
         Document({kSpacing, Cat({Text(20), Escape(1, 200), Escape(1, 0)})}), Level::Weak},
        {"escape cut by the record's end", Document({kSpacing, Cat({Text(20), {27, 3}})}),
         Level::Weak},
        {"a high length byte above 5 mid-file",
         Cat({Document({kSpacing, kHello, kHello}), {7, 9}, Text(20)}), Level::Weak},
        {"one stray byte after the last record", Cat({document, {0}}), Level::Weak},

        {"empty", {}, Level::No},
        {"plain text", Bytes({'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't', '\n'}), Level::No},
        {"zeros", Bytes(4096, 0), Level::No},
        {"binary with a format-block escape inside", binaryWithEscape, Level::No},
    };
    for (const LevelCase &c : cases) {
        wordmarc::convert::Verdict v = Judge(c.bytes);
        EXPECT_EQ(wordmarc::convert::LevelName(v.level),
                  std::string(wordmarc::convert::LevelName(c.level)))
            << c.name << "\n"
            << Reasons(v);
    }
}

TEST(DetectLevels, WindowCutIsNotTruncation) {
    // A document larger than the window: its bytes beyond are not looked at,
    // and the record the window ends in is not taken for a cut-off one.
    Bytes doc = Record(kSpacing);
    while (doc.size() < 2 * wordmarc::convert::kJudgedBytes) doc = Cat({doc, Record(Text(1000))});
    Bytes window(doc.begin(), doc.begin() + wordmarc::convert::kJudgedBytes);
    EXPECT_EQ(Judge(window, doc.size()).level, Level::Certain);
    EXPECT_EQ(Judge(doc).level, Level::Certain);
    // The same window as a whole file is a document cut short.
    EXPECT_EQ(Judge(window).level, Level::Likely);
}

TEST(DetectLevels, PrintableShareFollowsTheCharacterSet) {
    // Box-drawing bytes of a DOS code page: no text in ISO-8859-1.
    Bytes doc = Document({kSpacing, Text(100, 0x80)});
    std::array<bool, 256> dos{};
    for (int b = 0x20; b < 0x100; ++b) dos[static_cast<size_t>(b)] = true;
    wordmarc::convert::Printable cp437("CP437", dos);
    wordmarc::convert::Verdict v = wordmarc::convert::JudgeBytes(doc.data(), doc.size(), doc.size(),
                                                                 cp437);
    EXPECT_EQ(v.level, Level::Certain) << Reasons(v);
    EXPECT_NE(Reasons(v).find("printable in CP437"), std::string::npos);
    EXPECT_EQ(Judge(doc).level, Level::Weak);
}

TEST(DetectReasons, NameWhatFailedAndWhere) {
    Bytes doc = Cat({Document({kSpacing, Cat({Text(20), Escape(1, 99)})}), {200, 1, 1}});
    std::string reasons = Reasons(Judge(doc));
    size_t escapeAt = Record(kSpacing).size() + 2 + 20;
    size_t breakAt = doc.size() - 3;
    EXPECT_NE(reasons.find("break at offset " + std::to_string(breakAt) +
                           " after 2 records: length high byte 200 above 5"),
              std::string::npos)
        << reasons;
    EXPECT_NE(reasons.find("1 with a code that has no meaning (first at offset " +
                           std::to_string(escapeAt) + ")"),
              std::string::npos)
        << reasons;
    EXPECT_NE(reasons.find("format block at offset 2 in record 1: 1 sub-block"), std::string::npos)
        << reasons;
}

TEST(DetectReasons, LevelsHaveTheirNames) {
    EXPECT_STREQ(wordmarc::convert::LevelName(Level::No), "no");
    EXPECT_STREQ(wordmarc::convert::LevelName(Level::Weak), "weak");
    EXPECT_STREQ(wordmarc::convert::LevelName(Level::Likely), "likely");
    EXPECT_STREQ(wordmarc::convert::LevelName(Level::Certain), "certain");
}

// A temporary path that is removed at the end of the test.
struct TempPath {
    std::string path;
    explicit TempPath(const char *name)
        : path(std::string(::testing::TempDir()) + "wordmarc-detect-" + name + "-" +
               std::to_string(getpid())) {
        unlink(path.c_str());
    }
    ~TempPath() { unlink(path.c_str()); }
};

TEST(DetectFiles, LargeFileIsReadOnlyUpToTheBound) {
    // 1 GiB of zeros (a sparse file) that the filter's open would read to the end.
    constexpr off_t kGiB = off_t{1} << 30;
    TempPath big("big");
    int fd = open(big.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, kGiB), 0);

    uint64_t asked = 0, given = 0, furthest = 0;
    wordmarc::convert::ReadAt counting = [&](uint8_t *buffer, size_t size,
                                             uint64_t offset) -> long {
        long n = static_cast<long>(pread(fd, buffer, size, static_cast<off_t>(offset)));
        asked += size;
        if (n > 0) {
            given += static_cast<uint64_t>(n);
            furthest = std::max<uint64_t>(furthest, offset + static_cast<uint64_t>(n));
        }
        return n;
    };
    wordmarc::convert::Verdict v;
    ASSERT_TRUE(
        wordmarc::convert::JudgeReader(counting, kGiB, wordmarc::convert::Printable::Latin1(), &v));
    EXPECT_EQ(v.level, Level::No);
    EXPECT_LE(asked, wordmarc::convert::kJudgedBytes);
    EXPECT_LE(furthest, wordmarc::convert::kJudgedBytes);
    EXPECT_EQ(given, wordmarc::convert::kJudgedBytes);
    close(fd);

    // The path the tool takes, measured by the kernel's count of bytes this
    // process has read.
    std::ifstream io("/proc/self/io");
    auto readChars = [] {
        std::ifstream stats("/proc/self/io");
        std::string key;
        uint64_t value = 0;
        while (stats >> key >> value)
            if (key == "rchar:") return value;
        return uint64_t{0};
    };
    if (!io) GTEST_SKIP() << "no /proc/self/io to count reads with";
    uint64_t before = readChars();
    std::string error;
    ASSERT_TRUE(
        wordmarc::convert::JudgePath(big.path, wordmarc::convert::Printable::Latin1(), &v, &error))
        << error;
    uint64_t read = readChars() - before;
    EXPECT_EQ(v.level, Level::No);
    // The bound, plus what reading /proc/self/io once more costs.
    EXPECT_LE(read, wordmarc::convert::kJudgedBytes + 4096) << read << " bytes read";
    EXPECT_FALSE(wordmarc::convert::ConvertibleInRecursiveBatch(big.path));
}

TEST(DetectFiles, WhatCannotBeJudgedSaysWhy) {
    TempPath fifo("fifo");
    ASSERT_EQ(mkfifo(fifo.path.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char *error;
    } cases[] = {
        {fifo.path, "not a regular file"},  // refused at once, not waited on for a writer
        {::testing::TempDir(), "is a directory"},
        {fifo.path + "-missing", "cannot open: No such file or directory"},
    };
    for (const Case &c : cases) {
        wordmarc::convert::Verdict v;
        std::string error;
        EXPECT_FALSE(wordmarc::convert::JudgePath(c.path, wordmarc::convert::Printable::Latin1(),
                                                  &v, &error));
        EXPECT_EQ(error, c.error) << c.path;
        EXPECT_FALSE(wordmarc::convert::ConvertibleInRecursiveBatch(c.path));
    }
}

TEST(DetectFiles, DocumentOnDiskIsConvertible) {
    TempPath doc("doc");
    Bytes bytes = Document({kSpacing, kHello});
    {
        std::ofstream out(doc.path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    wordmarc::convert::Verdict v;
    std::string error;
    ASSERT_TRUE(
        wordmarc::convert::JudgePath(doc.path, wordmarc::convert::Printable::Latin1(), &v, &error));
    EXPECT_EQ(v.level, Level::Certain);
    EXPECT_TRUE(wordmarc::convert::ConvertibleInRecursiveBatch(doc.path));
}

TEST(DetectGenerated, WellFormedDocumentsAreLikelyOrBetter) {
    CorpusFigures f = JudgeGeneratedCorpus(1, 2000);
    ASSERT_GT(f.wellFormed.total, 1990u) << "the generator should make documents the filter opens";
    EXPECT_GE(static_cast<double>(f.wellFormed.AtLeast(Level::Likely)),
              0.995 * static_cast<double>(f.wellFormed.total));
    std::string seeds;
    for (uint32_t s : f.belowLikely) seeds += " " + std::to_string(s);
    if (!seeds.empty()) std::printf("below likely:%s\n", seeds.c_str());
}

TEST(DetectGenerated, OtherSuitesDocumentsAreLikelyOrBetter) {
    const std::pair<const char *, Bytes> documents[] = {
        {"mixed, 1 paragraph", MixedDocument(1)},
        {"mixed, 500 paragraphs", MixedDocument(500)},
        {"text, 3 records of 60 bytes", TextDocument(3, 60)},
        {"text, 100 records of 1535 bytes", TextDocument(100, 1535)},
    };
    for (const auto &[name, bytes] : documents) {
        ASSERT_TRUE(FilterOpens(bytes)) << name;
        wordmarc::convert::Verdict v = Judge(bytes);
        EXPECT_GE(v.level, Level::Likely) << name << "\n" << Reasons(v);
    }
}

using wordmarc::convert::Damage;
using wordmarc::convert::FramingCheck;
using wordmarc::convert::FramingVerdict;

// The framing of `bytes` given to the check in pieces of `piece` bytes.
FramingVerdict Framing(const Bytes &bytes, size_t piece) {
    FramingCheck check;
    for (size_t at = 0; at < bytes.size(); at += piece)
        check.Take(bytes.data() + at, std::min(piece, bytes.size() - at));
    return check.Finish();
}

TEST(DetectFraming, EachDamageIsNamedWithItsPlace) {
    const Bytes doc = Cat({Record(Cat({kSpacing, kHello})), Record(Text(30))});
    const uint64_t end = doc.size();
    Bytes cut(doc.begin(), doc.end() - 3);
    const uint64_t lastRecord = Record(Cat({kSpacing, kHello})).size();
    struct Case {
        const char *name;
        Bytes bytes;
        Damage damage;
        uint64_t offset;
        const char *says;  // part of the reason
    };
    const Case cases[] = {
        {"intact", doc, Damage::None, 0, ""},
        {"empty", {}, Damage::None, 0, ""},
        {"cut inside the last record", cut, Damage::CutShort, lastRecord,
         "runs 3 bytes past the end"},
        {"cut between the length bytes", Cat({doc, {0}}), Damage::Trailing, end, "1 byte after"},
        {"zero padding", Cat({doc, Bytes(100, 0)}), Damage::Trailing, end, "100 bytes of padding"},
        {"^Z padding", Cat({doc, Bytes(7, 26)}), Damage::Trailing, end, "(byte 26)"},
        {"high byte above 5", Cat({doc, {6, 0}, Text(10)}), Damage::BadLength, end,
         "high byte 6 above 5"},
        {"length below 5", Cat({doc, {0, 3}, Text(10)}), Damage::BadLength, end,
         "record length 3 below 5"},
        {"padding that turns into text", Cat({doc, Bytes(8, 0), Text(3)}), Damage::BadLength, end,
         "record length 0 below 5"},
    };
    for (const Case &c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{2048}}) {
            FramingVerdict v = Framing(c.bytes, piece);
            EXPECT_EQ(v.damage, c.damage) << c.name << ", pieces of " << piece << ": " << v.reason;
            EXPECT_EQ(v.damaged(), c.damage != Damage::None) << c.name;
            if (c.damage == Damage::None) {
                EXPECT_EQ(v.reason, "") << c.name;
                continue;
            }
            EXPECT_EQ(v.offset, c.offset) << c.name;
            EXPECT_EQ(v.reason.rfind(wordmarc::convert::DamageName(c.damage), 0), 0u) << v.reason;
            EXPECT_NE(v.reason.find(c.says), std::string::npos) << c.name << ": " << v.reason;
            EXPECT_NE(v.reason.find("offset " + std::to_string(c.offset)), std::string::npos)
                << v.reason;
        }
    }
}

TEST(DetectFraming, GeneratedDocumentsAreIntact) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Bytes doc = GeneratedDocument(seed);
        FramingVerdict v = Framing(doc, 2048);
        EXPECT_FALSE(v.damaged()) << "seed " << seed << ": " << v.reason;
    }
}

// A HostFile over bytes in memory, read as the filter reads: any size at a
// time, seeking anywhere.
struct MemoryFile {
    HostFile file{};  // first
    const Bytes *bytes = nullptr;
    uint32_t position = 0;
    static MemoryFile *From(HostFile *f) { return reinterpret_cast<MemoryFile *>(f); }
    explicit MemoryFile(const Bytes &b) : bytes(&b) {
        file.read = [](HostFile *f, uint8_t *into, uint32_t size, uint32_t *count) -> int32_t {
            MemoryFile *self = From(f);
            uint32_t left = self->position < self->bytes->size()
                                ? static_cast<uint32_t>(self->bytes->size()) - self->position
                                : 0;
            *count = std::min(size, left);
            std::copy_n(self->bytes->data() + self->position, *count, into);
            self->position += *count;
            return 0;
        };
        file.seek = [](HostFile *f, int32_t, uint32_t offset) -> int32_t {
            From(f)->position = offset;
            return 0;
        };
        file.tell = [](HostFile *f, uint32_t *at) -> int32_t {
            *at = From(f)->position;
            return 0;
        };
    }
};

struct Collect : wordmarc::convert::ByteWatcher {
    Bytes seen;
    int restarts = 0;
    void Restart() override {
        seen.clear();
        ++restarts;
    }
    void Take(const uint8_t *data, size_t size) override {
        seen.insert(seen.end(), data, data + size);
    }
};

TEST(DetectFraming, WatchedFileSeesEveryByteOnceInOrder) {
    Bytes doc = Cat(
        {Record(Cat({kSpacing, kHello})), Record(Text(900)), Record(Text(700)), Record(Text(40))});
    // Reads as the filter makes them: on from the start, back to the start
    // (its open), ahead past bytes not read (a seek forward), back again (a
    // ruler re-read), then to the end; what is never read comes with ReadRest.
    struct Step {
        bool seek;
        uint32_t value;  // the offset of a seek, or the size of a read
    };
    const Step steps[] = {{false, 100}, {true, 0},  {false, 50},  {true, 1000}, {false, 30},
                          {true, 10},   {false, 5}, {true, 1500}, {false, 2048}};
    MemoryFile inner(doc);
    Collect collect;
    wordmarc::convert::WatchedFile watched(&inner.file, &collect);
    HostFile *f = watched.hostFile();
    uint8_t buffer[2048];
    for (const Step &step : steps) {
        uint32_t count = 0;
        if (step.seek)
            ASSERT_EQ(f->seek(f, 0, step.value), 0);
        else
            ASSERT_EQ(f->read(f, buffer, step.value, &count), 0);
        // The reader's own position is kept whatever the watcher read.
        uint32_t position = 0;
        ASSERT_EQ(f->tell(f, &position), 0);
        ASSERT_EQ(position, inner.position);
    }
    // The last read stopped at 1500 + 2048 > the end: the watcher has all.
    EXPECT_EQ(collect.seen, doc);
    ASSERT_TRUE(watched.ReadRest());
    EXPECT_EQ(collect.seen, doc);
    EXPECT_EQ(collect.restarts, 1);
    EXPECT_FALSE(watched.Framing().damaged()) << watched.Framing().reason;

    // Stopped early: ReadRest brings the rest, and the framing covers it.
    Bytes padded = Cat({doc, Bytes(12, 0)});
    MemoryFile inner2(padded);
    Collect again;
    wordmarc::convert::WatchedFile early(&inner2.file, &again);
    uint32_t count = 0;
    ASSERT_EQ(early.hostFile()->read(early.hostFile(), buffer, 64, &count), 0);
    EXPECT_EQ(again.seen.size(), 64u);
    ASSERT_TRUE(early.ReadRest());
    EXPECT_EQ(again.seen, padded);
    EXPECT_EQ(early.Framing().damage, Damage::Trailing);
}

}  // namespace
}  // namespace wordmarc::test
