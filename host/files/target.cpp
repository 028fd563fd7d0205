// SPDX-License-Identifier: MIT
#include "host/files/target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "convert/common/error.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

// Opening such paths afresh would start a new file offset (and truncate
// what the shell appended to); writing the descriptor itself does what the
// user means.
int DescriptorNamed(const std::string &path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        std::string p(prefix);
        if (path.compare(0, p.size(), p) != 0 || path.size() == p.size()) continue;
        int fd = 0;
        for (size_t i = p.size(); i < path.size(); ++i) {
            char c = path[i];
            if (c < '0' || c > '9' || fd > 100000) return -1;
            fd = fd * 10 + (c - '0');
        }
        return fd;
    }
    return -1;
}

std::string DirectoryPart(const std::string &path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string EntryIdentity(const std::string &path) {
    std::string dir = DirectoryPart(path);
    std::string name = path.substr(dir.size());
    if (name.empty() || name == "." || name == "..") {
        // A name that is itself a directory step: the directory whole.
        dir = path;
        name.clear();
    }
    // The deepest directory of the path that exists, by identity (one walk
    // of the path, where resolving it to a string would take one for each
    // of its components); the components below it, which do not exist
    // yet, kept as they are.
    std::string rest;
    std::string base = dir.empty() ? std::string(".") : dir;
    for (;;) {
        struct stat st;
        if (stat(base.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::string();
            return std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
                   std::to_string(static_cast<unsigned long long>(st.st_ino)) + "/" + rest + name;
        }
        // Only a directory that is not there yet is stepped over; a path
        // too long, a loop or a directory that may not be searched has no
        // such form.
        if (errno != ENOENT) return std::string();
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::string::size_type slash = base.rfind('/');
        std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
        if (slash == std::string::npos && last == ".")
            return std::string();  // no working directory
        if (last != ".") rest = last + "/" + rest;
        if (slash == std::string::npos) {
            base = ".";
        } else if (slash == 0) {
            base = "/";
        } else {
            base = base.substr(0, slash);
        }
    }
}

OutputTarget ResolveOutput(const std::string &path) {
    OutputTarget target;
    target.path = path;
    target.descriptor = DescriptorNamed(path);
    if (target.descriptor >= 0) {
        target.kind = OutputTarget::Kind::Descriptor;
        if (fstat(target.descriptor, &target.st) != 0) target.st = {};
        return target;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ELOOP)
            throw HostError(Status::CannotWrite, path + ": cannot create: " + ErrnoText(err));
        // Missing, or not reachable: creating it reports why.
        return target;
    }
    target.st = st;
    target.kind = S_ISREG(st.st_mode)   ? OutputTarget::Kind::Regular
                  : S_ISDIR(st.st_mode) ? OutputTarget::Kind::Directory
                                        : OutputTarget::Kind::Special;
    return target;
}

}  // namespace wordmarc::host
