// SPDX-License-Identifier: MIT
// The names of the temporary files that outputs are written to before
// they are renamed into place: ".wordmarc-HOST-PID-XXXXXX".  A name says
// which process on which machine made it, so that a later run can tell a
// file whose writer is gone (killed before it could clean up) from one
// that another process is still writing, and remove only the first kind.
#ifndef WORDMARC_HOST_FILES_TEMP_NAME_H
#define WORDMARC_HOST_FILES_TEMP_NAME_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace wordmarc::host {

// The mkstemp template for a temporary file in `dir` ("" or ending in
// '/'), naming this host and process.
std::string TempFileTemplate(const std::string &dir);

// Who made a temporary file, read back from its name.
struct TempOwner {
    std::string host;
    pid_t pid = 0;
};

// Whether `name` (a file name, no directory) is exactly a temporary file
// name as TempFileTemplate makes them; sets `owner` when it is.
bool ParseTempName(const std::string &name, TempOwner &owner);

// This machine's name as temporary file names carry it: the host name,
// cut at its first dot, with any byte outside [A-Za-z0-9_-] replaced by
// '_', at most 64 bytes; "localhost" when it has none.
const std::string &TempHostName();

// "HOST-PID" as a user names a writer that is gone (a killed earlier
// attempt on another machine); HOST is taken as TempHostName takes the
// host name.  Returns false when it is not of that form.
bool ParseTempOwner(const std::string &text, TempOwner &owner);

// Removes from the directory `dirFd` every temporary file that no writer
// holds any more: one whose name says it was made on this host by a
// process that no longer exists, or on another host by one of `gone` (a
// writer of this host named there must be gone too), and whose lock (see
// CreateTempFile) can be taken.  A live writer holds that lock for as long
// as it writes, whatever PID namespace or container it runs in, so the
// name alone never condemns a file.  Only regular files whose names match
// exactly are touched; a file of another host not named, or that cannot
// be checked, is left alone.  Returns how many were removed.  Errors (an
// unreadable directory) are not reported: the sweep is housekeeping and
// the batch goes on without it.
size_t RemoveStaleTempFiles(int dirFd, const std::vector<TempOwner> &gone = {});

}  // namespace wordmarc::host

#endif
