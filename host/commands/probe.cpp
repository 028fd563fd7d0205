// SPDX-License-Identifier: MIT
#include "commands/probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "commands/convert.h"
#include "common/error.h"
#include "commands/document_verdict.h"
#include "common/escape.h"
#include "driver/filter_library.h"
#include "files/clash.h"
#include "files/output.h"
#include "render/encoding.h"
#include "render/printable.h"

namespace wordmarc::host {

namespace {

constexpr const char *kWordMarcType = "application/x-wordmarc";
constexpr const char *kUnknownType = "application/octet-stream";
constexpr const char *kEmptyType = "inode/x-empty";
// The brief form's answer for a file that is not WordMARC: the tool knows
// one format, so it names no other.
constexpr const char *kBriefUnknown = "unknown";

// What `file --mime-type` calls a file that is not a regular one; null for
// a regular file.
const char *InodeType(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "inode/directory";
    if (S_ISFIFO(st.st_mode)) return "inode/fifo";
    if (S_ISCHR(st.st_mode)) return "inode/chardevice";
    if (S_ISBLK(st.st_mode)) return "inode/blockdevice";
    if (S_ISSOCK(st.st_mode)) return "inode/socket";
    return nullptr;
}

}  // namespace

int RunProbe(const ProbeOptions &options, const std::string &filterPath) {
    // Verdicts appended to one of the files they are about.
    struct stat written;
    if (fstat(STDOUT_FILENO, &written) == 0 && S_ISREG(written.st_mode))
        for (const std::string &path : options.files) RefuseClashes({{path, "-"}});
    FilterLibrary filter(filterPath);
    wordmarc::detect::Printable charset = PrintableIn(CharTable(options.encoding));
    Output out("");
    Status worst = Status::Ok;
    for (const std::string &path : options.files) {
        wordmarc::detect::Verdict verdict;
        std::string shown;
        bool wordmarc = false;
        try {
            const char *inode = options.show == ProbeOptions::Show::MimeType ? InodeType(path)
                                                                             : nullptr;
            if (inode) {
                // The type is the answer; the status stays that of a file
                // that cannot be read as a document.
                out.Write(EscapeControls(path) + ": " + inode + "\n");
                worst = Status::CannotRead;
                continue;
            }
            DocumentVerdict judged = JudgeDocument(filter, path, charset);
            if (judged.truncated) WarnTruncated(path);
            verdict = judged.judged;
            wordmarc = judged.wordmarc;
            switch (options.show) {
            case ProbeOptions::Show::Verdict: shown = wordmarc ? "WordMARC" : "not WordMARC"; break;
            case ProbeOptions::Show::Confidence:
                shown = wordmarc::detect::LevelName(verdict.level);
                break;
            case ProbeOptions::Show::Brief: shown = wordmarc ? kWordMarcType : kBriefUnknown; break;
            case ProbeOptions::Show::MimeType: {
                struct stat st;
                bool empty = stat(path.c_str(), &st) == 0 && st.st_size == 0;
                shown = wordmarc ? kWordMarcType : empty ? kEmptyType : kUnknownType;
                break;
            }
            }
            if (!wordmarc && worst == Status::Ok && options.show != ProbeOptions::Show::Brief)
                worst = Status::NotWordMarc;
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem) throw;
            std::fprintf(stderr, "wordmarc: %s\n", EscapeControls(e.what()).c_str());
            shown = "unreadable";
            worst = Status::CannotRead;
            verdict.reasons.clear();
        }
        if (options.show == ProbeOptions::Show::Brief)
            out.Write(shown + "\n");
        else
            out.Write(EscapeControls(path) + ": " + shown + "\n");
        if (options.verbose)
            for (const std::string &reason : verdict.reasons) out.Write("  " + reason + "\n");
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace wordmarc::host
