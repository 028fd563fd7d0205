// SPDX-License-Identifier: MIT
// Outputs that would replace inputs.  Writing a conversion over its own
// input, or over another input of the same run, destroys what the user
// asked to read; such runs are refused before anything is written.
#ifndef WORDMARC_HOST_FILES_CLASH_H
#define WORDMARC_HOST_FILES_CLASH_H

#include <sys/stat.h>

#include <string>
#include <vector>

namespace wordmarc::host {

// One input and the output it is to be converted into.  "-" stands for
// standard input and for standard output.  An input with output "" is only
// read (a skipped file, a list of names): it is protected all the same.
struct IoPair {
    std::string input;
    std::string output;
    // What stat said of the input a moment ago, when the caller has it:
    // not asked again.
    const struct stat *inputStat = nullptr;
};

// One message per pair whose output is one of the inputs (of any pair):
// the same regular file after following links, by path or by device and
// inode (so a hard link of an input counts too).  Standard input and
// standard output take part when they are regular files, as a shell's
// redirection makes them.  In the order of the pairs.
std::vector<std::string> FindClashes(const std::vector<IoPair> &pairs);

// The message when a batch's report, `report` ("-": standard output),
// would replace one of the inputs or outputs of `pairs`; "" when not.
std::string FindReportClash(const std::vector<IoPair> &pairs, const std::string &report);

// Throws HostError (Usage) when FindClashes finds anything: with one
// clash its message; with several, every other one is written to
// standard error first, a line each, so that all are named.  Then, with
// a `report` ("-": standard output), when FindReportClash finds it would
// replace an input or output; each output is looked at once for both.
void RefuseClashes(const std::vector<IoPair> &pairs, const std::string &report = "");

// When standard output is a regular file (a shell's >> or 1<> into one of
// the files named), throws as RefuseClashes does for the first of `inputs`
// it is; each input is looked at only then.  For commands that write lines
// about their inputs to standard output.
void RefuseStandardOutputClashes(const std::vector<std::string> &inputs);

// What messages call an input or output: "standard input" and "standard
// output" for "-", otherwise the path.
std::string InputName(const std::string &input);
std::string OutputName(const std::string &output);

}  // namespace wordmarc::host

#endif
