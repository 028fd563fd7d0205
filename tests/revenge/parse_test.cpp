// SPDX-License-Identifier: MIT
// libwordmarc-revenge through its public interface, on the examples and on
// input that is not a WordMARC document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/revenge_recorder.h"
#include "wordmarc/revenge.h"

namespace wordmarc::test {
namespace {

using Document = WordMarcDocument;

std::vector<unsigned char> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> ReadExample(const std::string &name) {
    return ReadFile(std::string(WORDMARC_EXAMPLES_DIR) + "/" + name);
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Parse, TheLetterComesOutWholeWithItsAttributes) {
    std::vector<unsigned char> bytes = ReadExample("letter.wmc");
    librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
    RevengeRecorder recorder;
    ASSERT_EQ(Document::parse(&input, &recorder), Document::Result::Ok);
    EXPECT_EQ(recorder.fault(), "");
    EXPECT_TRUE(recorder.complete());
    std::vector<std::string> body = recorder.BodyLines();
    // The address, indented 44 columns, with the default stops from there.
    EXPECT_TRUE(Has(body,
                    "openParagraph fo:line-height=100.0000% fo:margin-left=4.4000in "
                    "style:tab-stops=[{style:position=0.4000in style:type=left} "
                    "{style:position=1.2000in style:type=left} "
                    "{style:position=2.0000in style:type=left}]"));
    EXPECT_TRUE(Has(body, "openSpan fo:font-weight=bold"));
    EXPECT_TRUE(Has(body, "insertText \"delighted\""));
}

TEST(Parse, ADamagedTailStillEndsTheDocument) {
    std::vector<unsigned char> bytes = ReadExample("report.wmc");
    ASSERT_GT(bytes.size(), 100u);
    // Cut inside records, at the first bytes and at the last.
    for (size_t size : {size_t{7}, bytes.size() / 2, bytes.size() - 1}) {
        librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(size));
        RevengeRecorder recorder;
        Document::Result result = Document::parse(&input, &recorder);
        if (result == Document::Result::NotWordMarc) {
            EXPECT_TRUE(recorder.lines().empty()) << size;
            continue;
        }
        // Cut inside a record: the whole of what was read, and said to be
        // damaged.
        EXPECT_EQ(result, Document::Result::Damaged) << size;
        EXPECT_EQ(recorder.fault(), "") << size;
        EXPECT_TRUE(recorder.complete()) << size;
    }
}

TEST(Parse, DamageIsToldAndIntactDocumentsAreOk) {
    std::vector<unsigned char> report = ReadExample("report.wmc");
    ASSERT_GT(report.size(), 300u);
    std::vector<unsigned char> cut(report.begin(), report.begin() + 300);
    std::vector<unsigned char> padded = report;
    padded.insert(padded.end(), 40, 0);  // a disk block's padding after the last record
    std::vector<unsigned char> badLength = report;
    badLength.insert(badLength.end(), {9, 0, 'A', 'B', 'C', 'D', 'E'});  // high byte above 5
    struct Case {
        const char *name;
        const std::vector<unsigned char> *bytes;
        Document::Result want;
    };
    std::vector<unsigned char> letter = ReadExample("letter.wmc");
    std::vector<unsigned char> table = ReadExample("table.wmc");
    const Case cases[] = {
        {"report", &report, Document::Result::Ok},
        {"letter", &letter, Document::Result::Ok},
        {"table", &table, Document::Result::Ok},
        {"cut", &cut, Document::Result::Damaged},
        {"padded", &padded, Document::Result::Damaged},
        {"bad length", &badLength, Document::Result::Damaged},
    };
    for (const Case &c : cases) {
        librevenge::RVNGStringStream input(c.bytes->data(), static_cast<unsigned>(c.bytes->size()));
        RevengeRecorder recorder;
        EXPECT_EQ(Document::parse(&input, &recorder), c.want) << c.name;
        EXPECT_TRUE(recorder.complete()) << c.name;
        // The text read is delivered whole, damaged or not.
        EXPECT_NE(recorder.lines().size(), 0u) << c.name;
    }
}

TEST(Parse, RefusalsCallNothing) {
    std::vector<unsigned char> letter = ReadExample("letter.wmc");
    const unsigned char junk[] = "This is plain text, not a WordMARC document.\n";
    struct Refusal {
        const char *name;
        const unsigned char *data;
        unsigned size;
        const char *encoding;
        Document::Result result;
    } refusals[] = {
        {"not WordMARC", junk, sizeof junk - 1, "ISO-8859-1", Document::Result::NotWordMarc},
        {"empty", junk, 0, "ISO-8859-1", Document::Result::NotWordMarc},
        {"unknown set", letter.data(), static_cast<unsigned>(letter.size()), "NO-SUCH-SET",
         Document::Result::BadEncoding},
        {"no set name", letter.data(), static_cast<unsigned>(letter.size()), "",
         Document::Result::BadEncoding},
        {"multi-byte set", letter.data(), static_cast<unsigned>(letter.size()), "UTF-8",
         Document::Result::BadEncoding},
    };
    for (const Refusal &r : refusals) {
        librevenge::RVNGStringStream input(r.data, r.size);
        RevengeRecorder recorder;
        ParseOptions options;
        options.encoding = r.encoding;
        EXPECT_EQ(Document::parse(&input, &recorder, options), r.result) << r.name;
        EXPECT_TRUE(recorder.lines().empty()) << r.name;
    }
    RevengeRecorder recorder;
    EXPECT_EQ(Document::parse(nullptr, &recorder), Document::Result::StreamError);
    librevenge::RVNGStringStream input(letter.data(), static_cast<unsigned>(letter.size()));
    EXPECT_EQ(Document::parse(&input, nullptr), Document::Result::StreamError);
}

// A stream that reads but cannot be positioned once it has moved, as a
// pipe would be.
class NoSeekStream : public librevenge::RVNGStringStream {
public:
    using RVNGStringStream::RVNGStringStream;
    int seek(long offset, librevenge::RVNG_SEEK_TYPE type) override {
        if (type == librevenge::RVNG_SEEK_SET && offset == tell()) return 0;
        return -1;
    }
};

TEST(Parse, ASeekThatFailsIsAStreamError) {
    // The aligned tabs make the filter look ahead and go back; over many
    // rows it goes back across the 2048 bytes it holds, which needs a seek.
    std::vector<unsigned char> table = ReadExample("table.wmc"), bytes;
    for (int i = 0; i < 200; ++i) bytes.insert(bytes.end(), table.begin(), table.end());
    NoSeekStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
    RevengeRecorder recorder;
    EXPECT_EQ(Document::parse(&input, &recorder), Document::Result::StreamError);
    EXPECT_EQ(recorder.fault(), "");
    EXPECT_TRUE(recorder.complete());
}

// A stream over the bytes whose reads go wrong from byte `from` on, in the
// way `fault` says: no bytes (a failed read), an exception, or reads of at
// most `from` bytes at a time everywhere (short reads, which are no fault).
enum class ReadFault { NoBytes, Throws, ShortReads };
class FaultyStream : public librevenge::RVNGStringStream {
public:
    FaultyStream(const std::vector<unsigned char> &bytes, long from, ReadFault fault)
        : RVNGStringStream(bytes.data(), static_cast<unsigned>(bytes.size())),
          from_(from),
          fault_(fault) {}
    const unsigned char *read(unsigned long size, unsigned long &got) override {
        got = 0;
        if (fault_ == ReadFault::ShortReads)
            return RVNGStringStream::read(std::min<unsigned long>(size, from_), got);
        if (tell() >= from_) {
            if (fault_ == ReadFault::Throws) throw std::runtime_error("the disk went away");
            return nullptr;
        }
        return RVNGStringStream::read(std::min<unsigned long>(size, from_ - tell()), got);
    }

private:
    long from_;
    ReadFault fault_;
};

TEST(Parse, AReadThatFailsIsAStreamErrorAndShortReadsAreNot) {
    // A document long enough to fail well after the open has read its start.
    std::vector<unsigned char> letter = ReadExample("letter.wmc"), bytes;
    for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), letter.begin(), letter.end());
    librevenge::RVNGStringStream whole(bytes.data(), static_cast<unsigned>(bytes.size()));
    RevengeRecorder want;
    ASSERT_EQ(Document::parse(&whole, &want), Document::Result::Ok);
    constexpr long kFrom = 6000;
    ASSERT_GT(bytes.size(), static_cast<size_t>(kFrom));

    FaultyStream failing(bytes, kFrom, ReadFault::NoBytes);
    RevengeRecorder cut;
    EXPECT_EQ(Document::parse(&failing, &cut), Document::Result::StreamError);
    EXPECT_EQ(cut.fault(), "");
    EXPECT_TRUE(cut.complete());
    EXPECT_LT(cut.lines().size(), want.lines().size());

    FaultyStream short_reads(bytes, 7, ReadFault::ShortReads);
    RevengeRecorder same;
    EXPECT_EQ(Document::parse(&short_reads, &same), Document::Result::Ok);
    EXPECT_EQ(same.lines(), want.lines());
}

