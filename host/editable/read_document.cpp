#include "editable/read_document.h"

#include <librevenge-stream/librevenge-stream.h>

#include "common/error.h"
#include "driver/host_file.h"

namespace wmhost {

void ReadDocument(const std::string &path, const wordmarc::ParseOptions &options,
                  librevenge::RVNGTextInterface &document) {
    // The same checks, and the same messages, as for the other commands.
    { HostFileObject check(path); }
    librevenge::RVNGFileStream input(path.c_str());
    using Result = wordmarc::WordMarcDocument::Result;
    switch (wordmarc::WordMarcDocument::parse(&input, &document, options)) {
    case Result::Ok:
        return;
    case Result::NotWordMarc:
        throw HostError(Status::NotWordMarc, path + ": not a WordMARC document");
    case Result::StreamError:
        throw HostError(Status::CannotRead, path + ": cannot be read");
    case Result::BadEncoding:
        throw HostError(Status::Usage, "--encoding: '" + options.encoding +
                                           "' is not a single-byte character set iconv knows");
    case Result::OutOfMemory:
        throw HostError(Status::FilterProblem, path + ": out of memory");
    case Result::FilterError:
        throw HostError(Status::FilterProblem, path + ": the filter never ended the document");
    }
    throw HostError(Status::FilterProblem, path + ": unknown result from libwordmarc-revenge");
}

}  // namespace wmhost
