// SPDX-License-Identifier: MIT
// What the outputs of a run may replace, settled when each output is made
// and again just before it is put in place.  The clash check of a run
// looks at the file system before anything is converted; links made in
// the output tree while the run goes on (by someone else, or through a
// linked directory the check could not see) could still lead an output
// onto an input or onto another output of the run.  Output consults the
// guard with the path it is about to create or replace.
#ifndef WORDMARC_HOST_FILES_OUTPUT_GUARD_H
#define WORDMARC_HOST_FILES_OUTPUT_GUARD_H

#include <sys/stat.h>

#include <string>
#include <vector>

namespace wordmarc::host {

// Records the identities of `inputs` ("-": standard input) and arms the
// guard: from now on every output is checked against them, and no two
// outputs of the run may be one file.  Call before any output is made
// (before workers start); each call replaces what an earlier one recorded.
// `known[i]`, where given and not null, is what stat said of `inputs[i]` a
// moment ago: not asked again.
void GuardInputs(const std::vector<std::string> &inputs,
                 const std::vector<const struct stat *> &known = {});

// Arms the guard for the one conversion of `input` ("-": standard input),
// already open: `identity` is what fstat said of its descriptor (null when
// it is not a regular file, as standard input read from a pipe), so the
// input's path is not looked up again.  An output found to be the input
// when it is made is then refused as the up-front check of a run refuses
// it: HostError (Usage), "INPUT: output OUTPUT would replace the input
// INPUT; nothing written".  Found only later (a link made while the
// conversion ran), it fails as below.
void GuardSingleInput(const std::string &input, const struct stat *identity);

// Adds `input` ("-": standard input), just opened, to the inputs of the
// armed guard: `identity` is what fstat said of its descriptor (null when
// it is not a regular file), so its path is not looked up again.  For a
// run that opens its inputs one after another (GuardInputs with none
// first).
void GuardOpenedInput(const std::string &input, const struct stat *identity);

// Throws HostError as GuardOutput does when the output `name` written
// through the open descriptor `fd` (standard output, /dev/fd/N) is a
// regular file that is one of the guarded inputs, as a shell's `>>` can
// make it.  Does nothing before the guard is armed.
void GuardDescriptor(const std::string &name, int fd);

// Throws HostError (CannotWrite) when the regular file `base` in the
// directory `dirFd` (links already followed; it may not exist yet) is one
// of the guarded inputs,
// or, with `claim`, when another output of the run has claimed the same
// file; with `claim` it is then claimed for `name`.  Without `claim` it
// must be the file `name` claimed before.  `name` is what the message
// calls the output.  `existing`, when given, is what fstatat (without
// following a link) says of it now, a mode of 0 for a file that is not
// there (it is looked at otherwise).  `dir`, when given, is what fstat
// says of `dirFd` (else it is asked).  Does nothing before GuardInputs.
void GuardOutput(const std::string &name, int dirFd, const std::string &base, bool claim,
                 const struct stat *existing = nullptr, const struct stat *dir = nullptr);

// Whether an existing output that the process may not write (a
// write-protected file) is replaced anyway: the tool's --force.  Off by
// default, so that a conversion treats such a file as a shell's
// redirection does.
void SetReplaceProtected(bool replace);
bool ReplaceProtected();

}  // namespace wordmarc::host

#endif
