// SPDX-License-Identifier: MIT
// Outputs that would replace inputs.  Writing a conversion over its own
// input, or over another input of the same run, destroys what the user
// asked to read; such runs are refused before anything is written.
#ifndef WORDMARC_HOST_CLASH_H
#define WORDMARC_HOST_CLASH_H

#include <string>
#include <vector>

namespace wmhost {

// One input and the output it is to be converted into.  "" or "-" stands
// for standard input or output.
struct IoPair {
    std::string input;
    std::string output;
};

// One message per pair whose output is one of the inputs (of any pair):
// the same regular file after following links, by path or by device and
// inode (so a hard link of an input counts too).  In the order of the pairs.
std::vector<std::string> FindClashes(const std::vector<IoPair> &pairs);

// Throws HostError (Usage) when FindClashes finds anything: with one
// clash its message; with several, every other one is written to
// standard error first, a line each, so that all are named.
void RefuseClashes(const std::vector<IoPair> &pairs);

}  // namespace wmhost

#endif
