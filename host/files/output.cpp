// SPDX-License-Identifier: MIT
#include "host/files/output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "convert/common/error.h"
#include "host/files/file_attributes.h"
#include "host/files/interrupt.h"
#include "host/files/output_guard.h"
#include "host/files/target.h"
#include "host/files/temp_name.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

constexpr mode_t kNewFileMode = 0666;
// The longest name a directory entry holds on the usual file systems.
constexpr long kDefaultNameMax = 255;
constexpr char kProcFds[] = "/proc/self/fd/";

std::atomic<bool> gSyncOutputs{false};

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

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ProcPath(int fd) { return kProcFds + std::to_string(fd); }

// A directory for openat and friends; for reading where it may be, so
// that --fsync can make its entries durable.
int OpenDirectory(int at, const char *path) {
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

}  // namespace

void RefuseProtectedLink(const std::string &name, int dirFd, const struct stat &link) {
    // The kernel's rule for links in a sticky directory that anyone may
    // write (fs.protected_symlinks), kept whatever that setting says: such
    // a link is followed only by its owner, or when the directory's owner
    // made it.
    struct stat dir;
    if (fstat(dirFd, &dir) == 0 && (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) &&
        link.st_uid != geteuid() && link.st_uid != dir.st_uid)
        throw HostError(Status::CannotWrite,
                        name +
                            ": is a symbolic link of another user in a sticky directory that "
                            "anyone may write; not followed");
}

void SetSyncOutputs(bool sync) { gSyncOutputs = sync; }

std::string SourceRecordWithSize(const std::string &record, unsigned long long bytes) {
    return record + "bytes " + std::to_string(bytes) + "\n";
}

Output::Output(const OutputPlace &place) {
    if (!place.beneath && (place.path.empty() || place.path == "-")) {
        name_ = "standard output";
        // A shell may have made it one of the inputs (>>, 1<>).
        GuardDescriptor(name_, fd_);
        return;
    }
    name_ = place.path;
    Umask();  // settled before any worker thread creates a file
    if (place.digest) digest_ = std::make_unique<Sha256Stream>();
    sourceRecord_ = place.sourceRecord;
    if (place.beneath) {
        dirFd_ = fcntl(place.dirFd, F_DUPFD_CLOEXEC, 0);
        if (dirFd_ < 0) Fail("cannot create", errno);
        base_ = place.name;
        dirName_ = DirectoryPart(place.path);
    } else {
        int fd = DescriptorNamed(place.path);
        if (fd >= 0) {
            GuardDescriptor(name_, fd);
            fd_ = fd;
            return;
        }
        OpenDirectoryOf(place.path);
    }
    try {
        Open(place.beneath);
    } catch (...) {
        // No destructor runs for an object whose constructor failed.
        if (ownsFd_ && fd_ >= 0) close(fd_);
        RemoveMadeThroughLink();
        if (dirFd_ >= 0) close(dirFd_);
        dirFd_ = -1;
        throw;
    }
}

bool Output::WritesRegularFileAsItGoes() const {
    struct stat now;
    return dirFd_ < 0 && fstat(fd_, &now) == 0 && S_ISREG(now.st_mode);
}

bool Output::Changes(const struct stat &st) const {
    if (dirFd_ < 0) {
        struct stat now;
        return fstat(fd_, &now) == 0 && S_ISREG(now.st_mode) && SameFile(now, st);
    }
    return (targetDevice_ != 0 || targetInode_ != 0) && st.st_dev == targetDevice_ &&
           st.st_ino == targetInode_;
}

void Output::OpenDirectoryOf(const std::string &path) {
    dirName_ = DirectoryPart(path);
    base_ = path.substr(dirName_.size());
    if (base_.empty() || base_ == "." || base_ == "..") {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            throw HostError(Status::CannotWrite, path + ": is a directory");
        throw HostError(Status::CannotWrite, path + ": not a file name");
    }
    dirFd_ = OpenDirectory(AT_FDCWD, dirName_.empty() ? "." : dirName_.c_str());
    if (dirFd_ < 0) {
        // The file is made in its directory first: name the directory,
        // which is what refused.
        int err = errno;
        throw HostError(Status::CannotWrite, name_ + ": cannot create a file in " +
                                                 (dirName_.empty() ? std::string("./") : dirName_) +
                                                 ": " + ErrnoText(err));
    }
}

