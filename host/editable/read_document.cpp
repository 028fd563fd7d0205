// SPDX-License-Identifier: MIT
#include "editable/read_document.h"

#include <cstdint>
#include <exception>

#include "char_set.h"
#include "common/error.h"
#include "driver/document.h"
#include "driver/sink.h"
#include "null_text.h"
#include "parse_options.h"

namespace wordmarc::host {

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
    void OnChar(uint16_t character) override { collector_.OnChar(character); }
    // Nearly every byte of a document is a character: they skip the
    // registry and the virtual call when this is the thread's sink.
    SoCharRoutine CharRoutine() override { return &FastChar; }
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
            self->collector_.OnChar(character);
        } catch (...) {
            self->pendingError = std::current_exception();
        }
        return 0;
    }

    wordmarc::revenge::TextCollector &collector_;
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

}  // namespace wordmarc::host
