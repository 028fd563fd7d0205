// SPDX-License-Identifier: MIT
// What made a batch's output, recorded on the output itself (the extended
// attribute user.wordmarc.source), so that --skip-existing leaves an output
// alone only when it was made from the same input bytes, with the same
// options, by the same tool and filter, and is still the size it was
// written at.  A file system without extended attributes keeps no record:
// its outputs are made again.
#ifndef WORDMARC_HOST_BATCH_SOURCE_RECORD_H
#define WORDMARC_HOST_BATCH_SOURCE_RECORD_H

#include <string>

#include "convert/formats/convert_document.h"
#include "convert/driver/filter_library.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// What an output's bytes depend on besides its input: the tool's version,
// the filter's, the command and every option that changes what it writes,
// and the character set.  One line each, as the record holds them.
std::string SourceMaker(const FilterLibrary &filter, const RenderOptions &render,
                        const std::string &encoding);

// The record of an output made by `maker` from an input whose bytes have
// the checksum `inputSha256`, without the output's size, which the output
// adds as it is put in place (OutputPlace::sourceRecord).
std::string SourceRecordHead(const std::string &maker, const std::string &inputSha256);

// Whether `record`, read from an output of `size` bytes, says that it was
// made as `head` would make it and is still the size it was written at.
bool SourceMatches(const std::string &record, const std::string &head, unsigned long long size);

// The record of the file `name` in `dirFd`: "" when it is not a regular
// file (a link is not followed), has none, or the file system keeps none.
// `size` gets its size.
std::string ReadSourceRecord(int dirFd, const std::string &name, unsigned long long *size);

}  // namespace wordmarc::host

#endif
