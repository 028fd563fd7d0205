// SPDX-License-Identifier: MIT
#include "host/batch/output_tree.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "convert/common/error.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

std::string ContainedRelativePath(const std::string &path) {
    std::vector<std::string> kept;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Cancels the component before it; with none left it would
            // climb out of the directory, so it is dropped.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string out;
    for (const std::string &part : kept) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

namespace {

// rsync's marker: what stands before it only says where to find the file.
constexpr char kCutMarker[] = "/./";

}  // namespace

std::string NamedFilePlace(const std::string &input) {
    std::string::size_type cut = input.rfind(kCutMarker);
    if (cut == std::string::npos) return ContainedRelativePath(input);
    return ContainedRelativePath(input.substr(cut + sizeof kCutMarker - 1));
}

std::string TreeRootPlace(const std::string &dir) {
    if (dir.empty() || dir.back() == '/') return std::string();
    std::string::size_type slash = dir.rfind('/');
    std::string name = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (name == "." || name == "..") return std::string();
    return name;
}

std::string MirroredOutputPath(const std::string &dir, const std::string &input,
                               const char *extension) {
    return OutputPathAt(dir, NamedFilePlace(input), extension);
}

std::string OutputPathAt(const std::string &dir, const std::string &place, const char *extension) {
    std::string relative = ContainedRelativePath(place);
    if (relative.empty()) return std::string();
    std::string::size_type slash = relative.rfind('/');
    std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string::size_type dot = relative.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string::npos && dot > nameStart) relative.erase(dot);
    std::string prefix = dir.empty() ? std::string(".") : dir;
    if (prefix.back() != '/') prefix += '/';
    return prefix + relative + extension;
}

std::string DirectoryOf(const std::string &path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void MakeDirectories(const std::string &dir) {
    if (dir.empty()) return;
    // Each prefix ending before a slash, then the whole path.
    for (std::string::size_type end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        std::string prefix = dir.substr(0, end);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            int err = errno;
            throw HostError(Status::CannotWrite,
                            prefix + ": cannot make the directory: " + ErrnoText(err));
        }
        if (end == std::string::npos) break;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw HostError(Status::CannotWrite, dir + ": not a directory");
}

}  // namespace wordmarc::host
