// SPDX-License-Identifier: MIT
#include "batch/output_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "batch/output_tree.h"
#include "common/error.h"
#include "files/temp_name.h"

namespace wordmarc::host {

namespace {

[[noreturn]] void CannotMake(const std::string &dir, int err) {
    throw HostError(Status::CannotWrite, dir + ": cannot make the directory: " + ErrnoText(err));
}

}  // namespace

bool OutputDirectories::Known(const std::string &dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    return known_.count(dir) != 0;
}

void OutputDirectories::Remember(const std::string &dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    known_.insert(dir);
}

void OutputDirectories::Ensure(const std::string &dir) {
    if (dir.empty() || Known(dir)) return;
    // Two workers may get here for the same directory at once; both then
    // find it made, and the second sweep finds nothing left to remove.
    if (mkdir(dir.c_str(), 0777) == 0) {
        Remember(dir);
        return;
    }
    int err = errno;
    if (err == ENOENT) {
        const std::string parent = DirectoryOf(dir);
        if (parent.empty() || parent == dir) CannotMake(dir, err);
        Ensure(parent);
        if (mkdir(dir.c_str(), 0777) == 0) {
            Remember(dir);
            return;
        }
        err = errno;
    }
    if (err != EEXIST) CannotMake(dir, err);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw HostError(Status::CannotWrite, dir + ": not a directory");
    RemoveStaleTempFiles(dir, gone_);
    Remember(dir);
}

}  // namespace wordmarc::host
