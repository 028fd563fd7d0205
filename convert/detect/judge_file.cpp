// SPDX-License-Identifier: MIT
#include "convert/detect/judge_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace wordmarc::convert {

bool JudgeReader(const ReadAt &read, uint64_t statSize, const Printable &charset,
                 Verdict *verdict) {
    // Left unfilled: only the bytes read are judged, and zeroing the whole
    // window cost a small file sixteen pages of memory touched for nothing.
    std::unique_ptr<uint8_t[]> window(new uint8_t[kJudgedBytes]);
    size_t got = 0;
    while (got < kJudgedBytes) {
        long n = read(window.get() + got, kJudgedBytes - got, got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // A file that ended inside the window is as long as what it gave,
    // whatever its size said; one that filled the window is at least that.
    uint64_t size = got < kJudgedBytes ? got : std::max<uint64_t>(statSize, got);
    *verdict = JudgeBytes(window.get(), got, size, charset);
    return true;
}

bool JudgeDescriptor(int fd, const Printable &charset, Verdict *verdict) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    ReadAt read = [fd](uint8_t *buffer, size_t size, uint64_t offset) -> long {
        return static_cast<long>(pread(fd, buffer, size, static_cast<off_t>(offset)));
    };
    return JudgeReader(read, static_cast<uint64_t>(st.st_size), charset, verdict);
}

bool JudgePath(const std::string &path, const Printable &charset, Verdict *verdict,
               std::string *error) {
    // Not blocking, so that a FIFO or a device is refused rather than waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        *error = std::string("cannot read: ") + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
    } else if (!JudgeDescriptor(fd, charset, verdict)) {
        *error = std::string("cannot read: ") + std::strerror(errno);
    } else {
        ok = true;
    }
    close(fd);
    return ok;
}

bool ConvertibleInRecursiveBatch(const std::string &path, const Printable &charset) {
    Verdict verdict;
    std::string error;
    return JudgePath(path, charset, &verdict, &error) && verdict.level >= kConvertibleLevel;
}

}  // namespace wordmarc::convert
