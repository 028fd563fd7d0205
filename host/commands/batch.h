// Many documents at once: `wordmarc text|html FILE... --output-dir DIR`.
#ifndef WORDMARC_HOST_BATCH_H
#define WORDMARC_HOST_BATCH_H

#include <string>
#include <vector>

#include "commands/convert.h"

namespace wmhost {

struct BatchOptions {
    RenderOptions render;    // the format and how its pages are laid out
    std::string outputDir;
    unsigned jobs = 1;       // documents converted at a time
    bool progress = false;   // draw a progress bar on standard error
};

// The output file for `input` in `dir`: its name with the format's
// extension in place of its own.
std::string OutputPathFor(const std::string &dir, const std::string &input, Format format);

// Converts every file; a file that fails is reported on standard error and
// the run goes on.  Ends with a summary line.  Returns the exit status: 0
// when all were converted, NotWordMarc (1) when any failed.  Throws
// HostError only when the output directory cannot be made.
int RunBatch(const FilterLibrary &filter, const CharTable &chars,
             const std::vector<std::string> &inputs, const BatchOptions &options);

}  // namespace wmhost

#endif
