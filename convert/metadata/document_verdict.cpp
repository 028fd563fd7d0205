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
    return document.Open() == 0;
}

}  // namespace

bool JudgeFileObject(HostFileObject &file, const wordmarc::convert::Printable &charset,
                     wordmarc::convert::Verdict *verdict) {
    auto readAt = [&file](uint8_t *buffer, size_t size, uint64_t offset) {
        return file.ReadAt(buffer, size, offset);
    };
    return wordmarc::convert::JudgeReader(readAt, file.size(), charset, verdict);
}

DocumentVerdict JudgeDocument(const FilterLibrary &filter, HostFileObject &file,
                              const wordmarc::convert::Printable &charset) {
    DocumentVerdict result;
    result.truncated = file.truncated();
    if (!JudgeFileObject(file, charset, &result.judged)) {
        int err = errno;
        throw HostError(Status::CannotRead,
                        file.path() + ": cannot read: " +
                            (file.readError() ? file.readErrorText() : ErrnoText(err)));
    }
    if (result.judged.level >= wordmarc::convert::kConvertibleLevel) {
        result.wordmarc = FilterOpens(filter, file);
        if (!result.wordmarc) {
            // The printed level and the verdict must agree.
            result.judged.level = wordmarc::convert::Level::Weak;
            result.judged.reasons.push_back("the filter does not open it");
        }
    }
    return result;
}

DocumentVerdict JudgeDocument(const FilterLibrary &filter, const std::string &path,
                              const wordmarc::convert::Printable &charset) {
    // Opening through the host file object refuses what is not a regular
    // file at once and reads standard input to its end.
    HostFileObject file(path);
    return JudgeDocument(filter, file, charset);
}

}  // namespace wordmarc::convert
