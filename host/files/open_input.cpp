// SPDX-License-Identifier: MIT
#include "host/files/open_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/common/error.h"

namespace wordmarc::host {

using wordmarc::convert::HostError;
using wordmarc::convert::HostFileObject;
using wordmarc::convert::Status;

namespace {

[[noreturn]] void Refuse(const std::string &path, const std::string &why) {
    throw HostError(Status::CannotRead, path + ": " + why);
}

// The file object over `fd`, which it takes where `st` is a regular file;
// `fd` is closed here if the object cannot be made.
std::unique_ptr<HostFileObject> Adopt(int fd, const struct stat &st, off_t base,
                                      const std::string &name) {
    try {
        return std::make_unique<HostFileObject>(HostFileObject::Opened{}, fd, st, base, name);
    } catch (...) {
        if (S_ISREG(st.st_mode)) close(fd);
        throw;
    }
}

std::unique_ptr<HostFileObject> OpenPath(const std::string &path) {
    // The one lookup of the path.  Without blocking, so that a FIFO is not
    // waited on for a writer, and without becoming a terminal's; what was
    // opened is then looked at through the descriptor.
    struct stat st;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        int err = errno;
        // A socket cannot be opened at all; what it is is asked only then,
        // so that it is refused as what it is.
        if (err == ENXIO && stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            wordmarc::convert::RefuseUnlessRegular(path, st);
        Refuse(path, "cannot open: " + wordmarc::convert::ErrnoText(err));
    }
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        Refuse(path, "cannot read: " + wordmarc::convert::ErrnoText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        wordmarc::convert::RefuseUnlessRegular(path, st);
    }
    // A regular file.  O_NONBLOCK stays: Linux ignores it for regular
    // files, local and on NFS alike, and where a file system does honour
    // it the file object retries a read that would block without it.
    return Adopt(fd, st, 0, path);
}

std::unique_ptr<HostFileObject> OpenStandardInput() {
    const std::string name = "standard input";
    struct stat st;
    if (fstat(STDIN_FILENO, &st) != 0) {
        int err = errno;
        Refuse(name, "cannot read: " + wordmarc::convert::ErrnoText(err));
    }
    if (S_ISDIR(st.st_mode)) wordmarc::convert::RefuseUnlessRegular(name, st);
    if (!S_ISREG(st.st_mode)) return Adopt(STDIN_FILENO, st, 0, name);  // spooled
    // Read in place, from where the descriptor stands, through a copy of
    // it that the object owns.
    off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || at < 0) {
        int err = errno;
        if (fd >= 0) close(fd);
        Refuse(name, "cannot read: " + wordmarc::convert::ErrnoText(err));
    }
    return Adopt(fd, st, at, name);
}

}  // namespace

std::unique_ptr<HostFileObject> OpenInput(const std::string &path) {
    if (path == kStandardInput) return OpenStandardInput();
    return OpenPath(path);
}

}  // namespace wordmarc::host
