// SPDX-License-Identifier: MIT
#include "convert/metadata/metadata.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "convert/common/distinct_count.h"
#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "convert/common/json.h"
#include "convert/common/paths.h"
#include "convert/common/sha256.h"
#include "convert/driver/document.h"
#include "convert/driver/host_file.h"
#include "convert/page/layout.h"
#include "convert/render/printable.h"
#include "convert/render/text_renderer.h"

namespace wordmarc::convert {

namespace {

// The name standard input is given: it has no file name for Tika's
// resourceName.
constexpr const char *kStandardInputName = "-";

constexpr const char *kWordMarcType = "application/x-wordmarc";
constexpr const char *kUnknownType = "application/octet-stream";
constexpr uint16_t kSpace = 32;
constexpr int kAttributeIds = 13;  // ids run from 2 to 12

// The names the reference host gives the attribute ids it knows.
const char *AttributeName(int id) {
    switch (id) {
    case 2: return "underline";
    case 3: return "italic";
    case 4: return "bold";
    case 10: return "superscript";
    case 11: return "subscript";
    case 12: return "overstrike";
    default: return nullptr;
    }
}

// Counts what the filter reports, reading to the end of the document.
class CountingSink : public Sink {
public:
    explicit CountingSink(const CharTable &chars) {
        int low = -1, high = -1, runs = 0;
        for (size_t b = 0; b < undefined_.size(); ++b) {
            undefined_[b] = chars.Text(static_cast<uint16_t>(b)).undefined ? 1 : 0;
            if (!undefined_[b]) continue;
            if (high != static_cast<int>(b) - 1) ++runs;
            if (low < 0) low = static_cast<int>(b);
            high = static_cast<int>(b);
        }
        anyUndefined_ = runs > 0;
        undefinedRange_ = runs == 1;
        if (undefinedRange_) {
            undefinedLow_ = static_cast<uint8_t>(low);
            undefinedSpan_ = static_cast<uint8_t>(high - low);
        }
    }
    void OnChar(uint16_t character) override { Char(character); }
    // The characters of a run, as OnChar would take them one by one: a
    // word ends at each blank that follows a character of a word.
    void Run(const uint8_t *chars, uint32_t count) {
        if (count == 0) return;
        facts.characters += count;
        // A word ends at a blank after a character that is not one.  Whole
        // blocks are counted by BlockEnds, the rest byte by byte.
        uint32_t ended = inWord_ && chars[0] == kSpace;
        uint32_t i = 1;
        for (; count - i >= kCountBlock; i += kCountBlock) ended += BlockEnds(chars + i);
        for (; i < count; ++i)
            ended += static_cast<uint32_t>(chars[i] == kSpace) &
                     static_cast<uint32_t>(chars[i - 1] != kSpace);
        if (undefinedRange_) {
            // The undefined values of most sets are one range (128 to 159
            // in ISO-8859-1, 128 to 255 in ASCII): counted by a compare.
            uint32_t unmapped = 0;
            uint32_t k = 0;
            for (; count - k >= kCountBlock; k += kCountBlock)
                unmapped += BlockUndefined(chars + k);
            for (; k < count; ++k)
                unmapped += static_cast<uint8_t>(chars[k] - undefinedLow_) <= undefinedSpan_;
            facts.unmapped += unmapped;
        } else if (anyUndefined_) {
            unsigned long long unmapped = 0;
            for (uint32_t k = 0; k < count; ++k) unmapped += undefined_[chars[k]];
            facts.unmapped += unmapped;
        }
        if (ended) {
            facts.words += ended;
            paragraphHasWord_ = true;
        }
        inWord_ = chars[count - 1] != kSpace;
    }
    // Alone (meta), the counter takes runs with its own routines.
    SoCharRoutine CharRoutine() override { return &FastChar; }
    SoRunRoutine RunRoutine() override { return &FastRun; }
    void OnSpecial(uint16_t code) override {
        switch (code) {
        case SpecialNoBreakSpace:
            ++facts.characters;
            EndWord();
            break;
        case SpecialNoBreakHyphen:  // a character inside a word
            ++facts.characters;
            inWord_ = true;
            break;
        case SpecialSoftHyphen:  // shows only where a line breaks at it
            break;
        default:  // a tab or a new line
            EndWord();
            break;
        }
    }
    void OnTabStop(const TabStopRecord &stop) override {
        if (!collecting_) return;
        ruler_.push_back(stop.position);
        if (stop.type == TabStopAligned) facts.alignedTabs = true;
    }
    uint16_t OnBreak(uint16_t kind, uint16_t) override {
        EndWord();
        if (paragraphHasWord_) ++facts.paragraphs;
        paragraphHasWord_ = false;
        return kind == BreakEndOfInput ? 1 : 0;
    }
    void OnSection(uint32_t, uint32_t, uint32_t) override {}
    void OnSpacing(uint16_t, uint32_t, uint32_t, uint32_t) override {}
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t) override {
        if (code == FormatAttr && b && a >= 0 && a < kAttributeIds) attributesOn_[a] = true;
        if (code == FormatRulerBegin) {
            collecting_ = true;
            ruler_.clear();
        }
        if (code == FormatRulerEnd && collecting_) {
            collecting_ = false;
            rulers_.Add(DistinctCount::DigestOf(ruler_.data(), ruler_.size()));
        }
    }

