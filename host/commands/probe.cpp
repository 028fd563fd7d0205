// SPDX-License-Identifier: MIT
#include "host/commands/probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host/commands/convert.h"
#include "convert/common/error.h"
#include "convert/metadata/document_verdict.h"
#include "convert/common/escape.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "host/files/clash.h"
#include "host/files/output.h"
#include "host/files/warnings.h"
#include "host/files/wrap.h"
#include "convert/render/encoding.h"
#include "convert/render/printable.h"
#include "host/files/open_input.h"

namespace wordmarc::host {

using namespace wordmarc::convert;

namespace {

constexpr const char *kWordMarcType = "application/x-wordmarc";
constexpr const char *kUnknownType = "application/octet-stream";
constexpr const char *kEmptyType = "inode/x-empty";
// The brief form's answer for a file that is not WordMARC: the tool knows
// one format, so it names no other.
constexpr const char *kBriefUnknown = "unknown";
// The reasons of --verbose stand under their verdict, and a reason too long
// for the terminal goes on deeper still, so that it reads as one.
constexpr size_t kReasonIndent = 2;
constexpr size_t kReasonHangingIndent = 4;

// What `file --mime-type` calls a file that is not a regular one, by its
// type bits; null for a type it has no name for.
const char *InodeType(mode_t mode) {
    if (S_ISDIR(mode)) return "inode/directory";
    if (S_ISFIFO(mode)) return "inode/fifo";
    if (S_ISCHR(mode)) return "inode/chardevice";
    if (S_ISBLK(mode)) return "inode/blockdevice";
    if (S_ISSOCK(mode)) return "inode/socket";
    return nullptr;
}

}  // namespace

int RunProbe(const ProbeOptions &options, const std::string &filterPath) {
    // Verdicts appended to one of the files they are about.
    RefuseStandardOutputClashes(options.files);
    FilterLibrary filter(filterPath);
    wordmarc::convert::Printable charset = PrintableIn(CharTable(options.encoding));
    Output out("");
    const size_t width = TerminalWidth(STDOUT_FILENO);
    Status worst = Status::Ok;
    for (const std::string &path : options.files) {
        wordmarc::convert::Verdict verdict;
        std::string shown;
        bool wordmarc = false;
        try {
            // Opened once: what it is and all that is said of it come from
            // the descriptor.
            std::unique_ptr<HostFileObject> opened = OpenInput(path);
            HostFileObject &file = *opened;
            DocumentVerdict judged = JudgeDocument(filter, file, charset);
            if (judged.truncated) WarnTruncated(path);
            verdict = judged.judged;
            wordmarc = judged.wordmarc;
            switch (options.show) {
            case ProbeOptions::Show::Verdict: shown = wordmarc ? "WordMARC" : "not WordMARC"; break;
            case ProbeOptions::Show::Confidence:
                shown = wordmarc::convert::LevelName(verdict.level);
                break;
            case ProbeOptions::Show::Brief: shown = wordmarc ? kWordMarcType : kBriefUnknown; break;
            case ProbeOptions::Show::MimeType:
                shown = wordmarc ? kWordMarcType : file.fullSize() == 0 ? kEmptyType : kUnknownType;
                break;
            }
            if (!wordmarc && worst == Status::Ok && options.show != ProbeOptions::Show::Brief)
                worst = Status::NotWordMarc;
        } catch (const HostError &e) {
            if (e.status() == Status::FilterProblem) throw;
            const auto *other = dynamic_cast<const NotRegularFile *>(&e);
            const char *inode = other && options.show == ProbeOptions::Show::MimeType
                                    ? InodeType(other->mode())
                                    : nullptr;
            if (inode) {
                // The type is the answer; the status stays that of a file
                // that cannot be read as a document.
                out.Write(EscapeControls(path) + ": " + inode + "\n");
                worst = Status::CannotRead;
                continue;
            }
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
            for (const std::string &reason : verdict.reasons)
                out.Write(WrapLine(std::string(kReasonIndent, ' ') + reason, kReasonHangingIndent,
                                   width) +
                          "\n");
    }
    out.Commit();
    return static_cast<int>(worst);
}

}  // namespace wordmarc::host
