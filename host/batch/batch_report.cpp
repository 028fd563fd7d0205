// SPDX-License-Identifier: MIT
#include "host/batch/batch_report.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/common/error.h"
#include "convert/common/json.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

// The part of a report read at a time when looking for its last newline.
constexpr size_t kMendBlock = 65536;

// "name":"value", and "name_hex":"..." after it when the value could not
// be written exactly.
void AddName(std::string &line, const char *key, const std::string &value) {
    line += '"';
    line += key;
    line += "\":";
    if (AppendJsonString(line, value)) return;
    line += ",\"";
    line += key;
    line += "_hex\":\"" + HexOf(value) + '"';
}

void AddText(std::string &line, const char *key, const std::string &value) {
    line += ",\"";
    line += key;
    line += "\":";
    AppendJsonString(line, value);
}

}  // namespace

std::string ReportLine(const ReportEntry &entry) {
    std::string line = "{";
    AddName(line, "input", entry.input);
    line += ',';
    if (entry.output.empty()) {
        line += "\"output\":null";
    } else {
        AddName(line, "output", entry.output);
    }
    AddText(line, "status", entry.status);
    if (!entry.reason.empty()) AddText(line, "reason", entry.reason);
    if (!entry.document.empty()) line += ',' + entry.document;
    char figures[128];
    std::snprintf(figures, sizeof figures, ",\"bytes_in\":%llu,\"bytes_out\":%llu,\"seconds\":%.6f",
                  entry.bytesIn, entry.bytesOut, entry.seconds);
    line += figures;
    if (!entry.outputSha256.empty()) AddText(line, "output_sha256", entry.outputSha256);
    if (entry.error.empty()) {
        line += ",\"error\":null";
    } else {
        AddText(line, "error", entry.error);
    }
    line += '}';
    return line;
}

int MendReport(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    off_t end = st.st_size;
    // Back from the end, a block at a time, to the last newline; one line
    // is rarely longer than a block.
    char block[kMendBlock];
    while (end > 0) {
        off_t from = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block)
                                                            : 0;
        size_t want = static_cast<size_t>(end - from);
        ssize_t got = pread(fd, block, want, from);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (static_cast<size_t>(got) != want) return EIO;  // shrunk meanwhile: not ours to cut
        const void *newline = memrchr(block, '\n', want);
        if (newline) {
            end = from + (static_cast<const char *>(newline) - block) + 1;
            break;
        }
        end = from;
    }
    if (end == st.st_size) return 0;
    return ftruncate(fd, end) == 0 ? 0 : errno;
}

BatchReport::BatchReport(const std::string &path) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        name_ = "standard output";
        return;
    }
    name_ = path;
    // Read and write for a regular file, so that a cut last line can be
    // found; anything else (a pipe, a terminal) write-only, so that a
    // report into a pipe still ends when its reader goes away.  Not
    // blocking here: a FIFO is opened again below, as a writer waits.
    constexpr int kAppend = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY;
    constexpr mode_t kMode = 0666;
    fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | kAppend, kMode);
    bool readable = fd_ >= 0;
    if (!readable && errno == EACCES) fd_ = open(path.c_str(), O_WRONLY | kAppend, kMode);
    struct stat st;
    if (fd_ >= 0 && fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode) && readable) {
        close(fd_);
        fd_ = open(path.c_str(), O_WRONLY | kAppend, kMode);
        readable = false;
    } else if (fd_ >= 0 && readable) {
        // Back to blocking writes, as an NFS or FUSE file may need.
        fcntl(fd_, F_SETFL, O_APPEND);
    }
    if (fd_ < 0) {
        int err = errno;
        throw HostError(Status::CannotWrite,
                        path + ": cannot create the report: " + ErrnoText(err));
    }
    owned_ = true;
    lockable_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    if (!lockable_ || !readable) return;
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    int err = MendReport(fd_);
    flock(fd_, LOCK_UN);
    if (err) {
        close(fd_);
        fd_ = -1;
        throw HostError(Status::CannotWrite,
                        path + ": cannot mend the report's last line: " + ErrnoText(err));
    }
}

BatchReport::~BatchReport() {
    if (owned_ && fd_ >= 0) close(fd_);
}

int BatchReport::WriteLocked(const std::string &data) {
    // flock(2) fails only where the file system has no locks (then the
    // single O_APPEND write is all there is) or on a signal.
    bool locked = false;
    if (lockable_) {
        int r;
        while ((r = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        locked = r == 0;
    }
    struct stat st;
    const bool sized = locked && fstat(fd_, &st) == 0;
    int err = 0;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
        // A regular file takes a line whole or stops short of it because
        // it is full; a pipe may take it in parts.
        if (lockable_ && done < data.size()) {
            err = ENOSPC;
            break;
        }
    }
    // A line cut short is taken back at once, so no reader ever sees it.
    // (Should that fail too, the next run's MendReport removes it.)
    if (err && done > 0 && sized) {
        int cut = ftruncate(fd_, st.st_size);
        static_cast<void>(cut);
    }
    if (locked) flock(fd_, LOCK_UN);
    return err;
}

void BatchReport::Add(const ReportEntry &entry) {
    std::string line = ReportLine(entry);
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    // Closed: a worker given up on (--timeout) came back after the end.
    if (error_ || fd_ < 0) return;
    error_ = WriteLocked(line);
}

void BatchReport::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owned_) {
        if (close(fd_) != 0 && !error_ && errno != EINTR) error_ = errno;
        fd_ = -1;
        owned_ = false;
    }
    if (error_)
        throw HostError(Status::CannotWrite,
                        name_ + ": cannot write the report: " + ErrnoText(error_));
}

}  // namespace wordmarc::host