    void Finish() {
        EndWord();
        if (paragraphHasWord_) ++facts.paragraphs;
        paragraphHasWord_ = false;
        facts.rulers = rulers_.Count();
        for (int id = 0; id < kAttributeIds; ++id)
            if (attributesOn_[id] && AttributeName(id))
                facts.attributes.push_back(AttributeName(id));
    }

    TextFacts facts;

private:
    static uint16_t FastChar(uint16_t character, uint32_t user1, uint32_t user2) {
        if (!IsFastSinkFor(user1, user2, &FastChar))
            return CharThroughRegistry(character, user1, user2);
        static_cast<CountingSink *>(FastSink())->Char(character);
        return 0;
    }
    static uint16_t FastRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
        if (!IsFastSinkFor(user1, user2, &FastChar))
            return RunThroughRegistry(chars, count, user1, user2);
        static_cast<CountingSink *>(FastSink())->Run(chars, count);
        return 0;
    }
    // Runs are counted in blocks of this many bytes, each into byte-wide
    // sums: loops of a fixed length with no branch and nothing carried from
    // one byte to the next, which the compiler turns into vector compares
    // even where it vectorizes only such loops (GCC's -O2).  At most 255,
    // so that a sum fits its byte.
    static constexpr uint32_t kCountBlock = 32;
    // The blanks of the block at `p` that follow a character that is not
    // one (the byte before `p` included).
    static uint32_t BlockEnds(const uint8_t *p) {
        const uint8_t *before = p - 1;
        uint8_t n = 0;
        for (uint32_t j = 0; j < kCountBlock; ++j)
            n = static_cast<uint8_t>(n + ((p[j] == kSpace) & (before[j] != kSpace)));
        return n;
    }
    // The bytes of the block at `p` in the undefined range.
    uint32_t BlockUndefined(const uint8_t *p) const {
        const uint8_t low = undefinedLow_, span = undefinedSpan_;
        uint8_t n = 0;
        for (uint32_t j = 0; j < kCountBlock; ++j)
            n = static_cast<uint8_t>(n + (static_cast<uint8_t>(p[j] - low) <= span));
        return n;
    }
    void Char(uint16_t character) {
        ++facts.characters;
        if (character < undefined_.size()) facts.unmapped += undefined_[character];
        if (character == kSpace) {
            EndWord();
        } else {
            inWord_ = true;
        }
    }
    void EndWord() {
        if (!inWord_) return;
        ++facts.words;
        paragraphHasWord_ = true;
        inWord_ = false;
    }

