// SPDX-License-Identifier: MIT
#include "host/files/clash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <unordered_map>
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
};

bool LandingOf(const std::string &output, Landing &landing, bool wantEntry) {
    if (IsStandard(output)) {
        landing.hasId = fstat(STDOUT_FILENO, &landing.st) == 0 && S_ISREG(landing.st.st_mode);
        return true;
    }
    OutputTarget target;
    try {
        target = ResolveOutput(output);
    } catch (const HostError &) {
        return false;  // a link loop: writing it fails, and says so, for this file alone
    }
    landing.st = target.st;
    landing.hasId = target.kind == OutputTarget::Kind::Regular ||
                    (target.kind == OutputTarget::Kind::Descriptor && S_ISREG(target.st.st_mode));
    // The entry costs a walk of the path: looked up only where it is compared.
    if (wantEntry &&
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
std::vector<std::string> Clashes(const std::vector<IoPair> &pairs, const InputIndex &inputs,
                                 std::vector<std::pair<size_t, Landing>> *landings) {
    std::vector<std::string> clashes;
    if (inputs.empty() && !landings) return clashes;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const IoPair &pair = pairs[i];
        if (pair.output.empty()) continue;
        Landing landing;
        if (!LandingOf(pair.output, landing, landings || !inputs.byPath.empty())) continue;
        size_t hit = InputHit(inputs, landing, pairs.size());
        if (hit < pairs.size())
            clashes.push_back(InputName(pair.input) + ": output " + OutputName(pair.output) +
                              " would replace the input " + InputName(pairs[hit].input) +
                              "; nothing written");
        if (landings && !IsStandard(pair.output)) landings->emplace_back(i, landing);
    }
    return clashes;
}

// FindReportClash with the index made and the outputs' landings kept.
std::string ReportClash(const std::vector<IoPair> &pairs, const InputIndex &inputs,
                        const std::vector<std::pair<size_t, Landing>> &landings,
                        const std::string &report) {
    Landing landing;
    if (!LandingOf(report, landing, true)) return std::string();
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

std::string FindReportClash(const std::vector<IoPair> &pairs, const std::string &report) {
    InputIndex inputs(pairs);
    std::vector<std::pair<size_t, Landing>> landings;
    Clashes(pairs, inputs, &landings);
    return ReportClash(pairs, inputs, landings, report);
}

void RefuseClashes(const std::vector<IoPair> &pairs, const std::string &report) {
    InputIndex inputs(pairs);
    std::vector<std::pair<size_t, Landing>> landings;
    Refuse(Clashes(pairs, inputs, report.empty() ? nullptr : &landings));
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
