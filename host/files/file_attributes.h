// SPDX-License-Identifier: MIT
// What a replaced output keeps of the file it replaces, besides its
// contents: its owner and group (where the process may set them), its
// mode, its POSIX access ACL and its user and security extended
// attributes, as cp -a and rsync -AX keep them.
#ifndef WORDMARC_HOST_FILES_FILE_ATTRIBUTES_H
#define WORDMARC_HOST_FILES_FILE_ATTRIBUTES_H

#include <sys/stat.h>

#include <string>

namespace wordmarc::host {

// Gives the new file `to` what the old file `old` (described by `st`, a
// descriptor opened with O_PATH or for reading: its contents are not
// read) has.  A file system that refuses an attribute costs a warning on
// standard error naming `name` (what messages call the output), not the
// output: the contents are what was asked for.  Owner, group and mode are
// set without a word where they cannot be, as a shell's redirection keeps
// them only where it may.
void KeepAttributes(int old, const struct stat &st, int to, const std::string &name);

}  // namespace wordmarc::host

#endif
