// SPDX-License-Identifier: MIT
// Many documents at once: `wordmarc text|html FILE... --output-dir DIR`.
// A batch is planned whole first (batch_plan.h), then carried out here.
#ifndef WORDMARC_HOST_BATCH_BATCH_H
#define WORDMARC_HOST_BATCH_BATCH_H

#include <cstddef>
#include <string>
#include <vector>

#include "host/batch/batch_plan.h"
#include "convert/formats/convert_document.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// Carries out a plan: converts its items, `options.jobs` at a time, into
// the mirrored tree under options.outputDir, making directories as
// needed.  A file that fails is reported on standard error and the run
// goes on; skipped files are only counted.  Ends with a summary line,
// unless options.quiet.
// Returns the exit status: 0 when nothing failed, NotWordMarc (1) when a
// file failed, CannotWrite (5) when an output failed on the output's side
// (no space, read-only, a write error) or the report could not be written.
// Throws HostError only before converting anything: the output directory
// cannot be made or the report cannot be opened.
int ExecuteBatch(const FilterLibrary &filter, const CharTable &chars, const BatchPlan &plan,
                 const BatchOptions &options);

// Throws HostError (Usage) when an output of the plan would replace an
// input (skipped ones and options.fileList included), or the report an
// input or an output; then guards the inputs for the rest of the run
// (output_guard.h).
void RefuseBatchClashes(const BatchPlan &plan, const BatchOptions &options);

// The summary a batch ends with, without "wordmarc: " and the newline:
// "3 of 5 files converted, 2 skipped, 0 failed" ("skipped" only when some
// were), or for a batch of one file its outcome alone ("1 file converted").
std::string SummaryLine(size_t total, size_t converted, size_t skipped, size_t failed);

// Plans the batch of `inputs`, refuses its clashes and carries it out.
int RunBatch(const FilterLibrary &filter, const CharTable &chars,
             const std::vector<std::string> &inputs, const BatchOptions &options);

}  // namespace wordmarc::host

#endif