void Output::Open(bool beneath) {
    struct stat st;
    if (fstatat(dirFd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        int err = errno;
        // A name too long is the name check's to report.
        if (err != ENOENT && err != ENAMETOOLONG) Fail("cannot create", err);
        CheckBeforeCreating(nullptr);
        if (!OpenAnonymous()) OpenTemporary(nullptr);
        return;
    }
    if (S_ISLNK(st.st_mode)) {
        if (beneath)
            throw HostError(Status::CannotWrite,
                            name_ +
                                ": is a symbolic link; a batch follows none in its output "
                                "directory; not written");
        bool direct = false;
        st = FollowLink(st, direct);
        if (direct) return;
    }
    if (S_ISDIR(st.st_mode)) throw HostError(Status::CannotWrite, name_ + ": is a directory");
    if (!S_ISREG(st.st_mode)) {
        if (beneath)
            throw HostError(Status::CannotWrite, name_ + ": not a regular file; not written");
        OpenDirect(st);
        return;
    }
    CheckBeforeCreating(&st);
    OpenTemporary(&st);
}

struct stat Output::FollowLink(const struct stat &link, bool &direct) {
    RefuseProtectedLink(name_, dirFd_, link);
    // The kernel follows the link, with its own rules; a dangling one
    // makes its target, as a shell's redirection does.
    int fd = openat(dirFd_, base_.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = openat(dirFd_, base_.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    kNewFileMode);
        madeThroughLink_ = fd >= 0;
    }
    if (fd < 0) Fail("cannot create", errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        Fail("cannot create", err);
    }
    targetDevice_ = st.st_dev;
    targetInode_ = st.st_ino;
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        throw HostError(Status::CannotWrite, name_ + ": is a directory");
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        OpenDirect(st);
        direct = true;
        return st;
    }
    // Where the kernel found it, from the kernel: the file's directory is
    // opened, and the name in it must still be this very file.
    std::vector<char> where(PATH_MAX + 1);
    ssize_t n = readlink(ProcPath(fd).c_str(), where.data(), where.size() - 1);
    if (n <= 0 || where[0] != '/') {
        int err = n < 0 ? errno : ENOENT;
        close(fd);
        throw HostError(Status::CannotWrite, name_ +
                                                 ": cannot tell where its symbolic link leads (" +
                                                 kProcFds + "): " + ErrnoText(err));
    }
    close(fd);
    const std::string target(where.data(), static_cast<size_t>(n));
    const std::string dirName = DirectoryPart(target);
    int targetDir = OpenDirectory(AT_FDCWD, dirName.c_str());
    struct stat named;
    if (targetDir < 0 ||
        fstatat(targetDir, target.c_str() + dirName.size(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(named, st)) {
        if (targetDir >= 0) close(targetDir);
        throw HostError(Status::CannotWrite,
                        name_ + ": what its symbolic link leads to was moved; not written");
    }
    close(dirFd_);
    dirFd_ = targetDir;
    dirName_ = dirName;
    base_ = target.substr(dirName.size());
    return st;
}

void Output::CheckBeforeCreating(const struct stat *existing) {
    // A name the directory cannot hold would fail only at the rename,
    // after the whole conversion: refused before it starts.  (Asked of the
    // file system only for a name longer than usual.)
    long nameMax = kDefaultNameMax;
    if (base_.size() > static_cast<size_t>(kDefaultNameMax)) {
        nameMax = fpathconf(dirFd_, _PC_NAME_MAX);
        if (nameMax < 0) nameMax = kDefaultNameMax;
    }
    if (base_.size() > static_cast<size_t>(nameMax))
        throw HostError(Status::CannotWrite, name_ + ": cannot create: " + ErrnoText(ENAMETOOLONG));
    // A file the process may not write is left alone, as a shell's
    // redirection leaves it, unless asked otherwise.
    if (existing && !ReplaceProtected() &&
        faccessat(dirFd_, base_.c_str(), W_OK, AT_EACCESS) != 0) {
        int err = errno;
        if (err == EACCES || err == EPERM)
            throw HostError(Status::CannotWrite, name_ + ": " + ErrnoText(err) +
                                                     " (write-protected; --force replaces it)");
    }
    // What was looked at just now is what the guard is to judge (a
    // missing file has no mode).
    struct stat missing {};
    GuardOutput(name_, dirFd_, base_, true, existing ? existing : &missing);
}

void Output::OpenDirect(const struct stat &seen) {
    // Not truncated: a device or a FIFO has nothing to cut, and a shell
    // has already made whatever it redirected.  Opened for writing only,
    // through the link the kernel followed for `seen`.
    fd_ = openat(dirFd_, base_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        int err = errno;
        fd_ = -1;
        Fail("cannot open", err);
    }
    ownsFd_ = true;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !SameFile(st, seen))
        throw HostError(Status::CannotWrite,
                        name_ + ": was replaced by another file while opened; not written");
}

void Output::OpenTemporary(const struct stat *existing) {
    fd_ = CreateTempFile(dirFd_, &tempName_);
    if (fd_ < 0) {
        int err = errno;
        fd_ = -1;
        // The file is made in its directory first: name the directory,
        // which is what refused (the output itself may well exist).
        throw HostError(Status::CannotWrite, name_ + ": cannot create a file in " +
                                                 (dirName_.empty() ? std::string("./") : dirName_) +
                                                 ": " + ErrnoText(err));
    }
    ownsFd_ = true;
    temporary_ = true;
    // The lock goes with the last descriptor of the file: this one is
    // closed only once the file has its name, or is gone.
    lockFd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (existing) {
        // Asked of the very file looked at: not through a name that may
        // lead elsewhere now.
        int old = openat(dirFd_, base_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        if (old >= 0 && (fstat(old, &now) != 0 || !SameFile(now, *existing))) {
            close(old);
            old = -1;
        }
        KeepAttributes(old, *existing, fd_, name_);
        if (old >= 0) close(old);
        inPlace_ = existing->st_nlink > 1;
        targetDevice_ = existing->st_dev;
        targetInode_ = existing->st_ino;
    } else {
        // The file is made private; a new output gets the usual mode.
        fchmod(fd_, kNewFileMode & ~Umask());
    }
}

bool Output::OpenAnonymous() {
    // Linked into place through its /proc/self/fd entry: without /proc
    // (or on a file system without unnamed files) the named route serves.
    static const bool procFds = access(kProcFds, X_OK) == 0;
    if (!procFds) return false;
    fd_ = openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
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
    // Never replaces anything: a file put at the path meanwhile makes it fail.
    return linkat(AT_FDCWD, ProcPath(fd_).c_str(), dirFd_, base_.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void Output::NameAnonymous() {
    // The contents go to a named temporary file beside the output, which
    // then takes the route of any other output.
    const int from = fd_;
    fd_ = -1;
    anonymous_ = false;
    try {
        OpenTemporary(nullptr);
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
        ssize_t n = pread(from, Storage(), kBufferSize, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(other);
            Fail("cannot read back the temporary file", err);
        }
        if (n == 0) return at;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = pwrite(to, Storage() + done, static_cast<size_t>(n - done), at + done);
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
    unlinkat(dirFd_, tempName_.c_str(), 0);
    DropTempFile(dirFd_, tempName_);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

Output::~Output() {
    if (!committed_) {
        // An unnamed file goes with its descriptor.
        if (temporary_)
            RemoveTemporary();
        else if (ownsFd_ && fd_ >= 0)
            close(fd_);
        RemoveMadeThroughLink();
    }
    if (lockFd_ >= 0) close(lockFd_);
    if (dirFd_ >= 0) close(dirFd_);
}

void Output::Fail(const std::string &what, int err) {
    // Standard output whose reader has gone: end as quietly as a pipeline
    // expects.  (With SIGPIPE at its default the process is gone already.)
    if (err == EPIPE && !ownsFd_) throw HostError(Status::BrokenPipe, "");
    throw HostError(Status::CannotWrite, name_ + ": " + what + ": " + ErrnoText(err));
}

void Output::Drain(const char *p, size_t left) {
    if (digest_) digest_->Update(p, left);
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write", errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

int Output::OpenTargetInPlace() {
    // Not through a link, and only the very file that was looked at when
    // the output was opened: a link put in its place meanwhile could lead
    // the copy anywhere.
    int to = openat(dirFd_, base_.c_str(),
                    O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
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
    const off_t size = static_cast<off_t>(written());
    int err = size > 0 ? posix_fallocate(to, 0, size) : 0;
    if (err != 0 && err != EOPNOTSUPP && err != ENOSYS && err != EINVAL) {
        close(to);
        Fail("cannot write", err);
    }
    // What its old record said of it stops holding at the first byte copied.
    (void)fremovexattr(to, kSourceAttribute);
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
    if (!sourceRecord_.empty()) MarkSource(to);
    if (gSyncOutputs && fsync(to) != 0) {
        int err = errno;
        close(to);
        Fail("cannot write", err);
    }
    if (close(to) != 0) Fail("cannot write", errno);
}

void Output::RemoveMadeThroughLink() {
    // What the kernel made through a dangling link for this output, and
    // nothing was written to, goes with the output.  (Before FollowLink
    // moves to it, the name is the link's, which is left alone.)
    struct stat st;
    if (madeThroughLink_ && fstatat(dirFd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_size == 0 && st.st_dev == targetDevice_ &&
        st.st_ino == targetInode_)
        unlinkat(dirFd_, base_.c_str(), 0);
}

void Output::Sync(int fd) {
    if (gSyncOutputs && fsync(fd) != 0) Fail("cannot make it durable", errno);
}

void Output::MarkSource(int fd) {
    // A record that cannot be set (no room, no extended attributes) is
    // only a later reconversion: never a reason to fail the output.
    if (!sourceRecord_.empty()) {
        const std::string value = SourceRecordWithSize(sourceRecord_, written());
        if (fsetxattr(fd, kSourceAttribute, value.data(), value.size(), 0) == 0) return;
    }
    (void)fremovexattr(fd, kSourceAttribute);
}

void Output::Commit() {
    Flush();
    if (digest_) sha256_ = digest_->Finish();
    if (!ownsFd_) {
        committed_ = true;
        return;
    }
    if (anonymous_) {
        if (!sourceRecord_.empty()) MarkSource(fd_);
        Sync(fd_);
        // The lock keeps an interrupt from ending the process half-way
        // through; the link puts the complete output in place at once.
        std::shared_lock<std::shared_mutex> lock = LockTempFiles();
        // Its directory is the one it was made for; nothing to look at
        // where it goes, since the link replaces nothing.
        struct stat missing {};
        GuardOutput(name_, dirFd_, base_, false, &missing);
        if (LinkAnonymous()) {
            NotePlaced();
            int failed = close(fd_);
            int err = errno;
            fd_ = -1;
            committed_ = true;
            if (failed != 0) Fail("cannot write", err);
            Sync(dirFd_);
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
    if (!sourceRecord_.empty()) MarkSource(fd_);
    Sync(fd_);
    // The lock keeps an interrupt from removing the file half-way through:
    // it comes after the output is in place, or before, when the
    // temporary file goes and the old output stays as it was.
    std::shared_lock<std::shared_mutex> lock = LockTempFiles();
    // What is at the name now is what the guard judges.
    GuardOutput(name_, dirFd_, base_, false);
    if (inPlace_) {
        int to = OpenTargetInPlace();
        try {
            CopyOverTarget(to);
        } catch (const HostError &e) {
            // The original may be cut short by now: the complete output
            // stays where it is, and the message says where.
            DropTempFile(dirFd_, tempName_);
            close(fd_);
            fd_ = -1;
            committed_ = true;
            throw HostError(e.status(), std::string(e.what()) + "; the complete output is in " +
                                            dirName_ + tempName_);
        }
        close(fd_);
        fd_ = -1;
        unlinkat(dirFd_, tempName_.c_str(), 0);
    } else {
        int failed = close(fd_);
        int err = errno;
        fd_ = -1;
        if (failed != 0) Fail("cannot write", err);
        // The lock on the file is still held (lockFd_): no sweep takes it
        // between the close and the rename.
        if (renameat(dirFd_, tempName_.c_str(), dirFd_, base_.c_str()) != 0)
            Fail("cannot rename into place", errno);
        Sync(dirFd_);
    }
    NotePlaced();
    DropTempFile(dirFd_, tempName_);
    committed_ = true;
}

}  // namespace wordmarc::host
