// SPDX-License-Identifier: MIT
#include "host/files/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "convert/common/error.h"
#include "convert/common/escape.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

// Read, write and execute for owner, group and others, and the sticky bit.
// Not the set-user-ID and set-group-ID bits: the kernel clears those when
// someone other than the owner writes a file, and a converted document
// has no use for them.
constexpr mode_t kKeptModeBits = 01777;

// The attributes kept: the access ACL, and the name spaces that belong to
// the file's users and to its security labels.  trusted.* is the
// administrator's, and system.* beyond the ACL the file system's own.
constexpr const char kAccessAcl[] = "system.posix_acl_access";
constexpr const char *kKeptPrefixes[] = {"user.", "security."};

bool Kept(const char *attribute) {
    if (std::strcmp(attribute, kSourceAttribute) == 0) return false;
    if (std::strcmp(attribute, kAccessAcl) == 0) return true;
    for (const char *prefix : kKeptPrefixes)
        if (std::strncmp(attribute, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// Whether an error means that there is nothing to copy or nowhere to put
// it, rather than a refusal worth a word: a file system without extended
// attributes at all.
bool NotSupported(int err) { return err == ENOTSUP || err == ENOSYS; }

// An O_PATH descriptor cannot be asked for attributes itself; its entry
// under /proc/self/fd leads to the same file.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

ssize_t List(int fd, char *buffer, size_t size) {
    ssize_t n = flistxattr(fd, buffer, size);
    if (n < 0 && errno == EBADF) n = listxattr(ProcPath(fd).c_str(), buffer, size);
    return n;
}

ssize_t Get(int fd, const char *attribute, void *buffer, size_t size) {
    ssize_t n = fgetxattr(fd, attribute, buffer, size);
    if (n < 0 && errno == EBADF) n = getxattr(ProcPath(fd).c_str(), attribute, buffer, size);
    return n;
}

void Warn(const std::string &name, const std::string &what, int err) {
    std::fprintf(stderr, "wordmarc: warning: %s: %s not kept: %s\n", EscapeControls(name).c_str(),
                 EscapeControls(what).c_str(), ErrnoText(err).c_str());
}

void KeepExtendedAttributes(int old, int to, const std::string &name) {
    std::vector<char> names;
    for (;;) {
        ssize_t n = List(old, nullptr, 0);
        if (n < 0) {
            if (!NotSupported(errno)) Warn(name, "its extended attributes", errno);
            return;
        }
        if (n == 0) return;
        names.resize(static_cast<size_t>(n));
        n = List(old, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<size_t>(n));
            break;
        }
        if (errno != ERANGE) {
            Warn(name, "its extended attributes", errno);
            return;
        }
    }
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const char *attribute = names.data() + at;
        at += std::strlen(attribute) + 1;
        if (!Kept(attribute)) continue;
        ssize_t n;
        for (;;) {
            n = Get(old, attribute, nullptr, 0);
            if (n < 0) break;
            value.resize(static_cast<size_t>(n));
            n = Get(old, attribute, value.data(), value.size());
            if (n >= 0 || errno != ERANGE) break;
        }
        if (n < 0) {
            // Removed meanwhile: nothing to keep.
            if (errno != ENODATA) Warn(name, std::string("its attribute ") + attribute, errno);
            continue;
        }
        // One the new file has already (a security label the directory
        // gave it) is not set again: doing so may need a privilege.
        std::vector<char> now(value.size() + 1);
        ssize_t has = fgetxattr(to, attribute, now.data(), now.size());
        if (has == n && std::memcmp(now.data(), value.data(), static_cast<size_t>(n)) == 0)
            continue;
        if (fsetxattr(to, attribute, value.data(), static_cast<size_t>(n), 0) != 0)
            Warn(name, std::string("its attribute ") + attribute, errno);
    }
}

}  // namespace

void KeepAttributes(int old, const struct stat &st, int to, const std::string &name) {
    // The owner only where the process may give files away, the group
    // where it is one of ours.  Mode next: a change of owner clears set-id
    // bits.  The ACL last: it sets the group bits of the mode to its mask.
    if (fchown(to, st.st_uid, st.st_gid) != 0) (void)!fchown(to, static_cast<uid_t>(-1), st.st_gid);
    (void)!fchmod(to, st.st_mode & kKeptModeBits);
    if (old >= 0) KeepExtendedAttributes(old, to, name);
}

}  // namespace wordmarc::host
