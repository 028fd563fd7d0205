// SPDX-License-Identifier: MIT
#include "host/batch/output_dirs.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/batch/output_tree.h"
#include "convert/common/error.h"
#include "host/files/output.h"
#include "host/files/target.h"
#include "host/files/temp_name.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

// Directories held open at once; past it they are closed and opened again
// as needed (a batch goes directory by directory, so few are).
constexpr size_t kMaxHeld = 64;
constexpr mode_t kDirectoryMode = 0777;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// openat2 beneath `dir` following no link; -1 with errno ENOSYS where the
// kernel lacks it.  (glibc has no wrapper for it before 2.36.)
int OpenNoLinks(int dir, const std::string &path) {
    static std::atomic<bool> missing{false};
    if (missing) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = kDirectoryFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how));
    if (fd < 0 && errno == ENOSYS) missing = true;
    return fd;
}

int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

}  // namespace

HeldPlace::~HeldPlace() {
    if (place_.dirFd >= 0) close(place_.dirFd);
}

OutputDirectories::OutputDirectories(const std::string &root, std::vector<TempOwner> gone,
                                     bool sweepAsMet)
    : prefix_(OutputPathAt(root, "x", "")), gone_(std::move(gone)), sweepAsMet_(sweepAsMet) {
    prefix_.pop_back();
    // The root may be a symbolic link, followed as an output named with -o
    // follows one: not another user's link in a sticky directory that
    // anyone may write.  Its last component is looked at in its parent,
    // held open, and opened from there.
    std::string path = root.empty() ? std::string(".") : root;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string parentName = DirectoryPart(path);
    const std::string base = path.substr(parentName.size());
    // Its own descriptor for the parent, or -1 for the current directory
    // (and for "/", which has no last component).
    int parent = -1;
    if (!parentName.empty() && !base.empty()) {
        parent = open(parentName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) {
            int err = errno;
            throw HostError(Status::CannotWrite,
                            root + ": cannot open the directory: " + ErrnoText(err));
        }
    }
    const int at = parent >= 0 ? parent : AT_FDCWD;
    const char *last = base.empty() ? path.c_str() : base.c_str();
    struct stat st;
    if (fstatat(at, last, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        try {
            RefuseProtectedLink(root, at, st);
        } catch (...) {
            if (parent >= 0) close(parent);
            throw;
        }
    }
    root_ = openat(at, last, kDirectoryFlags);
    int err = errno;
    if (parent >= 0) close(parent);
    if (root_ < 0)
        throw HostError(Status::CannotWrite,
                        root + ": cannot open the directory: " + ErrnoText(err));
}

OutputDirectories::~OutputDirectories() {
    for (auto &held : open_) close(held.second);
    if (root_ >= 0) close(root_);
}

int OutputDirectories::WalkBeneath(const std::string &output, const std::string &rel,
                                   bool &existed) {
    int at = Duplicate(root_);
    if (at < 0) throw HostError(Status::CannotWrite, output + ": " + ErrnoText(errno));
    existed = true;
    std::string::size_type start = 0;
    while (start < rel.size()) {
        std::string::size_type slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(start, slash - start);
        const std::string shown = prefix_ + rel.substr(0, slash);
        start = slash + 1;
        // O_NOFOLLOW on each component alone: none of them is followed.
        int fd = openat(at, part.c_str(), kDirectoryFlags | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            // Two workers may make it at once; both then open it.
            if (mkdirat(at, part.c_str(), kDirectoryMode) == 0) existed = false;
            fd = openat(at, part.c_str(), kDirectoryFlags | O_NOFOLLOW);
        }
        if (fd < 0) {
            int err = errno;
            struct stat st;
            const bool there = fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            close(at);
            if (there && S_ISLNK(st.st_mode))
                throw HostError(Status::CannotWrite,
                                output + ": " + shown +
                                    " is a symbolic link; a batch follows none in its output "
                                    "directory; not written");
            if (there && !S_ISDIR(st.st_mode))
                throw HostError(Status::CannotWrite, shown + ": not a directory");
            throw HostError(Status::CannotWrite,
                            shown + ": cannot make the directory: " + ErrnoText(err));
        }
        close(at);
        at = fd;
    }
    return at;
}

int OutputDirectories::OpenBeneath(const std::string &output, const std::string &rel) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto held = open_.find(rel);
        if (held != open_.end()) {
            int fd = Duplicate(held->second);
            if (fd < 0) throw HostError(Status::CannotWrite, output + ": " + ErrnoText(errno));
            return fd;
        }
    }
    // One call where the kernel resolves beneath the root; where it
    // cannot (an old kernel, a directory still to make, a link in the
    // way), one component at a time, which also says what stopped it.
    bool existed = true;
    int fd = rel.empty() ? Duplicate(root_) : OpenNoLinks(root_, rel);
    if (fd < 0) fd = WalkBeneath(output, rel, existed);
    std::lock_guard<std::mutex> lock(mutex_);
    if (sweepAsMet_ && existed && swept_.insert(rel).second) RemoveStaleTempFiles(fd, gone_);
    if (!existed) swept_.insert(rel);
    if (open_.size() >= kMaxHeld) {
        for (auto &held : open_) close(held.second);
        open_.clear();
    }
    int kept = Duplicate(fd);
    if (kept >= 0) open_.emplace(rel, kept);
    return fd;
}

std::string OutputDirectories::Relative(const std::string &output) const {
    if (output.compare(0, prefix_.size(), prefix_) != 0) return "";
    return output.substr(prefix_.size());
}

void OutputDirectories::Sweep(const std::string &rel) {
    int fd = rel.empty() ? Duplicate(root_) : OpenNoLinks(root_, rel);
    if (fd < 0 && errno == ENOSYS) {
        // One component at a time, following none, making none.
        fd = Duplicate(root_);
        std::string::size_type start = 0;
        while (fd >= 0 && start < rel.size()) {
            std::string::size_type slash = rel.find('/', start);
            if (slash == std::string::npos) slash = rel.size();
            const std::string part = rel.substr(start, slash - start);
            start = slash + 1;
            // The names come from a file: none climbs out of the root.
            int next = part == ".." ? -1 : openat(fd, part.c_str(), kDirectoryFlags | O_NOFOLLOW);
            close(fd);
            fd = next;
        }
    }
    if (fd < 0) return;  // nothing there to sweep
    RemoveStaleTempFiles(fd, gone_);
    close(fd);
}

HeldPlace OutputDirectories::Place(const std::string &output, bool digest) {
    const std::string rel = Relative(output);
    if (rel.empty())
        throw HostError(Status::CannotWrite, output + ": not beneath the output directory");
    const std::string dir = DirectoryOf(rel);
    OutputPlace place;
    place.path = output;
    place.name = dir.empty() ? rel : rel.substr(dir.size() + 1);
    place.beneath = true;
    place.digest = digest;
    place.dirFd = OpenBeneath(output, dir);
    return HeldPlace(std::move(place));
}

}  // namespace wordmarc::host
