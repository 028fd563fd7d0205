// SPDX-License-Identifier: MIT
// Reading the names of a batch's inputs from a file, for batches too large
// for a command line: `--files-from FILE [-0]`.
#ifndef WORDMARC_HOST_BATCH_FILE_LIST_H
#define WORDMARC_HOST_BATCH_FILE_LIST_H

#include <string>
#include <vector>

namespace wordmarc::host {

// Appends to `names` every name in the file at `path` ("-" for standard
// input), each ended by `separator` ('\n', or '\0' for lists made by
// `find -print0`); the last may lack it.  Empty names are ignored.  Nothing
// else is taken out of a name: spaces and other bytes belong to it.
// Throws HostError naming the list: CannotRead when it cannot be read,
// Usage when a newline-separated list holds a NUL byte.
void ReadFileList(const std::string &path, char separator, std::vector<std::string> &names);

}  // namespace wordmarc::host

#endif
