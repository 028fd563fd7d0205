// SPDX-License-Identifier: MIT
// The tool's one verdict on whether a file is a WordMARC document: the
// framing judgement of its first bytes, confirmed by the filter's own open.
// `probe`, recursive batches and the warning for weak files named on the
// command line all decide through it.
#ifndef WORDMARC_CONVERT_METADATA_DOCUMENT_VERDICT_H
#define WORDMARC_CONVERT_METADATA_DOCUMENT_VERDICT_H

#include <string>

#include "convert/detect/confidence.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"

namespace wordmarc::convert {

struct DocumentVerdict {
    wordmarc::convert::Verdict judged;  // the level, lowered to weak when the filter refuses
    bool wordmarc = false;              // judged likely or better and opened by the filter
    bool truncated = false;             // longer than the filter's positions reach
};

// Judges `file`, opened already: from its descriptor (or standard input's
// spool), with no open of its own.  Throws HostError (CannotRead) when it
// cannot be read; (FilterProblem) when the filter misbehaves.
DocumentVerdict JudgeDocument(const FilterLibrary &filter, HostFileObject &file,
                              const wordmarc::convert::Printable &charset);

// The same for a file the filter has just read through (converted):
// judged from the bytes the file object holds, and WordMARC when judged
// likely or better, since the conversion was the filter's open.
DocumentVerdict JudgeConvertedDocument(HostFileObject &file,
                                       const wordmarc::convert::Printable &charset);

// The framing judgement alone of the first bytes `file` holds.  False, with
// errno set, when they cannot be read.
bool JudgeFileObject(HostFileObject &file, const wordmarc::convert::Printable &charset,
                     wordmarc::convert::Verdict *verdict);

}  // namespace wordmarc::convert

#endif
