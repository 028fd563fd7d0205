// SPDX-License-Identifier: MIT
#include "host/files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/common/error.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

void OpenClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below are open.
        int made = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (made != fd) {
            // Without /dev/null there is nothing safe to run with.
            if (made >= 0) close(made);
            _exit(static_cast<int>(Status::CannotWrite));
        }
    }
}

int FinishStandardOutput() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    int err = errno ? errno : EIO;
    std::fprintf(stderr, "wordmarc: standard output: cannot write: %s\n", ErrnoText(err).c_str());
    return static_cast<int>(Status::CannotWrite);
}

}  // namespace wordmarc::host
