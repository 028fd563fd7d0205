// Converting one document file to text or HTML: the unit of work of the
// `text` and `html` commands, alone or in a batch.
#ifndef WORDMARC_HOST_CONVERT_H
#define WORDMARC_HOST_CONVERT_H

#include <string>

#include "encoding.h"
#include "filter_library.h"

namespace wmhost {

enum class Format { Text, Html };

// The file name extension of each format's output, with its dot.
const char *ExtensionOf(Format format);

// Converts `input` into `output` ("" or "-" for standard output).  Throws
// HostError: NotWordMarc, CannotRead, CannotWrite or FilterProblem.  A
// named output exists afterwards only when the conversion succeeded.
void ConvertFile(const FilterLibrary &filter, const CharTable &chars, Format format,
                 const std::string &input, const std::string &output);

}  // namespace wmhost

#endif
