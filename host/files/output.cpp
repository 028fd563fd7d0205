#include "files/output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/error.h"

namespace wmhost {

namespace {
constexpr size_t kBufferSize = 1024 * 1024;
}

Output::Output(const std::string &path) : buffer_(new char[kBufferSize]) {
    next_ = buffer_.get();
    end_ = next_ + kBufferSize;
    if (path.empty() || path == "-") {
        name_ = "standard output";
        return;
    }
    toFile_ = true;
    path_ = path;
    name_ = path;
    std::string::size_type slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) throw HostError(Status::CannotWrite, path + ": not a file name");
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw HostError(Status::CannotWrite, path + ": is a directory");
    tempPath_ = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
    std::vector<char> templ(tempPath_.begin(), tempPath_.end());
    templ.push_back('\0');
    fd_ = mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) {
        int err = errno;
        throw HostError(Status::CannotWrite, path + ": cannot create: " + ErrnoText(err));
    }
    tempPath_ = templ.data();
    // mkstemp makes the file private; an output file gets the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

Output::~Output() {
    if (toFile_ && !committed_) {
        if (fd_ >= 0) close(fd_);
        unlink(tempPath_.c_str());
    }
}

void Output::Fail(const std::string &what, int err) {
    throw HostError(Status::CannotWrite, name_ + ": " + what + ": " + ErrnoText(err));
}

void Output::Flush() {
    const char *p = buffer_.get();
    size_t left = static_cast<size_t>(next_ - p);
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            next_ = buffer_.get();  // drop it: the output has failed
            Fail("cannot write", err);
        }
        p += n;
        left -= static_cast<size_t>(n);
        flushed_ += static_cast<unsigned long long>(n);
    }
    next_ = buffer_.get();
}

void Output::WriteSlow(const char *data, size_t size) {
    while (size > 0) {
        if (next_ == end_) Flush();
        size_t room = static_cast<size_t>(end_ - next_);
        size_t take = size < room ? size : room;
        std::memcpy(next_, data, take);
        next_ += take;
        data += take;
        size -= take;
    }
}

void Output::Commit() {
    Flush();
    if (!toFile_) return;
    if (close(fd_) != 0) {
        int err = errno;
        fd_ = -1;
        Fail("cannot write", err);
    }
    fd_ = -1;
    if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
        int err = errno;
        Fail("cannot rename into place", err);
    }
    committed_ = true;
}

}  // namespace wmhost
