// SPDX-License-Identifier: MIT
// `wordmarc raw`: one line for every call the filter makes.
#ifndef WORDMARC_HOST_COMMANDS_RAW_H
#define WORDMARC_HOST_COMMANDS_RAW_H

#include <string>

#include "convert/driver/host_file.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

struct RawArgs {
    std::string file;
    std::string answers = "1";  // answers to successive breaks, cycled
    bool resume = false;        // rebuild record and stream after every read call
    bool io = false;            // trace the host file's own calls too
    unsigned readLimit = HostFileObject::kMaxRead;
};

// Writes the trace to standard output; returns the exit status.  Throws
// HostError.
int RunRaw(const RawArgs &args, const std::string &filterPath);

}  // namespace wordmarc::host

#endif
