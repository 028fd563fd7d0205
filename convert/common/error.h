// SPDX-License-Identifier: MIT
// Errors of the host, each with the exit status the tool gives it.
#ifndef WORDMARC_CONVERT_COMMON_ERROR_H
#define WORDMARC_CONVERT_COMMON_ERROR_H

#include <stdexcept>
#include <string>

namespace wordmarc::convert {

// Exit statuses of the `wordmarc` tool.  Each failure class has its own so
// that scripts can tell them apart.
enum class Status : int {
    Ok = 0,
    NotWordMarc = 1,    // an input is not readable as WordMARC, or a batch file failed
    Usage = 2,          // bad options or arguments
    CannotRead = 3,     // an input file is missing or unreadable
    FilterProblem = 4,  // the filter library cannot be loaded or misbehaves
    CannotWrite = 5,    // the output cannot be written
    OutOfMemory = 6,    // the document needs more memory than the process can have
    // Standard output's reader went away: the status of a process ended by
    // SIGPIPE as a shell reports it, with no message.
    BrokenPipe = 141,
};

// What every failure inside the host is reported as.  The message is one
// line that names the file or option concerned.
class HostError : public std::runtime_error {
public:
    HostError(Status status, const std::string &message)
        : std::runtime_error(message), status_(status) {}
    Status status() const { return status_; }

private:
    Status status_;
};

// The text of errno as a short phrase.
std::string ErrnoText(int err);

}  // namespace wordmarc::convert

#endif
