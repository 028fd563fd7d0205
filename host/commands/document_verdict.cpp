// SPDX-License-Identifier: MIT
#include "commands/document_verdict.h"

#include <cerrno>

#include "common/error.h"
#include "hostkit/detect/judge_file.h"
#include "driver/document.h"
#include "driver/host_file.h"
#include "driver/null_sink.h"

namespace wordmarc::host {

namespace {

// Whether the filter's own open accepts the file.
bool FilterOpens(const FilterLibrary &filter, HostFileObject &file) {
    NullSink quiet;
    Document document(filter, file, quiet);
    return document.Open() == 0;
}

// Judges what the host file object holds, through its own HostFile calls:
// for standard input, which exists nowhere else.
bool JudgeHostFile(HostFileObject &file, const wordmarc::detect::Printable &charset,
                   wordmarc::detect::Verdict *verdict) {
    HostFile *host = file.hostFile();
    auto readAt = [host](uint8_t *buffer, size_t size, uint64_t offset) -> long {
        if (offset > UINT32_MAX || host->seek(host, 0, static_cast<uint32_t>(offset)) != 0) {
            errno = EIO;
            return -1;
        }
        size_t done = 0;
        while (done < size) {
            uint32_t ask = static_cast<uint32_t>(
                size - done < HostFileObject::kMaxRead ? size - done : HostFileObject::kMaxRead);
            uint32_t got = 0;
            if (host->read(host, buffer + done, ask, &got) != 0) {
                errno = EIO;
                return -1;
            }
            if (got == 0) break;
            done += got;
        }
        return static_cast<long>(done);
    };
    bool ok = wordmarc::detect::JudgeReader(readAt, file.size(), charset, verdict);
    host->seek(host, 0, 0);
    return ok;
}

}  // namespace

DocumentVerdict JudgeDocument(const FilterLibrary &filter, const std::string &path,
                              const wordmarc::detect::Printable &charset) {
    DocumentVerdict result;
    // Opening through the host file object refuses what is not a regular
    // file at once and reads standard input to its end.
    HostFileObject file(path);
    result.truncated = file.truncated();
    std::string error;
    bool judged;
    if (path == HostFileObject::kStandardInput) {
        judged = JudgeHostFile(file, charset, &result.judged);
        if (!judged)
            error = "cannot read: " + (file.readError() ? file.readErrorText() : ErrnoText(EIO));
    } else {
        // A file on disk is judged with reads of its own, bounded by the
        // judge's window rather than the host file's larger read-ahead.
        judged = wordmarc::detect::JudgePath(path, charset, &result.judged, &error);
    }
    if (!judged) throw HostError(Status::CannotRead, path + ": " + error);
    if (result.judged.level >= wordmarc::detect::kConvertibleLevel) {
        result.wordmarc = FilterOpens(filter, file);
        if (!result.wordmarc) {
            // The printed level and the verdict must agree.
            result.judged.level = wordmarc::detect::Level::Weak;
            result.judged.reasons.push_back("the filter does not open it");
        }
    }
    return result;
}

}  // namespace wordmarc::host
