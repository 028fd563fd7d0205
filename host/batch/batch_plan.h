// SPDX-License-Identifier: MIT
// The plan of a batch: every input with its output and what is to be done
// with it, settled before anything is converted, so that skips and clashes
// come out the same whatever order the workers later run in.
#ifndef WORDMARC_HOST_BATCH_BATCH_PLAN_H
#define WORDMARC_HOST_BATCH_BATCH_PLAN_H

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "convert/formats/convert_document.h"
#include "convert/detect/confidence.h"
#include "convert/driver/filter_library.h"
#include "host/files/temp_name.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

struct BatchOptions {
    RenderOptions render;  // the format and how its pages are laid out
    std::string outputDir;
    bool recursive = false;  // directories stand for the WordMARC files in their tree
    // Leave inputs whose output records that it was made from the same
    // bytes, with the same options, by this tool (source_record.h).
    bool skipExisting = false;
    unsigned jobs = 1;       // documents converted at a time
    std::string reportPath;  // one JSON line per input here; "" for none
    std::string fileList;    // the list of names read (--files-from); "" for none
    bool progress = false;   // draw a progress bar on standard error
    bool quiet = false;      // errors only: no summary line, no weak-framing warning
    // An input the filter finds is not WordMARC is skipped, not failed,
    // and does not make the exit status non-zero.
    bool notWordMarcOk = false;
    // Writers of earlier attempts known to have ended on other hosts:
    // their temporary files in the directories written to are removed.
    std::vector<TempOwner> goneWriters;
    // Seconds one document may take before it fails as timed out; 0 for
    // no limit.
    unsigned timeoutSeconds = 0;
    // Where the inputs in hand are named while they are converted
    // (--in-flight); "" for nowhere.
    std::string inFlightPath;
    // Inputs that crashed the converter, with the signal that ended it:
    // reported failed without being read.
    std::map<std::string, int> quarantined;
    // What counts as text when judging the files a recursive batch finds.
    wordmarc::convert::Printable charset = wordmarc::convert::Printable::Latin1();
};

enum class BatchAction {
    Convert,
    SkipNotWordMarc,  // found in a directory, but not a WordMARC document
    SkipSameFile,     // the same file (device and inode) as an earlier input
    Fail,             // cannot be converted; `error` says why
};

struct BatchItem {
    std::string input;
    std::string output;  // "" when nothing is to be written for it
    BatchAction action = BatchAction::Convert;
    std::string error;   // for Fail: one line naming the input
    std::string place;   // the input's path under the output directory
    std::string sameAs;  // for SkipSameFile: the earlier input it is
    unsigned long long inputBytes = 0;
    // What stat said of the input while the plan was made (looked at once
    // for the plan's several questions), when it could say.
    bool statted = false;
    struct stat inputStat {};
    // Found in a directory of a recursive batch, where the verdict has
    // already called it WordMARC: not judged again after its conversion.
    bool judged = false;
};

struct BatchPlan {
    std::vector<BatchItem> items;
    unsigned long long bytesToConvert = 0;  // of the items to convert, for the progress bar
};

// Whether a file found under a directory of a recursive batch is taken
// into it: whether the tool's verdict calls it WordMARC (judged likely or
// better, and opened by the filter).  A file that cannot be read is taken,
// so that its conversion reports why.  Throws HostError (FilterProblem)
// when the filter misbehaves.
bool BelongsInRecursiveBatch(const FilterLibrary &filter, const std::string &path,
                             const wordmarc::convert::Printable &charset);

// Reads the --quarantined list at `path`: records "SIGNAL NAME", each ended
// by NUL.  Throws HostError: CannotRead, or Usage for a record that is not
// of that form.
void ReadQuarantine(const std::string &path, std::map<std::string, int> &quarantined);

// The plan for `inputs` in the order given; with options.recursive each
// directory among them is replaced by the regular files of its tree, in
// name order (symbolic links to directories are not followed, so a link
// cannot make a loop), placed under the directory's own name as cp -r
// places them (TreeRootPlace).  A named file is placed by NamedFilePlace.
// An input that is the same file as an earlier one is skipped; different
// files that would write one output are a clash, and all but the first
// fail.
BatchPlan PlanBatch(const FilterLibrary &filter, const std::vector<std::string> &inputs,
                    const BatchOptions &options);

}  // namespace wordmarc::host

#endif
