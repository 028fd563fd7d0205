// SPDX-License-Identifier: MIT
// An EPUB from libepubgen.
#ifndef WORDMARC_HOST_EDITABLE_EPUB_WRITER_H
#define WORDMARC_HOST_EDITABLE_EPUB_WRITER_H

#include <string>

#include "driver/filter_library.h"
#include "driver/host_file.h"
#include "wordmarc/revenge.h"

namespace wmhost {

// The EPUB 3 of the document in `file`, read through `filter`: a zip whose first entry is
// `mimetype`, stored, then the files libepubgen makes.  Throws HostError as
// ReadDocument does, and CannotWrite when the package cannot be made.
std::string MakeEpub(const FilterLibrary &filter, HostFileObject &file,
                     const wordmarc::ParseOptions &options);

}  // namespace wmhost

#endif
