// SPDX-License-Identifier: MIT
#include "batch/batch_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "common/json.h"

namespace wordmarc::host {

namespace {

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

BatchReport::BatchReport(const std::string &path) {
    if (path == "-") {
        file_ = stdout;
        name_ = "standard output";
        return;
    }
    name_ = path;
    // Write-only, so that a report into a pipe still ends when its reader
    // goes away.
    file_ = std::fopen(path.c_str(), "ae");
    if (!file_) {
        int err = errno;
        throw HostError(Status::CannotWrite,
                        path + ": cannot create the report: " + ErrnoText(err));
    }
    owned_ = true;
    EndLastLine(path);
}

void BatchReport::EndLastLine(const std::string &path) {
    // A run stopped part-way through a line (a full disk) leaves it
    // without its newline; the next run's first line starts on its own.
    // Only a regular file has a last byte to look at.
    struct stat st;
    if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    char last = '\n';
    ssize_t got = pread(fd, &last, 1, st.st_size - 1);
    close(fd);
    if (got == 1 && last != '\n') {
        errno = 0;
        if (std::fputc('\n', file_) == EOF || std::fflush(file_) != 0) error_ = errno ? errno : EIO;
    }
}

BatchReport::~BatchReport() {
    if (owned_ && file_) std::fclose(file_);
}

void BatchReport::Add(const ReportEntry &entry) {
    std::string line = ReportLine(entry);
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_) return;
    // Each line is flushed whole, so that a reader following the report
    // never sees half a line, and a stopped run keeps what it reported.
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        error_ = errno ? errno : EIO;
}

void BatchReport::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owned_) {
        if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
        file_ = nullptr;
        owned_ = false;
    } else if (std::fflush(file_) != 0 && !error_) {
        error_ = errno ? errno : EIO;
    }
    if (error_)
        throw HostError(Status::CannotWrite,
                        name_ + ": cannot write the report: " + ErrnoText(error_));
}

}  // namespace wordmarc::host
