// SPDX-License-Identifier: MIT
// The directories a batch writes its outputs into, each made (or found)
// once, however many outputs go there.  The first time the batch meets a
// directory that exists already, it removes the temporary files that
// killed runs on this host, or the writers it is told are gone, left there.
#ifndef WORDMARC_HOST_BATCH_OUTPUT_DIRS_H
#define WORDMARC_HOST_BATCH_OUTPUT_DIRS_H

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/temp_name.h"

namespace wordmarc::host {

class OutputDirectories {
public:
    // `gone`: writers known to have ended, whose temporary files go too.
    explicit OutputDirectories(std::vector<TempOwner> gone = {}) : gone_(std::move(gone)) {}

    // Makes `dir` and any missing directory above it, as mkdir -p does;
    // does nothing for a directory it has made or found before.  Safe to
    // call from several threads.  Throws HostError (CannotWrite) naming
    // the directory that could not be made.
    void Ensure(const std::string &dir);

private:
    bool Known(const std::string &dir);
    void Remember(const std::string &dir);

    std::mutex mutex_;
    std::set<std::string> known_;
    const std::vector<TempOwner> gone_;
};

}  // namespace wordmarc::host

#endif
