// SPDX-License-Identifier: MIT
#include "commands/metadata.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/distinct_count.h"
#include "common/error.h"
#include "common/escape.h"
#include "common/json.h"
#include "common/sha256.h"
#include "driver/document.h"
#include "driver/host_file.h"
#include "files/output.h"
#include "page/layout.h"
#include "render/printable.h"
#include "render/text_renderer.h"

namespace wordmarc::host {

namespace {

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
    void OnChar(uint16_t character) override {
        ++facts.characters;
        if (character < facts.bytes.size()) ++facts.bytes[character];
        if (character == kSpace) {
            EndWord();
        } else {
            inWord_ = true;
        }
    }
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
    void EndWord() {
        if (!inWord_) return;
        ++facts.words;
        paragraphHasWord_ = true;
        inWord_ = false;
    }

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

// The text as `wordmarc text --width 0` writes it, rendered into an
// anonymous file in memory and read back.
std::string PlainText(const FilterLibrary &filter, const CharTable &chars,
                      const std::string &input) {
    int fd = memfd_create("wordmarc-text", MFD_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotWrite, "cannot make a file in memory: " + ErrnoText(err));
    }
    std::string text;
    try {
        HostFileObject file(input);
        Output out("/dev/fd/" + std::to_string(fd));
        TextRenderer renderer(out, chars, SpecialChars::Searchable);
        Layout layout(renderer, 0);
        Document document(filter, file, layout);
        if (!document.Convert(BoundedDrive(file)))
            throw HostError(Status::NotWordMarc, input + ": not a WordMARC document");
        out.Commit();
        off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0) throw HostError(Status::CannotWrite, "cannot read the text back");
        text.resize(static_cast<size_t>(size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t got = pread(fd, &text[done], text.size() - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw HostError(Status::CannotWrite, "cannot read the text back");
            done += static_cast<size_t>(got);
        }
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    return text;
}

}  // namespace

unsigned long long UnmappedBytes(const CharTable &chars, const ByteHistogram &bytes) {
    unsigned long long count = 0;
    for (size_t b = 0; b < bytes.size(); ++b)
        if (chars.Text(static_cast<uint16_t>(b)).undefined) count += bytes[b];
    return count;
}

DocumentMetadata ReadMetadata(const FilterLibrary &filter, const CharTable &chars,
                              const std::string &path) {
    if (path == HostFileObject::kStandardInput)
        throw HostError(Status::Usage, "-: standard input cannot be read twice; name a file");
    DocumentMetadata meta;
    meta.path = path;
    meta.encoding = chars.name();
    if (const char *version = filter.version()) meta.filterVersion = version;
    meta.verdict = JudgeDocument(filter, path, PrintableIn(chars));
    struct stat st;
    if (stat(path.c_str(), &st) == 0) meta.size = static_cast<unsigned long long>(st.st_size);
    meta.sha256 = Sha256OfFile(path);
    if (!meta.verdict.wordmarc) return meta;
    HostFileObject file(path);
    CountingSink counter;
    Document document(filter, file, counter);
    if (!document.Convert(BoundedDrive(file))) return meta;
    counter.Finish();
    meta.read = true;
    meta.text = counter.facts;
    meta.unmappedBytes = UnmappedBytes(chars, meta.text.bytes);
    return meta;
}

std::string MetadataMembers(const DocumentMetadata &meta, const char *key) {
    // Every member is added with a comma before it; the first one's goes.
    std::string out;
    if (key) {
        AddKey(out, key);
        if (!AppendJsonString(out, meta.path)) {
            AddKey(out, (std::string(key) + "_hex").c_str());
            out += '"' + HexOf(meta.path) + '"';
        }
    }
    AddNumber(out, "size", meta.size, true);
    AddString(out, "sha256", meta.sha256);
    AddKey(out, "wordmarc");
    out += meta.verdict.wordmarc ? "true" : "false";
    AddString(out, "confidence", wordmarc::detect::LevelName(meta.verdict.judged.level));
    AddKey(out, "reasons");
    out += '[';
    for (size_t i = 0; i < meta.verdict.judged.reasons.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, meta.verdict.judged.reasons[i]);
    }
    out += ']';
    AddString(out, "media_type", meta.verdict.wordmarc ? kWordMarcType : kUnknownType);
    AddString(out, "encoding", meta.encoding);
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
    out.erase(0, 1);
    return out;
}

int RunMeta(const MetaArgs &args, const std::string &filterPath) {
    FilterLibrary filter(filterPath);
    CharTable chars(args.encoding);
    Output out("");
    Status worst = Status::Ok;
    for (const std::string &path : args.files) {
        try {
            DocumentMetadata meta = ReadMetadata(filter, chars, path);
            out.Write("{" + MetadataMembers(meta) + "}\n");
            if (!meta.read && worst == Status::Ok) worst = Status::NotWordMarc;
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem || e.status() == Status::Usage) throw;
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            worst = Status::CannotRead;
        }
    }
    out.Commit();
    return static_cast<int>(worst);
}

std::string JsonDocument(const FilterLibrary &filter, const CharTable &chars,
                         const std::string &input) {
    DocumentMetadata meta = ReadMetadata(filter, chars, input);
    if (!meta.verdict.wordmarc) {
        // Named files are converted whenever the filter opens them, as the
        // other formats do; the verdict only reports how sure it is.
        HostFileObject file(input);
        CountingSink counter;
        Document document(filter, file, counter);
        if (!document.Convert(BoundedDrive(file)))
            throw HostError(Status::NotWordMarc, input + ": not a WordMARC document");
        counter.Finish();
        meta.read = true;
        meta.text = counter.facts;
        meta.unmappedBytes = UnmappedBytes(chars, meta.text.bytes);
    }
    std::string json = "{" + MetadataMembers(meta);
    AddKey(json, "content");
    AppendJsonString(json, PlainText(filter, chars, input));
    json += "}\n";
    return json;
}

}  // namespace wordmarc::host
