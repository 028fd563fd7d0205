// SPDX-License-Identifier: MIT
// Opening the tool's inputs: the one lookup of each path it is given.
#ifndef WORDMARC_HOST_FILES_OPEN_INPUT_H
#define WORDMARC_HOST_FILES_OPEN_INPUT_H

#include <memory>
#include <string>

#include "convert/driver/host_file.h"

namespace wordmarc::host {

// The path that stands for standard input.
constexpr const char *kStandardInput = "-";

// Opens `path` for reading: its one lookup, after which what was opened is
// looked at through the descriptor.  Throws HostError (CannotRead) naming
// the file when it cannot be opened, and NotRegularFile when it is not a
// regular file; a FIFO or a device is refused without waiting on it.  "-"
// reads standard input, called "standard input" in messages: a regular
// file is read where it is, from where its descriptor stands; anything
// else but a directory (a pipe, a terminal) is read to its end first,
// since the filter seeks.
std::unique_ptr<wordmarc::convert::HostFileObject> OpenInput(const std::string &path);

}  // namespace wordmarc::host

#endif
