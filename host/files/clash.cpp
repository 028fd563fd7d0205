// SPDX-License-Identifier: MIT
#include "files/clash.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

#include "common/error.h"
#include "common/escape.h"
#include "files/target.h"

namespace wmhost {

namespace {

bool IsStandardStream(const std::string &path) {
    return path.empty() || path == "-";
}

// The canonical absolute form of `path`, or "" when it cannot be had.
std::string RealPath(const std::string &path) {
    std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
    return real ? std::string(real.get()) : std::string();
}

// The canonical form of a file that may not exist yet: its directory made
// canonical, its name as it is.
std::string RealPathOfNew(const std::string &path) {
    std::string dir = DirectoryPart(path);
    std::string real = RealPath(dir.empty() ? std::string(".") : dir);
    if (real.empty()) return real;
    return real + (real.back() == '/' ? "" : "/") + path.substr(dir.size());
}

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

FileId IdOf(const struct stat &st) {
    return {static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace

std::vector<std::string> FindClashes(const std::vector<IoPair> &pairs) {
    // Every input that is a regular file, by identity; one that cannot be
    // looked at, by canonical path.  (realpath costs a look at every
    // component, so it is kept for what the identity cannot settle.)
    std::map<FileId, size_t> byId;
    std::unordered_map<std::string, size_t> byPath;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string &input = pairs[i].input;
        if (IsStandardStream(input)) continue;
        struct stat st;
        if (stat(input.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) byId.emplace(IdOf(st), i);
            continue;
        }
        std::string real = RealPath(input);
        if (!real.empty()) byPath.emplace(real, i);
    }
    std::vector<std::string> clashes;
    if (byId.empty() && byPath.empty()) return clashes;
    for (const IoPair &pair : pairs) {
        if (IsStandardStream(pair.output)) continue;
        OutputTarget target;
        try {
            target = ResolveOutput(pair.output);
        } catch (const HostError &) {
            continue;  // a link loop: writing it fails, and says so, for this file alone
        }
        size_t hit = pairs.size();
        bool regular = S_ISREG(target.st.st_mode);
        if (target.kind == OutputTarget::Kind::Regular ||
            (target.kind == OutputTarget::Kind::Descriptor && regular)) {
            auto it = byId.find(IdOf(target.st));
            if (it != byId.end()) hit = it->second;
        }
        if (hit == pairs.size() && !byPath.empty() &&
            (target.kind == OutputTarget::Kind::Regular ||
             target.kind == OutputTarget::Kind::Missing)) {
            auto it = byPath.find(RealPathOfNew(target.path));
            if (it != byPath.end()) hit = it->second;
        }
        if (hit < pairs.size())
            clashes.push_back(pair.input + ": output " + pair.output +
                              " would replace the input " + pairs[hit].input +
                              "; nothing written");
    }
    return clashes;
}

void RefuseClashes(const std::vector<IoPair> &pairs) {
    std::vector<std::string> clashes = FindClashes(pairs);
    if (clashes.empty()) return;
    for (size_t i = 0; i + 1 < clashes.size(); ++i)
        std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(clashes[i]).c_str());
    throw HostError(Status::Usage, clashes.back());
}

}  // namespace wmhost
