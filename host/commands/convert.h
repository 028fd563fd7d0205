// SPDX-License-Identifier: MIT
// The `text`, `html`, `odt`, `epub` and `json` commands: one file, the
// lines of json for several files, or a batch.
#ifndef WORDMARC_HOST_COMMANDS_CONVERT_H
#define WORDMARC_HOST_COMMANDS_CONVERT_H

#include <string>
#include <vector>

#include "convert/formats/convert_document.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// What the `text`, `html`, `odt`, `epub` and `json` commands are given.
struct ConvertArgs {
    std::vector<std::string> files;
    std::string output;     // -o: one output file
    std::string outputDir;  // --output-dir: a batch into this directory
    unsigned jobs = 0;      // files at a time in a batch; 0 for one per usable CPU
    std::string encoding = "ISO-8859-1";
    PageSize page = PageSize::Letter;  // odt only
    // Batches only (--output-dir):
    bool recursive = false;      // -r: directories stand for the WordMARC files in their tree
    std::string filesFrom;       // more input names, read from this file ("-": standard input)
    bool nullSeparated = false;  // -0: those names end with NUL, not newline
    bool skipExisting = false;   // leave inputs whose output is up to date (source_record.h)
    std::string report;          // one JSON line per input into this file
    bool notWordMarcOk = false;  // inputs that are not WordMARC are skipped, not failed
    std::vector<std::string> goneWriters;  // HOST-PID of ended writers whose temporaries go
    unsigned timeout = 0;                  // --timeout: seconds per document, 0 for none
    std::string inFlight;                  // --in-flight: the inputs being converted, named here
    std::string quarantined;               // --quarantined: "SIGNAL NAME" records, NUL-ended
    bool force = false;                    // --force: replace outputs that are write-protected
    bool fsync = false;                    // --fsync: outputs durable before they are reported
    bool quiet = false;              // -q: errors only (no weak-framing warning, no batch summary)
    unsigned width = kDefaultWidth;  // --width (text)
    bool unicode = false;            // --unicode (text)
    bool lineSpacing = false;        // --line-spacing (text)
    std::string lang;                // --lang (html, epub)
    bool tika = false;               // --tika (json)
};

// Runs one of those commands: one file to `output` or standard output, or
// a batch.  Returns the exit status; throws HostError.
int RunConvert(Format format, const ConvertArgs &args, const std::string &filterPath);

}  // namespace wordmarc::host

#endif
