// SPDX-License-Identifier: MIT
// A document converted into an output the tool places: a named input, or
// one opened already, into a path given with -o, standard output, or a
// batch's output tree.
#ifndef WORDMARC_HOST_FILES_CONVERT_FILE_H
#define WORDMARC_HOST_FILES_CONVERT_FILE_H

#include <string>

#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/formats/convert_document.h"
#include "convert/render/encoding.h"
#include "convert/render/undefined_bytes.h"
#include "host/files/output.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// Converts `input` into `output` ("" or "-" for standard output).  Throws
// HostError: NotWordMarc, CannotRead, CannotWrite or FilterProblem.  A
// named output exists afterwards only when the conversion succeeded.
// Warns of an input longer than the filter can address.  Returns the
// characters written as U+FFFD because `chars` leaves their bytes
// undefined; `facts`, when given, receives what else it found, with the
// output's SHA-256 when OutputPlace::digest asks for it.
UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, const std::string &input,
                           const OutputPlace &output, ConversionFacts *facts = nullptr);
// The same for a file opened already (`input` is the name it was given),
// read from where it stands: at its start.
UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, HostFileObject &file,
                           const std::string &input, const OutputPlace &output,
                           ConversionFacts *facts = nullptr);

}  // namespace wordmarc::host

#endif