    // 1 for the byte values the character set has no character for.
    std::array<uint8_t, 256> undefined_{};
    bool anyUndefined_ = false;
    bool undefinedRange_ = false;  // they are the values low to low + span
    uint8_t undefinedLow_ = 0;
    uint8_t undefinedSpan_ = 0;
    bool inWord_ = false;
    bool paragraphHasWord_ = false;
    bool collecting_ = false;
    bool attributesOn_[kAttributeIds] = {};
    std::vector<int32_t> ruler_;  // the positions of its stops
    // A ruler is reported again at each read call that follows it, and its
    // stops turn aligned once text aligns on them: rulers are told apart
    // by the positions of their stops alone.  Counted in bounded memory:
    // exactly up to DistinctCount::kExact of them.
    DistinctCount rulers_;
};

// Passes every call on to a sink of the conversion (a layout) and to a
// counter, so that one reading gives both the output and the figures.
// The lead sink keeps its fast routines: a run goes to the counter, then to
// the lead's own run routine with the lead as the thread's fast sink.
class CountingTee : public Sink {
public:
    CountingTee(Sink &lead, CountingSink &counter)
        : lead_(lead),
          counter_(counter),
          leadRegistration_(&lead),
          leadChar_(lead.CharRoutine()),
          leadRun_(lead.RunRoutine()) {
        UserValuesFor(&lead_, &leadUser1_, &leadUser2_);
    }

    SoCharRoutine CharRoutine() override { return &TeeChar; }
    SoRunRoutine RunRoutine() override { return &TeeRun; }

    void OnChar(uint16_t character) override {
        counter_.OnChar(character);
        lead_.OnChar(character);
    }
    void OnSpecial(uint16_t code) override {
        counter_.OnSpecial(code);
        lead_.OnSpecial(code);
    }
    void OnTabStop(const TabStopRecord &stop) override {
        counter_.OnTabStop(stop);
        lead_.OnTabStop(stop);
    }
    uint16_t OnBreak(uint16_t kind, uint16_t zero) override {
        counter_.OnBreak(kind, zero);
        return lead_.OnBreak(kind, zero);
    }
    void OnSection(uint32_t a, uint32_t b, uint32_t c) override { lead_.OnSection(a, b, c); }
    void OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) override {
        lead_.OnSpacing(kind, value, a, b);
    }
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) override {
        counter_.OnFormat(code, a, b, d);
        lead_.OnFormat(code, a, b, d);
    }
    void OnOpened(int16_t result) override { lead_.OnOpened(result); }
    void BeforeRead() override { lead_.BeforeRead(); }
    void OnResumed(uint32_t position) override { lead_.OnResumed(position); }

private:
    static uint16_t TeeChar(uint16_t character, uint32_t user1, uint32_t user2) {
        if (!IsFastSinkFor(user1, user2, &TeeChar))
            return CharThroughRegistry(character, user1, user2);
        auto *self = static_cast<CountingTee *>(FastSink());
        if (self->pendingError) return 0;
        self->counter_.OnChar(character);  // the tee's own fast path is for runs
        if (self->leadChar_) {
            FastSinkScope lead(&self->lead_);
            self->leadChar_(character, self->leadUser1_, self->leadUser2_);
        } else {
            DeliverChar(&self->lead_, character);
        }
        self->TakeLeadError();
        return 0;
    }
    static uint16_t TeeRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
        if (!IsFastSinkFor(user1, user2, &TeeChar))
            return RunThroughRegistry(chars, count, user1, user2);
        auto *self = static_cast<CountingTee *>(FastSink());
        if (self->pendingError) return 0;
        self->counter_.Run(chars, count);
        {
            FastSinkScope lead(&self->lead_);
            if (self->leadRun_) {
                self->leadRun_(chars, count, self->leadUser1_, self->leadUser2_);
            } else {
                for (uint32_t i = 0; i < count; ++i) DeliverChar(&self->lead_, chars[i]);
            }
        }
        self->TakeLeadError();
        return 0;
    }
    // What the lead's own routines kept is the tee's to hand the driver.
    void TakeLeadError() {
        if (!lead_.pendingError) return;
        pendingError = lead_.pendingError;
        lead_.pendingError = nullptr;
    }

    Sink &lead_;
    CountingSink &counter_;
    SinkRegistration leadRegistration_;  // so that the lead's routines find it
    SoCharRoutine leadChar_;
    SoRunRoutine leadRun_;
    uint32_t leadUser1_ = 0;
    uint32_t leadUser2_ = 0;
};

