// SPDX-License-Identifier: MIT
#include "host/files/clash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "convert/common/error.h"
#include "convert/common/escape.h"
#include "host/files/target.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

bool IsStandard(const std::string &path) { return path == "-"; }

using FileId = std::pair<unsigned long long, unsigned long long>;  // device, inode

FileId IdOf(const struct stat &st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Every input that is a regular file, by identity; one that cannot be
// looked at, by the identity of its directory entry (EntryIdentity).
struct InputIndex {
    std::map<FileId, size_t> byId;
    std::unordered_map<std::string, size_t> byPath;

    explicit InputIndex(const std::vector<IoPair> &pairs) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string &input = pairs[i].input;
            struct stat st;
            if (IsStandard(input)) {
                if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) byId.emplace(IdOf(st), i);
                continue;
            }
            if (pairs[i].inputStat) {
                if (S_ISREG(pairs[i].inputStat->st_mode))
                    byId.emplace(IdOf(*pairs[i].inputStat), i);
                continue;
            }
            if (stat(input.c_str(), &st) == 0) {
                if (S_ISREG(st.st_mode)) byId.emplace(IdOf(st), i);
                continue;
            }
            std::string entry = EntryIdentity(input);
            if (!entry.empty()) byPath.emplace(entry, i);
        }
    }
    bool empty() const { return byId.empty() && byPath.empty(); }
};

// Where a write to `output` would land: the regular file it would change
// (set in `st`, returning true for `hasId`), and its directory entry when
// it is or would become a regular file at a path.
struct Landing {
    bool hasId = false;
    struct stat st {};
    std::string entry;
    std::string name;  // the last component of where it lands, links followed
};

// Whether an entry named `name` can be the entry named `other`: one that
// ends in another name cannot, unless either is a directory step.
bool MayBeSameEntry(const std::string &name, const std::string &other) {
    auto step = [](const std::string &n) { return n.empty() || n == "." || n == ".."; };
    return name == other || step(name) || step(other);
}

// `onlyNamed`, when given, leaves the entry out (its walk of the path
// costs system calls) where it cannot be an entry of that name.  With
// `missing`, the output is known not to be there: it is not looked at.
bool LandingOf(const std::string &output, Landing &landing, bool wantEntry,
               const std::string *onlyNamed = nullptr, bool missing = false) {
    if (IsStandard(output)) {
        landing.hasId = fstat(STDOUT_FILENO, &landing.st) == 0 && S_ISREG(landing.st.st_mode);
        return true;
    }
    OutputTarget target;
    target.path = output;
    try {
        if (!missing) target = ResolveOutput(output);
    } catch (const HostError &) {
        return false;  // a link loop: writing it fails, and says so, for this file alone
    }
    landing.st = target.st;
    landing.hasId = target.kind == OutputTarget::Kind::Regular ||
                    (target.kind == OutputTarget::Kind::Descriptor && S_ISREG(target.st.st_mode));
    landing.name = target.path.substr(DirectoryPart(target.path).size());
    // The entry costs a walk of the path: looked up only where it is compared.
    if (wantEntry && (!onlyNamed || MayBeSameEntry(landing.name, *onlyNamed)) &&
        (target.kind == OutputTarget::Kind::Regular || target.kind == OutputTarget::Kind::Missing))
        landing.entry = EntryIdentity(target.path);
    return true;
}

// The index of the input `landing` would replace, or `none`.
size_t InputHit(const InputIndex &inputs, const Landing &landing, size_t none) {
    if (landing.hasId) {
        auto it = inputs.byId.find(IdOf(landing.st));
        if (it != inputs.byId.end()) return it->second;
    }
    if (!inputs.byPath.empty() && !landing.entry.empty()) {
        auto it = inputs.byPath.find(landing.entry);
        if (it != inputs.byPath.end()) return it->second;
    }
    return none;
}

}  // namespace

std::string InputName(const std::string &input) {
    return IsStandard(input) ? std::string("standard input") : input;
}

std::string OutputName(const std::string &output) {
    return IsStandard(output) ? std::string("standard output") : output;
}

namespace {

// FindClashes with the index made; the landing of each pair's output is
// kept in `landings` (where it could be had) for a report's check.
// The directories that many outputs go into, looked at once each, so
// that the outputs of one that is not there are known to be missing
// without a look of their own: a batch into a new output directory looks
// at no output.  (Only a directory that is not there at all says so: a
// listing of one that is would miss names that a case-folding directory
// matches.)
class MissingDirectories {
public:
    explicit MissingDirectories(const std::vector<IoPair> &pairs) {
        std::unordered_map<std::string, size_t> counts;
        for (const IoPair &pair : pairs)
            if (Counted(pair.output)) ++counts[DirectoryPart(pair.output)];
        for (const auto &count : counts) {
            if (count.second < kLookFrom) continue;
            struct stat st;
            // Followed as a look at an output's path follows its links.
            const char *dir = count.first.empty() ? "." : count.first.c_str();
            if (stat(dir, &st) != 0 && errno == ENOENT) missing_.insert(count.first);
        }
    }
    // Whether `output` is known not to be there.
    bool Missing(const std::string &output) const {
        return !missing_.empty() && Counted(output) && missing_.count(DirectoryPart(output)) != 0;
    }

private:
    // Outputs in one directory from which one look at it is worth taking.
    static constexpr size_t kLookFrom = 2;
    static bool Counted(const std::string &output) {
        if (output.empty() || IsStandard(output) || DescriptorNamed(output) >= 0) return false;
        const std::string name = output.substr(DirectoryPart(output).size());
        return !name.empty() && name != "." && name != "..";
    }
    std::unordered_set<std::string> missing_;
};

// `reportName` (with `landings`) is the last component of where the
// report lands: an output's entry is only compared with the report's
// where the names agree.
std::vector<std::string> Clashes(const std::vector<IoPair> &pairs, const InputIndex &inputs,
                                 std::vector<std::pair<size_t, Landing>> *landings,
                                 const std::string *reportName = nullptr) {
    std::vector<std::string> clashes;
    if (inputs.empty() && !landings) return clashes;
    const MissingDirectories missing(pairs);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const IoPair &pair = pairs[i];
        if (pair.output.empty()) continue;
        Landing landing;
        // Compared with the inputs' entries, every output's entry is asked
        // for; with the report's alone, only those that may match it.
        const std::string *only = inputs.byPath.empty() ? reportName : nullptr;
        if (!LandingOf(pair.output, landing, landings || !inputs.byPath.empty(), only,
                       missing.Missing(pair.output)))
            continue;
        size_t hit = InputHit(inputs, landing, pairs.size());
        if (hit < pairs.size())
            clashes.push_back(InputName(pair.input) + ": output " + OutputName(pair.output) +
                              " would replace the input " + InputName(pairs[hit].input) +
                              "; nothing written");
        if (landings && !IsStandard(pair.output)) landings->emplace_back(i, landing);
    }
    return clashes;
}

