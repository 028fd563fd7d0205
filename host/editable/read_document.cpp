// SPDX-License-Identifier: MIT
#include "editable/read_document.h"

#include <librevenge-stream/librevenge-stream.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/error.h"
#include "driver/host_file.h"

namespace wmhost {

namespace {

// Every byte of `file` from its start, through its own read routine: a
// librevenge file stream cannot read a pipe, and standard input has been
// spooled by the HostFileObject already.  The editable formats keep the
// whole document in memory anyway.
std::vector<unsigned char> ReadWhole(HostFileObject &file) {
    std::vector<unsigned char> bytes(file.size());
    HostFile *host = file.hostFile();
    uint32_t done = 0;
    if (host->seek(host, 0, 0) == 0) {
        while (done < bytes.size()) {
            const uint32_t ask = std::min<uint32_t>(HostFileObject::kMaxRead,
                                                    static_cast<uint32_t>(bytes.size()) - done);
            uint32_t count = 0;
            if (host->read(host, bytes.data() + done, ask, &count) != 0 || count == 0) break;
            done += std::min(count, ask);
        }
    }
    if (file.readError())
        throw HostError(Status::CannotRead,
                        file.path() + ": cannot read: " + ErrnoText(file.readError()));
    bytes.resize(done);
    return bytes;
}

}  // namespace

void ReadDocument(const std::string &path, const wordmarc::ParseOptions &options,
                  librevenge::RVNGTextInterface &document) {
    // The same checks, and the same messages, as for the other commands.
    HostFileObject file(path);
    const std::string &name = file.path();
    std::vector<unsigned char> bytes;
    std::unique_ptr<librevenge::RVNGInputStream> input;
    if (path == HostFileObject::kStandardInput) {
        bytes = ReadWhole(file);
        input = std::make_unique<librevenge::RVNGStringStream>(
            bytes.data(), static_cast<unsigned>(bytes.size()));
    } else {
        input = std::make_unique<librevenge::RVNGFileStream>(path.c_str());
    }
    using Result = wordmarc::WordMarcDocument::Result;
    switch (wordmarc::WordMarcDocument::parse(input.get(), &document, options)) {
    case Result::Ok:
        return;
    case Result::NotWordMarc:
        throw HostError(Status::NotWordMarc, name + ": not a WordMARC document");
    case Result::StreamError:
        throw HostError(Status::CannotRead, name + ": cannot be read");
    case Result::BadEncoding:
        throw HostError(Status::Usage, "--encoding: '" + options.encoding +
                                           "' is not a single-byte character set iconv knows");
    case Result::OutOfMemory:
        throw HostError(Status::FilterProblem, name + ": out of memory");
    case Result::FilterError:
        throw HostError(Status::FilterProblem, name + ": the filter never ended the document");
    }
    throw HostError(Status::FilterProblem, name + ": unknown result from libwordmarc-revenge");
}

}  // namespace wmhost
