// SPDX-License-Identifier: MIT
#include "host/batch/report_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "host/batch/batch_report.h"
#include "host/batch/file_list.h"
#include "convert/common/error.h"
#include "host/files/output.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

constexpr size_t kReadBlock = 64 * 1024;
// Objects and arrays inside a line deeper than this are not a report's.
constexpr int kMaxDepth = 32;
constexpr size_t kMaxStatuses = 255;

// A reader of one line's JSON: only what a report line can hold, and
// nothing past the line's end.
struct JsonCursor {
    const char *at;
    const char *end;

    void Blanks() {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
    }
    bool Take(char c) {
        Blanks();
        if (at == end || *at != c) return false;
        ++at;
        return true;
    }
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool Hex4(unsigned &value) {
        if (end - at < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            int d = HexDigit(*at++);
            if (d < 0) return false;
            value = value << 4 | static_cast<unsigned>(d);
        }
        return true;
    }
    static void Utf8(std::string &out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // A string, its escapes decoded; the opening quote is next.
    bool String(std::string &out) {
        if (!Take('"')) return false;
        out.clear();
        while (at < end) {
            char c = *at++;
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at == end) return false;
            char e = *at++;
            switch (e) {
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned c1;
                if (!Hex4(c1)) return false;
                unsigned low;
                if (c1 >= 0xD800 && c1 < 0xDC00 && end - at >= 6 && at[0] == '\\' && at[1] == 'u') {
                    at += 2;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (low - 0xDC00);
                }
                Utf8(out, c1);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // Any value, passed over; `text` set when it is a string.
    bool Value(std::string *text, int depth) {
        Blanks();
        if (at == end || depth > kMaxDepth) return false;
        std::string ignored;
        switch (*at) {
        case '"': return String(text ? *text : ignored);
        case '{':
        case '[': {
            const char close = *at == '{' ? '}' : ']';
            ++at;
            if (Take(close)) return true;
            do {
                if (close == '}' && (!String(ignored) || !Take(':'))) return false;
                if (!Value(nullptr, depth + 1)) return false;
            } while (Take(','));
            return Take(close);
        }
        default: {
            // A number, true, false or null.
            const char *start = at;
            while (at < end && *at != ',' && *at != '}' && *at != ']' && *at != ' ') ++at;
            return at > start;
        }
        }
    }
};

void AddCount(std::vector<ReportMerge::Count> &counts, const std::string &name, size_t n,
              ReportMerge::Count **found) {
    for (ReportMerge::Count &c : counts) {
        if (c.name == name) {
            c.count += n;
            *found = &c;
            return;
        }
    }
    counts.push_back({name, n, {}});
    *found = &counts.back();
}

void SortCounts(std::vector<ReportMerge::Count> &counts) {
    // Largest first, ties by name: the same reports always print alike.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const ReportMerge::Count &a, const ReportMerge::Count &b) {
                         return a.count != b.count ? a.count > b.count : a.name < b.name;
                     });
    for (ReportMerge::Count &c : counts) SortCounts(c.reasons);
}

int FromHex(const std::string &hex, std::string &out) {
    if (hex.size() % 2) return -1;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = JsonCursor::HexDigit(hex[i]), lo = JsonCursor::HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return -1;
        out += static_cast<char>(hi << 4 | lo);
    }
    return 0;
}

}  // namespace

bool ParseReportLine(const std::string &line, ReportFacts &facts) {
    JsonCursor c{line.data(), line.data() + line.size()};
    facts = ReportFacts{};
    if (!c.Take('{')) return false;
    bool haveInput = false, haveStatus = false;
    std::string key, value, inputHex;
    if (!c.Take('}')) {
        do {
            if (!c.String(key) || !c.Take(':')) return false;
            bool isString = false;
            c.Blanks();
            isString = c.at < c.end && *c.at == '"';
            if (!c.Value(&value, 0)) return false;
            if (!isString) continue;
            if (key == "input") {
                facts.input = value;
                facts.shown = value;
                haveInput = true;
            } else if (key == "input_hex") {
                inputHex = value;
            } else if (key == "output") {
                facts.output = value;
            } else if (key == "status") {
                facts.status = value;
                haveStatus = true;
            } else if (key == "reason") {
                facts.reason = value;
            } else if (key == "error") {
                facts.error = value;
            }
        } while (c.Take(','));
        if (!c.Take('}')) return false;
    }
    c.Blanks();
    if (c.at != c.end || !haveInput || !haveStatus) return false;
    if (!inputHex.empty() && FromHex(inputHex, value) == 0) facts.input = value;
    return true;
}

std::string FailureReason(const ReportFacts &facts) {
    // The message names the input or the output first (with U+FFFD for
    // bytes that are not UTF-8, as the line's "input" has it); the longest
    // name that it starts with goes.
    size_t cut = 0;
    for (const std::string *name : {&facts.input, &facts.shown, &facts.output}) {
        const std::string prefix = *name + ": ";
        if (!name->empty() && facts.error.compare(0, prefix.size(), prefix) == 0 &&
            prefix.size() > cut)
            cut = prefix.size();
    }
    return facts.error.substr(cut);
}

unsigned ReportMerge::Intern(std::vector<std::string> &table,
                             std::unordered_map<std::string, unsigned> &index,
                             const std::string &text) {
    auto found = index.find(text);
    if (found != index.end()) return found->second;
    table.push_back(text);
    index.emplace(text, static_cast<unsigned>(table.size() - 1));
    return static_cast<unsigned>(table.size() - 1);
}