// Links followed at most, as the kernel follows them.
constexpr int kMostLinks = 40;

// The path of the file a write through `path` creates where its last
// component is a symbolic link that leads nowhere yet: the report is
// opened with O_CREAT, which makes the file the link names.  `path`
// itself where it is no such link.
std::string CreatedThrough(const std::string &path) {
    std::string at = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::string to(PATH_MAX, '\0');
        ssize_t n = readlink(at.c_str(), &to[0], to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return at;
        to.resize(static_cast<size_t>(n));
        at = to[0] == '/' ? to : DirectoryPart(at) + to;
    }
    return at;
}

// Where the report lands: as an output does, and where that is nothing
// yet, at the file its dangling link would make.
bool ReportLanding(const std::string &report, Landing &landing, bool wantEntry) {
    if (!LandingOf(report, landing, wantEntry)) return false;
    if (IsStandard(report) || landing.hasId) return true;
    const std::string made = CreatedThrough(report);
    if (made == report) return true;
    landing.name = made.substr(DirectoryPart(made).size());
    if (wantEntry) landing.entry = EntryIdentity(made);
    return true;
}

// FindReportClash with the index made and the outputs' landings kept.
std::string ReportClash(const std::vector<IoPair> &pairs, const InputIndex &inputs,
                        const std::vector<std::pair<size_t, Landing>> &landings,
                        const std::string &report) {
    Landing landing;
    if (!ReportLanding(report, landing, true)) return std::string();
    const std::string name = "--report " + OutputName(report);
    size_t hit = InputHit(inputs, landing, pairs.size());
    if (hit < pairs.size())
        return name + " would replace the input " + InputName(pairs[hit].input) +
               "; nothing written";
    if (IsStandard(report) && !landing.hasId) return std::string();
    for (const auto &kept : landings) {
        const IoPair &pair = pairs[kept.first];
        const Landing &out = kept.second;
        bool same = (landing.hasId && out.hasId && IdOf(landing.st) == IdOf(out.st)) ||
                    (!landing.entry.empty() && landing.entry == out.entry);
        if (same)
            return name + " would replace the output " + pair.output + " of " +
                   InputName(pair.input) + "; nothing written";
    }
    return std::string();
}

// Writes every clash but the last to standard error and throws the last.
void Refuse(const std::vector<std::string> &clashes) {
    if (clashes.empty()) return;
    for (size_t i = 0; i + 1 < clashes.size(); ++i)
        std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(clashes[i]).c_str());
    throw HostError(Status::Usage, clashes.back());
}

}  // namespace

std::vector<std::string> FindClashes(const std::vector<IoPair> &pairs) {
    return Clashes(pairs, InputIndex(pairs), nullptr);
}

namespace {

// The last component of where `report` lands, for Clashes; "" (which any
// entry may match) where that cannot be had.
std::string ReportName(const std::string &report) {
    Landing landing;
    if (IsStandard(report) || !ReportLanding(report, landing, false)) return std::string();
    return landing.name;
}

}  // namespace

std::string FindReportClash(const std::vector<IoPair> &pairs, const std::string &report) {
    InputIndex inputs(pairs);
    std::vector<std::pair<size_t, Landing>> landings;
    const std::string name = ReportName(report);
    Clashes(pairs, inputs, &landings, &name);
    return ReportClash(pairs, inputs, landings, report);
}

void RefuseClashes(const std::vector<IoPair> &pairs, const std::string &report) {
    InputIndex inputs(pairs);
    std::vector<std::pair<size_t, Landing>> landings;
    const std::string name = report.empty() ? std::string() : ReportName(report);
    Refuse(Clashes(pairs, inputs, report.empty() ? nullptr : &landings, &name));
    if (report.empty()) return;
    std::string clash = ReportClash(pairs, inputs, landings, report);
    if (!clash.empty()) throw HostError(Status::Usage, clash);
}

void RefuseStandardOutputClashes(const std::vector<std::string> &inputs) {
    // The lines are about files read one after another: every one is
    // checked before the first line is written.
    struct stat written;
    if (fstat(STDOUT_FILENO, &written) != 0 || !S_ISREG(written.st_mode)) return;
    for (const std::string &input : inputs) RefuseClashes({{input, "-"}});
}

}  // namespace wordmarc::host