// Each read call ends at a break that takes at least one byte, and at the
// end; more calls than that mean a faulty filter.
DriveOptions BoundedDrive(const HostFileObject &file) {
    DriveOptions options;
    options.maxReadCalls = static_cast<uint64_t>(file.size()) + 16;
    return options;
}

void AddKey(std::string &out, const char *key) {
    out += ",\"";
    out += key;
    out += "\":";
}

void AddString(std::string &out, const char *key, const std::string &value) {
    AddKey(out, key);
    AppendJsonString(out, value);
}

void AddNumber(std::string &out, const char *key, unsigned long long value, bool known) {
    AddKey(out, key);
    out += known ? std::to_string(value) : std::string("null");
}

// The text written into a JSON string as it comes: quotes, backslashes and
// control bytes escaped, everything else (the renderer's UTF-8) as it is.
class JsonStringSink : public ByteSink {
public:
    explicit JsonStringSink(OutputBuffer &out) : out_(out) {}
    void Take(const char *data, size_t size) override {
        static const char kHex[] = "0123456789abcdef";
        const char *plain = data;
        const char *end = data + size;
        for (const char *p = data; p < end; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out_.Write(plain, static_cast<size_t>(p - plain));
            plain = p + 1;
            switch (c) {
            case '"': out_.Write("\\\"", 2); break;
            case '\\': out_.Write("\\\\", 2); break;
            case '\n': out_.Write("\\n", 2); break;
            case '\t': out_.Write("\\t", 2); break;
            case '\r': out_.Write("\\r", 2); break;
            default: {
                char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out_.Write(escape, sizeof escape);
                break;
            }
            }
        }
        out_.Write(plain, static_cast<size_t>(end - plain));
    }

private:
    OutputBuffer &out_;
};

}  // namespace

