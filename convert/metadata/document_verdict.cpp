// SPDX-License-Identifier: MIT
#include "convert/metadata/document_verdict.h"

#include <cerrno>

#include "convert/common/error.h"
#include "convert/detect/judge_file.h"
#include "convert/driver/document.h"
#include "convert/driver/null_sink.h"

namespace wordmarc::convert {

namespace {

// Whether the filter's own open accepts the file.
bool FilterOpens(const FilterLibrary &filter, HostFileObject &file) {
    NullSink quiet;
    Document document(filter, file, quiet);
    // Open is called with no Convert after it, so the answer rests on its result alone: zero
    // accepts, any other value refuses.
    return document.Open() == 0;
}

}  // namespace

bool JudgeFileObject(HostFileObject &file, const wordmarc::convert::Printable &charset,
                     wordmarc::convert::Verdict *verdict) {
    auto readAt = [&file](uint8_t *buffer, size_t size, uint64_t offset) {
        return file.ReadAt(buffer, size, offset);
    };
    // The length given is size(), which also bounds the read calls of a conversion, not the
    // fullSize() that the metadata reports.
    return wordmarc::convert::JudgeReader(readAt, file.size(), charset, verdict);
}

namespace {

// The framing judgement of `file`'s first bytes; throws HostError
// (CannotRead) when they cannot be read.
DocumentVerdict Judged(HostFileObject &file, const wordmarc::convert::Printable &charset) {
    DocumentVerdict result;
    // Only recorded: it changes neither the level nor the verdict here.
    result.truncated = file.truncated();
    if (!JudgeFileObject(file, charset, &result.judged)) {
        // Saved first, since building the message below may change errno; the file's own read
        // error, if it has one, is preferred to it.
        int err = errno;
        throw HostError(Status::CannotRead,
                        file.path() + ": cannot read: " +
                            (file.readError() ? file.readErrorText() : ErrnoText(err)));
    }
    return result;
}

}  // namespace

DocumentVerdict JudgeDocument(const FilterLibrary &filter, HostFileObject &file,
                              const wordmarc::convert::Printable &charset) {
    DocumentVerdict result = Judged(file, charset);
    // Below this level the filter is not tried, and wordmarc keeps its default of false.
    if (result.judged.level >= wordmarc::convert::kConvertibleLevel) {
        result.wordmarc = FilterOpens(filter, file);
        if (!result.wordmarc) {
            // The printed level and the verdict must agree.
            result.judged.level = wordmarc::convert::Level::Weak;
            // Added after the judgement's own reasons, which stay: a file judged certain for two
            // reasons leaves here weak with three.
            result.judged.reasons.push_back("the filter does not open it");
        }
    }
    return result;
}

DocumentVerdict JudgeConvertedDocument(HostFileObject &file,
                                       const wordmarc::convert::Printable &charset) {
    DocumentVerdict result = Judged(file, charset);
    // With no filter to ask, the level alone decides, so call this only after a successful read,
    // as ConvertDescribed does once ReadThrough returns true.
    result.wordmarc = result.judged.level >= wordmarc::convert::kConvertibleLevel;
    return result;
}

}  // namespace wordmarc::convert
