// SPDX-License-Identifier: MIT
#include "convert/editable/read_document.h"

#include <array>
#include <cstdint>
#include <exception>

#include "revenge/char_set.h"
#include "convert/common/error.h"
#include "convert/driver/document.h"
#include "convert/driver/sink.h"
#include "revenge/null_text.h"
#include "revenge/parse_options.h"

namespace wordmarc::convert {

namespace {

// The host's sink over libwordmarc-revenge's collector: the calls the
// driver receives from the filter, passed on as the collector takes them.
class CollectorSink : public Sink {
public:
    explicit CollectorSink(wordmarc::revenge::TextCollector &collector) : collector_(collector) {}

    void OnOpened(int16_t result) override {
        // The document starts only once the file has opened as WordMARC.
        if (result == 0) collector_.Begin();
    }
    void OnChar(uint16_t character) override {
        Count(character);
        collector_.OnChar(character);
    }
    // Where the characters are counted, by byte value; null for nowhere.
    void CountInto(std::array<unsigned long long, 256> *characters) { characters_ = characters; }
    // Nearly every byte of a document is a character: they skip the
    // registry and the virtual call when this is the thread's sink.
    SoCharRoutine CharRoutine() override { return &FastChar; }
    // And the plain characters come in runs, a run in one call.
    SoRunRoutine RunRoutine() override { return &FastRun; }
    // And the attribute switches, as often as every word, with no virtual
    // call.
    SoFormatRoutine FormatRoutine() override { return &FastFormat; }
    void OnSpecial(uint16_t code) override { collector_.OnSpecial(code); }
    void OnTabStop(const TabStopRecord &stop) override { collector_.OnTabStop(stop); }
    uint16_t OnBreak(uint16_t kind, uint16_t) override { return collector_.OnBreak(kind); }
    void OnSection(uint32_t, uint32_t, uint32_t) override {}
    void OnSpacing(uint16_t kind, uint32_t value, uint32_t, uint32_t) override {
        collector_.OnSpacing(kind, value);
    }
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t) override {
        collector_.OnFormat(code, a, b);
    }

private:
    static uint16_t FastChar(uint16_t character, uint32_t user1, uint32_t user2) {
        if (!IsFastSinkFor(user1, user2, &FastChar))
            return CharThroughRegistry(character, user1, user2);
        auto *self = static_cast<CollectorSink *>(FastSink());
        // After a failure the conversion is stopping: nothing more is kept.
        if (self->pendingError) return 0;
        try {
            self->Count(character);
            self->collector_.OnChar(character);
        } catch (...) {
            self->pendingError = std::current_exception();
        }
        return 0;
    }
    static uint16_t FastRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
        // The same sink test as FastChar's: this thread's current sink
        // brought FastChar, so it is a CollectorSink.
        if (!IsFastSinkFor(user1, user2, &FastChar))
            return RunThroughRegistry(chars, count, user1, user2);
        auto *self = static_cast<CollectorSink *>(FastSink());
        if (self->pendingError) return 0;
        // Counted as FastChar counts, for the undefined bytes.
        if (self->characters_)
            for (uint32_t i = 0; i < count; ++i) ++(*self->characters_)[chars[i]];
        try {
            self->collector_.OnRun(chars, count);
        } catch (...) {
            self->pendingError = std::current_exception();
        }
        return 0;
    }

    static uint16_t FastFormat(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                               uint32_t user2) {
        // An attribute switch only sets a bit: it cannot throw.  A
        // conversion that has met an error takes no more calls.
        if (code == FormatAttr && IsFastSinkFor(user1, user2, &FastChar)) {
            auto *self = static_cast<CollectorSink *>(FastSink());
            if (!self->pendingError) self->collector_.OnFormat(code, a, b);
            return 0;
        }
        return FormatThroughRegistry(code, a, b, d, user1, user2);
    }

    void Count(uint16_t character) {
        if (characters_ && character < characters_->size()) ++(*characters_)[character];
    }

    wordmarc::revenge::TextCollector &collector_;
    std::array<unsigned long long, 256> *characters_ = nullptr;
};

}  // namespace

namespace {

void Read(const FilterLibrary &filter, HostFileObject &file, const wordmarc::ParseOptions &options,
          librevenge::RVNGTextInterface &document,
          wordmarc::revenge::TextCollector::ParagraphSink *paragraphs,
          const std::function<void(wordmarc::revenge::TextCollector &)> *onStart) {
    wordmarc::revenge::CharSet chars;
    const std::string encoding = wordmarc::revenge::EncodingOf(options);
    if (!chars.Build(encoding))
        throw HostError(Status::Usage, "--encoding: '" + encoding +
                                           "' is not a single-byte character set iconv knows");
    wordmarc::revenge::TextCollector collector(document, chars,
                                               wordmarc::revenge::PageSizeOf(options));
    collector.DirectTo(paragraphs);
    if (onStart) (*onStart)(collector);
    CollectorSink sink(collector);
    // The characters are counted in a reading that keeps the text: one
    // that skips it (the styles' first reading of an OpenDocument text)
    // would only count the same again.
    if (InputWatch *watch = file.watch())
        if (watch->characters && !collector.skipsText()) {
            watch->characters->fill(0);
            sink.CountInto(watch->characters);
        }
    DriveOptions drive;
    // Every read call ends at a break that takes at least one byte, and at
    // the end; more calls than that mean a faulty filter.
    drive.maxReadCalls = static_cast<uint64_t>(file.size()) + 16;
    Document reading(filter, file, sink);
    if (!reading.Convert(drive))
        throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
    collector.End();
}

}  // namespace

void ReadDocument(const FilterLibrary &filter, HostFileObject &file,
                  const wordmarc::ParseOptions &options, librevenge::RVNGTextInterface &document) {
    Read(filter, file, options, document, nullptr, nullptr);
}

void ReadParagraphs(const FilterLibrary &filter, HostFileObject &file,
                    const wordmarc::ParseOptions &options,
                    wordmarc::revenge::TextCollector::ParagraphSink &paragraphs,
                    const std::function<void(wordmarc::revenge::TextCollector &)> &onStart) {
    wordmarc::revenge::NullText nothing;
    Read(filter, file, options, nothing, &paragraphs, &onStart);
}

}  // namespace wordmarc::convert
