// SPDX-License-Identifier: MIT
// Reading one document file into a librevenge text interface through
// libwordmarc-revenge, with the tool's errors for what can go wrong.
#ifndef WORDMARC_HOST_EDITABLE_READ_DOCUMENT_H
#define WORDMARC_HOST_EDITABLE_READ_DOCUMENT_H

#include <librevenge/librevenge.h>

#include <string>

#include "wordmarc/revenge.h"

namespace wmhost {

// Parses the document at `path` into `document`.  Throws HostError:
// CannotRead when the file is missing, unreadable or not a regular file,
// NotWordMarc, Usage for a character set the library refuses, and
// FilterProblem when the filter fails.  Nothing is called on `document`
// unless the file is a WordMARC document.
void ReadDocument(const std::string &path, const wordmarc::ParseOptions &options,
                  librevenge::RVNGTextInterface &document);

}  // namespace wmhost

#endif