// A consumer that throws at its first text.
class ThrowingRecorder : public RevengeRecorder {
public:
    void insertText(const librevenge::RVNGString &) override {
        ++calls;
        throw std::runtime_error("the consumer gave up");
    }
    int calls = 0;
};

TEST(Parse, ExceptionsFromTheStreamOrTheConsumerComeOutOfParse) {
    std::vector<unsigned char> bytes = ReadExample("letter.wmc");
    FaultyStream throwing(bytes, 300, ReadFault::Throws);
    RevengeRecorder recorder;
    EXPECT_THROW(
        {
            try {
                Document::parse(&throwing, &recorder);
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "the disk went away");
                throw;
            }
        },
        std::runtime_error);

    librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
    ThrowingRecorder consumer;
    EXPECT_THROW(Document::parse(&input, &consumer), std::runtime_error);
    // Nothing more reached it after the first exception.
    EXPECT_EQ(consumer.calls, 1);
    // The next parse on the thread is not disturbed by the last one.
    librevenge::RVNGStringStream again(bytes.data(), static_cast<unsigned>(bytes.size()));
    RevengeRecorder after;
    EXPECT_EQ(Document::parse(&again, &after), Document::Result::Ok);
}

TEST(IsSupported, GivesProbesVerdictWithoutMovingTheStream) {
    std::vector<unsigned char> letter = ReadExample("letter.wmc");
    // A binary file that the filter's open accepts by a chance escape: the
    // framing says it is not WordMARC, as probe does.
    std::vector<unsigned char> blob = ReadFile(WORDMARC_TEST_DATA_DIR "/binary-with-escape.bin");
    const unsigned char junk[] = "plain text";
    librevenge::RVNGStringStream wm(letter.data(), static_cast<unsigned>(letter.size()));
    librevenge::RVNGStringStream binary(blob.data(), static_cast<unsigned>(blob.size()));
    librevenge::RVNGStringStream text(junk, sizeof junk - 1);
    for (librevenge::RVNGStringStream *s : {&wm, &binary, &text})
        s->seek(5, librevenge::RVNG_SEEK_SET);
    EXPECT_EQ(Document::isSupported(&wm), Document::Confidence::Excellent);
    EXPECT_EQ(Document::isSupported(&binary), Document::Confidence::NotSupported);
    EXPECT_EQ(Document::isSupported(&text), Document::Confidence::NotSupported);
    for (librevenge::RVNGStringStream *s : {&wm, &binary, &text}) EXPECT_EQ(s->tell(), 5);
    EXPECT_EQ(Document::isSupported(nullptr), Document::Confidence::NotSupported);
}

