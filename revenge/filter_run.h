// SPDX-License-Identifier: MIT
// Driving one document through the filter's entry points.
#ifndef WORDMARC_REVENGE_FILTER_RUN_H
#define WORDMARC_REVENGE_FILTER_RUN_H

#include <librevenge-stream/librevenge-stream.h>

#include "convert/charset/charset_advice.h"
#include "revenge/text_collector.h"

namespace wordmarc::revenge {

enum class OpenResult { Opened, NotWordMarc, OutOfMemory };

// Whether the filter opens the document in `input` as WordMARC.  The one
// place where a stream is judged; it reads from the start and leaves the
// stream wherever the filter left it.
OpenResult OpenAsWordMarc(librevenge::RVNGInputStream &input);

// Damaged: ended, but the stream's framing shows damage (its records do
// not chain to its end).
enum class RunResult { Ended, Damaged, NotWordMarc, OutOfMemory, StreamError, NeverEnded };

// Opens the document and, when it is WordMARC, reports it to `collector`
// from Begin to End.  A stream whose seeks fail gives StreamError, before
// anything is reported when the open already failed.  Every read call takes at least one byte or ends the
// document, so more read calls than bytes mean a faulty filter: the run
// stops there with NeverEnded (the collector still ends the document).
// When `chars` is given, the byte value of every character the filter
// reports is marked in it.
RunResult RunDocument(librevenge::RVNGInputStream &input, TextCollector &collector,
                      convert::ByteSet *chars = nullptr);

}  // namespace wordmarc::revenge

#endif