const ReportMerge::Latest *ReportMerge::Find(const std::string &input) const {
    auto found = latest_.find(input);
    return found == latest_.end() ? nullptr : &found->second;
}

void ReportMerge::AddReport(const std::string &path, bool keepLines) {
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? std::string("standard input") : path;
    int fd = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int err = errno;
        throw HostError(Status::CannotRead, shown + ": cannot open the report: " + ErrnoText(err));
    }
    std::string pending;
    ReportFacts facts;
    auto addLine = [&](const std::string &line) {
        if (line.empty()) return;
        // A status byte holds the kinds of status; a report has three.
        if (!ParseReportLine(line, facts) ||
            (statuses_.size() == kMaxStatuses && !statusIndex_.count(facts.status))) {
            ++unreadable_;
            return;
        }
        const std::string reason = facts.status == "failed" ? FailureReason(facts) : facts.reason;
        auto placed = latest_.try_emplace(facts.input);
        Latest &entry = placed.first->second;
        if (placed.second) order_.push_back(&placed.first->first);
        // An output left alone because it is up to date is the one its
        // conversion made: an attempt stopped after that conversion's line
        // and retried leaves the input converted, with that line.
        if (!placed.second && statuses_[entry.status] == "converted" && facts.status == "skipped" &&
            facts.reason == kReasonUpToDate)
            return;
        entry.status = static_cast<unsigned char>(Intern(statuses_, statusIndex_, facts.status));
        entry.reason = Intern(reasons_, reasonIndex_, reason);
        if (keepLines) entry.line = line;
    };
    char block[kReadBlock];
    int err = 0;
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        const char *p = block, *end = block + n;
        while (p < end) {
            const char *newline = static_cast<const char *>(memchr(p, '\n', end - p));
            if (!newline) {
                pending.append(p, end);
                break;
            }
            pending.append(p, newline);
            addLine(pending);
            pending.clear();
            p = newline + 1;
        }
    }
    if (!standardInput) close(fd);
    if (err)
        throw HostError(Status::CannotRead, shown + ": cannot read the report: " + ErrnoText(err));
    // A last line without its newline was cut short: unless it reads whole.
    addLine(pending);
}

std::vector<ReportMerge::Count> ReportMerge::Counts() const {
    std::vector<size_t> byStatus(statuses_.size());
    std::vector<std::unordered_map<unsigned, size_t>> byReason(statuses_.size());
    for (const auto &item : latest_) {
        ++byStatus[item.second.status];
        ++byReason[item.second.status][item.second.reason];
    }
    std::vector<Count> counts;
    for (const char *known : {"converted", "skipped", "failed"}) counts.push_back({known, 0, {}});
    for (size_t s = 0; s < statuses_.size(); ++s) {
        Count *status = nullptr;
        AddCount(counts, statuses_[s], byStatus[s], &status);
        for (const auto &r : byReason[s]) {
            Count *ignored = nullptr;
            AddCount(status->reasons, reasons_[r.first], r.second, &ignored);
        }
    }
    for (Count &c : counts) SortCounts(c.reasons);
    return counts;
}

void ReportMerge::WriteLatest(Output &out) const {
    for (const std::string *input : order_) {
        out.Write(latest_.at(*input).line);
        out.Write("\n", 1);
    }
}

int RunReport(const ReportArgs &args) {
    ReportMerge merge;
    const bool keep = !args.latest.empty();
    for (const std::string &path : args.reports) merge.AddReport(path, keep);
    std::vector<std::string> listed;
    if (!args.filesFrom.empty())
        ReadFileList(args.filesFrom, args.nullSeparated ? '\0' : '\n', listed);

    if (keep) {
        Output out(args.latest);
        merge.WriteLatest(out);
        out.Commit();
    }

    std::string text;
    bool bad = false;
    char figure[64];
    for (const ReportMerge::Count &status : merge.Counts()) {
        std::snprintf(figure, sizeof figure, "%zu", status.count);
        text += status.name + ": " + figure + "\n";
        if (status.name != "converted" && status.name != "skipped" && status.count) bad = true;
        for (const ReportMerge::Count &reason : status.reasons) {
            if (reason.name.empty()) continue;
            std::snprintf(figure, sizeof figure, "%zu", reason.count);
            text += "  " + reason.name + ": " + figure + "\n";
        }
    }
    if (!args.filesFrom.empty()) {
        size_t missing = 0, unlisted = 0;
        std::unordered_set<std::string> wanted;
        for (const std::string &name : listed) {
            if (!wanted.insert(name).second) continue;
            if (!merge.Find(name)) ++missing;
        }
        for (const std::string *input : merge.Order())
            if (!wanted.count(*input)) ++unlisted;
        std::snprintf(figure, sizeof figure, "%zu", missing);
        text += std::string("missing from the list: ") + figure + "\n";
        if (unlisted) {
            std::snprintf(figure, sizeof figure, "%zu", unlisted);
            text += std::string("not in the list: ") + figure + "\n";
        }
        if (missing) bad = true;
    }
    if (merge.UnreadableLines()) {
        std::snprintf(figure, sizeof figure, "%zu", merge.UnreadableLines());
        text += std::string("unreadable lines: ") + figure + "\n";
    }
    Output summary("");
    summary.Write(text.data(), text.size());
    summary.Commit();
    return bad ? static_cast<int>(Status::NotWordMarc) : 0;
}

}  // namespace wordmarc::host
