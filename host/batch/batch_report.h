// SPDX-License-Identifier: MIT
// `--report FILE`: one JSON object per line for every input of a batch,
// written as each one is done, so that the lines of a run that was stopped
// are still there.
#ifndef WORDMARC_HOST_BATCH_BATCH_REPORT_H
#define WORDMARC_HOST_BATCH_BATCH_REPORT_H

#include <cstdio>
#include <mutex>
#include <string>

namespace wordmarc::host {

// What happened to one input.  `status` is "converted", "skipped" or
// "failed"; `reason` says why one was skipped, `error` why one failed.
struct ReportEntry {
    std::string input;
    std::string output;
    const char *status = "";
    std::string reason;
    std::string error;
    unsigned long long bytesIn = 0;
    unsigned long long bytesOut = 0;
    double seconds = 0;
    // The input's metadata as JSON members (MetadataMembers without the
    // path), "" when it was not read; and the output's checksum.
    std::string document;
    std::string outputSha256;
};

// The line for one entry, without its newline:
//   {"input":"a/x.wmc","output":"OUT/a/x.txt","status":"converted",
//    "bytes_in":1234,"bytes_out":567,"seconds":0.0012,"error":null}
// "reason" is added for a skipped input; the document's metadata after
// "status", when it is known; "output_sha256" before "error" for a converted
// input and for one skipped because its output was up to date.  A name that is not valid UTF-8
// is written with U+FFFD for its stray bytes, and its exact bytes are added
// in hexadecimal as "input_hex" or "output_hex".
std::string ReportLine(const ReportEntry &entry);

class BatchReport {
public:
    // Opens `path` ("-" for standard output) to append to it: a file that
    // exists keeps the lines of earlier runs, so that a retried batch
    // adds to the report of the attempt before it.
    // Throws HostError (CannotWrite) when it cannot be opened.
    explicit BatchReport(const std::string &path);
    ~BatchReport();
    BatchReport(const BatchReport &) = delete;
    BatchReport &operator=(const BatchReport &) = delete;

    // Writes the entry's line; safe to call from several threads.  A write
    // error is kept for Finish rather than stopping the batch.
    void Add(const ReportEntry &entry);
    // Closes the report.  Throws HostError (CannotWrite) when any line
    // could not be written.
    void Finish();

private:
    void EndLastLine(const std::string &path);

    std::mutex mutex_;
    std::FILE *file_ = nullptr;
    bool owned_ = false;
    int error_ = 0;
    std::string name_;
};

}  // namespace wordmarc::host

#endif
