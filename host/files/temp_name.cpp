// SPDX-License-Identifier: MIT
#include "host/files/temp_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace wordmarc::host {

namespace {

constexpr char kPrefix[] = ".wordmarc-";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
// What mkstemp puts in place of the XXXXXX: letters and digits.
constexpr size_t kRandomLength = 6;
constexpr size_t kMaxHostLength = 64;
constexpr char kNoHostName[] = "localhost";

bool HostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool RandomByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the process may still be writing: kill(pid, 0) fails with ESRCH
// only when there is no such process.  EPERM means it exists.
bool ProcessAlive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Removes the temporary file `name` if no writer holds its lock.  The lock
// is held across the removal: a writer that made the file a moment ago and
// waits for it finds the name gone, and makes another.
bool RemoveIfUnheld(int dirFd, const char *name) {
    int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened, named;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    bool removed = false;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && fcntl(fd, F_OFD_SETLK, &lock) == 0 &&
        fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        removed = unlinkat(dirFd, name, 0) == 0;
    close(fd);
    return removed;
}

// A host name as temporary file names carry it.
std::string NameForFiles(std::string name) {
    name = name.substr(0, name.find('.'));
    if (name.size() > kMaxHostLength) name.resize(kMaxHostLength);
    for (char &c : name)
        if (!HostByte(c)) c = '_';
    return name;
}

}  // namespace

const std::string &TempHostName() {
    static const std::string host = [] {
        char buffer[HOST_NAME_MAX + 1] = {};
        std::string name;
        if (gethostname(buffer, sizeof buffer - 1) == 0) name = NameForFiles(buffer);
        return name.empty() ? std::string(kNoHostName) : name;
    }();
    return host;
}

bool ParseTempOwner(const std::string &text, TempOwner &owner) {
    std::string::size_type dash = text.rfind('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == text.size()) return false;
    std::string digits = text.substr(dash + 1);
    if (digits.size() > 9 || digits[0] == '0') return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    owner.host = NameForFiles(text.substr(0, dash));
    if (owner.host.empty()) return false;
    owner.pid = static_cast<pid_t>(std::stol(digits));
    return true;
}

std::string TempFileTemplate(const std::string &dir) {
    return dir + kPrefix + TempHostName() + "-" + std::to_string(getpid()) + "-XXXXXX";
}

bool ParseTempName(const std::string &name, TempOwner &owner) {
    // .wordmarc-HOST-PID-RANDOM, read from the end: the host may hold '-'.
    if (name.size() < kPrefixLength + 1 + 1 + 1 + 1 + kRandomLength) return false;
    if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
    const size_t randomStart = name.size() - kRandomLength;
    if (name[randomStart - 1] != '-') return false;
    for (size_t i = randomStart; i < name.size(); ++i)
        if (!RandomByte(name[i])) return false;
    const size_t pidEnd = randomStart - 1;
    size_t pidStart = pidEnd;
    while (pidStart > kPrefixLength && name[pidStart - 1] >= '0' && name[pidStart - 1] <= '9')
        --pidStart;
    if (pidStart == pidEnd || pidEnd - pidStart > 9) return false;  // no PID, or past pid_t
    if (name[pidStart] == '0') return false;                        // not as to_string writes it
    if (pidStart < kPrefixLength + 2 || name[pidStart - 1] != '-') return false;
    std::string host = name.substr(kPrefixLength, pidStart - 1 - kPrefixLength);
    if (host.size() > kMaxHostLength) return false;
    for (char c : host)
        if (!HostByte(c)) return false;
    owner.host = host;
    owner.pid = static_cast<pid_t>(std::stol(name.substr(pidStart, pidEnd - pidStart)));
    return true;
}

size_t RemoveStaleTempFiles(int dirFd, const std::vector<TempOwner> &gone) {
    int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR *stream = fdopendir(listFd);
    if (!stream) {
        close(listFd);
        return 0;
    }
    size_t removed = 0;
    const std::string &host = TempHostName();
    while (const dirent *entry = readdir(stream)) {
        if (entry->d_name[0] != '.') continue;
        TempOwner owner;
        if (!ParseTempName(entry->d_name, owner)) continue;
        // A writer on this host is asked whether it still runs, even when
        // named as gone; one elsewhere is taken at its word.
        bool stale = false;
        if (owner.host == host) {
            stale = !ProcessAlive(owner.pid);
        } else {
            for (const TempOwner &g : gone)
                stale = stale || (g.host == owner.host && g.pid == owner.pid);
        }
        if (!stale) continue;
        if (RemoveIfUnheld(dirFd, entry->d_name)) ++removed;
    }
    closedir(stream);
    return removed;
}

}  // namespace wordmarc::host
