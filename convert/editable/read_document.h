// SPDX-License-Identifier: MIT
// Reading one document into a librevenge text interface: the tool's own
// driver runs the filter it loaded over the file it opened, and
// libwordmarc-revenge's collector turns the calls into paragraphs and
// spans, with the tool's errors for what can go wrong.
#ifndef WORDMARC_CONVERT_EDITABLE_READ_DOCUMENT_H
#define WORDMARC_CONVERT_EDITABLE_READ_DOCUMENT_H

#include <librevenge/librevenge.h>

#include <functional>

#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "revenge/text_collector.h"
#include "wordmarc/revenge.h"

namespace wordmarc::convert {

// Parses the document in `file` into `document`.  Throws HostError:
// CannotRead when a read of the file fails (the file's own message, as for
// text and HTML), NotWordMarc, Usage for a character set the collector
// refuses, and FilterProblem when the filter misbehaves.  Nothing is called
// on `document` unless the file is a WordMARC document; after an error the
// document is incomplete and must be thrown away.
void ReadDocument(const FilterLibrary &filter, HostFileObject &file,
                  const wordmarc::ParseOptions &options, librevenge::RVNGTextInterface &document);

// The same, with the paragraphs handed whole to `paragraphs` instead (the
// interface gets no call).  `onStart` is called with the collector before
// the filter is, so that the receiver can set it up and ask it for
// properties.
void ReadParagraphs(const FilterLibrary &filter, HostFileObject &file,
                    const wordmarc::ParseOptions &options,
                    wordmarc::revenge::TextCollector::ParagraphSink &paragraphs,
                    const std::function<void(wordmarc::revenge::TextCollector &)> &onStart);

}  // namespace wordmarc::convert

#endif