namespace {

// What every shape learns before the text: the verdict, from the file's
// first bytes, with the size and the filter's version.
DocumentMetadata Begin(const FilterLibrary &filter, const CharTable &chars, HostFileObject &file,
                       const std::string &path) {
    DocumentMetadata meta;
    meta.path = path;
    meta.encoding = chars.name();
    if (const char *version = filter.version()) meta.filterVersion = version;
    meta.verdict = JudgeDocument(filter, file, PrintableIn(chars));
    meta.size = file.fullSize();
    return meta;
}

// The checksum of the whole file, from a reading of its bytes alone (the
// file object's own reads, so standard input's spool as well).
std::string ChecksumOfBytes(HostFileObject &file) {
    ChecksumWatcher sum;
    wordmarc::convert::WatchedFile bytes(file.hostFile(), &sum);
    if (!bytes.ReadRest())
        throw HostError(Status::CannotRead,
                        file.path() + ": cannot read: " +
                            (file.readError() ? file.readErrorText() : ErrnoText(EIO)));
    return sum.Hex();
}

// Reads `file` through the filter into `lead` (null: counting only), with
// the checksum and the framing taken from the same reading.  False when
// the filter does not open it; the checksum is then taken from a reading
// of the bytes alone.
bool ReadThrough(const FilterLibrary &filter, const CharTable &chars, HostFileObject &file,
                 Sink *lead, DocumentMetadata &meta) {
    ChecksumWatcher sum;
    InputWatch watch;
    watch.bytes = &sum;
    CountingSink counter(chars);
    bool read;
    InputWatchScope watching(file, &watch);
    if (lead) {
        CountingTee tee(*lead, counter);
        Document document(filter, file, tee);
        read = document.Convert(BoundedDrive(file));
    } else {
        Document document(filter, file, counter);
        read = document.Convert(BoundedDrive(file));
    }
    if (read) {
        counter.Finish();
        meta.read = true;
        meta.text = counter.facts;
        meta.unmappedBytes = meta.text.unmapped;
        meta.framingKnown = watch.checked;
        meta.framing = watch.framing;
    } else {
        meta.sha256 = ChecksumOfBytes(file);
        return false;
    }
    meta.sha256 = sum.Hex();
    return true;
}

// The path member, with its exact bytes beside it when they are not UTF-8.
void AddPath(std::string &out, const char *key, const std::string &path) {
    AddKey(out, key);
    if (!AppendJsonString(out, path)) {
        AddKey(out, (std::string(key) + "_hex").c_str());
        out += '"' + HexOf(path) + '"';
    }
}

// The members known before the text, each with a comma before it.
std::string HeadMembers(const DocumentMetadata &meta, const char *key) {
    std::string out;
    if (key) AddPath(out, key, meta.path);
    AddNumber(out, "size", meta.size, true);
    AddKey(out, "wordmarc");
    out += meta.verdict.wordmarc ? "true" : "false";
    AddString(out, "confidence", wordmarc::convert::LevelName(meta.verdict.judged.level));
    AddKey(out, "reasons");
    out += '[';
    for (size_t i = 0; i < meta.verdict.judged.reasons.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, meta.verdict.judged.reasons[i]);
    }
    out += ']';
    AddString(out, "media_type", meta.verdict.wordmarc ? kWordMarcType : kUnknownType);
    AddString(out, "encoding", meta.encoding);
    return out;
}

// The members known once the file has been read: the checksum, the damage
// and the figures, each with a comma before it.
std::string TailMembers(const DocumentMetadata &meta) {
    std::string out;
    AddString(out, "sha256", meta.sha256);
    AddKey(out, "damaged");
    out += !meta.framingKnown ? "null" : meta.framing.damaged() ? "true" : "false";
    AddKey(out, "damage");
    if (meta.framingKnown && meta.framing.damaged())
        AppendJsonString(out, meta.framing.reason);
    else
        out += "null";
    AddNumber(out, "unmapped_bytes", meta.unmappedBytes, meta.read);
    AddNumber(out, "paragraphs", meta.text.paragraphs, meta.read);
    AddNumber(out, "words", meta.text.words, meta.read);
    AddNumber(out, "characters", meta.text.characters, meta.read);
    AddKey(out, "attributes");
    if (meta.read) {
        out += '[';
        for (size_t i = 0; i < meta.text.attributes.size(); ++i) {
            if (i) out += ',';
            AppendJsonString(out, meta.text.attributes[i]);
        }
        out += ']';
    } else {
        out += "null";
    }
    AddNumber(out, "rulers", meta.text.rulers, meta.read);
    AddKey(out, "aligned_tabs");
    out += !meta.read ? "null" : meta.text.alignedTabs ? "true" : "false";
    AddKey(out, "filter_version");
    if (meta.filterVersion.empty()) {
        out += "null";
    } else {
        AppendJsonString(out, meta.filterVersion);
    }
    AddString(out, "tool_version", WORDMARC_VERSION_STRING);
    return out;
}

// Tika's shape: every value a string, as its metadata holds them.
void AddTikaNumber(std::string &out, const char *key, unsigned long long value) {
    AddKey(out, key);
    out += '"' + std::to_string(value) + '"';
}

