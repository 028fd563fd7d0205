// SPDX-License-Identifier: MIT
// Building the generated documents: records framed as the format wants them,
// a format block first, then paragraphs that each end their own record.
#include "bench/documents.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace wordmarc::bench {

namespace {

constexpr std::size_t kMaxRecordData = 1531;  // a length of 1535 at most
constexpr uint8_t kEscape = 27;
constexpr uint8_t kParagraphEnd = 13;
constexpr uint8_t kTab = 9;
constexpr uint8_t kAlignedTab = 8;

// A small fixed-seed generator: the same documents in every run.
class Random {
public:
    explicit Random(uint32_t seed) : state_(0x9E3779B97F4A7C15ull + seed * 0x100000001B3ull) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 32);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t state_;
};

// Collects units (single text bytes or whole escape sequences) into records,
// starting a new record when the next unit would not fit.
class RecordWriter {
public:
    void Unit(std::initializer_list<uint8_t> bytes) { Unit(bytes.begin(), bytes.size()); }
    void Unit(const uint8_t *bytes, std::size_t n) {
        if (record_.size() + n > kMaxRecordData) Close();
        record_.insert(record_.end(), bytes, bytes + n);
    }
    void Text(const std::string &text) {
        for (char c : text) {
            uint8_t byte = static_cast<uint8_t>(c);
            Unit(&byte, 1);
        }
    }
    // A paragraph end is the last data byte of its record, so a host that
    // stops there resumes at the next record's length.
    void EndParagraph() {
        Unit({kParagraphEnd});
        Close();
    }
    // A format block fills a record of its own: its sub-blocks run to the
    // record's end.
    void FormatBlock(const std::vector<uint8_t> &subBlocks) {
        Close();
        std::size_t after = 3 + subBlocks.size();  // code, two unused bytes, sub-blocks
        record_ = {kEscape, static_cast<uint8_t>(std::min<std::size_t>(after, 255)), 2, 0, 0};
        record_.insert(record_.end(), subBlocks.begin(), subBlocks.end());
        Close();
    }
    void Close() {
        if (record_.empty()) return;
        std::size_t length = record_.size() + 4;
        out_.push_back(static_cast<uint8_t>(length >> 8));
        out_.push_back(static_cast<uint8_t>(length & 0xFF));
        out_.insert(out_.end(), record_.begin(), record_.end());
        out_.push_back(0);  // trailer, never examined
        out_.push_back(0);
        record_.clear();
    }
    std::size_t Size() const { return out_.size() + record_.size(); }
    std::vector<uint8_t> Finish() {
        Close();
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    std::vector<uint8_t> record_;
};

const char *const kWords[] = {
    "the",       "of",         "and",        "archive",   "catalogue",
    "record",    "volume",     "library",    "subject",   "index",
    "entry",     "title",      "author",     "published", "edition",
    "reference", "collection", "manuscript", "letters",   "correspondence",
    "committee", "minutes",    "report",     "annual",    "parish",
    "register",  "map",        "survey",     "estate",    "deeds",
    "caf\xE9",   "na\xEFve",   "M\xFCller",  "\xE9t\xE9", "Stra\337en",
    "se\xF1or",  "1984",       "p.",         "12",        "(see",
    "also)",     "-",          "etc.",
};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string Word(Random &random) { return kWords[random.Below(kWordCount)]; }

// Spacing in half-lines: sub-block 8, two unused bytes, then the value.
const std::vector<uint8_t> kSpacingBlock = {8, 0, 0, 2};

std::vector<uint8_t> Ruler(std::initializer_list<uint16_t> columns) {
    std::vector<uint8_t> block = {1, static_cast<uint8_t>(columns.size())};
    for (uint16_t column : columns) {
        block.push_back(static_cast<uint8_t>(column >> 8));
        block.push_back(static_cast<uint8_t>(column & 0xFF));
    }
    return block;
}

void PlainParagraph(RecordWriter &out, Random &random) {
    uint32_t words = 30 + random.Below(120);
    std::string text;
    for (uint32_t i = 0; i < words; ++i) {
        if (i != 0) text += ' ';
        text += Word(random);
    }
    text += '.';
    out.Text(text);
    out.EndParagraph();
}

// Every word is wrapped in or mixed with an escape sequence: attribute 4 on
// and off, a flagged character (code 7), a single character (code 16), a
// marked character (code 6), a short run under attribute 11 (code 8), or
// none.
constexpr uint32_t kAttributeMixes = 6;

void AttributeWord(RecordWriter &out, const std::string &word, uint32_t mix) {
    auto ch = static_cast<uint8_t>(word[0]);
    switch (mix) {
    case 0:
        out.Unit({kEscape, 2, 4, 0});
        out.Text(word);
        out.Unit({kEscape, 2, 5, 0});
        break;
    case 1:
        out.Unit({kEscape, 3, 7, 0x40, ch});
        out.Text(word.substr(1));
        break;
    case 2:
        out.Unit({kEscape, 2, 16, ch});
        out.Text(word.substr(1));
        break;
    case 3:
        out.Unit({kEscape, 3, 6, 1, ch});
        out.Text(word.substr(1));
        break;
    case 4: {
        std::vector<uint8_t> run = {kEscape, static_cast<uint8_t>(2 + word.size()), 8, 3};
        run.insert(run.end(), word.begin(), word.end());
        out.Unit(run.data(), run.size());
        break;
    }
    default: out.Text(word); break;
    }
    out.Text(" ");
}

// Each word takes a mix chosen afresh: the escape kinds follow one another
// at random.
void AttributeParagraph(RecordWriter &out, Random &random) {
    uint32_t words = 20 + random.Below(60);
    for (uint32_t i = 0; i < words; ++i) {
        std::string word = Word(random);
        AttributeWord(out, word, random.Below(kAttributeMixes));
    }
    out.EndParagraph();
}

// The same mixes in runs of 2 to 12 words that take the same one, as a
// writer marks a phrase or a passage: the escape kinds come in runs.
void AttributeRunParagraph(RecordWriter &out, Random &random) {
    uint32_t words = 20 + random.Below(60);
    uint32_t mix = 0;
    uint32_t left = 0;
    for (uint32_t i = 0; i < words; ++i) {
        if (left == 0) {
            mix = random.Below(kAttributeMixes);
            left = 2 + random.Below(11);
        }
        --left;
        std::string word = Word(random);
        AttributeWord(out, word, mix);
    }
    out.EndParagraph();
}

// A row: a name, a plain tab, a code, then two amounts each behind an
// aligned tab.
void TableRow(RecordWriter &out, Random &random) {
    std::string row = Word(random) + " " + Word(random);
    row += static_cast<char>(kTab);
    row += "N" + std::to_string(random.Below(10000));
    row += static_cast<char>(kAlignedTab);
    row += std::to_string(random.Below(100000)) + "." + std::to_string(10 + random.Below(90));
    row += static_cast<char>(kAlignedTab);
    row += std::to_string(random.Below(1000)) + "," + std::to_string(random.Below(10));
    row += static_cast<char>(kTab);
    row += Word(random);
    out.Text(row);
    out.EndParagraph();
}

// Words with nothing between them but spaces, never ending the paragraph.
void OneParagraphPart(RecordWriter &out, Random &random) {
    std::string text;
    for (int i = 0; i < 64; ++i) text += Word(random) + ' ';
    out.Text(text);
}

// Short figures behind tabs, mostly aligned ones, on one line that never ends.
void AllTabsPart(RecordWriter &out, Random &random) {
    std::string text;
    for (int i = 0; i < 64; ++i) {
        text += static_cast<char>(random.Below(4) == 0 ? kTab : kAlignedTab);
        text += std::to_string(random.Below(1000)) + "." + std::to_string(random.Below(10));
    }
    out.Text(text);
}

// A paragraph under a ruler whose stops no paragraph before had: the
// stops count up through the columns as the paragraphs go on.
void RulerEachParagraph(RecordWriter &out, uint32_t &count, Random &random) {
    ++count;
    auto a = static_cast<uint16_t>(1 + count % 250);
    auto b = static_cast<uint16_t>(251 + count / 250 % 250);
    auto c = static_cast<uint16_t>(501 + count / 62500 % 250);
    out.FormatBlock(Ruler({a, b, c}));
    out.Text(Word(random) + static_cast<char>(kTab) + Word(random));
    out.EndParagraph();
}

// Each byte of text behind an escape that switches attributes: bold on,
// underline and italic for one character, overstrike for one, a lowered
// run of one, bold off, in turn.
void EveryBytePart(RecordWriter &out, uint32_t &count, Random &random) {
    for (char c : Word(random) + ' ') {
        auto ch = static_cast<uint8_t>(c);
        switch (count++ % 5) {
        case 0: out.Unit({kEscape, 2, 4, 0, ch}); break;
        case 1: out.Unit({kEscape, 3, 7, 0x60, ch}); break;
        case 2: out.Unit({kEscape, 3, 6, 1, ch}); break;
        case 3: out.Unit({kEscape, 3, 8, 3, ch}); break;
        default: out.Unit({kEscape, 2, 5, 0, ch}); break;
        }
    }
}

void RulerParagraph(RecordWriter &out, Random &random) {
    auto left = static_cast<uint16_t>(5 + random.Below(5));
    out.FormatBlock(Ruler({left, 20, 30, 40, 50, 60, 70}));
    PlainParagraph(out, random);
}

}  // namespace

