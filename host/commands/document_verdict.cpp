#include "commands/document_verdict.h"

#include "common/error.h"
#include "detect/judge_file.h"
#include "driver/document.h"
#include "driver/host_file.h"
#include "driver/null_sink.h"

namespace wmhost {

namespace {

// Whether the filter's own open accepts the file.
bool FilterOpens(const FilterLibrary &filter, const std::string &path) {
    HostFileObject file(path);
    NullSink quiet;
    Document document(filter, file, quiet);
    return document.Open() == 0;
}

}  // namespace

DocumentVerdict JudgeDocument(const FilterLibrary &filter, const std::string &path,
                              const wmdetect::Printable &charset) {
    DocumentVerdict result;
    std::string error;
    if (!wmdetect::JudgePath(path, charset, &result.judged, &error))
        throw HostError(Status::CannotRead, path + ": " + error);
    if (result.judged.level >= wmdetect::kConvertibleLevel) {
        result.wordmarc = FilterOpens(filter, path);
        if (!result.wordmarc) {
            // The printed level and the verdict must agree.
            result.judged.level = wmdetect::Level::Weak;
            result.judged.reasons.push_back("the filter does not open it");
        }
    }
    return result;
}

}  // namespace wmhost