std::string TikaHead(const DocumentMetadata &meta) {
    std::string out;
    AddString(out, "Content-Type", meta.verdict.wordmarc ? kWordMarcType : kUnknownType);
    std::string name = meta.path == kStandardInputName ? std::string() : BaseName(meta.path);
    if (!name.empty()) AddString(out, "resourceName", name);
    AddTikaNumber(out, "Content-Length", meta.size);
    AddString(out, "X-TIKA:Parsed-By", std::string("wordmarc/") + WORDMARC_VERSION_STRING);
    return out;
}

std::string TikaTail(const DocumentMetadata &meta) {
    std::string out;
    AddString(out, "X-TIKA:digest:SHA256", meta.sha256);
    AddTikaNumber(out, "meta:paragraph-count", meta.text.paragraphs);
    AddTikaNumber(out, "meta:word-count", meta.text.words);
    AddTikaNumber(out, "meta:character-count", meta.text.characters);
    // A parse that went through with something to say: Tika's warning.
    if (meta.framingKnown && meta.framing.damaged())
        AddString(out, "X-TIKA:EXCEPTION:warn", "damaged: " + meta.framing.reason);
    return out;
}

}  // namespace

std::string InputChecksum(HostFileObject &file) { return ChecksumOfBytes(file); }

DocumentMetadata ReadMetadata(const FilterLibrary &filter, const CharTable &chars,
                              HostFileObject &file, const std::string &path) {
    DocumentMetadata meta = Begin(filter, chars, file, path);
    // A file the verdict refuses is not read for its text, as probe would
    // not take it; only its checksum is taken.
    if (meta.verdict.wordmarc) {
        ReadThrough(filter, chars, file, nullptr, meta);
    } else {
        meta.sha256 = ChecksumOfBytes(file);
    }
    return meta;
}

bool ConvertDescribed(const FilterLibrary &filter, const CharTable &chars, HostFileObject &file,
                      const std::string &path, Sink &lead, DocumentMetadata &meta) {
    meta = DocumentMetadata();
    meta.path = path;
    meta.encoding = chars.name();
    if (const char *version = filter.version()) meta.filterVersion = version;
    meta.size = file.fullSize();
    if (!ReadThrough(filter, chars, file, &lead, meta)) return false;
    // Judged after the conversion, from the bytes it holds.
    meta.verdict = JudgeConvertedDocument(file, PrintableIn(chars));
    return true;
}

std::string MetadataMembers(const DocumentMetadata &meta, const char *key) {
    std::string out = HeadMembers(meta, key) + TailMembers(meta);
    out.erase(0, 1);  // every member comes with a comma before it; the first one's goes
    return out;
}

DocumentMetadata WriteJsonDocument(const FilterLibrary &filter, const CharTable &chars,
                                   HostFileObject &file, const std::string &input, JsonShape shape,
                                   OutputBuffer &out) {
    DocumentMetadata meta = Begin(filter, chars, file, input);
    // The head waits in the output's buffer until the filter has opened the
    // file: one it refuses leaves nothing written.
    if (shape == JsonShape::Tika) {
        std::string head = TikaHead(meta);
        head[0] = '{';
        out.Write("[" + head + ",\"X-TIKA:content\":\"");
    } else {
        std::string head = HeadMembers(meta, "path");
        head[0] = '{';
        out.Write(head + ",\"content\":\"");
    }
    {
        // The text as `wordmarc text --width 0` writes it, escaped as it
        // comes.  Named files are converted whenever the filter opens them,
        // as the other formats do; the verdict only reports how sure it is.
        JsonStringSink escaped(out);
        SinkOutput text(escaped);
        TextRenderer renderer(text, chars, SpecialChars::Searchable);
        Layout layout(renderer, 0);
        if (!ReadThrough(filter, chars, file, &layout, meta))
            throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
        text.Commit();
    }
    out.Write("\"");
    out.Write(shape == JsonShape::Tika ? TikaTail(meta) + "}]\n" : TailMembers(meta) + "}\n");
    return meta;
}

}  // namespace wordmarc::convert