const DocumentKind kAllKinds[9] = {
    DocumentKind::kPlain,   DocumentKind::kAttributes, DocumentKind::kAttributeRuns,
    DocumentKind::kTables,  DocumentKind::kRulers,     DocumentKind::kOneParagraph,
    DocumentKind::kAllTabs, DocumentKind::kRulerEach,  DocumentKind::kEveryByte,
};

const char *KindName(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::kPlain: return "plain";
    case DocumentKind::kAttributes: return "attributes";
    case DocumentKind::kAttributeRuns: return "attribute-runs";
    case DocumentKind::kTables: return "tables";
    case DocumentKind::kRulers: return "rulers";
    case DocumentKind::kOneParagraph: return "one-paragraph";
    case DocumentKind::kAllTabs: return "all-tabs";
    case DocumentKind::kRulerEach: return "ruler-each";
    case DocumentKind::kEveryByte: return "every-byte";
    }
    return "?";
}

bool ParseKind(const std::string &name, DocumentKind *kind) {
    for (DocumentKind k : kAllKinds) {
        if (name == KindName(k)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

bool ParseSize(const std::string &text, std::size_t *size) {
    char *end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) return false;
    std::string suffix(end);
    if (suffix == "K")
        value *= 1024;
    else if (suffix == "M")
        value *= 1024 * 1024;
    else if (!suffix.empty())
        return false;
    *size = static_cast<std::size_t>(value);
    return value > 0;
}

bool StopsAtEveryBreak(DocumentKind kind) { return kind == DocumentKind::kRulers; }

std::vector<uint8_t> MakeDocument(DocumentKind kind, std::size_t size, uint32_t seed) {
    Random random(seed);
    RecordWriter out;
    switch (kind) {
    case DocumentKind::kTables:
    case DocumentKind::kAllTabs: {
        // Alignment characters for the stops: sub-block 7, pairs of an
        // unused byte and the character.
        std::vector<uint8_t> blocks = Ruler({24, 36, 52, 68});
        const uint8_t align[] = {7, 4, 0, '.', 0, '.', 0, '.', 0, ','};
        blocks.insert(blocks.end(), std::begin(align), std::end(align));
        blocks.insert(blocks.end(), kSpacingBlock.begin(), kSpacingBlock.end());
        out.FormatBlock(blocks);
        break;
    }
    case DocumentKind::kRulers:
    case DocumentKind::kRulerEach: break;  // every paragraph brings its own format block
    default: out.FormatBlock(kSpacingBlock); break;
    }
    uint32_t count = 0;
    while (out.Size() < size) {
        switch (kind) {
        case DocumentKind::kPlain: PlainParagraph(out, random); break;
        case DocumentKind::kAttributes: AttributeParagraph(out, random); break;
        case DocumentKind::kAttributeRuns: AttributeRunParagraph(out, random); break;
        case DocumentKind::kTables: TableRow(out, random); break;
        case DocumentKind::kRulers: RulerParagraph(out, random); break;
        case DocumentKind::kOneParagraph: OneParagraphPart(out, random); break;
        case DocumentKind::kAllTabs: AllTabsPart(out, random); break;
        case DocumentKind::kRulerEach: RulerEachParagraph(out, count, random); break;
        case DocumentKind::kEveryByte: EveryBytePart(out, count, random); break;
        }
    }
    // The shapes of one paragraph end it once, at the end.
    if (kind == DocumentKind::kOneParagraph || kind == DocumentKind::kAllTabs ||
        kind == DocumentKind::kEveryByte)
        out.EndParagraph();
    return out.Finish();
}

std::string PlainTextOf(const std::vector<uint8_t> &document) {
    std::string text;
    text.reserve(document.size());
    std::size_t at = 0;
    while (at + 2 <= document.size()) {
        std::size_t length = (std::size_t{document[at]} << 8) | document[at + 1];
        std::size_t dataEnd = std::min(at + length - 2, document.size());
        // Records that begin with an escape hold a format block: no text.
        if (at + 2 < dataEnd && document[at + 2] != kEscape) {
            for (std::size_t i = at + 2; i < dataEnd; ++i) {
                uint8_t byte = document[i];
                text += byte == kParagraphEnd ? '\n' : static_cast<char>(byte);
            }
        }
        at += length;
    }
    return text;
}

}  // namespace wordmarc::bench

namespace wordmarc::bench {

std::size_t CountEscapes(const std::vector<uint8_t> &document) {
    std::size_t escapes = 0;
    std::size_t at = 0;
    while (at + 2 <= document.size()) {
        std::size_t length = (std::size_t{document[at]} << 8) | document[at + 1];
        std::size_t dataEnd = std::min(at + length - 2, document.size());
        // The generator writes an escape's count as the bytes after its
        // count byte, so the next token lies count + 1 bytes on.
        for (std::size_t i = at + 2; i < dataEnd;) {
            if (document[i] == kEscape && i + 1 < dataEnd) {
                ++escapes;
                i += std::size_t{document[i + 1]} + 2;
            } else {
                ++i;
            }
        }
        at += length;
    }
    return escapes;
}

}  // namespace wordmarc::bench
