// SPDX-License-Identifier: MIT
#include "host/files/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "convert/common/error.h"
#include "host/files/target.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

FileId IdOf(const struct stat &st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

struct Guard {
    std::mutex mutex;
    std::atomic<bool> armed{false};
    std::map<FileId, std::string> inputIds;         // regular inputs, by identity
    std::map<std::string, std::string> inputPaths;  // every input, by EntryIdentity
    std::map<std::string, std::string> claimed;     // output's EntryIdentity -> its name
    // Armed for one conversion (GuardSingleInput): the input's name, and a
    // hit when an output is made is the run's up-front refusal.
    bool single = false;
    std::string singleInput;
};

Guard &TheGuard() {
    static Guard *guard = new Guard;  // never destroyed: workers may outlive main's objects
    return *guard;
}

std::atomic<bool> gReplaceProtected{false};

}  // namespace

void GuardInputs(const std::vector<std::string> &inputs,
                 const std::vector<const struct stat *> &known) {
    Guard &g = TheGuard();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.inputIds.clear();
    g.inputPaths.clear();
    g.claimed.clear();
    g.single = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string &input = inputs[i];
        const std::string name = input == "-" ? std::string("standard input") : input;
        struct stat st;
        if (input == "-") {
            if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
                g.inputIds.emplace(IdOf(st), name);
            continue;
        }
        if (i < known.size() && known[i]) {
            if (S_ISREG(known[i]->st_mode)) g.inputIds.emplace(IdOf(*known[i]), name);
            continue;
        }
        // A file that is there is known by its identity; only one that is
        // not needs its entry (looking that up costs a walk of the path).
        if (stat(input.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) g.inputIds.emplace(IdOf(st), name);
            continue;
        }
        std::string entry = EntryIdentity(input);
        if (!entry.empty()) g.inputPaths.emplace(entry, name);
    }
    g.armed = true;
}

void GuardSingleInput(const std::string &input, const struct stat *identity) {
    Guard &g = TheGuard();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.inputIds.clear();
    g.inputPaths.clear();
    g.claimed.clear();
    g.singleInput = input == "-" ? std::string("standard input") : input;
    g.single = true;
    if (identity && S_ISREG(identity->st_mode)) g.inputIds.emplace(IdOf(*identity), g.singleInput);
    g.armed = true;
}

void GuardOpenedInput(const std::string &input, const struct stat *identity) {
    if (!identity || !S_ISREG(identity->st_mode)) return;
    Guard &g = TheGuard();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.inputIds.emplace(IdOf(*identity), input == "-" ? std::string("standard input") : input);
}

namespace {

// The refusal of an output that is the input `input`: in the words of the
// run's up-front check while the output is being made for one conversion,
// else as a failure to write.
[[noreturn]] void RefuseReplacing(const Guard &g, const std::string &name, const std::string &input,
                                  bool making) {
    if (making && g.single)
        throw HostError(Status::Usage, g.singleInput + ": output " + name +
                                           " would replace the input " + input +
                                           "; nothing written");
    throw HostError(Status::CannotWrite,
                    name + ": would replace the input " + input + "; nothing written");
}

}  // namespace

void GuardDescriptor(const std::string &name, int fd) {
    Guard &g = TheGuard();
    if (!g.armed) return;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::lock_guard<std::mutex> lock(g.mutex);
    auto byId = g.inputIds.find(IdOf(st));
    if (byId != g.inputIds.end()) RefuseReplacing(g, name, byId->second, true);
}

void GuardOutput(const std::string &name, int dirFd, const std::string &base, bool claim,
                 const struct stat *existing) {
    Guard &g = TheGuard();
    if (!g.armed) return;
    // The file system is looked at before the lock is taken: workers
    // making outputs at once would otherwise wait for each other's system
    // calls.  Only the records are shared.  The entry is named as
    // EntryIdentity names it, from the directory held open.
    std::string entry;
    struct stat dir;
    if (fstat(dirFd, &dir) == 0)
        entry = std::to_string(static_cast<unsigned long long>(dir.st_dev)) + ":" +
                std::to_string(static_cast<unsigned long long>(dir.st_ino)) + "/" + base;
    struct stat st {};
    if (existing)
        st = *existing;
    else if (fstatat(dirFd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        st = {};
    std::lock_guard<std::mutex> lock(g.mutex);
    const std::string *input = nullptr;
    auto byPath = g.inputPaths.find(entry);
    if (byPath != g.inputPaths.end()) input = &byPath->second;
    if (!input && S_ISREG(st.st_mode)) {
        auto byId = g.inputIds.find(IdOf(st));
        if (byId != g.inputIds.end()) input = &byId->second;
    }
    if (input) RefuseReplacing(g, name, *input, claim);
    if (entry.empty()) return;
    auto owner = g.claimed.find(entry);
    if (claim) {
        if (owner != g.claimed.end() && owner->second != name)
            throw HostError(Status::CannotWrite, name + ": is the same file as the output " +
                                                     owner->second + "; not written");
        g.claimed.emplace(entry, name);
    } else if (owner == g.claimed.end() || owner->second != name) {
        throw HostError(Status::CannotWrite,
                        name + ": its directory was changed while it was written; not written");
    }
}

void SetReplaceProtected(bool replace) { gReplaceProtected = replace; }
bool ReplaceProtected() { return gReplaceProtected; }

}  // namespace wordmarc::host
