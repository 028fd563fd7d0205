// SPDX-License-Identifier: MIT
// `--report FILE`: one JSON object per line for every input of a batch,
// written as each one is done, so that the lines of a run that was stopped
// are still there.
#ifndef WORDMARC_HOST_BATCH_BATCH_REPORT_H
#define WORDMARC_HOST_BATCH_BATCH_REPORT_H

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

// Several runs may append to one report at once (the attempts of a batch,
// or batches that share a report).  Each line goes out in one write(2) on
// a descriptor opened with O_APPEND, under an exclusive flock(2) of the
// report, so that no line is split or mixed with another whatever its
// length; a line cut short by a full disk is taken away again, under the
// same lock, before the next run appends (MendReport).
class BatchReport {
public:
    // Opens `path` ("-" for standard output) to append to it: a file that
    // exists keeps the lines of earlier runs, so that a retried batch
    // adds to the report of the attempt before it.  A last line without
    // its newline is removed first.
    // Throws HostError (CannotWrite) when it cannot be opened or mended.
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
    // Writes all of `data` while holding the report's lock (a file's) and
    // mutex_; returns 0 or the errno of the failure.
    int WriteLocked(const std::string &data);

    std::mutex mutex_;
    int fd_ = -1;
    bool owned_ = false;
    bool lockable_ = false;  // a regular file, which flock(2) guards
    int error_ = 0;
    std::string name_;
};

// With the report's lock held: cuts the report open at `fd` back to the
// end of its last complete line, so that a line a run left without its
// newline (a full disk, a kill mid-write) is gone rather than joined to the
// next run's first line.  Returns 0 or the errno of the failure.
int MendReport(int fd);

}  // namespace wordmarc::host

#endif
