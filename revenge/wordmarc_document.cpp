// SPDX-License-Identifier: MIT
// The library's public face: WordMarcDocument's isSupported and parse.
#include "revenge/char_set.h"
#include "revenge/filter_run.h"
#include "convert/charset/charset_advice.h"
#include "revenge/null_text.h"
#include "revenge/parse_options.h"
#include "revenge/stream_verdict.h"
#include "revenge/text_collector.h"
#include "wordmarc/revenge.h"

namespace wordmarc {

namespace {

// The stream stands where it stood before, whatever happens in between.
class KeepPosition {
public:
    explicit KeepPosition(librevenge::RVNGInputStream &input) : input_(input), at_(input.tell()) {}
    ~KeepPosition() { input_.seek(at_, librevenge::RVNG_SEEK_SET); }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;

private:
    librevenge::RVNGInputStream &input_;
    long at_;
};

// What the reading found of the character set: NeedsCharset when `chars`
// leaves a byte value of the text `seen` undefined, with the set the tool
// would suggest, judged on the stream's text (which is put back where it
// stood).
void ReportCharset(librevenge::RVNGInputStream &input, const revenge::CharSet &chars,
                   const convert::ByteSet &seen, DocumentDetails *details) {
    convert::ByteSet undefined{};
    bool any = false;
    for (size_t b = 0; b < convert::kByteValues; ++b) {
        undefined[b] = seen[b] && chars.undefined()[b];
        any = any || undefined[b];
    }
    if (!any) return revenge::Report(details, 0, nullptr);
    KeepPosition keep(input);
    const char *suggested = convert::SuggestCharset(undefined, [&input](
                                                                   const convert::Printable &p) {
        convert::Verdict verdict;
        return revenge::JudgeStreamIn(input, p, &verdict) ? verdict.printableBytes : size_t{0};
    });
    revenge::Report(details, NeedsCharset, suggested);
}

}  // namespace

WordMarcDocument::Confidence WordMarcDocument::isSupported(librevenge::RVNGInputStream *input) {
    if (input == nullptr) return Confidence::NotSupported;
    KeepPosition keep(*input);
    // The same verdict as the wordmarc tool's probe: the framing first, then
    // the filter's own open, which a chance escape in any binary file passes.
    wordmarc::convert::Level level = revenge::JudgeStream(*input);
    if (level == wordmarc::convert::Level::No) return Confidence::NotSupported;
    if (level == wordmarc::convert::Level::Weak) return Confidence::Weak;
    if (revenge::OpenAsWordMarc(*input) != revenge::OpenResult::Opened) return Confidence::Weak;
    return level == wordmarc::convert::Level::Certain ? Confidence::Excellent
                                                      : Confidence::Supported;
}

WordMarcDocument::Confidence WordMarcDocument::isSupported(librevenge::RVNGInputStream *input,
                                                           DocumentDetails *details) {
    revenge::Report(details, 0, nullptr);
    Confidence confidence = isSupported(input);
    if (details == nullptr || confidence < Confidence::Supported) return confidence;
    // The text is known only by reading it, in the set parse reads in by
    // default, into nothing.
    KeepPosition keep(*input);
    revenge::NullText nothing;
    parse(input, &nothing, ParseOptions(), details);
    return confidence;
}

WordMarcDocument::Result WordMarcDocument::parse(librevenge::RVNGInputStream *input,
                                                 librevenge::RVNGTextInterface *document,
                                                 const ParseOptions &options) {
    return parse(input, document, options, nullptr);
}

WordMarcDocument::Result WordMarcDocument::parse(librevenge::RVNGInputStream *input,
                                                 librevenge::RVNGTextInterface *document,
                                                 const ParseOptions &options,
                                                 DocumentDetails *details) {
    revenge::Report(details, 0, nullptr);
    if (input == nullptr || document == nullptr) return Result::StreamError;
    revenge::CharSet chars;
    if (!chars.Build(revenge::EncodingOf(options))) return Result::BadEncoding;
    revenge::TextCollector collector(*document, chars, revenge::PageSizeOf(options));
    convert::ByteSet seen{};
    revenge::RunResult run = revenge::RunDocument(*input, collector, details ? &seen : nullptr);
    if (details) ReportCharset(*input, chars, seen, details);
    switch (run) {
    case revenge::RunResult::Ended: return Result::Ok;
    case revenge::RunResult::Damaged: return Result::Damaged;
    case revenge::RunResult::NotWordMarc: return Result::NotWordMarc;
    case revenge::RunResult::OutOfMemory: return Result::OutOfMemory;
    case revenge::RunResult::StreamError: return Result::StreamError;
    case revenge::RunResult::NeverEnded: return Result::FilterError;
    }
    return Result::FilterError;
}

}  // namespace wordmarc
