// SPDX-License-Identifier: MIT
#include "host/batch/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "convert/common/error.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

constexpr size_t kReadBlock = 64 * 1024;

// Closes a descriptor this code opened, and never standard input.
struct ListDescriptor {
    int fd;
    bool owned;
    ~ListDescriptor() {
        if (owned) close(fd);
    }
};

}  // namespace

void ReadFileList(const std::string &path, char separator, std::vector<std::string> &names) {
    const bool standardInput = path == "-";
    const std::string shownName = standardInput ? std::string("standard input") : path;
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotRead,
                        shownName + ": cannot open the list of files: " + ErrnoText(err));
    }
    ListDescriptor descriptor{fd, !standardInput};
    std::string name;
    char block[kReadBlock];
    for (;;) {
        ssize_t got = read(descriptor.fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            throw HostError(Status::CannotRead,
                            shownName + ": cannot read the list of files: " + ErrnoText(err));
        }
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (block[i] == separator) {
                if (!name.empty()) names.push_back(name);
                name.clear();
            } else if (block[i] == '\0') {
                // No path holds a NUL byte: this is a NUL-separated list.
                throw HostError(Status::Usage, shownName +
                                                   ": the list of files holds NUL bytes; give -0 "
                                                   "for a list separated by them");
            } else {
                name += block[i];
            }
        }
    }
    if (!name.empty()) names.push_back(name);
}

}  // namespace wordmarc::host
