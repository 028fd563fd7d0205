// SPDX-License-Identifier: MIT
// The directories a batch writes its outputs into, beneath the output
// directory that the batch holds open.  Each is found or made (as mkdir
// -p does) once, however many outputs go there, and no symbolic link is
// followed on the way: an output whose place goes through one fails, and
// nothing of it is written.  Temporary files that killed runs left, or
// that the writers it is told are gone left, where no live writer holds
// them, are removed from a directory that exists already the first time
// the batch meets it; or, for a batch that knows where its earlier runs
// had files in hand (--in-flight), from those directories alone, so that
// the cost of a run does not grow with what its directories hold.
#ifndef WORDMARC_HOST_BATCH_OUTPUT_DIRS_H
#define WORDMARC_HOST_BATCH_OUTPUT_DIRS_H

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/files/output.h"
#include "host/files/temp_name.h"

namespace wordmarc::host {

// An output's place with a descriptor of its own for its directory,
// closed with it.
class HeldPlace {
public:
    HeldPlace() = default;
    explicit HeldPlace(OutputPlace place) : place_(std::move(place)) {}
    ~HeldPlace();
    HeldPlace(HeldPlace &&other) noexcept : place_(std::move(other.place_)) {
        other.place_.dirFd = -1;
    }
    HeldPlace(const HeldPlace &) = delete;
    HeldPlace &operator=(const HeldPlace &) = delete;
    HeldPlace &operator=(HeldPlace &&) = delete;
    const OutputPlace &place() const { return place_; }

private:
    OutputPlace place_;
};

class OutputDirectories {
public:
    // `root`: the batch's output directory, which exists; it is opened
    // now.  `gone`: writers known to have ended, whose temporary files go
    // too.  `sweepAsMet`: whether each directory that exists already is
    // swept the first time it is met; when false, only Sweep sweeps.
    // Throws HostError (CannotWrite) when the root cannot be opened.
    explicit OutputDirectories(const std::string &root, std::vector<TempOwner> gone = {},
                               bool sweepAsMet = true);
    ~OutputDirectories();
    OutputDirectories(const OutputDirectories &) = delete;
    OutputDirectories &operator=(const OutputDirectories &) = delete;

    // The place of `output`, a path under the root as OutputPathAt makes
    // it, with its directory found or made beneath the root.  `digest`
    // asks for the checksum of what is written there.  Safe to call from
    // several threads.  Throws HostError (CannotWrite) naming the output
    // and the directory that could not be made or that is a link.
    HeldPlace Place(const std::string &output, bool digest = false);

    // The path of `output` (as Place takes it) relative to the root; ""
    // when it is not beneath the root.
    std::string Relative(const std::string &output) const;

    // Removes the temporary files that no writer holds any more (see
    // RemoveStaleTempFiles, with the writers known to be gone) from the
    // directory `rel` beneath the root.  A directory that is missing, or
    // that is reached only through a symbolic link, is left alone: nothing
    // is made.
    void Sweep(const std::string &rel);

private:
    // A descriptor of its own for the directory `rel` beneath the root.
    int OpenBeneath(const std::string &output, const std::string &rel);
    // The same, made as mkdir -p does, one component at a time.
    int WalkBeneath(const std::string &output, const std::string &rel, bool &existed);

    int root_ = -1;
    std::string prefix_;  // the root as output paths start with it
    std::mutex mutex_;
    std::map<std::string, int> open_;  // directories held, by relative path
    std::set<std::string> swept_;
    const std::vector<TempOwner> gone_;
    const bool sweepAsMet_;
};

}  // namespace wordmarc::host

#endif
