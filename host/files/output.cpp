// SPDX-License-Identifier: MIT
#include "files/output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/error.h"
#include "files/interrupt.h"
#include "files/output_guard.h"
#include "files/target.h"
#include "files/temp_name.h"

namespace wordmarc::host {

namespace {

constexpr size_t kBufferSize = 1024 * 1024;
// Read, write and execute for owner, group and others, and the sticky bit.
// Not the set-user-ID and set-group-ID bits: the kernel clears those when
// someone other than the owner writes a file, and a converted document
// has no use for them.
constexpr mode_t kKeptModeBits = 01777;
constexpr mode_t kNewFileMode = 0666;
// The longest name a directory entry holds on the usual file systems.
constexpr long kDefaultNameMax = 255;

// The process's umask, read once: umask() can only be read by setting
// it, which would race with other threads creating files.
mode_t Umask() {
    static const mode_t mask = [] {
        mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

}  // namespace

Output::Output(const std::string &path) : buffer_(new char[kBufferSize]) {
    next_ = buffer_.get();
    end_ = next_ + kBufferSize;
    if (path.empty() || path == "-") {
        name_ = "standard output";
        return;
    }
    name_ = path;
    Umask();  // settled before any worker thread creates a file
    OutputTarget target = ResolveOutput(path);
    path_ = target.path;
    switch (target.kind) {
    case OutputTarget::Kind::Descriptor: fd_ = target.descriptor; break;
    case OutputTarget::Kind::Directory:
        throw HostError(Status::CannotWrite, path + ": is a directory");
    case OutputTarget::Kind::Special: OpenDirect(target.path); break;
    case OutputTarget::Kind::Regular:
        CheckBeforeCreating(target);
        OpenTemporary(target.path, &target.st);
        break;
    case OutputTarget::Kind::Missing:
        if (!target.path.empty() && target.path.back() == '/')
            throw HostError(Status::CannotWrite, path + ": not a file name");
        CheckBeforeCreating(target);
        if (!OpenAnonymous(target.path)) OpenTemporary(target.path, nullptr);
        break;
    }
}

void Output::CheckBeforeCreating(const OutputTarget &target) {
    // A name the directory cannot hold would fail only at the rename,
    // after the whole conversion: refused before it starts.
    const std::string dir = DirectoryPart(target.path);
    const std::string base = target.path.substr(dir.size());
    // (Asked of the file system only for a name longer than usual: the
    // question costs a walk of the path.)
    long nameMax = kDefaultNameMax;
    if (base.size() > static_cast<size_t>(kDefaultNameMax)) {
        nameMax = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
        if (nameMax < 0) nameMax = kDefaultNameMax;
    }
    if (base.size() > static_cast<size_t>(nameMax))
        throw HostError(Status::CannotWrite, name_ + ": cannot create: " + ErrnoText(ENAMETOOLONG));
    // A file the process may not write is left alone, as a shell's
    // redirection leaves it, unless asked otherwise.
    if (target.kind == OutputTarget::Kind::Regular && !ReplaceProtected() &&
        faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
        int err = errno;
        if (err == EACCES || err == EPERM)
            throw HostError(Status::CannotWrite, name_ + ": " + ErrnoText(err) +
                                                     " (write-protected; --force replaces it)");
    }
    // What ResolveOutput found is what the guard is to judge: it looked
    // just now (a missing file has no mode).
    struct stat missing {};
    GuardOutput(name_, target.path, true,
                target.kind == OutputTarget::Kind::Regular ? &target.st : &missing);
}

void Output::OpenDirect(const std::string &path) {
    // Not truncated: a device or a FIFO has nothing to cut, and a shell
    // has already made whatever it redirected.
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        int err = errno;
        fd_ = -1;
        Fail("cannot open", err);
    }
    ownsFd_ = true;
}

void Output::OpenTemporary(const std::string &target, const struct stat *existing) {
    const std::string dir = DirectoryPart(target);
    fd_ = CreateTempFile(TempFileTemplate(dir), &tempPath_);
    if (fd_ < 0) {
        int err = errno;
        fd_ = -1;
        // The file is made in its directory first: name the directory,
        // which is what refused (the output itself may well exist).
        throw HostError(Status::CannotWrite, name_ + ": cannot create a file in " +
                                                 (dir.empty() ? std::string("./") : dir) + ": " +
                                                 ErrnoText(err));
    }
    ownsFd_ = true;
    temporary_ = true;
    if (existing) {
        // What it replaces keeps its owner, group and mode; the owner only
        // where the process may give files away, the group where it is one
        // of ours.  Mode last: a change of owner clears set-id bits.
        if (fchown(fd_, existing->st_uid, existing->st_gid) != 0)
            (void)!fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
        fchmod(fd_, existing->st_mode & kKeptModeBits);
        inPlace_ = existing->st_nlink > 1;
        targetDevice_ = existing->st_dev;
        targetInode_ = existing->st_ino;
    } else {
        // mkstemp makes the file private; a new output gets the usual mode.
        fchmod(fd_, kNewFileMode & ~Umask());
    }
}

bool Output::OpenAnonymous(const std::string &target) {
    // Linked into place through its /proc/self/fd entry: without /proc
    // (or on a file system without unnamed files) the named route serves.
    static const bool procFds = access("/proc/self/fd", X_OK) == 0;
    if (!procFds) return false;
    const std::string dir = DirectoryPart(target);
    fd_ = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0) {
        // Whatever refused (no O_TMPFILE here, a directory that may not be
        // written), the named route does the same and its message says so.
        fd_ = -1;
        return false;
    }
    ownsFd_ = true;
    anonymous_ = true;
    return true;
}

bool Output::LinkAnonymous() {
    char proc[sizeof "/proc/self/fd/" + 3 * sizeof(int)];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    // Never replaces anything: a file put at the path meanwhile makes it fail.
    return linkat(AT_FDCWD, proc, AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void Output::NameAnonymous() {
    // The contents go to a named temporary file beside the output, which
    // then takes the route of any other output.
    const int from = fd_;
    fd_ = -1;
    anonymous_ = false;
    try {
        OpenTemporary(path_, nullptr);
    } catch (...) {
        close(from);
        throw;
    }
    CopyContents(from, fd_, from);
    close(from);
}

off_t Output::CopyContents(int from, int to, int other) {
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(from, buffer_.get(), kBufferSize, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(other);
            Fail("cannot read back the temporary file", err);
        }
        if (n == 0) return at;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(to, buffer_.get() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                int err = errno;
                close(other);
                Fail("cannot write", err);
            }
            done += w;
        }
        at += n;
    }
}

void Output::RemoveTemporary() {
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unlink(tempPath_.c_str());
    DropTempFile(tempPath_);
}

Output::Output(ByteSink &sink) : buffer_(new char[kBufferSize]) {
    next_ = buffer_.get();
    end_ = next_ + kBufferSize;
    name_ = "the package";
    sink_ = &sink;
}

Output::~Output() {
    if (committed_) return;
    // An unnamed file goes with its descriptor.
    if (temporary_)
        RemoveTemporary();
    else if (ownsFd_ && fd_ >= 0)
        close(fd_);
}

void Output::Fail(const std::string &what, int err) {
    // Standard output whose reader has gone: end as quietly as a pipeline
    // expects.  (With SIGPIPE at its default the process is gone already.)
    if (err == EPIPE && !ownsFd_) throw HostError(Status::BrokenPipe, "");
    throw HostError(Status::CannotWrite, name_ + ": " + what + ": " + ErrnoText(err));
}

void Output::Flush() {
    const char *p = buffer_.get();
    size_t left = static_cast<size_t>(next_ - p);
    if (sink_) {
        next_ = buffer_.get();
        sink_->Take(p, left);
        flushed_ += left;
        return;
    }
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

void Output::Fill(char c, size_t count) {
    while (count > 0) {
        if (next_ == end_) Flush();
        size_t room = static_cast<size_t>(end_ - next_);
        size_t n = count < room ? count : room;
        std::memset(next_, c, n);
        next_ += n;
        count -= n;
    }
}

int Output::OpenTargetInPlace() {
    // Not through a link, and only the very file that was looked at when
    // the output was opened: a link put in its place meanwhile could lead
    // the copy anywhere.
    int to = open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (to < 0) Fail("cannot open", errno);
    struct stat st;
    if (fstat(to, &st) != 0 || st.st_dev != targetDevice_ || st.st_ino != targetInode_) {
        close(to);
        throw HostError(Status::CannotWrite,
                        name_ + ": was replaced by another file while converting; not written");
    }
    // Room for the whole output before a byte of the old one is touched:
    // on a full disk the old contents stay as they were.  (glibc does the
    // reservation by hand on file systems without fallocate, without
    // changing bytes already there.)
    const off_t size = static_cast<off_t>(flushed_);
    int err = size > 0 ? posix_fallocate(to, 0, size) : 0;
    if (err != 0 && err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) {
        close(to);
        Fail("cannot write", err);
    }
    return to;
}

void Output::CopyOverTarget(int to) {
    off_t at = CopyContents(fd_, to, to);
    // What is left of a longer old output goes only now.
    if (ftruncate(to, at) != 0) {
        int err = errno;
        close(to);
        Fail("cannot write", err);
    }
    if (close(to) != 0) Fail("cannot write", errno);
}

void Output::Commit() {
    Flush();
    if (!ownsFd_) {
        committed_ = true;
        return;
    }
    if (anonymous_) {
        // The lock keeps an interrupt from ending the process half-way
        // through; the link puts the complete output in place at once.
        std::shared_lock<std::shared_mutex> lock = LockTempFiles();
        // Its directory still the one it was made for; nothing to look at
        // where it goes, since the link replaces nothing.
        struct stat missing {};
        GuardOutput(name_, path_, false, &missing);
        if (LinkAnonymous()) {
            NotePlaced();
            int failed = close(fd_);
            int err = errno;
            fd_ = -1;
            committed_ = true;
            if (failed != 0) Fail("cannot write", err);
            return;
        }
        lock.unlock();
        // Something is at the path now, or the link cannot be made: the
        // named route, with every check it makes.
        NameAnonymous();
    }
    if (!temporary_) {
        int failed = close(fd_);
        int err = errno;
        fd_ = -1;
        if (failed != 0) Fail("cannot write", err);
        committed_ = true;
        return;
    }
    // The lock keeps an interrupt from removing the file half-way through:
    // it comes after the output is in place, or before, when the
    // temporary file goes and the old output stays as it was.
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    // Where the output goes may have changed since it was opened.
    GuardOutput(name_, path_, false);
    if (inPlace_) {
        int to = OpenTargetInPlace();
        try {
            CopyOverTarget(to);
        } catch (const HostError &e) {
            // The original may be cut short by now: the complete output
            // stays where it is, and the message says where.
            DropTempFile(tempPath_);
            close(fd_);
            fd_ = -1;
            committed_ = true;
            throw HostError(e.status(),
                            std::string(e.what()) + "; the complete output is in " + tempPath_);
        }
        close(fd_);
        fd_ = -1;
        unlink(tempPath_.c_str());
    } else {
        int failed = close(fd_);
        int err = errno;
        fd_ = -1;
        if (failed != 0) Fail("cannot write", err);
        if (rename(tempPath_.c_str(), path_.c_str()) != 0) Fail("cannot rename into place", errno);
    }
    NotePlaced();
    DropTempFile(tempPath_);
    committed_ = true;
}

}  // namespace wordmarc::host