// A sentinel no call of the library gives: it shows what was left alone.
const char *const kUntouched = "untouched";

// Details as a caller leaves them before a call, with every field set.
DocumentDetails Prefilled(uint32_t size = sizeof(DocumentDetails)) {
    DocumentDetails d;
    d.size = size;
    d.flags = 0xFFFFFFFFu;
    d.suggestedCharset = kUntouched;
    return d;
}

std::string Suggested(const DocumentDetails &d) {
    return d.suggestedCharset ? d.suggestedCharset : "(none)";
}

TEST(IsSupported, SaysWhenTheDocumentNeedsACharacterSet) {
    struct Case {
        const char *name;
        std::string path;
        Document::Confidence confidence;
        uint32_t flags;
        const char *suggested;
    } cases[] = {
        {"latin-1 letter", std::string(WORDMARC_EXAMPLES_DIR) + "/letter.wmc",
         Document::Confidence::Excellent, 0, "(none)"},
        // The level follows the share of text ISO-8859-1 shows as characters.
        {"windows quotes", WORDMARC_GENERATED_DIR "/cp1252.wmc", Document::Confidence::Supported,
         NeedsCharset, "CP1252"},
        // CP1252 leaves 0x81 and 0x90 undefined: the first set that shows
        // every byte as a character is the DOS one.
        {"dos accents", WORDMARC_GENERATED_DIR "/cp437.wmc", Document::Confidence::Excellent,
         NeedsCharset, "CP437"},
        {"plain text", WORDMARC_TEST_DATA_DIR "/plain.txt", Document::Confidence::NotSupported, 0,
         "(none)"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> bytes = ReadFile(c.path);
        ASSERT_FALSE(bytes.empty()) << c.path;
        librevenge::RVNGStringStream input(bytes.data(), static_cast<unsigned>(bytes.size()));
        input.seek(3, librevenge::RVNG_SEEK_SET);
        DocumentDetails details = Prefilled();
        EXPECT_EQ(Document::isSupported(&input, &details), c.confidence) << c.name;
        EXPECT_EQ(details.flags, c.flags) << c.name;
        EXPECT_EQ(Suggested(details), c.suggested) << c.name;
        EXPECT_EQ(input.tell(), 3) << c.name;
        // Without details the verdict is the same.
        EXPECT_EQ(Document::isSupported(&input), c.confidence) << c.name;
    }
    DocumentDetails details = Prefilled();
    EXPECT_EQ(Document::isSupported(nullptr, &details), Document::Confidence::NotSupported);
    EXPECT_EQ(details.flags, 0u);
}

TEST(Parse, SaysWhenTheChosenSetLeftBytesUndefined) {
    std::vector<unsigned char> quotes = ReadFile(WORDMARC_GENERATED_DIR "/cp1252.wmc");
    std::vector<unsigned char> letter = ReadExample("letter.wmc");
    ASSERT_FALSE(quotes.empty());
    struct Case {
        const char *name;
        const std::vector<unsigned char> *bytes;
        const char *encoding;
        uint32_t flags;
        const char *suggested;
    } cases[] = {
        {"quotes in latin-1", &quotes, nullptr, NeedsCharset, "CP1252"},
        {"quotes in their own set", &quotes, "CP1252", 0, "(none)"},
        // The pound sign is no ASCII; every set offered shows it.
        {"letter in ascii", &letter, "ASCII", NeedsCharset, "CP1252"},
        {"letter in latin-1", &letter, "ISO-8859-1", 0, "(none)"},
    };
    for (const Case &c : cases) {
        librevenge::RVNGStringStream input(c.bytes->data(), static_cast<unsigned>(c.bytes->size()));
        RevengeRecorder recorder;
        ParseOptions options;
        options.encoding = c.encoding;
        DocumentDetails details = Prefilled();
        EXPECT_EQ(Document::parse(&input, &recorder, options, &details), Document::Result::Ok)
            << c.name;
        EXPECT_TRUE(recorder.complete()) << c.name;
        EXPECT_EQ(details.flags, c.flags) << c.name;
        EXPECT_EQ(Suggested(details), c.suggested) << c.name;
    }
    // Nothing read, nothing found.
    const unsigned char junk[] = "plain text";
    librevenge::RVNGStringStream input(junk, sizeof junk - 1);
    RevengeRecorder recorder;
    DocumentDetails details = Prefilled();
    EXPECT_EQ(Document::parse(&input, &recorder, ParseOptions(), &details),
              Document::Result::NotWordMarc);
    EXPECT_EQ(details.flags, 0u);
}

// A caller built against an older, shorter structure: the library reads
// and writes only what its size covers.
TEST(Abi, FieldsBeyondTheCallersSizeAreLeftAlone) {
    std::vector<unsigned char> quotes = ReadFile(WORDMARC_GENERATED_DIR "/cp1252.wmc");
    ASSERT_FALSE(quotes.empty());
    struct Case {
        const char *name;
        uint32_t optionsSize;
        Document::Result result;
    } options[] = {
        {"whole options", sizeof(ParseOptions), Document::Result::BadEncoding},
        {"options up to the page size", offsetof(ParseOptions, encoding), Document::Result::Ok},
        {"no options at all", 0, Document::Result::Ok},
    };
    for (const Case &c : options) {
        librevenge::RVNGStringStream input(quotes.data(), static_cast<unsigned>(quotes.size()));
        RevengeRecorder recorder;
        ParseOptions o;
        o.size = c.optionsSize;
        o.encoding = "NO-SUCH-SET";  // read only when the size covers it
        EXPECT_EQ(Document::parse(&input, &recorder, o), c.result) << c.name;
    }
    struct Short {
        const char *name;
        uint32_t size;
        uint32_t flags;
        const char *suggested;
    } details[] = {
        {"whole details", sizeof(DocumentDetails), NeedsCharset, "CP1252"},
        {"details up to the flags", offsetof(DocumentDetails, suggestedCharset), NeedsCharset,
         kUntouched},
        {"details of no field", offsetof(DocumentDetails, flags), 0xFFFFFFFFu, kUntouched},
    };
    for (const Short &c : details) {
        librevenge::RVNGStringStream input(quotes.data(), static_cast<unsigned>(quotes.size()));
        RevengeRecorder recorder;
        DocumentDetails d = Prefilled(c.size);
        EXPECT_EQ(Document::parse(&input, &recorder, ParseOptions(), &d), Document::Result::Ok);
        EXPECT_EQ(d.flags, c.flags) << c.name;
        EXPECT_EQ(Suggested(d), c.suggested) << c.name;
    }
}

}  // namespace
}  // namespace wordmarc::test
