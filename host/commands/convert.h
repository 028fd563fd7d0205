// Converting one document file to text or HTML: the unit of work of the
// `text` and `html` commands, alone or in a batch.
#ifndef WORDMARC_HOST_CONVERT_H
#define WORDMARC_HOST_CONVERT_H

#include <string>
#include <vector>

#include "driver/filter_library.h"
#include "driver/host_file.h"
#include "render/encoding.h"

namespace wmhost {

enum class Format { Text, Html };

// The file name extension of each format's output, with its dot.
const char *ExtensionOf(Format format);

// Converts `input` into `output` ("" or "-" for standard output).  Throws
// HostError: NotWordMarc, CannotRead, CannotWrite or FilterProblem.  A
// named output exists afterwards only when the conversion succeeded.
void ConvertFile(const FilterLibrary &filter, const CharTable &chars, Format format,
                 const std::string &input, const std::string &output);

// A one-line warning on standard error when `file` goes on past what the
// filter can address.
void WarnIfTruncated(const HostFileObject &file);

// What the `text` and `html` commands are given.
struct ConvertArgs {
    std::vector<std::string> files;
    std::string output;      // -o: one output file
    std::string outputDir;   // --output-dir: a batch into this directory
    unsigned jobs = 0;       // files at a time in a batch; 0 for one per core
    std::string encoding = "ISO-8859-1";
};

// Runs the `text` or `html` command: one file to `output` or standard
// output, or a batch.  Returns the exit status; throws HostError.
int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath);

}  // namespace wmhost

#endif
