// SPDX-License-Identifier: MIT
// `wordmarc report REPORT...`: the reports of many attempts and chunks read
// as one, the last line for each input saying what became of it.
#ifndef WORDMARC_HOST_BATCH_REPORT_MERGE_H
#define WORDMARC_HOST_BATCH_REPORT_MERGE_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace wordmarc::host {

class Output;

// The top-level string members of one report line that the merge needs;
// any other member (numbers, null, the metadata's objects) is passed over.
struct ReportFacts {
    std::string input;  // the exact bytes: from "input_hex" where given
    std::string shown;  // "input" itself, as messages show the name
    std::string output;
    std::string status;
    std::string reason;  // "reason", for a skipped input
    std::string error;   // "error", for a failed one
};

// Reads `line` (without its newline) as a report line.  Returns false for
// anything that is not one JSON object with a string "input" and a string
// "status": a line cut short, or something else.
bool ParseReportLine(const std::string &line, ReportFacts &facts);

// Why an input failed, without the name it starts with: "in/a.wmc: not a
// WordMARC document" gives "not a WordMARC document".
std::string FailureReason(const ReportFacts &facts);

// The latest status of every input seen, in the order first seen.  A line
// that skips an input because its output is up to date (kReasonUpToDate)
// does not replace a "converted" line of the same input before it: the
// output it leaves alone is the one that conversion made.
class ReportMerge {
public:
    // Adds every line of the report at `path` ("-" for standard input); a
    // line that cannot be read (cut short by a full disk or a kill) is
    // counted and passed over.  When `keepLines`, the last line of each
    // input is kept for WriteLatest.  Throws HostError (CannotRead).
    void AddReport(const std::string &path, bool keepLines);

    struct Latest {
        unsigned char status;  // an index into the statuses seen
        unsigned reason;       // an index into reasons_
        std::string line;      // only when kept
    };
    size_t Inputs() const { return order_.size(); }
    size_t UnreadableLines() const { return unreadable_; }
    const Latest *Find(const std::string &input) const;

    // Counts by status ("converted", "skipped", "failed"), and within each
    // by reason ("" for none), each list largest first (ties by name).
    struct Count {
        std::string name;
        size_t count = 0;
        std::vector<Count> reasons;
    };
    std::vector<Count> Counts() const;
    // The kept line of every input, in the order first seen, one a line.
    void WriteLatest(Output &out) const;
    // Names every input seen, in the order first seen.
    const std::vector<const std::string *> &Order() const { return order_; }

private:
    unsigned Intern(std::vector<std::string> &table,
                    std::unordered_map<std::string, unsigned> &index, const std::string &text);

    std::unordered_map<std::string, Latest> latest_;
    std::vector<const std::string *> order_;
    std::vector<std::string> statuses_;
    std::unordered_map<std::string, unsigned> statusIndex_;
    std::vector<std::string> reasons_;
    std::unordered_map<std::string, unsigned> reasonIndex_;
    size_t unreadable_ = 0;
};

// What the `report` command is given.
struct ReportArgs {
    std::vector<std::string> reports;
    std::string filesFrom;  // the inputs that should have a line ("-": standard input)
    bool nullSeparated = false;
    std::string latest;  // write the last line of each input here ("-": standard output)
};

// Runs `wordmarc report`: prints the counts on standard output.  Returns 0
// when every input's last status is converted or skipped and none of
// --files-from is missing, 1 otherwise.  Throws HostError.
int RunReport(const ReportArgs &args);

}  // namespace wordmarc::host

#endif
