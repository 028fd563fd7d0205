// SPDX-License-Identifier: MIT
// The library's public face: WordMarcDocument's isSupported and parse.
#include "char_set.h"
#include "filter_run.h"
#include "stream_verdict.h"
#include "text_collector.h"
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

}  // namespace

WordMarcDocument::Confidence WordMarcDocument::isSupported(librevenge::RVNGInputStream *input) {
    if (input == nullptr) return Confidence::NotSupported;
    KeepPosition keep(*input);
    // The same verdict as the wordmarc tool's probe: the framing first, then
    // the filter's own open, which a chance escape in any binary file passes.
    wordmarc::detect::Level level = revenge::JudgeStream(*input);
    if (level == wordmarc::detect::Level::No) return Confidence::NotSupported;
    if (level == wordmarc::detect::Level::Weak) return Confidence::Weak;
    if (revenge::OpenAsWordMarc(*input) != revenge::OpenResult::Opened) return Confidence::Weak;
    return level == wordmarc::detect::Level::Certain ? Confidence::Excellent
                                                     : Confidence::Supported;
}

WordMarcDocument::Result WordMarcDocument::parse(librevenge::RVNGInputStream *input,
                                                 librevenge::RVNGTextInterface *document,
                                                 const ParseOptions &options) {
    if (input == nullptr || document == nullptr) return Result::StreamError;
    revenge::CharSet chars;
    if (!chars.Build(options.encoding)) return Result::BadEncoding;
    revenge::TextCollector collector(*document, chars, options.pageSize);
    switch (revenge::RunDocument(*input, collector)) {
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
